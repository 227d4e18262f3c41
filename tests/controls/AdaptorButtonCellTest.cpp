/*
 * Checks TQHoverdAdaptorButtonCell, the icon button used for sharing roles and general access. Its
 * two factories are checked against tables of role codes and access kinds. A fixture places two
 * role buttons and a link button in a shown window with stub popovers registered, so clicks can be
 * traced to which popover opens, where its arrow points and which button owns it. Hover timing of
 * the label, rendering with an auto border, and the title's colour contrast on the rows'
 * background are checked last.
 */
#include "ControlTestSupport.h"
#include "controls/TQHoverdAdaptorButtonCell.h"
#include "controls/TQTrackingButton.h"
#include "controls/TQUISettings.h"
#include "model/GeneralACLPermissionAdapter.h"
#include "platform/runtime/Timing.h"
#include "platform/ui/Drawing.h"
#include "platform/ui/ImageRegistry.h"
#include "platform/ui/StringTable.h"
#include "support/WaitUntil.h"
#include "support/ui/LoggingTest.h"
#include "support/ui/WidgetTesting.h"

#include <QTest>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace tavrel {
namespace {

QString nameOf(const QPixmap& pixmap)
{
    return ImageRegistry::nameOf(pixmap);
}

TEST(AdaptorButtonCell, ARoleCodeGivesItsIconsAndTooltip)
{
    struct Case
    {
        int role;
        const char* image;
        const char* pressed;
        const char* tooltipKey;
    };
    // Regular and hover images equal the listed icon and only the pressed image differs; role 4
    // reuses the viewer icons under another tooltip, and role 3 gets no icons and no tooltip.
    const std::vector<Case> cases{
        {-1, "icon-comment-regular", "icon-comment-active", "CanComment"},
        {0, "icon-edit-regular", "icon-edit-active", "CanEdit"},
        {1, "icon-viewer-regular", "icon-viewer-active", "CanView"},
        {2, "icon-owner-regular", "icon-owner-active", "SortOwner"},
        {4, "icon-viewer-regular", "icon-viewer-active", "OtherAccess"},
        {3, "", "", ""},
    };
    for (const Case& c : cases) {
        const auto cell = TQHoverdAdaptorButtonCell::permissionCellWithRole(c.role);
        EXPECT_EQ(nameOf(cell->image()), QLatin1String(c.image)) << c.role;
        EXPECT_EQ(nameOf(cell->regularImage()), QLatin1String(c.image)) << c.role;
        EXPECT_EQ(nameOf(cell->hoverImage()), QLatin1String(c.image)) << c.role;
        EXPECT_EQ(nameOf(cell->alternateImage()), QLatin1String(c.pressed)) << c.role;
        // An empty tooltipKey, tested by its first character, expects an empty tooltip rather than
        // a looked-up string.
        EXPECT_EQ(cell->tooltip(), *c.tooltipKey ? StringTable::text(QLatin1String(c.tooltipKey)) : QString())
            << c.role;
        EXPECT_TRUE(cell->hasLink()) << c.role;
        EXPECT_EQ(cell->buttonType(), BasicButtonCell::MomentaryChangeButton);
        EXPECT_EQ(cell->imagePosition(), BasicButtonCell::ImageOnly);
    }
}

TEST(AdaptorButtonCell, AGeneralAccessGivesItsLinkModeIconsAndTooltip)
{
    struct Case
    {
        const char* type;
        QVariant hasLink;
        const char* image;
        const char* pressed;
        const char* tooltipKey;
    };
    // hasLink is a QVariant so both booleans and integers are checked; a null value falls back to
    // the public icons, as false does.
    const std::vector<Case> cases{
        {"default", true, "icon_link_regular", "icon_link_active", "AnyoneWithLink"},
        {"default", false, "icon_public_regular", "icon_public_active", "PublicOnWeb"},
        {"default", QVariant(), "icon_public_regular", "icon_public_active", "PublicOnWeb"},
        {"domain", 1, "icon_domain_link_regular", "icon_domain_link_active", "DomainWithLink"},
        {"domain", 0, "icon_domain_regular", "icon_domain_active", "AnyoneOnDomain"},
    };
    for (const Case& c : cases) {
        GeneralACLPermissionAdapter access(QStringLiteral("ana@example.org"));
        access.setType(QLatin1String(c.type));
        access.setHasLink(c.hasLink);
        const auto cell = TQHoverdAdaptorButtonCell::linkCellWithPermission(access);
        EXPECT_EQ(nameOf(cell->image()), QLatin1String(c.image)) << c.type;
        EXPECT_EQ(nameOf(cell->alternateImage()), QLatin1String(c.pressed)) << c.type;
        EXPECT_EQ(cell->tooltip(), StringTable::text(QLatin1String(c.tooltipKey))) << c.type;
        EXPECT_TRUE(cell->hasLink());
    }
}

// Rows of role buttons in a window, with the popovers registered.
class AdaptorPopoverTest : public test::LoggingTest
{
protected:
    void SetUp() override
    {
        LoggingTest::SetUp();
        window = std::make_unique<QWidget>();
        window->resize(300, 200);
        // Both rows hold role 0 cells naming "person N" and "document N"; with y = 20 + row * 40
        // they sit at y 20 and 60, so their top-edge middles are (110, 20) and (110, 60).
        for (int row = 0; row < 2; ++row) {
            auto cell = TQHoverdAdaptorButtonCell::permissionCellWithRole(0);
            cell->setRepresentedObject(QStringLiteral("person %1").arg(row));
            cell->setAccompanyObject(QStringLiteral("document %1").arg(row));
            cell->setAction(TQHoverdAdaptorButtonCell::showQuickDialogAction());
            auto* button = new TQTrackingButton(cell, window.get());
            button->setGeometry(100, 20 + row * 40, 20, 20);
            buttons.append(button);
        }
        auto link = TQHoverdAdaptorButtonCell::linkCellWithPermission(access);
        link->setRepresentedObject(QStringLiteral("document 0"));
        link->setAction(TQHoverdAdaptorButtonCell::showLinkDialogAction());
        linkButton = new TQTrackingButton(link, window.get());
        linkButton->setGeometry(140, 20, 20, 20);
        ASSERT_TRUE(test::showAndExpose(window.get()));
        // Painting once after showing gives the cells a paint pass before any test clicks.
        window->repaint();
    }
    void TearDown() override
    {
        window.reset();
        LoggingTest::TearDown();
    }
    TQHoverdAdaptorButtonCell* cellOf(QWidget* button)
    {
        // Only the buttons built in SetUp may be passed, since the static cast assumes a
        // CellButton.
        return static_cast<CellButton*>(button)->cellAs<TQHoverdAdaptorButtonCell>();
    }
    // A click on a button; an open popover closes first, as a click outside a popover does.
    void click(QWidget* button)
    {
        // The press lands while a popover is still open and the release after both are closed,
        // which is how a real outside click reaches the button; (10, 10) is the centre of each 20
        // by 20 button.
        QTest::mousePress(button, Qt::LeftButton, {}, QPoint(10, 10));
        popovers.permission.closeWindow();
        popovers.link.closeWindow();
        QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(10, 10));
    }

    test::RegisteredPopovers popovers;
    GeneralACLPermissionAdapter access{QStringLiteral("ana@example.org")};
    std::unique_ptr<QWidget> window;
    QList<QWidget*> buttons;
    TQTrackingButton* linkButton = nullptr;
};

TEST_F(AdaptorPopoverTest, ASecondClickOnTheSameButtonClosesThePopoverAndAnotherButtonMovesIt)
{
    click(buttons[0]);
    ASSERT_EQ(popovers.permission.attachments.size(), 1);
    EXPECT_TRUE(popovers.permission.visible);
    EXPECT_FALSE(popovers.permission.deletable);
    EXPECT_EQ(popovers.permission.item, QStringLiteral("document 0"));
    EXPECT_EQ(popovers.permission.email, QStringLiteral("person 0"));
    // The arrow points at the middle of the button's top edge.
    EXPECT_EQ(popovers.permission.attachments[0].point, QPointF(110, 20));
    EXPECT_EQ(popovers.permission.attachments[0].window, window.get());

    // Tracing attachments: the first click opens (1), this one closes without attaching, the third
    // reopens (2) and the click on the second row moves it there (3).
    click(buttons[0]);
    EXPECT_FALSE(popovers.permission.visible);
    EXPECT_EQ(popovers.permission.attachments.size(), 1);
    EXPECT_TRUE(popovers.permission.owner().isNull());

    click(buttons[0]);
    EXPECT_TRUE(popovers.permission.visible);
    click(buttons[1]);
    EXPECT_TRUE(popovers.permission.visible);
    EXPECT_EQ(popovers.permission.attachments.size(), 3);
    EXPECT_EQ(popovers.permission.attachments.last().point, QPointF(110, 60));
    EXPECT_EQ(popovers.permission.email, QStringLiteral("person 1"));
}

TEST_F(AdaptorPopoverTest, OpeningOnePopoverForgetsTheOwnerOfTheOther)
{
    click(buttons[0]);
    EXPECT_FALSE(popovers.permission.owner().isNull());
    click(linkButton);
    EXPECT_TRUE(popovers.link.visible);
    EXPECT_EQ(popovers.link.item, QStringLiteral("document 0"));
    // Opening the link popover clears the permission popover's owner, and the later role click
    // clears the link popover's.
    EXPECT_TRUE(popovers.permission.owner().isNull());
    EXPECT_FALSE(popovers.link.owner().isNull());
    click(buttons[1]);
    EXPECT_TRUE(popovers.link.owner().isNull());
}

TEST_F(AdaptorPopoverTest, APopoverClosedElsewhereForgetsItsOwner)
{
    click(buttons[0]);
    // Closed by a key, not by a click on its button.
    QTest::keyClick(window.get(), Qt::Key_Escape);
    // closeWindow here stands for the popover closing itself; with its owner cleared, the next
    // click on the same button opens it again instead of counting as a second click.
    popovers.permission.closeWindow();
    EXPECT_TRUE(popovers.permission.owner().isNull());
    click(buttons[0]);
    EXPECT_TRUE(popovers.permission.visible);
}

TEST_F(AdaptorPopoverTest, TheLabelShowsAfterAShortRestAndNeverOverAnOpenPopover)
{
    // With a 60 delay, leaving after 20 cancels the pending label, and 150 more shows none; the
    // hand cursor comes and goes with enter and leave.
    Timing::Override delay(QStringLiteral("hoverLabelDelay"), 60);
    test::enterWidget(buttons[0], QPoint(10, 10));
    EXPECT_EQ(buttons[0]->cursor().shape(), Qt::PointingHandCursor);
    test::letTimePass(20);
    test::leaveWidget(buttons[0]);
    EXPECT_NE(buttons[0]->cursor().shape(), Qt::PointingHandCursor);
    test::letTimePass(150);
    EXPECT_TRUE(popovers.label.labels.isEmpty());

    test::enterWidget(buttons[0], QPoint(10, 10));
    ASSERT_TRUE(test::waitUntil([&] { return !popovers.label.labels.isEmpty(); }));
    EXPECT_EQ(popovers.label.labels.last(), StringTable::text(QStringLiteral("CanEdit")));
    EXPECT_EQ(popovers.label.attachments.last().point, QPointF(110, 20));
    test::leaveWidget(buttons[0]);
    EXPECT_FALSE(popovers.label.visible);

    // Once the click has opened a popover, resting on the other button well past the delay adds no
    // label, and a direct showLabelAt is refused as well, so the count stays 1.
    click(buttons[0]);
    test::leaveWidget(buttons[0]);
    test::enterWidget(buttons[1], QPoint(10, 10));
    test::letTimePass(150);
    EXPECT_EQ(popovers.label.labels.size(), 1);
    // Nor when the link popover is up.
    cellOf(buttons[1])->showLabelAt(QPointF(10, 0));
    EXPECT_EQ(popovers.label.labels.size(), 1);
}

TEST_F(AdaptorPopoverTest, ALabelOutsideAShownWindowIsDroppedWithALogLine)
{
    TQHoverdAdaptorButtonCell* cell = cellOf(buttons[0]);
    cell->showLabelAt(QPointF(10, 0));
    EXPECT_EQ(popovers.label.labels.size(), 1);
    // Hiding the window makes the same call drop the label and log one error line instead of
    // attaching it.
    window->hide();
    cell->showLabelAt(QPointF(10, 0));
    EXPECT_EQ(popovers.label.labels.size(), 1);
    EXPECT_EQ(logCount("E: Wrong location condition for label"), 1);
}

TEST_F(AdaptorPopoverTest, AButtonWithoutRoleStillShowsThePointingHand)
{
    auto* plain = new TQTrackingButton(TQHoverdAdaptorButtonCell::permissionCellWithRole(3), window.get());
    plain->setGeometry(200, 20, 20, 20);
    plain->show();
    plain->repaint();
    test::enterWidget(plain, QPoint(5, 5));
    EXPECT_EQ(plain->cursor().shape(), Qt::PointingHandCursor);
    // Role 3 has an empty tooltip, so even a long rest shows no label though the cursor still
    // changes.
    test::letTimePass(500);
    EXPECT_TRUE(popovers.label.labels.isEmpty());
}

TEST(AdaptorButtonCell, AnAutoBorderFollowsHoverAndAnUnhoveredIconIsHalfShown)
{
    TQHoverdAdaptorButtonCell cell;
    cell.setImagePosition(BasicButtonCell::ImageOnly);
    const QPixmap icon =
        test::registerSolid(QStringLiteral("test-adaptor-icon"), QColor(0, 0, 255), QSize(8, 8));
    cell.setRegularImage(icon);
    cell.setHoverImage(icon);
    cell.setRegularBackground(
        test::registerSolid(QStringLiteral("test-adaptor-back"), Qt::white, QSize(4, 4)));
    cell.setAutoBorderOnHover(true);
    // Unhovered, the 8 by 8 icon at the centre of a 24 by 24 render is drawn at about half alpha
    // and the background is not drawn, so (4, 12) stays transparent.
    QImage image = test::renderCell(cell, QSize(24, 24));
    EXPECT_NEAR(image.pixelColor(12, 12).alpha(), 128, 2);
    EXPECT_EQ(image.pixelColor(4, 12).alpha(), 0);
    cell.setHovered(true);
    EXPECT_TRUE(cell.shouldDrawBorder());
    // Hovered, the border turns on: the icon shows at full blue and the background covers (4, 12)
    // in white.
    image = test::renderCell(cell, QSize(24, 24));
    EXPECT_EQ(image.pixelColor(12, 12), QColor(0, 0, 255));
    EXPECT_EQ(image.pixelColor(4, 12), QColor(Qt::white));
    cell.setHovered(false);
    EXPECT_FALSE(cell.shouldDrawBorder());
}

// The contrast of two colours as accessibility guidelines measure it (4.5 reads as body text).
double contrast(const QColor& a, const QColor& b)
{
    // Relative luminance: each channel is linearised, small values by dividing by 12.92 and the
    // rest by the power curve, then weighted toward green.
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    // Adding 0.05 to both keeps the ratio finite; it runs from 1 for equal colours to 21 for white
    // on black, (1 + 0.05) / (0 + 0.05).
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A count such as the contacts list's "12 shared items" is read on the rows' background.
TEST(AdaptorButtonCell, ATitleOnlyCellReadsOnTheRowsDarkerWhenHoveredAndBlueWhenPressed)
{
    TQHoverdAdaptorButtonCell cell(QStringLiteral("12 shared items"));
    cell.setButtonType(BasicButtonCell::MomentaryChangeButton);
    // Rendering first lets the cell settle its state; a pressed cell shows the alternate title, so
    // its colour is read instead.
    const auto titleColor = [&] {
        test::renderCell(cell, QSize(100, 20));
        return cell.showsAlternate() ? cell.attributedAlternateTitle().color : cell.attributedTitle().color;
    };
    const QColor rows = TQUISettings::rowBackgroundColor();
    const QColor resting = titleColor();
    // Resting text must reach 4.5 against the rows' colour, and hovering must raise the contrast
    // further.
    EXPECT_GE(contrast(resting, rows), 4.5) << resting.name().toStdString();
    cell.setHovered(true);
    const QColor hovered = titleColor();
    EXPECT_GT(contrast(hovered, rows), contrast(resting, rows)) << hovered.name().toStdString();
    cell.setHighlighted(true);
    // Pressed, the title takes a fixed colour within a tolerance of 1, and in 30 by 20 bounds its
    // rect is raised by one pixel.
    EXPECT_TRUE(test::sameColor(titleColor(), QColor::fromRgbF(0.28515625f, 0.56640625f, 0.8046875f), 1));
    EXPECT_EQ(cell.titleRectForBounds(QRectF(0, 0, 30, 20)), QRectF(0, -1, 30, 20));
}

} // namespace
} // namespace tavrel

/*
 * Exercises the big document row cell: where each subcell is placed for given bounds, which point
 * hits and tracks which part, what a click sends, how the online flag enables the parts, and how
 * the photo, pile, state, permission and share subcells are made and shared. The fixture builds a
 * window and a pointer host for each test. fullRow assembles a row the way the lists do, with a
 * six-item pop-up menu that the fixture keeps. Presses go through mousePressed and mouseReleased
 * with events built by at. Later tests check the pop-up's face image, its double-click
 * fall-through and the mail-to-image transformer.
 */
#include "ControlTestSupport.h"
#include "RowFixture.h"
#include "controls/TQBigDocumentTableCell.h"
#include "controls/TQDynamicPhotoSubcell.h"
#include "controls/TQHoverdAdaptorButtonCell.h"
#include "controls/TQHoveredPopUpButtonCell.h"
#include "controls/TQLinkTitleSubcell.h"
#include "controls/TQMailToImageTransformer.h"
#include "controls/TQStateItemCell.h"
#include "model/Contact.h"
#include "model/ContactCachedAvatar.h"
#include "model/GeneralACLPermission.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/ui/CurrentEvent.h"
#include "platform/ui/ImageRegistry.h"
#include "support/ui/WidgetTesting.h"

#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <functional>
#include <gtest/gtest.h>

namespace tavrel {
namespace {

using test::PointerHost;

// Builds the event that the cell's press and release methods take: a single click unless a count
// is given, with the other fields at their defaults.
CellMouseEvent at(const QPointF& point, int clicks = 1)
{
    CellMouseEvent event;
    event.position = point;
    event.clickCount = clicks;
    return event;
}

class BigDocumentCellTest : public test::RowFixture
{
protected:
    // Each test gets a fresh window and a pointer host built on it; rows use the window as their
    // control view, and the host receives their mouse calls.
    void SetUp() override
    {
        RowFixture::SetUp();
        window = std::make_unique<QWidget>();
        window->resize(820, 120);
        host = std::make_unique<PointerHost>(window.get());
    }
    // Undoes SetUp in reverse order, so the host, which was made with a pointer to the window,
    // goes before the window does.
    void TearDown() override
    {
        host.reset();
        window.reset();
        RowFixture::TearDown();
    }
    // The flag the list's view hands the rows it draws (offline until a test says).
    bool online = false;
    // A row as the lists make it: every subcell present, a pile of the given cells.
    std::unique_ptr<TQBigDocumentTableCell> fullRow(QList<std::shared_ptr<Cell>> pile)
    {
        // The title passed here is empty; setTitle below gives the row its text.
        auto cell = std::make_unique<TQBigDocumentTableCell>(QString());
        // The flag is read only when the row is built, so a test must set online before calling
        // fullRow.
        cell->setOnline(online);
        cell->setControlView(window.get());
        cell->setTitle(QStringLiteral("Quarterly plan"));
        cell->setSubtitle(QStringLiteral("Today by me"));
        cell->setDetails(QStringLiteral("Work"));
        cell->setPhoto(QPixmap(8, 8));
        // Setting a state is what creates the badge subcell; a bare cell has none, as the
        // lazy-subcell test shows.
        cell->setItemState(TQStateItemCell::StateFavoriteOff);
        // Index 0 only brings the pop-up into being, so that permissionCell() below is not null;
        // the real selection, 2, is set after the menu is attached, and the click test expects
        // exactly item 2 to be checked.
        cell->setItemPermission(0);
        // Each call replaces the fixture's menu, so menu always belongs to the last row built;
        // item 0 serves as the pull-down's title item.
        menu = std::make_unique<QMenu>();
        for (int i = 0; i < 6; ++i)
            menu->addAction(QStringLiteral("choice %1").arg(i));
        cell->permissionCell()->setMenu(menu.get());
        cell->setItemPermission(2);
        // The share button gets a do-nothing action, which the click test later replaces with a
        // counter.
        cell->staticActionCell().setAction([](Cell&) {});
        // The online test builds a row with an empty pile this way, so setActionCells is never
        // handed an empty list.
        if (!pile.isEmpty())
            cell->setActionCells(pile);
        return cell;
    }

    std::unique_ptr<QWidget> window;
    std::unique_ptr<PointerHost> host;
    std::unique_ptr<QMenu> menu;
};

// A pile member: a photo subcell with a do-nothing action.
std::shared_ptr<Cell> person()
{
    auto cell = TQDynamicPhotoSubcell::cell();
    cell->setAction([](Cell&) {});
    return cell;
}

TEST_F(BigDocumentCellTest, SubcellFramesFollowTheBounds)
{
    // Worked frames for a row 87 high: the share button is at x = right − 31 (800 − 31 = 769) and
    // slot 0 sits 46 further left (723). Centred items take y = floor(top + (height − h) / 2); for
    // example, the photo gets floor(0 + 7.5) = 7, floor(10.5 + 7.5) = 18 at half a point down, and
    // floor(9) = 9 when 90 high. The state badge keeps y = top + 18.
    const struct
    {
        const char* what;
        QRectF bounds;
        bool linkFirst; // the pile's first cell is a link button, which grows by a point
        bool hideActions;
        QRectF state, permission, photo, share, first;
    } cases[] = {
        {"a wide row",
         {0, 0, 800, 87},
         false,
         false,
         {4, 18, 23, 26},
         {8, 49, 23, 16},
         {33, 7, 72, 72},
         {769, 33, 22, 20},
         {723, 27, 32, 32}},
        {"moved and narrower",
         {10, 100, 600, 87},
         false,
         false,
         {14, 118, 23, 26},
         {18, 149, 23, 16},
         {43, 107, 72, 72},
         {579, 133, 22, 20},
         {533, 127, 32, 32}},
        {"half a point down: every y rounded down",
         {0, 10.5, 500, 87},
         false,
         false,
         {4, 28, 23, 26},
         {8, 59, 23, 16},
         {33, 18, 72, 72},
         {469, 44, 22, 20},
         {423, 38, 32, 32}},
        {"taller",
         {0, 0, 800, 90},
         false,
         false,
         {4, 18, 23, 26},
         {8, 52, 23, 16},
         {33, 9, 72, 72},
         {769, 35, 22, 20},
         {723, 29, 32, 32}},
        {"a link leads the pile",
         {0, 0, 800, 87},
         true,
         false,
         {4, 18, 23, 26},
         {8, 49, 23, 16},
         {33, 7, 72, 72},
         {769, 33, 22, 20},
         {722, 26, 34, 34}},
        {"action buttons hidden: the same frames",
         {0, 0, 800, 87},
         false,
         true,
         {4, 18, 23, 26},
         {8, 49, 23, 16},
         {33, 7, 72, 72},
         {769, 33, 22, 20},
         {723, 27, 32, 32}},
    };
    // The pile always has a second person, so slot 1 exists; its first cell is either a person or
    // the link button from permissionCellWithRole(5).
    for (const auto& c : cases) {
        std::shared_ptr<Cell> first =
            c.linkFirst ? TQHoverdAdaptorButtonCell::permissionCellWithRole(5) : person();
        auto cell = fullRow({first, person()});
        // The last case shows that hiding the action buttons moves no frame at all.
        cell->setShouldHideActionButtons(c.hideActions);
        EXPECT_EQ(cell->frameForStateCellInBounds(c.bounds), c.state) << c.what;
        EXPECT_EQ(cell->frameForPermissionCellInBounds(c.bounds), c.permission) << c.what;
        EXPECT_EQ(cell->frameForPhotoCellInBounds(c.bounds), c.photo) << c.what;
        EXPECT_EQ(cell->frameForStaticActionCellInBounds(c.bounds), c.share) << c.what;
        EXPECT_EQ(cell->frameForActionCellInBounds(c.bounds, 0), c.first) << c.what;
        // The pile's second slot lies one step further left.
        EXPECT_EQ(cell->frameForActionCellInBounds(c.bounds, 1).x(), c.share.x() - 2 * 46) << c.what;
        // The lines start right of the thumbnail, as the base lays them out.
        const QRectF title = cell->titleRectForBounds(c.bounds);
        // QRectF::right() is x + width, so for the wide row the title starts at 33 + 72 + 9 = 114.
        EXPECT_EQ(title.x(), c.photo.right() + 9) << c.what;
        EXPECT_EQ(cell->frameForSubtitleCellInBounds(c.bounds).x(), title.x()) << c.what;
        // The in-place editor takes the title's place.
        EXPECT_EQ(cell->editingFrame(c.bounds).topLeft(), title.topLeft()) << c.what;
        EXPECT_EQ(cell->frameForDetailsCellInBounds(c.bounds).x(), title.x()) << c.what;
        // Title, subtitle and details are stacked from top to bottom.
        EXPECT_LT(title.top(), cell->frameForSubtitleCellInBounds(c.bounds).top()) << c.what;
        EXPECT_LT(cell->frameForSubtitleCellInBounds(c.bounds).top(),
                  cell->frameForDetailsCellInBounds(c.bounds).top())
            << c.what;
    }
    EXPECT_EQ(TQBigDocumentTableCell::minCellHeight(), 87);
}

TEST_F(BigDocumentCellTest, TheHitTableAndWhichSubcellTracks)
{
    // Online, the badge, pop-up and share button are enabled; the online test shows they are
    // disabled otherwise.
    online = true;
    const QRectF row(0, 0, 800, 87);
    // Three persons are in the pile, yet only slot 0 answers a hit.
    auto cell = fullRow({person(), person(), person()});
    const QPointF title = cell->titleRectForBounds(row).center();
    constexpr auto content = Cell::ContentArea;
    // The flags every clickable subcell reports: content that is tracked and does not select the
    // row.
    constexpr auto button = Cell::ContentArea | Cell::TrackableArea | Cell::NoSelect;
    // Slot 1 spans 677 to 709, so 693 is in it; the share button spans 769 to 791, so its right
    // edge at 791 is outside it.
    const struct
    {
        const char* what;
        QPointF point;
        Cell::HitResults hit;
        bool tracks;
        int part;
    } cases[] = {
        {"state badge", {15, 31}, button, true, TQBigDocumentTableCell::StatePart},
        {"general-access pop-up: its menu takes the mouse", {19, 57}, button, false, -1},
        {"share button", {780, 43}, button, true, TQBigDocumentTableCell::ShareButtonPart},
        {"thumbnail: content, yet tracked when pressed",
         {69, 43},
         content,
         true,
         TQBigDocumentTableCell::PhotoPart},
        {"title", title, Cell::ContentArea | Cell::TrackableArea, true, TQBigDocumentTableCell::TitlePart},
        {"first of the pile", {739, 43}, button, true, TQBigDocumentTableCell::PilePart},
        {"second of the pile: never hit", {693, 43}, content, false, -1},
        {"between the badge and the pop-up", {15, 46}, content, false, -1},
        {"beside everything", {650, 10}, content, false, -1},
        {"the far edge of the share button lies outside it", {791, 43}, content, false, -1},
    };
    // A release follows only a tracked press, so each case starts with nothing tracked; the menu
    // opened by the pop-up case is closed before the next case.
    for (const auto& c : cases) {
        EXPECT_EQ(cell->hitTest(c.point, row), c.hit) << c.what;
        EXPECT_EQ(cell->mousePressed(at(c.point), row, *host), c.tracks) << c.what;
        // -1 is the tracked part when no subcell tracks the press.
        EXPECT_EQ(cell->trackedPart(), c.part) << c.what;
        if (c.tracks)
            cell->mouseReleased(at(c.point), *host);
        menu->close();
    }
    // Without the subcells that are made on demand, their places are plain content.
    TQBigDocumentTableCell bare(QStringLiteral("Plan"));
    EXPECT_EQ(bare.hitTest({15, 31}, row), content);
    EXPECT_EQ(bare.hitTest({19, 57}, row), content);
    EXPECT_EQ(bare.hitTest({739, 43}, row), content);
    // No photo was set, so a press on the thumbnail's place is not tracked.
    EXPECT_FALSE(bare.mousePressed(at({69, 43}), row, *host));
}

TEST_F(BigDocumentCellTest, AClickSendsTheSubcellsActionAndThePopUpOpensItsChoices)
{
    online = true;
    const QRectF row(0, 0, 800, 87);
    // One counter per action; each press-and-release pair below must raise its own counter exactly
    // once.
    int stars = 0;
    int shares = 0;
    int people = 0;
    auto first = person();
    first->setAction([&](Cell&) { ++people; });
    auto cell = fullRow({first});
    cell->stateCell()->setAction([&](Cell&) { ++stars; });
    cell->staticActionCell().setAction([&](Cell&) { ++shares; });
    // Each point in turn hits the state badge, the share button and pile slot 0.
    for (const QPointF& point : {QPointF(15, 31), QPointF(780, 43), QPointF(739, 43)}) {
        ASSERT_TRUE(cell->mousePressed(at(point), row, *host));
        EXPECT_TRUE(cell->mouseReleased(at(point), *host));
    }
    EXPECT_EQ(stars, 1);
    EXPECT_EQ(shares, 1);
    EXPECT_EQ(people, 1);

    // The pop-up pulls down: its title item stays out of the menu, the chosen index is checked.
    ASSERT_TRUE(test::showAndExpose(window.get()));
    EXPECT_EQ(cell->itemPermission(), 2);
    // The press answers false, because the menu takes over the mouse, yet the menu opens and the
    // pop-up stays highlighted while it is up.
    EXPECT_FALSE(cell->mousePressed(at({19, 57}), row, *host));
    EXPECT_TRUE(menu->isVisible());
    EXPECT_TRUE(cell->permissionCell()->isHighlighted());
    // Index 2 was set by fullRow and is the only item checked; item 0 is the hidden title item.
    const QList<QAction*> items = menu->actions();
    EXPECT_FALSE(items[0]->isVisible());
    for (int i = 0; i < items.size(); ++i)
        EXPECT_EQ(items[i]->isChecked(), i == 2) << i;
    menu->close();
    // Closing the menu drops the highlight.
    EXPECT_FALSE(cell->permissionCell()->isHighlighted());
}

TEST_F(BigDocumentCellTest, TheBadgeThePopUpAndTheShareButtonWorkOnlyOnline)
{
    // online is still false, so every part starts disabled.
    auto cell = fullRow({});
    const std::shared_ptr<Cell> parts[] = {cell->stateCell(), cell->permissionCell(),
                                           cell->sharedStaticActionCell()};
    for (const auto& part : parts)
        EXPECT_FALSE(part->isEnabled());
    // A copy shares the subcells: the flag it is handed reaches them with the original gone.
    auto copy = cell->clone();
    cell.reset();
    copy->setOnline(true);
    for (const auto& part : parts)
        EXPECT_TRUE(part->isEnabled());
    copy->setOnline(false);
    for (const auto& part : parts)
        EXPECT_FALSE(part->isEnabled());
    // Disabled, the pop-up opens nothing.
    EXPECT_FALSE(copy->mousePressed(at({19, 57}), QRectF(0, 0, 800, 87), *host));
    // This is the menu fullRow attached, and it stays hidden.
    EXPECT_FALSE(menu->isVisible());
}

// The cell holds no record: it draws the picture its list gives it for the row (the list redraws the
// row when the model says its thumbnail changed), through one thumbnail subcell.
TEST_F(BigDocumentCellTest, TheThumbnailIsThePictureGivenInOneSubcell)
{
    TQBigDocumentTableCell cell(QStringLiteral("Plan"));
    QPixmap red(4, 4);
    red.fill(Qt::red);
    QPixmap blue(8, 8);
    blue.fill(Qt::blue);
    cell.setPhoto(red);
    const auto thumbnail = std::dynamic_pointer_cast<TQDynamicPhotoSubcell>(cell.photoCell());
    ASSERT_TRUE(thumbnail);
    // Equal cache keys show that the subcell holds the very pixmap data it was given.
    EXPECT_EQ(thumbnail->image().cacheKey(), red.cacheKey());
    cell.setPhoto(blue);
    // A second picture reuses the same subcell object.
    EXPECT_EQ(cell.photoCell(), thumbnail);
    EXPECT_EQ(thumbnail->image().cacheKey(), blue.cacheKey());
    cell.setPhoto(QPixmap());
    // A null pixmap removes the photo subcell entirely instead of leaving an empty one.
    EXPECT_FALSE(cell.photoCell());
}

TEST_F(BigDocumentCellTest, OnlyTheFirstOfThePileIsDrawnOnABackgroundThatCounts)
{
    const QRectF row(0, 0, 800, 87);
    // No pile gives no background name; one and two people have their own backgrounds, and three
    // or more share one.
    const struct
    {
        int people;
        QString background;
    } cases[] = {{0, QString()},
                 {1, QStringLiteral("one_background")},
                 {2, QStringLiteral("two_background")},
                 {3, QStringLiteral("more_background")},
                 {7, QStringLiteral("more_background")}};
    for (const auto& c : cases) {
        TQBigDocumentTableCell cell(QStringLiteral("Plan"));
        QList<std::shared_ptr<Cell>> pile;
        for (int i = 0; i < c.people; ++i) {
            // The first face is red and every other face is blue, each registered under its own
            // name, so a sampled colour tells which face was drawn.
            auto face = TQDynamicPhotoSubcell::cell();
            face->setImage(test::registerSolid(QStringLiteral("pile-face-%1").arg(i), i ? Qt::blue : Qt::red,
                                               QSize(32, 32)));
            face->setHasRoundCorners(false);
            pile.append(face);
        }
        if (!pile.isEmpty())
            cell.setActionCells(pile);
        EXPECT_EQ(cell.pileBackgroundName(), c.background) << c.people;
        if (!c.background.isEmpty()) {
            // A named background must be an image in the registry.
            EXPECT_TRUE(ImageRegistry::contains(c.background)) << c.people;
        }
        // Each pile is rendered both with the action buttons shown and with them hidden.
        for (const bool hidden : {false, true}) {
            cell.setShouldHideActionButtons(hidden);
            const QImage image = test::renderCell(cell, QSize(800, 87), row);
            // The first face is drawn in its slot, the second slot stays free of faces.
            const bool firstShown = test::sameColor(image.pixelColor(739, 43), Qt::red);
            EXPECT_EQ(firstShown, c.people > 0 && !hidden) << c.people << hidden;
            EXPECT_FALSE(test::sameColor(image.pixelColor(693, 43), Qt::blue)) << c.people << hidden;
        }
    }
}

TEST_F(BigDocumentCellTest, SubcellsAreMadeOnceWithTheirImagesAndCopiesShareThem)
{
    TQBigDocumentTableCell cell(QStringLiteral("Plan"));
    // A bare cell has neither a badge nor a pop-up; state defaults to 0 and permission to -1.
    EXPECT_FALSE(cell.stateCell());
    EXPECT_FALSE(cell.permissionCell());
    EXPECT_EQ(cell.itemState(), 0);
    EXPECT_EQ(cell.itemPermission(), -1);
    cell.setItemState(TQStateItemCell::StateFavoriteOn);
    cell.setItemPermission(0);
    // These pointers are compared below, to prove reuse and sharing by the clone.
    const auto state = cell.stateCell();
    const auto permission = cell.permissionCell();
    cell.setItemState(TQStateItemCell::StateNew);
    // A second setItemState only changes the state, without making a new badge.
    EXPECT_EQ(cell.stateCell(), state);
    EXPECT_EQ(cell.itemState(), TQStateItemCell::StateNew);
    EXPECT_TRUE(permission->pullsDown());
    EXPECT_EQ(permission->arrowPosition(), BasicPopUpButtonCell::NoArrow);
    EXPECT_FALSE(permission->usesItemFromMenu());
    // No menu yet: the pop-up shows its own item.
    EXPECT_EQ(permission->faceImageName(), TQBigDocumentTableCell::kPrivateImage);

    // Returned by reference, and the same object on every call.
    TQHoverdAdaptorButtonCell& share = cell.staticActionCell();
    EXPECT_EQ(&cell.staticActionCell(), &share);
    EXPECT_EQ(share.buttonType(), BasicButtonCell::SwitchButton);
    EXPECT_TRUE(share.hasLink());
    EXPECT_EQ(ImageRegistry::nameOf(share.regularImage()), QStringLiteral("add_share_regular"));
    EXPECT_EQ(ImageRegistry::nameOf(share.hoverImage()), QStringLiteral("add_share_hover"));
    EXPECT_EQ(ImageRegistry::nameOf(share.alternateImage()), QStringLiteral("add_share_active"));

    // The more-items cell shows only an image.
    TQHoverdAdaptorButtonCell& more = cell.moreItemsCell();
    EXPECT_EQ(more.imagePosition(), BasicButtonCell::ImageOnly);
    EXPECT_EQ(ImageRegistry::nameOf(more.regularImage()), QStringLiteral("sharing"));
    EXPECT_EQ(ImageRegistry::nameOf(more.hoverImage()), QStringLiteral("sharing_hover"));
    // A list that gives it another image keeps it.
    more.setRegularImage(ImageRegistry::pixmap(QStringLiteral("files_hover")));
    EXPECT_EQ(ImageRegistry::nameOf(cell.moreItemsCell().regularImage()), QStringLiteral("files_hover"));

    // The clone shares the badge, the pop-up and the share button, each compared by address.
    auto copy = cell.clone();
    auto* document = dynamic_cast<TQBigDocumentTableCell*>(copy.get());
    ASSERT_TRUE(document);
    EXPECT_EQ(document->stateCell(), state);
    EXPECT_EQ(document->permissionCell(), permission);
    EXPECT_EQ(&document->staticActionCell(), &share);
}

TEST_F(BigDocumentCellTest, ThePopUpFaceIsTheSelectedItemsImageInItsHoverOrRegularVariant)
{
    // A base name, a "-white" name, the "_regular" and "_hover" variants of the base, and a plain
    // image that has no variants.
    test::registerSolid(QStringLiteral("vis-link"), Qt::gray, QSize(16, 16));
    test::registerSolid(QStringLiteral("vis-link-white"), Qt::white, QSize(16, 16));
    test::registerSolid(QStringLiteral("vis-link_regular"), Qt::green, QSize(16, 16));
    test::registerSolid(QStringLiteral("vis-link_hover"), Qt::darkGreen, QSize(16, 16));
    test::registerSolid(QStringLiteral("vis-plain"), Qt::yellow, QSize(16, 16));
    // The pop-up has an empty title; the menu's item 0 has no icon and acts as its title item.
    TQHoveredPopUpButtonCell popUp(QStringLiteral(""), true);
    QMenu choices;
    choices.addAction(QString());
    choices.addAction(ImageRegistry::icon(QStringLiteral("vis-link")), QString());
    choices.addAction(ImageRegistry::icon(QStringLiteral("vis-link-white")), QString());
    choices.addAction(ImageRegistry::icon(QStringLiteral("vis-plain")), QString());
    popUp.setMenu(&choices);
    // The rule the cases trace: an icon with variants shows "_regular", or "_hover" when the
    // pop-up is hovered or highlighted, but a disabled pop-up shows "_regular" even when hovered.
    // The "-white" icon maps to the same variants as its base. An icon without variants shows its
    // own name, and item 0 with no icon shows no face.
    const struct
    {
        int index;
        bool hovered;
        bool highlighted;
        bool enabled;
        QString face;
    } cases[] = {
        {1, false, false, true, QStringLiteral("vis-link_regular")},
        {1, true, false, true, QStringLiteral("vis-link_hover")},
        {1, false, true, true, QStringLiteral("vis-link_hover")},
        {1, true, false, false, QStringLiteral("vis-link_regular")},
        {2, false, false, true, QStringLiteral("vis-link_regular")},
        {2, true, false, true, QStringLiteral("vis-link_hover")},
        {3, true, false, true, QStringLiteral("vis-plain")},
        {0, false, false, true, QString()},
    };
    // Every case sets all four flags, so none carries over from the case before.
    for (const auto& c : cases) {
        popUp.selectItemAtIndex(c.index);
        popUp.setHovered(c.hovered);
        popUp.setHighlighted(c.highlighted);
        popUp.setEnabled(c.enabled);
        EXPECT_EQ(popUp.faceImageName(), c.face) << c.index << c.hovered << c.highlighted << c.enabled;
    }
    // The face is drawn at its natural size at the frame's origin.
    popUp.setEnabled(true);
    popUp.setHighlighted(false);
    popUp.setHovered(false);
    popUp.selectItemAtIndex(1);
    // The 16×16 face placed at the frame's origin (4, 4) covers pixels 4 to 19; x = 10 is green,
    // and x = 24 lies inside the 23-wide frame but past the face, so it stays transparent rather
    // than being stretched over.
    const QImage image = test::renderCell(popUp, QSize(40, 40), QRectF(4, 4, 23, 16));
    EXPECT_TRUE(test::sameColor(image.pixelColor(10, 10), Qt::green));
    EXPECT_EQ(image.pixelColor(24, 10).alpha(), 0);
}

// Asks the pop-up's hit test while each press is the current event, as a list does.
class PressProbe : public QWidget
{
public:
    // Must be set before the first press, since calling an empty std::function throws
    // bad_function_call.
    std::function<void()> onPress;

protected:
    // Runs during the press, so CurrentEvent is that press when the pop-up's hit test asks about
    // it.
    void mousePressEvent(QMouseEvent*) override { onPress(); }
};

TEST_F(BigDocumentCellTest, ADoubleClickOnThePopUpFallsThroughToTheRow)
{
    TQHoveredPopUpButtonCell popUp(QStringLiteral(""), true);
    const QRectF frame(8, 49, 23, 16);
    PressProbe probe;
    probe.resize(100, 100);
    QList<Cell::HitResults> inside;
    QList<Cell::HitResults> outside;
    // (19, 57) lies inside the frame (8 to 31 across), and (40, 57) lies to its right.
    probe.onPress = [&] {
        inside.append(popUp.hitTest({19, 57}, frame));
        outside.append(popUp.hitTest({40, 57}, frame));
    };
    ASSERT_TRUE(test::showAndExpose(&probe));
    // Two presses, the second of which counts as a double click.
    test::multiClick(&probe, QPoint(5, 5), 2);
    const Cell::HitResults button = Cell::ContentArea | Cell::TrackableArea | Cell::NoSelect;
    // The first press hits the pop-up as a button; the double click answers None, so the row gets
    // it.
    EXPECT_EQ(inside, (QList<Cell::HitResults>{button, Cell::None}));
    EXPECT_EQ(outside, (QList<Cell::HitResults>{Cell::None, Cell::None}));
    // The double click would stay the current event of the tests after this one in the process.
    CurrentEvent::reset();
}

TEST_F(BigDocumentCellTest, APersonsPictureIsTheContactsPhotoOrThePlaceholder)
{
    // ann is made with the second argument true; the assertion below checks that she then has a
    // cached avatar.
    const auto ann = mail(QStringLiteral("ann@example.com"), true);
    const auto bob = mail(QStringLiteral("bob@example.com"));
    test::registerSolid(QStringLiteral("/photos/ann.png"), Qt::red, QSize(32, 32));
    ASSERT_TRUE(ann->contact()->contactCachedAvatar());
    // The avatar's value is the registered name, so the transformer's picture can be identified by
    // ImageRegistry::nameOf.
    ann->contact()->contactCachedAvatar()->setValue(QStringLiteral("/photos/ann.png"));
    TQMailToImageTransformer transformer(32);
    const auto image = [&](const QVariant& value) {
        return ImageRegistry::nameOf(transformer.transformedValue(value).value<QPixmap>());
    };
    EXPECT_EQ(image(QVariant::fromValue<ManagedObjectPtr>(ann)), QStringLiteral("/photos/ann.png"));
    // A contact without a usable photo, and an empty value, both fall back to the "user32"
    // placeholder at this size.
    EXPECT_EQ(image(QVariant::fromValue<ManagedObjectPtr>(bob)), QStringLiteral("user32"));
    EXPECT_EQ(image(QVariant()), QStringLiteral("user32"));
}

} // namespace
} // namespace tavrel

/*
 * Tests the big contact row cells and the dynamic photo subcell. BigRowCellsTest checks how the
 * action pile is fitted at the right end, where the text lines sit against the photo, that the
 * title frame is rebuilt for each row's texts, how hits and tracking reach each part, and how the
 * simple cell keeps its title clear of the more-items button. DynamicPhotoTest gives a shown
 * window to a photo subcell with a fixed last frame and shortened delays, then checks its
 * transformer calls, delayed label, click handling, quick popover ownership and profile requests.
 * The item permission cell's thumbnail is checked at the end.
 */
#include "ControlTestSupport.h"
#include "RowFixture.h"
#include "controls/TQBigContactTableCell.h"
#include "controls/TQDynamicPhotoSubcell.h"
#include "controls/TQHoverdAdaptorButtonCell.h"
#include "controls/TQItemPermissionTableCell.h"
#include "controls/TQLinkTitleSubcell.h"
#include "controls/TQPhotoSubcell.h"
#include "controls/TQSimpleBigContactTableCell.h"
#include "controls/ValueTransformer.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/system/DMTracker.h"
#include "platform/ui/ImageRegistry.h"
#include "platform/ui/StringTable.h"
#include "support/WaitUntil.h"
#include "support/ui/LoggingTest.h"
#include "support/ui/WidgetTesting.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace tavrel {
namespace {

using test::PointerHost;

// Builds a mouse event for the cell's press and release calls, a single click unless a count is
// given.
CellMouseEvent at(const QPointF& point, int clicks = 1)
{
    CellMouseEvent event;
    event.position = point;
    event.clickCount = clicks;
    return event;
}

// Makes count fresh photo subcells with no action, to fill a pile.
QList<std::shared_ptr<Cell>> thumbnails(int count)
{
    QList<std::shared_ptr<Cell>> cells;
    for (int i = 0; i < count; ++i)
        cells.append(TQDynamicPhotoSubcell::cell());
    return cells;
}

// The host receives the mouse calls the cells make while tracking.
class BigRowCellsTest : public test::LoggingTest
{
protected:
    PointerHost host;
};

TEST_F(BigRowCellsTest, TheFittingWalkDecidesWhatShowsAtTheRightEnd)
{
    // Slots step 53 points to the left, and a slot fits only if its x is not left of the start
    // line. With four or more subcells the fourth slot (583 < 610) fails, and the walk gives up
    // one more shown slot (636) for the more-items cell at 653. When the more-items cell is always
    // shown and everything fits, it sits at 758.
    const struct
    {
        const char* what;
        qreal width;
        int subcells;
        bool alwaysMore;
        QList<qreal> shownX;
        qreal moreX; // -1: no more-items cell
    } cases[] = {
        // Slots at 742, 689, 636, 583; start line 610.
        {"three fit", 800, 3, false, {742, 689, 636}, -1},
        {"four: two and the more-items cell", 800, 4, false, {742, 689}, 653},
        {"six: the same", 800, 6, false, {742, 689}, 653},
        {"none", 800, 0, false, {}, -1},
        {"none, more-items always", 800, 0, true, {}, 758},
        {"all fit, more-items always, moved left", 800, 2, true, {742, 689}, 758},
        // Start line 160, slot 0 at 142: the only subcell gives way to the more-items cell.
        {"a single subcell that does not fit", 200, 1, false, {}, 159},
    };
    for (const auto& c : cases) {
        TQBigContactTableCell cell(QStringLiteral("Ann"));
        cell.setActionCells(thumbnails(c.subcells));
        cell.setShouldAlwaysShowMoreItems(c.alwaysMore);
        // shown pairs each subcell with its frame; showsMoreItems and moreItems tell whether the
        // more-items cell is placed and where.
        const auto layout = cell.actionLayout(QRectF(0, 0, c.width, 87));
        QList<qreal> xs;
        for (const auto& shown : layout.shown)
            xs.append(shown.second.x());
        EXPECT_EQ(xs, c.shownX) << c.what;
        EXPECT_EQ(layout.showsMoreItems, c.moreX >= 0) << c.what;
        if (c.moreX >= 0) {
            EXPECT_EQ(layout.moreItems.x(), c.moreX) << c.what;
        }
    }
}

TEST_F(BigRowCellsTest, LinesSitOnThePhotosQuarterLines)
{
    const QRectF row(0, 0, 600, 87);
    TQBigContactTableCell cell(QStringLiteral("Ann"));
    // With no title texts the cell's size for a tiny proposal is 186 by 87.
    EXPECT_EQ(cell.frameForPhotoCellInBounds(row), QRectF(12, 9, 68, 68));
    EXPECT_EQ(cell.cellSize(QSizeF(5, 5)), QSizeF(186, 87));
    cell.setSubtitle(QStringLiteral("ann@example.com"));
    cell.setDetails(QStringLiteral("3 items"));
    qreal maxWidth = 0;
    const QRectF title = cell.frameForTitleCellInBounds(row, &maxWidth);
    const QRectF subtitle = cell.frameForSubtitleCellInBounds(row);
    const QRectF details = cell.frameForDetailsCellInBounds(row);
    EXPECT_EQ(title.x(), 89);
    // Worked: the photo's right edge is 80, plus gaps of 9 and 10 and a reserve of 150, so 600 −
    // 249 = 351.
    EXPECT_EQ(maxWidth, std::ceil(600 - (80 + 9 + 10 + 150)));
    // Quarter, half and three-quarter lines of the photo (y 9 to 77), within the rounding.
    EXPECT_NEAR(title.center().y(), 9 + 17 - 2, 1.5);
    EXPECT_NEAR(subtitle.center().y(), 43.5, 1);
    EXPECT_NEAR(details.center().y(), 9 + 51 + 2, 1.5);
    EXPECT_EQ(subtitle.width(), maxWidth);

    // An empty text keeps its subcell but counts as absent.
    TQBigContactTableCell two(QStringLiteral("Bob"));
    two.setSubtitle(QStringLiteral("bob@example.com"));
    two.setDetails(QStringLiteral(""));
    EXPECT_TRUE(two.detailsCell());
    // The empty details subcell is kept, but its frame is null, so it takes no line.
    EXPECT_TRUE(two.frameForDetailsCellInBounds(row).isNull());
    const QRectF twoTitle = two.titleRectForBounds(row);
    const QRectF twoSubtitle = two.frameForSubtitleCellInBounds(row);
    // With two lines only, title and subtitle sit evenly around the photo's middle line, 43.5.
    EXPECT_NEAR((twoTitle.center().y() + twoSubtitle.center().y()) / 2, 43.5, 1.5);
}

// One prototype draws every row of a list, and a row scrolled into the place of another is drawn in the
// same bounds: its title must be laid out for its own lines, never kept from the row drawn there before
// (a trash row with a collection line drew its title over its date).
TEST_F(BigRowCellsTest, TheTitleFrameFollowsTheRowsTextsInTheSameBounds)
{
    const QRectF row(0, 0, 600, 87);
    struct Texts
    {
        const char* title;
        const char* subtitle;
        const char* details;
    };
    const struct
    {
        const char* what;
        Texts before;
        Texts after;
    } cases[] = {
        {"a collection line appears", {"Plan", "12/03", ""}, {"Plan", "12/03", "Drafts"}},
        {"the collection line goes", {"Plan", "12/03", "Drafts"}, {"Plan", "12/03", ""}},
        {"a subtitle appears", {"Plan", "", ""}, {"Plan", "12/03", ""}},
        {"a longer title", {"Al", "12/03", "Drafts"}, {"A much longer name than before", "12/03", "Drafts"}},
    };
    const auto configure = [](TQBigContactTableCell& cell, const Texts& texts) {
        cell.setTitle(QLatin1String(texts.title));
        cell.setSubtitle(QLatin1String(texts.subtitle));
        cell.setDetails(QLatin1String(texts.details));
    };
    for (const auto& c : cases) {
        // The prototype lays out its first texts, and that result is thrown away; only what the
        // cell keeps from it could leak into the next layout.
        TQBigContactTableCell prototype;
        configure(prototype, c.before);
        prototype.titleRectForBounds(row);
        configure(prototype, c.after);
        TQBigContactTableCell fresh;
        configure(fresh, c.after);
        const QRectF title = prototype.titleRectForBounds(row);
        // Equal to a fresh cell means nothing from the earlier texts was kept.
        EXPECT_EQ(title, fresh.titleRectForBounds(row)) << c.what;
        // The check that the title ends above the subtitle applies only when a subtitle is
        // present.
        if (!prototype.subtitle().isEmpty()) {
            EXPECT_LE(title.bottom(), prototype.frameForSubtitleCellInBounds(row).top()) << c.what;
        }
    }
}

TEST_F(BigRowCellsTest, HitsAndTrackingGoToThePartUnderTheMouse)
{
    const QRectF row(0, 0, 800, 87);
    TQBigContactTableCell cell(QStringLiteral("Ann"));
    int titleClicks = 0;
    int thumbClicks = 0;
    int moreClicks = 0;
    cell.titleCell()->setAction([&](Cell&) { ++titleClicks; });
    auto cells = thumbnails(4);
    for (auto& thumb : cells)
        thumb->setAction([&](Cell&) { ++thumbClicks; });
    cell.setActionCells(cells);
    cell.moreItemsCell().setAction([&](Cell&) { ++moreClicks; });
    const QPointF titlePoint = cell.titleRectForBounds(row).center();

    // No photo has been set, so (40, 40) is plain content.
    EXPECT_EQ(cell.hitTest({40, 40}, row), Cell::ContentArea);
    EXPECT_EQ(cell.hitTest(titlePoint, row), Cell::ContentArea | Cell::TrackableArea);
    EXPECT_EQ(cell.hitTest({760, 43}, row), Cell::ContentArea | Cell::TrackableArea | Cell::NoSelect);
    EXPECT_EQ(cell.hitTest({600, 43}, row), Cell::ContentArea); // the hidden slot
    // No photo: nothing is tracked there.
    EXPECT_FALSE(cell.mousePressed(at({40, 40}), row, host));

    // A press on the title released elsewhere in the row still counts.
    ASSERT_TRUE(cell.mousePressed(at(titlePoint), row, host));
    // The release point is far outside the title, yet the title's action still runs.
    EXPECT_TRUE(cell.mouseReleased(at({500, 80}), host));
    EXPECT_EQ(titleClicks, 1);
    ASSERT_TRUE(cell.mousePressed(at({760, 43}), row, host));
    EXPECT_TRUE(cell.mouseReleased(at({760, 43}), host));
    EXPECT_EQ(thumbClicks, 1);
    // (665, 43) lies in the more-items frame, which starts at 653 for four subcells in an 800-wide
    // row.
    ASSERT_TRUE(cell.mousePressed(at({665, 43}), row, host));
    EXPECT_TRUE(cell.mouseReleased(at({665, 43}), host));
    EXPECT_EQ(moreClicks, 1);
}

TEST_F(BigRowCellsTest, TheSimpleCellKeepsItsTitleClearOfTheMoreItemsButton)
{
    const QRectF row(0, 0, 400, 87);
    // A 300-letter title is wide enough to reach the more-items button unless it is clipped.
    TQSimpleBigContactTableCell cell(QString(300, QLatin1Char('W')));
    cell.setSharedItemsCount(3);
    EXPECT_TRUE(cell.shouldAlwaysShowMoreItems());
    EXPECT_EQ(cell.moreItemsCell().title(), StringTable::format(QStringLiteral("SharedItems"), 3));
    const QRectF more = cell.frameForMoreItemsCellInBounds(row);
    // The button sits 15 points in from the right edge and is 8 points wider than its own natural
    // size.
    EXPECT_EQ(more.right(), 400 - 15);
    EXPECT_EQ(more.width(), cell.moreItemsCell().cellSize().width() + 8);
    EXPECT_EQ(cell.titleRectForBounds(row).right(), more.x() - 10);
    // One item uses a text of its own instead of the counted format.
    cell.setSharedItemsCount(1);
    EXPECT_EQ(cell.moreItemsCell().title(), StringTable::text(QStringLiteral("OneSharedItem")));
    cell.setSharedItemsCount(0);
    EXPECT_FALSE(cell.shouldAlwaysShowMoreItems());
}

class DynamicPhotoTest : public test::RowFixture
{
protected:
    // The subcell's last frame (100, 50, 44, 44) is where popovers attach: its top centre, (100 +
    // 22, 50) = (122, 50).
    void SetUp() override
    {
        RowFixture::SetUp();
        window = std::make_unique<QWidget>();
        window->resize(300, 200);
        ASSERT_TRUE(test::showAndExpose(window.get()));
        subcell = TQDynamicPhotoSubcell::cell();
        subcell->setControlView(window.get());
        subcell->setLastFrame(QRectF(100, 50, 44, 44));
    }
    void TearDown() override
    {
        subcell.reset();
        window.reset();
        RowFixture::TearDown();
    }
    // Records the label and permission popovers the subcell opens, with their attachment points.
    test::RegisteredPopovers popovers;
    // The label and profile delays are shortened to 100 and 10 for these tests.
    Timing::Override labelDelay{QStringLiteral("photoLabelDelay"), 100};
    Timing::Override profileDelay{QStringLiteral("photoProfileDelay"), 10};
    std::unique_ptr<QWidget> window;
    std::shared_ptr<TQDynamicPhotoSubcell> subcell;
};

// Answers its call count as the image's width.
class CountingTransformer : public ValueTransformer
{
public:
    QVariant transformedValue(const QVariant&) const override
    {
        return QVariant::fromValue(QPixmap(++calls, 1));
    }
    // Mutable because transformedValue is const; each call raises it by one, so the width of each
    // image tells which call made it.
    mutable int calls = 0;
};

// The image is made from the object each time it is set (a list sets it whenever it draws the row),
// and a change of the record alone changes nothing: the subcell watches no record.
TEST_F(DynamicPhotoTest, TheImageComesFromTheTransformerEachTimeTheObjectIsSet)
{
    auto transformer = std::make_shared<CountingTransformer>();
    subcell->setTransformer(transformer);
    const auto ann = mail(QStringLiteral("ann@example.com"));
    const auto bob = mail(QStringLiteral("bob@example.com"));
    subcell->setObject(QVariant::fromValue<ManagedObjectPtr>(ann));
    EXPECT_EQ(subcell->image().width(), 1);
    // A change to the record alone makes no new transformer call.
    ann->didChangeValueForKey(QStringLiteral("SELF"));
    EXPECT_EQ(transformer->calls, 1);
    subcell->setObject(QVariant::fromValue<ManagedObjectPtr>(ann));
    EXPECT_EQ(subcell->image().width(), 2);
    subcell->setObject(QVariant::fromValue<ManagedObjectPtr>(bob));
    EXPECT_EQ(subcell->representedObject().value<ManagedObjectPtr>(), ManagedObjectPtr(bob));
    // Three sets gave three calls, one for each set.
    EXPECT_EQ(transformer->calls, 3);
}

TEST_F(DynamicPhotoTest, TheLabelShowsOnlyAfterARest)
{
    const auto me = mail(kUser);
    const auto ann = mail(QStringLiteral("ann@example.com"));
    ann->setValueForKey(QStringLiteral("label"), QStringLiteral("Ann"));
    // With "address" as the label key path, the popover shows the address, not the "label" value
    // set above.
    subcell->setLabelKeyPath(QStringLiteral("address"));

    subcell->setObject(QVariant::fromValue<ManagedObjectPtr>(ann));
    subcell->setHovered(true);
    subcell->setHovered(false);
    // The hover ended before the delay ran out, so no label was shown.
    test::letTimePass(200);
    EXPECT_TRUE(popovers.label.labels.isEmpty());

    const struct
    {
        std::shared_ptr<Mail> mail;
        QString label;
    } cases[] = {{ann, QStringLiteral("ann@example.com")}, {me, StringTable::text(QStringLiteral("OnlyME"))}};
    for (const auto& c : cases) {
        popovers.label.labels.clear();
        subcell->setObject(QVariant::fromValue<ManagedObjectPtr>(c.mail));
        subcell->setHovered(true);
        ASSERT_TRUE(test::waitUntil([&] { return !popovers.label.labels.isEmpty(); }));
        EXPECT_EQ(popovers.label.labels.last(), c.label);
        EXPECT_EQ(popovers.label.attachments.last().point, QPointF(122, 50));
        subcell->setHovered(false);
    }
}

TEST_F(DynamicPhotoTest, ClicksNeverSelectTheRowAndADoubleClickRunsTheDoubleAction)
{
    int doubles = 0;
    subcell->setAction([](Cell&) {});
    subcell->setDoubleAction([&](Cell&) { ++doubles; });
    const QRectF frame(100, 50, 44, 44);
    // The click becomes the current event that the hit test reads.
    test::multiClick(window.get(), QPoint(5, 5), 1);
    EXPECT_EQ(subcell->hitTest(QPointF(120, 70), frame),
              Cell::ContentArea | Cell::TrackableArea | Cell::NoSelect);
    EXPECT_EQ(doubles, 0);
    test::multiClick(window.get(), QPoint(5, 5), 2);
    // Once a double click is the current event, the hit test answers None and the double action
    // has run once.
    EXPECT_EQ(subcell->hitTest(QPointF(120, 70), frame), Cell::None);
    EXPECT_EQ(doubles, 1);
}

TEST_F(DynamicPhotoTest, TheQuickPopoverTogglesWithItsOwner)
{
    const auto ann = mail(QStringLiteral("ann@example.com"));
    subcell->setObject(QVariant::fromValue<ManagedObjectPtr>(ann));
    // The accompanying object becomes the popover's item.
    subcell->setAccompanyObject(QStringLiteral("item"));
    subcell->showQuickDialog();
    EXPECT_EQ(popovers.permission.attachments.size(), 1);
    EXPECT_TRUE(popovers.permission.deletable);
    EXPECT_EQ(popovers.permission.item, QVariant(QStringLiteral("item")));
    EXPECT_EQ(popovers.permission.attachments.last().point, QPointF(122, 50));
    // The owner's second click only clears the owner; the next one opens it again.
    subcell->showQuickDialog();
    EXPECT_EQ(popovers.permission.attachments.size(), 1);
    // A second call by the owner clears the owner without opening anything new.
    EXPECT_TRUE(popovers.permission.owner().isNull());
    subcell->showQuickDialog();
    EXPECT_EQ(popovers.permission.attachments.size(), 2);
    // Another subcell takes it over.
    auto other = TQDynamicPhotoSubcell::cell();
    other->setControlView(window.get());
    other->setLastFrame(QRectF(150, 50, 44, 44));
    other->showQuickDialog();
    EXPECT_EQ(popovers.permission.attachments.size(), 3);
    // The new owner is the other subcell, identified by its last frame.
    EXPECT_EQ(popovers.permission.owner().frame, QRectF(150, 50, 44, 44));
}

TEST_F(DynamicPhotoTest, TheProfileRequestReportsTheUsersOwnPage)
{
    QList<QVariant> requested;
    // Registered on the window, and removed before the fixture destroys the window.
    NotificationCenter::defaultCenter().addObserver(
        window.get(), TQDynamicPhotoSubcell::kTQShowEmailProfileNotification, QVariant(),
        [&](const Notification& n) { requested.append(n.object()); });
    QStringList events;
    // Collects each tracked event as category/name/value.
    QObject::connect(DMTracker::defaultTracker(), &DMTracker::eventTracked, window.get(),
                     [&](const QString& category, const QString& name, const QString& value) {
                         events.append(category + QLatin1Char('/') + name + QLatin1Char('/') + value);
                     });
    const auto ann = mail(QStringLiteral("ann@example.com"));
    const auto me = mail(kUser);
    // Each subcell asks once: a second request of one subcell replaces its first.
    auto other = TQDynamicPhotoSubcell::cell();
    subcell->setObject(QVariant::fromValue<ManagedObjectPtr>(ann));
    subcell->showEmailProfile();
    subcell->showEmailProfile();
    other->setObject(QVariant::fromValue<ManagedObjectPtr>(me));
    other->showEmailProfile();
    // The two requests come from the two subcells, since the first subcell's repeat replaced its
    // own earlier request.
    ASSERT_TRUE(test::waitUntil([&] { return requested.size() == 2; }));
    // Waiting longer shows that no late third request arrives.
    test::letTimePass(50);
    EXPECT_EQ(requested.size(), 2);
    NotificationCenter::defaultCenter().removeObserver(window.get());
    // Only a single tracked event is expected across the two requests.
    EXPECT_EQ(events, QStringList{QStringLiteral("Navigation/PersonalProfile/Sharing")});
}

TEST_F(DynamicPhotoTest, AnItemRowShowsItsDocumentsThumbnailUntilThePhotoIsRemoved)
{
    const auto plan = file(QStringLiteral("Plan"), QStringLiteral("plan.pdf"));
    TQItemPermissionTableCell cell(QStringLiteral("Plan"));
    cell.setRepresentedObject(QVariant::fromValue<ManagedObjectPtr>(plan));
    // A picture creates a dynamic photo subcell, even though the row represents a file.
    cell.setPhoto(QPixmap(4, 4));
    EXPECT_TRUE(std::dynamic_pointer_cast<TQDynamicPhotoSubcell>(cell.photoCell()));
    cell.setPhoto(QPixmap());
    // A null pixmap removes the subcell.
    EXPECT_FALSE(cell.photoCell());
}

} // namespace
} // namespace tavrel

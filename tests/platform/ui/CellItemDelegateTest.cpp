/*
 * Tests CellItemDelegate on a three-row QListView. The fixture's delegate uses one shared RowCell
 * and sets it up again for whatever index asks, so the cell's title and hover state belong to the
 * last index configured. A press on a cell's trackable area makes the delegate track a copy of
 * that row's cell until release, when the copy's action runs. The tests also cover presses on
 * plain content, rows removed while tracked, hover tracking and a click policy. PrototypeRows
 * shows a subclass making a new prototype after each copy, so copies sharing a part keep their
 * row.
 */
#include "platform/ui/CellItemDelegate.h"

#include "support/ui/WidgetTesting.h"

#include <QListView>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace tavrel {
namespace {

// A row: its left half is plain content, its right half a button; the list's controller sets the
// title for each row and whether the button keeps the row from being selected.
class RowCell : public Cell
{
    TAVREL_CELL(RowCell)
public:
    bool buttonRefusesSelection = false;

    // Outside the frame nothing is hit. The left half is plain content. The right half adds the
    // trackable button area, and also NoSelect when buttonRefusesSelection is set.
    HitResults hitTest(const QPointF& point, const QRectF& frame) const override
    {
        if (!frameContains(frame, point))
            return None;
        if (point.x() < frame.center().x())
            return ContentArea;
        return ContentArea | TrackableArea | (buttonRefusesSelection ? NoSelect : None);
    }
};

class CellItemDelegateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        list = std::make_unique<QListView>();
        model =
            new QStringListModel({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, list.get());
        list->setModel(model);
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        list->resize(200, 150);
        // The action receives the cell that was clicked, so its title names the row acted on.
        row.setAction([this](Cell& sender) { clickedTitles.append(sender.title()); });
        // Each call sets up the one shared row for the asked index and counts the call in
        // configured.
        delegate = new CellItemDelegate(list.get(), [this](const QModelIndex& index) -> Cell* {
            ++configured;
            row.setTitle(index.data().toString());
            row.setHovered(index.row() == delegate->hoveredRow());
            return &row;
        });
        list->setUniformItemSizes(true);
        ASSERT_TRUE(test::showAndExpose(list.get()));
    }
    QRect rectOf(int r) const { return list->visualRect(model->index(r, 0)); }
    // Five pixels inside the right edge lies in the button half, and five inside the left edge
    // lies in the plain half.
    QPoint buttonOf(int r) const { return QPoint(rectOf(r).right() - 5, rectOf(r).center().y()); }
    QPoint contentOf(int r) const { return QPoint(rectOf(r).left() + 5, rectOf(r).center().y()); }
    int selectedRow() const
    {
        const QModelIndexList selected = list->selectionModel()->selectedIndexes();
        // Answers the selected row, −1 when none is selected, or −2 when several are.
        return selected.size() == 1 ? selected.first().row() : selected.isEmpty() ? -1 : -2;
    }

    std::unique_ptr<QListView> list;
    QStringListModel* model = nullptr;
    CellItemDelegate* delegate = nullptr;
    RowCell row;
    int configured = 0;
    QStringList clickedTitles;
};

TEST_F(CellItemDelegateTest, ATrackableClickActsOnACopyOfItsRowsCell)
{
    for (const bool refusesSelection : {false, true}) {
        SCOPED_TRACE(refusesSelection);
        list->selectionModel()->clearSelection();
        clickedTitles.clear();
        row.buttonRefusesSelection = refusesSelection;
        QTest::mousePress(list->viewport(), Qt::LeftButton, {}, buttonOf(1));
        ASSERT_EQ(delegate->trackedRow(), 1);
        // Drawing other rows reconfigures the list's cell; the tracked copy keeps row 1.
        delegate->cellForIndex(model->index(2, 0));
        EXPECT_EQ(delegate->trackingCell()->title(), QStringLiteral("b"));
        // Only the copy is highlighted, not the shared cell.
        EXPECT_TRUE(delegate->trackingCell()->isHighlighted());
        EXPECT_FALSE(row.isHighlighted());
        // While a row is tracked, asking for that row answers the copy.
        EXPECT_EQ(delegate->cellForIndex(model->index(1, 0)), delegate->trackingCell());
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, buttonOf(1));
        EXPECT_EQ(clickedTitles, QStringList{QStringLiteral("b")});
        EXPECT_EQ(delegate->trackedRow(), -1);
        // With NoSelect the press leaves the selection empty; otherwise row 1 is selected.
        EXPECT_EQ(selectedRow(), refusesSelection ? -1 : 1);
    }
}

// A row cell with a part that its copies share, as a composite cell's subcells are.
class PartRowCell : public RowCell
{
    TAVREL_CELL(PartRowCell)
public:
    // A shared_ptr member, so copies of the cell point to the same part.
    std::shared_ptr<Cell> part = std::make_shared<Cell>();
};

// A row delegate owning its prototype, configured from the index alone.
class PrototypeRows : public CellItemDelegate
{
public:
    using CellItemDelegate::CellItemDelegate;
    std::unique_ptr<PartRowCell> prototype = std::make_unique<PartRowCell>();
    int remade = 0;

protected:
    // Sets up the one prototype and its shared part for the asked index.
    Cell* cellForRow(const QModelIndex& index) const override
    {
        prototype->setTitle(index.data().toString());
        prototype->part->setTitle(index.data().toString());
        return prototype.get();
    }
    void prototypesWereCopied() override
    {
        ++remade;
        // A fresh prototype means later rows set up a new part rather than the one the tracked
        // copy shares.
        prototype = std::make_unique<PartRowCell>();
    }
};

TEST_F(CellItemDelegateTest, ARowDelegateMakesItsPrototypeAnewOnceAPressCopiesIt)
{
    // Constructed without a callback, this delegate takes its cells from cellForRow.
    auto* rows = new PrototypeRows(list.get());
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, buttonOf(1));
    ASSERT_EQ(rows->trackedRow(), 1);
    // Copying the prototype on the press remakes it once.
    EXPECT_EQ(rows->remade, 1);
    auto* tracked = dynamic_cast<PartRowCell*>(rows->trackingCell());
    ASSERT_TRUE(tracked);
    // Drawing another row configures the new prototype: the tracked copy's shared part keeps its row.
    rows->preparedCell(model->index(2, 0));
    EXPECT_EQ(tracked->part->title(), QStringLiteral("b"));
    EXPECT_EQ(rows->prototype->part->title(), QStringLiteral("c"));
    // A full repaint sets up every visible row again, yet the copy's part still reads "b".
    list->viewport()->repaint();
    EXPECT_EQ(tracked->part->title(), QStringLiteral("b"));
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, buttonOf(1));
    EXPECT_EQ(rows->trackedRow(), -1);
    // The release does not remake the prototype again.
    EXPECT_EQ(rows->remade, 1);
}

TEST_F(CellItemDelegateTest, PlainContentIsLeftToTheList)
{
    // A press on the left half is the list's to handle: row 2 is selected, and no action or
    // tracking starts.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, contentOf(2));
    EXPECT_EQ(selectedRow(), 2);
    EXPECT_TRUE(clickedTitles.isEmpty());
    EXPECT_EQ(delegate->trackedRow(), -1);
}

TEST_F(CellItemDelegateTest, ARowRemovedWhileTrackedEndsTheTrackingWithoutAnAction)
{
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, buttonOf(1));
    ASSERT_EQ(delegate->trackedRow(), 1);
    // After row 1 is removed, row "c" sits under the release point. The release still runs no
    // action and ends the tracking.
    model->removeRows(1, 1);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, buttonOf(1));
    EXPECT_TRUE(clickedTitles.isEmpty());
    EXPECT_EQ(delegate->trackedRow(), -1);
}

TEST_F(CellItemDelegateTest, TheHoveredRowFollowsTheMouseAndTheCellsSeeItWhileDrawing)
{
    QSignalSpy changes(delegate, &CellItemDelegate::hoveredRowChanged);
    test::moveMouse(list->viewport(), contentOf(0));
    EXPECT_EQ(delegate->hoveredRow(), 0);
    // A move inside row 0 emits nothing, so the count stays at 1. Moving to row 2 makes it 2, and
    // leaving makes it 3.
    test::moveMouse(list->viewport(), contentOf(0) + QPoint(3, 0));
    EXPECT_EQ(changes.count(), 1); // a move within the row changes nothing
    test::moveMouse(list->viewport(), contentOf(2));
    EXPECT_EQ(delegate->hoveredRow(), 2);
    EXPECT_TRUE(delegate->cellForIndex(model->index(2, 0))->isHovered());
    EXPECT_FALSE(delegate->cellForIndex(model->index(0, 0))->isHovered());
    test::leaveWidget(list->viewport());
    EXPECT_EQ(delegate->hoveredRow(), -1);
    ASSERT_EQ(changes.count(), 3);
    // The last change carries 2, the row hovered before leaving, as its second argument.
    EXPECT_EQ(changes.last().at(1).toInt(), 2);
}

TEST_F(CellItemDelegateTest, AClickPolicyDecidesWhatAPressDoes)
{
    // With every press ignored, neither content nor button presses select a row or run the action.
    delegate->setClickPolicy(
        [](const QModelIndex&, Cell::HitResults) { return CellItemDelegate::Press::Ignore; });
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, contentOf(1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, buttonOf(1));
    EXPECT_EQ(selectedRow(), -1);
    EXPECT_TRUE(clickedTitles.isEmpty());
}

} // namespace
} // namespace tavrel

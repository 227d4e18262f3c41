/*
 * Exercises how a CellButton drives the cell it hosts through mouse tracking, hover, hit testing,
 * multi-click counts and accessible naming. The fixture shows a window holding a 100 by 30 button
 * at (10, 10) that starts with a RecordingCell. Tests swap in other cells with setCell and read
 * the current one back through cell(), so cell() has to be called again after each swap rather
 * than kept. RecordingCell counts its actions and logs the click count of each press. SplitCell
 * sends a press to one of two shared RecordingCell halves, and drag and release go to that same
 * half until the next press.
 */
#include "platform/ui/CellButton.h"
#include "support/ui/WidgetTesting.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace tavrel {
namespace {

// A trackable cell that counts its actions and remembers the click counts it was pressed with.
class RecordingCell : public Cell
{
    TAVREL_CELL(RecordingCell)
public:
    // Defaults to tracking until mouse up. Passing false makes prefersTrackingUntilMouseUp report
    // false, which the last tracking path uses: once the pointer leaves, coming back neither
    // highlights the cell nor lets a release act.
    explicit RecordingCell(bool untilMouseUp = true) : m_untilMouseUp(untilMouseUp)
    {
        // Trackable, so an enabled cell's hitTest includes TrackableArea and presses start
        // tracking. The action raises this object's counter, which the tests compare with the
        // button's clicked signal count.
        setTrackable(true);
        setAction([this](Cell&) { ++actions; });
    }
    bool prefersTrackingUntilMouseUp() const override { return m_untilMouseUp; }
    // Logs the click count before delegating, so the base class still decides highlighting,
    // tracking and the action. A press that never reaches this method leaves clickCounts empty,
    // which the non-trackable case checks.
    bool mousePressed(const CellMouseEvent& event, const QRectF& frame, CellHost& host) override
    {
        clickCounts.push_back(event.clickCount);
        return Cell::mousePressed(event, frame, host);
    }

    // Number of times the action ran on this cell.
    int actions = 0;
    // One entry per press that reached the cell, in order: three quick clicks give {1, 2, 3}.
    std::vector<int> clickCounts;

private:
    bool m_untilMouseUp = true;
};

// Two subcells side by side: the mouse goes to the one under it, as the composite row cells do.
class SplitCell : public Cell
{
    TAVREL_CELL(SplitCell)
public:
    // Both halves are held through shared_ptr, so a copy made by clone() can point at the same two
    // halves, which the composite test asserts.
    SplitCell() : left(std::make_shared<RecordingCell>()), right(std::make_shared<RecordingCell>()) {}

    // Asks the half that contains the point, passing that half's subframe so the child tests the
    // point against its own rectangle rather than the whole frame.
    HitResults hitTest(const QPointF& point, const QRectF& frame) const override
    {
        const auto [cell, subframe] = partAt(point, frame);
        return cell->hitTest(point, subframe);
    }
    // Stores the pressed half in m_tracked. Drag and release then go to that half even after the
    // pointer crosses into the other one, so releasing over the other half counts as a release
    // outside the pressed part.
    bool mousePressed(const CellMouseEvent& event, const QRectF& frame, CellHost& host) override
    {
        const auto [cell, subframe] = partAt(event.position, frame);
        m_tracked = cell;
        return cell->mousePressed(event, subframe, host);
    }
    // Relies on a preceding mousePressed having set m_tracked.
    void mouseDragged(const CellMouseEvent& event, CellHost& host) override
    {
        m_tracked->mouseDragged(event, host);
    }
    bool mouseReleased(const CellMouseEvent& event, CellHost& host) override
    {
        return m_tracked->mouseReleased(event, host);
    }

    std::shared_ptr<RecordingCell> left;
    std::shared_ptr<RecordingCell> right;

private:
    // Splits the frame into two halves of equal width. Only the left half is tested with
    // frameContains, so any other point goes to the right half. Example: a frame at x 0 that is
    // 100 wide puts x 20 in the left half (0 to 50) and x 80 in the right half, which starts at
    // the left half's right edge, 50.
    std::pair<std::shared_ptr<RecordingCell>, QRectF> partAt(const QPointF& point, const QRectF& frame) const
    {
        const QRectF leftFrame(frame.x(), frame.y(), frame.width() / 2, frame.height());
        if (frameContains(leftFrame, point))
            return {left, leftFrame};
        return {right, QRectF(leftFrame.right(), frame.y(), frame.width() / 2, frame.height())};
    }
    // The half chosen by the last press; mouseDragged and mouseReleased forward to it.
    std::shared_ptr<RecordingCell> m_tracked;
};

class CellTrackingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The window owns the button through Qt parentage, so resetting the unique_ptr also
        // deletes the button. The ASSERT stops the test if the window cannot be shown and exposed,
        // because the tests send input events to it.
        window = std::make_unique<QWidget>();
        window->resize(300, 100);
        button = new CellButton(std::make_shared<RecordingCell>(), window.get());
        button->setGeometry(10, 10, 100, 30);
        ASSERT_TRUE(test::showAndExpose(window.get()));
    }
    // Reads the button's current cell on every call, so after setCell it returns the new one. The
    // result of cellAs is dereferenced without a check, so the button must hold a RecordingCell
    // whenever this is used.
    RecordingCell& cell() { return *button->cellAs<RecordingCell>(); }

    // Button-local points: on a 100 by 30 button, (50, 15) lies mid-button and (150, 15) lies past
    // its right edge.
    const QPoint inside{50, 15};
    const QPoint outside{150, 15};
    std::unique_ptr<QWidget> window;
    CellButton* button = nullptr;
};

enum class At { Inside, Outside };
struct Step
{
    QEvent::Type type;
    At at;
    // The highlight state expected right after this step is delivered.
    bool highlightedAfter;
};
struct TrackingPath
{
    const char* name;
    bool untilMouseUp;
    std::vector<Step> steps;
    // The expected count of both the cell's actions and the button's clicked signals over the
    // whole path.
    int actions;
};

TEST_F(CellTrackingTest, PressMoveReleaseHighlightsWhileInsideAndActsOnReleaseInside)
{
    const std::vector<TrackingPath> paths{
        {"click",
         true,
         {{QEvent::MouseButtonPress, At::Inside, true}, {QEvent::MouseButtonRelease, At::Inside, false}},
         1},
        {"leave and come back",
         true,
         {{QEvent::MouseButtonPress, At::Inside, true},
          {QEvent::MouseMove, At::Outside, false},
          {QEvent::MouseMove, At::Inside, true},
          {QEvent::MouseButtonRelease, At::Inside, false}},
         1},
        {"release outside",
         true,
         {{QEvent::MouseButtonPress, At::Inside, true},
          {QEvent::MouseMove, At::Outside, false},
          {QEvent::MouseButtonRelease, At::Outside, false}},
         0},
        {"tracking that stops at the frame's edge does not resume",
         false,
         {{QEvent::MouseButtonPress, At::Inside, true},
          {QEvent::MouseMove, At::Outside, false},
          {QEvent::MouseMove, At::Inside, false},
          {QEvent::MouseButtonRelease, At::Inside, false}},
         0},
    };
    for (const TrackingPath& path : paths) {
        SCOPED_TRACE(path.name);
        // A fresh cell for each path, so the action count and highlight start clean. The spy is
        // created anew as well, so its count covers only this path.
        button->setCell(std::make_shared<RecordingCell>(path.untilMouseUp));
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        for (const Step& step : path.steps) {
            const QPoint point = step.at == At::Inside ? inside : outside;
            // Maps each step's type to the matching QTest call at the inside or outside point.
            if (step.type == QEvent::MouseButtonPress)
                QTest::mousePress(button, Qt::LeftButton, {}, point);
            else if (step.type == QEvent::MouseMove)
                QTest::mouseMove(button, point);
            else
                QTest::mouseRelease(button, Qt::LeftButton, {}, point);
            // Checks the highlight after each step, not only at the end, so a highlight that fails
            // to drop when the pointer leaves is caught.
            EXPECT_EQ(cell().isHighlighted(), step.highlightedAfter);
        }
        EXPECT_EQ(cell().actions, path.actions);
        EXPECT_EQ(clicked.count(), path.actions);
        // Every path ends with a release, after which the cell must no longer be tracking, whether
        // or not it acted.
        EXPECT_FALSE(cell().isTracking());
    }
}

// Clearing trackable keeps the press from ever reaching mousePressed. Disabling the button also
// disables its cell, and then neither a click nor Space acts. Once the button is enabled again,
// Space alone triggers the action once.
TEST_F(CellTrackingTest, NothingTracksWithoutATrackableAreaOrWhileDisabled)
{
    cell().setTrackable(false);
    QTest::mouseClick(button, Qt::LeftButton, {}, inside);
    EXPECT_EQ(cell().actions, 0);
    EXPECT_TRUE(cell().clickCounts.empty());

    cell().setTrackable(true);
    button->setEnabled(false);
    EXPECT_FALSE(cell().isEnabled()); // the cell follows its button
    QTest::mouseClick(button, Qt::LeftButton, {}, inside);
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(cell().actions, 0);

    button->setEnabled(true);
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(cell().actions, 1);
}

TEST_F(CellTrackingTest, HitTestAnswersByFrameTrackabilityAndEnabledState)
{
    struct Row
    {
        bool trackable;
        bool enabled;
        QPointF point;
        Cell::HitResults expected;
    };
    // The frame spans x 10 to 50 and y 10 to 30.
    const QRectF frame(10, 10, 40, 20);
    // A point inside a disabled or non-trackable cell gives ContentArea alone. (5, 20) lies left
    // of the frame, and (50, 30) sits exactly on its far corner, so both give None.
    const std::vector<Row> rows{
        {true, true, {20, 20}, Cell::ContentArea | Cell::TrackableArea},
        {true, false, {20, 20}, Cell::ContentArea},
        {false, true, {20, 20}, Cell::ContentArea},
        {true, true, {5, 20}, Cell::None},
        {true, true, {50, 30}, Cell::None}, // the far edges lie outside
    };
    for (const Row& row : rows) {
        // A fresh cell that belongs to no button, so its hit test depends only on the flags set
        // here.
        RecordingCell probe;
        probe.setTrackable(row.trackable);
        probe.setEnabled(row.enabled);
        EXPECT_EQ(probe.hitTest(row.point, frame), row.expected)
            << row.trackable << row.enabled << row.point.x() << "," << row.point.y();
    }
}

TEST_F(CellTrackingTest, HoverFollowsEnterAndLeaveOnlyWhileEnabled)
{
    // Entering marks the cell hovered and leaving clears it, but only while the button is enabled,
    // as the second half shows.
    test::enterWidget(button, inside);
    EXPECT_TRUE(cell().isHovered());
    test::leaveWidget(button);
    EXPECT_FALSE(cell().isHovered());

    test::enterWidget(button, inside);
    button->setEnabled(false);
    test::leaveWidget(button);
    EXPECT_TRUE(cell().isHovered()); // stays hovered until an exit while enabled
}

TEST_F(CellTrackingTest, QuickClicksReachTheCellWithTheirClickCount)
{
    // Three presses close enough together to count as one multi-click. Each press reaches the cell
    // with its running count and each one also acts, so three actions are expected.
    test::multiClick(button, inside, 3);
    EXPECT_EQ(cell().clickCounts, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(cell().actions, 3);
}

TEST_F(CellTrackingTest, CompositeCellPassesTheClickToThePartUnderTheMouseAndCopiesShareParts)
{
    auto split = std::make_shared<SplitCell>();
    button->setCell(split);
    // x 80 of the 100-wide button falls in the right half, so only the right part acts.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(80, 15));
    EXPECT_EQ(split->left->actions, 0);
    EXPECT_EQ(split->right->actions, 1);
    // Pressing one part and releasing over the other is a release outside the pressed part.
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(20, 15));
    QTest::mouseMove(button, QPoint(80, 15));
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(80, 15));
    EXPECT_EQ(split->left->actions, 0);
    EXPECT_EQ(split->right->actions, 1);

    // clone() returns a Cell pointer; the dynamic_cast checks that the copy is still a SplitCell
    // before its halves are compared by pointer.
    const std::unique_ptr<Cell> copy = split->clone();
    auto* splitCopy = dynamic_cast<SplitCell*>(copy.get());
    ASSERT_NE(splitCopy, nullptr);
    EXPECT_EQ(splitCopy->left, split->left);
    EXPECT_EQ(splitCopy->right, split->right);
}

TEST_F(CellTrackingTest, AnActionThatReplacesTheCellEndsTheClickOnTheCellThatTracked)
{
    // Unchecked downcast; SetUp installed a RecordingCell.
    auto first = std::static_pointer_cast<RecordingCell>(button->sharedCell());
    auto second = std::make_shared<RecordingCell>();
    // The action replaces the cell while the click is still in progress. The local shared_ptr
    // keeps the first cell alive after the button lets go of it, and the test expects that cell to
    // end unhighlighted.
    first->setAction([&](Cell&) {
        ++first->actions;
        button->setCell(second);
    });
    QTest::mouseClick(button, Qt::LeftButton, {}, inside);
    EXPECT_EQ(first->actions, 1);
    EXPECT_FALSE(first->isHighlighted());
    EXPECT_EQ(button->cell(), second.get());
    // The next click reaches the replacement cell rather than the one that tracked the first
    // click.
    QTest::mouseClick(button, Qt::LeftButton, {}, inside);
    EXPECT_EQ(second->actions, 1);
}

// A screen reader names the button by its cell's title; a picture alone by the button's tooltip, in
// whatever order the two are set.
TEST_F(CellTrackingTest, AScreenReaderNamesTheButtonByItsTitleOrElseItsTooltip)
{
    // With neither a title nor a tooltip the name is empty. A tooltip names the button only while
    // there is no title, and clearing the title falls back to the current tooltip.
    EXPECT_EQ(button->accessibleName(), QString());
    button->setToolTip(QStringLiteral("Synchronise Now"));
    EXPECT_EQ(button->accessibleName(), QStringLiteral("Synchronise Now"));
    button->setTitle(QStringLiteral("Open"));
    EXPECT_EQ(button->accessibleName(), QStringLiteral("Open"));
    button->setToolTip(QStringLiteral("Opens the document"));
    EXPECT_EQ(button->accessibleName(), QStringLiteral("Open"));
    button->setTitle(QString());
    EXPECT_EQ(button->accessibleName(), QStringLiteral("Opens the document"));
    // After the cell is replaced the name is still the tooltip.
    button->setCell(std::make_shared<RecordingCell>());
    EXPECT_EQ(button->accessibleName(), QStringLiteral("Opens the document"));
}

} // namespace
} // namespace tavrel

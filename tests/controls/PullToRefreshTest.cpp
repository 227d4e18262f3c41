/*
 * Drives PullToRefreshScrollView with synthetic wheel events. A touchpad gesture is sent as
 * ScrollBegin, ScrollUpdate and ScrollEnd phases, a mouse wheel as NoScrollPhase. Each test reads
 * back the clip view's bounds origin, where a negative y means the document has been pulled down
 * past its top. The tests pin the 54-point threshold, the 44-point header the view rests at while
 * refreshing, the arrow states, and when and in what order target and delegate are told.
 * Timing::Override sets "ptrRefreshDuration" so that a refresh either ends quickly or outlasts the
 * test.
 */
#include "controls/PullToRefreshClipView.h"
#include "controls/PullToRefreshScrollView.h"
#include "platform/runtime/Timing.h"
#include "platform/ui/CommandTable.h"
#include "platform/ui/MessageNames.h"
#include "support/WaitUntil.h"
#include "support/ui/WidgetTesting.h"

#include <QCoreApplication>
#include <QListWidget>
#include <QScrollBar>
#include <QSignalSpy>
#include <QWheelEvent>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace tavrel {
namespace {

// Records the refresh as the list controller would be told of it.
class RefreshListener : public QObject, public PullToRefreshDelegate, public CommandResponder
{
    Q_OBJECT
public:
    // The call log is shared by every listener, and the name prefix shows which listener was
    // called in which order.
    explicit RefreshListener(std::vector<std::string>* calls, std::string name)
        : m_calls(calls), m_name(std::move(name))
    {}
    void ptrScrollViewDidTriggerRefresh(QObject* scrollView) override
    {
        m_calls->push_back(m_name + " delegate");
        // Both entry points record the scroll view they were called with. The test expects it to
        // be the view itself.
        sender = scrollView;
    }
    void refreshList(QObject* scrollView)
    {
        m_calls->push_back(m_name + " target");
        sender = scrollView;
    }
    const CommandTable& commandTable() const override
    {
        static const CommandTable table =
            CommandTableOf<RefreshListener>().on(Commands::refreshList, &RefreshListener::refreshList);
        return table;
    }
    QObject* sender = nullptr;

private:
    std::vector<std::string>* m_calls;
    std::string m_name;
};

// A touchpad gesture's events (content moved down by the points) or a mouse wheel's.
void scroll(QWidget* widget, Qt::ScrollPhase phase, int pointsDown)
{
    const QPointF position(40, 40);
    // The y of the pixel delta is the point count, and the angle delta is twice that. A positive y
    // moves the content down, which at the top is a pull. The last argument says the delta is not
    // inverted.
    QWheelEvent event(position, widget->mapToGlobal(position), QPoint(0, pointsDown),
                      QPoint(0, pointsDown * 2), Qt::NoButton, Qt::NoModifier, phase, false);
    QCoreApplication::sendEvent(widget, &event);
}

void pull(QWidget* widget, int points, bool letGo)
{
    // A pull is a gesture with a zero-delta begin and a single update. Without letting go it stays
    // open, so the state can be checked mid-pull.
    scroll(widget, Qt::ScrollBegin, 0);
    scroll(widget, Qt::ScrollUpdate, points);
    if (letGo)
        scroll(widget, Qt::ScrollEnd, 0);
}

class PullToRefreshTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The 600-point document is taller than the 240-point view, so ordinary scrolling is
        // possible. An ASSERT failure in SetUp stops the test.
        view = std::make_unique<PullToRefreshScrollView>();
        view->resize(320, 240);
        document = new QWidget;
        document->setFixedHeight(600);
        view->setDocumentView(document);
        ASSERT_TRUE(test::showAndExpose(view.get()));
        // Events go to the content view, which is also where the bounds origin is read from.
        clip = view->contentView();
    }
    double originY() const { return clip->boundsOrigin().y(); }

    std::unique_ptr<PullToRefreshScrollView> view;
    QWidget* document = nullptr;
    PullToRefreshClipView* clip = nullptr;
};

TEST_F(PullToRefreshTest, LettingGoAtFiftyFourPointsOrMoreStartsARefresh)
{
    struct Row
    {
        int pull;
        bool over;
        double restsAt;
    };
    // 53 points stays under the threshold and 54 reaches it. Every refreshing row comes to rest at
    // -44, the header's height.
    const std::vector<Row> rows{{30, false, 0}, {53, false, 0}, {54, true, -44}, {90, true, -44}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.pull);
        // The override lasts for one row, and its minute-long duration keeps the refresh running
        // while that row is checked.
        Timing::Override longRefresh("ptrRefreshDuration", 60000);
        // Each row gets a fresh view and document, so a refresh started by an earlier row cannot
        // carry over.
        view = std::make_unique<PullToRefreshScrollView>();
        view->resize(320, 240);
        view->setDocumentView(document = new QWidget);
        document->setFixedHeight(600);
        ASSERT_TRUE(test::showAndExpose(view.get()));
        clip = view->contentView();

        pull(clip, row.pull, false);
        // The origin follows the pull point for point, with no damping.
        EXPECT_EQ(originY(), -row.pull);
        EXPECT_EQ(view->overHeaderView(), row.over);
        // The arrow turns over: the pull arrow gives way to the release arrow.
        EXPECT_EQ(view->refreshArrow()->isHidden(), row.over);
        EXPECT_EQ(view->releaseArrow()->isHidden(), !row.over);
        // Past the threshold the pull arrow reads π and the release arrow 2π. Under it they read
        // 2π and π/2.
        EXPECT_DOUBLE_EQ(view->refreshArrow()->rotation(), row.over ? M_PI : 2 * M_PI);
        EXPECT_DOUBLE_EQ(view->releaseArrow()->rotation(), row.over ? 2 * M_PI : M_PI / 2);
        // The header lies right above the document's top.
        EXPECT_EQ(view->refreshHeader()->geometry(), QRect(0, row.pull - 44, clip->width(), 44));

        scroll(clip, Qt::ScrollEnd, 0);
        EXPECT_EQ(view->isRefreshing(), row.over);
        EXPECT_EQ(originY(), row.restsAt);
        if (row.over) {
            EXPECT_TRUE(view->refreshSpinner()->isAnimating());
            EXPECT_TRUE(view->refreshArrow()->isHidden());
            EXPECT_TRUE(view->releaseArrow()->isHidden());
            // At rest the whole header shows.
            EXPECT_EQ(view->refreshHeader()->geometry(), QRect(0, 0, clip->width(), 44));
        }
    }
}

TEST_F(PullToRefreshTest, TheRefreshIsReportedOneDurationLaterAndTheHeaderLeaves)
{
    // A 40 ms duration lets the refresh end within the wait below.
    Timing::Override quick("ptrRefreshDuration", 40);
    std::vector<std::string> calls;
    RefreshListener controller(&calls, "controller");
    view->setDelegate(&controller);
    view->setTarget(&controller);
    view->setSelector(QStringLiteral("refreshList:"));
    QSignalSpy refreshing(view.get(), &PullToRefreshScrollView::isRefreshingChanged);

    pull(clip, 60, true);
    // Starting emits isRefreshingChanged once, with true. The second emission, with false, comes
    // when the refresh ends.
    ASSERT_EQ(refreshing.count(), 1);
    EXPECT_TRUE(refreshing.at(0).at(0).toBool());
    // Nobody is told at the start.
    EXPECT_TRUE(calls.empty());

    ASSERT_TRUE(test::waitUntil([&] { return !view->isRefreshing(); }));
    ASSERT_EQ(refreshing.count(), 2);
    EXPECT_FALSE(refreshing.at(1).at(0).toBool());
    // The target is told before the delegate, and only once the duration has passed.
    EXPECT_EQ(calls, (std::vector<std::string>{"controller target", "controller delegate"}));
    EXPECT_EQ(controller.sender, view.get());
    // Over: the spinner stops, the pull arrow is back, the header has scrolled away.
    EXPECT_FALSE(view->refreshSpinner()->isAnimating());
    EXPECT_FALSE(view->refreshArrow()->isHidden());
    EXPECT_EQ(originY(), 0);
    // A bottom at or above zero puts the whole header above the visible area.
    EXPECT_LE(view->refreshHeader()->geometry().bottom(), 0);
}

TEST_F(PullToRefreshTest, DuringARefreshTheHeaderIsHeldAndNothingStartsAgain)
{
    Timing::Override longRefresh("ptrRefreshDuration", 60000);
    QSignalSpy refreshing(view.get(), &PullToRefreshScrollView::isRefreshingChanged);
    pull(clip, 60, true);
    ASSERT_TRUE(view->isRefreshing());

    // Pulled further than 54 points, it comes back to the header's full height.
    pull(clip, 40, false);
    // Pulling 40 more from the resting -44 reaches -84.
    EXPECT_EQ(originY(), -84);
    EXPECT_TRUE(view->refreshArrow()->isHidden()); // the arrows stay out of it
    EXPECT_TRUE(view->releaseArrow()->isHidden());
    scroll(clip, Qt::ScrollEnd, 0);
    EXPECT_EQ(originY(), -44);
    // Still a single refreshing change: letting go past the threshold during a refresh starts
    // nothing new.
    EXPECT_EQ(refreshing.count(), 1);

    // Pushed up part of the way, it stays there.
    pull(clip, -14, true);
    // Pushing up 14 from -44 leaves -30.
    EXPECT_EQ(originY(), -30);
    // A mouse wheel reaches the header while refreshing, but no further.
    scroll(clip, Qt::NoScrollPhase, 200);
    // A wheel of 200 from -30 stops at -44 rather than pulling further.
    EXPECT_EQ(originY(), -44);
    EXPECT_EQ(refreshing.count(), 1);
}

TEST_F(PullToRefreshTest, OnlyTheEndOfAGestureStartsARefresh)
{
    // A mouse wheel at the top does not pull at all.
    scroll(clip, Qt::NoScrollPhase, 120);
    EXPECT_EQ(originY(), 0);

    // A gesture past the threshold followed by a wheel's event: settled, no refresh.
    pull(clip, 70, false);
    EXPECT_TRUE(view->overHeaderView());
    // Momentum and a wheel event follow without a ScrollEnd, so the pull settles back to 0 without
    // refreshing.
    scroll(clip, Qt::ScrollMomentum, 0);
    scroll(clip, Qt::NoScrollPhase, 0);
    EXPECT_FALSE(view->isRefreshing());
    EXPECT_EQ(originY(), 0);

    // Ordinary scrolling still works both ways.
    scroll(clip, Qt::NoScrollPhase, -100);
    // Scrolling up moves the origin below zero, and the scroll bar's value tracks it.
    EXPECT_GT(originY(), 0);
    EXPECT_EQ(view->verticalScrollBar()->value(), int(originY()));
}

TEST_F(PullToRefreshTest, TargetAndDelegateAreEachToldOnlyWhenTheyAnswer)
{
    struct Row
    {
        const char* name;
        bool delegate;
        bool target;
        const char* selector;
        std::vector<std::string> calls;
    };
    const std::vector<Row> rows{
        {"both", true, true, "refreshList:", {"target", "delegate"}},
        {"a target without that method: only the delegate", true, true, "reload:", {"delegate"}},
        {"no target", true, false, "refreshList:", {"delegate"}},
        {"no delegate", false, true, "refreshList:", {"target"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Timing::Override quick("ptrRefreshDuration", 10);
        std::vector<std::string> calls;
        // Empty names make every log entry start with a space, which is why the expected entries
        // get the same prefix below.
        RefreshListener delegate(&calls, "");
        RefreshListener target(&calls, "");
        // This QObject is no PullToRefreshDelegate, so it stands as a delegate that is never told.
        QObject silent; // a delegate without the method
        // The cast gives both branches the type QObject*.
        view->setDelegate(row.delegate ? static_cast<QObject*>(&delegate) : &silent);
        view->setTarget(row.target ? &target : nullptr);
        view->setSelector(QString::fromLatin1(row.selector));
        pull(clip, 60, true);
        ASSERT_TRUE(test::waitUntil([&] { return !view->isRefreshing(); }));
        std::vector<std::string> expected;
        for (const std::string& call : row.calls)
            expected.push_back(" " + call);
        EXPECT_EQ(calls, expected);
    }
}

TEST_F(PullToRefreshTest, ShortContentCanBePulledToo)
{
    Timing::Override longRefresh("ptrRefreshDuration", 60000);
    // Processing events lets the layout apply the 50-point height, and the scroll bar's range
    // drops to 0.
    document->setFixedHeight(50);
    QCoreApplication::processEvents();
    EXPECT_EQ(view->verticalScrollBar()->maximum(), 0);
    pull(clip, 60, true);
    EXPECT_TRUE(view->isRefreshing());
    // Even with nothing to scroll, letting go past the threshold refreshes and rests at the
    // header's height.
    EXPECT_EQ(originY(), -44);
}

TEST_F(PullToRefreshTest, AListIsPulledOnlyAtItsTop)
{
    Timing::Override longRefresh("ptrRefreshDuration", 60000);
    auto* list = new QListWidget;
    for (int i = 0; i < 200; ++i)
        list->addItem(QStringLiteral("Row %1").arg(i));
    view->setDocumentView(list);
    QCoreApplication::processEvents();
    QScrollBar* bar = list->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    // The list scrolls itself, so its own scroll bar is moved away from the top first.
    bar->setValue(20);

    // Scrolled down, a gesture scrolls the list itself.
    pull(list->viewport(), 60, false);
    EXPECT_EQ(originY(), 0);
    EXPECT_LT(bar->value(), 20);
    scroll(list->viewport(), Qt::ScrollEnd, 0);
    EXPECT_FALSE(view->isRefreshing());

    // At the top it pulls the whole list down, header above it.
    bar->setValue(0);
    pull(list->viewport(), 60, false);
    // At the list's top the whole list is pulled, its top moving with the origin to 60.
    EXPECT_EQ(originY(), -60);
    EXPECT_EQ(list->geometry().top(), 60);
    scroll(list->viewport(), Qt::ScrollEnd, 0);
    EXPECT_TRUE(view->isRefreshing());
    // Once refreshing, the list rests 44 points down, beneath the full header.
    EXPECT_EQ(list->geometry().top(), 44);
    EXPECT_EQ(view->refreshHeader()->geometry(), QRect(0, 0, list->width(), 44));
}

} // namespace
} // namespace tavrel

#include "PullToRefreshTest.moc"

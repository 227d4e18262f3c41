/*
 * Tests the scheduler that drives the master store's incremental synchronisations from timer ticks
 * and from the connection status. Each test builds a session on the fixture's local service and
 * reaches the scheduler through the session's store manager. It then judges the scheduler by three
 * things: lastUpdate(), the GET requests for changes in the service's journal, and the started
 * notifications of requested updates. Live tests shorten the tick and interval with
 * Timing::Override. The clock tests replace the scheduler's clock and pin the wall clock, so each
 * tick's outcome follows from the step's numbers alone.
 */
#include "SessionFixture.h"
#include "actions/FastCoreDataUpdateOperation.h"
#include "model/FileEntryAbstract.h"
#include "model/TQMOCMaster.h"
#include "model/TQMOCMasterUpdateScheduler.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/NotificationCenter.h"
#include "session/ApplicationServices.h"
#include "support/WaitUntil.h"

#include <QScopeGuard>
#include <gtest/gtest.h>

namespace tavrel::test {

namespace {

class UpdateSchedulerTest : public SessionTest
{
protected:
    TQMOCMasterUpdateScheduler* scheduler(TQSession& session) const
    {
        // A pointer the session keeps; the tests do not own or delete it.
        return session.mocManager()->masterMOC()->updateScheduler();
    }
    // The scheduler's own record of the last synchronisation it asked for.
    static QDateTime distantPast() { return QDateTime::fromMSecsSinceEpoch(0, Qt::UTC); }
    // Incremental synchronisations since the journal was last cleared (each asks for the changes).
    int changeRequests() const { return requestCount(QStringLiteral("GET"), kChanges); }
    // Counts the incremental synchronisations' started notifications.
    void countStartedNotifications(QObject* context, int* count)
    {
        // Each notification increments through the pointer, so the counter must outlive the
        // observer registered under context.
        NotificationCenter::defaultCenter().addObserver(
            context, FastCoreDataUpdateOperation::kStartedNotification, QVariant(),
            [count](const Notification&) { ++*count; });
    }
};

} // namespace

TEST_F(UpdateSchedulerTest, TheTickSynchronisesInTheBackgroundWhileRunningAndOnline)
{
    // A 20 ms tick and interval let several background synchronisations happen well within the
    // wait below.
    Timing::Override tick("activeAPPTimerInterval", 20);
    Timing::Override interval("fastUpdateInterval", 20);
    TQSession session(makeAccount(m_account.service.ownerEmail()));
    QObject context;
    int started = 0;
    countStartedNotifications(&context, &started);
    ASSERT_TRUE(startAndSettle(session));
    ASSERT_EQ(session.state(), TQSession::kRunning);
    // Cleared after settling, so only requests made by the running scheduler are counted; waiting
    // for two proves the tick repeats rather than firing once.
    m_account.service.clearJournal();
    ASSERT_TRUE(waitUntil([&] { return changeRequests() >= 2; }, 10000));
    // Background synchronisations announce nothing; a requested one does.
    EXPECT_EQ(started, 0);
    // A requested update posts the started notification, unlike the tick-driven ones counted so
    // far.
    session.mocManager()->masterMOC()->fastUpdate();
    EXPECT_TRUE(waitUntil([&] { return started == 1; }, 10000));
    EXPECT_TRUE(stopSynchronising(session));
}

TEST_F(UpdateSchedulerTest, AChangeOnTheServiceReachesTheStoreOnTheNextTick)
{
    Timing::Override tick("activeAPPTimerInterval", 20);
    Timing::Override interval("fastUpdateInterval", 20);
    TQSession session(makeAccount(m_account.service.ownerEmail()));
    ASSERT_TRUE(startAndSettle(session));
    // The first document is renamed at the service only; the store learns of it solely through a
    // later incremental synchronisation.
    const QString id = m_account.service.documentIds().first();
    ASSERT_TRUE(m_account.service.renameDocument(id, QStringLiteral("Renamed elsewhere")));
    const auto record = FileEntryAbstract::fileEntryAbstractWithIdentifier(
        FileEntryAbstract::identifierFromGDataResourceId(id), session.mocManager()->masterMOC());
    ASSERT_TRUE(record);
    // Polled, because the new title arrives on whichever tick runs next.
    EXPECT_TRUE(waitUntil([&] { return record->title() == QLatin1String("Renamed elsewhere"); }, 10000));
    EXPECT_TRUE(stopSynchronising(session));
}

TEST_F(UpdateSchedulerTest, TheConnectionComingBackSynchronisesAtOnceAndPushesTheTickBack)
{
    TQSession session(makeAccount(m_account.service.ownerEmail()));
    ASSERT_TRUE(startAndSettle(session));
    m_account.service.clearJournal();
    TQMOCMasterUpdateScheduler* updates = scheduler(session);
    ASSERT_TRUE(updates->online());
    // Right after start, without a reachability change or an elapsed interval, no synchronisation
    // has been stamped yet.
    EXPECT_EQ(updates->lastUpdate(), distantPast());

    setOnline(false); // going offline starts nothing
    EXPECT_FALSE(updates->online());
    EXPECT_EQ(updates->lastUpdate(), distantPast());

    // Coming back online stamps lastUpdate synchronously, before the request it starts has been
    // answered.
    setOnline(true);
    const QDateTime back = updates->lastUpdate();
    EXPECT_GT(back, distantPast());
    ASSERT_TRUE(waitUntil([&] { return changeRequests() == 1; }, 10000));
    ASSERT_TRUE(stopSynchronising(session));
    // Restarted so the scheduler is active for the direct ticks below, now under the default
    // interval, which has not passed since back.
    session.mocManager()->start();

    // A tick within the interval starts none; once the interval has passed it does.
    updates->activeAPPTimerFired();
    EXPECT_EQ(updates->lastUpdate(), back);
    // A zero interval makes any elapsed time enough; GE allows the new stamp to fall in the same
    // millisecond as back.
    Timing::Override interval("fastUpdateInterval", 0);
    updates->activeAPPTimerFired();
    EXPECT_GE(updates->lastUpdate(), back);
    ASSERT_TRUE(waitUntil([&] { return changeRequests() == 2; }, 10000));
    EXPECT_TRUE(stopSynchronising(session));
}

// The scheduler's clock decides whether the interval has passed, while lastUpdate is stamped from
// the wall clock.
TEST_F(UpdateSchedulerTest, TheIntervalIsMeasuredOnAClockThatAStepOfTheWallClockLeavesAlone)
{
    TQSession session(makeAccount(m_account.service.ownerEmail()));
    ASSERT_TRUE(startAndSettle(session));
    TQMOCMasterUpdateScheduler* updates = scheduler(session);
    // Captured by reference, so adding to ticks moves the clock the scheduler reads.
    qint64 ticks = 1'000'000;
    updates->setClockForTesting([&ticks] { return ticks; });
    const QDateTime start = QDateTime::currentDateTimeUtc();
    constexpr qint64 kHour = 3'600'000;
    const qint64 interval = TQMOCMasterUpdateScheduler::kFastUpdateInterval.milliseconds();
    struct Step
    {
        const char* what;
        qint64 wallClock; // from the start
        qint64 scheduler; // the scheduler's clock, from the previous tick
        bool runs;
    };
    const Step steps[] = {
        {"the first tick", 0, 0, true},
        {"within the interval", 1000, interval / 2, false},
        {"the wall clock an hour back, the interval passed", -kHour, interval / 2, true},
        {"the wall clock an hour back again, within the interval", -2 * kHour, 1000, false},
        {"the scheduler's own clock an hour back", -2 * kHour + 1000, -kHour, true},
        {"right after that", -2 * kHour + 2000, 1, false},
    };
    // Unpins the wall clock however the test leaves the scope, including an assertion's early
    // return.
    const auto unpin = qScopeGuard([] { Clock::setNowForTesting(std::nullopt); });
    for (const Step& step : steps) {
        Clock::setNowForTesting(start.addMSecs(step.wallClock));
        // A delta from the previous tick: the fifth step adds minus an hour and still runs, so a
        // backward step of the scheduler's own clock counts as a due poll.
        ticks += step.scheduler;
        const QDateTime before = updates->lastUpdate();
        updates->activeAPPTimerFired();
        // A run stamps the pinned wall-clock time, even one hours before the previous stamp; a
        // skipped tick leaves the stamp unchanged.
        EXPECT_EQ(updates->lastUpdate(), step.runs ? start.addMSecs(step.wallClock) : before) << step.what;
    }
    EXPECT_TRUE(stopSynchronising(session));
}

// A timer fires a little early or late, and each tick is handled whenever the loop is free: the tick
// after one that synchronised is the next poll even when it comes a hair short of the interval, never
// one to pass over until the tick after (a whole interval late); a poll in between still pushes it back.
TEST_F(UpdateSchedulerTest, EveryTickPollsAlthoughItComesAHairShortOfTheInterval)
{
    TQSession session(makeAccount(m_account.service.ownerEmail()));
    ASSERT_TRUE(startAndSettle(session));
    TQMOCMasterUpdateScheduler* updates = scheduler(session);
    qint64 ticks = 1'000'000;
    updates->setClockForTesting([&ticks] { return ticks; });
    const qint64 interval = TQMOCMasterUpdateScheduler::kFastUpdateInterval.milliseconds();
    struct Step
    {
        const char* what;
        qint64 after; // on the scheduler's clock, since the step before
        bool runs;
    };
    // The last step comes interval minus interval/3 after the skipped tick, exactly one interval
    // after the last run, so it runs.
    const Step steps[] = {
        {"the first tick", 0, true},
        {"the next tick, a millisecond early", interval - 1, true},
        {"the next tick, 20 ms early", interval - 20, true},
        {"the next tick, late", interval + 40, true},
        {"a tick a third of the interval on", interval / 3, false},
        {"the tick after that", interval - interval / 3, true},
    };
    const QDateTime start = QDateTime::currentDateTimeUtc();
    const auto unpin = qScopeGuard([] { Clock::setNowForTesting(std::nullopt); });
    for (const Step& step : steps) {
        ticks += step.after;
        // The wall clock advances with the scheduler's clock, so every run gets a new stamp and a
        // change in lastUpdate shows a run.
        Clock::setNowForTesting(start.addMSecs(ticks - 1'000'000));
        const QDateTime before = updates->lastUpdate();
        updates->activeAPPTimerFired();
        EXPECT_EQ(updates->lastUpdate() != before, step.runs) << step.what;
    }
    EXPECT_TRUE(stopSynchronising(session));
}

TEST_F(UpdateSchedulerTest, AStoppedSchedulerStartsNothing)
{
    // With a zero interval, an active scheduler would run on any tick or reconnection; an
    // unchanged stamp therefore shows the scheduler itself declined.
    Timing::Override interval("fastUpdateInterval", 0);
    TQSession session(makeAccount(m_account.service.ownerEmail()));
    TQMOCMasterUpdateScheduler* updates = scheduler(session);
    const auto nothingHappens = [&] {
        updates->activeAPPTimerFired();
        setOnline(false);
        setOnline(true);
        EXPECT_EQ(updates->lastUpdate(), distantPast());
    };
    nothingHappens(); // never started
    ASSERT_TRUE(startAndSettle(session));
    session.stop();
    EXPECT_FALSE(updates->isActive());
    nothingHappens(); // stopped
}

TEST_F(UpdateSchedulerTest, FollowsAConnectionStatusMadeAfterIt)
{
    // With no reachability source installed, the new scheduler starts offline.
    ApplicationServices::instance()->resetForTesting();
    TQSession session(makeAccount(m_account.service.ownerEmail()));
    TQMOCMasterUpdateScheduler* updates = scheduler(session);
    EXPECT_FALSE(updates->online());
    session.startSessionManagers();

    auto reachability = std::make_unique<SwitchableReachability>();
    SwitchableReachability* watcher = reachability.get();
    // The source is moved in after the scheduler exists; watcher stays usable to drive it, and the
    // status remains offline until the first report.
    ApplicationServices::instance()->mainApplicationWindowWillShow(std::move(reachability));
    EXPECT_FALSE(updates->online());
    // The first reachable report turns the scheduler online and, as a reconnection, stamps a
    // synchronisation.
    watcher->report(Reachability::ReachableViaNetwork);
    EXPECT_TRUE(updates->online());
    EXPECT_GT(updates->lastUpdate(), distantPast());

    // The status going away is no change to offline.
    ApplicationServices::instance()->resetForTesting();
    EXPECT_TRUE(updates->online());
}

} // namespace tavrel::test

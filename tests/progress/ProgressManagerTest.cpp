/*
 * Tests the progress manager singleton, which turns actions reported as will-start, did-progress
 * and did-finish (each keyed by an "actionID" argument) into sessions, one per action name. It
 * keeps those sessions in a priority queue and emits hasActivityChanged, activeSessionsChanged and
 * topSessionChanged. Reports are handled later on the main thread, so each test polls with
 * waitUntil or drainEvents before it checks state. The fixture resets the logger and the manager
 * around every test inside a temporary home, so the log read by log() holds only that test's
 * lines.
 */
#include "platform/runtime/Invocation.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/runtime/ThreadDispatch.h"
#include "platform/runtime/Timing.h"
#include "platform/system/Paths.h"
#include "platform/system/TQLogger.h"
#include "progress/IProgressConsumer.h"
#include "progress/TQProgressManager.h"
#include "progress/TQSavingProgressSession.h"
#include "progress/TQUpdateFinishedProgressSession.h"
#include "progress/TQUploadProgressSession.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <QFile>
#include <QPointer>
#include <QUrl>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace tavrel::test {

namespace {

class ProgressManagerTest : public TempHomeTest
{
protected:
    // The home is set up first, then the logger and manager are reset, so no session or log line
    // from an earlier test is left over.
    void SetUp() override
    {
        TempHomeTest::SetUp();
        TQLogger::resetForTesting();
        manager()->resetForTesting();
    }
    void TearDown() override
    {
        // The manager is cleared before the home goes, so sessions left by a failing test do not
        // reach the next one.
        manager()->resetForTesting();
        TempHomeTest::TearDown();
    }

    static TQProgressManager* manager() { return TQProgressManager::progressManager(); }

    static QVariantMap args(const QString& id, const QVariantMap& more = {})
    {
        // "actionID" is inserted after copying the extra arguments, so it replaces any actionID
        // given in them.
        QVariantMap arguments = more;
        arguments.insert(QStringLiteral("actionID"), id);
        return arguments;
    }

    static QStringList queueNames()
    {
        // The names come in the manager's queue order, which the priority test reads as ascending
        // with the top session last.
        QStringList names;
        for (const TQProgressSession* session : manager()->activeSessions())
            names.append(session->name());
        return names;
    }

    static QString topName()
    {
        const TQProgressSession* top = manager()->topSession();
        // With no top session this gives an empty string, which is what the tests expect for an
        // empty queue.
        return top ? top->name() : QString();
    }

    // Events are queued to the main thread: wait until an action started after them has arrived.
    static bool drainEvents()
    {
        // The counter gives every drain a fresh id, so a drain's finish can never match an earlier
        // drain's start. Reports are handled in order, so once "Drain" shows up, everything sent
        // before it has been applied. The second wait leaves the queue as it was. The result is
        // false if either wait times out.
        static int sentinel = 0;
        const QString id = QStringLiteral("drain_%1").arg(++sentinel);
        manager()->actionWillStart(QStringLiteral("Drain"), args(id));
        const bool arrived = waitUntil([] { return queueNames().contains(QStringLiteral("Drain")); });
        manager()->actionDidFinish(QStringLiteral("Drain"), args(id));
        return arrived && waitUntil([] { return !queueNames().contains(QStringLiteral("Drain")); });
    }

    static QString log()
    {
        QFile file(Paths::logFile());
        // An unreadable log gives an empty string, so the contains() checks fail instead of
        // aborting the test.
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
};

} // namespace

TEST_F(ProgressManagerTest, SessionsTakeClassPriorityAndNameFromTheActionName)
{
    // One row per action name: the session class made for it, its priority, whether it reports
    // progress, and the name shown to the user.
    struct Row
    {
        QString name;
        const QMetaObject* kind;
        quint64 priority;
        bool hasProgress;
        QString humanReadableName;
        bool countsDocuments = false; // an act on a selection: its progress is documents done
    };
    // The full synchronisation ranks highest and the fast check one below it; batch transfers
    // (1000) outrank single ones (100), and everything else is 0.
    const QList<Row> rows{
        {"FullCoreDataUpdateOperation", &TQProgressSession::staticMetaObject, 0x7fffffff, false, "Syncing"},
        {"FastCoreDataUpdateOperation", &TQProgressSession::staticMetaObject, 0x7ffffffe, false,
         "Checking for changes"},
        {"UploadFiles", &TQUploadProgressSession::staticMetaObject, 1000, true, "Uploading"},
        {"GetFiles", &TQSavingProgressSession::staticMetaObject, 1000, true, "Saving"},
        {"UploadFile", &TQProgressSession::staticMetaObject, 100, true, "Uploading"},
        {"GetFile", &TQProgressSession::staticMetaObject, 100, true, "Saving"},
        {"TrashDocuments", &TQProgressSession::staticMetaObject, 0, true, "Moving to trash", true},
        {"SetGeneralACLPermissions", &TQProgressSession::staticMetaObject, 0, true, "Getting link to share",
         true},
        {"SomethingElse", &TQProgressSession::staticMetaObject, 0, false, "Updating"},
        {"UpdateFinished", &TQUpdateFinishedProgressSession::staticMetaObject, 0, false, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name.toStdString());
        std::unique_ptr<TQProgressSession> session(TQProgressSession::sessionWithName(row.name));
        ASSERT_NE(session, nullptr);
        EXPECT_EQ(session->metaObject(), row.kind);
        EXPECT_EQ(session->name(), row.name);
        EXPECT_EQ(session->priority(), row.priority);
        EXPECT_EQ(session->hasProgress(), row.hasProgress);
        EXPECT_EQ(session->countsDocuments(), row.countsDocuments);
        EXPECT_EQ(session->isStatic(), row.name == QLatin1String("UpdateFinished"));
        // UpdateFinished has no fixed name to compare; its "Updated ..." text is checked in the
        // last test.
        if (!row.humanReadableName.isEmpty()) {
            EXPECT_EQ(session->humanReadableName(), row.humanReadableName);
        }
    }
    // An empty action name yields no session at all.
    EXPECT_EQ(TQProgressSession::sessionWithName(QString()), nullptr);
}

// Two UploadFiles actions with different ids join one session, which lives until the second ends.
// hasActivityChanged fires once true and once false, and activeSessionsChanged fires twice: once
// when the session is added and once when it is removed.
TEST_F(ProgressManagerTest, ActionsOfOneNameShareASessionUntilTheLastEnds)
{
    QList<bool> activity;
    int queueChanges = 0;
    QObject context;
    QObject::connect(manager(), &TQProgressManager::hasActivityChanged, &context,
                     [&](bool value) { activity.append(value); });
    QObject::connect(manager(), &TQProgressManager::activeSessionsChanged, &context, [&] { ++queueChanges; });

    const QVariantMap first =
        args("id__1", {{"fileURLs", QVariantList{QUrl::fromLocalFile("/home/u/a.txt")}}});
    const QVariantMap second =
        args("id__2", {{"fileURLs", QVariantList{QUrl::fromLocalFile("/home/u/b.txt"),
                                                 QUrl::fromLocalFile("/home/u/a.txt")}}});
    manager()->actionWillStart(QStringLiteral("UploadFiles"), first);
    ASSERT_TRUE(waitUntil([] { return manager()->topSession() != nullptr; }));
    // The QPointer becomes null if the manager deletes the session, instead of being left
    // dangling.
    QPointer<TQProgressSession> session = manager()->topSession();
    EXPECT_EQ(session->humanReadableName(), QStringLiteral("Uploading a.txt"));

    manager()->actionWillStart(QStringLiteral("UploadFiles"), second);
    ASSERT_TRUE(waitUntil([&] { return session->numberOfActions() == 2; }));
    EXPECT_EQ(manager()->activeSessions().size(), 1);
    // The name counts distinct files over all actions: a.txt, then b.txt and a.txt again, make
    // two.
    EXPECT_EQ(session->humanReadableName(), QStringLiteral("Uploading 2 files"));

    manager()->actionDidFinish(QStringLiteral("UploadFiles"), first);
    ASSERT_TRUE(waitUntil([&] { return session->numberOfActions() == 1; }));
    EXPECT_TRUE(manager()->hasActivity());
    EXPECT_EQ(session->humanReadableName(), QStringLiteral("Uploading 2 files")) << "b.txt and a.txt remain";

    manager()->actionDidFinish(QStringLiteral("UploadFiles"), second);
    ASSERT_TRUE(waitUntil([] { return !manager()->hasActivity(); }));
    EXPECT_EQ(manager()->topSession(), nullptr);
    EXPECT_TRUE(manager()->activeSessions().isEmpty());
    EXPECT_EQ(activity, (QList<bool>{true, false}));
    // Adding a second action to the existing session does not change the queue, so only its
    // creation and removal count.
    EXPECT_EQ(queueChanges, 2);

    const QString text = log();
    for (const char* line :
         {"PM: Activity started", "PM: added session => UploadFiles", "PM: current session => UploadFiles",
          "PM: removed session => UploadFiles", "PM: Activity finished"})
        EXPECT_TRUE(text.contains(QLatin1String(line))) << line;
}

// Documents are QObjects with a "title" property, passed under "documentEntities". The same object
// in two actions counts once ("Saving Plans"). A third action that adds Budget makes two distinct
// documents, not three.
TEST_F(ProgressManagerTest, SavingSessionCountsEachDocumentOnce)
{
    QObject plans;
    plans.setProperty("title", QStringLiteral("Plans"));
    QObject budget;
    budget.setProperty("title", QStringLiteral("Budget"));
    const auto entities = [](QList<QObject*> records) {
        QVariantList list;
        for (QObject* record : records)
            list.append(QVariant::fromValue(record));
        return QVariantMap{{"documentEntities", list}};
    };

    manager()->actionWillStart(QStringLiteral("GetFiles"), args("id__1", entities({&plans})));
    manager()->actionWillStart(QStringLiteral("GetFiles"), args("id__2", entities({&plans})));
    ASSERT_TRUE(
        waitUntil([] { return manager()->topSession() && manager()->topSession()->numberOfActions() == 2; }));
    QPointer<TQProgressSession> session = manager()->topSession();
    EXPECT_EQ(session->humanReadableName(), QStringLiteral("Saving Plans"));

    manager()->actionWillStart(QStringLiteral("GetFiles"), args("id__3", entities({&budget, &plans})));
    ASSERT_TRUE(waitUntil([&] { return session->numberOfActions() == 3; }));
    EXPECT_EQ(session->humanReadableName(), QStringLiteral("Saving 2 documents"));
}

// The queue is ascending by priority, and among equal priorities an earlier start ranks higher.
// For example, RenameDocument and TrashDocuments are both 0, so the later TrashDocuments sits
// below. Starting them changes no top, so no signal fires, and the eight recorded tops come only
// from real changes of the top.
TEST_F(ProgressManagerTest, TopSessionIsTheHighestPriorityAndTheEarliestAmongEquals)
{
    struct Step
    {
        bool start;
        QString name;
        QStringList queue; // ascending, the last is top
    };
    const QList<Step> steps{
        {true, "UploadFile", {"UploadFile"}},
        {true, "UploadFiles", {"UploadFile", "UploadFiles"}},
        {true, "FullCoreDataUpdateOperation", {"UploadFile", "UploadFiles", "FullCoreDataUpdateOperation"}},
        {true,
         "RenameDocument",
         {"RenameDocument", "UploadFile", "UploadFiles", "FullCoreDataUpdateOperation"}},
        {true,
         "TrashDocuments",
         {"TrashDocuments", "RenameDocument", "UploadFile", "UploadFiles", "FullCoreDataUpdateOperation"}},
        {false,
         "FullCoreDataUpdateOperation",
         {"TrashDocuments", "RenameDocument", "UploadFile", "UploadFiles"}},
        {false, "UploadFiles", {"TrashDocuments", "RenameDocument", "UploadFile"}},
        {false, "UploadFile", {"TrashDocuments", "RenameDocument"}},
        {false, "RenameDocument", {"TrashDocuments"}},
        {false, "TrashDocuments", {}},
    };
    QStringList tops;
    QObject context;
    QObject::connect(manager(), &TQProgressManager::topSessionChanged, &context,
                     [&](TQProgressSession* top) { tops.append(top ? top->name() : QStringLiteral("nil")); });

    for (const Step& step : steps) {
        SCOPED_TRACE((step.start ? "start " : "finish ") + step.name.toStdString());
        // A start and its finish use the same id, so the finish matches the action it ends.
        const QVariantMap arguments = args(QStringLiteral("id_") + step.name);
        if (step.start)
            manager()->actionWillStart(step.name, arguments);
        else
            manager()->actionDidFinish(step.name, arguments);
        ASSERT_TRUE(waitUntil([&] { return queueNames() == step.queue; }))
            << queueNames().join(',').toStdString();
        EXPECT_EQ(topName(), step.queue.isEmpty() ? QString() : step.queue.last());
    }
    EXPECT_EQ(tops, (QStringList{"UploadFile", "UploadFiles", "FullCoreDataUpdateOperation", "UploadFiles",
                                 "UploadFile", "RenameDocument", "TrashDocuments", "nil"}));
}

TEST_F(ProgressManagerTest, ActionWithoutIdentifierNeverAppears)
{
    // No "actionID" argument at all: the start is skipped and logged, and the progress report that
    // follows finds nothing.
    manager()->actionWillStart(QStringLiteral("RenameDocument"), {{"title", "x"}});
    // An empty name with an id makes no session either, because sessionWithName returns none for
    // it.
    manager()->actionWillStart(QString(), args("id__9"));
    manager()->actionDidProgress(QStringLiteral("RenameDocument"), {}, 1, 2);
    // The drain itself adds and removes a "Drain" session, so an empty queue afterwards shows that
    // none of the three reports left anything.
    ASSERT_TRUE(drainEvents());
    EXPECT_TRUE(manager()->activeSessions().isEmpty());
    EXPECT_FALSE(manager()->hasActivity());
    EXPECT_TRUE(log().contains(QStringLiteral("E: Skip action (no ID) => name:RenameDocument")));

    // An end for an action never started still empties the activity.
    manager()->actionDidFinish(QStringLiteral("RenameDocument"), args("id__unknown"));
    ASSERT_TRUE(drainEvents());
    EXPECT_FALSE(manager()->hasActivity());
}

// A session sums, over its actions, the latest part and total each one reported; a report from an
// action the session does not hold is ignored.
TEST_F(ProgressManagerTest, ProgressAddsUpOverActionsAndFollowsLowerValues)
{
    struct Event
    {
        QString id;
        quint64 part, total;
        quint64 sessionPart, sessionTotal;
    };
    // Worked through: id__1 at 10/100, then 30/100, which replaces it; id__2 adds 5/50, giving
    // 35/150; id__1 falls to 20/80, giving 20+5=25 and 80+50=130; id__3 is not in the session, so
    // the sums stay 25/130.
    const QList<Event> events{
        {"id__1", 10, 100, 10, 100}, {"id__1", 30, 100, 30, 100},
        {"id__2", 5, 50, 35, 150},   {"id__1", 20, 80, 25, 130}, // a smaller value lowers the sums
        {"id__3", 99, 99, 25, 130},                              // not held by the session: nothing
    };
    manager()->actionWillStart(QStringLiteral("GetFile"), args("id__1"));
    manager()->actionWillStart(QStringLiteral("GetFile"), args("id__2"));
    ASSERT_TRUE(
        waitUntil([] { return manager()->topSession() && manager()->topSession()->numberOfActions() == 2; }));
    QPointer<TQProgressSession> session = manager()->topSession();

    for (const Event& event : events) {
        SCOPED_TRACE(event.id.toStdString());
        manager()->actionDidProgress(QStringLiteral("GetFile"), args(event.id), event.part, event.total);
        // Each report is drained before the sums are read, because it is applied on the main
        // thread later.
        ASSERT_TRUE(drainEvents());
        EXPECT_EQ(session->progressPart(), event.sessionPart);
        EXPECT_EQ(session->progressTotal(), event.sessionTotal);
    }
    EXPECT_TRUE(log().contains(QStringLiteral("Action <id__1> progress: part=20, total=80")));
}

// Four threads each send 25 start, progress and finish triples through the static
// IProgressConsumer senders. Odd threads use UploadFile and even threads use GetFiles, each triple
// with its own id. The direct connections run check in the emitting thread, so offMain counts any
// signal emitted off the main thread.
TEST_F(ProgressManagerTest, EventsFromWorkerThreadsAreKeptOnTheMainThread)
{
    std::atomic<int> offMain{0};
    QObject context;
    const auto check = [&] {
        if (!ThreadDispatch::isMainThread())
            ++offMain;
    };
    QObject::connect(manager(), &TQProgressManager::activeSessionsChanged, &context, check,
                     Qt::DirectConnection);
    QObject::connect(manager(), &TQProgressManager::topSessionChanged, &context, check, Qt::DirectConnection);
    QObject::connect(manager(), &TQProgressManager::hasActivityChanged, &context, check,
                     Qt::DirectConnection);

    constexpr int kThreads = 4;
    constexpr int kActions = 25;
    std::atomic<int> sent{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([t, &sent] {
            // Sent the way an operation sends them, to the consumer behind the object.
            QObject* consumer = manager();
            for (int i = 0; i < kActions; ++i) {
                const QString name = t % 2 ? QStringLiteral("UploadFile") : QStringLiteral("GetFiles");
                const QVariantMap arguments = args(QStringLiteral("id__%1_%2").arg(t).arg(i));
                IProgressConsumer::sendActionWillStart(consumer, name, arguments);
                IProgressConsumer::sendActionDidProgress(consumer, name, arguments, 1, 2);
                IProgressConsumer::sendActionDidFinish(consumer, name, arguments);
                ++sent;
            }
        });
    }
    // All 100 triples must have been sent within 20 seconds before the threads are joined.
    ASSERT_TRUE(waitUntil([&] { return sent == kThreads * kActions; }, 20000));
    for (std::thread& worker : workers)
        worker.join();
    // Once the drain has passed, every triple has been applied, so the manager must be idle again.
    ASSERT_TRUE(drainEvents());
    EXPECT_FALSE(manager()->hasActivity());
    EXPECT_TRUE(manager()->activeSessions().isEmpty());
    EXPECT_EQ(offMain, 0);
}

TEST_F(ProgressManagerTest, UpdateFinishedMessageShowsAfterASynchronisationForItsTime)
{
    // The update-finished message's time is shortened to 100 for this test, so it leaves on its
    // own within the waits.
    Timing::Override shortMessage("updateFinishedMessage", 100);
    QList<bool> activity;
    QObject context;
    QObject::connect(manager(), &TQProgressManager::hasActivityChanged, &context,
                     [&](bool value) { activity.append(value); });

    // The notification is posted from another thread; the manager still shows a static
    // UpdateFinished session.
    std::thread worker(
        [] { NotificationCenter::defaultCenter().post(TQProgressManager::kFastUpdateFinishedNotification); });
    worker.join();
    ASSERT_TRUE(waitUntil([] { return topName() == QLatin1String("UpdateFinished"); }));
    const TQProgressSession* top = manager()->topSession();
    EXPECT_TRUE(top->isStatic());
    EXPECT_TRUE(top->humanReadableName().startsWith(QStringLiteral("Updated ")))
        << top->humanReadableName().toStdString();
    EXPECT_TRUE(manager()->hasActivity());

    // The message leaves by itself after its time, and the activity goes back to false.
    ASSERT_TRUE(waitUntil([] { return !manager()->hasActivity(); }));
    EXPECT_EQ(manager()->topSession(), nullptr);
    EXPECT_EQ(activity, (QList<bool>{true, false}));

    // A full synchronisation while an upload runs: the message waits below the upload.
    manager()->actionWillStart(QStringLiteral("UploadFile"), args("id__u"));
    NotificationCenter::defaultCenter().post(TQProgressManager::kFullUpdateFinishedNotification);
    // UpdateFinished has priority 0 and UploadFile has 100, so the message queues below the upload
    // rather than taking the top. It then leaves while the upload keeps the activity on.
    ASSERT_TRUE(waitUntil([] { return queueNames() == QStringList{"UpdateFinished", "UploadFile"}; }));
    ASSERT_TRUE(waitUntil([] { return queueNames() == QStringList{"UploadFile"}; }));
    EXPECT_TRUE(manager()->hasActivity());
    manager()->actionDidFinish(QStringLiteral("UploadFile"), args("id__u"));
    ASSERT_TRUE(waitUntil([] { return !manager()->hasActivity(); }));
}

} // namespace tavrel::test

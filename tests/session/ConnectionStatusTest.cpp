/*
 * Tests ConnectionStatus, which takes ownership of a Reachability watcher, starts it, and on every
 * watcher callback updates isOnline, posts kCordelConnectionStatusChanged with a status number,
 * calls its delegate and emits onlineChanged with the old and new values. FakeReachability lets a
 * test fire callbacks by hand, and Recorder collects the posted numbers and the onlineChanged
 * pairs. Later tests use real watchers from reachabilityWithHostName: a probe against local TCP
 * ports or the local service, with its timing changed through Timing overrides, and the system
 * network-information backend where one exists. Another test checks that ApplicationServices
 * creates a single status the first time the main window shows.
 */
#include "session/ConnectionStatus.h"

#include "LocalService.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/runtime/Timing.h"
#include "platform/system/NetworkInformationReachability.h"
#include "platform/system/ProbeReachability.h"
#include "session/ApplicationServices.h"
#include "support/WaitUntil.h"

#include <QDeadlineTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <gtest/gtest.h>

namespace tavrel::test {

namespace {

// A watcher whose callbacks the test fires.
class FakeReachability : public Reachability
{
    Q_OBJECT

public:
    FakeReachability() : Reachability(QStringLiteral("service.test")) {}
    // Records the call so that a test can see ConnectionStatus started its watcher.
    bool startNotifier() override
    {
        started = true;
        return true;
    }
    void stopNotifier() override { started = false; }
    NetworkStatus currentReachabilityStatus() const override { return status; }
    // The status is stored before the callback runs, so code reached from the callback that reads
    // currentReachabilityStatus sees the new value.
    void report(NetworkStatus newStatus)
    {
        status = newStatus;
        reachabilityCallback();
    }

    NetworkStatus status = NotReachable;
    bool started = false;
};

// Keeps every number ConnectionStatus passes to its delegate, in order.
class StatusDelegate : public QObject, public IConnectionStatusDelegate
{
    Q_OBJECT

public:
    void connectionDidChangeStatus(qint64 status) override { received.append(status); }
    QList<qint64> received;
};

// Both hooks capture this, so a Recorder must outlive the status it watches. The onlineChanged
// connection is bound to context and ends when context is destroyed.
struct Recorder
{
    QObject context;
    QList<QVariant> posted;
    QList<QPair<bool, bool>> changes;

    void watch(ConnectionStatus& status)
    {
        // The notification's object is the status number, which the tests read with toLongLong.
        NotificationCenter::defaultCenter().addObserver(
            &context, ConnectionStatus::kCordelConnectionStatusChanged, QVariant(),
            [this](const Notification& n) { posted.append(n.object()); });
        QObject::connect(&status, &ConnectionStatus::onlineChanged, &context,
                         [this](bool oldValue, bool newValue) {
                             changes.append({oldValue, newValue});
                         });
    }
};

} // namespace

TEST(ConnectionStatus, StartsOfflineAndStartsItsWatcher)
{
    auto fake = std::make_unique<FakeReachability>();
    // The raw pointer is taken before the move, because fake is empty afterwards while the watcher
    // lives on inside the status.
    FakeReachability* watcher = fake.get();
    ConnectionStatus status(std::move(fake));
    EXPECT_FALSE(status.isOnline());
    EXPECT_EQ(status.connectionStatus(), 1);
    EXPECT_TRUE(watcher->started);
    // hostReachable returns the same watcher that was passed in, not a copy.
    EXPECT_EQ(status.hostReachable(), watcher);
}

TEST(ConnectionStatus, EveryCallbackPostsAndNotifiesChangedOrNot)
{
    using S = Reachability::NetworkStatus;
    struct Row
    {
        S reported;
        qint64 number;
        QPair<bool, bool> change;
    };
    // Offline to offline, then on, on again, off, off again.
    const QList<Row> rows{{S::NotReachable, 1, {false, false}},
                          {S::ReachableViaNetwork, 0, {false, true}},
                          {S::ReachableViaNetwork, 0, {true, true}},
                          {S::NotReachable, 1, {true, false}},
                          {S::NotReachable, 1, {false, false}}};

    auto fake = std::make_unique<FakeReachability>();
    FakeReachability* watcher = fake.get();
    ConnectionStatus status(std::move(fake));
    StatusDelegate delegate;
    status.setDelegate(&delegate);
    Recorder recorder;
    recorder.watch(status);

    // Every report must add exactly one post and one onlineChanged, even when nothing changes.
    // Rows 0, 2 and 4 repeat the previous state and still record pairs such as (false, false). Row
    // 3 is the first NotReachable after being online, so it gives the pair (true, false) and the
    // number 1.
    for (int i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        watcher->report(rows[i].reported);
        ASSERT_EQ(recorder.posted.size(), i + 1);
        EXPECT_EQ(recorder.posted.last().toLongLong(), rows[i].number);
        ASSERT_EQ(recorder.changes.size(), i + 1);
        EXPECT_EQ(recorder.changes.last(), rows[i].change);
        // isOnline always follows the new value of the row's pair, and the delegate receives the
        // same number that was posted.
        EXPECT_EQ(status.isOnline(), rows[i].change.second);
        EXPECT_EQ(status.connectionStatus(), rows[i].number);
        EXPECT_EQ(delegate.received.last(), rows[i].number);
    }
}

TEST(ConnectionStatus, ApplicationServicesMakeOneStatusWhenTheWindowFirstShows)
{
    ApplicationServices* services = ApplicationServices::instance();
    // The services object is a process-wide singleton, so state left by earlier tests is cleared
    // first. Before any window shows, there is no status.
    services->resetForTesting();
    EXPECT_EQ(services->connectionStatus(), nullptr);

    QList<ConnectionStatus*> announced;
    QObject context;
    QObject::connect(services, &ApplicationServices::connectionStatusChanged, &context,
                     [&](ConnectionStatus* status) { announced.append(status); });

    auto fake = std::make_unique<FakeReachability>();
    FakeReachability* watcher = fake.get();
    services->mainApplicationWindowWillShow(std::move(fake));
    ConnectionStatus* status = services->connectionStatus();
    ASSERT_NE(status, nullptr);
    // A second show with a different watcher is ignored: the pointer stays the same, and
    // connectionStatusChanged was emitted once.
    services->mainApplicationWindowWillShow(std::make_unique<FakeReachability>());
    EXPECT_EQ(services->connectionStatus(), status);
    ASSERT_EQ(announced.size(), 1);
    EXPECT_EQ(announced.first(), status);

    // An observer bound through the services sees the change from offline to online.
    QList<QPair<bool, bool>> changes;
    QObject::connect(status, &ConnectionStatus::onlineChanged, &context, [&](bool o, bool n) {
        changes.append({o, n});
    });
    // The first watcher is the one the status kept, so a report on it reaches the observer bound
    // above.
    watcher->report(Reachability::ReachableViaNetwork);
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes.first(), qMakePair(false, true));

    // Reset again so that the singleton's status and watcher do not leak into later tests.
    services->resetForTesting();
}

// A port that accepts connections and, when `answers`, answers whatever it is sent.
struct TestPort
{
    // Listens on the loopback address at a port the system chooses, which is read back later with
    // serverPort.
    explicit TestPort(bool answers)
    {
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this, answers] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                // Accepted sockets are children of the server, so they close when the server is
                // destroyed. When answers is false they stay open and silent, which is the case of
                // a service that hangs.
                held.append(socket);
                if (answers)
                    QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                        // Each chunk of input gets the same minimal 200 reply, whatever request it
                        // belongs to.
                        socket->write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
                    });
            }
        });
    }
    QTcpServer server;
    QList<QTcpSocket*> held;
};

TEST(ConnectionStatus, ProbeFollowsTheServicePort)
{
    // Both intervals are 20 ms, so the probe repeats fast enough for waitUntil to see it go online
    // and then offline.
    Timing::Override interval("reachabilityProbeInterval", 20);
    Timing::Override offlineInterval("reachabilityOfflineProbeInterval", 20);
    TestPort port(true);
    ASSERT_TRUE(port.server.isListening());

    auto probe =
        Reachability::reachabilityWithHostName(QStringLiteral("127.0.0.1"), port.server.serverPort());
    ASSERT_NE(qobject_cast<ProbeReachability*>(probe.get()), nullptr);
    ConnectionStatus status(std::move(probe));
    Recorder recorder;
    recorder.watch(status);

    ASSERT_TRUE(waitUntil([&] { return status.isOnline(); }));
    // Only one number has been posted by the time the status is first online.
    EXPECT_EQ(recorder.posted.size(), 1);
    // Closing the server stops new connections, so the next probe turns the status offline and
    // posts 1.
    port.server.close();
    ASSERT_TRUE(waitUntil([&] { return !status.isOnline(); }));
    EXPECT_EQ(recorder.posted.last().toLongLong(), 1);
    EXPECT_EQ(recorder.changes.last(), qMakePair(true, false));
}

TEST(ConnectionStatus, ARefusedRequestIsNoticedAtOnceAndAServiceThatNeverAnswersIsOffline)
{
    // The probe's own turns are far away: only a failed request can make it look again.
    Timing::Override interval("reachabilityProbeInterval", 600000);
    Timing::Override offlineInterval("reachabilityOfflineProbeInterval", 600000);
    Timing::Override timeout("reachabilityProbeTimeout", 200);
    auto answering = std::make_unique<TestPort>(true);
    const quint16 portNumber = answering->server.serverPort();
    // The probe reaches the answering port, so the status is online before the service goes.
    ConnectionStatus status(Reachability::reachabilityWithHostName(QStringLiteral("127.0.0.1"), portNumber));
    ASSERT_TRUE(waitUntil([&] { return status.isOnline(); }));

    // The service goes; a request is refused, from a worker thread as the fetchers post it.
    answering.reset();
    // The failure is posted from a thread other than the status's own. The status still has to
    // react within 3000 ms, long before the 600000 ms interval, so the new probe can only come
    // from this notification.
    QThread* worker = QThread::create([] {
        NotificationCenter::defaultCenter().post(Reachability::kConnectionFailedNotification,
                                                 QVariant(QStringLiteral("127.0.0.1")));
    });
    worker->start();
    // The thread must have finished before it is deleted.
    worker->wait();
    delete worker;
    EXPECT_TRUE(waitUntil([&] { return !status.isOnline(); }, 3000));

    // A service that accepts connections but never answers them is not reachable either.
    TestPort hung(false);
    ASSERT_TRUE(hung.server.isListening());
    ConnectionStatus hungStatus(
        Reachability::reachabilityWithHostName(QStringLiteral("127.0.0.1"), hung.server.serverPort()));
    Recorder recorder;
    recorder.watch(hungStatus);
    // The first post can only come from the 200 ms time-out, because the port accepts the
    // connection and never answers.
    ASSERT_TRUE(waitUntil([&] { return !recorder.posted.isEmpty(); }, 3000));
    EXPECT_FALSE(hungStatus.isOnline());
    // A held socket shows the connection was accepted. The offline result therefore came from the
    // missing answer and not from a refused connection.
    EXPECT_FALSE(hung.held.isEmpty());
}

TEST(ConnectionStatus, AMainThreadBusyPastTheProbesTimeOutIsNoServiceGone)
{
    // The probe's own turns are far away: only checkNow starts one.
    Timing::Override interval("reachabilityProbeInterval", 600000);
    Timing::Override offlineInterval("reachabilityOfflineProbeInterval", 600000);
    // The 300 ms time-out is also used below: the busy loop lasts three times as long.
    Timing::Override timeout("reachabilityProbeTimeout", 300);
    struct Row
    {
        const char* name;
        bool serviceUp;
    };
    for (const Row& row : {Row{"service up", true}, Row{"service down", false}}) {
        SCOPED_TRACE(row.name);
        // The local service answers on threads of its own, while this one is busy.
        localservice::LocalService service;
        QString error;
        ASSERT_TRUE(service.start(0, &error)) << error.toStdString();
        auto watcher = Reachability::reachabilityWithHostName(QStringLiteral("127.0.0.1"), service.port());
        auto* probe = qobject_cast<ProbeReachability*>(watcher.get());
        ASSERT_NE(probe, nullptr);
        ConnectionStatus status(std::move(watcher));
        Recorder recorder;
        recorder.watch(status);
        ASSERT_TRUE(waitUntil([&] { return status.isOnline(); }));
        // The first probe has to finish first, so that checkNow starts a new one instead of
        // joining one already running.
        ASSERT_TRUE(waitUntil([&] { return !probe->isProbing(); }));
        if (!row.serviceUp)
            service.stop();

        probe->checkNow();
        ASSERT_TRUE(waitUntil([&] { return probe->isProbing(); }));
        // The main thread does nothing but its own work for well past the probe's time-out.
        const QDeadlineTimer busy(3 * 300);
        while (!busy.hasExpired())
            QThread::yieldCurrentThread();
        ASSERT_TRUE(waitUntil([&] { return !probe->isProbing(); }));

        // With the service up, the status stays online and the only post is the first 0. With the
        // service down, 1 follows, so a time-out that expired while the thread was busy does not
        // by itself count as the service being gone.
        EXPECT_EQ(status.isOnline(), row.serviceUp);
        const QList<QVariant> expected =
            row.serviceUp ? QList<QVariant>{qint64(0)} : QList<QVariant>{qint64(0), qint64(1)};
        EXPECT_EQ(recorder.posted, expected);
    }
}

TEST(ConnectionStatus, SystemNetworkInformationReportsOnceStarted)
{
    if (!NetworkInformationReachability::isAvailable())
        GTEST_SKIP() << "no network information backend";
    auto watcher = Reachability::reachabilityWithHostName(QStringLiteral("docs.service.example"), 443);
    // A host that is not a numeric address gets the system-backed watcher here instead of a probe.
    ASSERT_NE(qobject_cast<NetworkInformationReachability*>(watcher.get()), nullptr);
    ConnectionStatus status(std::move(watcher));
    Recorder recorder;
    recorder.watch(status);
    // The first report tells the current state, whatever it is.
    ASSERT_TRUE(waitUntil([&] { return !recorder.posted.isEmpty(); }));
    // The first post gives the state at that moment: 0 when online, 1 otherwise.
    EXPECT_EQ(recorder.posted.first().toLongLong(), status.isOnline() ? 0 : 1);
}

TEST(ConnectionStatus, NoWatcherForAnEmptyHost)
{
    // An empty host gives no watcher, and ConnectionStatus accepts a null one and stays offline.
    EXPECT_EQ(Reachability::reachabilityWithHostName(QString(), 80), nullptr);
    ConnectionStatus status(std::unique_ptr<Reachability>{});
    EXPECT_FALSE(status.isOnline());
}

} // namespace tavrel::test

#include "ConnectionStatusTest.moc"

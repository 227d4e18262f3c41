/*
 * Checks the external notification center end to end. A freedesktop backend talks over a private
 * dbus-daemon session bus to a fake daemon, which is exported under the backend's own service name
 * and object path. A recording backend, swapped into the shared default center, captures posts
 * made from the test thread and from a worker thread. Clicks are simulated by sending
 * ActionInvoked signals from the fake daemon's connection, and file URLs the code asks the desktop
 * to open are routed to an in-process handler. Each test that starts a private bus skips itself
 * when no dbus-daemon program can be found, and unregisters what it exported before disconnecting.
 */
#include "notifications/TQExternalNotificationCenter.h"
#include "notifications/TQStandardNotificationCenter.h"
#include "platform/system/FreedesktopNotificationBackend.h"
#include "support/RecordedNotifications.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <thread>

namespace tavrel::test {

namespace {

// Stands in for the desktop's notification daemon on a private bus.
class FakeNotificationDaemon : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // One entry per Notify call, holding the application name, summary and body in that order; its
    // size also gives the id handed back to the caller.
    QList<QStringList> received;
    // The action list of each Notify call, parallel to received by index.
    QList<QStringList> actions;

public slots:
    // Exported by ExportScriptableSlots; the signature mirrors the Notify method of
    // org.freedesktop.Notifications, so the backend's call is dispatched here and its reply is the
    // returned id.
    Q_SCRIPTABLE uint Notify(const QString& application, uint replacesId, const QString& icon,
                             const QString& summary, const QString& body, const QStringList& actions,
                             const QVariantMap& hints, int timeout)
    {
        Q_UNUSED(replacesId);
        Q_UNUSED(icon);
        // Recorded before received grows, so a test that waits on received.size() already finds
        // the matching actions entry.
        this->actions.append(actions);
        Q_UNUSED(hints);
        Q_UNUSED(timeout);
        received.append({application, summary, body});
        // Ids count up from 1 in call order: the first notification gets 1 and the second 2, which
        // the click test relies on when it signals by id.
        return uint(received.size());
    }
};

// A private session bus for the length of a test.
class PrivateBus
{
public:
    // Launches dbus-daemon and reads the bus address it prints as its first output line. Returns
    // false, so the caller can skip, when the program is absent, fails to start within 5 s or
    // prints no address.
    bool start()
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (program.isEmpty())
            return false;
        m_daemon.start(program, {"--session", "--nofork", "--print-address"});
        if (!m_daemon.waitForStarted(5000))
            return false;
        // Waits up to 10 s for the address line, and also stops waiting if the daemon exits, so a
        // failed start isn't waited out.
        waitUntil([&] { return m_daemon.canReadLine() || m_daemon.state() != QProcess::Running; }, 10000);
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        return !m_address.isEmpty();
    }
    // Asks the daemon to stop, kills it if it hasn't stopped after 5 s, then waits again so no bus
    // process outlives the test.
    ~PrivateBus()
    {
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.terminate();
            if (!m_daemon.waitForFinished(5000))
                m_daemon.kill();
            m_daemon.waitForFinished(5000);
        }
    }
    QString address() const { return m_address; }

private:
    QProcess m_daemon;
    QString m_address;
};

// Takes the URLs the desktop is asked to open.
class OpenedURLs : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // Called by name through QDesktopServices::setUrlHandler, so it must stay a slot taking a
    // QUrl.
    void open(const QUrl& url) { urls.append(url); }
};

} // namespace

TEST(ExternalNotificationCenter, AClickOnANotificationThatCarriesAURLOpensIt)
{
    PrivateBus bus;
    if (!bus.start())
        GTEST_SKIP() << "no dbus-daemon to run a private bus";
    FakeNotificationDaemon daemon;
    // A named connection kept apart from the backend's, acting as the daemon's own bus client; the
    // same name is used at teardown to disconnect it.
    QDBusConnection service = QDBusConnection::connectToBus(bus.address(), QStringLiteral("clicked-daemon"));
    ASSERT_TRUE(service.isConnected());
    ASSERT_TRUE(service.registerObject(FreedesktopNotificationBackend::kPath, &daemon,
                                       QDBusConnection::ExportScriptableSlots));
    ASSERT_TRUE(service.registerService(FreedesktopNotificationBackend::kService));
    OpenedURLs opened;
    // Sends every file URL the code under test asks the desktop to open to this object instead of
    // a real file manager.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");
    const QUrl folder = QUrl::fromLocalFile(QStringLiteral("/tmp/Downloads"));
    {
        // The center is scoped so that its backend is destroyed before the URL handler is unset
        // and the daemon's connection is dropped.
        TQStandardNotificationCenter center(std::make_shared<FreedesktopNotificationBackend>(bus.address()));
        TQExternalNotification plain(TQExternalNotification::kTQActionDidFinishNotification, "Uploaded",
                                     "report.pdf", "1");
        TQExternalNotification download(TQExternalNotification::kTQActionDidFinishNotification, "report.pdf",
                                        "Downloaded to /tmp/Downloads", "2");
        download.setOpenURL(folder);
        center.postExternalNotification(plain);
        center.postExternalNotification(download);
        // Both notifications must reach the daemon before clicks are simulated, because the ids
        // signalled below are the ones it handed out.
        ASSERT_TRUE(waitUntil([&] { return daemon.received.size() == 2; }));
        // Only the one that opens something offers a click.
        ASSERT_EQ(daemon.actions.size(), 2);
        EXPECT_TRUE(daemon.actions.at(0).isEmpty());
        EXPECT_EQ(daemon.actions.at(1).value(0), QStringLiteral("default"));

        // The daemon's ids are 1 and 2, in order. A click elsewhere, another action and the plain
        // one open nothing; a click on the download opens its folder.
        const auto signal = [&](uint id, const QString& action) {
            // Builds an ActionInvoked signal on the notifications path and interface, as a real
            // daemon emits after a click, and sends it from the daemon's connection so the backend
            // listening on the bus receives it.
            QDBusMessage message = QDBusMessage::createSignal(FreedesktopNotificationBackend::kPath,
                                                              FreedesktopNotificationBackend::kInterface,
                                                              QStringLiteral("ActionInvoked"));
            message << id << action;
            service.send(message);
        };
        signal(1, QStringLiteral("default"));
        signal(2, QStringLiteral("other"));
        signal(7, QStringLiteral("default"));
        signal(2, QStringLiteral("default"));
        // The four signals go out in order on one connection, so by the time a URL arrives the
        // first three have been handled; a URL opened by any of them would break the equality
        // below.
        EXPECT_TRUE(waitUntil([&] { return !opened.urls.isEmpty(); }));
        EXPECT_EQ(opened.urls, QList<QUrl>{folder});
    }
    // Undone once the center is gone, so no later test routes file URLs to the destroyed local
    // receiver.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    service.unregisterService(FreedesktopNotificationBackend::kService);
    service.unregisterObject(FreedesktopNotificationBackend::kPath);
    QDBusConnection::disconnectFromBus(QStringLiteral("clicked-daemon"));
    // The backend's listener goes with it on the next turn of the loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(ExternalNotificationCenter, PostsReachTheBackendFromAnyThread)
{
    // The default center must be a TQStandardNotificationCenter, or the cast yields null and the
    // test stops; a second defaultCenter call must return the same object.
    auto* center = dynamic_cast<TQStandardNotificationCenter*>(TQExternalNotificationCenter::defaultCenter());
    ASSERT_NE(center, nullptr);
    EXPECT_EQ(TQExternalNotificationCenter::defaultCenter(), center);
    // The shared center outlives this test, so its backend is saved here and restored at the end
    // for the tests that follow.
    const auto previous = center->backend();
    auto recording = std::make_shared<RecordingBackend>();
    center->setBackend(recording);

    const auto uploaded = TQExternalNotification::notificationWithName(
        TQExternalNotification::kTQActionDidFinishNotification, "Uploaded", "report.pdf was uploaded", "17");
    center->postExternalNotification(uploaded);
    // Posts through defaultCenter from a second thread. The recording is read right after join
    // with no waiting, so this post must have reached the backend by the time the call returned.
    std::thread worker([&] {
        TQExternalNotificationCenter::defaultCenter()->postExternalNotification(
            {TQExternalNotification::kTQActionDidFinishNotification, "Shared", "Plans shared with Ann",
             "18"});
    });
    worker.join();

    // Names arrive as plain strings, the kTQActionDidFinishNotification constant as
    // TQActionDidFinishNotification, and both posts appear in posting order.
    const QList<Shown> expected{
        {"TQActionDidFinishNotification", "Uploaded", "report.pdf was uploaded", "17"},
        {"TQActionDidFinishNotification", "Shared", "Plans shared with Ann", "18"},
    };
    EXPECT_EQ(recording->takeAll(), expected);

    center->setBackend(nullptr);
    center->postExternalNotification(uploaded); // no back-end: nothing, no crash
    center->setBackend(previous);
}

TEST(ExternalNotificationCenter, FreedesktopBackendNotifiesTheDaemonOnTheBus)
{
    PrivateBus bus;
    if (!bus.start())
        GTEST_SKIP() << "no dbus-daemon to run a private bus";

    FakeNotificationDaemon daemon;
    {
        // Opened in its own scope: the QDBusConnection object is only a handle, and the named
        // connection stays open and is reached again by name when the daemon is taken away.
        QDBusConnection service = QDBusConnection::connectToBus(bus.address(), QStringLiteral("fake-daemon"));
        ASSERT_TRUE(service.isConnected());
        ASSERT_TRUE(service.registerObject(FreedesktopNotificationBackend::kPath, &daemon,
                                           QDBusConnection::ExportScriptableSlots));
        ASSERT_TRUE(service.registerService(FreedesktopNotificationBackend::kService));
    }

    {
        TQStandardNotificationCenter center(std::make_shared<FreedesktopNotificationBackend>(bus.address()));
        // The body carries markup, which must reach the daemon unchanged.
        center.postExternalNotification({TQExternalNotification::kTQActionDidFinishNotification, "Uploaded",
                                         "<b>report.pdf</b> was uploaded", "1"});
        ASSERT_TRUE(waitUntil([&] { return !daemon.received.isEmpty(); }));
        // The backend names QCoreApplication's application name as the notifying application.
        EXPECT_EQ(daemon.received.first(), (QStringList{QCoreApplication::applicationName(), "Uploaded",
                                                        "<b>report.pdf</b> was uploaded"}));
    }

    // The daemon goes away: posting still returns at once and shows nothing.
    {
        // A new handle to the connection opened above, found by its name.
        QDBusConnection service(QStringLiteral("fake-daemon"));
        service.unregisterService(FreedesktopNotificationBackend::kService);
        service.unregisterObject(FreedesktopNotificationBackend::kPath);
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-daemon"));
    // A fresh backend created after the service left the bus, so there is no daemon for it to
    // notify.
    TQStandardNotificationCenter center(std::make_shared<FreedesktopNotificationBackend>(bus.address()));
    center.postExternalNotification({"TQActionDidFinishNotification", "Again", "nobody listens", "2"});
    EXPECT_EQ(daemon.received.size(), 1);
}

TEST(ExternalNotificationCenter, WithoutABusPostingDoesNothing)
{
    TempHome home;
    // A unix socket path inside a fresh temporary home where nothing listens, so connecting to it
    // must fail.
    const QString missing = QStringLiteral("unix:path=%1/no-bus-here").arg(home.path());
    auto backend = std::make_shared<FreedesktopNotificationBackend>(missing);
    // The backend reports the failed connection through isConnected instead of failing to
    // construct, and the center still accepts it.
    EXPECT_FALSE(backend->isConnected());
    TQStandardNotificationCenter center(backend);
    center.postExternalNotification({"TQActionDidFinishNotification", "Uploaded", "report.pdf", "3"});
    // A post from another thread must also return; the test passes as long as neither post crashes
    // or blocks.
    std::thread worker([&] {
        center.postExternalNotification({"TQActionDidFinishNotification", "B", "b", "4"});
    });
    worker.join();
}

} // namespace tavrel::test

#include "ExternalNotificationTest.moc"

/*
 * Shows notifications through the org.freedesktop.Notifications service, either on the session bus
 * or on a connection of its own to a given address. Plain notifications are sent without waiting
 * for a reply. Ones that open a URL are handed to a click listener, made on first need and moved
 * to the application's thread, which sends the call there and keeps the returned id. The mutex
 * guards the connection flag and the listener pointer, since callers may be on any thread.
 */
#include "platform/system/FreedesktopNotificationBackend.h"

#include "platform/system/FreedesktopNotificationClicks.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QThread>
#include <QVariantMap>
#include <atomic>

namespace tavrel {

FreedesktopNotificationBackend::FreedesktopNotificationBackend() = default;

FreedesktopNotificationBackend::FreedesktopNotificationBackend(const QString& busAddress)
    : m_busAddress(busAddress)
{
    // Each instance gets its own connection name ("tavrel-notifications-1" for the first), so
    // backends on private buses never share or close each other's connection.
    static std::atomic<int> counter{0};
    m_connectionName = QStringLiteral("tavrel-notifications-%1").arg(++counter);
}

FreedesktopNotificationBackend::~FreedesktopNotificationBackend()
{
    std::lock_guard lock(m_mutex);
    if (m_clicks) {
        // It lives on the main thread, where its last reply may still arrive.
        if (QCoreApplication::instance() && QThread::currentThread() != m_clicks->thread())
            m_clicks->deleteLater();
        else
            delete m_clicks.data();
    }
    // Only a connection this object opened by name is closed; the session bus is never
    // disconnected here.
    if (m_connected)
        QDBusConnection::disconnectFromBus(m_connectionName);
}

QDBusConnection FreedesktopNotificationBackend::connection()
{
    if (m_busAddress.isEmpty())
        return QDBusConnection::sessionBus();
    std::lock_guard lock(m_mutex);
    // The first call opens the named connection; later calls look it up by name, so each object
    // connects to its address once.
    if (!m_connected) {
        m_connected = true;
        return QDBusConnection::connectToBus(m_busAddress, m_connectionName);
    }
    return QDBusConnection(m_connectionName);
}

bool FreedesktopNotificationBackend::isConnected()
{
    return connection().isConnected();
}

QDBusMessage FreedesktopNotificationBackend::notifyCall(const QString& title, const QString& message,
                                                        const QStringList& actions)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    const QString application = QCoreApplication::applicationName();
    // Notify's arguments, in order: the application name ("Tavrel" when there is none), replaces
    // id 0 so a new notification is made, no icon, summary, body, actions, no hints, and an expiry
    // of -1 that leaves the timeout to the server.
    call << (application.isEmpty() ? QStringLiteral("Tavrel") : application) << uint(0) << QString() << title
         << message << actions << QVariantMap() << int(-1);
    return call;
}

void FreedesktopNotificationBackend::showNotification(const QString& name, const QString& title,
                                                      const QString& message, const QString& identifier)
{
    Q_UNUSED(name);
    Q_UNUSED(identifier);
    QDBusConnection bus = connection();
    if (!bus.isConnected())
        return;
    // Sent without waiting: the caller may be the main thread.
    bus.send(notifyCall(title, message, {}));
}

FreedesktopNotificationClicks* FreedesktopNotificationBackend::clicks()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return nullptr;
    // Taken before locking, because connection() locks the same non-recursive mutex itself.
    QDBusConnection bus = connection();
    std::lock_guard lock(m_mutex);
    if (!m_clicks) {
        m_clicks = new FreedesktopNotificationClicks(bus);
        // Its signal slots and reply watcher then run on the application's thread, whichever
        // thread made it.
        m_clicks->moveToThread(application->thread());
    }
    return m_clicks;
}

void FreedesktopNotificationBackend::showNotificationOpeningURL(const QString& name, const QString& title,
                                                                const QString& message,
                                                                const QString& identifier, const QUrl& url)
{
    QDBusConnection bus = connection();
    if (!bus.isConnected())
        return;
    FreedesktopNotificationClicks* listener = clicks();
    // Without an application object there is no listener, so the notification is shown without its
    // click.
    if (!listener) {
        showNotification(name, title, message, identifier);
        return;
    }
    // The default action is what a click on the notification's body does.
    const QDBusMessage call = notifyCall(title, message, {QStringLiteral("default"), message});
    // Queued, so the call is sent on the listener's own thread.
    QMetaObject::invokeMethod(
        listener, [listener, call, url] { listener->send(call, url); }, Qt::QueuedConnection);
}

} // namespace tavrel

/*
 * Tracks whether the service host can be reached: a Reachability watcher posts change
 * notifications that checkNetworkStatus turns into the online flag, the 0/1 status number, a
 * posted status notification and a delegate call, in that order. Connection-failure notifications,
 * from any thread, are hopped to this object's thread to make the watcher check again. The
 * destructor removes the observers and stops the watcher.
 */
#include "session/ConnectionStatus.h"

#include "platform/gdata/OAuth2Configuration.h"
#include "platform/runtime/NotificationCenter.h"

namespace tavrel {

namespace {
std::unique_ptr<Reachability> serviceHostReachability()
{
    const QUrl service = OAuth2Configuration::currentServiceURL();
    const int defaultPort = service.scheme() == QLatin1String("https") ? 443 : 80;
    return Reachability::reachabilityWithHostName(service.host(), quint16(service.port(defaultPort)));
}
} // namespace

ConnectionStatus::ConnectionStatus(QObject* parent) : ConnectionStatus(serviceHostReachability(), parent) {}

ConnectionStatus::ConnectionStatus(std::unique_ptr<Reachability> hostReachable, QObject* parent)
    : QObject(parent)
{
    NotificationCenter::defaultCenter().addObserver(
        this, Reachability::kNetworkReachabilityChangedNotification, QVariant(),
        [this](const Notification& notification) { checkNetworkStatus(notification); });
    // A request that could not connect has the watcher look again at once (posted on any thread).
    NotificationCenter::defaultCenter().addObserver(
        this, Reachability::kConnectionFailedNotification, QVariant(),
        [this](const Notification& notification) {
            const QString host = notification.object().toString();
            // The queued call may run after this object is deleted; the guard makes it do nothing
            // then.
            QPointer<ConnectionStatus> self(this);
            QMetaObject::invokeMethod(
                this,
                [self, host] {
                    // An empty host name means any host; otherwise only a failure at the watched
                    // host, compared without letter case, triggers a check.
                    if (self && self->m_hostReachable &&
                        (host.isEmpty() ||
                         host.compare(self->m_hostReachable->hostName(), Qt::CaseInsensitive) == 0))
                        self->m_hostReachable->checkNow();
                },
                Qt::QueuedConnection);
        });
    setHostReachable(std::move(hostReachable));
    // Offline until the first callback says otherwise.
    m_connectionStatus = 1;
    m_online = false;
}

ConnectionStatus::~ConnectionStatus()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    if (m_hostReachable)
        m_hostReachable->stopNotifier();
}

void ConnectionStatus::setHostReachable(std::unique_ptr<Reachability> hostReachable)
{
    // The old watcher is stopped before the assignment destroys it.
    if (m_hostReachable)
        m_hostReachable->stopNotifier();
    m_hostReachable = std::move(hostReachable);
    if (m_hostReachable)
        m_hostReachable->startNotifier();
}

void ConnectionStatus::setOnline(bool online)
{
    const bool old = m_online;
    m_online = online;
    emit onlineChanged(old, online);
}

void ConnectionStatus::checkNetworkStatus(const Notification& notification)
{
    auto* watcher = qobject_cast<Reachability*>(notification.objectAsQObject());
    // A notification without a Reachability object counts as unreachable.
    const bool reachable = watcher && watcher->currentReachabilityStatus() != Reachability::NotReachable;
    m_connectionStatus = reachable ? 0 : 1;
    setOnline(reachable);
    NotificationCenter::defaultCenter().post(kCordelConnectionStatusChanged, QVariant(m_connectionStatus));
    if (IConnectionStatusDelegate* told = delegate())
        told->connectionDidChangeStatus(m_connectionStatus);
}

} // namespace tavrel

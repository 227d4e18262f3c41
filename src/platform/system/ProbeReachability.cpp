#include "platform/system/ProbeReachability.h"

#include "platform/runtime/ThreadDispatch.h"
#include "platform/runtime/Timing.h"

#include <QEventLoop>
#include <QTcpSocket>
#include <atomic>

namespace tavrel {

namespace {
inline const Timing kProbeInterval{"reachabilityProbeInterval", 15000};
inline const Timing kOfflineProbeInterval{"reachabilityOfflineProbeInterval", 3000};
inline const Timing kProbeTimeout{"reachabilityProbeTimeout", 5000};
// How soon a probe whose watcher stopped lets its thread go.
constexpr int kCancelCheckMs = 50;
} // namespace

// One probe, shared by the watcher and the probe's thread.
struct ProbeReachability::Probe
{
    std::atomic<bool> cancelled{false};
    std::atomic<NetworkStatus> status{NotReachable};
};

namespace {

// Asks the port with an event loop of the calling thread; answers whether it answered in time.
Reachability::NetworkStatus askPort(const QString& host, quint16 port, int timeoutMs,
                                    const std::atomic<bool>& cancelled)
{
    QEventLoop loop;
    QTcpSocket socket;
    Reachability::NetworkStatus status = Reachability::NotReachable;
    const auto finish = [&](Reachability::NetworkStatus answered) {
        status = answered;
        loop.quit();
    };
    // Accepting is not answering: a hung service's system still accepts connections.
    QObject::connect(&socket, &QTcpSocket::connected, &loop, [&] {
        socket.write("HEAD / HTTP/1.1\r\nHost: " + host.toUtf8() + "\r\nConnection: close\r\n\r\n");
    });
    QObject::connect(&socket, &QTcpSocket::readyRead, &loop,
                     [&] { finish(Reachability::ReachableViaNetwork); });
    // A host that closes after accepting is there (a service speaking another protocol).
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &loop, [&](QAbstractSocket::SocketError error) {
        finish(error == QAbstractSocket::RemoteHostClosedError ? Reachability::ReachableViaNetwork
                                                               : Reachability::NotReachable);
    });
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, [&] { finish(Reachability::NotReachable); });
    QTimer cancelCheck;
    QObject::connect(&cancelCheck, &QTimer::timeout, &loop, [&] {
        if (cancelled.load())
            finish(Reachability::NotReachable);
    });
    timeout.start(timeoutMs);
    cancelCheck.start(kCancelCheckMs);
    socket.connectToHost(host, port);
    loop.exec();
    socket.disconnect();
    socket.abort();
    return status;
}

} // namespace

ProbeReachability::ProbeReachability(const QString& hostName, quint16 port, QObject* parent)
    : Reachability(hostName, parent), m_port(port)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &ProbeReachability::probe);
}

ProbeReachability::~ProbeReachability()
{
    stopNotifier();
}

bool ProbeReachability::startNotifier()
{
    stopNotifier();
    m_reported = false;
    m_timer.start(0);
    return true;
}

void ProbeReachability::stopNotifier()
{
    m_timer.stop();
    if (m_probe) {
        m_probe->cancelled = true;
        m_probe.reset();
    }
}

void ProbeReachability::checkNow()
{
    // A probe under way answers soon enough.
    if (!m_probe)
        m_timer.start(0);
}

void ProbeReachability::probe()
{
    if (m_probe)
        return;
    auto probe = std::make_shared<Probe>();
    m_probe = probe;
    const QString host = hostName();
    const quint16 port = m_port;
    const int timeoutMs = int(kProbeTimeout.milliseconds());
    // The answer is taken here once this thread is free again, however late that is.
    ThreadDispatch::runInBackground(
        [probe, host, port, timeoutMs] { probe->status = askPort(host, port, timeoutMs, probe->cancelled); },
        this,
        [this, probe] {
            if (m_probe != probe)
                return;
            m_probe.reset();
            finishProbe(probe->status.load());
        });
}

void ProbeReachability::finishProbe(NetworkStatus status)
{
    const bool changed = !m_reported || status != m_status;
    m_status = status;
    m_reported = true;
    m_timer.start(int((status == NotReachable ? kOfflineProbeInterval : kProbeInterval).milliseconds()));
    if (changed)
        reachabilityCallback();
}

} // namespace tavrel

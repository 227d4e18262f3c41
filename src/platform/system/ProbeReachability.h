#pragma once

#include "platform/system/Reachability.h"

#include <QTimer>
#include <memory>

namespace tavrel {

// Reachability by asking the host's port now and then: reachable when it accepts the connection and
// answers a request line (or closes it) within the time-out, so a service that hangs counts as not
// reachable. Looks more often while not reachable. Reports the first answer and then every change.
// Each probe runs on a thread of its own, where its time-out is measured: a main thread busy for longer
// than the time-out delays the report, but never turns a quick answer into none.
class ProbeReachability : public Reachability
{
    Q_OBJECT

public:
    ProbeReachability(const QString& hostName, quint16 port, QObject* parent = nullptr);
    ~ProbeReachability() override;

    quint16 port() const { return m_port; }

    bool startNotifier() override;
    void stopNotifier() override;
    NetworkStatus currentReachabilityStatus() const override { return m_status; }
    void checkNow() override;
    // Whether a probe is under way (its answer not yet taken on this thread).
    bool isProbing() const { return m_probe != nullptr; }

    struct Probe;

private:
    void probe();
    void finishProbe(NetworkStatus status);

    quint16 m_port;
    NetworkStatus m_status = NotReachable;
    bool m_reported = false;
    QTimer m_timer;
    std::shared_ptr<Probe> m_probe;
};

} // namespace tavrel

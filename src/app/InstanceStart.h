#pragma once

#include "app/InstanceLock.h"

#include <QObject>
#include <QString>

namespace tavrel {

class InstanceChannel;

// The data folder's lock for a start that has become its session's instance. It waits for the Tavrel
// of this session before it (a restart, a quit still saving), and says so in a window once the wait
// passes a second; meanwhile later starts of this session are told that it waits, since what they
// hand over could not be run if the wait fails. It refuses the start when another session holds the folder,
// when the lock cannot be made, or when the one before never ends: the reason goes to the standard error, the
// log and an alert, and the channel answers every later start of this session with it until the alert is
// closed.
class InstanceStart : public QObject
{
    Q_OBJECT
public:
    // How long a wait goes unsaid.
    static constexpr int kQuietWaitMs = 1000;

    // showsWindows: whether anybody sees a window (not offscreen).
    InstanceStart(InstanceLock& lock, InstanceChannel& channel, bool showsWindows);

    // True once the lock is held.
    bool acquire(int timeoutMs = InstanceLock::kWaitTimeoutMs);
    // After acquire() failed: tells why, and runs until the alert is closed (returns at once without
    // windows). The process's exit status.
    int refuse();
    // The user-visible reason acquire() failed ("" when the user gave up waiting).
    QString refusal() const;
    // Says why a start ends without running: on the standard error, in the log and, where windows are
    // seen, in an alert it waits for. The exit status.
    static int tell(const QString& message, bool showsWindows);

private:
    InstanceLock::State wait(int timeoutMs, QString* problem);

    InstanceLock& m_lock;
    InstanceChannel& m_channel;
    bool m_showsWindows = false;
    InstanceLock::State m_state = InstanceLock::State::Unlocked;
    QString m_problem;
    bool m_gaveUp = false;
};

} // namespace tavrel

#pragma once

#include <QString>
#include <sys/types.h>

namespace tavrel::test {

// A process of its own holding the lock (flock) of a file or folder, as a Tavrel that writes it does,
// until it is killed. Killed, it stays a zombie (dead, its locks let go, its number still taken) until
// it is reaped: as a program killed a moment ago whose parent has not reaped it yet. The process is
// forked from this one and does nothing but lock and wait. Killed and reaped when this goes.
class LockHoldingProcess
{
public:
    explicit LockHoldingProcess(const QString& path);
    ~LockHoldingProcess();
    LockHoldingProcess(const LockHoldingProcess&) = delete;
    LockHoldingProcess& operator=(const LockHoldingProcess&) = delete;

    // Whether it started and holds the lock (until it is killed).
    bool isHolding() const { return m_holding; }
    pid_t pid() const { return m_pid; }
    // Kills it (SIGKILL) and waits until it is dead and not reaped; false when it never became so.
    bool killLeavingZombie();
    void reap();

    // Whether the process is dead and not yet reaped, as /proc says.
    static bool isZombie(pid_t pid);

private:
    pid_t m_pid = -1;
    bool m_holding = false;
};

} // namespace tavrel::test

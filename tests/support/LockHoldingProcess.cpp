/*
 * Forks a child that opens the path, takes an exclusive flock on it, reports one byte over a pipe
 * and then pauses until it is killed. The parent counts the child as holding only once that byte
 * arrives. killLeavingZombie kills the child without reaping it and polls /proc until it shows as
 * a zombie; reap collects it, and the destructor does both. m_pid is -1 when there is no child or
 * once it has been reaped.
 */
#include "support/LockHoldingProcess.h"

#include "support/WaitUntil.h"

#include <QFile>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tavrel::test {

LockHoldingProcess::LockHoldingProcess(const QString& path)
{
    // Everything the child needs is ready before the fork: after it, only what a signal handler may
    // call (the parent has other threads).
    const QByteArray encoded = QFile::encodeName(path);
    int ready[2];
    // If the pipe cannot be made, no child is forked and the object stays without a pid and not
    // holding.
    if (::pipe2(ready, O_CLOEXEC) != 0)
        return;
    m_pid = ::fork();
    if (m_pid == 0) {
        ::close(ready[0]);
        const int descriptor = ::open(encoded.constData(), O_RDONLY | O_NONBLOCK);
        // LOCK_EX without LOCK_NB waits while another process holds the lock, and the parent's
        // read below waits with it.
        if (descriptor < 0 || ::flock(descriptor, LOCK_EX) != 0)
            ::_exit(1);
        const char held = 'h';
        if (::write(ready[1], &held, 1) != 1)
            ::_exit(1);
        // The child stays alive with the lock held until a signal ends it.
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char held = 0;
    // The parent closed its write end just before, so a child that exits before writing makes read
    // return 0 and holding false instead of waiting forever. A failed fork skips the read
    // altogether.
    m_holding = m_pid > 0 && ::read(ready[0], &held, 1) == 1 && held == 'h';
    ::close(ready[0]);
}

LockHoldingProcess::~LockHoldingProcess()
{
    if (m_pid > 0)
        ::kill(m_pid, SIGKILL);
    reap();
}

bool LockHoldingProcess::killLeavingZombie()
{
    // False when there is no child or the kill fails; holding is cleared only once the kill has
    // been sent.
    if (m_pid <= 0 || ::kill(m_pid, SIGKILL) != 0)
        return false;
    m_holding = false;
    const pid_t pid = m_pid;
    // The child is not reaped here, so m_pid stays set for the later reap.
    return waitUntil([pid] { return isZombie(pid); }, 10000);
}

void LockHoldingProcess::reap()
{
    if (m_pid <= 0)
        return;
    int status = 0;
    // Retries only when interrupted by a signal; any other error also ends the wait, and the pid
    // is cleared either way.
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_pid = -1;
    m_holding = false;
}

bool LockHoldingProcess::isZombie(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    // "pid (name) S ...": the state follows the name's closing parenthesis.
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    // Searching from the last parenthesis copes with a name that itself holds ')': "42 (a) b) Z 1"
    // leaves " Z 1", which reads as a zombie.
    return close >= 0 && line.mid(close + 1).trimmed().startsWith('Z');
}

} // namespace tavrel::test

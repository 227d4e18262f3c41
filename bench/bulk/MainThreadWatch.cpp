/*
 * Times the gaps between a 5 ms precise timer's ticks to find how long the main thread stays away
 * from its event loop, and reads thread CPU time and process memory from /proc. Construction
 * starts the timer.
 */
#include "MainThreadWatch.h"

#include <QFile>
#include <unistd.h>

namespace tavrel::bench {

MainThreadWatch::MainThreadWatch(QObject* parent) : QObject(parent)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(kIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &MainThreadWatch::tick);
    m_clock.start();
    m_timer.start();
}

void MainThreadWatch::restart()
{
    // Restarting from now, not zero, keeps earlier time out of the next stretch.
    m_lastNs = m_clock.nsecsElapsed();
    m_longestNs = 0;
    m_overLimit = 0;
}

void MainThreadWatch::tick()
{
    const qint64 now = m_clock.nsecsElapsed();
    const qint64 stretch = now - m_lastNs;
    m_lastNs = now;
    m_longestNs = std::max(m_longestNs, stretch);
    // A 130 ms gap adds one; the limit is 100 ms in nanoseconds.
    m_overLimit += stretch > kStretchMs * 1000000 ? 1 : 0;
    if (++m_ticks % 10 == 0 && m_chore) {
        m_chore();
        // The chore's own time is the bench's, not the program's.
        m_lastNs = m_clock.nsecsElapsed();
    }
}

qint64 MainThreadWatch::mainThreadCpuMs()
{
    QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(::getpid()));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // Fields follow the last ')', so a thread name with spaces cannot shift them; indexes 11 and
    // 12 are utime and stime.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    const long ticks = ::sysconf(_SC_CLK_TCK);
    // Clock ticks to ms: 300 ticks at 100 per second give 3000.
    return (fields.at(11).toLongLong() + fields.at(12).toLongLong()) * 1000 / (ticks > 0 ? ticks : 100);
}

namespace {
double statusMb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}
} // namespace

double Memory::peakMb()
{
    return statusMb("VmHWM:");
}

double Memory::residentMb()
{
    return statusMb("VmRSS:");
}

bool Memory::resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

} // namespace tavrel::bench

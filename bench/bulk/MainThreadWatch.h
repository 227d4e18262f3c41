#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>

namespace tavrel::bench {

// How long the main thread stays away from its event loop: a precise timer of a few milliseconds on
// the main thread, whose every late tick is a stretch spent elsewhere (a handler, a slot, a burst of
// posted events). Nested loops (a menu, a modal window) run it too. Every tenth tick it calls the
// chore it was given (answering alerts, reading the banner), so that a chore never runs unseen.
class MainThreadWatch : public QObject
{
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 5;
    static constexpr qint64 kStretchMs = 100;

    explicit MainThreadWatch(QObject* parent = nullptr);

    void setChore(std::function<void()> chore) { m_chore = std::move(chore); }
    // Starts counting anew.
    void restart();
    // Counts the time since the last tick as one stretch now (the time of a call made by the caller,
    // which the next tick would count as well).
    void tickNow() { tick(); }

    qint64 longestMs() const { return m_longestNs / 1000000; }
    double longestMsExact() const { return double(m_longestNs) / 1e6; }
    int stretchesOverLimit() const { return m_overLimit; }
    // The main thread's own processor time in milliseconds (user and system), read from /proc.
    static qint64 mainThreadCpuMs();

private:
    void tick();

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastNs = 0;
    qint64 m_longestNs = 0;
    int m_overLimit = 0;
    int m_ticks = 0;
    std::function<void()> m_chore;
};

// The process's memory in MB as /proc/self/status says it: the peak resident set (VmHWM) and the
// resident set now (VmRSS); -1 when unreadable. resetPeak() starts the peak anew where the kernel
// allows it (/proc/self/clear_refs "5"); false where it does not.
struct Memory
{
    static double peakMb();
    static double residentMb();
    static bool resetPeak();
};

} // namespace tavrel::bench

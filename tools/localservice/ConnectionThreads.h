#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <httplib.h>
#include <mutex>
#include <thread>
#include <vector>

namespace tavrel::localservice {

// The server's threads: each accepted connection is read on a thread of its own, started when none is
// free, up to a bound; past it at most `mostWaiting` connections wait for one to end, and any more are
// turned away at once (their work runs on the accepting thread with turningAway() true: it answers
// without reading and closes). A connection holds its thread while it is open (a slow client, a
// kept-alive one, a request a fault holds), so a fixed handful of threads would leave everyone else
// waiting behind a few slow clients, and a queue without bound would make everyone wait longer the more
// there are.
class ConnectionThreads : public httplib::TaskQueue
{
public:
    // `waitingForThread` counts, as it changes, the connections that wait for a thread.
    ConnectionThreads(size_t most, size_t mostWaiting, std::atomic<size_t>& waitingForThread);
    ~ConnectionThreads() override;
    ConnectionThreads(const ConnectionThreads&) = delete;
    ConnectionThreads& operator=(const ConnectionThreads&) = delete;

    void enqueue(std::function<void()> work) override;
    // Runs what waits, then ends every thread.
    void shutdown() override;

    // Whether the work this thread runs is a connection turned away.
    static bool turningAway();

private:
    void run();
    void countWaiting(); // with the mutex held

    const size_t m_most;
    const size_t m_mostWaiting;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_waiting;
    std::vector<std::thread> m_threads;
    std::atomic<size_t>& m_waitingForThread;
    size_t m_idle = 0;
    bool m_ending = false;
};

} // namespace tavrel::localservice

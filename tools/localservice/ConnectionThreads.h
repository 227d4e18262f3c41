#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <httplib.h>
#include <mutex>
#include <thread>
#include <vector>

namespace tavrel::localservice {

// The server's threads: each accepted connection is read on a thread of its own, started when none is
// free, up to a bound; past it connections wait for one to end. A connection holds its thread while it is
// open (a slow client, a kept-alive one, a request a fault holds), so a fixed handful of threads would
// leave everyone else waiting behind a few slow clients.
class ConnectionThreads : public httplib::TaskQueue
{
public:
    explicit ConnectionThreads(size_t most);
    ~ConnectionThreads() override;
    ConnectionThreads(const ConnectionThreads&) = delete;
    ConnectionThreads& operator=(const ConnectionThreads&) = delete;

    void enqueue(std::function<void()> work) override;
    // Runs what waits, then ends every thread.
    void shutdown() override;

private:
    void run();

    const size_t m_most;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_waiting;
    std::vector<std::thread> m_threads;
    size_t m_idle = 0;
    bool m_ending = false;
};

} // namespace tavrel::localservice

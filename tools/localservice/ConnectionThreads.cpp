/*
 * Runs each queued connection's work on a thread pool that grows up to a bound, with a cap on how
 * much work may wait. Work past both caps runs at once on the enqueuing thread with a thread-local
 * flag set. m_idle counts threads that are free or started but not yet running, and the shared
 * waiting count is refreshed under the mutex on every change.
 */
#include "ConnectionThreads.h"

namespace tavrel::localservice {

namespace {
// Thread-local, so only the thread running turned-away work sees it set.
thread_local bool t_turningAway = false;
} // namespace

ConnectionThreads::ConnectionThreads(size_t most, size_t mostWaiting, std::atomic<size_t>& waitingForThread)
    : m_most(most), m_mostWaiting(mostWaiting), m_waitingForThread(waitingForThread)
{}

ConnectionThreads::~ConnectionThreads()
{
    shutdown();
}

void ConnectionThreads::enqueue(std::function<void()> work)
{
    bool taken = false;
    {
        std::lock_guard lock(m_mutex);
        // Threads idle or yet to start take what waits first; past them only so many may wait.
        taken = m_waiting.size() < m_idle + (m_most - m_threads.size()) + m_mostWaiting;
        if (taken) {
            m_waiting.push_back(std::move(work));
            // A thread starts only when waiting work outnumbers idle threads, and it counts as
            // idle from the start.
            if (m_idle < m_waiting.size() && m_threads.size() < m_most) {
                ++m_idle;
                m_threads.emplace_back([this] { run(); });
            }
            countWaiting();
        }
    }
    if (taken) {
        m_wake.notify_one();
        return;
    }
    t_turningAway = true;
    work();
    t_turningAway = false;
}

bool ConnectionThreads::turningAway()
{
    return t_turningAway;
}

void ConnectionThreads::countWaiting()
{
    // Work that an idle thread will take does not count as waiting.
    m_waitingForThread = m_waiting.size() > m_idle ? m_waiting.size() - m_idle : 0;
}

void ConnectionThreads::shutdown()
{
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(m_mutex);
        m_ending = true;
        threads.swap(m_threads);
    }
    m_wake.notify_all();
    for (std::thread& thread : threads)
        thread.join();
}

void ConnectionThreads::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        // After shutdown threads still drain the queue, and each ends only once it is empty.
        m_wake.wait(lock, [this] { return m_ending || !m_waiting.empty(); });
        if (m_waiting.empty())
            return; // ending, with nothing left to run
        std::function<void()> work = std::move(m_waiting.front());
        m_waiting.pop_front();
        --m_idle;
        countWaiting();
        lock.unlock();
        work();
        work = nullptr; // what it holds goes before the thread counts as free
        lock.lock();
        ++m_idle;
        countWaiting();
    }
}

} // namespace tavrel::localservice

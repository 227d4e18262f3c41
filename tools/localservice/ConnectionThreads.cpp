#include "ConnectionThreads.h"

namespace tavrel::localservice {

ConnectionThreads::ConnectionThreads(size_t most) : m_most(most) {}

ConnectionThreads::~ConnectionThreads()
{
    shutdown();
}

void ConnectionThreads::enqueue(std::function<void()> work)
{
    {
        std::lock_guard lock(m_mutex);
        m_waiting.push_back(std::move(work));
        if (m_idle < m_waiting.size() && m_threads.size() < m_most) {
            ++m_idle;
            m_threads.emplace_back([this] { run(); });
        }
    }
    m_wake.notify_one();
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
        m_wake.wait(lock, [this] { return m_ending || !m_waiting.empty(); });
        if (m_waiting.empty())
            return; // ending, with nothing left to run
        std::function<void()> work = std::move(m_waiting.front());
        m_waiting.pop_front();
        --m_idle;
        lock.unlock();
        work();
        work = nullptr; // what it holds goes before the thread counts as free
        lock.lock();
        ++m_idle;
    }
}

} // namespace tavrel::localservice

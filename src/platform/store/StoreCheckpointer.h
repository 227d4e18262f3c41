#pragma once

#include "platform/runtime/Timing.h"

#include <QString>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace tavrel {

// Keeps a store's write-ahead log small while nobody writes. Saves let the log grow large (a
// synchronisation would otherwise copy the same pages back again and again), and whatever the log
// still holds is copied into the store when its last connection closes, which made quitting slow.
// Once the store has had no write for kIdleDelay, this copies the log into the store on a thread of
// its own with a connection of its own, never waiting for the store's readers or writers, and empties
// the log file. A reader still on an older snapshot, or a writer meanwhile, only defers it.
class StoreCheckpointer
{
public:
    static constexpr Timing kIdleDelay{"storeCheckpointDelay", 2000};
    // A log file up to this size is left as it is once copied: it is reused from its start.
    static constexpr qint64 kSmallLogBytes = 1 << 20;

    explicit StoreCheckpointer(const QString& path);
    // Waits for a checkpoint in progress.
    ~StoreCheckpointer();
    StoreCheckpointer(const StoreCheckpointer&) = delete;
    StoreCheckpointer& operator=(const StoreCheckpointer&) = delete;

    // A save committed: the log is checkpointed once the store has been quiet for kIdleDelay.
    void storeDidWrite();

private:
    enum class Outcome { Done, Deferred, Failed };
    void run();
    Outcome checkpoint() const;

    const QString m_path;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_thread;
    bool m_due = false;
    bool m_stopping = false;
    std::chrono::steady_clock::time_point m_lastWrite;
};

} // namespace tavrel

#include "platform/store/StoreCheckpointer.h"

#include "platform/store/SqliteConnection.h"

#include <QFileInfo>
#include <sqlite3.h>

namespace tavrel {

StoreCheckpointer::StoreCheckpointer(const QString& path) : m_path(path) {}

StoreCheckpointer::~StoreCheckpointer()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void StoreCheckpointer::storeDidWrite()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return;
        m_due = true;
        m_lastWrite = std::chrono::steady_clock::now();
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
    }
    m_wake.notify_all();
}

void StoreCheckpointer::run()
{
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        if (!m_due) {
            m_wake.wait(lock);
            continue;
        }
        // Every write moves the moment on: a synchronisation saving page after page is left alone.
        const auto quietFrom = m_lastWrite + kIdleDelay.duration();
        if (std::chrono::steady_clock::now() < quietFrom) {
            m_wake.wait_until(lock, quietFrom);
            continue;
        }
        m_due = false;
        lock.unlock();
        const Outcome outcome = checkpoint();
        lock.lock();
        if (outcome == Outcome::Deferred && !m_due) {
            m_due = true;
            m_lastWrite = std::chrono::steady_clock::now();
        }
    }
}

StoreCheckpointer::Outcome StoreCheckpointer::checkpoint() const
{
    try {
        SqliteConnection db(m_path, false);
        // Nobody waits for this: a reader or writer in the way defers it to the next quiet moment.
        sqlite3_busy_timeout(db.handle(), 0);
        // Reading the journal mode opens the store, and its log with it.
        auto& mode = db.prepare(QStringLiteral("PRAGMA journal_mode"));
        const bool logged =
            mode.step() && mode.text(0).compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0;
        mode.reset();
        if (!logged)
            return Outcome::Done;
        int logFrames = 0;
        int copiedFrames = 0;
        // Copies what no reader still needs, alongside readers and writers.
        int rc = sqlite3_wal_checkpoint_v2(db.handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames,
                                           &copiedFrames);
        if (rc == SQLITE_BUSY || (rc == SQLITE_OK && copiedFrames < logFrames))
            return Outcome::Deferred;
        if (rc != SQLITE_OK)
            return Outcome::Failed;
        if (QFileInfo(m_path + QStringLiteral("-wal")).size() <= kSmallLogBytes)
            return Outcome::Done;
        // Everything is copied: empty the file, which takes a moment with the writers held off.
        rc = sqlite3_wal_checkpoint_v2(db.handle(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, &logFrames,
                                       &copiedFrames);
        if (rc == SQLITE_BUSY)
            return Outcome::Deferred;
        return rc == SQLITE_OK ? Outcome::Done : Outcome::Failed;
    } catch (const SqliteConnection::Failure& failure) {
        if (failure.code == SQLITE_BUSY)
            return Outcome::Deferred;
        // The store went or cannot be opened now; closing it checkpoints what is left.
        return Outcome::Failed;
    }
}

} // namespace tavrel

#pragma once

#include <QByteArray>
#include <QString>

namespace tavrel {

// One Tavrel on a data folder for the whole life of the process, from before its store opens until it
// has saved and ends. The lock file lives in the data folder itself, not beside the instance channel's
// socket: two sessions of one user (another runtime folder, a sandbox, a remote login) have channels of
// their own but write the same stores. A restart closes the channel and starts the new process before
// the old one has gone, so the new one waits for the old one; so does a start that comes while the
// Tavrel of its own session is still saving. A holder of another session is not waited for: the start
// is refused.
//
// The lock is an advisory lock on the open file, which the kernel lets go when the holder ends however
// it ends: a file that nobody has locked is left over and is taken over at once, whatever it holds and
// whoever made it. The holder notes in the same file who it is and where its instance channel listens,
// once it holds the lock; a holder not (yet) noted is unknown, and an unknown holder is of another
// session (one of this session is reached through the channel before it locks).
class InstanceLock
{
public:
    // How long a start waits for the instance before it to end.
    static constexpr int kWaitTimeoutMs = 60000;

    enum class State {
        Unlocked,
        Locked,
        // The Tavrel of this session holds it and is closing down: worth waiting for.
        HeldHere,
        // A Tavrel of another session, or a holder that is unknown, holds it.
        HeldElsewhere,
        // The lock cannot be made at all (a folder that cannot be written, a full disk).
        Failed,
    };

    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // The lock file, in the data folder.
    static QString fileName();

    // Takes the lock, waiting up to timeoutMs for a holder of this session to end; the reason in error
    // otherwise.
    bool lock(int timeoutMs = kWaitTimeoutMs, QString* error = nullptr);
    // One attempt that never waits: Locked, or why not (the reason in error).
    State tryLock(QString* error = nullptr);
    bool isLocked() const { return m_fd >= 0; }
    // What the last attempt found.
    State state() const { return m_state; }
    // Whether the last lock() failed because a Tavrel of another session holds the data folder.
    bool heldElsewhere() const { return m_state == State::HeldElsewhere; }
    void unlock();

private:
    int m_fd = -1;
    QByteArray m_path;
    State m_state = State::Unlocked;
};

} // namespace tavrel

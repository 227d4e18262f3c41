#pragma once

#include <QLockFile>
#include <QString>

namespace tavrel {

// One Tavrel on a data folder for the whole life of the process, from before its store opens until it
// has saved and ends. The lock file lives in the data folder itself, not beside the instance channel's
// socket: two sessions of one user (another runtime folder, a sandbox, a remote login) have channels of
// their own but write the same stores. A restart closes the channel and starts the new process before
// the old one has gone, so the new one waits here for the old one; so does a start that comes while
// the Tavrel of its own session is still saving. A holder of another session is not waited for: the
// start is refused (heldElsewhere). A process that died leaves a lock that the next one takes over.
class InstanceLock
{
public:
    // How long a start waits for the instance before it to end.
    static constexpr int kWaitTimeoutMs = 60000;

    InstanceLock();
    ~InstanceLock();

    // The lock file, in the data folder.
    static QString fileName();

    // Takes the lock, waiting up to timeoutMs for a holder of this session to end; the reason in error
    // otherwise.
    bool lock(int timeoutMs = kWaitTimeoutMs, QString* error = nullptr);
    bool isLocked() const;
    // Whether the last lock() failed because a Tavrel of another session holds the data folder.
    bool heldElsewhere() const { return m_heldElsewhere; }
    void unlock();

private:
    // Where the holder's instance channel listens ("" when unknown).
    static QString holderChannel();

    QLockFile m_lock;
    bool m_heldElsewhere = false;
};

} // namespace tavrel

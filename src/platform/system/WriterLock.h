#pragma once

#include <QString>

namespace tavrel {

// Whether the process that made a file or folder still works on it, told by a lock the maker holds on
// it (flock) for as long as it does: the kernel lets go of it when the process ends, however it ends.
// A process number cannot tell that: a killed process stays "alive" for kill(pid, 0) until its parent
// reaps it, and its number may be another process's since. Descriptors are never inherited by the
// programs a process starts. Linux; any thread.
//
// Some file systems take no locks (flock fails with ENOLCK or EOPNOTSUPP on some network and FUSE
// mounts): there the maker goes on unlocked, and no later start can lock, and so remove, what it left.
class WriterLock
{
public:
    // Opens and locks the file or folder just made at the path (never through a link). -1 when it
    // could not be opened, is locked by another process, or no longer lies at the path (a later start
    // took it for a leftover meanwhile, found it empty and removed it): the caller removes what it made
    // and makes another. Where the file system takes no lock, the descriptor is answered open but
    // unlocked (logged once per folder): the caller works on, and what it leaves after a kill stays.
    // `error`, when given, takes the system's error number of a failure.
    static int hold(const QString& path, int* error = nullptr);
    // Locks the file or folder at the path when nobody holds it (its maker ended): answers the
    // descriptor, which the caller keeps while it removes the leftover, then hands to release().
    // -1 when its maker still holds it, it cannot be opened (never through a link), or the file system
    // takes no lock (whether its maker still runs cannot be told).
    static int takeAbandoned(const QString& path);
    // Lets go of a lock of hold() or takeAbandoned(); nothing for -1.
    static void release(int descriptor);
    // Whether the file or folder locked by the descriptor is gone (its last name removed).
    static bool isRemoved(int descriptor);

    // For tests: every lock asked for fails with this system error number (ENOLCK, as a file system
    // that takes no locks answers; EWOULDBLOCK, as when another process holds it), 0 for none.
    static void setLockFailureForTesting(int error);
};

} // namespace tavrel

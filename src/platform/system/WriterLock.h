#pragma once

#include <QString>

namespace tavrel {

// Whether the process that made a file or folder still works on it, told by a lock the maker holds on
// it (flock) for as long as it does: the kernel lets go of it when the process ends, however it ends.
// A process number cannot tell that: a killed process stays "alive" for kill(pid, 0) until its parent
// reaps it, and its number may be another process's since. Descriptors are never inherited by the
// programs a process starts. Linux; any thread.
class WriterLock
{
public:
    // Opens and locks the file or folder just made at the path (never through a link). -1 when it
    // could not be opened or locked, or no longer lies at the path (a later start took it for a
    // leftover meanwhile, found it empty and removed it): the caller makes another.
    static int hold(const QString& path);
    // Locks the file or folder at the path when nobody holds it (its maker ended): answers the
    // descriptor, which the caller keeps while it removes the leftover, then hands to release().
    // -1 when its maker still holds it, or it cannot be opened (never through a link).
    static int takeAbandoned(const QString& path);
    // Lets go of a lock of hold() or takeAbandoned(); nothing for -1.
    static void release(int descriptor);
    // Whether the file or folder locked by the descriptor is gone (its last name removed).
    static bool isRemoved(int descriptor);
};

} // namespace tavrel

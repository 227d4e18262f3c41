#include "platform/system/WriterLock.h"

#include "platform/system/TQLog.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrel {

namespace {

std::atomic<int> g_lockFailure{0};

int openAt(const QString& path)
{
    // O_NONBLOCK: a named pipe put at the path would otherwise wait for a writer.
    return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
}

// Whether the file open at the descriptor is the one at the path now.
bool isStillAt(int descriptor, const QString& path)
{
    struct stat open;
    struct stat named;
    return ::fstat(descriptor, &open) == 0 && ::lstat(QFile::encodeName(path).constData(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

// 0 when locked, else the system's error number.
int lockExclusively(int descriptor)
{
    if (const int failure = g_lockFailure.load())
        return failure;
    int locked;
    do
        locked = ::flock(descriptor, LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    return locked == 0 ? 0 : errno;
}

// Held by another process: anything else says that no lock can be taken here.
bool isHeldElsewhere(int error)
{
    return error == EWOULDBLOCK || error == EAGAIN;
}

// Once per folder: its leftovers after a kill stay there for good.
void noteNoLocks(const QString& path, int error)
{
    static std::mutex mutex;
    static QSet<QString> told;
    const QString folder = QFileInfo(path).absolutePath();
    {
        std::lock_guard guard(mutex);
        if (told.contains(folder))
            return;
        told.insert(folder);
    }
    TQLog("E: WriterLock: %@ takes no locks (%@): what a killed run leaves there is not removed by a later "
          "start",
          folder, QString::fromLocal8Bit(std::strerror(error)));
}

int lockedAt(const QString& path, bool goOnUnlocked, int* error)
{
    const int descriptor = openAt(path);
    if (descriptor < 0) {
        if (error)
            *error = errno;
        return -1;
    }
    const int failure = lockExclusively(descriptor);
    const bool unlockable = failure != 0 && !isHeldElsewhere(failure);
    if (unlockable && goOnUnlocked)
        noteNoLocks(path, failure);
    // Locked once it was opened: another process may have removed it, or put something else there.
    const bool kept = failure == 0 || (unlockable && goOnUnlocked);
    if (!kept || !isStillAt(descriptor, path)) {
        ::close(descriptor);
        if (error)
            *error = kept ? ENOENT : failure;
        return -1;
    }
    return descriptor;
}

} // namespace

int WriterLock::hold(const QString& path, int* error)
{
    return lockedAt(path, true, error);
}

int WriterLock::takeAbandoned(const QString& path)
{
    return lockedAt(path, false, nullptr);
}

void WriterLock::release(int descriptor)
{
    if (descriptor >= 0)
        ::close(descriptor);
}

bool WriterLock::isRemoved(int descriptor)
{
    struct stat info;
    return descriptor >= 0 && ::fstat(descriptor, &info) == 0 && info.st_nlink == 0;
}

void WriterLock::setLockFailureForTesting(int error)
{
    g_lockFailure.store(error);
}

} // namespace tavrel

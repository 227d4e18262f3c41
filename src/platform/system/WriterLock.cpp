#include "platform/system/WriterLock.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrel {

namespace {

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

int lockedAt(const QString& path)
{
    const int descriptor = openAt(path);
    if (descriptor < 0)
        return -1;
    int locked;
    do
        locked = ::flock(descriptor, LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    // Locked once it was opened: another process may have removed it, or put something else there.
    if (locked != 0 || !isStillAt(descriptor, path)) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

} // namespace

int WriterLock::hold(const QString& path)
{
    return lockedAt(path);
}

int WriterLock::takeAbandoned(const QString& path)
{
    return lockedAt(path);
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

} // namespace tavrel

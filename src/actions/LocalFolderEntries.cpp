/*
 * Lists a folder's direct entries through the POSIX directory calls and sorts each entry into a
 * kind with fstatat, relative to the open directory. It looks first at the entry itself without
 * following links, and then, for a link only, at its target. kindOfPath() works on a dropped path
 * the other way round: it follows links first and asks lstat only when that fails.
 */
#include "actions/LocalFolderEntries.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace tavrel {

namespace {

// Neither a file nor a folder: a named pipe, a socket, a device.
bool isSpecial(mode_t mode)
{
    // Links count as neither a file nor a folder, so kindOfPath() and the second look in kindOf()
    // reach them through their target.
    return !S_ISREG(mode) && !S_ISDIR(mode) && !S_ISLNK(mode);
}

LocalFolderEntries::Kind kindOf(int folder, const char* name)
{
    struct stat own;
    // Not even its kind can be known: it is read as a file, and fails as one.
    if (::fstatat(folder, name, &own, AT_SYMLINK_NOFOLLOW) != 0)
        return LocalFolderEntries::Kind::File;
    if (S_ISDIR(own.st_mode))
        return LocalFolderEntries::Kind::Folder;
    if (isSpecial(own.st_mode))
        return LocalFolderEntries::Kind::Special;
    if (!S_ISLNK(own.st_mode))
        return LocalFolderEntries::Kind::File;
    struct stat target;
    // Following the link fails when it points nowhere, loops, or its target is closed to the user.
    if (::fstatat(folder, name, &target, 0) != 0)
        return LocalFolderEntries::Kind::BrokenLink;
    if (S_ISDIR(target.st_mode))
        return LocalFolderEntries::Kind::LinkToFolder;
    if (isSpecial(target.st_mode))
        return LocalFolderEntries::Kind::Special;
    return LocalFolderEntries::Kind::File;
}

} // namespace

bool LocalFolderEntries::list(const QString& folder, QList<Entry>* entries, int* error)
{
    // Cleared first, so a failure leaves the list empty, never partial.
    entries->clear();
    DIR* opened = ::opendir(QFile::encodeName(folder).constData());
    if (!opened) {
        *error = errno;
        return false;
    }
    const QDir dir(folder);
    QList<Entry> found;
    for (;;) {
        // readdir returns null both at the end and on an error. Only errno, cleared before each
        // call, tells the two apart.
        errno = 0;
        const dirent* entry = ::readdir(opened);
        if (!entry)
            break;
        const QString name = QFile::decodeName(entry->d_name);
        // ".", ".." and hidden entries alike.
        if (name.startsWith(QLatin1Char('.')))
            continue;
        found.append({name, dir.filePath(name), kindOf(::dirfd(opened), entry->d_name)});
    }
    // errno is read before closedir, which could change it.
    const int stopped = errno;
    ::closedir(opened);
    if (stopped != 0) {
        *error = stopped;
        return false;
    }
    // compare() is by UTF-16 code units and case-sensitive: "B" sorts before "a".
    std::sort(found.begin(), found.end(),
              [](const Entry& a, const Entry& b) { return a.name.compare(b.name) < 0; });
    *entries = found;
    return true;
}

LocalFolderEntries::Kind LocalFolderEntries::kindOfPath(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    struct stat own;
    struct stat target;
    // stat follows links. When it fails, lstat tells a link with an unreadable target from a
    // missing or unreadable path.
    if (::stat(encoded.constData(), &target) != 0) {
        const bool link = ::lstat(encoded.constData(), &own) == 0 && S_ISLNK(own.st_mode);
        return link ? Kind::BrokenLink : Kind::File;
    }
    if (S_ISDIR(target.st_mode))
        return Kind::Folder;
    return isSpecial(target.st_mode) ? Kind::Special : Kind::File;
}

} // namespace tavrel

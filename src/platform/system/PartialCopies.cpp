#include "platform/system/PartialCopies.h"

#include "platform/system/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrel {

namespace {

// The process number a note's name "<number>.XXXXXX" begins with; 0 for any other name.
qint64 processOfNote(const QString& name)
{
    const QStringList parts = name.split(QLatin1Char('.'));
    bool isNumber = false;
    const qint64 pid = parts.size() == 2 ? parts.at(0).toLongLong(&isNumber) : 0;
    return isNumber && pid > 0 ? pid : 0;
}

// Removes the file or folder (a folder whole, links in it removed, never followed) when it is this
// user's; answers whether something went.
bool removeOwnCopy(const QString& path)
{
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || info.st_uid != ::getuid())
        return false;
    if (S_ISDIR(info.st_mode))
        return QDir(path).removeRecursively();
    return S_ISREG(info.st_mode) && QFile::remove(path);
}

} // namespace

PartialCopies::Note::~Note()
{
    if (!m_note.isEmpty())
        QFile::remove(m_note);
}

bool PartialCopies::Note::take(const QString& path)
{
    const QString folder = notesFolder();
    if (!QDir().mkpath(folder))
        return false;
    // The process in the name tells a later start whether the copy may still be written.
    QTemporaryFile note(folder + QLatin1Char('/') + QString::number(::getpid()) + QStringLiteral(".XXXXXX"));
    if (!note.open())
        return false;
    const QByteArray written = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    if (note.write(written) != written.size() || !note.flush())
        return false;
    note.setAutoRemove(false);
    m_note = note.fileName();
    return true;
}

int PartialCopies::removeLeftovers()
{
    const QDir folder(notesFolder());
    int removed = 0;
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden)) {
        const qint64 pid = processOfNote(name);
        if (pid <= 0 || pid == ::getpid())
            continue;
        // A process of that number, whoever's, may still be writing it.
        if (::kill(pid_t(pid), 0) == 0 || errno == EPERM)
            continue;
        QFile note(folder.filePath(name));
        // A note the process had no time to fill names nothing.
        const QString copy = note.open(QIODevice::ReadOnly) ? QFile::decodeName(note.readAll()) : QString();
        note.close();
        if (!copy.isEmpty() && QFileInfo(copy).isAbsolute() && removeOwnCopy(copy))
            ++removed;
        note.remove();
    }
    return removed;
}

QString PartialCopies::notesFolder()
{
    return Paths::stateHome() + QStringLiteral("/Tavrel/PartialCopies");
}

} // namespace tavrel

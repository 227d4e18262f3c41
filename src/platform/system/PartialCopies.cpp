#include "platform/system/PartialCopies.h"

#include "platform/system/Paths.h"
#include "platform/system/WriterLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrel {

namespace {

// A path, as a note holds it.
constexpr qint64 kMaximumNoteSize = 64 * 1024;

// A note's name: "<the writer's process number>.XXXXXX".
bool isNoteName(const QString& name)
{
    const QStringList parts = name.split(QLatin1Char('.'));
    bool isNumber = false;
    return parts.size() == 2 && parts.at(0).toLongLong(&isNumber) > 0 && isNumber;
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
    // The note goes before its lock: never a note of this process that another start could take.
    if (!m_note.isEmpty())
        QFile::remove(m_note);
    WriterLock::release(m_lock);
}

bool PartialCopies::Note::take(const QString& path)
{
    const QString folder = notesFolder();
    if (!QDir().mkpath(folder))
        return false;
    const QByteArray written = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    // A later start that looks between the note's making and its locking finds it empty, unlocked, and
    // removes it: another is made. Where no lock can be taken the note is kept unlocked (WriterLock).
    for (int attempt = 0; attempt < 8; ++attempt) {
        QByteArray name = QFile::encodeName(folder + QLatin1Char('/') + QString::number(::getpid()) +
                                            QStringLiteral(".XXXXXX"));
        const int made = ::mkostemp(name.data(), O_CLOEXEC);
        if (made < 0)
            return false;
        ::close(made);
        const QString note = QFile::decodeName(name);
        const int lock = WriterLock::hold(note);
        if (lock < 0) {
            // Nothing of a failed try stays behind.
            ::unlink(name.constData());
            continue;
        }
        QFile file(note);
        if (!file.open(QIODevice::WriteOnly) || file.write(written) != written.size() || !file.flush()) {
            QFile::remove(note);
            WriterLock::release(lock);
            return false;
        }
        m_note = note;
        m_lock = lock;
        return true;
    }
    return false;
}

int PartialCopies::removeLeftovers()
{
    const QDir folder(notesFolder());
    int removed = 0;
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden)) {
        if (!isNoteName(name))
            continue;
        const QString path = folder.filePath(name);
        // Held: its writer still runs. Its number says nothing: a killed process keeps it until its
        // parent reaps it.
        const int lock = WriterLock::takeAbandoned(path);
        if (lock < 0)
            continue;
        QFile note(path);
        // A note the process had no time to fill names nothing.
        const QString copy =
            note.open(QIODevice::ReadOnly) ? QFile::decodeName(note.read(kMaximumNoteSize)) : QString();
        note.close();
        if (!copy.isEmpty() && QFileInfo(copy).isAbsolute() && removeOwnCopy(copy))
            ++removed;
        note.remove();
        WriterLock::release(lock);
    }
    return removed;
}

QString PartialCopies::notesFolder()
{
    return Paths::stateHome() + QStringLiteral("/Tavrel/PartialCopies");
}

} // namespace tavrel

#include "app/InstanceLock.h"

#include "app/InstanceChannel.h"
#include "platform/system/Paths.h"
#include "platform/system/TQLog.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QThread>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrel {

namespace {

// How often a waiting start looks again.
constexpr int kPollMs = 50;
// A note is a few short lines.
constexpr qsizetype kMaximumNoteSize = 4096;

QString reasonOfErrno(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Who holds the lock, as its note says.
struct Holder
{
    qint64 pid = 0;
    QString host;
    QString channel;

    bool isKnown() const { return pid > 0 && !channel.isEmpty(); }
    bool isAlive() const { return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM); }
};

// The note's lines: the process id, its name, the host, the machine and the boot (the lines a lock
// file of Qt's holds, so that an older Tavrel still reads it), then the instance channel.
QByteArray noteOfThisProcess()
{
    return QByteArray::number(QCoreApplication::applicationPid()) + '\n' +
           QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8() + '\n' +
           QSysInfo::machineHostName().toUtf8() + '\n' + QSysInfo::machineUniqueId() + '\n' +
           QSysInfo::bootUniqueId() + '\n' + InstanceChannel::serverName().toUtf8() + '\n';
}

Holder holderOfNote(int fd)
{
    QByteArray note(kMaximumNoteSize, Qt::Uninitialized);
    const ssize_t read = ::pread(fd, note.data(), note.size(), 0);
    note.truncate(qMax<ssize_t>(read, 0));
    const QList<QByteArray> lines = note.split('\n');
    Holder holder;
    if (lines.size() < 7) // six lines and what follows the last line's end
        return holder;
    bool number = false;
    holder.pid = lines.at(0).toLongLong(&number);
    if (!number)
        holder.pid = 0;
    holder.host = QString::fromUtf8(lines.at(2));
    holder.channel = QString::fromUtf8(lines.at(5));
    return holder;
}

// Whether the file open at fd is the one at path (a holder that ended removed it, and a new start may
// have made another).
bool isStillAt(int fd, const QByteArray& path)
{
    struct stat open;
    struct stat named;
    return ::fstat(fd, &open) == 0 && ::stat(path.constData(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

} // namespace

InstanceLock::~InstanceLock()
{
    unlock();
}

QString InstanceLock::fileName()
{
    // Beside the accounts archive: the folder of the stores is made by the first start itself, which
    // knows itself by its absence, and a reset moves it away.
    return Paths::accountsFolder() + QStringLiteral("/tavrel.running");
}

InstanceLock::State InstanceLock::tryLock(QString* error)
{
    if (isLocked())
        return m_state = State::Locked;
    const QString name = fileName();
    const QByteArray path = QFile::encodeName(name);
    const auto failed = [&](const QString& reason) {
        if (error)
            *error = reason;
        return m_state = State::Failed;
    };
    if (!QDir().mkpath(QFileInfo(name).path()))
        return failed(QStringLiteral("cannot make the folder %1").arg(QFileInfo(name).path()));
    // A few rounds at most: each one that loses a race with a holder that ended starts again.
    for (int round = 0; round < 8; ++round) {
        bool writable = true;
        int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        const int openError = errno;
        if (fd < 0 && errno == EACCES) {
            // Left by another user: whether somebody holds it tells a read-only look as well.
            writable = false;
            fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        }
        if (fd < 0)
            return failed(QStringLiteral("cannot open %1: %2").arg(name, reasonOfErrno(openError)));
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int lockError = errno;
            const Holder holder = holderOfNote(fd);
            ::close(fd);
            if (lockError != EWOULDBLOCK)
                return failed(QStringLiteral("cannot lock %1: %2").arg(name, reasonOfErrno(lockError)));
            // One listening where this start does is of this session, closing down (a restart, a
            // quit): it goes soon. Any other, or one not noted yet, runs on in a session this start
            // cannot reach.
            if (holder.isKnown() && holder.isAlive() && holder.channel == InstanceChannel::serverName())
                return m_state = State::HeldHere;
            if (holder.isKnown())
                TQLog("E: Start: the Tavrel of process %@ on %@ uses %@ from another session (%@)",
                      QString::number(holder.pid), holder.host, Paths::dataHome(), holder.channel);
            else
                TQLog("E: Start: an unknown holder has locked %@: taken for a Tavrel of another session",
                      name);
            if (error)
                *error = QStringLiteral("another Tavrel uses the data folder %1").arg(Paths::dataHome());
            return m_state = State::HeldElsewhere;
        }
        if (!isStillAt(fd, path)) {
            ::close(fd);
            continue;
        }
        if (!writable) {
            // Nobody holds it, and it cannot be noted in: make a file of our own instead.
            const bool removed = ::unlink(path.constData()) == 0;
            const int removeError = errno;
            ::close(fd);
            if (!removed)
                return failed(QStringLiteral("cannot replace %1: %2").arg(name, reasonOfErrno(removeError)));
            continue;
        }
        const QByteArray note = noteOfThisProcess();
        if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, note.constData(), note.size(), 0) != note.size()) {
            const int writeError = errno;
            ::unlink(path.constData());
            ::close(fd);
            return failed(QStringLiteral("cannot write %1: %2").arg(name, reasonOfErrno(writeError)));
        }
        m_fd = fd;
        m_path = path;
        // The note of an older Tavrel, beside the lock; the lock holds it now.
        QFile::remove(name + QStringLiteral(".channel"));
        return m_state = State::Locked;
    }
    return failed(QStringLiteral("cannot lock %1: it keeps being replaced").arg(name));
}

bool InstanceLock::lock(int timeoutMs, QString* error)
{
    const QDeadlineTimer deadline(timeoutMs);
    bool told = false;
    for (;;) {
        const State state = tryLock(error);
        if (state != State::HeldHere)
            return state == State::Locked;
        if (!told) {
            TQLog("Start: waiting for the Tavrel that runs on this store to end");
            told = true;
        }
        if (deadline.hasExpired()) {
            if (error)
                *error = QStringLiteral("another Tavrel still runs on this store");
            return false;
        }
        QThread::msleep(qMin<qint64>(kPollMs, qMax<qint64>(1, deadline.remainingTime())));
    }
}

void InstanceLock::unlock()
{
    if (m_fd < 0)
        return;
    // Removed while still held, so that a start that opened it meanwhile finds, once it has the lock,
    // that the file is no longer the one at the path.
    ::unlink(m_path.constData());
    ::close(m_fd);
    m_fd = -1;
    m_state = State::Unlocked;
}

} // namespace tavrel

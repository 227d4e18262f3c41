#include "app/InstanceLock.h"

#include "app/InstanceChannel.h"
#include "platform/system/Paths.h"
#include "platform/system/TQLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace tavrel {

namespace {

QString channelFileName()
{
    return InstanceLock::fileName() + QStringLiteral(".channel");
}

} // namespace

InstanceLock::InstanceLock() : m_lock(fileName())
{
    // Only a holder that is gone leaves a stale lock, however long a session runs.
    m_lock.setStaleLockTime(0);
}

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

QString InstanceLock::holderChannel()
{
    QFile file(channelFileName());
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.read(4096)).trimmed();
}

bool InstanceLock::lock(int timeoutMs, QString* error)
{
    m_heldElsewhere = false;
    if (m_lock.isLocked())
        return true;
    QDir().mkpath(QFileInfo(fileName()).path());
    if (!m_lock.tryLock(0)) {
        if (m_lock.error() == QLockFile::LockFailedError) {
            // The holder tells where its channel listens. One listening where this start does is of this
            // session, closing down (a restart, a quit): it goes soon. One elsewhere runs on in a session
            // this start cannot reach.
            const QString holder = holderChannel();
            if (!holder.isEmpty() && holder != InstanceChannel::serverName()) {
                qint64 pid = 0;
                QString host;
                m_lock.getLockInfo(&pid, &host, nullptr);
                TQLog("E: Start: the Tavrel of process %@ on %@ uses %@ from another session (%@)",
                      QString::number(pid), host, Paths::dataHome(), holder);
                m_heldElsewhere = true;
                if (error)
                    *error = QStringLiteral("another Tavrel uses the data folder %1").arg(Paths::dataHome());
                return false;
            }
            TQLog("Start: waiting for the Tavrel that runs on this store to end");
            if (m_lock.tryLock(timeoutMs))
                return true;
        }
        if (error)
            *error = m_lock.error() == QLockFile::LockFailedError
                         ? QStringLiteral("another Tavrel still runs on this store")
                         : QStringLiteral("cannot lock %1").arg(fileName());
        return false;
    }
    QSaveFile channel(channelFileName());
    if (!channel.open(QIODevice::WriteOnly) || channel.write(InstanceChannel::serverName().toUtf8()) < 0 ||
        !channel.commit())
        TQLog("E: Start: cannot note the instance channel in %@", channelFileName());
    return true;
}

bool InstanceLock::isLocked() const
{
    return m_lock.isLocked();
}

void InstanceLock::unlock()
{
    if (m_lock.isLocked())
        m_lock.unlock();
}

} // namespace tavrel

/*
 * Routes cache calls for a record to a manager made per call from the record's class, under one
 * recursive lock. It also wipes the session's cache folder on a pool thread.
 */
#include "model/TQCacheManager.h"

#include "model/Contact.h"
#include "model/ContactCacheManager.h"
#include "model/File.h"
#include "model/FileCacheManager.h"

#include <QDir>
#include <QThreadPool>

namespace tavrel {

std::unique_ptr<TQCacheManager> TQCacheManager::cacheManagerWithSession(QObject* session)
{
    if (!session)
        return nullptr;
    return std::make_unique<TQCacheManager>(session);
}

TQCacheManager::TQCacheManager(QObject* session) : m_session(session) {}

TQCacheManager::~TQCacheManager() = default;

void TQCacheManager::clean(std::function<void()> done)
{
    // The folder is worked out here, on the calling thread, and copied into the task, which
    // touches nothing of this object afterwards.
    const QUrl base = URLCacheBaseForSession(m_session);
    QThreadPool::globalInstance()->start(
        [folder = base.toLocalFile(), done = std::move(done)] {
            // Skipped when empty, because QDir with an empty path is the current directory.
            if (!folder.isEmpty())
                QDir(folder).removeRecursively();
            // Called even when no folder was found or the removal failed.
            if (done)
                done();
        },
        int(QThread::LowPriority));
}

QUrl TQCacheManager::URLCacheBaseForSession(const QObject* session)
{
    return CacheManagerAbstract::URLCacheBaseForSession(session);
}

std::unique_ptr<CacheManagerAbstract> TQCacheManager::managerForObject(const ManagedObject* object) const
{
    if (dynamic_cast<const File*>(object))
        return FileCacheManager::managerWithSession(m_session);
    if (dynamic_cast<const Contact*>(object))
        return ContactCacheManager::managerWithSession(m_session);
    return nullptr;
}

namespace {
const IGoogleObject* googleObject(const ManagedObject* object)
{
    // Null when the record is not an IGoogleObject. The calls below dereference it only after a
    // manager was found, so every File and Contact must also be one.
    return dynamic_cast<const IGoogleObject*>(object);
}
} // namespace

TQCacheFiles TQCacheManager::addData(const TQCacheFiles& files, const ManagedObject* object)
{
    std::lock_guard lock(m_mutex);
    // A new manager is made for each call, so no manager state carries over between calls.
    const auto manager = managerForObject(object);
    return manager ? manager->addData(files, *googleObject(object)) : TQCacheFiles();
}

void TQCacheManager::deleteObject(const ManagedObject* object)
{
    std::lock_guard lock(m_mutex);
    if (const auto manager = managerForObject(object))
        manager->deleteObject(*googleObject(object));
}

void TQCacheManager::deleteObject(const ManagedObject* object, const QString& type)
{
    std::lock_guard lock(m_mutex);
    if (const auto manager = managerForObject(object))
        manager->deleteObject(*googleObject(object), type);
}

QUrl TQCacheManager::searchObject(const ManagedObject* object, const QString& type) const
{
    // A search removes a leaf it finds empty: one an add on another thread has just made is not.
    std::lock_guard lock(m_mutex);
    const auto manager = managerForObject(object);
    return manager ? manager->searchObject(*googleObject(object), type) : QUrl();
}

TQCacheFiles TQCacheManager::searchObject(const ManagedObject* object) const
{
    // Searches take the same lock. Because it is recursive, a thread that already holds it is not
    // blocked.
    std::lock_guard lock(m_mutex);
    const auto manager = managerForObject(object);
    return manager ? manager->searchObject(*googleObject(object)) : TQCacheFiles();
}

} // namespace tavrel

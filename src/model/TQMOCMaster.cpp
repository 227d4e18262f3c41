/*
 * Ties the account's main-thread context to its session and its two helpers. Constructing it makes
 * the updater and the update scheduler, both owned here; start, stop and clean only forward to the
 * scheduler. Synchronisations are not run here: they are handed to the session reached through the
 * manager, with this context passed as the delegate. That delegate later receives each worker
 * context's save, merges it and saves.
 */
#include "model/TQMOCMaster.h"

#include "model/ISessionRequests.h"
#include "model/TQMOCManager.h"
#include "model/TQMOCMasterUpdateScheduler.h"
#include "model/TQMOCMasterUpdater.h"
#include "platform/runtime/FreedMemory.h"
#include "platform/system/TQLog.h"

#include <QThread>

namespace tavrel {

namespace {
// Holds the context's lock for exactly the lifetime of a scope, so an early exit from that scope
// still unlocks.
struct ContextLocker
{
    explicit ContextLocker(ManagedObjectContext* c) : context(c) { context->lock(); }
    ~ContextLocker() { context->unlock(); }
    ManagedObjectContext* context;
};
} // namespace

TQMOCMaster::TQMOCMaster(std::shared_ptr<PersistentStoreCoordinator> coordinator, TQMOCManager* mocManager,
                         QObject* parent)
    : ManagedObjectContext(std::move(coordinator), parent), m_mocManager(mocManager)
{
    m_updater = TQMOCMasterUpdater::mocMasterUpdaterWithMasterMOC(this);
    m_updateScheduler = TQMOCMasterUpdateScheduler::mocMasterUpdateSchedulerWithMasterMoc(this);
}

TQMOCMaster::~TQMOCMaster()
{
    // The scheduler is released in the destructor body, so its timer and online binding are gone
    // before the rest of the context is torn down.
    m_updateScheduler.reset();
}

void TQMOCMaster::save()
{
    // With nothing to write it returns without taking the lock or touching the store.
    if (!hasChanges())
        return;
    Error error;
    bool saved;
    {
        // The lock covers only the store write; the logging below runs unlocked.
        ContextLocker locker(this);
        saved = ManagedObjectContext::save(&error);
    }
    if (saved)
        return;
    TQLog("E: Failed to save to data store: %@", error.localizedDescription());
    // Each detailed error may be an Error, whose userInfo is used, or a plain map; either is
    // logged as {key = value; ...}.
    const QVariantList detailed = error.userInfo().value(QStringLiteral("NSDetailedErrors")).toList();
    for (const QVariant& item : detailed) {
        const QVariantMap info = item.canConvert<Error>() ? item.value<Error>().userInfo() : item.toMap();
        QStringList parts;
        for (auto it = info.cbegin(); it != info.cend(); ++it)
            parts.append(it.key() + QStringLiteral(" = ") + it.value().toString());
        TQLog("E: DetailedError: %@",
              QStringLiteral("{") + parts.join(QStringLiteral("; ")) + QStringLiteral("}"));
    }
}

void TQMOCMaster::scheduleUpdateOperation(const QString& className, bool shouldSendNotification)
{
    // The manager is held weakly, so a destroyed manager, or a session without the
    // ISessionRequests interface, drops the request without a trace.
    auto* session = dynamic_cast<ISessionRequests*>(m_mocManager ? m_mocManager->session() : nullptr);
    if (!session)
        return;
    session->scheduleUpdateOperation(className, shouldSendNotification, this);
}

ISessionRequests* TQMOCMaster::sessionRequests() const
{
    return dynamic_cast<ISessionRequests*>(m_mocManager ? m_mocManager->session() : nullptr);
}

void TQMOCMaster::fastUpdate()
{
    scheduleUpdateOperation(kFastUpdateOperationClass, true);
}

void TQMOCMaster::backgroundFastUpdate()
{
    scheduleUpdateOperation(kFastUpdateOperationClass, false);
}

void TQMOCMaster::fullUpdate()
{
    scheduleUpdateOperation(kFullUpdateOperationClass, true);
}

void TQMOCMaster::start()
{
    if (m_updateScheduler)
        m_updateScheduler->start();
}

void TQMOCMaster::stop()
{
    if (m_updateScheduler)
        m_updateScheduler->stop();
}

void TQMOCMaster::clean()
{
    if (m_updateScheduler)
        m_updateScheduler->clean();
}

void TQMOCMaster::updateOperationContextDidSave(const SaveNotification& notification)
{
    // The merge must run on the context's own thread. Another thread re-enters through a blocking
    // queued call, so that caller returns only after the merge and the save are done.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this, notification] { updateOperationContextDidSave(notification); },
            Qt::BlockingQueuedConnection);
        return;
    }
    mergeChangesFromContextDidSaveNotification(notification);
    // Saving right after the merge writes the worker's changes to the store instead of leaving
    // them pending in this context.
    save();
    // A synchronisation's or an act's part, read, written and merged, is garbage now.
    FreedMemory::releaseSoon();
}

} // namespace tavrel

/*
 * Gathers answered entries from any thread under one mutex and hands them to the store updater in
 * a single call; write() takes everything gathered so far, so no entry is written twice.
 */
#include "actions/DeferredStoreWrites.h"

#include "model/TQMOCMaster.h"
#include "model/TQMOCMasterUpdater.h"

namespace tavrel {

std::shared_ptr<DeferredStoreWrites> DeferredStoreWrites::of(const QVariantMap& parameters)
{
    const QVariant value = parameters.value(kKey);
    return value.metaType() == QMetaType::fromType<std::shared_ptr<DeferredStoreWrites>>()
               ? value.value<std::shared_ptr<DeferredStoreWrites>>()
               : nullptr;
}

void DeferredStoreWrites::add(const GDataEntryPtr& entry)
{
    if (!entry)
        return;
    std::lock_guard lock(m_mutex);
    m_entries.append(entry);
}

qsizetype DeferredStoreWrites::pending() const
{
    std::lock_guard lock(m_mutex);
    return m_entries.size();
}

void DeferredStoreWrites::write(TQMOCMasterUpdater* updater)
{
    QList<GDataEntryPtr> entries;
    {
        std::lock_guard lock(m_mutex);
        // Swapping under the lock and calling the updater outside it means add() never waits on
        // the store write.
        entries.swap(m_entries);
    }
    if (updater && !entries.isEmpty())
        updater->documentsUpdated(entries);
}

} // namespace tavrel

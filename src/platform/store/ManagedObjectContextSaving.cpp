/*
 * Writes the context's inserted, updated and deleted records to the store in one transaction, and
 * applies saves announced by other contexts to this context's records. save first checks Deny
 * delete rules. It then holds the coordinator's write lock and dbMutex while StoreSaveWriter
 * writes and commits, and releases both before clearing the change sets, processing pending
 * changes and announcing the save. Merging detaches records deleted elsewhere, refreshes updated
 * ones while keeping unsaved values, and turns inserted ones into faults that share a batch. All
 * three feed the pending sets, which are processed at the end.
 */
#include "platform/store/ManagedObjectContextPrivate.h"
#include "platform/store/SqliteTransaction.h"
#include "platform/store/StoreErrors.h"
#include "platform/store/StoreRowReader.h"

// The context's saving, and the merging of what other contexts saved.

namespace tavrel {

namespace {
using managedobjectcontext::makeError;
} // namespace

bool ManagedObjectContext::save(Error* error)
{
    adoptCurrentStore();
    // With nothing changed, the store is not touched and the save succeeds.
    if (!hasChanges())
        return true;
    if (!checkDenyRules(error))
        return false;

    StoreSaveWriter writer(d->inserted, d->updated, d->deleted);
    PersistentStoreCoordinator& psc = *d->coordinator;
    // The coordinator's write lock is taken before dbMutex, which keeps saves from different
    // contexts from writing at the same time.
    psc.lockWrites();
    std::unique_lock use(d->dbMutex);
    try {
        const StoreSchema& schema = d->schema();
        SqliteConnection& db = d->connection();
        SqliteTransaction transaction(db);
        // Nothing is committed unless write returns. A throw skips commit.
        writer.write(db, schema, d->insertStatements);
        transaction.commit();
    } catch (const std::exception& failure) {
        // The write lock is a plain mutex locked by hand, so each path out must unlock it.
        psc.unlockWrites();
        // Disk-full failures from SQLite get the out-of-space error. Every other failure gets
        // SaveError.
        const auto* store = dynamic_cast<const SqliteConnection::Failure*>(&failure);
        const QString description =
            QStringLiteral("The changes could not be saved: %1").arg(QString::fromStdString(failure.what()));
        if (error)
            *error = store && store->isDiskFull() ? StoreErrors::outOfSpaceError(description)
                                                  : makeError(SaveError, description);
        return false;
    }
    psc.unlockWrites();
    use.unlock(); // not held while others hear of the save

    // The store holds the changes: the records are clean now.
    const SaveNotification note = writer.markSaved(this);
    // Deleted records leave the registry and the observed set, so later lookups by id no longer
    // find them.
    for (const auto& o : std::as_const(d->deleted)) {
        d->registry.remove(o->m_id);
        d->observed.remove(o->m_id);
    }
    d->inserted.clear();
    d->updated.clear();
    d->deleted.clear();
    // Pending changes are processed before didSave is emitted and before other contexts hear of
    // the save.
    processPendingChanges();
    emit didSave(note);
    psc.announceSave(note);
    writer.releaseInserted(d->registry);
    return true;
}

// Only records deleted in this context are checked. The first relationship that blocks a deletion
// fails the whole save with that one message.
bool ManagedObjectContext::checkDenyRules(Error* error)
{
    // A Deny rule holds while the deleted record still refers to a record that stays.
    for (const auto& o : std::as_const(d->deleted)) {
        for (const RelationshipDescription* rel : o->m_entity->relationships()) {
            if (rel->deleteRule != RelationshipDescription::DeleteRule::Deny)
                continue;
            for (const ManagedObjectID& other : relationList(o.get(), rel->index)) {
                ManagedObjectPtr target = d->registered(other);
                // A target that is not registered in this context counts as staying, so it blocks
                // the deletion.
                if (target && target->m_deleted)
                    continue;
                if (error)
                    *error = makeError(
                        DeniedDeleteError,
                        QStringLiteral("%1 cannot be deleted while its relationship \"%2\" refers to %3")
                            .arg(o->m_id.toString(), rel->name, other.toString()));
                return false;
            }
        }
    }
    return true;
}

void ManagedObjectContext::refreshObject(const ManagedObjectPtr& object, bool mergeChanges)
{
    std::unique_lock use(d->dbMutex);
    // Inserted records have nothing stored to read back, and records of other contexts are left
    // alone.
    if (!object || object->m_context != this || object->m_inserted)
        return;
    // Without merging, unsaved changes are dropped, a pending delete is undone and the record
    // turns back into a fault.
    if (!mergeChanges) {
        if (object->m_loaded)
            object->willTurnIntoFault();
        const ManagedObjectID id = object->m_id;
        d->updated.remove(id);
        object->m_changedAttributes.clear();
        object->m_changedRelationships.clear();
        object->m_savedRelations.clear();
        if (object->m_deleted) {
            object->m_deleted = false;
            d->deleted.remove(id);
        }
        object->m_loaded = false;
        object->m_values.resize(object->m_values.size());
        object->m_relations.resize(object->m_relations.size());
        return;
    }
    // To-many lists may be loaded on a fault too; unchanged ones are read again when next needed.
    for (int r = 0; r < object->m_relations.size(); ++r)
        if (object->m_entity->relationships()[r]->toMany && !object->m_changedRelationships.contains(r))
            object->m_relations.unload(r);
    // A fault has no values to reload. It reads the store when next touched.
    if (!object->m_loaded)
        return;
    try {
        const StoreSchema& schema = d->schema();
        // A failed reload leaves the record with its current values, and the caller is not told.
        StoreRowReader(d->connection(), schema).reload(object.get());
    } catch (const std::exception&) {
    }
}

void ManagedObjectContext::mergeChangesFromContextDidSaveNotification(const SaveNotification& notification)
{
    // This context's own saves are already applied.
    if (notification.source == this)
        return;
    // A record deleted elsewhere leaves every change set and the registry, is queued as a pending
    // delete and loses its context.
    for (const ManagedObjectID& id : notification.deleted) {
        ManagedObjectPtr o = d->registered(id);
        if (!o)
            continue;
        o->m_deleted = true;
        d->updated.remove(id);
        d->inserted.remove(id);
        d->deleted.remove(id);
        d->observed.remove(id);
        d->registry.remove(id);
        d->pendingUpdated.remove(id);
        d->pendingDeleted.insert(id, o);
        o->m_context = nullptr;
    }
    for (const ManagedObjectID& id : notification.updated) {
        ManagedObjectPtr o = d->registered(id);
        if (!o)
            continue;
        refreshObject(o, true);
        // A record already pending as inserted in this round stays only an insert.
        if (!d->pendingInserted.contains(id))
            d->pendingUpdated.insert(id, o);
        const QStringList keys = notification.updatedKeys.value(id);
        for (const QString& key : keys) {
            const int a = o->m_entity->attributeIndex(key);
            if (a >= 0 && o->m_changedAttributes.contains(a))
                continue; // the unsaved value stays, so nothing changed here
            o->notifyObservers(key);
        }
    }
    // New records arrive as faults that load together when the first of them is touched.
    auto batch = std::make_shared<ManagedObject::FaultBatch>();
    batch->ids = notification.inserted;
    batch->size = 200;
    for (qsizetype i = 0; i < notification.inserted.size(); ++i) {
        const ManagedObjectID& id = notification.inserted[i];
        ManagedObjectPtr o = objectWithID(id);
        if (!o)
            continue;
        // Loaded records and records inserted here keep their state and stay out of the batch.
        if (!o->m_loaded && !o->m_inserted) {
            o->m_batch = batch;
            o->m_batchIndex = i;
        }
        d->pendingInserted.insert(id, o);
    }
    processPendingChanges();
}

} // namespace tavrel

/*
 * Keeps one record object per id for a coordinator's store and tracks unsaved inserts, updates and
 * deletes in memory. The registry holds records weakly, while the inserted, updated, deleted and
 * observed maps hold them strongly. The pending maps gather changes for the next objectsDidChange,
 * which recordChange schedules once on the event loop. Relationship edits go through
 * setToOneRelationship, addRelated and removeRelated, which also update the inverse side. Most
 * entry points first call adoptCurrentStore, which resets the context when the coordinator's store
 * generation has moved on. Store reads run under a recursive connection mutex.
 */
#include "platform/store/ManagedObjectContext.h"

#include "platform/runtime/Exception.h"
#include "platform/store/ManagedObjectContextPrivate.h"
#include "platform/store/StoreRowReader.h"

#include <QMetaObject>
#include <QSet>
#include <QThread>
#include <atomic>

namespace tavrel {

const QString ManagedObjectContext::kErrorDomain = QStringLiteral("NSCocoaErrorDomain");

namespace {
using managedobjectcontext::makeError;
} // namespace

ManagedObjectContext::ManagedObjectContext(std::shared_ptr<PersistentStoreCoordinator> coordinator,
                                           QObject* parent)
    : QObject(parent), d(std::make_unique<Private>())
{
    // Set first, so every record registered later gets a link that already points back here.
    d->link->context = this;
    // Registered so both notification types can travel through queued signal connections.
    qRegisterMetaType<tavrel::ObjectsDidChangeNotification>();
    qRegisterMetaType<tavrel::SaveNotification>();
    // Throwing here skips the destructor, but d is a unique_ptr and is freed; the context is not
    // registered with the coordinator yet.
    if (!coordinator)
        throw Exception(Exception::kInvalidArgumentException,
                        QStringLiteral("A context needs a store coordinator"));
    d->coordinator = std::move(coordinator);
    // Snapshot of the store generation; adoptCurrentStore compares against it to notice a removed
    // or replaced store.
    d->generation = d->coordinator->storeGeneration();
    d->coordinator->registerContext(this);
}

std::unique_lock<std::recursive_mutex> ManagedObjectContext::lockConnection()
{
    // The lock is returned already held, so the caller keeps the connection out of use until it
    // drops the lock.
    return std::unique_lock<std::recursive_mutex>(d->dbMutex);
}

void ManagedObjectContext::closeConnection()
{
    // Taking the mutex means a read or write in progress finishes before the connection is
    // dropped.
    std::lock_guard use(d->dbMutex);
    d->db.reset();
}

void ManagedObjectContext::releaseIdleConnectionMemory()
{
    // try_to_lock never blocks: if a read or write holds the connection, or there is no
    // connection, nothing is freed.
    std::unique_lock use(d->dbMutex, std::try_to_lock);
    if (use.owns_lock() && d->db)
        d->db->releaseMemory();
}

void ManagedObjectContext::adoptCurrentStore()
{
    const quint64 current = d->coordinator->storeGeneration();
    // The generation is not updated while no store exists, so the reset still happens once a store
    // is added. Example: saved generation 3 and coordinator at 4 with a store: it becomes 4, the
    // connection is dropped, and reset runs.
    if (d->generation == current || !d->coordinator->hasStore())
        return; // while no store is added, uses answer errors and the records stay
    d->generation = current;
    {
        std::lock_guard use(d->dbMutex);
        d->db.reset();
    }
    // Its records and changes belong to a store that is gone; the new store reuses their keys.
    reset();
}

ManagedObjectContext::~ManagedObjectContext()
{
    {
        // Waits for a record being let go on another thread, and keeps later ones out.
        std::lock_guard unlink(d->link->mutex);
        // Cleared before anything else, so a record released on another thread finds no context
        // from here on.
        d->link->context = nullptr;
    }
    {
        std::lock_guard use(d->dbMutex);
        // The open connection goes back to the coordinator with the generation it was opened
        // under.
        if (d->db)
            d->coordinator->recycleConnection(std::move(d->db), d->dbGeneration);
    }
    d->coordinator->unregisterContext(this);
    // Set before the maps are cleared, because clearing can drop the last strong reference to
    // records; forget then returns at once instead of touching a registry being torn down.
    d->destroying = true;
    // Records that outlive the context lose their back pointer, so they no longer call into a
    // destroyed context.
    for (const auto& weak : std::as_const(d->registry))
        if (auto o = weak.lock())
            o->m_context = nullptr;
    d->pendingInserted.clear();
    d->pendingUpdated.clear();
    d->pendingDeleted.clear();
    d->inserted.clear();
    d->updated.clear();
    d->deleted.clear();
    d->observed.clear();
    d->registry.clear();
}

PersistentStoreCoordinator* ManagedObjectContext::persistentStoreCoordinator() const
{
    return d->coordinator.get();
}

const std::shared_ptr<PersistentStoreCoordinator>& ManagedObjectContext::coordinator() const
{
    return d->coordinator;
}

void ManagedObjectContext::forget(const ManagedObjectID& id)
{
    if (d->destroying)
        return;
    // Another thread may be using the context under its lock: the entry is then left, expired, which
    // reads as no record. Never waited for: the record's link is held here, and that thread may be
    // letting go of a record of its own.
    if (!d->mutex.tryLock())
        return;
    auto it = d->registry.find(id);
    // Erased only when expired: the id may already map to a newer live record registered after the
    // old one died.
    if (it != d->registry.end() && it->expired())
        d->registry.erase(it);
    d->mutex.unlock();
}

namespace {
// The id is unused; a factory that returns null is an internal inconsistency.
ManagedObjectPtr makeObject(const EntityDescription* e, const ManagedObjectID&)
{
    ManagedObjectPtr o = e->recordFactory()();
    if (!o)
        throw Exception(Exception::kInternalInconsistencyException,
                        QStringLiteral("The record class of %1 made nothing").arg(e->name()));
    return o;
}
} // namespace

ManagedObjectPtr ManagedObjectContext::insertNewObject(const QString& entityName)
{
    adoptCurrentStore();
    const EntityDescription* e = d->coordinator->managedObjectModel().entity(entityName);
    if (!e)
        throw Exception(Exception::kInvalidArgumentException,
                        QStringLiteral("The model has no entity named %1").arg(entityName));
    if (e->isAbstract())
        throw Exception(Exception::kInvalidArgumentException,
                        QStringLiteral("The entity %1 is abstract and cannot be inserted").arg(entityName));
    // The key comes from the root entity, so sub-entities of one hierarchy draw from the same key
    // sequence.
    const ManagedObjectID id(e, d->coordinator->nextPrimaryKey(e->rootEntity()), true);
    ManagedObjectPtr o = registerRecord(e, id);
    o->m_inserted = true;
    o->m_loaded = true;
    // Each attribute starts at its default value, coerced to the attribute's type.
    for (int i = 0; i < e->attributes().size(); ++i)
        o->m_values.set(i, e->attributes()[i]->coerce(e->attributes()[i]->defaultValue));
    // An inserted record has no stored rows, so every relationship starts loaded and empty and
    // relationList never queries the store for it.
    o->m_relations.loadAllEmpty();
    d->inserted.insert(id, o);
    d->pendingInserted.insert(id, o);
    // Because m_inserted is already set, recordChange only schedules the notification and does not
    // put the record in updated.
    recordChange(o.get());
    // Runs last, so anything it changes is recorded against a record that is already registered
    // and marked inserted.
    o->awakeFromInsert();
    return o;
}

ManagedObjectPtr ManagedObjectContext::objectRegisteredForID(const ManagedObjectID& id) const
{
    const_cast<ManagedObjectContext*>(this)->adoptCurrentStore();
    // Only a live registry entry is returned; no fault is created.
    return d->registered(id);
}

ManagedObjectPtr ManagedObjectContext::objectWithID(const ManagedObjectID& id)
{
    adoptCurrentStore();
    if (id.isNull())
        return {};
    // Identity map: a live record for the id is returned as is, so one id never has two record
    // objects here.
    if (auto o = d->registered(id))
        return o;
    const EntityDescription* e = d->coordinator->managedObjectModel().entity(id.entity()->name());
    // The entity is looked up by name in this context's model; a different pointer means the id
    // came from another model.
    if (e != id.entity())
        return {}; // an id of another model
    // The record is rebuilt with this model's entity and false as the third argument, and stays a
    // fault until it is fired.
    return registerRecord(e, ManagedObjectID(e, id.primaryKey(), false));
}

ManagedObjectPtr ManagedObjectContext::registerRecord(const EntityDescription* e, const ManagedObjectID& id)
{
    // Counts the use if it comes from a foreign thread without the context's lock.
    noteUse();
    ManagedObjectPtr o = makeObject(e, id);
    o->m_entity = e;
    o->m_id = id;
    o->m_context = this;
    o->m_link = d->link;
    o->m_values.resize(e->attributes().size());
    o->m_relations.resize(e->relationships().size());
    // The registry entry is weak; the caller's pointer, or a change map, keeps the record alive.
    d->registry.insert(id, o);
    return o;
}

ManagedObjectPtr ManagedObjectContext::existingObjectWithID(const ManagedObjectID& id, Error* error)
{
    ManagedObjectPtr o = objectWithID(id);
    bool found = o && !o->m_deleted;
    // Inserted records count as found without a store read. A stored fault is fired; if the store
    // has no row, m_loaded stays false and the caller gets ObjectNotFoundError.
    if (found && !o->m_loaded && !o->m_inserted)
        found = fireFault(o.get());
    if (!found) {
        if (error)
            *error = makeError(ObjectNotFoundError,
                               QStringLiteral("The record %1 is not in the store").arg(id.toString()));
        return {};
    }
    return o;
}

bool ManagedObjectContext::fireFault(const ManagedObject* object)
{
    std::unique_lock use(d->dbMutex);
    auto* self = const_cast<ManagedObject*>(object);
    // Checked again under the connection lock, since another call may have loaded it already.
    if (self->m_loaded || self->m_inserted)
        return true;
    noteUse();
    QList<ManagedObjectPtr> targets{self->shared_from_this()};
    // A record fetched in a batch takes along later ids of that batch that are still faults of the
    // same root entity. Example: batch size 20 at index 5 gathers from index 6 on until 20 targets
    // in all.
    if (self->m_batch) {
        const auto& ids = self->m_batch->ids;
        for (qsizetype j = self->m_batchIndex + 1; j < ids.size() && targets.size() < self->m_batch->size;
             ++j) {
            ManagedObjectPtr other = d->registered(ids[j]);
            if (other && !other->m_loaded && !other->m_inserted &&
                other->m_entity->rootEntity() == self->m_entity->rootEntity())
                targets.append(other);
        }
    }
    QList<ManagedObjectPtr> loaded;
    try {
        const StoreSchema& schema = d->schema();
        loaded = StoreRowReader(d->connection(), schema).loadFaults(targets);
    } catch (const std::exception&) {
        // A read error leaves every target a fault and reports false.
        return false;
    }
    for (const auto& t : loaded)
        t->awakeFromFetch();
    // A target whose row is gone stays unloaded, so the result is false.
    return self->m_loaded;
}

void ManagedObjectContext::fireFaults(const QList<ManagedObjectID>& ids)
{
    noteUse();
    adoptCurrentStore();
    std::unique_lock use(d->dbMutex);
    QHash<const EntityDescription*, QList<ManagedObjectPtr>> byRoot;
    QSet<ManagedObjectID> seen;
    for (const ManagedObjectID& id : ids) {
        // Temporary ids have no stored row, and repeated ids would be read twice.
        if (id.isNull() || id.isTemporaryID() || seen.contains(id))
            continue;
        seen.insert(id);
        ManagedObjectPtr o = objectWithID(id);
        if (o && !o->m_loaded && !o->m_inserted && !o->m_deleted)
            byRoot[o->m_entity->rootEntity()].append(o);
    }
    // A bounded statement size keeps the prepared statements few and reusable.
    constexpr qsizetype kChunk = 64;
    // Chunks are appended one by one, so after a failed chunk the earlier chunks still get
    // awakeFromFetch. Example: 150 faults of one hierarchy are read as 64, 64 and 22.
    QList<ManagedObjectPtr> loaded;
    try {
        const StoreSchema& schema = d->schema();
        StoreRowReader reader(d->connection(), schema);
        for (const QList<ManagedObjectPtr>& records : std::as_const(byRoot))
            for (qsizetype at = 0; at < records.size(); at += kChunk)
                loaded += reader.loadFaults(records.mid(at, kChunk));
    } catch (const std::exception&) {
        // The records stay faults; touching one tries again and reports as before.
    }
    for (const auto& t : loaded)
        t->awakeFromFetch();
}

const QList<ManagedObjectID>& ManagedObjectContext::relationList(const ManagedObject* object, int index)
{
    static const QList<ManagedObjectID> empty;
    auto* o = const_cast<ManagedObject*>(object);
    // An out-of-range index yields a reference to a shared empty list, never to the record's
    // storage.
    if (index < 0 || index >= o->m_relations.size())
        return empty;
    const RelationshipDescription* rel = o->m_entity->relationships()[index];
    if (!rel->toMany) {
        // To-one keys come with the record's own load; if the list is still unset afterwards, it
        // is set empty so a valid reference can be returned.
        o->fire();
        if (!o->m_relations.isLoaded(index))
            o->m_relations.set(index, {});
        return o->m_relations.list(index);
    }
    if (o->m_relations.isLoaded(index))
        return o->m_relations.list(index);
    QList<ManagedObjectID> ids;
    // An inserted record has no stored rows, so its to-many starts empty. A read error also leaves
    // the list empty.
    if (!o->m_inserted) {
        std::unique_lock use(d->dbMutex);
        try {
            const StoreSchema& schema = d->schema();
            StoreRowReader(d->connection(), schema).appendRelated(o, rel, ids);
        } catch (const std::exception&) {
        }
        // The stored list becomes the baseline only if no baseline exists yet; then unsaved
        // changes from the other side are laid over it.
        if (o->m_changedRelationships.contains(index)) {
            // Changed while not loaded: the stored list is what a save compares with.
            if (!o->m_savedRelations.contains(index))
                o->m_savedRelations.insert(index, ids);
            overlayUnsavedInverse(o, rel, ids);
        }
    }
    o->m_relations.set(index, ids);
    return o->m_relations.list(index);
}

bool ManagedObjectContext::changeUnloadedInverse(ManagedObject* object, const RelationshipDescription* rel,
                                                 const ManagedObject* other)
{
    const RelationshipDescription* inverse = rel->inverse;
    // Applies only to a stored record's unloaded to-many that has an inverse, when other exists
    // and other's inverse is either a to-one or already loaded. Otherwise the caller loads the
    // list and edits it.
    if (!rel->toMany || !inverse || object->m_inserted || object->m_relations.isLoaded(rel->index) ||
        !other || (inverse->toMany && !other->m_relations.isLoaded(inverse->index)))
        return false;
    // Only marks the index changed; the list stays unloaded and is read later by relationList with
    // the overlay applied.
    object->m_changedRelationships.insert(rel->index);
    recordChange(object);
    object->notifyObservers(rel->name);
    return true;
}

void ManagedObjectContext::overlayUnsavedInverse(const ManagedObject* object,
                                                 const RelationshipDescription* rel,
                                                 QList<ManagedObjectID>& ids)
{
    const RelationshipDescription* inverse = rel->inverse;
    if (!inverse)
        return;
    // present mirrors ids, so membership checks do not scan the list.
    QSet<ManagedObjectID> present(ids.cbegin(), ids.cend());
    for (const auto* changes : {&d->inserted, &d->updated}) {
        for (const ManagedObjectPtr& other : *changes) {
            // Only changed records whose inverse list is loaded are considered; a record with an
            // unloaded inverse cannot show a change here. Example: stored [A,B]; C's inverse holds
            // this record, so C is added; B's loaded inverse no longer holds it, so B is removed:
            // [A,C].
            if (other->m_deleted || !other->m_entity->isKindOfEntity(rel->destination) ||
                !other->m_relations.isLoaded(inverse->index))
                continue;
            const bool relates = other->m_relations.contains(inverse->index, object->m_id);
            if (relates && !present.contains(other->m_id)) {
                present.insert(other->m_id);
                ids.append(other->m_id);
            } else if (!relates && present.remove(other->m_id)) {
                ids.removeAll(other->m_id);
            }
        }
    }
    // Deleted records drop out whatever the store still holds.
    for (const ManagedObjectPtr& gone : std::as_const(d->deleted))
        if (present.remove(gone->m_id))
            ids.removeAll(gone->m_id);
}

void ManagedObjectContext::recordChange(ManagedObject* object)
{
    ManagedObjectPtr o = object->shared_from_this();
    // Inserted and deleted records are tracked in their own maps; pendingUpdated is skipped while
    // the pending insert will already announce the record.
    if (!object->m_inserted && !object->m_deleted) {
        d->updated.insert(object->m_id, o);
        if (!d->pendingInserted.contains(object->m_id))
            d->pendingUpdated.insert(object->m_id, o);
    }
    // One queued call per round of changes. Qt drops the queued call if the context is destroyed
    // first.
    if (!d->processScheduled) {
        d->processScheduled = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Checked again because reset or a direct processPendingChanges may already have
                // emitted and cleared the flag.
                if (d->processScheduled)
                    processPendingChanges();
            },
            Qt::QueuedConnection);
    }
}

namespace {
void willChangeRelation(ManagedObject* o, int index, QHash<int, QList<ManagedObjectID>>& saved,
                        const QList<ManagedObjectID>& current, KeyBits& changed)
{
    // The first change of a stored record keeps the list as it was before the change as the save
    // baseline; later changes keep that first baseline, and inserted records need none.
    if (!o->isInserted() && !saved.contains(index))
        saved.insert(index, current);
    changed.insert(index);
}
} // namespace

void ManagedObjectContext::setToOneRelationship(ManagedObject* object, const RelationshipDescription* rel,
                                                ManagedObject* target)
{
    const int index = rel->index;
    // relationList loads the current value first, so the comparison sees the real old target.
    const QList<ManagedObjectID>& current = relationList(object, index);
    const ManagedObjectID old = current.isEmpty() ? ManagedObjectID() : current.first();
    const ManagedObjectID wanted = target ? target->m_id : ManagedObjectID();
    if (old == wanted)
        return;
    willChangeRelation(object, index, object->m_savedRelations, object->m_relations.list(index),
                       object->m_changedRelationships);
    object->m_relations.set(index,
                            wanted.isNull() ? QList<ManagedObjectID>() : QList<ManagedObjectID>{wanted});
    recordChange(object);
    object->notifyObservers(rel->name);
    if (!rel->inverse)
        return;
    // Inverses are kept in step: the old target loses this record and the new one gains it. The
    // recursion ends because each side returns when it already holds, or already lacks, the
    // change.
    if (!old.isNull())
        if (auto oldTarget = objectWithID(old))
            removeRelated(oldTarget.get(), rel->inverse, object->m_id);
    if (target)
        addRelated(target, rel->inverse, object);
}

void ManagedObjectContext::addRelated(ManagedObject* object, const RelationshipDescription* rel,
                                      ManagedObject* target)
{
    // Also the inverse step of a to-one: "object.rel" gains target, whatever kind rel is.
    const int index = rel->index;
    // The list stays unloaded; only the other side is updated, if it does not hold object yet.
    if (changeUnloadedInverse(object, rel, target)) {
        if (rel->inverse && !target->m_relations.contains(rel->inverse->index, object->m_id))
            addRelated(target, rel->inverse, object);
        return;
    }
    relationList(object, index); // loads it
    // Already present: nothing changes, which also ends the mutual recursion with the inverse.
    if (object->m_relations.contains(index, target->m_id))
        return;
    // A to-one inverse goes through the to-one path, so the previous target is detached.
    if (!rel->toMany) {
        setToOneRelationship(object, rel, target);
        return;
    }
    willChangeRelation(object, index, object->m_savedRelations, object->m_relations.list(index),
                       object->m_changedRelationships);
    // In place: nothing else may share the list here, or every append would copy it whole.
    object->m_relations.append(index, target->m_id);
    recordChange(object);
    object->notifyObservers(rel->name);
    if (rel->inverse)
        addRelated(target, rel->inverse, object);
}

void ManagedObjectContext::removeRelated(ManagedObject* object, const RelationshipDescription* rel,
                                         const ManagedObjectID& id)
{
    const int index = rel->index;
    const ManagedObjectPtr other = d->registered(id);
    // The unloaded shortcut needs the other record in memory; an unregistered id takes the loading
    // path.
    if (other && changeUnloadedInverse(object, rel, other.get())) {
        if (rel->inverse && other->m_relations.contains(rel->inverse->index, object->m_id))
            removeRelated(other.get(), rel->inverse, object->m_id);
        return;
    }
    relationList(object, index); // loads it
    // Absent already: nothing to change, and the inverse recursion ends.
    if (!object->m_relations.contains(index, id))
        return;
    willChangeRelation(object, index, object->m_savedRelations, object->m_relations.list(index),
                       object->m_changedRelationships);
    object->m_relations.remove(index, id);
    recordChange(object);
    object->notifyObservers(rel->name);
    if (rel->inverse)
        if (auto target = objectWithID(id))
            removeRelated(target.get(), rel->inverse, object->m_id);
}

void ManagedObjectContext::keepObserved(ManagedObject* object, bool keep)
{
    // A strong reference keeps an observed record alive while the registry holds only a weak one.
    if (keep)
        d->observed.insert(object->m_id, object->shared_from_this());
    else
        d->observed.remove(object->m_id);
}

void ManagedObjectContext::deleteObject(const ManagedObjectPtr& object)
{
    // Null, foreign or already deleted records are ignored; the last check also ends cascade
    // cycles.
    if (!object || object->m_context != this || object->m_deleted)
        return;
    // Loaded before it is marked, so its relationship lists can still be read below.
    object->fire();
    object->m_deleted = true;
    const ManagedObjectID id = object->m_id;
    // A deleted inserted record stays in inserted with m_deleted set; insertedObjects and
    // deletedObjects filter it out.
    d->updated.remove(id);
    d->deleted.insert(id, object);
    d->pendingInserted.remove(id);
    d->pendingUpdated.remove(id);
    d->pendingDeleted.insert(id, object);
    recordChange(object.get());
    const auto& rels = object->m_entity->relationships();
    for (const RelationshipDescription* rel : rels) {
        using Rule = RelationshipDescription::DeleteRule;
        if (rel->deleteRule == Rule::Deny || rel->deleteRule == Rule::NoAction) {
            relationList(object.get(), rel->index); // kept for the check on save
            continue;
        }
        // Copied, because removeRelated on the inverse also removes the target from this same list
        // while the loop runs.
        const QList<ManagedObjectID> ids = relationList(object.get(), rel->index);
        for (const ManagedObjectID& other : ids) {
            ManagedObjectPtr target = objectWithID(other);
            if (!target)
                continue;
            if (rel->inverse)
                removeRelated(target.get(), rel->inverse, id);
            // Cascade deletes each related record after unlinking it; other rules only unlink.
            if (rel->deleteRule == Rule::Cascade)
                deleteObject(target);
        }
    }
}

bool ManagedObjectContext::hasChanges() const
{
    const_cast<ManagedObjectContext*>(this)->adoptCurrentStore();
    // A record inserted and then deleted still counts, since it stays in inserted and deleted.
    return !d->inserted.isEmpty() || !d->updated.isEmpty() || !d->deleted.isEmpty();
}

bool ManagedObjectContext::hasChangesForEntities(const QSet<QString>& entityNames) const
{
    const_cast<ManagedObjectContext*>(this)->adoptCurrentStore();
    // Many changed records share a few entities: each entity is judged once.
    QHash<const EntityDescription*, bool> judged;
    // Walks up the parent chain. Example: names {Item} and a changed Book whose parent is Item:
    // true, and Book's answer is cached.
    const auto concerns = [&](const ManagedObjectPtr& o) {
        auto it = judged.constFind(o->m_entity);
        if (it != judged.constEnd())
            return *it;
        bool found = false;
        for (const EntityDescription* e = o->m_entity; e && !found; e = e->parent())
            found = entityNames.contains(e->name());
        judged.insert(o->m_entity, found);
        return found;
    };
    for (const auto* changes : {&d->inserted, &d->updated, &d->deleted})
        for (const ManagedObjectPtr& o : *changes)
            if (concerns(o))
                return true;
    return false;
}

QList<ManagedObjectPtr> ManagedObjectContext::insertedObjects() const
{
    const_cast<ManagedObjectContext*>(this)->adoptCurrentStore();
    QList<ManagedObjectPtr> result;
    for (const auto& o : std::as_const(d->inserted))
        if (!o->m_deleted)
            result.append(o);
    return result;
}

QList<ManagedObjectPtr> ManagedObjectContext::updatedObjects() const
{
    const_cast<ManagedObjectContext*>(this)->adoptCurrentStore();
    return d->updated.values();
}

QList<ManagedObjectPtr> ManagedObjectContext::deletedObjects() const
{
    const_cast<ManagedObjectContext*>(this)->adoptCurrentStore();
    QList<ManagedObjectPtr> result;
    for (const auto& o : std::as_const(d->deleted))
        if (!o->m_inserted)
            result.append(o);
    return result;
}

QList<ManagedObjectPtr> ManagedObjectContext::registeredObjects() const
{
    QList<ManagedObjectPtr> result;
    for (const auto& weak : std::as_const(d->registry))
        if (auto o = weak.lock())
            result.append(o);
    return result;
}

void ManagedObjectContext::reset()
{
    // Records end what they started (observations) before they leave the context.
    const QList<ManagedObjectPtr> live = registeredObjects();
    // Only loaded records that are not deleted get willTurnIntoFault, and all do so before any
    // leaves the context.
    for (const auto& o : live)
        if (o->m_loaded && !o->m_deleted)
            o->willTurnIntoFault();
    for (const auto& o : live)
        o->m_context = nullptr;
    d->registry.clear();
    d->inserted.clear();
    d->updated.clear();
    d->deleted.clear();
    d->observed.clear();
    d->pendingInserted.clear();
    d->pendingUpdated.clear();
    d->pendingDeleted.clear();
    // Makes the notification report that everything was invalidated; it is emitted now, not on the
    // event loop.
    d->pendingInvalidated = true;
    processPendingChanges();
}

void ManagedObjectContext::processPendingChanges()
{
    // Cleared first so a queued call finds nothing to do; the maps are emptied before emitting, so
    // slots that change records start a fresh round.
    d->processScheduled = false;
    ObjectsDidChangeNotification note;
    note.inserted = d->pendingInserted.values();
    note.updated = d->pendingUpdated.values();
    note.deleted = d->pendingDeleted.values();
    note.invalidatedAll = d->pendingInvalidated;
    d->pendingInserted.clear();
    d->pendingUpdated.clear();
    d->pendingDeleted.clear();
    d->pendingInvalidated = false;
    if (!note.isEmpty())
        emit objectsDidChange(note);
}

void ManagedObjectContext::lock()
{
    d->mutex.lock();
    // The owner is recorded when the depth goes from 0 to 1 and cleared when it returns to 0,
    // while the mutex is still held.
    if (d->lockDepth++ == 0)
        d->lockOwner.store(QThread::currentThread());
}

void ManagedObjectContext::unlock()
{
    if (--d->lockDepth == 0)
        d->lockOwner.store(nullptr);
    d->mutex.unlock();
}

bool ManagedObjectContext::tryLock()
{
    if (!d->mutex.tryLock())
        return false;
    if (d->lockDepth++ == 0)
        d->lockOwner.store(QThread::currentThread());
    return true;
}

namespace {
// Counts across every context in the process.
std::atomic<qint64> unguardedUses{0};
} // namespace

qint64 ManagedObjectContext::unguardedRecordUses()
{
    return unguardedUses.load();
}

void ManagedObjectContext::noteUse() const
{
    // Another thread changing the registry beside the context's own loses records (or corrupts the hash).
    const QThread* current = QThread::currentThread();
    // A use by the context's own thread, or by the thread holding its lock, is not counted;
    // relaxed ordering suffices for a plain count.
    if (current != thread() && d->lockOwner.load() != current)
        unguardedUses.fetch_add(1, std::memory_order_relaxed);
}

} // namespace tavrel

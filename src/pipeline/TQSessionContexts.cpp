/*
 * Finds the store context for the calling thread and moves argument records into a given context.
 * Contexts travel inside QVariants as guarded pointers made by valueForContext(), and
 * contextFromValue() also accepts a raw QObject pointer. A value naming no live context makes the
 * fetch functions return the object unchanged. fetchEntitiesFromObject() re-fetches records into a
 * target under its lock, moving to the main thread for a main-thread context. loadInParts() faults
 * records in over several event-loop turns and then calls done.
 */
#include "pipeline/TQSessionContexts.h"

#include "model/ContextFetch.h"
#include "model/TQMOCManager.h"
#include "model/TQMOCMaster.h"
#include "platform/runtime/ThreadDispatch.h"
#include "platform/store/ManagedObjectContext.h"

#include <QElapsedTimer>
#include <QSet>
#include <QTimer>
#include <algorithm>
#include <memory>

namespace tavrel {

namespace {

using ContextPointer = QPointer<ManagedObjectContext>;

} // namespace

QVariant TQSessionContexts::managedObjectContextForCurrentThread(TQMOCManager* mocManager)
{
    if (!mocManager)
        return {};
    // The main thread uses the master context; every other thread asks the manager for its own.
    if (ThreadDispatch::isMainThread())
        return masterManagedObjectContext(mocManager);
    return valueForContext(mocManager->managedObjectContextForCurrentThread());
}

QVariant TQSessionContexts::masterManagedObjectContext(TQMOCManager* mocManager)
{
    return mocManager ? valueForContext(mocManager->masterMOC()) : QVariant();
}

bool TQSessionContexts::isManagedObjectContext(const QVariant& value)
{
    return contextFromValue(value) != nullptr;
}

ManagedObjectContext* TQSessionContexts::contextFromValue(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<ContextPointer>())
        return value.value<ContextPointer>().data();
    if (value.metaType().flags() & QMetaType::PointerToQObject)
        return qobject_cast<ManagedObjectContext*>(value.value<QObject*>());
    return nullptr;
}

QVariant TQSessionContexts::valueForContext(ManagedObjectContext* context)
{
    return context ? QVariant::fromValue(ContextPointer(context)) : QVariant();
}

QVariant TQSessionContexts::fetchEntitiesFromObject(const QVariant& context, const QVariant& object,
                                                    QVariant* detectedSource)
{
    ManagedObjectContext* target = contextFromValue(context);
    if (!target)
        return object;
    // The call is re-run on the main thread, where this branch no longer applies. The lambda
    // captures locals by reference, so the call must block (true) until it has run.
    if (target->thread() == ThreadDispatch::mainThread() && !ThreadDispatch::isMainThread()) {
        // The window reads its context without the lock: a worker's answer is re-built there, on the
        // main thread, rather than beside it.
        QVariant fetched = object;
        QVariant detected;
        const QPointer<ManagedObjectContext> guarded(target);
        ThreadDispatch::performOnMainThread(
            [&] {
                // If the context was destroyed before the main thread got to it, the fetch is
                // skipped and the object is returned unchanged.
                if (guarded)
                    fetched = fetchEntitiesFromObject(context, object, &detected);
            },
            true);
        if (detectedSource && detected.isValid())
            *detectedSource = detected;
        return fetched;
    }
    ManagedObjectContext* source = nullptr;
    target->lock();
    // Only the twins loaded before may be older than the store: the others were just read from it.
    QSet<ManagedObjectID> loadedBefore;
    for (const ManagedObjectPtr& record : ContextFetch::recordsInObject(object)) {
        // Before the fetch, the records the target already had fully loaded (not faults) are noted
        // by ID.
        const ManagedObjectPtr twin = target->objectRegisteredForID(record->objectID());
        if (twin && !twin->isFault())
            loadedBefore.insert(twin->objectID());
    }
    const QVariant fetched = ContextFetch::fetchEntitiesFromObject(target, object, &source);
    // After the fetch, only those noted records are refreshed, skipping faults and records
    // inserted or deleted in the target.
    for (const ManagedObjectPtr& record : ContextFetch::recordsInObject(fetched))
        if (loadedBefore.contains(record->objectID()) && !record->isFault() && !record->isInserted() &&
            !record->isDeleted())
            target->refreshObject(record, true);
    target->unlock();
    // The source is reported only when ContextFetch found one; otherwise *detectedSource keeps
    // whatever the caller put there.
    if (detectedSource && source)
        *detectedSource = valueForContext(source);
    return fetched;
}

namespace {

// State of one loadInParts() run, kept alive by the shared_ptr each queued turn captures; next is
// the index of the first ID not yet read.
struct PartLoading
{
    QPointer<ManagedObjectContext> target;
    QList<ManagedObjectID> ids;
    qsizetype next = 0;
    // Loaded records stay so until `done` has taken them: the context holds them weakly.
    QList<ManagedObjectPtr> held;
    std::function<void()> done;
};

// A turn reads slices of this many records until it has taken kTurnMs (or read kLoadPart): a slow or
// busy machine reads fewer a turn, and the thread's loop is never away for long.
constexpr qsizetype kSlice = 100;
constexpr qint64 kTurnMs = 25;

void loadPart(const std::shared_ptr<PartLoading>& loading)
{
    ManagedObjectContext* target = loading->target;
    if (target) {
        QElapsedTimer clock;
        clock.start();
        target->lock();
        // A turn reads at most kLoadPart IDs from next, in slices of up to kSlice. For example,
        // 250 IDs left under a larger cap give slices of 100, 100 and 50, unless the clock stops
        // the turn between them.
        const qsizetype end = std::min(loading->ids.size(), loading->next + TQSessionContexts::kLoadPart);
        while (loading->next < end) {
            const QList<ManagedObjectID> slice =
                loading->ids.mid(loading->next, std::min(kSlice, end - loading->next));
            for (const ManagedObjectID& id : slice) {
                // Null and temporary IDs are skipped but still counted, since next advances by the
                // whole slice.
                if (id.isNull() || id.isTemporaryID())
                    continue;
                // A twin held before is read again, as fetchEntitiesFromObject does; the others together.
                const ManagedObjectPtr twin = target->objectRegisteredForID(id);
                if (twin && !twin->isFault() && !twin->isInserted() && !twin->isDeleted())
                    target->refreshObject(twin, true);
                // A record the context does not hold yet is taken through objectWithID(); each one
                // is kept in held, loaded or not.
                loading->held.append(twin ? twin : target->objectWithID(id));
            }
            target->fireFaults(slice);
            loading->next += slice.size();
            // The clock is checked only after a whole slice, so a turn can run past kTurnMs by up
            // to one slice.
            if (clock.elapsed() >= kTurnMs)
                break;
        }
        target->unlock();
    }
    // The next turn is queued by a zero-delay timer with the context as receiver, so it runs after
    // pending events. If the context is gone, no turn is queued and done runs with what was
    // loaded.
    if (target && loading->next < loading->ids.size()) {
        QTimer::singleShot(0, target, [loading] { loadPart(loading); });
        return;
    }
    // done is moved out of the shared state before the call, so the state no longer holds it once
    // it has run.
    const std::function<void()> done = std::move(loading->done);
    done();
}

} // namespace

void TQSessionContexts::loadInParts(const QVariant& context, const QList<ManagedObjectID>& ids,
                                    std::function<void()> done)
{
    auto loading = std::make_shared<PartLoading>();
    loading->target = contextFromValue(context);
    loading->ids = ids;
    loading->done = std::move(done);
    loadPart(loading);
}

// The same fetch as fetchEntitiesFromObject(), without the lock, the move to the main thread or
// the refresh of records loaded before.
QVariant TQSessionContexts::fetchLoadedEntitiesFromObject(const QVariant& context, const QVariant& object,
                                                          QVariant* detectedSource)
{
    ManagedObjectContext* target = contextFromValue(context);
    if (!target)
        return object;
    ManagedObjectContext* source = nullptr;
    const QVariant fetched = ContextFetch::fetchEntitiesFromObject(target, object, &source);
    if (detectedSource && source)
        *detectedSource = valueForContext(source);
    return fetched;
}

} // namespace tavrel

/*
 * Reads chosen columns of records, given by object id, in one fetch: in the caller's context up to
 * kReadInPlace ids, above that on a background thread with a context of its own over the same
 * store coordinator. readNow turns the ids into objects of the context, fetches their values with
 * an IN predicate, and builds the row lookup that rowOf answers. read picks the path and hands the
 * Values to done. A process-wide counter records background reads.
 */
#include "lists/RecordValuesRead.h"

#include "platform/runtime/ThreadDispatch.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/Predicate.h"

#include <QPointer>
#include <atomic>
#include <memory>

namespace tavrel {

namespace {

// Atomic, so incrementing and reading it need no lock.
std::atomic<quint64> g_readsInBackground{0};

} // namespace

qsizetype RecordValuesRead::Values::rowOf(const ManagedObjectID& id) const
{
    // -1 for an id with no fetched row, also after an empty or failed read.
    return m_rows.value(id, -1);
}

RecordValuesRead::Values RecordValuesRead::readNow(ManagedObjectContext& context, const QString& entity,
                                                   const QList<ManagedObjectID>& ids,
                                                   const QList<FetchColumn>& columns)
{
    Values read;
    // No ids: no fetch, and an empty Values with no error.
    if (ids.isEmpty())
        return read;
    // The records as faults of this context: the statement reads them by key, none is loaded.
    QVariantList records;
    records.reserve(ids.size());
    for (const ManagedObjectID& id : ids)
        if (ManagedObjectPtr record = id.isNull() ? nullptr : context.objectWithID(id))
            records.append(QVariant::fromValue(record));
    FetchRequest request(entity);
    request.setPredicate(Predicate::format(QStringLiteral("SELF IN %@"), records));
    ManagedObjectContext::FetchedValues fetched =
        context.executeFetchRequestForValues(request, columns, &read.error);
    read.ids = std::move(fetched.ids);
    read.values = std::move(fetched.values);
    read.m_rows.reserve(read.ids.size());
    // Rows follow the fetched order, e.g. ids [b, a] give b→0, a→1; a repeated id keeps its last
    // row.
    for (qsizetype row = 0; row < read.ids.size(); ++row)
        read.m_rows.insert(read.ids.at(row), row);
    return read;
}

void RecordValuesRead::read(ManagedObjectContext* context, const QString& entity,
                            const QList<ManagedObjectID>& ids, const QList<FetchColumn>& columns,
                            QObject* receiver, Done done)
{
    // With no context or coordinator, done runs at once with a fetch error.
    if (!context || !context->coordinator()) {
        Values none;
        none.error = Error(ManagedObjectContext::kErrorDomain, ManagedObjectContext::FetchError);
        done(none);
        return;
    }
    // Exactly 1000 ids are read in place; 1001 go to the background.
    if (ids.size() <= kReadInPlace) {
        done(readNow(*context, entity, ids, columns));
        return;
    }
    ++g_readsInBackground;
    // Shared, so the background job writes the result and the completion, run after it on the
    // receiver, reads the same one.
    auto read = std::make_shared<Values>();
    const std::shared_ptr<PersistentStoreCoordinator> coordinator = context->coordinator();
    // The lambdas capture by copy, and the coordinator's shared pointer keeps it alive for the
    // job.
    ThreadDispatch::runInBackground(
        [read, coordinator, entity, ids, columns] {
            // A context of this thread, gone with the read.
            ManagedObjectContext own(coordinator);
            *read = readNow(own, entity, ids, columns);
        },
        receiver, [read, done] { done(*read); });
}

quint64 RecordValuesRead::readsInBackground()
{
    return g_readsInBackground;
}

} // namespace tavrel

/*
 * Holds one fetch of a list's rows: a request, optional columns, and the ids, values and error
 * that run() leaves behind. The fetch is made on one thread, run on any, and read afterwards.
 * setRows lets a subclass take another fetch's rows as if it had run.
 */
#include "lists/ListFetch.h"

#include "platform/runtime/FreedMemory.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStoreCoordinator.h"

namespace tavrel {

ListFetch::ListFetch(std::shared_ptr<PersistentStoreCoordinator> coordinator, FetchRequest request,
                     QList<FetchColumn> columns)
    : m_coordinator(std::move(coordinator)), m_request(std::move(request)), m_columns(std::move(columns))
{}

ListFetch::~ListFetch()
{
    // A fetch of exactly 1000 ids triggers the release, and 999 does not.
    if (m_ids.size() >= kLongFetchRows)
        FreedMemory::releaseSoon();
}

void ListFetch::setRows(const QList<ManagedObjectID>& ids, const ColumnValues& values)
{
    // The rows count as a successful run, so checks of hasRun() and error() accept them.
    m_hasRun = true;
    m_error = Error();
    m_ids = ids;
    m_values = values;
}

bool ListFetch::run()
{
    // Earlier results are cleared first, so a rerun or a failed run leaves no stale ids.
    m_hasRun = true;
    m_ids.clear();
    m_values = ColumnValues();
    m_error = Error();
    if (!m_coordinator) {
        m_error = Error(ManagedObjectContext::kErrorDomain, ManagedObjectContext::FetchError);
        return false;
    }
    // A context of this thread, gone with the fetch: unsaved changes of the main context are not
    // seen here, the main context's own notifications bring them later.
    ManagedObjectContext context(m_coordinator);
    Error error;
    // Without columns, only ids are read and the values stay empty.
    if (m_columns.isEmpty()) {
        m_ids = context.executeFetchRequestForIDs(m_request, &error);
    } else {
        ManagedObjectContext::FetchedValues fetched =
            context.executeFetchRequestForValues(m_request, m_columns, &error);
        m_ids = std::move(fetched.ids);
        m_values = std::move(fetched.values);
    }
    m_error = error;
    return m_error.isNull();
}

} // namespace tavrel

#include "lists/ListFetches.h"

#include "lists/ListModel.h"
#include "lists/ListSearchBase.h"
#include "platform/runtime/ThreadDispatch.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "platform/store/SaveNotification.h"

#include <QSet>
#include <utility>

namespace tavrel {

ListFetches::ListFetches(ListModel& list) : m_list(list) {}

ListFetches::~ListFetches()
{
    QObject::disconnect(m_savesConnection);
    if (m_refetchThread)
        m_refetchThread->wait();
}

void ListFetches::refetchInBackground()
{
    if (m_refetch) {
        m_refetchAgain = true;
        return;
    }
    m_refetchAgain = false;
    const ListFetchPtr fetch = makeFetch();
    m_refetch = fetch;
    m_refetchTaken = m_list.m_rowsTaken;
    // The list may go first: it never hears of the fetch then, and waits for it as it goes.
    m_refetchThread = ThreadDispatch::runInBackground([fetch] { fetch->run(); }, &m_list,
                                                      [this, fetch] { refetched(fetch); });
}

void ListFetches::refetched(const ListFetchPtr& fetch)
{
    if (fetch != m_refetch)
        return;
    m_refetch.reset();
    m_refetchThread.clear();
    // Rows taken meanwhile were fetched later (a new request, a change read on this thread): these are
    // older. A failed fetch leaves the rows as they are, as one on this thread does.
    if (fetch->error().isNull() && m_list.m_automaticallyPreparesContent &&
        m_refetchTaken == m_list.m_rowsTaken && fetch->origin().requestChanges == m_requestChanges &&
        fetch->columns() == m_list.fetchColumns()) {
        // As after a fetch on this thread, what searches filter is read again when a search is typed.
        m_list.m_search->forget();
        m_list.applyIDs(m_list.arrangeRows(fetch->ids(), fetch->values()));
    }
    if (std::exchange(m_refetchAgain, false) && m_list.m_automaticallyPreparesContent)
        refetchInBackground();
}

void ListFetches::requestChanged(bool beyondSearchText)
{
    ++m_requestChanges;
    if (beyondSearchText)
        ++m_baseChanges;
}

void ListFetches::countSaves()
{
    PersistentStoreCoordinator* coordinator =
        m_list.m_context ? m_list.m_context->persistentStoreCoordinator() : nullptr;
    if (!m_savesConnection && coordinator)
        m_savesConnection = QObject::connect(
            coordinator, &PersistentStoreCoordinator::contextDidSave, &m_list,
            [saves = m_saves, entitySaves = m_entitySaves](const SaveNotification& notification) {
                // A save's records come in runs of one entity: each run is looked up once.
                QSet<const EntityDescription*> entities;
                const EntityDescription* previous = nullptr;
                bool any = false;
                for (const QList<ManagedObjectID>* ids :
                     {&notification.inserted, &notification.updated, &notification.deleted})
                    for (const ManagedObjectID& id : *ids)
                        if (!any || id.entity() != previous) {
                            previous = id.entity();
                            any = true;
                            entities.insert(previous);
                        }
                // Counted and told apart at once, so that a reader never sees the one without the other.
                QMutexLocker locker(&entitySaves->mutex);
                const quint64 save = ++*saves;
                for (const EntityDescription* entity : std::as_const(entities)) {
                    // A record of no known entity may be of any.
                    if (!entity)
                        entitySaves->last.insert(QString(), save);
                    for (; entity; entity = entity->parent())
                        entitySaves->last.insert(entity->name(), save);
                }
            },
            Qt::DirectConnection);
}

ListFetchPtr ListFetches::makeFetch()
{
    ManagedObjectContext* context = m_list.m_context;
    auto fetch = std::make_shared<ListFetch>(context ? context->coordinator() : nullptr,
                                             m_list.fetchRequest(), m_list.fetchColumns());
    fetch->setOrigin(currentOrigin());
    return fetch;
}

ListFetch::Origin ListFetches::currentOrigin()
{
    const PersistentStoreCoordinator* coordinator =
        m_list.m_context ? m_list.m_context->persistentStoreCoordinator() : nullptr;
    ListFetch::Origin origin;
    if (!coordinator)
        return origin;
    // Saves are counted before the fetch starts: one that lands while it runs is told on adoption.
    countSaves();
    origin.known = true;
    origin.requestChanges = m_requestChanges;
    origin.saves = m_saves->load();
    origin.storeGeneration = coordinator->storeGeneration();
    origin.baseChanges = m_baseChanges;
    origin.searched = !m_list.m_searchString.isEmpty();
    return origin;
}

bool ListFetches::storeUnchangedSince(quint64 saves, quint64 storeGeneration,
                                      const QSet<QString>* entities) const
{
    const PersistentStoreCoordinator* coordinator =
        m_list.m_context ? m_list.m_context->persistentStoreCoordinator() : nullptr;
    if (!coordinator || storeGeneration != coordinator->storeGeneration())
        return false;
    if (!entities)
        return saves == m_saves->load();
    QMutexLocker locker(&m_entitySaves->mutex);
    if (m_entitySaves->last.value(QString()) > saves)
        return false;
    for (const QString& entity : *entities)
        if (m_entitySaves->last.value(entity) > saves)
            return false;
    return true;
}

bool ListFetches::baseUnchangedSince(const ListFetch::Origin& origin, const QSet<QString>* entities) const
{
    return origin.known && origin.baseChanges == m_baseChanges &&
           storeUnchangedSince(origin.saves, origin.storeGeneration, entities);
}

ListFetchPtr ListFetches::makeFirstRowsFetch(int limit)
{
    if (limit <= 0 || !m_list.firstRowsKeepTheirPlaces())
        return nullptr;
    const ListFetchPtr whole = makeFetch();
    FetchRequest request = whole->request();
    request.setFetchLimit(limit);
    ManagedObjectContext* context = m_list.m_context;
    auto first =
        std::make_shared<ListFetch>(context ? context->coordinator() : nullptr, request, whole->columns());
    first->setOrigin(whole->origin());
    return first;
}

bool ListFetches::adoptFirstRows(const ListFetch& fetch)
{
    if (!fetch.hasRun() || !fetch.error().isNull() || !m_list.m_ids.isEmpty() || !fetch.origin().known ||
        fetch.origin().requestChanges != m_requestChanges || fetch.columns() != m_list.fetchColumns() ||
        !m_list.firstRowsKeepTheirPlaces())
        return false;
    m_list.applyIDs(m_list.arrangeRows(fetch.ids(), fetch.values()));
    return true;
}

bool ListFetches::adoptFetch(const ListFetch& fetch)
{
    if (!fetch.hasRun() || !fetch.error().isNull())
        return false;
    m_list.m_search->forget();
    // Values read for other columns (the grouping changed meanwhile) would be read wrongly.
    if (fetch.columns() != m_list.fetchColumns())
        return m_list.fetchWithRequest(std::nullopt, false, nullptr);
    m_list.applyIDs(m_list.arrangeRows(fetch.ids(), fetch.values()));

    const ListFetch::Origin& origin = fetch.origin();
    if (!origin.known || origin.requestChanges != m_requestChanges ||
        !storeUnchangedSince(origin.saves, origin.storeGeneration))
        return false;
    // The fetch did not see the main context's unsaved changes.
    QSet<QString> entities;
    const bool anyChange = !m_list.entitiesRead(m_list.predicate(), QString(), &entities);
    return !m_list.hasUnsavedChangesRead(anyChange, entities);
}

} // namespace tavrel

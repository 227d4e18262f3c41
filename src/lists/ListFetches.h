#pragma once

#include "lists/ListFetch.h"

#include <QHash>
#include <QMetaObject>
#include <QMutex>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QThread>
#include <atomic>
#include <memory>

namespace tavrel {

class ListModel;

// The fetches of a list that run on other threads: the first screen alone (one limited, indexed query
// shown while the whole list is read) and the whole list. Each carries what the list saw when it was
// made (its origin: the changes of its request, the saves of the store's contexts, the store's
// generation), so that on adoption the list tells whether the rows are still what a fetch would give.
class ListFetches
{
public:
    explicit ListFetches(ListModel& list);
    // Waits for a fetch of it under way: it holds the store.
    ~ListFetches();

    // The list's request changed: its search text alone, or also what a fetch without it reads.
    void requestChanged(bool beyondSearchText);

    ListFetchPtr makeFetch();
    bool adoptFetch(const ListFetch& fetch);
    ListFetchPtr makeFirstRowsFetch(int limit);
    bool adoptFirstRows(const ListFetch& fetch);

    // What the list and the store are now, for a fetch made now.
    ListFetch::Origin currentOrigin();
    // Whether the filter, order, search format and store are as they were for a fetch of that origin;
    // with entities, only saves of their records count.
    bool baseUnchangedSince(const ListFetch::Origin& origin, const QSet<QString>* entities = nullptr) const;
    // Whether no context saved (with entities: saved records of those entities, or of entities derived
    // from them) and the store stayed the same since those were read.
    bool storeUnchangedSince(quint64 saves, quint64 storeGeneration,
                             const QSet<QString>* entities = nullptr) const;

    // Fetches the rows again on another thread for a change of the store and takes them when they come,
    // unless rows fetched later were taken meanwhile: one fetch at a time, and a single one more for
    // all the changes that came while it ran.
    void refetchInBackground();
    // Whether such a fetch is under way or waits to be made.
    bool refetchPending() const { return m_refetch || m_refetchAgain; }
    // Rows were fetched on this thread: a change that waited for the fetch under way is in them.
    void rowsFetched() { m_refetchAgain = false; }

private:
    void refetched(const ListFetchPtr& fetch);
    // Counts the saves of the store's contexts from now on.
    void countSaves();

    ListModel& m_list;
    // Saves of any context of the store, counted on the saving thread.
    std::shared_ptr<std::atomic<quint64>> m_saves = std::make_shared<std::atomic<quint64>>(0);
    // The number of the last save that held records of each entity (and of each entity it derives
    // from): the bookkeeping of cached files saved while rows are drawn leaves what reads documents
    // alone current.
    struct EntitySaves
    {
        QMutex mutex;
        QHash<QString, quint64> last;
    };
    std::shared_ptr<EntitySaves> m_entitySaves = std::make_shared<EntitySaves>();
    QMetaObject::Connection m_savesConnection;
    // Changes of the request (filter, search, order), counted; and those of what a fetch without the
    // search reads (all but the search text).
    quint64 m_requestChanges = 0;
    quint64 m_baseChanges = 0;
    // The fetch under way for a change of the store, the rows the list had taken when it was made, and
    // whether another change came since.
    ListFetchPtr m_refetch;
    quint64 m_refetchTaken = 0;
    bool m_refetchAgain = false;
    QPointer<QThread> m_refetchThread;
};

} // namespace tavrel

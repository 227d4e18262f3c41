#pragma once

#include "lists/ListFetch.h"
#include "lists/SearchTexts.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QThread>
#include <vector>

namespace tavrel {

class Error;
class ListModel;
class ObjectsDidChangeNotification;

// What a list's search filters in memory: while only the text of a search of one text attribute
// changes, the list's rows without the search (read at the first character, or ahead of it on a thread
// of its own) are filtered with the store's own folding, giving the rows a fetch would give; a text that
// only adds to the last one is matched among the last one's rows alone. Forgotten on a change of the
// records it reads, a save of any context, another fetch or another request.
class ListSearchBase
{
public:
    explicit ListSearchBase(ListModel& list);
    // Tells the reads under way to stop and waits for them: they hold the store.
    ~ListSearchBase();

    // Whether a search typed now is filtered in memory without reading the store.
    bool isValid() const { return m_base.valid; }
    // The list shows, or no longer shows, the arrangement of the last filtering.
    void setShown(bool shown) { m_base.shown = shown; }
    // Whether the list reads it ahead again after each new arrangement.
    bool isReadAhead() const { return m_readAhead; }

    // The fetch of it (the rows without the search, with the searched texts), to run on any thread;
    // none when the search format is not filtered in memory. The rows of a fetch just taken that are
    // those are taken instead of read again.
    ListFetchPtr makeFetch(const ListFetchPtr& rows = nullptr);
    // Runs such a fetch on a thread of its own and keeps what it read when it is done.
    void readInBackground(const ListFetchPtr& rows = nullptr);
    // The same from the rows of the list's request just read on this thread (as of the origin, in the
    // list's order, with its columns): when the texts of their records are known from the last one and
    // the store is as it was then, it is made at once, reading nothing; else the texts are read on a
    // thread of its own.
    void readFrom(const QList<ManagedObjectID>& ids, const ColumnValues& values,
                  const ListFetch::Origin& origin);
    // Keeps what such a fetch read, unless the list's filter, order or columns, the store or the records
    // it reads changed since it was made; answers whether it was kept.
    bool adopt(const ListFetch& fetch);
    // Reads it now, on this thread (waiting for a read under way instead, when there is one).
    bool readNow(Error* error);
    void takeReadUnderWay();

    // The rows of the list's request filtered in memory by its search text: NotFiltered when what is
    // kept may no longer be what the store holds (or the text cannot be matched in memory), Unchanged
    // when the rows shown are already those.
    enum class Filtering { NotFiltered, Filtered, Unchanged };
    Filtering filter(QList<ManagedObjectID>* rows);

    // Forgets it, and a read of it under way.
    void forget();
    // Forgets it when a change of the main context may have changed what it holds: a change of records
    // it does not read (a cached file's bookkeeping while rows are drawn) leaves it as it is.
    void forgetOnChange(const ObjectsDidChangeNotification& notification);

private:
    struct Base
    {
        bool valid = false;
        QString key;
        int options = 0;
        QList<FetchColumn> columns;
        quint64 storeGeneration = 0;
        quint64 saves = 0;
        // Unsaved changes of other entities leave the fetch as the store answers it.
        bool anyChange = true;
        QSet<QString> entities;
        QList<ManagedObjectID> ids;
        ColumnValues values;
        // The searched key's text of each row, folded as the search is; none for a value that is not
        // text, which no search matches.
        SearchTexts texts;
        // The rows of the last filtering: all of them, or those at `matches`, which matched `pattern`.
        bool matchesAll = true;
        QByteArray pattern;
        std::vector<qsizetype> matches;
        // Whether the list shows the arrangement of those rows now.
        bool shown = false;
    };

    // The texts of the last one forgotten, by record, until the records they read change.
    struct Kept
    {
        bool valid = false;
        QString key;
        int options = 0;
        quint64 saves = 0;
        quint64 storeGeneration = 0;
        bool anyChange = true;
        QSet<QString> entities;
        // The records, in the order of the texts.
        QList<ManagedObjectID> ids;
        SearchTexts texts;
    };
    bool keptTextsCurrent() const;

    // A search of one text attribute of the list's records, "key CONTAINS[options] %@": the key and the
    // options, or false for any other search format.
    bool searchInMemory(QString* key, int* options) const;
    // The request of its fetch, and what it must be compared with later; false when the search is not
    // filtered in memory, or unsaved changes of the records it reads would be missed.
    bool prepare(Base* base, FetchRequest* request) const;

    ListModel& m_list;
    Base m_base;
    Kept m_kept;
    // The fetch running on its thread; every such thread still running (one whose fetch was forgotten is
    // told to stop).
    ListFetchPtr m_fetch;
    QPointer<QThread> m_thread;
    QList<QPointer<QThread>> m_threads;
    bool m_readAhead = false;
};

} // namespace tavrel

#pragma once

#include "platform/runtime/Error.h"
#include "platform/store/ColumnValues.h"
#include "platform/store/FetchColumn.h"
#include "platform/store/ManagedObjectID.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <functional>

namespace tavrel {

class ManagedObjectContext;

// Values of given records read in one statement that the store answers in SQL: on the calling thread
// for a few records, on a thread of its own for more, so that an act on a selection of thousands never
// reads them with a query per record, nor in one long stretch, on the main thread. Records never cross
// threads: they go as ids, and the values come back by id.
class RecordValuesRead
{
public:
    // Up to this many records are read in place.
    static constexpr qsizetype kReadInPlace = 1000;

    struct Values
    {
        // A row of values per record still in the store, in no particular order.
        QList<ManagedObjectID> ids;
        ColumnValues values;
        Error error;
        // The row of a record, -1 when it is not among them.
        qsizetype rowOf(const ManagedObjectID& id) const;

    private:
        friend class RecordValuesRead;
        QHash<ManagedObjectID, qsizetype> m_rows;
    };
    using Done = std::function<void(const Values& read)>;

    // Reads the columns of the records (of `entity` or its sub-entities) from the context's store (its
    // unsaved changes too when read in place), then runs `done` on the receiver's thread: at once when
    // read in place, else once the thread is done, never once the receiver has gone.
    static void read(ManagedObjectContext* context, const QString& entity, const QList<ManagedObjectID>& ids,
                     const QList<FetchColumn>& columns, QObject* receiver, Done done);
    // The same in the context, now.
    static Values readNow(ManagedObjectContext& context, const QString& entity,
                          const QList<ManagedObjectID>& ids, const QList<FetchColumn>& columns);
    // How many reads went to a thread of their own, process-wide (tests).
    static quint64 readsInBackground();
};

} // namespace tavrel

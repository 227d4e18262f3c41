#pragma once

#include "platform/store/ManagedObject.h"
#include "platform/store/ManagedObjectID.h"

#include <QList>
#include <QSet>

namespace tavrel {

class Category;

// Where collections may go: never into themselves, nor into a collection that lies inside them, which
// would make a collection its own ancestor. Records of one context; main thread or the context's own.
class CollectionNesting
{
public:
    // The records that may go into the collection, in their order: all but the collection itself and
    // the collections it lies inside, which `refused` receives when given.
    static QList<ManagedObjectPtr> thoseThatMayGoInto(const QList<ManagedObjectPtr>& records,
                                                      const Category& collection,
                                                      QList<ManagedObjectPtr>* refused = nullptr);
    // The collections among the records and every collection inside them, at any depth: none of them
    // may take the records.
    static QSet<ManagedObjectID> collectionsWithin(const QList<ManagedObjectPtr>& records);
};

} // namespace tavrel

/*
 * Checks where collections may be nested, with two static functions that share no state:
 * thoseThatMayGoInto walks upward from the target collection through its parents and filters the
 * records against that chain, while collectionsWithin walks downward through sons with an explicit
 * stack.
 */
#include "model/CollectionNesting.h"

#include "model/Category.h"

namespace tavrel {

QList<ManagedObjectPtr> CollectionNesting::thoseThatMayGoInto(const QList<ManagedObjectPtr>& records,
                                                              const Category& collection,
                                                              QList<ManagedObjectPtr>* refused)
{
    // The collection and those it lies inside, up to the top (a store that says a cycle ends it).
    QSet<ManagedObjectID> holders{collection.objectID()};
    // The contains test ends the climb when a parent repeats, so a parent chain that loops back on
    // itself still ends.
    for (auto parent = collection.parent(); parent && !holders.contains(parent->objectID());
         parent = parent->parent())
        holders.insert(parent->objectID());
    QList<ManagedObjectPtr> kept;
    kept.reserve(records.size());
    for (const ManagedObjectPtr& record : records) {
        // A null record is kept rather than refused, since it cannot match any holder.
        if (!record || !holders.contains(record->objectID()))
            kept.append(record);
        else if (refused)
            refused->append(record);
    }
    return kept;
}

QSet<ManagedObjectID> CollectionNesting::collectionsWithin(const QList<ManagedObjectPtr>& records)
{
    QSet<ManagedObjectID> within;
    QList<std::shared_ptr<Category>> pending;
    for (const ManagedObjectPtr& record : records)
        if (auto collection = std::dynamic_pointer_cast<Category>(record))
            pending.append(std::move(collection));
    while (!pending.isEmpty()) {
        const std::shared_ptr<Category> collection = pending.takeLast();
        // A collection reached twice, through two parents or a loop, is expanded only once, which
        // keeps the loop finite: with A a son of B and B a son of A, A is taken, B is pushed and
        // taken, A is pushed again and skipped.
        if (within.contains(collection->objectID()))
            continue;
        within.insert(collection->objectID());
        for (auto& son : collection->sons())
            if (son)
                pending.append(std::move(son));
    }
    return within;
}

} // namespace tavrel

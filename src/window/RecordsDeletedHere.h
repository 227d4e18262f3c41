#pragma once

#include "platform/store/ManagedObject.h"

#include <QVariantList>

namespace tavrel {

// The records the user deleted for good in this program while it runs: a row kept in its place for one
// of them says it was deleted, never that it went elsewhere. Marked as their deletion is sent, unmarked
// for those a failed deletion did not delete. Main thread only.
class RecordsDeletedHere
{
public:
    // Records as requests carry them (ManagedObjectPtr values); other values are passed over.
    static void mark(const QVariantList& records);
    static void unmark(const QVariantList& records);
    static bool contains(const ManagedObjectID& id);
};

} // namespace tavrel

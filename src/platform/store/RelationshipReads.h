#pragma once

#include "platform/store/ManagedObject.h"

#include <QList>
#include <QString>

namespace tavrel {

class ManagedObjectContext;

// Reads the members of a to-many relationship of many records of a context in a few statements (the
// sharing details of thousands of documents), as touching each would one statement each. Records that
// have read it already, new and deleted ones, those that changed it or lack it are left as they are.
// On the context's thread, over a connection of the store's own: the lists read are the stored ones,
// which are those of records that did not change them.
class RelationshipReads
{
public:
    static void read(ManagedObjectContext& context, const QList<ManagedObjectPtr>& records,
                     const QString& relationship);
};

} // namespace tavrel

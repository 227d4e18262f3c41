/*
 * Reads one relationship for a batch of records in a single pass. It opens its own connection from
 * the coordinator and hands it, with the store's schema, to StoreRowReader. It then gives the
 * connection back for reuse, tagged with the store generation read before it was opened. It does
 * nothing when there is no coordinator, no store or no record.
 */
#include "platform/store/RelationshipReads.h"

#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "platform/store/SqliteConnection.h"
#include "platform/store/StoreRowReader.h"

#include <exception>

namespace tavrel {

void RelationshipReads::read(ManagedObjectContext& context, const QList<ManagedObjectPtr>& records,
                             const QString& relationship)
{
    const std::shared_ptr<PersistentStoreCoordinator>& coordinator = context.coordinator();
    if (!coordinator || !coordinator->hasStore() || records.isEmpty())
        return;
    try {
        // Read before the connection is opened and handed back with it when the connection is
        // recycled.
        const quint64 generation = coordinator->storeGeneration();
        std::unique_ptr<SqliteConnection> connection = coordinator->openConnection();
        StoreRowReader(*connection, coordinator->schema())
            .readRelationshipOfMany(&context, records, relationship);
        // Only reached on success: after a throw, the unique_ptr closes the connection as the
        // stack unwinds, and it is never recycled.
        coordinator->recycleConnection(std::move(connection), generation);
    } catch (const std::exception&) {
        // Left unread: touching a record reads it, and reports, as before.
    }
}

} // namespace tavrel

/*
 * Keeps one process-wide set of record IDs: mark and unmark add or remove the IDs found in a list,
 * and contains asks the set.
 */
#include "window/RecordsDeletedHere.h"

#include <QSet>

namespace tavrel {

namespace {

QSet<ManagedObjectID>& marked()
{
    static QSet<ManagedObjectID> ids;
    return ids;
}

template <typename Change> void forEachRecord(const QVariantList& records, Change change)
{
    // Values of any other type, and null records, are skipped, so a mixed list is accepted.
    for (const QVariant& value : records)
        if (value.metaType() == QMetaType::fromType<ManagedObjectPtr>())
            if (const ManagedObjectPtr record = value.value<ManagedObjectPtr>())
                change(record->objectID());
}

} // namespace

void RecordsDeletedHere::mark(const QVariantList& records)
{
    forEachRecord(records, [](const ManagedObjectID& id) { marked().insert(id); });
}

void RecordsDeletedHere::unmark(const QVariantList& records)
{
    forEachRecord(records, [](const ManagedObjectID& id) { marked().remove(id); });
}

bool RecordsDeletedHere::contains(const ManagedObjectID& id)
{
    return marked().contains(id);
}

} // namespace tavrel

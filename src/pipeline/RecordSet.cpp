/*
 * Keeps two sets: permanent object ids, and the addresses of records that have none yet. A saved
 * record therefore matches its copy from any context, while an unsaved one matches only itself.
 * among(), notAmong() and withoutRepeats() each make one pass over the list.
 */
#include "pipeline/RecordSet.h"

namespace tavrel {

namespace {

ManagedObjectPtr recordOf(const QVariant& value)
{
    // Only values holding exactly a ManagedObjectPtr count. Anything else reads as null, so it is
    // never inserted and never found.
    return value.metaType() == QMetaType::fromType<ManagedObjectPtr>() ? value.value<ManagedObjectPtr>()
                                                                       : nullptr;
}

bool hasLastingID(const ManagedObjectID& id)
{
    // Temporary ids are not used as keys: such records are tracked by address instead.
    return !id.isNull() && !id.isTemporaryID();
}

} // namespace

RecordSet::RecordSet(const QVariantList& records)
{
    m_ids.reserve(records.size());
    insert(records);
}

void RecordSet::insert(const QVariant& record)
{
    const ManagedObjectPtr one = recordOf(record);
    if (!one)
        return;
    if (const ManagedObjectID id = one->objectID(); hasLastingID(id))
        m_ids.insert(id);
    else
        m_unsaved.insert(one.get());
}

void RecordSet::insert(const QVariantList& records)
{
    for (const QVariant& record : records)
        insert(record);
}

// Lookup takes the same branch insert() took. A record inserted unsaved and saved since is looked
// up by its new id and is no longer found.
bool RecordSet::contains(const ManagedObjectPtr& record) const
{
    if (!record)
        return false;
    if (const ManagedObjectID id = record->objectID(); hasLastingID(id))
        return m_ids.contains(id);
    return m_unsaved.contains(record.get());
}

bool RecordSet::contains(const QVariant& record) const
{
    return contains(recordOf(record));
}

QVariantList RecordSet::among(const QVariantList& records) const
{
    QVariantList found;
    for (const QVariant& record : records)
        if (contains(record))
            found.append(record);
    return found;
}

QVariantList RecordSet::notAmong(const QVariantList& records) const
{
    QVariantList rest;
    for (const QVariant& record : records)
        if (!contains(record))
            rest.append(record);
    return rest;
}

// For example, [a, b, a2], where a2 is a from another context with the same permanent id, gives
// [a, b]. The first occurrence wins.
QVariantList RecordSet::withoutRepeats(const QVariantList& records)
{
    RecordSet seen;
    QVariantList once;
    once.reserve(records.size());
    for (const QVariant& record : records)
        if (!seen.contains(record)) {
            seen.insert(record);
            once.append(record);
        }
    return once;
}

} // namespace tavrel

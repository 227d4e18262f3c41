/*
 * Formats ids for logs, and orders and hashes them by root entity and key. An id naming a
 * sub-entity and one naming its root with the same key therefore order together and hash alike,
 * which matches the header's equality.
 */
#include "platform/store/ManagedObjectID.h"

#include "platform/store/EntityDescription.h"

namespace tavrel {

QString ManagedObjectID::toString() const
{
    if (!m_entity)
        return QStringLiteral("(null)");
    return QStringLiteral("%1/%2%3")
        .arg(m_entity->name(), m_temporary ? QStringLiteral("t") : QStringLiteral("p"))
        .arg(m_key);
}

bool ManagedObjectID::sameRecordOfOtherEntity(const ManagedObjectID& other) const
{
    if (!m_entity || !other.m_entity)
        return false;
    return m_entity->rootEntity() == other.m_entity->rootEntity();
}

bool ManagedObjectID::operator<(const ManagedObjectID& other) const
{
    // Ids group by the address of their root entity and then by key. Ids without an entity share
    // the null group.
    const void* a = m_entity ? m_entity->rootEntity() : nullptr;
    const void* b = other.m_entity ? other.m_entity->rootEntity() : nullptr;
    if (a != b)
        return std::less<const void*>()(a, b);
    return m_key < other.m_key;
}

size_t qHash(const ManagedObjectID& id, size_t seed)
{
    // The root entity is hashed, not the entity, because equality treats the same key under the
    // same root as one record. Hashing the entity itself would put equal ids into different
    // buckets.
    const void* root = id.entity() ? id.entity()->rootEntity() : nullptr;
    return qHashMulti(seed, root, id.primaryKey());
}

} // namespace tavrel

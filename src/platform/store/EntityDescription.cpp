/*
 * Builds an entity by chained calls that append to its own attribute, relationship and index
 * lists, and answers questions about the resolved hierarchy through parent, root, sub-entity and
 * lookup fields that only the friend ManagedObjectModel can set. Lookups by name use the flattened
 * tables m_attributeIndex and m_relationshipByName, so they find only what was put there.
 * Hierarchy walks follow m_parent upward or m_subentities downward. The record factory is
 * inherited up the parent chain and falls back to a plain ManagedObject.
 */
#include "platform/store/EntityDescription.h"

#include "platform/runtime/Exception.h"
#include "platform/store/ManagedObject.h"

#include <algorithm>

namespace tavrel {

EntityDescription& EntityDescription::setAbstract(bool abstract)
{
    m_abstract = abstract;
    return *this;
}

EntityDescription& EntityDescription::addAttribute(const QString& name, AttributeDescription::Type type,
                                                   const QVariant& defaultValue, bool indexed)
{
    // Each call appends a new entry with no check for an existing name, so a repeated name is kept
    // twice.
    AttributeDescription a;
    a.name = name;
    a.type = type;
    a.defaultValue = defaultValue;
    a.indexed = indexed;
    // push_back on a std::deque keeps references to earlier elements valid, which matters to
    // anything holding pointers to these descriptions.
    m_ownAttributes.push_back(a);
    return *this;
}

EntityDescription& EntityDescription::addToOne(const QString& name, const QString& destination,
                                               const QString& inverse,
                                               RelationshipDescription::DeleteRule rule)
{
    // addToOne and addToMany build the same description and differ only in toMany.
    RelationshipDescription r;
    r.name = name;
    r.destinationName = destination;
    r.inverseName = inverse;
    r.toMany = false;
    r.deleteRule = rule;
    m_ownRelationships.push_back(r);
    return *this;
}

EntityDescription& EntityDescription::addToMany(const QString& name, const QString& destination,
                                                const QString& inverse,
                                                RelationshipDescription::DeleteRule rule)
{
    RelationshipDescription r;
    r.name = name;
    r.destinationName = destination;
    r.inverseName = inverse;
    r.toMany = true;
    r.deleteRule = rule;
    m_ownRelationships.push_back(r);
    return *this;
}

EntityDescription& EntityDescription::addIndex(const QStringList& attributeNames)
{
    // Repeats are kept, unlike case-insensitive indexes.
    m_indexes.append(attributeNames);
    return *this;
}

EntityDescription& EntityDescription::addCaseInsensitiveIndex(const QString& attributeName)
{
    // A repeated name is ignored, so each attribute gets at most one such index.
    if (!m_caseInsensitiveIndexes.contains(attributeName))
        m_caseInsensitiveIndexes.append(attributeName);
    return *this;
}

EntityDescription& EntityDescription::addSortIndex(const QStringList& order, const QStringList& covered)
{
    // For example addSortIndex({"title"}, {"owner"}) stores the columns title, Z_PK, Z_ENT, owner.
    m_sortIndexes.append(order + QStringList{QStringLiteral("Z_PK"), QStringLiteral("Z_ENT")} + covered);
    return *this;
}

EntityDescription& EntityDescription::setRecordFactory(RecordFactory factory)
{
    m_factory = std::move(factory);
    return *this;
}

const EntityDescription* EntityDescription::rootEntity() const
{
    // Once set, the cached root answers directly; otherwise the parent chain is walked to its top.
    if (m_root)
        return m_root;
    const EntityDescription* e = this;
    while (e->m_parent)
        e = e->m_parent;
    return e;
}

QList<const EntityDescription*> EntityDescription::selfAndDescendants() const
{
    // The list grows while it is walked, giving breadth-first order. For A with sub-entities B and
    // C, and D under B, it goes [A], [A,B,C], [A,B,C,D]. An index loop is used because append may
    // reallocate.
    QList<const EntityDescription*> result{this};
    for (qsizetype i = 0; i < result.size(); ++i)
        result.append(result[i]->m_subentities);
    return result;
}

bool EntityDescription::isKindOfEntity(const EntityDescription* other) const
{
    // The entity itself counts, and a null other never matches.
    for (const EntityDescription* e = this; e; e = e->m_parent)
        if (e == other)
            return true;
    return false;
}

const AttributeDescription* EntityDescription::attribute(const QString& name) const
{
    const int i = attributeIndex(name);
    // The index refers to m_allAttributes, where inherited attributes come first.
    return i < 0 ? nullptr : m_allAttributes[i];
}

int EntityDescription::attributeIndex(const QString& name) const
{
    return m_attributeIndex.value(name, -1);
}

const RelationshipDescription* EntityDescription::relationship(const QString& name) const
{
    return m_relationshipByName.value(name, nullptr);
}

namespace {
// The one property the lookup finds on the entity or below it; none when entities below have different
// ones of the name.
template <typename Property, typename Lookup>
const Property* hereOrBelow(const EntityDescription* entity, const Lookup& lookup)
{
    // The entity's own property wins, even if entities below define the name differently.
    if (const Property* own = lookup(entity))
        return own;
    const Property* found = nullptr;
    // The first item is the entity itself, whose lookup already failed. The same description
    // reached through several entities, such as one inherited by a sub-entity, counts once.
    for (const EntityDescription* below : entity->selfAndDescendants()) {
        const Property* property = lookup(below);
        if (!property || property == found)
            continue;
        // A second, different description makes the name ambiguous.
        if (found)
            return nullptr;
        found = property;
    }
    return found;
}
} // namespace

const AttributeDescription* EntityDescription::attributeHereOrBelow(const QString& name) const
{
    return hereOrBelow<AttributeDescription>(
        this, [&name](const EntityDescription* e) { return e->attribute(name); });
}

const RelationshipDescription* EntityDescription::relationshipHereOrBelow(const QString& name) const
{
    return hereOrBelow<RelationshipDescription>(
        this, [&name](const EntityDescription* e) { return e->relationship(name); });
}

bool EntityDescription::tableHasProperty(const QString& name) const
{
    // The table covers the root and every entity below it, so siblings and ancestors count too.
    const QList<const EntityDescription*> table = rootEntity()->selfAndDescendants();
    return std::any_of(table.begin(), table.end(), [&name](const EntityDescription* e) {
        return e->attribute(name) || e->relationship(name);
    });
}

const EntityDescription::RecordFactory& EntityDescription::recordFactory() const
{
    // Sub-entities without a class of their own are served by their parent's class.
    for (const EntityDescription* e = this; e; e = e->m_parent)
        if (e->m_factory)
            return e->m_factory;
    // Created once and shared by every entity whose chain has no factory.
    static const RecordFactory base = [] { return std::make_shared<ManagedObject>(); };
    return base;
}

} // namespace tavrel

#pragma once

#include "platform/store/AttributeDescription.h"
#include "platform/store/RelationshipDescription.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>

namespace tavrel {

class ManagedObject;
class ManagedObjectModel;

// An entity of the model: its own attributes and relationships, its parent, and the record class that
// serves it. Built by ManagedObjectModel::addEntity; immutable once the model is finalised.
class EntityDescription
{
public:
    using RecordFactory = std::function<std::shared_ptr<ManagedObject>()>;

    const QString& name() const { return m_name; }
    const QString& parentName() const { return m_parentName; }
    bool isAbstract() const { return m_abstract; }

    // Declaration (before the model is finalised). Each returns the entity for chaining.
    EntityDescription& setAbstract(bool abstract);
    EntityDescription& addAttribute(const QString& name, AttributeDescription::Type type,
                                    const QVariant& defaultValue = {}, bool indexed = false);
    EntityDescription&
    addToOne(const QString& name, const QString& destination, const QString& inverse,
             RelationshipDescription::DeleteRule rule = RelationshipDescription::DeleteRule::Nullify);
    EntityDescription&
    addToMany(const QString& name, const QString& destination, const QString& inverse,
              RelationshipDescription::DeleteRule rule = RelationshipDescription::DeleteRule::Nullify);
    // An index over one or more attribute names (single attributes may also be flagged on addAttribute).
    EntityDescription& addIndex(const QStringList& attributeNames);
    // An index that ignores ASCII letter case, for `==[c]` lookups of a text attribute.
    EntityDescription& addCaseInsensitiveIndex(const QString& attributeName);
    // An index that serves a list's order on its own: the attributes of the order (equality filters
    // first), then the record's key and entity number, then the covered attributes, so that a sorted
    // read of keys and those values never visits the table. Unlike the other indexes it gets no copy
    // led by the entity number in a shared table.
    EntityDescription& addSortIndex(const QStringList& order, const QStringList& covered = {});
    EntityDescription& setRecordFactory(RecordFactory factory);
    template <typename T> EntityDescription& setRecordClass()
    {
        return setRecordFactory(
            [] { return std::static_pointer_cast<ManagedObject>(std::make_shared<T>()); });
    }

    // Resolved view (after finalise); inherited properties come first.
    const EntityDescription* parent() const { return m_parent; }
    const EntityDescription* rootEntity() const;
    const QList<const EntityDescription*>& subentities() const { return m_subentities; }
    // This entity and every entity below it.
    QList<const EntityDescription*> selfAndDescendants() const;
    bool isKindOfEntity(const EntityDescription* other) const;

    const QList<const AttributeDescription*>& attributes() const { return m_allAttributes; }
    const QList<const RelationshipDescription*>& relationships() const { return m_allRelationships; }
    const AttributeDescription* attribute(const QString& name) const;
    int attributeIndex(const QString& name) const; // -1 when none
    const RelationshipDescription* relationship(const QString& name) const;
    // The attribute or relationship of that name of this entity, or else of the one entity below it that
    // has it (none when several below have one of that name): the records of the others share their
    // table without it, its column empty and no link of it theirs.
    const AttributeDescription* attributeHereOrBelow(const QString& name) const;
    const RelationshipDescription* relationshipHereOrBelow(const QString& name) const;
    // Whether an entity of this one's table (its root's and every entity below) has a property of that
    // name.
    bool tableHasProperty(const QString& name) const;
    const QList<QStringList>& indexes() const { return m_indexes; }
    const QStringList& caseInsensitiveIndexes() const { return m_caseInsensitiveIndexes; }
    // The columns of each sort index, in order.
    const QList<QStringList>& sortIndexes() const { return m_sortIndexes; }
    const RecordFactory& recordFactory() const;

private:
    friend class ManagedObjectModel;

    QString m_name;
    QString m_parentName;
    bool m_abstract = false;
    std::deque<AttributeDescription> m_ownAttributes;
    std::deque<RelationshipDescription> m_ownRelationships;
    QList<QStringList> m_indexes;
    QStringList m_caseInsensitiveIndexes;
    QList<QStringList> m_sortIndexes;
    RecordFactory m_factory;

    const EntityDescription* m_parent = nullptr;
    const EntityDescription* m_root = nullptr; // known once finalised
    QList<const EntityDescription*> m_subentities;
    QList<const AttributeDescription*> m_allAttributes;
    QList<const RelationshipDescription*> m_allRelationships;
    QHash<QString, int> m_attributeIndex;
    QHash<QString, const RelationshipDescription*> m_relationshipByName;
};

} // namespace tavrel

Q_DECLARE_METATYPE(const tavrel::EntityDescription*)

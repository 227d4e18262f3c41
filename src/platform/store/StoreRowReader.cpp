/*
 * Turns rows of the SQLite store into the values and relationship ids of ManagedObject records.
 * applyRow is where a selectAll row becomes attribute values and to-one ids; loadFaults and reload
 * run that select and feed each row to it. appendRelated and relatedOfMany read to-many members
 * either from a column on the destination table that points back at the owner, or from a join
 * table. readRelationshipOfMany groups records by relationship and sends them through
 * relatedOfMany in batches. Every statement is taken from the connection's prepare and reset once
 * its rows are read, and anything a record has changed since its last save is skipped.
 */
#include "platform/store/StoreRowReader.h"

#include "platform/store/EntityDescription.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/SqliteConnection.h"
#include "platform/store/StoreSchema.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>

namespace tavrel {

QVariant StoreRowReader::readValue(const SqliteStatement& s, int column, AttributeDescription::Type type)
{
    // A NULL column is nil whatever the type, checked before the switch so that no case reads NULL
    // as 0, false or empty text.
    if (s.isNull(column))
        return {};
    switch (type) {
    case AttributeDescription::Type::String:
        return s.text(column);
    case AttributeDescription::Type::Int64:
        return s.int64(column);
    case AttributeDescription::Type::Double:
        return s.real(column);
    case AttributeDescription::Type::Bool:
        // Booleans are stored as integers: any nonzero value reads as true.
        return s.int64(column) != 0;
    case AttributeDescription::Type::Date:
        // Dates are stored as milliseconds since the epoch, read as UTC; the save writer binds
        // them in the same form.
        return QDateTime::fromMSecsSinceEpoch(s.int64(column), Qt::UTC);
    case AttributeDescription::Type::Data:
        return s.blob(column);
    case AttributeDescription::Type::Transformable:
        return SqliteStatement::deserialize(s.blob(column));
    }
    // Reached only for a type value outside the enum's cases, which reads as nil.
    return {};
}

void StoreRowReader::applyRow(ManagedObject* o, const SqliteStatement& s) const
{
    const EntityDescription* e = o->entity();
    // The layout gives the column of each attribute index and the key column of each to-one
    // relationship index in a selectAll row.
    const StoreSchema::Layout& layout = m_schema.layout(e);
    for (int i = 0; i < e->attributes().size(); ++i) {
        // An attribute changed since the last save keeps its unsaved value over the stored one.
        if (o->m_changedAttributes.contains(i))
            continue;
        o->m_values.set(i, readValue(s, layout.attributeColumns[i], e->attributes()[i]->type));
    }
    for (int r = 0; r < e->relationships().size(); ++r) {
        if (o->m_changedRelationships.contains(r))
            continue;
        const RelationshipDescription* rel = e->relationships()[r];
        if (rel->toMany) {
            // The row holds no to-many members, so the list is unloaded rather than left as it
            // was.
            o->m_relations.unload(r);
            continue;
        }
        const int col = layout.relationColumns[r];
        // A negative column means the relationship has no column in this row; it, like a NULL key,
        // reads as no target.
        if (col < 0 || s.isNull(col)) {
            o->m_relations.set(r, {});
            continue;
        }
        // The column after the key holds the target's entity number. A NULL, an unknown number, or
        // an entity not of the destination's kind falls back to the destination, so the id always
        // names an entity the relationship allows.
        const EntityDescription* target =
            s.isNull(col + 1) ? nullptr : m_schema.entityForNumber(int(s.int64(col + 1)));
        if (!target || !target->isKindOfEntity(rel->destination))
            target = rel->destination;
        o->m_relations.set(r, QList<ManagedObjectID>{ManagedObjectID(target, s.int64(col))});
    }
}

QList<ManagedObjectPtr> StoreRowReader::loadFaults(const QList<ManagedObjectPtr>& targets)
{
    // Rows come back in the store's order, not in the order of targets, so each row finds its
    // record through its primary key in column 0.
    QHash<qint64, ManagedObjectPtr> byKey;
    for (const auto& t : targets)
        byKey.insert(t->m_id.primaryKey(), t);
    QList<ManagedObjectPtr> loaded;
    // The select is that of the first target's entity, so targets must be non-empty and of one
    // hierarchy. There is one placeholder per target: three targets give "IN (?,?,?)".
    QString sql = m_schema.selectAll(targets.first()->m_entity) + QStringLiteral(" WHERE t.Z_PK IN (");
    for (qsizetype i = 0; i < targets.size(); ++i)
        sql += i ? QStringLiteral(",?") : QStringLiteral("?");
    sql += QLatin1Char(')');
    SqliteStatement& s = m_db.prepare(sql);
    for (qsizetype i = 0; i < targets.size(); ++i)
        s.bindInt64(int(i + 1), targets[i]->m_id.primaryKey());
    while (s.step()) {
        ManagedObjectPtr t = byKey.value(s.int64(0));
        // A key that was not asked for, or a record already loaded, is skipped, so each record has
        // its row applied at most once.
        if (!t || t->m_loaded)
            continue;
        applyRow(t.get(), s);
        t->m_loaded = true;
        t->m_batch.reset();
        loaded.append(t);
    }
    s.reset();
    return loaded;
}

void StoreRowReader::reload(ManagedObject* record)
{
    SqliteStatement& s =
        m_db.prepare(m_schema.selectAll(record->m_entity) + QStringLiteral(" WHERE t.Z_PK = ?"));
    s.bindInt64(1, record->m_id.primaryKey());
    // If the row is gone from the store, the record keeps the values it had.
    if (s.step())
        applyRow(record, s);
    s.reset();
}

void StoreRowReader::appendRelated(const ManagedObject* record, const RelationshipDescription* rel,
                                   QList<ManagedObjectID>& ids)
{
    const StoreSchema::Relation& storage = m_schema.relation(rel);
    QString sql;
    // With an inverse foreign key, the members are destination rows whose column holds this
    // record's key, in key order. Otherwise they are pairs in the join table, in rowid order,
    // which is the order they were inserted.
    if (storage.storage == StoreSchema::Storage::InverseForeignKey) {
        sql = QStringLiteral("SELECT t.Z_PK, t.Z_ENT FROM %1 t WHERE t.%2 = ? ORDER BY t.Z_PK")
                  .arg(StoreSchema::quote(m_schema.table(rel->destination).name),
                       StoreSchema::quote(storage.column));
    } else {
        sql = QStringLiteral("SELECT %1, %1_ENT FROM %2 WHERE %3 = ? ORDER BY rowid")
                  .arg(storage.otherColumn, StoreSchema::quote(storage.joinTable), storage.selfColumn);
    }
    SqliteStatement& s = m_db.prepare(sql);
    s.bindInt64(1, record->m_id.primaryKey());
    while (s.step()) {
        const EntityDescription* target = m_schema.entityForNumber(int(s.int64(1)));
        // Unlike the to-one case, a member whose entity number is unknown or of the wrong kind is
        // dropped, not redirected to the destination.
        if (!target || !target->isKindOfEntity(rel->destination))
            continue;
        ids.append(ManagedObjectID(target, s.int64(0)));
    }
    s.reset();
}

QHash<qint64, QList<ManagedObjectID>> StoreRowReader::relatedOfMany(const QList<qint64>& keys,
                                                                    const RelationshipDescription* rel)
{
    QHash<qint64, QList<ManagedObjectID>> related;
    // No keys means no statement: an empty hash.
    if (keys.isEmpty())
        return related;
    const StoreSchema::Relation& storage = m_schema.relation(rel);
    // The keys go as one JSON array: SQLite limits the number of bound values. Ordered as one record's
    // members are, so that each record's come in the order appendRelated gives.
    QString sql;
    if (storage.storage == StoreSchema::Storage::InverseForeignKey) {
        sql = QStringLiteral("SELECT t.%2, t.Z_PK, t.Z_ENT FROM %1 t WHERE t.%2 IN (SELECT value FROM "
                             "json_each(?)) ORDER BY t.Z_PK")
                  .arg(StoreSchema::quote(m_schema.table(rel->destination).name),
                       StoreSchema::quote(storage.column));
    } else {
        sql = QStringLiteral(
                  "SELECT %3, %1, %1_ENT FROM %2 WHERE %3 IN (SELECT value FROM json_each(?)) ORDER BY "
                  "rowid")
                  .arg(storage.otherColumn, StoreSchema::quote(storage.joinTable), storage.selfColumn);
    }
    QJsonArray array;
    for (const qint64 key : keys)
        array.append(key);
    SqliteStatement& s = m_db.prepare(sql);
    s.bindText(1, QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)));
    while (s.step()) {
        const EntityDescription* target = m_schema.entityForNumber(int(s.int64(2)));
        if (!target || !target->isKindOfEntity(rel->destination))
            continue;
        // Column 0 is the owner's key, which splits the rows of all owners back into one list per
        // record.
        related[s.int64(0)].append(ManagedObjectID(target, s.int64(1)));
    }
    s.reset();
    return related;
}

void StoreRowReader::readRelationshipOfMany(const ManagedObjectContext* context,
                                            const QList<ManagedObjectPtr>& records,
                                            const QString& relationship)
{
    // By relationship description: records of several entities may share a name.
    QHash<const RelationshipDescription*, QList<ManagedObject*>> unread;
    for (const ManagedObjectPtr& record : records) {
        // Only saved, live records of this context have stored members that can be read.
        if (!record || record->m_context != context || record->m_inserted || record->m_deleted)
            continue;
        const RelationshipDescription* rel = record->m_entity->relationship(relationship);
        if (!rel || !rel->toMany || record->m_relations.isLoaded(rel->index) ||
            record->m_changedRelationships.contains(rel->index))
            continue;
        // The relationship pointer, not its name, is the key, so records of different entities
        // whose relationships share a name go as separate statements.
        unread[rel].append(record.get());
    }
    // A bounded statement: its keys go as one array.
    constexpr qsizetype kPart = 2000;
    for (auto it = unread.cbegin(); it != unread.cend(); ++it) {
        const QList<ManagedObject*>& all = it.value();
        // For example, 4500 records go in parts of 2000, 2000 and 500: three statements.
        for (qsizetype at = 0; at < all.size(); at += kPart) {
            const QList<ManagedObject*> part = all.mid(at, kPart);
            QList<qint64> keys;
            keys.reserve(part.size());
            for (const ManagedObject* record : part)
                keys.append(record->m_id.primaryKey());
            const QHash<qint64, QList<ManagedObjectID>> related = relatedOfMany(keys, it.key());
            for (ManagedObject* record : part)
                record->m_relations.set(it.key()->index, related.value(record->m_id.primaryKey()));
        }
    }
}

} // namespace tavrel

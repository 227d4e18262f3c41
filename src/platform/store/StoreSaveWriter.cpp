/*
 * Turns one save of a context into SQL on the store, then updates the records' bookkeeping once
 * the caller has committed. The constructor sorts the change sets into lists. write runs inserts,
 * then updates, then deletes; after each inserted or updated row, that record's join-table pairs
 * are written. markSaved clears the change sets and builds the SaveNotification, and
 * releaseInserted comes last to let go of the inserted records. write keeps the connection, schema
 * and insert cache as pointers for the private writers, which use them only during that call.
 */
#include "platform/store/StoreSaveWriter.h"

#include "platform/store/KeyValueCoding.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/SqliteConnection.h"
#include "platform/store/StoreSchema.h"

#include <QSet>
#include <algorithm>
#include <vector>

namespace tavrel {

namespace {
using Storage = StoreSchema::Storage;

// The fast path binds a value whose type already matches the attribute. Anything else, such as a
// null string, an invalid date or a mismatched type, falls through to the nil check, to
// serialization for transformables, and otherwise to the attribute's coerce.
void bindAttribute(SqliteStatement& s, int index, const AttributeDescription* a, const QVariant& value)
{
    // Values were converted to the attribute's type when set or read.
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        s.bindNull(index);
        return;
    case QMetaType::QString:
        // A null QString is not bound as text here: it falls through to the checks below.
        if (a->type == AttributeDescription::Type::String && !value.toString().isNull()) {
            s.bindText(index, value.toString());
            return;
        }
        break;
    case QMetaType::QByteArray:
        // Text set from UTF-8 as it came (ManagedObject::setUtf8TextForKey): the file holds UTF-8.
        if (a->type == AttributeDescription::Type::String) {
            s.bindUtf8Text(index, value.toByteArray());
            return;
        }
        break;
    case QMetaType::Bool:
        if (a->type == AttributeDescription::Type::Bool) {
            s.bindInt64(index, value.toBool() ? 1 : 0);
            return;
        }
        break;
    case QMetaType::LongLong:
        if (a->type == AttributeDescription::Type::Int64) {
            s.bindInt64(index, value.toLongLong());
            return;
        }
        break;
    case QMetaType::QDateTime:
        if (a->type == AttributeDescription::Type::Date && value.toDateTime().isValid()) {
            s.bindInt64(index, value.toDateTime().toMSecsSinceEpoch());
            return;
        }
        break;
    default:
        break;
    }
    // A nil value of any other type becomes NULL.
    if (KeyValueCoding::isNil(value)) {
        s.bindNull(index);
        return;
    }
    if (a->type == AttributeDescription::Type::Transformable) {
        // Transformable values are stored serialized; the row reader reads them back with
        // SqliteStatement::deserialize.
        s.bind(index, SqliteStatement::serialize(value));
        return;
    }
    s.bind(index, a->coerce(value));
}
} // namespace

StoreSaveWriter::StoreSaveWriter(const Records& inserted, const Records& updated, const Records& deleted)
{
    // A record inserted and then deleted writes no insert. An updated record that is also new or
    // deleted writes no update, since its insert or delete covers it. A deleted record that was
    // never saved has no row to delete, but it still goes into m_leaving so that markSaved
    // detaches it.
    for (const auto& o : std::as_const(inserted))
        if (!o->m_deleted)
            m_inserted.append(o);
    for (const auto& o : std::as_const(updated))
        if (!o->m_deleted && !o->m_inserted)
            m_updated.append(o);
    for (const auto& o : std::as_const(deleted)) {
        if (!o->m_inserted)
            m_deleted.append(o);
        m_leaving.append(o);
    }
}

void StoreSaveWriter::write(SqliteConnection& db, const StoreSchema& schema,
                            InsertStatements& insertStatements)
{
    m_db = &db;
    m_schema = &schema;
    m_insertStatements = &insertStatements;
    writeInserts();
    writeUpdates();
    writeDeletes();
}

const QString& StoreSaveWriter::insertSql(const EntityDescription* e)
{
    // The cache belongs to the caller and lasts across saves. The returned reference points into
    // that hash.
    auto it = m_insertStatements->constFind(e);
    if (it != m_insertStatements->constEnd())
        return *it;
    // The column order must match the binding order in writeInserts: key, entity number, every
    // attribute, then a key and an entity-number column for each to-one relationship.
    QStringList cols{QStringLiteral("Z_PK"), QStringLiteral("Z_ENT")};
    for (const AttributeDescription* a : e->attributes())
        cols.append(StoreSchema::quote(a->name));
    for (const RelationshipDescription* rel : e->relationships())
        if (!rel->toMany) {
            cols.append(StoreSchema::quote(rel->name));
            cols.append(StoreSchema::quote(rel->name + QStringLiteral("_ent")));
        }
    // One mark per column: an entity with 2 attributes and 1 to-one relationship has 6 columns, so
    // "?,?,?,?,?,?".
    QString marks = QStringLiteral("?");
    for (qsizetype i = 1; i < cols.size(); ++i)
        marks += QStringLiteral(",?");
    return *m_insertStatements->insert(
        e, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
               .arg(StoreSchema::quote(m_schema->table(e).name), cols.join(QLatin1Char(',')), marks));
}

void StoreSaveWriter::writeInserts()
{
    SqliteConnection& db = *m_db;
    const StoreSchema& schema = *m_schema;
    // Keys ascending per table: rows append to the end of each B-tree instead of splitting pages.
    // Sorted as plain keys, so the sort does not visit the records.
    struct Row
    {
        const EntityDescription* root;
        qint64 key;
        ManagedObject* record;
    };
    std::vector<Row> rows;
    rows.reserve(size_t(m_inserted.size()));
    for (const auto& o : std::as_const(m_inserted))
        rows.push_back(Row{o->m_entity->rootEntity(), o->m_id.primaryKey(), o.get()});
    // Sorting by root entity, then by key, groups the rows of each table together. Subentities
    // share a root, so the entity can still change from row to row within a group.
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        if (a.root != b.root)
            return std::less<const EntityDescription*>()(a.root, b.root);
        return a.key < b.key;
    });
    const EntityDescription* lastEntity = nullptr;
    SqliteStatement* insert = nullptr;
    quint64 cacheGeneration = 0;
    qint64 entityNumber = 0;
    for (const Row& row : rows) {
        ManagedObject* o = row.record;
        const EntityDescription* e = o->m_entity;
        // A new statement is prepared when the entity changes or the connection's cache generation
        // has moved since the last prepare. Otherwise the same statement is reset and bound again.
        if (e != lastEntity || db.cacheGeneration() != cacheGeneration) {
            insert = &db.prepare(insertSql(e));
            cacheGeneration = db.cacheGeneration();
            entityNumber = schema.entityNumber(e);
            lastEntity = e;
        } else {
            insert->reset();
        }
        SqliteStatement& s = *insert;
        int n = 1;
        s.bindInt64(n++, o->m_id.primaryKey());
        s.bindInt64(n++, entityNumber);
        // Parameters left unbound are NULL after the reset.
        for (int i = 0; i < e->attributes().size(); ++i, ++n)
            if (const QVariant& value = o->m_values.at(i); value.isValid())
                bindAttribute(s, n, e->attributes()[i], value);
        for (const RelationshipDescription* rel : e->relationships()) {
            if (rel->toMany)
                continue;
            const QList<ManagedObjectID>& ids = o->m_relations.list(rel->index);
            // An empty to-one leaves both of its columns NULL. n still advances by 2, so that
            // later relationships bind to their own columns.
            if (!ids.isEmpty()) {
                s.bindInt64(n, ids.first().primaryKey());
                s.bindInt64(n + 1, schema.entityNumber(ids.first().entity()));
            }
            n += 2;
        }
        s.run();
        // The row now exists, so the pairs of its to-many relationships can follow.
        writeJoinDeltas(o);
    }
}

void StoreSaveWriter::writeUpdates()
{
    SqliteConnection& db = *m_db;
    const StoreSchema& schema = *m_schema;
    for (const auto& o : std::as_const(m_updated)) {
        const EntityDescription* e = o->m_entity;
        QStringList sets;
        // Only changed attributes and to-one relationships get SET clauses. The index lists are
        // taken once, so the binding below follows the same order as the clauses.
        const QList<int> attrs = o->m_changedAttributes.values();
        for (int i : attrs)
            sets.append(StoreSchema::quote(e->attributes()[i]->name) + QStringLiteral(" = ?"));
        const QList<int> rels = o->m_changedRelationships.values();
        QList<int> storedRels;
        for (int r : rels)
            if (!e->relationships()[r]->toMany) {
                storedRels.append(r);
                sets.append(StoreSchema::quote(e->relationships()[r]->name) + QStringLiteral(" = ?"));
                sets.append(StoreSchema::quote(e->relationships()[r]->name + QStringLiteral("_ent")) +
                            QStringLiteral(" = ?"));
            }
        // A record whose changes are all to-many runs no UPDATE, but its join-table pairs are
        // still written.
        if (!sets.isEmpty()) {
            SqliteStatement& s = db.prepare(
                QStringLiteral("UPDATE %1 SET %2 WHERE Z_PK = ?")
                    .arg(StoreSchema::quote(schema.table(e).name), sets.join(QStringLiteral(", "))));
            int n = 1;
            for (int i : attrs)
                bindAttribute(s, n++, e->attributes()[i], o->m_values.at(i));
            for (int r : storedRels) {
                const QList<ManagedObjectID>& ids = o->m_relations.list(r);
                if (!ids.isEmpty()) {
                    s.bindInt64(n++, ids.first().primaryKey());
                    s.bindInt64(n++, schema.entityNumber(ids.first().entity()));
                } else {
                    // A cleared to-one sets both its key and its entity number to NULL.
                    s.bindNull(n++);
                    s.bindNull(n++);
                }
            }
            // The last parameter is the WHERE clause's key.
            s.bindInt64(n, o->m_id.primaryKey());
            s.run();
        }
        writeJoinDeltas(o.get());
    }
}

void StoreSaveWriter::writeDeletes()
{
    SqliteConnection& db = *m_db;
    const StoreSchema& schema = *m_schema;
    for (const auto& o : std::as_const(m_deleted)) {
        const EntityDescription* e = o->m_entity;
        SqliteStatement& s = db.prepare(
            QStringLiteral("DELETE FROM %1 WHERE Z_PK = ?").arg(StoreSchema::quote(schema.table(e).name)));
        s.bindInt64(1, o->m_id.primaryKey());
        s.run();
        for (const RelationshipDescription* rel : e->relationships()) {
            const StoreSchema::Relation& storage = schema.relation(rel);
            // Only join-table relationships have rows of their own to remove, those where this
            // record is the self column.
            if (storage.storage != Storage::JoinTable)
                continue;
            SqliteStatement& j =
                db.prepare(QStringLiteral("DELETE FROM %1 WHERE %2 = ?")
                               .arg(StoreSchema::quote(storage.joinTable), storage.selfColumn));
            j.bindInt64(1, o->m_id.primaryKey());
            j.run();
        }
    }
}

void StoreSaveWriter::writeJoinDeltas(ManagedObject* o)
{
    SqliteConnection& db = *m_db;
    const StoreSchema& schema = *m_schema;
    for (int r : std::as_const(o->m_changedRelationships)) {
        const RelationshipDescription* rel = o->m_entity->relationships()[r];
        const StoreSchema::Relation& storage = schema.relation(rel);
        // A relationship not kept in a join table, or whose list was never loaded, has no pairs to
        // compare here.
        if (storage.storage != Storage::JoinTable || !o->m_relations.isLoaded(r))
            continue;
        // before is the list as last saved. If none was kept, value() gives an empty list and
        // every current member is inserted.
        const QList<ManagedObjectID> before = o->m_savedRelations.value(r);
        const QList<ManagedObjectID>& now = o->m_relations.list(r);
        // Sets only for long lists: short ones are scanned faster than hashed.
        const bool large = before.size() > 16 && now.size() > 16;
        const QSet<ManagedObjectID> beforeSet =
            large ? QSet<ManagedObjectID>(before.cbegin(), before.cend()) : QSet<ManagedObjectID>();
        const QSet<ManagedObjectID> nowSet =
            large ? QSet<ManagedObjectID>(now.cbegin(), now.cend()) : QSet<ManagedObjectID>();
        // Each member in now but not in before gets a pair: own key, own entity number, member
        // key, member entity number.
        for (const ManagedObjectID& id : now) {
            if (large ? beforeSet.contains(id) : before.contains(id))
                continue;
            SqliteStatement& s = db.prepare(storage.insertPairSql);
            s.bindInt64(1, o->m_id.primaryKey());
            s.bindInt64(2, schema.entityNumber(o->m_entity));
            s.bindInt64(3, id.primaryKey());
            s.bindInt64(4, schema.entityNumber(id.entity()));
            s.run();
        }
        // Each member in before that is gone from now has its pair removed by owner key and member
        // key.
        for (const ManagedObjectID& id : before) {
            if (large ? nowSet.contains(id) : now.contains(id))
                continue;
            SqliteStatement& s = db.prepare(storage.deletePairSql);
            s.bindInt64(1, o->m_id.primaryKey());
            s.bindInt64(2, id.primaryKey());
            s.run();
        }
    }
}

SaveNotification StoreSaveWriter::markSaved(const ManagedObjectContext* source)
{
    SaveNotification note;
    note.source = source;
    // Ids compare and hash alike whether temporary or not: the registry keeps its entries.
    note.inserted.reserve(m_inserted.size());
    for (const auto& o : std::as_const(m_inserted)) {
        // The commit has given every inserted row its key for good.
        o->m_id.m_temporary = false;
        o->m_inserted = false;
        note.inserted.append(o->m_id);
    }
    for (const auto& o : std::as_const(m_updated)) {
        // The notification names the changed attributes first, then the changed relationships.
        QStringList keys;
        for (int i : std::as_const(o->m_changedAttributes))
            keys.append(o->m_entity->attributes()[i]->name);
        for (int r : std::as_const(o->m_changedRelationships))
            keys.append(o->m_entity->relationships()[r]->name);
        note.updated.append(o->m_id);
        note.updatedKeys.insert(o->m_id, keys);
    }
    for (const auto& o : std::as_const(m_leaving)) {
        // A record deleted before it was ever saved is not reported as deleted, but every leaving
        // record is detached from its context.
        if (!o->m_inserted)
            note.deleted.append(o->m_id);
        o->m_inserted = false;
        o->m_context = nullptr;
    }
    for (const auto* list : {&m_inserted, &m_updated}) {
        for (const auto& o : *list) {
            // Once the commit is done, nothing is pending and there is no saved list to compare
            // against, so the next save starts from empty change sets.
            o->m_changedAttributes.clear();
            o->m_changedRelationships.clear();
            o->m_savedRelations.clear();
            // A long to-many list goes back to the store, which now holds it: kept loaded, it would grow
            // with every record related to this one (a collection's files, the owner's documents), and
            // each later change would copy and compare it whole.
            for (int r = 0; r < o->m_relations.size(); ++r)
                if (o->m_entity->relationships()[r]->toMany && o->m_relations.list(r).size() >= kLongList)
                    o->m_relations.unload(r);
        }
    }
    return note;
}

void StoreSaveWriter::releaseInserted(Registry& registry)
{
    // A large import leaves most of its records held by nobody once saved. Erasing their registry
    // entries one by one as each goes costs more than the import's own rows; when they are most of the
    // registry, the few others are kept in a new one instead.
    // Released in the order they lie in memory, which is the order they were made.
    std::sort(m_inserted.begin(), m_inserted.end(), [](const ManagedObjectPtr& a, const ManagedObjectPtr& b) {
        return std::less<ManagedObject*>()(a.get(), b.get());
    });
    // A pointer whose use count is 1 is held only by this list, so releasing the list frees that
    // record.
    qsizetype unheld = 0;
    for (const auto& o : std::as_const(m_inserted))
        unheld += o.use_count() == 1 ? 1 : 0;
    // For example, 5000 unheld records in a registry of 12000 take the plain path, since 10000 is
    // less than 12000; 8000 of 12000 rebuild the registry. Fewer than 1024 always take the plain
    // path.
    if (unheld < 1024 || unheld * 2 < registry.size()) {
        m_inserted.clear();
        return;
    }
    for (const auto& o : std::as_const(m_inserted))
        if (o.use_count() == 1)
            o->m_context = nullptr; // leaves without telling the registry
    m_inserted.clear();
    Registry kept;
    kept.reserve(registry.size() - unheld);
    // Once the list is cleared, the unheld records' weak pointers have expired; only live entries
    // are copied, so with 8000 gone from 12000 the new registry keeps 4000.
    for (auto it = registry.cbegin(); it != registry.cend(); ++it)
        if (!it->expired())
            kept.insert(it.key(), *it);
    registry = std::move(kept);
}

} // namespace tavrel

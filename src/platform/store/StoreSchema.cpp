/*
 * Turns a managed object model into a SQL layout: one table per root entity, shared by all its
 * descendants, plus join tables for relationships that cannot live in a column. The constructor
 * works in passes: entity numbers, then tables with their columns, indexes and select text, then
 * the storage of each relationship, then per-entity layouts. Layouts point into m_tables, so the
 * table list must not change after the layout pass. The accessors only read these precomputed
 * maps; layout() and relation() assert that the description was part of the model.
 */
#include "platform/store/StoreSchema.h"

namespace tavrel {

namespace {
// Bool and Date share INTEGER with Int64, and Data and Transformable become blobs; the return
// after the switch covers values outside the enum.
QString sqlType(AttributeDescription::Type type)
{
    switch (type) {
    case AttributeDescription::Type::String:
        return QStringLiteral("TEXT");
    case AttributeDescription::Type::Int64:
    case AttributeDescription::Type::Bool:
    case AttributeDescription::Type::Date:
        return QStringLiteral("INTEGER");
    case AttributeDescription::Type::Double:
        return QStringLiteral("REAL");
    case AttributeDescription::Type::Data:
    case AttributeDescription::Type::Transformable:
        return QStringLiteral("BLOB");
    }
    return QStringLiteral("BLOB");
}

// Picks one side of an inverse pair by comparing "Entity.relationship" strings, so both sides name
// the same join table: for Note.tags and Tag.notes, "Note.tags" sorts first, so that side is
// canonical. A side with no inverse is always canonical.
bool isCanonicalSide(const RelationshipDescription* r)
{
    if (!r->inverse)
        return true;
    const QString a = r->entity->name() + QLatin1Char('.') + r->name;
    const QString b = r->inverse->entity->name() + QLatin1Char('.') + r->inverse->name;
    return a <= b;
}
} // namespace

// Embedded quotes are doubled before wrapping, so a"b becomes "a""b".
QString StoreSchema::quote(const QString& identifier)
{
    QString q = identifier;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

StoreSchema::StoreSchema(const ManagedObjectModel& model, const QHash<QString, int>& entityNumbers)
{
    const auto entities = model.entities();
    for (const EntityDescription* e : entities) {
        // A name missing from entityNumbers gets -1.
        const int n = entityNumbers.value(e->name(), -1);
        m_numbers.insert(e, n);
        m_byNumber.insert(n, e);
    }
    // Tables per hierarchy.
    for (const EntityDescription* e : entities) {
        // Only roots start a table; descendants are pointed at their root's table after this loop.
        if (e->parent())
            continue;
        Table t;
        t.root = e;
        t.name = QStringLiteral("Z") + e->name();
        // Deduplicates by Index::operator==, which ignores the name; names are assigned only after
        // all indexes are collected.
        auto addIndex = [&t](const Index& index) {
            if (!t.indexes.contains(index))
                t.indexes.append(index);
        };
        QList<Index> keyIndexes;
        for (const EntityDescription* member : e->selfAndDescendants()) {
            for (const AttributeDescription* a : member->attributes()) {
                // Columns are merged by name across the hierarchy: same-named attributes in two
                // subentities share one column, typed by the first one seen.
                if (!t.columns.contains(a->name)) {
                    t.columns.append(a->name);
                    t.columnTypes.append(sqlType(a->type));
                }
                if (a->indexed)
                    addIndex(Index{{a->name}, false, false, {}});
            }
            for (const RelationshipDescription* r : member->relationships()) {
                // To-many relationships take no column here, and a name already present as a
                // column is not added a second time.
                if (r->toMany || t.columns.contains(r->name))
                    continue;
                t.columns.append(r->name);
                t.columnTypes.append(QStringLiteral("INTEGER"));
                // Each stored to-one takes two columns, the target's key and its entity number:
                // "author" gives "author" and "author_ent".
                t.columns.append(r->name + QStringLiteral("_ent"));
                t.columnTypes.append(QStringLiteral("INTEGER"));
                // Looked up from the to-many side of one-to-many pairs (and by predicates comparing the
                // link). Both sides of a one-to-one pair keep their own column, so neither needs an
                // index. Most records have no link: those stay out of the index.
                if (!r->inverse || r->inverse->toMany)
                    keyIndexes.append(Index{{r->name}, true, false, {}});
            }
            for (const QStringList& index : member->indexes())
                addIndex(Index{index, false, false, {}});
            for (const QString& name : member->caseInsensitiveIndexes())
                addIndex(Index{{name}, false, true, {}});
        }
        // In a table shared by several entities, lookups and sorted scans of one entity go through
        // indexes that lead with the entity number.
        int concrete = 0;
        for (const EntityDescription* member : e->selfAndDescendants())
            concrete += member->isAbstract() ? 0 : 1;
        t.shared = concrete > 1;
        if (t.shared) {
            // Iterates over a copy because addIndex appends to t.indexes; the plain indexes stay,
            // and a Z_ENT-led copy is added next to each, so [title] also gets [Z_ENT, title].
            const QList<Index> plain = t.indexes;
            for (const Index& index : plain) {
                Index led = index;
                led.columns.prepend(QStringLiteral("Z_ENT"));
                addIndex(led);
            }
        }
        // Added after the Z_ENT pass so that key indexes are never prefixed with Z_ENT.
        for (const Index& index : std::as_const(keyIndexes))
            addIndex(index);
        // Sort indexes hold the entity number themselves.
        for (const EntityDescription* member : e->selfAndDescendants())
            for (const QStringList& columns : member->sortIndexes())
                addIndex(Index{columns, false, false, {}});
        // Every read of a record starts with it: built once.
        t.selectAll = QStringLiteral("SELECT t.Z_PK, t.Z_ENT");
        // Columns follow t.columns in order, so column i sits at select position i + 2; the
        // layouts rely on this.
        for (const QString& c : std::as_const(t.columns))
            t.selectAll += QStringLiteral(", t.") + quote(c);
        t.selectAll += QStringLiteral(" FROM ") + quote(t.name) + QStringLiteral(" t");
        // For table ZNote, a case-insensitive index on title is named ZNote_title_nocase_index.
        for (Index& index : t.indexes)
            index.name = QStringLiteral("%1_%2%3_index")
                             .arg(t.name, index.columns.join(QLatin1Char('_')),
                                  index.caseInsensitive ? QStringLiteral("_nocase") : QString());
        m_tableIndex.insert(e, int(m_tables.size()));
        m_tables.append(t);
    }
    // Descendants take their root's table slot; each root is rewritten with the value it already
    // has.
    for (const EntityDescription* e : entities)
        m_tableIndex.insert(e, m_tableIndex.value(e->rootEntity()));

    // Relationship storage.
    for (const EntityDescription* e : entities) {
        for (const RelationshipDescription* r : e->relationships()) {
            // A relationship already given storage is skipped.
            if (m_relations.contains(r))
                continue;
            Relation rel;
            // A to-one keeps its own column; a to-many whose inverse is to-one uses the inverse's
            // column on the other table; every other to-many uses a join table.
            if (!r->toMany) {
                rel.storage = Storage::ForeignKey;
                rel.column = r->name;
            } else if (r->inverse && !r->inverse->toMany) {
                rel.storage = Storage::InverseForeignKey;
                rel.column = r->inverse->name;
            } else {
                rel.storage = Storage::JoinTable;
                const RelationshipDescription* canonical = isCanonicalSide(r) ? r : r->inverse;
                rel.joinTable = QStringLiteral("Z_%1_%2").arg(canonical->entity->name(), canonical->name);
                // The canonical side reads itself from Z_A and the inverse from Z_B, so both sides
                // use the same rows with the roles swapped.
                rel.selfColumn = canonical == r ? QStringLiteral("Z_A") : QStringLiteral("Z_B");
                rel.otherColumn = canonical == r ? QStringLiteral("Z_B") : QStringLiteral("Z_A");
                bool known = false;
                // Both sides of a pair reach this point, so the join table is registered only the
                // first time its name appears.
                for (const JoinTable& j : m_joinTables)
                    known = known || j.name == rel.joinTable;
                if (!known)
                    m_joinTables.append(JoinTable{rel.joinTable});
                const QString table = quote(rel.joinTable);
                // Parameters are bound in the order: own key, own entity number, other key, other
                // entity number; %2_ENT gives, for example, Z_A_ENT.
                rel.insertPairSql =
                    QStringLiteral("INSERT OR IGNORE INTO %1 (%2, %2_ENT, %3, %3_ENT) VALUES (?, ?, ?, ?)")
                        .arg(table, rel.selfColumn, rel.otherColumn);
                rel.deletePairSql = QStringLiteral("DELETE FROM %1 WHERE %2 = ? AND %3 = ?")
                                        .arg(table, rel.selfColumn, rel.otherColumn);
            }
            m_relations.insert(r, rel);
        }
    }

    // Layouts.
    for (const EntityDescription* e : entities) {
        Layout l;
        // This pointer stays valid because no table is appended after the table pass.
        l.table = &m_tables[m_tableIndex.value(e)];
        for (const AttributeDescription* a : e->attributes())
            l.attributeColumns.append(2 + int(l.table->columns.indexOf(a->name)));
        for (const RelationshipDescription* r : e->relationships())
            l.relationColumns.append(r->toMany ? -1 : 2 + int(l.table->columns.indexOf(r->name)));
        // Abstract entities hold no records: only concrete ones are filtered for.
        int tableConcrete = 0;
        for (const EntityDescription* d : e->rootEntity()->selfAndDescendants())
            tableConcrete += d->isAbstract() ? 0 : 1;
        for (const EntityDescription* d : e->selfAndDescendants())
            if (!d->isAbstract())
                l.entityNumbers.append(m_numbers.value(d));
        // For an abstract root Item with concrete Note and Task, tableConcrete is 2: Item's layout
        // lists both and fills the table, while Note's lists one and does not.
        l.wholeTable = l.entityNumbers.size() == tableConcrete;
        m_layouts.insert(e, l);
    }
}

// For a partial index on author: CREATE INDEX IF NOT EXISTS "ZNote_author_index" ON "ZNote"
// ("author") WHERE "author" IS NOT NULL. Only the first column goes into the WHERE clause.
QString StoreSchema::createIndexSql(const Table& table, const Index& index)
{
    QStringList cols;
    for (const QString& c : index.columns)
        cols.append(quote(c) + (index.caseInsensitive ? QStringLiteral(" COLLATE NOCASE") : QString()));
    QString sql = QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                      .arg(quote(index.name), quote(table.name), cols.join(QStringLiteral(", ")));
    if (index.partial)
        sql += QStringLiteral(" WHERE %1 IS NOT NULL").arg(quote(index.columns.first()));
    return sql;
}

const StoreSchema::Table& StoreSchema::table(const EntityDescription* entity) const
{
    // An entity not in the model gets 0 from value() and so the first table.
    return m_tables[m_tableIndex.value(entity)];
}

const StoreSchema::Layout& StoreSchema::layout(const EntityDescription* entity) const
{
    auto it = m_layouts.constFind(entity);
    Q_ASSERT(it != m_layouts.constEnd());
    return *it;
}

const StoreSchema::Relation& StoreSchema::relation(const RelationshipDescription* relationship) const
{
    auto it = m_relations.constFind(relationship);
    Q_ASSERT(it != m_relations.constEnd());
    return *it;
}

QString StoreSchema::selectAll(const EntityDescription* entity) const
{
    return table(entity).selectAll;
}

QString StoreSchema::entityFilter(const EntityDescription* entity, bool includeSubentities,
                                  const QString& alias) const
{
    const Layout& l = layout(entity);
    // An empty string means no condition is needed, because the entity's hierarchy holds every
    // record in the table.
    if (includeSubentities && l.wholeTable)
        return {};
    QStringList numbers;
    // With subentities, every concrete number counts; without them, only the entity's own number
    // does, even if the entity is abstract.
    if (includeSubentities)
        for (int n : l.entityNumbers)
            numbers.append(QString::number(n));
    else
        numbers.append(QString::number(entityNumber(entity)));
    // An abstract entity with no concrete descendants has no numbers; "0" is a condition that
    // matches no row.
    if (numbers.isEmpty())
        return QStringLiteral("0");
    // One number gives a plain equality, for example "t.Z_ENT = 3". With several, the unary plus
    // on the column keeps the IN term from choosing a Z_ENT index.
    if (numbers.size() == 1)
        return QStringLiteral("%1.Z_ENT = %2").arg(alias, numbers.first());
    // Several entities are usually most of the table: leave the choice of index to the other terms
    // and the order, so that a sorted first page reads its sort index instead of sorting everything.
    return QStringLiteral("+%1.Z_ENT IN (%2)").arg(alias, numbers.join(QLatin1Char(',')));
}

} // namespace tavrel

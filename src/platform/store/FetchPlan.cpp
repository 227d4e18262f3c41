/*
 * Turns a FetchRequest into SQL pieces for reading its records: a WHERE clause with its bind
 * values, an ORDER BY, and per-column expressions for value fetches. The constructor splits the
 * predicate at its top-level AND. Each part it can translate becomes a condition, and the rest are
 * kept as residual parts that filterResidual applies in memory to loaded records. selectKeys,
 * readIDs and readCount combine the stored clauses with a LIMIT/OFFSET window. columnSql produces
 * column expressions that readColumn and appendColumn read back, and mergePendingChanges and
 * touches bring a context's unsaved records into a result.
 */
#include "platform/store/FetchPlan.h"

#include "platform/store/FetchColumn.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/PredicateNode.h"
#include "platform/store/PredicateSqlTranslator.h"
#include "platform/store/SqliteConnection.h"
#include "platform/store/StoreRowReader.h"
#include "platform/store/StoreSchema.h"

#include <QSet>

namespace tavrel {

FetchPlan::FetchPlan(const FetchRequest& request, const StoreSchema& schema, const ManagedObjectModel& model)
    : m_schema(&schema), m_includesSubentities(request.includesSubentities())
{
    // An unknown entity name throws a failure with code 0 before anything is built.
    m_entity = model.entity(request.entityName());
    if (!m_entity)
        throw SqliteConnection::Failure(
            0, QStringLiteral("The model has no entity named %1").arg(request.entityName()));
    QStringList conditions;
    // This is the schema's condition limiting rows to the entity, and to its sub-entities when
    // requested. An empty string adds nothing.
    const QString filter = schema.entityFilter(m_entity, request.includesSubentities(), QStringLiteral("t"));
    if (!filter.isEmpty())
        conditions.append(filter);
    // Without a predicate node, only the entity filter restricts the rows.
    if (const auto& node = request.predicate().node()) {
        QList<std::shared_ptr<const PredicateNode>> parts;
        // Splitting the top-level AND lets each conjunct go to SQL or stay residual on its own.
        // Any other node is treated as a single part.
        if (node->kind == PredicateNode::Kind::And)
            parts = node->children;
        else
            parts = {node};
        // Each part is written inside the join of the conditions.
        PredicateSqlTranslator translator(
            schema, PredicateSqlTranslator::deeperJoinCost(conditions.size() + parts.size()));
        for (const auto& part : parts) {
            QString sql;
            QVariantList binds;
            // When a part cannot be translated, it is left for memory. The SQL then returns a
            // superset that filterResidual narrows.
            if (translator.translate(*part, m_entity, QStringLiteral("t"), sql, binds)) {
                conditions.append(QLatin1Char('(') + sql + QLatin1Char(')'));
                m_binds.append(binds);
            } else {
                m_residual.append(part);
            }
        }
    }
    // m_where stays empty when nothing restricts the rows.
    if (!conditions.isEmpty())
        m_where =
            QStringLiteral(" WHERE ") + PredicateSqlTranslator::joined(conditions, QStringLiteral(" AND "));
    QStringList order;
    for (const SortDescriptor& sd : request.sortDescriptors()) {
        // An attribute, or an attribute reached through to-one relationships (as "owner.address"),
        // read by a subquery that answers NULL where a link is missing, as nil sorts in memory.
        const QStringList comps = sd.key().split(QLatin1Char('.'));
        const EntityDescription* e = m_entity;
        QString term;
        QStringList closers;
        QString alias = QStringLiteral("t");
        // The loop walks every component but the last. An unknown or to-many link clears e, which
        // ends SQL ordering below.
        for (int i = 0; i + 1 < comps.size() && e; ++i) {
            const RelationshipDescription* r = e->relationship(comps[i]);
            if (!r || r->toMany) {
                e = nullptr;
                break;
            }
            // Aliases are unique per term and depth: order.size() is the term's position. For a
            // first descriptor "owner.address", i=0 gives s0_0, and the term becomes roughly
            // (SELECT s0_0."address" FROM <destination table> s0_0 WHERE s0_0.Z_PK = t."owner").
            const QString sub = QStringLiteral("s%1_%2").arg(order.size()).arg(i);
            term += QStringLiteral("(SELECT ");
            // Closers are prepended so that, when joined, the innermost subquery closes first,
            // matching the nesting of the SELECTs.
            closers.prepend(QStringLiteral(" FROM %1 %2 WHERE %2.Z_PK = %3.%4)")
                                .arg(StoreSchema::quote(schema.table(r->destination).name), sub, alias,
                                     StoreSchema::quote(r->name)));
            alias = sub;
            e = r->destination;
        }
        const AttributeDescription* a = e ? e->attribute(comps.last()) : nullptr;
        // A comparator, an unresolved key or a transformable attribute clears m_sqlSort and stops
        // adding terms.
        if (sd.hasComparator() || !a || a->type == AttributeDescription::Type::Transformable) {
            m_sqlSort = false;
            break;
        }
        term += alias + QLatin1Char('.') + StoreSchema::quote(a->name) + closers.join(QString());
        // Only text attributes get a named collation. Other comparisons and types use SQLite's
        // default ordering.
        if (a->type == AttributeDescription::Type::String) {
            switch (sd.comparison()) {
            case SortDescriptor::Comparison::CaseInsensitive:
                term += QStringLiteral(" COLLATE TV_CI");
                break;
            case SortDescriptor::Comparison::Localized:
                term += QStringLiteral(" COLLATE TV_LOC");
                break;
            case SortDescriptor::Comparison::LocalizedCaseInsensitive:
                term += QStringLiteral(" COLLATE TV_LOCCI");
                break;
            default:
                break;
            }
        }
        order.append(term + (sd.ascending() ? QStringLiteral(" ASC") : QStringLiteral(" DESC")));
    }
    // Ties go by key, in the direction of the last key, so an index serves the whole order.
    const bool lastDescending =
        !request.sortDescriptors().isEmpty() && !request.sortDescriptors().last().ascending();
    order.append(lastDescending ? QStringLiteral("t.Z_PK DESC") : QStringLiteral("t.Z_PK"));
    m_orderBy = QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
}

void FetchPlan::bind(SqliteStatement& statement, int first) const
{
    // Values take consecutive placeholders starting at first, in the order the parts were
    // translated.
    for (int i = 0; i < m_binds.size(); ++i)
        statement.bind(first + i, m_binds[i]);
}

bool FetchPlan::columnSql(const FetchColumn& column, ColumnSql& out) const
{
    using Read = ColumnSql::Read;
    // Resetting clears fields left from an earlier column.
    out = ColumnSql();
    switch (column.kind()) {
    case FetchColumn::Kind::Condition: {
        const auto& node = column.predicate().node();
        out.read = Read::Condition;
        // An empty predicate becomes the constant 1, true for every row.
        if (!node) {
            out.expressions = {QStringLiteral("1")};
            return true;
        }
        // Subquery aliases of the column's own, apart from those of the conditions.
        PredicateSqlTranslator translator(*m_schema);
        QString sql;
        if (!translator.translate(*node, m_entity, QStringLiteral("t"), sql, out.binds))
            return false;
        // CASE turns a NULL comparison into 0, so an unknown result reads as false rather than
        // nil.
        out.expressions = {QStringLiteral("(CASE WHEN (%1) THEN 1 ELSE 0 END)").arg(sql)};
        return true;
    }
    case FetchColumn::Kind::Flags: {
        // Flags are read back as a plain integer, like a count.
        out.read = Read::Count;
        QStringList bits;
        for (qsizetype bit = 0; bit < column.flagPredicates().size(); ++bit) {
            const auto& node = column.flagPredicates().at(bit).node();
            // The n-th predicate gives 1 << n. With three predicates the values are 1, 2 and 4,
            // and a row matching the first and third reads 5.
            const qint64 value = qint64(1) << bit;
            // An empty predicate always sets its bit.
            if (!node) {
                bits.append(QString::number(value));
                continue;
            }
            PredicateSqlTranslator translator(*m_schema);
            QString sql;
            if (!translator.translate(*node, m_entity, QStringLiteral("t"), sql, out.binds))
                return false;
            bits.append(QStringLiteral("(CASE WHEN (%1) THEN %2 ELSE 0 END)").arg(sql).arg(value));
        }
        // With no predicates the column is 0. Otherwise it is the bitwise OR of the CASE terms.
        out.expressions = {bits.isEmpty() ? QStringLiteral("0")
                                          : QStringLiteral("(%1)").arg(bits.join(QStringLiteral(" | ")))};
        return true;
    }
    case FetchColumn::Kind::Count: {
        // Also a relationship of a sub-entity: the other records of the table hold none.
        const RelationshipDescription* r = nullptr;
        // The first entity in breadth-first order that has the name supplies it, the fetched
        // entity first.
        for (const EntityDescription* e : m_entity->selfAndDescendants())
            if (!r)
                r = e->relationship(column.key());
        // A to-one or unknown name has no count in SQL, so the column cannot be built.
        if (!r || !r->toMany)
            return false;
        const StoreSchema::Relation& rel = m_schema->relation(r);
        out.read = Read::Count;
        // With an inverse foreign key, the destination rows pointing back are counted. With a join
        // table, the join rows whose self column holds this record are counted. Any other storage
        // fails.
        if (rel.storage == StoreSchema::Storage::InverseForeignKey)
            out.expressions = {QStringLiteral("(SELECT COUNT(*) FROM %1 c WHERE c.%2 = t.Z_PK)")
                                   .arg(StoreSchema::quote(m_schema->table(r->destination).name),
                                        StoreSchema::quote(rel.column))};
        else if (rel.storage == StoreSchema::Storage::JoinTable)
            out.expressions = {QStringLiteral("(SELECT COUNT(*) FROM %1 c WHERE c.%2 = t.Z_PK)")
                                   .arg(StoreSchema::quote(rel.joinTable), rel.selfColumn)};
        else
            return false;
        return true;
    }
    case FetchColumn::Kind::KeyPath:
        break;
    }
    // The entity number is read here and turned into a name by readColumn.
    if (column.key() == QLatin1String("entity.name")) {
        out.read = Read::EntityName;
        out.expressions = {QStringLiteral("t.Z_ENT")};
        return true;
    }
    // Through to-ones by subqueries that answer NULL where a link is missing, as for the order.
    const QStringList comps = column.key().split(QLatin1Char('.'));
    const EntityDescription* e = m_entity;
    QString opening;
    QStringList closers;
    QString alias = QStringLiteral("t");
    // Unlike the order loop, e never becomes null here, because a bad link returns at once.
    for (int i = 0; i + 1 < comps.size(); ++i) {
        const RelationshipDescription* r = e->relationship(comps[i]);
        if (!r || r->toMany)
            return false;
        // v-aliases keep these subqueries apart from the order's s-aliases and the count's c.
        const QString sub = QStringLiteral("v%1").arg(i);
        opening += QStringLiteral("(SELECT ");
        closers.prepend(QStringLiteral(" FROM %1 %2 WHERE %2.Z_PK = %3.%4)")
                            .arg(StoreSchema::quote(m_schema->table(r->destination).name), sub, alias,
                                 StoreSchema::quote(r->name)));
        alias = sub;
        e = r->destination;
    }
    const QString closing = closers.join(QString());
    // An attribute wins over a relationship of the same name.
    if (const AttributeDescription* a = e->attribute(comps.last())) {
        if (a->type == AttributeDescription::Type::Transformable)
            return false;
        out.read = Read::Attribute;
        out.type = a->type;
        out.expressions = {opening + alias + QLatin1Char('.') + StoreSchema::quote(a->name) + closing};
        return true;
    }
    const RelationshipDescription* r = e->relationship(comps.last());
    // Only a to-one stored as a foreign key has a key column to read.
    if (!r || r->toMany || m_schema->relation(r).storage != StoreSchema::Storage::ForeignKey)
        return false;
    const QString key = m_schema->relation(r).column;
    out.read = Read::Link;
    // A link takes two result positions: the key, and its entity number from the _ent column, read
    // at position and position + 1.
    out.expressions = {opening + alias + QLatin1Char('.') + StoreSchema::quote(key) + closing,
                       opening + alias + QLatin1Char('.') + StoreSchema::quote(key + QStringLiteral("_ent")) +
                           closing};
    return true;
}

QVariant FetchPlan::readColumn(const SqliteStatement& s, int position, const ColumnSql& column) const
{
    using Read = ColumnSql::Read;
    switch (column.read) {
    case Read::Attribute:
        return StoreRowReader::readValue(s, position, column.type);
    case Read::Link: {
        // A null key is nil, and so is an unknown or null entity number.
        if (s.isNull(position))
            return {};
        const EntityDescription* e =
            s.isNull(position + 1) ? nullptr : m_schema->entityForNumber(int(s.int64(position + 1)));
        if (!e)
            return {};
        return QVariant::fromValue(ManagedObjectID(e, s.int64(position)));
    }
    case Read::EntityName: {
        const EntityDescription* e = m_schema->entityForNumber(int(s.int64(position)));
        return e ? QVariant(e->name()) : QVariant();
    }
    case Read::Count:
        return s.int64(position);
    case Read::Condition:
        // A condition is any nonzero value, so 1 reads as true.
        return s.int64(position) != 0;
    }
    // This is reached only for a read value outside the enum.
    return {};
}

void FetchPlan::appendColumn(const SqliteStatement& s, int position, const ColumnSql& column,
                             ColumnValues& values, int valuesColumn) const
{
    using Read = ColumnSql::Read;
    using Type = AttributeDescription::Type;
    // Non-null attributes of these four types skip the QVariant. Nulls and other types fall
    // through to the general paths below.
    if (column.read == Read::Attribute && !s.isNull(position)) {
        switch (column.type) {
        case Type::String:
            values.appendText(valuesColumn, s.text(position));
            return;
        case Type::Int64:
            values.appendInteger(valuesColumn, s.int64(position));
            return;
        case Type::Bool:
            values.appendBool(valuesColumn, s.int64(position) != 0);
            return;
        case Type::Date:
            values.appendDate(valuesColumn, s.int64(position));
            return;
        default:
            break;
        }
    }
    switch (column.read) {
    case Read::Count:
        values.appendInteger(valuesColumn, s.int64(position));
        return;
    case Read::Condition:
        values.appendBool(valuesColumn, s.int64(position) != 0);
        return;
    case Read::Link: {
        // A null key, a null entity number or an unknown number gives a null ManagedObjectID.
        const EntityDescription* e = s.isNull(position) || s.isNull(position + 1)
                                         ? nullptr
                                         : m_schema->entityForNumber(int(s.int64(position + 1)));
        values.appendLink(valuesColumn, e ? ManagedObjectID(e, s.int64(position)) : ManagedObjectID());
        return;
    }
    default:
        values.append(valuesColumn, readColumn(s, position, column));
        return;
    }
}

QString FetchPlan::selectKeys() const
{
    // The key and entity number sit at positions 0 and 1, which readIDs reads.
    return QStringLiteral("SELECT t.Z_PK, t.Z_ENT FROM %1 t")
               .arg(StoreSchema::quote(m_schema->table(m_entity).name)) +
           m_where + m_orderBy;
}

QList<ManagedObjectID> FetchPlan::readIDs(SqliteConnection& db, const FetchRequest& request) const
{
    QList<ManagedObjectID> ids;
    // The window follows the ORDER BY, so offsets count rows in sorted order.
    SqliteStatement& s = db.prepare(selectKeys() + window(request));
    bind(s);
    while (s.step())
        if (const EntityDescription* e = m_schema->entityForNumber(int(s.int64(1))))
            ids.append(ManagedObjectID(e, s.int64(0)));
    // The statement is reset once all rows are read.
    s.reset();
    return ids;
}

qint64 FetchPlan::readCount(SqliteConnection& db, const FetchRequest& request) const
{
    SqliteStatement& s = db.prepare(
        QStringLiteral("SELECT COUNT(*) FROM %1 t").arg(StoreSchema::quote(m_schema->table(m_entity).name)) +
        m_where);
    bind(s);
    // No row reads as 0.
    qint64 n = s.step() ? s.int64(0) : 0;
    s.reset();
    // The window is applied in arithmetic. For 100 matches with offset 30 and limit 50, it gives
    // 70 and then 50. Offset 120 gives 0.
    n = qMax<qint64>(0, n - request.fetchOffset());
    if (request.fetchLimit() > 0)
        n = qMin<qint64>(n, request.fetchLimit());
    return n;
}

QString FetchPlan::window(const FetchRequest& request)
{
    // With neither limit nor offset set, no clause is added.
    if (request.fetchLimit() <= 0 && request.fetchOffset() <= 0)
        return {};
    // SQLite accepts OFFSET only after LIMIT, and a negative LIMIT means no bound. Offset 20 alone
    // gives " LIMIT -1 OFFSET 20".
    return QStringLiteral(" LIMIT %1 OFFSET %2")
        .arg(request.fetchLimit() > 0 ? request.fetchLimit() : -1)
        .arg(request.fetchOffset());
}

void FetchPlan::filterResidual(QList<ManagedObjectPtr>& records) const
{
    if (m_residual.isEmpty())
        return;
    // Residual parts are ANDed, so a record goes when any part fails for it.
    records.removeIf([&](const ManagedObjectPtr& o) {
        const QVariant v = QVariant::fromValue(o);
        for (const auto& part : std::as_const(m_residual))
            if (!part->evaluate(v))
                return true;
        return false;
    });
}

bool FetchPlan::matchesEntity(const ManagedObject* record) const
{
    // With sub-entities, any kind of the entity matches. Otherwise only the entity itself does.
    return m_includesSubentities ? record->entity()->isKindOfEntity(m_entity) : record->entity() == m_entity;
}

bool FetchPlan::touches(std::initializer_list<const Records*> sets) const
{
    // The result is true when any record in any set is of the fetched entity.
    for (const Records* set : sets)
        for (const auto& o : *set)
            if (matchesEntity(o.get()))
                return true;
    return false;
}

void FetchPlan::mergePendingChanges(QList<ManagedObjectPtr>& records, const Predicate& predicate,
                                    const Records& updated, const Records& inserted) const
{
    // These are noted before removals, so a record already listed is never appended again, even if
    // it is dropped below.
    QSet<ManagedObject*> present;
    for (const auto& o : std::as_const(records))
        present.insert(o.get());
    // Deleted records go. Updated ones stay only if they still match, and all others are kept
    // untested.
    records.removeIf([&](const ManagedObjectPtr& o) {
        if (o->isDeleted())
            return true;
        if (updated.contains(o->objectID()))
            return !predicate.evaluate(o.get());
        return false;
    });
    // Updated records are checked before inserted ones. New matches go at the end, outside the
    // fetched order and window.
    for (const Records* set : {&updated, &inserted}) {
        for (const auto& o : *set) {
            if (o->isDeleted() || present.contains(o.get()) || !matchesEntity(o.get()))
                continue;
            if (predicate.evaluate(o.get()))
                records.append(o);
        }
    }
}

} // namespace tavrel

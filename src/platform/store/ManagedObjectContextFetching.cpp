/*
 * Answers fetch requests against the SQLite store in four forms: records, record ids, chosen
 * values and counts. Each form builds a FetchPlan from the request and schema. When the plan's SQL
 * answers the request alone, the form reads only from SQL. Otherwise the ids, values and count
 * forms fall back to executeFetchRequest, which reads rows into registered records and then
 * filters, merges pending changes, sorts and windows in memory. Every entry point adopts the
 * current store and holds dbMutex while it uses the connection, and reports failure through the
 * optional Error, which it clears on success.
 */
#include "platform/runtime/Exception.h"
#include "platform/store/FetchPlan.h"
#include "platform/store/KeyValueCoding.h"
#include "platform/store/ManagedObjectContextPrivate.h"
#include "platform/store/SortDescriptor.h"
#include "platform/store/StoreRowReader.h"

#include <algorithm>

// The context's fetches: records, their ids, chosen values and counts.

namespace tavrel {

namespace {
using managedobjectcontext::makeError;
} // namespace

QList<ManagedObjectPtr> ManagedObjectContext::executeFetchRequest(const FetchRequest& request, Error* error)
{
    adoptCurrentStore();
    // dbMutex is recursive, so the fallbacks below can call executeFetchRequest while still
    // holding it.
    std::unique_lock use(d->dbMutex);
    QList<ManagedObjectPtr> result;
    try {
        const StoreSchema& schema = d->schema();
        const FetchPlan plan(request, schema, d->coordinator->managedObjectModel());
        // Pending changes only count when the request asks for them and the plan's entity is among
        // the inserted, updated or deleted records.
        const bool dirty =
            request.includesPendingChanges() && plan.touches({&d->inserted, &d->updated, &d->deleted});
        // Offset and limit can go into SQL only when SQL returns the final rows in their final
        // order. With a residual filter, a limit of 10 in SQL would cut the rows before the filter
        // drops some, and fewer than 10 would remain.
        const bool memoryWindow = plan.hasResidual() || !plan.sortsInSql() || dirty;
        // With a batch size and SQL answering both the filter and the order, only keys are
        // selected and the records stay faults that load together through a shared batch.
        const bool faultsOnly = request.fetchBatchSize() > 0 && !plan.hasResidual() && plan.sortsInSql();
        // Both forms of the query put the key in column 0 and the entity number in column 1, which
        // the loop below reads.
        QString sql = faultsOnly ? plan.selectKeys()
                                 : (schema.selectAll(plan.entity()) + plan.where() + plan.orderBy());
        if (!memoryWindow)
            sql += FetchPlan::window(request);
        SqliteConnection& db = d->connection();
        SqliteStatement& s = db.prepare(sql);
        plan.bind(s);
        const StoreRowReader reader(db, schema);
        QList<ManagedObjectPtr> fetched;
        std::shared_ptr<ManagedObject::FaultBatch> batch;
        if (faultsOnly) {
            batch = std::make_shared<ManagedObject::FaultBatch>();
            batch->size = request.fetchBatchSize();
        }
        while (s.step()) {
            // Rows whose entity number has no entity in this schema are skipped entirely: they are
            // neither registered nor returned.
            const EntityDescription* e = schema.entityForNumber(int(s.int64(1)));
            if (!e)
                continue; // a record of an entity this model does not know
            const ManagedObjectID id(e, s.int64(0));
            // The registry holds weak pointers, so a record still alive elsewhere is reused and
            // each id maps to one object in this context.
            ManagedObjectPtr o = d->registered(id);
            if (!o)
                o = registerRecord(e, id);
            // Only records that are neither loaded nor inserted take the row's values. Loaded
            // records keep their in-memory values, including unsaved changes.
            if (!faultsOnly && !o->m_loaded && !o->m_inserted) {
                reader.applyRow(o.get(), s);
                o->m_loaded = true;
                o->m_batch.reset();
                fetched.append(o);
            } else if (faultsOnly && !o->m_loaded) {
                o->m_batch = batch;
                o->m_batchIndex = batch->ids.size();
            }
            if (batch)
                batch->ids.append(id);
            result.append(o);
        }
        // The statement is reset once every row is read, before any awakeFromFetch runs.
        s.reset();
        // Only records filled from a row in this fetch are told they were fetched.
        for (const auto& o : std::as_const(fetched))
            o->awakeFromFetch();
        plan.filterResidual(result);
        if (dirty)
            plan.mergePendingChanges(result, request.predicate(), d->updated, d->inserted);
        if (!plan.sortsInSql() || dirty)
            SortDescriptor::sortObjects(result, request.sortDescriptors());
        if (memoryWindow) {
            // The offset is clamped so mid never starts past the end: an offset of 5 on 3 results
            // gives mid(3), an empty list. A limit of 0 passes -1, meaning the rest of the list.
            const qsizetype offset = qMin(request.fetchOffset(), result.size());
            result = result.mid(offset, request.fetchLimit() > 0 ? request.fetchLimit() : -1);
        }
        if (error)
            *error = Error();
    } catch (const Exception& failure) {
        // A key path the records do not have, or a pattern that does not compile.
        if (error)
            *error = makeError(FetchError, failure.reason());
        // On failure nothing partial is returned, even though records may already have been
        // registered or filled.
        return {};
    } catch (const std::exception& failure) {
        if (error)
            *error = makeError(FetchError, QString::fromStdString(failure.what()));
        return {};
    }
    return result;
}

QList<ManagedObjectID> ManagedObjectContext::executeFetchRequestForIDs(const FetchRequest& request,
                                                                       Error* error)
{
    adoptCurrentStore();
    std::unique_lock use(d->dbMutex);
    QList<ManagedObjectID> ids;
    try {
        const StoreSchema& schema = d->schema();
        const FetchPlan plan(request, schema, d->coordinator->managedObjectModel());
        const bool dirty =
            request.includesPendingChanges() && plan.touches({&d->inserted, &d->updated, &d->deleted});
        // Ids are read straight from SQL, without registering any record, only when SQL alone
        // decides which rows match and in what order.
        if (!plan.hasResidual() && plan.sortsInSql() && !dirty) {
            ids = plan.readIDs(d->connection(), request);
            if (error)
                *error = Error();
            return ids;
        }
    } catch (const std::exception& failure) {
        if (error)
            *error = makeError(FetchError, QString::fromStdString(failure.what()));
        return {};
    }
    // The fallback runs outside the try block because executeFetchRequest catches its own failures
    // and reports them through inner.
    Error inner;
    for (const auto& o : executeFetchRequest(request, &inner))
        ids.append(o->m_id);
    if (error)
        *error = inner;
    return ids;
}

ManagedObjectContext::FetchedValues
ManagedObjectContext::executeFetchRequestForValues(const FetchRequest& request,
                                                   const QList<FetchColumn>& columns, Error* error)
{
    adoptCurrentStore();
    std::unique_lock use(d->dbMutex);
    FetchedValues result;
    // This is a read of the whole table with no sort. The records fallback below also relies on it
    // to restore key order.
    const bool wholeTable = request.readsWholeTable() && request.sortDescriptors().isEmpty();
    try {
        const StoreSchema& schema = d->schema();
        const FetchPlan plan(request, schema, d->coordinator->managedObjectModel());
        const bool dirty =
            request.includesPendingChanges() && plan.touches({&d->inserted, &d->updated, &d->deleted});
        QList<FetchPlan::ColumnSql> sqlColumns;
        // The loop stops at the first column that columnSql cannot express, and then the whole
        // request falls back to records.
        bool sqlAnswers = !plan.hasResidual() && plan.sortsInSql() && !dirty;
        for (int i = 0; sqlAnswers && i < columns.size(); ++i) {
            FetchPlan::ColumnSql column;
            sqlAnswers = plan.columnSql(columns.at(i), column);
            sqlColumns.append(column);
        }
        if (sqlAnswers) {
            // Key and entity number come first, so each column's expressions start at result
            // position 2.
            QString select = QStringLiteral("SELECT t.Z_PK, t.Z_ENT");
            QVariantList columnBinds;
            for (const FetchPlan::ColumnSql& column : std::as_const(sqlColumns)) {
                for (const QString& expression : column.expressions)
                    select += QStringLiteral(", ") + expression;
                // Binds are collected in the same order as the expressions they belong to, because
                // the expressions precede the WHERE clause in the SQL text.
                columnBinds.append(column.binds);
            }
            select += QStringLiteral(" FROM %1 t").arg(StoreSchema::quote(schema.table(plan.entity()).name));
            // NOT INDEXED makes SQLite scan the table itself, which it does in order of Z_PK, the
            // integer primary key.
            if (wholeTable)
                select += QStringLiteral(" NOT INDEXED");
            SqliteStatement& s =
                d->connection().prepare(select + plan.where() + plan.orderBy() + FetchPlan::window(request));
            for (int i = 0; i < columnBinds.size(); ++i)
                s.bind(1 + i, columnBinds.at(i));
            // The plan's binds follow the column binds. For example, with two column binds those
            // take positions 1 and 2, and the WHERE clause starts at 3.
            plan.bind(s, 1 + int(columnBinds.size()));
            result.values = ColumnValues(int(columns.size()));
            while (s.step()) {
                const EntityDescription* e = schema.entityForNumber(int(s.int64(1)));
                if (!e)
                    continue; // a record of an entity this model does not know
                int position = 2;
                for (int i = 0; i < sqlColumns.size(); ++i) {
                    // A column may span several expressions. If column 0 has two, it reads
                    // positions 2 and 3, and column 1 starts at 4.
                    plan.appendColumn(s, position, sqlColumns.at(i), result.values, i);
                    position += int(sqlColumns.at(i).expressions.size());
                }
                // Ids are appended once per kept row, in step with the values, so row n of every
                // column belongs to ids[n].
                result.ids.append(ManagedObjectID(e, s.int64(0)));
            }
            s.reset();
            if (error)
                *error = Error();
            return result;
        }
    } catch (const std::exception& failure) {
        if (error)
            *error = makeError(FetchError, QString::fromStdString(failure.what()));
        return {};
    }
    // What SQL cannot answer is read from the records, with the same values.
    Error inner;
    QList<ManagedObjectPtr> records = executeFetchRequest(request, &inner);
    // Changed records join at the end: a read of the whole table still comes in the order of keys.
    if (wholeTable)
        std::stable_sort(records.begin(), records.end(),
                         [](const ManagedObjectPtr& a, const ManagedObjectPtr& b) {
                             return a->objectID().primaryKey() < b->objectID().primaryKey();
                         });
    // The error is checked after sorting. Sorting the empty list a failed fetch returns changes
    // nothing.
    if (!inner.isNull()) {
        if (error)
            *error = inner;
        return {};
    }
    try {
        result.values = ColumnValues(int(columns.size()));
        for (const ManagedObjectPtr& record : records) {
            // The record is wrapped once per row for the key-value coding lookups below.
            const QVariant self = QVariant::fromValue(record);
            for (int i = 0; i < columns.size(); ++i) {
                const FetchColumn& column = columns.at(i);
                switch (column.kind()) {
                case FetchColumn::Kind::Condition:
                    result.values.appendBool(i, column.predicate().evaluate(record.get()));
                    break;
                case FetchColumn::Kind::Flags: {
                    qint64 flags = 0;
                    // Bit n is set when the n-th predicate holds. With predicates a, b and c and
                    // only a and c true, the value is 0b101 = 5.
                    for (qsizetype bit = 0; bit < column.flagPredicates().size(); ++bit)
                        if (column.flagPredicates().at(bit).evaluate(record.get()))
                            flags |= qint64(1) << bit;
                    result.values.appendInteger(i, flags);
                    break;
                }
                case FetchColumn::Kind::Count: {
                    // A key that is not a to-many relationship of the record's entity counts as 0.
                    const RelationshipDescription* r = record->entity()->relationship(column.key());
                    result.values.appendInteger(
                        i, qint64(r && r->toMany ? record->toManyCount(column.key()) : 0));
                    break;
                }
                case FetchColumn::Kind::KeyPath: {
                    // The key path entity.name is answered from the record's entity rather than
                    // through key-value coding.
                    if (column.key() == QLatin1String("entity.name")) {
                        result.values.appendText(i, record->entity()->name());
                        break;
                    }
                    QVariant value = KeyValueCoding::valueForKeyPath(self, column.key());
                    // A related record becomes its object id, and a nil value becomes a null
                    // QVariant, so both forms return the same values as the SQL path.
                    if (const ManagedObject* related = KeyValueCoding::record(value))
                        value = QVariant::fromValue(related->objectID());
                    else if (KeyValueCoding::isNil(value))
                        value = QVariant();
                    result.values.append(i, value);
                    break;
                }
                }
            }
            result.ids.append(record->objectID());
        }
    } catch (const Exception& failure) {
        if (error)
            *error = makeError(FetchError, failure.reason());
        return {};
    }
    if (error)
        *error = Error();
    return result;
}

qint64 ManagedObjectContext::countForFetchRequest(const FetchRequest& request, Error* error)
{
    adoptCurrentStore();
    std::unique_lock use(d->dbMutex);
    try {
        const StoreSchema& schema = d->schema();
        const FetchPlan plan(request, schema, d->coordinator->managedObjectModel());
        const bool dirty =
            request.includesPendingChanges() && plan.touches({&d->inserted, &d->updated, &d->deleted});
        // Sort order does not change a count, so unlike the other forms, a count stays in SQL even
        // when the plan cannot sort there.
        if (!plan.hasResidual() && !dirty) {
            const qint64 n = plan.readCount(d->connection(), request);
            if (error)
                *error = Error();
            return n;
        }
    } catch (const std::exception& failure) {
        if (error)
            *error = makeError(FetchError, QString::fromStdString(failure.what()));
        // A count of -1 marks failure.
        return -1;
    }
    FetchRequest copy = request;
    // A batch size of 0 keeps the fallback from selecting only keys, so each record it counts is
    // read in full.
    copy.setFetchBatchSize(0);
    Error inner;
    const auto objects = executeFetchRequest(copy, &inner);
    if (error)
        *error = inner;
    return inner.isNull() ? objects.size() : -1;
}

} // namespace tavrel

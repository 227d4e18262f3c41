/*
 * Opens an SQLite store file read-only, after checking that the file and its journal, WAL and
 * shared-memory files are regular files, then reads single records from it. open() sets length,
 * busy-timeout and progress limits, requires plain Z_METADATA and Z_ENTITIES tables and a schema
 * version in range, and maps entity numbers to names to build the StoreSchema.
 * recordWithIdentifier builds one SELECT from the schema for the requested columns, binds the
 * identifier and converts the first matching row's values by attribute type. Each read restarts
 * the time budget that progress() checks, and isRealTable caches per table name whether it is a
 * plain table.
 */
#include "importer/ReadOnlyStore.h"

#include "platform/store/ManagedObjectContext.h"
#include "platform/store/ManagedObjectModel.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "platform/store/StoreSchema.h"

#include <QDateTime>
#include <QFile>
#include <sqlite3.h>
#include <sys/stat.h>

namespace tavrel {

namespace {
Error storeError(qint64 code, const QString& description)
{
    // All store errors share the context's error domain and carry the description as the localized
    // text.
    return Error(ManagedObjectContext::kErrorDomain, code, {{Error::kLocalizedDescriptionKey, description}});
}

QString sqliteMessage(sqlite3* db, int code)
{
    // With no connection, the message comes from the result code alone.
    return QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(code));
}

// One prepared statement, finalised when it goes.
class Statement
{
public:
    // A failed prepare is kept in m_code, so step() then returns false and failed() reports the
    // prepare error.
    Statement(sqlite3* db, const QString& sql)
    {
        const QByteArray utf8 = sql.toUtf8();
        m_code = sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &m_statement, nullptr);
        m_prepared = m_code == SQLITE_OK;
    }
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool prepared() const { return m_prepared; }
    sqlite3_stmt* handle() const { return m_statement; }
    // A row (true), the end (false, code() SQLITE_DONE) or a failure (false, code() the error).
    bool step()
    {
        if (!m_prepared)
            return false;
        m_code = sqlite3_step(m_statement);
        return m_code == SQLITE_ROW;
    }
    int code() const { return m_code; }
    // SQLITE_OK, SQLITE_ROW and SQLITE_DONE count as success; any other last code is a failure.
    bool failed() const { return m_code != SQLITE_OK && m_code != SQLITE_ROW && m_code != SQLITE_DONE; }
    QString text(int column) const
    {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
        // Uses the byte count SQLite reports, so the text is not cut at an embedded zero byte; a
        // NULL column gives a null string.
        return p ? QString::fromUtf8(p, sqlite3_column_bytes(m_statement, column)) : QString();
    }

private:
    sqlite3_stmt* m_statement = nullptr;
    int m_code = SQLITE_OK;
    bool m_prepared = false;
};

// Converts by the stored value's own type first and the attribute's type second. Integers become
// booleans, or UTC dates in milliseconds since the epoch, when the attribute says so. A NULL gives
// an invalid QVariant, which the caller skips.
QVariant columnValue(sqlite3_stmt* statement, int column, AttributeDescription::Type type)
{
    using T = AttributeDescription::Type;
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER: {
        const qint64 value = sqlite3_column_int64(statement, column);
        if (type == T::Bool)
            return value != 0;
        if (type == T::Date)
            return QDateTime::fromMSecsSinceEpoch(value, Qt::UTC);
        return value;
    }
    case SQLITE_FLOAT:
        return sqlite3_column_double(statement, column);
    case SQLITE_TEXT: {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        qsizetype size = sqlite3_column_bytes(statement, column);
        // Example: if the cut point falls on a UTF-8 continuation byte (10xxxxxx), the size steps
        // back past the continuation bytes and the lead byte. The multi-byte character is then
        // left out whole.
        if (size > ReadOnlyStore::kMaximumTextBytes) {
            // Cut before a character, never inside one.
            size = ReadOnlyStore::kMaximumTextBytes;
            while (size > 0 && (static_cast<unsigned char>(p[size]) & 0xC0) == 0x80)
                --size;
        }
        return QString::fromUtf8(p, size);
    }
    default: {
        // Blobs, and any other type, come back as bytes capped at the same kMaximumTextBytes.
        const auto* p = static_cast<const char*>(sqlite3_column_blob(statement, column));
        return QByteArray(
            p, qMin<qsizetype>(sqlite3_column_bytes(statement, column), ReadOnlyStore::kMaximumTextBytes));
    }
    }
}

// The files SQLite opens beside the store come from outside too: the default file system, opening only
// regular files (or files that do not exist yet).
sqlite3_vfs* regularFilesOnly()
{
    // Built once as a copy of the default VFS under its own name. Its xOpen refuses existing
    // non-regular files and passes everything else to the default.
    static sqlite3_vfs* const made = [] {
        static sqlite3_vfs* base = sqlite3_vfs_find(nullptr);
        static sqlite3_vfs own;
        // Without a default VFS there is nothing to copy. open() then passes a null VFS name, and
        // SQLite uses its default.
        if (!base)
            return static_cast<sqlite3_vfs*>(nullptr);
        own = *base;
        own.zName = "tavrel-importer-regular";
        own.xOpen = [](sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
            struct stat info;
            // A name that does not exist yet is let through, as is a null name, which SQLite uses
            // for temporary files.
            if (name && ::stat(name, &info) == 0 && !S_ISREG(info.st_mode)) {
                file->pMethods = nullptr; // nothing to close
                return SQLITE_CANTOPEN;
            }
            return base->xOpen(base, name, file, flags, outFlags);
        };
        // Registered without becoming the default, so only opens that name this VFS use it.
        sqlite3_vfs_register(&own, 0);
        return &own;
    }();
    return made;
}
} // namespace

ReadOnlyStore::~ReadOnlyStore()
{
    // Also closes the connection when open() failed after sqlite3_open_v2 had already made one.
    sqlite3_close_v2(m_db);
}

std::unique_ptr<ReadOnlyStore>
ReadOnlyStore::open(const QString& path, std::shared_ptr<const ManagedObjectModel> model, Error* error)
{
    // Fills *error, when the caller asked for it, with the path and the reason, and returns no
    // store.
    auto fail = [&](qint64 code, const QString& why) -> std::unique_ptr<ReadOnlyStore> {
        if (error)
            *error = storeError(code, QStringLiteral("The store %1 cannot be read: %2").arg(path, why));
        return nullptr;
    };
    // Only regular files: opening a FIFO (or a device) would wait for a writer that never comes. The
    // journal files SQLite may open beside it are held to the same rule, here to say which one it is, and
    // again by the file system SQLite opens them through.
    for (const QString& name : {path, path + QStringLiteral("-journal"), path + QStringLiteral("-wal"),
                                path + QStringLiteral("-shm")}) {
        struct stat info;
        const bool exists = ::stat(QFile::encodeName(name).constData(), &info) == 0;
        // Only the store itself must exist; a missing journal, WAL or shared-memory file is fine.
        if (name == path && !exists)
            return fail(StoreOpenError, QStringLiteral("it does not exist"));
        if (exists && !S_ISREG(info.st_mode))
            return fail(StoreOpenError, QStringLiteral("%1 is no regular file").arg(name));
    }
    std::unique_ptr<ReadOnlyStore> store(new ReadOnlyStore);
    store->m_path = path;
    store->m_model = std::move(model);
    // The time budget starts now, so the queries in open() run under it as well.
    store->m_readStarted.start();
    store->m_readLimitMs = kQueryTimeLimit.milliseconds();
    // Read-only never creates the file; a missing store stays missing.
    sqlite3_vfs* files = regularFilesOnly();
    const int rc =
        sqlite3_open_v2(QFile::encodeName(path).constData(), &store->m_db,
                        SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, files ? files->zName : nullptr);
    if (rc != SQLITE_OK)
        return fail(StoreOpenError, sqliteMessage(store->m_db, rc));
    // Caps any string or blob SQLite builds at kMaximumValueBytes. The progress handler runs every
    // 1000 virtual-machine steps and interrupts a statement that outlives the budget.
    sqlite3_limit(store->m_db, SQLITE_LIMIT_LENGTH, kMaximumValueBytes);
    sqlite3_busy_timeout(store->m_db, kBusyTimeoutMs);
    sqlite3_progress_handler(store->m_db, 1000, &ReadOnlyStore::progress, store.get());

    // Anything that is not SQLite fails here ("file is not a database").
    Statement metadata(
        store->m_db,
        QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'Z_METADATA'"));
    // No row and no failure means the file is SQLite but has no Z_METADATA table.
    const bool hasMetadata = metadata.step();
    if (metadata.failed())
        return fail(StoreOpenError, sqliteMessage(store->m_db, metadata.code()));
    if (!hasMetadata)
        return fail(StoreOpenError, QStringLiteral("it is not a store of this program"));
    // Views and virtual tables with these names are refused as well.
    for (const QString& table : {QStringLiteral("Z_METADATA"), QStringLiteral("Z_ENTITIES")})
        if (!store->isRealTable(table))
            return fail(StoreOpenError, QStringLiteral("%1 is no plain table").arg(table));

    Statement version(store->m_db,
                      QStringLiteral("SELECT Z_VALUE FROM Z_METADATA WHERE Z_KEY = 'schemaVersion'"));
    const bool hasVersion = version.step();
    if (version.failed())
        return fail(StoreOpenError, sqliteMessage(store->m_db, version.code()));
    // Only an integer value counts; a missing row or a value of any other type becomes 0 and is
    // refused below. Example: with kSchemaVersion 5, versions 1 to 5 open and 6 fails with
    // IncompatibleSchemaError.
    const qint64 schemaVersion = hasVersion && sqlite3_column_type(version.handle(), 0) == SQLITE_INTEGER
                                     ? sqlite3_column_int64(version.handle(), 0)
                                     : 0;
    if (schemaVersion < 1 || schemaVersion > PersistentStoreCoordinator::kSchemaVersion)
        return fail(IncompatibleSchemaError,
                    QStringLiteral("its schema version is %1, this program reads 1 to %2")
                        .arg(hasVersion ? version.text(0) : QStringLiteral("missing"))
                        .arg(PersistentStoreCoordinator::kSchemaVersion));

    // numbers maps each entity name to its number for the schema. m_entityNames maps numbers back
    // to names for the records read later. A repeated name or number keeps the last row's value.
    QHash<QString, int> numbers;
    Statement entities(store->m_db, QStringLiteral("SELECT Z_ENT, Z_NAME FROM Z_ENTITIES"));
    while (entities.step()) {
        const int number = sqlite3_column_int(entities.handle(), 0);
        numbers.insert(entities.text(1), number);
        store->m_entityNames.insert(number, entities.text(1));
    }
    // The loop ends on SQLITE_DONE or on an error; only the error fails the open.
    if (entities.failed())
        return fail(StoreOpenError, sqliteMessage(store->m_db, entities.code()));
    store->m_schema = std::make_unique<StoreSchema>(*store->m_model, numbers);
    return store;
}

std::optional<ReadOnlyStore::Record>
ReadOnlyStore::recordWithIdentifier(const QString& entityName, const QString& identifierKey,
                                    const QString& identifier, const QStringList& keys, Error* error)
{
    // An unknown entity or identifier key gives no record and sets no error.
    const EntityDescription* entity = m_model->entity(entityName);
    if (!entity || !entity->attribute(identifierKey))
        return std::nullopt;
    // Each lookup gets a fresh time budget.
    m_readStarted.start();
    m_readLimitMs = kQueryTimeLimit.milliseconds();
    const StoreSchema::Table& table = m_schema->table(entity);
    if (!isRealTable(table.name)) {
        if (error)
            *error = storeError(
                ManagedObjectContext::FetchError,
                QStringLiteral("The store %1 cannot be read: %2 is no plain table").arg(m_path, table.name));
        return std::nullopt;
    }
    // Keeps only the requested keys the table has, each once and in the asked order. Result column
    // i + 1 then holds columns[i], with column 0 being Z_ENT.
    QStringList columns;
    for (const QString& key : keys)
        if (table.columns.contains(key) && !columns.contains(key))
            columns.append(key);
    QString sql = QStringLiteral("SELECT t.Z_ENT");
    for (const QString& column : std::as_const(columns))
        sql += QStringLiteral(", t.") + StoreSchema::quote(column);
    // Table and column names are quoted by the schema, and the identifier is bound as a parameter
    // rather than placed in the SQL text.
    sql += QStringLiteral(" FROM %1 t WHERE t.%2 = ?")
               .arg(StoreSchema::quote(table.name), StoreSchema::quote(identifierKey));
    const QString filter = m_schema->entityFilter(entity, true, QStringLiteral("t"));
    if (!filter.isEmpty())
        sql += QStringLiteral(" AND ") + filter;
    // When several rows match, the one with the lowest Z_PK is returned.
    sql += QStringLiteral(" ORDER BY t.Z_PK LIMIT 1");

    Statement statement(m_db, sql);
    const QByteArray value = identifier.toUtf8();
    // A statement that failed to prepare is not bound; its step() then fails and the prepare error
    // is reported.
    if (statement.prepared())
        sqlite3_bind_text(statement.handle(), 1, value.constData(), int(value.size()), SQLITE_TRANSIENT);
    // No matching row gives no record and no error; only a failed step sets one.
    if (!statement.step()) {
        if (statement.failed() && error)
            *error = storeError(ManagedObjectContext::FetchError,
                                QStringLiteral("The store %1 cannot be read: %2")
                                    .arg(m_path, sqliteMessage(m_db, statement.code())));
        return std::nullopt;
    }
    Record record;
    record.entityName = m_entityNames.value(sqlite3_column_int(statement.handle(), 0));
    // Only what the record's own entity has: a sibling entity's column in a shared table is not this
    // record's value.
    if (const EntityDescription* own = m_model->entity(record.entityName)) {
        for (qsizetype i = 0; i < columns.size(); ++i) {
            if (const AttributeDescription* attribute = own->attribute(columns[i])) {
                const QVariant v = columnValue(statement.handle(), int(i) + 1, attribute->type);
                // NULL columns are left out of values rather than stored as empty.
                if (v.isValid())
                    record.values.insert(columns[i], v);
            }
        }
    }
    return record;
}

// Answers whether name is a single ordinary table: not a view or a virtual table, and without
// hidden or generated columns. The answer, yes or no, is cached per name for the connection's
// life.
bool ReadOnlyStore::isRealTable(const QString& name)
{
    if (const auto known = m_realTables.constFind(name); known != m_realTables.constEnd())
        return *known;
    Statement statement(m_db, QStringLiteral("SELECT type, sql FROM sqlite_master WHERE name = ?"));
    const QByteArray value = name.toUtf8();
    if (statement.prepared())
        sqlite3_bind_text(statement.handle(), 1, value.constData(), int(value.size()), SQLITE_TRANSIENT);
    // A name that is not in the schema gives no row, so it is not a real table.
    bool real = statement.step() && statement.text(0) == QLatin1String("table") &&
                !statement.text(1).trimmed().startsWith(QLatin1String("CREATE VIRTUAL"), Qt::CaseInsensitive);
    // A second row of that name (a view beside the table) is refused too.
    if (real && statement.step())
        real = false;
    // The program makes no generated column: one computes its values as it is read.
    if (real) {
        Statement generated(m_db, QStringLiteral("SELECT 1 FROM pragma_table_xinfo(?) WHERE hidden <> 0"));
        if (generated.prepared())
            sqlite3_bind_text(generated.handle(), 1, value.constData(), int(value.size()), SQLITE_TRANSIENT);
        real = !generated.step() && !generated.failed();
    }
    m_realTables.insert(name, real);
    return real;
}

int ReadOnlyStore::progress(void* store)
{
    // Non-zero interrupts the statement under way.
    const auto* self = static_cast<const ReadOnlyStore*>(store);
    // A limit of zero or less turns the check off. Otherwise the statement is stopped once the
    // time since the last read began exceeds the limit.
    return self->m_readLimitMs > 0 && self->m_readStarted.elapsed() > self->m_readLimitMs ? 1 : 0;
}

} // namespace tavrel

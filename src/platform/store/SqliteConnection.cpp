/*
 * Wraps one SQLite database handle together with a cache of prepared statements keyed by their SQL
 * text. On open it registers the tv_str and tv_eq SQL functions and three collations, and each of
 * these calls into KeyValueCoding so that SQL and in-memory evaluation compare text the same way.
 * SqliteStatement binds QVariants by type and reads columns back, keeping a leading U+FEFF in
 * stored text. Failures anywhere are thrown as SqliteConnection::Failure through raise().
 * References handed out by prepare() stay valid only until the cache is emptied, which
 * cacheGeneration() reports.
 */
#include "platform/store/SqliteConnection.h"

#include "platform/store/KeyValueCoding.h"
#include "platform/store/ManagedObject.h"

#include <QDataStream>
#include <QDateTime>
#include <QIODevice>
#include <QStringDecoder>
#include <QStringEncoder>
#include <cstring>
#include <sqlite3.h>

namespace tavrel {

namespace {
// Stored text is UTF-8; a leading U+FEFF is part of it, which QString::fromUtf8 would drop.
QString fromStoredUtf8(const char* text, qsizetype length)
{
    // Only text that starts with the three UTF-8 bytes of U+FEFF takes the decoder path;
    // ConvertInitialBom makes it keep that character instead of stripping it.
    if (length >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0) {
        QStringDecoder decoder(QStringDecoder::Utf8,
                               QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        return decoder.decode(QByteArrayView(text, length));
    }
    return QString::fromUtf8(text, length);
}

QString textOf(sqlite3_value* v)
{
    // The text pointer is fetched before the byte count, since converting to UTF-16 can change the
    // count; the count is halved to give UTF-16 units.
    const auto* p = reinterpret_cast<const char16_t*>(sqlite3_value_text16(v));
    const int n = sqlite3_value_bytes16(v) / 2;
    if (!p)
        return QString();
    // Copied as it is: QString::fromUtf16 would take a leading U+FEFF for a byte-order mark and drop it.
    return n == 0 ? QStringLiteral("") : QString(reinterpret_cast<const QChar*>(p), n);
}

// tv_str(operator, options, value, pattern): the in-memory string operators, so SQL and memory agree.
void stringFunction(sqlite3_context* ctx, int, sqlite3_value** args)
{
    // NULL or non-text arguments give 0 rather than NULL, so a NOT around the call still yields a
    // definite result.
    if (sqlite3_value_type(args[2]) == SQLITE_NULL || sqlite3_value_type(args[3]) == SQLITE_NULL ||
        sqlite3_value_type(args[2]) != SQLITE_TEXT) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    try {
        // A throw from stringMatch becomes an SQL error, which makes SqliteStatement::step raise
        // Failure.
        const auto op = KeyValueCoding::StringOperator(sqlite3_value_int(args[0]));
        const int options = sqlite3_value_int(args[1]);
        sqlite3_result_int(
            ctx, KeyValueCoding::stringMatch(op, textOf(args[2]), textOf(args[3]), options) ? 1 : 0);
    } catch (const std::exception& e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

// tv_eq(value, other, options): equality of text under [c]/[d].
void equalFunction(sqlite3_context* ctx, int, sqlite3_value** args)
{
    // Only text compares under tv_eq: a number never equals anything here, not even the same
    // number.
    if (sqlite3_value_type(args[0]) != SQLITE_TEXT || sqlite3_value_type(args[1]) != SQLITE_TEXT) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    const int options = sqlite3_value_int(args[2]);
    sqlite3_result_int(ctx, KeyValueCoding::fold(textOf(args[0]), options) ==
                                KeyValueCoding::fold(textOf(args[1]), options));
}

// The collation's user pointer carries two bits. Bit 1 passes 1 as the third argument and bit 2
// passes true as the fourth; TV_LOCCI, registered with 3, sets both.
int collate(void* mode, int n1, const void* p1, int n2, const void* p2)
{
    const QString a = fromStoredUtf8(static_cast<const char*>(p1), n1);
    const QString b = fromStoredUtf8(static_cast<const char*>(p2), n2);
    const intptr_t m = reinterpret_cast<intptr_t>(mode);
    return KeyValueCoding::sortCompare(a, b, (m & 1) ? 1 : 0, (m & 2) != 0);
}
} // namespace

bool SqliteConnection::Failure::isDiskFull() const
{
    return code == SQLITE_FULL;
}

void SqliteConnection::raise(sqlite3* db, int code, const QString& context)
{
    // With a handle, its last error message is used; without one, the generic text for the code.
    const QString message =
        db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(code));
    // A non-empty context is prefixed, as in "SELECT …: no such table"; prepare and step pass the
    // SQL text.
    throw Failure(code, context.isEmpty() ? message : QStringLiteral("%1: %2").arg(context, message));
}

SqliteConnection::SqliteConnection(const QString& path, bool create)
{
    // One thread at a time uses a connection (a context holds its lock around every use): SQLite's own
    // lock around each call would only cost time, a million calls in a large synchronisation.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    if (create)
        flags |= SQLITE_OPEN_CREATE;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &m_db, flags, nullptr);
    // SQLite can hand back a handle even when opening fails, so it is closed here; the destructor
    // does not run when the constructor throws.
    if (rc != SQLITE_OK) {
        const QString message =
            m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw Failure(rc, message);
    }
    // Waits up to 30 seconds on a locked file before a call returns SQLITE_BUSY.
    sqlite3_busy_timeout(m_db, 30000);
    // Keeps result codes primary, so comparisons such as code == SQLITE_FULL or SQLITE_BUSY match.
    sqlite3_extended_result_codes(m_db, 0);
    sqlite3_create_function_v2(m_db, "tv_str", 4, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, stringFunction,
                               nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(m_db, "tv_eq", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, equalFunction,
                               nullptr, nullptr, nullptr);
    sqlite3_create_collation_v2(m_db, "TV_CI", SQLITE_UTF8, reinterpret_cast<void*>(intptr_t(1)), collate,
                                nullptr);
    sqlite3_create_collation_v2(m_db, "TV_LOC", SQLITE_UTF8, reinterpret_cast<void*>(intptr_t(2)), collate,
                                nullptr);
    sqlite3_create_collation_v2(m_db, "TV_LOCCI", SQLITE_UTF8, reinterpret_cast<void*>(intptr_t(3)), collate,
                                nullptr);
}

SqliteConnection::~SqliteConnection()
{
    // Statements are finalised before the close, so close_v2 releases the database at once instead
    // of waiting for them.
    m_cache.clear();
    for (sqlite3_stmt* s : std::as_const(m_handles))
        sqlite3_finalize(s);
    sqlite3_close_v2(m_db);
}

SqliteStatement& SqliteConnection::prepare(const QString& sql)
{
    auto it = m_cache.find(sql);
    if (it != m_cache.end()) {
        (*it)->reset();
        return **it;
    }
    sqlite3_stmt* s = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    const int rc =
        sqlite3_prepare_v3(m_db, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &s, nullptr);
    if (rc != SQLITE_OK)
        raise(m_db, rc, sql);
    // Once the cache holds more than 400 statements, preparing a new one finalises them all and
    // bumps the generation. Every reference that prepare() returned earlier becomes void, and the
    // new statement is the only entry left.
    if (m_cache.size() > 400) {
        ++m_cacheGeneration;
        m_cache.clear();
        for (sqlite3_stmt* old : std::as_const(m_handles))
            sqlite3_finalize(old);
        m_handles.clear();
    }
    m_handles.insert(sql, s);
    auto statement = std::make_shared<SqliteStatement>(m_db, s);
    m_cache.insert(sql, statement);
    return *statement;
}

void SqliteConnection::exec(const QString& sql)
{
    char* message = nullptr;
    // sqlite3_exec can run several semicolon-separated statements; its error message is
    // SQLite-allocated and freed here.
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        const QString text = message ? QString::fromUtf8(message) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_free(message);
        throw Failure(rc, text);
    }
}

bool SqliteConnection::inTransaction() const
{
    // Autocommit is off exactly while a transaction is open.
    return sqlite3_get_autocommit(m_db) == 0;
}

bool SqliteConnection::settle()
{
    // Walks every statement of the handle, including those the cache has already dropped.
    for (sqlite3_stmt* s = sqlite3_next_stmt(m_db, nullptr); s; s = sqlite3_next_stmt(m_db, s))
        if (sqlite3_stmt_busy(s))
            sqlite3_reset(s);
    return !inTransaction();
}

void SqliteConnection::releaseMemory()
{
    sqlite3_db_release_memory(m_db);
}

qint64 SqliteConnection::cacheBytes() const
{
    int current = 0;
    int highest = 0;
    // Only the current figure is returned; the high-water mark is not reset.
    sqlite3_db_status(m_db, SQLITE_DBSTATUS_CACHE_USED, &current, &highest, 0);
    return current;
}

void SqliteStatement::reset()
{
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
}

void SqliteStatement::bind(int index, const QVariant& value)
{
    // Nil is checked first and records second, so a record is bound by its primary key before any
    // type switch.
    if (KeyValueCoding::isNil(value)) {
        sqlite3_bind_null(m_statement, index);
        return;
    }
    if (const ManagedObject* r = KeyValueCoding::record(value)) {
        sqlite3_bind_int64(m_statement, index, r->objectID().primaryKey());
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        // Bool is handled before the isNumber fallback, so it binds as 0 or 1.
        sqlite3_bind_int64(m_statement, index, value.toBool() ? 1 : 0);
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(m_statement, index, value.toDouble());
        return;
    case QMetaType::QString:
        bindText(index, value.toString());
        return;
    case QMetaType::QDateTime:
        sqlite3_bind_int64(m_statement, index, value.toDateTime().toMSecsSinceEpoch());
        return;
    case QMetaType::QByteArray: {
        const QByteArray data = value.toByteArray();
        sqlite3_bind_blob64(m_statement, index, data.constData(), sqlite3_uint64(data.size()),
                            SQLITE_TRANSIENT);
        return;
    }
    default:
        break;
    }
    // Remaining integer types bind as 64-bit; any type that is neither native nor numeric is
    // serialised to a blob with QDataStream.
    if (KeyValueCoding::isNumber(value)) {
        sqlite3_bind_int64(m_statement, index, value.toLongLong());
        return;
    }
    const QByteArray data = serialize(value);
    sqlite3_bind_blob64(m_statement, index, data.constData(), sqlite3_uint64(data.size()), SQLITE_TRANSIENT);
}

void SqliteStatement::bindInt64(int index, qint64 value)
{
    sqlite3_bind_int64(m_statement, index, value);
}

void SqliteStatement::bindText(int index, const QString& value)
{
    // The file holds UTF-8: Qt's encoder is much faster than SQLite's own conversion. The buffer is
    // reused; SQLite copies the text.
    thread_local QStringEncoder encoder(QStringEncoder::Utf8);
    thread_local QByteArray buffer;
    // requiredSpace is an upper bound, so the per-thread buffer only ever grows; the length bound
    // comes from the end pointer that appendToBuffer returns.
    const qsizetype need = encoder.requiredSpace(value.size());
    if (buffer.size() < need)
        buffer.resize(need);
    const char* end = encoder.appendToBuffer(buffer.data(), value);
    // SQLITE_TRANSIENT makes SQLite copy the bytes before the shared buffer is reused by the next
    // bind.
    sqlite3_bind_text(m_statement, index, buffer.constData(), int(end - buffer.constData()),
                      SQLITE_TRANSIENT);
}

void SqliteStatement::bindUtf8Text(int index, const QByteArray& utf8)
{
    sqlite3_bind_text64(m_statement, index, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT,
                        SQLITE_UTF8);
}

void SqliteStatement::bindNull(int index)
{
    sqlite3_bind_null(m_statement, index);
}

bool SqliteStatement::step()
{
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // The reset clears the failed step before the throw; raise never returns, so no value is
    // needed after it.
    sqlite3_reset(m_statement);
    SqliteConnection::raise(m_db, rc, QString::fromUtf8(sqlite3_sql(m_statement)));
}

void SqliteStatement::run()
{
    while (step()) {
    }
}

int SqliteStatement::columnCount() const
{
    return sqlite3_column_count(m_statement);
}

bool SqliteStatement::isNull(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

qint64 SqliteStatement::int64(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

double SqliteStatement::real(int column) const
{
    return sqlite3_column_double(m_statement, column);
}

QString SqliteStatement::text(int column) const
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    const int n = sqlite3_column_bytes(m_statement, column);
    // A null pointer means SQL NULL and gives a null QString, while a zero-length value gives an
    // empty but non-null string.
    if (!p)
        return QString();
    // An empty text is a value, not nil.
    return n == 0 ? QStringLiteral("") : fromStoredUtf8(p, n);
}

QByteArray SqliteStatement::blob(int column) const
{
    const void* p = sqlite3_column_blob(m_statement, column);
    const int n = sqlite3_column_bytes(m_statement, column);
    // SQLite returns a null pointer for a zero-length blob, so an empty blob and NULL both come
    // back as an empty QByteArray.
    return p ? QByteArray(static_cast<const char*>(p), n) : QByteArray();
}

QByteArray SqliteStatement::serialize(const QVariant& value)
{
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    // The stream version is fixed, and deserialize uses the same one, so stored blobs read back in
    // the format they were written.
    out.setVersion(QDataStream::Qt_6_4);
    out << value;
    return data;
}

QVariant SqliteStatement::deserialize(const QByteArray& data)
{
    QDataStream in(data);
    in.setVersion(QDataStream::Qt_6_4);
    QVariant value;
    in >> value;
    // A truncated or unreadable blob yields an invalid QVariant rather than a partly read value.
    if (in.status() != QDataStream::Ok)
        return {};
    return value;
}

} // namespace tavrel

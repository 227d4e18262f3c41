/*
 * Checks that the importer refuses, within a time limit, a document store that another program has
 * spoiled, and that it reads a long title only up to its byte limit. Helpers open the store file
 * directly with SQLite: one finds the documents' table by probing every table for the fixture's
 * 'doc-budget' record, one runs raw SQL, and one swaps the title column for a generated one. Each
 * spoiled case rebuilds the fixture, spoils it, writes a record and imports it on another thread,
 * so an import blocked on a FIFO or an endless query fails the test instead of hanging it.
 */
#include "ImporterFixture.h"
#include "importer/ReadOnlyStore.h"

#include <chrono>
#include <fcntl.h>
#include <future>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrel::test {

namespace {

// The table that holds the documents' records, as the store layer named it.
QString documentTable(const QString& storePath)
{
    sqlite3* db = nullptr;
    QString found;
    if (sqlite3_open(QFile::encodeName(storePath).constData(), &db) != SQLITE_OK)
        return found;
    sqlite3_stmt* tables = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table'", -1, &tables, nullptr);
    // Stops at the first table holding a 'doc-budget' row, so the answer is empty when no table
    // holds it or the file cannot be opened; callers that need a table assert it is not empty.
    while (found.isEmpty() && sqlite3_step(tables) == SQLITE_ROW) {
        const QString name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(tables, 0)));
        const QByteArray probe =
            QStringLiteral("SELECT 1 FROM \"%1\" WHERE \"identifier\" = 'doc-budget'").arg(name).toUtf8();
        sqlite3_stmt* statement = nullptr;
        // Prepare fails for a table without an "identifier" column; that table is passed over, and
        // finalizing the null statement afterwards does nothing.
        if (sqlite3_prepare_v2(db, probe.constData(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            found = name;
        sqlite3_finalize(statement);
    }
    sqlite3_finalize(tables);
    sqlite3_close(db);
    return found;
}

// Runs the statements on the store as another program would.
void execute(const QString& storePath, const QString& sql)
{
    sqlite3* db = nullptr;
    // ASSERT_EQ here leaves only this helper, not the calling test.
    ASSERT_EQ(sqlite3_open(QFile::encodeName(storePath).constData(), &db), SQLITE_OK);
    char* message = nullptr;
    // sqlite3_exec runs the statements in order and stops at the first that fails, leaving the
    // later ones undone; SQLite's message goes into the failure.
    EXPECT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message), SQLITE_OK)
        << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
}

// The documents' titles made by the expression, as a generated column in place of the stored one.
void generateTitles(const QString& storePath, const QString& expression)
{
    const QString table = documentTable(storePath);
    ASSERT_FALSE(table.isEmpty());
    QStringList indexes;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(storePath).constData(), &db), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    // Indexes SQLite makes for UNIQUE or PRIMARY KEY constraints have no SQL text and cannot be
    // dropped, so only the others are listed; they must go because SQLite refuses to drop a column
    // an index uses.
    const QByteArray query =
        QStringLiteral(
            "SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = '%1' AND sql IS NOT NULL")
            .arg(table)
            .toUtf8();
    sqlite3_prepare_v2(db, query.constData(), -1, &statement, nullptr);
    while (sqlite3_step(statement) == SQLITE_ROW)
        indexes.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))));
    sqlite3_finalize(statement);
    sqlite3_close(db);
    QString sql;
    for (const QString& index : indexes)
        sql += QStringLiteral("DROP INDEX \"%1\";").arg(index);
    // ALTER TABLE can only add a generated column as VIRTUAL, so the expression is computed each
    // time a title is read.
    sql += QStringLiteral("ALTER TABLE \"%1\" DROP COLUMN \"title\";"
                          "ALTER TABLE \"%1\" ADD COLUMN \"title\" TEXT GENERATED ALWAYS AS (%2) VIRTUAL;")
               .arg(table, expression);
    execute(storePath, sql);
}

} // namespace

TEST_F(ImporterTest, AStorePathThatIsNoRegularFileOrATableThatNeverEndsIsRefusedInTime)
{
    struct Row
    {
        const char* name;
        std::function<void()> spoil; // turns the fixture's store into what the row holds
    };
    // The generated title is hex(zeroblob(8000000)): 16,000,000 characters computed afresh for
    // every row read.
    const QList<Row> rows = {
        {"a FIFO",
         [this] {
             // mkfifo fails on an existing path, so the store file is removed first and the FIFO
             // takes its name.
             QFile::remove(storePath());
             ASSERT_EQ(::mkfifo(QFile::encodeName(storePath()).constData(), 0600), 0);
         }},
        {"a FIFO beside it as its journal",
         [this] {
             // These are the names SQLite gives the write-ahead log and the rollback journal
             // beside the database; the store file itself stays sound.
             ASSERT_EQ(::mkfifo(QFile::encodeName(storePath() + QStringLiteral("-wal")).constData(), 0600),
                       0);
         }},
        {"a FIFO beside it as its rollback journal",
         [this] {
             ASSERT_EQ(
                 ::mkfifo(QFile::encodeName(storePath() + QStringLiteral("-journal")).constData(), 0600), 0);
         }},
        {"a generated column in place of the titles",
         [this] { generateTitles(storePath(), QStringLiteral("hex(zeroblob(8000000))")); }},
        {"a title longer than any value read",
         [this] {
             // hex doubles the length: each title becomes 2 × kMaximumValueBytes bytes.
             execute(storePath(), QStringLiteral("UPDATE \"%1\" SET \"title\" = hex(zeroblob(%2))")
                                      .arg(documentTable(storePath()))
                                      .arg(ReadOnlyStore::kMaximumValueBytes));
         }},
        {"a view without end in place of the documents' table",
         [this] {
             const QString table = documentTable(storePath());
             ASSERT_FALSE(table.isEmpty());
             // The recursive n(i) never stops; cross-joined with the renamed table it repeats the
             // kept rows without end under the old table's name.
             const QByteArray sql =
                 QStringLiteral(
                     "ALTER TABLE \"%1\" RENAME TO \"%1_kept\";"
                     "CREATE VIEW \"%1\" AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                     "FROM n) SELECT kept.* FROM n, \"%1_kept\" AS kept;")
                     .arg(table)
                     .toUtf8();
             sqlite3* db = nullptr;
             ASSERT_EQ(sqlite3_open(QFile::encodeName(storePath()).constData(), &db), SQLITE_OK);
             char* message = nullptr;
             EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, &message), SQLITE_OK)
                 << (message ? message : "");
             sqlite3_free(message);
             sqlite3_close(db);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        makeFixture();
        row.spoil();
        const QString record = writeRecord(QStringLiteral("budget.tavrel"), QStringLiteral("File"),
                                           QStringLiteral("doc-budget"));
        // The import runs on another thread so that the wait below can give up after 20 seconds.
        auto answer = std::async(std::launch::async,
                                 [record] { return importFile(IMPORTER_RECORD_CONTENT_TYPE, record); });
        const bool finished = answer.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
        EXPECT_TRUE(finished);
        // A future from std::async waits for its task when destroyed, so a reader still blocked in
        // open would hang the loop at this iteration's end; a non-blocking open for writing
        // succeeds only while such a reader waits, and closing it lets that open return.
        if (!finished) {
            // Let a blocked open go, so that the test program can end.
            for (const QString& fifo : {storePath(), storePath() + QStringLiteral("-journal"),
                                        storePath() + QStringLiteral("-wal")}) {
                const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
                if (writer >= 0)
                    ::close(writer);
            }
            continue;
        }
        EXPECT_FALSE(answer.get().imported);
        bool logged = false;
        for (const QString& line : logLines())
            logged = logged || line.contains(QLatin1String("cannot be read"));
        EXPECT_TRUE(logged);
    }
}

TEST_F(ImporterTest, ALongTitleIsTakenUpToItsLimitWithoutCuttingACharacter)
{
    // One byte, then two-byte letters: the limit falls inside a letter.
    const qsizetype letters = ReadOnlyStore::kMaximumTextBytes;
    // hex gives 2 × letters zeros, each replaced by é of two UTF-8 bytes, so the title is 1 + 4 ×
    // letters bytes. With a limit of 10, the tenth byte is the first half of a fifth é, which must
    // be dropped whole.
    execute(storePath(),
            QStringLiteral("UPDATE \"%1\" SET \"title\" = 'a' || replace(hex(zeroblob(%2)), '0', "
                           "'\u00e9') WHERE \"identifier\" = 'doc-budget'")
                .arg(documentTable(storePath()))
                .arg(letters));
    const QString record =
        writeRecord(QStringLiteral("budget.tavrel"), QStringLiteral("File"), QStringLiteral("doc-budget"));
    const ImportAnswer answer = importFile(IMPORTER_RECORD_CONTENT_TYPE, record);
    EXPECT_TRUE(answer.imported);
    // (limit − 1) / 2 letters follow the 'a': for 10 that is 4 é, 9 bytes; for 11 it is 5 é,
    // exactly 11 bytes.
    const QString title =
        QStringLiteral("a") + QString((ReadOnlyStore::kMaximumTextBytes - 1) / 2, QChar(0xe9));
    EXPECT_EQ(answer.attributes.value(QStringLiteral("textContent")), title);
}

} // namespace tavrel::test

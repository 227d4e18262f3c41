#include "StoreTestModel.h"
#include "platform/runtime/Timing.h"
#include "platform/store/StoreCheckpointer.h"
#include "support/WaitUntil.h"

#include <QFileInfo>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace tavrel::test {

namespace {

constexpr int kNotes = 12000;

qint64 logSize(const QString& path)
{
    const QFileInfo log(path + QStringLiteral("-wal"));
    return log.exists() ? log.size() : 0;
}

// A read-only connection beside the program's, as the desktop-search importer opens the store.
class Reader
{
public:
    explicit Reader(const QString& path)
    {
        sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READONLY, nullptr);
    }
    ~Reader() { sqlite3_close_v2(m_db); }
    bool exec(const char* sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
    qint64 count(const char* sql)
    {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr);
        const qint64 value = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : -1;
        sqlite3_finalize(statement);
        return value;
    }

private:
    sqlite3* m_db = nullptr;
};

} // namespace

class StoreCheckpointTest : public StoreTest
{
protected:
    void saveManyNotes()
    {
        const QString body(500, QLatin1Char('x'));
        for (int i = 0; i < kNotes; ++i)
            insert("Note", {{"title", QStringLiteral("note %1").arg(i)}, {"body", body}});
        Error error;
        ASSERT_TRUE(context().save(&error)) << error.description().toStdString();
    }
};

TEST_F(StoreCheckpointTest, TheLogIsCopiedAndEmptiedOnceTheStoreIsQuietAndNoReaderNeedsIt)
{
    Timing::Override quick(QString::fromLatin1(StoreCheckpointer::kIdleDelay.name()), 20);
    {
        Reader reader(m_path);
        // A reader on the snapshot before the save keeps every later page in the log while it reads.
        ASSERT_TRUE(reader.exec("BEGIN"));
        ASSERT_GT(reader.count("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'"), 0);
        saveManyNotes();
        EXPECT_GT(logSize(m_path), 4 * StoreCheckpointer::kSmallLogBytes);
        EXPECT_EQ(reader.count("SELECT COUNT(*) FROM ZITEM"), 0);

        // Once it is done, the next quiet moment copies the log into the store and empties the file.
        ASSERT_TRUE(reader.exec("COMMIT"));
        EXPECT_TRUE(waitUntil([&] { return logSize(m_path) == 0; }, 20000)) << logSize(m_path);
        EXPECT_EQ(reader.count("SELECT COUNT(*) FROM ZITEM"), kNotes);
        EXPECT_EQ(context().countForFetchRequest(FetchRequest("Note")), kNotes);
    }

    // The store goes on as before, and closing it copies what the log holds by then.
    insert("Note", {{"title", "later"}});
    ASSERT_TRUE(context().save());
    m_coordinator->removePersistentStore();
    EXPECT_FALSE(QFileInfo::exists(m_path + QStringLiteral("-wal")));
    Reader after(m_path);
    EXPECT_EQ(after.count("SELECT COUNT(*) FROM ZITEM"), kNotes + 1);
}

TEST_F(StoreCheckpointTest, AStoreClosedWhileItsCheckpointIsDueOrRunningKeepsEverySave)
{
    for (const qint64 delay : {0, 60000}) {
        SCOPED_TRACE(delay);
        Timing::Override timing(QString::fromLatin1(StoreCheckpointer::kIdleDelay.name()), delay);
        open();
        const qint64 before = context().countForFetchRequest(FetchRequest("Note"));
        saveManyNotes();
        m_coordinator->removePersistentStore();
        EXPECT_FALSE(QFileInfo::exists(m_path + QStringLiteral("-wal")));
        m_coordinator->addPersistentStore(m_path);
        EXPECT_EQ(context().countForFetchRequest(FetchRequest("Note")), before + kNotes);
    }
}

} // namespace tavrel::test

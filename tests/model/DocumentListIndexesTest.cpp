/*
 * Writes an account store of 160 files, 20 collections, 12 contacts and 3 mails, drops the two
 * list sort indexes through SQLite directly, and checks that opening the store again recreates
 * them while every record reads back as it was written. The fixture opens and closes the store
 * around each step so that each check sees what is on disk. write() must run before any raw SQLite
 * read, and the store must be closed before exec() changes the file. After the reopen, the test
 * compares paged date-sorted fetches with the whole order, and asks SQLite's query planner whether
 * the list queries run from the covering indexes with no separate sort.
 */
#include "model/Category.h"
#include "model/Contact.h"
#include "model/File.h"
#include "model/Mail.h"
#include "model/TQDataModel.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "support/TempHome.h"

#include <QDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace tavrel;

namespace {

// Index names as they appear in sqlite_master. The test drops them and then expects them back
// under exactly these names, so they must match the names the store creates.
const char* const kDateIndex =
    "ZGoogleObject_isTrashed_updatedDate_Z_PK_Z_ENT_publishedDate_owner_owner_ent_index";
const char* const kSizeIndex = "ZGoogleObject_isTrashed_quotaBytesUsed_Z_PK_Z_ENT_index";

// Ids as "Entity/p12", so that a difference reads.
QStringList names(const QList<ManagedObjectID>& ids)
{
    QStringList names;
    for (const ManagedObjectID& id : ids)
        names.append(id.toString());
    return names;
}

// What a document was written with, to find it again after the store is opened anew.
struct Written
{
    // The entity the record was inserted as, compared with entity()->name() after the reopen.
    QString entity;
    QString title;
    // Null when the document was written without a date, and then a null date must read back.
    QDateTime updated;
    QDateTime published;
    bool trashed = false;
    // Empty when no owner was set. The test then expects the owner.address key path to read as an
    // empty string.
    QString owner;
    qint64 bytes = 0;
};

// The account's store in a temporary home, opened and closed as the program does, and read with
// SQLite itself as a store written by an earlier version.
class DocumentListIndexes : public test::TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        // open(), exec() and column() all work on this one file in the temporary home.
        m_path = QDir(home().path()).filePath(QStringLiteral("data.storedata"));
    }
    void TearDown() override
    {
        // Context and coordinator are released before the base class tears the temporary home
        // down, so the store is closed first.
        close();
        TempHomeTest::TearDown();
    }
    ManagedObjectContext& open()
    {
        // Any earlier context is dropped first, so only one coordinator holds the file. Each call
        // gives a fresh context that reads from disk rather than from objects already loaded.
        close();
        m_coordinator = std::make_shared<PersistentStoreCoordinator>(TQDataModel::mainDataContext());
        m_coordinator->addPersistentStore(m_path);
        m_context = std::make_unique<ManagedObjectContext>(m_coordinator);
        return *m_context;
    }
    void close()
    {
        // The context was built on the coordinator, so it is released first.
        m_context.reset();
        m_coordinator.reset();
    }

    // Documents and collections with dates that tie, are missing or in the bin, owners or none, and
    // contacts in the same table.
    void write()
    {
        ManagedObjectContext& context = open();
        // Every date below is counted back from this fixed UTC instant, so each run writes the
        // same rows.
        const QDateTime start(QDate(2026, 2, 1), QTime(12, 0), Qt::UTC);
        QList<std::shared_ptr<Mail>> owners;
        // Owners are picked with i % 4 % 3. Because i % 4 == 3 means no owner, this is just i % 4
        // in 0..2. For example, i = 5 gets owner 1, and i = 7 gets none.
        for (int i = 0; i < 3; ++i)
            owners.append(
                Mail::mailEntityWithAddress(QStringLiteral("owner%1@example.com").arg(i), true, &context));
        for (int i = 0; i < 180; ++i) {
            // i = 4, 13, 22, … are collections, 20 of the 180. The other 160 are files.
            const bool collection = i % 9 == 4;
            std::shared_ptr<FileEntryAbstract> entry;
            if (collection)
                entry = context.insertNewObject<Category>(QStringLiteral("Category"));
            else
                entry = context.insertNewObject<File>(QStringLiteral("File"));
            Written w;
            w.entity = collection ? QStringLiteral("Category") : QStringLiteral("File");
            w.title = QStringLiteral("document %1").arg(i);
            // i = 3, 14, 25, … 179 have no updated date, 17 in all, and must come last in the date
            // order. The others are (i * 7) % 40 hours back: i = 1 gives 7 hours and i = 6 gives
            // 2. i = 0, 40, 80, … share the start instant.
            if (i % 11 != 3)
                w.updated = start.addSecs(-3600 * ((i * 7) % 40)); // forty dates: many ties
            // Every i divisible by 3 has no published date. The others are i days back.
            if (i % 3 != 0)
                w.published = start.addDays(-i);
            // i = 1, 7, 13, … 175 are in the bin, 30 of 180, which leaves 150 for the untrashed
            // list.
            w.trashed = i % 6 == 1;
            if (i % 4 != 3)
                w.owner = owners.at(i % 4 % 3)->valueForKey(QStringLiteral("address")).toString();
            // Sizes fall in 0..4999. For example, i = 1 gives 4729, i = 2 gives 9458 % 5000 =
            // 4458, and i = 0 gives 0.
            w.bytes = (i * 104729) % 5000;
            const QString identifier = QStringLiteral("doc%1").arg(i);
            entry->setIdentifier(identifier);
            entry->setTitle(w.title);
            entry->setUpdatedDate(w.updated);
            entry->setPublishedDate(w.published);
            entry->setIsTrashed(w.trashed);
            entry->setQuotaBytesUsed(w.bytes);
            // The owner is set only when an address was recorded, so the record and w agree when
            // there is none.
            if (!w.owner.isEmpty())
                entry->setOwner(owners.at(i % 4 % 3));
            // Keyed by identifier, which is how the reopened records are matched back to what was
            // written.
            m_written.insert(identifier, w);
        }
        // These contacts must neither show up in the document fetch nor be lost when the indexes
        // are rebuilt.
        for (int i = 0; i < 12; ++i)
            context.insertNewObject<Contact>(QStringLiteral("Contact"))
                ->setIdentifier(QStringLiteral("contact%1").arg(i));
        Error error;
        // The save must succeed before the store is closed, because the next steps read the file
        // itself.
        ASSERT_TRUE(context.save(&error)) << error.description().toStdString();
        close();
    }

    // Runs SQL on the store file through its own SQLite connection, outside the coordinator, so
    // the store must be closed. A failed open ends only this helper. A failing statement is
    // reported with SQLite's message.
    void exec(const char* sql)
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(m_path.toUtf8().constData(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    // The first column of every row a statement answers, as text.
    QStringList column(const QString& sql, int at = 0)
    {
        QStringList values;
        sqlite3* db = nullptr;
        if (sqlite3_open(m_path.toUtf8().constData(), &db) != SQLITE_OK) {
            ADD_FAILURE() << "cannot open " << m_path.toStdString();
            sqlite3_close(db);
            return values;
        }
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &s, nullptr) != SQLITE_OK)
            ADD_FAILURE() << sqlite3_errmsg(db) << " in " << sql.toStdString();
        // s stays null after a failed prepare, so no step is taken and finalizing it does nothing.
        while (s && sqlite3_step(s) == SQLITE_ROW)
            values.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, at))));
        sqlite3_finalize(s);
        sqlite3_close(db);
        return values;
    }
    QStringList indexes()
    {
        // A new connection is opened on each call, so every call sees the file as it is now.
        return column(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index'"));
    }
    // The steps SQLite takes for a statement.
    QString plan(const QString& sql)
    {
        // Each EXPLAIN QUERY PLAN row carries its step text in the fourth column (index 3). The
        // steps are joined with line breaks so a substring check can find COVERING INDEX or TEMP
        // B-TREE anywhere in the plan.
        return column(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, 3).join('\n');
    }
    QString documentEntities()
    {
        // The entity numbers the store gave File and Category, joined with commas for the IN lists
        // in the raw queries below.
        return column(QStringLiteral("SELECT Z_ENT FROM Z_ENTITIES WHERE Z_NAME IN ('File', 'Category') "
                                     "ORDER BY Z_ENT"))
            .join(',');
    }

    QString m_path;
    // The values write() recorded for each identifier. Empty until write() runs.
    QHash<QString, Written> m_written;
    std::shared_ptr<PersistentStoreCoordinator> m_coordinator;
    std::unique_ptr<ManagedObjectContext> m_context;
};

// A store written before the list's sort indexes gets them when it is opened, keeps every record, and
// answers the list's first screen from the date index alone.
TEST_F(DocumentListIndexes, OpeningAStoreWithoutThemAddsThemAndKeepsEveryRecord)
{
    // Writing through the program creates both indexes. They are then dropped, so the file looks
    // like one written before the indexes existed.
    write();
    ASSERT_TRUE(indexes().contains(QString::fromLatin1(kDateIndex)));
    ASSERT_TRUE(indexes().contains(QString::fromLatin1(kSizeIndex)));
    // The store is already closed here, since write() closes it. Both DROP statements run in one
    // exec call.
    exec(QStringLiteral("DROP INDEX \"%1\"; DROP INDEX \"%2\";")
             .arg(kDateIndex, kSizeIndex)
             .toUtf8()
             .constData());
    ASSERT_FALSE(indexes().contains(QString::fromLatin1(kDateIndex)));
    ASSERT_FALSE(indexes().contains(QString::fromLatin1(kSizeIndex)));

    // Opening is what must recreate the indexes. The checks read the file while the context still
    // holds it.
    ManagedObjectContext& context = open();
    EXPECT_TRUE(indexes().contains(QString::fromLatin1(kDateIndex)));
    EXPECT_TRUE(indexes().contains(QString::fromLatin1(kSizeIndex)));

    // Every record, with what it was written with.
    const QList<ManagedObjectPtr> entries =
        context.executeFetchRequest(FetchRequest(QStringLiteral("FileEntryAbstract")));
    // Compared with everything write() recorded, so neither contacts nor mails may be returned by
    // the abstract entity fetch.
    EXPECT_EQ(entries.size(), m_written.size());
    for (const ManagedObjectPtr& record : entries) {
        const auto entry = std::dynamic_pointer_cast<FileEntryAbstract>(record);
        ASSERT_TRUE(entry);
        const QString identifier = entry->stringValue(QStringLiteral("identifier"));
        SCOPED_TRACE(identifier.toStdString());
        ASSERT_TRUE(m_written.contains(identifier));
        const Written& w = m_written.value(identifier);
        EXPECT_EQ(entry->entity()->name(), w.entity);
        EXPECT_EQ(entry->stringValue(QStringLiteral("title")), w.title);
        // Null dates are checked as well: rows written without a date must read back without one.
        EXPECT_EQ(entry->valueForKey(QStringLiteral("updatedDate")).toDateTime(), w.updated);
        EXPECT_EQ(entry->valueForKey(QStringLiteral("publishedDate")).toDateTime(), w.published);
        EXPECT_EQ(entry->valueForKey(QStringLiteral("isTrashed")).toBool(), w.trashed);
        EXPECT_EQ(entry->valueForKey(QStringLiteral("quotaBytesUsed")).toLongLong(), w.bytes);
        EXPECT_EQ(entry->valueForKeyPath(QStringLiteral("owner.address")).toString(), w.owner);
    }
    EXPECT_EQ(context.countForFetchRequest(FetchRequest(QStringLiteral("Contact"))), 12);
    EXPECT_EQ(context.countForFetchRequest(FetchRequest(QStringLiteral("Mail"))), 3);

    // The first screens by date are the start of the whole order: newest first, no date last, ties by
    // the latest key.
    FetchRequest request(QStringLiteral("FileEntryAbstract"));
    // The list's own query: untrashed documents, newest updated date first.
    request.setPredicate(Predicate::format(QStringLiteral("isTrashed == NO")));
    request.setSortDescriptors({SortDescriptor(QStringLiteral("updatedDate"), false)});
    const QList<FetchColumn> columns{FetchColumn::keyPath(QStringLiteral("updatedDate")),
                                     FetchColumn::keyPath(QStringLiteral("publishedDate"))};
    Error error;
    // The whole unpaged order is the reference each screen is compared with.
    const auto whole = context.executeFetchRequestForValues(request, columns, &error);
    ASSERT_TRUE(error.isNull()) << error.description().toStdString();
    // Counted from m_written, so the expected 150 follows whatever write() produced.
    qsizetype untrashed = 0;
    for (const Written& w : std::as_const(m_written))
        untrashed += w.trashed ? 0 : 1;
    ASSERT_EQ(whole.ids.size(), untrashed);
    ASSERT_EQ(whole.values.rowCount(), untrashed);
    // Checks each adjacent pair of rows. A dated row never follows an undated one, and dates never
    // rise. Equal dates come in falling primary key, and so do two undated rows, whose before and
    // after both stay 0. For example, i = 0, 40, 80, 120 and 160 share one instant.
    for (qsizetype i = 1; i < whole.ids.size(); ++i) {
        qint64 before = 0;
        qint64 after = 0;
        const bool datedBefore = whole.values.instant(i - 1, 0, &before);
        const bool datedAfter = whole.values.instant(i, 0, &after);
        ASSERT_TRUE(datedBefore || !datedAfter) << "a document without a date before one with, row " << i;
        if (datedBefore && datedAfter) {
            ASSERT_GE(before, after) << "row " << i;
        }
        if (datedBefore == datedAfter && before == after) {
            ASSERT_GT(whole.ids.at(i - 1).primaryKey(), whole.ids.at(i).primaryKey()) << "row " << i;
        }
    }
    // Offsets 0 and 10 are the first two screens. Offset 145 is the last one: 150 rows leave 5, so
    // mid() also cuts the expected slice to 5.
    for (const qsizetype offset : {0, 10, 145}) {
        SCOPED_TRACE(::testing::Message() << "offset " << offset);
        // The paging is set on a copy, so the unpaged request stays the same on every pass.
        FetchRequest screen = request;
        screen.setFetchLimit(10);
        screen.setFetchOffset(offset);
        const auto first = context.executeFetchRequestForValues(screen, columns, &error);
        ASSERT_TRUE(error.isNull()) << error.description().toStdString();
        EXPECT_EQ(names(first.ids), names(whole.ids.mid(offset, 10)));
        std::vector<qsizetype> rows;
        for (qsizetype i = offset; i < std::min(offset + 10, whole.ids.size()); ++i)
            rows.push_back(i);
        // Values must match the same rows of the whole result, not only the ids.
        EXPECT_TRUE(first.values == whole.values.rows(rows));
    }
    // Closed so the plan is asked of the file while the program holds no connection to it.
    close();

    // The list's query reads the date index alone, in its order, with nothing sorted apart.
    const QString entities = documentEntities();
    // Exactly two entity numbers, separated by one comma: File and Category.
    ASSERT_EQ(entities.count(','), 1) << entities.toStdString();
    // The unary + before t.Z_ENT keeps SQLite from using that column to look up an index. The plan
    // must then walk the date index by isTrashed and in its stored order, and with that order no
    // temporary sort tree is needed.
    const QString byDate = plan(
        QStringLiteral("SELECT t.Z_PK, t.Z_ENT, t.updatedDate, t.publishedDate FROM ZGoogleObject t WHERE "
                       "+t.Z_ENT IN (%1) AND t.isTrashed = 0 ORDER BY t.updatedDate DESC, t.Z_PK DESC "
                       "LIMIT 100")
            .arg(entities));
    // COVERING INDEX means every column the query selects or filters on is read from the index,
    // with no lookup in the table.
    EXPECT_TRUE(byDate.contains(QStringLiteral("COVERING INDEX %1").arg(kDateIndex))) << byDate.toStdString();
    EXPECT_FALSE(byDate.contains(QStringLiteral("TEMP B-TREE"))) << byDate.toStdString();
    // The same query shape sorted by size must use the size index, again with no separate sort.
    const QString bySize =
        plan(QStringLiteral("SELECT t.Z_PK, t.Z_ENT, t.quotaBytesUsed FROM ZGoogleObject t WHERE "
                            "+t.Z_ENT IN (%1) AND t.isTrashed = 0 ORDER BY t.quotaBytesUsed "
                            "DESC, t.Z_PK DESC LIMIT 100")
                 .arg(entities));
    EXPECT_TRUE(bySize.contains(QStringLiteral("COVERING INDEX %1").arg(kSizeIndex))) << bySize.toStdString();
    EXPECT_FALSE(bySize.contains(QStringLiteral("TEMP B-TREE"))) << bySize.toStdString();
}

} // namespace

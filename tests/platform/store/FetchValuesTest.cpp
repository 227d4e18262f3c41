/*
 * Tests the context's value fetch, which returns, for a request, the matching object IDs in order
 * and a table with one value per requested column in each row. fill() inserts and saves the
 * records both tests read. columns() lists eight columns of different kinds: attribute, path
 * through a to-one, relationship, entity name, to-many count, condition, date and boolean. The
 * assertions read these columns by position. The first test runs one request twice, before and
 * after an unsaved change, and checks both answers with a single lambda; the second covers a count
 * over a sub-entity's to-many and an unknown key path.
 */
#include "StoreTestModel.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

class FetchValuesTest : public test::StoreTest
{
protected:
    // Two authors, a folder, three notes with tags; saved.
    void fill()
    {
        auto ann =
            insert("Person", {{"name", QStringLiteral("Ann")}, {"address", QStringLiteral("ann@x.org")}});
        auto bob =
            insert("Person", {{"name", QStringLiteral("Bob")}, {"address", QStringLiteral("bob@x.org")}});
        auto red = insert("Tag", {{"name", QStringLiteral("red")}});
        auto blue = insert("Tag", {{"name", QStringLiteral("blue")}});
        // Only note a gets updatedDate and flag; b and c leave both unset, so their columns 6 and
        // 7 come back nil or false.
        const QDateTime day(QDate(2026, 1, 2), QTime(3, 4), Qt::UTC);
        m_a = insert("Note",
                     {{"title", QStringLiteral("a")}, {"rank", 3}, {"updatedDate", day}, {"flag", true}});
        m_b = insert("Note", {{"title", QStringLiteral("b")}, {"rank", 1}});
        m_c = insert("Note", {{"title", QStringLiteral("c")}, {"rank", 2}});
        // The folder is an Item too, with rank 0, so the first test's rank > 0 filter leaves it
        // out, while the second test, with no predicate, sorts it first.
        m_folder = insert("Folder", {{"title", QStringLiteral("f")}, {"rank", 0}});
        m_a->setToOne("author", ann);
        m_c->setToOne("author", bob);
        m_a->setToOne("folder", m_folder);
        // Note a gets two tags and c gets one, both including red, and b gets none, so the tags
        // count column reads 2, 1 and 0 and the red condition reads true, true and false.
        m_a->addToMany("tags", red);
        m_a->addToMany("tags", blue);
        m_c->addToMany("tags", red);
        // Saved before any fetch, so the first read of the first test has no unsaved changes in
        // play.
        ASSERT_TRUE(context().save());
    }

    QList<FetchColumn> columns() const
    {
        // Order matters: expectRows reads values by these positions, 0 for title through 7 for
        // flag.
        return {FetchColumn::keyPath(QStringLiteral("title")),
                FetchColumn::keyPath(QStringLiteral("author.address")),
                FetchColumn::keyPath(QStringLiteral("author")),
                FetchColumn::keyPath(QStringLiteral("entity.name")),
                FetchColumn::count(QStringLiteral("tags")),
                FetchColumn::condition(
                    Predicate::format(QStringLiteral("ANY tags.name == %@"), QStringLiteral("red"))),
                FetchColumn::keyPath(QStringLiteral("updatedDate")),
                FetchColumn::keyPath(QStringLiteral("flag"))};
    }

    // Kept by the fixture so tests can compare object IDs and make later unsaved changes to the
    // same records.
    ManagedObjectPtr m_a, m_b, m_c, m_folder;
};

// The values read in SQL are those the records answer, also when unsaved changes make the context
// read the records instead, and the order and filter are the request's.
TEST_F(FetchValuesTest, ReadsTheValuesTheRecordsHoldInSqlAndInMemory)
{
    fill();
    // Fetches the Item hierarchy, whose members here are the three notes and the folder.
    FetchRequest request(QStringLiteral("Item"));
    // rank > 0 drops the folder, and descending rank orders a (3), c (2), b (1), so rows 0, 1 and
    // 2 are a, c and b.
    request.setPredicate(Predicate::format(QStringLiteral("rank > %@"), 0));
    request.setSortDescriptors({SortDescriptor(QStringLiteral("rank"), false)});
    // Shared by both fetches so the two answers are held to the same numbers; an ASSERT inside the
    // lambda only returns from the lambda, not from the test.
    const auto expectRows = [&](const ManagedObjectContext::FetchedValues& fetched) {
        ASSERT_EQ(fetched.ids, (QList<ManagedObjectID>{m_a->objectID(), m_c->objectID(), m_b->objectID()}));
        ASSERT_EQ(fetched.values.rowCount(), 3);
        const QVariantList a = fetched.values.row(0);
        EXPECT_EQ(a.at(0).toString(), QStringLiteral("a"));
        EXPECT_EQ(a.at(1).toString(), QStringLiteral("ann@x.org"));
        EXPECT_EQ(a.at(2).value<ManagedObjectID>(), m_a->toOne("author")->objectID());
        EXPECT_EQ(a.at(3).toString(), QStringLiteral("Note"));
        EXPECT_EQ(a.at(4).toLongLong(), 2);
        EXPECT_TRUE(a.at(5).toBool());
        EXPECT_EQ(a.at(6).toDateTime(), QDateTime(QDate(2026, 1, 2), QTime(3, 4), Qt::UTC));
        EXPECT_TRUE(a.at(7).toBool());
        const QVariantList b = fetched.values.row(2);
        // Missing links and values are nil.
        EXPECT_FALSE(b.at(1).isValid());
        EXPECT_FALSE(b.at(2).isValid());
        // A to-many with no members counts 0, and a condition over it reads false rather than
        // failing.
        EXPECT_EQ(b.at(4).toLongLong(), 0);
        EXPECT_FALSE(b.at(5).toBool());
        EXPECT_FALSE(b.at(6).isValid());
        EXPECT_FALSE(b.at(7).toBool());
        const QVariantList c = fetched.values.row(1);
        EXPECT_EQ(c.at(1).toString(), QStringLiteral("bob@x.org"));
        EXPECT_EQ(c.at(4).toLongLong(), 1);
        EXPECT_TRUE(c.at(5).toBool());
    };
    Error error;
    // The Error pointer receives any failure and stays null on success; the same object is checked
    // again after the second read.
    const auto inSql = context().executeFetchRequestForValues(request, columns(), &error);
    EXPECT_TRUE(error.isNull());
    expectRows(inSql);

    // An unsaved change of the entity: the records are read, with the same answers.
    m_folder->setValueForKey(QStringLiteral("identifier"), QStringLiteral("changed"));
    const auto inMemory = context().executeFetchRequestForValues(request, columns(), &error);
    EXPECT_TRUE(error.isNull());
    expectRows(inMemory);
}

// A to-many of a sub-entity counts nothing for the others of the fetched hierarchy; an unknown key
// fails the fetch with an error rather than answering wrong values.
TEST_F(FetchValuesTest, CountsRelationshipsOfSubentitiesAndRefusesUnknownKeys)
{
    fill();
    FetchRequest request(QStringLiteral("Item"));
    // Ascending rank with no predicate puts the folder (rank 0) first, then b, c and a.
    request.setSortDescriptors({SortDescriptor(QStringLiteral("rank"))});
    Error error;
    // The folder's notes holds note a, so row 0 counts 1, while note a in row 3 has no such
    // relationship and counts 0 instead of failing.
    const auto fetched = context().executeFetchRequestForValues(
        request, {FetchColumn::count(QStringLiteral("notes"))}, &error);
    ASSERT_TRUE(error.isNull());
    // Four Items: three notes and the folder.
    ASSERT_EQ(fetched.ids.size(), 4);
    EXPECT_EQ(fetched.ids.first(), m_folder->objectID());
    EXPECT_EQ(fetched.values.integer(0, 0), 1);
    EXPECT_EQ(fetched.values.integer(3, 0), 0);

    // The same Error is reused; after this fetch it must be set and the answer must be empty.
    const auto unknown = context().executeFetchRequestForValues(
        request, {FetchColumn::keyPath(QStringLiteral("nothing.here"))}, &error);
    EXPECT_FALSE(error.isNull());
    EXPECT_TRUE(unknown.ids.isEmpty());
}

} // namespace
} // namespace tavrel

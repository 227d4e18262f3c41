/*
 * Tests a fetch request marked to read its whole table: it must return the same rows and values as
 * the plain indexed fetch, reordered by primary key when no sort descriptors are given. fill()
 * builds 300 Notes and Folders over three saves, with gaps left by deletions. expectedIDs()
 * computes the answer independently by filtering all records in memory in key order and then
 * applying offset and limit. expectSameAnswers() runs both reads and compares them with each
 * other, with that computed answer and with the records. The tests feed these helpers many
 * predicates and windows, unsaved changes and a sorted request.
 */
#include "StoreTestModel.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <numeric>

namespace tavrel {

namespace {

// Ids as "Entity/p12", so that a difference reads.
QStringList names(const QList<ManagedObjectID>& ids)
{
    QStringList names;
    for (const ManagedObjectID& id : ids)
        names.append(id.toString());
    return names;
}

// Reading a whole table in one pass answers what the same request answers through its indexes.
class FetchWholeTableTest : public test::StoreTest
{
protected:
    // Notes and folders whose identifiers, ranks and dates run against the order of their keys (so an
    // index read would answer another order), some deleted between them, and more added after.
    void fill()
    {
        // Three people, so notes take authors in turn by i % 3.
        QList<ManagedObjectPtr> people;
        for (int i = 0; i < 3; ++i)
            people.append(insert("Person", {{"name", QStringLiteral("P%1").arg(i)},
                                            {"address", QStringLiteral("p%1@x.org").arg(i)}}));
        auto red = insert("Tag", {{"name", QStringLiteral("red")}});
        auto blue = insert("Tag", {{"name", QStringLiteral("blue")}});
        const QDateTime start(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
        QList<ManagedObjectPtr> items;
        const auto add = [&](int i) {
            // Every sixth item (i = 5, 11, 17 and so on) is a Folder; the others are Notes.
            const bool folder = i % 6 == 5;
            // identifier counts down as i rises, padded to three digits (i = 5 gives id994, i =
            // 299 gives id700), and rank (i * 37) % 50 scatters over 0..49 (i = 5 gives 185 % 50 =
            // 35).
            auto item =
                insert(folder ? "Folder" : "Note",
                       {{"identifier", QStringLiteral("id%1").arg(999 - i, 3, 10, QLatin1Char('0'))},
                        {"title", i % 10 == 0 ? QStringLiteral("Untitled") : QStringLiteral("t%1").arg(i)},
                        {"rank", (i * 37) % 50},
                        {"flag", i % 3 == 0}});
            // Every fourth item keeps updatedDate nil; the others get a time one minute earlier
            // per step of i, so dates also fall as i rises.
            if (i % 4 != 0)
                item->setValueForKey(QStringLiteral("updatedDate"), start.addSecs(-i * 60));
            // Only notes take authors and tags: every fifth note has no author, even ones are
            // tagged red and every seventh is tagged blue.
            if (!folder) {
                if (i % 5 != 0)
                    item->setToOne("author", people.at(i % 3));
                if (i % 2 == 0)
                    item->addToMany("tags", red);
                if (i % 7 == 0)
                    item->addToMany("tags", blue);
            }
            items.append(item);
        };
        // The first 240 items are saved before the deletions, so the deleted rows exist in the
        // store first.
        for (int i = 0; i < 240; ++i)
            add(i);
        ASSERT_TRUE(context().save());
        // Deletes items 0, 7, …, 238 (35 records) and saves, leaving gaps among the keys.
        for (int i = 0; i < items.size(); i += 7)
            context().deleteObject(items.at(i));
        ASSERT_TRUE(context().save());
        // Sixty more items after the gaps; the table ends with 265 items, 45 of them folders.
        for (int i = 240; i < 300; ++i)
            add(i);
        ASSERT_TRUE(context().save());
    }

    // Columns every Item has; column 0 is identifier and column 2 is rank, which expectSameAnswers
    // checks against the records by those positions.
    static QList<FetchColumn> columns()
    {
        return {FetchColumn::keyPath(QStringLiteral("identifier")),
                FetchColumn::keyPath(QStringLiteral("title")),
                FetchColumn::keyPath(QStringLiteral("rank")),
                FetchColumn::keyPath(QStringLiteral("updatedDate")),
                FetchColumn::keyPath(QStringLiteral("flag")),
                FetchColumn::keyPath(QStringLiteral("entity.name")),
                FetchColumn::condition(Predicate::format(QStringLiteral("rank > %@"), 10))};
    }
    // Notes add author, its address and a tags count, relationships Folders do not have.
    static QList<FetchColumn> noteColumns()
    {
        return columns() + QList<FetchColumn>{FetchColumn::keyPath(QStringLiteral("author")),
                                              FetchColumn::keyPath(QStringLiteral("author.address")),
                                              FetchColumn::count(QStringLiteral("tags"))};
    }

    // The records of the entity the predicate holds for, by key, within the request's window.
    QList<ManagedObjectID> expectedIDs(const FetchRequest& request)
    {
        // All records of the entity are read unfiltered and ordered by primary key, the order a
        // whole-table read answers in when there are no sort descriptors.
        QList<ManagedObjectPtr> all = fetch(request.entityName());
        std::sort(all.begin(), all.end(), [](const ManagedObjectPtr& a, const ManagedObjectPtr& b) {
            return a->objectID().primaryKey() < b->objectID().primaryKey();
        });
        QList<ManagedObjectID> ids;
        for (const ManagedObjectPtr& record : std::as_const(all))
            if (!request.predicate().node() || request.predicate().evaluate(record))
                ids.append(record->objectID());
        // An offset past the end is clamped to the size, which yields an empty list, and a limit
        // of 0 becomes -1, meaning no limit: limit 25 with offset 10 keeps positions 10 to 34.
        ids = ids.mid(std::min(request.fetchOffset(), ids.size()),
                      request.fetchLimit() > 0 ? request.fetchLimit() : -1);
        return ids;
    }

    // Both reads of a request, and their answers checked against each other and the records.
    void expectSameAnswers(const FetchRequest& request, const QList<FetchColumn>& columns,
                           const QList<ManagedObjectID>& expected)
    {
        // A copy of the request that differs only by the flag, so any difference between the
        // answers comes from that flag.
        FetchRequest whole = request;
        whole.setReadsWholeTable(true);
        Error error;
        const auto indexed = context().executeFetchRequestForValues(request, columns, &error);
        ASSERT_TRUE(error.isNull()) << error.description().toStdString();
        const auto read = context().executeFetchRequestForValues(whole, columns, &error);
        ASSERT_TRUE(error.isNull()) << error.description().toStdString();

        // The whole-table read must equal the in-memory answer exactly, order included.
        EXPECT_EQ(names(read.ids), names(expected));
        // The plain read answers the same rows; with unsaved changes it puts the changed ones last.
        std::vector<qsizetype> byKey(size_t(indexed.ids.size()));
        std::iota(byKey.begin(), byKey.end(), 0);
        // byKey becomes the row order that sorts the indexed answer by primary key: for keys 9, 4,
        // 7 it is 1, 2, 0.
        std::sort(byKey.begin(), byKey.end(), [&indexed](qsizetype a, qsizetype b) {
            return indexed.ids.at(a).primaryKey() < indexed.ids.at(b).primaryKey();
        });
        QList<ManagedObjectID> indexedByKey;
        for (const qsizetype row : byKey)
            indexedByKey.append(indexed.ids.at(row));
        EXPECT_EQ(names(read.ids), names(indexedByKey));
        // The whole value table is compared after taking the indexed rows in byKey order, so every
        // column of every row must match.
        EXPECT_TRUE(read.values == indexed.values.rows(byKey));
        // One value row per id and one value per requested column.
        ASSERT_EQ(read.values.rowCount(), read.ids.size());
        ASSERT_EQ(read.values.columnCount(), columns.size());
        // Strictly rising keys also show that no record appears twice.
        for (qsizetype i = 1; i < read.ids.size(); ++i)
            ASSERT_LT(read.ids.at(i - 1).primaryKey(), read.ids.at(i).primaryKey()) << "row " << i;
        // Each row's values are its own record's.
        for (qsizetype i = 0; i < read.ids.size(); ++i) {
            // Each id must resolve in the context, and the table's text and integer accessors must
            // give that record's identifier and rank.
            const ManagedObjectPtr record = context().objectWithID(read.ids.at(i));
            ASSERT_TRUE(record);
            ASSERT_EQ(read.values.text(i, 0), record->stringValue(QStringLiteral("identifier")))
                << "row " << i;
            ASSERT_EQ(read.values.integer(i, 2), record->valueForKey(QStringLiteral("rank")).toLongLong());
        }
    }
};

TEST_F(FetchWholeTableTest, AnswersTheRowsOfAnIndexedReadInKeyOrder)
{
    fill();
    // Each case is an entity, a predicate format and its arguments; an empty format means no
    // predicate.
    const struct
    {
        const char* entity;
        const char* format;
        QVariantList arguments;
    } cases[] = {
        {"Item", "", {}},
        {"Note", "", {}},
        {"Folder", "", {}},
        {"Item", "identifier == %@", {QStringLiteral("id950")}},
        {"Item", "identifier >= %@", {QStringLiteral("id900")}},
        {"Note", "identifier BEGINSWITH %@", {QStringLiteral("id8")}},
        {"Item", "title == %@", {QStringLiteral("Untitled")}},
        {"Item", "rank > %@ AND flag == YES", {20}},
        {"Item", "updatedDate == nil", {}},
        {"Note", "author.address == %@", {QStringLiteral("p1@x.org")}},
        {"Note", "ANY tags.name == %@", {QStringLiteral("blue")}},
        {"Note", "author == nil OR rank < %@", {5}},
        {"Item", "identifier == %@", {QStringLiteral("nothing")}},
        // Without an SQL form: read from the records.
        {"Note", "shout BEGINSWITH %@", {QStringLiteral("T1")}},
    };
    // Each case runs with no window, with limit 25 from offset 10, and with no limit from offset
    // 30.
    const struct
    {
        qsizetype limit;
        qsizetype offset;
    } windows[] = {{0, 0}, {25, 10}, {0, 30}};
    // 14 cases times 3 windows make 42 comparisons.
    for (const auto& c : cases) {
        for (const auto& w : windows) {
            SCOPED_TRACE(::testing::Message()
                         << c.entity << " " << c.format << " limit " << w.limit << " offset " << w.offset);
            FetchRequest request{QString::fromLatin1(c.entity)};
            // *c.format is zero for the empty format, which leaves the request without a
            // predicate.
            if (*c.format)
                request.setPredicate(Predicate::fromFormat(QString::fromLatin1(c.format), c.arguments));
            request.setFetchLimit(w.limit);
            request.setFetchOffset(w.offset);
            const QList<ManagedObjectID> expected = expectedIDs(request);
            // Unfiltered reads must hold more than 30 rows so the offset-30 window still answers
            // something; the 45 remaining folders are the smallest such set.
            if (w.offset == 0 && std::string(c.format).empty()) {
                ASSERT_GT(expected.size(), 30);
            }
            // Notes get the extra relationship columns; Item and Folder reads get only the columns
            // every Item has.
            expectSameAnswers(request, QLatin1String(c.entity) == "Note" ? noteColumns() : columns(),
                              expected);
        }
    }
}

// Unsaved changes of the entity take part as in any fetch: a record changed into the predicate joins in
// its place by key, one changed out of it leaves, a deleted one is gone.
TEST_F(FetchWholeTableTest, TakesUnsavedChangesInKeyOrder)
{
    fill();
    FetchRequest request(QStringLiteral("Note"));
    // Matches only ranks 45 to 49, taken from the saved state.
    request.setPredicate(Predicate::format(QStringLiteral("rank >= %@"), 45));
    const QList<ManagedObjectID> before = expectedIDs(request);
    ASSERT_GT(before.size(), 4);
    // Sorted by rank, so the first note has one of the lowest ranks and lies outside the
    // predicate.
    const QList<ManagedObjectPtr> notes =
        fetch(QStringLiteral("Note"), {}, {SortDescriptor(QStringLiteral("rank"))});
    // The lowest ranked note (joins), the second match (leaves) and the third (deleted).
    ASSERT_LT(notes.first()->valueForKey(QStringLiteral("rank")).toInt(), 45);
    // Raising it to 49 brings it into the predicate without a save.
    notes.first()->setValueForKey(QStringLiteral("rank"), 49);
    // The second match drops to rank 1 and must leave the answer.
    context().objectWithID(before.at(1))->setValueForKey(QStringLiteral("rank"), 1);
    // The third match is deleted, also unsaved.
    context().deleteObject(context().objectWithID(before.at(2)));
    // Recomputed in memory, where all three changes already show.
    const QList<ManagedObjectID> expected = expectedIDs(request);
    ASSERT_TRUE(expected.contains(notes.first()->objectID()));
    ASSERT_FALSE(expected.contains(before.at(1)));
    ASSERT_FALSE(expected.contains(before.at(2)));
    expectSameAnswers(request, noteColumns(), expected);
}

// Sort descriptors win: the request answers in their order, as it would without the flag.
TEST_F(FetchWholeTableTest, FollowsSortDescriptorsWhenGiven)
{
    fill();
    FetchRequest request(QStringLiteral("Item"));
    // flag is set on items with i divisible by 3, more than ten of which remain.
    request.setPredicate(Predicate::format(QStringLiteral("flag == YES")));
    // Identifiers are unique, so sorting by them gives one order that both reads must follow.
    request.setSortDescriptors({SortDescriptor(QStringLiteral("identifier"))});
    FetchRequest whole = request;
    whole.setReadsWholeTable(true);
    // No Error pointer here; the size assertion below catches an empty answer.
    const auto indexed = context().executeFetchRequestForValues(request, columns());
    const auto read = context().executeFetchRequestForValues(whole, columns());
    ASSERT_GT(read.ids.size(), 10);
    EXPECT_EQ(names(read.ids), names(indexed.ids));
    // Rows must match position by position, without the key reordering used in the other tests.
    EXPECT_TRUE(read.values == indexed.values);
    // Column 0 is identifier; strictly rising text shows the descriptor's order, which runs
    // against key order in this data.
    for (qsizetype i = 1; i < read.values.rowCount(); ++i)
        ASSERT_LT(read.values.text(i - 1, 0), read.values.text(i, 0));
}

} // namespace
} // namespace tavrel

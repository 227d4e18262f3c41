/*
 * Fills a store with 120 notes of randomly chosen titles, ranks, scores, flags, dates, authors and
 * tags, then checks that the store's fetches give the same notes as evaluating the same predicates
 * and orders on the objects in memory. SetUp builds the data with a fixed seed and keeps every
 * saved note in m_all. randomPredicate nests the leaf comparisons of randomAtom under AND, OR and
 * NOT, and identifiers turns result lists into comparable string lists. The last test first edits,
 * deletes and inserts notes without saving, so the fetches must take those unsaved changes into
 * account just as the in-memory answer does.
 */
#include "StoreTestModel.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace tavrel::test {

// Random data and random predicates and orders: what runs in SQL must answer exactly what the same
// predicate or order answers in memory.
class StoreDifferentialTest : public StoreTest
{
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        // A fixed seed gives the same notes on every run, so any failure repeats.
        QRandomGenerator random(20261210);
        // Picks uniformly from a pool; every pool passed here is non-empty.
        auto pick = [&](const QVariantList& pool) { return pool[random.bounded(int(pool.size()))]; };
        // The names differ in case, and one has a non-ASCII first letter.
        m_people = {insert("Person", {{"name", "Ann"}}), insert("Person", {{"name", "bob"}}),
                    insert("Person", {{"name", "Çelik"}})};
        // "red" and "Red" differ only in case, so case-insensitive matches see both.
        m_tags = {insert("Tag", {{"name", "red"}}), insert("Tag", {{"name", "Red"}}),
                  insert("Tag", {{"name", "blue"}})};
        for (int i = 0; i < 120; ++i) {
            // The identifier is zero-padded to three digits, so i = 7 gives "id007"; identifiers
            // are unique and sort in insertion order.
            auto note =
                insert("Note", {{"identifier", QStringLiteral("id%1").arg(i, 3, 10, QLatin1Char('0'))},
                                {"title", pick(titlePool())},
                                {"rank", pick(rankPool())},
                                {"score", pick({QVariant(), 0.5, 1.0, 2.25})},
                                {"flag", pick({true, false})},
                                {"updatedDate", pick(datePool())}});
            // A value of 3 leaves the note without an author, about one note in four.
            const int who = random.bounded(4);
            if (who < 3)
                note->setToOne("author", m_people[who]);
            // Each tag is added with a chance of one in three, so a note may have no tags, some of
            // them or all of them.
            for (const auto& tag : m_tags)
                if (random.bounded(3) == 0)
                    note->addToMany("tags", tag);
        }
        // Saved first, so the rows are in the store when the fetches run; m_all is fetched only
        // after that.
        ASSERT_TRUE(context().save());
        m_all = fetch("Note");
    }

    static QVariantList titlePool()
    {
        // Nulls, the empty string, case and accent variants, and %, _, *, ?, quotes and backslash,
        // which mean something in patterns or string literals. A query that read them as syntax
        // would answer differently from memory.
        return {QVariant(), "",    "alpha", "Alpha",     "ALPHA beta",  "élan", "Elan",   "a%b",  "a_b",
                "a*b",      "a?b", "it's",  "say \"x\"", "back\\slash", "zeta", "Zeta 2", "100%", "ß"};
    }
    // Null and negative values, and 10 and 250, which sort before 2 as text but after it as
    // numbers.
    static QVariantList rankPool() { return {QVariant(), -3, 0, 1, 2, 10, 250}; }
    // Null and three instants, all in UTC.
    static QVariantList datePool()
    {
        return {QVariant(), QDateTime::fromMSecsSinceEpoch(0, Qt::UTC),
                QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC),
                QDateTime::fromMSecsSinceEpoch(1800000000000, Qt::UTC)};
    }

    Predicate randomAtom(QRandomGenerator& random)
    {
        using Op = Predicate::Operator;
        auto pick = [&](const QVariantList& pool) { return pool[random.bounded(int(pool.size()))]; };
        // One of four option values, shared by the string comparisons below.
        const int options = random.bounded(4);
        // Cases 0 to 7 each get one chance in nine, and the default gets the ninth.
        switch (random.bounded(9)) {
        case 0: {
            static const Op ops[] = {Op::Equal,    Op::NotEqual, Op::BeginsWith, Op::EndsWith,
                                     Op::Contains, Op::Like,     Op::Less,       Op::GreaterOrEqual};
            // Needles include null, the empty string and the same special characters as the
            // titles.
            const QVariantList needles{QVariant(), "",    "a",   "A",  "alpha", "e",   "E",
                                       "%",        "_",   "*",   "?",  "'",     "\"",  "\\",
                                       "a*",       "a?b", "*a*", "ss", "ß",     "lan", "zeta"};
            // bounded(8) matches the eight operators in ops.
            return Predicate::comparison("title", ops[random.bounded(8)], pick(needles), options);
        }
        case 1: {
            static const Op ops[] = {Op::Equal,       Op::NotEqual, Op::Less,
                                     Op::LessOrEqual, Op::Greater,  Op::GreaterOrEqual};
            // 2.5 compares integer ranks with a non-integer, and -1 is a rank no note has.
            return Predicate::comparison("rank", ops[random.bounded(6)],
                                         pick({QVariant(), 0, 1, 2, 10, -1, 2.5}));
        }
        case 2:
            // Two titles from the pool plus "nothing", which no title equals.
            return Predicate::comparison("title", Op::In,
                                         QVariantList{pick(titlePool()), pick(titlePool()), "nothing"},
                                         random.bounded(2) ? Predicate::CaseInsensitive : 0);
        case 3:
            // 1 compares the boolean flag with a number.
            return Predicate::comparison("flag", random.bounded(2) ? Op::Equal : Op::NotEqual,
                                         pick({true, false, 1}));
        case 4:
            return Predicate::comparison("updatedDate", random.bounded(2) ? Op::Less : Op::Equal,
                                         pick(datePool()));
        case 5:
            // A key path through the to-one author; about a quarter of the notes have none.
            return Predicate::comparison("author.name", random.bounded(2) ? Op::BeginsWith : Op::Equal,
                                         pick({"a", "Ann", "B", "c", "Çelik"}), options);
        case 6: {
            static const Predicate::Modifier modifiers[] = {
                Predicate::Modifier::Any, Predicate::Modifier::All, Predicate::Modifier::None};
            // Notes without tags test how All and None treat an empty set.
            return Predicate::comparison("tags.name", random.bounded(2) ? Op::Equal : Op::BeginsWith,
                                         pick({"red", "r", "blue", "b"}), options,
                                         modifiers[random.bounded(3)]);
        }
        case 7: {
            // The records of a to-many themselves.
            static const Predicate::Modifier modifiers[] = {
                Predicate::Modifier::Any, Predicate::Modifier::All, Predicate::Modifier::None};
            // Null one time in four, otherwise one of the three saved tags.
            const QVariant tag =
                random.bounded(4) == 0 ? QVariant() : QVariant::fromValue(m_tags[random.bounded(3)]);
            return Predicate::comparison("tags", random.bounded(2) ? Op::Equal : Op::NotEqual, tag, 0,
                                         modifiers[random.bounded(3)]);
        }
        default:
            return Predicate::comparison(
                "author", random.bounded(2) ? Op::Equal : Op::NotEqual,
                random.bounded(4) == 0 ? QVariant() : QVariant::fromValue(m_people[random.bounded(3)]));
        }
    }

    // Each level returns a leaf with a chance of one in three, and always once depth reaches 0.
    // AND and OR take two children, so depth 3 gives at most 8 atoms.
    Predicate randomPredicate(QRandomGenerator& random, int depth)
    {
        if (depth == 0 || random.bounded(3) == 0)
            return randomAtom(random);
        switch (random.bounded(3)) {
        case 0:
            return Predicate::andPredicate(
                {randomPredicate(random, depth - 1), randomPredicate(random, depth - 1)});
        case 1:
            return Predicate::orPredicate(
                {randomPredicate(random, depth - 1), randomPredicate(random, depth - 1)});
        default:
            return Predicate::notPredicate(randomPredicate(random, depth - 1));
        }
    }

    // Sorting is for comparisons where the order does not matter; unsorted lists also compare
    // order.
    static QStringList identifiers(const QList<ManagedObjectPtr>& objects, bool sorted)
    {
        QStringList result;
        for (const auto& o : objects)
            result.append(o->stringValue("identifier"));
        if (sorted)
            result.sort();
        return result;
    }

    QList<ManagedObjectPtr> m_people, m_tags, m_all;
};

// 400 predicates up to depth 3, each answered both in memory and by the store.
TEST_F(StoreDifferentialTest, RandomPredicatesAnswerAlikeInSqlAndInMemory)
{
    QRandomGenerator random(7);
    for (int i = 0; i < 400; ++i) {
        const Predicate p = randomPredicate(random, 3);
        // A failure prints the predicate's text form.
        SCOPED_TRACE(p.predicateFormat().toStdString());
        QList<ManagedObjectPtr> expected;
        for (const auto& o : m_all)
            if (p.evaluate(o))
                expected.append(o);
        FetchRequest request("Note");
        request.setPredicate(p);
        Error error;
        const auto found = context().executeFetchRequest(request, &error);
        ASSERT_TRUE(error.isNull()) << error.description().toStdString();
        // Compared as sorted lists, because the request has no sort descriptors and so gives no
        // order to compare.
        ASSERT_EQ(identifiers(found, true), identifiers(expected, true));
        // The count must agree as well as the fetched objects.
        ASSERT_EQ(context().countForFetchRequest(request), expected.size());
    }
}

TEST_F(StoreDifferentialTest, RandomOrdersAnswerAlikeInSqlAndInMemory)
{
    QRandomGenerator random(11);
    const QStringList keys{"title", "rank", "score", "flag", "updatedDate", "author.name"};
    for (int i = 0; i < 120; ++i) {
        QList<SortDescriptor> inSql, inMemory;
        // One to three keys, each ascending or not by chance, with one of four comparison kinds
        // taken by casting 0 to 3.
        for (int k = 0, n = 1 + random.bounded(3); k < n; ++k) {
            const SortDescriptor d(keys[random.bounded(int(keys.size()))], random.bounded(2) == 0,
                                   SortDescriptor::Comparison(random.bounded(4)));
            inSql.append(d);
            // The same key, with the ordering given as a function that calls d.compareValues; this
            // list gives the order that the test takes as the in-memory one.
            inMemory.append(SortDescriptor(
                d.key(), true, [d](const QVariant& a, const QVariant& b) { return d.compareValues(a, b); }));
        }
        // A unique last key, so that ties cannot differ.
        inSql.append(SortDescriptor("identifier"));
        inMemory.append(SortDescriptor("identifier"));
        FetchRequest request("Note");
        request.setSortDescriptors(inSql);
        // Offset 0 to 19 and limit 0 to 39; as the last test shows, a limit of 0 stands for none.
        request.setFetchOffset(random.bounded(20));
        request.setFetchLimit(random.bounded(40));
        const auto sqlOrder = context().executeFetchRequest(request);
        // The same request is fetched again with only its sort descriptors changed, so offset and
        // limit are the same for both.
        request.setSortDescriptors(inMemory);
        const auto memoryOrder = context().executeFetchRequest(request);
        // Order matters here, so the lists are left unsorted; i names the failing round.
        ASSERT_EQ(identifiers(sqlOrder, false), identifiers(memoryOrder, false)) << i;
    }
}

TEST_F(StoreDifferentialTest, UnsavedChangesTakePartAlike)
{
    QRandomGenerator random(23);
    auto pick = [&](const QVariantList& pool) { return pool[random.bounded(int(pool.size()))]; };
    // live mirrors what the context should now hold: saved notes, edited, deleted or inserted.
    QList<ManagedObjectPtr> live = m_all;
    // The same note may be picked more than once; its last values count.
    for (int i = 0; i < 30; ++i) {
        auto& o = live[random.bounded(int(live.size()))];
        o->setValueForKey("title", pick(titlePool()));
        o->setValueForKey("rank", pick(rankPool()));
    }
    // Removing from live at the same index keeps it aligned with the deletions.
    for (int i = 0; i < 10; ++i) {
        const int at = random.bounded(int(live.size()));
        context().deleteObject(live[at]);
        live.removeAt(at);
    }
    // New notes, "new0" to "new9", get no score, flag, date, author or tags, so the atoms on those
    // keys meet missing values.
    for (int i = 0; i < 10; ++i)
        live.append(insert("Note", {{"identifier", QStringLiteral("new%1").arg(i)},
                                    {"title", pick(titlePool())},
                                    {"rank", pick(rankPool())}}));
    for (int i = 0; i < 200; ++i) {
        const Predicate p = randomPredicate(random, 2);
        SCOPED_TRACE(p.predicateFormat().toStdString());
        QList<ManagedObjectPtr> expected;
        for (const auto& o : live)
            if (p.evaluate(o))
                expected.append(o);
        // identifier is unique, so rank ties cannot order differently.
        const QList<SortDescriptor> sort{SortDescriptor("rank", random.bounded(2) == 0),
                                         SortDescriptor("identifier")};
        SortDescriptor::sortObjects(expected, sort);
        const qsizetype offset = random.bounded(5);
        const qsizetype limit = random.bounded(10);
        // mid with -1 takes the rest, so offset 3 with limit 0 keeps everything from the fourth
        // note on.
        expected = expected.mid(offset, limit ? limit : -1);
        FetchRequest request("Note");
        request.setPredicate(p);
        request.setSortDescriptors(sort);
        request.setFetchOffset(offset);
        request.setFetchLimit(limit);
        ASSERT_EQ(identifiers(context().executeFetchRequest(request), false), identifiers(expected, false));
    }
}

} // namespace tavrel::test

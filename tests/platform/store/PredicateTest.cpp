/*
 * Tests predicates parsed from format strings or built in code, mainly that three paths select the
 * same notes: a fetch run in SQL, its count, and an in-memory evaluation of the same predicate on
 * the records. SetUp inserts and saves ten notes, r1 to r10, with varied titles (quotes, wildcard
 * characters, empty, missing), ranks, scores, flags, dates, two authors and two tags, and keeps
 * them in m_records. ids() turns any result into a numerically sorted list of identifiers for
 * comparison. Further tests cover record arguments, code-built and block predicates, texts that
 * fold or decode oddly, keys held by one sub-entity of a fetched parent, nesting and chain-length
 * limits, and malformed formats that must raise.
 */
#include "StoreTestModel.h"
#include "platform/runtime/Exception.h"
#include "platform/store/KeyValueCoding.h"
#include "platform/store/PredicateParser.h"

#include <gtest/gtest.h>

namespace tavrel::test {

namespace {
// Midnight UTC at the start of the given year, used for updatedDate values and as a comparison
// bound.
QDateTime day(int year)
{
    return QDateTime(QDate(year, 1, 1), QTime(0, 0), Qt::UTC);
}
} // namespace

class PredicateTest : public StoreTest
{
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        // Two people and two tags for the relationship predicates.
        auto alice = insert("Person", {{"name", "alice"}});
        auto bob = insert("Person", {{"name", "bob"}});
        auto red = insert("Tag", {{"name", "red"}});
        auto blue = insert("Tag", {{"name", "blue"}});
        // Row i becomes note r(i+1); r9's title is empty while r10 has none, and only r1 and r4
        // set flag, so the cases of nil versus empty and of a missing boolean can be told apart.
        const QList<QVariantMap> rows{
            {{"title", "plain"}, {"rank", 1}, {"score", 1.0}, {"flag", true}, {"updatedDate", day(2020)}},
            {{"title", "100% sure"}, {"rank", 5}, {"score", 1.5}, {"updatedDate", day(2021)}},
            {{"title", "a*b"}, {"rank", 10}, {"score", 2.0}},
            {{"title", "a_b"}, {"rank", 20}, {"flag", true}},
            {{"title", "it's"}, {"rank", 3}},
            {{"title", "say \"hi\""}, {"rank", 0}},
            {{"title", "Ünïcode"}, {"rank", 7}},
            {{"title", "UPPER"}, {"rank", 8}},
            {{"title", ""}, {"rank", 9}},
            {{"rank", 11}},
        };
        for (int i = 0; i < rows.size(); ++i) {
            QVariantMap values = rows[i];
            values.insert("identifier", QStringLiteral("r%1").arg(i + 1));
            m_records.append(insert("Note", values));
        }
        // Authors: r1 alice, r3 bob. Tags: r1 red, r2 red and blue, r5 blue; the other seven notes
        // have none.
        m_records[0]->setToOne("author", alice);
        m_records[2]->setToOne("author", bob);
        m_records[0]->addToMany("tags", red);
        m_records[1]->setToMany("tags", {red, blue});
        m_records[4]->addToMany("tags", blue);
        m_bob = bob;
        // Saved before each test so fetches find the records in the store.
        ASSERT_TRUE(context().save());
    }

    // Sorts by the number after the first character, so r10 comes after r9 instead of after r1 as
    // text order would put it.
    QStringList ids(const QList<ManagedObjectPtr>& objects)
    {
        QStringList result;
        for (const auto& o : objects)
            result.append(o->stringValue("identifier"));
        std::sort(result.begin(), result.end(),
                  [](const QString& a, const QString& b) { return a.mid(1).toInt() < b.mid(1).toInt(); });
        return result;
    }

    QList<ManagedObjectPtr> m_records;
    ManagedObjectPtr m_bob;
};

TEST_F(PredicateTest, SqlAndMemoryAgreeOnEveryForm)
{
    // All ten identifiers in the numeric order ids() returns.
    const QStringList all{"r1", "r2", "r3", "r4", "r5", "r6", "r7", "r8", "r9", "r10"};
    // Every identifier except the given ones, for predicates that match nearly all notes.
    auto except = [&](const QStringList& out) {
        QStringList r = all;
        for (const QString& s : out)
            r.removeAll(s);
        return r;
    };
    struct Row
    {
        QString format;
        QVariantList args;
        QStringList expected;
    };
    // Lists longer than SQLite binds in one statement (the identifiers a synchronisation keeps).
    QStringList many{"plain", "it's"};
    QVariantList manyRanks{qint64(3)};
    // Adds 40000 absent titles to the two real ones, and 40000 ranks no note has after rank 3.
    for (int i = 0; i < 40000; ++i) {
        many.append(QStringLiteral("absent %1").arg(i));
        manyRanks.append(qint64(100000 + i));
    }
    // A missing value is nil, so title != 'plain' matches r10 and flag = NO matches all but r1 and
    // r4. AND binds tighter than OR, so the BEGINSWITH 'a' OR rank == 3 && flag == NO row gives
    // r3, r4 and r5, where grouping the OR first would drop r4. ALL over no tags holds, so only r2
    // and r5, which hold blue, fail ALL BEGINSWITH 'r'. LIKE takes % literally, so '100%' matches
    // nothing.
    const QList<Row> rows{
        {"title IN %@", {many}, {"r1", "r5"}},
        {"NOT (identifier IN %@)", {many}, all},
        {"rank IN %@", {manyRanks}, {"r5"}},
        {"title == %@", {"it's"}, {"r5"}},
        {"title == %@", {"a*b"}, {"r3"}},
        {"title = %@", {""}, {"r9"}},
        {"title CONTAINS %@", {"%"}, {"r2"}},
        {"title CONTAINS %@", {"*"}, {"r3"}},
        {"title CONTAINS %@", {"_"}, {"r4"}},
        {"title CONTAINS[c] %@", {"'S"}, {"r5"}},
        {"title BEGINSWITH %@", {"a*"}, {"r3"}},
        {"title BEGINSWITH[c] %@", {"upp"}, {"r8"}},
        {"title BEGINSWITH %@", {"upp"}, {}},
        {"title CONTAINS[cd] %@", {"UNI"}, {"r7"}},
        {"title CONTAINS[c] %@", {"uni"}, {}},
        {"title ENDSWITH %@", {"\"hi\""}, {"r6"}},
        {"title LIKE %@", {"a?b"}, {"r3", "r4"}},
        {"title LIKE[c] %@", {"*SURE"}, {"r2"}},
        {"title LIKE %@", {"100%"}, {}},
        {"title LIKE %@", {"100% sure"}, {"r2"}},
        {"title MATCHES %@", {"a.b"}, {"r3", "r4"}},
        {"title == nil", {}, {"r10"}},
        {"title != NULL", {}, except({"r10"})},
        {"title != %@", {"plain"}, except({"r1"})},
        {"title IN %@", {QStringList{"plain", "UPPER"}}, {"r1", "r8"}},
        {"NOT (title IN %@)", {QStringList{"plain"}}, except({"r1"})},
        {"NOT (self.identifier IN %@)", {QStringList{"r1", "r2"}}, except({"r1", "r2"})},
        {"rank > 5", {}, {"r3", "r4", "r7", "r8", "r9", "r10"}},
        {"rank >= 5 AND rank < 20", {}, {"r2", "r3", "r7", "r8", "r9", "r10"}},
        {"rank == %@", {qint64(3)}, {"r5"}},
        {"rank IN %@", {QVariant::fromValue(QList<qint64>{3, 7})}, {"r5", "r7"}},
        {"title IN %@", {QVariant::fromValue(QSet<QString>{"UPPER"})}, {"r8"}},
        {"rank =< 1", {}, {"r1", "r6"}},
        {"score <= 1.5", {}, {"r1", "r2"}},
        {"flag == YES", {}, {"r1", "r4"}},
        {"flag = %@", {false}, except({"r1", "r4"})},
        {"NOT flag == TRUE", {}, except({"r1", "r4"})},
        {"updatedDate < %@", {day(2020).addDays(100)}, {"r1"}},
        {"title == 'it\\'s'", {}, {"r5"}},
        {"title == \"plain\"", {}, {"r1"}},
        {"TRUEPREDICATE", {}, all},
        {"FALSEPREDICATE", {}, {}},
        {"%K == %@", {"title", "plain"}, {"r1"}},
        {"title BEGINSWITH 'a' OR rank == 3 && flag == NO", {}, {"r3", "r4", "r5"}},
        {"!(title == 'plain')", {}, except({"r1"})},
        {"author.name == %@", {"alice"}, {"r1"}},
        {"author.name BEGINSWITH[c] %@", {"B"}, {"r3"}},
        {"author == nil", {}, except({"r1", "r3"})},
        {"ANY tags.name == %@", {"red"}, {"r1", "r2"}},
        {"SOME tags.name IN %@", {QStringList{"blue"}}, {"r2", "r5"}},
        {"NONE tags.name == 'red'", {}, except({"r1", "r2"})},
        {"ALL tags.name BEGINSWITH 'r'", {}, except({"r2", "r5"})},
        {"(ANY tags.name == 'red' OR title == 'plain')AND rank > 1", {}, {"r2"}},
        {"title IN {'plain', 'a_b'} || rank IN {7, 8}", {}, {"r1", "r4", "r7", "r8"}},
    };
    // Each row is checked three ways (fetch, count of the same request, evaluation over
    // m_records), and its format text must come back non-empty.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.format.toStdString());
        // Arguments replace %@ and %K in order, as the %K row shows with the key title.
        const Predicate p = Predicate::fromFormat(row.format, row.args);
        EXPECT_EQ(ids(fetch("Note", p)), row.expected);
        // The count request is built in a lambda that is invoked at once, so it shares the
        // predicate used by the fetch.
        EXPECT_EQ(context().countForFetchRequest([&] {
            FetchRequest r("Note");
            r.setPredicate(p);
            return r;
        }()),
                  row.expected.size());
        QList<ManagedObjectPtr> inMemory;
        for (const auto& o : m_records)
            if (p.evaluate(o))
                inMemory.append(o);
        EXPECT_EQ(ids(inMemory), row.expected);
        EXPECT_FALSE(p.predicateFormat().isEmpty());
    }
}

TEST_F(PredicateTest, RecordArgumentsAndCodeBuiltPredicates)
{
    const ManagedObjectPtr r3 = m_records[2];
    // A record works as an argument both as a shared pointer and as a raw pointer.
    EXPECT_EQ(ids(fetch("Note", Predicate::format("SELF == %@", r3))), QStringList{"r3"});
    EXPECT_EQ(ids(fetch("Note", Predicate::format("SELF == %@", r3.get()))), QStringList{"r3"});
    // SELF != r3 keeps the other nine notes.
    EXPECT_EQ(fetch("Note", Predicate::format("SELF != %@", r3)).size(), 9);
    EXPECT_EQ(ids(fetch("Note", Predicate::format("SELF IN %@", QList<ManagedObjectPtr>{m_records[0], r3}))),
              QStringList({"r1", "r3"}));
    EXPECT_EQ(ids(fetch("Note", Predicate::format("author == %@", m_bob))), QStringList{"r3"});
    // Only r3 has author bob, whose name begins with b, and SELF != r3 excludes it, so nothing
    // matches.
    EXPECT_EQ(ids(fetch("Note", Predicate::format("author.name BEGINSWITH[c] %@ AND SELF != %@", "b", r3))),
              QStringList{});

    // The case-insensitive prefix 'a' matches r3 and r4, and NOT rank == 10 removes r3.
    const Predicate built = Predicate::andPredicate(
        {Predicate::comparison("title", Predicate::Operator::BeginsWith, "a", Predicate::CaseInsensitive),
         Predicate::notPredicate(Predicate::comparison("rank", Predicate::Operator::Equal, 10))});
    EXPECT_EQ(ids(fetch("Note", built)), QStringList{"r4"});
    // OR with rank == 0 adds r6.
    EXPECT_EQ(ids(fetch("Note", Predicate::orPredicate({built, Predicate::format("rank == 0")}))),
              QStringList({"r4", "r6"}));
    // Blocks run in memory, combined with what runs in SQL.
    const Predicate block = Predicate::withBlock(
        [](const QVariant& o) { return KeyValueCoding::valueForKey(o, "title").toString().size() == 3; });
    // The titles of length three are a*b and a_b (r3, r4), both ranked above 5; r10, with no
    // title, gives an empty string of size 0.
    EXPECT_EQ(ids(fetch("Note", Predicate::andPredicate({block, Predicate::format("rank > 5")}))),
              QStringList({"r3", "r4"}));
    // Plain values and maps evaluate too.
    EXPECT_TRUE(
        Predicate::format("SELF MATCHES %@", "[a-z]+@[a-z]+\\.[a-z]{2,4}").evaluate(QVariant("me@x.org")));
    // MATCHES must match the whole string, so [a-z]+ fails on a text holding @ and a dot.
    EXPECT_FALSE(Predicate::format("SELF MATCHES %@", "[a-z]+").evaluate(QVariant("me@x.org")));
    // A QVariantMap answers key lookups, so name resolves to its entry.
    EXPECT_TRUE(Predicate::format("name == %@", "n").evaluate(QVariant(QVariantMap{{"name", "n"}})));
    // A default Predicate evaluates true, even for an invalid QVariant.
    EXPECT_TRUE(Predicate().evaluate(QVariant()));
}

// Texts whose case folding leaves ASCII, and a leading U+FEFF, which UTF-8 readers like to drop: a fetch
// (whose ASCII arguments go through NOCASE) and the evaluation of the records read back agree on them.
TEST_F(PredicateTest, SqlAndMemoryAgreeOnTextsThatFoldOrDecodeOddly)
{
    // The stored texts: kelvin and longS are single characters given by code point, mark is a word
    // after U+FEFF, and k6 is empty.
    const QString kelvin(QChar(0x212A));
    const QString longS(QChar(0x17F));
    const QString mark = QString(QChar(0xFEFF)) + QStringLiteral("mark");
    const QList<QPair<QString, QString>> stored{{"k1", kelvin}, {"k2", QStringLiteral("k")},
                                                {"k3", longS},  {"k4", QStringLiteral("S")},
                                                {"k5", mark},   {"k6", QStringLiteral("")}};
    for (const auto& [id, title] : stored)
        insert("Note", {{"identifier", id}, {"title", title}});
    ASSERT_TRUE(context().save());
    // reset() drops the context's objects, so the fetch below reads them back from the store and
    // the evaluations judge what the store returned.
    context().reset();
    const QList<ManagedObjectPtr> notes = fetch("Note", Predicate::format("identifier BEGINSWITH 'k'"));
    // All six identifiers begin with k; no SetUp note's does.
    ASSERT_EQ(notes.size(), 6);
    for (const ManagedObjectPtr& note : notes) {
        // k5 must keep its leading mark character after the round trip.
        if (note->stringValue("identifier") == QLatin1String("k5")) {
            EXPECT_EQ(note->stringValue("title"), mark) << "the stored text comes back whole";
        }
    }

    // ==[c] with 'k' or 'K' matches only k2, and kelvin matches only k1, so case folding alone
    // keeps them apart, while [cd] joins them. mark matches only itself: neither without its first
    // character nor in capitals. IN with a text argument tests containment in that text: 'S' and
    // '' both lie in 'Smart'.
    const struct
    {
        QString format;
        QVariantList args;
        QStringList expected;
    } rows[] = {
        {"title ==[c] %@", {"k"}, {"k2"}},
        {"title ==[c] %@", {"K"}, {"k2"}},
        {"title ==[c] %@", {kelvin}, {"k1"}},
        {"title ==[c] %@", {"s"}, {"k4"}},
        {"title ==[c] %@", {longS}, {"k3"}},
        {"title ==[cd] %@", {"k"}, {"k1", "k2"}}, // compatibility decomposition makes the sign a K
        {"title == %@", {mark}, {"k5"}},
        {"title == %@", {"mark"}, {}},
        {"title ==[c] %@", {"MARK"}, {}},
        {"title BEGINSWITH %@", {QString(QChar(0xFEFF))}, {"k5"}},
        // No text, not even "", lies in nil (SQL answers no row for nil).
        {"title IN %@", {QString()}, {}},
        {"title IN[c] %@", {QString()}, {}},
        {"title IN %@", {"Smart"}, {"k4", "k6"}},
    };
    // Each predicate is ANDed with the k prefix so the ten SetUp notes stay out of the fetch.
    for (const auto& row : rows) {
        SCOPED_TRACE((row.format + QLatin1Char(' ') + row.args.value(0).toString()).toStdString());
        const Predicate p = Predicate::fromFormat(row.format, row.args);
        QStringList fetched =
            ids(fetch("Note", Predicate::andPredicate({p, Predicate::format("identifier BEGINSWITH 'k'")})));
        QStringList inMemory;
        for (const ManagedObjectPtr& note : notes)
            if (p.evaluate(note))
                inMemory.append(note->stringValue("identifier"));
        // Both lists are sorted as text before comparison, matching the order of the expected
        // lists.
        std::sort(fetched.begin(), fetched.end());
        std::sort(inMemory.begin(), inMemory.end());
        EXPECT_EQ(fetched, row.expected);
        EXPECT_EQ(inMemory, row.expected);
    }
}

// A fetch of a parent entity may name a key of one entity below it (a collection's parent among
// documents and collections): the records of the others hold nothing there, in SQL as in memory, and
// the fetch does not fail on them.
TEST_F(PredicateTest, AKeyOfOneEntityBelowHoldsNothingForTheOthers)
{
    // Two folders: r1 and r3 go into Box, r2 into Bin.
    auto box = insert("Folder", {{"identifier", "f1"}, {"title", "Box"}});
    auto bin = insert("Folder", {{"identifier", "f2"}, {"title", "Bin"}});
    m_records[0]->setToOne("folder", box);
    m_records[2]->setToOne("folder", box);
    m_records[1]->setToOne("folder", bin);
    ASSERT_TRUE(context().save());
    // The tags from SetUp are fetched again by name; value(0) gives a null pointer if none is
    // found.
    const auto red = fetch("Tag", Predicate::format("name == 'red'")).value(0);
    const auto blue = fetch("Tag", Predicate::format("name == 'blue'")).value(0);
    const QList<ManagedObjectPtr> items = fetch("Item");
    // Ten notes and two folders.
    ASSERT_EQ(items.size(), 12);
    const auto sorted = [](QStringList names) {
        names.sort();
        return names;
    };
    const auto identifiers = [&sorted](const QList<ManagedObjectPtr>& records) {
        QStringList names;
        for (const auto& record : records)
            names.append(record->stringValue("identifier"));
        return sorted(names);
    };
    // The notes with no tags; r1, r2 and r5 hold at least one.
    const QStringList notesWithoutTags{"r3", "r4", "r6", "r7", "r8", "r9", "r10"};
    struct Row
    {
        QString format;
        QVariantList args;
        QStringList expected;
    };
    // folder == nil counts f1 and f2 along with the notes outside any folder, and NONE and ALL
    // over tags hold for the folders as they do for untagged notes, since there is nothing to
    // test.
    const QList<Row> rows{
        {"folder == %@", {QVariant::fromValue(box)}, {"r1", "r3"}},
        {"folder == nil", {}, {"r4", "r5", "r6", "r7", "r8", "r9", "r10", "f1", "f2"}},
        {"folder != %@",
         {QVariant::fromValue(box)},
         {"r2", "r4", "r5", "r6", "r7", "r8", "r9", "r10", "f1", "f2"}},
        {"ANY tags == %@", {QVariant::fromValue(red)}, {"r1", "r2"}},
        {"NONE tags == %@", {QVariant::fromValue(red)}, notesWithoutTags + QStringList{"r5", "f1", "f2"}},
        {"ALL tags == %@", {QVariant::fromValue(blue)}, notesWithoutTags + QStringList{"r5", "f1", "f2"}},
        {"folder == %@ OR ANY tags == %@",
         {QVariant::fromValue(bin), QVariant::fromValue(blue)},
         {"r2", "r5"}},
        {"author.name == 'alice'", {}, {"r1"}},
        {"ANY notes.title == 'plain'", {}, {"f1"}},
        {"info == nil", {}, {"r1", "r2", "r3", "r4", "r5", "r6", "r7", "r8", "r9", "r10"}},
        {"body == nil AND title BEGINSWITH 'B'", {}, {"f1", "f2"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.format.toStdString());
        const Predicate predicate = Predicate::fromFormat(row.format, row.args);
        FetchRequest request("Item");
        request.setPredicate(predicate);
        // Checked by fetch, by count and by evaluation over the saved items.
        EXPECT_EQ(identifiers(fetch("Item", predicate)), sorted(row.expected));
        EXPECT_EQ(context().countForFetchRequest(request), row.expected.size());
        QList<ManagedObjectPtr> inMemory;
        for (const auto& item : items)
            if (predicate.evaluate(item))
                inMemory.append(item);
        EXPECT_EQ(identifiers(inMemory), sorted(row.expected));
    }
    // Unsaved changes are judged in memory by the same rule.
    m_records[3]->setToOne("folder", box);
    box->setValueForKey("title", "Box renamed");
    // The fetch must now also return r4, and the renamed folder still matches as the same record.
    EXPECT_EQ(identifiers(fetch("Item", Predicate::format("folder == %@", box))), sorted({"r1", "r3", "r4"}));
}

TEST_F(PredicateTest, NestingBeyondTheLimitRaisesRatherThanOverflowingTheStack)
{
    // Nesting up to the limit must parse; anything past it must raise.
    const int limit = PredicateParser::kMaximumNesting;
    // As deep as the parser goes, and deeper than SQLite parses: such a fetch runs in memory.
    QString nestedAnd = QStringLiteral("rank == 1");
    // limit - 1 wrappings give limit levels around rank == 1, and each level adds rank < 5, which
    // r1 (rank 1) meets.
    for (int i = 1; i < limit; ++i)
        nestedAnd = QStringLiteral("(rank < 5 AND %1)").arg(nestedAnd);
    // The two NOT rows both select r1 only if limit is even: an even count of NOTs leaves rank ==
    // 1, and limit - 1, odd, NOTs turn rank != 1 into rank == 1.
    const QStringList deepest{
        QString(limit, u'(') + QStringLiteral("rank == 1") + QString(limit, u')'),
        QStringLiteral("NOT ").repeated(limit) + QStringLiteral("rank == 1"),
        QStringLiteral("NOT ").repeated(limit - 1) + QStringLiteral("rank != 1"),
        nestedAnd,
    };
    for (const QString& format : deepest) {
        SCOPED_TRACE(format.left(40).toStdString());
        EXPECT_EQ(ids(fetch("Note", Predicate::fromFormat(format))), QStringList{"r1"});
    }
    // Far past the limit: 4000 parentheses, 10000 NOTs, one ! more than the limit, and 5000 nested
    // braces of a list literal.
    const QStringList tooDeep{
        QString(4000, u'(') + QStringLiteral("rank == 1") + QString(4000, u')'),
        QStringLiteral("NOT ").repeated(10000) + QStringLiteral("rank == 1"),
        QStringLiteral("!").repeated(limit + 1) + QStringLiteral("rank == 1"),
        QStringLiteral("rank IN ") + QString(5000, u'{') + QString(5000, u'}'),
    };
    for (const QString& format : tooDeep) {
        SCOPED_TRACE(format.left(20).toStdString());
        // Only an Exception named invalid argument passes; returning normally is reported as a
        // failure, and any other exception type escapes this catch.
        try {
            Predicate::fromFormat(format);
            ADD_FAILURE() << "parsed";
        } catch (const Exception& e) {
            EXPECT_EQ(e.name(), Exception::kInvalidArgumentException);
        }
    }
}

TEST_F(PredicateTest, LongFlatChainsFetchWhatMemoryFinds)
{
    // Longer than SQLite's deepest expression tree, at the top, inside NOT and inside another chain.
    auto chain = [](const QString& term, const char* op, int count) {
        // count copies of term joined by op, with no parentheses, so the chain is flat.
        return QStringList(count, term).join(QLatin1String(op));
    };
    struct Row
    {
        QString format;
        QStringList expected;
    };
    // rank < 5 holds for r1 (1), r5 (3) and r6 (0); NOT of rank > 1 keeps ranks 0 and 1; the 2000
    // BEGINSWITH 'a' terms hold for r3 and r4, and the OR adds r6.
    const QList<Row> rows = {
        {chain(QStringLiteral("rank < 5"), " AND ", 1200), {"r1", "r5", "r6"}},
        {chain(QStringLiteral("rank == 1"), " OR ", 1200), {"r1"}},
        {QStringLiteral("NOT (%1)").arg(chain(QStringLiteral("rank > 1"), " OR ", 1200)), {"r1", "r6"}},
        {QStringLiteral("rank < 5 AND (%1)").arg(chain(QStringLiteral("title == 'plain'"), " OR ", 1200)),
         {"r1"}},
        {QStringLiteral("(%1) OR rank == 0")
             .arg(chain(QStringLiteral("title BEGINSWITH 'a'"), " AND ", 2000)),
         {"r3", "r4", "r6"}},
    };
    // Read once; each chain is evaluated over these notes and also fetched, and both must give the
    // expected list.
    const QList<ManagedObjectPtr> notes = fetch("Note");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.format.left(40).toStdString());
        const Predicate predicate = Predicate::fromFormat(row.format);
        QList<ManagedObjectPtr> inMemory;
        for (const ManagedObjectPtr& note : notes)
            if (predicate.evaluate(note))
                inMemory.append(note);
        EXPECT_EQ(ids(fetch("Note", predicate)), row.expected);
        EXPECT_EQ(ids(inMemory), row.expected);
    }
}

TEST_F(PredicateTest, MalformedFormatsRaise)
{
    // Incomplete comparisons, an unclosed parenthesis and quote, a %@ with no argument, an unknown
    // operator and option, a constant after ANY, and a missing left side.
    const QStringList bad{"title ==",         "title == %@",     "(title == 'a'",
                          "title == 'open",   "title BETWEEN 1", "ANY 'x' == 1",
                          "title == 'a' AND", "title ==[z] 'a'", "== 'a'"};
    for (const QString& format : bad) {
        SCOPED_TRACE(format.toStdString());
        // Each format must raise the invalid argument exception rather than parse or fail some
        // other way.
        try {
            Predicate::fromFormat(format);
            ADD_FAILURE() << "parsed";
        } catch (const Exception& e) {
            EXPECT_EQ(e.name(), Exception::kInvalidArgumentException);
        }
    }
}

} // namespace tavrel::test

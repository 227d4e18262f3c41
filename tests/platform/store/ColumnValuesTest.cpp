#include "platform/store/ColumnValues.h"

#include "StoreTestModel.h"

#include <QDateTime>
#include <QDebug>
#include <QTimeZone>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

namespace tavrel {
namespace {

// The entities links point at: Note and Folder share their keys' space (one hierarchy), the others not.
struct Entities
{
    std::shared_ptr<ManagedObjectModel> model = test::makeTestModel();
    const EntityDescription* note = model->entity(QStringLiteral("Note"));
    const EntityDescription* folder = model->entity(QStringLiteral("Folder"));
    const EntityDescription* person = model->entity(QStringLiteral("Person"));
    const EntityDescription* tag = model->entity(QStringLiteral("Tag"));
};

const Entities& entities()
{
    static const Entities shared;
    return shared;
}

QVariant link(const EntityDescription* entity, qint64 key, bool temporary = false)
{
    return QVariant::fromValue(ManagedObjectID(entity, key, temporary));
}

QVariant utc(qint64 msecs)
{
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
}

const QVariant nil;

std::string describe(const QVariant& value)
{
    if (value.typeId() == qMetaTypeId<ManagedObjectID>()) {
        const ManagedObjectID id = value.value<ManagedObjectID>();
        return "ManagedObjectID(" + (id.isNull() ? std::string("null") : id.toString().toStdString()) + ")";
    }
    QString text;
    QDebug(&text) << value;
    if (value.typeId() == QMetaType::QString && value.toString().isNull())
        text += QStringLiteral(" (null)");
    return text.toStdString();
}

// The same value of the same type: ids of the same entity with the same flag, dates by their instant,
// texts empty or null alike.
::testing::AssertionResult same(const QVariant& actual, const QVariant& expected)
{
    bool equal = actual.isValid() == expected.isValid() && actual.typeId() == expected.typeId();
    if (equal && expected.typeId() == qMetaTypeId<ManagedObjectID>()) {
        const ManagedObjectID a = actual.value<ManagedObjectID>();
        const ManagedObjectID e = expected.value<ManagedObjectID>();
        equal = a.entity() == e.entity() && a.primaryKey() == e.primaryKey() &&
                a.isTemporaryID() == e.isTemporaryID();
    } else if (equal && expected.typeId() == QMetaType::QDateTime) {
        const QDateTime a = actual.toDateTime();
        const QDateTime e = expected.toDateTime();
        equal =
            a.isValid() == e.isValid() && (!e.isValid() || a.toMSecsSinceEpoch() == e.toMSecsSinceEpoch());
    } else if (equal && expected.typeId() == QMetaType::QString) {
        equal = actual.toString() == expected.toString() &&
                actual.toString().isNull() == expected.toString().isNull();
    } else if (equal) {
        equal = actual == expected;
    }
    if (equal)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << describe(actual) << ", expected " << describe(expected);
}

// Every answer the values give for one cell, against the value that went in.
::testing::AssertionResult answers(const ColumnValues& values, qsizetype row, int column,
                                   const QVariant& expected)
{
    const auto failed = [&](const char* what, const std::string& detail) {
        return ::testing::AssertionFailure()
               << "row " << row << ", column " << column << ": " << what << ": " << detail;
    };
    if (auto value = same(values.value(row, column), expected); !value)
        return failed("value", value.message());
    if (values.isNull(row, column) != !expected.isValid())
        return failed("isNull", describe(expected));

    const int type = expected.typeId();
    const QDateTime date = type == QMetaType::QDateTime ? expected.toDateTime() : QDateTime();
    qint64 integer = 0;
    if (type == QMetaType::Bool || type == QMetaType::Int || type == QMetaType::LongLong)
        integer = expected.toLongLong();
    else if (date.isValid())
        integer = date.toMSecsSinceEpoch();
    else if (type == qMetaTypeId<ManagedObjectID>())
        integer = expected.value<ManagedObjectID>().primaryKey(); // a link answers its key
    if (values.integer(row, column) != integer)
        return failed("integer", std::to_string(values.integer(row, column)) + " for " + describe(expected));

    const QString text = type == QMetaType::QString ? expected.toString() : QString();
    const QString readText = values.text(row, column);
    if (readText != text || readText.isNull() != text.isNull())
        return failed("text", describe(readText) + " for " + describe(expected));
    const QStringView view = values.textView(row, column);
    if (view != text || view.isNull() != text.isNull())
        return failed("textView", describe(view.toString()) + " for " + describe(expected));

    const ManagedObjectID id =
        type == qMetaTypeId<ManagedObjectID>() ? expected.value<ManagedObjectID>() : ManagedObjectID();
    if (auto linked = same(QVariant::fromValue(values.link(row, column)), QVariant::fromValue(id)); !linked)
        return failed("link", linked.message());

    qint64 instant = -12345;
    const bool hasInstant = values.instant(row, column, &instant);
    if (hasInstant != date.isValid() || (hasInstant && instant != date.toMSecsSinceEpoch()))
        return failed("instant", std::to_string(hasInstant) + " " + std::to_string(instant) + " for " +
                                     describe(expected));
    return ::testing::AssertionSuccess();
}

// Checks every cell against a table of rows; reports the first wrong cell of each column only.
void expectValues(const ColumnValues& values, const QList<QVariantList>& expected)
{
    ASSERT_EQ(values.rowCount(), expected.size());
    for (int column = 0; column < values.columnCount(); ++column) {
        for (qsizetype row = 0; row < expected.size(); ++row) {
            const auto result = answers(values, row, column, expected.at(row).at(column));
            if (!result) {
                ADD_FAILURE() << result.message();
                break;
            }
        }
    }
    for (qsizetype row = 0; row < expected.size(); ++row) {
        const QVariantList read = values.row(row);
        ASSERT_EQ(read.size(), values.columnCount());
        for (int column = 0; column < read.size(); ++column)
            ASSERT_TRUE(same(read.at(column), expected.at(row).at(column)))
                << "row() " << row << ", " << column;
    }
}

// The appender the store would use for the value's kind; an int has none of its own.
void appendTyped(ColumnValues& values, int column, const QVariant& value)
{
    const int type = value.typeId();
    if (!value.isValid())
        values.appendNull(column);
    else if (type == QMetaType::Bool)
        values.appendBool(column, value.toBool());
    else if (type == QMetaType::LongLong)
        values.appendInteger(column, value.toLongLong());
    else if (type == QMetaType::QDateTime && value.toDateTime().isValid())
        values.appendDate(column, value.toDateTime().toMSecsSinceEpoch());
    else if (type == QMetaType::QString)
        values.appendText(column, value.toString());
    else if (type == qMetaTypeId<ManagedObjectID>())
        values.appendLink(column, value.value<ManagedObjectID>());
    else
        values.append(column, value);
}

enum class Route { Variants, Typed, Alternating };

void appendBy(Route route, ColumnValues& values, int column, qsizetype row, const QVariant& value)
{
    if (route == Route::Variants || (route == Route::Alternating && row % 2 == 0))
        values.append(column, value);
    else
        appendTyped(values, column, value);
}

const char* nameOf(Route route)
{
    return route == Route::Variants ? "append(QVariant)" : route == Route::Typed ? "typed" : "alternating";
}

// One column filled with the values given, in order.
ColumnValues oneColumn(const QVariantList& column, Route route)
{
    ColumnValues values(1);
    for (qsizetype row = 0; row < column.size(); ++row)
        appendBy(route, values, 0, row, column.at(row));
    return values;
}

QList<QVariantList> asRows(const QVariantList& column)
{
    QList<QVariantList> rows;
    for (const QVariant& value : column)
        rows.append(QVariantList{value});
    return rows;
}

// Rows whose columns take each form: nil only, integers, dates, links, flags, repeated texts, distinct
// texts (packed past 4096 rows), and values of mixed kinds; nil and empty texts here and there.
QList<QVariantList> everyForm(qsizetype count)
{
    const Entities& e = entities();
    QList<QVariantList> rows;
    for (qsizetype r = 0; r < count; ++r) {
        QVariantList row;
        row.append(nil);
        row.append(r % 7 == 3 ? nil : QVariant(qlonglong(r) * 1'000'000'007LL - 3'000'000'000'000LL));
        row.append(r % 5 == 1 ? nil : utc(r == 2 ? -86'400'000 : 1'700'000'000'000 + r * 61'001));
        const EntityDescription* linked = r % 3 == 0 ? e.note : r % 3 == 1 ? e.folder : e.person;
        row.append(r % 11 == 0 ? nil : link(linked, r + 1, r % 4 == 0));
        row.append(r % 6 == 5 ? nil : QVariant(r % 2 == 0));
        row.append(r % 13 == 0  ? nil
                   : r % 9 == 0 ? QVariant(QStringLiteral(""))
                                : QVariant(QStringLiteral("owner%1@example.com").arg(r % 4)));
        const QString title = QStringLiteral("title %1").arg(r) +
                              (r % 5 == 0 ? QStringLiteral(" \u00e9\U0001D11E") : QString());
        row.append(r % 17 == 0 ? nil : r % 19 == 0 ? QVariant(QStringLiteral("")) : QVariant(title));
        switch (r % 6) {
        case 0:
            row.append(nil);
            break;
        case 1:
            row.append(int(r));
            break;
        case 2:
            row.append(QStringLiteral("v%1").arg(r));
            break;
        case 3:
            row.append(utc(1'600'000'000'000 + r));
            break;
        case 4:
            row.append(link(e.tag, r, r % 8 == 4));
            break;
        default:
            row.append(r + 0.5);
            break;
        }
        rows.append(row);
    }
    return rows;
}

ColumnValues fill(const QList<QVariantList>& rows, Route route = Route::Alternating)
{
    ColumnValues values(rows.isEmpty() ? 0 : int(rows.first().size()));
    for (qsizetype r = 0; r < rows.size(); ++r)
        for (int column = 0; column < rows.at(r).size(); ++column)
            appendBy(route, values, column, r, rows.at(r).at(column));
    return values;
}

// Each kind comes back as it went in, of its own type, by either appender, with nil before, between
// and after the values.
TEST(ColumnValues, GiveEveryKindBackAsItCameThroughEitherAppender)
{
    const Entities& e = entities();
    const QDateTime withOffset(QDate(2026, 3, 29), QTime(1, 30, 15, 250), QTimeZone(3600));
    const struct
    {
        const char* kind;
        QVariantList values;
    } cases[] = {
        {"bool", {nil, true, false, nil, true, nil}},
        {"int", {nil, 0, -7, std::numeric_limits<int>::max(), nil, std::numeric_limits<int>::min(), nil}},
        {"qlonglong",
         {nil, qlonglong(0), qlonglong(-1), std::numeric_limits<qlonglong>::min(),
          std::numeric_limits<qlonglong>::max(), nil}},
        {"QDateTime",
         {nil, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 678), Qt::UTC), withOffset, utc(0), utc(-1), nil,
          utc(253'402'300'799'999)}},
        {"QString",
         {nil, QStringLiteral(""), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a"), nil,
          QStringLiteral("\u00e9\U0001D11E"), QStringLiteral("")}},
        {"links",
         {nil, link(e.note, 1), link(e.folder, 2), link(e.note, 3, true), link(e.person, 1),
          link(e.tag, 1, true), nil, link(e.note, 1), link(e.note, 1, true)}},
        {"nil only", {nil, nil, nil}},
    };
    for (const auto& c : cases) {
        for (const Route route : {Route::Variants, Route::Typed, Route::Alternating}) {
            SCOPED_TRACE(std::string(c.kind) + " by " + nameOf(route));
            // The kind in the middle of other columns, as a fetch fills them.
            ColumnValues values(3);
            QList<QVariantList> expected;
            for (qsizetype row = 0; row < c.values.size(); ++row) {
                const QVariantList cells{qlonglong(row), c.values.at(row), QStringLiteral("r%1").arg(row)};
                for (int column = 0; column < 3; ++column)
                    appendBy(route, values, column, row, cells.at(column));
                expected.append(cells);
            }
            expectValues(values, expected);
        }
    }
}

// A link column keeps every id when more entities than its compact form holds show up.
TEST(ColumnValues, KeepLinksOfManyEntities)
{
    auto model = std::make_shared<ManagedObjectModel>();
    for (int i = 0; i < 140; ++i)
        model->addEntity(QStringLiteral("E%1").arg(i));
    model->finalize();
    QVariantList column{nil};
    for (int i = 0; i < 140; ++i) {
        column.append(link(model->entity(QStringLiteral("E%1").arg(i)), 1000 + i, i % 3 == 0));
        if (i % 10 == 0)
            column.append(nil);
    }
    for (const Route route : {Route::Variants, Route::Typed}) {
        SCOPED_TRACE(nameOf(route));
        expectValues(oneColumn(column, route), asRows(column));
    }
}

// An invalid date is a value, wherever it arrives: it answers as a date variant, and not as nil.
TEST(ColumnValues, KeepAnInvalidDateAsADateNotNil)
{
    const QVariant invalid = QDateTime();
    const QVariantList cases[] = {
        {invalid},
        {nil, invalid, nil},
        {utc(5), nil, invalid, utc(-5), invalid},
        {QStringLiteral("a"), invalid, QStringLiteral("a")},
    };
    for (const QVariantList& column : cases) {
        for (const Route route : {Route::Variants, Route::Typed}) {
            SCOPED_TRACE(::testing::Message() << nameOf(route) << " " << column.size() << " values");
            expectValues(oneColumn(column, route), asRows(column));
        }
    }
}

// A value that does not fit the column's form turns the column into variants: every value before it
// (nil too) and after it answers as it came.
TEST(ColumnValues, KeepEveryValueWhenAnotherKindArrivesLater)
{
    const Entities& e = entities();
    const struct
    {
        const char* name;
        QVariantList values;
    } cases[] = {
        {"integers, then a text",
         {nil, qlonglong(5), nil, qlonglong(-3), QStringLiteral("x"), nil, qlonglong(7)}},
        {"texts, then an integer",
         {QStringLiteral("a"), nil, QStringLiteral("b"), QStringLiteral("a"), qlonglong(4),
          QStringLiteral("")}},
        {"dates, then a flag", {utc(1000), nil, utc(-1000), true, utc(1000), false}},
        {"links, then an integer",
         {link(e.note, 1), nil, link(e.folder, 2, true), qlonglong(9), link(e.person, 3)}},
        {"integers, then a link", {qlonglong(1), nil, link(e.note, 1), qlonglong(1)}},
        {"texts, then a link", {QStringLiteral("t"), link(e.tag, 4, true), QStringLiteral("t")}},
        {"flags, then an int", {true, false, nil, 1, true}},
        {"ints, then a qlonglong", {3, nil, qlonglong(3), -1}},
        {"qlonglongs, then an int", {qlonglong(3), nil, 3}},
        {"integers, then a double", {qlonglong(1), 2.5, nil, qlonglong(3)}},
        {"a byte array first", {QByteArray("x"), QStringLiteral("text"), nil, qlonglong(2)}},
        {"nil, then a date without time", {nil, nil, QDate(2026, 1, 1), nil, QStringLiteral("d")}},
        {"flags, then a text list", {false, QStringList{QStringLiteral("a")}, true}},
    };
    for (const auto& c : cases) {
        for (const Route route : {Route::Variants, Route::Typed, Route::Alternating}) {
            SCOPED_TRACE(std::string(c.name) + " by " + nameOf(route));
            expectValues(oneColumn(c.values, route), asRows(c.values));
        }
    }
}

// Each form answers every accessor for its own kind and nothing for the others; outside its rows and
// columns nothing at all.
TEST(ColumnValues, AnswerEveryAccessorForEachForm)
{
    const QList<QVariantList> rows = everyForm(4300);
    for (const Route route : {Route::Variants, Route::Typed, Route::Alternating}) {
        SCOPED_TRACE(nameOf(route));
        const ColumnValues values = fill(rows, route);
        ASSERT_EQ(values.columnCount(), 8);
        expectValues(values, rows);

        const qsizetype outsideRows[] = {-1, values.rowCount(), values.rowCount() + 64,
                                         std::numeric_limits<qsizetype>::max()};
        const int outsideColumns[] = {-1, values.columnCount(), std::numeric_limits<int>::max()};
        for (int column = 0; column < values.columnCount(); ++column)
            for (const qsizetype row : outsideRows)
                EXPECT_TRUE(answers(values, row, column, nil));
        for (const int column : outsideColumns)
            for (const qsizetype row : {qsizetype(0), qsizetype(1), values.rowCount() - 1})
                EXPECT_TRUE(answers(values, row, column, nil));
        const QVariantList outside = values.row(values.rowCount());
        EXPECT_EQ(outside.size(), values.columnCount());
        for (const QVariant& value : outside)
            EXPECT_FALSE(value.isValid());
    }
}

// Distinct texts are packed once 4096 rows show most are different: every text, empty text and nil
// before and after the switch stays, and the column takes less room than one string per text.
TEST(ColumnValues, PackingDistinctTextsKeepsEveryTextAndNil)
{
    QVariantList titles;
    QVariantList owners;
    for (int r = 0; r < 6000; ++r) {
        QVariant title = QStringLiteral("document number %1").arg(r, 5, 10, QLatin1Char('0'));
        if (r % 97 == 0)
            title = nil;
        else if (r % 101 == 0)
            title = QStringLiteral("");
        else if (r % 10 == 0)
            title = QStringLiteral("Untitled");
        else if (r % 7 == 0)
            title = title.toString() + QStringLiteral(" \u00fc\U0001F600");
        titles.append(title);
        owners.append(r % 89 == 0 ? nil : QVariant(QStringLiteral("owner%1@example.com").arg(r % 3)));
    }
    ColumnValues values(2);
    QList<QVariantList> expected;
    for (int r = 0; r < titles.size(); ++r) {
        appendBy(Route::Alternating, values, 0, r, titles.at(r));
        appendBy(Route::Alternating, values, 1, r, owners.at(r));
        expected.append(QVariantList{titles.at(r), owners.at(r)});
        // Around the switch, the values already there stay right.
        if (r >= 4094 && r <= 4098)
            expectValues(values, expected);
    }
    expectValues(values, expected);

    // Short distinct texts: one string kept per text would take more than 40 bytes a row, packed
    // they take their characters and where each ends.
    ColumnValues shortTexts(1);
    for (int r = 0; r < 6000; ++r)
        shortTexts.appendText(0, QString::number(r, 36));
    EXPECT_LT(shortTexts.memoryUsed(), 6000 * 40) << "the distinct texts were not packed";

    // A value of another kind after packing keeps them all too.
    values.appendInteger(0, 42);
    values.appendText(1, QStringLiteral("last"));
    expected.append(QVariantList{qlonglong(42), QStringLiteral("last")});
    values.appendText(0, QStringLiteral("after"));
    values.appendNull(1);
    expected.append(QVariantList{QStringLiteral("after"), nil});
    expectValues(values, expected);
}

// The rows at the positions given, in their order and with repeats, keep every form's values, and the
// values taken take further values like any others.
TEST(ColumnValues, RowsAtPositionsKeepTheValuesOfEveryForm)
{
    const QList<QVariantList> rows = everyForm(4300);
    const ColumnValues values = fill(rows);
    const qsizetype last = rows.size() - 1;
    const struct
    {
        const char* name;
        std::vector<qsizetype> positions;
    } cases[] = {
        {"none", {}},
        {"one", {7}},
        {"any order with repeats", {last, 0, 4199, 5, 5, 0, 1000, 4098, 63, 64, 65, last}},
        {"only empty texts", {19, 38, 19}},
        {"nil texts and links", {0, 17 * 11 * 13}},
        {"every row backwards", {}},
        {"every row", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<qsizetype> positions = c.positions;
        if (std::string(c.name) == "every row backwards")
            for (qsizetype r = last; r >= 0; --r)
                positions.push_back(r);
        if (std::string(c.name) == "every row")
            for (qsizetype r = 0; r <= last; ++r)
                positions.push_back(r);
        ColumnValues taken = values.rows(positions);
        ASSERT_EQ(taken.columnCount(), values.columnCount());
        QList<QVariantList> expected;
        for (const qsizetype position : positions)
            expected.append(rows.at(position));
        expectValues(taken, expected);
        if (std::string(c.name) == "every row") {
            EXPECT_TRUE(taken == values);
        }

        // One more row of each column's kind, and one of nil.
        const QList<QVariantList> more = {rows.at(4), rows.at(19), rows.at(0)};
        for (const QVariantList& row : more) {
            for (int column = 0; column < row.size(); ++column)
                appendTyped(taken, column, row.at(column));
            expected.append(row);
        }
        expectValues(taken, expected);
    }
}

// A row counts once every column holds its value; without columns there are no rows.
TEST(ColumnValues, CountOnlyCompleteRows)
{
    for (const ColumnValues& none : {ColumnValues(), ColumnValues(0), ColumnValues(-2)}) {
        EXPECT_EQ(none.columnCount(), 0);
        EXPECT_EQ(none.rowCount(), 0);
        EXPECT_TRUE(none.isEmpty());
        EXPECT_TRUE(none.rows({}).isEmpty());
    }

    ColumnValues values(3);
    values.reserve(100);
    EXPECT_EQ(values.rowCount(), 0);
    const QVariantList row{nil, QStringLiteral("t"), qlonglong(2)};
    for (int r = 0; r < 3; ++r) {
        for (int column = 0; column < 3; ++column) {
            EXPECT_EQ(values.rowCount(), r) << "before column " << column;
            values.append(column, row.at(column));
        }
        EXPECT_EQ(values.rowCount(), r + 1);
        EXPECT_FALSE(values.isEmpty());
    }
    // The rows taken from complete rows are all complete.
    EXPECT_EQ(values.rows({2, 0}).rowCount(), 2);

    ColumnValues single(1);
    single.appendNull(0);
    EXPECT_EQ(single.rowCount(), 1);
    EXPECT_TRUE(single.isNull(0, 0));
}

// Two sets of values are equal when every value is, whatever form holds them.
TEST(ColumnValues, CompareByValueAcrossForms)
{
    const QList<QVariantList> rows = everyForm(4200);
    const ColumnValues byVariants = fill(rows, Route::Variants);
    const ColumnValues typed = fill(rows, Route::Typed);
    EXPECT_TRUE(byVariants == typed);

    // The same texts packed or interned, and as variants (a column turned by one more value, taken
    // without it).
    for (const int distinct : {6000, 3}) {
        SCOPED_TRACE(::testing::Message() << distinct << " distinct texts");
        ColumnValues compact(1);
        ColumnValues variants(1);
        std::vector<qsizetype> positions;
        for (int r = 0; r < 6000; ++r) {
            const QVariant text = r % 50 == 7 ? nil : QVariant(QString::number(r % distinct));
            compact.append(0, text);
            variants.append(0, text);
            positions.push_back(r);
        }
        variants.appendInteger(0, 1);
        EXPECT_TRUE(compact == variants.rows(positions));
        compact.appendText(0, QStringLiteral("other"));
        EXPECT_TRUE(compact != variants);
    }

    std::vector<qsizetype> positions;
    for (qsizetype r = 0; r < qsizetype(rows.size()); ++r)
        positions.push_back(r);
    std::swap(positions[10], positions[11]);
    EXPECT_TRUE(byVariants != byVariants.rows(positions));
    positions.pop_back();
    EXPECT_TRUE(byVariants != byVariants.rows(positions));
    EXPECT_TRUE(ColumnValues(2) != ColumnValues(3));
}

} // namespace
} // namespace tavrel

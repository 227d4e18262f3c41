#pragma once

#include "platform/store/ManagedObjectID.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <vector>

namespace tavrel {

// The values of a fetch's columns for each of its rows (ManagedObjectContext::executeFetchRequestForValues),
// kept column by column in the smallest form that gives every value back as it came: numbers, flags,
// dates and links as one 8-byte integer each, texts that repeat (an owner's address) once with a 4-byte
// index per row, texts that do not (titles) packed one after another. A list of a million rows keeps a
// few of them for ordering, grouping and searching: a list of variants per row took ten times the room.
class ColumnValues
{
public:
    ColumnValues() = default;
    explicit ColumnValues(int columns);

    int columnCount() const { return int(m_columns.size()); }
    // The rows whose every column holds a value.
    qsizetype rowCount() const { return m_rows; }
    bool isEmpty() const { return m_rows == 0; }
    void reserve(qsizetype rows);

    // Adds the next value of a column; a row is counted once its last column has one. An invalid
    // variant, and a null link, is nil.
    void append(int column, const QVariant& value);
    // The same for the forms the store reads, without a variant in between.
    void appendNull(int column);
    void appendInteger(int column, qint64 value);
    void appendBool(int column, bool value);
    void appendDate(int column, qint64 msecsSinceEpoch);
    void appendLink(int column, const ManagedObjectID& id);
    void appendText(int column, const QString& text);

    // A value as it was added (nil as an invalid variant; a date in UTC).
    QVariant value(qsizetype row, int column) const;
    QVariantList row(qsizetype row) const;
    bool isNull(qsizetype row, int column) const;
    // A number, flag or count; a date's milliseconds since the epoch; a link's key; 0 for nil or any
    // other value.
    qint64 integer(qsizetype row, int column) const;
    // Whether the value is a valid date, and its milliseconds since the epoch.
    bool instant(qsizetype row, int column, qint64* msecsSinceEpoch) const;
    // A text, null for nil or any other value.
    QString text(qsizetype row, int column) const;
    // The same without a copy, valid while the values are neither changed nor gone.
    QStringView textView(qsizetype row, int column) const;
    // A link, null for nil or any other value.
    ManagedObjectID link(qsizetype row, int column) const;

    // The rows at the positions given, in their order.
    ColumnValues rows(const std::vector<qsizetype>& positions) const;

    // Bytes held.
    qsizetype memoryUsed() const;

    bool operator==(const ColumnValues& other) const;
    bool operator!=(const ColumnValues& other) const { return !(*this == other); }

private:
    struct Column
    {
        // Undecided until the first value that is not nil; a value that does not fit the form taken
        // turns the column into variants.
        enum class Form { Undecided, Integer, Text, Packed, Variant };
        Form form = Form::Undecided;
        // Of Integer: what the integers are (QMetaType ids; ManagedObjectID for links).
        int type = QMetaType::UnknownType;
        std::vector<qint64> integers;
        // One bit per row of Integer and Undecided columns: nil.
        std::vector<quint64> nulls;
        // Of links: the entities, and each row's entity index (low 7 bits) and temporary flag (high bit).
        QList<const EntityDescription*> entities;
        std::vector<quint8> linkTags;
        // Of Text: the texts, each once, and each row's (-1: nil).
        QList<QString> texts;
        QHash<QString, qint32> textIndex;
        std::vector<qint32> textOf;
        // Of Packed: each row's text in UTF-16 one after another, and where each row's ends; nil rows
        // are marked in `nulls`.
        std::vector<char16_t> packed;
        std::vector<quint32> ends;
        QList<QVariant> variants;
        qsizetype size = 0;

        bool isNullAt(qsizetype row) const { return (nulls[row / 64] >> (row % 64)) & 1; }
        // Of Packed: where the row's text starts.
        quint32 packedStart(qsizetype row) const { return row == 0 ? 0 : ends[size_t(row - 1)]; }
        void pushNullBit(bool null);
    };

    // The column, when it holds the row; nullptr otherwise.
    const Column* columnAt(qsizetype row, int column) const;
    void appendIntegerOfType(int column, qint64 value, int type);
    void columnGrew(int column);
    static void toVariants(Column& c);
    static void toPacked(Column& c);
    static QVariant integerValue(const Column& c, qsizetype row);
    static QString packedText(const Column& c, qsizetype row);
    static void appendFrom(Column& to, const Column& from, qsizetype row);

    std::vector<Column> m_columns;
    qsizetype m_rows = 0;
};

} // namespace tavrel

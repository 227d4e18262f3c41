/*
 * Stores a table column by column, with each column picking a compact form from the values it
 * receives. A column keeps only null bits until its first value arrives. Booleans, ints, long
 * longs, dates and links then go into 64-bit integers with a null bitmap. Texts go into a table of
 * distinct strings with a per-row index, or into one UTF-16 buffer with end offsets once most of
 * them differ. Any mix of kinds falls back to a QVariant list. The row count follows the last
 * column, so callers fill each row from left to right; the readers decode whichever form a column
 * holds, and rows() copies a subset in the same forms.
 */
#include "platform/store/ColumnValues.h"

#include <QDateTime>

namespace tavrel {

namespace {
// Texts are kept once each until so many rows show that most are different.
constexpr qsizetype kRowsBeforePacking = 4096;
// A link tag keeps the entity's index in its low seven bits, so one column can name at most 127
// entities before it falls back to variants; the high bit, kTemporaryLink, marks a temporary ID.
constexpr int kMaximumLinkEntities = 0x7f;
constexpr quint8 kTemporaryLink = 0x80;
} // namespace

// A negative count gives a table with no columns, whose row count stays zero because columnGrew is
// never reached.
ColumnValues::ColumnValues(int columns) : m_columns(size_t(std::max(columns, 0))) {}

void ColumnValues::reserve(qsizetype rows)
{
    // Only the null bitmaps are sized ahead, one word per 64 rows, since a column's other storage
    // depends on a form that is not known yet.
    for (Column& c : m_columns)
        c.nulls.reserve(size_t(rows / 64 + 1));
}

void ColumnValues::Column::pushNullBit(bool null)
{
    // The current size is the new row's index, so this must run before columnGrew: at size 64 a
    // second word is added, and at size 70 bit 6 of that word is set.
    if (size % 64 == 0)
        nulls.push_back(0);
    if (null)
        nulls.back() |= quint64(1) << (size % 64);
}

void ColumnValues::columnGrew(int column)
{
    Column& c = m_columns[size_t(column)];
    ++c.size;
    // With three columns, a row counts only once its third value is appended, so values must go in
    // column order.
    if (column + 1 == columnCount())
        m_rows = c.size;
}

void ColumnValues::appendNull(int column)
{
    Column& c = m_columns[size_t(column)];
    // Each form marks nil its own way: a set bit for Undecided, Integer and Packed, index -1 for
    // Text, and an invalid QVariant for Variant. Integer also stores a zero, plus a zero tag for
    // links, so that every vector keeps one entry per row.
    switch (c.form) {
    case Column::Form::Undecided:
        c.pushNullBit(true);
        break;
    case Column::Form::Integer:
        c.pushNullBit(true);
        c.integers.push_back(0);
        if (c.type == qMetaTypeId<ManagedObjectID>())
            c.linkTags.push_back(0);
        break;
    case Column::Form::Text:
        c.textOf.push_back(-1);
        break;
    case Column::Form::Packed:
        c.pushNullBit(true);
        c.ends.push_back(quint32(c.packed.size()));
        break;
    case Column::Form::Variant:
        c.variants.append(QVariant());
        break;
    }
    columnGrew(column);
}

void ColumnValues::appendIntegerOfType(int column, qint64 value, int type)
{
    Column& c = m_columns[size_t(column)];
    if (c.form == Column::Form::Undecided) {
        // The rows before were nil.
        c.form = Column::Form::Integer;
        // The first non-nil value fixes the column's type; the earlier rows keep their set null
        // bits and get zero placeholders.
        c.type = type;
        c.integers.assign(size_t(c.size), 0);
        if (type == qMetaTypeId<ManagedObjectID>())
            c.linkTags.assign(size_t(c.size), 0);
    } else if (c.form != Column::Form::Integer || c.type != type) {
        // A different integer type (say Int after LongLong) or a non-integer form cannot share the
        // vector, so the whole column becomes variants.
        toVariants(c);
    }
    if (c.form == Column::Form::Variant) {
        // A link arrives here as a bare key; appendLink then replaces that entry with the full ID.
        switch (type) {
        case QMetaType::Bool:
            c.variants.append(value != 0);
            break;
        case QMetaType::Int:
            c.variants.append(int(value));
            break;
        case QMetaType::QDateTime:
            c.variants.append(QDateTime::fromMSecsSinceEpoch(value, Qt::UTC));
            break;
        default:
            c.variants.append(value);
            break;
        }
    } else {
        // No link tag is pushed here: appendLink pushes it after this call returns.
        c.pushNullBit(false);
        c.integers.push_back(value);
    }
    columnGrew(column);
}

void ColumnValues::appendInteger(int column, qint64 value)
{
    appendIntegerOfType(column, value, QMetaType::LongLong);
}

void ColumnValues::appendBool(int column, bool value)
{
    appendIntegerOfType(column, value ? 1 : 0, QMetaType::Bool);
}

void ColumnValues::appendDate(int column, qint64 msecsSinceEpoch)
{
    appendIntegerOfType(column, msecsSinceEpoch, QMetaType::QDateTime);
}

void ColumnValues::appendLink(int column, const ManagedObjectID& id)
{
    if (id.isNull()) {
        appendNull(column);
        return;
    }
    Column& c = m_columns[size_t(column)];
    // Entities are numbered in the order this column first meets them; the 128th distinct entity
    // gets no index.
    qsizetype entity = c.entities.indexOf(id.entity());
    if (entity < 0 && c.entities.size() < kMaximumLinkEntities) {
        entity = c.entities.size();
        c.entities.append(id.entity());
    }
    if (entity < 0) {
        // With no tag left for this entity, the column turns to variants and keeps the ID whole.
        toVariants(c);
        c.variants.append(QVariant::fromValue(id));
        columnGrew(column);
        return;
    }
    appendIntegerOfType(column, id.primaryKey(), qMetaTypeId<ManagedObjectID>());
    // appendIntegerOfType may have turned the column into variants, in which case its last entry
    // holds only the key and is overwritten.
    if (c.form == Column::Form::Integer)
        c.linkTags.push_back(quint8(entity) | (id.isTemporaryID() ? kTemporaryLink : 0));
    else
        c.variants.last() = QVariant::fromValue(id);
}

void ColumnValues::appendText(int column, const QString& text)
{
    Column& c = m_columns[size_t(column)];
    if (c.form == Column::Form::Undecided) {
        c.form = Column::Form::Text;
        c.textOf.assign(size_t(c.size), -1);
        // Text marks nil with -1 in textOf, so the null bits left by the Undecided rows are
        // dropped.
        c.nulls.clear();
    } else if (c.form != Column::Form::Text && c.form != Column::Form::Packed) {
        toVariants(c);
    }
    switch (c.form) {
    case Column::Form::Text: {
        // Equal texts share one stored copy, and textIndex maps each text to its position in
        // texts.
        auto found = c.textIndex.constFind(text);
        if (found == c.textIndex.cend()) {
            found = c.textIndex.insert(text, qint32(c.texts.size()));
            c.texts.append(text);
        }
        c.textOf.push_back(found.value());
        break;
    }
    case Column::Form::Packed:
        c.pushNullBit(false);
        // The text's UTF-16 units are appended to one buffer, and ends records where this row
        // stops in it.
        c.packed.insert(c.packed.end(), text.utf16(), text.utf16() + text.size());
        c.ends.push_back(quint32(c.packed.size()));
        break;
    default:
        c.variants.append(text);
        break;
    }
    columnGrew(column);
    // Packing starts once more than half the rows are distinct: at 4096 rows with 2049 distinct
    // texts the column converts, and after that no text is shared.
    if (c.form == Column::Form::Text && c.size >= kRowsBeforePacking && c.texts.size() > c.size / 2)
        toPacked(c);
}

void ColumnValues::append(int column, const QVariant& value)
{
    // An invalid QVariant is nil; the types this switch does not handle fall through to the
    // variant form.
    if (!value.isValid()) {
        appendNull(column);
        return;
    }
    const int type = value.typeId();
    switch (type) {
    case QMetaType::Bool:
        appendBool(column, value.toBool());
        return;
    case QMetaType::Int:
    case QMetaType::LongLong:
        appendIntegerOfType(column, value.toLongLong(), type);
        return;
    case QMetaType::QString:
        appendText(column, value.toString());
        return;
    case QMetaType::QDateTime: {
        const QDateTime date = value.toDateTime();
        // An invalid date is a value of its own, not nil.
        if (date.isValid()) {
            appendDate(column, date.toMSecsSinceEpoch());
            return;
        }
        // Falls through so an invalid date is kept as a QDateTime variant and reads back as
        // invalid.
        break;
    }
    default:
        if (type == qMetaTypeId<ManagedObjectID>()) {
            appendLink(column, value.value<ManagedObjectID>());
            return;
        }
        break;
    }
    // Any other type forces the column into variants, which keep the value exactly as given.
    Column& c = m_columns[size_t(column)];
    toVariants(c);
    c.variants.append(value);
    columnGrew(column);
}

const ColumnValues::Column* ColumnValues::columnAt(qsizetype row, int column) const
{
    // Bounds are checked against the column's own size, so a row that later columns have not
    // reached yet reads as nil.
    if (column < 0 || column >= columnCount() || row < 0 || row >= m_columns[size_t(column)].size)
        return nullptr;
    return &m_columns[size_t(column)];
}

QVariant ColumnValues::integerValue(const Column& c, qsizetype row)
{
    if (c.isNullAt(row))
        return {};
    const qint64 value = c.integers[size_t(row)];
    // The default case is the link type, the only other type appendIntegerOfType is given; the tag
    // supplies the entity index and the temporary flag.
    switch (c.type) {
    case QMetaType::Bool:
        return value != 0;
    case QMetaType::Int:
        return int(value);
    case QMetaType::LongLong:
        return value;
    case QMetaType::QDateTime:
        return QDateTime::fromMSecsSinceEpoch(value, Qt::UTC);
    default: {
        const quint8 tag = c.linkTags[size_t(row)];
        return QVariant::fromValue(
            ManagedObjectID(c.entities.at(tag & ~kTemporaryLink), value, (tag & kTemporaryLink) != 0));
    }
    }
}

QString ColumnValues::packedText(const Column& c, qsizetype row)
{
    const quint32 start = c.packedStart(row);
    // An empty text is a value, not nil: never a null string, which no characters yet would make.
    if (c.ends[size_t(row)] == start)
        return QStringLiteral("");
    return QString(reinterpret_cast<const QChar*>(c.packed.data() + start),
                   qsizetype(c.ends[size_t(row)] - start));
}

QVariant ColumnValues::value(qsizetype row, int column) const
{
    const Column* found = columnAt(row, column);
    if (!found)
        return {};
    const Column& c = *found;
    switch (c.form) {
    case Column::Form::Undecided:
        return {};
    case Column::Form::Integer:
        return integerValue(c, row);
    case Column::Form::Text: {
        const qint32 at = c.textOf[size_t(row)];
        return at < 0 ? QVariant() : QVariant(c.texts.at(at));
    }
    case Column::Form::Packed:
        return c.isNullAt(row) ? QVariant() : QVariant(packedText(c, row));
    case Column::Form::Variant:
        return c.variants.at(row);
    }
    return {};
}

QVariantList ColumnValues::row(qsizetype row) const
{
    QVariantList values;
    values.reserve(columnCount());
    for (int column = 0; column < columnCount(); ++column)
        values.append(value(row, column));
    return values;
}

bool ColumnValues::isNull(qsizetype row, int column) const
{
    const Column* found = columnAt(row, column);
    if (!found)
        return true;
    const Column& c = *found;
    switch (c.form) {
    case Column::Form::Undecided:
        return true;
    case Column::Form::Integer:
    case Column::Form::Packed:
        return c.isNullAt(row);
    case Column::Form::Text:
        return c.textOf[size_t(row)] < 0;
    case Column::Form::Variant:
        return !c.variants.at(row).isValid();
    }
    return true;
}

qint64 ColumnValues::integer(qsizetype row, int column) const
{
    const Column* found = columnAt(row, column);
    if (!found)
        return 0;
    const Column& c = *found;
    // Nil reads as 0, and so do text columns; in variant columns a valid date gives milliseconds
    // and a link gives its primary key.
    if (c.form == Column::Form::Integer)
        return c.isNullAt(row) ? 0 : c.integers[size_t(row)];
    if (c.form != Column::Form::Variant)
        return 0;
    const QVariant& v = c.variants.at(row);
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::LongLong:
        return v.toLongLong();
    case QMetaType::QDateTime:
        return v.toDateTime().isValid() ? v.toDateTime().toMSecsSinceEpoch() : 0;
    default:
        return v.typeId() == qMetaTypeId<ManagedObjectID>() ? v.value<ManagedObjectID>().primaryKey() : 0;
    }
}

bool ColumnValues::instant(qsizetype row, int column, qint64* msecsSinceEpoch) const
{
    const Column* found = columnAt(row, column);
    if (!found)
        return false;
    const Column& c = *found;
    // Only a date column or a variant holding a valid QDateTime yields an instant; otherwise the
    // output is left untouched and false is returned.
    if (c.form == Column::Form::Integer) {
        if (c.type != QMetaType::QDateTime || c.isNullAt(row))
            return false;
        *msecsSinceEpoch = c.integers[size_t(row)];
        return true;
    }
    if (c.form != Column::Form::Variant)
        return false;
    const QVariant& v = c.variants.at(row);
    const QDateTime date = v.typeId() == QMetaType::QDateTime ? v.toDateTime() : QDateTime();
    if (!date.isValid())
        return false;
    *msecsSinceEpoch = date.toMSecsSinceEpoch();
    return true;
}

QString ColumnValues::text(qsizetype row, int column) const
{
    // A text kept once is handed out as it is; the others are copied out of their view.
    const Column* c = columnAt(row, column);
    if (c && c->form == Column::Form::Text) {
        const qint32 at = c->textOf[size_t(row)];
        return at < 0 ? QString() : c->texts.at(at);
    }
    return textView(row, column).toString();
}

QStringView ColumnValues::textView(qsizetype row, int column) const
{
    const Column* found = columnAt(row, column);
    if (!found)
        return {};
    const Column& c = *found;
    // The view points into the column's storage, so a later append to that column can move the
    // packed buffer and leave the view dangling. An empty packed text gives a non-null empty view,
    // which differs from nil.
    switch (c.form) {
    case Column::Form::Text: {
        const qint32 at = c.textOf[size_t(row)];
        return at < 0 ? QStringView() : QStringView(c.texts.at(at));
    }
    case Column::Form::Packed: {
        if (c.isNullAt(row))
            return {};
        const quint32 start = c.packedStart(row);
        if (c.ends[size_t(row)] == start)
            return QStringView(u"");
        return QStringView(c.packed.data() + start, qsizetype(c.ends[size_t(row)] - start));
    }
    case Column::Form::Variant: {
        const QVariant& v = c.variants.at(row);
        return v.typeId() == QMetaType::QString ? QStringView(*static_cast<const QString*>(v.constData()))
                                                : QStringView();
    }
    default:
        return {};
    }
}

ManagedObjectID ColumnValues::link(qsizetype row, int column) const
{
    // Read straight from the key and its tag: a grouping asks every row.
    const Column* c = columnAt(row, column);
    if (c && c->form == Column::Form::Integer && c->type == qMetaTypeId<ManagedObjectID>()) {
        if (c->isNullAt(row))
            return {};
        const quint8 tag = c->linkTags[size_t(row)];
        return ManagedObjectID(c->entities.at(tag & ~kTemporaryLink), c->integers[size_t(row)],
                               (tag & kTemporaryLink) != 0);
    }
    const QVariant v = value(row, column);
    return v.typeId() == qMetaTypeId<ManagedObjectID>() ? v.value<ManagedObjectID>() : ManagedObjectID();
}

void ColumnValues::toVariants(Column& c)
{
    if (c.form == Column::Form::Variant)
        return;
    // Each row is decoded with the same helpers value() uses, and the column is then reset, which
    // frees the old vectors, text table and entity list.
    QList<QVariant> variants;
    variants.reserve(c.size);
    for (qsizetype row = 0; row < c.size; ++row) {
        switch (c.form) {
        case Column::Form::Integer:
            variants.append(integerValue(c, row));
            break;
        case Column::Form::Text: {
            const qint32 at = c.textOf[size_t(row)];
            variants.append(at < 0 ? QVariant() : QVariant(c.texts.at(at)));
            break;
        }
        case Column::Form::Packed:
            variants.append(c.isNullAt(row) ? QVariant() : QVariant(packedText(c, row)));
            break;
        default:
            variants.append(QVariant());
            break;
        }
    }
    const qsizetype size = c.size;
    c = Column();
    c.form = Column::Form::Variant;
    c.variants = std::move(variants);
    c.size = size;
}

void ColumnValues::toPacked(Column& c)
{
    // Starts from a fresh column, so texts, textIndex and textOf are dropped; the null bits are
    // rebuilt from the -1 indices.
    Column packed;
    packed.form = Column::Form::Packed;
    packed.ends.reserve(size_t(c.size));
    for (qsizetype row = 0; row < c.size; ++row) {
        const qint32 at = c.textOf[size_t(row)];
        packed.pushNullBit(at < 0);
        if (at >= 0) {
            const QString& text = c.texts.at(at);
            packed.packed.insert(packed.packed.end(), text.utf16(), text.utf16() + text.size());
        }
        packed.ends.push_back(quint32(packed.packed.size()));
        ++packed.size;
    }
    c = std::move(packed);
}

void ColumnValues::appendFrom(Column& to, const Column& from, qsizetype row)
{
    // Copies one row in the source's form; rows() has already copied the form, type and tables, so
    // text indices and link tags stay valid unchanged.
    switch (from.form) {
    case Column::Form::Undecided:
        to.pushNullBit(true);
        break;
    case Column::Form::Integer:
        to.pushNullBit(from.isNullAt(row));
        to.integers.push_back(from.integers[size_t(row)]);
        if (!from.linkTags.empty())
            to.linkTags.push_back(from.linkTags[size_t(row)]);
        break;
    case Column::Form::Text:
        to.textOf.push_back(from.textOf[size_t(row)]);
        break;
    case Column::Form::Packed: {
        const quint32 start = from.packedStart(row);
        to.pushNullBit(from.isNullAt(row));
        to.packed.insert(to.packed.end(), from.packed.begin() + start,
                         from.packed.begin() + from.ends[size_t(row)]);
        to.ends.push_back(quint32(to.packed.size()));
        break;
    }
    case Column::Form::Variant:
        to.variants.append(from.variants.at(row));
        break;
    }
    ++to.size;
}

ColumnValues ColumnValues::rows(const std::vector<qsizetype>& positions) const
{
    // Positions are not checked and may repeat; a repeated position copies its row again.
    ColumnValues subset(columnCount());
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const Column& from = m_columns[i];
        Column& to = subset.m_columns[i];
        to.form = from.form;
        to.type = from.type;
        to.entities = from.entities;
        // The whole text table and entity list are copied even when the chosen rows use few of
        // them, and a Text subset is not checked again for packing.
        to.texts = from.texts;
        to.textIndex = from.textIndex;
        const size_t count = positions.size();
        to.nulls.reserve(count / 64 + 1);
        if (from.form == Column::Form::Integer)
            to.integers.reserve(count);
        if (!from.linkTags.empty())
            to.linkTags.reserve(count);
        if (from.form == Column::Form::Text)
            to.textOf.reserve(count);
        if (from.form == Column::Form::Packed)
            to.ends.reserve(count);
        if (from.form == Column::Form::Variant)
            to.variants.reserve(qsizetype(count));
        for (const qsizetype row : positions)
            appendFrom(to, from, row);
    }
    subset.m_rows = subset.m_columns.empty() ? 0 : qsizetype(positions.size());
    return subset;
}

qsizetype ColumnValues::memoryUsed() const
{
    // Estimates memory from container capacities: each text counts its object and characters, and
    // textIndex adds one key object and one index per entry, with no hash overhead.
    qsizetype bytes = 0;
    for (const Column& c : m_columns) {
        bytes += qsizetype(c.integers.capacity() * sizeof(qint64) + c.nulls.capacity() * sizeof(quint64) +
                           c.linkTags.capacity() + c.textOf.capacity() * sizeof(qint32) +
                           c.packed.capacity() * sizeof(char16_t) + c.ends.capacity() * sizeof(quint32));
        bytes += c.variants.capacity() * qsizetype(sizeof(QVariant));
        for (const QString& text : c.texts)
            bytes += qsizetype(sizeof(QString)) + text.capacity() * 2;
        bytes += c.textIndex.size() * qsizetype(sizeof(QString) + sizeof(qint32));
    }
    return bytes;
}

bool ColumnValues::operator==(const ColumnValues& other) const
{
    // Compares decoded values, so a Packed column equals a Text column holding the same strings;
    // the type check keeps an Int 1 from matching a LongLong 1 or a Bool true.
    if (columnCount() != other.columnCount() || m_rows != other.m_rows)
        return false;
    for (qsizetype row = 0; row < m_rows; ++row)
        for (int column = 0; column < columnCount(); ++column) {
            const QVariant mine = value(row, column);
            const QVariant theirs = other.value(row, column);
            if (mine.typeId() != theirs.typeId() || mine != theirs)
                return false;
        }
    return true;
}

} // namespace tavrel

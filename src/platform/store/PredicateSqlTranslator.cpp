/*
 * Turns a predicate node tree into an SQL condition with positional binds against the tables of
 * StoreSchema, or returns false when some part can only be decided in memory. translate dispatches
 * on the node kind and hands comparisons to path. path walks the key path through to-one
 * relationships (EXISTS subqueries) and to-many relationships (quantified subqueries) and ends in
 * attributeAtom, keyAtom, toManyKeyAtom or selfAtom. Values are appended to binds in the order
 * their "?" marks appear in the text, so each builder must keep that order. m_nesting limits how
 * deep the SQL nests, and m_aliases numbers the subquery aliases.
 */
#include "platform/store/PredicateSqlTranslator.h"

#include "platform/store/KeyValueCoding.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/PredicateNode.h"
#include "platform/store/StoreSchema.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace tavrel {

namespace {
using Storage = StoreSchema::Storage;

// "IN (?, ?, ...)" for short lists; long ones (thousands of kept identifiers) go as one JSON array, since
// SQLite limits the number of bound values.
QString inList(const QVariantList& values, QVariantList& binds)
{
    // Up to 200 values are bound one by one: three values give "(?,?,?)" and three binds, while
    // 500 keys give a single bind holding a JSON array that SQLite's json_each unpacks.
    constexpr qsizetype kMaxBound = 200;
    if (values.size() <= kMaxBound) {
        QStringList marks;
        for (const QVariant& v : values) {
            marks.append(QStringLiteral("?"));
            binds.append(v);
        }
        return QStringLiteral("(%1)").arg(marks.join(QLatin1Char(',')));
    }
    QJsonArray array;
    for (const QVariant& v : values) {
        // In the JSON form, strings stay strings, dates become milliseconds since the epoch,
        // floating values become doubles, and everything else goes through toLongLong, so integers
        // and bools become integers.
        if (v.typeId() == QMetaType::QString)
            array.append(v.toString());
        else if (v.typeId() == QMetaType::QDateTime)
            array.append(v.toDateTime().toMSecsSinceEpoch());
        else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
            array.append(v.toDouble());
        else
            array.append(v.toLongLong());
    }
    binds.append(QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)));
    return QStringLiteral("(SELECT value FROM json_each(?))");
}

// Joins terms as a balanced tree so nesting grows with log2 of the count rather than with the
// count. With " AND ", four terms give "(a AND b) AND (c AND d)" and three give "a AND (b AND c)".
QString joinedRange(const QStringList& terms, qsizetype first, qsizetype count, const QString& op)
{
    if (count == 1)
        return terms.at(first);
    const qsizetype half = count / 2;
    const auto side = [&](qsizetype from, qsizetype size) {
        const QString sql = joinedRange(terms, from, size, op);
        return size == 1 ? sql : QLatin1Char('(') + sql + QLatin1Char(')');
    };
    return side(first, half) + op + side(first + half, count - half);
}

// A constant is compared in SQL only when its kind suits the attribute's column. Int64, Double and
// Bool accept any number, and Transformable never matches, so such comparisons run in memory.
bool kindMatches(AttributeDescription::Type type, const QVariant& v)
{
    switch (type) {
    case AttributeDescription::Type::String:
        return v.typeId() == QMetaType::QString;
    case AttributeDescription::Type::Int64:
    case AttributeDescription::Type::Double:
    case AttributeDescription::Type::Bool:
        return KeyValueCoding::isNumber(v);
    case AttributeDescription::Type::Date:
        return v.typeId() == QMetaType::QDateTime;
    case AttributeDescription::Type::Data:
        return v.typeId() == QMetaType::QByteArray;
    case AttributeDescription::Type::Transformable:
        return false;
    }
    return false;
}

// True when every UTF-16 unit is below 0x80.
bool isAscii(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

// Gives the primary key of a record from the same hierarchy as e, meaning the same root entity.
// Non-records and records of other hierarchies return false, and the callers turn that into a
// constant answer.
bool recordKey(const QVariant& v, const EntityDescription* e, qint64* key)
{
    const ManagedObject* r = KeyValueCoding::record(v);
    if (!r || !r->entity() || r->entity()->rootEntity() != e->rootEntity())
        return false;
    *key = r->objectID().primaryKey();
    return true;
}

// The keys of the listed records of the entity's hierarchy; false when an element is no record.
bool recordKeys(const QVariantList& list, const EntityDescription* e, QVariantList* keys)
{
    qint64 key = 0;
    for (const QVariant& element : list) {
        if (!KeyValueCoding::record(element))
            return false;
        if (recordKey(element, e, &key))
            keys->append(key);
    }
    return true;
}

// A to-many condition over the rows `from` selects: any, none or all of them meet `inner`.
bool quantified(Predicate::Modifier modifier, const QString& from, const QString& inner, QString& out)
{
    // For example, ALL becomes NOT EXISTS of a row failing inner, which holds when there are no
    // rows, as in memory. Because the atoms never give NULL, NOT (inner) is exact.
    switch (modifier) {
    case Predicate::Modifier::Any:
        out = QStringLiteral("EXISTS (SELECT 1 %1 AND (%2))").arg(from, inner);
        return true;
    case Predicate::Modifier::None:
        out = QStringLiteral("NOT EXISTS (SELECT 1 %1 AND (%2))").arg(from, inner);
        return true;
    case Predicate::Modifier::All:
        out = QStringLiteral("NOT EXISTS (SELECT 1 %1 AND NOT (%2))").arg(from, inner);
        return true;
    default:
        return false;
    }
}

} // namespace

QString PredicateSqlTranslator::joined(const QStringList& terms, const QString& op)
{
    return terms.isEmpty() ? QString() : joinedRange(terms, 0, terms.size(), op);
}

// Gives the extra depth the balanced join adds: levels is ceil(log2(terms)), at least 1, at 3 per
// level beyond the first. Two terms cost 0, and five terms reach 3 levels and cost 6.
int PredicateSqlTranslator::deeperJoinCost(qsizetype terms)
{
    int levels = 1;
    while ((qsizetype(1) << levels) < terms)
        ++levels;
    return 3 * (levels - 1);
}

bool PredicateSqlTranslator::translate(const PredicateNode& n, const EntityDescription* e,
                                       const QString& alias, QString& out, QVariantList& binds)
{
    switch (n.kind) {
    case PredicateNode::Kind::True:
        out = QStringLiteral("1");
        return true;
    case PredicateNode::Kind::False:
        out = QStringLiteral("0");
        return true;
    case PredicateNode::Kind::Block:
        return false;
    case PredicateNode::Kind::Not: {
        // NOT charges 2 to the nesting budget, and when that goes too deep the whole predicate is
        // left to memory.
        const Nesting nesting(m_nesting, 2);
        if (nesting.tooDeep())
            return false;
        QString inner;
        // A NOT with no child, or with a child that cannot be translated, fails.
        if (n.children.isEmpty() || !translate(*n.children.first(), e, alias, inner, binds))
            return false;
        out = QStringLiteral("NOT (%1)").arg(inner);
        return true;
    }
    case PredicateNode::Kind::And:
    case PredicateNode::Kind::Or: {
        const Nesting nesting(m_nesting, 3 + deeperJoinCost(n.children.size()));
        if (nesting.tooDeep())
            return false;
        QStringList parts;
        // One untranslatable child fails the whole compound, and binds already appended by earlier
        // children stay in the list.
        for (const auto& c : n.children) {
            QString part;
            if (!translate(*c, e, alias, part, binds))
                return false;
            parts.append(QLatin1Char('(') + part + QLatin1Char(')'));
        }
        // An empty AND holds and an empty OR fails, matching in-memory evaluation.
        if (parts.isEmpty())
            out = n.kind == PredicateNode::Kind::And ? QStringLiteral("1") : QStringLiteral("0");
        else
            out = joined(parts, n.kind == PredicateNode::Kind::And ? QStringLiteral(" AND ")
                                                                   : QStringLiteral(" OR "));
        return true;
    }
    case PredicateNode::Kind::Comparison:
        break;
    }
    // Only constant right sides are translated; SELF is translated only without a modifier.
    if (n.right.kind != PredicateNode::Expression::Kind::Constant)
        return false;
    if (n.left.kind == PredicateNode::Expression::Kind::Self)
        return n.modifier == Predicate::Modifier::Direct && selfAtom(n, e, alias, out, binds);
    if (n.left.kind != PredicateNode::Expression::Kind::KeyPath)
        return false;
    return path(n, e, alias, n.left.keyPath.split(QLatin1Char('.')), out, binds);
}

bool PredicateSqlTranslator::path(const PredicateNode& n, const EntityDescription* e, const QString& alias,
                                  const QStringList& comps, QString& out, QVariantList& binds)
{
    // A key of an entity below this one reads its column and links, which the others' records leave
    // empty, as their nil does in memory.
    const QString& first = comps.first();
    const AttributeDescription* attribute = e->attributeHereOrBelow(first);
    const RelationshipDescription* r = e->relationshipHereOrBelow(first);
    // Entities below naming an attribute and a relationship alike: memory tells them apart.
    if (attribute && r)
        return false;
    if (comps.size() == 1) {
        // A to-many key on its own, under Any, All or None, compares the related records by key.
        if (r && r->toMany && n.modifier != Predicate::Modifier::Direct)
            return toManyKeyAtom(n, r, alias, out, binds);
        // Any other single key under a quantifier runs in memory.
        if (n.modifier != Predicate::Modifier::Direct)
            return false;
        if (attribute)
            return attributeAtom(n, attribute, alias + QLatin1Char('.') + StoreSchema::quote(first), out,
                                 binds);
        if (r && !r->toMany)
            return keyAtom(n, r->destination, alias + QLatin1Char('.') + StoreSchema::quote(first), out,
                           binds);
        return false;
    }
    // Each relationship step charges 10 to the nesting budget.
    const Nesting nesting(m_nesting, 10);
    if (!r || nesting.tooDeep())
        return false;
    // Each subquery gets a fresh alias t<n>, so nested subqueries never clash; a join-table alias
    // reuses the same number as j<n>.
    const QString sub = QStringLiteral("t%1").arg(++m_aliases);
    const QString destTable = StoreSchema::quote(m_schema.table(r->destination).name);
    if (!r->toMany) {
        // Through a to-one: a missing record answers false, as in memory, for these operators only.
        if (n.modifier != Predicate::Modifier::Direct || n.op == Predicate::Operator::NotEqual ||
            KeyValueCoding::isNil(n.right.constant))
            return false;
        QString inner;
        if (!path(n, r->destination, sub, comps.mid(1), inner, binds))
            return false;
        // For "owner.name == x" the atom on name is evaluated against the owner's row, which is
        // found through this row's owner column.
        out = QStringLiteral("EXISTS (SELECT 1 FROM %1 %2 WHERE %2.Z_PK = %3.%4 AND (%5))")
                  .arg(destTable, sub, alias, StoreSchema::quote(first), inner);
        return true;
    }
    // Through a to-many, only a quantified key path of two components ending in an attribute is
    // translated, for example "ANY items.name". Longer paths and Direct comparisons run in memory.
    if (n.modifier == Predicate::Modifier::Direct || comps.size() != 2)
        return false;
    // Only the destination's own attributes are looked up here, not those of entities below it.
    const AttributeDescription* a = r->destination->attribute(comps[1]);
    if (!a)
        return false;
    QString inner;
    if (!attributeAtom(n, a, sub + QLatin1Char('.') + StoreSchema::quote(comps[1]), inner, binds))
        return false;
    const StoreSchema::Relation& rel = m_schema.relation(r);
    QString from;
    // With an inverse foreign key, the destination rows point back through a column. With a join
    // table, the link rows select the destination rows. Any other storage runs in memory.
    if (rel.storage == Storage::InverseForeignKey) {
        from = QStringLiteral("FROM %1 %2 WHERE %2.%3 = %4.Z_PK")
                   .arg(destTable, sub, StoreSchema::quote(rel.column), alias);
    } else if (rel.storage == Storage::JoinTable) {
        const QString j = QStringLiteral("j%1").arg(m_aliases);
        from = QStringLiteral("FROM %1 %2 JOIN %3 %4 ON %4.Z_PK = %2.%5 WHERE %2.%6 = %7.Z_PK")
                   .arg(StoreSchema::quote(rel.joinTable), j, destTable, sub, rel.otherColumn, rel.selfColumn,
                        alias);
    } else {
        return false;
    }
    return quantified(n.modifier, from, inner, out);
}

// Every atom answers 0 or 1, never NULL, so NOT behaves as in memory.
bool PredicateSqlTranslator::attributeAtom(const PredicateNode& n, const AttributeDescription* a,
                                           const QString& col, QString& out, QVariantList& binds)
{
    using Op = Predicate::Operator;
    const QVariant& v = n.right.constant;
    if (a->type == AttributeDescription::Type::Transformable)
        return false;
    // A nil constant: == becomes IS NULL, != becomes IS NOT NULL, and every other operator answers
    // 0, because nil orders and matches nothing in memory either.
    if (KeyValueCoding::isNil(v)) {
        if (n.op == Op::Equal)
            out = col + QStringLiteral(" IS NULL");
        else if (n.op == Op::NotEqual)
            out = col + QStringLiteral(" IS NOT NULL");
        else
            out = QStringLiteral("0");
        return true;
    }
    if (n.op == Op::In) {
        // IN needs a list and no options. An element that is nil, of the wrong kind, or Data sends
        // the whole comparison to memory.
        if (!KeyValueCoding::isList(v) || n.options)
            return false;
        const QVariantList list = v.toList();
        if (list.isEmpty()) {
            out = QStringLiteral("0");
            return true;
        }
        for (const QVariant& element : list)
            if (KeyValueCoding::isNil(element) || !kindMatches(a->type, element) ||
                a->type == AttributeDescription::Type::Data)
                return false;
        // IS NOT NULL makes a NULL column answer 0 rather than NULL; for example, the list {1, 2}
        // binds 1 and 2.
        out = QStringLiteral("(%1 IS NOT NULL AND %1 IN %2)").arg(col, inList(list, binds));
        return true;
    }
    if (!kindMatches(a->type, v))
        return false;
    const bool text = a->type == AttributeDescription::Type::String;
    switch (n.op) {
    case Op::Equal:
        if (n.options == Predicate::CaseInsensitive && text && isAscii(v.toString())) {
            // Text equal under folding to an ASCII text is ASCII text equal ignoring case (the folding
            // turns nothing else into ASCII), which a NOCASE index answers; the folding confirms.
            out = QStringLiteral("(%1 = ? COLLATE NOCASE AND tv_eq(%1, ?, %2))").arg(col).arg(n.options);
            binds.append(v);
        } else if (n.options && text) {
            out = QStringLiteral("tv_eq(%1, ?, %2)").arg(col).arg(n.options);
        } else {
            // IS rather than "=" makes a NULL column answer 0 instead of NULL.
            out = col + QStringLiteral(" IS ?");
        }
        // The ASCII case has two "?" marks, so the value is bound twice, once at 744 and once
        // here.
        binds.append(v);
        return true;
    case Op::NotEqual:
        if (n.options && text)
            out = QStringLiteral("NOT tv_eq(%1, ?, %2)").arg(col).arg(n.options);
        else
            out = col + QStringLiteral(" IS NOT ?");
        binds.append(v);
        return true;
    case Op::Less:
    case Op::LessOrEqual:
    case Op::Greater:
    case Op::GreaterOrEqual: {
        // Orderings with options run in memory.
        if (n.options)
            return false;
        static const char* const ops[] = {"<", "<=", ">", ">="};
        // Subtracting Op::Less relies on Less, LessOrEqual, Greater and GreaterOrEqual being
        // consecutive in that order.
        out = QStringLiteral("(%1 IS NOT NULL AND %1 %2 ?)")
                  .arg(col, QLatin1String(ops[int(n.op) - int(Op::Less)]));
        binds.append(v);
        return true;
    }
    case Op::BeginsWith:
    case Op::EndsWith:
    case Op::Contains:
    case Op::Like:
    case Op::Matches: {
        // The string operators are translated only for String attributes.
        if (!text)
            return false;
        const int sop = n.op == Op::BeginsWith ? KeyValueCoding::BeginsWith
                        : n.op == Op::EndsWith ? KeyValueCoding::EndsWith
                        : n.op == Op::Contains ? KeyValueCoding::Contains
                        : n.op == Op::Like     ? KeyValueCoding::Like
                                               : KeyValueCoding::Matches;
        // The operator and options are written into the SQL as integers, followed by the column
        // and the bound value.
        out = QStringLiteral("tv_str(%1, %2, %3, ?)").arg(sop).arg(n.options).arg(col);
        binds.append(v);
        return true;
    }
    default:
        return false;
    }
}

// A stored to-one compared with records or nil.
bool PredicateSqlTranslator::keyAtom(const PredicateNode& n, const EntityDescription* destination,
                                     const QString& col, QString& out, QVariantList& binds)
{
    using Op = Predicate::Operator;
    const QVariant& v = n.right.constant;
    qint64 key = 0;
    if (n.op == Op::Equal || n.op == Op::NotEqual) {
        const bool equal = n.op == Op::Equal;
        if (KeyValueCoding::isNil(v)) {
            out = col + (equal ? QStringLiteral(" IS NULL") : QStringLiteral(" IS NOT NULL"));
            return true;
        }
        if (!KeyValueCoding::record(v))
            return false;
        // A record from another hierarchy can never be the stored key, so == answers 0 and !=
        // answers 1.
        if (!recordKey(v, destination, &key)) {
            out = equal ? QStringLiteral("0") : QStringLiteral("1");
            return true;
        }
        // "=" rather than "IS": the key is never NULL, and only "=" reaches a partial index.
        out = equal ? QStringLiteral("(%1 IS NOT NULL AND %1 = ?)").arg(col)
                    : col + QStringLiteral(" IS NOT ?");
        binds.append(key);
        return true;
    }
    // IN over a list of records becomes IN over their keys; an element that is not a record sends
    // it to memory.
    if (n.op == Op::In && KeyValueCoding::isList(v)) {
        QVariantList keys;
        if (!recordKeys(v.toList(), destination, &keys))
            return false;
        out = keys.isEmpty() ? QStringLiteral("0")
                             : QStringLiteral("(%1 IS NOT NULL AND %1 IN %2)").arg(col, inList(keys, binds));
        return true;
    }
    return false;
}

// "ANY people == record" and its kin: the records of a to-many compared by key, as "owner == record"
// compares a to-one's.
bool PredicateSqlTranslator::toManyKeyAtom(const PredicateNode& n, const RelationshipDescription* r,
                                           const QString& alias, QString& out, QVariantList& binds)
{
    const Nesting nesting(m_nesting, 10);
    if (nesting.tooDeep())
        return false;
    const StoreSchema::Relation& rel = m_schema.relation(r);
    // Many-to-many relationships only (the people of a document); the others run in memory.
    if (rel.storage != Storage::JoinTable)
        return false;
    const QString sub = QStringLiteral("t%1").arg(++m_aliases);
    QString inner;
    // inner tests the link rows' column for the other side, under alias sub.
    if (!keyAtom(n, r->destination, sub + QLatin1Char('.') + rel.otherColumn, inner, binds))
        return false;
    // Any or none of them: the records whose links those records' own hold, which the join table's
    // index on that side lists, so that SQLite can look them up (a collection's contents among a
    // million documents) rather than test every record of the table.
    if (n.modifier == Predicate::Modifier::Any || n.modifier == Predicate::Modifier::None) {
        // Any becomes "alias.Z_PK IN (the selfColumn of the link rows meeting inner)", and None
        // becomes the same with NOT.
        out = QStringLiteral("%1%2.Z_PK IN (SELECT %3.%4 FROM %5 %3 WHERE %6)")
                  .arg(n.modifier == Predicate::Modifier::None ? QStringLiteral("NOT ") : QString(), alias,
                       sub, rel.selfColumn, StoreSchema::quote(rel.joinTable), inner);
        return true;
    }
    // All goes through a correlated NOT EXISTS over this row's own link rows.
    const QString from = QStringLiteral("FROM %1 %2 WHERE %2.%3 = %4.Z_PK")
                             .arg(StoreSchema::quote(rel.joinTable), sub, rel.selfColumn, alias);
    return quantified(n.modifier, from, inner, out);
}

bool PredicateSqlTranslator::selfAtom(const PredicateNode& n, const EntityDescription* e,
                                      const QString& alias, QString& out, QVariantList& binds)
{
    using Op = Predicate::Operator;
    const QVariant& v = n.right.constant;
    const QString col = alias + QStringLiteral(".Z_PK");
    qint64 key = 0;
    if (n.op == Op::Equal || n.op == Op::NotEqual) {
        const bool equal = n.op == Op::Equal;
        // A row is never nil, so SELF == nil answers 0 and SELF != nil answers 1.
        if (KeyValueCoding::isNil(v)) {
            out = equal ? QStringLiteral("0") : QStringLiteral("1");
            return true;
        }
        if (!KeyValueCoding::record(v))
            return false;
        if (!recordKey(v, e, &key)) {
            out = equal ? QStringLiteral("0") : QStringLiteral("1");
            return true;
        }
        out = col + (equal ? QStringLiteral(" = ?") : QStringLiteral(" <> ?"));
        binds.append(key);
        return true;
    }
    if (n.op == Op::In && KeyValueCoding::isList(v)) {
        QVariantList keys;
        // IN over a list of records becomes Z_PK IN their keys, and an empty key list answers 0.
        if (!recordKeys(v.toList(), e, &keys))
            return false;
        out = keys.isEmpty() ? QStringLiteral("0") : QStringLiteral("%1 IN %2").arg(col, inList(keys, binds));
        return true;
    }
    return false;
}

} // namespace tavrel

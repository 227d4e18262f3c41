/*
 * Builds predicate trees out of PredicateNode values (constant true or false, comparisons, AND, OR
 * and NOT compounds, and block predicates), evaluates them in memory against plain values or
 * records, and writes them back as format text. A Predicate wraps a shared node, and one without a
 * node holds for everything and prints as TRUEPREDICATE. A comparison reads its left key path
 * through KeyValueCoding, flattening lists step by step, and then applies its operator, options
 * and modifier: Direct compares the value itself, while Any, All and None test each element. Long
 * IN lists of strings are turned into a hash set the first time a node needs it, once per node.
 */
#include "platform/store/Predicate.h"

#include "platform/runtime/Exception.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/KeyValueCoding.h"
#include "platform/store/PredicateNode.h"
#include "platform/store/PredicateParser.h"

#include <QDateTime>

namespace tavrel {

Predicate Predicate::fromFormat(const QString& format, const QVariantList& arguments)
{
    // Reading the format text and binding the arguments in order is left entirely to
    // PredicateParser.
    return PredicateParser(format, arguments).parse();
}

Predicate Predicate::truePredicate()
{
    auto node = std::make_shared<PredicateNode>();
    node->kind = PredicateNode::Kind::True;
    return Predicate(node);
}

Predicate Predicate::falsePredicate()
{
    auto node = std::make_shared<PredicateNode>();
    node->kind = PredicateNode::Kind::False;
    return Predicate(node);
}

Predicate Predicate::comparison(const QString& keyPath, Operator op, const QVariant& value, int options,
                                Modifier modifier)
{
    auto node = std::make_shared<PredicateNode>();
    node->kind = PredicateNode::Kind::Comparison;
    QStringList parts = keyPath.split(QLatin1Char('.'));
    // A leading SELF is matched case-insensitively and dropped, so "SELF.name" keys "name", while
    // a bare "self" leaves no parts and compares the object itself.
    if (parts.first().compare(QLatin1String("SELF"), Qt::CaseInsensitive) == 0)
        parts.removeFirst();
    if (parts.isEmpty()) {
        node->left.kind = PredicateNode::Expression::Kind::Self;
    } else {
        node->left.kind = PredicateNode::Expression::Kind::KeyPath;
        node->left.keyPath = parts.join(QLatin1Char('.'));
    }
    node->right.kind = PredicateNode::Expression::Kind::Constant;
    // A QStringList constant is stored as a QVariantList of the same strings.
    node->right.constant = value.typeId() == QMetaType::QStringList ? QVariant(value.toList()) : value;
    node->op = op;
    node->options = options;
    node->modifier = modifier;
    return Predicate(node);
}

Predicate Predicate::compound(int kind, const QList<Predicate>& predicates)
{
    auto node = std::make_shared<PredicateNode>();
    node->kind = PredicateNode::Kind(kind);
    for (const Predicate& p : predicates)
        node->children.append(p.isNull() ? truePredicate().node() : p.node());
    return Predicate(node);
}

Predicate Predicate::andPredicate(const QList<Predicate>& predicates)
{
    return compound(int(PredicateNode::Kind::And), predicates);
}

Predicate Predicate::orPredicate(const QList<Predicate>& predicates)
{
    return compound(int(PredicateNode::Kind::Or), predicates);
}

Predicate Predicate::notPredicate(const Predicate& predicate)
{
    // The NOT is built with one child, and evaluate and format read only the first child.
    return compound(int(PredicateNode::Kind::Not), {predicate});
}

Predicate Predicate::withBlock(std::function<bool(const QVariant& object)> block)
{
    auto node = std::make_shared<PredicateNode>();
    node->kind = PredicateNode::Kind::Block;
    node->block = std::move(block);
    return Predicate(node);
}

bool Predicate::evaluate(const QVariant& object) const
{
    // A predicate with no node holds for any object.
    return !m_node || m_node->evaluate(object);
}

bool Predicate::evaluate(const ManagedObject* object) const
{
    if (!m_node)
        return true;
    // A null record is evaluated as an invalid QVariant, that is nil, so "name == nil" holds for
    // it.
    if (!object)
        return m_node->evaluate(QVariant());
    // The record must already be owned by a shared_ptr, or shared_from_this throws; the
    // const_pointer_cast only changes the pointer type so the record can travel as a
    // ManagedObjectPtr.
    ManagedObjectPtr holder = std::const_pointer_cast<ManagedObject>(object->shared_from_this());
    return m_node->evaluate(QVariant::fromValue(holder));
}

QString Predicate::predicateFormat() const
{
    return m_node ? m_node->format() : QStringLiteral("TRUEPREDICATE");
}

namespace {
// The value of a key of an object. A record whose entity lacks a key that another entity of its table
// has holds nothing there (nil, or no records for a to-many), as its empty column and links answer in
// SQL: "parent == %@" over documents and collections holds for no document.
QVariant keyValue(const QVariant& object, const QString& key)
{
    // Over a list the key is applied to each element, and list results are spliced in: two items
    // tagged {a, b} and {c} give {a, b, c} for "tags", not a list of lists.
    if (KeyValueCoding::isList(object)) {
        QVariantList result;
        for (const QVariant& element : object.toList()) {
            const QVariant value = keyValue(element, key);
            if (KeyValueCoding::isList(value))
                result.append(value.toList());
            else
                result.append(value);
        }
        return result;
    }
    try {
        return KeyValueCoding::valueForKey(object, key);
    } catch (const Exception&) {
        const ManagedObject* record = KeyValueCoding::record(object);
        const EntityDescription* entity = record ? record->entity() : nullptr;
        // The exception propagates unless the object is a record whose table has this key through
        // some entity of its hierarchy.
        if (!entity || !entity->tableHasProperty(key))
            throw;
        // The first entity of the hierarchy that has the key as a relationship decides: a to-many
        // gives an empty list and a to-one gives nil. A key that only exists as an attribute falls
        // through to nil.
        for (const EntityDescription* other : entity->rootEntity()->selfAndDescendants())
            if (const RelationshipDescription* relationship = other->relationship(key))
                return relationship->toMany ? QVariant(QVariantList()) : QVariant();
        return {};
    }
}
} // namespace

QVariant PredicateNode::valueOf(const Expression& expression, const QVariant& object)
{
    switch (expression.kind) {
    case Expression::Kind::Constant:
        return expression.constant;
    case Expression::Kind::Self:
        return object;
    case Expression::Kind::KeyPath: {
        QVariant current = object;
        for (const QString& key : expression.keyPath.split(QLatin1Char('.'))) {
            // When a step gives nil, the rest of the path is skipped and the whole path is nil, so
            // "owner.name" of a record with no owner is nil rather than an error.
            if (KeyValueCoding::isNil(current))
                return {};
            current = keyValue(current, key);
        }
        return current;
    }
    }
    return {};
}

bool PredicateNode::compare(Predicate::Operator op, int options, const QVariant& left, const QVariant& right)
{
    using Op = Predicate::Operator;
    // The ordering operators hold only when compareValues returns true. Values it cannot order
    // fail both "<" and ">=", so NOT(a < b) is not the same as a >= b.
    int order = 0;
    switch (op) {
    case Op::Equal:
        return KeyValueCoding::valuesEqual(left, right, options);
    case Op::NotEqual:
        return !KeyValueCoding::valuesEqual(left, right, options);
    case Op::Less:
        return KeyValueCoding::compareValues(left, right, &order, options) && order < 0;
    case Op::LessOrEqual:
        return KeyValueCoding::compareValues(left, right, &order, options) && order <= 0;
    case Op::Greater:
        return KeyValueCoding::compareValues(left, right, &order, options) && order > 0;
    case Op::GreaterOrEqual:
        return KeyValueCoding::compareValues(left, right, &order, options) && order >= 0;
    case Op::In:
        // When the right side is a list, IN is membership under valuesEqual with the same options.
        if (KeyValueCoding::isList(right)) {
            for (const QVariant& element : right.toList())
                if (KeyValueCoding::valuesEqual(left, element, options))
                    return true;
            return false;
        }
        // Text in text: nil is in nothing and holds nothing, as for the other string operators.
        if (right.typeId() == QMetaType::QString && left.typeId() == QMetaType::QString &&
            !KeyValueCoding::isNil(left) && !KeyValueCoding::isNil(right))
            return KeyValueCoding::stringMatch(KeyValueCoding::Contains, right.toString(), left.toString(),
                                               options);
        return false;
    case Op::BeginsWith:
    case Op::EndsWith:
    case Op::Contains:
    case Op::Like:
    case Op::Matches: {
        // CONTAINS with a list on the left tests whether the list holds the right value, not
        // whether one text contains another.
        if (op == Op::Contains && KeyValueCoding::isList(left)) {
            for (const QVariant& element : left.toList())
                if (KeyValueCoding::valuesEqual(element, right, options))
                    return true;
            return false;
        }
        // The remaining string operators need two non-null strings; any other pair answers false.
        if (left.typeId() != QMetaType::QString || right.typeId() != QMetaType::QString ||
            left.toString().isNull() || right.toString().isNull())
            return false;
        const auto sop = op == Op::BeginsWith ? KeyValueCoding::BeginsWith
                         : op == Op::EndsWith ? KeyValueCoding::EndsWith
                         : op == Op::Contains ? KeyValueCoding::Contains
                         : op == Op::Like     ? KeyValueCoding::Like
                                              : KeyValueCoding::Matches;
        return KeyValueCoding::stringMatch(sop, left.toString(), right.toString(), options);
    }
    }
    return false;
}

const QSet<QString>* PredicateNode::textSet() const
{
    // call_once builds the set at most once, even when several threads evaluate the same node.
    // When the constant does not qualify, m_textSet stays null and every later call returns null.
    std::call_once(m_textSetOnce, [this] {
        if (!KeyValueCoding::isList(right.constant))
            return;
        const QVariantList list = right.constant.toList();
        // Lists shorter than 32 entries are not turned into a set; they are scanned by compare
        // instead.
        if (list.size() < 32)
            return;
        auto set = std::make_unique<QSet<QString>>();
        set->reserve(list.size());
        // Only non-null strings enter the set, because the fast path only ever looks up a string
        // left value.
        for (const QVariant& v : list)
            if (v.typeId() == QMetaType::QString && !v.toString().isNull())
                set->insert(v.toString());
        m_textSet = std::move(set);
    });
    return m_textSet.get();
}

bool PredicateNode::evaluate(const QVariant& object) const
{
    switch (kind) {
    case Kind::True:
        return true;
    case Kind::False:
        return false;
    case Kind::And:
        for (const auto& c : children)
            if (!c->evaluate(object))
                return false;
        return true;
    case Kind::Or:
        for (const auto& c : children)
            if (c->evaluate(object))
                return true;
        return false;
    case Kind::Not:
        // A NOT with no child holds.
        return children.isEmpty() || !children.first()->evaluate(object);
    case Kind::Block:
        // A block node without a function answers false.
        return block && block(object);
    case Kind::Comparison:
        break;
    }
    const QVariant l = valueOf(left, object);
    // The set lookup replaces compare only for a plain IN with no options, a constant right side
    // and a string left value. When textSet returns null, evaluation takes the general path.
    if (modifier == Predicate::Modifier::Direct && op == Predicate::Operator::In && options == 0 &&
        right.kind == Expression::Kind::Constant && l.typeId() == QMetaType::QString) {
        if (const QSet<QString>* set = textSet())
            return set->contains(l.toString());
    }
    const QVariant r = valueOf(right, object);
    if (modifier == Predicate::Modifier::Direct)
        return compare(op, options, l, r);
    // For Any, All and None the left value becomes its elements: a list as it is, nil as no
    // elements, and any other value as a list of one.
    const QVariantList elements = KeyValueCoding::isList(l)  ? l.toList()
                                  : KeyValueCoding::isNil(l) ? QVariantList()
                                                             : QVariantList{l};
    for (const QVariant& e : elements) {
        const bool match = compare(op, options, e, r);
        if (modifier == Predicate::Modifier::Any && match)
            return true;
        if (modifier == Predicate::Modifier::None && match)
            return false;
        if (modifier == Predicate::Modifier::All && !match)
            return false;
    }
    // Reached once the elements are exhausted. Any found no match and fails, while All and None
    // found no counterexample and hold, including for no elements at all: "ALL tags == x" holds
    // for a record without tags, and "ANY" does not.
    return modifier != Predicate::Modifier::Any;
}

namespace {
// Writes a constant as format text. Bool is tested before numbers so it prints as YES or NO.
// Quotes and backslashes in strings are escaped, so the text He said "hi" prints as "He said
// \"hi\"". Dates become CAST with ISO text including milliseconds, and records print their object
// ID in angle brackets.
QString formatValue(const QVariant& v)
{
    if (KeyValueCoding::isNil(v))
        return QStringLiteral("nil");
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("YES") : QStringLiteral("NO");
    if (KeyValueCoding::isNumber(v))
        return v.toString();
    if (v.typeId() == QMetaType::QString) {
        QString s = v.toString();
        s.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
        return QLatin1Char('"') + s + QLatin1Char('"');
    }
    if (KeyValueCoding::isList(v)) {
        QStringList parts;
        for (const QVariant& e : v.toList())
            parts.append(formatValue(e));
        return QLatin1Char('{') + parts.join(QLatin1String(", ")) + QLatin1Char('}');
    }
    if (v.typeId() == QMetaType::QDateTime)
        return QStringLiteral("CAST(%1, \"NSDate\")").arg(v.toDateTime().toString(Qt::ISODateWithMs));
    if (const ManagedObject* r = KeyValueCoding::record(v))
        return QStringLiteral("<%1>").arg(r->objectID().toString());
    return v.toString();
}

QString formatExpression(const PredicateNode::Expression& e)
{
    switch (e.kind) {
    case PredicateNode::Expression::Kind::Self:
        return QStringLiteral("SELF");
    case PredicateNode::Expression::Kind::KeyPath:
        return e.keyPath;
    case PredicateNode::Expression::Kind::Constant:
        return formatValue(e.constant);
    }
    return {};
}
} // namespace

QString PredicateNode::format() const
{
    switch (kind) {
    case Kind::True:
        return QStringLiteral("TRUEPREDICATE");
    case Kind::False:
        return QStringLiteral("FALSEPREDICATE");
    case Kind::Block:
        return QStringLiteral("BLOCKPREDICATE");
    case Kind::Not:
        // The child is wrapped in parentheses; a NOT with no child prints only "NOT ".
        return QStringLiteral("NOT %1").arg(
            children.isEmpty() ? QString() : QStringLiteral("(%1)").arg(children.first()->format()));
    case Kind::And:
    case Kind::Or: {
        QStringList parts;
        // Nested AND and OR children are parenthesised so grouping survives a mixed tree: A AND (B
        // OR C).
        for (const auto& c : children)
            parts.append(c->kind == Kind::And || c->kind == Kind::Or ? QStringLiteral("(%1)").arg(c->format())
                                                                     : c->format());
        return parts.join(kind == Kind::And ? QStringLiteral(" AND ") : QStringLiteral(" OR "));
    }
    case Kind::Comparison:
        break;
    }
    // Indexed by int(op), so the names must follow the order of Predicate::Operator's values.
    static const char* const names[] = {
        "==", "!=", "<", "<=", ">", ">=", "BEGINSWITH", "ENDSWITH", "CONTAINS", "LIKE", "MATCHES", "IN"};
    QString result;
    if (modifier == Predicate::Modifier::Any)
        result += QLatin1String("ANY ");
    else if (modifier == Predicate::Modifier::All)
        result += QLatin1String("ALL ");
    else if (modifier == Predicate::Modifier::None)
        result += QLatin1String("NONE ");
    // For example, Any over "tags", Equal, CaseInsensitive and "x" gives ANY tags ==[c] "x".
    result += formatExpression(left) + QLatin1Char(' ') + QLatin1String(names[int(op)]);
    if (options) {
        result += QLatin1Char('[');
        if (options & Predicate::CaseInsensitive)
            result += QLatin1Char('c');
        if (options & Predicate::DiacriticInsensitive)
            result += QLatin1Char('d');
        result += QLatin1Char(']');
    }
    return result + QLatin1Char(' ') + formatExpression(right);
}

} // namespace tavrel

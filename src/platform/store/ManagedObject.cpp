/*
 * Implements a record's key-value access, its relationship accessors and its per-key observers.
 * Attribute reads call fire(), which asks the context to load a fault's values, and then
 * readableValue(), which turns UTF-8 bytes set for a text attribute into a QString. Attribute
 * writes skip a value equal to the current one; otherwise they store the coerced value, mark the
 * attribute index as changed, tell the context through recordChange and then notify observers.
 * Relationship reads and writes go to the context, which holds the id lists, so without a context
 * they read as empty and most writes do nothing. Observations live in lazily created Watches: a
 * list on the observed record and weak back references on the observer, so either side can unwind
 * the other.
 */
#include "platform/store/ManagedObject.h"

#include "platform/runtime/Exception.h"
#include "platform/store/KeyValueCoding.h"
#include "platform/store/ManagedObjectContext.h"

#include <QAnyStringView>
#include <QThread>

namespace tavrel {

namespace {
// Raised by the *OrThrow helpers and by valueForKey for keys the entity lacks.
const QString kUnknownKeyException = QStringLiteral("NSUnknownKeyException");
}

ManagedObject::~ManagedObject()
{
    // The snapshot is taken before clearing, so the removeObserver calls below prune an already
    // empty list on this record while the loop walks a stable copy.
    const auto watching = m_watches ? m_watches->made : decltype(Watches::made)();
    if (m_watches)
        m_watches->made.clear();
    // Each observed record still alive drops this record's watch on the key; expired ones are
    // skipped.
    for (const auto& [weak, key] : watching)
        if (auto observed = weak.lock())
            observed->removeObserver(key, this);
    if (m_link) {
        // The context may be going on its own thread: it is told only while the link holds it. Only
        // its own thread changes its registry; a record let go elsewhere leaves an expired entry, which
        // reads as no record.
        std::lock_guard unlink(m_link->mutex);
        ManagedObjectContext* context = m_link->context;
        // The registry entry is dropped only when the link still names a context, this record
        // still points to one, and the call runs on that context's thread.
        if (context && m_context && context->thread() == QThread::currentThread())
            context->forget(m_id);
    }
}

ManagedObject::Watches& ManagedObject::watches()
{
    // Created on first use, so records without observations carry only a null pointer.
    if (!m_watches)
        m_watches = std::make_unique<Watches>();
    return *m_watches;
}

ManagedObjectContext* ManagedObject::managedObjectContext() const
{
    return m_context.data();
}

bool ManagedObject::isUpdated() const
{
    // Inserted and deleted records never count as updated, even with changed keys; a changed
    // relationship alone makes a record updated.
    return !m_inserted && !m_deleted && (!m_changedAttributes.isEmpty() || !m_changedRelationships.isEmpty());
}

QVariantMap ManagedObject::changedValues() const
{
    QVariantMap result;
    if (!m_entity)
        return result;
    // Attributes go through readableValue so UTF-8 text shows as a QString; relationships go
    // through valueForKey, so a to-one yields a record and a to-many a list.
    for (int i : m_changedAttributes)
        result.insert(m_entity->attributes()[i]->name, readableValue(i));
    for (int r : m_changedRelationships) {
        const QString& name = m_entity->relationships()[r]->name;
        result.insert(name, valueForKey(name));
    }
    return result;
}

void ManagedObject::fire() const
{
    // Only a fault with a living context loads; a context-less fault stays as it is.
    if (!m_loaded && m_context)
        m_context->fireFault(this);
}

int ManagedObject::attributeIndexOrThrow(const QString& key) const
{
    // A missing entity and an unknown key both end in NSUnknownKeyException naming the entity and
    // key.
    const int i = m_entity ? m_entity->attributeIndex(key) : -1;
    if (i < 0)
        throw Exception(kUnknownKeyException, QStringLiteral("The entity %1 has no attribute %2")
                                                  .arg(m_entity ? m_entity->name() : QString(), key));
    return i;
}

const RelationshipDescription* ManagedObject::relationshipOrThrow(const QString& key) const
{
    const RelationshipDescription* r = m_entity ? m_entity->relationship(key) : nullptr;
    if (!r)
        throw Exception(kUnknownKeyException, QStringLiteral("The entity %1 has no relationship %2")
                                                  .arg(m_entity ? m_entity->name() : QString(), key));
    return r;
}

QVariant ManagedObject::valueForKey(const QString& key) const
{
    // Lookup order is attributes, then relationships, then the special keys, so an attribute or
    // relationship named like a special key hides it. Relationship reads do not call fire().
    if (m_entity) {
        const int i = m_entity->attributeIndex(key);
        if (i >= 0) {
            fire();
            return readableValue(i);
        }
        if (const RelationshipDescription* r = m_entity->relationship(key)) {
            if (!r->toMany) {
                ManagedObjectPtr o = toOne(key);
                return o ? QVariant::fromValue(o) : QVariant();
            }
            QVariantList list;
            for (const auto& o : toMany(key))
                list.append(QVariant::fromValue(o));
            return list;
        }
    }
    // "self" matches in any letter case; "objectID" and "entity" match exactly.
    if (key.compare(QLatin1String("self"), Qt::CaseInsensitive) == 0)
        return QVariant::fromValue(std::const_pointer_cast<ManagedObject>(shared_from_this()));
    if (key == QLatin1String("objectID"))
        return QVariant::fromValue(m_id);
    if (key == QLatin1String("entity"))
        return QVariant::fromValue(m_entity);
    throw Exception(kUnknownKeyException,
                    QStringLiteral("The entity %1 is not key value coding-compliant for the key %2")
                        .arg(m_entity ? m_entity->name() : QString(), key));
}

void ManagedObject::setValueForKey(const QString& key, const QVariant& value)
{
    if (m_entity) {
        // Relationships are handled before attributes: a nil value clears a to-one, and entries of
        // a to-many list that hold no record are dropped.
        if (const RelationshipDescription* r = m_entity->relationship(key)) {
            if (!r->toMany) {
                setToOne(key,
                         KeyValueCoding::isNil(value) ? ManagedObjectPtr() : value.value<ManagedObjectPtr>());
            } else {
                QList<ManagedObjectPtr> objects;
                for (const QVariant& v : value.toList())
                    if (auto o = v.value<ManagedObjectPtr>())
                        objects.append(o);
                setToMany(key, objects);
            }
            return;
        }
    }
    // Only reached for non-relationship keys, so an unknown key throws here.
    const int i = attributeIndexOrThrow(key);
    fire();
    const QVariant coerced = m_entity->attributes()[i]->coerce(value);
    const QVariant current = readableValue(i);
    // Both nil means no change; exactly one nil means a change; two non-nil values must share a
    // type id and compare equal. Example: current "a" and coerced "a" as QStrings return early;
    // current nil and coerced "a" go on.
    if (KeyValueCoding::isNil(current) == KeyValueCoding::isNil(coerced) &&
        (KeyValueCoding::isNil(current) || (current.typeId() == coerced.typeId() && current == coerced)))
        return; // same value: no change to save or announce
    // Store, mark, tell the context, then notify, so observers run with the new value in place and
    // the change already recorded.
    m_values.set(i, coerced);
    m_changedAttributes.insert(i);
    if (m_context)
        m_context->recordChange(this);
    notifyObservers(key);
}

void ManagedObject::setUtf8TextForKey(const QString& key, const QByteArray& utf8)
{
    const int i = attributeIndexOrThrow(key);
    // Non-text attributes take the general path with a decoded QString, or nil for a null byte
    // array.
    if (m_entity->attributes()[i]->type != AttributeDescription::Type::String) {
        setValueForKey(key, utf8.isNull() ? QVariant() : QVariant(QString::fromUtf8(utf8)));
        return;
    }
    fire();
    // The raw stored value is compared, so bytes meet bytes directly and a stored QString is
    // compared with the UTF-8 text without converting either.
    const QVariant& current = m_values.at(i);
    // A stored text read back is a QString: the same text again is no change either.
    const bool same = utf8.isNull() ? KeyValueCoding::isNil(current)
                      : current.typeId() == QMetaType::QByteArray
                          ? current.toByteArray() == utf8
                          : current.typeId() == QMetaType::QString &&
                                QAnyStringView::equal(current.toString(), QUtf8StringView(utf8));
    if (same)
        return; // same value: no change to save or announce
    // Kept as a QByteArray; readableValue decodes it on each read without replacing the stored
    // bytes.
    m_values.set(i, utf8.isNull() ? QVariant() : QVariant(utf8));
    m_changedAttributes.insert(i);
    if (m_context)
        m_context->recordChange(this);
    notifyObservers(key);
}

QVariant ManagedObject::readableValue(int i) const
{
    const QVariant& value = m_values.at(i);
    // Only text attributes holding bytes are decoded; byte arrays of other attribute types pass
    // unchanged.
    if (value.typeId() == QMetaType::QByteArray &&
        m_entity->attributes()[i]->type == AttributeDescription::Type::String)
        return QString::fromUtf8(value.toByteArray());
    return value;
}

QVariant ManagedObject::valueForKeyPath(const QString& keyPath) const
{
    // The first segment is resolved here so a subclass override of valueForKey applies. Example:
    // "entity.name" reads valueForKey("entity"), then "name" on that value through KeyValueCoding.
    const qsizetype dot = keyPath.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return valueForKey(keyPath);
    const QVariant first = valueForKey(keyPath.left(dot));
    return KeyValueCoding::valueForKeyPath(first, keyPath.mid(dot + 1));
}

void ManagedObject::setValueForKeyPath(const QString& keyPath, const QVariant& value)
{
    // Splits at the last dot: "a.b.c" reads "a.b" and sets "c" on the result; when that is not a
    // record, nothing is set and nothing is raised.
    const qsizetype dot = keyPath.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) {
        setValueForKey(keyPath, value);
        return;
    }
    const QVariant target = valueForKeyPath(keyPath.left(dot));
    if (auto o = target.value<ManagedObjectPtr>())
        o->setValueForKey(keyPath.mid(dot + 1), value);
}

QVariant ManagedObject::primitiveValueForKey(const QString& key) const
{
    // Relationship keys go through valueForKey; attribute keys are read without any override of
    // valueForKey.
    if (m_entity && m_entity->relationship(key))
        return valueForKey(key);
    const int i = attributeIndexOrThrow(key);
    fire();
    return readableValue(i);
}

void ManagedObject::setPrimitiveValueForKey(const QString& key, const QVariant& value)
{
    // Unlike setValueForKey, no equality check and no notification: the attribute is marked
    // changed even when the value is the same. A relationship key throws here.
    const int i = attributeIndexOrThrow(key);
    fire();
    m_values.set(i, m_entity->attributes()[i]->coerce(value));
    m_changedAttributes.insert(i);
    if (m_context)
        m_context->recordChange(this);
}

QString ManagedObject::stringValue(const QString& key) const
{
    // Each typed accessor converts through QVariant, so nil reads as the type's empty value: empty
    // string, 0, false, invalid date, empty bytes.
    return primitiveValueForKey(key).toString();
}

qint64 ManagedObject::int64Value(const QString& key) const
{
    return primitiveValueForKey(key).toLongLong();
}

double ManagedObject::doubleValue(const QString& key) const
{
    return primitiveValueForKey(key).toDouble();
}

bool ManagedObject::boolValue(const QString& key) const
{
    return primitiveValueForKey(key).toBool();
}

QDateTime ManagedObject::dateValue(const QString& key) const
{
    return primitiveValueForKey(key).toDateTime();
}

QByteArray ManagedObject::dataValue(const QString& key) const
{
    return primitiveValueForKey(key).toByteArray();
}

// A null other passes; two records pass only when both point to the same context or both point to
// none.
void ManagedObject::checkSameContext(const ManagedObject* other, const QString& key) const
{
    // Ids would link, but the other side would never learn of it: refuse as a programming error.
    if (other && other->m_context != m_context)
        throw Exception(Exception::kInvalidArgumentException,
                        QStringLiteral("Cannot relate %1 to %2 by \"%3\": they are in different contexts")
                            .arg(m_id.toString(), other->m_id.toString(), key));
}

ManagedObjectPtr ManagedObject::toOne(const QString& key) const
{
    const RelationshipDescription* r = relationshipOrThrow(key);
    // A to-many key or no context gives a null record instead of an exception; only an unknown key
    // throws.
    if (r->toMany || !m_context)
        return {};
    const QList<ManagedObjectID>& ids = m_context->relationList(this, r->index);
    return ids.isEmpty() ? ManagedObjectPtr() : m_context->objectWithID(ids.first());
}

void ManagedObject::setToOne(const QString& key, const ManagedObjectPtr& object)
{
    const RelationshipDescription* r = relationshipOrThrow(key);
    // A to-many key throws, while a missing context is silently ignored.
    if (r->toMany)
        throw Exception(Exception::kInvalidArgumentException,
                        QStringLiteral("%1 is a to-many relationship").arg(key));
    if (!m_context)
        return;
    checkSameContext(object.get(), key);
    m_context->setToOneRelationship(this, r, object.get());
}

QList<ManagedObjectID> ManagedObject::toManyIDs(const QString& key) const
{
    const RelationshipDescription* r = relationshipOrThrow(key);
    if (!m_context)
        return {};
    return m_context->relationList(this, r->index);
}

QList<ManagedObjectPtr> ManagedObject::toMany(const QString& key) const
{
    QList<ManagedObjectPtr> result;
    if (!m_context)
        return result;
    // Ids for which objectWithID returns nothing are skipped, so the list can be shorter than
    // toManyCount.
    for (const ManagedObjectID& id : toManyIDs(key))
        if (auto o = m_context->objectWithID(id))
            result.append(o);
    return result;
}

qsizetype ManagedObject::toManyCount(const QString& key) const
{
    return toManyIDs(key).size();
}

void ManagedObject::addToMany(const QString& key, const ManagedObjectPtr& object)
{
    const RelationshipDescription* r = relationshipOrThrow(key);
    // A to-one key, a null object or no context makes this a silent no-op.
    if (!r->toMany || !object || !m_context)
        return;
    checkSameContext(object.get(), key);
    m_context->addRelated(this, r, object.get());
}

void ManagedObject::removeFromMany(const QString& key, const ManagedObjectPtr& object)
{
    const RelationshipDescription* r = relationshipOrThrow(key);
    if (!r->toMany || !object || !m_context)
        return;
    m_context->removeRelated(this, r, object->objectID());
}

void ManagedObject::setToMany(const QString& key, const QList<ManagedObjectPtr>& objects)
{
    const RelationshipDescription* r = relationshipOrThrow(key);
    if (!r->toMany || !m_context)
        return;
    // Example: current [A, B], wanted [B, C]: A is removed, every record is checked for its
    // context, then addRelated is called for B and C.
    QList<ManagedObjectID> wanted;
    for (const auto& o : objects)
        if (o)
            wanted.append(o->objectID());
    for (const ManagedObjectID& id : toManyIDs(key))
        if (!wanted.contains(id))
            m_context->removeRelated(this, r, id);
    for (const auto& o : objects)
        checkSameContext(o.get(), key);
    for (const auto& o : objects)
        if (o)
            m_context->addRelated(this, r, o.get());
}

void ManagedObject::addObserver(const QString& key, ManagedObject* observer, Observer callback)
{
    // keepObserved(true) on the first watch and keepObserved(false) when the last goes keep an
    // observed record in memory only while watched.
    const bool first = watches().on.isEmpty();
    m_watches->on.append(Watch{key, observer, std::move(callback)});
    // A null observer is allowed; it gets no back reference and is removed only by
    // removeObserver(key, nullptr).
    if (observer)
        observer->watches().made.append({weak_from_this(), key});
    if (first && m_context)
        m_context->keepObserved(this, true);
}

void ManagedObject::removeObserver(const QString& key, ManagedObject* observer)
{
    const bool had = m_watches && !m_watches->on.isEmpty();
    if (had)
        m_watches->on.removeIf([&](const Watch& w) { return w.key == key && w.observer == observer; });
    if (observer && observer->m_watches) {
        const auto self = this;
        // Back references whose record has expired are pruned too, so the observer's list does not
        // gather dead entries.
        observer->m_watches->made.removeIf([&](const std::pair<std::weak_ptr<ManagedObject>, QString>& w) {
            auto locked = w.first.lock();
            return w.second == key && (locked.get() == self || !locked);
        });
    }
    if (had && m_watches->on.isEmpty() && m_context)
        m_context->keepObserved(this, false);
}

void ManagedObject::didChangeValueForKey(const QString& key)
{
    notifyObservers(key);
}

void ManagedObject::notifyObservers(const QString& key)
{
    if (!m_watches || m_watches->on.isEmpty())
        return;
    // Copied so that callbacks may add or remove observers while the loop runs.
    const auto watches = m_watches->on;
    for (const Watch& w : watches)
        if (w.key == key && w.callback)
            w.callback(this, key);
}

void ManagedObject::turnIntoFault()
{
    // Without a context nothing happens and the values stay loaded.
    if (m_context)
        m_context->refreshObject(shared_from_this(), false);
}

} // namespace tavrel

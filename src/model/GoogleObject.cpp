/*
 * Record base holding a service identifier and eTag as plain values, and the entry's XML text in a
 * companion XmlInfo record reached by a to-one relation. awakeFromInsert gives each newly inserted
 * record its XmlInfo. The text setters make one later if it is missing, then post a change for the
 * key "xml". valueForKey and setValueForKey send the key "xml" to these accessors, so key-based
 * code reads and writes the companion's text instead of a stored attribute.
 */
#include "model/GoogleObject.h"

#include "model/RecordValue.h"
#include "model/XmlInfo.h"
#include "platform/store/ManagedObjectContext.h"

namespace tavrel {

QString GoogleObject::identifier() const
{
    return recordvalue::stringFrom(valueForKey(QStringLiteral("identifier")));
}

void GoogleObject::setIdentifier(const QString& identifier)
{
    setValueForKey(QStringLiteral("identifier"), recordvalue::stringOrNil(identifier));
}

QString GoogleObject::eTag() const
{
    return recordvalue::stringFrom(valueForKey(QStringLiteral("eTag")));
}

void GoogleObject::setETag(const QString& eTag)
{
    setValueForKey(QStringLiteral("eTag"), recordvalue::stringOrNil(eTag));
}

std::shared_ptr<XmlInfo> GoogleObject::xmlInfo() const
{
    return toOne<XmlInfo>(QStringLiteral("xmlInfo"));
}

void GoogleObject::setXmlInfo(const std::shared_ptr<XmlInfo>& xmlInfo)
{
    setToOne(QStringLiteral("xmlInfo"), xmlInfo);
}

QString GoogleObject::xml() const
{
    const auto info = xmlInfo();
    if (!info)
        return {};
    const QString text = info->xmlValue();
    // Empty text and null text both come back as a null QString.
    return text.isEmpty() ? QString() : text;
}

void GoogleObject::setXml(const QString& xml)
{
    // Without a context no companion can be made, so the write is dropped and no change is posted.
    if (const auto info = xmlInfoMadeIfMissing()) {
        info->setXmlValue(xml);
        // Posted by hand because the stored value changes on the companion record, not on this
        // one.
        didChangeValueForKey(QStringLiteral("xml"));
    }
}

void GoogleObject::setXmlFromUtf8(const QByteArray& xml)
{
    if (const auto info = xmlInfoMadeIfMissing()) {
        info->setXmlValueFromUtf8(xml);
        didChangeValueForKey(QStringLiteral("xml"));
    }
}

std::shared_ptr<XmlInfo> GoogleObject::xmlInfoMadeIfMissing()
{
    auto info = xmlInfo();
    if (!info) {
        // A record made before companions existed, or whose XmlInfo was removed: give it one now.
        if (auto* context = managedObjectContext()) {
            info = context->insertNewObject<XmlInfo>(QStringLiteral("XmlInfo"));
            setXmlInfo(info);
        }
    }
    return info;
}

QVariant GoogleObject::valueForKey(const QString& key) const
{
    if (key == QLatin1String("xml"))
        return recordvalue::stringOrNil(xml());
    return ManagedObject::valueForKey(key);
}

void GoogleObject::setValueForKey(const QString& key, const QVariant& value)
{
    if (key == QLatin1String("xml")) {
        setXml(recordvalue::stringFrom(value));
        return;
    }
    ManagedObject::setValueForKey(key, value);
}

void GoogleObject::awakeFromInsert()
{
    // The base runs first; without a context the record is left with no companion until a text
    // setter makes one.
    ManagedObject::awakeFromInsert();
    if (auto* context = managedObjectContext())
        setXmlInfo(context->insertNewObject<XmlInfo>(QStringLiteral("XmlInfo")));
}

} // namespace tavrel

/*
 * Gives access to the entry text stored under the key "xmlValue" and to the to-one "googleObject"
 * relation of the record.
 */
#include "model/XmlInfo.h"

#include "model/GoogleObject.h"
#include "model/RecordValue.h"

namespace tavrel {

QString XmlInfo::xmlValue() const
{
    return recordvalue::stringFrom(valueForKey(QStringLiteral("xmlValue")));
}

void XmlInfo::setXmlValue(const QString& xml)
{
    setValueForKey(QStringLiteral("xmlValue"), recordvalue::stringOrNil(xml));
}

void XmlInfo::setXmlValueFromUtf8(const QByteArray& xml)
{
    // An empty byte array is passed on as a null QByteArray, the same as a null one.
    setUtf8TextForKey(QStringLiteral("xmlValue"), xml.isEmpty() ? QByteArray() : xml);
}

std::shared_ptr<GoogleObject> XmlInfo::googleObject() const
{
    return toOne<GoogleObject>(QStringLiteral("googleObject"));
}

} // namespace tavrel

/*
 * Base of every data object: a shared GDataXMLDocument plus one element in it. Accessors read and
 * write the element's children and attributes through pugixml, and each write calls noteChanged
 * before editing. Namespace URIs added on the object are kept in m_addedURIs and passed to the
 * document whenever the element is serialized. A copy gets its own document from copyElement, and
 * the object around it is made by instantiate. Dates are parsed through a quick check of the
 * service's fixed form first, then Qt's ISO parsing, and always come out in UTC.
 */
#include "platform/gdata/GDataObject.h"

#include <QTimeZone>

namespace tavrel {

GDataObject::GDataObject(std::shared_ptr<GDataXMLDocument> document, pugi::xml_node element)
    : m_document(std::move(document)), m_element(element)
{}

GDataObject::~GDataObject() = default;

QString GDataObject::XMLString() const
{
    return QString::fromUtf8(m_document->serialize(m_element, m_addedURIs, false));
}

QByteArray GDataObject::XMLData() const
{
    return m_document->serialize(m_element, m_addedURIs, true);
}

QByteArray GDataObject::receivedXMLData() const
{
    return m_document->receivedText(m_element, m_addedURIs);
}

QString GDataObject::stringValue() const
{
    // Collects text and CDATA from every descendant in document order, unlike text(), which looks
    // at direct children only.
    struct Walker : pugi::xml_tree_walker
    {
        QString all;
        bool for_each(pugi::xml_node& node) override
        {
            if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata)
                all += QString::fromUtf8(node.value());
            return true;
        }
    } walker;
    // traverse is not a const member, so a copy of the element handle is walked.
    pugi::xml_node(m_element).traverse(walker);
    return walker.all;
}

QMap<QString, QString> GDataObject::namespaces() const
{
    QMap<QString, QString> map;
    // Keyed by each URI's prefix in the document; two URIs with the same prefix leave the later
    // one in the map.
    for (const QString& uri : m_addedURIs)
        map.insert(m_document->prefixForURI(uri), uri);
    return map;
}

QMap<QString, QString> GDataObject::completeNamespaces() const
{
    QMap<QString, QString> map = namespaces();
    // Namespaces used under the element are merged in and replace an added one that has the same
    // prefix.
    for (const QString& uri : m_document->usedNamespaceURIs(m_element))
        map.insert(m_document->prefixForURI(uri), uri);
    return map;
}

void GDataObject::setNamespaces(const QMap<QString, QString>& namespaces)
{
    // Earlier added URIs are forgotten, so the map given replaces them.
    m_addedURIs.clear();
    addNamespaces(namespaces);
}

void GDataObject::addNamespaces(const QMap<QString, QString>& namespaces)
{
    for (auto it = namespaces.begin(); it != namespaces.end(); ++it) {
        m_document->prefixForURI(it.value(), it.key());
        m_addedURIs.insert(it.value());
    }
}

GDataObjectPtr GDataObject::copyObject() const
{
    auto document = m_document->copyElement(m_element);
    // The added URIs go with the copy so that it serializes with the same namespaces.
    GDataObjectPtr copy = instantiate(document, document->root());
    copy->m_addedURIs = m_addedURIs;
    return copy;
}

GDataObjectPtr GDataObject::instantiate(std::shared_ptr<GDataXMLDocument> document,
                                        pugi::xml_node element) const
{
    return std::make_shared<GDataObject>(std::move(document), element);
}

namespace {

// The form the service writes, "2024-05-01T12:34:56.789Z", read without Qt's general parser, which
// costs more than the rest of a document's dates and names together; anything else is left to it.
QDateTime serviceDate(const QString& text)
{
    // Only the exact 24-character layout passes, for example "2024-05-01T12:34:56.789Z"; a zone
    // offset or a missing fraction falls through to Qt.
    if (text.size() != 24 || text.at(4) != u'-' || text.at(7) != u'-' || text.at(10) != u'T' ||
        text.at(13) != u':' || text.at(16) != u':' || text.at(19) != u'.' || text.at(23) != u'Z')
        return {};
    // Gives -1 at the first non-digit; at most four digits are read, so the value cannot overflow.
    const auto number = [&text](qsizetype from, qsizetype length) {
        int value = 0;
        for (qsizetype i = from; i < from + length; ++i) {
            const char16_t c = text.at(i).unicode();
            if (c < u'0' || c > u'9')
                return -1;
            value = value * 10 + (c - u'0');
        }
        return value;
    };
    // For "2024-05-01T12:34:56.789Z" this gives 2024, 5, 1 and 12, 34, 56, 789.
    const int year = number(0, 4), month = number(5, 2), day = number(8, 2);
    const int hour = number(11, 2), minute = number(14, 2), second = number(17, 2), ms = number(20, 3);
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0 || ms < 0)
        return {};
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, ms);
    // A digit-only but impossible value, such as month 13, returns an invalid date, and the Qt
    // parsers get the text next.
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time, Qt::UTC);
}

} // namespace

QDateTime GDataObject::dateFromString(const QString& text)
{
    if (text.isEmpty())
        return {};
    if (QDateTime date = serviceDate(text); date.isValid())
        return date;
    // The form with milliseconds is tried first, then the plain ISO form, each on trimmed text.
    QDateTime date = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
    if (!date.isValid())
        date = QDateTime::fromString(text.trimmed(), Qt::ISODate);
    if (!date.isValid())
        return {};
    // Qt reads a date without an offset as local time; converting here makes every returned date
    // UTC.
    return date.toUTC();
}

QString GDataObject::stringFromDate(const QDateTime& date)
{
    if (!date.isValid())
        return {};
    // Always writes three millisecond digits and "Z", so a written date passes the quick path when
    // read back.
    return date.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

pugi::xml_node GDataObject::childElement(const char* qualifiedName) const
{
    return m_element.child(qualifiedName);
}

QList<pugi::xml_node> GDataObject::childElements(const char* qualifiedName) const
{
    QList<pugi::xml_node> nodes;
    // Only direct children with exactly that qualified name, in document order.
    for (pugi::xml_node node = m_element.child(qualifiedName); node; node = node.next_sibling(qualifiedName))
        nodes << node;
    return nodes;
}

pugi::xml_node GDataObject::ensureChildElement(const char* qualifiedName)
{
    // The first existing element is reused and any further ones are left alone.
    pugi::xml_node node = m_element.child(qualifiedName);
    if (node)
        return node;
    noteChanged();
    return m_element.append_child(qualifiedName);
}

pugi::xml_node GDataObject::appendChildElement(const char* qualifiedName)
{
    noteChanged();
    return m_element.append_child(qualifiedName);
}

void GDataObject::removeChildElements(const char* qualifiedName)
{
    // The document is marked changed only when at least one element exists.
    while (pugi::xml_node node = m_element.child(qualifiedName)) {
        noteChanged();
        m_element.remove_child(node);
    }
}

QString GDataObject::childText(const char* qualifiedName) const
{
    pugi::xml_node node = childElement(qualifiedName);
    return node ? text(node) : QString();
}

void GDataObject::setChildText(const char* qualifiedName, const QString& value)
{
    // A null value removes the element; an empty but non-null value keeps it with no text.
    if (value.isNull()) {
        removeChildElements(qualifiedName);
        return;
    }
    setText(ensureChildElement(qualifiedName), value);
}

QString GDataObject::childAttribute(const char* qualifiedName, const char* attr) const
{
    pugi::xml_node node = childElement(qualifiedName);
    return node ? attributeOf(node, attr) : QString();
}

void GDataObject::setChildAttribute(const char* qualifiedName, const QString& value, const char* attr)
{
    if (value.isNull()) {
        removeChildElements(qualifiedName);
        return;
    }
    setAttributeOf(ensureChildElement(qualifiedName), attr, value);
}

QString GDataObject::attribute(const char* name) const
{
    return attributeOf(m_element, name);
}

void GDataObject::setAttribute(const char* name, const QString& value)
{
    setAttributeOf(m_element, name, value);
}

QString GDataObject::text(pugi::xml_node node)
{
    QString all;
    // Only direct text children count, so text inside nested elements is left out.
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            all += QString::fromUtf8(child.value());
    }
    return all;
}

QString GDataObject::attributeOf(pugi::xml_node node, const char* name)
{
    pugi::xml_attribute attr = node.attribute(name);
    // A missing attribute gives a null string and an empty one an empty string; the setters treat
    // null as removal.
    return attr ? QString::fromUtf8(attr.value()) : QString();
}

void GDataObject::setAttributeOf(pugi::xml_node node, const char* name, const QString& value)
{
    // Marked changed even when the value is the same or the attribute was absent.
    noteChanged();
    if (value.isNull()) {
        node.remove_attribute(name);
        return;
    }
    pugi::xml_attribute attr = node.attribute(name);
    if (!attr)
        attr = node.append_attribute(name);
    attr.set_value(value.toUtf8().constData());
}

void GDataObject::setText(pugi::xml_node node, const QString& value)
{
    noteChanged();
    // The next sibling is read before a text child is removed.
    for (pugi::xml_node child = node.first_child(); child;) {
        pugi::xml_node next = child.next_sibling();
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            node.remove_child(child);
        child = next;
    }
    // The new text goes before any remaining child elements; an empty value leaves no text node at
    // all.
    if (!value.isEmpty())
        node.prepend_child(pugi::node_pcdata).set_value(value.toUtf8().constData());
}

} // namespace tavrel

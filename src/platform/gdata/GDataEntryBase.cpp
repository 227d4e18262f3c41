/*
 * Implements the entry's accessors over its XML element. Reads build value objects (people, links,
 * categories, batch status) afresh from child elements and attributes on each call. Writes edit
 * the tree in place through the GDataObject helpers, which mark the document changed first. Link
 * relations are compared in short form, with the IANA prefix taken off. New links and categories
 * go after the last existing one of their kind. Upload bytes and an upload device live beside the
 * XML, and setting one clears the other.
 */
#include "platform/gdata/GDataEntryBase.h"

#include <cstring>

namespace tavrel {

GDataEntryPtr GDataEntryBase::entry()
{
    // The entry shares ownership of a new document whose root is the entry element.
    auto document = GDataXMLDocument::createWithRoot(QStringLiteral("entry"));
    return std::make_shared<GDataEntryBase>(document, document->root());
}

void GDataEntryBase::setTitleWithString(const QString& title)
{
    pugi::xml_node node = ensureChildElement("title");
    setText(node, title);
    // An existing type attribute is kept; "text" is added only when none is there.
    if (!node.attribute("type"))
        setAttributeOf(node, "type", QStringLiteral("text"));
}

GDataEntryContent GDataEntryBase::content() const
{
    pugi::xml_node node = childElement("content");
    // A missing content element gives a default-constructed content.
    if (!node)
        return {};
    return GDataEntryContent(attributeOf(node, "type"), attributeOf(node, "src"), text(node));
}

QList<GDataPerson> GDataEntryBase::authors() const
{
    QList<GDataPerson> people;
    // A missing name or email child gives empty text, because text() of a null node finds no
    // children.
    for (pugi::xml_node node : childElements("author"))
        people << GDataPerson(text(node.child("name")), text(node.child("email")));
    return people;
}

QString GDataEntryBase::normalizedRel(const QString& rel)
{
    // A relation that begins with the prefix loses it; any other relation comes back as written.
    if (rel.startsWith(kGDataLinkRelIANAPrefix))
        return rel.mid(kGDataLinkRelIANAPrefix.size());
    return rel;
}

bool GDataEntryBase::hasNormalizedRel(pugi::xml_node node, const QString& wanted)
{
    // Compared as written, without making a text of every link's relation.
    static const QByteArray prefix = kGDataLinkRelIANAPrefix.toUtf8();
    // A missing rel attribute reads as an empty view.
    const QUtf8StringView rel(node.attribute("rel").value());
    // The first case is a relation written in full: the prefix followed by `wanted`.
    if (rel.size() >= prefix.size() &&
        std::memcmp(rel.data(), prefix.constData(), size_t(prefix.size())) == 0 &&
        QAnyStringView::equal(rel.sliced(prefix.size()), wanted))
        return true;
    // The second case is a relation written in short form. A `wanted` that still begins with the
    // prefix is refused here because normalizedRel would have shortened such a relation, so the
    // result always agrees with comparing normalizedRel(rel) against `wanted`.
    return QAnyStringView::equal(rel, wanted) && !wanted.startsWith(kGDataLinkRelIANAPrefix);
}

GDataLink GDataEntryBase::linkFromNode(pugi::xml_node node)
{
    // The relation is shortened on reading, so every GDataLink carries the short form.
    return GDataLink(normalizedRel(attributeOf(node, "rel")), attributeOf(node, "type"),
                     attributeOf(node, "href"), attributeOf(node, "title"), attributeOf(node, "gd:etag"));
}

void GDataEntryBase::writeLinkToNode(pugi::xml_node node, const GDataLink& link)
{
    // Type, title and ETag are left out when they are empty; rel and href are written as given.
    setAttributeOf(node, "rel", link.rel());
    if (!link.type().isEmpty())
        setAttributeOf(node, "type", link.type());
    setAttributeOf(node, "href", link.href());
    if (!link.title().isEmpty())
        setAttributeOf(node, "title", link.title());
    if (!link.ETag().isEmpty())
        setAttributeOf(node, "gd:etag", link.ETag());
}

QList<GDataLink> GDataEntryBase::links() const
{
    QList<GDataLink> list;
    for (pugi::xml_node node : childElements("link"))
        list << linkFromNode(node);
    return list;
}

void GDataEntryBase::addLink(const GDataLink& link)
{
    // Links go together, after the last one, so that written entries read naturally.
    pugi::xml_node last;
    for (pugi::xml_node node : childElements("link"))
        last = node;
    // The document is marked changed before the tree is touched.
    noteChanged();
    pugi::xml_node node = last ? m_element.insert_child_after("link", last) : appendChildElement("link");
    writeLinkToNode(node, link);
}

void GDataEntryBase::removeLinksWithRel(const QString& rel)
{
    const QString wanted = normalizedRel(rel);
    for (pugi::xml_node node : childElements("link")) {
        // Both written forms of a relation match; childElements collects the nodes first, so
        // removing them inside the loop does not disturb the walk.
        if (normalizedRel(attributeOf(node, "rel")) == wanted) {
            noteChanged();
            m_element.remove_child(node);
        }
    }
}

GDataLink GDataEntryBase::linkWithRelAttributeValue(const QString& rel) const
{
    const QString wanted = normalizedRel(rel);
    // Walks the siblings directly and stops at the first match, without building a list.
    for (pugi::xml_node node = m_element.child("link"); node; node = node.next_sibling("link")) {
        if (hasNormalizedRel(node, wanted))
            return linkFromNode(node);
    }
    return {};
}

QList<GDataLink> GDataEntryBase::linksWithRel(const QString& rel) const
{
    const QString wanted = normalizedRel(rel);
    QList<GDataLink> list;
    for (pugi::xml_node node = m_element.child("link"); node; node = node.next_sibling("link")) {
        if (hasNormalizedRel(node, wanted))
            list << linkFromNode(node);
    }
    return list;
}

QList<GDataCategory> GDataEntryBase::categories() const
{
    QList<GDataCategory> list;
    for (pugi::xml_node node : childElements("category"))
        list << GDataCategory(attributeOf(node, "scheme"), attributeOf(node, "term"),
                              attributeOf(node, "label"));
    return list;
}

void GDataEntryBase::setCategories(const QList<GDataCategory>& categories)
{
    // Duplicates within `categories` (same term and scheme) end up as one element, because
    // addCategory skips them.
    removeChildElements("category");
    for (const GDataCategory& category : categories)
        addCategory(category);
}

void GDataEntryBase::addCategory(const GDataCategory& category)
{
    // Only term and scheme make a duplicate; when one exists, nothing changes, not even its label.
    for (const GDataCategory& existing : categories()) {
        if (existing.term() == category.term() && existing.scheme() == category.scheme())
            return;
    }
    pugi::xml_node last;
    for (pugi::xml_node node : childElements("category"))
        last = node;
    noteChanged();
    pugi::xml_node node =
        last ? m_element.insert_child_after("category", last) : appendChildElement("category");
    if (!category.scheme().isEmpty())
        setAttributeOf(node, "scheme", category.scheme());
    setAttributeOf(node, "term", category.term());
    if (!category.label().isEmpty())
        setAttributeOf(node, "label", category.label());
}

void GDataEntryBase::removeCategory(const GDataCategory& category)
{
    for (pugi::xml_node node : childElements("category")) {
        // An empty scheme in the argument matches any scheme: ("", "x") removes every category
        // whose term is "x".
        if (attributeOf(node, "term") != category.term())
            continue;
        if (!category.scheme().isEmpty() && attributeOf(node, "scheme") != category.scheme())
            continue;
        noteChanged();
        m_element.remove_child(node);
    }
}

bool GDataEntryBase::hasCategoryWithTerm(const QString& term) const
{
    for (pugi::xml_node node = m_element.child("category"); node; node = node.next_sibling("category")) {
        // The scheme is not looked at, so a term under any scheme counts.
        if (QAnyStringView::equal(QUtf8StringView(node.attribute("term").value()), term))
            return true;
    }
    return false;
}

GDataCategory GDataEntryBase::kindCategory() const
{
    for (pugi::xml_node node = m_element.child("category"); node; node = node.next_sibling("category")) {
        // The first category whose scheme is kGDataCategoryScheme is taken; a later one with the
        // same scheme is ignored.
        if (QAnyStringView::equal(QUtf8StringView(node.attribute("scheme").value()), kGDataCategoryScheme))
            return GDataCategory(attributeOf(node, "scheme"), attributeOf(node, "term"),
                                 attributeOf(node, "label"));
    }
    return {};
}

std::optional<GDataBatchStatus> GDataEntryBase::batchStatus() const
{
    pugi::xml_node node = childElement("batch:status");
    if (!node)
        return std::nullopt;
    // QString::toInt gives 0 for a missing or non-numeric code.
    return GDataBatchStatus(attributeOf(node, "code").toInt(), attributeOf(node, "reason"),
                            attributeOf(node, "content-type"));
}

std::optional<GDataBatchInterrupted> GDataEntryBase::batchInterrupted() const
{
    pugi::xml_node node = childElement("batch:interrupted");
    if (!node)
        return std::nullopt;
    // Counts that are missing or non-numeric read as 0.
    return GDataBatchInterrupted(attributeOf(node, "reason"), attributeOf(node, "parsed").toInt(),
                                 attributeOf(node, "success").toInt(), attributeOf(node, "failures").toInt());
}

void GDataEntryBase::setUploadData(const QByteArray& data)
{
    // Bytes and device exclude each other: the device is dropped here, and the bytes are cleared
    // in setUploadFileHandle.
    m_uploadData = data;
    m_uploadDevice.reset();
    m_hasUploadData = true;
}

void GDataEntryBase::setUploadFileHandle(std::shared_ptr<QIODevice> device)
{
    m_uploadDevice = std::move(device);
    m_uploadData.clear();
    // A null device still clears any earlier bytes and leaves the entry without upload data.
    m_hasUploadData = bool(m_uploadDevice);
}

} // namespace tavrel

/*
 * Reads the document-entry elements common to document kinds. Kind is derived from the kind
 * category, dates and people come from child elements, and boolean flags come from a child's value
 * attribute. Labels are kept as categories and switched on or off through the base entry's
 * category methods.
 */
#include "platform/gdata/GDataEntryDocBase.h"

namespace tavrel {

GDataEntryDocPtr GDataEntryDocBase::documentEntry()
{
    auto document = GDataXMLDocument::createWithRoot(QStringLiteral("entry"));
    return std::make_shared<GDataEntryDocBase>(document, document->root());
}

QMap<QString, QString> GDataEntryDocBase::baseDocumentNamespaces()
{
    return {{QString(), kGDataNamespaceAtom},
            {QStringLiteral("gd"), kGDataNamespaceGData},
            {QStringLiteral("docs"), kGDataNamespaceDocuments},
            {QStringLiteral("batch"), kGDataNamespaceBatch},
            {QStringLiteral("app"), kGDataNamespaceAtomPub}};
}

// The kind is the term's part after its last '#': a term "a#b" gives "b", and a term without '#'
// is returned whole.
QString GDataEntryDocBase::kind() const
{
    const GDataCategory category = kindCategory();
    if (category.isNull())
        return {};
    const QString& term = category.term();
    const int hash = term.lastIndexOf(QLatin1Char('#'));
    return hash < 0 ? term : term.mid(hash + 1);
}

std::optional<GDataPerson> GDataEntryDocBase::lastModifiedBy() const
{
    pugi::xml_node node = childElement("gd:lastModifiedBy");
    if (!node)
        return std::nullopt;
    return GDataPerson(text(node.child("name")), text(node.child("email")));
}

QList<GDataLink> GDataEntryDocBase::parentLinks() const
{
    return linksWithRel(kGDataLinkRelParent);
}

GDataFeedLinkPtr GDataEntryDocBase::ACLFeedLink() const
{
    for (pugi::xml_node node : childElements("gd:feedLink")) {
        // The first gd:feedLink with the ACL relation is wrapped over the same document and node,
        // so the feed link shares this entry's tree.
        if (attributeOf(node, "rel") == kGDataLinkRelACL)
            return std::make_shared<GDataFeedLink>(m_document, node);
    }
    return nullptr;
}

std::optional<qint64> GDataEntryDocBase::number(const QString& text)
{
    bool ok = false;
    // Surrounding space is ignored: " 42 " gives 42, while "" or "4x" gives nullopt.
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

std::optional<bool> GDataEntryDocBase::flag(const char* qualifiedName) const
{
    pugi::xml_node node = childElement(qualifiedName);
    if (!node)
        return std::nullopt;
    // Missing element gives nullopt; otherwise only a value of "true" in any case (space trimmed)
    // is true, and a missing value attribute is false.
    return attributeOf(node, "value").trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

void GDataEntryDocBase::setLabel(const QString& term, bool on)
{
    // Turning a label on adds the label category, which is skipped when one with the same term and
    // scheme exists.
    const GDataCategory label = GDataCategory::categoryWithLabelTerm(term);
    if (on)
        addCategory(label);
    else
        removeCategory(GDataCategory(QString(), term));
}

} // namespace tavrel

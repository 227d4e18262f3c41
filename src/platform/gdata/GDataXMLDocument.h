#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <memory>
#include <mutex>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <utility>
#include <vector>

namespace tavrel {

// A pugixml document whose element and attribute names were rewritten at parse time to one fixed prefix per
// namespace URI (Atom unprefixed, "gd", "docs", "batch", "gAcl", "gContact", ...; other namespaces keep the
// sender's prefix unless it clashes). Declarations are taken out of the tree and kept in this prefix table,
// so code finds "gd:resourceId" whatever prefix the sender used, and the writer declares every namespace a
// written element uses. Elements in no namespace carry the internal prefix kNoNamespacePrefix.
class GDataXMLDocument
{
public:
    static const char* const kNoNamespacePrefix;

    GDataXMLDocument();

    // Parses and resolves; answers null with a reason when the bytes are not well-formed XML, use an
    // undeclared prefix or a name that is no qualified name ("a:b:c", "a:.x").
    static std::shared_ptr<GDataXMLDocument> parse(const QByteArray& data, QString* error);
    // A document holding one new element named `qualifiedName` (canonical prefixes) as its root.
    static std::shared_ptr<GDataXMLDocument> createWithRoot(const QString& qualifiedName);

    pugi::xml_document& document() { return m_document; }
    pugi::xml_node root() const { return m_document.document_element(); }

    // The prefix used in this document for a namespace URI; registers the URI when unknown.
    QString prefixForURI(const QString& uri, const QString& preferredPrefix = {});
    QString uriForPrefix(const QString& prefix) const;

    // Copies `source` (an element of `sourceDocument`) as the last child of `parent` (or before `before`
    // when given), renaming prefixes of namespaces that the two documents name differently.
    pugi::xml_node importNode(const GDataXMLDocument& sourceDocument, pugi::xml_node source,
                              pugi::xml_node parent, pugi::xml_node before = {});
    // A new document holding a copy of `element` as root, with the same prefix table.
    std::shared_ptr<GDataXMLDocument> copyElement(pugi::xml_node element) const;

    // The element as XML text declaring every namespace it uses plus `extraURIs`.
    QByteArray serialize(pugi::xml_node element, const QSet<QString>& extraURIs = {},
                         bool withDeclaration = false) const;
    // The URIs used by the element and its descendants.
    QSet<QString> usedNamespaceURIs(pugi::xml_node element) const;

    // The element as the text it was read from holds it, with the namespace declarations it takes from
    // the root put into its start tag, and `extraURIs` declared where their prefix is free: it reads back
    // as the same element. Only for the root or a child of it, in a document read from UTF-8 and not
    // changed since; null otherwise.
    QByteArray receivedText(pugi::xml_node element, const QSet<QString>& extraURIs = {}) const;
    // The tree was changed: the text it was read from no longer describes it. Whatever changes an
    // element through its node says so here.
    void noteChanged() { m_changed = true; }

private:
    bool resolve(QString* error);
    // True when every prefix of `other` names the same URI here.
    bool namesNamespacesAlike(const GDataXMLDocument& other) const;
    QSet<QString> urisOfPrefixes(const std::vector<std::string>& prefixes) const;
    // The prefixed declarations an element with these prefixes needs, by prefix.
    QList<std::pair<QString, QString>> prefixedDeclarations(const std::vector<std::string>& usedPrefixes,
                                                            const QSet<QString>& extraURIs) const;
    // The Atom default and the same as attribute text to write into an Atom root's start tag; null
    // when a value would need escaping. Sorts the prefixes.
    QByteArray rootDeclarations(std::vector<std::string>& usedPrefixes, const QSet<QString>& extraURIs) const;

    // The declarations an element takes from the root, as attribute text; null when it declares one of
    // their prefixes itself.
    QByteArray inheritedDeclarations(pugi::xml_node element, const QSet<QString>& extraURIs) const;

    pugi::xml_document m_document;
    // The text the document was read from (UTF-8 only), the declarations on its root as written there
    // (prefix, URI), and those of the root's children that declare any.
    QByteArray m_source;
    bool m_changed = false;
    std::vector<std::pair<std::string, QString>> m_rootDeclarations;
    std::vector<std::pair<pugi::xml_node, std::vector<std::pair<std::string, QString>>>> m_childDeclarations;
    QMap<QString, QString> m_prefixToURI;
    QMap<QString, QString> m_uriToPrefix;
    // The root declarations last worked out, by the prefixes used and the extra URIs; forgotten when
    // a prefix is added.
    struct Declarations
    {
        std::vector<std::string> prefixes;
        QSet<QString> extraURIs;
        QByteArray text;
    };
    static constexpr size_t kKeptDeclarations = 8;
    mutable std::mutex m_declarationsMutex;
    mutable std::vector<Declarations> m_declarations;
    // The root's declarations as attribute text for its children, by the extra URIs last asked for.
    mutable std::optional<std::pair<QSet<QString>, QByteArray>> m_inherited;
};

} // namespace tavrel

#include "platform/gdata/GDataXMLDocument.h"

#include "platform/gdata/GDataConstants.h"

#include <QStringDecoder>
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavrel {

const char* const GDataXMLDocument::kNoNamespacePrefix = "_nons";

namespace {

struct KnownNamespace
{
    const QString* uri;
    const char* prefix;
};

const std::vector<KnownNamespace>& knownNamespaces()
{
    static const std::vector<KnownNamespace> table = {
        {&kGDataNamespaceAtom, ""},       {&kGDataNamespaceAtomPub, "app"},
        {&kGDataNamespaceGData, "gd"},    {&kGDataNamespaceDocuments, "docs"},
        {&kGDataNamespaceBatch, "batch"}, {&kGDataNamespaceOpenSearch, "openSearch"},
        {&kGDataNamespaceACL, "gAcl"},    {&kGDataNamespaceContact, "gContact"},
        {&kGDataNamespaceXML, "xml"},
    };
    return table;
}

std::pair<QString, QString> splitName(const char* name)
{
    const QString qname = QString::fromUtf8(name);
    const int colon = qname.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return {QString(), qname};
    return {qname.left(colon), qname.mid(colon + 1)};
}

QString joinName(const QString& prefix, const QString& local)
{
    return prefix.isEmpty() ? local : prefix + QLatin1Char(':') + local;
}

// Visits every element below and including `start`, depth first, without recursion (hostile input may
// nest deeply). `enter` runs on the way down, `leave` on the way up.
template <class Enter, class Leave> void walkElements(pugi::xml_node start, Enter enter, Leave leave)
{
    pugi::xml_node node = start;
    while (node) {
        enter(node);
        pugi::xml_node child = node.first_child();
        while (child && child.type() != pugi::node_element)
            child = child.next_sibling();
        if (child) {
            node = child;
            continue;
        }
        while (node) {
            leave(node);
            if (node == start)
                return;
            pugi::xml_node next = node.next_sibling();
            while (next && next.type() != pugi::node_element)
                next = next.next_sibling();
            if (next) {
                node = next;
                break;
            }
            node = node.parent();
        }
    }
}

// A name the writer can write back as it was read: a local name, or one prefix and a local name, each
// starting with a character a name may start with. The parser lets "a:b:c", ":a" or "a:.x" through.
// Sets `colon` to the name's colon, or null; one pass over the name.
bool isQualifiedName(const char* name, const char*& colon)
{
    const auto startsName = [](const char* part) {
        const char c = *part;
        return c != '\0' && c != ':' && c != '.' && c != '-' && !(c >= '0' && c <= '9');
    };
    if (!startsName(name))
        return false;
    colon = nullptr;
    for (const char* c = name + 1; *c; ++c) {
        if (*c != ':')
            continue;
        if (colon)
            return false;
        colon = c;
    }
    return !colon || startsName(colon + 1);
}

// Remembers the prefix of a qualified name once; documents use few distinct prefixes.
void notePrefix(std::vector<std::string>& prefixes, const char* name)
{
    const char* colon = std::strchr(name, ':');
    const std::string_view prefix = colon ? std::string_view(name, size_t(colon - name)) : std::string_view();
    for (const std::string& known : prefixes) {
        if (known == prefix)
            return;
    }
    prefixes.emplace_back(prefix);
}

// An element name carrying the internal prefix of elements in no namespace.
bool isInNoNamespace(const char* name)
{
    const size_t length = std::strlen(GDataXMLDocument::kNoNamespacePrefix);
    return std::strncmp(name, GDataXMLDocument::kNoNamespacePrefix, length) == 0 && name[length] == ':';
}

// A character reference the reader refuses: one to a character that is none (a surrogate, U+FFFE,
// U+FFFF, past Unicode) or to U+0000, which pugixml takes and which cuts its text short, so that what
// it writes back reads as another document (a stray NUL it refuses itself). References to the other
// control characters stay: they read back as written, and services write control characters so.
bool isRefusedReference(quint64 code)
{
    return code == 0 || (code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE || code == 0xFFFF ||
           code > 0x10FFFF;
}

// The value of the character reference at `text` ("&#...;" or "&#x...;"), or nothing where pugixml keeps
// the text as it stands. A value past Unicode stays past it (pugixml's own arithmetic wraps it round,
// "&#4294967296;" to U+0000).
std::optional<quint64> characterReference(std::string_view text)
{
    const bool hex = text.size() > 2 && text[2] == 'x';
    size_t at = hex ? 3 : 2;
    quint64 code = 0;
    const size_t first = at;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            break;
        code = std::min<quint64>(code * (hex ? 16 : 10) + quint64(digit), 0x110000);
    }
    if (at == first || at == text.size() || text[at] != ';')
        return std::nullopt;
    return code;
}

// True when the text (UTF-8 or Latin-1) holds a character reference the reader refuses anywhere, as text
// or as markup. Most documents hold none: one pass looking for '&' tells, without following the markup.
bool holdsRefusedReference(std::string_view text)
{
    for (size_t at = text.find('&'); at != std::string_view::npos; at = text.find('&', at + 1))
        if (at + 1 < text.size() && text[at + 1] == '#')
            if (const auto code = characterReference(text.substr(at)); code && isRefusedReference(*code))
                return true;
    return false;
}

// The offset of the first character reference the reader refuses among those the parser decodes: in
// text and attribute values, not in comments, CDATA sections, processing instructions or the document
// type, where references are text or dropped. Read from a parse that keeps references as written, so
// that the parser itself says where text and values stand: following the markup by hand took a "<!--"
// inside an attribute value for a comment and passed over the references after it. The offset is the
// text's or the element's in the parser's UTF-8; -1 when there is none.
qsizetype refusedReferenceOffset(const QByteArray& data)
{
    pugi::xml_document raw;
    if (!raw.load_buffer(data.constData(), size_t(data.size()), pugi::parse_default & ~pugi::parse_escapes,
                         pugi::encoding_auto))
        return -1;
    qsizetype found = -1;
    const auto check = [&](pugi::xml_node node, const char* value) {
        if (found < 0 && holdsRefusedReference(value))
            found = qsizetype(std::max<ptrdiff_t>(node.offset_debug(), 0));
    };
    for (pugi::xml_node top = raw.first_child(); top && found < 0; top = top.next_sibling()) {
        if (top.type() != pugi::node_element)
            continue;
        walkElements(
            top,
            [&](pugi::xml_node element) {
                for (pugi::xml_attribute attr = element.first_attribute(); attr; attr = attr.next_attribute())
                    check(element, attr.value());
                for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling())
                    if (child.type() == pugi::node_pcdata)
                        check(child, child.value());
            },
            [](pugi::xml_node) {});
    }
    return found;
}

// The text of a document pugixml read as UTF-16 or UTF-32, in UTF-8.
QByteArray utf8OfWideText(const QByteArray& data, pugi::xml_encoding encoding)
{
    QStringConverter::Encoding from = QStringConverter::Utf16LE;
    if (encoding == pugi::encoding_utf16_be)
        from = QStringConverter::Utf16BE;
    else if (encoding == pugi::encoding_utf32_le)
        from = QStringConverter::Utf32LE;
    else if (encoding == pugi::encoding_utf32_be)
        from = QStringConverter::Utf32BE;
    QStringDecoder decoder(from);
    return QString(decoder(data)).toUtf8();
}

// Appends what pugixml writes, with `insertion` put in once `offset` bytes have been written.
struct SplicingWriter : pugi::xml_writer
{
    SplicingWriter(QByteArray& bytes, size_t offset, const QByteArray& insertion)
        : m_bytes(bytes), m_left(offset), m_insertion(insertion)
    {}
    void write(const void* data, size_t size) override
    {
        const char* text = static_cast<const char*>(data);
        if (m_left > 0 && m_left <= size) {
            m_bytes.append(text, qsizetype(m_left));
            m_bytes.append(m_insertion);
            text += m_left;
            size -= m_left;
            m_left = 0;
        } else if (m_left > size) {
            m_left -= size;
        }
        m_bytes.append(text, qsizetype(size));
    }
    QByteArray& m_bytes;
    size_t m_left;
    const QByteArray& m_insertion;
};

struct ByteArrayWriter : pugi::xml_writer
{
    explicit ByteArrayWriter(QByteArray& bytes) : m_bytes(bytes) {}
    void write(const void* data, size_t size) override
    {
        m_bytes.append(static_cast<const char*>(data), qsizetype(size));
    }
    QByteArray& m_bytes;
};

} // namespace

GDataXMLDocument::GDataXMLDocument()
{
    for (const auto& known : knownNamespaces()) {
        m_prefixToURI.insert(QString::fromLatin1(known.prefix), *known.uri);
        m_uriToPrefix.insert(*known.uri, QString::fromLatin1(known.prefix));
    }
    m_prefixToURI.insert(QString::fromLatin1(kNoNamespacePrefix), QString());
    m_uriToPrefix.insert(QString(), QString::fromLatin1(kNoNamespacePrefix));
}

std::shared_ptr<GDataXMLDocument> GDataXMLDocument::parse(const QByteArray& data, QString* error)
{
    auto doc = std::make_shared<GDataXMLDocument>();
    const pugi::xml_parse_result result = doc->m_document.load_buffer(
        data.constData(), size_t(data.size()), pugi::parse_default, pugi::encoding_auto);
    if (!result) {
        if (error)
            *error = QStringLiteral("%1 at offset %2")
                         .arg(QString::fromUtf8(result.description()))
                         .arg(result.offset);
        return nullptr;
    }
    if (!doc->root()) {
        if (error)
            *error = QStringLiteral("no root element");
        return nullptr;
    }
    const bool wide = result.encoding != pugi::encoding_utf8 && result.encoding != pugi::encoding_latin1;
    const QByteArray text = wide ? utf8OfWideText(data, result.encoding) : data;
    if (const qsizetype at = holdsRefusedReference(std::string_view(text.constData(), size_t(text.size())))
                                 ? refusedReferenceOffset(data)
                                 : -1;
        at >= 0) {
        if (error)
            *error = QStringLiteral("a reference to a character XML does not allow at offset %1%2")
                         .arg(at)
                         .arg(wide ? QStringLiteral(" of the text in UTF-8") : QString());
        return nullptr;
    }
    if (!doc->resolve(error))
        return nullptr;
    if (result.encoding == pugi::encoding_utf8)
        doc->m_source = data;
    return doc;
}

std::shared_ptr<GDataXMLDocument> GDataXMLDocument::createWithRoot(const QString& qualifiedName)
{
    auto doc = std::make_shared<GDataXMLDocument>();
    doc->m_document.append_child(qualifiedName.toUtf8().constData());
    return doc;
}

QString GDataXMLDocument::prefixForURI(const QString& uri, const QString& preferredPrefix)
{
    auto it = m_uriToPrefix.constFind(uri);
    if (it != m_uriToPrefix.constEnd())
        return it.value();
    QString prefix = preferredPrefix;
    if (prefix.isEmpty() || m_prefixToURI.contains(prefix)) {
        int n = 1;
        do {
            prefix = QStringLiteral("ns%1").arg(n++);
        } while (m_prefixToURI.contains(prefix));
    }
    m_prefixToURI.insert(prefix, uri);
    m_uriToPrefix.insert(uri, prefix);
    std::lock_guard lock(m_declarationsMutex);
    m_declarations.clear();
    m_inherited.reset();
    return prefix;
}

QString GDataXMLDocument::uriForPrefix(const QString& prefix) const
{
    return m_prefixToURI.value(prefix);
}

bool GDataXMLDocument::resolve(QString* error)
{
    // In-scope declarations as a stack; the mark per element tells where its own begin. Each declaration
    // resolves its canonical prefix once, on first use, so the walk stays linear and allocation-free for
    // names that keep their prefix.
    struct Declaration
    {
        Declaration(std::string declaredPrefix, QString declaredURI)
            : prefix(std::move(declaredPrefix)), uri(std::move(declaredURI))
        {}
        std::string prefix;
        QString uri;
        bool resolved = false;
        std::string canonical;
    };
    std::vector<Declaration> scope;
    std::vector<size_t> marks;
    Declaration xmlDeclaration{"xml", kGDataNamespaceXML};
    Declaration noDefault{"", QString()};
    QString failure;

    auto lookup = [&](std::string_view prefix) -> Declaration* {
        if (prefix == "xml")
            return &xmlDeclaration;
        for (auto it = scope.rbegin(); it != scope.rend(); ++it) {
            if (it->prefix == prefix)
                return &*it;
        }
        return prefix.empty() ? &noDefault : nullptr; // no default declaration: no namespace
    };
    auto canonical = [&](Declaration* decl) -> const std::string& {
        if (!decl->resolved) {
            decl->canonical = prefixForURI(decl->uri, QString::fromUtf8(decl->prefix)).toStdString();
            decl->resolved = true;
        }
        return decl->canonical;
    };
    std::string renamed;
    auto rename = [&](const std::string& prefix, const char* local) -> const char* {
        renamed = prefix;
        if (!renamed.empty())
            renamed += ':';
        renamed += local;
        return renamed.c_str();
    };

    // The prefixed attributes of the element at hand, resolved once its own declarations are known.
    std::vector<std::pair<pugi::xml_attribute, const char*>> prefixed;
    walkElements(
        root(),
        [&](pugi::xml_node element) {
            marks.push_back(scope.size());
            if (!failure.isEmpty())
                return;
            prefixed.clear();
            for (pugi::xml_attribute attr = element.first_attribute(); attr;) {
                pugi::xml_attribute next = attr.next_attribute();
                const char* name = attr.name();
                const char* colon = nullptr;
                if (!isQualifiedName(name, colon)) {
                    failure = QStringLiteral("malformed attribute name \"%1\"").arg(QString::fromUtf8(name));
                    return;
                }
                const bool declares = name[0] == 'x' && std::strncmp(name, "xmlns", 5) == 0 &&
                                      (colon ? colon == name + 5 : name[5] == '\0');
                if (declares) {
                    scope.emplace_back(colon ? std::string(colon + 1) : std::string(),
                                       QString::fromUtf8(attr.value()));
                    element.remove_attribute(attr);
                } else if (colon) {
                    prefixed.emplace_back(attr, colon); // unprefixed attributes are in no namespace
                }
                attr = next;
            }
            // What the root declares, and what its children declare themselves, is kept for
            // receivedText().
            if (marks.size() <= 2 && scope.size() > marks.back()) {
                std::vector<std::pair<std::string, QString>> own;
                for (auto it = scope.begin() + std::ptrdiff_t(marks.back()); it != scope.end(); ++it)
                    own.emplace_back(it->prefix, it->uri);
                if (marks.size() == 1)
                    m_rootDeclarations = std::move(own);
                else
                    m_childDeclarations.emplace_back(element, std::move(own));
            }
            const char* name = element.name();
            const char* colon = nullptr;
            if (!isQualifiedName(name, colon)) {
                failure = QStringLiteral("malformed element name \"%1\"").arg(QString::fromUtf8(name));
                return;
            }
            const std::string_view prefix =
                colon ? std::string_view(name, size_t(colon - name)) : std::string_view();
            const char* local = colon ? colon + 1 : name;
            Declaration* decl = lookup(prefix);
            if (!decl) {
                failure = QStringLiteral("undeclared namespace prefix \"%1\"")
                              .arg(QString::fromUtf8(prefix.data(), qsizetype(prefix.size())));
                return;
            }
            const std::string& elementPrefix = canonical(decl);
            if (elementPrefix != prefix)
                element.set_name(rename(elementPrefix, local));
            for (auto& [attr, attrColon] : prefixed) {
                const std::string_view attrPrefix(attr.name(), size_t(attrColon - attr.name()));
                Declaration* attrDecl = lookup(attrPrefix);
                if (!attrDecl || attrDecl->uri.isEmpty()) {
                    failure = QStringLiteral("undeclared namespace prefix \"%1\"")
                                  .arg(QString::fromUtf8(attrPrefix.data(), qsizetype(attrPrefix.size())));
                    return;
                }
                const std::string& mine = canonical(attrDecl);
                if (mine != attrPrefix)
                    attr.set_name(rename(mine, attrColon + 1));
            }
        },
        [&](pugi::xml_node) {
            scope.erase(scope.begin() + std::ptrdiff_t(marks.back()), scope.end());
            marks.pop_back();
        });

    if (!failure.isEmpty()) {
        if (error)
            *error = failure;
        return false;
    }
    return true;
}

pugi::xml_node GDataXMLDocument::importNode(const GDataXMLDocument& sourceDocument, pugi::xml_node source,
                                            pugi::xml_node parent, pugi::xml_node before)
{
    noteChanged();
    pugi::xml_node copy = before ? parent.insert_copy_before(source, before) : parent.append_copy(source);
    if (&sourceDocument == this || namesNamespacesAlike(sourceDocument))
        return copy;
    auto rename = [&](const char* name) -> QString {
        auto [prefix, local] = splitName(name);
        const QString uri = sourceDocument.uriForPrefix(prefix);
        const QString mine = prefixForURI(uri, prefix);
        if (mine == prefix)
            return QString();
        return joinName(mine, local);
    };
    walkElements(
        copy,
        [&](pugi::xml_node element) {
            const QString name = rename(element.name());
            if (!name.isNull())
                element.set_name(name.toUtf8().constData());
            for (pugi::xml_attribute attr = element.first_attribute(); attr; attr = attr.next_attribute()) {
                if (!std::strchr(attr.name(), ':'))
                    continue;
                const QString attrName = rename(attr.name());
                if (!attrName.isNull())
                    attr.set_name(attrName.toUtf8().constData());
            }
        },
        [](pugi::xml_node) {});
    return copy;
}

bool GDataXMLDocument::namesNamespacesAlike(const GDataXMLDocument& other) const
{
    // Pages of one service share their prefix table: then no name needs renaming.
    if (other.m_prefixToURI.size() > m_prefixToURI.size())
        return false;
    for (auto it = other.m_prefixToURI.constBegin(); it != other.m_prefixToURI.constEnd(); ++it) {
        auto mine = m_prefixToURI.constFind(it.key());
        if (mine == m_prefixToURI.constEnd() || mine.value() != it.value())
            return false;
    }
    return true;
}

std::shared_ptr<GDataXMLDocument> GDataXMLDocument::copyElement(pugi::xml_node element) const
{
    auto doc = std::make_shared<GDataXMLDocument>();
    doc->m_prefixToURI = m_prefixToURI;
    doc->m_uriToPrefix = m_uriToPrefix;
    doc->m_document.append_copy(element);
    return doc;
}

QSet<QString> GDataXMLDocument::usedNamespaceURIs(pugi::xml_node element) const
{
    std::vector<std::string> prefixes;
    walkElements(
        element,
        [&](pugi::xml_node node) {
            notePrefix(prefixes, node.name());
            for (pugi::xml_attribute attr = node.first_attribute(); attr; attr = attr.next_attribute()) {
                if (std::strchr(attr.name(), ':'))
                    notePrefix(prefixes, attr.name());
            }
        },
        [](pugi::xml_node) {});
    return urisOfPrefixes(prefixes);
}

QSet<QString> GDataXMLDocument::urisOfPrefixes(const std::vector<std::string>& prefixes) const
{
    QSet<QString> uris;
    for (const std::string& prefix : prefixes)
        uris.insert(uriForPrefix(QString::fromUtf8(prefix.data(), qsizetype(prefix.size()))));
    uris.remove(QString());
    return uris;
}

QByteArray GDataXMLDocument::serialize(pugi::xml_node element, const QSet<QString>& extraURIs,
                                       bool withDeclaration) const
{
    if (!element)
        return {};
    QByteArray bytes = withDeclaration ? QByteArray("<?xml version='1.0' encoding='UTF-8'?>") : QByteArray();
    ByteArrayWriter writer(bytes);
    const unsigned flags = pugi::format_raw | pugi::format_no_declaration;

    // Most elements (every entry of a feed) are Atom elements with nothing in no namespace below them:
    // then only the root takes declarations, spliced into its start tag as written, with no copy of
    // the tree to rewrite.
    bool rewrites = std::strchr(element.name(), ':') != nullptr;
    std::vector<std::string> usedPrefixes;
    walkElements(
        element,
        [&](pugi::xml_node node) {
            const char* name = node.name();
            notePrefix(usedPrefixes, name);
            for (pugi::xml_attribute attr = node.first_attribute(); attr; attr = attr.next_attribute()) {
                if (std::strchr(attr.name(), ':'))
                    notePrefix(usedPrefixes, attr.name());
            }
            rewrites = rewrites || isInNoNamespace(name);
        },
        [](pugi::xml_node) {});
    if (!rewrites) {
        const QByteArray declarations = rootDeclarations(usedPrefixes, extraURIs);
        if (!declarations.isNull()) {
            // pugixml writes '<' and the name first.
            SplicingWriter splicing(bytes, 1 + std::strlen(element.name()), declarations);
            element.print(splicing, "", flags, pugi::encoding_utf8);
            return bytes;
        }
    }

    pugi::xml_document out;
    pugi::xml_node root = out.append_copy(element);
    // Default namespace handling: Atom elements are unprefixed and rely on a default declaration; elements
    // in no namespace need the default undeclared wherever Atom is the default around them.
    const QByteArray atomURI = kGDataNamespaceAtom.toUtf8();
    std::vector<bool> atomDefault; // per open element: is Atom the default namespace inside it
    walkElements(
        root,
        [&](pugi::xml_node node) {
            const bool outer = atomDefault.empty() ? false : atomDefault.back();
            const char* name = node.name();
            const bool prefixed = std::strchr(name, ':') != nullptr;
            bool inner = outer;
            if (!prefixed && !outer) {
                node.prepend_attribute("xmlns").set_value(atomURI.constData());
                inner = true;
            } else if (isInNoNamespace(name)) {
                const std::string local(name + std::strlen(kNoNamespacePrefix) + 1);
                node.set_name(local.c_str());
                if (outer) {
                    node.prepend_attribute("xmlns").set_value("");
                    inner = false;
                }
            }
            atomDefault.push_back(inner);
        },
        [&](pugi::xml_node) { atomDefault.pop_back(); });

    // Prefixed declarations on the root, in a stable order; the root's own default declaration stays first.
    pugi::xml_attribute after = root.attribute("xmlns");
    for (const auto& [prefix, uri] : prefixedDeclarations(usedPrefixes, extraURIs)) {
        const QByteArray name = "xmlns:" + prefix.toUtf8();
        pugi::xml_attribute attr = after ? root.insert_attribute_after(name.constData(), after)
                                         : root.prepend_attribute(name.constData());
        attr.set_value(uri.toUtf8().constData());
        after = attr;
    }
    // No default declaration is added to the root afterwards: an Atom root has one from the walk, and an
    // unprefixed root without one is in no namespace (a default here would move it and every unprefixed
    // element below it into Atom).
    out.save(writer, "", flags, pugi::encoding_utf8);
    return bytes;
}

QList<std::pair<QString, QString>>
GDataXMLDocument::prefixedDeclarations(const std::vector<std::string>& usedPrefixes,
                                       const QSet<QString>& extraURIs) const
{
    QSet<QString> uris = urisOfPrefixes(usedPrefixes);
    uris.unite(extraURIs);
    uris.remove(QString());
    uris.remove(kGDataNamespaceXML);
    const QString noNamespace = QString::fromLatin1(kNoNamespacePrefix);
    QStringList prefixes;
    for (const QString& uri : std::as_const(uris)) {
        const QString prefix = m_uriToPrefix.value(uri);
        if (!prefix.isEmpty() && prefix != noNamespace)
            prefixes << prefix;
    }
    prefixes.sort();
    QList<std::pair<QString, QString>> declarations;
    declarations.reserve(prefixes.size());
    for (const QString& prefix : std::as_const(prefixes))
        declarations.append({prefix, m_prefixToURI.value(prefix)});
    return declarations;
}

QByteArray GDataXMLDocument::rootDeclarations(std::vector<std::string>& usedPrefixes,
                                              const QSet<QString>& extraURIs) const
{
    // The entries of a page need the same declarations: they are worked out once per document.
    std::sort(usedPrefixes.begin(), usedPrefixes.end());
    std::lock_guard lock(m_declarationsMutex);
    for (const Declarations& known : m_declarations)
        if (known.prefixes == usedPrefixes && known.extraURIs == extraURIs)
            return known.text;
    // Written as pugixml writes attributes; a value it would escape is left to it (null answer).
    QByteArray text;
    const auto append = [&text](const QByteArray& name, const QString& value) {
        const QByteArray bytes = value.toUtf8();
        for (const char c : bytes)
            if (uchar(c) < 0x20 || c == '&' || c == '<' || c == '>' || c == '"' || c == '\'')
                return false;
        text += ' ' + name + "=\"" + bytes + '"';
        return true;
    };
    bool plain = append("xmlns", kGDataNamespaceAtom);
    for (const auto& [prefix, uri] : prefixedDeclarations(usedPrefixes, extraURIs))
        plain = plain && append("xmlns:" + prefix.toUtf8(), uri);
    if (!plain)
        text = QByteArray();
    if (m_declarations.size() >= kKeptDeclarations)
        m_declarations.clear();
    m_declarations.push_back({usedPrefixes, extraURIs, text});
    return text;
}

} // namespace tavrel

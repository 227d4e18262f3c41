// The text an element came in, kept so that storing it needs no writing out again.
#include "platform/gdata/GDataConstants.h"
#include "platform/gdata/GDataXMLDocument.h"

#include <QStringList>
#include <algorithm>
#include <cstring>
#include <string_view>

namespace tavrel {

namespace {

// The end (one past its '>') of the element whose start tag begins at `start` in well-formed text;
// -1 when the text ends first. Comments, CDATA sections and processing instructions are passed over,
// and a '>' inside a quoted attribute value ends no tag.
qsizetype elementEnd(std::string_view text, size_t start)
{
    size_t depth = 0;
    size_t at = start;
    const auto skipPast = [&](std::string_view closing) {
        const size_t found = text.find(closing, at);
        at = found == std::string_view::npos ? found : found + closing.size();
    };
    while (at != std::string_view::npos && at < text.size()) {
        at = text.find('<', at);
        if (at == std::string_view::npos)
            break;
        const std::string_view rest = text.substr(at);
        if (rest.substr(0, 4) == "<!--") {
            skipPast("-->");
        } else if (rest.substr(0, 9) == "<![CDATA[") {
            skipPast("]]>");
        } else if (rest.substr(0, 2) == "<?") {
            skipPast("?>");
        } else if (rest.substr(0, 2) == "<!") {
            return -1; // no declaration stands inside an element
        } else if (rest.substr(0, 2) == "</") {
            skipPast(">");
            if (depth == 0)
                return -1;
            if (--depth == 0)
                return at == std::string_view::npos ? -1 : qsizetype(at);
        } else {
            char quote = 0;
            size_t end = at + 1;
            for (; end < text.size(); ++end) {
                const char c = text[end];
                if (quote) {
                    if (c == quote)
                        quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    break;
                }
            }
            if (end >= text.size())
                return -1;
            at = end + 1;
            if (text[end - 1] != '/')
                ++depth;
            else if (depth == 0)
                return qsizetype(at);
        }
    }
    return -1;
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The end of the element named `name` when its end tag stands just before `next` (where what follows
// the element begins), white space apart; -1 otherwise. Nothing but markup stands there, so no comment
// or CDATA section can hold what is found.
qsizetype endTagBefore(std::string_view text, size_t next, std::string_view name)
{
    size_t at = next;
    while (at > 0 && isSpace(text[at - 1]))
        --at;
    if (at == 0 || text[at - 1] != '>')
        return -1;
    const size_t end = at--;
    while (at > 0 && isSpace(text[at - 1]))
        --at;
    if (at < name.size() + 2)
        return -1;
    const size_t open = at - name.size() - 2;
    if (text.substr(open, 2) != "</" || text.substr(open + 2, name.size()) != name)
        return -1;
    return qsizetype(end);
}

// Where the root's end tag begins, when nothing but white space follows it; npos otherwise.
size_t rootEndTag(std::string_view text)
{
    size_t at = text.size();
    while (at > 0 && isSpace(text[at - 1]))
        --at;
    if (at == 0 || text[at - 1] != '>')
        return std::string_view::npos;
    const size_t open = text.rfind('<', at - 1);
    return open != std::string_view::npos && text.substr(open, 2) == "</" ? open : std::string_view::npos;
}

// A namespace declaration as attribute text, " xmlns:prefix="uri"", escaped to read back as it is.
void appendDeclaration(QByteArray& text, const std::string& prefix, const QString& uri)
{
    text += " xmlns";
    if (!prefix.empty())
        text += ':' + QByteArray::fromStdString(prefix);
    text += "=\"";
    for (const char c : uri.toUtf8()) {
        if (c == '&')
            text += "&amp;";
        else if (c == '<')
            text += "&lt;";
        else if (c == '"')
            text += "&quot;";
        else if (uchar(c) < 0x20)
            text += "&#" + QByteArray::number(int(uchar(c))) + ';';
        else
            text += c;
    }
    text += '"';
}

} // namespace

QByteArray GDataXMLDocument::receivedText(pugi::xml_node element, const QSet<QString>& extraURIs) const
{
    if (m_changed || m_source.isNull() || !element || element.type() != pugi::node_element)
        return {};
    const bool isRoot = element == root();
    if (!isRoot && element.parent() != root())
        return {};
    // The offset of the element's name in the text read: the tree has not moved it.
    const ptrdiff_t nameAt = element.offset_debug();
    const std::string_view text(m_source.constData(), size_t(m_source.size()));
    if (nameAt < 1 || size_t(nameAt) >= text.size() || text[size_t(nameAt) - 1] != '<')
        return {};
    const size_t start = size_t(nameAt) - 1;
    size_t nameEnd = size_t(nameAt);
    while (nameEnd < text.size() && !std::strchr(" \t\r\n/>", text[nameEnd]))
        ++nameEnd;
    // A child's end tag stands before its next sibling, or the root's end tag: found there without
    // reading the child through; else read through.
    qsizetype end = -1;
    if (!isRoot) {
        size_t next = std::string_view::npos;
        if (const pugi::xml_node sibling = element.next_sibling(); !sibling)
            next = rootEndTag(text);
        else if (const ptrdiff_t at = sibling.offset_debug();
                 sibling.type() == pugi::node_element && at > 0 && text[size_t(at) - 1] == '<')
            next = size_t(at) - 1;
        if (next != std::string_view::npos && next > nameEnd)
            end = endTagBefore(text, next, text.substr(size_t(nameAt), nameEnd - size_t(nameAt)));
    }
    if (end < 0)
        end = elementEnd(text, start);
    if (end < 0 || size_t(end) < nameEnd)
        return {};
    const QByteArray declarations = inheritedDeclarations(element, extraURIs);
    QByteArray bytes;
    bytes.reserve(qsizetype(size_t(end) - start) + declarations.size());
    bytes.append(text.data() + start, qsizetype(nameEnd - start));
    bytes.append(declarations);
    bytes.append(text.data() + nameEnd, qsizetype(size_t(end) - nameEnd));
    return bytes;
}

QByteArray GDataXMLDocument::inheritedDeclarations(pugi::xml_node element,
                                                   const QSet<QString>& extraURIs) const
{
    using List = std::vector<std::pair<std::string, QString>>;
    static const List none;
    const bool isRoot = element == root();
    const List& inherited = isRoot ? none : m_rootDeclarations;
    const List* own = isRoot ? &m_rootDeclarations : &none;
    for (const auto& [child, declared] : m_childDeclarations)
        if (child == element)
            own = &declared;
    // The children of a page declare nothing themselves: they all take the same text.
    const bool shared = !isRoot && own->empty();
    std::lock_guard lock(m_declarationsMutex);
    if (shared && m_inherited && m_inherited->first == extraURIs)
        return m_inherited->second;
    const auto declaresPrefix = [](const List& list, const std::string& prefix) {
        return std::any_of(list.begin(), list.end(), [&](const auto& d) { return d.first == prefix; });
    };
    QByteArray text;
    QSet<QString> declaredURIs;
    for (const auto& [prefix, uri] : inherited) {
        if (declaresPrefix(*own, prefix))
            continue; // its own declaration stands
        appendDeclaration(text, prefix, uri);
        declaredURIs.insert(uri);
    }
    for (const auto& [prefix, uri] : *own)
        declaredURIs.insert(uri);
    QStringList extras(extraURIs.cbegin(), extraURIs.cend());
    extras.sort();
    for (const QString& uri : std::as_const(extras)) {
        const std::string prefix = m_uriToPrefix.value(uri).toStdString();
        if (uri.isEmpty() || prefix.empty() || prefix == kNoNamespacePrefix || uri == kGDataNamespaceXML ||
            declaredURIs.contains(uri) || declaresPrefix(inherited, prefix) || declaresPrefix(*own, prefix))
            continue;
        appendDeclaration(text, prefix, uri);
    }
    if (shared)
        m_inherited = std::make_pair(extraURIs, text);
    return text;
}

} // namespace tavrel

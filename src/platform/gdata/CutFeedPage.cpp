#include "platform/gdata/CutFeedPage.h"

#include "platform/gdata/GDataConstants.h"

#include <cstring>
#include <pugixml.hpp>

namespace tavrel {

namespace {

// The namespace an element's prefix stands for, from the declarations on it and on its parents.
QString namespaceOf(const pugi::xml_node& element)
{
    const char* name = element.name();
    const char* colon = std::strchr(name, ':');
    const QByteArray declaration =
        colon ? "xmlns:" + QByteArray(name, qsizetype(colon - name)) : QByteArray("xmlns");
    for (pugi::xml_node node = element; node.type() == pugi::node_element; node = node.parent())
        if (const pugi::xml_attribute attribute = node.attribute(declaration.constData()))
            return QString::fromUtf8(attribute.value());
    return {};
}

bool isAtom(const pugi::xml_node& element, const char* localName)
{
    const char* name = element.name();
    const char* colon = std::strchr(name, ':');
    return std::strcmp(colon ? colon + 1 : name, localName) == 0 &&
           namespaceOf(element) == kGDataNamespaceAtom;
}

} // namespace

std::optional<int> CutFeedPage::entriesBegun(const QByteArray& bytes, qsizetype* lastBegan)
{
    if (lastBegan)
        *lastBegan = -1;
    pugi::xml_document document;
    // The bytes end midway, so the parse fails; what it read before stays in the tree.
    document.load_buffer(bytes.constData(), size_t(bytes.size()), pugi::parse_minimal);
    const pugi::xml_node feed = document.document_element();
    if (!feed || !isAtom(feed, "feed"))
        return std::nullopt;
    int begun = 0;
    for (pugi::xml_node child = feed.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element && isAtom(child, "entry")) {
            ++begun;
            // The offset of the element's name, right after its '<'.
            if (const ptrdiff_t name = child.offset_debug(); lastBegan && name > 0)
                *lastBegan = qsizetype(name) - 1;
        }
    return begun;
}

} // namespace tavrel

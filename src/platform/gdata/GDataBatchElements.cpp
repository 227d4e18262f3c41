/*
 * Strips batch elements from entries before they are stored or sent. It works on the direct
 * children of an entry's element and treats an element as a batch element when its qualified name
 * begins with "batch:". When something must go, it edits a copy, so the caller's object keeps its
 * batch elements. When nothing needs removing, it returns the object's own text. For a request, a
 * batch feed's entries keep batch:id and batch:operation, while a single entry loses every batch
 * element.
 */
#include "platform/gdata/GDataBatchElements.h"

#include "platform/gdata/GDataFeedBase.h"

#include <algorithm>
#include <cstring>

namespace tavrel {

namespace {

// Recognised by the written prefix alone, so only elements written as "batch:…" count.
bool isBatchElement(pugi::xml_node node)
{
    return node.type() == pugi::node_element && std::strncmp(node.name(), "batch:", 6) == 0;
}

// Checks the name only, so callers test isBatchElement first; every other batch element counts as
// part of an answer.
bool isBatchRequestElement(pugi::xml_node node)
{
    return std::strcmp(node.name(), "batch:id") == 0 || std::strcmp(node.name(), "batch:operation") == 0;
}

bool hasAnswerElements(const GDataEntryBase& entry)
{
    for (pugi::xml_node node = entry.XMLElement().first_child(); node; node = node.next_sibling()) {
        if (isBatchElement(node) && !isBatchRequestElement(node))
            return true;
    }
    return false;
}

} // namespace

bool GDataBatchElements::hasBatchElements(const GDataEntryBase& entry)
{
    for (pugi::xml_node node = entry.XMLElement().first_child(); node; node = node.next_sibling()) {
        if (isBatchElement(node))
            return true;
    }
    return false;
}

void GDataBatchElements::removeBatchElements(GDataEntryBase& entry, bool keepRequest)
{
    pugi::xml_node element = entry.XMLElement();
    // The sibling is read before the node is removed, because a removed node can no longer lead to
    // the next one.
    for (pugi::xml_node node = element.first_child(); node;) {
        const pugi::xml_node next = node.next_sibling();
        if (isBatchElement(node) && !(keepRequest && isBatchRequestElement(node))) {
            entry.XMLDocument()->noteChanged();
            element.remove_child(node);
        }
        node = next;
    }
}

QString GDataBatchElements::XMLStringWithoutBatchElements(const GDataEntryBase& entry)
{
    if (!hasBatchElements(entry))
        return entry.XMLString();
    // The entry is copied so that its own tree keeps the batch elements.
    const auto copy = entry.copyAs<GDataEntryBase>();
    removeBatchElements(*copy);
    return copy->XMLString();
}

QByteArray GDataBatchElements::textToStore(const GDataEntryBase& entry)
{
    // The received text is reused only when the entry has no batch elements and receivedXMLData
    // gives a non-null array; otherwise the text is serialized again.
    if (!hasBatchElements(entry))
        if (QByteArray received = entry.receivedXMLData(); !received.isNull())
            return received;
    return XMLStringWithoutBatchElements(entry).toUtf8();
}

QByteArray GDataBatchElements::requestData(const GDataObjectPtr& object, bool batch)
{
    if (batch) {
        // When the object is not a feed, the list stays empty, none_of over it is true, and the
        // object goes out unchanged; so the feed is never null below.
        const auto feed = std::dynamic_pointer_cast<GDataFeedBase>(object);
        const QList<GDataEntryPtr> entries = feed ? feed->entries() : QList<GDataEntryPtr>();
        if (std::none_of(entries.begin(), entries.end(),
                         [](const GDataEntryPtr& entry) { return hasAnswerElements(*entry); }))
            return object->XMLData();
        const auto copy = feed->copyAs<GDataFeedBase>();
        for (const GDataEntryPtr& entry : copy->entries())
            removeBatchElements(*entry, true);
        return copy->XMLData();
    }
    // A feed sent outside a batch, or an entry without batch elements, goes out as it is.
    const auto entry = std::dynamic_pointer_cast<GDataEntryBase>(object);
    if (!entry || !hasBatchElements(*entry))
        return object->XMLData();
    const auto copy = entry->copyAs<GDataEntryBase>();
    removeBatchElements(*copy);
    return copy->XMLData();
}

} // namespace tavrel

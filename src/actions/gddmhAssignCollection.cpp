/*
 * Puts an existing document into a collection. It posts a new entry that carries only the stored
 * entry's identifier to the collection's feed URL, and parks the invocation on the ticket. If the
 * document, the URL or the service is missing, the invocation is answered with the no-ticket
 * error.
 */
#include "actions/gddmhAssignCollection.h"

#include "actions/DocumentActionSupport.h"
#include "platform/runtime/ClassRegistry.h"

namespace tavrel {

TAVREL_REGISTER_CLASS(gddmhAssignCollection)

void gddmhAssignCollection::executeActionAndCall(const InvocationPtr& invocation,
                                                 const QVariantMap& parameters)
{
    const auto record =
        DocumentActionSupport::documentFrom(parameters.value(QStringLiteral("documentEntity")));
    // A record without a GData entry counts the same as no record.
    const GDataEntryDocPtr stored = record ? record->gdataEntry() : nullptr;
    const QUrl feedURL = parameters.value(QStringLiteral("feedURL")).toUrl();
    GDataServiceTicketPtr ticket;
    // A missing "feedURL" converts to an invalid QUrl, so nothing is sent.
    if (stored && feedURL.isValid() && service()) {
        const GDataEntryDocPtr entry = GDataEntryDocBase::documentEntry();
        entry->setIdentifier(stored->identifier());
        // The entity tag "*" matches whatever version the service holds.
        entry->setETag(QStringLiteral("*"));
        ticket = service()->fetchEntryByInsertingEntry(entry, feedURL, feedCallback());
    }
    if (ticket)
        parkInvocation(ticket, invocation);
    else
        callHighLevelInvocation(invocation, parameters, QVariant(), noTicketError());
}

QVariantMap gddmhAssignCollection::defaultCallbackForParams(const QVariantMap& result)
{
    return result;
}

} // namespace tavrel

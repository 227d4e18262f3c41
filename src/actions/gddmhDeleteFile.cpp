/*
 * Deletes a document for good. It sends a delete to the entry's edit address, with the delete flag
 * in the query and the entity tag "*", and parks the invocation on the ticket. A document without
 * an entry or edit link, or a missing service, answers with the no-ticket error.
 */
#include "actions/gddmhDeleteFile.h"

#include "actions/DocumentActionSupport.h"
#include "platform/gdata/GDataQueryDocs.h"
#include "platform/runtime/ClassRegistry.h"

namespace tavrel {

TAVREL_REGISTER_CLASS(gddmhDeleteFile)

void gddmhDeleteFile::executeActionAndCall(const InvocationPtr& invocation, const QVariantMap& parameters)
{
    const auto record =
        DocumentActionSupport::documentFrom(parameters.value(QStringLiteral("documentEntity")));
    const GDataEntryDocPtr entry = record ? record->gdataEntry() : nullptr;
    GDataServiceTicketPtr ticket;
    // An entry with an empty edit link has no address to delete, so nothing is sent.
    if (entry && !entry->editLink().href().isEmpty() && service()) {
        GDataQueryDocs query = GDataQueryDocs::documentQueryWithFeedURL(QUrl(entry->editLink().href()));
        // The query is built on the edit link only so that the flag lands in the URL passed to
        // deleteResourceURL.
        query.setShouldActuallyDelete(true);
        ticket = service()->deleteResourceURL(query.URL(), QStringLiteral("*"), feedCallback());
    }
    if (ticket) {
        // The original document entity rides on the ticket as a property, so it can be read back
        // when the answer comes.
        ticket->setProperty(QStringLiteral("documentEntity"),
                            parameters.value(QStringLiteral("documentEntity")));
        parkInvocation(ticket, invocation);
    } else {
        callHighLevelInvocation(invocation, parameters, QVariant(), noTicketError());
    }
}

QVariantMap gddmhDeleteFile::defaultCallbackForParams(const QVariantMap& result)
{
    return result;
}

} // namespace tavrel

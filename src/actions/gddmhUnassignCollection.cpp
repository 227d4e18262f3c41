#include "actions/gddmhUnassignCollection.h"

#include "actions/DocumentActionSupport.h"
#include "platform/runtime/ClassRegistry.h"

namespace tavrel {

TAVREL_REGISTER_CLASS(gddmhUnassignCollection)

void gddmhUnassignCollection::executeActionAndCall(const InvocationPtr& invocation,
                                                   const QVariantMap& parameters)
{
    const auto document =
        DocumentActionSupport::documentFrom(parameters.value(QStringLiteral("documentEntity")));
    const auto collection =
        DocumentActionSupport::documentFrom(parameters.value(QStringLiteral("collectionEntity")));
    const GDataEntryDocPtr entry = document ? document->gdataEntry() : nullptr;
    const GDataEntryDocPtr folder = collection ? collection->gdataEntry() : nullptr;
    GDataServiceTicketPtr ticket;
    if (entry && folder && !entry->resourceID().isEmpty() && service()) {
        QString contents = folder->content().sourceURI();
        if (!contents.isEmpty()) {
            if (!contents.endsWith(QLatin1Char('/')))
                contents += QLatin1Char('/');
            // The resource identifier is one path segment: its ':' travels encoded, as the service names it.
            const QUrl url(contents + QString::fromLatin1(QUrl::toPercentEncoding(entry->resourceID())));
            // The document no longer in the collection (taken out elsewhere, or either of them gone) is
            // out of it, as asked: the document's read after says what became of it.
            ticket = service()->deleteResourceURL(
                url, QStringLiteral("*"),
                [self = QPointer<gddmhUnassignCollection>(this)](
                    const GDataServiceTicketPtr& sent, const GDataObjectPtr& object, const Error& error) {
                    if (!self)
                        return;
                    const bool gone = error.domain() == kServiceErrorDomain && error.code() == 404;
                    self->_defaultCallbackForFeed(sent, object, gone ? Error() : error);
                });
        }
    }
    if (ticket)
        parkInvocation(ticket, invocation);
    else
        callHighLevelInvocation(invocation, parameters, QVariant(), noTicketError());
}

QVariantMap gddmhUnassignCollection::defaultCallbackForParams(const QVariantMap& result)
{
    return result;
}

} // namespace tavrel

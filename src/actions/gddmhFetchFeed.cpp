/*
 * Fetches whatever feed "feedURL" names, optionally handing its pages to a page handler, and parks
 * the invocation on the ticket. The result map passes through unchanged.
 */
#include "actions/gddmhFetchFeed.h"

#include "actions/GDataTicketParking.h"
#include "actions/gddmhFileList.h"
#include "platform/runtime/ClassRegistry.h"

namespace tavrel {

TAVREL_REGISTER_CLASS(gddmhFetchFeed)

void gddmhFetchFeed::executeActionAndCall(const InvocationPtr& invocation, const QVariantMap& parameters)
{
    const QUrl url = parameters.value(QStringLiteral("feedURL")).toUrl();
    GDataServiceTicketPtr ticket;
    // A missing "feedURL" converts to an invalid QUrl, so nothing is sent.
    if (service() && url.isValid()) {
        ticket = service()->fetchFeedWithURL(url, feedCallback());
        // Without "feedPageHandler" a null InvocationPtr is passed.
        GDataTicketParking::handPagesTo(
            ticket, parameters.value(gddmhFileList::kFeedPageHandlerKey).value<InvocationPtr>());
    }
    if (ticket)
        parkInvocation(ticket, invocation);
    else
        callHighLevelInvocation(invocation, parameters, QVariant(), noTicketError());
}

QVariantMap gddmhFetchFeed::defaultCallbackForParams(const QVariantMap& result)
{
    return result;
}

} // namespace tavrel

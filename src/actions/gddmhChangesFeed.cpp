/*
 * Fetches the document changes that follow a known changestamp, in pages, with access lists
 * expanded, and parks the invocation on the ticket. The result map is passed through unchanged.
 */
#include "actions/gddmhChangesFeed.h"

#include "actions/gddmhFileList.h"
#include "platform/gdata/GDataEndpoints.h"
#include "platform/gdata/GDataQueryDocs.h"
#include "platform/runtime/ClassRegistry.h"

namespace tavrel {

TAVREL_REGISTER_CLASS(gddmhChangesFeed)

void gddmhChangesFeed::executeActionAndCall(const InvocationPtr& invocation, const QVariantMap& parameters)
{
    GDataServiceTicketPtr ticket;
    if (GDataServiceGoogleDocs* docs = service()) {
        GDataQueryDocs query = GDataQueryDocs::documentQueryWithFeedURL(GDataEndpoints::docsChangesFeedURL());
        // The query starts one past the last stamp seen: with "largestChangestamp" 1200 it starts
        // at 1201. A missing parameter reads as 0, so the query starts at 1.
        query.setStartIndex(parameters.value(QStringLiteral("largestChangestamp")).toLongLong() + 1);
        query.setMaxResults(gddmhFileList::kPageSize);
        // Each entry of the changes feed carries its access list.
        query.addCustomParameterWithName(QStringLiteral("expand-acl"), QStringLiteral("true"));
        ticket = docs->fetchFeedWithQuery(query, feedCallback());
    }
    if (ticket)
        parkInvocation(ticket, invocation);
    else
        callHighLevelInvocation(invocation, parameters, QVariant(), noTicketError());
}

QVariantMap gddmhChangesFeed::defaultCallbackForParams(const QVariantMap& result)
{
    return result;
}

} // namespace tavrel

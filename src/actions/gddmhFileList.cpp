/*
 * Fetches the whole document list with expanded access lists in pages of kPageSize. It optionally
 * includes folders and trashed entries and optionally hands pages to a page handler. The
 * invocation is parked on the ticket, and the result map is handed back unchanged.
 */
#include "actions/gddmhFileList.h"

#include "actions/GDataTicketParking.h"
#include "platform/gdata/GDataEndpoints.h"
#include "platform/gdata/GDataQueryDocs.h"
#include "platform/runtime/ClassRegistry.h"

namespace tavrel {

TAVREL_REGISTER_CLASS(gddmhFileList)

namespace {

// A bool counts as itself. A value that converts to int is yes only when it equals 1, so 2 and 0
// are both no. Anything else, an absent parameter included, is no.
bool isYes(const QVariant& value)
{
    return value.metaType() == QMetaType::fromType<bool>() ? value.toBool()
           : value.canConvert<int>()                       ? value.toInt() == 1
                                                           : false;
}

} // namespace

void gddmhFileList::executeActionAndCall(const InvocationPtr& invocation, const QVariantMap& parameters)
{
    GDataServiceTicketPtr ticket;
    if (GDataServiceGoogleDocs* docs = service()) {
        GDataQueryDocs query =
            GDataQueryDocs::documentQueryWithFeedURL(GDataEndpoints::docsExpandACLFeedURL());
        // Folders are left out unless asked for.
        if (isYes(parameters.value(QStringLiteral("showFolders"))))
            query.setShouldShowFolders(true);
        // Trashed entries use the same deleted flag that "ListContacts" sets for deleted contacts.
        if (isYes(parameters.value(QStringLiteral("showTrashed"))))
            query.setShouldShowDeleted(true);
        // Pages of a bounded size; the service follows the next links into one feed, or hands them
        // one by one to the requester's page handler.
        query.setMaxResults(kPageSize);
        ticket = docs->fetchFeedWithQuery(query, feedCallback());
        // A missing "feedPageHandler" gives a null InvocationPtr.
        GDataTicketParking::handPagesTo(ticket, parameters.value(kFeedPageHandlerKey).value<InvocationPtr>());
    }
    if (ticket)
        parkInvocation(ticket, invocation);
    else
        callHighLevelInvocation(invocation, parameters, QVariant(), noTicketError());
}

QVariantMap gddmhFileList::defaultCallbackForParams(const QVariantMap& result)
{
    return result;
}

} // namespace tavrel

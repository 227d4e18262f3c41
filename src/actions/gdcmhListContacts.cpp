/*
 * Asks the contacts service for the default user's contact feed and parks the caller's invocation
 * on the returned ticket until the answer comes. If there is no service or no ticket, the
 * invocation is answered at once with the no-ticket error. The result map is handed back
 * unchanged.
 */
#include "actions/gdcmhListContacts.h"

#include "actions/GDataTicketParking.h"
#include "actions/gddmhFileList.h"
#include "platform/gdata/GDataEndpoints.h"
#include "platform/gdata/GDataQueryContact.h"
#include "platform/runtime/ClassRegistry.h"

namespace tavrel {

TAVREL_REGISTER_CLASS(gdcmhListContacts)

void gdcmhListContacts::executeActionAndCall(const InvocationPtr& invocation, const QVariantMap& parameters)
{
    GDataServiceTicketPtr ticket;
    if (GDataServiceGoogleContact* contacts = service()) {
        GDataQueryContact query =
            GDataQueryContact::contactQueryWithFeedURL(GDataEndpoints::contactFeedURL());
        // Pages are as large as the document list's, so both long feeds share one page size.
        query.setMaxResults(gddmhFileList::kPageSize);
        const QVariant getDeleted = parameters.value(QStringLiteral("getDeleted"));
        // An absent parameter, or one whose integer value is not 1 (for example 2, or a string
        // that does not read as a number), leaves deleted contacts out.
        if (getDeleted.isValid() && getDeleted.toInt() == 1)
            query.setShouldShowDeleted(true);
        ticket = contacts->fetchFeedWithQuery(query, feedCallback());
        // Without "feedPageHandler" the value converts to a null InvocationPtr.
        GDataTicketParking::handPagesTo(
            ticket, parameters.value(gddmhFileList::kFeedPageHandlerKey).value<InvocationPtr>());
    }
    // A null ticket covers both a missing service and a fetch that did not start.
    if (ticket)
        parkInvocation(ticket, invocation);
    else
        callHighLevelInvocation(invocation, parameters, QVariant(), noTicketError());
}

QVariantMap gdcmhListContacts::defaultCallbackForParams(const QVariantMap& result)
{
    return result;
}

} // namespace tavrel

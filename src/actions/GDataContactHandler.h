#pragma once

#include "actions/GDataContactManager.h"
#include "pipeline/GDManagerHandler.h"

namespace tavrel {

// Base of the service-side "gdcmh" handlers: they call the contacts service and give
// feedCallback() (single requests) or batchFeedCallback() (batches) as the completion, after parking the
// invocation on the ticket.
class GDataContactHandler : public GDManagerHandler
{
    Q_OBJECT
public:
    // The service manager's service; nullptr without a manager.
    GDataServiceGoogleContact* service() const;

    using GDManagerHandler::_defaultCallbackForBatchFeed;
    using GDManagerHandler::_defaultCallbackForFeed;
    // The service's callbacks: the answer travels on as a GDataFeedPtr or GDataEntryPtr
    // (GDataResultValues); a batch leaves the list of its successful entries.
    void _defaultCallbackForFeed(tavrel::GDataServiceTicketPtr ticket, tavrel::GDataObjectPtr object,
                                 tavrel::Error error);
    void _defaultCallbackForBatchFeed(tavrel::GDataServiceTicketPtr ticket, tavrel::GDataObjectPtr object,
                                      tavrel::Error error);
    // The completions a call is started with: they end in the callbacks above, and in nothing once
    // this handler is gone.
    GDataServiceBase::Completion feedCallback();
    GDataServiceBase::Completion batchFeedCallback();

    QList<BatchEntry> batchEntriesOfFeed(const QVariant& feed) const override;

    // Parks the invocation on a started call's ticket ("invocation"). A call can only answer on the
    // thread that started it: when that thread ends first (its operation gave up waiting), the call is
    // cancelled and the invocation let go.
    static void parkInvocation(const GDataServiceTicketPtr& ticket, const InvocationPtr& invocation);
};

} // namespace tavrel

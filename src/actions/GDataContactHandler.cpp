/*
 * Connects the contacts service to the generic handler machinery. The manager's service is reached
 * through a checked cast. A service answer is wrapped in a ticket adapter, its object turned into
 * a QVariant, before the base handler's callbacks take it. Invocations are parked on tickets
 * through the shared parking, and the completions hold the handler only through a QPointer.
 */
#include "actions/GDataContactHandler.h"

#include "actions/GDataResultValues.h"
#include "actions/GDataServiceTicketAdapter.h"
#include "actions/GDataTicketParking.h"

namespace tavrel {

GDataServiceGoogleContact* GDataContactHandler::service() const
{
    auto* manager = qobject_cast<GDataContactManager*>(gdataManager());
    return manager ? manager->service() : nullptr;
}

void GDataContactHandler::_defaultCallbackForFeed(GDataServiceTicketPtr ticket, GDataObjectPtr object,
                                                  Error error)
{
    // The base callbacks take the adapter and a QVariant rather than the service's ticket and
    // object types, so the answer is converted here before it goes on.
    GDataServiceTicketAdapter adapter(std::move(ticket));
    GDManagerHandler::_defaultCallbackForFeed(adapter, GDataResultValues::valueForObject(object), error);
}

void GDataContactHandler::_defaultCallbackForBatchFeed(GDataServiceTicketPtr ticket, GDataObjectPtr object,
                                                       Error error)
{
    GDataServiceTicketAdapter adapter(std::move(ticket));
    GDManagerHandler::_defaultCallbackForBatchFeed(adapter, GDataResultValues::valueForObject(object), error);
}

GDataServiceBase::Completion GDataContactHandler::feedCallback()
{
    // An answer that arrives after the handler is destroyed is dropped rather than calling into a
    // destroyed object.
    return [self = QPointer<GDataContactHandler>(this)](const GDataServiceTicketPtr& ticket,
                                                        const GDataObjectPtr& object, const Error& error) {
        if (self)
            self->_defaultCallbackForFeed(ticket, object, error);
    };
}

GDataServiceBase::Completion GDataContactHandler::batchFeedCallback()
{
    return [self = QPointer<GDataContactHandler>(this)](const GDataServiceTicketPtr& ticket,
                                                        const GDataObjectPtr& object, const Error& error) {
        if (self)
            self->_defaultCallbackForBatchFeed(ticket, object, error);
    };
}

void GDataContactHandler::parkInvocation(const GDataServiceTicketPtr& ticket, const InvocationPtr& invocation)
{
    GDataTicketParking::parkInvocation(ticket, invocation);
}

QList<GDManagerHandler::BatchEntry> GDataContactHandler::batchEntriesOfFeed(const QVariant& feed) const
{
    return GDataResultValues::batchEntriesOfFeed(feed);
}

} // namespace tavrel

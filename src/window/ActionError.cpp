/*
 * Turns an action's answer into an Error and reports a failed action up the responder chain as
 * "processActionError:", logging it first. Each Delivery pushes itself on a stack through
 * g_delivery, and its destructor pops it back to the outer one. While one is active, every report
 * carries that request's words and number, and only the first report is sent; later ones just
 * answer true.
 */
#include "window/ActionError.h"

#include "platform/system/TQLog.h"
#include "platform/ui/ResponderChain.h"

namespace tavrel {

namespace {
// Main thread only, as the answers are.
ActionError::Delivery* g_delivery = nullptr;
} // namespace

Error ActionError::errorFromValue(const QVariant& value)
{
    return value.metaType() == QMetaType::fromType<Error>() ? value.value<Error>() : Error();
}

Error ActionError::error(const QObject* sender)
{
    return sender ? errorFromValue(sender->property("error")) : Error();
}

bool ActionError::processActionError(const Error& error)
{
    if (error.isNull())
        return false;
    QString failedAction;
    quint64 requestNumber = 0;
    // Outside any Delivery, the error goes with no failed action and request number 0.
    if (g_delivery) {
        // Said once per failure, however many of the callback's helpers report it.
        if (g_delivery->m_reported)
            return true;
        g_delivery->m_reported = true;
        failedAction = g_delivery->m_failedAction;
        requestNumber = g_delivery->m_requestNumber;
    }
    TQLog("E: Got error on requested operation: %@", error.description());
    ActionError sender(error, failedAction, requestNumber);
    return ResponderChain::send(kProcessActionErrorCommand, &sender) != nullptr;
}

ActionError::Delivery::Delivery(QString failedAction, quint64 requestNumber)
    : m_failedAction(std::move(failedAction)), m_requestNumber(requestNumber), m_outer(g_delivery)
{
    g_delivery = this;
}

ActionError::Delivery::~Delivery()
{
    g_delivery = m_outer;
}

} // namespace tavrel

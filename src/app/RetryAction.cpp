#include "app/RetryAction.h"

#include "platform/system/TQLog.h"
#include "window/ActionRequests.h"

#include <utility>

namespace tavrel {

void RetryAction::execute()
{
    m_ran = true;
    if (!ActionRequests::retry(m_requestNumber))
        TQLog("E: The failed request %@ is no longer kept: not tried again", m_requestNumber);
}

void RetryAction::linkWithdrawn()
{
    // The banner no longer offers it: the request ends with no Try Again left.
    if (!std::exchange(m_ran, true))
        ActionRequests::letGo(m_requestNumber);
}

} // namespace tavrel

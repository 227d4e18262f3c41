/*
 * Chainable setters that add pipeline parameters to the request and return the request itself.
 */
#include "pipeline/ActionRequest.h"

#include "pipeline/TQOperation.h"

namespace tavrel {

ActionRequest& ActionRequest::withQueuePriority(int priority)
{
    parameters.insert(TQOperation::kQueuePriorityKey, priority);
    return *this;
}

ActionRequest& ActionRequest::inContext(const QVariant& managedObjectContext)
{
    // An invalid context leaves the parameters unchanged, so a context set earlier stays.
    if (managedObjectContext.isValid())
        parameters.insert(TQOperation::kManagedObjectContextKey, managedObjectContext);
    return *this;
}

} // namespace tavrel

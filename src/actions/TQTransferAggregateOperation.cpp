/*
 * Tells a subclass what the step that just finished answered, by counting the step results before
 * each step starts and reading the newest one after it.
 */
#include "actions/TQTransferAggregateOperation.h"

namespace tavrel {

void TQTransferAggregateOperation::willStartOperation(const TQOperationPtr& operation)
{
    Q_UNUSED(operation);
    m_resultsBefore = stepResults().size();
}

bool TQTransferAggregateOperation::stepAnswer(QVariant* result, bool* succeeded) const
{
    const QVariantList results = stepResults();
    if (results.size() <= m_resultsBefore)
        return false;
    if (result)
        *result = results.last();
    if (succeeded)
        *succeeded = lastStepError().isNull();
    return true;
}

} // namespace tavrel

/*
 * Deletes documents through one "DeleteDocumentsHandler" step, unless setupInParts takes over and
 * splits the work. The step's answer is stored under m_stateMutex before stepDidAnswer is told of
 * the error, and resultForCaller returns that stored answer.
 */
#include "actions/TQdmhDeleteDocumentsOperation.h"

#include "actions/TransferKeys.h"
#include "platform/runtime/ClassRegistry.h"

namespace tavrel {

TAVREL_REGISTER_CLASS(TQdmhDeleteDocumentsOperation)

void TQdmhDeleteDocumentsOperation::setup()
{
    // A true answer means setupInParts has arranged the steps itself.
    if (setupInParts())
        return;
    QVariantMap arguments = this->arguments();
    // The request reports its own start and end.
    arguments.remove(kProgressConsumerKey);
    QList<TQOperationPtr> steps;
    if (auto step = makeStep(QStringLiteral("DeleteDocumentsHandler"),
                             &TQdmhDeleteDocumentsOperation::deleteDocumentsDidFinishWithResult, arguments))
        steps.append(step);
    setOperations(steps);
}

void TQdmhDeleteDocumentsOperation::deleteDocumentsDidFinishWithResult(const QVariant& result,
                                                                       const QVariant& error)
{
    {
        std::lock_guard lock(m_stateMutex);
        // Stored before stepDidAnswer, so resultForCaller already sees the answer once the chain
        // finishes.
        m_result = result;
    }
    stepDidAnswer(error);
}

QVariant TQdmhDeleteDocumentsOperation::resultForCaller() const
{
    std::lock_guard lock(m_stateMutex);
    return m_result;
}

QStringList TQdmhDeleteDocumentsOperation::parameterKeys() const
{
    return {TransferKeys::kDocumentEntities};
}

} // namespace tavrel

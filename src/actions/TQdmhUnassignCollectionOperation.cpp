/*
 * Chains an unassign request and a fetch of the document, both taking the operation's arguments.
 * The fetch answer is handed over with m_documentEntity so the fetched record can be kept there,
 * and the requester gets it through recordResult.
 */
#include "actions/TQdmhUnassignCollectionOperation.h"

#include "actions/DocumentActionSupport.h"
#include "platform/runtime/ClassRegistry.h"

namespace tavrel {

TAVREL_REGISTER_CLASS(TQdmhUnassignCollectionOperation)

ManagedObjectPtr TQdmhUnassignCollectionOperation::documentEntity() const
{
    std::lock_guard lock(m_stateMutex);
    return m_documentEntity;
}

QVariant TQdmhUnassignCollectionOperation::resultForCaller() const
{
    // The requester receives m_documentEntity in the form recordResult gives it.
    return recordResult(m_documentEntity);
}

void TQdmhUnassignCollectionOperation::setup()
{
    const QVariantMap arguments = this->arguments();
    QList<TQOperationPtr> steps;
    // A change an earlier run made is only read back.
    if (!changeAlreadyMade())
        if (auto step = makeStep(
                QStringLiteral("UnassignCollectionHandler"),
                &TQdmhUnassignCollectionOperation::unassignCollectionHandlerDidFinishWithResult, arguments)) {
            // Only the unassign step is registered with setChangeStep; the fetch is not.
            setChangeStep(step);
            steps.append(step);
        }
    if (auto step = makeStep(QStringLiteral("FetchDocument"),
                             &TQdmhUnassignCollectionOperation::fetchDocumentDidFinishWithResults, arguments))
        steps.append(step);
    setOperations(steps);
}

void TQdmhUnassignCollectionOperation::unassignCollectionHandlerDidFinishWithResult(const QVariant& result,
                                                                                    const QVariant& error)
{
    // Nothing in the unassign answer is used; only its error is passed on.
    Q_UNUSED(result);
    stepDidAnswer(error);
}

void TQdmhUnassignCollectionOperation::fetchDocumentDidFinishWithResults(const QVariant& result,
                                                                         const QVariant& error)
{
    // m_documentEntity is passed along with the fetch answer so the fetched record can be kept in
    // it.
    stepDidAnswerKeepingRecord(result, error, m_documentEntity);
}

} // namespace tavrel

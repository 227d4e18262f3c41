/*
 * Chains one batch untrash request and a fetch of the restored documents. The progress consumer is
 * removed from every argument set built here: at setup, at each step's start and for the extra
 * batch. Batch answers go to batchDidAnswer with a factory for one more batch step. The fetch
 * appends each answered record that is a document to m_results, and results() returns a copy under
 * m_stateMutex.
 */
#include "actions/TQdmhUntrashDocumentsOperation.h"

#include "actions/DocumentActionSupport.h"
#include "actions/TransferKeys.h"
#include "pipeline/RequestRemainder.h"
#include "platform/runtime/ClassRegistry.h"

namespace tavrel {

TAVREL_REGISTER_CLASS(TQdmhUntrashDocumentsOperation)

namespace {

const QString kUntrashDocumentsHandler = QStringLiteral("UntrashDocumentsHandler");
const QString kFetchDocuments = QStringLiteral("FetchDocuments");

} // namespace

QVariantList TQdmhUntrashDocumentsOperation::results() const
{
    std::lock_guard lock(m_stateMutex);
    return m_results;
}

void TQdmhUntrashDocumentsOperation::setup()
{
    if (setupInParts())
        return;
    QVariantMap arguments = this->arguments();
    // The request reports its own start and end.
    arguments.remove(kProgressConsumerKey);
    // The restore step is added when notYetChanged still holds documents or changeMade is empty.
    // With every document recorded as changed, only the fetch runs.
    QList<TQOperationPtr> steps;
    // Documents an earlier run restored are only read back.
    if (!notYetChanged(arguments).isEmpty() || RequestRemainder::changeMade(arguments).isEmpty())
        if (auto step =
                makeStep(kUntrashDocumentsHandler,
                         &TQdmhUntrashDocumentsOperation::untrashDocumentsDidFinishWithResult, arguments))
            steps.append(step);
    // The fetch starts with empty arguments; willStartOperation gives it the document list.
    if (auto step =
            makeStep(kFetchDocuments, &TQdmhUntrashDocumentsOperation::fetchDocumentsDidFinishWithResult, {}))
        steps.append(step);
    setOperations(steps);
}

void TQdmhUntrashDocumentsOperation::willStartOperation(const TQOperationPtr& operation)
{
    TQStepChainOperation::willStartOperation(operation);
    QVariantMap all = arguments();
    // Removed again because arguments() still holds the progress consumer. Without this, each
    // step's arguments would carry it.
    all.remove(kProgressConsumerKey);
    if (operation->name() == kUntrashDocumentsHandler)
        setStepArguments(operation, batchArguments(all));
    else if (operation->name() == kFetchDocuments)
        // Only what the batches restored, and what an earlier run did, is read back.
        setStepArguments(operation, {{TransferKeys::kDocumentEntities,
                                      answeredByBatches() + RequestRemainder::changeMade(all)}});
}

void TQdmhUntrashDocumentsOperation::untrashDocumentsDidFinishWithResult(const QVariant& result,
                                                                         const QVariant& error)
{
    // Restoring is the user's own mark: a document that changed elsewhere is read and restored again.
    batchDidAnswer(result, error, [this] {
        QVariantMap again = arguments();
        // The extra batch also leaves out the progress consumer, like the first batch.
        again.remove(kProgressConsumerKey);
        return makeStep(kUntrashDocumentsHandler,
                        &TQdmhUntrashDocumentsOperation::untrashDocumentsDidFinishWithResult, again);
    });
}

void TQdmhUntrashDocumentsOperation::fetchDocumentsDidFinishWithResult(const QVariant& result,
                                                                       const QVariant& error)
{
    if (!DocumentActionSupport::isError(error)) {
        std::lock_guard lock(m_stateMutex);
        // Records are appended, not replaced, and only those documentFrom accepts are kept. For
        // example, 3 records of which 1 is not a document add 2.
        for (const QVariant& record : result.toList())
            if (DocumentActionSupport::documentFrom(record))
                m_results.append(record);
    }
    stepDidAnswer(error);
}

Error TQdmhUntrashDocumentsOperation::errorForCaller() const
{
    // The caller's error comes from batchErrorForCaller, with no argument keys.
    return batchErrorForCaller();
}

QStringList TQdmhUntrashDocumentsOperation::parameterKeys() const
{
    return {TransferKeys::kDocumentEntities};
}

} // namespace tavrel

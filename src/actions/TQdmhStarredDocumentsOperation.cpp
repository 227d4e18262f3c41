/*
 * Chains a batch star or unstar request and a fetch of the documents. willStartOperation rebuilds
 * each step's arguments just before it runs, with a fresh batch URL for the session, because the
 * batch answers change what the fetch must read. Batch answers go to batchDidAnswer together with
 * a factory for one more batch step. A valid fetch answer is stored in m_results under
 * m_stateMutex, and results() returns a copy to the requester.
 */
#include "actions/TQdmhStarredDocumentsOperation.h"

#include "actions/DocumentActionSupport.h"
#include "actions/TransferKeys.h"
#include "pipeline/RequestRemainder.h"
#include "platform/runtime/ClassRegistry.h"

namespace tavrel {

TAVREL_REGISTER_CLASS(TQdmhStarredDocumentsOperation)

namespace {

const QString kStarredDocumentsHandler = QStringLiteral("StarredDocumentsHandler");
const QString kFetchDocuments = QStringLiteral("FetchDocuments");
const QString kBatchURL = QStringLiteral("batchURL");

} // namespace

QVariant TQdmhStarredDocumentsOperation::results() const
{
    std::lock_guard lock(m_stateMutex);
    return m_results;
}

void TQdmhStarredDocumentsOperation::setup()
{
    // When setupInParts returns true, setup ends here and none of the steps below are added.
    if (setupInParts())
        return;
    QVariantMap arguments = this->arguments();
    arguments.insert(kBatchURL, DocumentActionSupport::batchURL(session()));
    // The batch step is added when notYetChanged still holds documents, or when changeMade is
    // empty. For example, 2 documents not yet changed and 0 changed before add it, while 0 not yet
    // changed with 2 changed before leave only the fetch.
    QList<TQOperationPtr> steps;
    // Documents an earlier run changed are only read back.
    if (!notYetChanged(arguments).isEmpty() || RequestRemainder::changeMade(arguments).isEmpty())
        if (auto step =
                makeStep(kStarredDocumentsHandler,
                         &TQdmhStarredDocumentsOperation::starredDocumentsDidFinishWithResult, arguments))
            steps.append(step);
    // The fetch step is added after the batch whenever makeStep yields one, so the documents are
    // read back even when no batch runs.
    if (auto step = makeStep(kFetchDocuments,
                             &TQdmhStarredDocumentsOperation::fetchDocumentsDidFinishWithResult, arguments))
        steps.append(step);
    setOperations(steps);
}

void TQdmhStarredDocumentsOperation::willStartOperation(const TQOperationPtr& operation)
{
    TQStepChainOperation::willStartOperation(operation);
    // After a failed batch, the fetch reads only what the batches answered plus what an earlier
    // run changed. For example, 3 answered and 1 changed before make a list of 4.
    if (operation->name() == kFetchDocuments && batchFailed()) {
        // Only what the batches starred is read back; the rest failed.
        QVariantMap read = arguments();
        read.insert(kBatchURL, DocumentActionSupport::batchURL(session()));
        read.insert(TransferKeys::kDocumentEntities,
                    answeredByBatches() + RequestRemainder::changeMade(arguments()));
        setStepArguments(operation, read);
        return;
    }
    // Steps other than the batch keep the arguments the base class set.
    if (operation->name() != kStarredDocumentsHandler)
        return;
    QVariantMap batch = arguments();
    batch.insert(kBatchURL, DocumentActionSupport::batchURL(session()));
    // The batch gets the full arguments with the current batch URL, shaped by batchArguments.
    setStepArguments(operation, batchArguments(batch));
}

void TQdmhStarredDocumentsOperation::starredDocumentsDidFinishWithResult(const QVariant& result,
                                                                         const QVariant& error)
{
    // The star is the user's own mark: a document that changed elsewhere is read and starred again.
    batchDidAnswer(result, error, [this] {
        // The extra batch step is built from the arguments as they are when batchDidAnswer calls
        // this factory.
        return makeStep(kStarredDocumentsHandler,
                        &TQdmhStarredDocumentsOperation::starredDocumentsDidFinishWithResult, arguments());
    });
}

void TQdmhStarredDocumentsOperation::fetchDocumentsDidFinishWithResult(const QVariant& result,
                                                                       const QVariant& error)
{
    // Only an answer that is not an error and is a list replaces m_results. Any other answer keeps
    // the earlier value, and the error still reaches stepDidAnswer.
    if (!DocumentActionSupport::isError(error) && result.metaType() == QMetaType::fromType<QVariantList>()) {
        std::lock_guard lock(m_stateMutex);
        m_results = result;
    }
    stepDidAnswer(error);
}

Error TQdmhStarredDocumentsOperation::errorForCaller() const
{
    // The caller's error comes from the batches, with the batch URL key passed to
    // batchErrorForCaller.
    return batchErrorForCaller({kBatchURL});
}

QStringList TQdmhStarredDocumentsOperation::parameterKeys() const
{
    return {TransferKeys::kDocumentEntities, TransferKeys::kIsStarred};
}

} // namespace tavrel

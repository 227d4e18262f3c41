/*
 * Chains one batch trash request and a fetch of the trashed documents. Unlike starring, no batch
 * URL is added, and the fetch starts with empty arguments that willStartOperation fills in. Every
 * batch answer stores the entries trashed so far in m_results. The fetch answer then replaces
 * them, and results() returns a copy under m_stateMutex. A partial-failure error is given the
 * SomeTrashError text before batchDidAnswer sees it.
 */
#include "actions/TQdmhTrashDocumentsOperation.h"

#include "actions/DocumentActionSupport.h"
#include "actions/TransferKeys.h"
#include "model/TQLocalizedStrings.h"
#include "pipeline/RequestRemainder.h"
#include "pipeline/VUvodozuManager.h"
#include "platform/runtime/ClassRegistry.h"

namespace tavrel {

TAVREL_REGISTER_CLASS(TQdmhTrashDocumentsOperation)

namespace {

const QString kTrashDocumentsHandler = QStringLiteral("TrashDocumentsHandler");
const QString kFetchDocuments = QStringLiteral("FetchDocuments");

} // namespace

QVariant TQdmhTrashDocumentsOperation::results() const
{
    std::lock_guard lock(m_stateMutex);
    return m_results;
}

void TQdmhTrashDocumentsOperation::setup()
{
    if (setupInParts())
        return;
    const QVariantMap all = arguments();
    // The trash step is added when notYetChanged still holds documents or changeMade is empty. If
    // every document is recorded as changed, only the fetch runs.
    QList<TQOperationPtr> steps;
    // Documents an earlier run trashed are only read back.
    if (!notYetChanged(all).isEmpty() || RequestRemainder::changeMade(all).isEmpty())
        if (auto step = makeStep(kTrashDocumentsHandler,
                                 &TQdmhTrashDocumentsOperation::trashDocumentsDidFinishWithResult, all))
            steps.append(step);
    if (auto step = makeStep(kFetchDocuments,
                             &TQdmhTrashDocumentsOperation::fetchGoogleObjectsDidFinishWithResult, {}))
        steps.append(step);
    setOperations(steps);
}

void TQdmhTrashDocumentsOperation::willStartOperation(const TQOperationPtr& operation)
{
    TQStepChainOperation::willStartOperation(operation);
    const QVariantMap all = arguments();
    if (operation->name() == kTrashDocumentsHandler) {
        // The trash step gets the full arguments as shaped by batchArguments.
        setStepArguments(operation, batchArguments(all));
    } else if (operation->name() == kFetchDocuments) {
        // The fetch list is the documents the batches answered plus those an earlier run changed:
        // 2 answered and 1 from before give 3. There is no check for a failed batch here.
        QVariantList again = answeredByBatches();
        again += RequestRemainder::changeMade(all);
        setStepArguments(operation, {{TransferKeys::kDocumentEntities, again}});
    }
}

void TQdmhTrashDocumentsOperation::trashDocumentsDidFinishWithResult(const QVariant& result,
                                                                     const QVariant& error)
{
    // A partial-failure error keeps its domain, code and user info, but its localized description
    // becomes the SomeTrashError text.
    Error failure = DocumentActionSupport::errorFrom(error);
    if (failure.domain() == VUvodozuManager::kErrorDomain &&
        failure.code() == VUvodozuManager::kSomeFetchErrorCode) {
        QVariantMap info = failure.userInfo();
        info.insert(Error::kLocalizedDescriptionKey,
                    TQLocalizedStrings::localizedStringForKey(QStringLiteral("SomeTrashError")));
        failure = Error(failure.domain(), failure.code(), info);
    }
    // The requester hears every entry the batches trashed, also after a failure.
    const QVariantList trashed = answeredByBatches() + result.toList();
    {
        // m_results is replaced, not added to, with the entries answered by the batches plus this
        // answer's list. A result that is not a list adds nothing, because toList gives an empty
        // list.
        std::lock_guard lock(m_stateMutex);
        m_results = trashed;
    }
    // The trash is the user's own mark: a document that changed elsewhere is read and trashed again.
    batchDidAnswer(result, DocumentActionSupport::errorValue(failure), [this] {
        // The extra trash step uses the arguments as they are when batchDidAnswer calls this
        // factory.
        return makeStep(kTrashDocumentsHandler,
                        &TQdmhTrashDocumentsOperation::trashDocumentsDidFinishWithResult, arguments());
    });
}

void TQdmhTrashDocumentsOperation::fetchGoogleObjectsDidFinishWithResult(const QVariant& result,
                                                                         const QVariant& error)
{
    {
        std::lock_guard lock(m_stateMutex);
        // The fetch answer replaces the trashed entries whatever it holds; its error goes on to
        // stepDidAnswer.
        m_results = result;
    }
    stepDidAnswer(error);
}

Error TQdmhTrashDocumentsOperation::errorForCaller() const
{
    // Unlike starring, no argument keys are passed to batchErrorForCaller.
    return batchErrorForCaller();
}

QStringList TQdmhTrashDocumentsOperation::parameterKeys() const
{
    // Only the document list is a parameter; the batch and fetch arguments are derived from it.
    return {TransferKeys::kDocumentEntities};
}

} // namespace tavrel

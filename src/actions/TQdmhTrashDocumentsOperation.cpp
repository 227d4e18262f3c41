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
    const QVariantMap all = arguments();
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
        QVariantMap batch = all;
        batch.remove(RequestRemainder::kChangeMadeKey);
        {
            std::lock_guard lock(m_stateMutex);
            m_toTrash = notYetChanged(all);
            batch.insert(TransferKeys::kDocumentEntities, m_toTrash);
        }
        setStepArguments(operation, batch);
    } else if (operation->name() == kFetchDocuments) {
        QVariantList again = results().toList();
        again += RequestRemainder::changeMade(all);
        setStepArguments(operation, {{TransferKeys::kDocumentEntities, again}});
    }
}

void TQdmhTrashDocumentsOperation::trashDocumentsDidFinishWithResult(const QVariant& result,
                                                                     const QVariant& error)
{
    {
        std::lock_guard lock(m_stateMutex);
        m_results = result;
        m_trashed = result;
        m_batchFailed = DocumentActionSupport::isError(error);
    }
    Error failure = DocumentActionSupport::errorFrom(error);
    if (failure.domain() == VUvodozuManager::kErrorDomain &&
        failure.code() == VUvodozuManager::kSomeFetchErrorCode) {
        QVariantMap info = failure.userInfo();
        info.insert(Error::kLocalizedDescriptionKey,
                    TQLocalizedStrings::localizedStringForKey(QStringLiteral("SomeTrashError")));
        failure = Error(failure.domain(), failure.code(), info);
    }
    stepDidAnswer(DocumentActionSupport::errorValue(failure));
}

void TQdmhTrashDocumentsOperation::fetchGoogleObjectsDidFinishWithResult(const QVariant& result,
                                                                         const QVariant& error)
{
    {
        std::lock_guard lock(m_stateMutex);
        m_results = result;
    }
    stepDidAnswer(error);
}

Error TQdmhTrashDocumentsOperation::errorForCaller() const
{
    bool batchFailed = false;
    QVariantList batched;
    QVariant answered;
    {
        std::lock_guard lock(m_stateMutex);
        batchFailed = m_batchFailed;
        batched = m_toTrash;
        answered = m_trashed;
    }
    return batchErrorForCaller(batchFailed, batched, answered);
}

QStringList TQdmhTrashDocumentsOperation::parameterKeys() const
{
    return {TransferKeys::kDocumentEntities};
}

} // namespace tavrel

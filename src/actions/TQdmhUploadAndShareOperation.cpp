/*
 * Uploads one file and then shares the record it makes, or, when the request already carries the
 * record of an earlier upload, only shares that record. The upload's record is written into the
 * operation's own arguments as documentEntities. Each step takes its arguments only when it
 * starts, so the sharing step sees that record. Any failure once a record exists is reworded as a
 * failure of the sharing alone.
 */
#include "actions/TQdmhUploadAndShareOperation.h"

#include "actions/TransferKeys.h"
#include "actions/TransferSupport.h"
#include "actions/UploadParts.h"
#include "model/FileEntryAbstract.h"
#include "platform/runtime/ClassRegistry.h"

namespace tavrel {

TAVREL_REGISTER_CLASS(TQdmhUploadAndShareOperation)

void TQdmhUploadAndShareOperation::setup()
{
    // A file that arrived before: only its sharing is left.
    if (const auto uploaded = TransferSupport::recordOf<FileEntryAbstract>(
            arguments().value(TransferKeys::kUploadedDocument))) {
        m_uploaded = uploaded;
        QVariantMap next = arguments();
        next.insert(TransferKeys::kDocumentEntities, QVariantList{QVariant::fromValue(m_uploaded)});
        setArguments(next);
    } else {
        m_upload = addStep(QStringLiteral("UploadFileHandler"), {});
    }
    addStep(QStringLiteral("SetPermissions"), {});
}

void TQdmhUploadAndShareOperation::willStartOperation(const TQOperationPtr& operation)
{
    TQTransferAggregateOperation::willStartOperation(operation);
    // Read at start, not at setup: the sharing step must see the documentEntities written after
    // the upload finished.
    operation->setArguments(TransferSupport::stepArguments(arguments()));
}

void TQdmhUploadAndShareOperation::didFinishOperation(const TQOperationPtr& operation)
{
    QVariant result;
    bool succeeded = false;
    // A step that answered nothing or failed changes no state here; its error is read at the end
    // through firstError.
    if (!stepAnswer(&result, &succeeded) || !succeeded)
        return;
    if (operation == m_upload) {
        if (const auto record = TransferSupport::recordOf<FileEntryAbstract>(result)) {
            m_uploaded = record;
            QVariantMap next = arguments();
            next.insert(TransferKeys::kDocumentEntities, QVariantList{QVariant::fromValue(m_uploaded)});
            setArguments(next);
        }
        return;
    }
    // The sharing answers a list, and only its last entry becomes the result.
    const QVariantList shared = result.toList();
    if (!shared.isEmpty())
        m_uploadAndSharedDocument = TransferSupport::recordOf<ManagedObject>(shared.last());
}

void TQdmhUploadAndShareOperation::allSuboperationsDidFinish()
{
    Error error = firstError();
    // Once the file is there, a failure is of its sharing alone.
    if (!error.isNull() && m_uploaded)
        error = UploadParts::sharingFailedAfterUpload(error, name(), arguments(), m_uploaded,
                                                      QStringLiteral("UploadedButNotShared"));
    finishWithResult(m_uploadAndSharedDocument ? QVariant::fromValue(m_uploadAndSharedDocument) : QVariant(),
                     error);
}

} // namespace tavrel

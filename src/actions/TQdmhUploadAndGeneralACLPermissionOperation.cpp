/*
 * Uploads a file and then changes its general access, as two steps added in that order. A file
 * already given as uploadedDocument skips the upload. Each step starts with arguments derived from
 * the operation's current arguments. Every successful step that returns a file record writes it
 * back as documentEntity, so the access step works on the uploaded file. At the end, an error
 * raised once the file exists is rewritten by UploadParts, and the result is the last
 * documentEntity.
 */
#include "actions/TQdmhUploadAndGeneralACLPermissionOperation.h"

#include "actions/TransferKeys.h"
#include "actions/TransferSupport.h"
#include "actions/UploadParts.h"
#include "model/FileEntryAbstract.h"
#include "platform/runtime/ClassRegistry.h"

namespace tavrel {

TAVREL_REGISTER_CLASS(TQdmhUploadAndGeneralACLPermissionOperation)

void TQdmhUploadAndGeneralACLPermissionOperation::setup()
{
    // A file that arrived before: only the change of its access is left.
    if (const auto uploaded = TransferSupport::recordOf<FileEntryAbstract>(
            arguments().value(TransferKeys::kUploadedDocument))) {
        // Setting m_uploaded here makes a later access failure be reported as one that came after
        // the upload.
        m_uploaded = uploaded;
        QVariantMap next = arguments();
        next.insert(TransferKeys::kDocumentEntity, QVariant::fromValue(m_uploaded));
        setArguments(next);
    } else {
        // m_upload is kept so didFinishOperation can tell the upload's answer from the access
        // step's.
        m_upload = addStep(QStringLiteral("UploadFileHandler"), {});
    }
    // The access step is added in both cases, always after the upload when there is one.
    addStep(QStringLiteral("SetGeneralACLPermission"), {});
}

void TQdmhUploadAndGeneralACLPermissionOperation::willStartOperation(const TQOperationPtr& operation)
{
    TQTransferAggregateOperation::willStartOperation(operation);
    // Arguments are built when a step starts, not during setup, so the record the upload stored
    // reaches the access step.
    operation->setArguments(TransferSupport::stepArguments(arguments()));
}

void TQdmhUploadAndGeneralACLPermissionOperation::didFinishOperation(const TQOperationPtr& operation)
{
    QVariant result;
    bool succeeded = false;
    // A step with no answer, or a failed one, leaves the arguments and m_uploaded unchanged.
    if (!stepAnswer(&result, &succeeded) || !succeeded)
        return;
    if (const auto record = TransferSupport::recordOf<FileEntryAbstract>(result)) {
        // Only the upload's record sets m_uploaded; a record from the access step only replaces
        // documentEntity.
        if (operation == m_upload)
            m_uploaded = record;
        QVariantMap next = arguments();
        next.insert(TransferKeys::kDocumentEntity, QVariant::fromValue(ManagedObjectPtr(record)));
        setArguments(next);
    }
}

void TQdmhUploadAndGeneralACLPermissionOperation::allSuboperationsDidFinish()
{
    Error error = firstError();
    // Once the file is there, a failure is of its access alone.
    if (!error.isNull() && m_uploaded)
        error = UploadParts::sharingFailedAfterUpload(error, name(), arguments(), m_uploaded,
                                                      QStringLiteral("UploadedButAccessNotChanged"));
    // The result is whatever documentEntity holds last, and it is passed even together with an
    // error.
    finishWithResult(arguments().value(TransferKeys::kDocumentEntity), error);
}

} // namespace tavrel

/*
 * Validates an upload request, forwards it as "UploadFile" on a background operation, and turns
 * the service's new entry into a stored record. The callback records the entry as created with the
 * session's user as owner and finds its record. For a File uploaded from a local path, it copies
 * that file into the cache and marks it downloaded. When a collection is given, addressedRecord
 * names it instead of the default record.
 */
#include "actions/dmhUploadFileHandler.h"

#include "actions/DocumentActionSupport.h"
#include "actions/GDataResultValues.h"
#include "actions/TransferKeys.h"
#include "actions/TransferSupport.h"
#include "model/File.h"
#include "model/TQMOCMaster.h"
#include "model/TQMOCMasterUpdater.h"
#include "pipeline/GDManagerHandler.h"
#include "pipeline/TQBackgroundHandlerOperation.h"
#include "pipeline/VUvodozuManager.h"
#include "platform/runtime/ClassRegistry.h"

namespace tavrel {

TAVREL_REGISTER_CLASS(dmhUploadFileHandler)

void dmhUploadFileHandler::executeActionAndCall(const InvocationPtr& invocation,
                                                const QVariantMap& parameters)
{
    const QVariant fileURL = parameters.value(TransferKeys::kFileURL);
    // isTrashed may be absent, but a value that is present must pass TransferKeys::isNumber.
    const bool trashedOk = !parameters.contains(TransferKeys::kIsTrashed) ||
                           TransferKeys::isNumber(parameters.value(TransferKeys::kIsTrashed));
    if (fileURL.metaType() != QMetaType::fromType<QUrl>() || !trashedOk) {
        callExternalInvocation(invocation, QVariant(), missingParameterError());
        return;
    }
    forwardAction(QStringLiteral("UploadFile"), invocation, parameters);
}

QVariantMap dmhUploadFileHandler::defaultCallbackForParams(const QVariantMap& result)
{
    if (TransferSupport::isError(result.value(kErrorKey)))
        return result;
    const auto entry = GDataResultValues::objectFromValue<GDataEntryDocBase>(result.value(kFeedKey));
    TQMOCMasterUpdater* updater = masterMOCUpdater();
    std::shared_ptr<FileEntryAbstract> record;
    // Without an entry or an updater the record stays null, and the request ends with the
    // unexpected error below even though the service accepted the upload.
    if (entry && updater) {
        // Whoever uploads a file owns it, wherever it went.
        updater->documentCreated(GDataEntryPtr(entry), DocumentActionSupport::userName(session()));
        record = TransferSupport::recordForEntry(session(), *entry);
    }
    QVariantMap answer;
    if (!record) {
        answer.insert(kFeedKey, QVariant());
        answer.insert(kErrorKey, QVariant::fromValue(VUvodozuManager::unexpectedErrorWithReason(
                                     QStringLiteral("The uploaded document is not in the store"))));
        return answer;
    }
    // The uploaded file is the record's current copy: no need to download it again. A failed copy only
    // leaves the record without a cached copy.
    const QVariantMap request = result.value(GDManagerHandler::kParameterKey).toMap();
    // The original request comes back in the result under GDManagerHandler::kParameterKey; its
    // fileURL is the local file that was uploaded.
    const QUrl fileURL = request.value(TransferKeys::kFileURL).toUrl();
    // A record that is not a File, or a URL that is not local, gets no cached copy; the answer is
    // still the record.
    if (const auto file = std::dynamic_pointer_cast<File>(record); file && fileURL.isLocalFile()) {
        const QUrl cached = TransferSupport::cacheCopyOfFile(session(), file, fileURL);
        if (!cached.isEmpty())
            updater->documentDownloadedFileAtURL(file, cached, Error());
    }
    answer.insert(kFeedKey, QVariant::fromValue(ManagedObjectPtr(record)));
    answer.insert(kErrorKey, QVariant());
    return answer;
}

QVariant dmhUploadFileHandler::addressedRecord(const QVariantMap& parameters) const
{
    const QVariant collection = parameters.value(TransferKeys::kCollectionEntity);
    return collection.isValid() ? collection : DocumentManagerHandler::addressedRecord(parameters);
}

QString dmhUploadFileHandler::handlerOperationClass() const
{
    return TQBackgroundHandlerOperation::kClassName;
}

} // namespace tavrel

/*
 * Validates a revision upload for a File record, forwards it as "UploadRevision" on a background
 * operation, and brings the store up to date with the result. The callback applies the service's
 * entry, looks up its File record, replaces the cached copy with the saved file and posts a
 * finished-action notification. The notification is titled with the entry's title before the
 * record is answered.
 */
#include "actions/dmhUploadRevision.h"

#include "actions/GDataResultValues.h"
#include "actions/TransferKeys.h"
#include "actions/TransferSupport.h"
#include "model/File.h"
#include "model/TQCacheManager.h"
#include "model/TQLocalizedStrings.h"
#include "model/TQMOCMaster.h"
#include "model/TQMOCMasterUpdater.h"
#include "notifications/TQExternalNotificationCenter.h"
#include "pipeline/TQBackgroundHandlerOperation.h"
#include "pipeline/TQSessionProtocol.h"
#include "pipeline/VUvodozuManager.h"
#include "platform/runtime/ClassRegistry.h"

namespace tavrel {

TAVREL_REGISTER_CLASS(dmhUploadRevision)

void dmhUploadRevision::executeActionAndCall(const InvocationPtr& invocation, const QVariantMap& parameters)
{
    const auto record = TransferSupport::recordOf<File>(parameters.value(TransferKeys::kDocumentEntity));
    // filePath must be a string, not a URL: it becomes a local file URL only when the answer
    // arrives.
    if (!record || parameters.value(TransferKeys::kFilePath).metaType() != QMetaType::fromType<QString>()) {
        callExternalInvocation(invocation, QVariant(), missingParameterError());
        return;
    }
    forwardAction(QStringLiteral("UploadRevision"), invocation, parameters);
}

QVariantMap dmhUploadRevision::defaultCallbackForParams(const QVariantMap& result)
{
    if (TransferSupport::isError(result.value(kErrorKey)))
        return result;
    const auto entry = GDataResultValues::objectFromValue<GDataEntryDocBase>(result.value(kFeedKey));
    TQMOCMasterUpdater* updater = masterMOCUpdater();
    std::shared_ptr<File> record;
    if (entry && updater) {
        updater->documentsUpdated(QList<GDataEntryPtr>{entry});
        // A record that exists but is not a File counts as missing, and the request answers an
        // unexpected error.
        record = std::dynamic_pointer_cast<File>(TransferSupport::recordForEntry(session(), *entry));
    }
    QVariantMap answer;
    if (!record) {
        answer.insert(kFeedKey, QVariant());
        answer.insert(kErrorKey, QVariant::fromValue(VUvodozuManager::unexpectedErrorWithReason(
                                     QStringLiteral("The revised document is not in the store"))));
        return answer;
    }
    // The saved copy is what the service holds now: it replaces the cached one. A failed copy keeps the
    // previous one; the revision is uploaded all the same.
    const QVariantMap request = result.value(GDManagerHandler::kParameterKey).toMap();
    const QUrl saved = QUrl::fromLocalFile(request.value(TransferKeys::kFilePath).toString());
    // Without a session or a cache manager the cache is not touched, and the notification still
    // goes out.
    if (TQCacheManager* cache = session() ? session()->cacheManager() : nullptr) {
        cache->deleteObject(record.get());
        const QUrl cached = TransferSupport::cacheCopyOfFile(session(), record, saved);
        if (!cached.isEmpty())
            updater->documentDownloadedFileAtURL(record, cached, Error());
    }
    // The notification's identifier is the entry's memory address written as a decimal number, so
    // entries alive at the same time get different identifiers.
    TQExternalNotificationCenter::defaultCenter()->postExternalNotification(
        TQExternalNotification::notificationWithName(
            TQExternalNotification::kTQActionDidFinishNotification, entry->title(),
            TQLocalizedStrings::localizedStringForKey(QStringLiteral("DocumentVersionUploadedMessage")),
            QString::number(quint64(reinterpret_cast<quintptr>(entry.get())))));
    // The answer is the store's File record, not the service entry that was used for the
    // notification.
    answer.insert(kFeedKey, QVariant::fromValue(ManagedObjectPtr(record)));
    answer.insert(kErrorKey, QVariant());
    return answer;
}

QString dmhUploadRevision::handlerOperationClass() const
{
    return TQBackgroundHandlerOperation::kClassName;
}

QStringList dmhUploadRevision::parameterKeys() const
{
    return {TransferKeys::kDocumentEntity, TransferKeys::kFilePath};
}

} // namespace tavrel

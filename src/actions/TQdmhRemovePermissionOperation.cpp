/*
 * Removes one address from a document's access list through the access-list steps base, with
 * "RemovePermissionHandler" as the change step. An address the list does not name counts as
 * success. A 404 on the user's own access list deletes the record through the store updater.
 * Removing the user's own address cancels the "FetchDocument" re-read. m_mailAddress and
 * m_accessEnded are guarded by m_stateMutex and read again in willStartOperation and
 * resultForCaller.
 */
#include "actions/TQdmhRemovePermissionOperation.h"

#include "actions/DocumentActionSupport.h"
#include "actions/TransferKeys.h"
#include "actions/dmhRemovePermissionHandler.h"
#include "model/TQMOCManager.h"
#include "model/TQMOCMaster.h"
#include "model/TQMOCMasterUpdater.h"
#include "pipeline/ServiceRefusal.h"
#include "pipeline/TQSessionProtocol.h"
#include "pipeline/VUvodozuManager.h"
#include "platform/runtime/ClassRegistry.h"

namespace tavrel {

TAVREL_REGISTER_CLASS(TQdmhRemovePermissionOperation)

QString TQdmhRemovePermissionOperation::mailAddress() const
{
    std::lock_guard lock(m_stateMutex);
    return m_mailAddress;
}

void TQdmhRemovePermissionOperation::removePermissionHandlerDidFinishWithResult(const QVariant& result,
                                                                                const QVariant& error)
{
    QVariant answered = error;
    QVariant address = result;
    // The list just read names nobody of that address: their access is gone already (removed by an
    // earlier click, or elsewhere), which is what was asked; the re-read drops it from the store. Not so
    // the user's own: a document the user sees without a rule of their own is not left by removing one.
    const Error failure = DocumentActionSupport::errorFrom(error);
    const QString asked = arguments().value(dmhRemovePermissionHandler::kMailAddressKey).toString();
    // All four must hold: a service-domain error, the not-found code, a list already read, and an
    // address that does not leave the document. The error is then cleared and the asked address
    // reported.
    if (failure.domain() == VUvodozuManager::kErrorDomain &&
        failure.code() == dmhRemovePermissionHandler::kPermissionNotFoundErrorCode && fetchedFeed() &&
        !dmhRemovePermissionHandler::leavesDocument(session(), asked)) {
        answered = QVariant();
        address = asked;
    }
    // The address is recorded only on success, and only when the value is a string.
    if (!DocumentActionSupport::isError(answered) && address.metaType() == QMetaType::fromType<QString>()) {
        std::lock_guard lock(m_stateMutex);
        m_mailAddress = address.toString();
    }
    stepDidAnswer(answered);
}

void TQdmhRemovePermissionOperation::fetchFeedDidFinishWithResult(const QVariant& result,
                                                                  const QVariant& error)
{
    const Error failure = DocumentActionSupport::errorFrom(error);
    const QString asked = arguments().value(dmhRemovePermissionHandler::kMailAddressKey).toString();
    // Any error other than gone, or any address that does not leave the document, is handled by
    // the base as usual.
    if (!ServiceRefusal::isGone(failure) || !dmhRemovePermissionHandler::leavesDocument(session(), asked)) {
        TQAccessListStepsOperation::fetchFeedDidFinishWithResult(result, error);
        return;
    }
    const auto record = DocumentActionSupport::documentFrom(arguments().value(TransferKeys::kDocumentEntity));
    TQMOCManager* store = session() ? session()->mocManager() : nullptr;
    TQMOCMaster* master = store ? store->masterMOC() : nullptr;
    // The record's entry is deleted only when the updater and the record's gdata entry both exist.
    if (TQMOCMasterUpdater* updater = master ? master->updater() : nullptr)
        if (const GDataEntryDocPtr entry = record ? record->gdataEntry() : nullptr)
            updater->documentsDeleted(QList<GDataEntryPtr>{entry});
    {
        std::lock_guard lock(m_stateMutex);
        m_mailAddress = asked;
        // Setting m_accessEnded makes willStartOperation cancel every later step.
        m_accessEnded = true;
    }
    stepDidAnswer(QVariant());
}

void TQdmhRemovePermissionOperation::willStartOperation(const TQOperationPtr& operation)
{
    TQAccessListStepsOperation::willStartOperation(operation);
    bool ended = false;
    {
        std::lock_guard lock(m_stateMutex);
        ended = m_accessEnded;
    }
    // After an ended access, each later step is cancelled, whatever its name.
    if (ended) {
        operation->cancel();
        return;
    }
    const QString removed = mailAddress();
    // Once the address that leaves the document is recorded, only the re-read is skipped. Other
    // steps still run.
    if (operation->name() == QLatin1String("FetchDocument") && !removed.isEmpty() &&
        dmhRemovePermissionHandler::leavesDocument(session(), removed))
        operation->cancel();
}

QVariant TQdmhRemovePermissionOperation::resultForCaller() const
{
    // No fetched document, as when the re-read was cancelled, gives an empty map.
    const ManagedObjectPtr record = fetchedDocument();
    if (!record)
        return QVariantMap();
    return QVariantMap{{TransferKeys::kDocumentEntity, QVariant::fromValue(record)},
                       {dmhRemovePermissionHandler::kMailAddressKey, mailAddress()}};
}

QStringList TQdmhRemovePermissionOperation::parameterKeys() const
{
    return {TransferKeys::kDocumentEntity, dmhRemovePermissionHandler::kMailAddressKey};
}

} // namespace tavrel

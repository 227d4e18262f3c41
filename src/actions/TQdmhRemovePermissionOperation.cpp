#include "actions/TQdmhRemovePermissionOperation.h"

#include "actions/DocumentActionSupport.h"
#include "actions/TransferKeys.h"
#include "actions/dmhRemovePermissionHandler.h"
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
    if (!DocumentActionSupport::isError(error) && result.metaType() == QMetaType::fromType<QString>()) {
        std::lock_guard lock(m_stateMutex);
        m_mailAddress = result.toString();
    }
    stepDidAnswer(error);
}

void TQdmhRemovePermissionOperation::willStartOperation(const TQOperationPtr& operation)
{
    TQAccessListStepsOperation::willStartOperation(operation);
    const QString removed = mailAddress();
    if (operation->name() == QLatin1String("FetchDocument") && !removed.isEmpty() &&
        dmhRemovePermissionHandler::leavesDocument(session(), removed))
        operation->cancel();
}

QVariant TQdmhRemovePermissionOperation::resultForCaller() const
{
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

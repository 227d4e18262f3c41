/*
 * Expands the address list and the document list into "RemovePermission" steps for the
 * each-document base. Each step's answer is passed to collectResult.
 */
#include "actions/TQdmhRemovePermissionsOperation.h"

#include "actions/TransferKeys.h"
#include "actions/dmhRemovePermissionHandler.h"
#include "platform/runtime/ClassRegistry.h"

namespace tavrel {

TAVREL_REGISTER_CLASS(TQdmhRemovePermissionsOperation)

void TQdmhRemovePermissionsOperation::removePermissionsDidFinishWithResult(const QVariant& result,
                                                                           const QVariant& error)
{
    collectResult(result, error);
}

QList<QVariantMap> TQdmhRemovePermissionsOperation::stepArgumentsList(const QVariantMap& arguments) const
{
    QList<QVariantMap> list;
    const QVariantList documents = arguments.value(TransferKeys::kDocumentEntities).toList();
    // Addresses form the outer loop. For example, [a, b] on [d1, d2] gives (d1,a), (d2,a), (d1,b),
    // (d2,b). Either list empty gives no steps.
    for (const QString& address : arguments.value(kMailAddressesKey).toStringList())
        for (const QVariant& record : documents)
            list.append({{TransferKeys::kDocumentEntity, record},
                         {dmhRemovePermissionHandler::kMailAddressKey, address}});
    return list;
}

QStringList TQdmhRemovePermissionsOperation::parameterKeys() const
{
    return {TransferKeys::kDocumentEntities, kMailAddressesKey};
}

} // namespace tavrel

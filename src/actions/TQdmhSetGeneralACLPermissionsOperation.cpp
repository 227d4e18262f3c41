/*
 * Runs "SetGeneralACLPermission" on each document through the each-document base, passing every
 * answer to collectResult.
 */
#include "actions/TQdmhSetGeneralACLPermissionsOperation.h"

#include "actions/TransferKeys.h"
#include "platform/runtime/ClassRegistry.h"

namespace tavrel {

TAVREL_REGISTER_CLASS(TQdmhSetGeneralACLPermissionsOperation)

void TQdmhSetGeneralACLPermissionsOperation::setGeneralACLPermissionDidFinishWithResult(
    const QVariant& result, const QVariant& error)
{
    collectResult(result, error);
}

QVariantMap TQdmhSetGeneralACLPermissionsOperation::extraArguments(const QVariantMap& arguments) const
{
    QVariantMap extra;
    // The permission is copied only when present, so an absent value stays absent in every step.
    if (arguments.contains(TransferKeys::kGeneralACLPermission))
        extra.insert(TransferKeys::kGeneralACLPermission,
                     arguments.value(TransferKeys::kGeneralACLPermission));
    return extra;
}

QStringList TQdmhSetGeneralACLPermissionsOperation::parameterKeys() const
{
    return {TransferKeys::kDocumentEntities, TransferKeys::kGeneralACLPermission};
}

} // namespace tavrel

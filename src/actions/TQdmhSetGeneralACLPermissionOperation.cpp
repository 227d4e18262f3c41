/*
 * Sets a document's general access through the access-list steps base, with
 * "SetGeneralACLPermissionHandler" as its change step.
 */
#include "actions/TQdmhSetGeneralACLPermissionOperation.h"

#include "actions/TransferKeys.h"
#include "platform/runtime/ClassRegistry.h"

namespace tavrel {

TAVREL_REGISTER_CLASS(TQdmhSetGeneralACLPermissionOperation)

void TQdmhSetGeneralACLPermissionOperation::setGeneralPermissionDidFinishWithResult(const QVariant& result,
                                                                                    const QVariant& error)
{
    Q_UNUSED(result);
    // The handler's result is dropped, and only its error decides the step.
    stepDidAnswer(error);
}

QStringList TQdmhSetGeneralACLPermissionOperation::parameterKeys() const
{
    return {TransferKeys::kDocumentEntity, TransferKeys::kGeneralACLPermission};
}

} // namespace tavrel

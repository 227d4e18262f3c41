#include "actions/TQdmhAssignCollectionsOperation.h"

#include "actions/TransferKeys.h"
#include "platform/runtime/ClassRegistry.h"

namespace tavrel {

TAVREL_REGISTER_CLASS(TQdmhAssignCollectionsOperation)

void TQdmhAssignCollectionsOperation::assignCollectionDidFinishWithResult(const QVariant& result,
                                                                          const QVariant& error)
{
    collectResult(result, error);
}

QVariantMap TQdmhAssignCollectionsOperation::extraArguments(const QVariantMap& arguments) const
{
    return {{TransferKeys::kCollectionEntity, arguments.value(TransferKeys::kCollectionEntity)}};
}

QStringList TQdmhAssignCollectionsOperation::parameterKeys() const
{
    return {TransferKeys::kDocumentEntities, TransferKeys::kCollectionEntity};
}

} // namespace tavrel

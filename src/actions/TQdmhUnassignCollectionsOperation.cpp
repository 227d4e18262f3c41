/*
 * Sends UnassignCollection once for each document, giving every step the same collection, and
 * passes each answer to collectResult.
 */
#include "actions/TQdmhUnassignCollectionsOperation.h"

#include "actions/TransferKeys.h"
#include "platform/runtime/ClassRegistry.h"

namespace tavrel {

TAVREL_REGISTER_CLASS(TQdmhUnassignCollectionsOperation)

void TQdmhUnassignCollectionsOperation::unassignCollectionDidFinishWithResult(const QVariant& result,
                                                                              const QVariant& error)
{
    collectResult(result, error);
}

QVariantMap TQdmhUnassignCollectionsOperation::extraArguments(const QVariantMap& arguments) const
{
    // A missing collection is passed on as an invalid QVariant rather than left out.
    return {{TransferKeys::kCollectionEntity, arguments.value(TransferKeys::kCollectionEntity)}};
}

QStringList TQdmhUnassignCollectionsOperation::parameterKeys() const
{
    return {TransferKeys::kDocumentEntities, TransferKeys::kCollectionEntity};
}

} // namespace tavrel

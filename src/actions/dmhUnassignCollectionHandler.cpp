/*
 * Checks that a document record and a Category collection are given, then forwards only those two
 * values as "UnassignCollection"; the service's answer comes back unchanged.
 */
#include "actions/dmhUnassignCollectionHandler.h"

#include "actions/DocumentActionSupport.h"
#include "actions/TransferKeys.h"
#include "model/Category.h"
#include "platform/runtime/ClassRegistry.h"

namespace tavrel {

TAVREL_REGISTER_CLASS(dmhUnassignCollectionHandler)

void dmhUnassignCollectionHandler::executeActionAndCall(const InvocationPtr& invocation,
                                                        const QVariantMap& parameters)
{
    const QVariant document = parameters.value(TransferKeys::kDocumentEntity);
    const QVariant collection = parameters.value(TransferKeys::kCollectionEntity);
    if (!DocumentActionSupport::documentFrom(document) ||
        !std::dynamic_pointer_cast<Category>(DocumentActionSupport::documentFrom(collection))) {
        callExternalInvocation(invocation, QVariant(), missingParameterError());
        return;
    }
    // Any other parameters the caller passed are dropped here.
    forwardAction(QStringLiteral("UnassignCollection"), invocation,
                  {{TransferKeys::kDocumentEntity, document}, {TransferKeys::kCollectionEntity, collection}});
}

QVariantMap dmhUnassignCollectionHandler::defaultCallbackForParams(const QVariantMap& result)
{
    return result;
}

} // namespace tavrel

/*
 * Validates a request to star or unstar several documents, forwards it as "StarredDocuments", and
 * answers the feed and error after passing the result to DocumentActionSupport::forgetGone.
 */
#include "actions/dmhStarredDocumentsHandler.h"

#include "actions/DocumentActionSupport.h"
#include "actions/TransferKeys.h"
#include "platform/runtime/ClassRegistry.h"

namespace tavrel {

TAVREL_REGISTER_CLASS(dmhStarredDocumentsHandler)

void dmhStarredDocumentsHandler::executeActionAndCall(const InvocationPtr& invocation,
                                                      const QVariantMap& parameters)
{
    // An empty array still passes; isStarred must satisfy DocumentActionSupport::isNumber.
    if (parameters.value(TransferKeys::kDocumentEntities).metaType() != QMetaType::fromType<QVariantList>() ||
        !DocumentActionSupport::isNumber(parameters.value(TransferKeys::kIsStarred))) {
        callExternalInvocation(invocation, QVariant(), missingParameterError());
        return;
    }
    forwardAction(QStringLiteral("StarredDocuments"), invocation, parameters);
}

QVariantMap dmhStarredDocumentsHandler::defaultCallbackForParams(const QVariantMap& result)
{
    DocumentActionSupport::forgetGone(*this, result);
    return DocumentActionSupport::answer(result.value(kFeedKey), result.value(kErrorKey));
}

} // namespace tavrel

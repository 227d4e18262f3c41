/*
 * Sends several documents in one batch request and answers the service's feed and error.
 * Subclasses change the action name through serviceAction() and whether an empty list is refused
 * through refusesEmptyList().
 */
#include "actions/dmhTrashDocumentsHandler.h"

#include "actions/DocumentActionSupport.h"
#include "actions/TransferKeys.h"
#include "platform/runtime/ClassRegistry.h"

namespace tavrel {

TAVREL_REGISTER_CLASS(dmhTrashDocumentsHandler)

void dmhTrashDocumentsHandler::executeActionAndCall(const InvocationPtr& invocation,
                                                    const QVariantMap& parameters)
{
    const QVariant documents = parameters.value(TransferKeys::kDocumentEntities);
    // The batch URL comes from the session; an empty one refuses the request, since the batch has
    // no address.
    const QUrl batchURL = DocumentActionSupport::batchURL(session());
    if (documents.metaType() != QMetaType::fromType<QVariantList>() ||
        (refusesEmptyList() && documents.toList().isEmpty()) || batchURL.isEmpty()) {
        callExternalInvocation(invocation, QVariant(), missingParameterError());
        return;
    }
    QVariantMap forwarded = parameters;
    // The URL goes into a copy, so the caller's parameters stay as they were passed.
    forwarded.insert(QStringLiteral("batchURL"), batchURL);
    forwardAction(serviceAction(), invocation, forwarded);
}

QVariantMap dmhTrashDocumentsHandler::defaultCallbackForParams(const QVariantMap& result)
{
    DocumentActionSupport::forgetGone(*this, result);
    return DocumentActionSupport::answer(result.value(kFeedKey), result.value(kErrorKey));
}

} // namespace tavrel

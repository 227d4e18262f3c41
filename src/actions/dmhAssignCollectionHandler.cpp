/*
 * Checks an "AssignCollection" request and forwards it to the service side, then answers with the
 * stored entry. A request without a document record, or without a URL-typed "feedURL", gets the
 * missing-parameter error and is not forwarded.
 */
#include "actions/dmhAssignCollectionHandler.h"

#include "actions/DocumentActionSupport.h"
#include "actions/TransferKeys.h"
#include "platform/runtime/ClassRegistry.h"

namespace tavrel {

TAVREL_REGISTER_CLASS(dmhAssignCollectionHandler)

void dmhAssignCollectionHandler::executeActionAndCall(const InvocationPtr& invocation,
                                                      const QVariantMap& parameters)
{
    // "feedURL" must hold a QUrl itself; a string with the same address fails this type check.
    if (!DocumentActionSupport::documentFrom(parameters.value(TransferKeys::kDocumentEntity)) ||
        parameters.value(QStringLiteral("feedURL")).metaType() != QMetaType::fromType<QUrl>()) {
        callExternalInvocation(invocation, QVariant(), missingParameterError());
        return;
    }
    forwardAction(QStringLiteral("AssignCollection"), invocation, parameters);
}

QVariantMap dmhAssignCollectionHandler::defaultCallbackForParams(const QVariantMap& result)
{
    return DocumentActionSupport::answerWithStoredEntry(*this, result);
}

} // namespace tavrel

/*
 * Checks that a request carries a number for writersCanInvite and a document record, forwards it
 * as "WritersCanInvite", and leaves storing the answered entry and answering the record to
 * DocumentActionSupport::answerWithStoredEntry.
 */
#include "actions/dmhWritersCanInvite.h"

#include "actions/DocumentActionSupport.h"
#include "actions/TransferKeys.h"
#include "platform/runtime/ClassRegistry.h"

namespace tavrel {

TAVREL_REGISTER_CLASS(dmhWritersCanInvite)

void dmhWritersCanInvite::executeActionAndCall(const InvocationPtr& invocation, const QVariantMap& parameters)
{
    // The flag's type is checked first; either failure gives the same missing-parameter error.
    if (!DocumentActionSupport::isNumber(parameters.value(kWritersCanInviteKey)) ||
        !DocumentActionSupport::documentFrom(parameters.value(TransferKeys::kDocumentEntity))) {
        callExternalInvocation(invocation, QVariant(), missingParameterError());
        return;
    }
    forwardAction(QStringLiteral("WritersCanInvite"), invocation, parameters);
}

QVariantMap dmhWritersCanInvite::defaultCallbackForParams(const QVariantMap& result)
{
    return DocumentActionSupport::answerWithStoredEntry(*this, result);
}

QStringList dmhWritersCanInvite::parameterKeys() const
{
    return {TransferKeys::kDocumentEntity, kWritersCanInviteKey};
}

} // namespace tavrel

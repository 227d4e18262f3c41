/*
 * Sets the viewed flag on a list of documents in the store only, with no service call. The same
 * list is answered at once through the external invocation.
 */
#include "actions/dmhMarkAsViewed.h"

#include "actions/DocumentActionSupport.h"
#include "actions/TransferKeys.h"
#include "model/TQMOCMaster.h"
#include "model/TQMOCMasterUpdater.h"
#include "platform/runtime/ClassRegistry.h"

namespace tavrel {

TAVREL_REGISTER_CLASS(dmhMarkAsViewed)

void dmhMarkAsViewed::executeActionAndCall(const InvocationPtr& invocation, const QVariantMap& parameters)
{
    const QVariant documents = parameters.value(TransferKeys::kDocumentEntities);
    if (documents.metaType() != QMetaType::fromType<QVariantList>()) {
        callExternalInvocation(invocation, QVariant(), missingParameterError());
        return;
    }
    const QVariant flag = parameters.value(kIsViewedKey);
    // A numeric "isViewed" is read as a boolean, so 0 unmarks and any other number marks. A
    // missing or non-number value marks the documents viewed.
    const bool viewed = DocumentActionSupport::isNumber(flag) ? flag.toBool() : true;
    if (TQMOCMasterUpdater* updater = masterMOCUpdater())
        updater->documents(documents.toList(), viewed);
    // The requester receives them again in its own context, with the values just saved.
    callExternalInvocation(invocation, documents, Error());
}

QVariantMap dmhMarkAsViewed::defaultCallbackForParams(const QVariantMap& result)
{
    // The answer was already given in executeActionAndCall, so the result passes through
    // unchanged.
    return result;
}

QStringList dmhMarkAsViewed::parameterKeys() const
{
    return {TransferKeys::kDocumentEntities, kIsViewedKey};
}

} // namespace tavrel

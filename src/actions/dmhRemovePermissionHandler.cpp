/*
 * Checks a remove-permission request, forwards it as "RemovePermission" and shapes the answer.
 * executeActionAndCall refuses a request that lacks a document record or a string address before
 * anything is forwarded. defaultCallbackForParams passes an error result through unchanged and
 * otherwise answers the address. When that address is the signed-in user's own, the document's
 * entry is reported deleted to the store updater, so the record leaves the store.
 */
#include "actions/dmhRemovePermissionHandler.h"

#include "actions/DocumentActionSupport.h"
#include "actions/TransferKeys.h"
#include "model/SharingRoles.h"
#include "model/TQLocalizedStrings.h"
#include "model/TQMOCMaster.h"
#include "model/TQMOCMasterUpdater.h"
#include "pipeline/VUvodozuManager.h"
#include "platform/runtime/ClassRegistry.h"

namespace tavrel {

TAVREL_REGISTER_CLASS(dmhRemovePermissionHandler)

Error dmhRemovePermissionHandler::permissionNotFoundError(const QString& address)
{
    // The address appears twice: inside the localized message and under "mailAddress", so a
    // requester can read it without parsing text.
    return Error(
        VUvodozuManager::kErrorDomain, kPermissionNotFoundErrorCode,
        {{Error::kLocalizedDescriptionKey,
          TQLocalizedStrings::localizedStringForKey(QStringLiteral("PermissionNotFoundError")).arg(address)},
         {kMailAddressKey, address}});
}

void dmhRemovePermissionHandler::executeActionAndCall(const InvocationPtr& invocation,
                                                      const QVariantMap& parameters)
{
    // Only an exact QString meta type passes for the address, so a QByteArray or a missing value
    // is refused with the missing-parameter error.
    if (!DocumentActionSupport::documentFrom(parameters.value(TransferKeys::kDocumentEntity)) ||
        parameters.value(kMailAddressKey).metaType() != QMetaType::fromType<QString>()) {
        callExternalInvocation(invocation, QVariant(), missingParameterError());
        return;
    }
    forwardAction(QStringLiteral("RemovePermission"), invocation, parameters);
}

bool dmhRemovePermissionHandler::leavesDocument(TQSessionProtocol* session, const QString& address)
{
    return SharingRoles::sameAddress(address, DocumentActionSupport::userName(session));
}

QVariantMap dmhRemovePermissionHandler::defaultCallbackForParams(const QVariantMap& result)
{
    if (DocumentActionSupport::isError(result.value(kErrorKey)))
        return result;
    // The address is read from the result, not the request, and is converted to a string only for
    // the own-address check.
    const QVariant address = result.value(kMailAddressKey);
    // The document is no longer the user's to see: it goes from the store, as it does when the user
    // deletes somebody else's document, instead of staying listed until the next poll.
    if (leavesDocument(session(), address.toString()))
        if (const auto record =
                DocumentActionSupport::documentFrom(result.value(TransferKeys::kDocumentEntity)))
            if (TQMOCMasterUpdater* updater = masterMOCUpdater())
                if (const GDataEntryDocPtr entry = record->gdataEntry())
                    updater->documentsDeleted(QList<GDataEntryPtr>{entry});
    // Success answers the removed address with a null Error, whether or not a record left the
    // store.
    return DocumentActionSupport::answer(address, Error());
}

QStringList dmhRemovePermissionHandler::parameterKeys() const
{
    return {TransferKeys::kDocumentEntity, kMailAddressKey};
}

} // namespace tavrel

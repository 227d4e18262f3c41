/*
 * Checks that a set-permission request carries an access-list feed and a list of entries, forwards
 * it as "SetPermission" and returns the service's answer as it is.
 */
#include "actions/dmhSetPermissionHandler.h"

#include "actions/DocumentActionSupport.h"
#include "actions/GDataResultValues.h"
#include "actions/TransferKeys.h"
#include "platform/gdata/GDataFeedACL.h"
#include "platform/runtime/ClassRegistry.h"

namespace tavrel {

TAVREL_REGISTER_CLASS(dmhSetPermissionHandler)

void dmhSetPermissionHandler::executeActionAndCall(const InvocationPtr& invocation,
                                                   const QVariantMap& parameters)
{
    bool isList = false;
    // Only the isList flag is used: the parsed entries are dropped, and the original parameters
    // are what gets forwarded.
    DocumentActionSupport::aclEntriesFrom(parameters.value(TransferKeys::kACLEntries), &isList);
    if (!GDataResultValues::objectFromValue<GDataFeedACL>(parameters.value(QStringLiteral("feedACL"))) ||
        !isList) {
        callExternalInvocation(invocation, QVariant(), missingParameterError());
        return;
    }
    forwardAction(QStringLiteral("SetPermission"), invocation, parameters);
}

QVariantMap dmhSetPermissionHandler::defaultCallbackForParams(const QVariantMap& result)
{
    return result;
}

} // namespace tavrel

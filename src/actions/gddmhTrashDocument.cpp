/*
 * Trashes a document by setting the deleted label in sendForcedUpdate(), or restores it when
 * trashes() is overridden to return false. The result map is returned as received.
 */
#include "actions/gddmhTrashDocument.h"

#include "platform/runtime/ClassRegistry.h"

namespace tavrel {

TAVREL_REGISTER_CLASS(gddmhTrashDocument)

void gddmhTrashDocument::executeActionAndCall(const InvocationPtr& invocation, const QVariantMap& parameters)
{
    const bool trashed = trashes();
    sendForcedUpdate(invocation, parameters,
                     [trashed](GDataEntryDocBase& entry) { entry.setIsDeleted(trashed); });
}

QVariantMap gddmhTrashDocument::defaultCallbackForParams(const QVariantMap& result)
{
    return result;
}

} // namespace tavrel

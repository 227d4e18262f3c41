/*
 * Sets the starred flag on many documents at once: sendChangeBatch() builds update entries posted
 * to the "batchURL" parameter, each changed by the lambda. A missing "isStarred" converts to false
 * and so unstars every document.
 */
#include "actions/gddmhStarredDocuments.h"

#include "platform/gdata/GDataConstants.h"
#include "platform/runtime/ClassRegistry.h"

namespace tavrel {

TAVREL_REGISTER_CLASS(gddmhStarredDocuments)

void gddmhStarredDocuments::executeActionAndCall(const InvocationPtr& invocation,
                                                 const QVariantMap& parameters)
{
    const bool starred = parameters.value(QStringLiteral("isStarred")).toBool();
    sendChangeBatch(invocation, parameters, kGDataBatchOperationUpdate,
                    parameters.value(QStringLiteral("batchURL")).toUrl(),
                    [starred](GDataEntryDocBase& entry) { entry.setIsStarred(starred); });
}

QVariantMap gddmhStarredDocuments::defaultCallbackForParams(const QVariantMap& result)
{
    return result;
}

} // namespace tavrel

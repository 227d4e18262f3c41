/*
 * Restores many trashed documents with one update batch: sendChangeBatch() posts to "batchURL"
 * entries whose deleted label the lambda clears. The result passes on unchanged.
 */
#include "actions/gddmhUntrashDocuments.h"

#include "platform/gdata/GDataConstants.h"
#include "platform/runtime/ClassRegistry.h"

namespace tavrel {

TAVREL_REGISTER_CLASS(gddmhUntrashDocuments)

void gddmhUntrashDocuments::executeActionAndCall(const InvocationPtr& invocation,
                                                 const QVariantMap& parameters)
{
    sendChangeBatch(invocation, parameters, kGDataBatchOperationUpdate,
                    parameters.value(QStringLiteral("batchURL")).toUrl(),
                    [](GDataEntryDocBase& entry) { entry.setIsDeleted(false); });
}

QVariantMap gddmhUntrashDocuments::defaultCallbackForParams(const QVariantMap& result)
{
    return result;
}

} // namespace tavrel

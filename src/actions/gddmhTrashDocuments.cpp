/*
 * Sends a delete batch for many documents through sendChangeBatch() to "batchURL". When
 * deletesForGood() is true, the query delete=true is appended to that address first. The result
 * passes on unchanged.
 */
#include "actions/gddmhTrashDocuments.h"

#include "platform/gdata/GDataConstants.h"
#include "platform/runtime/ClassRegistry.h"
#include "platform/runtime/UrlQuery.h"

namespace tavrel {

TAVREL_REGISTER_CLASS(gddmhTrashDocuments)

void gddmhTrashDocuments::executeActionAndCall(const InvocationPtr& invocation, const QVariantMap& parameters)
{
    QUrl url = parameters.value(QStringLiteral("batchURL")).toUrl();
    // This class returns false here, so only overriding classes add the query.
    if (deletesForGood())
        url = UrlQuery::URLByAppendingQueryString(url, QStringLiteral("delete=true"));
    sendChangeBatch(invocation, parameters, kGDataBatchOperationDelete, url);
}

QVariantMap gddmhTrashDocuments::defaultCallbackForParams(const QVariantMap& result)
{
    return result;
}

} // namespace tavrel

/*
 * Re-reads one document by forwarding a batch fetch with a single address. It then takes the last
 * entry of the answer and stores it as the document's master record. Errors are answered as they
 * came.
 */
#include "actions/dmhFetchDocument.h"

#include "actions/DocumentActionSupport.h"
#include "actions/GDataResultValues.h"
#include "model/TQMOCMaster.h"
#include "model/TQMOCMasterUpdater.h"
#include "platform/gdata/GDataConstants.h"
#include "platform/runtime/ClassRegistry.h"

namespace tavrel {

TAVREL_REGISTER_CLASS(dmhFetchDocument)

void dmhFetchDocument::executeActionAndCall(const InvocationPtr& invocation, const QVariantMap& parameters)
{
    const auto record =
        DocumentActionSupport::documentFrom(parameters.value(QStringLiteral("documentEntity")));
    const GDataEntryDocPtr entry = record ? record->gdataEntry() : nullptr;
    QUrl batchURL = DocumentActionSupport::batchURL(session());
    // Replaces the slash-bounded access-list projection segment of the batch path with "/full/". A
    // path without that segment is left unchanged.
    if (parameters.value(kWithoutAccessListKey).toBool()) {
        QString path = batchURL.path();
        path.replace(QLatin1String("/") + kGDataGoogleDocsProjectionExpandACL + QLatin1String("/"),
                     QStringLiteral("/full/"));
        batchURL.setPath(path);
    }
    // The batch address is checked after the swap. An empty address, a missing entry or an entry
    // without an identifier all end in the missing-parameter error.
    if (!entry || entry->identifier().isEmpty() || batchURL.isEmpty()) {
        callExternalInvocation(invocation, QVariant(), missingParameterError());
        return;
    }
    forwardAction(QStringLiteral("FetchDocuments"), invocation,
                  {{QStringLiteral("documentIdentifiers"),
                    QStringList{DocumentActionSupport::batchQueryAddress(*entry, batchURL)}},
                   {QStringLiteral("batchURL"), batchURL}});
}

QVariantMap dmhFetchDocument::defaultCallbackForParams(const QVariantMap& result)
{
    if (DocumentActionSupport::isError(result.value(kErrorKey)))
        return result;
    const QVariantList entries = result.value(kFeedKey).toList();
    QVariantMap last = result;
    // Only one address was asked for, so the last entry is normally the only one. An empty feed is
    // passed on as the null object.
    last.insert(kFeedKey, entries.isEmpty() ? QVariant() : entries.last());
    return DocumentActionSupport::answerWithStoredEntry(*this, last);
}

} // namespace tavrel

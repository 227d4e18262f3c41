/*
 * Turns a list of records or raw service entries into batch query addresses and forwards them as
 * one "FetchDocuments" call. The entries in the answer update the store. The requester receives
 * their master records together with any error, so a partial failure still delivers what came
 * back.
 */
#include "actions/dmhFetchDocuments.h"

#include "actions/DocumentActionSupport.h"
#include "actions/GDataResultValues.h"
#include "model/TQMOCMaster.h"
#include "model/TQMOCMasterUpdater.h"
#include "platform/runtime/ClassRegistry.h"

namespace tavrel {

TAVREL_REGISTER_CLASS(dmhFetchDocuments)

void dmhFetchDocuments::executeActionAndCall(const InvocationPtr& invocation, const QVariantMap& parameters)
{
    const QVariant items = parameters.value(QStringLiteral("documentEntities"));
    const QUrl batchURL = DocumentActionSupport::batchURL(session());
    if (items.metaType() != QMetaType::fromType<QVariantList>() || batchURL.isEmpty()) {
        callExternalInvocation(invocation, QVariant(), missingParameterError());
        return;
    }
    QStringList identifiers;
    // Each item may be a store record or a service entry. Items yielding no entry, or an entry
    // with an empty identifier, are skipped without error, so the address list may be shorter than
    // the input, or empty.
    for (const QVariant& item : items.toList()) {
        GDataEntryPtr entry;
        if (const auto record = DocumentActionSupport::documentFrom(item))
            entry = record->gdataEntry();
        else
            entry = GDataResultValues::objectFromValue<GDataEntryBase>(item);
        if (entry && !entry->identifier().isEmpty())
            identifiers.append(DocumentActionSupport::batchQueryAddress(*entry, batchURL));
    }
    QVariantMap forwarded = parameters;
    // The original parameters are kept, so "documentEntities" travels along with the batch address
    // and the identifiers.
    forwarded.insert(QStringLiteral("batchURL"), batchURL);
    forwarded.insert(QStringLiteral("documentIdentifiers"), identifiers);
    forwardAction(QStringLiteral("FetchDocuments"), invocation, forwarded);
}

QVariantMap dmhFetchDocuments::defaultCallbackForParams(const QVariantMap& result)
{
    const QVariant feed = result.value(kFeedKey);
    // A feed that is not a list is answered untouched, and the store is not updated.
    if (feed.metaType() != QMetaType::fromType<QVariantList>())
        return result;
    const QVariantList entries = feed.toList();
    if (TQMOCMasterUpdater* updater = masterMOCUpdater())
        updater->documentsUpdated(entries);
    return DocumentActionSupport::answer(DocumentActionSupport::masterRecordsForEntries(masterMOC(), entries),
                                         result.value(kErrorKey));
}

} // namespace tavrel

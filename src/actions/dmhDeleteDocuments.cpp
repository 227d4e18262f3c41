#include "actions/dmhDeleteDocuments.h"

#include "actions/DocumentActionSupport.h"
#include "actions/DocumentActions.h"
#include "actions/GDataResultValues.h"
#include "actions/TransferKeys.h"
#include "model/TQMOCMaster.h"
#include "model/TQMOCMasterUpdater.h"
#include "pipeline/RequestRemainder.h"
#include "platform/runtime/ClassRegistry.h"

namespace tavrel {

TAVREL_REGISTER_CLASS(dmhDeleteDocuments)

QVariantMap dmhDeleteDocuments::defaultCallbackForParams(const QVariantMap& result)
{
    const QVariant feed = result.value(kFeedKey);
    if (feed.metaType() == QMetaType::fromType<QVariantList>()) {
        // The answer names each deleted entry by its identifier only, without a kind.
        QList<GDataEntryPtr> deleted;
        for (const QVariant& value : feed.toList())
            if (const auto entry = GDataResultValues::objectFromValue<GDataEntryBase>(value)) {
                const GDataEntryDocPtr named = GDataEntryDocBase::documentEntry();
                named->setIdentifier(entry->identifier());
                deleted.append(named);
            }
        if (TQMOCMasterUpdater* updater = masterMOCUpdater())
            updater->documentsDeleted(deleted);
    }
    QVariantMap answered = dmhTrashDocumentsHandler::defaultCallbackForParams(result);
    // What remains is what the batch did not delete; what it deleted has left the store. A document
    // that changed elsewhere is not deleted by itself (the user may not want it gone as it is now): it is
    // said so, and read before it goes again.
    if (Error error = DocumentActionSupport::errorFrom(answered.value(kErrorKey)); !error.isNull()) {
        // A document the service no longer has is deleted already, as asked (and has left the store).
        const QVariantList sent = result.value(TransferKeys::kDocumentEntities).toList();
        const QVariantList remaining =
            DocumentActionSupport::recordsNotAmong(DocumentActionSupport::recordsNotAnswered(sent, feed),
                                                   DocumentActionSupport::recordsGone(sent, error));
        if (remaining.isEmpty()) {
            answered.insert(kErrorKey, DocumentActionSupport::errorValue(Error()));
            return answered;
        }
        RequestRemainder rest = {DocumentActions::kDeleteDocuments,
                                 {{TransferKeys::kDocumentEntities, remaining}}};
        error = DocumentActionSupport::notingStale(
            error, remaining, DocumentActionSupport::recordsRefusedAsStale(remaining, error),
            RequestRemainder::readFirst(result), &rest.parameters);
        answered.insert(kErrorKey,
                        DocumentActionSupport::errorValue(RequestRemainder::withRemainder(error, rest)));
    }
    return answered;
}

QStringList dmhDeleteDocuments::parameterKeys() const
{
    return {TransferKeys::kDocumentEntities};
}

} // namespace tavrel

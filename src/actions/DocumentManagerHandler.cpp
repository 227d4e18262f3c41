/*
 * Forwards a store-side handler's action to the session's documents service and, when the answer
 * returns, brings the store in line with it. forwardAction must run first: it records the
 * addressed record, the deferred-write gatherer, the requested record and whether the addressed
 * record differs from the request's document. mappedResult reads that state: it hands entries read
 * during a refusal to the store updater, then turns a plain true "gone" flag into a list naming
 * the addressed entry's identifier and has the updater delete that entry.
 */
#include "actions/DocumentManagerHandler.h"

#include "actions/DocumentActionSupport.h"
#include "actions/GDataResultValues.h"
#include "actions/TransferKeys.h"
#include "model/Category.h"
#include "model/TQLocalizedStrings.h"
#include "model/TQMOCMaster.h"
#include "model/TQMOCMasterUpdater.h"
#include "pipeline/RequestRemainder.h"
#include "pipeline/ServiceRefusal.h"
#include "pipeline/TQSessionProtocol.h"
#include "pipeline/VUvodozuManager.h"

namespace tavrel {

// The session's documentManager comes first and the handler's own manager is the fallback; the
// result is nullptr when neither exists or the service manager is not a GDataDocumentManager.
GDataDocumentManager* DocumentManagerHandler::gdataManager() const
{
    VUvodozuManager* owner = session() ? session()->documentManager() : nullptr;
    if (!owner)
        owner = manager();
    return owner ? qobject_cast<GDataDocumentManager*>(owner->gdataManager()) : nullptr;
}

void DocumentManagerHandler::forwardAction(const QString& action, const InvocationPtr& invocation,
                                           const QVariantMap& parameters)
{
    m_addressed = addressedRecord(parameters);
    m_deferredWrites = DeferredStoreWrites::of(parameters);
    m_requested = parameters.value(TransferKeys::kDocumentEntity);
    // True only when addressedEntity was given and names a record other than documentEntity; when
    // only documentEntity is present, the addressed record is documentEntity itself, so this is
    // false.
    m_addressesOther =
        !RequestRemainder::containsRecord({parameters.value(TransferKeys::kDocumentEntity)}, m_addressed);
    forwardActionToService(action, invocation, parameters,
                           QStringLiteral("The session has no documents service"));
}

QVariant DocumentManagerHandler::addressedRecord(const QVariantMap& parameters) const
{
    // addressedEntity takes precedence whenever it holds a valid value, even if documentEntity is
    // also set.
    const QVariant addressed = parameters.value(kAddressedEntityKey);
    return addressed.isValid() ? addressed : parameters.value(TransferKeys::kDocumentEntity);
}

QVariantMap DocumentManagerHandler::mappedResult(const QVariantMap& result)
{
    QVariantMap mapped = VUvodozuHandler::mappedResult(result);
    TQMOCMasterUpdater* updater = masterMOCUpdater();
    // What a read showed of a refused document is what the service holds: the list shows it at once.
    QList<GDataEntryPtr> read;
    for (const QVariant& value : result.value(kReadEntriesKey).toList())
        if (const auto entry = GDataResultValues::objectFromValue<GDataEntryDocBase>(value))
            read.append(entry);
    if (updater && !read.isEmpty())
        updater->documentsUpdated(read);

    Error error = DocumentActionSupport::errorFrom(mapped.value(kErrorKey));
    const QVariant gone = error.userInfo().value(ServiceRefusal::kGoneKey);
    const auto record = DocumentActionSupport::documentFrom(m_addressed);
    const GDataEntryDocPtr entry = record ? record->gdataEntry() : nullptr;
    // A batch names its gone entries itself.
    if (gone.metaType() != QMetaType::fromType<bool>() || !gone.toBool() || !entry)
        return mapped;
    // The bool is replaced by a one-element identifier list, the same shape a batch uses.
    error.setUserInfoValue(ServiceRefusal::kGoneKey, QStringList{entry->identifier()});
    // The collection a document was to go into (or be made in) is what is gone, not the document.
    if (m_addressesOther && std::dynamic_pointer_cast<Category>(record))
        error = Error::errorWithError(
            error, TQLocalizedStrings::localizedStringForKey(QStringLiteral("FolderGoneError")));
    if (updater)
        updater->documentsDeleted(QList<GDataEntryPtr>{entry});
    mapped.insert(kErrorKey, QVariant::fromValue(error));
    return mapped;
}

} // namespace tavrel

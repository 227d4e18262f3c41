/*
 * Validates a rename request, forwards it as "RenameDocument" and turns the service's updated
 * entry into the master context's record. The callback applies the entry through the store
 * updater, then looks the record up by the identifier derived from the entry's resource ID, so the
 * answer is the stored record rather than the service entry. A missing entry, context or record
 * gives an unexpected error instead of an empty success.
 */
#include "actions/dmhRenameDocument.h"

#include "actions/GDataResultValues.h"
#include "model/FileEntryAbstract.h"
#include "model/TQMOCMaster.h"
#include "model/TQMOCMasterUpdater.h"
#include "pipeline/VUvodozuManager.h"
#include "platform/gdata/GDataEntryDocBase.h"
#include "platform/runtime/ClassRegistry.h"
#include "platform/runtime/ThreadDispatch.h"

namespace tavrel {

TAVREL_REGISTER_CLASS(dmhRenameDocument)

namespace {

const QString kRenameDocument = QStringLiteral("RenameDocument");

// An Error-typed variant holding a null Error counts as success; any other type, including an
// empty QVariant, is not an error.
bool isError(const QVariant& value)
{
    return value.metaType() == QMetaType::fromType<Error>() && !value.value<Error>().isNull();
}

} // namespace

void dmhRenameDocument::executeActionAndCall(const InvocationPtr& invocation, const QVariantMap& parameters)
{
    const QVariant newName = parameters.value(kNewNameKey);
    const auto record = std::dynamic_pointer_cast<FileEntryAbstract>(
        parameters.value(kDocumentEntityKey).value<ManagedObjectPtr>());
    // Both checks share one missing-parameter error: a name that is not a string, or a record that
    // is not a FileEntryAbstract.
    if (newName.metaType() != QMetaType::fromType<QString>() || !record) {
        callExternalInvocation(invocation, QVariant(), missingParameterError());
        return;
    }
    forwardAction(kRenameDocument, invocation, parameters);
}

QVariantMap dmhRenameDocument::defaultCallbackForParams(const QVariantMap& result)
{
    if (isError(result.value(kErrorKey)))
        return result;
    const auto entry = GDataResultValues::objectFromValue<GDataEntryDocBase>(result.value(kFeedKey));
    TQMOCMaster* master = masterMOC();
    TQMOCMasterUpdater* updater = masterMOCUpdater();
    ManagedObjectPtr renamed;
    if (entry && master && updater) {
        // Applying the entry first lets the lookup below find the record carrying the entry's
        // changes.
        updater->documentsUpdated(QList<GDataEntryPtr>{entry});
        const QString identifier = FileEntryAbstract::identifierFromGDataResourceId(entry->resourceID());
        // The lookup runs on the main thread, and its returned record, or null, is used here once
        // it comes back.
        renamed = ThreadDispatch::callOnMainThread([master, identifier]() -> ManagedObjectPtr {
            return FileEntryAbstract::fileEntryAbstractWithIdentifier(identifier, master);
        });
    }
    QVariantMap answer;
    if (renamed) {
        answer.insert(kFeedKey, QVariant::fromValue(renamed));
        answer.insert(kErrorKey, QVariant());
    } else {
        // The service renamed it, but there is no record to show: say so rather than answer nothing.
        answer.insert(kFeedKey, QVariant());
        answer.insert(kErrorKey, QVariant::fromValue(VUvodozuManager::unexpectedErrorWithReason(
                                     QStringLiteral("The renamed document is not in the store"))));
    }
    return answer;
}

QStringList dmhRenameDocument::parameterKeys() const
{
    return {kNewNameKey, kDocumentEntityKey};
}

} // namespace tavrel

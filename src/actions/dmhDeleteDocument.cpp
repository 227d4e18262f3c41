/*
 * Decides whether deleting a document removes the file itself or only the user's own access, and
 * forwards the matching service action. On the answer it removes the entry from the store. A
 * "gone" error counts as success, because the document is absent either way.
 */
#include "actions/dmhDeleteDocument.h"

#include "actions/DocumentActionSupport.h"
#include "model/Mail.h"
#include "model/TQMOCMaster.h"
#include "model/TQMOCMasterUpdater.h"
#include "platform/runtime/ClassRegistry.h"

namespace tavrel {

TAVREL_REGISTER_CLASS(dmhDeleteDocument)

void dmhDeleteDocument::executeActionAndCall(const InvocationPtr& invocation, const QVariantMap& parameters)
{
    const auto record =
        DocumentActionSupport::documentFrom(parameters.value(QStringLiteral("documentEntity")));
    if (!record) {
        callExternalInvocation(invocation, QVariant(), missingParameterError());
        return;
    }
    const QString user = DocumentActionSupport::userName(session());
    // The owner address comes from the record's owner Mail. When that is missing or empty, the
    // first author of the service entry is used. With neither, owner stays empty, matches no
    // non-empty user name, and the request becomes a permission removal.
    QString owner = record->owner() ? record->owner()->address() : QString();
    if (owner.isEmpty())
        if (const GDataEntryDocPtr entry = record->gdataEntry(); entry && !entry->authors().isEmpty())
            owner = entry->authors().first().email();
    // Addresses are compared as mail addresses: letter case names the same person.
    if (owner.compare(user, Qt::CaseInsensitive) != 0) {
        QVariantMap forwarded = parameters;
        // The user's own address is written over any "mailAddress" already in the parameters, so
        // only the user's access is dropped.
        forwarded.insert(QStringLiteral("mailAddress"), user);
        forwardAction(QStringLiteral("RemovePermission"), invocation, forwarded);
        return;
    }
    forwardAction(QStringLiteral("DeleteFile"), invocation, parameters);
}

QVariantMap dmhDeleteDocument::defaultCallbackForParams(const QVariantMap& result)
{
    const QVariant document = result.value(QStringLiteral("documentEntity"));
    QVariant error = result.value(kErrorKey);
    // A document the service no longer has is deleted already, as asked (and has left the store).
    if (const Error failure = DocumentActionSupport::errorFrom(error);
        !DocumentActionSupport::recordsGone({document}, failure).isEmpty())
        error = QVariant();
    // The entry leaves the store only on success. If the record, the updater or the entry is
    // missing, nothing is removed, but the answer still goes out.
    if (!DocumentActionSupport::isError(error))
        if (const auto record = DocumentActionSupport::documentFrom(document))
            if (TQMOCMasterUpdater* updater = masterMOCUpdater())
                if (const GDataEntryDocPtr entry = record->gdataEntry())
                    updater->documentsDeleted(QList<GDataEntryPtr>{entry});
    QVariantMap answer = result;
    // The feed answered is the document that was sent in, not anything the service returned.
    answer.insert(kFeedKey, document);
    answer.insert(kErrorKey, error);
    return answer;
}

} // namespace tavrel

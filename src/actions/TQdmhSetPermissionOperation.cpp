/*
 * Changes people's roles on a document through the access-list steps base. Before the change step
 * starts, each entry is checked against the list just read. Entries the list no longer holds are
 * dropped from the request and recorded, and the change is cancelled if none remain.
 * errorForCaller later reports the dropped people as an error with nothing to resend, unless a
 * real failure comes first.
 */
#include "actions/TQdmhSetPermissionOperation.h"

#include "actions/DocumentActionSupport.h"
#include "actions/TQdmhSetPermissionsOperation.h"
#include "actions/TransferKeys.h"
#include "actions/gddmhSetPermission.h"
#include "model/TQLocalizedStrings.h"
#include "pipeline/RequestRemainder.h"
#include "pipeline/VUvodozuManager.h"
#include "platform/gdata/GDataFeedACL.h"
#include "platform/runtime/ClassRegistry.h"

namespace tavrel {

TAVREL_REGISTER_CLASS(TQdmhSetPermissionOperation)

void TQdmhSetPermissionOperation::setPermissionHandlerDidFinishWithResult(const QVariant& result,
                                                                          const QVariant& error)
{
    Q_UNUSED(result);
    stepDidAnswer(error);
}

void TQdmhSetPermissionOperation::willStartOperation(const TQOperationPtr& operation)
{
    TQAccessListStepsOperation::willStartOperation(operation);
    const GDataFeedPtr feed = fetchedFeed();
    // Filtering applies only to the change step, only after a list was read, and only for requests
    // that carry kModifiedKey.
    if (operation->name() != changeAction() || !feed ||
        !arguments().contains(TQdmhSetPermissionsOperation::kModifiedKey))
        return;
    // Only the roles of people the list read holds change: one it no longer holds lost the access
    // elsewhere, and a change of role would give it back.
    const auto list = std::dynamic_pointer_cast<GDataFeedACL>(feed);
    QList<TQACLEntry> kept;
    QList<TQACLEntry> removed;
    for (const TQACLEntry& person :
         DocumentActionSupport::aclEntriesFrom(arguments().value(TransferKeys::kACLEntries))) {
        const auto listed = person.gdataEntry();
        const auto scope = listed ? listed->scope() : std::nullopt;
        // An entry without a gdata entry or scope, or a list that is not an ACL feed, counts as
        // removed. For example, of three entries with one missing from the list, two are sent and
        // one is recorded.
        if (list && scope && gddmhSetPermission::ACLEntryWithScope(*scope, *list))
            kept.append(person);
        else
            removed.append(person);
    }
    if (removed.isEmpty())
        return;
    {
        std::lock_guard lock(m_stateMutex);
        m_removedElsewhere = removed;
    }
    // With everyone removed, the change step is cancelled rather than sent empty.
    if (kept.isEmpty()) {
        operation->cancel();
        return;
    }
    // The step's own arguments are kept, with only the entry list replaced by those still on the
    // list.
    QVariantMap sent = operation->arguments();
    sent.insert(TransferKeys::kACLEntries, QVariant::fromValue(kept));
    operation->setArguments(sent);
}

Error TQdmhSetPermissionOperation::errorForCaller() const
{
    const Error failure = TQAccessListStepsOperation::errorForCaller();
    QList<TQACLEntry> removed;
    {
        std::lock_guard lock(m_stateMutex);
        removed = m_removedElsewhere;
    }
    // A real failure takes precedence, and with nobody removed there is nothing to add.
    if (!failure.isNull() || removed.isEmpty())
        return failure;
    QStringList names;
    for (const TQACLEntry& person : std::as_const(removed))
        names.append(person.displayName().isEmpty() ? person.value() : person.displayName());
    const Error error(VUvodozuManager::kErrorDomain, VUvodozuManager::kUnexpectedErrorCode,
                      {{Error::kLocalizedDescriptionKey, TQLocalizedStrings::localizedStringForKey(
                                                             QStringLiteral("AccessRemovedElsewhereError"))
                                                             .arg(names.join(QStringLiteral(", ")))}});
    // Nothing of it is to be sent again: the access is as the service holds it, and the list shows it.
    return RequestRemainder::withRemainder(error, {});
}

} // namespace tavrel

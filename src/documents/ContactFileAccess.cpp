/*
 * Answers questions about one person's access to a document and builds the requests that change
 * it. isPerson is the single test of identity behind ownership, removal and the role lookups.
 * badgeRole and switchState check the editors, viewers and commenters lists in that order and give
 * a number for the first match. The two request builders give each request a unique name and hand
 * it to DocumentActions.
 */
#include "documents/ContactFileAccess.h"

#include "actions/DocumentActions.h"
#include "common/SharingPermissions.h"
#include "model/DocumentRights.h"
#include "model/FileEntryAbstract.h"
#include "model/Mail.h"
#include "model/SharingRoles.h"
#include "model/TQACLEntry.h"
#include "platform/system/TQLog.h"
#include "window/ActionRequests.h"

namespace tavrel {

namespace {

bool among(const QList<std::shared_ptr<Mail>>& people, const std::shared_ptr<Mail>& person)
{
    for (const auto& each : people)
        if (ContactFileAccess::isPerson(each, person))
            return true;
    return false;
}

} // namespace

bool ContactFileAccess::isPerson(const std::shared_ptr<Mail>& mail, const std::shared_ptr<Mail>& person)
{
    if (!mail || !person)
        return false;
    // Same object, same object ID, or an address that SharingRoles takes as the same; a null on
    // either side is never a match.
    return mail == person || mail->objectID() == person->objectID() ||
           SharingRoles::sameAddress(mail->address(), person->address());
}

bool ContactFileAccess::isOwnedBy(const ManagedObjectPtr& record, const std::shared_ptr<Mail>& person)
{
    const auto entry = std::dynamic_pointer_cast<FileEntryAbstract>(record);
    return entry && isPerson(entry->owner(), person);
}

bool ContactFileAccess::mayRemove(const ManagedObjectPtr& record, const std::shared_ptr<Mail>& person)
{
    const auto entry = std::dynamic_pointer_cast<FileEntryAbstract>(record);
    // The owner can never be removed; otherwise the user's own rights on the document decide, by
    // the person's address.
    return entry && person && !isOwnedBy(record, person) &&
           DocumentRights::of(*entry, SharingPermissions::username()).mayRemove(person->address());
}

std::optional<int> ContactFileAccess::badgeRole(const FileEntryAbstract& entry,
                                                const std::shared_ptr<Mail>& person)
{
    // The order decides: a person listed as both editor and viewer gets 0.
    if (among(entry.editors(), person))
        return 0;
    if (among(entry.viewers(), person))
        return 1;
    if (among(entry.commenters(), person))
        return -1;
    return std::nullopt;
}

// The same lists in the same order; the states have the same numbers as badgeRole's roles.
std::optional<int> ContactFileAccess::switchState(const FileEntryAbstract& entry,
                                                  const std::shared_ptr<Mail>& person)
{
    if (among(entry.editors(), person))
        return kEditState;
    if (among(entry.viewers(), person))
        return kViewState;
    if (among(entry.commenters(), person))
        return kCommentState;
    return std::nullopt;
}

int ContactFileAccess::roleForSwitchState(int state)
{
    if (state == kViewState)
        return TQACLEntry::Reader;
    if (state == kCommentState)
        return TQACLEntry::Commenter;
    // Any other number, kEditState included, gives a writer.
    return TQACLEntry::Writer;
}

ActionRequest ContactFileAccess::setPermissionRequest(const ManagedObjectPtr& record,
                                                      const std::shared_ptr<Mail>& person, int state,
                                                      QObject* consumer)
{
    // A null person gives an empty address and display name.
    TQACLEntry entry(TQACLEntry::User, roleForSwitchState(state), person ? person->address() : QString());
    entry.setDisplayName(person ? person->displayName() : QString());
    // A unique number in the name keeps requests made in quick succession apart.
    return DocumentActions::setPermissions(
        {QStringLiteral("setpermission_%1").arg(ActionRequests::uniqueNumber()), consumer},
        QVariantList{QVariant::fromValue(record)}, {entry}, true);
}

ActionRequest ContactFileAccess::removePermissionRequest(const ManagedObjectPtr& record,
                                                         const std::shared_ptr<Mail>& person,
                                                         QObject* consumer)
{
    return DocumentActions::removePermission(
        {QStringLiteral("removepermission_%1").arg(ActionRequests::uniqueNumber()), consumer}, record,
        person ? person->address() : QString());
}

} // namespace tavrel

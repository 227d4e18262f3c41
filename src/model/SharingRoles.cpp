/*
 * Compares addresses whole and without regard to case, and every role test reads one owner or
 * people list of the document through that comparison.
 */
#include "model/SharingRoles.h"

#include "model/FileEntryAbstract.h"
#include "model/Mail.h"

namespace tavrel {

namespace {

bool listHolds(const QList<std::shared_ptr<Mail>>& mails, const QString& address)
{
    for (const auto& mail : mails) {
        // Null entries in a list are skipped.
        if (mail && SharingRoles::sameAddress(mail->address(), address))
            return true;
    }
    return false;
}

} // namespace

bool SharingRoles::sameAddress(const QString& first, const QString& second)
{
    // Empty addresses never match, not even each other, so two records without an address are not
    // the same person.
    if (first.isEmpty() || second.isEmpty())
        return false;
    return first.compare(second, Qt::CaseInsensitive) == 0;
}

bool SharingRoles::isOwner(const FileEntryAbstract& file, const QString& address)
{
    const auto owner = file.owner();
    return owner && sameAddress(owner->address(), address);
}

bool SharingRoles::isOwnedByAnother(const FileEntryAbstract& file, const QString& address)
{
    const auto owner = file.owner();
    // An owner whose address is empty counts as not known yet, so the answer is false.
    return owner && !owner->address().isEmpty() && !sameAddress(owner->address(), address);
}

bool SharingRoles::isEditor(const FileEntryAbstract& file, const QString& address)
{
    return listHolds(file.editors(), address);
}

bool SharingRoles::isViewer(const FileEntryAbstract& file, const QString& address)
{
    return listHolds(file.viewers(), address);
}

bool SharingRoles::isCommenter(const FileEntryAbstract& file, const QString& address)
{
    return listHolds(file.commenters(), address);
}

bool SharingRoles::isSharedWithPeople(const FileEntryAbstract& file)
{
    // Roles the program does not name (others) count as sharing too.
    return !file.editors().isEmpty() || !file.viewers().isEmpty() || !file.commenters().isEmpty() ||
           !file.others().isEmpty();
}

} // namespace tavrel

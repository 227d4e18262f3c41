#include "model/DocumentRights.h"

#include "model/FileEntryAbstract.h"
#include "model/Mail.h"
#include "model/SharingRoles.h"

namespace tavrel {

DocumentRights DocumentRights::of(const FileEntryAbstract& file, const QString& user)
{
    DocumentRights rights;
    rights.m_user = user;
    if (const auto owner = file.owner())
        rights.m_ownerAddress = owner->address();
    rights.m_owner = SharingRoles::isOwner(file, user);
    rights.m_share = rights.m_owner || (SharingRoles::isEditor(file, user) && file.writersCanInvite());
    rights.m_accessKnown = !file.accessListUnavailable();
    return rights;
}

bool DocumentRights::mayRemove(const QString& person) const
{
    if (person.isEmpty() || SharingRoles::sameAddress(m_ownerAddress, person))
        return false;
    return SharingRoles::sameAddress(m_user, person) || m_share;
}

} // namespace tavrel

/*
 * Works out DocumentRights. of() reads the user's standing through SharingRoles and passes it to
 * ofStanding(). It then keeps the user's address and the owner's address, which only mayRemove()
 * reads.
 */
#include "model/DocumentRights.h"

#include "model/FileEntryAbstract.h"
#include "model/Mail.h"
#include "model/SharingRoles.h"

namespace tavrel {

DocumentRights DocumentRights::of(const FileEntryAbstract& file, const QString& user)
{
    DocumentRights rights = ofStanding(SharingRoles::isOwner(file, user),
                                       SharingRoles::isEditor(file, user) && file.writersCanInvite(),
                                       !file.accessListUnavailable());
    rights.m_user = user;
    if (const auto owner = file.owner())
        rights.m_ownerAddress = owner->address();
    return rights;
}

DocumentRights DocumentRights::ofStanding(bool owner, bool invitingWriter, bool accessKnown)
{
    DocumentRights rights;
    rights.m_owner = owner;
    // A sharer is the owner or an inviting writer: a plain writer whose writers may not invite
    // gets false here.
    rights.m_share = owner || invitingWriter;
    rights.m_accessKnown = accessKnown;
    return rights;
}

bool DocumentRights::mayRemove(const QString& person) const
{
    // An empty person or the owner is refused first, so not even the owner's own standing removes
    // the owner. Past that, the user may always remove themselves, and a sharer may remove anyone.
    if (person.isEmpty() || SharingRoles::sameAddress(m_ownerAddress, person))
        return false;
    return SharingRoles::sameAddress(m_user, person) || m_share;
}

} // namespace tavrel

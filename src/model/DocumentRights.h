#pragma once

#include <QString>
#include <memory>

namespace tavrel {

class FileEntryAbstract;

// What the signed-in user may do with one document, worked out once from its record and the user's
// address, as the service decides it: the owner may do everything; a writer whose writers may invite
// shares it (people, link and domain) but never hands it over; other writers, commenters and readers
// may change nobody's access but their own. Every control that sends a change of a document takes its
// enabled state from here, so that no control offers what the service would refuse.
class DocumentRights
{
public:
    DocumentRights() = default; // no document: nothing may be done
    static DocumentRights of(const FileEntryAbstract& file, const QString& user);
    static DocumentRights of(const std::shared_ptr<FileEntryAbstract>& file, const QString& user)
    {
        return file ? of(*file, user) : DocumentRights();
    }
    // The same from the user's standing alone: the owner, a writer of a document whose writers may
    // invite, and whether its access list is read (a list's kept facts of a row, DocumentFacts).
    static DocumentRights ofStanding(bool owner, bool invitingWriter, bool accessKnown);

    bool isOwner() const { return m_owner; }
    // Whether the document's access list has been read: until it is, who has access is not known.
    bool isAccessKnown() const { return m_accessKnown; }
    // Give people access and change their roles.
    bool mayShare() const { return m_share; }
    // Change who opens it by link or by domain (the visibility); the same rule as sharing.
    bool mayChangeGeneralAccess() const { return m_share; }
    // The visibility menus offer their choices only once there is a known visibility to change from.
    bool mayChooseVisibility() const { return m_share && m_accessKnown; }
    // Take a person's access away: one's own (leaving the document, which its owner cannot), or
    // anyone's but the owner's where the user may share.
    bool mayRemove(const QString& person) const;
    // Take others' access away.
    bool mayRemoveOthers() const { return m_share; }
    // Hand the document over to another owner.
    bool mayChangeOwner() const { return m_owner; }
    // Decide whether writers may share it: the service lets only the owner.
    bool mayChangeSharingSettings() const { return m_owner; }
    // The lists rename only what the user may share.
    bool mayRename() const { return m_share; }

private:
    QString m_user;
    QString m_ownerAddress;
    bool m_owner = false;
    bool m_share = false;
    bool m_accessKnown = false;
};

} // namespace tavrel

#pragma once

#include <QString>
#include <memory>

namespace tavrel {

class FileEntryAbstract;

// The user's standing on one document, read from its owner and people lists. Addresses are compared
// whole and without regard to letter case: a prefix match would make "bob@x.com" an editor wherever
// "bob@x.com.evil.org" is one. Every list, dialog and decision that asks who someone is on a document
// asks here, so that they all agree; what the user may do with it follows from it in DocumentRights.
class SharingRoles
{
public:
    static bool sameAddress(const QString& first, const QString& second);

    static bool isOwner(const FileEntryAbstract& file, const QString& address);
    // Whether someone known, other than the address, owns the document. A document whose owner is not
    // known yet is nobody else's: removing it from one's list may not delete it for good.
    static bool isOwnedByAnother(const FileEntryAbstract& file, const QString& address);
    static bool isEditor(const FileEntryAbstract& file, const QString& address);
    static bool isViewer(const FileEntryAbstract& file, const QString& address);
    static bool isCommenter(const FileEntryAbstract& file, const QString& address);
    // Whether anyone besides the owner has a role (an editor, viewer, commenter or another role).
    static bool isSharedWithPeople(const FileEntryAbstract& file);
};

} // namespace tavrel

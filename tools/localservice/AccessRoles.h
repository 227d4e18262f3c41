#pragma once

#include "LocalServiceState.h"
#include "Response.h"

namespace tavrel::localservice {

// What the person a token was issued to may do with a document, as the real service decides it: the
// owner everything; writers change the document and trash it, and share it (with people, by link or by
// domain) when writers may invite; readers and commenters only mark it for themselves (starred, viewed,
// hidden). Only the owner deletes for good, hands the document over or decides whether writers may invite.
class AccessRoles
{
public:
    enum Rank { None = 0, Reader = 1, Commenter = 2, Writer = 3, Owner = 4 };

    // The best role the account holds: as owner, through its own rule, or through a rule of its
    // domain or of everyone that needs no link key.
    static Rank rankOf(const LocalServiceState::Doc& d, const QString& account);
    static bool isOwner(const LocalServiceState::Doc& d, const QString& account)
    {
        return rankOf(d, account) == Owner;
    }
    static bool canEdit(const LocalServiceState::Doc& d, const QString& account)
    {
        return rankOf(d, account) >= Writer;
    }
    static bool canShare(const LocalServiceState::Doc& d, const QString& account);
    // Whether a rule of that role may be written (added, changed or removed) by the account: whoever
    // may share writes people's rules and general access (by link, by domain) alike; ownership is the
    // owner's.
    static bool canWriteRule(const LocalServiceState::Doc& d, const QString& account, const QString& role);

    // The service's refusal, in its own error format.
    static Response forbidden(const QByteArray& reason);
    // A rule for someone the list already rules, in whatever letter case (409).
    static Response conflict(const QByteArray& reason);
    // The service's error document for a refused request.
    static Response errorDocument(int status, const QByteArray& code, const QByteArray& reason);
    static const QByteArray kNotPermitted;
};

} // namespace tavrel::localservice

/*
 * Ranks an account's access to a document from its owner address and access list, and builds the
 * error documents returned on refusal. rankOf keeps the best rank among the rules that apply;
 * canShare and canWriteRule build their answers on it.
 */
#include "AccessRoles.h"

#include "AtomText.h"

namespace tavrel::localservice {

const QByteArray AccessRoles::kNotPermitted = "You do not have permission to perform this operation.";

namespace {

// Writer outranks commenter, so a writer rule with an additional commenter role stays Writer,
// while a reader rule with one ranks Commenter. Any other role, "none" included, ranks None.
AccessRoles::Rank rankOfRule(const LocalServiceState::Acl& a)
{
    if (a.role == QLatin1String("owner"))
        return AccessRoles::Owner;
    if (a.role == QLatin1String("writer"))
        return AccessRoles::Writer;
    if (a.role == QLatin1String("commenter") || a.additionalRoles.contains(QStringLiteral("commenter")))
        return AccessRoles::Commenter;
    if (a.role == QLatin1String("reader"))
        return AccessRoles::Reader;
    return AccessRoles::None;
}

} // namespace

AccessRoles::Rank AccessRoles::rankOf(const LocalServiceState::Doc& d, const QString& account)
{
    // An empty account has no rank, even on a document with no owner.
    if (account.isEmpty())
        return None;
    // A document with no owner address counts every non-empty account as its owner.
    if (d.ownerEmail.isEmpty() || d.ownerEmail.compare(account, Qt::CaseInsensitive) == 0)
        return Owner;
    const QString domain = account.section(QLatin1Char('@'), 1);
    Rank best = None;
    for (const LocalServiceState::Acl& a : d.acl) {
        bool applies = false;
        if (a.scopeType == QLatin1String("user"))
            applies = a.scopeValue.compare(account, Qt::CaseInsensitive) == 0;
        else if (a.scopeType == QLatin1String("domain"))
            applies = a.key.isEmpty() && a.scopeValue.compare(domain, Qt::CaseInsensitive) == 0;
        else if (a.scopeType == QLatin1String("default"))
            applies = a.key.isEmpty();
        if (applies)
            best = std::max(best, rankOfRule(a));
    }
    return best;
}

bool AccessRoles::canShare(const LocalServiceState::Doc& d, const QString& account)
{
    const Rank rank = rankOf(d, account);
    // A writer may share only while the document lets writers invite.
    return rank == Owner || (rank == Writer && d.writersCanInvite);
}

bool AccessRoles::canWriteRule(const LocalServiceState::Doc& d, const QString& account, const QString& role)
{
    // Rules of the owner role are the owner's alone; every other role needs the right to share.
    if (role == QLatin1String("owner"))
        return isOwner(d, account);
    return canShare(d, account);
}

Response AccessRoles::errorDocument(int status, const QByteArray& code, const QByteArray& reason)
{
    return Response::xml(status, "application/vnd.google.gdata.error+xml",
                         QByteArray(Response::kXmlHeader) +
                             "<errors xmlns='http://schemas.google.com/g/2005'><error><domain>GData</domain>"
                             "<code>" +
                             code + "</code><internalReason>" + AtomText::escape(reason) +
                             "</internalReason></error></errors>");
}

Response AccessRoles::forbidden(const QByteArray& reason)
{
    return errorDocument(403, "ServiceForbiddenException", reason);
}

Response AccessRoles::conflict(const QByteArray& reason)
{
    return errorDocument(409, "ServiceConflictException", reason);
}

} // namespace tavrel::localservice

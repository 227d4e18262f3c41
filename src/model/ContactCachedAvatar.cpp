/*
 * Keeps a contact's cached avatar in step with the avatar ETag the contact carries. needAnUpdate
 * compares that ETag with the one last asked for; updateWithPriority records the ETag and then
 * asks the master context's session; the finishing callback either forgets the request or caches
 * the fetched URL. Setting "value" tells the contact, which in turn tells its mails.
 */
#include "model/ContactCachedAvatar.h"

#include "model/Contact.h"
#include "model/ISessionRequests.h"
#include "model/TQMOCMaster.h"

namespace tavrel {

std::shared_ptr<Contact> ContactCachedAvatar::contact() const
{
    return toOne<Contact>(QStringLiteral("contact"));
}

QString ContactCachedAvatar::ownerETag() const
{
    const auto owner = contact();
    return owner ? owner->avatarETag() : QString();
}

bool ContactCachedAvatar::needAnUpdate() const
{
    // Nothing is asked from outside the master context or while the record reports itself updated.
    if (!isInMasterContext() || isUpdated())
        return false;
    const QString wanted = ownerETag();
    if (wanted.isEmpty())
        return false;
    const QString asked = lastRequestedETag();
    // Asks when nothing was requested yet or when the request was for another ETag: last asked
    // "e1" with the contact now at "e2" gives true.
    return asked.isNull() || asked != wanted;
}

void ContactCachedAvatar::updateWithPriority(int priority)
{
    auto* master = qobject_cast<TQMOCMaster*>(managedObjectContext());
    const auto owner = contact();
    if (!master || !owner)
        return;
    ISessionRequests* session = master->sessionRequests();
    // Nothing is asked while the account waits for a sign-in: the first read after it asks.
    if (session && session->waitsForSignIn())
        return;
    const QString previous = lastRequestedETag();
    // Recorded before the request, so needAnUpdate answers false while it is pending; put back
    // when there is no session to ask.
    setLastRequestedETag(owner->avatarETag());
    if (session)
        session->requestAvatar(owner, priority);
    else
        setLastRequestedETag(previous);
}

void ContactCachedAvatar::getAvatarDidFinishWithURL(const QUrl& url, const Error& error)
{
    if (!error.isNull())
        forgetRequest();
    else
        cacheFetchedURL(url);
}

void ContactCachedAvatar::setValueForKey(const QString& key, const QVariant& value)
{
    ManagedObject::setValueForKey(key, value);
    if (key == QLatin1String("value"))
        if (auto owner = contact())
            owner->avatarDidChange();
}

} // namespace tavrel

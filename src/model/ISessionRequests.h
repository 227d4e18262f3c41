#pragma once

#include "platform/store/ManagedObject.h"

#include <QString>
#include <QUrl>

class QObject;

namespace tavrel {

// What the store's master context asks of the session it belongs to, which lies above it: queueing a
// synchronisation, and the copies the caches ask for.
class ISessionRequests
{
public:
    virtual ~ISessionRequests() = default;
    // Makes and queues the update operation of the class, with its delegate and whether it posts its
    // started and finished notifications.
    virtual void scheduleUpdateOperation(const QString& className, bool shouldSendNotification,
                                         QObject* delegate) = 0;
    // The newer copies the cache's bookkeeping records ask for, at the queue priority, with no callback:
    // the document's file, the thumbnail of its local copy at `copy`, the contact's photo.
    virtual void requestFile(const ManagedObjectPtr& document, int priority) = 0;
    virtual void requestThumbnail(const ManagedObjectPtr& document, const QUrl& copy, int priority) = 0;
    virtual void requestAvatar(const ManagedObjectPtr& contact, int priority) = 0;
    // The service refused the account's sign-in: copies that need it are not asked for until the user
    // signs in again (a read after that asks).
    virtual bool waitsForSignIn() const = 0;
};

} // namespace tavrel

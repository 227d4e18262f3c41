#pragma once

#include <QString>
#include <QVariantMap>

class QObject;

namespace tavrel {

// What the store's master context asks of the session it belongs to, which lies above it: queueing a
// synchronisation, and an action of the document ("dmh") or contact ("cmh") manager without a callback.
class ISessionRequests
{
public:
    virtual ~ISessionRequests() = default;
    // Makes and queues the update operation of the class, with its delegate and whether it posts its
    // started and finished notifications.
    virtual void scheduleUpdateOperation(const QString& className, bool shouldSendNotification,
                                         QObject* delegate) = 0;
    virtual void executeManagerAction(const QString& handlerPrefix, const QString& action,
                                      const QVariantMap& parameters) = 0;
};

} // namespace tavrel

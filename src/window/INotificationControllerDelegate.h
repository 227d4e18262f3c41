#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace tavrel {

// What the banner asks when a link of it is clicked: perform the action the link names; and what it
// tells when its links change.
class INotificationControllerDelegate
{
public:
    virtual ~INotificationControllerDelegate();

    virtual void notificationController(QObject* controller, const QString& requestPerformAction) = 0;
    // The links of the banner changed (a message took the place of another, the banner went): it
    // offers only these actions now, shown or to come back, and a click can reach no other.
    virtual void notificationControllerOffersLinks(QObject* controller, const QStringList& actions)
    {
        Q_UNUSED(controller);
        Q_UNUSED(actions);
    }
};

} // namespace tavrel

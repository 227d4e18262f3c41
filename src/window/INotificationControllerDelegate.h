#pragma once

#include <QObject>
#include <QString>

namespace tavrel {

// What the banner asks when a link of it is clicked: perform the action the link names.
class INotificationControllerDelegate
{
public:
    virtual ~INotificationControllerDelegate();

    virtual void notificationController(QObject* controller, const QString& requestPerformAction) = 0;
};

} // namespace tavrel

#pragma once

#include "platform/system/DesktopNotificationBackend.h"

#include <QDBusConnection>
#include <QPointer>
#include <mutex>

namespace tavrel {

class FreedesktopNotificationClicks;

// Desktop notifications through the org.freedesktop.Notifications service on a D-Bus bus. Without
// a bus, or without the service on it, showing does nothing. The call is sent without waiting for
// the answer. A notification that opens a URL carries the default action; its clicks are heard on the
// main thread.
class FreedesktopNotificationBackend : public DesktopNotificationBackend
{
public:
    static inline const QString kService = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
    static inline const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

    // The user's session bus.
    FreedesktopNotificationBackend();
    // A bus at the given address (tests run a private one).
    explicit FreedesktopNotificationBackend(const QString& busAddress);
    ~FreedesktopNotificationBackend() override;

    // Whether the bus is connected (not whether a notification daemon listens).
    bool isConnected();

    void showNotification(const QString& name, const QString& title, const QString& message,
                          const QString& identifier) override;
    void showNotificationOpeningURL(const QString& name, const QString& title, const QString& message,
                                    const QString& identifier, const QUrl& url) override;

private:
    QDBusConnection connection();
    QDBusMessage notifyCall(const QString& title, const QString& message, const QStringList& actions);
    FreedesktopNotificationClicks* clicks();

    std::mutex m_mutex;
    QString m_busAddress;
    QString m_connectionName;
    bool m_connected = false;
    QPointer<FreedesktopNotificationClicks> m_clicks;
};

} // namespace tavrel

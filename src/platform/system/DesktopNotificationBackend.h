#pragma once

#include <QString>
#include <QUrl>

namespace tavrel {

// Shows a desktop notification outside the program's windows. Implementations are thread-safe,
// never block the caller and fail silently (the caller does not learn whether it was shown).
class DesktopNotificationBackend
{
public:
    virtual ~DesktopNotificationBackend() = default;
    virtual void showNotification(const QString& name, const QString& title, const QString& message,
                                  const QString& identifier) = 0;
    // The same, and a click on the notification opens the URL where the desktop can say so; a back-end
    // that cannot only shows it.
    virtual void showNotificationOpeningURL(const QString& name, const QString& title, const QString& message,
                                            const QString& identifier, const QUrl& url)
    {
        Q_UNUSED(url);
        showNotification(name, title, message, identifier);
    }
};

} // namespace tavrel

#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QUrl>

namespace tavrel {

// What a click on a shown notification opens: sends the notifications that carry a URL with their
// default action, keeps the daemon's id of each until it is closed, and opens the URL when the daemon
// reports a click. Lives on the main thread; the daemon's signals arrive there.
class FreedesktopNotificationClicks : public QObject
{
    Q_OBJECT
public:
    FreedesktopNotificationClicks(QDBusConnection connection, QObject* parent = nullptr);

    // Sends the prepared Notify call on this object's thread and remembers its id with the URL.
    void send(const QDBusMessage& call, const QUrl& url);
    // The URLs of the notifications still shown, by the daemon's id.
    QHash<uint, QUrl> pending() const { return m_urls; }

private slots:
    void actionInvoked(uint id, const QString& action);
    void notificationClosed(uint id, uint reason);

private:
    QDBusConnection m_connection;
    QHash<uint, QUrl> m_urls;
    bool m_listening = false;
};

} // namespace tavrel

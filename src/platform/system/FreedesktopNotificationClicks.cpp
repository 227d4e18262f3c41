/*
 * Sends Notify calls that carry a default action and maps the id each reply returns to its URL.
 * When the daemon reports that a notification's default action was invoked, that URL is opened.
 * When it reports the notification closed, the mapping goes. Everything runs on this object's
 * thread, where the replies and signals arrive.
 */
#include "platform/system/FreedesktopNotificationClicks.h"

#include "platform/system/TQLog.h"

#include <QCoreApplication>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>

namespace tavrel {

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
} // namespace

FreedesktopNotificationClicks::FreedesktopNotificationClicks(QDBusConnection connection, QObject* parent)
    : QObject(parent), m_connection(std::move(connection))
{}

void FreedesktopNotificationClicks::send(const QDBusMessage& call, const QUrl& url)
{
    // The D-Bus signals name their receivers' slots: there is no typed form for them.
    if (!m_listening) {
        // The signal subscriptions are made once, on the first send.
        m_listening = true;
        m_connection.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                             SLOT(actionInvoked(uint, QString)));
        m_connection.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                             SLOT(notificationClosed(uint, uint)));
    }
    auto* watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, url](QDBusPendingCallWatcher* done) {
        // The reply holds the daemon's id; on an error the URL is never mapped, so a click opens
        // nothing.
        const QDBusPendingReply<uint> reply = *done;
        if (!reply.isError())
            m_urls.insert(reply.value(), url);
        done->deleteLater();
    });
}

void FreedesktopNotificationClicks::actionInvoked(uint id, const QString& action)
{
    const auto found = m_urls.constFind(id);
    // Ids not sent from here, such as other programs' notifications on the same bus, and
    // non-default actions are ignored. The entry stays until closing, so a second click opens the
    // URL again.
    if (found == m_urls.constEnd() || action != QLatin1String("default"))
        return;
    const QUrl url = found.value();
    TQLog("Opening from a notification: %@", url.toString());
    if (!QDesktopServices::openUrl(url))
        TQLog("E: Cannot open <%@> from a notification", url.toString());
}

void FreedesktopNotificationClicks::notificationClosed(uint id, uint reason)
{
    Q_UNUSED(reason);
    // Any closing reason drops the id.
    m_urls.remove(id);
}

} // namespace tavrel

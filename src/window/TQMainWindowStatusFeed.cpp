/*
 * Feeds the status bar with the connection state and with the progress of the progress manager's
 * top session. The bar comes from the m_bar callback on every use, so each update is dropped while
 * that callback returns nullptr. The connection message appears when the last notification said
 * offline or when the token endpoint is failing, and it is removed only when both conditions are
 * clear. Each top session gets three signal connections, held in m_progressConnections under the
 * session's pointer. Completion, destruction of the session, or destruction of this feed ends
 * those connections.
 */
#include "window/TQMainWindowStatusFeed.h"

#include "platform/gdata/OAuth2Authentication.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/ui/StringTable.h"
#include "progress/TQProgressManager.h"
#include "progress/TQProgressSession.h"
#include "session/ConnectionStatus.h"
#include "window/IStatusBar.h"

#include <QCoreApplication>
#include <QPointer>
#include <algorithm>

namespace tavrel {

TQMainWindowStatusFeed::TQMainWindowStatusFeed(BarProvider bar, QObject* parent)
    : QObject(parent), m_bar(std::move(bar))
{
    // A non-zero notification object means offline.
    NotificationCenter::defaultCenter().addObserver(this, ConnectionStatus::kCordelConnectionStatusChanged,
                                                    QVariant(), [this](const Notification& notification) {
                                                        showConnectionStatus(
                                                            notification.object().toLongLong() != 0);
                                                    });
    // Told on the token thread.
    QPointer<TQMainWindowStatusFeed> guard(this);
    NotificationCenter::defaultCenter().addObserver(this,
                                                    OAuth2Authentication::kTokenEndpointFailingNotification,
                                                    QVariant(), [guard](const Notification&) {
                                                        // The notification arrives on another thread, so the
                                                        // update is queued on the application object. The
                                                        // QPointer check skips it if this feed was destroyed
                                                        // in the meantime.
                                                        QMetaObject::invokeMethod(
                                                            QCoreApplication::instance(),
                                                            [guard] {
                                                                if (guard)
                                                                    guard->updateConnectionStatus();
                                                            },
                                                            Qt::QueuedConnection);
                                                    });
    // Picks up a failure that began before construction. Otherwise nothing is shown until a
    // notification arrives.
    if (OAuth2Authentication::isTokenEndpointFailing())
        updateConnectionStatus();
    TQProgressManager* progress = TQProgressManager::progressManager();
    connect(progress, &TQProgressManager::topSessionChanged, this,
            &TQMainWindowStatusFeed::topSessionDidChange);
    // Watches a session that was already on top before this feed existed.
    topSessionDidChange(progress->topSession());
}

TQMainWindowStatusFeed::~TQMainWindowStatusFeed()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    // Disconnects the sessions still being watched. Completed and destroyed ones were already
    // removed from the map.
    for (auto it = m_progressConnections.begin(); it != m_progressConnections.end(); ++it)
        for (const auto& connection : std::as_const(it.value()))
            disconnect(connection);
}

QString TQMainWindowStatusFeed::progressIdentifier(const TQProgressSession* session)
{
    // The decimal address keeps two sessions with the same name apart, so a session named "Import"
    // gets "Import_" followed by its address.
    return session ? session->name() + QStringLiteral("_%1").arg(quint64(quintptr(session))) : QString();
}

quint64 TQMainWindowStatusFeed::progressPercentage(quint64 part, quint64 total)
{
    // Integer division truncates, so part 3 of total 8 gives 300 / 8 = 37.
    return total == 0 ? 0 : part * 100 / total;
}

void TQMainWindowStatusFeed::showConnectionStatus(bool offline)
{
    m_offline = offline;
    updateConnectionStatus();
}

void TQMainWindowStatusFeed::updateConnectionStatus()
{
    IStatusBar* bar = m_bar();
    if (!bar)
        return;
    const QString identifier = IStatusBar::kConnectionStatusIdentifier;
    if (m_offline || OAuth2Authentication::isTokenEndpointFailing())
        bar->showStatus(StringTable::text(QStringLiteral("ServiceUnreachable")), identifier);
    else
        bar->removeStatusWithIdentifier(identifier);
}

void TQMainWindowStatusFeed::topSessionDidChange(TQProgressSession* session)
{
    // Repeated top-session signals for a session already watched are ignored, so a session is
    // never connected twice.
    if (!session || m_progressConnections.contains(session))
        return;
    const QString identifier = progressIdentifier(session);
    QPointer<TQProgressSession> watched = session;
    QList<QMetaObject::Connection> connections;
    connections << connect(session, &TQProgressSession::progressChanged, this, [this, watched, identifier] {
        if (!watched)
            return;
        IStatusBar* bar = m_bar();
        // The entry is removed the same way it was shown (as progress or as a status), and then
        // this session's connections are dropped.
        if (watched->isCompleted()) {
            if (bar) {
                if (watched->hasProgress())
                    bar->removeProgressWithIdentifier(identifier);
                else
                    bar->removeStatusWithIdentifier(identifier);
            }
            stopObservingProgressSession(watched);
            return;
        }
        if (!bar)
            return;
        // A count never passes its total, whatever the sessions summed.
        const quint64 total = watched->progressTotal();
        // With part 12 and total 10, the part is clamped to 10, which gives 100.
        const quint64 part = std::min(watched->progressPart(), total);
        bar->setProgressValue(double(progressPercentage(part, total)), identifier);
        if (watched->countsDocuments() && total > 0)
            bar->setMessage(StringTable::format(QStringLiteral("ProgressDocuments"),
                                                watched->humanReadableName(), part, total),
                            identifier);
    });
    connections << connect(session, &TQProgressSession::humanReadableNameChanged, this,
                           [this, identifier](const QString& name) {
                               if (IStatusBar* bar = m_bar())
                                   bar->setMessage(name, identifier);
                           });
    // hasProgress is captured now because a destroyed session can no longer be asked. The raw
    // pointer is used only as the map key.
    connections << connect(session, &QObject::destroyed, this,
                           [this, session, identifier, hasProgress = session->hasProgress()] {
                               // A session that goes away has completed.
                               if (IStatusBar* bar = m_bar()) {
                                   if (hasProgress)
                                       bar->removeProgressWithIdentifier(identifier);
                                   else
                                       bar->removeStatusWithIdentifier(identifier);
                               }
                               m_progressConnections.remove(session);
                           });
    // The connections are stored even when there is no bar yet, so completion and destruction are
    // still tracked.
    m_progressConnections.insert(session, connections);
    IStatusBar* bar = m_bar();
    if (!bar)
        return;
    // Non-static sessions turn on the activity indicator. Nothing in this file turns it off.
    if (!session->isStatic())
        bar->setIndicateActivity(true);
    if (session->hasProgress())
        bar->showProgress(session->humanReadableName(), identifier);
    else
        bar->showStatus(session->humanReadableName(), identifier);
}

void TQMainWindowStatusFeed::stopObservingProgressSession(TQProgressSession* session)
{
    // take() both removes the entry and returns its list. An unknown session yields an empty list.
    for (const auto& connection : m_progressConnections.take(session))
        disconnect(connection);
}

} // namespace tavrel

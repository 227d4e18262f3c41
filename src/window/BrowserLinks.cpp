#include "window/BrowserLinks.h"

#include "platform/system/WebLinkOpener.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/WindowPresence.h"
#include "window/ActionNotifications.h"
#include "window/TQNotificationController.h"

#include <QWidget>

namespace tavrel {

namespace {

void reportFailure(const QString& failedAction, const QString& cause)
{
    TQNotificationController* banner = TQNotificationController::sharedNotificationController();
    QWidget* referral = banner ? banner->referralView() : nullptr;
    if (referral && WindowPresence::isOnScreen(referral->window())) {
        banner->setMessage(StringTable::format(QStringLiteral("ActionFailedWithCause"), failedAction, cause));
        banner->showNotification();
        return;
    }
    // No window on the screen to say it in.
    QString message = cause;
    if (!message.isEmpty())
        message[0] = message.at(0).toUpper();
    ActionNotifications::post(failedAction, message);
}

QString causeOfFailure(const WebLinkOpener::Failure& failure)
{
    return !failure.started || failure.exitCode == WebLinkOpener::kNoBrowserExitCode
               ? StringTable::text(QStringLiteral("NoBrowserError"))
               : StringTable::format(QStringLiteral("BrowserFailedError"), QString::number(failure.exitCode));
}

} // namespace

void BrowserLinks::openURL(const QUrl& url, const QString& failedAction)
{
    WebLinkOpener::openURL(url, [failedAction](const WebLinkOpener::Failure& failure) {
        reportFailure(failedAction, causeOfFailure(failure));
    });
}

void BrowserLinks::openTitled(const QUrl& url, const QString& title)
{
    openURL(url, StringTable::format(QStringLiteral("FailedOpenInBrowser"), title));
}

} // namespace tavrel

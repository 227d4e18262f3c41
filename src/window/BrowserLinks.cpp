/*
 * Opens web pages through WebLinkOpener and tells the user why one failed. reportFailure chooses
 * the banner when its window is on screen and a desktop notification otherwise; causeOfFailure
 * puts the reason in words. openTitledPages lets all pages' callbacks share one batch, so failures
 * that come before every page settled are reported together once.
 */
#include "window/BrowserLinks.h"

#include "platform/system/WebLinkOpener.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/WindowPresence.h"
#include "window/ActionNotifications.h"
#include "window/TQNotificationController.h"

#include <QWidget>
#include <memory>

namespace tavrel {

namespace {

// The banner joins action and cause in one format, while the notification gets them apart, so
// there the cause's first letter is raised; an empty cause is left as is.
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
    // A browser that never started reads the same to the user as the opener's no-browser exit
    // code; any other exit code is shown by its number.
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

void BrowserLinks::openTitledPages(const QList<std::pair<QUrl, QString>>& pages)
{
    struct Batch
    {
        qsizetype unsettled = 0;
        QStringList failed;
        QString cause;
    };
    // Every page's two callbacks share the batch, so it outlives this call; with an empty list no
    // callback exists and nothing is reported.
    auto batch = std::make_shared<Batch>();
    batch->unsettled = pages.size();
    for (const auto& [url, title] : pages) {
        auto settled = std::make_shared<bool>(false);
        WebLinkOpener::openURL(
            url,
            [batch, settled, title = title](const WebLinkOpener::Failure& failure) {
                // Left running past its turn, it failed after the others were told of.
                if (*settled) {
                    reportFailure(StringTable::format(QStringLiteral("FailedOpenInBrowser"), title),
                                  causeOfFailure(failure));
                    return;
                }
                batch->failed.append(title);
                if (batch->cause.isEmpty())
                    batch->cause = causeOfFailure(failure);
            },
            [batch, settled] {
                *settled = true;
                // Only the last page to settle reports, and only if something failed. Example: of
                // three pages the first and third fail; the count goes 3, 2, 1, 0, and the last
                // settle reports two failures by their number with the first one's cause.
                if (--batch->unsettled > 0 || batch->failed.isEmpty())
                    return;
                reportFailure(batch->failed.size() == 1
                                  ? StringTable::format(QStringLiteral("FailedOpenInBrowser"),
                                                        batch->failed.constFirst())
                                  : StringTable::format(QStringLiteral("FailedOpenManyInBrowser"),
                                                        QString::number(batch->failed.size())),
                              batch->cause);
            });
    }
}

} // namespace tavrel

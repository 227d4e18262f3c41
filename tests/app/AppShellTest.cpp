/*
 * Sets up and tears down the application shell for tests. SetUp starts the account, loads the
 * resources and swaps the sign-in browser and URL opener for recorders; launch builds the
 * delegate, and launchSignedIn then waits for the main window and a running session. TearDown ends
 * the delegate before resetting the process-wide controllers and managers, then clears both
 * openers before the account's own teardown. The accessors read the delegate's main controller, so
 * they need a launched delegate; only window() checks for one.
 */
#include "AppShellTest.h"

#include "accounts/TQAccountManager.h"
#include "app/ApplicationResources.h"
#include "app/CrashReporter.h"
#include "app/DirectSignIn.h"
#include "app/TQAboutController.h"
#include "app/TQErrorDetailWindowController.h"
#include "app/TQMainStatusItemController.h"
#include "app/TQPreferencesWindowController.h"
#include "app/TQSplashWindowController.h"
#include "chrome/TQFilteringViewController.h"
#include "documents/TQAllItemsController.h"
#include "model/TQPreferencesManager.h"
#include "platform/gdata/OAuth2SignIn.h"
#include "progress/TQProgressManager.h"
#include "session/ApplicationServices.h"
#include "session/TQSessionManager.h"
#include "support/WaitUntil.h"
#include "window/SidebarMode.h"
#include "window/TQMainWindowController.h"
#include "window/TQNotificationController.h"

#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QWidget>

namespace tavrel::test {

bool clickBannerLink(TQNotificationController* banner, const QString& action)
{
    QTextBrowser* area = banner->notificationArea();
    if (!area || !area->isVisible())
        return false;
    // Walks every fragment of every block and clicks the first whose anchor equals the action.
    for (QTextBlock block = area->document()->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().anchorHref() != action)
                continue;
            QTextCursor cursor(area->document());
            // Aims at the fragment's middle character: a fragment at position 20 with length 10
            // puts the cursor at 25, inside the link's words rather than on an edge.
            cursor.setPosition(fragment.position() + fragment.length() / 2);
            const QPoint at = area->cursorRect(cursor).center();
            // The pointer moves onto the link before the press, as it would for a person.
            QTest::mouseMove(area->viewport(), at);
            QTest::mouseClick(area->viewport(), Qt::LeftButton, {}, at);
            return true;
        }
    return false;
}

void AppShellTest::SetUp()
{
    AccountTest::SetUp();
    startAccount(accountOptions(), false);
    ApplicationResources::initialize();
    // Every sign-in page is recorded, but it is passed to the direct sign-in opener only while
    // m_browserSignsIn is set, so a test that clears it leaves sign-in unanswered.
    OAuth2SignIn::setDefaultBrowserOpener([this](const QUrl& url) {
        m_signInPages.append(url);
        if (m_browserSignsIn)
            DirectSignIn::browserOpener()(url);
    });
    CordelAppDelegate::setURLOpener([this](const QUrl& url) {
        // Only records the address and reports success, so no browser is started.
        m_openedURLs.append(url);
        return true;
    });
}

void AppShellTest::TearDown()
{
    endDelegate();
    TQMainStatusItemController::resetForTesting();
    TQProgressManager::progressManager()->resetForTesting();
    TQErrorDetailWindowController::resetForTesting();
    TQAboutController::resetForTesting();
    TQPreferencesWindowController::resetForTesting();
    TQSplashWindowController::resetForTesting();
    CrashReporter::sharedManager()->resetForTesting();
    ApplicationServices::instance()->resetForTesting();
    // Empties the transient first-launch value, so a value one test set does not reach the next.
    TQPreferencesManager::sharedManager()->setTransientValue({}, TQPreferencesManager::kTQFirstLaunchKey);
    OAuth2SignIn::setDefaultBrowserOpener({});
    CordelAppDelegate::setURLOpener({});
    AccountTest::TearDown();
}

void AppShellTest::launch()
{
    m_delegate = std::make_unique<CordelAppDelegate>(windowFactory());
    m_delegate->setActivationPolicy(m_activationPolicy);
    m_delegate->applicationDidFinishLaunching();
}

void AppShellTest::launchSignedIn()
{
    launch();
    // Two waits in order: the main window is visible, then the current session is running; failing
    // either ends the test.
    ASSERT_TRUE(waitUntil(
        [this] {
            IMainWindowController* controller = m_delegate->existingMainController();
            return controller && controller->window() && controller->window()->isVisible();
        },
        20000));
    ASSERT_TRUE(waitUntil(
        [this] { return currentSession() && currentSession()->state() == TQSession::kRunning; }, 20000));
}

void AppShellTest::endDelegate()
{
    // As at the end of the program: the delegate goes before the sessions stop, so that stopping them
    // is no log-out.
    WXGMultiAccountManager::cancelSignIn();
    m_delegate.reset();
    TQSessionManager::sharedManager()->resetForTesting();
    CrashReporter::sharedManager()->resetForTesting();
}

StandInMainWindowController* AppShellTest::window() const
{
    // The cast holds only when the window factory made a StandInMainWindowController.
    return m_delegate ? static_cast<StandInMainWindowController*>(m_delegate->existingMainController())
                      : nullptr;
}

TQMainWindowController* AppShellTest::windowController() const
{
    // qobject_cast gives null when the main window is not the real one.
    return qobject_cast<TQMainWindowController*>(m_delegate->existingMainController()->controllerObject());
}

TQAllItemsController* AppShellTest::allItems() const
{
    auto* filtering = qobject_cast<TQFilteringViewController*>(
        windowController()->controllerForMode(SidebarMode::AllItems));
    // Null while the All Items mode has no filtering controller.
    return filtering ? qobject_cast<TQAllItemsController*>(filtering->controller()) : nullptr;
}

TQSession* AppShellTest::currentSession() const
{
    return TQSessionManager::sharedManager()->currentSession();
}

} // namespace tavrel::test

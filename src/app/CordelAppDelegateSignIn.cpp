#include "accounts/TQAccountManager.h"
#include "app/CordelAppDelegate.h"
#include "app/ServiceAnswerProbe.h"
#include "app/SignInWaitingWindow.h"
#include "app/TQMainStatusItemController.h"
#include "platform/gdata/OAuth2Authentication.h"
#include "platform/gdata/OAuth2Configuration.h"
#include "platform/gdata/OAuth2SignIn.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/system/TQLog.h"
#include "platform/ui/WindowPresence.h"
#include "session/TQSessionManager.h"

#include <QSystemTrayIcon>

// The application delegate's sign-in: its window, what it says while it waits and why it failed.
namespace tavrel {

void CordelAppDelegate::requestNewAccount()
{
    // One sign-in at a time: asking again brings its window forward.
    if (m_signInWindow && m_signInWindow->isWaiting()) {
        showSignInWindow();
        return;
    }
    m_signInDismissed = false;
    const QUrl authorization = OAuth2Configuration().authorizationURL();
    signInWindow()->showWaiting(authorization.host());
    startServiceProbe(authorization);
    QPointer<CordelAppDelegate> self = this;
    TQAccountManager::addAccountWithCompletionBlock(
        [self](std::shared_ptr<WXAccount> account, const Error& error) {
            if (!self)
                return;
            self->stopServiceProbe();
            if (error || !account) {
                // A closed or refused sign-in page answers no account and no error: it is said too.
                if (error)
                    TQLog("E: Failed to add account: %@", error.description());
                else
                    TQLog("E: Failed to add account: the sign-in was cancelled");
                self->signInDidFail(error ? error
                                          : Error(OAuth2Authentication::kErrorDomain,
                                                  OAuth2Authentication::kErrorWindowClosed));
                return;
            }
            self->closeSignInWindow();
            TQSessionManager::sharedManager()->startSessionForAccount(
                account, [self](TQSession* session, const Error& startError) {
                    if (!self)
                        return;
                    if (startError)
                        TQLog("E: Error start session: %@", startError.description());
                    self->reportStoreProblem(session, startError);
                    if (!startError || startError.code() == TQSessionManager::kStoreUnavailableErrorCode)
                        self->startApplication();
                    else
                        self->signInDidFail(startError);
                });
        });
}

void CordelAppDelegate::signInDidFail(const Error& error)
{
    if (m_terminating)
        return;
    // A window closed by the user while a tray item stays is not brought back: the tray's menu
    // offers the sign-in again.
    if (m_signInDismissed) {
        closeSignInWindow();
        return;
    }
    signInWindow()->showFailure(error, OAuth2Configuration().authorizationURL().host());
}

void CordelAppDelegate::showSignInWindow()
{
    if (m_signInWindow) {
        WindowPresence::bringToFront(m_signInWindow);
        return;
    }
    requestNewAccount();
}

void CordelAppDelegate::startServiceProbe(const QUrl& url)
{
    stopServiceProbe();
    m_serviceProbe = new ServiceAnswerProbe(url, this);
    connect(m_serviceProbe, &ServiceAnswerProbe::probed, this, [this](bool answers) {
        if (!m_signInWindow || !m_signInWindow->isWaiting())
            return;
        const bool cameBack = answers && !m_signInWindow->serviceAnswers();
        m_signInWindow->setServiceAnswers(answers);
        // The page asked for while the service was silent never came: ask for it again, as the
        // window promised ("keeps trying"), or the sign-in waits for a page nobody sees.
        if (cameBack)
            TQAccountManager::openSignInPageAgain();
    });
    m_serviceProbe->start();
}

void CordelAppDelegate::stopServiceProbe()
{
    delete m_serviceProbe.data();
}

SignInWaitingWindow* CordelAppDelegate::signInWindow()
{
    if (!m_signInWindow) {
        m_signInWindow = new SignInWaitingWindow();
        connect(m_signInWindow, &SignInWaitingWindow::cancelRequested, this,
                [] { TQAccountManager::cancelSignIn(); });
        connect(m_signInWindow, &SignInWaitingWindow::retryRequested, this,
                &CordelAppDelegate::requestNewAccount);
        connect(m_signInWindow, &SignInWaitingWindow::quitRequested, this, [this] { terminate(nullptr); });
        connect(m_signInWindow, &SignInWaitingWindow::closeRequested, this,
                &CordelAppDelegate::signInWindowWasClosed);
        // Said when the sign-in opens its page in the browser, and only then.
        NotificationCenter::defaultCenter().addObserver(
            m_signInWindow, OAuth2SignIn::kBrowserPageOpenedNotification, QVariant(),
            [window = m_signInWindow](const Notification& notification) {
                if (window && window->isWaiting())
                    window->setBrowserPageOpened(
                        notification.userInfo().value(OAuth2SignIn::kOpenedKey).toBool());
            });
    }
    return m_signInWindow;
}

SignInWaitingWindow* CordelAppDelegate::existingSignInWindow() const
{
    return m_signInWindow;
}

void CordelAppDelegate::signInWindowWasClosed()
{
    // With a tray item the program stays there, as after a sign-out; without one, nothing would be
    // left to click, and closing the only window quits.
    const TQMainStatusItemController* statusItem = TQMainStatusItemController::existingController();
    if (!(statusItem && statusItem->trayIcon() && statusItem->trayIcon()->isVisible())) {
        terminate(nullptr);
        return;
    }
    m_signInDismissed = true;
    if (m_signInWindow && m_signInWindow->isWaiting())
        TQAccountManager::cancelSignIn();
    else
        closeSignInWindow();
}

void CordelAppDelegate::closeSignInWindow()
{
    stopServiceProbe();
    if (m_signInWindow) {
        NotificationCenter::defaultCenter().removeObserver(m_signInWindow);
        m_signInWindow->hide();
        m_signInWindow->deleteLater();
        m_signInWindow = nullptr;
    }
}

} // namespace tavrel

#include "accounts/TQAccountManager.h"
#include "app/CordelAppDelegate.h"
#include "app/ServiceAnswerProbe.h"
#include "app/SignInWaitingWindow.h"
#include "app/TQMainStatusItemController.h"
#include "chrome/IUIAction.h"
#include "chrome/TQActionProcessor.h"
#include "platform/gdata/OAuth2Authentication.h"
#include "platform/gdata/OAuth2Configuration.h"
#include "platform/gdata/OAuth2SignIn.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/system/TQLog.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/WindowPresence.h"
#include "session/TQSessionManager.h"
#include "window/ActionRequests.h"
#include "window/TQNotificationController.h"

#include <QSystemTrayIcon>
#include <QTimer>
#include <algorithm>
#include <utility>

// The application delegate's sign-in: its window, what it says while it waits and why it failed.
namespace tavrel {

namespace {

// The banner's link when the service refused the account: a sign-in that renews it. Run after the
// click's event, as the sign-in may take the window (and the banner) down.
class SignInAgainAction : public IUIAction
{
public:
    static inline const QString kName = QStringLiteral("signInAgain");
    QString name() const override { return kName; }
    void execute() override
    {
        QTimer::singleShot(0, CordelAppDelegate::sharedDelegate(), [] {
            if (CordelAppDelegate* delegate = CordelAppDelegate::sharedDelegate())
                delegate->toggleSession(nullptr);
        });
    }
};

// How many of the requests waiting for the sign-in the banner names; it counts the rest.
constexpr qsizetype kNamedWaitingActs = 3;

Error windowClosedError()
{
    return Error(OAuth2Authentication::kErrorDomain, OAuth2Authentication::kErrorWindowClosed);
}

} // namespace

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
    if (m_renewedSession && m_renewedSession->needsSignIn()) {
        TQAccountManager::signInWithCompletionBlock(
            [self](std::shared_ptr<OAuth2Authentication> authentication, const Error& error) {
                if (self)
                    self->sessionDidSignInAgain(authentication, error);
            });
        return;
    }
    m_renewedSession = nullptr;
    TQAccountManager::addAccountWithCompletionBlock(
        [self](std::shared_ptr<WXAccount> account, const Error& error) {
            if (self)
                self->accountDidSignIn(account, error);
        });
}

void CordelAppDelegate::accountDidSignIn(const std::shared_ptr<WXAccount>& account, const Error& error)
{
    stopServiceProbe();
    if (error || !account) {
        // A closed or refused sign-in page answers no account and no error: it is said too.
        if (error)
            TQLog("E: Failed to add account: %@", error.description());
        else
            TQLog("E: Failed to add account: the sign-in was cancelled");
        signInDidFail(error ? error : windowClosedError());
        return;
    }
    closeSignInWindow();
    QPointer<CordelAppDelegate> self = this;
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
}

void CordelAppDelegate::signInAgain(TQSession* session)
{
    m_renewedSession = session;
    requestNewAccount();
}

void CordelAppDelegate::sessionDidSignInAgain(const std::shared_ptr<OAuth2Authentication>& authentication,
                                              const Error& error)
{
    QPointer<TQSession> session = m_renewedSession;
    if (error || !authentication) {
        stopServiceProbe();
        const Error said =
            error && error.code() != OAuth2Authentication::kErrorWindowClosed ? error : windowClosedError();
        TQLog("E: The sign-in again failed: %@", said.description());
        signInDidFail(said);
        // Still signed out: said again, with what waits for it.
        if (session && session->needsSignIn())
            showSignInBanner();
        return;
    }
    m_renewedSession = nullptr;
    // Gone meanwhile, or another address signed in: that account is added, and takes the place of this
    // one, as signing out and in would.
    if (!session || authentication->userEmail() != session->username()) {
        TQLog("I: %@ signed in where %@ was asked for: it takes its place", authentication->userEmail(),
              session ? session->username() : QString());
        // What waited was the other account's: said as not done once its session ends.
        if (session) {
            m_switchingAccount = true;
            session->logout();
            m_switchingAccount = false;
        }
        QPointer<CordelAppDelegate> self = this;
        TQAccountManager::addSignedInAccount(authentication,
                                             [self](std::shared_ptr<WXAccount> account, const Error& added) {
                                                 if (self)
                                                     self->accountDidSignIn(account, added);
                                             });
        return;
    }
    Error renewError;
    if (!TQAccountManager::renewAccount(session->account(), authentication, &renewError)) {
        stopServiceProbe();
        signInDidFail(renewError);
        return;
    }
    stopServiceProbe();
    closeSignInWindow();
    session->signedInAgain();
}

void CordelAppDelegate::signedInAgain()
{
    // What the user asked for while signed out goes now, in the order it was asked.
    QList<quint64> waiting;
    for (const WaitingAct& act : std::exchange(m_actsWaitingForSignIn, {}))
        waiting.append(act.requestNumber);
    if (!waiting.isEmpty()) {
        TQLog("I: %@ requests that waited for the sign-in go now", QString::number(waiting.size()));
        ActionRequests::retryInOrder(waiting);
    }
    if (m_mainController)
        m_mainController->hideBanner();
}

void CordelAppDelegate::dropActsWaitingForSignIn()
{
    for (const WaitingAct& act : std::exchange(m_actsWaitingForSignIn, {})) {
        ActionRequests::letGo(act.requestNumber);
        if (!act.failedAction.isEmpty())
            reportProblem(StringTable::format(QStringLiteral("NotDoneSignedOut"), act.failedAction));
    }
}

void CordelAppDelegate::showSignInBanner(const QString& failedAction, quint64 requestNumber)
{
    IMainWindowController* controller = mainController();
    // The act waits for the sign-in, with those before it; one that cannot wait is said as not done.
    QString notDone;
    if (requestNumber && controller && ActionRequests::holdForSignIn(requestNumber)) {
        m_actsWaitingForSignIn.append({requestNumber, failedAction});
    } else if (requestNumber) {
        ActionRequests::letGo(requestNumber);
        if (!failedAction.isEmpty())
            notDone = StringTable::format(QStringLiteral("NotDoneSignedOut"), failedAction);
    }
    if (!controller) {
        if (!notDone.isEmpty())
            reportProblem(notDone);
        return;
    }
    TQActionProcessor::sharedActionProcessor()->pushAction(std::make_shared<SignInAgainAction>());
    QStringList lines;
    if (!notDone.isEmpty())
        lines.append(notDone);
    const qsizetype waiting = m_actsWaitingForSignIn.size();
    if (waiting == 0) {
        lines.append(StringTable::text(QStringLiteral("SignInAgainNeeded")));
    } else if (waiting == 1) {
        const QString act = m_actsWaitingForSignIn.constFirst().failedAction;
        lines.append(act.isEmpty() ? StringTable::text(QStringLiteral("SignInAgainNeeded"))
                                   : StringTable::format(QStringLiteral("WaitsForSignIn"), act));
    } else {
        lines.append(StringTable::format(QStringLiteral("ActsWaitForSignIn"), waiting));
        for (qsizetype i = 0; i < std::min(waiting, kNamedWaitingActs); ++i) {
            const QString act = m_actsWaitingForSignIn.at(i).failedAction;
            lines.append(act.isEmpty() ? StringTable::text(QStringLiteral("FailedChangeNoSubject")) : act);
        }
        if (waiting > kNamedWaitingActs)
            lines.append(
                StringTable::format(QStringLiteral("MoreActsWaitForSignIn"), waiting - kNamedWaitingActs));
    }
    const QList<IMainWindowController::BannerLink> links{
        {SignInAgainAction::kName, StringTable::text(QStringLiteral("SignInAgain"))},
        {TQNotificationController::kDismissAction, StringTable::text(QStringLiteral("Dismiss"))}};
    // Said until the user signs in again or puts it away, laid in the window above the list. Put away,
    // the acts still wait: the next one refused, or the status item, offers the sign-in again.
    controller->showBanner(lines.join(QLatin1Char('\n')), links, true);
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
    // A sign-in again leaves the session's window in place, signed out as it was.
    const TQMainStatusItemController* statusItem = TQMainStatusItemController::existingController();
    const bool renewing = m_renewedSession && m_renewedSession->needsSignIn();
    if (!renewing && !(statusItem && statusItem->trayIcon() && statusItem->trayIcon()->isVisible())) {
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

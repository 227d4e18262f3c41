/*
 * Runs the shell's start and quit, follows the current session, builds the main window controller
 * on demand, and routes menu commands, errors and commands handed over by later launches. The
 * constructor makes this object the responder chain's application delegate and the one
 * sharedDelegate() returns. Start goes from applicationDidFinishLaunching to
 * showMainApplicationWindow, whose session start ends in startApplication; problems and launch
 * commands that arrive before a window and a signed-in session exist wait in m_pendingProblems and
 * m_heldCommands until then. terminate runs applicationWillTerminate and emits readyToQuit;
 * applicationDidEnd stops the sessions and waits for copies.
 */
#include "app/CordelAppDelegate.h"

#include "accounts/TQAccountManager.h"
#include "actions/DocumentActions.h"
#include "actions/FastCoreDataUpdateOperation.h"
#include "actions/dmhOpenDocument.h"
#include "app/ApplicationInfo.h"
#include "app/CordelApplication.h"
#include "app/CrashReporter.h"
#include "app/OpenWithOtherAction.h"
#include "app/RetryAction.h"
#include "app/SignInWaitingWindow.h"
#include "app/TQAboutController.h"
#include "app/TQMainStatusItemController.h"
#include "app/TQPreferencesWindowController.h"
#include "app/TQShowMoreDetailAction.h"
#include "app/UpdateChecker.h"
#include "chrome/IUIAction.h"
#include "chrome/TQActionProcessor.h"
#include "common/TQCopyHelper.h"
#include "model/File.h"
#include "model/ResourceIds.h"
#include "model/TQMOCMaster.h"
#include "model/TQPlaces.h"
#include "model/TQPreferencesManager.h"
#include "model/TQUtility.h"
#include "pipeline/VUvodozuManager.h"
#include "platform/runtime/Invocation.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/store/ExternalRecord.h"
#include "platform/system/PartialCopies.h"
#include "platform/system/Paths.h"
#include "platform/system/Settings.h"
#include "platform/system/TQLog.h"
#include "platform/system/TemporaryFiles.h"
#include "platform/ui/CommandValidation.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/UserInterfaceItem.h"
#include "platform/ui/WindowPresence.h"
#include "progress/TQProgressManager.h"
#include "session/ApplicationServices.h"
#include "session/TQSessionManager.h"
#include "window/ActionRequests.h"
#include "window/BrowserLinks.h"
#include "window/StandardKeys.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QWidget>
#include <utility>

namespace tavrel {

namespace {

// A guarded pointer: sharedDelegate() returns null once the delegate is destroyed.
QPointer<CordelAppDelegate> g_sharedDelegate;
// How long the end of the program waits for copies into the downloads folder.
constexpr int kCopiesAtQuitMs = 60000;

// A function-local static, created on first use; it stays empty until setURLOpener is called.
CordelAppDelegate::URLOpener& urlOpener()
{
    static CordelAppDelegate::URLOpener opener;
    return opener;
}

} // namespace

CordelAppDelegate::CordelAppDelegate(MainWindowFactory factory, QObject* parent)
    : QObject(parent), m_factory(std::move(factory))
{
    g_sharedDelegate = this;
    ResponderChain::setApplicationDelegate(this);
    // Posted on the synchronisation's thread (this observer goes with this object); shown on this one.
    NotificationCenter::defaultCenter().addObserver(
        this, FastCoreDataUpdateOperation::kSaveFailedNotification, QVariant(),
        [this](const Notification& notification) {
            // Only the copied Error crosses into the queued call, so the notification need not
            // outlive this handler.
            const Error error =
                notification.userInfo().value(FastCoreDataUpdateOperation::kErrorKey).value<Error>();
            QMetaObject::invokeMethod(
                this,
                [this, error] {
                    reportProblem(StringTable::format(QStringLiteral("SynchronisationSaveFailed"),
                                                      error.localizedFailureReason()));
                },
                Qt::QueuedConnection);
        });
    // Posted once per run by the thread that wrote.
    NotificationCenter::defaultCenter().addObserver(
        this, Settings::kWriteFailedNotification, QVariant(), [this](const Notification& notification) {
            // Only the settings file's folder is shown, e.g. "a/b/settings.ini" gives "a/b",
            // written with native separators.
            const QString folder = QFileInfo(notification.object().toString()).path();
            QMetaObject::invokeMethod(
                this,
                [this, folder] {
                    reportProblem(StringTable::format(QStringLiteral("SettingsUnwritable"),
                                                      QDir::toNativeSeparators(folder)));
                },
                Qt::QueuedConnection);
        });
}

CordelAppDelegate::~CordelAppDelegate()
{
    // Teardown undoes the constructor and the connections first, so that no notification or signal
    // reaches a half-destroyed object; the status item is detached before the controller it points
    // at is reset.
    NotificationCenter::defaultCenter().removeObserver(this);
    // The delegate is cleared only if it is still this object, so a newer delegate's registration
    // is left alone.
    if (ResponderChain::applicationDelegate() == this)
        ResponderChain::setApplicationDelegate(nullptr);
    QObject::disconnect(m_stateConnection);
    QObject::disconnect(m_signInConnection);
    if (auto* statusItem = TQMainStatusItemController::existingController())
        statusItem->setMenuItemDelegate(nullptr);
    m_mainController.reset();
    // delete on a null pointer does nothing, so a sign-in window that was never made is harmless
    // here.
    delete m_signInWindow.data();
}

CordelAppDelegate* CordelAppDelegate::sharedDelegate()
{
    return g_sharedDelegate;
}

void CordelAppDelegate::setURLOpener(URLOpener opener)
{
    urlOpener() = std::move(opener);
}

bool CordelAppDelegate::openURL(const QUrl& url, const QString& failedAction)
{
    // An installed opener decides alone and its answer is returned; otherwise BrowserLinks gets
    // the URL with failedAction, or a default text naming the URL, and true is returned whatever
    // happens.
    if (const URLOpener& opener = urlOpener())
        return opener(url);
    BrowserLinks::openURL(
        url, failedAction.isEmpty()
                 ? StringTable::format(QStringLiteral("FailedOpenInBrowser"), url.toDisplayString())
                 : failedAction);
    return true;
}

void CordelAppDelegate::applicationDidFinishLaunching()
{
    // The registered defaults come from the resource the settings read beneath the user's own values.
    const QString supportFolder = TQPlaces::tavrelApplicationSupportDirectory();
    // An existing support folder is reset only when the reset-on-start setting is on; a missing
    // one marks this run as the first launch.
    if (QFileInfo::exists(supportFolder)) {
        if (Settings::boolValue(kResetOnStartKey))
            TQUtility::resetTavrelDirectory();
    } else {
        TQPreferencesManager::sharedManager()->setTransientValue(QStringLiteral("1"),
                                                                 TQPreferencesManager::kTQFirstLaunchKey);
    }
    // Read as defaults from here on; the file itself is left as it is, its values kept for when it can
    // be read again.
    if (const QString problem = Settings::fileProblem(); !problem.isEmpty())
        reportProblem(
            StringTable::format(QStringLiteral("SettingsUnreadable"), Paths::settingsFile(), problem));
    // Downloads of earlier runs that were killed midway left their folders behind.
    if (const int removed = TemporaryFiles::removeLeftoverDirectories(); removed > 0)
        TQLog("Start: removed %@ temporary folders of earlier runs", QString::number(removed));
    // So did their copies cut short in the downloads folder, under hidden names.
    if (const int removed = PartialCopies::removeLeftovers(); removed > 0)
        TQLog("Start: removed %@ partial copies of earlier runs", QString::number(removed));
    TQAccountManager::registerManager();
    CrashReporter* reporter = CrashReporter::sharedManager();
    reporter->configureWithIdentifier(ApplicationInfo::crashReporterIdentifier(), kCompanyName, this);
    reporter->startManager();
}

void CordelAppDelegate::showMainApplicationWindow()
{
    ApplicationServices::instance()->mainApplicationWindowWillShow();
    TQSessionManager* sessions = TQSessionManager::sharedManager();
    // UniqueConnection lets this method run again, e.g. after a sign-out, without adding a second
    // connection.
    connect(sessions, &TQSessionManager::currentSessionChanged, this,
            &CordelAppDelegate::currentSessionDidChange, Qt::UniqueConnection);
    observeSession(sessions->currentSession());

    const std::shared_ptr<WXAccount> account = TQAccountManager::defaultAccount();
    if (!account) {
        // With no stored account, the method asks for one and returns without starting a session.
        requestNewAccount();
        return;
    }
    // The session may start after this object is gone; the guarded pointer drops that answer.
    QPointer<CordelAppDelegate> self = this;
    sessions->startSessionForAccount(account, [self](TQSession* session, const Error& error) {
        if (!self)
            return;
        // The store problem is only queued if no window exists yet, and startApplication then
        // shows it through showPendingProblems.
        self->reportStoreProblem(session, error);
        self->startApplication();
    });
}

void CordelAppDelegate::startApplication()
{
    // The status item is set up once per process, and launching is true only on that first call,
    // which is the only call that may leave the program in the tray.
    const bool launching = !m_statusItemIsSetUp;
    if (!m_statusItemIsSetUp) {
        m_statusItemIsSetUp = true;
        // Meant for window layouts of an older desktop; nothing here reads it.
        Settings::setValue(kScrollElasticityKey, false);
        TQMainStatusItemController* statusItem = TQMainStatusItemController::sharedStatusItemController();
        statusItem->setConnectionStatus(connectionStatus());
        statusItem->setupMenubarIcon();
    }
    // "In the tray only": the program launches in its tray item, and only where the desktop shows one.
    const TQMainStatusItemController* statusItem = TQMainStatusItemController::existingController();
    // Without a tray icon, the Accessory policy alone does not keep the window hidden, so the
    // program is never left invisible.
    const bool trayOnly = launching && m_activationPolicy == CordelApplication::Accessory && statusItem &&
                          statusItem->trayIcon();
    // mainController() may build the controller here for the first time.
    if (IMainWindowController* controller = mainController(); controller && !trayOnly)
        controller->toggleWindowVisibility(this);
    if (trayOnly)
        TQLog("Start: in the tray only");
    registerServices();
    // Held problems and commands are released only after the controller exists; commands also need
    // a signed-in session.
    showPendingProblems();
    releaseHeldCommands();
}

void CordelAppDelegate::reportStoreProblem(TQSession* session, const Error& error)
{
    if (error.domain() == TQSessionManager::kTQSessionManagerDomain &&
        error.code() == TQSessionManager::kStoreUnavailableErrorCode)
        reportProblem(StringTable::format(QStringLiteral("StoreUnreadable"), error.localizedFailureReason()));
    // A session whose store was moved aside reports the moved path, whatever the error was.
    const TQMOCManager* store = session ? session->mocManager() : nullptr;
    if (store && !store->movedAsideStorePath().isEmpty())
        reportProblem(StringTable::format(QStringLiteral("StoreMovedAside"), store->movedAsideStorePath()));
}

void CordelAppDelegate::reportProblem(const QString& message)
{
    TQLog("E: %@", message);
    // Messages are kept until a main controller can show them; when one already exists, the banner
    // shows at once.
    m_pendingProblems.append(message);
    if (m_mainController)
        showPendingProblems();
}

void CordelAppDelegate::showPendingProblems()
{
    if (m_pendingProblems.isEmpty())
        return;
    if (IMainWindowController* controller = mainController())
        controller->showBanner(std::exchange(m_pendingProblems, {}).join(QLatin1Char('\n')), {});
}

void CordelAppDelegate::releaseHeldCommands()
{
    // Commands stay held until both a controller and an authenticated session exist, because
    // handleCommand would only hold them again.
    if (!m_mainController || !hasAuthentication(TQSessionManager::sharedManager()->currentSession()))
        return;
    // The list is taken out first, so a command that handleCommand holds again goes into a fresh
    // list rather than the one being walked.
    for (const LaunchCommand& command : std::exchange(m_heldCommands, {}))
        handleCommand(command);
}

void CordelAppDelegate::registerServices()
{
    // The file managers' services (upload, upload and share, get link) reach the running program as
    // verbs over the instance channel, which hands them to the main window's controller.
    TQLog("Services: provided by the main window");
}

IMainWindowController* CordelAppDelegate::mainController()
{
    // The controller is built lazily from the factory; a factory that returns null leaves it null,
    // and the factory is tried again on the next call.
    if (!m_mainController && m_factory) {
        m_mainController = m_factory();
        if (m_mainController) {
            // The status item, when there is one, gets the new controller as its menu delegate and
            // host; sessionWillFinish undoes both.
            if (auto* statusItem = TQMainStatusItemController::existingController()) {
                statusItem->setMenuItemDelegate(m_mainController->controllerObject());
                statusItem->hostMenuIn(m_mainController.get());
            }
            emit mainControllerChanged();
        }
    }
    return m_mainController.get();
}

ConnectionStatus* CordelAppDelegate::connectionStatus() const
{
    return ApplicationServices::instance()->connectionStatus();
}

void CordelAppDelegate::currentSessionDidChange(TQSession* session)
{
    // The session manager drops a stopped session before this object hears of its state.
    if (m_observedSession && m_observedSession != session)
        sessionStateDidChange(m_observedSession);
    observeSession(session);
    if (!session) {
        sessionWillFinish();
        // Another account signing in where this one was asked for takes its place.
        if (!m_terminating && !m_switchingAccount)
            requestNewAccount();
    }
}

void CordelAppDelegate::observeSession(TQSession* session)
{
    // The same session needs no rewiring; otherwise both old connections go before new ones are
    // made, so at most one session is observed at a time.
    if (m_observedSession == session)
        return;
    QObject::disconnect(m_stateConnection);
    QObject::disconnect(m_signInConnection);
    m_observedSession = session;
    if (session) {
        QPointer<TQSession> observed = session;
        m_stateConnection = connect(session, &TQSession::stateChanged, this, [this, observed] {
            // The guarded pointer skips the call if the session is gone by the time the lambda
            // runs.
            if (observed)
                sessionStateDidChange(observed);
        });
        m_signInConnection = connect(session, &TQSession::needsSignInChanged, this, [this](bool needed) {
            // needsSignInChanged(true) shows the sign-in banner, and false means the session has
            // signed in again.
            if (needed)
                showSignInBanner();
            else
                signedInAgain();
        });
    }
}

void CordelAppDelegate::sessionStateDidChange(TQSession* session)
{
    // Only a stopped session matters; every other state change is ignored.
    if (session->state() != TQSession::kStopped)
        return;
    // A user who logs out is forgotten and asked to sign in next time.
    const std::shared_ptr<WXAccount> account = session->account();
    // The account is removed only while it is still registered, so a second stop of the same
    // account does nothing.
    if (account && TQAccountManager::accounts().contains(account))
        TQAccountManager::removeAccount(account);
}

void CordelAppDelegate::sessionWillFinish()
{
    // The status item is detached first, so its menu cannot reach a controller that is being
    // released.
    if (auto* statusItem = TQMainStatusItemController::existingController()) {
        statusItem->setMenuItemDelegate(nullptr);
        statusItem->hostMenuIn(nullptr);
    }
    if (m_mainController) {
        // The controller is moved out, so m_mainController is null when mainControllerChanged is
        // emitted and the next mainController() call builds a new one.
        releaseMainControllerLater(std::move(m_mainController));
        emit mainControllerChanged();
    }
    // Said in the next window.
    dropActsWaitingForSignIn();
    // The next sign-in is treated as a first launch.
    TQPreferencesManager::sharedManager()->setTransientValue(QStringLiteral("1"),
                                                             TQPreferencesManager::kTQFirstLaunchKey);
}

void CordelAppDelegate::releaseMainControllerLater(std::unique_ptr<IMainWindowController> controller)
{
    // A sign-out chosen from the window's own menu ends the session while that menu still delivers
    // the click: the window hides now and goes once the event is over.
    if (QWidget* window = controller->window())
        window->hide();
    // A child QObject carries the controller: deleteLater runs after the current event, and its
    // destroyed signal deletes the controller then; if the delegate goes first, the carrier and
    // the controller go with it.
    auto* carrier = new QObject(this);
    connect(carrier, &QObject::destroyed, [released = controller.release()] { delete released; });
    carrier->deleteLater();
}

void CordelAppDelegate::applicationWillTerminate()
{
    // m_saved makes repeated calls save only once.
    if (m_saved)
        return;
    m_saved = true;
    if (TQSession* session = TQSessionManager::sharedManager()->currentSession()) {
        if (TQMOCManager* manager = session->mocManager()) {
            manager->save();
            TQLog("Quit: the store of %@ is saved", session->username());
        }
    }
    CrashReporter::sharedManager()->applicationWillTerminate();
    // Sessions stop as the program ends: that is no log-out, and no sign-in follows.
    disconnect(TQSessionManager::sharedManager(), nullptr, this, nullptr);
    QObject::disconnect(m_stateConnection);
    m_observedSession = nullptr;
}

void CordelAppDelegate::applicationDidEnd()
{
    // Sessions stop before the objects they use go: their queues wait for running operations.
    TQSessionManager::sharedManager()->resetForTesting();
    // A tree that arrived is copied into the downloads folder before its staged copy goes.
    if (!TQCopyHelper::copingHelper()->waitForCopies(kCopiesAtQuitMs))
        TQLog("E: Quit: copies into the downloads folder did not end in time");
    // What a failed request kept for its Try Again has no Try Again left.
    if (const int removed = TemporaryFiles::removeOwnStagingDirectories(); removed > 0)
        TQLog("Quit: removed %@ staged folders", QString::number(removed));
}

void CordelAppDelegate::applicationDidBecomeActive()
{
    // Becoming active brings back a main window that exists but is not on screen; without a
    // controller nothing happens.
    if (m_mainController && !WindowPresence::isOnScreen(m_mainController->window()))
        toggleMainWindow(nullptr);
}

bool CordelAppDelegate::hasAuthentication(const TQSession* session)
{
    // A session counts as signed in only when it has an authentication object, and a null session
    // never does.
    return session && session->authentication() != nullptr;
}

void CordelAppDelegate::toggleMainWindow(QObject*)
{
    if (hasAuthentication(TQSessionManager::sharedManager()->currentSession())) {
        if (IMainWindowController* controller = mainController())
            controller->toggleWindowVisibility(this);
        return;
    }
    // Nobody is signed in: the sign-in is what there is to show.
    if (!m_terminating)
        showSignInWindow();
}

void CordelAppDelegate::toggleSession(QObject*)
{
    TQSession* session = TQSessionManager::sharedManager()->currentSession();
    // There are three cases: a session that needs sign-in signs in again, any other session logs
    // out, and no session at all asks for a new account; titlesSession names the item to match.
    if (session && session->needsSignIn())
        signInAgain(session);
    else if (session)
        session->logout();
    else
        requestNewAccount();
}

void CordelAppDelegate::showMainWindow(QObject* sender)
{
    if (IMainWindowController* controller = mainController())
        controller->showWindow(sender);
}

void CordelAppDelegate::showPreferences(QObject* sender)
{
    TQPreferencesWindowController::sharedPreferencesController()->showWindow(sender);
}

void CordelAppDelegate::showAbout(QObject*)
{
    TQAboutController::aboutController()->showWindow(this);
}

void CordelAppDelegate::checkForUpdates(QObject* sender)
{
    UpdateChecker::sharedUpdater()->checkForUpdates(sender);
}

void CordelAppDelegate::feedback(QObject*)
{
    openURL(ApplicationInfo::feedbackURL());
}

void CordelAppDelegate::processActionError(QObject* sender)
{
    // The error arrives as dynamic properties of the sender (error, failedAction, requestNumber);
    // a sender without a convertible error is ignored.
    if (!sender)
        return;
    const QVariant value = sender->property("error");
    if (value.canConvert<Error>())
        processError(value.value<Error>(), sender->property("failedAction").toString(),
                     sender->property("requestNumber").toULongLong());
}

void CordelAppDelegate::processError(const Error& error, const QString& failedAction, quint64 requestNumber)
{
    if (error.isNull())
        return;
    // mainController() may build the controller here.
    IMainWindowController* controller = mainController();
    // A request whose Try Again is not offered ends here.
    if (!controller) {
        ActionRequests::letGo(requestNumber);
        return;
    }
    // A sign-in refusal gets the sign-in banner, which keeps the failed action and request,
    // instead of the error banner.
    if (TQSession::isSignInRefusal(error)) {
        showSignInBanner(failedAction, requestNumber);
        return;
    }
    // Every failed action is shown with its cause; the details open from the banner, but for the
    // generic 703, which has none to add. A failed request can be tried again from there.
    const bool ours = error.domain() == VUvodozuManager::kErrorDomain;
    QList<IMainWindowController::BannerLink> links;
    // The copy is there but no application opened it: trying again opens nothing, another application
    // may, chosen as Open With → Other….
    const bool notOpened = error.domain() == dmhOpenDocument::kErrorDomain;
    // An open failure pushes an OpenWithOtherAction for the request and links it, but only while
    // the request can still be retried.
    if (notOpened && ActionRequests::canRetry(requestNumber)) {
        TQActionProcessor::sharedActionProcessor()->pushAction(
            std::make_shared<OpenWithOtherAction>(requestNumber, controller->window()));
        links.append(
            {OpenWithOtherAction::kName, StringTable::text(QStringLiteral("OpenWithOtherApplication"))});
    }
    // For example, kUnexpectedErrorCode in this program's own domain gets no More Detail link,
    // while the same code from another domain does.
    if (!ours || error.code() != VUvodozuManager::kUnexpectedErrorCode) {
        auto action = std::make_shared<TQShowMoreDetailAction>();
        action->setError(error);
        links.append({action->name(), StringTable::text(QStringLiteral("MoreDetail"))});
        controller->registerBannerAction(action);
    }
    // Retry and Open With Other never appear together: an open failure never gets the plain Retry
    // link.
    if (!notOpened && ActionRequests::canRetry(requestNumber)) {
        TQActionProcessor::sharedActionProcessor()->pushAction(std::make_shared<RetryAction>(requestNumber));
        links.append({RetryAction::kName, StringTable::text(QStringLiteral("Retry"))});
    }
    QString message;
    // With a failed action, the message names that action and the cause; without one, errors of
    // this program's own domain show their description alone, and others are wrapped in the
    // generic failed format.
    if (!failedAction.isEmpty())
        message = StringTable::format(QStringLiteral("ActionFailedWithCause"), failedAction,
                                      error.localizedDescription());
    else
        message =
            ours ? error.localizedDescription()
                 : StringTable::format(QStringLiteral("ActionFailedFormat"), error.localizedDescription());
    controller->showBanner(message, links);
}

void CordelAppDelegate::fillApplicationMenu(QMenu* menu)
{
    menu->setTitle(StringTable::text(QStringLiteral("ApplicationName")));
    const auto add = [menu](const QString& key, const QString& command) {
        menu->addAction(UserInterfaceItem::makeAction(StringTable::text(key), command, menu));
    };
    add(QStringLiteral("AboutMenu"), Commands::showAbout);
    add(QStringLiteral("ShowPreferences"), Commands::showPreferences);
    add(QStringLiteral("CheckForUpdates"), Commands::checkForUpdates);
    add(QStringLiteral("Feedback"), Commands::feedback);
    menu->addSeparator();
    add(QStringLiteral("Logout"), Commands::toggleSession);
    add(QStringLiteral("QuitApplication"), Commands::terminate);
    StandardKeys::showKeys(menu);
    // Validation is attached after every item is added, so it covers all of them.
    CommandValidation::attachToMenu(menu);
}

// Does nothing; its command is enabled only while a user is signed in.
void CordelAppDelegate::fakeSelector(QObject*) {}

// Does nothing; its validator in commands() always returns false, so the command is never enabled.
void CordelAppDelegate::newDocument(QObject*) {}

bool CordelAppDelegate::isApplicationWindow(const QWidget* widget)
{
    if (!widget->isWindow())
        return false;
    // The tray icon lives in a window of its own, embedded by the tray and kept from the window
    // manager; menus, tooltips and pop-ups close by themselves.
    if (widget->windowFlags() & (Qt::BypassWindowManagerHint | Qt::X11BypassWindowManagerHint) ||
        widget->inherits("QSystemTrayIconSys"))
        return false;
    // Only ordinary windows, dialogs, sheets and tool windows count; popups, tooltips and other
    // types are left out.
    switch (widget->windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Tool:
        return true;
    default:
        return false;
    }
}

QList<QWidget*> CordelAppDelegate::shownWindows()
{
    QList<QWidget*> shown;
    // A window counts as shown only when WindowPresence says it is on screen, whereas hide() below
    // goes by isVisible and so also takes minimised windows.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (WindowPresence::isOnScreen(window) && isApplicationWindow(window))
            shown.append(window);
    return shown;
}

void CordelAppDelegate::hide(QObject*)
{
    // Minimised windows go too, so that none is left behind in the window manager's list.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && isApplicationWindow(window))
            window->hide();
}

bool CordelAppDelegate::canHide(QObject* item) const
{
    // Hiding is offered only where the tray stays to bring the windows back, and while one is shown.
    const TQMainStatusItemController* statusItem = TQMainStatusItemController::existingController();
    // Hiding needs a status item with a visible tray icon and at least one application window on
    // screen; the result also sets the menu item's visibility.
    const bool offered = statusItem && statusItem->trayIcon() && statusItem->trayIcon()->isVisible() &&
                         !shownWindows().isEmpty();
    if (auto* action = qobject_cast<QAction*>(item))
        action->setVisible(offered);
    return offered;
}

bool CordelAppDelegate::canShowMainWindow(QObject* item) const
{
    const QWidget* window = m_mainController ? m_mainController->window() : nullptr;
    // Show Main Window is offered only when signed in, with a controller whose window exists but
    // is off screen.
    const bool offered = isSignedIn(item) && window && !WindowPresence::isOnScreen(window);
    if (auto* action = qobject_cast<QAction*>(item))
        action->setVisible(offered);
    return offered;
}

void CordelAppDelegate::terminate(QObject*)
{
    // A second call does nothing; the flag also stops later sign-in windows and new-account
    // requests.
    if (m_terminating)
        return;
    m_terminating = true;
    closeSignInWindow();
    // Commands still held are dropped, with a log line naming their files.
    for (const LaunchCommand& command : std::exchange(m_heldCommands, {}))
        TQLog("E: Quit before a session started: not handled: %@",
              command.files().join(QStringLiteral(", ")));
    applicationWillTerminate();
    // readyToQuit is emitted only after the store has been saved.
    emit readyToQuit();
}

const CommandTable& CordelAppDelegate::commands()
{
    using D = CordelAppDelegate;
    const auto never = [](D&, QObject*) { return false; };
    // The table is built once, on the first call; each row pairs a command with its handler and,
    // where one is given, the validator that decides whether it is enabled.
    static const CommandTable table =
        CommandTableOf<D>()
            .on(Commands::toggleSession, &D::toggleSession, &D::titlesSession)
            .on(Commands::newDocument, &D::newDocument, never)
            .on(Commands::terminate, &D::terminate)
            .on(Commands::showAbout, &D::showAbout)
            .on(Commands::showPreferences, &D::showPreferences)
            .on(Commands::hide, &D::hide, &D::canHide)
            .on(Commands::feedback, &D::feedback)
            .on(Commands::checkForUpdates, &D::checkForUpdates)
            .on(Commands::toggleMainWindow, &D::toggleMainWindow, &D::isSignedIn)
            .on(Commands::showMainWindow, &D::showMainWindow, &D::canShowMainWindow)
            .on(Commands::processActionError, &D::processActionError, &D::isSignedIn)
            .on(Commands::fakeSelector, &D::fakeSelector, &D::isSignedIn);
    return table;
}

bool CordelAppDelegate::isSignedIn(QObject*) const
{
    return hasAuthentication(TQSessionManager::sharedManager()->currentSession());
}

bool CordelAppDelegate::titlesSession(QObject* item) const
{
    TQSession* session = TQSessionManager::sharedManager()->currentSession();
    // Worked cases: a session needing sign-in gives SignInAgain, an authenticated session gives
    // Logout, and no session or no authentication gives Start.
    const QString title = session && session->needsSignIn() ? QStringLiteral("SignInAgain")
                          : hasAuthentication(session)      ? QStringLiteral("Logout")
                                                            : QStringLiteral("Start");
    UserInterfaceItem::setTitle(item, StringTable::text(title));
    // The item is disabled only while the first synchronisation runs.
    return !session || session->state() != TQSession::kFirstSyncRunning;
}

void CordelAppDelegate::openFiles(const QStringList& files)
{
    TQSession* session = TQSessionManager::sharedManager()->currentSession();
    // Exactly one file with the record extension is opened as a stored document; any other list,
    // including two record files, goes to upload.
    if (files.size() == 1 && ExternalRecord::hasRecordFileExtension(files.first())) {
        // A record file is dropped without any message when no session, store or matching document
        // exists.
        if (!session)
            return;
        Error error;
        const std::optional<ExternalRecord> record =
            ExternalRecord::elementsDerivedFromExternalRecordURL(QUrl::fromLocalFile(files.first()), &error);
        if (!record) {
            TQLog("E: Cannot read the record file %@: %@", files.first(), error.description());
            return;
        }
        TQMOCMaster* master = session->mocManager() ? session->mocManager()->masterMOC() : nullptr;
        if (!master)
            return;
        const auto document =
            std::dynamic_pointer_cast<FileEntryAbstract>(record->existingObjectInContext(*master));
        if (!document)
            return;
        // Stored files open through the open action, and anything else opens its alternate link in
        // the browser.
        if (ResourceIds::isStoredFile(document->resourceId()))
            ActionRequests::execute(DocumentActions::open({}, document), nullptr);
        else
            openURL(QUrl(document->alternateLink()),
                    StringTable::format(QStringLiteral("FailedOpenInBrowser"), document->title()));
        return;
    }
    uploadFiles(files);
}

void CordelAppDelegate::uploadFiles(const QStringList& files, LaunchCommand::Verb verb)
{
    TQSession* session = TQSessionManager::sharedManager()->currentSession();
    if (!hasAuthentication(session) || files.isEmpty()) {
        TQLog("E: No user logged to upload files!");
        return;
    }
    // The window's services upload, share and report; without a window the files are uploaded here.
    if (IMainWindowController* controller = mainController()) {
        // The controller receives the verb, so sharing and getting a link happen there; the
        // fallback below only uploads.
        controller->performService(verb, files);
        return;
    }
    executeUpload(files, nullptr);
}

void CordelAppDelegate::executeUpload(const QStringList& files, const InvocationPtr& callback)
{
    TQSession* session = TQSessionManager::sharedManager()->currentSession();
    if (!hasAuthentication(session) || files.isEmpty()) {
        TQLog("E: No user logged to upload files!");
        return;
    }
    QList<QUrl> fileURLs;
    for (const QString& file : files)
        fileURLs.append(QUrl::fromLocalFile(file));
    DocumentActions::Upload upload;
    upload.files = fileURLs;
    ActionRequests::execute(
        DocumentActions::uploadFiles(
            {kUploadProgressFormat.arg(++m_uploadCount), TQProgressManager::progressManager()}, upload)
            .inContext(session->masterManagedObjectContext()),
        callback);
}

void CordelAppDelegate::handleCommand(const LaunchCommand& command)
{
    // Files handed over while the instance is still signing in or synchronising wait for its session,
    // as the instance's own do: their senders have already been told they were taken.
    const bool needsSession =
        command.verb() != LaunchCommand::Verb::Activate && command.verb() != LaunchCommand::Verb::Quit;
    if (needsSession &&
        (!m_mainController || !hasAuthentication(TQSessionManager::sharedManager()->currentSession()))) {
        TQLog("I: A command waits for the session: %@", command.files().join(QStringLiteral(", ")));
        m_heldCommands.append(command);
        return;
    }
    switch (command.verb()) {
    case LaunchCommand::Verb::Activate:
        // A later start shows what this one has: its window, or its sign-in while nobody is in.
        if (auto* statusItem = TQMainStatusItemController::existingController();
            statusItem && statusItem->trayIcon() && QSystemTrayIcon::isSystemTrayAvailable())
            statusItem->trayIcon()->show();
        // Signed in with a controller, the window shows; otherwise the sign-in window shows, but
        // only once the status item is set up or a sign-in window already exists, and never while
        // quitting.
        if (m_mainController && hasAuthentication(TQSessionManager::sharedManager()->currentSession()))
            m_mainController->showWindow(this);
        else if (!m_terminating && (m_statusItemIsSetUp || m_signInWindow))
            showSignInWindow();
        break;
    case LaunchCommand::Verb::Open:
        openFiles(command.files());
        break;
    case LaunchCommand::Verb::Upload:
    case LaunchCommand::Verb::UploadAndShare:
    case LaunchCommand::Verb::GetLink:
        uploadFiles(command.files(), command.verb());
        break;
    case LaunchCommand::Verb::Quit:
        // Quit goes through terminate, so a second Quit, or one after the menu's, does nothing.
        terminate(nullptr);
        break;
    }
}

} // namespace tavrel

#pragma once

#include "app/CrashReporter.h"
#include "app/IMainWindowController.h"
#include "app/LaunchCommand.h"
#include "platform/runtime/Error.h"
#include "platform/ui/CommandTable.h"
#include "session/ConnectionStatus.h"
#include "session/TQSession.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>

class QMenu;

namespace tavrel {

// The application delegate: registers the defaults, prepares the data folder, starts the crash
// reporter, signs a user in or resumes the default account, brings up the tray item and the main
// window once a session has started, follows the current session, answers the application's commands,
// uploads or opens the files handed to the program, shows action errors in the banner and saves the
// store on quit. It is the application delegate of the responder chain. Main thread only.
class ServiceAnswerProbe;
class SignInWaitingWindow;

class CordelAppDelegate : public QObject, public CommandResponder, public CrashReportManagerDelegate
{
    Q_OBJECT
    Q_PROPERTY(tavrel::ConnectionStatus* connectionStatus READ connectionStatus)

public:
    static inline const QString kResetOnStartKey = QStringLiteral("ResetOnStart");
    static inline const QString kScrollElasticityKey = QStringLiteral("10_6");
    static inline const QString kCompanyName = QStringLiteral("Tavrel");
    // The usage events of the application menu.
    static inline const QString kUploadProgressFormat = QStringLiteral("upload_%1");

    using URLOpener = std::function<bool(const QUrl& url)>;

    explicit CordelAppDelegate(MainWindowFactory factory, QObject* parent = nullptr);
    ~CordelAppDelegate() override;

    // The delegate of the running application (the last one made), or nullptr.
    static CordelAppDelegate* sharedDelegate();
    // How addresses open in the browser (tests record them instead; none: the browser).
    static void setURLOpener(URLOpener opener);
    // Opens the address in the browser; a failure is said with `failedAction` ("“Plan” could not be
    // opened in the browser"), or with the address when none is given.
    static bool openURL(const QUrl& url, const QString& failedAction = QString());

    // Life cycle.
    void applicationDidFinishLaunching();
    // The crash reporter hands control back here.
    void showMainApplicationWindow() override;
    void requestNewAccount();
    void startApplication();
    void registerServices();
    void sessionWillFinish();
    // Saves the current session's store; runs once however often the program is asked to quit.
    void applicationWillTerminate();
    // After the event loop: the sessions stop, the copies into the downloads folder end, and nothing
    // this process staged for a request (a tree, a download) stays in the temporary folder.
    static void applicationDidEnd();
    void applicationDidBecomeActive();

    // The main window's controller, made on first access (and made the tray's drop delegate).
    IMainWindowController* mainController();
    IMainWindowController* existingMainController() const { return m_mainController.get(); }
    ConnectionStatus* connectionStatus() const;

    // Commands (the sender is the menu item or control).
    void toggleMainWindow(QObject* sender);
    void toggleSession(QObject* sender);
    void showMainWindow(QObject* sender);
    void showPreferences(QObject* sender);
    void showAbout(QObject* sender);
    void checkForUpdates(QObject* sender);
    void feedback(QObject* sender);
    // The error travels as the sender (its "error" property).
    void processActionError(QObject* sender);
    void fakeSelector(QObject* sender);
    void newDocument(QObject* sender);
    // Hides the program's windows; the tray item stays to bring them back.
    void hide(QObject* sender);
    // Quits: the store is saved first; a second request while quitting does nothing more.
    void terminate(QObject* sender);
    // What needs nobody signed in is always enabled; signing in or out says which in its title.
    static const CommandTable& commands();
    const CommandTable& commandTable() const override { return commands(); }
    // The application's menu (about, preferences, updates, feedback, sign in or out, quit), whose
    // commands this object answers.
    static void fillApplicationMenu(QMenu* menu);

    // Shows an action error in the banner with its cause: 703 without a link, any other with the
    // "moreDetail" link; what failed in words before the cause, and a link trying the request again
    // while it is kept; a refused sign-in as the sign-in banner.
    void processError(const Error& error, const QString& failedAction = QString(), quint64 requestNumber = 0);
    // The lasting banner saying the account needs signing in again, with the link that does it. A
    // request refused for it (`failedAction`, its number) joins those that wait for the sign-in, which
    // the banner names; they go once the user signed in again, one after another in the order they were
    // made. One that cannot be kept is said as not done.
    void showSignInBanner(const QString& failedAction = QString(), quint64 requestNumber = 0);
    // A sign-in whose tokens the session's account takes in place: the session goes on with them. One
    // of another address signs the session out and starts that account's.
    void signInAgain(TQSession* session);
    // Files opened from a file manager: one record file opens its document, anything else is uploaded.
    void openFiles(const QStringList& files);
    // Hands the files to the main window's service for the verb (upload, upload-and-share, get-link);
    // logged and dropped when nobody is signed in.
    void uploadFiles(const QStringList& files, LaunchCommand::Verb verb = LaunchCommand::Verb::Upload);
    // Uploads the files as one action; the callback (when given) hears how it ended.
    void executeUpload(const QStringList& files, const InvocationPtr& callback);
    // A command of this start or of a later one, handed over the instance channel. One that needs a
    // session waits until a signed-in session has its main window.
    void handleCommand(const LaunchCommand& command);
    // A problem the user must hear of (an unreadable store or settings file, a failed save): logged,
    // and shown in the main window's banner now or once the window comes.
    void reportProblem(const QString& message);

    bool isTerminating() const { return m_terminating; }

    // The program's own windows on the screen now (not minimised): not the tray icon's, not menus or
    // pop-ups.
    static QList<QWidget*> shownWindows();
    static bool isApplicationWindow(const QWidget* widget);
    // The sign-in's window while a sign-in runs or after it failed, else nullptr.
    SignInWaitingWindow* existingSignInWindow() const;

    // How the program shows itself at launch (CordelApplication::ActivationPolicy): with its window
    // (0), or in its tray item only (1), which needs a tray; without one the window shows anyway.
    int activationPolicy() const { return m_activationPolicy; }
    void setActivationPolicy(int policy) { m_activationPolicy = policy; }

signals:
    // The main window controller was made or released (the tray's menu host follows it).
    void mainControllerChanged();
    // Everything is saved: the event loop may end.
    void readyToQuit();

private:
    void currentSessionDidChange(TQSession* session);
    void observeSession(TQSession* session);
    void sessionStateDidChange(TQSession* session);
    static bool hasAuthentication(const TQSession* session);
    bool isSignedIn(QObject* item) const;
    bool titlesSession(QObject* item) const;
    // "Hide" while a window is shown and a tray item stays; "Show" while the main window is hidden.
    bool canHide(QObject* item) const;
    bool canShowMainWindow(QObject* item) const;
    void releaseMainControllerLater(std::unique_ptr<IMainWindowController> controller);
    // A store that could not be opened, or that was damaged and set aside, at a session's start.
    void reportStoreProblem(TQSession* session, const Error& error);
    void showPendingProblems();
    void releaseHeldCommands();
    // The window of a sign-in with no other window yet: what it waits for, then why it failed.
    SignInWaitingWindow* signInWindow();
    void closeSignInWindow();
    // Says why the sign-in (or the session after it) failed, and offers it again.
    void signInDidFail(const Error& error);
    // Brings the sign-in's window forward, or starts a sign-in when there is none.
    void showSignInWindow();
    void signInWindowWasClosed();
    // What the sign-in's end brings: the account added (a session starts), or the session renewed.
    void accountDidSignIn(const std::shared_ptr<WXAccount>& account, const Error& error);
    void sessionDidSignInAgain(const std::shared_ptr<OAuth2Authentication>& authentication,
                               const Error& error);
    // The session's account signed in again: the requests waiting for it go in turn, the banner goes.
    void signedInAgain();
    // The requests waiting for the sign-in will not go (the account signed out, or another took its
    // place): they are let go and said as not done.
    void dropActsWaitingForSignIn();
    // Tells the sign-in's window whether the service answers at all.
    void startServiceProbe(const QUrl& url);
    void stopServiceProbe();

    MainWindowFactory m_factory;
    std::unique_ptr<IMainWindowController> m_mainController;
    QPointer<TQSession> m_observedSession;
    QMetaObject::Connection m_stateConnection;
    QMetaObject::Connection m_signInConnection;
    bool m_statusItemIsSetUp = false;
    int m_activationPolicy = 0;
    bool m_terminating = false;
    bool m_saved = false;
    quint64 m_uploadCount = 0;
    QList<LaunchCommand> m_heldCommands;
    QStringList m_pendingProblems;
    QPointer<SignInWaitingWindow> m_signInWindow;
    QPointer<ServiceAnswerProbe> m_serviceProbe;
    // The user closed the sign-in's window: it stays closed until the sign-in is asked for again.
    bool m_signInDismissed = false;
    // The session whose account the running sign-in renews; none while it adds an account.
    QPointer<TQSession> m_renewedSession;
    // The session is signed out for another account that signed in: no sign-in is asked for then.
    bool m_switchingAccount = false;
    // The user's requests that met the refused sign-in, in the order they were made, with what each was
    // in words.
    struct WaitingAct
    {
        quint64 requestNumber = 0;
        QString failedAction;
    };
    QList<WaitingAct> m_actsWaitingForSignIn;
};

} // namespace tavrel

#include "AppShellTest.h"
#include "accounts/TQAccountManager.h"
#include "actions/DocumentActions.h"
#include "actions/DocumentManagerHandler.h"
#include "actions/FastCoreDataUpdateOperation.h"
#include "app/CordelApplication.h"
#include "app/InstanceChannel.h"
#include "app/LaunchCommand.h"
#include "app/SignInWaitingWindow.h"
#include "app/TQErrorDetailWindowController.h"
#include "app/TQMainStatusItemController.h"
#include "model/ContextFetch.h"
#include "model/File.h"
#include "model/TQMOCMaster.h"
#include "model/TQPreferencesManager.h"
#include "pipeline/VUvodozuManager.h"
#include "platform/gdata/OAuth2Authentication.h"
#include "platform/gdata/OAuth2SignIn.h"
#include "platform/runtime/ClassRegistry.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/runtime/Timing.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "platform/system/Paths.h"
#include "platform/system/Settings.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/UserInterfaceItem.h"
#include "session/TQSessionManager.h"
#include "support/Unreadable.h"
#include "support/WaitUntil.h"
#include "window/ActionRequests.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <future>
#include <memory>
#include <thread>

namespace tavrel {

// Stands in for the upload action where the program has none of its own: records what it was asked.
class dmhUploadFiles : public DocumentManagerHandler
{
    Q_OBJECT
public:
    // One function-local static list, shared by every instance and every test, so it keeps entries
    // from earlier tests until someone clears it.
    static QList<QList<QUrl>>& requests()
    {
        static QList<QList<QUrl>> received;
        return received;
    }
    // Appends the "fileURLs" parameter as one entry, so an upload of two files is one entry of two
    // URLs. A missing key still appends an empty list. The invocation is then answered with an
    // empty result and a default-constructed Error, so the caller sees the action as finished.
    void executeActionAndCall(const InvocationPtr& invocation, const QVariantMap& parameters) override
    {
        requests().append(parameters.value(QStringLiteral("fileURLs")).value<QList<QUrl>>());
        callExternalInvocation(invocation, QVariant(), Error());
    }
    // Hands the result back unchanged; Q_INVOKABLE makes it callable by name through the
    // meta-object system.
    Q_INVOKABLE QVariantMap defaultCallbackForParams(const QVariantMap& result) override { return result; }
};

TAVREL_REGISTER_CLASS(dmhUploadFiles)

namespace test {
namespace {

// Adds nothing: every member the tests use, such as m_delegate, m_account and window(), comes from
// AppShellTest.
class CordelAppDelegateTest : public AppShellTest
{
};

// An action's error as the responder chain carries it.
class ErrorSender : public QObject
{
public:
    // The error is kept in a dynamic property named "error". A plain QObject can carry it because
    // setProperty with a name that is not declared creates a dynamic property.
    explicit ErrorSender(const Error& error) { setProperty("error", QVariant::fromValue(error)); }
};

TEST_F(CordelAppDelegateTest, WithoutAnAccountTheSignInPageOpensAndNothingElse)
{
    // The browser never finishes the sign-in, so the program stays at the sign-in page with no
    // session: no main controller and no tray setup, although the connection status object already
    // exists.
    m_browserSignsIn = false;
    launch();
    ASSERT_TRUE(waitUntil([this] { return !m_signInPages.isEmpty(); }));
    EXPECT_TRUE(m_signInPages.first().path().endsWith(QLatin1String("/o/oauth2/auth")));
    EXPECT_EQ(m_delegate->existingMainController(), nullptr);
    EXPECT_EQ(TQMainStatusItemController::setupCount(), 0);
    EXPECT_NE(m_delegate->connectionStatus(), nullptr);
}

// A start without an account whose sign-in does not come back (the service does not answer): a
// window says what the program waits for, the sign-in ends at its time limit with the reason there,
// and trying again signs in.
TEST_F(CordelAppDelegateTest, ASignInThatDoesNotEndShowsWhatItWaitsForThenEndsAtItsTimeLimit)
{
    // Held in a unique_ptr so the 3000 ms limit can be dropped part way through (reset below),
    // letting Try Again run under the normal limit.
    auto limit = std::make_unique<Timing::Override>(QStringLiteral("signInTimeLimit"), 3000);
    m_browserSignsIn = false;
    // The same search as shownSignInWindow: the first visible SignInWaitingWindow among the
    // top-level widgets, or nullptr.
    const auto waiting = [] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<SignInWaitingWindow*>(widget); found && found->isVisible())
                return found;
        return static_cast<SignInWaitingWindow*>(nullptr);
    };
    launch();
    ASSERT_TRUE(waitUntil([&] { return waiting() != nullptr; }));
    const QString host = QUrl(m_account.service.baseUrl()).host();
    EXPECT_TRUE(waiting()->isWaiting());
    EXPECT_EQ(waiting()->messageLabel()->text(), StringTable::format(QStringLiteral("SignInWaiting"), host));

    // Waits up to 20000 ms, well past the 3000 ms limit, for the window to leave its waiting
    // state.
    ASSERT_TRUE(waitUntil([&] { return waiting() && !waiting()->isWaiting(); }, 20000));
    EXPECT_EQ(waiting()->messageLabel()->text(),
              StringTable::format(QStringLiteral("SignInTimedOut"), host, QStringLiteral("1")));
    EXPECT_EQ(m_delegate->existingMainController(), nullptr);

    // The override is dropped before the retry; otherwise the second sign-in would also end at
    // 3000 ms.
    limit.reset();
    m_browserSignsIn = true;
    waiting()->mainButton()->click();
    // The main controller's window becoming visible marks a finished sign-in; the sign-in window
    // must then be hidden or gone.
    EXPECT_TRUE(waitUntil([&] { return window() && window()->window()->isVisible(); }, 20000));
    EXPECT_EQ(waiting(), nullptr);
}

// The sign-in's window shown now, or nullptr.
SignInWaitingWindow* shownSignInWindow()
{
    // Hidden windows are skipped, so a window put away with hide() makes this return nullptr until
    // something shows it again.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<SignInWaitingWindow*>(widget); found && found->isVisible())
            return found;
    return nullptr;
}

// A sign-in that ends without an account, whether the user cancelled or the sign-in page refused,
// leaves its window saying so with a way to sign in again; a later start brings that window back,
// and Try Again signs in.
TEST_F(CordelAppDelegateTest, ASignInEndedWithoutAnAccountSaysWhyAndOffersItAgain)
{
    // One pass per way of ending without an account; both must end in the same cancelled state.
    struct Row
    {
        const char* name;
        bool pageRefuses;
    };
    const Row rows[] = {{"Cancel pressed", false}, {"the sign-in page refused", true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Where the page refuses, the browser does load it, so the service's refusal ends the
        // sign-in. Otherwise the browser never answers, and the test presses the main button while
        // the window waits, which acts as cancel.
        m_browserSignsIn = row.pageRefuses;
        m_account.service.setAuthorizationDenied(row.pageRefuses);
        launch();
        ASSERT_TRUE(waitUntil([] { return shownSignInWindow() != nullptr; }));
        // Only the cancel row clicks; in the refused row the service ends the sign-in by itself.
        if (!row.pageRefuses) {
            ASSERT_TRUE(shownSignInWindow()->isWaiting());
            shownSignInWindow()->mainButton()->click();
        }
        ASSERT_TRUE(
            waitUntil([] { return shownSignInWindow() && !shownSignInWindow()->isWaiting(); }, 20000));
        SignInWaitingWindow* window = shownSignInWindow();
        EXPECT_EQ(window->messageLabel()->text(), StringTable::text(QStringLiteral("SignInCancelled")));
        EXPECT_EQ(window->mainButton()->text(), StringTable::text(QStringLiteral("TryAgain")));
        EXPECT_TRUE(window->quitButton()->isVisible());
        EXPECT_EQ(m_delegate->existingMainController(), nullptr);

        // Put away, it comes back with a later start's "activate".
        window->hide();
        // An Activate command with no arguments stands for another start of the program; it must
        // show the same window object again (the pointers are compared), not build a new one.
        m_delegate->handleCommand(LaunchCommand(LaunchCommand::Verb::Activate, {}));
        ASSERT_EQ(shownSignInWindow(), window);

        // The refusal is lifted and the browser set to sign in, so the click on Try Again ends in
        // the account's window.
        m_account.service.setAuthorizationDenied(false);
        m_browserSignsIn = true;
        window->mainButton()->click();
        EXPECT_TRUE(
            waitUntil([&] { return this->window() && this->window()->window()->isVisible(); }, 20000));
        EXPECT_EQ(shownSignInWindow(), nullptr);
        // Between rows the program is ended, the tray count is reset and the default account
        // removed, so the next row again starts with no account.
        endDelegate();
        TQMainStatusItemController::resetForTesting();
        TQAccountManager::removeAccount(TQAccountManager::defaultAccount());
    }
}

// While the service holds the sign-in page unanswered, the window says that the service does not
// answer, and once it answers, that the sign-in waits; a page in the browser is named only once one
// was opened.
TEST_F(CordelAppDelegateTest, TheSignInWindowSaysWhetherTheServiceAnswersAndWhetherAPageOpened)
{
    // Short limits: the window can report a silent service after 300 ms, checked every 100 ms,
    // well inside the 10000 ms waits below.
    Timing::Override answerLimit(QStringLiteral("serviceAnswerTimeLimit"), 300);
    Timing::Override interval(QStringLiteral("serviceProbeInterval"), 100);
    m_browserSignsIn = false;
    // A Hang fault on the sign-in page path; a count of 1000 keeps it in force for every request
    // this test makes, until clearFaults().
    localservice::Fault hang;
    hang.kind = localservice::Fault::Hang;
    hang.pathPattern = QStringLiteral("/o/oauth2/auth");
    hang.count = 1000;
    m_account.service.addFault(hang);
    launch();
    ASSERT_TRUE(waitUntil([] { return shownSignInWindow() != nullptr; }));
    const QString host = QUrl(m_account.service.baseUrl()).host();
    // Builds a waitUntil predicate that is true while a shown sign-in window's label reads exactly
    // the given text.
    const auto says = [](const QString& text) {
        return [text] { return shownSignInWindow() && shownSignInWindow()->messageLabel()->text() == text; };
    };
    EXPECT_TRUE(
        waitUntil(says(StringTable::format(QStringLiteral("SignInServiceNotAnswering"), host)), 10000));
    m_account.service.clearFaults();
    EXPECT_TRUE(waitUntil(says(StringTable::format(QStringLiteral("SignInWaiting"), host)), 10000));
    // This posts what the sign-in posts once the browser has opened a page. The check after it
    // does not wait, so the window must change its text while the post is handled.
    NotificationCenter::defaultCenter().post(OAuth2SignIn::kBrowserPageOpenedNotification, QVariant(),
                                             {{OAuth2SignIn::kOpenedKey, true}});
    EXPECT_TRUE(says(StringTable::format(QStringLiteral("SignInWaitingInBrowser"), host))());
}

// After a refused sign-in page the service goes away: Try Again asks for a page that never comes and
// the window says the service does not answer. Once it answers again, the page is asked for again
// and the sign-in goes on to the account's window.
TEST_F(CordelAppDelegateTest, AWaitingSignInAsksForItsPageAgainWhenTheServiceComesBack)
{
    Timing::Override answerLimit(QStringLiteral("serviceAnswerTimeLimit"), 300);
    Timing::Override interval(QStringLiteral("serviceProbeInterval"), 100);
    const QString host = QUrl(m_account.service.baseUrl()).host();
    const auto says = [](const QString& text) {
        return [text] { return shownSignInWindow() && shownSignInWindow()->messageLabel()->text() == text; };
    };
    // The first launch is refused, so the window reaches its cancelled state with Try Again before
    // the service goes away.
    m_account.service.setAuthorizationDenied(true);
    launch();
    ASSERT_TRUE(waitUntil(says(StringTable::text(QStringLiteral("SignInCancelled"))), 20000));

    m_account.service.setAuthorizationDenied(false);
    // The port is kept so the service can come back at the same address the program already uses.
    const quint16 port = m_account.service.port();
    m_account.service.stop();
    // The browser finds no service and shows its own error: it must not load the page later, when
    // the service is back (its fetch could start after the restart on a loaded machine).
    m_browserSignsIn = false;
    QTest::mouseClick(shownSignInWindow()->mainButton(), Qt::LeftButton);
    ASSERT_TRUE(
        waitUntil(says(StringTable::format(QStringLiteral("SignInServiceNotAnswering"), host)), 10000));
    ASSERT_TRUE(shownSignInWindow()->isWaiting());
    // The second page request is the one from Try Again; the first came from launch().
    ASSERT_TRUE(waitUntil([this] { return m_signInPages.size() == 2; }));
    // The page count before the service returns, so exactly one more request can be checked at the
    // end.
    const qsizetype asked = m_signInPages.size();

    m_browserSignsIn = true;
    // The restarted service answers the probes, and the waiting sign-in must then ask for its page
    // once more; that is the asked + 1 below.
    ASSERT_TRUE(m_account.service.start(port));
    EXPECT_TRUE(waitUntil([&] { return window() && window()->window()->isVisible(); }, 20000))
        << shownSignInWindow()->messageLabel()->text().toStdString();
    EXPECT_EQ(shownSignInWindow(), nullptr);
    EXPECT_EQ(m_signInPages.size(), asked + 1);
}

TEST_F(CordelAppDelegateTest, ASignedInSessionShowsTheWindowAndOneTrayItemAndLogOutAsksAgain)
{
    launchSignedIn();
    // An ASSERT failing inside launchSignedIn() only leaves that helper, so the test checks
    // HasFatalFailure() and stops here itself.
    if (HasFatalFailure())
        return;
    EXPECT_EQ(m_signInPages.size(), 1);
    EXPECT_EQ(TQMainStatusItemController::setupCount(), 1);
    EXPECT_EQ(TQAccountManager::accounts().size(), 1);
    ASSERT_TRUE(waitUntil([this] { return window()->documentList()->count() > 0; }));
    EXPECT_EQ(window()->accountLabel()->text(), m_account.address());

    // Log out: the account is forgotten, the window goes and the sign-in page opens again; the
    // browser signs in again, and the program comes back with a new window but the same tray item.
    StandInMainWindowController* first = window();
    // A QPointer goes null when the widget is deleted, which lets the test wait for the deferred
    // deletion after log-out.
    QPointer<QWidget> firstWindow = first->window();
    // With a session running, toggleSession logs out; the sender may be nullptr.
    m_delegate->toggleSession(nullptr);
    // The window hides at once and goes once the event that asked is over.
    ASSERT_FALSE(firstWindow.isNull());
    EXPECT_FALSE(firstWindow->isVisible());
    EXPECT_TRUE(waitUntil([&] { return firstWindow.isNull(); }));
    ASSERT_TRUE(waitUntil([this] { return m_signInPages.size() == 2; }));
    ASSERT_TRUE(waitUntil([this] { return window() && window()->window()->isVisible(); }, 20000));
    // Still one tray setup after the new sign-in: the tray item is kept across log-outs, not built
    // again.
    EXPECT_EQ(TQMainStatusItemController::setupCount(), 1);
    EXPECT_EQ(TQAccountManager::accounts().size(), 1);
    EXPECT_EQ(
        TQPreferencesManager::sharedManager()->transientValueForKey(TQPreferencesManager::kTQFirstLaunchKey),
        QVariant(QStringLiteral("1")));
}

TEST_F(CordelAppDelegateTest, InTheTrayOnlyWithoutATrayTheWindowShowsAnyway)
{
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable()); // offscreen has none
    // Accessory means tray only. With no tray available the window must show anyway, and the
    // status item controller exists without a tray icon.
    m_activationPolicy = CordelApplication::Accessory;
    launchSignedIn();
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(window()->window()->isVisible());
    ASSERT_TRUE(TQMainStatusItemController::existingController());
    EXPECT_FALSE(TQMainStatusItemController::existingController()->trayIcon());
}

TEST_F(CordelAppDelegateTest, TheDefaultAccountResumesWithoutSigningIn)
{
    launchSignedIn();
    if (HasFatalFailure())
        return;
    // Ending the delegate is no log-out, so the account stays and the next launch can reuse it.
    endDelegate();
    ASSERT_EQ(TQAccountManager::accounts().size(), 1) << "ending the program is no log-out";
    // Resets the tray setup count so the second launch does not trip over the first one's tray
    // item.
    TQMainStatusItemController::resetForTesting();

    launchSignedIn();
    // Still the one page from the first launch: the second launch resumed the default account
    // without asking for a page.
    EXPECT_EQ(m_signInPages.size(), 1);
}

TEST_F(CordelAppDelegateTest, QuittingSavesTheStoreOnceHoweverOftenItIsAsked)
{
    launchSignedIn();
    if (HasFatalFailure())
        return;
    TQMOCMaster* master = currentSession()->mocManager()->masterMOC();
    const auto documents =
        ContextFetch::executeFetchRequestSafely<File>(master, FetchRequest(QStringLiteral("File")));
    ASSERT_FALSE(documents.isEmpty());
    // Flipping isNew gives an unsaved change whatever the document held before, so hasChanges() is
    // true before quitting.
    documents.first()->setIsNew(!documents.first()->isNew());
    ASSERT_TRUE(master->hasChanges());
    // A synchronisation runs while the quits arrive.
    currentSession()->scheduleUpdateOperation(QStringLiteral("FastCoreDataUpdateOperation"), false, master);

    int ready = 0;
    // Counts readyToQuit: two terminate calls must emit it once and save once.
    QObject::connect(m_delegate.get(), &CordelAppDelegate::readyToQuit, [&ready] { ++ready; });
    m_delegate->terminate(nullptr);
    m_delegate->terminate(nullptr);
    EXPECT_EQ(ready, 1);
    // Quitting saved the master context even while the scheduled synchronisation ran.
    EXPECT_FALSE(master->hasChanges());
    EXPECT_TRUE(m_delegate->isTerminating());
    endDelegate();
    // Quitting keeps the account, unlike a log-out.
    EXPECT_EQ(TQAccountManager::accounts().size(), 1);
}

TEST_F(CordelAppDelegateTest, EveryActionErrorReachesTheBannerWithItsCause)
{
    launchSignedIn();
    if (HasFatalFailure())
        return;
    // link is text the banner must contain; where it is empty, the banner must not contain the
    // MoreDetail link. providerError defaults to empty.
    struct Row
    {
        const char* name;
        QString domain;
        qint64 code;
        QString text; // how the banner starts
        QString link;
        QString providerError = {};
    };
    const QString domain = VUvodozuManager::kErrorDomain;
    const QString oauth = OAuth2Authentication::kErrorDomain;
    const QString details = StringTable::text(QStringLiteral("MoreDetail"));
    // The form used for errors from outside the service's domain, wrapping the description.
    const QString failed =
        StringTable::format(QStringLiteral("ActionFailedFormat"), QStringLiteral("It broke"));
    const QString signIn = StringTable::text(QStringLiteral("SignInAgainNeeded"));
    // The provider error decides the sign-in case, not the code alone. For example, oauth 400 with
    // invalid_grant starts with SignInAgainNeeded and offers SignInAgain, while oauth 400 with
    // invalid_request starts with the ActionFailedFormat text and offers MoreDetail.
    const QList<Row> rows{
        {"unexpected", domain, VUvodozuManager::kUnexpectedErrorCode, QStringLiteral("It broke"), QString()},
        {"some entries failed", domain, VUvodozuManager::kSomeFetchErrorCode, QStringLiteral("It broke"),
         details},
        {"another domain (a refused connection)", QStringLiteral("GTMHTTPFetcherErrorDomain"), 1, failed,
         details},
        // A 401 of the service that a new token did not get past says nothing of the sign-in.
        {"not authorised", domain, VUvodozuManager::kNotAuthorizedErrorCode, QStringLiteral("It broke"),
         details},
        {"the token endpoint refused the grant", oauth, 400, signIn,
         StringTable::text(QStringLiteral("SignInAgain")), QStringLiteral("invalid_grant")},
        {"the token endpoint refused the client", oauth, 401, signIn,
         StringTable::text(QStringLiteral("SignInAgain")), QStringLiteral("invalid_client")},
        {"the token endpoint's 400 of another kind", oauth, 400, failed, details,
         QStringLiteral("invalid_request")},
        {"the token endpoint unavailable", oauth, 503, failed, details},
    };
    // Each row hides and clears the banner first, so its visibility and text come from that row
    // only.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        window()->banner()->hide();
        window()->banner()->clear();
        // Every row's error carries the description "It broke" and its provider error, which is
        // empty for most rows.
        const Error error(row.domain, row.code,
                          {{Error::kLocalizedDescriptionKey, QStringLiteral("It broke")},
                           {OAuth2Authentication::kProviderErrorKey, row.providerError}});
        ErrorSender sender(error);
        // Sent through the responder chain with the sender carrying the error, in the form an
        // action's error arrives in.
        ResponderChain::send(QStringLiteral("processActionError:"), &sender);
        EXPECT_TRUE(window()->banner()->isVisibleTo(window()->window()));
        const QString shown = window()->banner()->text();
        EXPECT_TRUE(shown.startsWith(row.text)) << shown.toStdString();
        // A row with no link checks that the details link is absent.
        if (row.link.isEmpty()) {
            EXPECT_FALSE(shown.contains(details)) << shown.toStdString();
        } else {
            EXPECT_TRUE(shown.contains(row.link)) << shown.toStdString();
        }
    }
}

// Acts refused for the sign-in wait for it in the banner, which names the first few and counts the rest.
// The account signed out meanwhile, they will never go: nothing is sent, and the window after the next
// sign-in says each as not done.
TEST_F(CordelAppDelegateTest, ActsWaitingForTheSignInAreSaidAsNotDoneWhenTheAccountSignsOut)
{
    launchSignedIn();
    if (HasFatalFailure())
        return;
    const auto documents = ContextFetch::executeFetchRequestSafely<File>(
        currentSession()->mocManager()->masterMOC(), FetchRequest(QStringLiteral("File")));
    ASSERT_GE(documents.size(), 5);
    // The recorder captures the requests the actions send; answerLast answers the most recent one,
    // here with a refused grant.
    ActionRequests::Recorder recorder;
    const Error refused(OAuth2Authentication::kErrorDomain, 400,
                        {{Error::kLocalizedDescriptionKey, QStringLiteral("Refused by the test")},
                         {OAuth2Authentication::kProviderErrorKey, QStringLiteral("invalid_grant")}});
    QStringList acts;
    // Five renames, each refused with invalid_grant, so each is held waiting for a new sign-in;
    // acts keeps the text each is named by.
    for (int i = 0; i < 5; ++i) {
        const QString name = QStringLiteral("Waits %1").arg(i);
        ActionRequests::execute(DocumentActions::rename({}, documents.at(i), name), nullptr);
        acts.append(
            StringTable::format(QStringLiteral("FailedRenameDocument"), documents.at(i)->title(), name));
        recorder.answerLast(QVariant(), QVariant::fromValue(refused));
    }
    // The refused grant has put the session into needing a sign-in.
    ASSERT_TRUE(currentSession()->needsSignIn());
    const QString shown = window()->banner()->text();
    EXPECT_TRUE(shown.startsWith(StringTable::format(QStringLiteral("ActsWaitForSignIn"), 5)))
        << shown.toStdString();
    // The banner text is HTML, so each act is matched escaped. The first three are named and the
    // other two are counted: MoreActsWaitForSignIn with 5 - 3 = 2.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(shown.contains(acts.at(i).toHtmlEscaped()), i < 3) << i << shown.toStdString();
    EXPECT_TRUE(shown.contains(StringTable::format(QStringLiteral("MoreActsWaitForSignIn"), 2)))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains(StringTable::text(QStringLiteral("SignInAgain")))) << shown.toStdString();

    // Signed out (as when another account signs in where this one was asked for).
    currentSession()->logout();
    ASSERT_TRUE(waitUntil([this] { return m_signInPages.size() == 2; }));
    ASSERT_TRUE(waitUntil([this] { return window() && window()->window()->isVisible(); }, 20000));
    EXPECT_TRUE(waitUntil(
        [&] {
            const QString told = window()->banner()->text();
            return std::all_of(acts.cbegin(), acts.cend(), [&](const QString& act) {
                return told.contains(
                    StringTable::format(QStringLiteral("NotDoneSignedOut"), act).toHtmlEscaped());
            });
        },
        20000))
        << window()->banner()->text().toStdString();
    // Still the five first requests, so none of the held acts was sent again.
    EXPECT_EQ(recorder.requests.size(), 5) << "nothing was sent again";
}

TEST_F(CordelAppDelegateTest, MoreDetailListsEveryMessageOfTheError)
{
    launchSignedIn();
    if (HasFatalFailure())
        return;
    // Three messages in all, the description and the two per-file entries, so the detail window
    // lists three.
    const Error error(
        VUvodozuManager::kErrorDomain, VUvodozuManager::kSomeFetchErrorCode,
        {{Error::kLocalizedDescriptionKey, QStringLiteral("Some items could not be processed.")},
         {QStringLiteral("a.pdf"), QStringLiteral("a.pdf: not found")},
         {QStringLiteral("b.txt"), QStringLiteral("b.txt: no permission")}});
    m_delegate->processError(error);
    TQErrorDetailWindowController* details = TQErrorDetailWindowController::sharedController();
    QStringList shown;
    bool wasModal = false;
    // performBannerAction runs the detail window modally and blocks until it is dismissed. The
    // zero timer runs inside that modal loop, takes its state and clicks dismiss; without it the
    // test would never return.
    QTimer::singleShot(0, [&] {
        shown = details->container();
        wasModal = details->isRunningModal() && details->window()->isVisible();
        details->dismissButton()->click();
    });
    window()->performBannerAction(QStringLiteral("moreDetail"));
    EXPECT_TRUE(wasModal);
    EXPECT_EQ(shown.size(), 3);
    EXPECT_TRUE(shown.contains(QStringLiteral("b.txt: no permission")));
    // The list keeps its three rows after the window closes.
    EXPECT_EQ(details->list()->count(), 3);
    EXPECT_FALSE(details->window()->isVisible());
}

TEST_F(CordelAppDelegateTest, MenuCommandsFollowWhetherSomeoneIsSignedIn)
{
    struct Row
    {
        const char* command;
        bool enabledSignedOut;
        bool enabledSignedIn;
    };
    // fakeSelector: is offered only while signed in, while newDocument: and noSuchCommand: are
    // never offered.
    const QList<Row> rows{
        {"toggleSession:", true, true},
        {"newDocument:", false, false},
        {"fakeSelector:", false, true},
        {"showMainWindow:", false, true},
        {"showAbout:", true, true},
        {"terminate:", true, true},
        {"noSuchCommand:", false, false},
        // Hiding needs a tray to bring the windows back, which offscreen has not.
        {"hide:", false, false},
    };
    // The first check runs signed out: launched with a browser that never signs in.
    m_browserSignsIn = false;
    launch();
    const auto check = [&](bool signedIn) {
        for (const Row& row : rows) {
            SCOPED_TRACE(row.command);
            QAction item;
            UserInterfaceItem::setCommand(&item, QString::fromLatin1(row.command));
            EXPECT_EQ(ResponderChain::validate(UserInterfaceItem::command(&item), &item, m_delegate.get()),
                      signedIn ? row.enabledSignedIn : row.enabledSignedOut);
            // Besides being enabled, toggleSession:'s title follows the session: Start signed out,
            // Logout signed in.
            if (QLatin1String(row.command) == QLatin1String("toggleSession:")) {
                EXPECT_EQ(UserInterfaceItem::title(&item),
                          StringTable::text(signedIn ? QStringLiteral("Logout") : QStringLiteral("Start")));
            }
        }
    };
    check(false);
    // Ended and launched again signed in, so the second check runs against a live session.
    endDelegate();
    m_browserSignsIn = true;
    launchSignedIn();
    if (HasFatalFailure())
        return;
    // Showing the main window is offered while it is hidden, and is not while it is shown.
    window()->window()->hide();
    check(true);
    window()->window()->show();
    QAction show;
    UserInterfaceItem::setCommand(&show, QStringLiteral("showMainWindow:"));
    EXPECT_FALSE(ResponderChain::validate(UserInterfaceItem::command(&show), &show, m_delegate.get()));
    // Validation also hides the item, not only disables it; a QAction starts out visible.
    EXPECT_FALSE(show.isVisible());

    // Signing out is refused while the first synchronisation runs.
    QAction toggle;
    UserInterfaceItem::setCommand(&toggle, QStringLiteral("toggleSession:"));
    // The state is set directly to stand for the first synchronisation and set back to kRunning
    // afterwards, so the rest of the run sees a normal session.
    currentSession()->setState(TQSession::kFirstSyncRunning);
    EXPECT_FALSE(ResponderChain::validate(UserInterfaceItem::command(&toggle), &toggle, m_delegate.get()));
    currentSession()->setState(TQSession::kRunning);
}

TEST_F(CordelAppDelegateTest, UploadSentByALaterStartUploadsEveryFile)
{
    launchSignedIn();
    if (HasFatalFailure())
        return;
    // Listening makes this process the running instance; commands arriving on the channel go to
    // handleCommand.
    InstanceChannel channel;
    ASSERT_TRUE(channel.listen());
    QObject::connect(&channel, &InstanceChannel::commandReceived, m_delegate.get(),
                     &CordelAppDelegate::handleCommand);
    QStringList files;
    // Written into home(), the directory passed below, so the relative names in the command
    // resolve to these files.
    for (const QString& name : {QStringLiteral("a.pdf"), QStringLiteral("b.txt")}) {
        QFile file(QDir(home().path()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("content of " + name.toUtf8());
        files.append(file.fileName());
    }
    dmhUploadFiles::requests().clear();
    QString error;
    // The program name comes first, then the verb and the relative file names; on failure no value
    // is returned and error says why.
    const auto command = LaunchCommand::fromArguments({QStringLiteral("tavrel"), QStringLiteral("upload"),
                                                       QStringLiteral("a.pdf"), QStringLiteral("b.txt")},
                                                      home().path(), &error);
    ASSERT_TRUE(command.has_value()) << error.toStdString();
    // The send runs on another thread so this one stays free to run the channel's events inside
    // waitUntil.
    auto sent = std::async(std::launch::async,
                           [command] { return InstanceChannel::sendToRunningInstance(*command); });
    ASSERT_TRUE(
        waitUntil([&] { return sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_TRUE(sent.get());

    // Where the program has its own upload action, both files reach the service.
    if (ClassRegistry::instance().hasClass(QStringLiteral("TQdmhUploadFilesOperation"))) {
        EXPECT_TRUE(waitUntil(
            [&] {
                return m_account.requests(QStringLiteral("POST"), QStringLiteral("/feeds/upload")).size() >=
                       2;
            },
            20000));
        return;
    }
    ASSERT_TRUE(waitUntil([] { return dmhUploadFiles::requests().size() == 1; }));
    // One request holding both files in command order, as absolute file URLs.
    EXPECT_EQ(dmhUploadFiles::requests().first(),
              (QList<QUrl>{QUrl::fromLocalFile(files[0]), QUrl::fromLocalFile(files[1])}));
}

TEST_F(CordelAppDelegateTest, FilesWithNobodySignedInAreNotUploaded)
{
    m_browserSignsIn = false;
    launch();
    dmhUploadFiles::requests().clear();
    m_delegate->handleCommand(
        LaunchCommand(LaunchCommand::Verb::Upload, {QDir(home().path()).filePath(QStringLiteral("a.pdf"))}));
    m_delegate->openFiles({QDir(home().path()).filePath(QStringLiteral("x.tavrel"))});
    QCoreApplication::processEvents();
    EXPECT_TRUE(dmhUploadFiles::requests().isEmpty());
}

// Files handed over while the program is still signing in wait for the session instead of being
// dropped: their senders were already told they were taken.
TEST_F(CordelAppDelegateTest, FilesHandedOverBeforeTheSessionIsUpWaitForIt)
{
    // A real file, so the held upload has something to send once the session runs.
    QFile file(QDir(home().path()).filePath(QStringLiteral("early.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("handed over early");
    file.close();
    dmhUploadFiles::requests().clear();
    launch();
    // Right after launch the sign-in is still under way, so there is no session yet.
    ASSERT_EQ(currentSession(), nullptr);
    m_delegate->handleCommand(LaunchCommand(LaunchCommand::Verb::Upload, {file.fileName()}));
    EXPECT_TRUE(dmhUploadFiles::requests().isEmpty());
    // The held upload may only go once the session reaches kRunning.
    ASSERT_TRUE(waitUntil(
        [this] { return currentSession() && currentSession()->state() == TQSession::kRunning; }, 20000));
    if (ClassRegistry::instance().hasClass(QStringLiteral("TQdmhUploadFilesOperation"))) {
        EXPECT_TRUE(waitUntil(
            [&] {
                return !m_account.requests(QStringLiteral("POST"), QStringLiteral("/feeds/upload")).isEmpty();
            },
            20000));
        return;
    }
    ASSERT_TRUE(waitUntil([] { return dmhUploadFiles::requests().size() == 1; }));
    EXPECT_EQ(dmhUploadFiles::requests().first(), QList<QUrl>{QUrl::fromLocalFile(file.fileName())});
}

// What the user must know of the files below the program reaches the banner: a failed save of a
// background synchronisation with its cause, a damaged store set aside, a store or a settings file that
// cannot be read.
TEST_F(CordelAppDelegateTest, ProblemsWithTheFilesReachTheBanner)
{
    launchSignedIn();
    if (HasFatalFailure())
        return;
    const Error failed = VUvodozuManager::unexpectedErrorWithReason(
        QStringLiteral("The changes could not be saved: disk is full"));
    // Posted from a worker thread and joined; the banner must still show the cause, so waitUntil
    // gives the main thread time to receive it.
    std::thread([&failed] {
        NotificationCenter::defaultCenter().post(
            FastCoreDataUpdateOperation::kSaveFailedNotification, QVariant(),
            {{FastCoreDataUpdateOperation::kErrorKey, QVariant::fromValue(failed)}});
    }).join();
    EXPECT_TRUE(waitUntil([this] {
        return window()->banner()->text().contains(QStringLiteral("disk is full"));
    })) << window()->banner()->text().toStdString();
    // The store's path is taken before the delegate ends, while the session still exists.
    const QString store = currentSession()->mocManager()->persistentStoreCoordinator()->storePath();
    endDelegate();
    TQMainStatusItemController::resetForTesting();

    // Keeps the text before the %1 placeholder, HTML-escaped, so the match does not depend on the
    // argument. If there is no %1, indexOf gives -1 and left(-1) keeps the whole text.
    const auto textBefore = [](const QString& key) {
        const QString text = StringTable::text(key);
        return text.left(text.indexOf(QStringLiteral("%1"))).toHtmlEscaped();
    };
    const struct
    {
        const char* name;
        QString file;
        bool damage;
        QString told;
    } rows[] = {
        {"damaged store", store, true, textBefore(QStringLiteral("StoreMovedAside"))},
        {"unreadable store", store, false, textBefore(QStringLiteral("StoreUnreadable"))},
        {"unreadable settings", Paths::settingsFile(), false,
         textBefore(QStringLiteral("SettingsUnreadable"))},
    };
    // The damaged row overwrites the store with 8192 copies of one byte, so the file exists but
    // holds no store. The other rows wrap an existing file in Unreadable, held until the end of
    // the iteration so it lasts through the launch.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<Unreadable> unreadable;
        if (row.damage) {
            QFile file(row.file);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(QByteArray(8192, '\x5a'));
        } else {
            ASSERT_TRUE(QFile::exists(row.file));
            unreadable = std::make_unique<Unreadable>(row.file);
        }
        launch();
        EXPECT_TRUE(
            waitUntil([&] { return window() && window()->banner()->text().contains(row.told); }, 20000))
            << (window() ? window()->banner()->text().toStdString() : std::string("no window"));
        // Each row ends the program and resets the tray so the next row launches fresh.
        endDelegate();
        TQMainStatusItemController::resetForTesting();
    }
}

// A settings folder that cannot be written loses every change at the end of the run: the banner says
// so once, with the folder, however many changes fail and on whichever thread.
TEST_F(CordelAppDelegateTest, ASettingsFolderThatCannotBeWrittenIsToldOnceWithItsPath)
{
    launchSignedIn();
    if (HasFatalFailure())
        return;
    const QString folder = QFileInfo(Paths::settingsFile()).path();
    const QString told = StringTable::text(QStringLiteral("SettingsUnwritable"));
    // Only the text before %1, escaped, is matched; the folder is checked apart below.
    const QString start = told.left(told.indexOf(QStringLiteral("%1"))).toHtmlEscaped();
    // The owner keeps read and execute but loses write on the settings folder for the rest of the
    // test.
    Unreadable unwritable(folder, QFile::ReadOwner | QFile::ExeOwner);
    // A change from a worker thread must also reach the banner.
    std::thread([] { Settings::setValue(QStringLiteral("ChangedOnAWorker"), 1); }).join();
    ASSERT_TRUE(waitUntil([&] { return window()->banner()->text().contains(start); }))
        << window()->banner()->text().toStdString();
    EXPECT_TRUE(window()->banner()->text().contains(QDir::toNativeSeparators(folder).toHtmlEscaped()));
    // The main thread's change is still readable during this run even though it cannot be written.
    Settings::setValue(QStringLiteral("ChangedOnTheMainThread"), 2);
    EXPECT_EQ(Settings::value(QStringLiteral("ChangedOnTheMainThread")).toInt(), 2);
    QCoreApplication::processEvents();
    // Two failed changes on two threads, yet the message appears exactly once.
    EXPECT_EQ(window()->banner()->text().count(start), 1) << window()->banner()->text().toStdString();
}

} // namespace
} // namespace test
} // namespace tavrel

#include "CordelAppDelegateTest.moc"

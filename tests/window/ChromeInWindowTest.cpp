/*
 * Checks three parts of the chrome inside a main window built by WindowTest: the
 * first-synchronisation screen, the status bar fed by the progress manager, and the hidden
 * create-group command. Each test registers the chrome's classes after the base setup and
 * unregisters them after the base teardown. It builds the window with makeWindow for a given
 * session state. Effects that arrive later, such as thread reports, progress updates and
 * navigation, are polled with waitUntil rather than read at once.
 */
#include "WindowTestSupport.h"
#include "chrome/ChromeClasses.h"
#include "chrome/TQInitializeViewController.h"
#include "chrome/TQNewGroupController.h"
#include "chrome/TQStatusBarController.h"
#include "chrome/TQStatusWrapper.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/UserInterfaceItem.h"
#include "progress/TQProgressManager.h"
#include "progress/TQProgressSession.h"
#include "session/TQSession.h"
#include "support/WaitUntil.h"
#include "window/TQMainWindowCommands.h"
#include "window/TQNavigationController.h"
#include "window/TQSidebarController.h"
#include "window/ViewClasses.h"

#include <QAction>
#include <QMenu>
#include <QUrl>
#include <gtest/gtest.h>
#include <thread>

namespace tavrel {
namespace {

// The main window with the chrome's classes registered, as the program runs it.
class ChromeInWindowTest : public test::WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // Registered after the base setup, so the window each test builds later with makeWindow
        // can find the chrome's classes.
        ChromeClasses::registerClasses();
    }
    void TearDown() override
    {
        WindowTest::TearDown();
        // Unregistered only after the base teardown, so the classes stay registered while that
        // teardown runs.
        ChromeClasses::unregisterClasses();
    }
    TQInitializeViewController* firstSyncScreen() const
    {
        // This is null whenever another controller is on top of the navigation stack, which the
        // tests check against.
        return qobject_cast<TQInitializeViewController*>(
            m_controller->navigationController()->topController());
    }
};

TEST_F(ChromeInWindowTest, FirstSynchronisationScreenFollowsTheSessionAndItsProgressCodes)
{
    makeWindow(TQSession::kFirstSyncRunning);
    TQInitializeViewController* screen = firstSyncScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->presentedView(), screen->syncingView());

    // The synchronisation reports through the session, from its worker thread.
    struct Row
    {
        int code;
        float processed;
        quint64 total;
        float percentage;
        const char* message;
        double progress;
    };
    // Each row is one report (code, processed, total, percentage) and what the screen should then
    // show. The fetching codes are expected to show progress 0 even though their percentage is
    // nonzero. For the processing codes the progress matches processed/total: 5/40 is 12.5 and
    // 30/60 is 50.
    const Row rows[] = {
        {666, 0, 0, 2, "Fetching your contacts", 0},
        {777, 0, 0, 7, "Fetching your documents", 0},
        {888, 5, 40, 12.5f, "Processing your contacts", 12.5},
        {999, 30, 60, 50, "Processing your documents", 50},
    };
    for (const Row& row : rows) {
        // The report is made from a separate thread, as the synchronisation makes it. Joining
        // first ensures the report has been made before the screen is polled.
        std::thread worker(
            [&] { m_account.session->progressStatus(row.code, row.processed, row.total, row.percentage); });
        worker.join();
        // Polled, because the message reaches the screen only after the report made on the worker
        // thread is delivered here.
        ASSERT_TRUE(test::waitUntil([&] { return screen->syncMessage() == QString::fromUtf8(row.message); }))
            << row.code;
        EXPECT_DOUBLE_EQ(screen->syncProgress(), row.progress) << row.code;
    }

    const struct
    {
        int state;
        QWidget* presented;
    } states[] = {
        {TQSession::kFirstSyncFailed, screen->errorView()},
        {TQSession::kFirstSyncRunning, screen->syncingView()},
        {TQSession::kConnectionLost, screen->offlineView()},
    };
    // Failure, retry and loss of connection must each keep this same screen on top and only change
    // which of its views is presented.
    for (const auto& step : states) {
        m_account.session->setState(step.state);
        EXPECT_EQ(firstSyncScreen(), screen) << step.state;
        EXPECT_EQ(screen->presentedView(), step.presented) << step.state;
    }
    // Only the running state takes the window past the screen, to the all-items controller, and it
    // does so asynchronously.
    m_account.session->setState(TQSession::kRunning);
    ASSERT_TRUE(test::waitUntil([&] {
        return m_controller->navigationController()->topController() == m_controller->allItemsController();
    }));
}

TEST_F(ChromeInWindowTest, StatusBarFollowsTheProgressModelUnderTheContent)
{
    makeWindow(TQSession::kRunning);
    TQStatusBarController* bar = TQStatusBarController::sharedStatusBarController();
    TQProgressManager* progress = TQProgressManager::progressManager();
    // The actionID ties together the start, progress and finish calls below; the same map goes
    // with each of them, so they all address one progress session.
    const QVariantMap arguments{
        {QStringLiteral("actionID"), QStringLiteral("id__1")},
        {QStringLiteral("fileURLs"), QVariantList{QUrl::fromLocalFile("/tmp/a.txt")}}};
    progress->actionWillStart(QStringLiteral("UploadFiles"), arguments);
    ASSERT_TRUE(test::waitUntil([&] { return progress->topSession() != nullptr; }));
    // The bar's status is identified by the window controller's identifier for the manager's top
    // session.
    const QString identifier = TQMainWindowController::progressIdentifier(progress->topSession());
    ASSERT_TRUE(test::waitUntil([&] { return bar->currentStatus() != nullptr; }));
    EXPECT_EQ(bar->currentStatus()->identifier(), identifier);

    // It slides in over the bottom of the content area, beside it in the right column.
    ASSERT_TRUE(test::waitUntil([&] { return !bar->view()->isHidden(); }));
    EXPECT_EQ(bar->referringView(), m_controller->rightHost());
    // The bar shares the right host's parent instead of sitting inside the host.
    EXPECT_EQ(bar->view()->parentWidget(), m_controller->rightHost()->parentWidget());

    // 3 of 8 is 37.5 %, and the bar is expected to show 37.0, so the percentage appears cut down
    // to a whole number.
    progress->actionDidProgress(QStringLiteral("UploadFiles"), arguments, 3, 8);
    ASSERT_TRUE(test::waitUntil([&] {
        const TQStatusWrapperPtr shown = bar->currentStatus();
        return shown && shown->progress() == 37.0;
    }));
    EXPECT_EQ(bar->currentStatus()->status(), QStringLiteral("Uploading a.txt"));

    // Finishing the action removes the status first and then hides the bar; each is polled on its
    // own.
    progress->actionDidFinish(QStringLiteral("UploadFiles"), arguments);
    ASSERT_TRUE(test::waitUntil([&] { return bar->currentStatus() == nullptr; }));
    ASSERT_TRUE(test::waitUntil([&] { return bar->view()->isHidden(); }));
}

TEST_F(ChromeInWindowTest, CreateGroupCommandIsHidden)
{
    // Checked as a static setting before any window is built.
    ASSERT_FALSE(TQNewGroupController::isCreateGroupAvailable());
    makeWindow(TQSession::kRunning);
    // No item of the New menu carries the new-group command.
    for (const QAction* action : m_controller->newItemMenu()->actions())
        EXPECT_NE(UserInterfaceItem::command(action), QStringLiteral("newGroup:"));

    // Nor does the contacts list's context enable it through a shortcut or another menu.
    m_controller->sidebarController()->activateMode(SidebarMode::Contacts);
    ASSERT_TRUE(test::waitUntil([&] {
        return m_controller->navigationController()->topController() == m_controller->contactsController();
    }));
    // A freestanding action with the command stands for any shortcut or menu item; the window's
    // commands must refuse it while contacts are shown.
    QAction item;
    UserInterfaceItem::setCommand(&item, QStringLiteral("newGroup:"));
    EXPECT_FALSE(
        ResponderChain::validate(UserInterfaceItem::command(&item), &item, m_controller->commands()));
    // The view class for new groups stays registered, although the command is hidden.
    EXPECT_TRUE(ViewClasses::hasClass(TQMainWindowController::kNewGroupClass));
}

} // namespace
} // namespace tavrel

/*
 * Tests that a main window controller takes its mode views, its first-synchronisation screen and
 * its status bar from the IViewFactory it is handed. SmallFactory records every mode it is asked
 * for and every controller it makes, and answers only for Trash and the first-synchronisation
 * screen. The tests drive the sidebar, the notification center and the session state, then check
 * what the navigation controller shows. makeWindow, m_controller and m_account come from the
 * test::WindowTest fixture. The weak pointers kept for each made controller let a test see whether
 * the window deleted it.
 */
#include "WindowTestSupport.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/ui/StringTable.h"
#include "session/ConnectionStatus.h"
#include "session/TQSession.h"
#include "window/IFirstSynchronisationView.h"
#include "window/IViewFactory.h"
#include "window/TQMainWindowController.h"
#include "window/TQNavigationController.h"
#include "window/TQSidebarController.h"
#include "window/TQStandInViewController.h"
#include "window/TQViewController.h"

#include <QPointer>
#include <gtest/gtest.h>

namespace tavrel {
namespace {

// A first-synchronisation screen that writes down what it was told to present.
class RecordingFirstSynchronisation : public TQViewController, public IFirstSynchronisationView
{
public:
    // Kept in call order, so a test can compare the whole sequence of states the screen was given.
    QStringList presented;
    void presentSyncing() override { presented << QStringLiteral("syncing"); }
    void presentError() override { presented << QStringLiteral("error"); }
    void presentOffline() override { presented << QStringLiteral("offline"); }
};

// The views of a program that has only a trash list, a first-synchronisation screen and a status bar.
class SmallFactory : public IViewFactory
{
public:
    test::RecordingStatusBar bar;
    // QPointer turns null once the controller is deleted, which is how the first test checks that
    // the window owned it.
    QList<QPointer<TQViewController>> made;
    // Every request is recorded, refused ones too, so a test can count how often one mode was
    // asked for.
    QList<SidebarMode> asked;

    TQViewController* makeModeController(SidebarMode mode, const ManagedObjectPtr&) override
    {
        asked << mode;
        // Any mode other than Trash gets null; the window is expected to show a
        // TQStandInViewController in its place.
        if (mode != SidebarMode::Trash)
            return nullptr;
        made << new TQViewController;
        // The QPointer just appended converts to the raw pointer the window receives.
        return made.constLast();
    }
    TQViewController* makeInitializeController() override
    {
        auto* screen = new RecordingFirstSynchronisation;
        made << screen;
        return screen;
    }
    bool isFileView(const QObject*) const override { return false; }
    IStatusBar* statusBar() override { return &bar; }
    INotificationControllerDelegate* bannerDelegate() override { return nullptr; }
    bool isNewGroupAvailable() const override { return false; }
    INewGroupSheet* makeNewGroupSheet() override { return nullptr; }
    bool showNewContactEditor(QWidget*) override { return false; }
    bool hasTour() const override { return false; }
    bool showTour(QWidget*) override { return false; }
    TQFloatingContentController* makeShareWith(const QStringList&) override { return nullptr; }
};

using ViewFactoryTest = test::WindowTest;

TEST_F(ViewFactoryTest, TheWindowShowsTheViewsOfTheFactoryItIsHandedAndStandInsForTheRest)
{
    auto views = std::make_shared<SmallFactory>();
    // The window starts with the session in the running state.
    TQMainWindowController* controller = makeWindow(TQSession::kRunning, views);
    EXPECT_EQ(controller->views(), views.get());

    controller->sidebarController()->activateMode(SidebarMode::Trash);
    // Activating Trash asks the factory once, and the view it made becomes the navigation
    // controller's top.
    ASSERT_EQ(views->made.size(), 1);
    EXPECT_EQ(controller->navigationController()->topController(), views->made.constFirst());
    // Made once, kept for the window's life.
    controller->sidebarController()->activateMode(SidebarMode::AllItems);
    controller->sidebarController()->activateMode(SidebarMode::Trash);
    // Leaving Trash and coming back does not ask again, so the count stays at one.
    EXPECT_EQ(views->made.size(), 1);
    EXPECT_EQ(controller->trashController(), views->made.constFirst());
    // A mode the factory has nothing for shows a stand-in.
    EXPECT_TRUE(qobject_cast<TQStandInViewController*>(controller->allItemsController()));
    // A count of one shows that a null answer is not retried either.
    EXPECT_EQ(views->asked.count(SidebarMode::AllItems), 1);

    // The window's status bar is the factory's.
    NotificationCenter::defaultCenter().post(ConnectionStatus::kCordelConnectionStatusChanged,
                                             QVariant(qint64(1)));
    // The expected string follows the form RecordingStatusBar writes its calls in, with the text
    // taken from the string table.
    EXPECT_EQ(views->bar.calls.constLast(),
              QStringLiteral("status %1 connectionStatus")
                  .arg(StringTable::text(QStringLiteral("ServiceUnreachable"))));
    // Resetting the fixture's controller destroys the window, and with it what it was given.
    m_controller.reset();
    // The window owned what it made.
    EXPECT_TRUE(views->made.constFirst().isNull());
}

TEST_F(ViewFactoryTest, TheFirstSynchronisationScreenOfTheFactoryIsToldEachStateOfTheSession)
{
    auto views = std::make_shared<SmallFactory>();
    // Starting with the connection lost, the window shows the factory's first-synchronisation
    // screen, which is told "offline" first.
    TQMainWindowController* controller = makeWindow(TQSession::kConnectionLost, views);
    // dynamic_cast is used because the screen derives from two bases; it yields null when the top
    // controller is not the factory's screen.
    auto* screen =
        dynamic_cast<RecordingFirstSynchronisation*>(controller->navigationController()->topController());
    ASSERT_NE(screen, nullptr);
    // Each state change adds one entry, giving offline, then syncing, then error.
    m_account.session->setState(TQSession::kFirstSyncRunning);
    m_account.session->setState(TQSession::kFirstSyncFailed);
    EXPECT_EQ(screen->presented,
              (QStringList{QStringLiteral("offline"), QStringLiteral("syncing"), QStringLiteral("error")}));
    // Once the store is filled the documents replace it (here the factory's stand-in).
    m_account.session->setState(TQSession::kRunning);
    EXPECT_EQ(controller->navigationController()->topController(), controller->allItemsController());
}

} // namespace
} // namespace tavrel

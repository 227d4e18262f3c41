/*
 * Tests how the main window controller and its window behave: following the session's state until
 * documents show, sliding between sidebar modes, going back by key, sending key commands through
 * the responder chain, sizing the title strip, placing the window from its kept frame, judging
 * swipes, and reporting progress and connection loss in the status bar. Most tests build the
 * window through the WindowTest fixture's makeWindow, which takes a session state, and drop it
 * with m_controller.reset(). Classes registered with ViewClasses are global, so each test
 * registers before makeWindow, letting the window build them, and unregisters before it ends so
 * later tests get the usual classes.
 */
#include "WindowTestSupport.h"
#include "model/File.h"
#include "model/Mail.h"
#include "model/TQMOCMaster.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/runtime/Timing.h"
#include "platform/system/Settings.h"
#include "platform/ui/Animations.h"
#include "platform/ui/CellButton.h"
#include "platform/ui/CommandRight.h"
#include "platform/ui/CommandTable.h"
#include "platform/ui/DragBus.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/UserInterfaceItem.h"
#include "progress/TQProgressManager.h"
#include "session/ApplicationServices.h"
#include "session/ConnectionStatus.h"
#include "support/WaitUntil.h"
#include "support/ui/WidgetTesting.h"
#include "window/StandardKeys.h"
#include "window/TQMainWindow.h"
#include "window/TQMainWindowController.h"
#include "window/TQNavigationController.h"
#include "window/TQSidebar.h"
#include "window/TQSidebarController.h"
#include "window/TQStandInViewController.h"
#include "window/TQTitlebarView.h"
#include "window/ViewClasses.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDropEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace tavrel {
namespace {

using test::WindowTest;

QString headlineOfTop(TQMainWindowController* controller)
{
    auto* standIn =
        qobject_cast<TQStandInViewController*>(controller->navigationController()->topController());
    return standIn ? standIn->headline() : QString();
}

TEST_F(WindowTest, FollowsTheSessionUntilItRuns)
{
    struct Step
    {
        int state;
        const char* headlineKey; // of the first-synchronisation screen; null: the documents are shown
    };
    // State 2 comes back after 3, so the screen must follow a state backwards as well as onwards;
    // state 5 ends the following, so it must stay the last row for the check after the loop to
    // hold.
    const Step steps[] = {
        {2, "WindowFirstSync"}, {3, "WindowFirstSyncFailed"},
        {2, "WindowFirstSync"}, {4, "WindowFirstSyncOffline"},
        {5, nullptr},
    };
    // Built in state 2, the window starts with the first-synchronisation screen and so must be
    // following the session.
    TQMainWindowController* controller = makeWindow(2);
    EXPECT_TRUE(controller->isObservingSessionState());
    for (const Step& step : steps) {
        SCOPED_TRACE(step.state);
        m_account.session->setState(step.state);
        if (step.headlineKey) {
            EXPECT_EQ(headlineOfTop(controller), StringTable::text(QString::fromLatin1(step.headlineKey)));
        } else {
            EXPECT_EQ(controller->navigationController()->topController(), controller->allItemsController());
            // Once the documents are shown the window stops observing, which is why the state set
            // after the loop changes nothing.
            EXPECT_FALSE(controller->isObservingSessionState());
        }
    }
    // No longer followed: a later state changes nothing shown.
    m_account.session->setState(3);
    EXPECT_EQ(controller->navigationController()->topController(), controller->allItemsController());
}

TEST_F(WindowTest, FirstContentByTheStateAtBuildTime)
{
    struct Row
    {
        int state;
        bool documents;
        const char* headlineKey;
    };
    const Row rows[] = {
        {1, true, nullptr},
        {5, true, nullptr},
        {2, false, "WindowFirstSync"},
        {3, false, "WindowFirstSyncFailed"},
        {4, false, "WindowFirstSyncOffline"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.state);
        TQMainWindowController* controller = makeWindow(row.state);
        EXPECT_EQ(controller->isObservingSessionState(), !row.documents);
        if (row.documents) {
            EXPECT_EQ(controller->navigationController()->topController(), controller->allItemsController());
        } else {
            EXPECT_EQ(headlineOfTop(controller), StringTable::text(QString::fromLatin1(row.headlineKey)));
        }
        // Drops the window so that the next row's makeWindow builds a new one from its own state.
        m_controller.reset();
    }
}

TEST_F(WindowTest, StatesOfOtherSessionsAreIgnored)
{
    TQMainWindowController* controller = makeWindow(2);
    // With no current session, the account's session is not the current one, so even state 5 must
    // leave the first-synchronisation screen in place.
    TQSessionManager::sharedManager()->setCurrentSession(nullptr);
    m_account.session->setState(5);
    EXPECT_NE(controller->navigationController()->topController(), controller->allItemsController());
}

// A content controller that counts its second clicks.
class CountingController : public TQViewController
{
    Q_OBJECT
public:
    // Shared by every instance and never reset by the class itself; the test zeroes it just before
    // the click it counts.
    static inline int reactivations = 0;
    void reactivate() override { ++reactivations; }
};

TEST_F(WindowTest, ModesSlideByDirectionAndASecondClickReactivates)
{
    // Registered before the window is built so the Trash mode is made as a CountingController.
    ViewClasses::registerClass<CountingController>(TQMainWindowController::kTrashClass);
    TQMainWindowController* controller = makeWindow(5);
    TQNavigationController* stack = controller->navigationController();
    stack->view()->resize(600, 400);
    // Slides take their full time here, so the incoming view can be caught at its starting place
    // right after activation, before the slide ends.
    Animations::FactorOverride slow(1.0);
    struct Row
    {
        int mode;
        int startSign; // where the incoming view starts: -1 above, +1 below
    };
    // Each sign follows the move from the mode before: a higher-numbered mode comes in from below,
    // a lower one from above. Starting from All Items, 5 gives +1, then 5 to 2 gives -1, 2 to 5
    // gives +1, 5 to 3 -1, 3 to 4 +1 and 4 to 1 -1.
    const Row rows[] = {{5, 1}, {2, -1}, {5, 1}, {3, -1}, {4, 1}, {1, -1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        controller->sidebarController()->activateMode(SidebarMode(row.mode));
        TQViewController* incoming = controller->controllerForMode(SidebarMode(row.mode));
        EXPECT_EQ(stack->currentController(), incoming);
        // Checked before waiting, while the view still stands at its start; after the slide it
        // sits at the origin.
        EXPECT_EQ(incoming->view()->y() > 0 ? 1 : -1, row.startSign);
        ASSERT_TRUE(test::waitUntil([&] { return !stack->isSliding(); }, 5000));
        EXPECT_EQ(incoming->view()->pos(), QPoint(0, 0));
    }
    controller->sidebarController()->activateMode(SidebarMode::Trash);
    ASSERT_TRUE(test::waitUntil([&] { return !stack->isSliding(); }, 5000));
    CountingController::reactivations = 0;
    // Trash is already shown, so this is a second click: it must call reactivate exactly once and
    // start no slide.
    controller->sidebarController()->activateMode(SidebarMode::Trash);
    EXPECT_EQ(CountingController::reactivations, 1);
    EXPECT_FALSE(stack->isSliding());
    ViewClasses::unregisterClass(TQMainWindowController::kTrashClass);
}

TEST_F(WindowTest, ContactsReplaceThePersonalProfile)
{
    TQMainWindowController* controller = makeWindow(5);
    TQSidebarController* sidebar = controller->sidebarController();
    // Before the user's own record exists the profile cannot be made and nothing changes.
    sidebar->activateMode(SidebarMode::PersonalProfile);
    EXPECT_EQ(controller->navigationController()->topController(), controller->allItemsController());

    // Makes the user's own record, without which the profile controller cannot be built.
    Mail::mailEntityWithAddress(m_account.address(), true, m_account.master());
    sidebar->activateMode(SidebarMode::PersonalProfile);
    TQViewController* profile = controller->existingControllerForMode(SidebarMode::PersonalProfile);
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(controller->navigationController()->topController(), profile);
    EXPECT_EQ(sidebar->mode(), SidebarMode::PersonalProfile);
    // The contacts button shows on with the profile, so clicking it is a second click.
    EXPECT_EQ(sidebar->sidebar()->activeButton(), sidebar->sidebar()->buttons().at(2));
    static_cast<CellButton*>(sidebar->sidebar()->buttons().at(2))->performClick();
    EXPECT_EQ(sidebar->mode(), SidebarMode::Contacts);
    EXPECT_EQ(controller->navigationController()->topController(), controller->contactsController());
    // The title strip names the view shown.
    EXPECT_EQ(controller->mainWindow()->titlebarView()->title(), controller->contactsController()->title());
    EXPECT_FALSE(controller->mainWindow()->titlebarView()->title().isEmpty());
}

TEST_F(WindowTest, EscapeAndLeftGoBackOutsideTextFields)
{
    TQMainWindowController* controller = makeWindow(5);
    TQMainWindow* window = controller->mainWindow();
    ASSERT_TRUE(test::showAndExpose(window));
    TQNavigationController* stack = controller->navigationController();
    auto* detail = new TQStandInViewController(QStringLiteral("TrashBack"),
                                               TQStandInViewController::Kind::Content, 0, controller);
    auto* field = new QLineEdit(detail->view());
    struct Row
    {
        Qt::Key key;
        bool inField;
        int levelAfter;
    };
    // Escape in a text field is kept by the field and leaves the pushed page; Escape or Left on
    // the window pops back to the root.
    const Row rows[] = {
        {Qt::Key_Escape, true, 1},
        {Qt::Key_Escape, false, 0},
        {Qt::Key_Left, false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        // Each row starts again from the root with the detail pushed, so every row begins at level
        // 1.
        stack->popToRootController();
        stack->pushController(detail);
        ASSERT_EQ(stack->level(), 1);
        QWidget* target = row.inField ? static_cast<QWidget*>(field) : window;
        target->setFocus();
        QTest::keyClick(target, row.key);
        EXPECT_EQ(stack->level(), row.levelAfter);
    }
}

// Answers the window's synchronisation command.
class SyncResponder : public QObject, public CommandResponder
{
    Q_OBJECT
public:
    int updates = 0;
    void fastUpdate(QObject*) { ++updates; }
    const CommandTable& commandTable() const override
    {
        // Built once on first use and shared by every instance; maps only the fast-update command
        // to the counting method.
        static const CommandTable table =
            CommandTableOf<SyncResponder>().on(Commands::fastUpdate, &SyncResponder::fastUpdate);
        return table;
    }
};

TEST_F(WindowTest, CtrlRSynchronisesEvenWhileEditing)
{
    TQMainWindowController* controller = makeWindow(5);
    TQMainWindow* window = controller->mainWindow();
    ASSERT_TRUE(test::showAndExpose(window));
    SyncResponder responder;
    auto* field = new QLineEdit(controller->allItemsController()->view());
    // The responder stands first in the chain, before the window's controller would synchronise.
    ResponderChain::insertResponder(field, &responder);
    field->show();
    field->setFocus();
    QTest::keyClick(field, Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(responder.updates, 1);
    // The field stays empty, so the key press became the command and was not typed as an R.
    EXPECT_EQ(field->text(), QString());
}

TEST_F(WindowTest, TitleStripGeometryAndOfflineFrame)
{
    TQMainWindowController* controller = makeWindow(5);
    TQMainWindow* window = controller->mainWindow();
    ASSERT_TRUE(test::showAndExpose(window));
    window->resize(800, 500);
    // Waits for the layout: a 500-pixel-high window less the 36-pixel title strip leaves 464 for
    // the content.
    ASSERT_TRUE(test::waitUntil([&] { return window->contentView()->height() == 464; }));
    EXPECT_EQ(window->titlebarHeight(), TQMainWindowController::kTitlebarHeight);
    EXPECT_EQ(window->titlebarView()->geometry(), QRect(0, 0, 800, 36));
    EXPECT_EQ(window->contentView()->geometry(), QRect(0, 36, 800, 464));
    // Asking for 10, below the minimum, gives the minimum; the next line puts back 36 so the strip
    // has its usual height again.
    window->setTitlebarHeight(10); // below the minimum: the minimum
    EXPECT_EQ(window->titlebarHeight(), TQMainWindow::minimumTitlebarHeight());
    window->setTitlebarHeight(36);

    // Announcing the main window sets up the services whose connection status the next line
    // expects to exist; resetForTesting at the end clears them for later tests.
    ApplicationServices::instance()->mainApplicationWindowWillShow(nullptr);
    ConnectionStatus* status = ApplicationServices::instance()->connectionStatus();
    ASSERT_NE(status, nullptr);
    TQSidebar* sidebar = controller->sidebarController()->sidebar();
    status->setOnline(false);
    EXPECT_TRUE(sidebar->drawsOfflineFrame());
    status->setOnline(true);
    EXPECT_FALSE(sidebar->drawsOfflineFrame());
    ApplicationServices::instance()->resetForTesting();
}

TEST_F(WindowTest, TheWindowFitsTheScreenAndKeepsItsFrameBetweenRunsWithinTheScreen)
{
    // The assertion makes sure the screen is smaller than the default size, so the rows that bound
    // the size to the screen check a real shrinking.
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // The default size is larger than this screen, as it is at scale 2 on a laptop.
    ASSERT_TRUE(TQMainWindow::kDefaultSize.width() > available.width() ||
                TQMainWindow::kDefaultSize.height() > available.height());
    const auto keep = [](const QRect& frame) {
        Settings::setValue(TQMainWindow::kFrameKey,
                           QStringList{QString::number(frame.x()), QString::number(frame.y()),
                                       QString::number(frame.width()), QString::number(frame.height())});
    };
    const QRect onScreen(50, 60, 700, 500);
    const struct
    {
        const char* name;
        // Row sizes: a first run shows the default bounded to the screen; a frame on the screen
        // comes back whole; a frame from a larger, gone screen keeps its size bounded to this one;
        // a negative width falls back to the default.
        QRect kept;  // none kept when null
        QSize shown; // the size it shows at
    } rows[] = {
        {"first run", QRect(), TQMainWindow::kDefaultSize.boundedTo(available.size())},
        {"kept on the screen", onScreen, onScreen.size()},
        {"kept on a larger screen that went", QRect(3000, 2000, 1600, 1000),
         QSize(1600, 1000).boundedTo(available.size())},
        {"kept in a damaged setting", QRect(0, 0, -5, 10),
         TQMainWindow::kDefaultSize.boundedTo(available.size())},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.kept.isNull())
            Settings::remove(TQMainWindow::kFrameKey);
        else
            keep(row.kept);
        TQMainWindow window;
        // Without the window manager's frame, the geometry checked is the whole frame.
        window.setWindowFlag(Qt::FramelessWindowHint); // its geometry is then its frame here
        ASSERT_TRUE(test::showAndExpose(&window));
        EXPECT_TRUE(available.contains(window.geometry()));
        EXPECT_EQ(window.size(), row.shown);
        // Only the frame that already fits is expected to come back at its exact place; the other
        // rows are checked just to fit and size.
        if (row.kept == onScreen) {
            EXPECT_EQ(window.geometry(), onScreen);
        }
        // The minimum size must fit the screen too, or the window could not be bounded to it.
        EXPECT_TRUE(window.minimumSize().width() <= available.width() &&
                    window.minimumSize().height() <= available.height());
    }
    // Where the user leaves it is where the next run opens it.
    {
        // Starts with no kept frame; the test expects the geometry set here to be kept once the
        // window is hidden and leaves the block.
        Settings::remove(TQMainWindow::kFrameKey);
        TQMainWindow window;
        window.setWindowFlag(Qt::FramelessWindowHint);
        ASSERT_TRUE(test::showAndExpose(&window));
        window.setGeometry(30, 40, 660, 450);
        window.hide();
    }
    TQMainWindow next;
    next.setWindowFlag(Qt::FramelessWindowHint);
    ASSERT_TRUE(test::showAndExpose(&next));
    EXPECT_EQ(next.geometry(), QRect(30, 40, 660, 450));
}

// The kept place is that of the frame, the window manager's title bar included: the whole frame stays
// on the screen, at twice the scale on a wide screen and on a small screen after a larger one.
TEST(WindowPlacementTest, TheWholeFrameStaysOnTheAvailableScreen)
{
    // One pixel at the sides and bottom, 24 at the top. First row: the 962-wide frame of a 960
    // window cannot fit 960, so the window gets 960-2=958 and 540-25=515, placed at (1, 24) inside
    // its frame.
    const QMargins titled(1, 24, 1, 1);
    const struct
    {
        const char* name;
        QRect kept; // the frame's top left and the window's size
        QMargins margins;
        QRect available;
        QRect placed; // the window inside its frame
    } rows[] = {
        {"scale 2 on 1920x1080, first run", QRect(0, -50, 960, 640), titled, QRect(0, 0, 960, 540),
         QRect(1, 24, 958, 515)},
        {"1366x768 after a larger screen", QRect(200, 100, 1900, 1000), titled, QRect(0, 0, 1366, 740),
         QRect(1, 24, 1364, 715)},
        {"on the screen already", QRect(100, 80, 800, 500), titled, QRect(0, 0, 1366, 740),
         QRect(101, 104, 800, 500)},
        {"below a panel at the top", QRect(0, 0, 800, 500), titled, QRect(0, 30, 1366, 710),
         QRect(1, 54, 800, 500)},
        {"no frame known yet", QRect(0, -50, 960, 640), QMargins(), QRect(0, 0, 960, 540),
         QRect(0, 0, 960, 540)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QRect placed = TQMainWindow::placedGeometry(row.kept, row.margins, row.available);
        EXPECT_EQ(placed, row.placed);
        // Whatever the row, the window with its margins added must lie inside the available area.
        EXPECT_TRUE(row.available.contains(placed.marginsAdded(row.margins)));
    }
}

TEST(SwipeTest, EitherDirectionBeyondTheThresholdGoesBack)
{
    struct Row
    {
        QList<float> movements;
        bool natural;
        bool back;
    };
    // By these rows two movements adding to 0.25 in size do not go back while 0.35 does, whether
    // negative, positive or with natural scrolling; a single 0.5 and no movement at all do not.
    const Row rows[] = {
        {{0.125f, 0.125f}, false, false}, {{0.175f, 0.175f}, false, true}, {{-0.2f, -0.15f}, false, true},
        {{0.2f, 0.15f}, true, true},      {{0.5f}, false, false},          {{}, false, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(TQMainWindow::swipeGoesBack(row.movements, row.natural), row.back);
}

TEST_F(WindowTest, StatusBarFollowsTheProgressModel)
{
    auto* bar = new test::RecordingStatusBar;
    // The factory hands the window the same recording bar, so the test can read what the window
    // told it.
    ViewClasses::registerClass(
        TQMainWindowController::kStatusBarClass, [bar] { return static_cast<QObject*>(bar); }, true);
    makeWindow(5);
    TQProgressManager* progress = TQProgressManager::progressManager();
    // The arguments name the action and its one file; the message row expects the file's name,
    // a.txt, in the words shown.
    const QVariantMap arguments{
        {QStringLiteral("actionID"), QStringLiteral("id__1")},
        {QStringLiteral("fileURLs"), QVariantList{QUrl::fromLocalFile("/tmp/a.txt")}}};
    progress->actionWillStart(QStringLiteral("UploadFiles"), arguments);
    ASSERT_TRUE(test::waitUntil([&] { return progress->topSession() != nullptr; }));
    const QString identifier = TQMainWindowController::progressIdentifier(progress->topSession());
    EXPECT_TRUE(identifier.startsWith(QStringLiteral("UploadFiles_")));
    // 3 of 8 is 37.5 percent, which the bar receives as 37.
    progress->actionDidProgress(QStringLiteral("UploadFiles"), arguments, 3, 8);
    ASSERT_TRUE(
        test::waitUntil([&] { return bar->calls.contains(QStringLiteral("value 37 ") + identifier); }));
    progress->actionDidFinish(QStringLiteral("UploadFiles"), arguments);
    ASSERT_TRUE(test::waitUntil([&] { return bar->calls.constLast().startsWith(QStringLiteral("remove")); }));
    EXPECT_TRUE(bar->calls.contains(QStringLiteral("activity 1")));
    EXPECT_TRUE(bar->calls.contains(QStringLiteral("message Uploading a.txt ") + identifier));
    // The second call to the bar is expected to be its progress entry, tagged with the session's
    // identifier.
    EXPECT_TRUE(bar->calls.at(1).startsWith(QStringLiteral("progress ")) &&
                bar->calls.at(1).endsWith(identifier));
    // The window goes first, since it holds the bar the test deletes next.
    m_controller.reset();
    ViewClasses::unregisterClass(TQMainWindowController::kStatusBarClass);
    delete bar;
    // A total of zero gives 0 percent.
    EXPECT_EQ(TQMainWindowController::progressPercentage(5, 0), 0u);
}

// Answers every command that has a key, writing down which came; Rename and Delete only while the
// records allow it (`allowed`), as a list's validation says.
class KeyCommandResponder : public QObject, public CommandResponder, public CommandRightsSource
{
    Q_OBJECT
public:
    QStringList received;
    bool allowed = true;
    const CommandTable& commandTable() const override
    {
        // Built once: each key command just records its name, and Delete also gets a check that
        // answers the allowed flag, while Rename is refused through grantsRight below.
        static const CommandTable table = [] {
            CommandTableOf<KeyCommandResponder> built;
            for (QLatin1String command : {Commands::terminate, Commands::close, Commands::goFind,
                                          Commands::open, Commands::rename, Commands::deleteEntity})
                built.on(command,
                         [command](KeyCommandResponder& self, QObject*) { self.received << command; });
            built.also(Commands::deleteEntity,
                       [](KeyCommandResponder& self, QObject*) { return self.allowed; });
            return CommandTable(built);
        }();
        return table;
    }
    // Refuses every right while allowed is false, which is how Rename comes to be refused.
    bool grantsRight(const CommandRight&, QObject*) override { return allowed; }
    const QWidget* onlineView() override { return nullptr; }
};

TEST_F(WindowTest, ThePlatformsKeysSendTheirCommandsAndTheListsOnlyFromTheList)
{
    TQMainWindowController* controller = makeWindow(5);
    TQMainWindow* window = controller->mainWindow();
    ASSERT_TRUE(test::showAndExpose(window));
    QWidget* content = controller->allItemsController()->view();
    auto* list = new QTableView(content);
    auto* field = new QLineEdit(content);
    KeyCommandResponder responder;
    for (QWidget* widget : {static_cast<QWidget*>(list), static_cast<QWidget*>(field)}) {
        ResponderChain::insertResponder(widget, &responder);
        widget->show();
    }
    struct Row
    {
        const char* name;
        bool onList;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* command; // nothing: the focused widget keeps the key
    };
    // The field keeps Return, Delete and F2 for itself; Quit and Find still reach the responder
    // from the field.
    const Row rows[] = {
        {"quit", false, Qt::Key_Q, Qt::ControlModifier, "terminate:"},
        {"close", true, Qt::Key_W, Qt::ControlModifier, "close:"},
        {"find from the list", true, Qt::Key_F, Qt::ControlModifier, "goFind:"},
        {"find again from the field", false, Qt::Key_F, Qt::ControlModifier, "goFind:"},
        {"open", true, Qt::Key_Return, Qt::NoModifier, "open:"},
        {"open by the keypad", true, Qt::Key_Enter, Qt::KeypadModifier, "open:"},
        {"rename", true, Qt::Key_F2, Qt::NoModifier, "rename:"},
        {"delete", true, Qt::Key_Delete, Qt::NoModifier, "deleteEntity:"},
        {"return in the field", false, Qt::Key_Return, Qt::NoModifier, nullptr},
        {"delete in the field", false, Qt::Key_Delete, Qt::NoModifier, nullptr},
        {"F2 in the field", false, Qt::Key_F2, Qt::NoModifier, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        responder.received.clear();
        QWidget* target = row.onList ? static_cast<QWidget*>(list) : field;
        target->setFocus();
        QTest::keyClick(target, row.key, row.modifiers);
        EXPECT_EQ(responder.received,
                  row.command ? QStringList{QString::fromLatin1(row.command)} : QStringList{});
    }
    // A key whose command its menu item would show disabled does nothing (F2 where Rename is not
    // offered, Delete where Delete is not); the others go on.
    responder.allowed = false;
    // With allowed false only Rename and Delete stop; the other list rows still send their
    // commands.
    for (const Row& row : rows) {
        if (!row.onList)
            continue;
        SCOPED_TRACE(std::string("refused: ") + row.name);
        responder.received.clear();
        list->setFocus();
        QTest::keyClick(list, row.key, row.modifiers);
        const QString command = row.command ? QString::fromLatin1(row.command) : QString();
        // A row with no command expects nothing received as well.
        const bool refused = command == Commands::rename || command == Commands::deleteEntity;
        EXPECT_EQ(responder.received, refused || command.isEmpty() ? QStringList{} : QStringList{command});
    }
    // The menus show the keys beside their items.
    QMenu* menu = controller->mainMenu();
    QStringList shown;
    // Collects each menu item that has a key as its command and key text, to check that the keys
    // are shown beside the items.
    for (QAction* item : menu->actions())
        if (!item->shortcut().isEmpty())
            shown << UserInterfaceItem::command(item) + QLatin1Char(' ') + item->shortcut().toString();
    EXPECT_TRUE(shown.contains(QStringLiteral("close: Ctrl+W")))
        << shown.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("goFind: Ctrl+F")))
        << shown.join(QLatin1Char(',')).toStdString();
    // The standard keys map Quit's command to Ctrl+Q.
    EXPECT_EQ(StandardKeys::keyForCommand(QStringLiteral("terminate:")),
              QKeySequence(QStringLiteral("Ctrl+Q")));
}

// Quit is the program's, not the main window's: its key works while a sheet on the window (the
// tour, modal to it) or another window of the program has the focus.
TEST_F(WindowTest, QuitWorksWhileASheetOrAnotherWindowHasTheFocus)
{
    TQMainWindowController* controller = makeWindow(5);
    TQMainWindow* window = controller->mainWindow();
    ASSERT_TRUE(test::showAndExpose(window));
    KeyCommandResponder responder;
    ResponderChain::insertResponder(window, &responder);
    struct Row
    {
        const char* name;
        bool sheet;
    };
    // The same Ctrl+Q is pressed on a button in a dialog, once opened as a sheet of the main
    // window and once as a window of its own.
    for (const Row& row : {Row{"a sheet modal to the window", true}, Row{"another window", false}}) {
        SCOPED_TRACE(row.name);
        responder.received.clear();
        QDialog other;
        // As a sheet the dialog becomes the main window's child, and open() then shows it modal to
        // that window.
        if (row.sheet)
            other.setParent(window, other.windowFlags() | Qt::Sheet | Qt::Dialog);
        auto* button = new QPushButton(QStringLiteral("Continue"), &other);
        other.open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
        other.activateWindow();
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Q, Qt::ControlModifier);
        // The responder stands on the main window, yet the key pressed in the dialog still reaches
        // it as Quit's command.
        EXPECT_EQ(responder.received, QStringList{QStringLiteral("terminate:")});
        // The dialog stays open, so the key did not close it as its own.
        EXPECT_TRUE(other.isVisible()) << "the key is Quit's, not the window's";
        other.close();
    }
}

TEST_F(WindowTest, ALostConnectionIsSaidInTheStatusBar)
{
    auto* bar = new test::RecordingStatusBar;
    ViewClasses::registerClass(
        TQMainWindowController::kStatusBarClass, [bar] { return static_cast<QObject*>(bar); }, true);
    makeWindow(5);
    const QString words = StringTable::text(QStringLiteral("ServiceUnreachable"));
    // Posting 1 is expected to make the bar show the unreachable-service words under the
    // connectionStatus key; posting 0 removes that entry again.
    NotificationCenter::defaultCenter().post(ConnectionStatus::kCordelConnectionStatusChanged,
                                             QVariant(qint64(1)));
    EXPECT_TRUE(bar->calls.contains(QStringLiteral("status %1 connectionStatus").arg(words)))
        << bar->calls.join(QLatin1Char(',')).toStdString();
    NotificationCenter::defaultCenter().post(ConnectionStatus::kCordelConnectionStatusChanged,
                                             QVariant(qint64(0)));
    EXPECT_EQ(bar->calls.constLast(), QStringLiteral("removeStatus connectionStatus"));
    // The window goes before the bar it was handed is deleted, and the class is unregistered so
    // later windows build their usual bar.
    m_controller.reset();
    ViewClasses::unregisterClass(TQMainWindowController::kStatusBarClass);
    delete bar;
}

} // namespace
} // namespace tavrel

#include "MainWindowTest.moc"

/*
 * Exercises pieces of the window chrome built directly under a temporary home fixture. The filter
 * bar switches controllers with a delegate that can veto a switch, and the text filter bar spreads
 * its buttons evenly. A utility window hosts a controller, forwards share, places sheets, shows
 * back buttons on its title bar and frees itself on close. Further cases cover the new-group
 * sheet's single request, which events close a popover, and title centring. Tests that wait for
 * self-deletion watch the objects through QPointer.
 */
#include "actions/ContactActions.h"
#include "chrome/TQFilterbarController.h"
#include "chrome/TQFloatingTitlebar.h"
#include "chrome/TQModalContentController.h"
#include "chrome/TQNewGroupController.h"
#include "chrome/TQTextFilterbar.h"
#include "chrome/TQTitlebarTitleCell.h"
#include "chrome/TQUtilityWindowController.h"
#include "controls/TQFloatingWindow.h"
#include "controls/TQHostView.h"
#include "controls/TQHoverdTextButtonCell.h"
#include "controls/TQThreePartButtonCell.h"
#include "pipeline/TQOperation.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/ui/CellButton.h"
#include "platform/ui/ImageRegistry.h"
#include "platform/ui/MessageNames.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"
#include "support/ui/WidgetTesting.h"
#include "window/TQNavigationController.h"
#include "window/TQViewController.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

namespace tavrel {
namespace {

// Adds nothing to TempHomeTest; all setup comes from that fixture.
class ChromeWindowsTest : public test::TempHomeTest
{
};

// Hears the filter-bar controller: vetoes the controllers it is told to, notes each switch with
// whether the new controller was installed by then.
class FilterDelegate : public QObject, public TQFilterbarControllerDelegate
{
    Q_OBJECT
public:
    QList<QObject*> vetoed;
    QStringList heard;
    // Blocks a switch only when the target controller is listed in vetoed.
    bool filterbarControllerShouldSwitchToController(QObject*, QObject* controller) override
    {
        return !vetoed.contains(controller);
    }
    void filterbarControllerDidSwitchToController(QObject*, QObject* controller) override
    {
        // Records, for example, "second+" when the new controller was already installed at the
        // notice and "-" otherwise; the cast assumes every controller passed is a
        // TQViewController.
        heard << controller->objectName() +
                     (static_cast<TQViewController*>(controller)->isInstalled() ? "+" : "-");
    }
};

class SharingController : public TQViewController
{
public:
    int shared = 0;
    // Counts share calls so the utility window test can see share reach the hosted controller.
    void share(QObject*) override { ++shared; }
};

CellButton* textButton(QWidget* parent, const QString& title, int width)
{
    // Each button draws through its own text cell; the fixed width lets the layout test compute
    // exact positions.
    auto* button = new CellButton(std::make_shared<TQHoverdTextButtonCell>(title), parent);
    button->resize(width, 20);
    return button;
}

TEST_F(ChromeWindowsTest, FilterBarSwitchesControllersWithItsHooks)
{
    TQFilterbarController filter;
    filter.view()->resize(300, 200);
    TQRadioButtonbar bar;
    bar.setButtons({textButton(&bar, "A", 60), textButton(&bar, "B", 60), textButton(&bar, "C", 60)});
    filter.setFilterbar(&bar);
    FilterDelegate delegate;
    filter.setDelegate(&delegate);
    auto* first = new TQViewController;
    first->setObjectName("first");
    auto* second = new TQViewController;
    second->setObjectName("second");
    int detachNotices = 0;
    // Counts quick-share detach notices, with the delegate as observer, to see that a switch posts
    // one.
    NotificationCenter::defaultCenter().addObserver(
        &delegate, TQFloatingWindow::kQuickShareDialogShouldDetachNotification, QVariant(),
        [&](const Notification&) { ++detachNotices; });
    // Setting the list installs the first controller at once; the notice count and heard list are
    // cleared after this so the checks below count only the switch to B.
    filter.setControllers({first, second});
    EXPECT_EQ(filter.currentController(), first);
    EXPECT_TRUE(first->isInstalled());
    detachNotices = 0;
    delegate.heard.clear();

    // Button 1 maps to second: the switch uninstalls first, parents second's view into the filter
    // view, reports "second+" once and posts one detach notice.
    bar.activateButtonAtIndex(1);
    EXPECT_EQ(filter.currentController(), second);
    EXPECT_FALSE(first->isInstalled());
    EXPECT_EQ(second->view()->parentWidget(), filter.view());
    EXPECT_EQ(delegate.heard, QStringList{"second+"});
    EXPECT_EQ(detachNotices, 1);

    // A veto keeps the button and the body.
    delegate.vetoed << first;
    // The delegate vetoes first, so the current controller stays second and second remains
    // installed.
    bar.activateButtonAtIndex(0);
    EXPECT_EQ(filter.currentController(), second);
    EXPECT_TRUE(second->isInstalled());

    // A button without a controller is allowed and keeps the body; the next switch still takes it away.
    bar.activateButtonAtIndex(2);
    // Button C has no controller among the two given, and second stays installed.
    EXPECT_TRUE(second->isInstalled());
    delegate.vetoed.clear();
    // With the veto cleared, switching to first removes second even though the controller-less
    // button came between.
    bar.activateButtonAtIndex(0);
    EXPECT_TRUE(first->isInstalled());
    EXPECT_FALSE(second->isInstalled());
}

TEST_F(ChromeWindowsTest, TextFilterBarSpreadsItsButtonsEvenly)
{
    TQTextFilterbar bar;
    bar.resize(300, 30);
    textButton(&bar, "One", 60);
    textButton(&bar, "Two", 60);
    textButton(&bar, "Three", 60);
    // Gathers the three child buttons created above into the bar's button list.
    bar.awakeFromNib();
    ASSERT_EQ(bar.buttons().size(), 3);
    bar.layoutButtons();
    QList<int> xs;
    for (QAbstractButton* button : bar.buttons())
        xs << button->x();
    // With 300 width and three 60-wide buttons, 120 is left over, split into four gaps of 30: x =
    // 30, 30+60+30 = 120, 120+60+30 = 210. The y of 5 centres a 20-high button in the 30-high bar.
    EXPECT_EQ(xs, (QList<int>{30, 120, 210}));
    EXPECT_EQ(bar.buttons().first()->y(), 5);
}

TEST_F(ChromeWindowsTest, UtilityWindowHostsItsControllerAndFreesItselfOnClose)
{
    // Nothing in the test deletes the window; the QPointer shows when it frees itself.
    QPointer<TQUtilityWindowController> window = new TQUtilityWindowController;
    auto* hosted = new SharingController;
    QPointer<SharingController> watch = hosted;
    window->setController(hosted);
    EXPECT_TRUE(hosted->isInstalled());
    EXPECT_TRUE(window->hostView()->isAncestorOf(hosted->view()));
    // The hosted controller pushes and pops through the window's own navigation stack.
    EXPECT_EQ(hosted->navigationController(), window->navigationController());
    window->share(nullptr);
    EXPECT_EQ(hosted->shared, 1);
    // A sheet rectangle moves down from 22 to 36, keeping its x and size.
    EXPECT_EQ(window->windowWillPositionSheet(nullptr, QRect(10, 22, 300, 100)), QRect(10, 36, 300, 100));

    window->showWindow(nullptr);
    window->window()->close();
    // Closing must delete both the window and its hosted controller, seen as both QPointers going
    // null.
    ASSERT_TRUE(test::waitUntil([&] { return window.isNull(); }));
    EXPECT_TRUE(watch.isNull());
}

// A view pushed within a utility window puts its back button on the window's bar, re-skinned as a
// back arrow (the back-button images, regular and pressed) and still going back through the window's
// stack.
TEST_F(ChromeWindowsTest, UtilityWindowBackButtonsKeepTheirActionAndTarget)
{
    QPointer<TQUtilityWindowController> window = new TQUtilityWindowController;
    auto* hosted = new SharingController;
    hosted->setTitle(QStringLiteral("Organize"));
    window->setController(hosted);
    window->showWindow(nullptr);
    // Waiting for exposure so the back button on the title bar is visible and can be clicked.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window->window()));
    TQNavigationController* stack = window->navigationController();
    auto* pushed = new TQViewController;
    // Giving the pushed controller hosted as its QObject parent makes it deleted along with
    // hosted.
    pushed->setParent(hosted);
    stack->pushController(pushed);
    // One push above the root gives level 1.
    EXPECT_EQ(stack->level(), 1);
    const QList<QAbstractButton*> back = window->titleToolbar()->navigationHistory();
    ASSERT_EQ(back.size(), 1);
    auto* button = qobject_cast<CellButton*>(back.first());
    ASSERT_NE(button, nullptr);
    const auto* cell = dynamic_cast<const TQThreePartButtonCell*>(button->cell());
    ASSERT_NE(cell, nullptr);
    // The back button carries the title of the controller it goes back to.
    EXPECT_EQ(cell->title(), QStringLiteral("Organize"));
    EXPECT_EQ(cell->command(), QString(Commands::goBack));
    EXPECT_EQ(cell->target(), stack);
    // Maps each background part to its registered image name, with "(none)" for a null pixmap, so
    // the skin can be compared by name.
    const auto names = [](const QList<QPixmap>& parts) {
        QStringList found;
        for (const QPixmap& part : parts)
            found << (part.isNull() ? QStringLiteral("(none)") : ImageRegistry::nameOf(part));
        return found;
    };
    EXPECT_EQ(names(cell->regularBackgroundParts()),
              (QStringList{QStringLiteral("back_regular_1"), QStringLiteral("back_regular_2"),
                           QStringLiteral("back_regular_3")}));
    EXPECT_EQ(names(cell->activeBackgroundParts()),
              (QStringList{QStringLiteral("back_active_1"), QStringLiteral("back_active_2"),
                           QStringLiteral("back_active_3")}));
    EXPECT_TRUE(button->isVisible());

    // The click sends goBack to the stack, returning to level 0 and emptying the title bar's
    // history.
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    EXPECT_EQ(stack->level(), 0);
    EXPECT_TRUE(window->titleToolbar()->navigationHistory().isEmpty());
    // The pop may animate; the test waits for the slide to end before closing.
    ASSERT_TRUE(test::waitUntil([&] { return stack->topController() == hosted && !stack->isSliding(); }));
    window->window()->close();
    ASSERT_TRUE(test::waitUntil([&] { return window.isNull(); }));
}

TEST_F(ChromeWindowsTest, NewGroupSheetAsksOnceWithTheNameAndNeverOnCancel)
{
    EXPECT_FALSE(TQNewGroupController::isCreateGroupAvailable());
    struct Row
    {
        bool confirm;
        int requests;
    };
    // Cancel must send no request and OK exactly one.
    for (const Row row : {Row{false, 0}, Row{true, 1}}) {
        QWidget parent;
        QPointer<TQNewGroupController> sheet = new TQNewGroupController;
        QList<QVariantMap> sent;
        // Records each request's parameters and checks that every request is the create-group
        // action.
        sheet->setActionExecutor([&](const ActionRequest& request, QObject*) {
            EXPECT_EQ(request.action, ContactActions::kCreateGroup);
            sent << request.parameters;
        });
        sheet->showWindowModalToWindow(&parent);
        sheet->nameField()->setText(QStringLiteral("Book club"));
        if (row.confirm)
            sheet->ok(nullptr);
        else
            sheet->cancel(nullptr);
        ASSERT_EQ(sent.size(), row.requests);
        if (row.requests) {
            EXPECT_EQ(sent.first().value(ContactActions::kGroupTitleKey).toString(),
                      QStringLiteral("Book club"));
            // The status ID is expected to begin with "newgroup_".
            EXPECT_TRUE(sent.first()
                            .value(TQOperation::kStatusIDKey)
                            .toString()
                            .startsWith(QStringLiteral("newgroup_")));
        }
        // It lets itself go once the sheet ended.
        ASSERT_TRUE(test::waitUntil([&] { return sheet.isNull(); }));
    }
}

TEST_F(ChromeWindowsTest, PopoverClosesOnClicksAndKeysElsewhereOnly)
{
    QWidget other;
    TQModalContentController popover;
    // The test owns the floating window and deletes it at the end.
    auto* window = new TQFloatingWindow(QRect(0, 0, 120, 60), QString(), 0);
    popover.setWindow(window);
    struct Row
    {
        const char* what;
        QEvent* event;
        bool inOwnWindow;
        bool closes;
    };
    const QPointF point(5, 5);
    // Builds an event at (5,5) whose button is left only when left is among the held buttons, so a
    // move with left held counts as a drag.
    auto mouse = [&](QEvent::Type type, Qt::MouseButtons buttons) {
        return new QMouseEvent(type, point, point, buttons & Qt::LeftButton ? Qt::LeftButton : Qt::NoButton,
                               buttons, Qt::NoModifier);
    };
    const QList<Row> rows = {
        {"move elsewhere", mouse(QEvent::MouseMove, Qt::NoButton), false, false},
        {"shift elsewhere", new QKeyEvent(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier), false, false},
        {"key release elsewhere", new QKeyEvent(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier), false, false},
        {"key in its own window", new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier), true, false},
        {"click in its own window", mouse(QEvent::MouseButtonPress, Qt::LeftButton), true, false},
        {"click elsewhere", mouse(QEvent::MouseButtonPress, Qt::LeftButton), false, true},
        {"drag elsewhere", mouse(QEvent::MouseMove, Qt::LeftButton), false, true},
        {"key elsewhere", new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier), false, true},
    };
    // Each event is judged by the object it was sent to. In these rows an event in the popover's
    // own window never closes it; elsewhere a click, a drag with left held and a key press of A
    // close it, while a plain move, a Shift press and a key release do not.
    for (const Row& row : rows) {
        EXPECT_EQ(popover.closesOnEvent(row.inOwnWindow ? static_cast<QObject*>(window) : &other, row.event),
                  row.closes)
            << row.what;
        // Each event was allocated on the heap for the table and is freed right after its check.
        delete row.event;
    }

    // Shown and watching: a click in another window closes it, a move there does not.
    window->attachToWindow(nullptr, QPoint(200, 200));
    // Calling the visibility handler directly starts the event watching that the next line checks.
    popover.onWindowDidBecomeVisible(Notification());
    ASSERT_TRUE(popover.isWatchingEvents());
    other.resize(100, 100);
    ASSERT_TRUE(test::showAndExpose(&other));
    // A plain move over the other window leaves the popover shown.
    test::moveMouse(&other, QPoint(10, 10));
    EXPECT_TRUE(window->isVisible());
    // One click there hides the popover and ends the watching.
    test::multiClick(&other, QPoint(10, 10), 1);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(popover.isWatchingEvents());
    delete window;
}

TEST_F(ChromeWindowsTest, TitleCellCentresWhatFitsAndStartsWideTitlesAtTheLeft)
{
    TQTitlebarTitleCell cell(QStringLiteral("Sharing"));
    const QSizeF size = cell.cellSize();
    const QRectF bounds(10, 0, 400, 36);
    const QRectF rect = cell.titleRectForBounds(bounds);
    // For a title of width w, x = 10 + (400 − w) / 2 and y centres the height within 36.
    EXPECT_DOUBLE_EQ(rect.x(), 10 + (400 - size.width()) * 0.5);
    EXPECT_DOUBLE_EQ(rect.y(), (36 - size.height()) * 0.5);
    // When the bounds are only half as wide as the title, x is 0 rather than the bounds' left edge
    // of 10.
    EXPECT_DOUBLE_EQ(cell.titleRectForBounds(QRectF(10, 0, size.width() / 2, 36)).x(), 0);
    cell.setTitle(QString());
    // Setting an empty QString leaves the title null.
    EXPECT_TRUE(cell.title().isNull());
}

} // namespace
} // namespace tavrel

#include "ChromeWindowsTest.moc"

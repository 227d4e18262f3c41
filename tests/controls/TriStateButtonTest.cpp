/*
 * Drives the tri-state, drop, remove and double-action buttons through synthetic mouse,
 * context-menu and drag events, and checks their images, menus, actions and drag feedback. Each
 * fixture builds a top-level window that owns its button. It wires the button's cell action to a
 * recorder and shows the window before any event is sent, because the helpers work on an exposed
 * widget. The drop fixture shortens the drop activation delay to 80 ms through a timing override
 * and gives the button a delegate whose answer a test can flip. Image checks compare the registry
 * name of each pixmap rather than pixel data.
 */
#include "ControlTestSupport.h"
#include "controls/TQDestinationDropDelegate.h"
#include "controls/TQDoubleActionButton.h"
#include "controls/TQRemoveItemButton.h"
#include "controls/TQTriStateButton.h"
#include "controls/TQTriStateDropButton.h"
#include "platform/runtime/Timing.h"
#include "platform/ui/CommandTable.h"
#include "platform/ui/DragBus.h"
#include "platform/ui/ImageRegistry.h"
#include "platform/ui/MessageNames.h"
#include "support/WaitUntil.h"
#include "support/ui/WidgetTesting.h"

#include <QDragEnterEvent>
#include <QElapsedTimer>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace tavrel {
namespace {

// Looks up the name the registry has for a pixmap, so each expectation reads as an image name.
QString nameOf(const QPixmap& pixmap)
{
    return ImageRegistry::nameOf(pixmap);
}

class TriStateButtonTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The window owns the button through Qt parenting, so the raw button pointer stays valid
        // until the unique_ptr deletes the window.
        window = std::make_unique<QWidget>();
        window->resize(200, 200);
        button = new TQTriStateButton(window.get());
        button->setGeometry(20, 20, 40, 40);
        button->setImage(ImageRegistry::pixmap(QStringLiteral("mode_collections")));
        button->setAlternateImage(ImageRegistry::pixmap(QStringLiteral("mode_collections_on")));
        button->awakeFromNib();
        button->setHoverImage(ImageRegistry::pixmap(QStringLiteral("mode_collections_active")));
        // The action records itself and whether the menu was already open, so a test can check
        // that the action runs before the menu pops up.
        button->cell()->setAction([this](Cell&) {
            events << QStringLiteral("action");
            menuVisibleAtAction = menu.isVisible();
        });
        ASSERT_TRUE(test::showAndExpose(window.get()));
    }
    // Hides any menu a test left open so its popup does not outlive the test.
    void TearDown() override { menu.hide(); }

    std::unique_ptr<QWidget> window;
    TQTriStateButton* button = nullptr;
    QMenu menu;
    QStringList events;
    // Starts true, so the later EXPECT_FALSE passes only if an action ran while the menu was
    // hidden.
    bool menuVisibleAtAction = true;
};

TEST_F(TriStateButtonTest, SwapsItsImagesAsTheMouseEntersAndLeaves)
{
    EXPECT_EQ(nameOf(button->normalImage()), QStringLiteral("mode_collections"));
    EXPECT_EQ(nameOf(button->pressedImage()), QStringLiteral("mode_collections_on"));
    // Hovering shows the active image and leaving restores the normal one; a disabled button keeps
    // the normal image even under the pointer.
    test::enterWidget(button, QPoint(5, 5));
    EXPECT_EQ(nameOf(button->image()), QStringLiteral("mode_collections_active"));
    test::leaveWidget(button);
    EXPECT_EQ(nameOf(button->image()), QStringLiteral("mode_collections"));
    button->setEnabled(false);
    test::enterWidget(button, QPoint(5, 5));
    EXPECT_EQ(nameOf(button->image()), QStringLiteral("mode_collections"));
}

TEST_F(TriStateButtonTest, AMenuOfAButtonAtTheWindowsRightEdgeOpensInsideTheWindow)
{
    menu.addAction(QStringLiteral("An entry wider than the button"));
    button->setMenu(&menu);
    window->resize(500, 200);
    // The menu must be wider than the button yet narrower than 480, the window width minus the
    // button's inset, or the placement checks below would prove nothing.
    ASSERT_LT(menu.sizeHint().width(), window->width() - 20);
    // With the window 500 wide and the button 40 wide, this puts the button at x 460, with its
    // right edge on the window's right edge.
    button->move(window->width() - button->width(), 20);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(20, 20));
    ASSERT_TRUE(test::waitUntil([&] { return menu.isVisible(); }));
    const QRect owner(window->mapToGlobal(QPoint(0, 0)), window->size());
    const QRect anchor(button->mapToGlobal(QPoint(0, 0)), button->size());
    // The menu is right-aligned with the button and opens 4 pixels below its bottom edge instead
    // of running past the window.
    EXPECT_EQ(menu.geometry().right(), anchor.right());
    EXPECT_EQ(menu.geometry().top(), anchor.bottom() + 1 + 4);
    EXPECT_GE(menu.geometry().left(), owner.left());
}

TEST_F(TriStateButtonTest, AClickSendsTheActionThenShowsTheMenuBelowAndClosingItTurnsTheButtonOff)
{
    menu.addAction(QStringLiteral("Collections…"));
    button->setMenu(&menu);
    test::enterWidget(button, QPoint(5, 5));
    // The button is hovered and On before the click, so the checks below show that the click drops
    // the hover image and that closing the menu turns the state off.
    button->setState(Cell::On);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(events, (QStringList{"action"}));
    EXPECT_FALSE(menuVisibleAtAction);
    ASSERT_TRUE(test::waitUntil([&] { return menu.isVisible(); }));
    // 44 is the button's 40-pixel height plus the same 4-pixel gap the edge test expects.
    EXPECT_EQ(menu.pos(), button->mapToGlobal(QPoint(0, 44)));
    // Back to the normal look although the mouse is still over it.
    EXPECT_EQ(nameOf(button->image()), QStringLiteral("mode_collections"));
    menu.hide();
    // Closing the menu is what returns the state to Off.
    EXPECT_EQ(button->state(), Cell::Off);
}

TEST_F(TriStateButtonTest, ARightClickDoesNothing)
{
    bool contextMenu = false;
    window->setContextMenuPolicy(Qt::CustomContextMenu);
    // With a custom policy on the window, any context-menu event that reaches it emits this
    // signal, so propagation from the button would set the flag.
    QObject::connect(window.get(), &QWidget::customContextMenuRequested, [&] { contextMenu = true; });
    button->setMenu(&menu);
    menu.addAction(QStringLiteral("Collections…"));
    QTest::mouseClick(button, Qt::RightButton, {}, QPoint(20, 20));
    // A simulated right click does not itself deliver a QContextMenuEvent, so one is sent directly
    // to cover that path as well.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 20), button->mapToGlobal(QPoint(20, 20)));
    QApplication::sendEvent(button, &event);
    EXPECT_TRUE(events.isEmpty());
    EXPECT_FALSE(menu.isVisible());
    EXPECT_FALSE(contextMenu);
}

TEST(RemoveItemButton, AlwaysShowsTheRemoveImages)
{
    QWidget window;
    // The stack window owns the button and deletes it when the test ends.
    auto* button = new TQRemoveItemButton(&window);
    button->setGeometry(0, 0, 16, 16);
    // The close images set here do not show: after awakeFromNib the button uses its own remove
    // images for normal, hover and pressed.
    button->setImage(ImageRegistry::pixmap(QStringLiteral("close_regular")));
    button->setNormalImage(ImageRegistry::pixmap(QStringLiteral("close_regular")));
    button->awakeFromNib();
    ASSERT_TRUE(test::showAndExpose(&window));
    test::enterWidget(button, QPoint(8, 8));
    EXPECT_EQ(nameOf(button->image()), QStringLiteral("remove_hover"));
    EXPECT_EQ(nameOf(button->alternateImage()), QStringLiteral("remove_active"));
    test::leaveWidget(button);
    EXPECT_EQ(nameOf(button->image()), QStringLiteral("remove_regular"));
}

// A drop delegate that may refuse.
class DropDelegate : public QObject, public TQDestinationDropDelegate
{
    Q_OBJECT
public:
    // accepts is what every query answers; asked counts the queries.
    bool accepts = true;
    int asked = 0;
    // Checks that both arguments arrive non-null, then answers with accepts.
    bool acceptorCanAcceptDraggingInfo(QObject* acceptor, QDropEvent* info) override
    {
        ++asked;
        EXPECT_NE(acceptor, nullptr);
        EXPECT_NE(info, nullptr);
        return accepts;
    }
};

class DropButtonTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        window->resize(200, 200);
        button = new TQTriStateDropButton(window.get());
        button->setGeometry(20, 20, 40, 40);
        // Droppable is set before awakeFromNib; the non-droppable test shows that a button
        // awakened without it takes no drops.
        button->setDroppable(true);
        button->awakeFromNib();
        // The delegate is a fixture member declared before the window, so it is destroyed after
        // the button that points at it.
        button->setDelegate(&delegate);
        button->cell()->setAction([this](Cell&) { ++clicks; });
        // files holds one local file URL and is the default payload for every drag and drop below.
        files.setUrls({QUrl::fromLocalFile(QStringLiteral("/home/ana/report.pdf"))});
        ASSERT_TRUE(test::showAndExpose(window.get()));
    }
    // Sends an enter and, only if that is accepted, a move one pixel further on. Returns the
    // move's drop action, or IgnoreAction when either event is refused.
    Qt::DropAction enter(QMimeData* data = nullptr, Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction)
    {
        QDragEnterEvent event(QPoint(20, 20), actions, data ? data : &files, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(button, &event);
        if (!event.isAccepted())
            return Qt::IgnoreAction;
        QDragMoveEvent move(QPoint(21, 20), actions, data ? data : &files, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(button, &move);
        return move.isAccepted() ? move.dropAction() : Qt::IgnoreAction;
    }
    void leave()
    {
        QDragLeaveEvent event;
        QApplication::sendEvent(button, &event);
    }
    // Drops the file payload offering copy only, and reports whether the button accepted it.
    bool drop()
    {
        QDropEvent event(QPointF(20, 20), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(button, &event);
        return event.isAccepted();
    }

    // Shortens the activation delay to 80 ms. As the first member it is built before, and
    // destroyed after, everything else in the fixture.
    Timing::Override activation{QStringLiteral("dropButtonActivation"), 80};
    DropDelegate delegate;
    std::unique_ptr<QWidget> window;
    TQTriStateDropButton* button = nullptr;
    QMimeData files;
    int clicks = 0;
};

TEST_F(DropButtonTest, AnAcceptedDragRestingOnTheButtonClicksItAfterTheDelayAndAgainWhileItStays)
{
    EXPECT_TRUE(button->acceptDrops());
    EXPECT_EQ(enter(), Qt::CopyAction);
    // An accepted entry shows the drag frame and starts the activation timer.
    EXPECT_TRUE(button->hasDruggingProgress());
    EXPECT_TRUE(button->isActivationPending());
    QElapsedTimer elapsed;
    elapsed.start();
    ASSERT_TRUE(test::waitUntil([&] { return clicks == 1; }));
    // At least 70 ms must have passed, which leaves a little timer slack against the 80 ms delay.
    EXPECT_GE(elapsed.elapsed(), 70);
    // The frame goes with the click and comes back only on a new entry.
    EXPECT_FALSE(button->hasDruggingProgress());
    // A drag that stays keeps clicking, roughly once per delay, without the frame coming back.
    ASSERT_TRUE(test::waitUntil([&] { return clicks == 2; }));
    EXPECT_FALSE(button->hasDruggingProgress());
    leave();
    EXPECT_FALSE(button->isActivationPending());
    // After leave, no further click arrives even after more than twice the delay.
    test::letTimePass(200);
    EXPECT_EQ(clicks, 2);
}

TEST_F(DropButtonTest, FilesAreCopiedAndOurOwnItemsMoved)
{
    QMimeData records;
    // Both actions are offered; items of the app's own kind get a move, while plain files get a
    // copy.
    DragBus::setFileItems(&records, {QStringLiteral("x-tavrel://File/1")});
    EXPECT_EQ(enter(&records, Qt::CopyAction | Qt::MoveAction), Qt::MoveAction);
    leave();
    EXPECT_EQ(enter(&files, Qt::CopyAction | Qt::MoveAction), Qt::CopyAction);
    leave();
}

TEST_F(DropButtonTest, ARefusedDragGetsNoOperationNoFrameAndNeverClicks)
{
    // With the delegate refusing, enter returns IgnoreAction and neither the frame nor the timer
    // starts.
    delegate.accepts = false;
    EXPECT_EQ(enter(), Qt::IgnoreAction);
    EXPECT_FALSE(button->hasDruggingProgress());
    EXPECT_FALSE(button->isActivationPending());
    test::letTimePass(200);
    EXPECT_EQ(clicks, 0);
}

TEST_F(DropButtonTest, ADropIsRefusedEvenAfterTheDragWasAcceptedAndLeavingEarlyCancelsTheClick)
{
    enter();
    // The drop is refused although the drag was accepted; it still clears the frame and cancels
    // the pending click.
    EXPECT_FALSE(drop());
    EXPECT_FALSE(button->hasDruggingProgress());
    EXPECT_FALSE(button->isActivationPending());
    // A second entry that leaves before the 80 ms delay never clicks.
    enter();
    leave();
    test::letTimePass(200);
    EXPECT_EQ(clicks, 0);
}

TEST(DropButton, ANonDroppableButtonTakesNoDrags)
{
    // Without setDroppable, awakeFromNib leaves drops off.
    TQTriStateDropButton button;
    button.awakeFromNib();
    EXPECT_FALSE(button.acceptDrops());
}

class DoubleTarget : public QObject, public CommandResponder
{
    Q_OBJECT
public:
    QStringList received;
    void openInBrowser(QObject*) { received << QStringLiteral("double"); }
    // Maps only the openInBrowser command to its handler; the static table is built once, on first
    // use.
    const CommandTable& commandTable() const override
    {
        static const CommandTable table =
            CommandTableOf<DoubleTarget>().on(Commands::openInBrowser, &DoubleTarget::openInBrowser);
        return table;
    }
};

TEST(DoubleActionButton, ATripleClickSendsTheActionOnTheFirstAndThirdClicksAndTheDoubleActionOnTheSecond)
{
    QWidget window;
    auto* button = new TQDoubleActionButton(&window);
    button->setGeometry(10, 10, 80, 20);
    DoubleTarget target;
    // Single clicks run the cell's action, while the double action is looked up in the target's
    // command table.
    button->setTarget(&target);
    button->cell()->setAction([&](Cell&) { target.received << QStringLiteral("action"); });
    button->setDoubleAction(Commands::openInBrowser);
    ASSERT_TRUE(test::showAndExpose(&window));
    EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);

    // Of three clicks, the first and third run the action; the second completes a double click and
    // sends the double action in place of a second action.
    test::multiClick(button, QPoint(40, 10), 3);
    EXPECT_EQ(target.received, (QStringList{"action", "double", "action"}));

    // Without a target that answers it, a double click is two clicks.
    target.received.clear();
    button->setDoubleAction(QStringLiteral("noSuchCommand:"));
    test::multiClick(button, QPoint(40, 10), 2);
    EXPECT_EQ(target.received, (QStringList{"action", "action"}));

    // Hover is tracked while the button is enabled. Once disabled, the button loses the
    // pointing-hand cursor and keeps its hovered flag through the leave.
    test::enterWidget(button, QPoint(5, 5));
    EXPECT_TRUE(button->hovered());
    button->setEnabled(false);
    EXPECT_NE(button->cursor().shape(), Qt::PointingHandCursor);
    test::leaveWidget(button);
    EXPECT_TRUE(button->hovered());
}

} // namespace
} // namespace tavrel

#include "TriStateButtonTest.moc"

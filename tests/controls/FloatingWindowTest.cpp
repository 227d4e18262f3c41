/*
 * Tests TQFloatingWindow, a frameless panel with an optional title band, arrow and drawer,
 * together with its frame view, BezierPathExtensions and TQShadowedDivider. The fixture runs each
 * test in a temporary home, forces the Free placement and restores Default in TearDown, and
 * records the primary screen's available area, which the rows use as their reference. The tests
 * follow the path from constructor geometry through attachToWindow, edge correction and arrow
 * hiding to the closing routes. Each closing route must ask the delegate first. Remembered
 * positions go through Settings under Frame::kLastPositionKey, so any test that checks them relies
 * on the temporary home starting empty.
 */
#include "controls/BezierPathExtensions.h"
#include "controls/TQFloatingWindow.h"
#include "controls/TQShadowedDivider.h"
#include "controls/TQTriStateButton.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/system/Settings.h"
#include "platform/ui/Animations.h"
#include "platform/ui/FloatingWindows.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"
#include "support/ui/WidgetTesting.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace tavrel {
namespace {

using Frame = TQFloatingWindowFrameView;

// The window's delegate: answers the close question and records what it was told.
class WindowDelegate : public QObject, public TQFloatingWindowDelegate, public TQFloatingWindowDrawerDelegate
{
    Q_OBJECT
public:
    // Logs each window that asks, so tests can check the delegate was asked exactly once and by
    // which window; allowClose is the answer it gives.
    bool windowShouldClose(QObject* window) override
    {
        asked.push_back(window);
        return allowClose;
    }
    void onWindowDidBecomeVisible(const Notification& notification) override
    {
        visibleNotifications.push_back(notification);
    }
    void drawerWillAppear(QObject*) override { calls.push_back("willAppear"); }
    // Records the call order. The line edit set here is what drawerContentView returns once the
    // drawer is out.
    void drawerDidAppear(QObject* window) override
    {
        calls.push_back("didAppear");
        // The drawer's content is set once it is out, as the share dialog does.
        auto* floating = qobject_cast<TQFloatingWindow*>(window);
        floating->setDrawerContentView(new QLineEdit);
    }
    void drawerWillDisappear(QObject* window) override
    {
        calls.push_back("willDisappear");
        // Clearing the drawer content before it slides back is why drawerContentView is null after
        // the drawer closes.
        qobject_cast<TQFloatingWindow*>(window)->setDrawerContentView(nullptr);
    }
    void drawerDidDisappear(QObject*) override { calls.push_back("didDisappear"); }

    // Permits closing by default; refusal rows set this to false before attaching.
    bool allowClose = true;
    std::vector<QObject*> asked;
    std::vector<Notification> visibleNotifications;
    std::vector<std::string> calls;
};

class FloatingWindowTest : public test::TempHomeTest
{
protected:
    void SetUp() override
    {
        test::TempHomeTest::SetUp();
        // The placement is switched for the whole test and switched back in TearDown, so it does
        // not leak into other tests.
        FloatingWindows::setPlacementForTesting(FloatingWindows::Placement::Free);
        // The available area of the primary screen, which excludes panels and docks; rows give
        // parents and points relative to it.
        screen = QGuiApplication::primaryScreen()->availableGeometry();
    }
    void TearDown() override
    {
        FloatingWindows::setPlacementForTesting(FloatingWindows::Placement::Default);
        test::TempHomeTest::TearDown();
    }
    // A parent window placed on the screen.
    std::unique_ptr<QWidget> makeParent(const QRect& geometry)
    {
        auto parent = std::make_unique<QWidget>();
        parent->setGeometry(geometry);
        // An EXPECT rather than an ASSERT, because a helper returning a value cannot ASSERT; a
        // failure is recorded and the widget is still returned.
        EXPECT_TRUE(test::showAndExpose(parent.get()));
        return parent;
    }
    // A window for content of 300 x 200 with a title and the arrow on the side.
    std::unique_ptr<TQFloatingWindow> makeWindow(int arrow, const QString& title = QStringLiteral("Share"))
    {
        // The content rect sits at the origin. With a title and a side arrow the frame comes to
        // 313 x 238, a size other tests rely on.
        return std::make_unique<TQFloatingWindow>(QRect(0, 0, 300, 200), title, arrow);
    }
    QRect screen;
};

TEST_F(FloatingWindowTest, ContentAndFrameRectanglesFollowSizeTitleAndArrow)
{
    struct Row
    {
        const char* name;
        Frame::Geometry geometry;
        QRectF content; // for the frame (0, 0, 300, 200)
    };
    const std::vector<Row> rows{
        // Inset 1 and 9, the title band 20 more at the top, the arrow 11 on the left (9 from the bottom).
        {"regular, title, left arrow", {0, true, -1, 11}, {12, 29, 287, 162}},
        {"regular, title, right arrow", {0, true, 1, 11}, {1, 29, 287, 162}},
        {"regular, no title, bottom arrow", {0, false, 2, 11}, {1, 9, 298, 171}},
        {"regular, free", {0, false, 0, 11}, {1, 9, 298, 182}},
        {"small: no inset, radius 4", {1, true, 1, 5}, {0, 24, 295, 176}},
        {"medium: half the radius inset", {2, true, -1, 8}, {9, 25, 290, 170}},
        {"any other size: no inset", {7, false, 0, 11}, {0, 0, 300, 200}},
    };
    // For example, a right arrow keeps x at 1 because its 11 points are on the right: the width is
    // 300 - 1 - 1 - 11 = 287. Without a title band y is just 9, as in the bottom-arrow row, where
    // the height is 200 - 9 - 9 - 11 = 171.
    const QRectF frame(0, 0, 300, 200);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // frameRectForContentRect must invert contentRectForFrameRect, so every row also checks
        // the round trip back to the 300 x 200 frame.
        const QRectF content = Frame::contentRectForFrameRect(frame, row.geometry);
        EXPECT_EQ(content, row.content);
        EXPECT_EQ(Frame::frameRectForContentRect(content, row.geometry), frame);
    }
}

TEST_F(FloatingWindowTest, ContentOf300By200GetsTheFrameAroundItOnTheScreen)
{
    // The rect is the content's screen rect: the frame grows around it. The left edge is 100 - 12
    // = 88 and the top is 100 - 29 = 71.
    TQFloatingWindow window(QRect(100, 100, 300, 200), QStringLiteral("Share"), -1);
    // 11 for the arrow and 1 on each side; 20 of title band and 9 on each end.
    EXPECT_EQ(window.frame(), QRect(88, 71, 313, 238));
    EXPECT_TRUE(window.hasTitle());
    EXPECT_TRUE(window.hasArrow());

    auto* content = new QWidget;
    window.setContentView(content);
    // Inside the window the content starts at 12, 29, the frame's insets. Mapped back through the
    // window it returns to the 100, 100 given to the constructor.
    EXPECT_EQ(content->geometry(), QRect(12, 29, 300, 200));
    EXPECT_EQ(content->mapTo(&window, QPoint()) + window.pos(), QPoint(100, 100));
    // The widget is larger by the shadow around the frame.
    EXPECT_EQ(window.geometry(),
              window.frame().adjusted(-TQFloatingWindow::kShadowMargin, -TQFloatingWindow::kShadowMargin,
                                      TQFloatingWindow::kShadowMargin, TQFloatingWindow::kShadowMargin));

    TQFloatingWindow plain(QRect(0, 0, 300, 200), QString(), 0);
    EXPECT_FALSE(plain.hasTitle());
    EXPECT_FALSE(plain.hasArrow());
    // No title and no arrow leave only the insets: 300 + 1 + 1 = 302 wide and 200 + 9 + 9 = 218
    // high.
    EXPECT_EQ(plain.frame().size(), QSize(302, 218));
}

TEST_F(FloatingWindowTest, WindowSizesSetTheArrowTheCornersAndTheKeyboard)
{
    struct Row
    {
        int size;
        qreal arrowHeight, arrowBase, radius;
        bool canBecomeKey;
    };
    // Each row is a size, the arrow's height, its base length, the corner radius and whether the
    // window can become key. Size 1 is the only one that cannot become key.
    const std::vector<Row> rows{{0, 11, 22, 8, true}, {1, 5, 7, 4, false}, {2, 8, 15, 8, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.size);
        auto window = makeWindow(-1);
        window->setWindowSize(2 - row.size); // from another size, so that the change is made
        // Only the frame view's arrow and corners change; the frame stays 313 x 238, which the
        // loop checks right after.
        window->setWindowSize(row.size);
        EXPECT_EQ(window->frameView()->arrowHeight(), row.arrowHeight);
        EXPECT_EQ(window->frameView()->arrowBaseLength(), row.arrowBase);
        EXPECT_EQ(window->frameView()->cornerRadius(), row.radius);
        EXPECT_EQ(window->canBecomeKeyWindow(), row.canBecomeKey);
        // Neither resized nor re-laid out.
        EXPECT_EQ(window->frame().size(), QSize(313, 238));
    }
    // Another value is kept and leaves the arrow as it was.
    auto window = makeWindow(-1);
    window->setWindowSize(2);
    // An unknown size is stored as given, but the frame view keeps the arrow of the size before
    // it, height 8 from size 2.
    window->setWindowSize(5);
    EXPECT_EQ(window->windowSize(), 5);
    EXPECT_EQ(window->frameView()->arrowHeight(), 8);
}

TEST_F(FloatingWindowTest, AttachingPutsTheArrowsTipOnThePoint)
{
    // Low enough for a window above the point to fit on the screen.
    const auto parent = makeParent(QRect(screen.x() + 100, screen.y() + 280, 500, 400));
    const QPoint point(250, 120);
    const QPoint tip = parent->mapToGlobal(point);
    // Seeded once here; each row then removes the key or sets it again, so the rows do not depend
    // on each other.
    Settings::setValue(Frame::kLastPositionKey, QStringLiteral("{40, 50}"));

    struct Row
    {
        const char* name;
        int arrow;
        int windowSize;
        bool remembered;
        std::function<QPoint(const QRect& frame)> expected; // the frame's top-left corner
    };
    const std::vector<Row> rows{
        // The side arrows' tips lie 39 + 11 below the top edge.
        {"left arrow: the window on the point's right", -1, 0, false,
         [&](const QRect&) { return tip + QPoint(0, -50); }},
        {"right arrow: the window on the point's left", 1, 0, false,
         [&](const QRect& f) { return tip + QPoint(-f.width(), -50); }},
        {"bottom arrow: above the point, centred", 2, 0, false,
         [&](const QRect& f) { return tip + QPoint(-f.width() / 2, -f.height()); }},
        {"free, nothing remembered: the top-left corner on the point", 0, 0, false,
         [&](const QRect&) { return tip; }},
        {"free, a position remembered: there", 0, 0, true, [&](const QRect&) { return QPoint(40, 50); }},
        {"small window: the tip at half the height", -1, 1, false,
         [&](const QRect& f) { return tip + QPoint(0, -f.height() / 2); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Rows that expect nothing remembered start with the key removed, so a position left by an
        // earlier row cannot move this window.
        if (!row.remembered)
            Settings::remove(Frame::kLastPositionKey);
        else
            Settings::setValue(Frame::kLastPositionKey, QStringLiteral("{40, 50}"));
        WindowDelegate delegate;
        auto window = makeWindow(row.arrow);
        window->setDelegate(&delegate);
        window->setWindowSize(row.windowSize);
        window->attachToWindow(parent.get(), point);
        EXPECT_TRUE(window->isVisible());
        // The expectation is computed from the actual frame, because the right and bottom arrows
        // place the window using its width and height.
        EXPECT_EQ(window->frame().topLeft(), row.expected(window->frame()));
        ASSERT_EQ(delegate.visibleNotifications.size(), 1u);
        EXPECT_EQ(delegate.visibleNotifications[0].name(), QStringLiteral("TQWindowDidBecomeVisible"));
        EXPECT_EQ(delegate.visibleNotifications[0].objectAsQObject(), window.get());
        // Placing the window is no move of the user's: nothing is remembered.
        EXPECT_EQ(Settings::contains(Frame::kLastPositionKey), row.remembered);
    }
    // Without a parent the point is a screen point.
    auto window = makeWindow(-1);
    // Left arrow with no parent: the tip lands on screen point 300, 260, so the top-left is 300,
    // 260 - 50 = 300, 210.
    window->attachToWindow(nullptr, QPoint(300, 260));
    EXPECT_EQ(window->frame().topLeft(), QPoint(300, 210));
}

TEST_F(FloatingWindowTest, TheArrowGoesForGoodWhenTheParentChanges)
{
    // Each kind of change to the parent, plus the detach notice posted once about the parent and
    // once about the floating window itself.
    enum class Change { Move, Resize, Minimise, DetachNotice, OwnDetachNotice };
    struct Row
    {
        const char* name;
        int arrow;
        bool persistent;
        Change change;
        bool hidden;
    };
    const std::vector<Row> rows{
        {"the parent moves", -1, false, Change::Move, true},
        {"the parent is resized", 2, false, Change::Resize, true},
        {"the parent is minimised", 1, false, Change::Minimise, true},
        {"a view asks quick-share dialogs to detach", -1, false, Change::DetachNotice, true},
        {"the notice about the window itself", -1, false, Change::OwnDetachNotice, false},
        {"a persistent arrow survives", -1, true, Change::Move, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto parent = makeParent(QRect(screen.x() + 60, screen.y() + 260, 400, 300));
        auto window = makeWindow(row.arrow);
        window->setKeepArrowPersistent(row.persistent);
        window->attachToWindow(parent.get(), QPoint(380, 100));
        const QRect frame = window->frame();
        // Taken in frame-local coordinates before the change, so the later check compares the
        // content area alone, independent of where the window sits.
        const QRectF content = window->contentRectForFrameRect(QRectF(QPointF(), frame.size()));
        ASSERT_FALSE(window->frameView()->shouldHidePointer());

        switch (row.change) {
        case Change::Move:
            parent->move(parent->pos() + QPoint(30, 10));
            break;
        case Change::Resize:
            parent->resize(420, 320);
            break;
        case Change::Minimise:
            parent->showMinimized();
            break;
        case Change::DetachNotice:
            // The notice carries the parent as its object. The window reacts to a notice about its
            // own parent but ignores one naming the window itself, as the next case shows.
            NotificationCenter::defaultCenter().post(
                TQFloatingWindow::kQuickShareDialogShouldDetachNotification,
                QVariant::fromValue<QObject*>(parent.get()));
            break;
        case Change::OwnDetachNotice:
            NotificationCenter::defaultCenter().post(
                TQFloatingWindow::kQuickShareDialogShouldDetachNotification,
                QVariant::fromValue<QObject*>(window.get()));
            break;
        }
        // Rows that should hide poll until the arrow goes. The others drain the event queue once,
        // so an arrow that hides wrongly is caught by the following check.
        if (row.hidden)
            EXPECT_TRUE(test::waitUntil([&] { return window->frameView()->shouldHidePointer(); }));
        else
            QCoreApplication::processEvents();
        EXPECT_EQ(window->frameView()->shouldHidePointer(), row.hidden);
        // The window stays where it is, and so does its content; only the outline changes.
        EXPECT_EQ(window->frame(), frame);
        EXPECT_EQ(window->contentRectForFrameRect(QRectF(QPointF(), frame.size())), content);

        if (row.hidden) {
            // Observing stopped: the arrow never returns, a second change does nothing more.
            parent->showNormal();
            parent->move(parent->pos() + QPoint(5, 5));
            QCoreApplication::processEvents();
            EXPECT_TRUE(window->frameView()->shouldHidePointer());
        }
    }
}

TEST_F(FloatingWindowTest, AWindowWithoutArrowOrParentObservesNothing)
{
    const auto parent = makeParent(QRect(screen.x() + 60, screen.y() + 60, 400, 300));
    // Arrow 0 is free-standing and the orphan has no parent, so neither should watch anything; a
    // move and a detach notice without an object must leave both arrows alone.
    auto free = makeWindow(0);
    free->attachToWindow(parent.get(), QPoint(10, 10));
    auto orphan = makeWindow(-1);
    orphan->attachToWindow(nullptr, QPoint(200, 200));
    parent->move(parent->pos() + QPoint(20, 0));
    NotificationCenter::defaultCenter().post(TQFloatingWindow::kQuickShareDialogShouldDetachNotification);
    QCoreApplication::processEvents();
    EXPECT_FALSE(free->frameView()->shouldHidePointer());
    EXPECT_FALSE(orphan->frameView()->shouldHidePointer());
}

TEST_F(FloatingWindowTest, PlacementCheckFlipsOrFreesTheWindowAtTheScreensEdges)
{
    struct Row
    {
        const char* name;
        QRect parent; // relative to the available screen area
        QPoint point; // in the parent
        int pointer;  // before
        int pointerAfter;
        std::function<QPoint(const QPoint& point, const QRect& parent, const QSize& frame)> expected;
        bool onScreenAfter = true;
    };
    const std::vector<Row> rows{
        {"fits: unchanged",
         {20, 20, 300, 200},
         {300, 60},
         -1,
         -1,
         [](const QPoint& p, const QRect&, const QSize&) { return p; }},
        {"past the right edge: the arrow changes sides, the window goes left of the parent",
         {screen.width() - 320, 20, 300, 200},
         {300, 60},
         -1,
         1,
         [](const QPoint& p, const QRect& parent, const QSize&) {
             // The window moves to the parent's other side: by the parent's frame width plus 2,
             // with the arrow now on the right.
             return p - QPoint(parent.width() + 2, 0);
         }},
        {"below the bottom: free, 2 points above the bottom",
         {20, screen.height() - 120, 300, 100},
         {290, 80},
         -1,
         0,
         [this](const QPoint& p, const QRect& parent, const QSize& frame) {
             // Set free so that the frame's bottom sits 2 above the bottom of the available area,
             // expressed in the parent's coordinates by subtracting the parent's top.
             return QPoint(p.x(), screen.height() - frame.height() - 2 - parent.y());
         }},
        {"below and past the right edge: free, left of the parent",
         {screen.width() - 320, screen.height() - 120, 300, 100},
         {290, 80},
         -1,
         0,
         [this](const QPoint& p, const QRect& parent, const QSize& frame) {
             // Both corrections at once: moved left by the parent's width, the frame's width and
             // 4, and lifted to 2 above the bottom.
             return QPoint(p.x() - parent.width() - frame.width() - 4,
                           screen.height() - frame.height() - 2 - parent.y());
         }},
        {"a bottom arrow past the right edge: no side to flip to, moved along the edge when attached",
         {screen.width() - 200, 300, 200, 200},
         {190, 10},
         2,
         2,
         [](const QPoint& p, const QRect&, const QSize&) { return p; },
         true},
        {"only beyond the top: unchanged by the check, kept on the screen when attached",
         {20, 0, 300, 200},
         {300, 5},
         -1,
         -1,
         [](const QPoint& p, const QRect&, const QSize&) { return p; },
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto parent = makeParent(row.parent.translated(screen.topLeft()));
        auto window = makeWindow(row.pointer);
        // Taken before validatePoint so the test can confirm the check changes only the point and
        // the arrow side, never the frame size.
        const QSize frame = window->frame().size();
        // validatePoint returns the corrected point in parent coordinates and may switch the frame
        // view's pointer position as a side effect; the next two checks read both.
        const QPoint checked = window->validatePoint(row.point, parent.get());
        // The parent's window frame, with whatever the window system draws around it.
        const QRect parentFrame(row.parent.topLeft(),
                                QSize(parent->frameGeometry().width(), row.parent.height()));
        EXPECT_EQ(checked, row.expected(row.point, parentFrame, frame));
        EXPECT_EQ(window->frameView()->pointerPosition(), row.pointerAfter);
        // Flipping the arrow from left to right keeps the frame the same size, since a side arrow
        // adds its 11 on either side.
        EXPECT_EQ(window->frame().size(), frame);

        // Attached at the checked point, the window lies within the visible area.
        window->attachToWindow(parent.get(), checked);
        EXPECT_EQ(screen.contains(window->frame()), row.onScreenAfter)
            << window->frame().x() << "," << window->frame().y() << " " << window->frame().width() << "x"
            << window->frame().height() << " in " << screen.width() << "x" << screen.height();
    }
}

// Attached near an edge of the screen, every kind of window lies whole (its shadow too) in the screen's
// available area: a side arrow changes sides and still points at the point, the bottom arrow moves along
// its edge; where an arrow cannot point at the point it goes, and comes back at the next opening.
TEST_F(FloatingWindowTest, AttachedNearTheScreensEdgesTheWholeWindowStaysOnTheScreen)
{
    using Frame = TQFloatingWindowFrameView;
    // Rows check both the widget geometry, which includes this shadow margin, and the frame inset
    // by it.
    const int margin = TQFloatingWindow::kShadowMargin;
    struct Row
    {
        const char* name;
        int arrow;
        int windowSize;
        QPoint point; // from the available area's top-left corner; negative: from its far edges
        int arrowAfter;
        bool pointsThere;
    };
    const std::vector<Row> rows{
        {"left arrow beside the right edge: on the point's left", Frame::PointerLeft, 0, {-40, 300}, 1, true},
        {"right arrow beside the left edge: on the point's right",
         Frame::PointerRight,
         0,
         {40, 300},
         -1,
         true},
        {"left arrow at the bottom right corner: no room below its tip",
         Frame::PointerLeft,
         0,
         {-5, -5},
         1,
         false},
        {"bottom arrow near the bottom right corner", Frame::PointerBottom, 2, {-40, -40}, 2, true},
        {"bottom arrow near the left edge", Frame::PointerBottom, 2, {40, 300}, 2, true},
        {"bottom arrow on the last line of the screen", Frame::PointerBottom, 2, {300, -1}, 2, false},
        {"bottom arrow under the top edge", Frame::PointerBottom, 2, {300, 5}, 2, false},
        {"a tooltip beside the right edge", Frame::PointerLeft, 1, {-40, 200}, 1, true},
        {"a label near the bottom right corner", Frame::PointerBottom, 1, {-40, -40}, 2, true},
        {"no arrow, its corner at the bottom right", Frame::PointerNone, 0, {-2, -2}, 0, false},
    };
    // Non-negative offsets count from the left and top, negative ones from the far edges. For an
    // area of 0..1919, x = -40 gives 1919 + 1 - 40 = 1880.
    const auto onScreen = [&](const QPoint& from) {
        return QPoint(from.x() < 0 ? screen.right() + 1 + from.x() : screen.left() + from.x(),
                      from.y() < 0 ? screen.bottom() + 1 + from.y() : screen.top() + from.y());
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto window = makeWindow(row.arrow, QString());
        window->setWindowSize(row.windowSize);
        const QPoint point = onScreen(row.point);
        window->attachToWindow(nullptr, point);
        const Frame* arrow = window->frameView();
        EXPECT_TRUE(screen.contains(window->geometry()))
            << window->geometry().x() << "," << window->geometry().y() << " " << window->width() << "x"
            << window->height() << " in " << screen.width() << "x" << screen.height();
        // A stricter test than the one above: the frame must clear the shadow margin on every
        // side, so the shadow stays on the screen too.
        EXPECT_TRUE(screen.adjusted(margin, margin, -margin, -margin).contains(window->frame()));
        EXPECT_EQ(arrow->pointerPosition(), row.arrowAfter);
        // The arrow is hidden exactly when the window still has an arrow but it cannot reach the
        // point. The no-arrow row has arrowAfter 0 and so expects false.
        EXPECT_EQ(arrow->shouldHidePointer(), row.arrowAfter != 0 && !row.pointsThere);
        // A side arrow that still points has its tip on the point.
        const QRect frame = window->frame();
        if (!arrow->shouldHidePointer() && std::abs(row.arrowAfter) == 1) {
            // A right arrow's tip is one past the frame's right edge, a left arrow's tip is on its
            // left edge; either way it must be the point's x.
            EXPECT_EQ(row.arrowAfter == 1 ? frame.right() + 1 : frame.left(), point.x());
        }
        if (!arrow->shouldHidePointer() && row.arrowAfter == 2) {
            // A bottom arrow's tip lies at the frame's centre shifted by pointerXOffset. The
            // tolerance of 1 covers rounding of the half width.
            EXPECT_NEAR(frame.x() + frame.width() * 0.5 + arrow->pointerXOffset(), point.x(), 1.0);
        }

        // Opened again in the middle of the screen: its own arrow, pointing there.
        window->attachToWindow(nullptr, screen.center());
        // Reattaching in the middle restores the arrow the window was created with, shows it again
        // and resets the bottom arrow's offset to zero.
        EXPECT_EQ(arrow->pointerPosition(), row.arrow);
        EXPECT_FALSE(arrow->shouldHidePointer());
        EXPECT_EQ(arrow->pointerXOffset(), 0);
        window->close();
    }
}

// Every way the window closes asks the delegate first: the keys, its own close button, the window
// system's (whose close event the program's own close() shares) and, where the window closes on a
// click outside it, a press on another window of the program, which then acts on nothing there.
TEST_F(FloatingWindowTest, EveryWayOfClosingAsksTheDelegateFirst)
{
    enum class Via {
        Escape,
        EscapeInAField,
        ControlW,
        CloseButton,
        WindowSystem,
        Program,
        ClickOutside,
        ClickInside
    };
    struct Row
    {
        const char* name;
        Via via;
        bool withDelegate;
        bool allow;
        bool closed;
        // The window closes on a click outside it.
        bool closesOnClick = false;
    };
    const std::vector<Row> rows{
        {"Escape, the delegate agrees", Via::Escape, true, true, true},
        {"Escape, the delegate refuses", Via::Escape, true, false, false},
        {"Escape in a text field of the content, refused", Via::EscapeInAField, true, false, false},
        {"Escape in a text field of the content", Via::EscapeInAField, true, true, true},
        {"Escape without a delegate", Via::Escape, false, false, true},
        {"Ctrl+W in a text field of the content, refused", Via::ControlW, true, false, false},
        {"Ctrl+W in a text field of the content", Via::ControlW, true, true, true},
        {"the close button, refused", Via::CloseButton, true, false, false},
        {"the close button", Via::CloseButton, true, true, true},
        {"the window system's close, refused", Via::WindowSystem, true, false, false},
        {"the window system's close", Via::WindowSystem, true, true, true},
        {"the program's close, refused", Via::Program, true, false, false},
        {"a click on another window, refused", Via::ClickOutside, true, false, false, true},
        {"a click on another window", Via::ClickOutside, true, true, true, true},
        {"a click in the window itself", Via::ClickInside, true, true, false, true},
    };
    // Created and shown once for all rows; each row makes its own spy, so clicks from earlier rows
    // are not counted.
    QPushButton other(QStringLiteral("Elsewhere"));
    other.setGeometry(QRect(screen.topLeft() + QPoint(500, 400), QSize(120, 40)));
    ASSERT_TRUE(test::showAndExpose(&other));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WindowDelegate delegate;
        // Refusal rows set this before the window exists, so the answer is in place for any
        // closing attempt during the row.
        delegate.allowClose = row.allow;
        auto window = makeWindow(0);
        auto* field = new QLineEdit;
        window->setContentView(field);
        window->setHasCloseButton(true);
        window->setClosesOnClickOutside(row.closesOnClick);
        if (row.withDelegate)
            window->setDelegate(&delegate);
        QSignalSpy willClose(window.get(), &TQFloatingWindow::windowWillClose);
        QSignalSpy otherClicked(&other, &QPushButton::clicked);
        window->attachToWindow(nullptr, screen.topLeft() + QPoint(50, 50));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

        switch (row.via) {
        case Via::Escape:
            // Sent to the frame view, not to a content field, with Shift held; the Escape rows
            // still expect the delegate to be asked and to decide.
            QTest::keyClick(window->frameView(), Qt::Key_Escape, Qt::ShiftModifier);
            break;
        case Via::EscapeInAField:
            QTest::keyClick(field, Qt::Key_Escape);
            break;
        case Via::ControlW:
            QTest::keyClick(field, Qt::Key_W, Qt::ControlModifier);
            break;
        case Via::CloseButton:
            QTest::mouseClick(window->closeButton(), Qt::LeftButton);
            break;
        case Via::WindowSystem:
            // What the window manager's close button delivers.
            window->windowHandle()->close();
            break;
        case Via::Program:
            // The program's close returns whether the window actually closed, so a refusal shows
            // up both here and in isVisible.
            EXPECT_EQ(window->close(), row.closed);
            break;
        case Via::ClickOutside:
            QTest::mouseClick(&other, Qt::LeftButton);
            EXPECT_EQ(otherClicked.count(), 0) << "the click meant leaving, not the button";
            break;
        case Via::ClickInside:
            QTest::mouseClick(field, Qt::LeftButton);
            break;
        }
        EXPECT_EQ(window->isVisible(), !row.closed);
        EXPECT_EQ(willClose.count(), row.closed ? 1 : 0);
        // A click inside the window is no closing attempt, so the delegate must not even be asked.
        if (row.via == Via::ClickInside) {
            EXPECT_TRUE(delegate.asked.empty());
        } else if (row.withDelegate) {
            ASSERT_EQ(delegate.asked.size(), 1u);
            EXPECT_EQ(delegate.asked[0], window.get());
        }
        // Once the window is gone, the other window takes its clicks again.
        window.reset();
        QTest::mouseClick(&other, Qt::LeftButton);
        EXPECT_EQ(otherClicked.count(), 1);
    }
}

// A window that does not close on a click outside leaves the click to the window it was meant for.
TEST_F(FloatingWindowTest, AClickOutsideAWindowThatStaysReachesItsTarget)
{
    QPushButton other(QStringLiteral("Elsewhere"));
    other.setGeometry(QRect(screen.topLeft() + QPoint(500, 400), QSize(120, 40)));
    ASSERT_TRUE(test::showAndExpose(&other));
    WindowDelegate delegate;
    auto window = makeWindow(0);
    window->setContentView(new QLineEdit);
    window->setDelegate(&delegate);
    window->attachToWindow(nullptr, screen.topLeft() + QPoint(50, 50));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QSignalSpy otherClicked(&other, &QPushButton::clicked);
    // The window stays open with no click-outside closing, so the click goes to the button and the
    // delegate is never asked.
    QTest::mouseClick(&other, Qt::LeftButton);
    EXPECT_EQ(otherClicked.count(), 1);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(delegate.asked.empty());
    // Hidden, a window that closes on a click outside takes none.
    window->setClosesOnClickOutside(true);
    window->hide();
    QTest::mouseClick(&other, Qt::LeftButton);
    // Now 2: the hidden window let this second click through as well.
    EXPECT_EQ(otherClicked.count(), 2);
    EXPECT_TRUE(delegate.asked.empty());
}

TEST_F(FloatingWindowTest, TheCloseButtonSitsInTheTitleBandBesideTheTitleBarView)
{
    auto window = makeWindow(-1);
    auto* bar = new QWidget;
    window->setTitlebar(bar);
    const QRectF band = window->frameView()->titlebarFrame();
    // The band starts after the 11-point left arrow, is 313 - 11 = 302 wide and 9 + 20 = 29 high,
    // and the title bar view fills it until a button is added.
    EXPECT_EQ(band, QRectF(11, 0, 302, 29));
    EXPECT_EQ(bar->geometry(), band.toRect());

    window->setHasCloseButton(true);
    // Asked twice on purpose: the second call must not add another button, so exactly one
    // TQTriStateButton child remains.
    window->setHasCloseButton(true);
    EXPECT_EQ(window->frameView()->findChildren<TQTriStateButton*>().size(), 1);
    TQTriStateButton* button = window->closeButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->size(), QSize(12, 12));
    // The 12 x 12 button sits 8 in from the band's left edge, which starts at 11, and 8 down from
    // the top.
    EXPECT_EQ(button->pos(), QPoint(11 + 8, 8));
    // The title bar view starts 4 points after the button and is narrower by its width and 12.
    EXPECT_EQ(bar->x(), button->geometry().right() + 1 + 4);
    EXPECT_EQ(bar->width(), 302 - 12 - 12);

    window->setHasCloseButton(false);
    window->setHasCloseButton(false);
    // Turning the button off twice must also be harmless: the button is gone and hasCloseButton
    // reports false.
    EXPECT_EQ(window->closeButton(), nullptr);
    EXPECT_FALSE(window->hasCloseButton());

    // Without a title the title bar view is kept but not shown.
    TQFloatingWindow untitled(QRect(0, 0, 200, 100), QString(), 0);
    auto* hidden = new QWidget;
    untitled.setTitlebar(hidden);
    // With no title the view is kept and returned by titlebar but left hidden.
    EXPECT_EQ(untitled.titlebar(), hidden);
    EXPECT_TRUE(hidden->isHidden());
}

TEST_F(FloatingWindowTest, TheDrawerSlidesOutEightyPointsAndBackTellingItsDelegate)
{
    WindowDelegate delegate;
    auto window = makeWindow(0);
    auto* content = new QWidget;
    window->setContentView(content);
    window->attachToWindow(nullptr, screen.topLeft() + QPoint(40, 40));
    const QRect closed = window->frame();
    const QRect contentBefore = content->geometry();

    // Without a pace override the slide has finished by the time this returns, so both delegate
    // calls are already recorded and the frame is already grown.
    window->makeDrawerVisible(true, &delegate);
    EXPECT_TRUE(window->hasDrawer());
    EXPECT_EQ(window->frame(), closed.adjusted(0, 0, 0, TQFloatingWindow::kDrawerHeight));
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"willAppear", "didAppear"}));
    // The content keeps its place; the divider lies under it, 5 high, its bottom edge 8 below it.
    EXPECT_EQ(content->geometry(), contentBefore);
    TQShadowedDivider* divider = window->drawerDivider();
    EXPECT_TRUE(divider->isVisible());
    EXPECT_TRUE(divider->shouldDrawShadow());
    EXPECT_EQ(divider->geometry(),
              QRect(contentBefore.x() - 1, contentBefore.bottom() + 1 + 3, contentBefore.width() + 2, 5));
    // The drawer's content, set when it came out, lies in the new space.
    ASSERT_NE(window->drawerContentView(), nullptr);
    // The drawer content fills contentRectForDrawer, 76 high and ending 4 above the frame view's
    // bottom edge, as the next two checks pin down.
    EXPECT_EQ(window->drawerContentView()->geometry(), window->contentRectForDrawer());
    EXPECT_EQ(window->contentRectForDrawer().bottom() + 1, window->frameView()->height() - 4);
    EXPECT_EQ(window->contentRectForDrawer().height(), 76);
    EXPECT_TRUE(window->drawerContentView()->isVisible());

    delegate.calls.clear();
    window->makeDrawerVisible(false, &delegate);
    EXPECT_FALSE(window->hasDrawer());
    EXPECT_EQ(window->frame(), closed);
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"willDisappear", "didDisappear"}));
    EXPECT_FALSE(divider->isVisible());
    EXPECT_EQ(content->geometry(), contentBefore);
    EXPECT_EQ(window->drawerContentView(), nullptr);
}

TEST_F(FloatingWindowTest, TheDrawerTakesItsTimeAtTheNormalPace)
{
    // Runs animations at the normal pace for this test, so the slide can be seen part way through.
    Animations::FactorOverride normalPace(1.0);
    WindowDelegate delegate;
    auto window = makeWindow(0);
    const QRect closed = window->frame();
    // The delegate hears willAppear at once, while didAppear waits for the animation to end; the
    // waitUntil below relies on that.
    window->makeDrawerVisible(true, &delegate);
    // Under way: told it will appear, not yet that it did.
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"willAppear"}));
    EXPECT_LT(window->frame().height(), closed.height() + TQFloatingWindow::kDrawerHeight);
    // didAppear, the second entry, arrives only once the frame has reached its full drawer height.
    ASSERT_TRUE(test::waitUntil([&] { return delegate.calls.size() == 2; }));
    EXPECT_EQ(window->frame(), closed.adjusted(0, 0, 0, TQFloatingWindow::kDrawerHeight));
}

TEST_F(FloatingWindowTest, DraggingAKeyWindowHidesItsArrowAndRemembersWhereItWent)
{
    const auto parent = makeParent(QRect(screen.x() + 40, screen.y() + 40, 300, 200));
    auto window = makeWindow(-1);
    window->attachToWindow(parent.get(), QPoint(290, 60));
    // Once it has become key, the window's moves are watched.
    ASSERT_TRUE(test::waitUntil([&] { return window->frameView()->isObservingMoves(); }));
    // Placing it stored nothing.
    EXPECT_FALSE(Settings::contains(Frame::kLastPositionKey));

    Frame* frameView = window->frameView();
    const QPoint grip(150, 100); // the background, below the title band
    QTest::mousePress(frameView, Qt::LeftButton, {}, grip);
    QTest::mouseMove(frameView, grip + QPoint(30, 20));
    QTest::mouseRelease(frameView, Qt::LeftButton, {}, grip + QPoint(30, 20));
    // Only a real drag of a key window writes the position; placing it by attachToWindow did not,
    // as checked above.
    ASSERT_TRUE(test::waitUntil([&] { return Settings::contains(Frame::kLastPositionKey); }));
    EXPECT_TRUE(frameView->shouldHidePointer());
    // The remembered value is the frame's top-left after the drag, read back through the same
    // parser the next window uses.
    EXPECT_EQ(Frame::lastKnownPlainQSDLocation(), window->frame().topLeft());

    // The next free-standing window opens there.
    auto next = makeWindow(0, QString());
    next->attachToWindow(parent.get(), QPoint(5, 5));
    // A free-standing window attached at 5, 5 opens at the remembered spot instead, the top-left
    // of the dragged window.
    EXPECT_EQ(next->frame().topLeft(), window->frame().topLeft());
}

TEST_F(FloatingWindowTest, ASmallWindowNeverBecomesKeySoDraggingItChangesNothing)
{
    // Size 1 cannot become key, so its moves are never watched; the drag below must change neither
    // the arrow nor Settings.
    auto window = makeWindow(-1);
    window->setWindowSize(1);
    window->attachToWindow(nullptr, screen.topLeft() + QPoint(100, 200));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QCoreApplication::processEvents();
    EXPECT_FALSE(window->isActiveWindow());
    EXPECT_FALSE(window->frameView()->isObservingMoves());

    Frame* frameView = window->frameView();
    QTest::mousePress(frameView, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseMove(frameView, QPoint(140, 120));
    QTest::mouseRelease(frameView, Qt::LeftButton, {}, QPoint(140, 120));
    QCoreApplication::processEvents();
    EXPECT_FALSE(frameView->shouldHidePointer());
    EXPECT_FALSE(Settings::contains(Frame::kLastPositionKey));
}

TEST_F(FloatingWindowTest, AnUnreadableRememberedPositionMeansNone)
{
    // A null value, text that is not a pair and a pair missing its second number all read back as
    // QPoint().
    for (const QString& stored : {QString(), QStringLiteral("garbage"), QStringLiteral("{1, }")}) {
        SCOPED_TRACE(stored.toStdString());
        Settings::setValue(Frame::kLastPositionKey, stored.isNull() ? QVariant() : QVariant(stored));
        EXPECT_EQ(Frame::lastKnownPlainQSDLocation(), QPoint());
    }
    Settings::setValue(Frame::kLastPositionKey, QStringLiteral("{120.5, -30}"));
    // Numbers are parsed as reals and rounded: 120.5 becomes 121 and the negative -30 is kept as
    // it is.
    EXPECT_EQ(Frame::lastKnownPlainQSDLocation(), QPoint(121, -30));
}

TEST_F(FloatingWindowTest, HidingTheArrowStraightensTheOutlineAndKeepsTheContent)
{
    auto window = makeWindow(-1);
    Frame* frameView = window->frameView();
    const QRectF bounds(frameView->rect());
    // 3 points in from the frame view's left edge, at the tip's height of 50, which lies inside
    // the arrow while it is drawn.
    const QPointF inArrow(3, 39 + 11); // just inside the tip, 39 + 11 below the top edge
    EXPECT_TRUE(frameView->outlinePath().contains(inArrow));
    const QRectF content = window->contentRectForFrameRect(bounds);

    QImage before(frameView->size(), QImage::Format_ARGB32_Premultiplied);
    before.fill(Qt::transparent);
    frameView->render(&before);
    // An opaque pixel there shows the arrow is painted, not just part of the outline path.
    EXPECT_GT(qAlpha(before.pixel(inArrow.toPoint())), 200);

    frameView->setShouldHidePointer(true);
    EXPECT_FALSE(frameView->outlinePath().contains(inArrow));
    // Hiding the arrow changes only the outline; the content rect of the same bounds stays where
    // it was.
    EXPECT_EQ(window->contentRectForFrameRect(bounds), content);
    QImage after(frameView->size(), QImage::Format_ARGB32_Premultiplied);
    after.fill(Qt::transparent);
    frameView->render(&after);
    // With the arrow hidden nothing is painted at that pixel, so the straightened outline really
    // excludes the arrow area.
    EXPECT_EQ(qAlpha(after.pixel(inArrow.toPoint())), 0);
}

TEST_F(FloatingWindowTest, OutlineGeometryOfTheArrowsAndCorners)
{
    struct Row
    {
        const char* name;
        int arrow;
        int size;
        std::vector<QPointF> inside;
        std::vector<QPointF> outside;
    };
    // The frame of content 300 x 200: 313 x 238 with a side arrow, 302 x 238 + 11 with a bottom one.
    const std::vector<Row> rows{
        {"left arrow: tip 50 below the top", -1, 0, {{0.8, 50}, {20, 1}}, {{5, 20}, {5, 80}, {0.5, 0.5}}},
        {"right arrow", 1, 0, {{312.2, 50}}, {{308, 20}, {312, 1}}},
        {"bottom arrow: tip at the centre of the bottom edge", 2, 0, {{151, 247.5}}, {{100, 245}}},
        {"small window: the tip at half the height", -1, 1, {{1, 119}}, {{1, 50}}},
    };
    // Each row names points that must lie inside or outside the border path of the full frame
    // view. For example (0.5, 0.5) falls outside because of the rounded top-left corner.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto window = makeWindow(row.arrow);
        window->setWindowSize(row.size);
        // The path is built for the frame view's own rect, so the point coordinates are local to
        // the frame view.
        const QPainterPath outline =
            window->frameView()->borderPathInRect(QRectF(window->frameView()->rect()));
        for (const QPointF& point : row.inside)
            EXPECT_TRUE(outline.contains(point)) << point.x() << "," << point.y();
        for (const QPointF& point : row.outside)
            EXPECT_FALSE(outline.contains(point)) << point.x() << "," << point.y();
    }
}

TEST(BezierPathExtensions, HalfRoundRectangleHasRoundTopAndSquareBottomCorners)
{
    // A 100 x 29 rect, the title band's height, with radius 8: only the top corners are rounded.
    const QPainterPath path = BezierPathExtensions::halfRoundPathWithRect(QRectF(0, 0, 100, 29), 8);
    // Square bottom corners.
    EXPECT_TRUE(path.contains(QPointF(0.5, 28.5)));
    EXPECT_TRUE(path.contains(QPointF(99.5, 28.5)));
    // Round top corners around (8, 8) and (92, 8): 7.8 from the centre is in, 9.9 is out.
    EXPECT_TRUE(path.contains(QPointF(2.5, 2.5)));
    EXPECT_TRUE(path.contains(QPointF(97.5, 2.5)));
    EXPECT_FALSE(path.contains(QPointF(1, 1)));
    EXPECT_FALSE(path.contains(QPointF(99, 1)));
    // The path covers the rect exactly, with rounding only taking area away at the top corners.
    EXPECT_EQ(path.boundingRect(), QRectF(0, 0, 100, 29));
}

TEST(ShadowedDivider, DrawsItsHairlineAndTheShadowOnlyWhenAsked)
{
    TQShadowedDivider divider;
    divider.resize(50, 5);
    // Renders onto white each time, so an unpainted pixel reads back as pure white.
    const auto render = [&] {
        QImage image(divider.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        divider.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    QImage image = render();
    // The top row holds the grey hairline; without the shadow the row below stays white.
    EXPECT_EQ(image.pixel(25, 0), qRgb(0x55, 0x55, 0x55));
    EXPECT_EQ(image.pixel(25, 1), qRgb(0xFF, 0xFF, 0xFF));
    divider.setShouldDrawShadow(true);
    image = render();
    // With the shadow, row 1 is darker than row 3 and clearly below white, so the shadow fades
    // going down from the hairline.
    EXPECT_LT(qRed(image.pixel(25, 1)), qRed(image.pixel(25, 3)));
    EXPECT_LT(qRed(image.pixel(25, 1)), 200);
}

} // namespace
} // namespace tavrel

#include "FloatingWindowTest.moc"

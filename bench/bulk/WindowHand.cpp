/*
 * Sends real input to widgets through QTest, aimed at the top-level QWindow rather than at the
 * widget, so that the window's focus, shortcuts and popup grabs route each event. Points are given
 * in the widget's coordinates and mapped into its top-level's. Waiting runs a local event loop
 * that timers end, and the menu and window helpers read the application's active popup and its
 * visible top-levels.
 */
#include "WindowHand.h"

#include "platform/ui/UserInterfaceItem.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

namespace tavrel::bench::hand {

namespace {

// Null when the top-level has no native window yet, and every input function then sends nothing.
QWindow* windowOf(QWidget* widget)
{
    QWidget* top = widget->window();
    return top ? top->windowHandle() : nullptr;
}

QPoint inWindow(QWidget* widget, const QPoint& at)
{
    return widget->mapTo(widget->window(), at);
}

} // namespace

// The condition is polled every 10 ms and once more after the loop, so a condition met just as the
// time runs out still counts; if it already holds, no loop runs.
bool waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    if (condition())
        return true;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    poll.start();
    loop.exec();
    return condition();
}

void idle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void key(QWidget* anyInWindow, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    if (QWindow* window = windowOf(anyInWindow))
        QTest::keyClick(window, key, modifiers);
}

void type(QWidget* anyInWindow, const QString& text)
{
    QWindow* window = windowOf(anyInWindow);
    if (!window)
        return;
    // Each character is sent as its Latin-1 code, one key click per character.
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

void click(QWidget* widget, const QPoint& at, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    if (QWindow* window = windowOf(widget))
        QTest::mouseClick(window, button, modifiers, inWindow(widget, at));
}

void rightClick(QWidget* widget, const QPoint& at)
{
    QWindow* window = windowOf(widget);
    if (!window)
        return;
    // For a shown menu, the release point is carried through screen coordinates into the menu
    // window's own coordinates.
    QTest::mousePress(window, Qt::RightButton, {}, inWindow(widget, at));
    // The menu, shown by the press, takes the release: a release on the row would pick nothing.
    if (QMenu* menu = shownMenu(); menu && menu->windowHandle())
        QTest::mouseRelease(menu->windowHandle(), Qt::RightButton, {},
                            menu->windowHandle()->mapFromGlobal(widget->mapToGlobal(at)));
    else
        QTest::mouseRelease(window, Qt::RightButton, {}, inWindow(widget, at));
}

void pressAndDrag(QWidget* widget, const QPoint& from, const QPoint& to, const std::function<bool()>& started)
{
    QWindow* window = windowOf(widget);
    if (!window)
        return;
    QTest::mousePress(window, Qt::LeftButton, {}, inWindow(widget, from));
    const int steps = 8;
    // Each move covers one more eighth of the way: from (0,0) to (80,40) the first moves go to
    // (10,5) and (20,10).
    for (int step = 1; step <= steps && !started(); ++step)
        QTest::mouseMove(window, inWindow(widget, from + (to - from) * step / steps));
    // Once `started` holds, the button stays down and finishing the drag is left to the caller.
    if (!started())
        QTest::mouseRelease(window, Qt::LeftButton, {}, inWindow(widget, to));
}

// The active popup is the one shown last, so an open submenu wins over its parent.
QMenu* shownMenu()
{
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

QAction* itemOf(QMenu* menu, const QString& command)
{
    if (!menu)
        return nullptr;
    for (QAction* item : menu->actions())
        if (UserInterfaceItem::command(item) == command)
            return item;
    return nullptr;
}

bool choose(QMenu* menu, QAction* item)
{
    if (!menu || !item || !item->isEnabled() || !menu->actions().contains(item) || !menu->windowHandle())
        return false;
    // The pointer moves onto the item's centre first and then clicks there, in the menu window's
    // coordinates.
    const QPoint at = menu->actionGeometry(item).center();
    QTest::mouseMove(menu->windowHandle(), at);
    QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, at);
    return true;
}

void closeMenus()
{
    while (QMenu* menu = shownMenu()) {
        if (QWindow* window = menu->windowHandle())
            QTest::keyClick(window, Qt::Key_Escape);
        else
            menu->close();
        // A menu that Escape left open is closed directly, so the loop does not come back to the
        // same menu.
        if (shownMenu() == menu)
            menu->close();
    }
}

QSet<QWidget*> shownWindows()
{
    QSet<QWidget*> shown;
    // Menus and message boxes are left out, so popups and alerts never count as new windows.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && !qobject_cast<QMenu*>(top) && !qobject_cast<QMessageBox*>(top))
            shown.insert(top);
    return shown;
}

QWidget* newWindow(const QSet<QWidget*>& before)
{
    // QSet has no order, so when several windows are new any one of them may be returned.
    for (QWidget* top : shownWindows())
        if (!before.contains(top))
            return top;
    return nullptr;
}

} // namespace tavrel::bench::hand

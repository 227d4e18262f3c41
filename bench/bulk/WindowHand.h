#pragma once

#include <QList>
#include <QPoint>
#include <QSet>
#include <QString>
#include <Qt>
#include <functional>

class QAction;
class QMenu;
class QMimeData;
class QWidget;

namespace tavrel::bench {

// Real input to the program's widgets, as the window system hands it over: keys and clicks go
// through the window (its focus, its shortcuts, the menus' grab), a right press makes the context menu
// event the platform makes, and waiting is the event loop's, never a sleep.
namespace hand {

// Runs the event loop until the condition holds or the time passed; answers the condition.
bool waitFor(const std::function<bool()>& condition, int timeoutMs);
// Runs the event loop for the time.
void idle(int ms);

// A key typed into the window that has the focus (the window of the widget).
void key(QWidget* anyInWindow, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Text typed into the widget's window, letter by letter.
void type(QWidget* anyInWindow, const QString& text);
// A click at the point of the widget.
void click(QWidget* widget, const QPoint& at, Qt::MouseButton button = Qt::LeftButton,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// A right press and release at the point of the widget: the platform's context menu comes with the
// press.
void rightClick(QWidget* widget, const QPoint& at);
// A press at `from` and moves with the button held towards `to`, until `started` holds or the moves
// end (then released there).
void pressAndDrag(QWidget* widget, const QPoint& from, const QPoint& to,
                  const std::function<bool()>& started);

// The menu shown now (the last popped up), or none.
QMenu* shownMenu();
// The item of the menu that sends the command, or none.
QAction* itemOf(QMenu* menu, const QString& command);
// Clicks the item where the menu draws it; false when it is disabled or not in the menu.
bool choose(QMenu* menu, QAction* item);
// Closes every menu shown (Escape).
void closeMenus();

// The visible top-level windows but menus and alerts.
QSet<QWidget*> shownWindows();
// A window shown since the set was taken, or none.
QWidget* newWindow(const QSet<QWidget*>& before);

} // namespace hand
} // namespace tavrel::bench

#pragma once

#include <QPoint>
#include <Qt>
#include <functional>

class QWidget;

namespace tavrel::test {

// Shows a top-level widget and waits until it is exposed; answers whether it was.
bool showAndExpose(QWidget* widget);

// Clicks the number of times at a point in quick succession (within the double-click interval and
// distance), each press and release delivered as a spontaneous event as a user's would be. QTest
// spaces its clicks apart so that they never count as one multiple click; this does the opposite.
void multiClick(QWidget* widget, const QPoint& position, int count, Qt::MouseButton button = Qt::LeftButton);

// A mouse move without buttons to a point, delivered as a user's would be (QTest only moves the
// cursor, which reaches the widget only on some platforms).
void moveMouse(QWidget* widget, const QPoint& position);
// A press of the left button at one point, moves with it held towards another in a few steps, then its
// release there, each delivered as a user's would be (what a drag by the mouse is made of). Once
// dragging() answers true a drag has the pointer: the platform's drag takes the moves left and the
// release, and the widget gets none of them (as on X11).
void pressMoveRelease(QWidget* widget, const QPoint& from, const QPoint& to, int steps = 6,
                      const std::function<bool()>& dragging = {});
// Closes the floating windows a test left open; a dialog that asks before closing (people entered)
// is answered with its sheet's default button, which closes it without them.
void closeFloatingWindows();

// The mouse entering and leaving a widget.
void enterWidget(QWidget* widget, const QPoint& position);
void leaveWidget(QWidget* widget);

} // namespace tavrel::test

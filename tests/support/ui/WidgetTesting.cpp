/*
 * Drives widgets in tests as a user would. Mouse, enter and leave events go straight through the
 * application object, marked spontaneous, instead of through QTest's own delivery; other helpers
 * show a window and close leftover floating windows. The mouse helpers share QTest's timestamp
 * counter: they read QTest::lastMouseTimestamp before sending and write it back afterwards. That
 * way events QTest sends later still come after theirs and are never paired with them into one
 * multiple click.
 */
#include "support/ui/WidgetTesting.h"

#include "controls/TQFloatingWindow.h"

#include <QApplication>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QWidget>

namespace tavrel::test {

bool showAndExpose(QWidget* widget)
{
    widget->show();
    return QTest::qWaitForWindowExposed(widget);
}

void closeFloatingWindows()
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* floating = qobject_cast<TQFloatingWindow*>(top);
        // Only a visible floating window whose close() is refused reaches the loop below. That
        // loop clicks the default button of each visible message box inside the window; close() is
        // not called on the window again here.
        if (!floating || !floating->isVisible() || floating->close())
            continue;
        for (QMessageBox* sheet : floating->findChildren<QMessageBox*>())
            if (sheet->isVisible() && sheet->defaultButton())
                sheet->defaultButton()->click();
    }
}

namespace {
void sendMouse(QWidget* widget, QEvent::Type type, const QPoint& position, Qt::MouseButton button,
               Qt::MouseButtons buttons, int timestamp)
{
    // The global position is mapped from the widget, so it matches where the widget sits on
    // screen. button is the one that changed with this event; buttons are the ones held after it.
    QMouseEvent event(type, QPointF(position), QPointF(widget->mapToGlobal(position)), button, buttons,
                      Qt::NoModifier, QPointingDevice::primaryPointingDevice());
    event.setTimestamp(ulong(timestamp));
    // Marked spontaneous and handed to notify, the event runs through the application's and the
    // widget's event filters at once, as one from the window system does, with nothing queued.
    QSpontaneKeyEvent::setSpontaneous(&event);
    qApp->notify(widget, &event);
}
} // namespace

void multiClick(QWidget* widget, const QPoint& position, int count, Qt::MouseButton button)
{
    // Continue QTest's clock so that its own later events stay in order.
    int timestamp = QTest::lastMouseTimestamp + QTest::mouseDoubleClickInterval;
    // Each press and release is 10 ms after the one before, so count clicks at one point make one
    // multiple click. With count 2 and a start of T, the stamps are T+10, T+20, T+30 and T+40.
    for (int i = 0; i < count; ++i) {
        sendMouse(widget, QEvent::MouseButtonPress, position, button, button, timestamp += 10);
        sendMouse(widget, QEvent::MouseButtonRelease, position, button, Qt::NoButton, timestamp += 10);
    }
    // Moving the clock a whole double-click interval past the last stamp keeps a later QTest click
    // from pairing with these.
    QTest::lastMouseTimestamp = timestamp + QTest::mouseDoubleClickInterval;
}

void moveMouse(QWidget* widget, const QPoint& position)
{
    // A move only advances the shared clock by one tick.
    sendMouse(widget, QEvent::MouseMove, position, Qt::NoButton, Qt::NoButton, ++QTest::lastMouseTimestamp);
}

void pressMoveRelease(QWidget* widget, const QPoint& from, const QPoint& to, int steps,
                      const std::function<bool()>& dragging)
{
    // Starting one double-click interval after QTest's last event keeps this press from joining an
    // earlier click.
    int timestamp = QTest::lastMouseTimestamp + QTest::mouseDoubleClickInterval;
    sendMouse(widget, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, timestamp += 10);
    // Move k of steps lands at from + (to - from) * k / steps, divided as integers per coordinate:
    // from (0,0) to (30,0) in 6 steps gives x = 5, 10, 15, 20, 25, 30. dragging() is asked before
    // every move, the first included, and once it answers true the widget gets no more moves.
    for (int step = 1; step <= steps && !(dragging && dragging()); ++step)
        sendMouse(widget, QEvent::MouseMove, from + (to - from) * step / steps, Qt::NoButton, Qt::LeftButton,
                  timestamp += 10);
    // The widget gets the release only when no dragging callback was given or it still answers
    // false.
    if (!(dragging && dragging()))
        sendMouse(widget, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, timestamp += 10);
    QTest::lastMouseTimestamp = timestamp + QTest::mouseDoubleClickInterval;
}

void enterWidget(QWidget* widget, const QPoint& position)
{
    const QPointF local(position);
    // The local and window positions are both the given point; only the global one is mapped.
    QEnterEvent event(local, local, widget->mapToGlobal(local));
    QSpontaneKeyEvent::setSpontaneous(&event);
    qApp->notify(widget, &event);
}

void leaveWidget(QWidget* widget)
{
    // Leave carries no position, so a plain event of that type is enough.
    QEvent event(QEvent::Leave);
    QSpontaneKeyEvent::setSpontaneous(&event);
    qApp->notify(widget, &event);
}

} // namespace tavrel::test

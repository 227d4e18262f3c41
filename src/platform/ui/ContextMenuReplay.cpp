#include "platform/ui/ContextMenuReplay.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace tavrel {

ContextMenuReplay::ContextMenuReplay() : QObject(qApp)
{
    // Qt's X11 integration never replays a press that closed a popup.
    m_enabled = QGuiApplication::platformName() == QLatin1String("xcb");
    qApp->installEventFilter(this);
}

ContextMenuReplay* ContextMenuReplay::instance()
{
    static QPointer<ContextMenuReplay> replay;
    if (!replay && qApp)
        replay = new ContextMenuReplay;
    return replay;
}

bool ContextMenuReplay::isEnabled()
{
    ContextMenuReplay* replay = instance();
    return replay && replay->m_enabled;
}

void ContextMenuReplay::setEnabled(bool enabled)
{
    if (ContextMenuReplay* replay = instance())
        replay->m_enabled = enabled;
}

bool ContextMenuReplay::eventFilter(QObject* watched, QEvent* event)
{
    // A quick second right click comes as a double click.
    if (!m_enabled ||
        (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick))
        return false;
    auto* press = static_cast<QMouseEvent*>(event);
    QWidget* popup = QApplication::activePopupWidget();
    if (press->button() != Qt::RightButton || !popup || watched != popup)
        return false;
    const QPoint global = press->globalPosition().toPoint();
    if (popup->rect().contains(popup->mapFromGlobal(global)))
        return false;
    // After the popup has handled the press (and closed).
    const Qt::KeyboardModifiers modifiers = press->modifiers();
    QTimer::singleShot(0, this, [global, modifiers] { deliver(global, modifiers); });
    return false;
}

void ContextMenuReplay::deliver(const QPoint& globalPosition, Qt::KeyboardModifiers modifiers)
{
    // Another popup still open (the press landed in a parent menu) keeps the press its own.
    if (QApplication::activePopupWidget())
        return;
    QWidget* target = QApplication::widgetAt(globalPosition);
    if (!target || !target->isEnabled())
        return;
    // A window behind a modal one takes no input.
    if (QWidget* modal = QApplication::activeModalWidget();
        modal && !modal->isAncestorOf(target) && modal != target)
        return;
    QContextMenuEvent menu(QContextMenuEvent::Mouse, target->mapFromGlobal(globalPosition), globalPosition,
                           modifiers);
    QApplication::sendEvent(target, &menu);
}

} // namespace tavrel

#include "platform/ui/DropRefusal.h"

#include <QDropEvent>
#include <QWidget>

namespace tavrel {

DropRefusal::DropRefusal(QWidget* widget) : QObject(widget) {}

void DropRefusal::install(QWidget* widget)
{
    if (!widget || widget->findChild<DropRefusal*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    widget->setAcceptDrops(true);
    widget->installEventFilter(new DropRefusal(widget));
}

bool DropRefusal::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter: {
        // Taken, so that it goes no further up, but with no action: nothing may happen here.
        auto* drag = static_cast<QDropEvent*>(event);
        drag->setDropAction(Qt::IgnoreAction);
        drag->accept();
        return true;
    }
    case QEvent::DragMove:
    case QEvent::Drop:
        static_cast<QDropEvent*>(event)->setDropAction(Qt::IgnoreAction);
        event->ignore();
        return true;
    default:
        return QObject::eventFilter(watched, event);
    }
}

} // namespace tavrel

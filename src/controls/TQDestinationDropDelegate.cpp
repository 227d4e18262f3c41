/*
 * Gives the drop-target protocol its default answers and a static way to call it. The three
 * virtual hooks answer false unless a subclass overrides them. The static canAccept, validate and
 * process calls all go through ask, which casts the QObject to this interface and calls the
 * matching hook. Any object that does not implement the interface gets false. dragOperation
 * chooses copy for a non-empty file list and move for anything else.
 */
#include "controls/TQDestinationDropDelegate.h"

#include "platform/ui/DragBus.h"
#include "platform/ui/MessageNames.h"

#include <QDropEvent>

namespace tavrel {

bool TQDestinationDropDelegate::acceptorCanAcceptDraggingInfo(QObject*, QDropEvent*)
{
    return false;
}

bool TQDestinationDropDelegate::acceptorValidateDraggingInfo(QObject*, QDropEvent*)
{
    return false;
}

bool TQDestinationDropDelegate::acceptorProcessDraggingInfo(QObject*, QDropEvent*)
{
    return false;
}

bool TQDestinationDropDelegate::respondsTo(const QObject* delegate, Method method)
{
    Q_UNUSED(method);
    // The method is ignored: an object implementing the interface responds to all three, because a
    // hook it does not override still answers false.
    return dynamic_cast<const TQDestinationDropDelegate*>(delegate) != nullptr;
}

bool TQDestinationDropDelegate::canAcceptDraggingInfo(QObject* delegate, QObject* acceptor, QDropEvent* info)
{
    return ask(delegate, Method::CanAccept, acceptor, info);
}

bool TQDestinationDropDelegate::validateDraggingInfo(QObject* delegate, QObject* acceptor, QDropEvent* info)
{
    return ask(delegate, Method::Validate, acceptor, info);
}

bool TQDestinationDropDelegate::processDraggingInfo(QObject* delegate, QObject* acceptor, QDropEvent* info)
{
    return ask(delegate, Method::Process, acceptor, info);
}

Qt::DropAction TQDestinationDropDelegate::dragOperation(const QMimeData* data)
{
    // Null data, or data whose DragBus::fileNames list is empty, gives MoveAction.
    return data && !DragBus::fileNames(data).isEmpty() ? Qt::CopyAction : Qt::MoveAction;
}

bool TQDestinationDropDelegate::ask(QObject* delegate, Method method, QObject* acceptor, QDropEvent* info)
{
    if (auto* typed = dynamic_cast<TQDestinationDropDelegate*>(delegate)) {
        switch (method) {
        case Method::CanAccept:
            return typed->acceptorCanAcceptDraggingInfo(acceptor, info);
        case Method::Validate:
            return typed->acceptorValidateDraggingInfo(acceptor, info);
        case Method::Process:
            return typed->acceptorProcessDraggingInfo(acceptor, info);
        }
    }
    // Reached for a null delegate, or for an object that is not a TQDestinationDropDelegate.
    return false;
}

} // namespace tavrel

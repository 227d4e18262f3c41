#include "controls/TQDestinationDropDelegate.h"

#include "platform/runtime/Invocation.h"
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

namespace {
// The design's three methods share their first keyword; the second joins the name, as everywhere
// else where two selectors would clash.
QString selectorFor(TQDestinationDropDelegate::Method method)
{
    switch (method) {
    case TQDestinationDropDelegate::Method::CanAccept:
        return Selectors::acceptorCanAcceptDraggingInfo;
    case TQDestinationDropDelegate::Method::Validate:
        return Selectors::acceptorValidateDraggingInfo;
    case TQDestinationDropDelegate::Method::Process:
        break;
    }
    return Selectors::acceptorProcessDraggingInfo;
}
} // namespace

bool TQDestinationDropDelegate::respondsTo(const QObject* delegate, Method method)
{
    if (dynamic_cast<const TQDestinationDropDelegate*>(delegate))
        return true;
    // A delegate that does not implement the interface yet is asked by name.
    return Invocation::respondsToSelector(delegate, selectorFor(method));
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
        return false;
    }
    // A delegate that does not implement the interface yet is asked by name.
    if (!respondsTo(delegate, method))
        return false;
    const InvocationPtr invocation = Invocation::invocationForSelector(selectorFor(method), delegate);
    invocation->setArgument(Invocation::kFirstArgument, QVariant::fromValue(acceptor));
    invocation->setArgument(Invocation::kFirstArgument + 1, QVariant::fromValue(info));
    return invocation->invoke() && invocation->returnValue().toBool();
}

} // namespace tavrel

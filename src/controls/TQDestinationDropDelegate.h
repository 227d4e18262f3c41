#pragma once

#include <QString>
#include <Qt>

class QDropEvent;
class QMimeData;
class QObject;

namespace tavrel {

// How the drop targets of the interface (list tables, the drop matrix, the drop button, the status
// item's drop view) let a controller decide on a drag and carry the drop out. The delegate is a
// QObject implementing this interface; each of the three methods is optional, and one it does not
// override answers false.
//
// The acceptor is the widget that received the drag, so one controller can serve several targets. The
// dragging info is the drag event itself (data, position in the acceptor, source, actions; the drag's
// number is DragBus::sequence(info->mimeData())).
//
// The notifications that let views follow a list's drop highlight and a cancelled drag are DragBus's
// kDragAreaCleanNotification, kDragAreaHighlightNotification and kDragDidCancelNotification (a
// target whose drag leaves while CurrentEvent::isCancel() posts the last, without object).
class TQDestinationDropDelegate
{
public:
    virtual ~TQDestinationDropDelegate() = default;

    // A drag enters or moves over the target; false refuses it (no operation, no highlight).
    virtual bool acceptorCanAcceptDraggingInfo(QObject* acceptor, QDropEvent* info);
    // The user releases the drag over the target; false refuses the drop.
    virtual bool acceptorValidateDraggingInfo(QObject* acceptor, QDropEvent* info);
    // The drop is performed: the delegate does all the work; false reports failure.
    virtual bool acceptorProcessDraggingInfo(QObject* acceptor, QDropEvent* info);

    enum class Method { CanAccept, Validate, Process };

    // Whether the delegate takes part in the protocol.
    static bool respondsTo(const QObject* delegate, Method method);

    // Asks the delegate; false when there is none.
    static bool canAcceptDraggingInfo(QObject* delegate, QObject* acceptor, QDropEvent* info);
    static bool validateDraggingInfo(QObject* delegate, QObject* acceptor, QDropEvent* info);
    static bool processDraggingInfo(QObject* delegate, QObject* acceptor, QDropEvent* info);

    // The operation a target answers for an accepted drag: copy for a non-empty list of files from the
    // file manager, otherwise the generic operation (a move of our own items).
    static Qt::DropAction dragOperation(const QMimeData* data);

private:
    static bool ask(QObject* delegate, Method method, QObject* acceptor, QDropEvent* info);
};

} // namespace tavrel

/*
 * Implements the sidebar's hand-placed layout, its painting and its drag handling. Buttons are
 * placed top-down under a centred plaque on every resize. The background is filled each paint, and
 * a red rounded frame is drawn around the plaque while the connection status reports offline;
 * status notifications repaint it. Qt's drag events feed the draggingEntered/Updated/Exited and
 * prepare/perform protocol. Resting on a button the delegate accepts highlights it and starts the
 * single-shot activator, whose timeout activates that button and, on a drag's first switch, stores
 * the mode that was on. Drag-bus notifications then put that mode back (cancel) or forget it
 * (drop, new drag).
 */
#include "window/TQSidebar.h"

#include "controls/TQRadioButtonbarDelegate.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/system/TQLog.h"
#include "platform/ui/CellButton.h"
#include "platform/ui/DragBus.h"
#include "platform/ui/UserInterfaceItem.h"
#include "session/ApplicationServices.h"
#include "session/ConnectionStatus.h"
#include "window/TQFilterbar.h"

#include <QDragEnterEvent>
#include <QPainter>
#include <QPainterPath>

namespace tavrel {

TQSidebar::TQSidebar(QWidget* parent) : TQRadioButtonbar(parent)
{
    setAcceptDrops(true);
    setFixedWidth(kWidth);
    // Single-shot: each rest schedules at most one activation, and draggingUpdated starts it again
    // only when the pointer reaches another button.
    m_activator.setSingleShot(true);
    connect(&m_activator, &QTimer::timeout, this, &TQSidebar::itemActivationConfirmed);
}

TQSidebar::~TQSidebar()
{
    m_activator.stop();
}

void TQSidebar::setImagePlaque(QAbstractButton* plaque)
{
    m_imagePlaque = plaque;
    if (plaque) {
        // Reparenting hides a widget in Qt, so it is shown again; layoutButtons then positions it
        // by hand.
        plaque->setParent(this);
        plaque->show();
    }
}

void TQSidebar::awakeFromNib()
{
    // The bar's buttons are replaced only when some were found; an empty result leaves the current
    // ones.
    const QList<QAbstractButton*> found = TQFilterbar::adoptSwitchButtons(this);
    if (!found.isEmpty())
        setButtons(found);
    // The drag observers keep the stored mode to one drag: a begin forgets it, a cancel puts it
    // back, an end that dropped forgets it.
    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(this, ConnectionStatus::kCordelConnectionStatusChanged, QVariant(),
                       [this](const Notification& notification) { onStatusDidChange(notification); });
    center.addObserver(this, DragBus::kDragDidCancelNotification, QVariant(),
                       [this](const Notification& notification) { onDragSessionDidCancel(notification); });
    center.addObserver(this, DragBus::kDragDidBeginNotification, QVariant(),
                       [this](const Notification&) { forgetDragPlace(); });
    center.addObserver(this, DragBus::kDragDidEndNotification, QVariant(),
                       [this](const Notification& notification) { onDragSessionDidEnd(notification); });
}

void TQSidebar::resizeEvent(QResizeEvent* event)
{
    TQRadioButtonbar::resizeEvent(event);
    // Buttons have no layout and are centred on the width, so every resize places them again.
    layoutButtons();
}

void TQSidebar::layoutButtons()
{
    const QList<QAbstractButton*> all = buttons();
    if (all.isEmpty())
        return;
    if (m_imagePlaque)
        m_imagePlaque->move((width() - m_imagePlaque->width()) / 2, m_imagePlaque->y());
    // Top-down: the first button's top edge 18 below the plaque, then 8 apart.
    int top = (m_imagePlaque ? m_imagePlaque->geometry().bottom() + 1 : 0) + kPlaqueToButtons;
    // With a plaque whose geometry bottom is 49, the first button's top is 50 + 18 = 68 and the
    // second's is 68 + 40 + 8 = 116.
    for (int i = 0; i < all.size(); ++i) {
        all.at(i)->setGeometry((width() - kButtonSize) / 2, top, kButtonSize, kButtonSize);
        // Labels are named from 1 and centred on their button: for top 68 and a label 16 high, y =
        // 68 + 20 - 8 = 80.
        if (QWidget* label =
                findChild<QWidget*>(QStringLiteral("modeLabel%1").arg(i + 1), Qt::FindDirectChildrenOnly))
            label->move(label->x(), top + kButtonSize / 2 - label->height() / 2);
        top += kButtonSize + kGap;
    }
}

ConnectionStatus* TQSidebar::connectionStatus() const
{
    // A set status that was destroyed reads as null through the QPointer, so the program's status
    // is used instead.
    return m_connectionStatus ? m_connectionStatus.data()
                              : ApplicationServices::instance()->connectionStatus();
}

bool TQSidebar::drawsOfflineFrame() const
{
    ConnectionStatus* status = connectionStatus();
    return m_imagePlaque && status && !status->isOnline();
}

QRect TQSidebar::offlineFrameRect() const
{
    // One pixel outside the plaque on each side, or an empty rect when there is no plaque.
    return m_imagePlaque ? m_imagePlaque->geometry().adjusted(-1, -1, 1, 1) : QRect();
}

void TQSidebar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const float level = 0.14453125f;
    painter.fillRect(rect(), QColor::fromRgbF(level, level, level, 1.0f));
    if (!drawsOfflineFrame())
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The 2-pixel pen straddles the path, so the stroke reaches about a pixel beyond this rect.
    path.addRoundedRect(QRectF(offlineFrameRect()), 4, 4);
    painter.setPen(QPen(QColor::fromRgbF(0.8203125f, 0.05859375f, 0.0390625f, 1.0f), 2));
    painter.drawPath(path);
}

void TQSidebar::onStatusDidChange(const Notification&)
{
    if (m_imagePlaque)
        update(offlineFrameRect().adjusted(-3, -3, 3, 3));
}

void TQSidebar::setHighlighted(QAbstractButton* button, bool highlighted)
{
    auto* cellButton = qobject_cast<CellButton*>(button);
    // Buttons that are not CellButtons, or have no cell, are left as they are; a null button falls
    // here too.
    if (cellButton && cellButton->cell()) {
        cellButton->cell()->setHighlighted(highlighted);
        cellButton->update();
    }
}

void TQSidebar::activateButtonFor(int index, Activation activation)
{
    // The reason holds only while activateButtonAtIndex runs, so the delegate asking activation()
    // during it sees the reason, and afterwards the earlier value returns.
    const Activation previous = std::exchange(m_activation, activation);
    activateButtonAtIndex(index);
    m_activation = previous;
}

void TQSidebar::onDragSessionDidCancel(const Notification&)
{
    // Told by the list the drag left with Escape, then again by the drag's end: the first puts back.
    if (QAbstractButton* stored = m_storredButton) {
        // Cleared before activating, so whatever the activation triggers already finds no stored
        // mode.
        m_storredButton = nullptr;
        setHighlighted(stored, false);
        activateButtonFor(indexOfButton(stored), Activation::DragPutsBack);
    }
    forgetDragPlace();
}

void TQSidebar::onDragSessionDidEnd(const Notification& notification)
{
    // A drag that dropped keeps the place it opened; one that dropped nothing is told as cancelled next.
    if (notification.userInfo().value(DragBus::kDropActionKey).toInt() != Qt::IgnoreAction)
        forgetDragPlace();
}

void TQSidebar::forgetDragPlace()
{
    m_storredButton = nullptr;
    emit dragPlaceForgotten();
}

Qt::DropAction TQSidebar::draggingEntered(QDropEvent* event)
{
    TQLog("Sidebar: drag entered");
    // A different drag session entering drops a mode stored by an earlier drag; the same drag
    // re-entering keeps it so a cancel can still put it back.
    const qint64 sequence = qint64(DragBus::sequence(event->mimeData()));
    if (sequence != m_draggingSession) {
        m_draggingSession = sequence;
        if (m_storredButton)
            forgetDragPlace();
    }
    return draggingUpdated(event);
}

Qt::DropAction TQSidebar::draggingUpdated(QDropEvent* event)
{
    const QPoint point = event->position().toPoint();
    TQRadioButtonbarDelegate* delegate = this->delegate();
    Qt::DropAction answer = Qt::IgnoreAction;
    bool taken = false;
    for (QAbstractButton* button : buttons()) {
        // Only the first button containing the point is taken; every other button is unhighlighted
        // below.
        if (!taken && button->geometry().contains(point)) {
            // A refused button is passed over without taking the point, so the answer stays
            // Ignore.
            if (delegate && !delegate->validateDraggingInfo(event, button))
                continue;
            if (UserInterfaceItem::state(button) != 1 && button != m_activatingButton) {
                setHighlighted(button, true);
                m_activatingButton = button;
                if (delegate && delegate->shouldAutoactivateButton(button, event))
                    m_activator.start(int(kAutoactivationDelay.milliseconds()));
            }
            // File URLs are offered for copying, any other payload for linking.
            answer = DragBus::fileURLs(event->mimeData()).isEmpty() ? Qt::LinkAction : Qt::CopyAction;
            taken = true;
            continue;
        }
        // Leaving the activating button cancels its pending activation.
        if (button == m_activatingButton)
            cleanupDragging();
        setHighlighted(button, false);
    }
    return answer;
}

void TQSidebar::itemActivationConfirmed()
{
    // Only the drag's first switch stores the mode it leaves; later switches keep it, so a cancel
    // returns to the mode on before the drag.
    const bool first = !m_storredButton;
    if (first)
        m_storredButton = activeButton();
    m_activator.stop();
    QAbstractButton* activating = m_activatingButton;
    setHighlighted(activating, false);
    const int index = indexOfButton(activating);
    // The index is negative when the activating button is gone, and then nothing is activated.
    if (index >= 0)
        activateButtonFor(index, first ? Activation::DragOpensFirst : Activation::DragOpensAgain);
    m_activatingButton = nullptr;
    TQLog("Sidebar: drop item confirmed");
}

bool TQSidebar::prepareForDragOperation(QDropEvent* event)
{
    TQRadioButtonbarDelegate* delegate = this->delegate();
    // Without a delegate no drop is prepared.
    return delegate && delegate->validateDraggingInfo(event, m_activatingButton.data());
}

bool TQSidebar::performDragOperation(QDropEvent* event)
{
    TQRadioButtonbarDelegate* delegate = this->delegate();
    const bool performed =
        delegate && delegate->performDropWithDraggingInfo(event, m_activatingButton.data());
    // Cleared whether or not the drop was performed.
    cleanupDragging();
    TQLog("Sidebar: performed drop");
    return performed;
}

void TQSidebar::draggingExited()
{
    cleanupDragging();
    TQLog("Sidebar: drag exited");
}

void TQSidebar::cleanupDragging()
{
    setHighlighted(m_activatingButton, false);
    m_activator.stop();
    m_activatingButton = nullptr;
}

void TQSidebar::dragEnterEvent(QDragEnterEvent* event)
{
    const Qt::DropAction action = draggingEntered(event);
    // Entering is accepted even over no button: a widget that refuses the enter gets none of the
    // drag's moves, so a button reached after the gap beside them would never light up. Each move
    // then says whether a drop there is taken.
    event->setDropAction(action == Qt::IgnoreAction ? event->proposedAction() : action);
    event->accept();
}

void TQSidebar::dragMoveEvent(QDragMoveEvent* event)
{
    const Qt::DropAction action = draggingUpdated(event);
    // Enter was accepted anywhere, so moves outside any accepted button are refused here to show
    // no drop.
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    event->setDropAction(action);
    event->accept();
}

void TQSidebar::dragLeaveEvent(QDragLeaveEvent*)
{
    draggingExited();
}

void TQSidebar::dropEvent(QDropEvent* event)
{
    // A failed prepare skips perform, so cleanup runs here; after a failed perform it runs a
    // second time with nothing left to clear.
    if (!prepareForDragOperation(event) || !performDragOperation(event)) {
        cleanupDragging();
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

} // namespace tavrel

/*
 * A CellButton (with a BasicButtonCell made when none is passed) that keeps a pointing-hand cursor
 * while enabled, tracks hover on enter and leave, and sends its double action to the target on a
 * second click. Any other press falls through to the base button, including the first click of a
 * pair.
 */
#include "controls/TQDoubleActionButton.h"

#include "controls/BasicButtonCell.h"
#include "platform/ui/CurrentEvent.h"
#include "platform/ui/ResponderChain.h"

#include <QMouseEvent>

namespace tavrel {

TQDoubleActionButton::TQDoubleActionButton(QWidget* parent) : TQDoubleActionButton(nullptr, parent) {}

TQDoubleActionButton::TQDoubleActionButton(std::shared_ptr<Cell> cell, QWidget* parent)
    : CellButton(cell ? std::move(cell) : std::make_shared<BasicButtonCell>(), parent)
{
    updateCursor();
}

void TQDoubleActionButton::mousePressEvent(QMouseEvent* event)
{
    QObject* target = this->target();
    // Every condition must hold, including the target responding to the command; otherwise the
    // base button handles the press.
    if (isEnabled() && event->button() == Qt::LeftButton && CurrentEvent::clickCount() == 2 && target &&
        ResponderChain::respondsToCommand(target, m_doubleAction)) {
        event->accept();
        ResponderChain::send(m_doubleAction, this, target);
        return;
    }
    CellButton::mousePressEvent(event);
}

void TQDoubleActionButton::enterEvent(QEnterEvent* event)
{
    CellButton::enterEvent(event);
    // While disabled, entering or leaving leaves the hover flag unchanged.
    if (isEnabled())
        m_hovered = true;
}

void TQDoubleActionButton::leaveEvent(QEvent* event)
{
    CellButton::leaveEvent(event);
    if (isEnabled())
        m_hovered = false;
}

void TQDoubleActionButton::changeEvent(QEvent* event)
{
    CellButton::changeEvent(event);
    // Only changes of enabled state touch the cursor.
    if (event->type() == QEvent::EnabledChange)
        updateCursor();
}

void TQDoubleActionButton::updateCursor()
{
    if (isEnabled())
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

} // namespace tavrel

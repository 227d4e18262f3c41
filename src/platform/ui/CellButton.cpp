/*
 * Runs a hosted cell as a push button: the widget's press, move and release handlers drive the
 * cell's tracking, and a release the cell reports as inside is followed by clicked(). m_cell is
 * the installed cell and is never null. m_trackingCell holds the cell from a tracked press until
 * its release, a drag that ends its tracking, or cancelTracking(), and painting prefers it
 * meanwhile. Handlers copy the shared pointer into a local before calling the cell, so the cell
 * outlives a setCell made by its own action. Handlers that can run an action guard the button with
 * a QPointer and touch it afterwards only if it still exists.
 */
#include "platform/ui/CellButton.h"

#include "platform/ui/OnlineFlag.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionFocusRect>

namespace tavrel {

// Delegates with a plain base Cell.
CellButton::CellButton(QWidget* parent) : CellButton(std::make_shared<Cell>(), parent) {}

CellButton::CellButton(std::shared_ptr<Cell> cell, QWidget* parent) : QAbstractButton(parent)
{
    // A click on a button leaves the keyboard focus (and with it the responder chain) where it was.
    setFocusPolicy(Qt::TabFocus);
    // Move events without a button are needed for the cell's mouseMoved hover handling.
    setMouseTracking(true);
    setCell(std::move(cell));
}

CellButton::~CellButton() = default;

void CellButton::setCell(std::shared_ptr<Cell> cell)
{
    // Ends any tracking of the old cell first; a null cell becomes a plain Cell, since every other
    // method dereferences m_cell unchecked.
    cancelTracking();
    m_cell = cell ? std::move(cell) : std::make_shared<Cell>();
    // The new cell starts with the button's enabled state; later changes arrive through
    // changeEvent.
    m_cell->setEnabled(isEnabled());
    updateAccessibleName();
    updateGeometry();
    update();
}

QString CellButton::title() const
{
    return m_cell->title();
}

void CellButton::setTitle(const QString& title)
{
    m_cell->setTitle(title);
    updateAccessibleName();
    updateGeometry();
    update();
}

int CellButton::state() const
{
    return m_cell->state();
}

void CellButton::setState(int state)
{
    m_cell->setState(state);
    update();
}

void CellButton::performClick()
{
    if (!isEnabled())
        return;
    // The local copy keeps the cell alive if its action replaces it, and the guard catches an
    // action that deletes the button, so clicked() is emitted only by a surviving button.
    const std::shared_ptr<Cell> cell = m_cell;
    QPointer<CellButton> guard(this);
    cell->performClick(*this);
    if (guard)
        emit clicked(isChecked());
}

QSize CellButton::sizeHint() const
{
    // The cell is sized within the button's current size, rounded up and at least 1×1: a cell
    // answering 20.3 × 0 gives a hint of 21 × 1.
    const QSizeF size = m_cell->cellSize(QSizeF(this->size()));
    return {qMax(1, qCeil(size.width())), qMax(1, qCeil(size.height()))};
}

QSize CellButton::minimumSizeHint() const
{
    return sizeHint();
}

QWidget* CellButton::hostWidget() const
{
    return const_cast<CellButton*>(this);
}

void CellButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A click in progress draws the tracked cell; the online flag is set just before painting so
    // online-only parts follow the view.
    const std::shared_ptr<Cell> cell = m_trackingCell ? m_trackingCell : m_cell;
    cell->setOnline(OnlineFlag::isOnline(this));
    cell->paint(painter, QRectF(rect()), *this);
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

void CellButton::mousePressEvent(QMouseEvent* event)
{
    // Ignored presses propagate to the parent widget.
    if (!isEnabled() || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    if (m_trackingCell)
        return; // the press of a double click while the first click is still tracked
    const QRectF frame(rect());
    m_cell->setOnline(OnlineFlag::isOnline(this));
    // A press outside a trackable area is still accepted, so the parent does not get it, but
    // nothing tracks.
    if (!(m_cell->hitTest(event->position(), frame) & Cell::TrackableArea))
        return;
    const std::shared_ptr<Cell> cell = m_cell;
    cell->setLastFrame(frame);
    // The cell becomes the tracking cell only when mousePressed answers true.
    if (cell->mousePressed(CellMouseEvent::from(*event), frame, *this))
        m_trackingCell = cell;
}

void CellButton::mouseMoveEvent(QMouseEvent* event)
{
    // Once the cell stops tracking during a drag, m_trackingCell is cleared, so the later release
    // is ignored.
    if (m_trackingCell && (event->buttons() & Qt::LeftButton)) {
        const std::shared_ptr<Cell> cell = m_trackingCell;
        cell->mouseDragged(CellMouseEvent::from(*event), *this);
        if (!cell->isTracking())
            m_trackingCell.reset();
        return;
    }
    m_cell->mouseMoved(event->position(), QRectF(rect()), *this);
}

void CellButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_trackingCell || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    // Taken out before the release is delivered, so an action that presses or cancels again finds
    // no tracking in progress.
    const std::shared_ptr<Cell> cell = std::move(m_trackingCell);
    QPointer<CellButton> guard(this);
    // The action may close the window and delete this button.
    if (cell->mouseReleased(CellMouseEvent::from(*event), *this) && guard)
        emit clicked(isChecked());
    if (guard)
        update();
}

void CellButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click sends the cell's double action where it has one (the first
    // click was a click of its own); elsewhere it is one more press.
    if (!isEnabled() || event->button() != Qt::LeftButton || !m_cell->hasDoubleAction() || m_trackingCell) {
        // The second press of a double click arrives as a double-click event; without this
        // fallback it would never reach tracking.
        mousePressEvent(event);
        return;
    }
    event->accept();
    const std::shared_ptr<Cell> cell = m_cell;
    // The double action goes straight to the cell, with no tracking and no clicked().
    cell->sendDoubleAction(*this);
}

void CellButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    // A disabled button leaves the cell's hover as it was.
    if (isEnabled()) {
        m_cell->setHovered(true);
        update();
    }
}

void CellButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    if (isEnabled()) {
        m_cell->setHovered(false);
        update();
    }
}

void CellButton::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Auto-repeat is skipped so holding the key clicks once; the key is accepted either way so
        // the base class does not click too.
        if (!event->isAutoRepeat())
            performClick();
        event->accept();
        return;
    default:
        QAbstractButton::keyPressEvent(event);
    }
}

void CellButton::keyReleaseEvent(QKeyEvent* event)
{
    // The press already clicked, so the Space release is swallowed before QAbstractButton can
    // click again.
    if (event->key() == Qt::Key_Space) {
        event->accept();
        return;
    }
    QAbstractButton::keyReleaseEvent(event);
}

void CellButton::changeEvent(QEvent* event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        // Tracking is cancelled before the cell learns it is disabled.
        if (!isEnabled())
            cancelTracking();
        m_cell->setEnabled(isEnabled());
        update();
    }
}

bool CellButton::event(QEvent* event)
{
    // The accessible name falls back to the tooltip when the title is empty, so tooltip changes
    // must refresh it.
    if (event->type() == QEvent::ToolTipChange)
        updateAccessibleName();
    return QAbstractButton::event(event);
}

void CellButton::updateAccessibleName()
{
    setAccessibleName(m_cell->title().isEmpty() ? toolTip() : m_cell->title());
}

void CellButton::hideEvent(QHideEvent* event)
{
    // A hidden button gets no release, so tracking ends here.
    cancelTracking();
    QAbstractButton::hideEvent(event);
}

bool CellButton::hitButton(const QPoint& position) const
{
    return rect().contains(position);
}

void CellButton::cancelTracking()
{
    // Cleared before the cell is told, so a re-entrant cancel finds nothing to cancel.
    if (const std::shared_ptr<Cell> cell = std::move(m_trackingCell))
        cell->cancelTracking(*this);
}

} // namespace tavrel

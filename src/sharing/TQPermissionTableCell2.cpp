/*
 * A permission-table row cell that lays out a photo, a title, details and a row of action subcells
 * along its right side. It paints only the first action subcell, over a background chosen by how
 * many subcells there are. Hit tests and presses go to the first action subcell whose frame holds
 * the point, and otherwise to the contact cell base. The deletable and remove-allowed flags are
 * passed to TQPermissionTableCell helpers together with m_actionFollowsOnline. The link-row
 * subclass drops the photo and centres its title.
 */
#include "sharing/TQPermissionTableCell2.h"

#include "controls/RowTextCell.h"
#include "controls/TQHoverdAdaptorButtonCell.h"
#include "controls/TQPermissionTableCell.h"
#include "platform/ui/CellHost.h"
#include "platform/ui/CurrentEvent.h"
#include "platform/ui/Drawing.h"
#include "platform/ui/ImageRegistry.h"
#include "sharing/TQLinkPermissionTableCell.h"

#include <QPainter>

namespace tavrel {

namespace {
qreal floorf(qreal value)
{
    return Drawing::floorf(value);
}
} // namespace

TQPermissionTableCell2::TQPermissionTableCell2(const QString& title) : TQContactTableCell(title) {}

qreal TQPermissionTableCell2::actionSubcellStartForBounds(const QRectF& bounds)
{
    // Floors three quarters of the width and adds 10, so a width of 401 gives 300 + 10 = 310.
    return floorf(bounds.width() * 0.75) + 10;
}

void TQPermissionTableCell2::setDeletable(bool deletable)
{
    m_deletable = deletable;
    // Removing someone is possible only while online.
    TQPermissionTableCell::makeLeaveSharingButton(*this, deletable, m_actionFollowsOnline, m_removeAllowed);
}

void TQPermissionTableCell2::setRemoveAllowed(bool allowed)
{
    m_removeAllowed = allowed;
    TQPermissionTableCell::followOnline(*this, m_actionFollowsOnline, allowed);
}

void TQPermissionTableCell2::onlineChanged()
{
    // Reruns followOnline with the stored flag, so an online change and setRemoveAllowed reach the
    // same state.
    TQPermissionTableCell::followOnline(*this, m_actionFollowsOnline, m_removeAllowed);
}

void TQPermissionTableCell2::setActionCells(const QList<std::shared_ptr<Cell>>& cells)
{
    // The lists are equal when they hold the same pointers in the same order, and then the control
    // view is not set again.
    if (cells == m_actionCells)
        return;
    m_actionCells = cells;
    setRowControlView(actionCell().controlView());
}

void TQPermissionTableCell2::setRowControlView(QWidget* view)
{
    setControlView(view);
    // Only subcells that are BasicButtonCell get the view; the others are left unchanged.
    for (const auto& cell : std::as_const(m_actionCells))
        if (auto* button = dynamic_cast<BasicButtonCell*>(cell.get()))
            button->setControlView(view);
}

QRectF TQPermissionTableCell2::frameForPhotoCellInBounds(const QRectF& b) const
{
    // A 52 by 52 square, 12 in from the left and vertically centred after flooring. A row 60 high
    // at y 0 puts it at y 4.
    return {b.x() + 12, floorf(b.y() + (b.height() - 52) / 2), 52, 52};
}

QRectF TQPermissionTableCell2::frameForActionCellInBounds(const QRectF& b) const
{
    // A 28 by 26 frame whose right edge is 14 in. With x 0, width 400 and height 60 it lands at
    // 358, 17.
    return {b.x() + b.width() - 28 - 14, floorf(b.y() + (b.height() - 26) / 2), 28, 26};
}

QRectF TQPermissionTableCell2::frameForActionCellInBounds(const QRectF& bounds, int index) const
{
    // Subcell i sits (i + 1) steps of edge plus padding left of the base action frame, so index 0
    // is already one step left.
    const qreal x =
        frameForActionCellInBounds(bounds).x() - (index + 1) * (kActionSubcellEdge + kActionSubcellPadding);
    QRectF frame(x, floorf(bounds.y() + (bounds.height() - kActionSubcellEdge) / 2), kActionSubcellEdge,
                 kActionSubcellEdge);
    // An out-of-range index still gets a frame. Only a TQHoverdButtonCell is grown by one on each
    // side, so its square is two wider and taller.
    if (index >= 0 && index < m_actionCells.size() &&
        dynamic_cast<TQHoverdButtonCell*>(m_actionCells.at(index).get()))
        frame.adjust(-1, -1, 1, 1);
    return frame;
}

QRectF TQPermissionTableCell2::frameForTitleCellInBounds(const QRectF& bounds, qreal* maxWidth) const
{
    qreal available = 0;
    QRectF title = TQContactTableCell::frameForTitleCellInBounds(bounds, &available);
    // Takes one subcell step from the width the base allows, and the same reduced value is
    // reported through maxWidth.
    available -= kActionSubcellEdge + kActionSubcellPadding;
    title.setWidth(qMin(title.width(), available));
    // With details present the title moves down 8, while the details frame moves up 8.
    if (!details().isEmpty())
        title.translate(0, 8);
    if (maxWidth)
        *maxWidth = available;
    return title;
}

QRectF TQPermissionTableCell2::frameForDetailsCellInBounds(const QRectF& bounds) const
{
    const QRectF details = TQContactTableCell::frameForDetailsCellInBounds(bounds);
    // A null details frame is returned as it is rather than moved.
    return details.isNull() ? details : details.translated(0, -8);
}

void TQPermissionTableCell2::paint(QPainter& painter, const QRectF& frame, CellHost& host)
{
    TQContactTableCell::paint(painter, frame, host);
    drawActionControls(painter, frame, host);
}

void TQPermissionTableCell2::drawActionControls(QPainter& painter, const QRectF& frame, CellHost& host)
{
    if (m_actionCells.isEmpty())
        return;
    const std::shared_ptr<Cell>& first = m_actionCells.constFirst();
    const QRectF cellFrame = frameForActionCellInBounds(frame, 0);
    // No list is empty here, so a count of three or more picks more_background.
    const QString background = m_actionCells.size() == 1   ? QStringLiteral("one_background")
                               : m_actionCells.size() == 2 ? QStringLiteral("two_background")
                                                           : QStringLiteral("more_background");
    const QSizeF size = ImageRegistry::naturalSize(background);
    // An image with no natural size is not drawn, and the subcell is still painted.
    if (!size.isEmpty()) {
        const QPointF origin(floorf(cellFrame.center().x() - size.width() / 2),
                             floorf(cellFrame.center().y() - size.height() / 2));
        ImageRegistry::draw(painter, background, QRectF(origin, size));
    }
    const QEvent::Type type = CurrentEvent::type();
    const bool leftClick = CurrentEvent::button() == Qt::LeftButton &&
                           (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease);
    // During a left-button press or release the hover state is left as it was.
    if (!leftClick)
        first->setHovered(frameContains(cellFrame, host.mousePosition()));
    first->setLastFrame(cellFrame);
    first->paint(painter, cellFrame, host);
}

int TQPermissionTableCell2::actionCellAt(const QPointF& point, const QRectF& frame) const
{
    // The first frame holding the point wins; -1 means no action subcell was hit.
    for (int i = 0; i < m_actionCells.size(); ++i)
        if (frameContains(frameForActionCellInBounds(frame, i), point))
            return i;
    return -1;
}

Cell::HitResults TQPermissionTableCell2::hitTest(const QPointF& point, const QRectF& frame) const
{
    const int index = actionCellAt(point, frame);
    if (index >= 0)
        return m_actionCells.at(index)->hitTest(point, frameForActionCellInBounds(frame, index));
    return TQContactTableCell::hitTest(point, frame);
}

bool TQPermissionTableCell2::mousePressed(const CellMouseEvent& event, const QRectF& frame, CellHost& host)
{
    const int index = actionCellAt(event.position, frame);
    if (index < 0)
        return TQContactTableCell::mousePressed(event, frame, host);
    // The popover the role icon opens points at the icon.
    const QRectF cellFrame = frameForActionCellInBounds(frame, index);
    m_actionCells.at(index)->setLastFrame(cellFrame);
    // Each subcell gets its own part number, kFirstActionCellPart plus its index.
    return tracker().press(m_actionCells.at(index), kFirstActionCellPart + index, event, cellFrame, host);
}

// --- The link row ---

TQLinkPermissionTableCell2::TQLinkPermissionTableCell2(const QString& title) : TQPermissionTableCell2(title)
{
    textCell().setTextColor(TQLinkPermissionTableCell::linkColor());
}

// The link row shows no photo, so any photo given is ignored.
void TQLinkPermissionTableCell2::setPhoto(const QPixmap&) {}

QRectF TQLinkPermissionTableCell2::frameForPhotoCellInBounds(const QRectF& bounds) const
{
    // Keeps the photo's top-left but with zero size.
    return {TQPermissionTableCell2::frameForPhotoCellInBounds(bounds).topLeft(), QSizeF()};
}

QRectF TQLinkPermissionTableCell2::frameForTitleCellInBounds(const QRectF& bounds, qreal* maxWidth) const
{
    // The inherited title frame, with maxWidth filled in, is centred by the link-cell helper.
    return TQLinkPermissionTableCell::centredTitleFrame(
        TQPermissionTableCell2::frameForTitleCellInBounds(bounds, maxWidth), bounds, textCell());
}

} // namespace tavrel

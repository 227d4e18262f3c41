/*
 * Extends the contact row with a state badge, an optional date and a sharing button with two image
 * sets. Layout is built from chained frame methods: the photo sits right of the state frame, the
 * date ends left of the action frame, and the title gives up the date's width plus its gap. The
 * state cell is created lazily; drawing, hit testing, pressing and releasing send the state part
 * to it and everything else to the base row. subcells adds the state and date cells only once they
 * exist.
 */
#include "controls/TQDocumentTableCell.h"

#include "controls/RowTextCell.h"
#include "controls/TQHoverableCell.h"
#include "controls/TQHoverdButtonCell.h"
#include "controls/TQStateItemCell.h"
#include "platform/ui/Drawing.h"
#include "platform/ui/ImageRegistry.h"

namespace tavrel {

namespace {
// Local floorf forwards to Drawing::floorf; the frame methods use it to keep frames on whole
// points.
qreal floorf(qreal value)
{
    return Drawing::floorf(value);
}
} // namespace

namespace {
// kDateWidth plus kDateGap is 66 points, the width a date cell takes away from the title.
const qreal kDateWidth = 52;
const qreal kDateGap = 14;
} // namespace

TQDocumentTableCell::TQDocumentTableCell(const QString& title) : TQContactTableCell(title) {}

QString TQDocumentTableCell::date() const
{
    return m_dateCell ? m_dateCell->title() : QString();
}

void TQDocumentTableCell::setDate(const QString& date)
{
    // Only a null string drops the date cell; an empty but non-null string keeps it or creates it.
    if (date.isNull()) {
        m_dateCell.reset();
        return;
    }
    // The cell is created once and reused, with a 12-point font and a light grey, so later dates
    // only change its title.
    if (!m_dateCell)
        m_dateCell =
            std::make_shared<RowTextCell>(QStringLiteral(""), Drawing::font(12), Drawing::grey(0.73046875));
    m_dateCell->setTitle(date);
}

int TQDocumentTableCell::itemState() const
{
    return stateItemCell().itemState();
}

void TQDocumentTableCell::setItemState(int state)
{
    stateItemCell().setItemState(state);
}

int TQDocumentTableCell::sharingState() const
{
    // The state is read back from the action cell's hover image name rather than stored; any other
    // name reads as SharingsState.
    return ImageRegistry::nameOf(actionCell().hoverImage()) == QStringLiteral("share_hover") ? ShareState
                                                                                             : SharingsState;
}

void TQDocumentTableCell::setSharingState(int state)
{
    TQHoverdButtonCell& action = actionCell();
    // ShareState replaces only the hover and alternate images and also allows sharings; values
    // other than 1 and 3 change no image but still sync selection.
    if (state == ShareState) {
        action.setHoverImage(ImageRegistry::pixmap(QStringLiteral("share_hover")));
        action.setAlternateImage(ImageRegistry::pixmap(QStringLiteral("share_active")));
        setAllowedSharings(true);
    } else if (state == SharingsState) {
        action.setHoverImage(ImageRegistry::pixmap(QStringLiteral("sharings_hover")));
        action.setRegularImage(ImageRegistry::pixmap(QStringLiteral("sharings_regular")));
        action.setAlternateImage(ImageRegistry::pixmap(QStringLiteral("sharings_active")));
    }
    // The button's selection is kept in step with the row's after every image change.
    action.setSelected(isSelected());
}

void TQDocumentTableCell::setAllowedSharings(bool allowed)
{
    m_allowedSharings = allowed;
    // The represented object is "1" when allowed and an empty QVariant otherwise.
    actionCell().setRepresentedObject(allowed ? QVariant(QStringLiteral("1")) : QVariant());
}

void TQDocumentTableCell::setStateAllowed(bool allowed)
{
    stateItemCell().setEnabled(allowed);
}

TQStateItemCell& TQDocumentTableCell::stateItemCell() const
{
    // Created inside a const accessor through the mutable member, as a momentary light button.
    if (!m_stateCell) {
        m_stateCell = std::make_shared<TQStateItemCell>();
        m_stateCell->setButtonType(BasicButtonCell::MomentaryLightButton);
    }
    return *m_stateCell;
}

std::shared_ptr<Cell> TQDocumentTableCell::stateCell() const
{
    // The call forces the lazy creation, so the returned pointer is never null.
    stateItemCell();
    return m_stateCell;
}

void TQDocumentTableCell::setControlView(QWidget* view)
{
    TQContactTableCell::setControlView(view);
    // stateCell is virtual and may return another kind of cell, so only a BasicButtonCell receives
    // the control view.
    if (auto* button = dynamic_cast<BasicButtonCell*>(stateCell().get()))
        button->setControlView(view);
    if (RowTextCell* date = dateCell())
        date->setControlView(view);
}

void TQDocumentTableCell::stateClicked()
{
    // The action is copied and called only when it is set.
    if (const Action action = m_stateAction)
        action(*this);
}

// --- Layout ---

QRectF TQDocumentTableCell::frameForStateCellInBounds(const QRectF& b) const
{
    // The state frame is 23 by 26 points, 6 points in from the left and vertically centred, e.g.
    // bounds y 0 height 40 gives y floor(7) = 7.
    return {b.x() + 6, floorf(b.y() + (b.height() - 26) / 2), 23, 26};
}

QRectF TQDocumentTableCell::frameForPhotoCellInBounds(const QRectF& b) const
{
    const QRectF state = frameForStateCellInBounds(b);
    // The photo starts 3 points after the state frame, i.e. at b.x + 32, as a centred 16 by 16
    // square.
    return {state.x() + state.width() + 3, floorf(b.y() + (b.height() - 16) / 2), 16, 16};
}

QRectF TQDocumentTableCell::frameForDateCellInBounds(const QRectF& b) const
{
    const QRectF action = frameForActionCellInBounds(b);
    const qreal height = dateCell() ? dateCell()->cellSize(b.size()).height() : 0;
    // The date ends kDateGap before the action cell, e.g. an action frame at x 300 puts the date
    // at x 234, 52 wide; without a date cell its height is 0.
    return {action.x() - kDateGap - kDateWidth, floorf(b.y() + (b.height() - height) / 2), kDateWidth,
            height};
}

QRectF TQDocumentTableCell::frameForTitleCellInBounds(const QRectF& b, qreal* maxWidth) const
{
    qreal available = 0;
    QRectF title = TQContactTableCell::frameForTitleCellInBounds(b, &available);
    // Whether a date cell exists decides, not whether its text is empty.
    if (dateCell()) {
        // The base's available width loses 66 points, and the title is only narrowed, never
        // widened.
        available -= kDateWidth + kDateGap;
        if (title.width() > available)
            title.setWidth(available);
    }
    // maxWidth is optional; a null pointer just skips the out value.
    if (maxWidth)
        *maxWidth = available;
    return title;
}

// --- Drawing and the mouse ---

void TQDocumentTableCell::paint(QPainter& painter, const QRectF& frame, CellHost& host)
{
    TQContactTableCell::paint(painter, frame, host);
    const QRectF stateFrame = frameForStateCellInBounds(frame);
    const std::shared_ptr<Cell> state = stateCell();
    // The hover flag is refreshed from the mouse position on every paint, before the state cell
    // draws.
    if (TQHoverableCell* hoverable = TQHoverableCell::from(state.get()))
        hoverable->setHovered(mouseIn(stateFrame, host));
    // Drawn after the base row, so the badge lies on top of it.
    state->paint(painter, stateFrame, host);
    if (RowTextCell* date = dateCell())
        date->paint(painter, frameForDateCellInBounds(frame), host);
}

TQContactTableCell::Part TQDocumentTableCell::partAt(const QPointF& point, const QRectF& frame) const
{
    // The state frame is tested first, so it wins over any overlapping part of the base row.
    if (frameContains(frameForStateCellInBounds(frame), point))
        return StatePart;
    return TQContactTableCell::partAt(point, frame);
}

Cell::HitResults TQDocumentTableCell::hitTest(const QPointF& point, const QRectF& frame) const
{
    if (partAt(point, frame) == StatePart)
        return stateCell()->hitTest(point, frameForStateCellInBounds(frame));
    return TQContactTableCell::hitTest(point, frame);
}

bool TQDocumentTableCell::pressPart(Part part, const CellMouseEvent& event, const QRectF& frame,
                                    CellHost& host)
{
    if (part != StatePart)
        return TQContactTableCell::pressPart(part, event, frame, host);
    const std::shared_ptr<Cell> state = stateCell();
    // The state cell learns its frame before tracking starts, so the tracker works against the
    // current layout.
    state->setLastFrame(frameForStateCellInBounds(frame));
    return tracker().press(state, part, event, frame, host);
}

void TQDocumentTableCell::partReleased(Part part, bool inside)
{
    if (part == StatePart) {
        // The state action runs only when the mouse is released inside the part.
        if (inside)
            stateClicked();
        return;
    }
    TQContactTableCell::partReleased(part, inside);
}

QList<Cell*> TQDocumentTableCell::subcells() const
{
    QList<Cell*> cells = TQContactTableCell::subcells();
    // Reads the members directly without creating them: a state cell never asked for is left out,
    // and the state cell comes before the date.
    for (Cell* cell : {static_cast<Cell*>(m_stateCell.get()), static_cast<Cell*>(m_dateCell.get())})
        if (cell)
            cells.append(cell);
    return cells;
}

} // namespace tavrel

/*
 * Lays out, draws and routes the mouse for a contact row: a photo at the left, up to three stacked
 * text lines beside it, and action subcells packed from the right edge leftwards. Every frame
 * comes from the frameFor… methods, and actionLayout alone decides which action subcells fit and
 * whether the more-items button shows, so painting, hit testing and pressing always agree.
 * Subcells are created lazily by the setters and removed by passing a null value. Presses go to a
 * SubcellTracker, which then receives drags, releases and cancels, so mousePressed must come
 * first.
 */
#include "controls/TQBigContactTableCell.h"

#include "controls/TQHoverableCell.h"
#include "controls/TQHoverdAdaptorButtonCell.h"
#include "controls/TQLinkTitleSubcell.h"
#include "controls/TQPhotoSubcell.h"
#include "controls/TQSubtitleSubcell.h"
#include "controls/TQUISettings.h"
#include "platform/ui/CellHost.h"
#include "platform/ui/Drawing.h"

#include <QPainter>
#include <cfloat>

namespace tavrel {

namespace {

// Short local name so the layout formulas below stay readable; every vertical position is floored
// to whole points.
qreal floorf(qreal value)
{
    return Drawing::floorf(value);
}

// Only button and row-text cells take a control view; any other cell, or a null pointer
// (dynamic_cast yields null), is skipped, which lets callers pass absent subcells unchecked.
void giveControlView(Cell* cell, QWidget* view)
{
    if (auto* button = dynamic_cast<BasicButtonCell*>(cell))
        button->setControlView(view);
    else if (auto* text = dynamic_cast<RowTextCell*>(cell))
        text->setControlView(view);
}

} // namespace

TQBigContactTableCell::TQBigContactTableCell(const QString& title) : TQShadowedCell(title)
{
    // Default title font; the title subcell created by setTitle carries its own.
    setFont(Drawing::font(13, QFont::Bold));
    // An empty or null title creates no title subcell, so a row built without a title has no title
    // line or link.
    if (!title.isEmpty())
        setTitle(title);
}

// --- Content ---

QPixmap TQBigContactTableCell::photo() const
{
    return m_photoCell ? m_photoCell->image() : QPixmap();
}

void TQBigContactTableCell::setPhoto(const QPixmap& photo)
{
    // A null pixmap drops the photo subcell, so photo() then returns a null pixmap and nothing is
    // drawn or pressed there.
    if (photo.isNull()) {
        m_photoCell.reset();
        return;
    }
    // The subcell is made only for the first picture; later pictures replace its image in place.
    if (!m_photoCell) {
        auto cell = TQPhotoSubcell::cell();
        cell->setPressInShadow(true);
        m_photoCell = cell;
    }
    m_photoCell->setImage(photo);
}

QString TQBigContactTableCell::title() const
{
    return m_titleCell ? m_titleCell->title() : QString();
}

void TQBigContactTableCell::setTitle(const QString& title)
{
    // Only a null string removes the title line; an empty but non-null string keeps or creates the
    // subcell.
    if (title.isNull()) {
        m_titleCell.reset();
    } else if (m_titleCell) {
        m_titleCell->setTitle(title);
    } else {
        m_titleCell = std::make_shared<TQLinkTitleSubcell>(title);
        m_titleCell->setHasLink(true);
    }
    // The base cell keeps the title too, for whatever it uses it for.
    TQShadowedCell::setTitle(title);
}

namespace {
// Shared rule for the subtitle and details lines: null removes the line, the first text creates
// it, later texts update it.
void setLine(std::shared_ptr<TQSubtitleSubcell>& cell, const QString& text)
{
    if (text.isNull())
        cell.reset();
    else if (cell)
        cell->setTitle(text);
    else
        cell = std::make_shared<TQSubtitleSubcell>(text);
}
} // namespace

QString TQBigContactTableCell::subtitle() const
{
    return m_subtitleCell ? m_subtitleCell->title() : QString();
}

void TQBigContactTableCell::setSubtitle(const QString& subtitle)
{
    setLine(m_subtitleCell, subtitle);
}

QString TQBigContactTableCell::details() const
{
    return m_detailsCell ? m_detailsCell->title() : QString();
}

void TQBigContactTableCell::setDetails(const QString& details)
{
    setLine(m_detailsCell, details);
}

void TQBigContactTableCell::setActionCells(const QList<std::shared_ptr<Cell>>& cells)
{
    // The list compares element by element on the shared pointers, so setting the same subcells
    // again does no work.
    if (cells == m_actionCells)
        return;
    m_actionCells = cells;
    // New action subcells inherit the title's control view; with no title subcell they get none
    // until setControlView is called.
    if (m_titleCell)
        for (const auto& cell : m_actionCells)
            giveControlView(cell.get(), m_titleCell->controlView());
}

QFont TQBigContactTableCell::moreItemsCellFont() const
{
    return Drawing::font(12, QFont::Bold);
}

TQHoverdAdaptorButtonCell& TQBigContactTableCell::moreItemsCell() const
{
    // Created on first request, even from const callers (the member is mutable); setControlView
    // and the drawing of the more-items slot both trigger it.
    if (!m_moreItemsCell) {
        m_moreItemsCell = std::make_shared<TQHoverdAdaptorButtonCell>(QStringLiteral(""));
        m_moreItemsCell->setButtonType(BasicButtonCell::MomentaryChangeButton);
        m_moreItemsCell->setBezeled(false);
        m_moreItemsCell->setBordered(false);
        m_moreItemsCell->setHovered(false);
        m_moreItemsCell->setHasLink(true);
        m_moreItemsCell->setFont(moreItemsCellFont());
        // Its only content is three bullet characters, drawn as a link in the bold 12-point font.
        m_moreItemsCell->setTitle(QStringLiteral("\u2022\u2022\u2022"));
        m_moreItemsCell->setImagePosition(BasicButtonCell::NoImage);
    }
    return *m_moreItemsCell;
}

void TQBigContactTableCell::setControlView(QWidget* view)
{
    // Calling moreItemsCell() here creates that cell if it does not exist yet; null entries for
    // absent lines are ignored by giveControlView.
    for (Cell* cell : std::initializer_list<Cell*>{m_photoCell.get(), m_titleCell.get(), m_subtitleCell.get(),
                                                   m_detailsCell.get(), &moreItemsCell()})
        giveControlView(cell, view);
    for (const auto& cell : m_actionCells)
        giveControlView(cell.get(), view);
}

// --- Layout ---

qreal TQBigContactTableCell::actionSubcellStartForBounds(const QRectF& b) const
{
    // For a 400-point-wide row: floor(300) + 10 = 310, so any action slot whose left edge falls
    // before x = 310 does not fit.
    return floorf(0.75 * b.width()) + 10;
}

QRectF TQBigContactTableCell::frameForPhotoCellInBounds(const QRectF& b) const
{
    // Twelve points from the left edge, centred vertically: in an 87-point row at y = 0 the photo
    // is at (12, 9, 68, 68).
    return {b.x() + 12, floorf(b.y() + (b.height() - 68) / 2), 68, 68};
}

QRectF TQBigContactTableCell::frameForTitleCellInBounds(const QRectF& b, qreal* maxWidth) const
{
    const QRectF photo = frameForPhotoCellInBounds(b);
    const qreal x = photo.x() + photo.width() + 9;
    // Room left for the text column after the photo, a 9-point gap, 10 points of margin and the
    // quarter of the width kept for actions: at width 400 and x = 0, 400 − (89 + 10 + 100) = 201.
    const qreal available = b.width() - (photo.x() + photo.width() + 9 + 10 + 0.25 * b.width());
    // maxWidth is the full column width even when the title itself is narrower; the other lines
    // and the editor use it.
    if (maxWidth)
        *maxWidth = Drawing::ceilf(available);
    const bool hasSubtitle = !subtitle().isEmpty();
    const bool hasDetails = !details().isEmpty();
    // One prototype draws many rows in the same bounds (a row scrolled into another's place): the frame
    // is kept only while the texts it depends on are the same too.
    const TitleLayoutKey key{b, title(), hasSubtitle, hasDetails};
    if (key == m_titleLayoutKey)
        return m_titleFrame;
    // Measured on one line of unbounded width and 26 points height; the frame is then clamped to
    // the available width.
    const QSizeF measured = m_titleCell ? m_titleCell->cellSize(QSizeF(FLT_MAX, 26)) : QSizeF();
    const qreal th = measured.height();
    const qreal width = Drawing::ceilf(available) > measured.width() ? measured.width() : available;
    qreal y;
    // With a 17-point title in an 87-point row: with both lines floor(9 + (34 − 17) / 2) − 2 = 15;
    // with one line floor((87 − 17 − 21) / 2) = 24; alone floor((87 − 17) / 2) = 35.
    if (hasSubtitle && hasDetails)
        y = floorf(photo.y() + (photo.height() / 2 - th) / 2) - 2;
    else if (hasSubtitle || hasDetails)
        y = floorf(b.y() + (b.height() - th - 21) / 2);
    else
        y = floorf(b.y() + (b.height() - th) / 2);
    // The cache is updated only after a fresh measurement; the photo frame is not part of the key,
    // since it depends on the bounds alone.
    m_titleLayoutKey = key;
    m_titleFrame = QRectF(x, y, width, th);
    return m_titleFrame;
}

QRectF TQBigContactTableCell::frameForSubtitleCellInBounds(const QRectF& b) const
{
    // Returns an empty rect when the line has no text, so the subtitle cell is only dereferenced
    // when it exists.
    if (subtitle().isEmpty())
        return {};
    qreal maxWidth = 0;
    const QRectF title = frameForTitleCellInBounds(b, &maxWidth);
    const qreal sh = m_subtitleCell->cellSize(title.size()).height();
    // A 15-point subtitle in an 87-point row sits at floor(72 / 2) = 36 when details follow,
    // otherwise at floor((87 − 15 + 21) / 2) = 46, below the raised title.
    const qreal y = !details().isEmpty() ? floorf(b.y() + (b.height() - sh) / 2)
                                         : floorf(b.y() + (b.height() - sh + 21) / 2);
    return {title.x(), y, maxWidth, sh};
}

QRectF TQBigContactTableCell::frameForDetailsCellInBounds(const QRectF& b) const
{
    if (details().isEmpty())
        return {};
    qreal maxWidth = 0;
    const QRectF title = frameForTitleCellInBounds(b, &maxWidth);
    const QRectF photo = frameForPhotoCellInBounds(b);
    const qreal dh = m_detailsCell->cellSize(title.size()).height();
    // With a subtitle, a 15-point details line goes at floor(9 + (102 − 15) / 2) + 2 = 54, in the
    // lower quarter of the photo; alone it takes the subtitle's place at 46.
    const qreal y = !subtitle().isEmpty() ? floorf(photo.y() + (1.5 * photo.height() - dh) / 2) + 2
                                          : floorf(b.y() + (b.height() - dh + 21) / 2);
    return {title.x(), y, maxWidth, dh};
}

QRectF TQBigContactTableCell::frameForStaticActionCellInBounds(const QRectF& b) const
{
    // A zero-sized anchor at the right end, pulled in by the offset; action slots are counted
    // leftwards from its x.
    return {b.x() + b.width() - actionSubcellOffset(), b.y() + b.height(), 0, 0};
}

QRectF TQBigContactTableCell::frameForActionCellInBounds(const QRectF& b, int index) const
{
    const qreal e = actionSubcellEdge();
    const QRectF anchor = frameForStaticActionCellInBounds(b);
    // Each slot is one edge plus one padding further left: at width 400 the anchor is at 395, slot
    // 0 at 342 and slot 1 at 289; all are centred vertically (y = 21 in an 87-point row).
    QRectF frame(anchor.x() - (index + 1) * (e + actionSubcellPadding()),
                 floorf(b.y() + (b.height() - e) / 2), e, e);
    // Hovered buttons get one extra point on every side; out-of-range indexes still get a plain
    // slot frame.
    if (index >= 0 && index < m_actionCells.size() &&
        dynamic_cast<TQHoverdButtonCell*>(m_actionCells[index].get()))
        frame.adjust(-1, -1, 1, 1);
    return frame;
}

QRectF TQBigContactTableCell::frameForMoreItemsCellInBounds(const QRectF& b) const
{
    // A 27-point square at the right edge of whatever bounds are given, pushed in 15 more points
    // when it always shows.
    const qreal x = b.x() + b.width() - 27 - (m_shouldAlwaysShowMoreItems ? 15 : 0);
    return {x, floorf(b.y() + (b.height() - 27) / 2), 27, 27};
}

QSizeF TQBigContactTableCell::cellSize(const QSizeF&) const
{
    // Fixed size, whatever bounds are offered.
    return {186, 87};
}

TQBigContactTableCell::ActionLayout TQBigContactTableCell::actionLayout(const QRectF& frame) const
{
    ActionLayout layout;
    QRectF r = frame;
    const qreal start = actionSubcellStartForBounds(r);
    const int n = int(m_actionCells.size());
    bool overflow = false;
    for (int i = 0; i < n; ++i) {
        const QRectF f = frameForActionCellInBounds(r, i);
        const QRectF next = i + 1 < n ? frameForActionCellInBounds(r, i + 1) : f;
        // The last subcell has no next slot, so it stays only if its own slot starts at or after
        // the start line.
        if (next.x() < start) {
            // Only room for the more-items cell in the next slot lets this subcell stay.
            bool fits = false;
            if (i + 1 < n) {
                QRectF cut = r;
                // Cut the row just after the next slot to see where the more-items cell would land
                // there.
                cut.setWidth(next.x() + next.width() - r.x());
                fits = start <= frameForMoreItemsCellInBounds(cut).x();
            }
            if (!fits) {
                overflow = true;
                // This subcell is not shown either; the row ends after its slot and the more-items
                // cell takes that place. At width 400 with two subcells, slot 1 starts at 289 <
                // 310 and more-items would start at 333 − 27 = 306 < 310, so neither subcell shows
                // and more-items goes at 386 − 27 = 359.
                r.setWidth(f.x() + f.width() - r.x());
                break;
            }
        }
        layout.shown.append({m_actionCells[i], f});
    }
    layout.row = r;
    if (overflow || m_shouldAlwaysShowMoreItems) {
        layout.showsMoreItems = true;
        layout.moreItems = frameForMoreItemsCellInBounds(r);
    }
    return layout;
}

// --- Editing ---

QRectF TQBigContactTableCell::editingFrame(const QRectF& cellFrame) const
{
    qreal maxWidth = 0;
    const QRectF title = frameForTitleCellInBounds(cellFrame, &maxWidth);
    // The editor spans the whole text column, not just the measured title width.
    return {title.x(), title.y(), maxWidth, title.height()};
}

QFont TQBigContactTableCell::editingFont() const
{
    return m_titleCell ? m_titleCell->font() : font();
}

// --- Drawing ---

void TQBigContactTableCell::paint(QPainter& painter, const QRectF& frame, CellHost& host)
{
    if (m_photoCell)
        m_photoCell->paint(painter, frameForPhotoCellInBounds(frame), host);
    qreal maxWidth = 0;
    const QRectF title = frameForTitleCellInBounds(frame, &maxWidth);
    // While editing, a ring 3 points outside the text column replaces the title text.
    if (m_showsEditor)
        drawEditingRing(painter,
                        QRectF(title.x(), title.y(), maxWidth, title.height()).adjusted(-3, -3, 3, 3));
    else if (m_titleCell)
        m_titleCell->paint(painter, title, host);
    if (m_subtitleCell)
        m_subtitleCell->paint(painter, frameForSubtitleCellInBounds(frame), host);
    if (m_detailsCell)
        m_detailsCell->paint(painter, frameForDetailsCellInBounds(frame), host);
    if (!m_shouldHideActionButtons)
        drawActionControls(painter, frame, host);
    // The shadowed base interior is drawn last, over the subcells.
    TQShadowedCell::drawInterior(painter, frame, host);
}

void TQBigContactTableCell::drawActionControls(QPainter& painter, const QRectF& frame, CellHost& host)
{
    const QPointF mouse = host.mousePosition();
    const ActionLayout layout = actionLayout(frame);
    // Hover is recomputed from the current mouse position on every paint, and the frame is
    // recorded on the subcell before it draws.
    for (const auto& [cell, cellFrame] : layout.shown) {
        if (TQHoverableCell* hoverable = TQHoverableCell::from(cell.get()))
            hoverable->setHovered(frameContains(cellFrame, mouse));
        cell->setLastFrame(cellFrame);
        cell->paint(painter, cellFrame, host);
    }
    if (layout.showsMoreItems) {
        TQHoverdAdaptorButtonCell& more = moreItemsCell();
        more.setHovered(frameContains(layout.moreItems, mouse));
        more.setLastFrame(layout.moreItems);
        more.paint(painter, layout.moreItems, host);
    }
}

// --- The mouse ---

Cell::HitResults TQBigContactTableCell::hitTest(const QPointF& point, const QRectF& frame) const
{
    // Photo first: a point there never reaches the title or action subcells.
    if (frameContains(frameForPhotoCellInBounds(frame), point))
        return ContentArea;
    const QRectF title = titleRectForBounds(frame);
    if (frameContains(title, point))
        return m_titleCell ? m_titleCell->hitTest(point, title) : None;
    const ActionLayout layout = actionLayout(frame);
    for (const auto& [cell, cellFrame] : layout.shown)
        if (frameContains(cellFrame, point))
            return cell->hitTest(point, cellFrame);
    if (layout.showsMoreItems && frameContains(layout.moreItems, point))
        return moreItemsCell().hitTest(point, layout.moreItems);
    return ContentArea;
}

bool TQBigContactTableCell::mousePressed(const CellMouseEvent& event, const QRectF& frame, CellHost& host)
{
    const QPointF p = event.position;
    // Part numbers 0 to 3 tell the tracker which subcell took the press.
    if (frameContains(frameForPhotoCellInBounds(frame), p))
        return m_tracker.press(m_photoCell, 0, event, frame, host);
    if (frameContains(titleRectForBounds(frame), p))
        return m_tracker.press(m_titleCell, 1, event, frame, host);
    const ActionLayout layout = actionLayout(frame);
    for (const auto& [cell, cellFrame] : layout.shown) {
        if (frameContains(cellFrame, p)) {
            cell->setLastFrame(cellFrame);
            return m_tracker.press(cell, 2, event, frame, host);
        }
    }
    if (layout.showsMoreItems && frameContains(layout.moreItems, p)) {
        moreItemsCell().setLastFrame(layout.moreItems);
        // The more-items cell is tracked against the cut row, not the full frame.
        return m_tracker.press(m_moreItemsCell, 3, event, layout.row, host);
    }
    // A press outside every subcell is not taken.
    return false;
}

void TQBigContactTableCell::mouseDragged(const CellMouseEvent& event, CellHost& host)
{
    // The tracker forwards drags, releases and cancels to the subcell chosen at the press; with no
    // press taken, they have nothing to reach.
    m_tracker.drag(event, host);
}

bool TQBigContactTableCell::mouseReleased(const CellMouseEvent& event, CellHost& host)
{
    return m_tracker.release(event, host);
}

void TQBigContactTableCell::cancelTracking(CellHost& host)
{
    m_tracker.cancel(host);
}

QList<Cell*> TQBigContactTableCell::subcells() const
{
    // Only subcells that exist are listed; the more-items cell is listed only once something has
    // created it.
    QList<Cell*> cells;
    for (Cell* cell :
         {m_photoCell.get(), static_cast<Cell*>(m_titleCell.get()), static_cast<Cell*>(m_subtitleCell.get()),
          static_cast<Cell*>(m_detailsCell.get()), static_cast<Cell*>(m_moreItemsCell.get())})
        if (cell)
            cells.append(cell);
    for (const std::shared_ptr<Cell>& action : m_actionCells)
        if (action)
            cells.append(action.get());
    return cells;
}

} // namespace tavrel

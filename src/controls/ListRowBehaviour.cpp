/*
 * Implements the row behaviour that the table and the outline share. It holds a guarded pointer to
 * the view and a callback that maps a row to its viewport rectangle, and it turns changes of the
 * tracked row or of the highlight flags into redraws of one row or of the whole viewport. The
 * floating group header is built from separate pieces: groupRowAbove finds the header row,
 * touchesHeaderStrip tells whether a row reaches under the top strip, floatingHeaderFrame places
 * the header, and drawFloatingHeader paints a copy of the header cell there.
 */
#include "controls/ListRowBehaviour.h"

#include "controls/TQTitledGroupTableCell.h"
#include "controls/WidgetCellHost.h"

#include <QAbstractItemView>
#include <QPainter>

namespace tavrel {

ListRowBehaviour::ListRowBehaviour(QAbstractItemView* view, RowRect rectOfRow)
    : m_view(view), m_rectOfRow(std::move(rectOfRow))
{}

QWidget* ListRowBehaviour::viewport() const
{
    // The pointer clears when the view is destroyed, so callers get nullptr here and must check
    // before using the viewport.
    return m_view ? m_view->viewport() : nullptr;
}

void ListRowBehaviour::replaceDelegate(QAbstractItemDelegate* old, QAbstractItemDelegate* delegate,
                                       QObject* viewportFilter) const
{
    if (!m_view)
        return;
    m_view->setItemDelegate(delegate);
    // The old delegate is deleted only after the view holds the new one, so the view never points
    // at a deleted delegate.
    delete old;
    // Removing the filter first leaves a single entry, and installing it again puts it at the
    // front of the viewport's filter list.
    viewport()->removeEventFilter(viewportFilter);
    viewport()->installEventFilter(viewportFilter);
    viewport()->update();
}

void ListRowBehaviour::updateRow(int row) const
{
    // A negative row, such as -1 for no tracked row, never reaches the callback, and an empty
    // rectangle means there is nothing to redraw.
    const QRect rect = row >= 0 ? m_rectOfRow(row) : QRect();
    if (!rect.isEmpty() && viewport())
        viewport()->update(rect);
}

bool ListRowBehaviour::setTrackedRow(int row)
{
    if (row == m_trackedRow)
        return false;
    // Only the row being left is redrawn here, and the row entered is not.
    updateRow(m_trackedRow);
    m_trackedRow = row;
    return true;
}

void ListRowBehaviour::setShouldHighlightSelection(bool highlight)
{
    m_highlightSelection = highlight;
    // The selection highlight changes every selected row and the grid lines, so the whole viewport
    // is redrawn, while the tracking flag below redraws one row.
    if (viewport())
        viewport()->update();
}

void ListRowBehaviour::setShouldHighlightTrackingRow(bool highlight)
{
    m_highlightTracking = highlight;
    updateRow(m_trackedRow);
}

QColor ListRowBehaviour::gridColor(bool nearSelection, bool focused, const QColor& selectionColor,
                                   const QColor& plainColor) const
{
    return nearSelection && m_highlightSelection && focused ? selectionColor : plainColor;
}

int ListRowBehaviour::groupRowAbove(int row, const GroupTest& isGroupRow)
{
    // The search starts one row above, so a group row gets the previous group row and not itself.
    // With group rows at 0 and 5, row 5 gives 0, row 3 gives 0 and row 0 gives -1.
    int above = row - 1;
    while (above >= 0 && !isGroupRow(above))
        --above;
    return above;
}

bool ListRowBehaviour::touchesHeaderStrip(const QRect& rowRect, int stripHeight) const
{
    const QRect strip(0, 0, viewport() ? viewport()->width() : 0, stripHeight);
    // With a 24-point strip, a row at y 10 reaches in, a row at y 24 does not, and a row of
    // exactly (0, 0, width, 24) is the header itself and is excluded.
    return rowRect != strip && rowRect.intersects(strip);
}

QRect ListRowBehaviour::floatingHeaderFrame(const QRect& rowRect, bool groupRow, int headerHeight) const
{
    QRect frame(0, 0, viewport() ? viewport()->width() : 0, headerHeight);
    // With a group row whose top is at 10 and a header height of 24, the frame's bottom is 9 and
    // its top is -14.
    if (groupRow)
        frame.moveBottom(rowRect.top() - 1);
    return frame;
}

void ListRowBehaviour::drawFloatingHeader(QPainter& painter, const Cell& header, const QRect& frame) const
{
    // The header is copied because turning off its top border must not change the cell the rows
    // draw.
    const std::unique_ptr<Cell> copy = header.clone();
    auto* titled = dynamic_cast<TQTitledGroupTableCell*>(copy.get());
    if (!titled)
        return;
    titled->setShouldHaveTopBorder(false);
    painter.save();
    WidgetCellHost host(viewport());
    titled->paint(painter, QRectF(frame), host);
    painter.restore();
}

} // namespace tavrel

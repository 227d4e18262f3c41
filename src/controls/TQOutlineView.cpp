/*
 * Draws a tree view as rows of full viewport width, with hover tracking, a selection image that
 * depends on focus, grid lines of its own, group rows painted as header cells, and a copy of the
 * nearest group header floating at the top edge. Rows are numbered by walking the shown indexes
 * from the first top-level item. ListRowBehaviour keeps the tracked row and decides the hover,
 * selection, grid and floating-header drawing. The default row delegate asks the provider for the
 * column-0 item of each row.
 */
#include "controls/TQOutlineView.h"

#include "controls/SystemColors.h"
#include "controls/TQShadowedCell.h"
#include "controls/TQTitledGroupTableCell.h"
#include "controls/TQUISettings.h"
#include "controls/WidgetCellHost.h"
#include "platform/ui/CellHost.h"
#include "platform/ui/CellItemDelegate.h"
#include "platform/ui/Drawing.h"
#include "platform/ui/ImageRegistry.h"

#include <QHeaderView>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <utility>

namespace tavrel {

TQOutlineView::TQOutlineView(QWidget* parent)
    : QTreeView(parent), m_rows(this, [this](int row) { return rectOfRow(row); })
{
    header()->hide();
    setUniformRowHeights(false);
    setRootIsDecorated(true);
    setFrameShape(QFrame::NoFrame);
    setSelectionBehavior(SelectRows);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(ScrollPerPixel);
    setDragEnabled(true);
    setMouseTracking(true);
    QPalette palette = viewport()->palette();
    palette.setColor(QPalette::Base, Drawing::grey(0.98828125));
    viewport()->setPalette(palette);
    viewport()->setAutoFillBackground(true);
    // Every column of a row gets its first column's cell; with no provider there is no cell.
    m_cellDelegate = new CellItemDelegate(this, [this](const QModelIndex& index) {
        return m_provider ? m_provider(index.siblingAtColumn(0)) : nullptr;
    });
    // The view filters its own viewport to track the hovered row and to swallow clicks on group
    // rows.
    viewport()->installEventFilter(this);
}

// A child destroyed with the view may send the viewport a last leave or move: no delegate may read
// the view for it once the view's own part is gone.
TQOutlineView::~TQOutlineView()
{
    for (CellItemDelegate* delegate : findChildren<CellItemDelegate*>(Qt::FindDirectChildrenOnly))
        viewport()->removeEventFilter(delegate);
}

void TQOutlineView::setCellProvider(CellProvider provider)
{
    m_provider = std::move(provider);
    viewport()->update();
}

void TQOutlineView::setRowDelegate(CellItemDelegate* delegate)
{
    if (!delegate || delegate == m_cellDelegate)
        return;
    // The outgoing delegate and the new one are handed to the row behaviour together.
    m_rows.replaceDelegate(std::exchange(m_cellDelegate, delegate), delegate, this);
}

bool TQOutlineView::isGroupIndex(const QModelIndex& index) const
{
    // False for an invalid index or when no group test is set.
    return index.isValid() && m_groupTest && m_groupTest(index);
}

bool TQOutlineView::isGroupRow(int row) const
{
    return isGroupIndex(itemAtRow(row));
}

int TQOutlineView::numberOfRows() const
{
    int rows = 0;
    // Counts only shown rows: three top-level items, one of them expanded over two children, give
    // 5. Each call walks every row.
    for (QModelIndex index = model() ? model()->index(0, 0, rootIndex()) : QModelIndex(); index.isValid();
         index = indexBelow(index))
        ++rows;
    return rows;
}

QModelIndex TQOutlineView::itemAtRow(int row) const
{
    if (row < 0 || !model())
        return {};
    QModelIndex index = model()->index(0, 0, rootIndex());
    // Steps down row times; a row past the end gives an invalid index.
    for (int i = 0; i < row && index.isValid(); ++i)
        index = indexBelow(index);
    return index;
}

int TQOutlineView::rowForItem(const QModelIndex& index) const
{
    if (!index.isValid())
        return -1;
    int row = 0;
    // The row is the number of shown indexes above it, so the first item is row 0.
    for (QModelIndex above = indexAbove(index); above.isValid(); above = indexAbove(above))
        ++row;
    return row;
}

QRect TQOutlineView::rectOfRow(int row) const
{
    const QModelIndex index = itemAtRow(row);
    if (!index.isValid())
        return {};
    const QRect rect = visualRect(index);
    return {0, rect.top(), viewport()->width(), rect.height()};
}

bool TQOutlineView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == viewport()) {
        if (event->type() == QEvent::MouseMove) {
            const QPoint point = static_cast<QMouseEvent*>(event)->position().toPoint();
            // Hit testing at x 1 finds the row from the pointer's height alone, wherever the
            // pointer is across the row.
            const QModelIndex index = indexAt(QPoint(1, point.y()));
            if (index.isValid()) {
                const int row = rowForItem(index);
                // Over a group row the hovered row stays.
                if (row != m_rows.trackedRow() && !isGroupIndex(index))
                    m_rows.setTrackedRow(row);
                // The row under the pointer is repainted on every move, even when the tracked row
                // stays the same.
                m_rows.updateRow(row);
            } else if (m_rows.trackedRow() >= 0) {
                m_rows.setTrackedRow(-1);
            }
        } else if (event->type() == QEvent::Leave) {
            m_rows.setTrackedRow(-1);
        } else if (event->type() == QEvent::MouseButtonPress ||
                   event->type() == QEvent::MouseButtonDblClick) {
            const QPoint point = static_cast<QMouseEvent*>(event)->position().toPoint();
            // Presses and double clicks on group rows are consumed, so the tree neither selects
            // nor expands them.
            if (isGroupIndex(indexAt(QPoint(1, point.y()))))
                return true;
        }
    }
    return QTreeView::eventFilter(watched, event);
}

void TQOutlineView::focusInEvent(QFocusEvent* event)
{
    QTreeView::focusInEvent(event);
    // Selection is drawn differently with and without focus, so the rows are repainted on each
    // focus change.
    viewport()->update();
}

void TQOutlineView::focusOutEvent(QFocusEvent* event)
{
    viewport()->update();
    QTreeView::focusOutEvent(event);
}

void TQOutlineView::drawHeader(QPainter& painter, Cell* cell, const QRect& rect, bool topBorder) const
{
    auto* header = dynamic_cast<TQTitledGroupTableCell*>(cell);
    if (!header)
        return;
    // The flag is set before every paint, since headers are drawn both with and without it.
    header->setShouldHaveTopBorder(topBorder);
    WidgetCellHost host(viewport());
    header->paint(painter, QRectF(rect), host);
}

void TQOutlineView::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const
{
    if (!isGroupIndex(index))
        QTreeView::drawBranches(painter, rect, index);
}

void TQOutlineView::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const
{
    const int row = rowForItem(index);
    const QRect rr(0, option.rect.top(), viewport()->width(), option.rect.height());
    const QRect visible = viewport()->rect();
    const bool selected = selectionModel() && selectionModel()->isSelected(index);
    painter->fillRect(rr, Drawing::grey(0.98828125));
    // Order matters: the base fill, then the selection image, then the white hover fill over it.
    if (m_rows.showsSelected(selected, hasFocus()))
        ImageRegistry::draw(*painter, QStringLiteral("row_background_active"), rr);
    if (m_rows.showsHovered(row, selected))
        painter->fillRect(rr, Qt::white);
    Cell* cell = m_cellDelegate->preparedCell(index);
    if (auto* shadowed = dynamic_cast<TQShadowedCell*>(cell))
        shadowed->setSelected(m_rows.showsSelected(selected, true));
    const bool group = isGroupIndex(index);
    // A group row with a titled cell is drawn as a header, with a top border unless its row starts
    // at the viewport's top.
    if (group && dynamic_cast<TQTitledGroupTableCell*>(cell))
        drawHeader(*painter, cell, rr, rr.top() != visible.top());
    else
        QTreeView::drawRow(painter, option, index);

    // The last row casts a soft band under it.
    if (row == numberOfRows() - 1) {
        // The band starts on the pixel line below the row and fades over 4 pixels.
        const QRectF band(rr.left(), rr.bottom() + 1, rr.width(), 4);
        QColor start = SystemColors::controlShadowColor();
        start.setAlphaF(0.7f);
        QLinearGradient gradient(band.topLeft(), band.bottomLeft());
        gradient.setColorAt(0, start);
        gradient.setColorAt(1, Qt::white);
        painter->fillRect(band, gradient);
    }

    // The floating group header.
    if (!m_rows.touchesHeaderStrip(rr, kGroupHeaderHeight + 1) || !m_groupTest)
        return;
    const int above = ListRowBehaviour::groupRowAbove(row, [this](int at) { return isGroupRow(at); });
    // A negative answer means no group row lies above, so nothing floats.
    if (above < 0)
        return;
    Cell* headerCell = m_cellDelegate->preparedCell(itemAtRow(above));
    if (!headerCell)
        return;
    m_rows.drawFloatingHeader(*painter, *headerCell,
                              m_rows.floatingHeaderFrame(rr, group, kGroupHeaderHeight));
    if (group)
        drawHeader(*painter, m_cellDelegate->preparedCell(index), rr, false);
}

void TQOutlineView::paintEvent(QPaintEvent* event)
{
    // Grid lines are drawn after the tree's own painting, one under each shown row in the dirty
    // area, starting from the row at the clip's top.
    QTreeView::paintEvent(event);
    QPainter painter(viewport());
    const QRect clip = event->rect();
    const QRect band(clip.left(), clip.top(), clip.width(), kGroupHeaderHeight);
    for (QModelIndex index = indexAt(QPoint(1, clip.top())); index.isValid(); index = indexBelow(index)) {
        const QRect rect = visualRect(index);
        if (rect.top() > clip.bottom())
            break;
        const QModelIndex next = indexBelow(index);
        // No line is drawn under a group row or just above one.
        if (m_groupTest && (isGroupIndex(index) || isGroupIndex(next)))
            continue;
        // The line sits on the row's last pixel line: a row whose bottom is 43 gives floor(44 -
        // 0.5) = 43.
        const QRectF line(0, Drawing::floorf(rect.bottom() + 1 - 0.5), viewport()->width(), 1);
        // When groups exist, lines in the top strip under the floating header are skipped, as are
        // lines outside the clip.
        if ((m_groupTest && line.intersects(band)) || !line.intersects(clip))
            continue;
        // A line beside a selected row, above or below, is marked near the selection, and the row
        // behaviour picks its colour from that and from focus.
        const bool nearSelection =
            selectionModel() &&
            (selectionModel()->isSelected(index) || (next.isValid() && selectionModel()->isSelected(next)));
        painter.fillRect(line, m_rows.gridColor(nearSelection, hasFocus(), Drawing::grey(0.6875),
                                                TQUISettings::gridBackgroundColor()));
    }
}

} // namespace tavrel

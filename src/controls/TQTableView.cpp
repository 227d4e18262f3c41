/*
 * Turns a QTableView into a single-column list of cell-drawn rows, with optional group rows whose
 * headers float over the top strip while their section scrolls. The viewport's mouse events pass
 * through eventFilter first, which keeps the hovered (tracked) row in m_rows and drops any overlay
 * when the hover leaves its row. The row delegate paints each row by calling back into drawRow,
 * and paintEvent adds the grid lines and the drop frame afterwards. The table delegate is
 * consulted for selection, menus, keys and drag data only where respondsTo reports the hook.
 * Renaming runs through the item view's edit and closeEditor pair, with m_editingIndex holding the
 * renamed row, and drops are routed to TQDestinationDropDelegate.
 */
#include "controls/TQTableView.h"

#include "controls/ControlPopovers.h"
#include "controls/InPlaceEditableCell.h"
#include "controls/ListRoles.h"
#include "controls/TQAnimatingBar.h"
#include "controls/TQDestinationDropDelegate.h"
#include "controls/TQShadowedCell.h"
#include "controls/TQTableRowDelegate.h"
#include "controls/TQTableViewDelegate.h"
#include "controls/TQTitledGroupTableCell.h"
#include "controls/TQUISettings.h"
#include "controls/WidgetCellHost.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/ui/Animations.h"
#include "platform/ui/CellHost.h"
#include "platform/ui/CellItemDelegate.h"
#include "platform/ui/CommandValidation.h"
#include "platform/ui/CurrentEvent.h"
#include "platform/ui/DragBus.h"
#include "platform/ui/Drawing.h"
#include "platform/ui/RowSelection.h"

#include <QContextMenuEvent>
#include <QDrag>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <utility>

namespace tavrel {

namespace {
// drawGrid strokes the frame around a drop target, which is either a row or the whole table, in
// this colour.
const QColor kDropFrameColor = QColor::fromRgbF(0.70703125f, 0.83203125f, 1.0f, 1.0f);

// A list of sections starts with a group row; its rows scroll under a floating header.
bool isSectioned(const TQTableView& table)
{
    // Only row 0 decides: a list whose first row is a plain row is treated as unsectioned even if
    // group rows follow it.
    return table.isGroupRow(0);
}

} // namespace

TQTableView::TQTableView(QWidget* parent)
    : QTableView(parent), m_rows(this, [this](int row) { return rectOfRow(row); })
{
    horizontalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->hide();
    // Row heights are set from code (noteHeightOfRow). The minimum of 1 lets a height below the
    // style's minimum section size take effect.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    verticalHeader()->setMinimumSectionSize(1);
    setShowGrid(false);
    setSelectionBehavior(SelectRows);
    setSelectionMode(ExtendedSelection);
    // The view's own triggers never start editing; editRow starts a rename explicitly.
    setEditTriggers(NoEditTriggers);
    setVerticalScrollMode(ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A frame in the palette's highlight while the list has the keys, invisible otherwise.
    setFrameShape(QFrame::Box);
    setFrameShadow(QFrame::Plain);
    setLineWidth(kFocusFrameWidth);
    // The frame is drawn in WindowText, which showFocusFrame sets. Starting unfocused paints it in
    // the row background colour.
    showFocusFrame(false);
    setWordWrap(false);
    setTabKeyNavigation(false);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(false);
    setDragDropMode(DragDrop);
    QPalette palette = viewport()->palette();
    palette.setColor(QPalette::Base, TQUISettings::rowBackgroundColor());
    viewport()->setPalette(palette);
    viewport()->setAutoFillBackground(true);
    // The default row delegate is a child of the view, and setRowDelegate can replace it.
    m_cellDelegate = new TQTableRowDelegate(this);
    // Ours sees the viewport's events before the row delegate's.
    viewport()->installEventFilter(this);
}

// A child destroyed with the view may send the viewport a last leave or move: no delegate may read
// the view for it once the view's own part is gone.
TQTableView::~TQTableView()
{
    for (CellItemDelegate* delegate : findChildren<CellItemDelegate*>(Qt::FindDirectChildrenOnly))
        viewport()->removeEventFilter(delegate);
}

CellItemDelegate* TQTableView::cellDelegate() const
{
    return m_cellDelegate;
}

void TQTableView::setRowDelegate(TQTableRowDelegate* delegate)
{
    // A null delegate, or the one already installed, is ignored, which keeps m_cellDelegate
    // non-null.
    if (!delegate || delegate == m_cellDelegate)
        return;
    // A rename in progress is cancelled first, because the outgoing delegate made its field.
    endEditing(true);
    m_rows.replaceDelegate(std::exchange(m_cellDelegate, delegate), delegate, this);
}

void TQTableView::setTableDelegate(TQTableViewDelegate* delegate)
{
    m_delegate = delegate;
    // Rows are drawn from cells that the table delegate supplies, so the whole viewport is
    // repainted.
    viewport()->update();
}

void TQTableView::setRowHeight(int height)
{
    // Only the default height changes. Rows already sized keep their height until noteHeightOfRow
    // or noteHeightOfAllRows runs for them.
    verticalHeader()->setDefaultSectionSize(height);
}

bool TQTableView::isGroupRow(int row) const
{
    const QAbstractItemModel* rows = model();
    // A negative or out-of-range row, or a missing model, answers false, so callers can probe row
    // + 1 or -1 freely.
    return row >= 0 && rows && row < rows->rowCount(rootIndex()) &&
           rows->index(row, 0, rootIndex()).data(ListRoles::GroupRow).toBool();
}

void TQTableView::noteHeightOfRows(const QList<int>& rows)
{
    // Rows outside the model are skipped rather than resized.
    const int count = model() ? model()->rowCount() : 0;
    for (const int row : rows)
        if (row >= 0 && row < count)
            noteHeightOfRow(row);
}

void TQTableView::noteHeightOfAllRows()
{
    const int count = model() ? model()->rowCount() : 0;
    // A header that may draw works out the place of every row again for each size it is told (a long
    // list grouped by owner has hundreds of group rows): told them all quietly, it works them out once.
    QHeaderView* header = verticalHeader();
    const bool updates = header->updatesEnabled();
    header->setUpdatesEnabled(false);
    for (int row = 0; row < count; ++row)
        noteHeightOfRow(row);
    header->setUpdatesEnabled(updates);
}

void TQTableView::noteHeightOfRow(int row)
{
    QHeaderView* header = verticalHeader();
    // Group rows get kGroupHeaderHeight and other rows the default height. A section is resized
    // only when its height differs, so an unchanged row costs no relayout.
    const int height = isGroupRow(row) ? kGroupHeaderHeight : header->defaultSectionSize();
    if (header->sectionSize(row) != height)
        header->resizeSection(row, height);
}

Cell* TQTableView::preparedCell(int row) const
{
    // The delegate fills its cell for the row. A missing model or an out-of-range row gives
    // nullptr.
    if (row < 0 || !model() || row >= model()->rowCount())
        return nullptr;
    return m_cellDelegate->preparedCell(model()->index(row, 0));
}

QRect TQTableView::rectOfRow(int row) const
{
    if (!model() || row < 0 || row >= model()->rowCount())
        return {};
    // The rectangle is in viewport coordinates and spans the viewport's full width, whatever the
    // column widths are.
    return {0, rowViewportPosition(row), viewport()->width(), rowHeight(row)};
}

QPair<int, int> TQTableView::rowsInRect(const QRect& rect) const
{
    if (!model() || model()->rowCount() == 0)
        return {0, 0};
    // rowAt answers -1 above or below the rows. A rect starting above the content starts at row 0,
    // and one starting below the rows starts at rowCount. With 10 rows and a rect entirely below
    // them, first is 10, last is clamped to 9, and the count is max(0, 9 - 10 + 1) = 0.
    int first = rowAt(rect.top());
    if (first < 0)
        first = rect.top() < 0 ? 0 : model()->rowCount();
    int last = rowAt(rect.bottom());
    if (last < 0)
        last = model()->rowCount() - 1;
    return {first, qMax(0, last - first + 1)};
}

QRect TQTableView::headerStrip(int height) const
{
    // This is the strip at the top of the viewport where the floating header sits. The hit tests
    // pass one pixel more than the header height.
    return {0, 0, viewport()->width(), height};
}

void TQTableView::updateRow(int row)
{
    m_rows.updateRow(row);
}

void TQTableView::setTrackedRow(int row)
{
    // m_rows reports whether the tracked row actually changed. Only then is the row repainted and
    // hoveredRowChanged emitted.
    if (!m_rows.setTrackedRow(row))
        return;
    updateRow(row);
    emit hoveredRowChanged(row);
}

// --- Hover and clicks ---

bool TQTableView::mouseMoved(const QPoint& point)
{
    // With no row tracked, a point outside the viewport is ignored. Once a row is tracked, the
    // move is still processed, so that leaving the rows clears the hover.
    if (trackedRow() < 0 && !viewport()->rect().contains(point))
        return false;
    if (m_overlay && m_overlay->geometry().contains(point))
        return false;
    // The hover is frozen while a modal popover is shown.
    if (ControlPopovers::presentModalContentController())
        return false;
    const bool sectioned = isSectioned(*this);
    int found = -1;
    const int row = rowAt(point.y());
    // In a sectioned list, group rows and the floating header's strip are never tracked, so
    // pointing at a header clears the hover.
    if (row >= 0 && !(sectioned && (isGroupRow(row) || headerStrip(kGroupHeaderHeight + 1).contains(point))))
        found = row;
    const int previous = trackedRow();
    // The found row is repainted even when it was already tracked, because setTrackedRow repaints
    // only on a change.
    if (found >= 0)
        updateRow(found);
    setTrackedRow(found);
    // An overlay belongs to the hovered row, so it goes when the hover moves to another row or off
    // the rows.
    if (previous != trackedRow() && m_overlay)
        uninstallOverlay();
    // The move is never consumed.
    return false;
}

bool TQTableView::mousePressed(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    const int row = rowAt(point.y());
    // A press away from the overlay's row only dismisses the overlay. The press is consumed, so it
    // neither selects nor reaches the row's cell.
    if (m_overlay && row != trackedRow()) {
        uninstallOverlay();
        return true;
    }
    if (m_overlay && m_overlay->geometry().contains(point))
        return true;
    // The last clicked row is recorded unless the table delegate refuses to select it. A press
    // below the rows records -1.
    if (!(m_delegate && m_delegate->respondsTo(TQTableViewDelegate::ShouldSelectRow) &&
          !m_delegate->tableViewShouldSelectRow(this, row)))
        m_lastClickedRow = row;
    if (row < 0)
        return false;
    const bool sectioned = isSectioned(*this);
    // Presses on group rows and on the floating header are consumed, so they select nothing.
    if (sectioned && (isGroupRow(row) || headerStrip(kGroupHeaderHeight + 1).contains(point)))
        return true;
    return false;
}

bool TQTableView::eventFilter(QObject* watched, QEvent* event)
{
    // The second half of a quick double right click can reach the menu that its first press opened
    // (the program was slow to show it): outside the menu it would close it again, so it is dropped. A
    // real click elsewhere presses first, which closes the menu as usual.
    if (event->type() == QEvent::MouseButtonDblClick && qobject_cast<QMenu*>(watched)) {
        // Menus reach this filter because contextMenuEvent installs it on each menu it opens.
        auto* menu = static_cast<QMenu*>(watched);
        if (!menu->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint()))
            return true;
    }
    if (watched == viewport()) {
        switch (event->type()) {
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // Moves with the left button down are drags or selection sweeps, and they leave the
            // hover as it is.
            if (!(mouse->buttons() & Qt::LeftButton))
                mouseMoved(mouse->position().toPoint());
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // Only a left press that mousePressed consumes is stopped. Other buttons and
            // unconsumed presses go on to the row delegate and to QTableView.
            if (mouse->button() == Qt::LeftButton && mousePressed(mouse))
                return true;
            break;
        }
        case QEvent::Leave:
            // While a modal popover is shown, leaving the viewport keeps the tracked row and its
            // overlay.
            if (trackedRow() >= 0 && !ControlPopovers::presentModalContentController()) {
                setTrackedRow(-1);
                if (m_overlay)
                    uninstallOverlay();
            }
            break;
        default:
            break;
        }
    }
    // Every event not stopped above continues to QTableView's own filter.
    return QTableView::eventFilter(watched, event);
}

void TQTableView::focusInEvent(QFocusEvent* event)
{
    QTableView::focusInEvent(event);
    // Focus turns the frame to the highlight colour and repaints the rows, so selected rows take
    // the focused colour.
    showFocusFrame(true);
    viewport()->update();
}

void TQTableView::focusOutEvent(QFocusEvent* event)
{
    // The selection fades to grey with the focus.
    showFocusFrame(false);
    viewport()->update();
    QTableView::focusOutEvent(event);
}

void TQTableView::showFocusFrame(bool focused)
{
    QPalette framed = palette();
    // Without focus, the frame takes the row background colour and so blends into the viewport.
    framed.setColor(QPalette::WindowText, focused ? framed.color(QPalette::Active, QPalette::Highlight)
                                                  : TQUISettings::rowBackgroundColor());
    setPalette(framed);
    update();
}

QColor TQTableView::selectionColor(bool focused) const
{
    if (!focused)
        return TQUISettings::selectedGridBackgroundColor();
    // A tint of the palette's highlight, light enough for the cells' dark text.
    const QColor highlight = palette().color(QPalette::Active, QPalette::Highlight);
    const QColor base = TQUISettings::rowBackgroundColor();
    // Each channel is two parts background to one part highlight. A background red of 255 and a
    // highlight red of 0 give (510 + 0) / 3 = 170.
    const auto mix = [](int a, int b) { return (a * 2 + b) / 3; };
    return QColor(mix(base.red(), highlight.red()), mix(base.green(), highlight.green()),
                  mix(base.blue(), highlight.blue()));
}

// --- Drawing ---

void TQTableView::drawRow(QPainter& painter, const QRect& rect, int row, qreal opacity)
{
    const QRect visible = viewport()->rect();
    const qreal opacityBefore = painter.opacity();
    // The row's opacity multiplies the painter's existing opacity. The earlier opacity is restored
    // before the floating header is drawn.
    painter.setOpacity(opacityBefore * opacity);
    // An open rename counts as focus, so the row keeps the focused selection colour while its
    // field has the keys.
    const bool focused = hasFocus() || isEditing();
    const bool selected = RowSelection::of(selectionModel()).contains(row);
    // Over the style's own selection panel: the look is ours alone.
    painter.fillRect(rect, TQUISettings::rowBackgroundColor());
    // Selected rows stay visible without focus, in grey (see selectionColor).
    if (m_rows.showsSelected(selected, true))
        painter.fillRect(rect, selectionColor(focused));
    // m_rows decides from the row and its selection whether the row is shown as hovered; a hovered
    // row is filled white over the selection.
    if (m_rows.showsHovered(row, selected))
        painter.fillRect(rect, Qt::white);

    Cell* cell = preparedCell(row);
    auto* header = dynamic_cast<TQTitledGroupTableCell*>(cell);
    const bool group = isGroupRow(row);
    if (group && header) {
        // A header exactly at the top of a table that fills its scroll area has no top border.
        header->setShouldHaveTopBorder(rect.top() != visible.top());
        m_cellDelegate->paintPrepared(&painter, rect, model()->index(row, 0), cell);
    } else if (cell) {
        // A shadowed cell is told whether to draw itself selected, which also depends on focus.
        if (auto* shadowed = dynamic_cast<TQShadowedCell*>(cell))
            shadowed->setSelected(m_rows.showsSelected(selected, focused));
        // This is set on each draw, and is true only for the row being renamed while a rename is
        // open.
        if (auto* editable = InPlaceEditableCell::from(cell))
            editable->setShowsEditor(isEditing() && row == m_editingIndex.row());
        m_cellDelegate->paintPrepared(&painter, rect, model()->index(row, 0), cell);
    }
    painter.setOpacity(opacityBefore);

    // The floating header of the section scrolled under the top edge.
    if (!m_rows.touchesHeaderStrip(rect, kGroupHeaderHeight + 1) || !isSectioned(*this))
        return;
    // The group row found above this one heads the section. When there is none, no header floats.
    const int above = ListRowBehaviour::groupRowAbove(row, [this](int at) { return isGroupRow(at); });
    if (above < 0)
        return;
    auto* floating = dynamic_cast<TQTitledGroupTableCell*>(preparedCell(above));
    if (!floating)
        return;
    // m_rows works out the header's frame from the row rect and from whether this row is itself a
    // group row. The header is painted over the row just drawn.
    m_rows.drawFloatingHeader(painter, *floating,
                              m_rows.floatingHeaderFrame(rect, group, kGroupHeaderHeight));
    // The row's own header is drawn again over it (the prototype was configured for the header above).
    if (group) {
        if (auto* own = dynamic_cast<TQTitledGroupTableCell*>(preparedCell(row)))
            m_rows.drawFloatingHeader(painter, *own, rect);
    }
}

void TQTableView::drawGrid(QPainter& painter, const QRect& clip)
{
    // Only rows that intersect the clip get a grid line.
    const auto [first, count] = rowsInRect(clip);
    const bool sectioned = isSectioned(*this);
    const QRect visible = viewport()->rect();
    const QRect gridStrip = headerStrip(kGroupHeaderHeight);
    const bool focused = hasFocus() || isEditing();
    const int rows = model() ? model()->rowCount() : 0;
    const RowSelection& chosen = RowSelection::of(selectionModel());
    for (int row = first; row < first + count; ++row) {
        // In a sectioned list, no line is drawn under a group row or under the row just above one.
        if (sectioned && (isGroupRow(row) || isGroupRow(row + 1)))
            continue;
        const QRect rr = rectOfRow(row);
        // The 1-pixel line sits on the row's bottom boundary. A row whose bottom is 27 gives
        // floor(27 + 1 - 0.5) = floor(27.5) = 27.
        const QRectF line(rr.left(), Drawing::floorf(rr.bottom() + 1 - 0.5), rr.width(), 1);
        // Lines under the floating header's strip, or outside the viewport, are skipped.
        if ((sectioned && line.intersects(gridStrip)) || !line.intersects(visible))
            continue;
        const bool nextSelected = row + 1 < rows && chosen.contains(row + 1);
        // The line under a row takes the selected grid colour when either that row or the one
        // below it is selected.
        const bool selected = chosen.contains(row) || nextSelected;
        painter.fillRect(line,
                         m_rows.gridColor(selected, focused, TQUISettings::selectedGridBackgroundColor(),
                                          TQUISettings::gridBackgroundColor()));
    }
    // The drag bus is told that the area is clean on every grid pass. It is told of the highlight
    // afterwards only when a drop frame is drawn.
    NotificationCenter::defaultCenter().post(DragBus::kDragAreaCleanNotification);
    if (!m_hasDraggingProgress)
        return;
    QRect frame;
    // m_dropLocation is kept in window coordinates, so it is mapped back to the viewport to find
    // the row under the drag.
    if (m_dropTarget == DropOnRow)
        frame = rectOfRow(rowAt(viewport()->mapFrom(window(), m_dropLocation).y()));
    else if (m_dropTarget == DropOnTable)
        frame = visible;
    if (frame.isEmpty())
        return;
    painter.save();
    painter.setPen(QPen(kDropFrameColor, 3));
    painter.setBrush(Qt::NoBrush);
    // The frame is inset by half the 3-pixel pen, so the stroke stays inside it.
    painter.drawRect(QRectF(frame).adjusted(1.5, 1.5, -1.5, -1.5));
    painter.restore();
    NotificationCenter::defaultCenter().post(DragBus::kDragAreaHighlightNotification);
}

void TQTableView::paintEvent(QPaintEvent* event)
{
    // The grid and the drop frame are painted after QTableView's rows, so they lie on top.
    QTableView::paintEvent(event);
    QPainter painter(viewport());
    drawGrid(painter, event->rect());
}

// --- Selection ---

void TQTableView::selectRowIndexes(const QList<int>& rows, bool extend)
{
    if (!selectionModel() || !model())
        return;
    // One range per run of rows, chosen at once: a select per row made a range per row.
    QList<int> sorted = rows;
    // Sorting and removing duplicates lets runs of consecutive rows be found. For example, {5, 3,
    // 4, 4, 9} becomes {3, 4, 5, 9}, which yields the ranges 3 to 5 and 9 to 9.
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    QItemSelection chosen;
    for (qsizetype at = 0; at < sorted.size();) {
        qsizetype end = at;
        while (end + 1 < sorted.size() && sorted.at(end + 1) == sorted.at(end) + 1)
            ++end;
        chosen.append(
            QItemSelectionRange(model()->index(sorted.at(at), 0), model()->index(sorted.at(end), 0)));
        at = end + 1;
    }
    // Without extend, the old selection is replaced; with it, the new ranges are added.
    if (!extend)
        selectionModel()->clearSelection();
    if (!chosen.isEmpty())
        selectionModel()->select(chosen, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Only a single row becomes the current index, set without changing the selection. A selection
    // of several rows leaves the current index alone.
    if (rows.size() == 1) {
        const int top = rowViewportPosition(rows.first());
        // contentTop is the row's offset in the whole content. Scrolling to it minus the header
        // height puts the row just under the floating header.
        const int contentTop = top + verticalScrollBar()->value();
        selectionModel()->setCurrentIndex(model()->index(rows.first(), 0), QItemSelectionModel::NoUpdate);
        // A row above the visible area of a sectioned list shows just under the floating header.
        if (isSectioned(*this) && top < 0)
            verticalScrollBar()->setValue(contentTop - kGroupHeaderHeight);
    }
    viewport()->update();
}

void TQTableView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    QTableView::scrollTo(index, hint);
    // Group rows and unsectioned lists keep the base class's scroll.
    if (!index.isValid() || !isSectioned(*this) || isGroupRow(index.row()))
        return;
    // The header of the section floats over the top strip: a row there would be half hidden, and a
    // row being renamed would have its field under it.
    const int top = rowViewportPosition(index.row());
    if (top < kGroupHeaderHeight)
        verticalScrollBar()->setValue(verticalScrollBar()->value() + top - kGroupHeaderHeight);
}

void TQTableView::reloadData()
{
    // The overlay belongs to a row whose data may have changed, so a reload dismisses it.
    uninstallOverlay();
    viewport()->update();
}

void TQTableView::reset()
{
    // A model reset drops the overlay before the view forgets its rows.
    uninstallOverlay();
    QTableView::reset();
}

void TQTableView::rowsInserted(const QModelIndex& parent, int start, int end)
{
    // Row indexes shift with inserts and removals, so an overlay tied to a row would otherwise sit
    // over the wrong one.
    uninstallOverlay();
    QTableView::rowsInserted(parent, start, end);
}

void TQTableView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end)
{
    uninstallOverlay();
    QTableView::rowsAboutToBeRemoved(parent, start, end);
}

// --- Keys and the context menu ---

void TQTableView::keyPressEvent(QKeyEvent* event)
{
    // Space, Ctrl+O, and Delete or Backspace go to the delegate's hooks only outside a rename, and
    // only when the delegate answers the hook. Otherwise the base class handles the key.
    if (!isEditing() && m_delegate) {
        const int key = event->key();
        if (key == Qt::Key_Space && m_delegate->respondsTo(TQTableViewDelegate::ActivateQuickLook)) {
            m_delegate->activateQuickLook(this);
            return;
        }
        if (key == Qt::Key_O && event->modifiers() == Qt::ControlModifier &&
            m_delegate->respondsTo(TQTableViewDelegate::Open)) {
            m_delegate->open(this);
            return;
        }
        if ((key == Qt::Key_Delete || key == Qt::Key_Backspace) &&
            m_delegate->respondsTo(TQTableViewDelegate::DeleteEntity)) {
            m_delegate->deleteEntity(this);
            return;
        }
    }
    QTableView::keyPressEvent(event);
    // The row a key moved to is scrolled clear of the floating header of its section, not under it.
    const QModelIndex current = currentIndex();
    if (!current.isValid() || !isSectioned(*this) || isGroupRow(current.row()))
        return;
    const int top = rowViewportPosition(current.row());
    // Only a row partly under the strip is moved. A top of 8 with a header 20 pixels high lowers
    // the scroll value by 12, bringing the row down to 20.
    if (top >= 0 && top < kGroupHeaderHeight)
        verticalScrollBar()->setValue(verticalScrollBar()->value() - (kGroupHeaderHeight - top));
}

QModelIndex TQTableView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    // Only Home and End change. They go to the first or last row that is shown, is not a group
    // row, and is selectable by the delegate.
    if ((action != MoveHome && action != MoveEnd) || !model())
        return QTableView::moveCursor(action, modifiers);
    const int count = model()->rowCount(rootIndex());
    const int step = action == MoveHome ? 1 : -1;
    for (int row = action == MoveHome ? 0 : count - 1; row >= 0 && row < count; row += step) {
        const bool selectable =
            !(m_delegate && m_delegate->respondsTo(TQTableViewDelegate::ShouldSelectRow) &&
              !m_delegate->tableViewShouldSelectRow(this, row));
        if (!isRowHidden(row) && !isGroupRow(row) && selectable)
            return model()->index(row, 0, rootIndex());
    }
    // With no such row, the cursor stays where it is.
    return currentIndex();
}

QMenu* TQTableView::menuForRow(int row)
{
    // Group rows, and points outside the rows, have no menu.
    if (row < 0 || isGroupRow(row))
        return nullptr;
    // A right click on an unselected row first selects just that row and repaints at once. On a
    // selected row, the selection is kept.
    m_lastClickedRow = row;
    setFocus(Qt::PopupFocusReason);
    if (!RowSelection::of(selectionModel()).contains(row)) {
        selectRowIndexes({row}, false);
        viewport()->repaint();
    }
    Cell* cell = preparedCell(row);
    // A row without a cell gives a null menu, and contextMenuEvent then shows nothing.
    QMenu* menu = cell ? cell->menu() : nullptr;
    // Its items are enabled and titled by the responders from this table on, as each time it opens.
    CommandValidation::attachToMenu(menu, this);
    if (m_delegate && m_delegate->respondsTo(TQTableViewDelegate::WillDisplayMenu)) {
        // A copy: the delegate may change the selection.
        const QList<int> rows = RowSelection::of(selectionModel()).rows();
        m_delegate->tableViewWillDisplayMenu(this, menu, rows);
    }
    return menu;
}

void TQTableView::contextMenuEvent(QContextMenuEvent* event)
{
    // Just off the pointer: a second right click there lands on a row again, not on the menu's edge.
    if (QMenu* menu = menuForRow(rowAt(event->pos().y()))) {
        // The view filters the menu so that eventFilter can drop the stray double click.
        menu->installEventFilter(this);
        menu->popup(event->globalPos() + QPoint(1, 1));
    }
}

// --- Rename ---

void TQTableView::editRow(int row)
{
    InPlaceEditableCell* editable = InPlaceEditableCell::from(preparedCell(row));
    if (!editable)
        return;
    // Any rename already open is cancelled before this one starts.
    endEditing(true);
    const QModelIndex index = model()->index(row, 0);
    m_editingIndex = index;
    // The item view's editor protocol: the row delegate makes the field, the model takes the name.
    if (!QTableView::edit(index, AllEditTriggers, nullptr)) {
        m_editingIndex = QPersistentModelIndex();
        return;
    }
    editable->setShowsEditor(true);
    updateRow(row);
}

QLineEdit* TQTableView::editor() const
{
    // The field is the index widget the view placed on the renamed row. With no rename, this is
    // nullptr.
    return m_editingIndex.isValid() ? qobject_cast<QLineEdit*>(indexWidget(m_editingIndex)) : nullptr;
}

void TQTableView::endEditing(bool cancelled)
{
    QLineEdit* field = editor();
    if (!field)
        return;
    // Data is committed only when the rename is not cancelled. A cancel asks the view to revert
    // the model's cache.
    if (!cancelled)
        commitData(field);
    closeEditor(field, cancelled ? QAbstractItemDelegate::RevertModelCache : QAbstractItemDelegate::NoHint);
}

void TQTableView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // The row is read before the index is cleared, so the cell's editor flag and the repaint still
    // reach it. With no rename, the row is -1.
    const int row = m_editingIndex.isValid() ? m_editingIndex.row() : -1;
    m_editingIndex = QPersistentModelIndex();
    // Tab ends the rename: the next row is not renamed after it.
    if (hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem)
        hint = QAbstractItemDelegate::NoHint;
    QTableView::closeEditor(editor, hint);
    if (auto* editable = InPlaceEditableCell::from(preparedCell(row)))
        editable->setShowsEditor(false);
    // The keys return to the table once the field closes.
    setFocus(Qt::OtherFocusReason);
    updateRow(row);
}

// --- Drag source ---

bool TQTableView::canDragRows(const QList<int>& rows) const
{
    // A group row anywhere in the selection blocks the whole drag, and an empty selection cannot
    // be dragged.
    for (const int row : rows)
        if (isGroupRow(row))
            return false;
    return !rows.isEmpty();
}

void TQTableView::startDrag(Qt::DropActions supportedActions)
{
    // A copy: writing the rows may select them anew.
    const QList<int> rows = RowSelection::of(selectionModel()).rows();
    if (!canDragRows(rows) || !model())
        return;
    QMimeData* mime = nullptr;
    // The delegate writes the drag data when it can. Otherwise the model's mimeData gets column 0
    // of each row.
    if (m_delegate && m_delegate->respondsTo(TQTableViewDelegate::WriteRows)) {
        mime = m_delegate->tableViewMimeDataForRows(this, rows);
    } else {
        QModelIndexList indexes;
        for (const int row : rows)
            indexes.append(model()->index(row, 0));
        mime = model()->mimeData(indexes);
    }
    if (!mime)
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    // The image and its hot spot are used only when the delegate returns a non-null image.
    if (m_delegate && m_delegate->respondsTo(TQTableViewDelegate::DragImage)) {
        QPoint offset;
        const QPixmap image = m_delegate->dragImageForRows(this, rows, &offset);
        if (!image.isNull()) {
            drag->setPixmap(image);
            drag->setHotSpot(offset);
        }
    }
    // The drag runs through DragBus, with move as the default action.
    DragBus::exec(drag, supportedActions, Qt::MoveAction);
}

// --- Drop target ---

Qt::DropAction TQTableView::draggingEntered(QDropEvent* event)
{
    if (!TQDestinationDropDelegate::canAcceptDraggingInfo(m_dropDelegate, this, event))
        return Qt::IgnoreAction;
    m_hasDraggingProgress = true;
    // The location is kept in window coordinates, and drawGrid maps it back to find the row.
    m_dropLocation = viewport()->mapTo(window(), event->position().toPoint());
    viewport()->update();
    return TQDestinationDropDelegate::dragOperation(event->mimeData());
}

Qt::DropAction TQTableView::draggingUpdated(QDropEvent* event)
{
    if (!TQDestinationDropDelegate::canAcceptDraggingInfo(m_dropDelegate, this, event))
        return Qt::IgnoreAction;
    m_hasDraggingProgress = true;
    m_dropLocation = viewport()->mapTo(window(), event->position().toPoint());
    // A moving drag repaints only when the frame follows a row; a table-wide frame stays where it
    // is.
    if (m_dropTarget == DropOnRow)
        viewport()->update();
    return TQDestinationDropDelegate::dragOperation(event->mimeData());
}

void TQTableView::draggingExited()
{
    m_hasDraggingProgress = false;
    viewport()->update();
    // Only a cancel, as CurrentEvent reports it, is announced on the drag bus. A plain exit is
    // not.
    if (CurrentEvent::isCancel())
        NotificationCenter::defaultCenter().post(DragBus::kDragDidCancelNotification);
}

bool TQTableView::prepareForDragOperation(QDropEvent* event)
{
    if (TQDestinationDropDelegate::validateDraggingInfo(m_dropDelegate, this, event))
        return true;
    // On refusal, the drop frame is removed at once.
    m_hasDraggingProgress = false;
    viewport()->update();
    return false;
}

bool TQTableView::performDragOperation(QDropEvent* event)
{
    if (TQDestinationDropDelegate::processDraggingInfo(m_dropDelegate, this, event))
        return true;
    // A drop that fails to process also removes the frame at once.
    m_hasDraggingProgress = false;
    viewport()->update();
    return false;
}

void TQTableView::concludeDragOperation()
{
    m_hasDraggingProgress = false;
    viewport()->update();
}

namespace {
// Turns a computed action into the event's answer: IgnoreAction rejects the event, and any other
// action is set and accepted.
void answer(QDropEvent* event, Qt::DropAction action)
{
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    event->setDropAction(action);
    event->accept();
}
} // namespace

void TQTableView::dragEnterEvent(QDragEnterEvent* event)
{
    const Qt::DropAction action = draggingEntered(event);
    answer(event, action);
    if (action == Qt::IgnoreAction) {
        // A refused drag is still followed, so that a later update may accept it.
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
    }
}

void TQTableView::dragMoveEvent(QDragMoveEvent* event)
{
    answer(event, draggingUpdated(event));
}

void TQTableView::dragLeaveEvent(QDragLeaveEvent*)
{
    draggingExited();
}

void TQTableView::dropEvent(QDropEvent* event)
{
    // performDragOperation runs only if prepareForDragOperation accepted the drop.
    // concludeDragOperation clears the frame either way.
    const bool done = prepareForDragOperation(event) && performDragOperation(event);
    concludeDragOperation();
    if (done) {
        // The accepted action is worked out again from the mime data, rather than taken from the
        // event.
        event->setDropAction(TQDestinationDropDelegate::dragOperation(event->mimeData()));
        event->accept();
    } else {
        event->ignore();
    }
}

// --- Overlay ---

void TQTableView::installOverlay(QWidget* overlay)
{
    if (!overlay || overlay == m_overlay)
        return;
    // There is one overlay at a time, so the previous one is removed first.
    uninstallOverlay();
    // Parented to the viewport, the overlay scrolls with the rows, and its geometry uses the same
    // coordinates as the hover points.
    overlay->setParent(viewport());
    m_overlay = overlay;
    overlay->show();
    Animations::fade(overlay, 1.0, Animations::kShort);
}

void TQTableView::uninstallOverlay()
{
    // m_overlay is cleared before the widget goes, so calls made during its removal see no
    // overlay. The QPointer copy becomes null if the widget is already deleted.
    QPointer<QWidget> overlay = m_overlay;
    m_overlay = nullptr;
    if (!overlay)
        return;
    // An animating bar removes itself on its own schedule. Any other overlay is deleted on a later
    // pass of the event loop.
    if (auto* bar = qobject_cast<TQAnimatingBar*>(overlay.data()))
        bar->scheduleRemoveFromSuperview();
    else
        overlay->deleteLater();
}

int TQTableView::overlayRow() const
{
    if (!m_overlay)
        return -1;
    const QRect frame = m_overlay->geometry();
    // The overlay's row is the one under its vertical centre, or -1 when there is none.
    return rowAt(frame.y() + frame.height() / 2);
}

} // namespace tavrel

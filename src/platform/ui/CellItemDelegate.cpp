/*
 * Lets an item view draw and click its rows through cells. The constructor installs the delegate
 * on the view and filters the viewport's events; paint and sizeHint ask cellForRow for the row's
 * configured cell, with column 0 standing for the whole row. A press the click policy lets the
 * cell track is handed to a clone, kept in m_trackingCell with the row's persistent index until
 * the release, the end of tracking, or a cancel; meanwhile cellForIndex and paintPrepared draw
 * that row with the clone. Host adapts the delegate to CellHost, offering the viewport as host
 * widget and the view's focus.
 */
#include "platform/ui/CellItemDelegate.h"

#include "platform/ui/CellHost.h"
#include "platform/ui/OnlineFlag.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPainter>

namespace tavrel {

// Holds the delegate by reference; once the view is gone, the QPointer m_view makes hostWidget
// answer nullptr.
class CellItemDelegate::Host : public CellHost
{
public:
    explicit Host(CellItemDelegate& delegate) : m_delegate(delegate) {}
    QWidget* hostWidget() const override
    {
        return m_delegate.m_view ? m_delegate.m_view->viewport() : nullptr;
    }
    bool hostHasFocus() const override { return m_delegate.m_view && m_delegate.m_view->hasFocus(); }

private:
    CellItemDelegate& m_delegate;
};

CellItemDelegate::CellItemDelegate(QAbstractItemView* view, CellProvider provider)
    : QStyledItemDelegate(view), m_view(view), m_provider(std::move(provider)),
      m_host(std::make_unique<Host>(*this))
{
    // Mouse events land on the viewport, so it is the viewport that is filtered; mouse tracking on
    // both lets moves without a button reach the filter for hover.
    view->setItemDelegate(this);
    view->setMouseTracking(true);
    view->viewport()->setMouseTracking(true);
    view->viewport()->installEventFilter(this);
}

CellItemDelegate::~CellItemDelegate() = default;

// The index is unused. Examples: None gives Ignore; ContentArea|TrackableArea (5) gives
// TrackAndSelect; TrackableArea|NoSelect (0x10004) gives Track; ContentArea|NoSelect gives Ignore;
// ContentArea (1) or EditableTextArea (2) alone gives PassToView.
CellItemDelegate::Press CellItemDelegate::defaultClickPolicy(const QModelIndex&, Cell::HitResults hits)
{
    if (hits == Cell::None)
        return Press::Ignore;
    if (hits & Cell::TrackableArea)
        return (hits & Cell::NoSelect) ? Press::Track : Press::TrackAndSelect;
    if (hits & Cell::NoSelect)
        return Press::Ignore;
    return Press::PassToView;
}

Cell* CellItemDelegate::cellForIndex(const QModelIndex& index) const
{
    // Compared by the column-0 sibling, so every column of the tracked row resolves to the
    // tracking copy.
    if (m_trackingCell && m_trackingIndex.isValid() && m_trackingIndex == index.siblingAtColumn(0))
        return m_trackingCell.get();
    return preparedCell(index);
}

Cell* CellItemDelegate::preparedCell(const QModelIndex& index) const
{
    return index.isValid() ? cellForRow(index) : nullptr;
}

Cell* CellItemDelegate::cellForRow(const QModelIndex& index) const
{
    // Without a provider every row falls back to plain delegate drawing.
    return m_provider ? m_provider(index) : nullptr;
}

QRectF CellItemDelegate::cellFrame(const QModelIndex& index) const
{
    // Every column of a row gets column 0's rectangle; without a view the frame is empty.
    return m_view ? QRectF(m_view->visualRect(index.siblingAtColumn(0))) : QRectF();
}

Cell::HitResults CellItemDelegate::hitTest(const QModelIndex& index, const QPointF& point) const
{
    Cell* cell = cellForIndex(index);
    return cell ? cell->hitTest(point, cellFrame(index)) : Cell::None;
}

int CellItemDelegate::trackedRow() const
{
    return m_trackingCell && m_trackingIndex.isValid() ? m_trackingIndex.row() : -1;
}

void CellItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const
{
    Cell* cell = cellForIndex(index);
    if (!cell) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The painter is saved and restored so the cell's changes do not leak into the next item.
    cell->setOnline(OnlineFlag::isOnline(m_host->hostWidget()));
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    cell->paint(*painter, QRectF(option.rect), *m_host);
    painter->restore();
}

void CellItemDelegate::paintPrepared(QPainter* painter, const QRect& rect, const QModelIndex& index,
                                     Cell* prepared) const
{
    // Same test as cellForIndex, but the caller's prepared cell replaces a second call to the
    // provider.
    const bool tracked =
        m_trackingCell && m_trackingIndex.isValid() && m_trackingIndex == index.siblingAtColumn(0);
    Cell* cell = tracked ? m_trackingCell.get() : prepared;
    if (!cell)
        return;
    cell->setOnline(OnlineFlag::isOnline(m_host->hostWidget()));
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    cell->paint(*painter, QRectF(rect), *m_host);
    painter->restore();
}

QSize CellItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Sized from the prepared cell, never the tracking copy, and rounded up with no minimum.
    Cell* cell = preparedCell(index);
    if (!cell)
        return QStyledItemDelegate::sizeHint(option, index);
    const QSizeF size = cell->cellSize(QSizeF(option.rect.size()));
    return {qCeil(size.width()), qCeil(size.height())};
}

void CellItemDelegate::updateRow(const QModelIndex& index)
{
    if (!m_view || !index.isValid())
        return;
    const QRect rect = m_view->visualRect(index);
    QWidget* viewport = m_view->viewport();
    // The whole viewport width over the row's height, so every column of the row redraws.
    viewport->update(QRect(0, rect.top(), viewport->width(), rect.height()));
}

void CellItemDelegate::setHoveredIndex(const QModelIndex& index)
{
    // Normalised to column 0 so moves between columns of one row count as the same row.
    const QModelIndex row = index.isValid() ? index.siblingAtColumn(0) : QModelIndex();
    // The row under the mouse is drawn again at every move: its cells decide hover while drawing.
    updateRow(row);
    // The hovered row is redrawn at each move, but the signal fires only when the row changes.
    if (row == QModelIndex(m_hoveredIndex))
        return;
    const int previous = hoveredRow();
    // The old row is redrawn so it loses its hover; the signal carries -1 for no row.
    updateRow(m_hoveredIndex);
    m_hoveredIndex = row;
    emit hoveredRowChanged(hoveredRow(), previous);
}

void CellItemDelegate::select(const QModelIndex& index, Qt::KeyboardModifiers modifiers)
{
    QItemSelectionModel* selection = m_view->selectionModel();
    // No selection model or NoSelection mode leaves the selection alone.
    if (!selection || m_view->selectionMode() == QAbstractItemView::NoSelection)
        return;
    // Control toggles the row, except in SingleSelection where it replaces the selection like a
    // plain click; the current index moves without touching the selection again.
    const bool toggle =
        (modifiers & Qt::ControlModifier) && m_view->selectionMode() != QAbstractItemView::SingleSelection;
    const auto command = (toggle ? QItemSelectionModel::Toggle : QItemSelectionModel::ClearAndSelect) |
                         QItemSelectionModel::Rows;
    selection->select(index, command);
    selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
}

bool CellItemDelegate::handlePress(QMouseEvent* event)
{
    if (m_trackingCell)
        return true; // the second press of a double click while the first one is tracked
    // Other buttons go to the view untouched.
    if (event->button() != Qt::LeftButton)
        return false;
    const QModelIndex index = m_view->indexAt(event->position().toPoint());
    Cell* cell = preparedCell(index);
    if (!cell)
        return false;
    cell->setOnline(OnlineFlag::isOnline(m_host->hostWidget()));
    const QRectF frame = cellFrame(index);
    // A custom policy replaces the default entirely.
    const Press press = m_clickPolicy ? m_clickPolicy(index, cell->hitTest(event->position(), frame))
                                      : defaultClickPolicy(index, cell->hitTest(event->position(), frame));
    if (press == Press::PassToView)
        return false;
    // Focus is taken for Ignore presses too; only PassToView leaves it to the view.
    if (m_view->focusPolicy() & Qt::ClickFocus)
        m_view->setFocus(Qt::MouseFocusReason);
    if (press == Press::Ignore)
        return true;
    if (press == Press::TrackAndSelect)
        select(index, event->modifiers());
    // The copy is kept only if mousePressed answers true; then the subclass rebuilds its
    // prototypes and the row redraws with the copy.
    std::unique_ptr<Cell> copy = cell->clone();
    if (copy->mousePressed(CellMouseEvent::from(*event), frame, *m_host)) {
        m_trackingCell = std::move(copy);
        m_trackingIndex = index.siblingAtColumn(0);
        prototypesWereCopied();
        updateRow(m_trackingIndex);
    }
    // Every press not passed on is consumed, so the view neither selects nor drags for it.
    return true;
}

void CellItemDelegate::endTracking()
{
    // Copied before clearing so the row can still be redrawn.
    const QModelIndex index = m_trackingIndex;
    m_trackingCell.reset();
    m_trackingIndex = QPersistentModelIndex();
    updateRow(index);
}

void CellItemDelegate::cancelTracking()
{
    if (!m_trackingCell)
        return;
    m_trackingCell->cancelTracking(*m_host);
    endTracking();
}

bool CellItemDelegate::eventFilter(QObject* watched, QEvent* event)
{
    // Events of other objects go to the base filter.
    if (!m_view || watched != m_view->viewport())
        return QStyledItemDelegate::eventFilter(watched, event);
    // A row that went away while it was tracked ends the tracking without an action.
    if (m_trackingCell && !m_trackingIndex.isValid())
        cancelTracking();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // A double click is handled as a press; while a row is tracked it is consumed.
        return handlePress(static_cast<QMouseEvent*>(event));
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (m_trackingCell) {
            // Moves during tracking are consumed even without the button held, so hover stays put
            // until tracking ends.
            if (mouse->buttons() & Qt::LeftButton) {
                m_trackingCell->mouseDragged(CellMouseEvent::from(*mouse), *m_host);
                if (!m_trackingCell->isTracking())
                    endTracking();
            }
            return true;
        }
        // Returning false lets the view see the move too.
        setHoveredIndex(m_view->indexAt(mouse->position().toPoint()));
        return false;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!m_trackingCell || mouse->button() != Qt::LeftButton)
            return false;
        // Both are taken out before the release is delivered, so the delegate is no longer
        // tracking when the action runs, and the local copy lives until the block ends.
        std::unique_ptr<Cell> cell = std::move(m_trackingCell);
        const QPersistentModelIndex index = m_trackingIndex;
        m_trackingIndex = QPersistentModelIndex();
        QPointer<CellItemDelegate> guard(this);
        // The action may change the model or close the list's window.
        cell->mouseReleased(CellMouseEvent::from(*mouse), *m_host);
        if (guard)
            updateRow(index);
        return true;
    }
    case QEvent::Leave:
        // Leaving the viewport clears the hovered row.
        setHoveredIndex(QModelIndex());
        return false;
    case QEvent::Hide:
        // Hiding cancels tracking but still lets the view handle the event.
        cancelTracking();
        return false;
    default:
        return false;
    }
}

} // namespace tavrel

/*
 * Keeps a cache of per-row widgets keyed by row, together with the last visible row range.
 * Reloads, height changes and model changes drop cache entries and set m_viewsNeedUpdate.
 * prepareForDrawing runs before paint, after scrolling and after resizing: it recomputes the
 * visible rows, tells the delegate about any change, and asks for widgets only for visible rows
 * missing from the cache.
 */
#include "controls/TQDynamicTableView.h"

namespace tavrel {

TQDynamicTableView::TQDynamicTableView(QWidget* parent) : TQTableView(parent) {}

TQDynamicTableView::~TQDynamicTableView() = default;

void TQDynamicTableView::removeCachedViewForRow(int row)
{
    // The update flag is set even when the row has no cache entry.
    m_viewsNeedUpdate = true;
    const auto found = m_auxiliaryViews.constFind(row);
    if (found == m_auxiliaryViews.constEnd())
        return;
    // The stored pointer may be null, either because the delegate gave no widget or because the
    // widget was destroyed elsewhere.
    if (QWidget* view = *found) {
        // The widget is hidden and detached at once, then deleted later, so it stops showing
        // before deletion.
        view->hide();
        view->setParent(nullptr);
        view->deleteLater();
    }
    // The entry is removed even when it holds null, so the delegate is asked about the row again.
    m_auxiliaryViews.remove(row);
}

void TQDynamicTableView::removeCachedViewsInIndexSet(QList<int> rows)
{
    // The rows are taken by value, so sorting does not affect the caller's list.
    std::sort(rows.begin(), rows.end());
    for (const int row : rows)
        removeCachedViewForRow(row);
}

void TQDynamicTableView::removeAllCachedViews()
{
    for (const QPointer<QWidget>& view : std::as_const(m_auxiliaryViews)) {
        if (view) {
            view->hide();
            view->setParent(nullptr);
            view->deleteLater();
        }
    }
    m_auxiliaryViews.clear();
}

void TQDynamicTableView::reloadData()
{
    removeAllCachedViews();
    // Resetting the range to kNotFound makes the next prepareForDrawing see a change and notify
    // the delegate.
    m_visibleRows = {TQTableViewDelegate::kNotFound, 0};
    TQTableView::reloadData();
}

void TQDynamicTableView::noteHeightOfRowsWithIndexesChanged(const QList<int>& rows)
{
    removeAllCachedViews();
    m_visibleRows = {TQTableViewDelegate::kNotFound, 0};
    noteHeightOfRows(rows);
    viewport()->update();
}

void TQDynamicTableView::reloadDataForRowIndexes(const QList<int>& rows)
{
    removeCachedViewsInIndexSet(rows);
    for (const int row : rows)
        updateRow(row);
}

void TQDynamicTableView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                     const QList<int>& roles)
{
    TQTableView::dataChanged(topLeft, bottomRight, roles);
    // Only valid rows directly under the root index have their widgets dropped.
    if (!topLeft.isValid() || !bottomRight.isValid() || topLeft.parent() != rootIndex())
        return;
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row)
        removeCachedViewForRow(row);
}

void TQDynamicTableView::rowsInserted(const QModelIndex& parent, int start, int end)
{
    TQTableView::rowsInserted(parent, start, end);
    // An insertion shifts the row numbers used as keys, so every cached widget is dropped.
    removeAllCachedViews();
    m_viewsNeedUpdate = true;
}

void TQDynamicTableView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end)
{
    // Cleared before the base removal, while the old row numbers still hold.
    removeAllCachedViews();
    m_viewsNeedUpdate = true;
    TQTableView::rowsAboutToBeRemoved(parent, start, end);
}

void TQDynamicTableView::reset()
{
    removeAllCachedViews();
    m_viewsNeedUpdate = true;
    TQTableView::reset();
}

void TQDynamicTableView::prepareForDrawing()
{
    const auto [first, count] = rowsInRect(viewport()->rect());
    const RowRange now{first, count};
    TQTableViewDelegate* delegate = tableDelegate();
    // A range change is reported with the old and new ranges, e.g. rows 0 to 9 scrolling to 3 to
    // 12, and forces a widget pass.
    if (!(now == m_visibleRows)) {
        const RowRange old = m_visibleRows;
        m_visibleRows = now;
        if (delegate && delegate->respondsTo(TQTableViewDelegate::ChangedVisibleRows))
            delegate->dynamicTableViewChangedVisibleRows(this, old, now);
        m_viewsNeedUpdate = true;
    }
    if (!m_viewsNeedUpdate)
        return;
    m_viewsNeedUpdate = false;
    if (!delegate || !delegate->respondsTo(TQTableViewDelegate::ViewForRow))
        return;
    // Counting in qint64 keeps location plus length from overflowing int.
    for (qint64 row = m_visibleRows.location; row < m_visibleRows.location + m_visibleRows.length; ++row) {
        if (m_auxiliaryViews.contains(int(row)))
            continue;
        QWidget* view = delegate->dynamicTableViewViewForRow(this, int(row));
        if (view) {
            view->setParent(viewport());
            view->show();
        }
        // A null answer is cached as well, so the delegate is not asked again for that row.
        m_auxiliaryViews.insert(int(row), view);
    }
}

void TQDynamicTableView::paintEvent(QPaintEvent* event)
{
    prepareForDrawing();
    TQTableView::paintEvent(event);
}

void TQDynamicTableView::scrollContentsBy(int dx, int dy)
{
    TQTableView::scrollContentsBy(dx, dy);
    // The row widgets are children of the viewport and scroll with it.
    prepareForDrawing();
}

void TQDynamicTableView::resizeEvent(QResizeEvent* event)
{
    TQTableView::resizeEvent(event);
    prepareForDrawing();
}

} // namespace tavrel

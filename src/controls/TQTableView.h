#pragma once

#include "controls/ListRowBehaviour.h"

#include <QLineEdit>
#include <QPointer>
#include <QTableView>
#include <memory>

namespace tavrel {

class Cell;
class CellItemDelegate;
class TQTableRowDelegate;
class TQTableViewDelegate;

// The table of every cell-based list: one column of row cells from its delegate, drawn in the lists'
// palette with a white hovered row, the selection shown only while it has focus, its own grid lines,
// group rows drawn as section headers with the header of the section under the top edge floating
// there, keys for Quick Look, opening and deletion, in-place renaming through the item view's editor
// (the row delegate's field, the model's setData), a drop
// frame around the row or the whole table while its drop delegate accepts a drag, and an overlay
// over the hovered row.
class TQTableView : public QTableView
{
    Q_OBJECT
public:
    // Header rows are this high; the strip under the top edge where the floating header sits is one more.
    static constexpr int kGroupHeaderHeight = 23;
    static constexpr int kRowHeight = 48;
    static constexpr int kFocusFrameWidth = 2;
    enum DropTarget { DropOnRow = 1, DropOnTable = 0, DropNowhere = -1 };

    explicit TQTableView(QWidget* parent = nullptr);
    ~TQTableView() override;

    TQTableViewDelegate* tableDelegate() const { return m_delegate; }
    void setTableDelegate(TQTableViewDelegate* delegate);
    // The QObject answering the drop questions (TQDestinationDropDelegate).
    QObject* dropDelegate() const { return m_dropDelegate; }
    void setDropDelegate(QObject* delegate) { m_dropDelegate = delegate; }
    // The delegate that draws the rows and tracks presses on their cells: the table's own, which asks
    // the table's delegate for the cells, until a list installs its own (which the table then owns).
    CellItemDelegate* cellDelegate() const;
    TQTableRowDelegate* rowDelegate() const { return m_cellDelegate; }
    void setRowDelegate(TQTableRowDelegate* delegate);

    // Row heights: the default, and those the delegate's group rows take.
    void setRowHeight(int height);
    // Group rows get the header height, other rows the default; only the given rows are asked.
    void noteHeightOfRows(const QList<int>& rows);
    // The same for every row. A row already of its height is left alone: each row resized makes the
    // header place every row again.
    void noteHeightOfAllRows();
    bool isGroupRow(int row) const;
    Cell* preparedCell(int row) const;

    bool shouldHighlightSelection() const { return m_rows.shouldHighlightSelection(); }
    void setShouldHighlightSelection(bool highlight) { m_rows.setShouldHighlightSelection(highlight); }
    bool shouldHighlightTrackingRow() const { return m_rows.shouldHighlightTrackingRow(); }
    void setShouldHighlightTrackingRow(bool highlight) { m_rows.setShouldHighlightTrackingRow(highlight); }
    int trackedRow() const { return m_rows.trackedRow(); }
    int lastClickedRow() const { return m_lastClickedRow; }
    int dropTarget() const { return m_dropTarget; }
    void setDropTarget(int target) { m_dropTarget = target; }
    QPoint dropLocation() const { return m_dropLocation; }
    bool hasDraggingProgress() const { return m_hasDraggingProgress; }

    // --- Overlay over the hovered row ---
    void installOverlay(QWidget* overlay);
    void uninstallOverlay();
    bool installedOverlay() const { return m_overlay; }
    QWidget* overlay() const { return m_overlay; }
    int overlayRow() const;

    // --- Rename in place ---
    // Opens the row's editor when its cell can be renamed in place and the model lets edit the row.
    void editRow(int row);
    bool isEditing() const { return editor(); }
    QLineEdit* editor() const;
    // Ends the rename; cancelled ends it without handing the name to the model.
    void endEditing(bool cancelled);

    // The visible rows (first, count); the geometry of a row in the viewport.
    QRect rectOfRow(int row) const;
    QPair<int, int> rowsInRect(const QRect& rect) const;
    // The context menu of a row, as a right click there would show it (nullptr for none).
    QMenu* menuForRow(int row);
    // Selects the rows, scrolling one row of a sectioned list just under the floating header.
    void selectRowIndexes(const QList<int>& rows, bool extend);
    void reloadData();

    // The drag the table would start, or nothing (a group row in it).
    bool canDragRows(const QList<int>& rows) const;

    // A row scrolled into view in a sectioned list stands below the floating header, not under it.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    // Typing does not select rows by their text.
    void keyboardSearch(const QString&) override {}
    // A new model or a reset takes the overlay away.
    void reset() override;

signals:
    void hoveredRowChanged(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // Home and End go to the first and last row the list lets select, as in every list of the desktop
    // (a table's own go to the first and last column, of which a list has one).
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

    // The drop steps, for subclasses: each answers the operation or whether the step went through.
    virtual Qt::DropAction draggingEntered(QDropEvent* event);
    virtual Qt::DropAction draggingUpdated(QDropEvent* event);
    virtual void draggingExited();
    virtual bool prepareForDragOperation(QDropEvent* event);
    virtual bool performDragOperation(QDropEvent* event);
    virtual void concludeDragOperation();

    // Drawing of one row (its background, its cell or group header, the floating header); the row
    // itself at the opacity, the floating header over it never faded.
    friend class TQTableRowDelegate;
    void drawRow(QPainter& painter, const QRect& rect, int row, qreal opacity = 1.0);
    void drawGrid(QPainter& painter, const QRect& clip);
    QRect headerStrip(int height) const;
    void setTrackedRow(int row);
    void updateRow(int row);
    bool mouseMoved(const QPoint& point);
    bool mousePressed(QMouseEvent* event);

private:
    void showFocusFrame(bool focused);
    // Gives the row its height unless it has it already.
    void noteHeightOfRow(int row);
    // The selected rows' background: the palette's highlight while focused, grey otherwise.
    QColor selectionColor(bool focused) const;
    TQTableViewDelegate* m_delegate = nullptr;
    QPointer<QObject> m_dropDelegate;
    TQTableRowDelegate* m_cellDelegate = nullptr;
    ListRowBehaviour m_rows;
    int m_lastClickedRow = -1;
    bool m_hasDraggingProgress = false;
    int m_dropTarget = DropNowhere;
    QPoint m_dropLocation;
    QPointer<QWidget> m_overlay;
    QPersistentModelIndex m_editingIndex;
};

} // namespace tavrel

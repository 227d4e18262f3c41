#pragma once

#include "platform/ui/CellItemDelegate.h"

namespace tavrel {

class TQTableView;

// The delegate of a TQTableView's rows: it draws each row through the table (background, cell or
// group header, floating header), tracks presses on the row's cell (a row the table's delegate does
// not let select is still tracked) and renames a row in place through the item view's editor: a field
// over the cell's title (InPlaceEditableCell), whose text goes to the model's setData when Return is
// pressed or the field loses the focus, and nowhere when Escape is.
//
// The rows' cells come from the table's delegate (tableViewDataCell) in the base; a list's own row
// delegate owns one prototype cell per row kind and configures it from the index's roles (cellForRow),
// so that drawing a row never goes through the list's controller. The list installs it with
// TQTableView::setRowDelegate and answers the cells' clicks through its signals.
class TQTableRowDelegate : public CellItemDelegate
{
    Q_OBJECT
public:
    // A row kept in its place for a record that left the list is drawn at this opacity.
    static constexpr qreal kRemovedOpacity = 0.4;

    explicit TQTableRowDelegate(TQTableView* table);
    ~TQTableRowDelegate() override;

    TQTableView* table() const { return m_table; }
    // The model's role that says a row is such a kept row (bool); none by default.
    void setRemovedRowRole(int role) { m_removedRowRole = role; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

protected:
    Cell* cellForRow(const QModelIndex& index) const override;

private:
    TQTableView* m_table;
    int m_removedRowRole = -1;
};

} // namespace tavrel

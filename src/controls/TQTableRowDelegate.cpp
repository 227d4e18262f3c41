/*
 * Draws, tracks and renames the rows of a TQTableView for the table. Presses use the base's
 * default click policy, narrowed to tracking alone when the table's delegate refuses to select the
 * row. Drawing goes back to the table's drawRow, with an opacity taken from the removed-row role.
 * Renaming follows the item view's editor sequence: createEditor makes a frameless QLineEdit only
 * for an InPlaceEditableCell, setEditorData fills it with the cell's title, updateEditorGeometry
 * places it over the cell's editing frame, and setModelData hands its text to the model in the
 * edit role.
 */
#include "controls/TQTableRowDelegate.h"

#include "controls/InPlaceEditableCell.h"
#include "controls/TQTableView.h"
#include "controls/TQTableViewDelegate.h"

#include <QLineEdit>

namespace tavrel {

TQTableRowDelegate::TQTableRowDelegate(TQTableView* table) : CellItemDelegate(table), m_table(table)
{
    // The policy captures the table, not its delegate, so each press reads the table's current
    // delegate. A delegate without ShouldSelectRow leaves the default answer unchanged.
    setClickPolicy([table](const QModelIndex& index, Cell::HitResults hits) {
        // Rows the table's delegate does not let select are still tracked.
        auto press = CellItemDelegate::defaultClickPolicy(index, hits);
        TQTableViewDelegate* delegate = table->tableDelegate();
        if (press == CellItemDelegate::Press::TrackAndSelect && delegate &&
            delegate->respondsTo(TQTableViewDelegate::ShouldSelectRow) &&
            !delegate->tableViewShouldSelectRow(table, index.row()))
            press = CellItemDelegate::Press::Track;
        return press;
    });
}

TQTableRowDelegate::~TQTableRowDelegate() = default;

Cell* TQTableRowDelegate::cellForRow(const QModelIndex& index) const
{
    TQTableViewDelegate* delegate = m_table->tableDelegate();
    // Without a table delegate, or with one that does not answer DataCell, the row has no cell.
    if (!delegate || !delegate->respondsTo(TQTableViewDelegate::DataCell))
        return nullptr;
    return delegate->tableViewDataCell(m_table, index.row());
}

void TQTableRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const
{
    // A kept row is faded; the floating header over it never is.
    const bool removed = m_removedRowRole >= 0 && index.data(m_removedRowRole).toBool();
    // A removed row multiplies the painter's opacity by kRemovedOpacity inside drawRow; any other
    // row is drawn at full opacity.
    m_table->drawRow(*painter, option.rect, index.row(), removed ? kRemovedOpacity : 1.0);
}

QWidget* TQTableRowDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                          const QModelIndex& index) const
{
    InPlaceEditableCell* editable = InPlaceEditableCell::from(preparedCell(index));
    // A row whose cell cannot be edited in place gets no editor, so the view does not start a
    // rename for it.
    if (!editable)
        return nullptr;
    auto* editor = new QLineEdit(parent);
    editor->setFrame(false);
    editor->setFont(editable->editingFont());
    return editor;
}

void TQTableRowDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* field = qobject_cast<QLineEdit*>(editor);
    Cell* cell = preparedCell(index);
    if (!field || !cell)
        return;
    // The name as the row shows it.
    field->setText(cell->title());
    field->selectAll();
}

void TQTableRowDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem&,
                                              const QModelIndex& index) const
{
    if (InPlaceEditableCell* editable = InPlaceEditableCell::from(preparedCell(index)))
        editor->setGeometry(editable->editingFrame(QRectF(m_table->rectOfRow(index.row()))).toAlignedRect());
}

void TQTableRowDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                      const QModelIndex& index) const
{
    if (auto* field = qobject_cast<QLineEdit*>(editor))
        model->setData(index, field->text(), Qt::EditRole);
}

} // namespace tavrel

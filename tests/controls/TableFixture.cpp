/*
 * Implements the test controller's table callbacks and the model helpers. tableViewDataCell
 * records each row it is asked for and hands out one of two member cells, the header for rows in
 * groupRows and the contact cell otherwise, retitled for that row. The same object is returned for
 * many rows, so a returned cell holds only the last row's title. dynamicTableViewViewForRow
 * records rows and returns a new label placed in the row, or nullptr for rowsWithoutView.
 */
#include "TableFixture.h"

#include "controls/ListRoles.h"
#include "controls/TQDynamicTableView.h"

#include <QLabel>

namespace tavrel::test {

Cell* TableController::tableViewDataCell(TQTableView*, int row)
{
    cellRows.append(row);
    if (groupRows.contains(row)) {
        header.setTitle(QStringLiteral("Group %1").arg(row));
        return &header;
    }
    cell.setTitle(QStringLiteral("Row %1").arg(row));
    return &cell;
}

QWidget* TableController::dynamicTableViewViewForRow(TQDynamicTableView* table, int row)
{
    viewRows.append(row);
    if (rowsWithoutView.contains(row))
        return nullptr;
    auto* label = new QLabel(QString::number(row));
    const QRect rect = table->rectOfRow(row);
    // Placed at the row's right end: for a row rect from x 0 to 299, the label spans 239 to 289,
    // 10 below the row's top.
    label->setGeometry(rect.right() - 60, rect.top() + 10, 50, 20);
    return label;
}

std::unique_ptr<QStandardItemModel> rowsModel(int count)
{
    auto model = std::make_unique<QStandardItemModel>(count, 1);
    for (int row = 0; row < count; ++row)
        model->setItem(row, 0, new QStandardItem(QString::number(row)));
    return model;
}

void markGroupRows(QStandardItemModel& model, const QSet<int>& rows)
{
    for (int row = 0; row < model.rowCount(); ++row)
        model.setData(model.index(row, 0), rows.contains(row), ListRoles::GroupRow);
}

} // namespace tavrel::test

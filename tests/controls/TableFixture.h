#pragma once

#include "controls/TQContactTableCell.h"
#include "controls/TQDestinationDropDelegate.h"
#include "controls/TQTableView.h"
#include "controls/TQTableViewDelegate.h"
#include "controls/TQTitledGroupTableCell.h"

#include <QDropEvent>
#include <QObject>
#include <QSet>
#include <QStandardItemModel>
#include <memory>

namespace tavrel::test {

// A list controller for the tables: the methods it has, header cells for the group rows, a contact cell
// (or a header cell) configured per row, and a record of what the table asked and told.
class TableController : public TQTableViewDelegate
{
public:
    bool respondsTo(Method method) const override { return methods & method; }
    Cell* tableViewDataCell(TQTableView*, int row) override;
    void tableViewWillDisplayMenu(TQTableView*, QMenu*, const QList<int>& rows) override { menuRows = rows; }
    void activateQuickLook(TQTableView*) override { actions.append(QStringLiteral("activateQuickLook:")); }
    void open(TQTableView*) override { actions.append(QStringLiteral("open:")); }
    void deleteEntity(TQTableView*) override { actions.append(QStringLiteral("deleteEntity:")); }
    QWidget* dynamicTableViewViewForRow(TQDynamicTableView* table, int row) override;
    void dynamicTableViewChangedVisibleRows(TQDynamicTableView*, RowRange from, RowRange to) override
    {
        ranges.append({from, to});
    }

    quint32 methods = DataCell | WillDisplayMenu;
    QSet<int> groupRows;
    QSet<int> rowsWithoutView;
    QList<int> cellRows;
    QList<int> viewRows;
    QList<int> menuRows;
    QStringList actions;
    QList<QPair<RowRange, RowRange>> ranges;
    TQContactTableCell cell;
    TQTitledGroupTableCell header;
};

// A drop delegate that accepts what it is told to, and counts what it was asked.
class DropController : public QObject, public TQDestinationDropDelegate
{
    Q_OBJECT
public:
    bool acceptorCanAcceptDraggingInfo(QObject*, QDropEvent*) override
    {
        ++asked;
        return accept;
    }
    bool acceptorValidateDraggingInfo(QObject*, QDropEvent*) override { return validate; }
    bool acceptorProcessDraggingInfo(QObject*, QDropEvent*) override
    {
        ++processed;
        return true;
    }
    bool accept = true;
    bool validate = true;
    int asked = 0;
    int processed = 0;
};

// A model of the number of rows, each titled by its number.
std::unique_ptr<QStandardItemModel> rowsModel(int count);
// Makes the rows group rows (ListRoles::GroupRow) and only those.
void markGroupRows(QStandardItemModel& model, const QSet<int>& rows);

} // namespace tavrel::test

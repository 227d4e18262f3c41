#include "platform/ui/RowSelection.h"

#include <QItemSelectionModel>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <algorithm>
#include <gtest/gtest.h>

namespace tavrel {
namespace {

QList<int> qtSelectedRows(const QItemSelectionModel& selection)
{
    QList<int> rows;
    for (const QModelIndex& index : selection.selectedRows())
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

QItemSelection rowsRange(const QAbstractItemModel& model, int first, int last)
{
    return QItemSelection(model.index(first, 0), model.index(last, model.columnCount() - 1));
}

std::unique_ptr<QStandardItemModel> model(int rows, int columns)
{
    auto made = std::make_unique<QStandardItemModel>(rows, columns);
    for (int row = 0; row < rows; ++row)
        made->setItem(row, 0, new QStandardItem(QString::number(row)));
    return made;
}

// What the ranges hold, read as Qt reads it row by row: the rows, how many, which one is in, the
// first and the last, for selections made the ways a list makes them (clicks, shift- and control-
// clicks, keys, select all, a deselected part, a selection of cells that only together make rows).
TEST(RowSelection, ReadsTheRowsQtTellsFromTheRanges)
{
    using F = QItemSelectionModel;
    struct Step
    {
        int first, last;
        QItemSelectionModel::SelectionFlags command;
        int left = 0, right = -1; // -1: every column
    };
    const struct
    {
        const char* name;
        int columns;
        QList<Step> steps;
    } cases[] = {
        {"nothing", 1, {}},
        {"one row", 1, {{4, 4, F::ClearAndSelect}}},
        {"every row", 1, {{0, 39, F::ClearAndSelect}}},
        {"runs apart", 1, {{2, 5, F::Select}, {9, 9, F::Select}, {20, 30, F::Select}}},
        {"runs that touch", 1, {{2, 5, F::Select}, {6, 8, F::Select}}},
        {"runs that overlap, given backwards",
         1,
         {{20, 30, F::Select}, {10, 25, F::Select}, {0, 3, F::Select}}},
        {"a part deselected", 1, {{0, 39, F::Select}, {10, 19, F::Deselect}}},
        {"a deselection not yet committed", 1, {{0, 39, F::Select}, {5, 6, F::Deselect | F::Current}}},
        {"toggled", 1, {{0, 9, F::Select}, {5, 14, F::Toggle}}},
        {"cleared, then one", 1, {{0, 39, F::Select}, {7, 7, F::ClearAndSelect}}},
        {"whole rows of two columns", 2, {{3, 8, F::Select | F::Rows}}},
        {"cells that make rows together", 2, {{3, 8, F::Select, 0, 0}, {5, 12, F::Select, 1, 1}}},
        {"cells alone", 2, {{3, 8, F::Select, 1, 1}}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        const auto rows = model(40, each.columns);
        QItemSelectionModel selection(rows.get());
        for (const Step& step : each.steps)
            selection.select(
                QItemSelection(rows->index(step.first, step.left),
                               rows->index(step.last, step.right < 0 ? each.columns - 1 : step.right)),
                step.command);
        const QList<int> expected = qtSelectedRows(selection);
        const RowSelection& read = RowSelection::of(&selection);
        EXPECT_EQ(read.rows(), expected);
        EXPECT_EQ(read.count(), expected.size());
        EXPECT_EQ(read.isEmpty(), expected.isEmpty());
        EXPECT_EQ(read.first(), expected.isEmpty() ? -1 : expected.first());
        EXPECT_EQ(read.last(), expected.isEmpty() ? -1 : expected.last());
        for (int row = -1; row <= 40; ++row)
            EXPECT_EQ(read.contains(row), expected.contains(row)) << row;
        for (qsizetype i = 1; i < read.spans().size(); ++i)
            EXPECT_GT(read.spans().at(i).first, read.spans().at(i - 1).last + 1)
                << "spans apart and in order";
    }
}

// One reading serves every reader until the selection or the rows change; a change of the rows (an
// insertion, a removal, a move of the order, a reset) is read again, so no reader sees rows that
// have moved.
TEST(RowSelection, KeepsOneReadingUntilTheSelectionOrTheRowsChange)
{
    const auto rows = model(100, 1);
    QSortFilterProxyModel sorted;
    sorted.setSourceModel(rows.get());
    QItemSelectionModel selection(&sorted);
    selection.select(rowsRange(sorted, 10, 19), QItemSelectionModel::Select);

    const quint64 before = RowSelection::reads();
    EXPECT_EQ(RowSelection::of(&selection).count(), 10);
    EXPECT_EQ(RowSelection::of(&selection).first(), 10);
    EXPECT_EQ(RowSelection::of(&selection).rows().size(), 10);
    EXPECT_EQ(RowSelection::reads() - before, 1u) << "read once for three readers";

    const struct
    {
        const char* change;
        std::function<void()> make;
    } changes[] = {
        {"selected more", [&] { selection.select(rowsRange(sorted, 30, 30), QItemSelectionModel::Select); }},
        {"rows inserted above", [&] { rows->insertRows(0, 5); }},
        {"rows removed above", [&] { rows->removeRows(0, 3); }},
        {"rows sorted", [&] { sorted.sort(0, Qt::DescendingOrder); }},
        {"rows reset",
         [&] {
             sorted.setSourceModel(nullptr);
             sorted.setSourceModel(rows.get());
         }},
    };
    for (const auto& each : changes) {
        SCOPED_TRACE(each.change);
        const RowSelection& kept = RowSelection::of(&selection);
        const quint64 serial = kept.serial();
        each.make();
        const RowSelection& read = RowSelection::of(&selection);
        EXPECT_NE(read.serial(), serial);
        EXPECT_EQ(read.rows(), qtSelectedRows(selection));
    }
}

} // namespace
} // namespace tavrel

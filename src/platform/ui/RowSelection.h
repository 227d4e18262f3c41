#pragma once

#include <QList>
#include <optional>

class QItemSelectionModel;

namespace tavrel {

// The rows a list's selection holds, read from the selection's ranges: the one place that turns ranges
// into rows. A reading is kept with the selection model until its selection or its model's rows
// change, so that every reader of an event (a menu's validators, the toolbar, a key, a drag) shares
// one, and a reading costs the number of ranges, never the number of rows. Qt's selectedRows() asks
// each row of each range whether it is selected, over every range: for a long grouped list (a range
// per group) a menu's validation took minutes. Main thread only.
class RowSelection
{
public:
    // Selected rows first to last.
    struct Span
    {
        int first = 0;
        int last = -1;
        int size() const { return last - first + 1; }
    };

    // The reading of the selection model as it is now (an empty one for none), valid until the
    // selection or its model's rows change: a reader that changes them meanwhile keeps a copy.
    static const RowSelection& of(const QItemSelectionModel* selection);
    // How many readings were made from ranges, process-wide.
    static quint64 reads();

    // Disjoint and in order.
    const QList<Span>& spans() const { return m_spans; }
    int count() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }
    // The first and the last selected row, -1 for none.
    int first() const { return m_spans.isEmpty() ? -1 : m_spans.constFirst().first; }
    int last() const { return m_spans.isEmpty() ? -1 : m_spans.constLast().last; }
    bool contains(int row) const;
    // Every selected row in order, listed once when first asked for.
    const QList<int>& rows() const;
    // Tells readings apart: a reader keeping what it worked out from one compares this (0: none).
    quint64 serial() const { return m_serial; }

    // Reads a selection model now, without keeping the reading.
    static RowSelection read(const QItemSelectionModel* selection);

private:
    QList<Span> m_spans;
    int m_count = 0;
    quint64 m_serial = 0;
    mutable std::optional<QList<int>> m_rows;
};

} // namespace tavrel

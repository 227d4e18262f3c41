/*
 * Reads the rows selected in an item selection model as sorted, non-overlapping spans of whole
 * top-level rows. One reading is kept per selection model, so repeated queries do not walk the
 * selection again. On first use, of() creates a KeptReading, a child of the selection model, which
 * drops its cached reading on any change to the selection, the model, or the model's rows, layout
 * or columns. The next query then reads afresh through read(), which numbers each reading from
 * g_reads. contains() and rows() answer from the spans.
 */
#include "platform/ui/RowSelection.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QItemSelectionModel>
#include <algorithm>

namespace tavrel {

namespace {

// Counts the readings made by read() on a selection that has a model. Each such reading takes the
// next value as its serial.
quint64 g_reads = 0;

// The reading kept for one selection model, dropped whenever its selection or its model's rows may
// have changed (before and after a change of rows, so that a reader in between reads again).
class KeptReading : public QObject
{
public:
    // const_cast only so this object can become the selection model's child and be destroyed along
    // with it.
    explicit KeptReading(const QItemSelectionModel* selection)
        : QObject(const_cast<QItemSelectionModel*>(selection)), m_selection(selection)
    {
        connect(selection, &QItemSelectionModel::selectionChanged, this, &KeptReading::drop);
        // A new model brings new rows, so the reading is dropped and the row-signal connections
        // move to the new model.
        connect(selection, &QItemSelectionModel::modelChanged, this, [this] {
            drop();
            follow();
        });
        follow();
    }

    const RowSelection& reading()
    {
        if (!m_reading)
            m_reading = RowSelection::read(m_selection);
        return *m_reading;
    }

private:
    void drop() { m_reading.reset(); }

    void follow()
    {
        // Old connections are cut first, so a model that was swapped out no longer drops readings
        // here.
        for (const QMetaObject::Connection& connection : std::as_const(m_modelConnections))
            disconnect(connection);
        m_modelConnections.clear();
        const QAbstractItemModel* model = m_selection->model();
        if (!model)
            return;
        using M = QAbstractItemModel;
        const auto add = [&](auto signal) {
            m_modelConnections.append(connect(model, signal, this, &KeptReading::drop));
        };
        add(&M::modelAboutToBeReset);
        add(&M::modelReset);
        add(&M::rowsAboutToBeInserted);
        add(&M::rowsInserted);
        add(&M::rowsAboutToBeRemoved);
        add(&M::rowsRemoved);
        add(&M::rowsAboutToBeMoved);
        add(&M::rowsMoved);
        add(&M::layoutAboutToBeChanged);
        add(&M::layoutChanged);
        // Column changes matter because whether a range covers a whole row depends on columnCount.
        add(&M::columnsInserted);
        add(&M::columnsRemoved);
    }

    const QItemSelectionModel* m_selection;
    std::optional<RowSelection> m_reading;
    QList<QMetaObject::Connection> m_modelConnections;
};

// Never destroyed: a selection model may go after the statics do.
QHash<const QItemSelectionModel*, KeptReading*>& keptReadings()
{
    static auto* kept = new QHash<const QItemSelectionModel*, KeptReading*>;
    return *kept;
}

} // namespace

const RowSelection& RowSelection::of(const QItemSelectionModel* selection)
{
    static const RowSelection none;
    if (!selection)
        return none;
    // operator[] inserts a null entry on first sight, which is filled right below.
    KeptReading*& kept = keptReadings()[selection];
    if (!kept) {
        kept = new KeptReading(selection);
        // The reading goes with its selection model (it is the model's child).
        QObject::connect(kept, &QObject::destroyed, [selection] { keptReadings().remove(selection); });
    }
    // The returned reference lives in the KeptReading's optional and is destroyed at the next
    // drop. Copy the RowSelection to keep it across a change of selection or rows.
    return kept->reading();
}

quint64 RowSelection::reads()
{
    return g_reads;
}

RowSelection RowSelection::read(const QItemSelectionModel* selection)
{
    RowSelection reading;
    const QAbstractItemModel* model = selection ? selection->model() : nullptr;
    if (!model)
        return reading;
    reading.m_serial = ++g_reads;
    const int columns = model->columnCount();
    QList<Span> spans;
    for (const QItemSelectionRange& range : selection->selection()) {
        // Ranges under a parent index belong to child rows of a tree and are left out; only
        // top-level rows count.
        if (!range.isValid() || range.parent().isValid())
            continue;
        // A range that reaches from the first column to the last covers whole rows, taken in one
        // span. With 3 columns, a range from column 0 to column 2 qualifies.
        if (range.left() <= 0 && range.right() >= columns - 1) {
            spans.append({range.top(), range.bottom()});
            continue;
        }
        // Part of the row's cells: the row counts when others complete it, as Qt tells (never in
        // the lists, which select whole rows).
        for (int row = range.top(); row <= range.bottom(); ++row)
            if (selection->isRowSelected(row))
                spans.append({row, row});
    }
    // Sorts spans by their first row, then joins spans that overlap or touch: {2,4}, {5,5}, {8,9}
    // becomes {2,5}, {8,9}.
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.first < b.first; });
    for (const Span& span : std::as_const(spans)) {
        if (!reading.m_spans.isEmpty() && span.first <= reading.m_spans.constLast().last + 1) {
            Span& joined = reading.m_spans.last();
            joined.last = std::max(joined.last, span.last);
        } else {
            reading.m_spans.append(span);
        }
    }
    for (const Span& span : std::as_const(reading.m_spans))
        reading.m_count += span.size();
    return reading;
}

bool RowSelection::contains(int row) const
{
    // Finds the first span that starts after the row; only the span before it can hold the row.
    // With {2,5}, {8,9}, row 5 is held, while rows 7 and 1 are not.
    const auto after = std::upper_bound(m_spans.cbegin(), m_spans.cend(), row,
                                        [](int value, const Span& span) { return value < span.first; });
    return after != m_spans.cbegin() && row <= std::prev(after)->last;
}

const QList<int>& RowSelection::rows() const
{
    // Expanded once and cached; m_count reserves the exact size.
    if (!m_rows) {
        QList<int> rows;
        rows.reserve(m_count);
        for (const Span& span : m_spans)
            for (int row = span.first; row <= span.last; ++row)
                rows.append(row);
        m_rows = std::move(rows);
    }
    return *m_rows;
}

} // namespace tavrel

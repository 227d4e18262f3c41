#pragma once

#include "platform/store/ManagedObjectID.h"

#include <QHash>
#include <QList>
#include <functional>

namespace tavrel {

// How a list's rows become other rows: which rows stay and which ids come, so that the rows that go
// are removed and those that come are inserted a run at a time while the rows that stay move as one
// layout change. Each run moves the rows below it once: a change of more runs than kMaximumRuns (a new
// search or grouping of a long list) is shown afresh instead, in one pass.
class RowsDiff
{
public:
    static constexpr int kMaximumRuns = 64;
    // The row of each id of the rows, made only when needed.
    using RowIndex = std::function<const QHash<ManagedObjectID, int>&()>;

    // Tells the rows that stay and the ids that come; false when more than kMaximumRuns runs of rows
    // would go or come (told without indexing a long list when it is so).
    bool compute(const QList<ManagedObjectID>& rows, const QList<ManagedObjectID>& ids,
                 const RowIndex& rowIndex);

    // For each row, whether it stays; for each new id, whether it comes.
    const QList<bool>& stays() const { return m_stays; }
    const QList<bool>& comes() const { return m_comes; }
    // The ids that stay, in their new order.
    QList<ManagedObjectID> staying(const QList<ManagedObjectID>& ids) const;

private:
    // The runs of rows that go and of ids that come, counted up to one past kMaximumRuns.
    int runs() const;

    QList<bool> m_stays;
    QList<bool> m_comes;
};

} // namespace tavrel

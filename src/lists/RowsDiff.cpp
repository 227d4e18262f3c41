#include "lists/RowsDiff.h"

#include <QSet>

namespace tavrel {

namespace {
// Whether `part` is `whole` with rows taken out (a search typed, rows gone), telling which rows of
// `whole` stay and counting the runs of rows that go. Only compares ids: no index of a long list.
bool isTakenOutOf(const QList<ManagedObjectID>& part, const QList<ManagedObjectID>& whole, QList<bool>* stays,
                  int* runs)
{
    if (part.size() > whole.size())
        return false;
    qsizetype next = 0;
    bool inRun = false;
    *runs = 0;
    for (qsizetype row = 0; row < whole.size(); ++row) {
        const bool stay = next < part.size() && whole.at(row) == part.at(next);
        next += stay;
        (*stays)[row] = stay;
        *runs += !stay && !inRun;
        inRun = !stay;
    }
    return next == part.size();
}
} // namespace

int RowsDiff::runs() const
{
    int runs = 0;
    bool inRun = false;
    // Past the most that are applied one by one, the rest need not be counted.
    for (qsizetype row = 0; row < m_stays.size() && runs <= kMaximumRuns; ++row) {
        const bool goes = !m_stays.at(row);
        runs += goes && !inRun;
        inRun = goes;
    }
    inRun = false;
    for (qsizetype row = 0; row < m_comes.size() && runs <= kMaximumRuns; ++row) {
        runs += m_comes.at(row) && !inRun;
        inRun = m_comes.at(row);
    }
    return runs;
}

bool RowsDiff::compute(const QList<ManagedObjectID>& rows, const QList<ManagedObjectID>& ids,
                       const RowIndex& rowIndex)
{
    m_stays.fill(false, rows.size());
    m_comes.fill(false, ids.size());
    // Rows only taken out, or only put in (a search typed or widened): told by walking both lists in
    // order, without indexing a long list.
    int runs = 0;
    if (isTakenOutOf(ids, rows, &m_stays, &runs))
        return runs <= kMaximumRuns;
    if (isTakenOutOf(rows, ids, &m_comes, &runs)) {
        for (bool& come : m_comes)
            come = !come;
        m_stays.fill(true, rows.size());
        return runs <= kMaximumRuns;
    }
    m_comes.fill(false, ids.size());
    // Which rows stay and which ids come, told through the rows' index; through a set of the new ids
    // when rows repeat an id.
    const QHash<ManagedObjectID, int>& index = rowIndex();
    m_stays.fill(false, rows.size());
    if (index.size() == rows.size()) {
        for (qsizetype i = 0; i < ids.size(); ++i) {
            const auto found = index.constFind(ids.at(i));
            if (found == index.cend())
                m_comes[i] = true;
            else
                m_stays[found.value()] = true;
        }
    } else {
        const QSet<ManagedObjectID> newSet(ids.begin(), ids.end());
        for (qsizetype row = 0; row < rows.size(); ++row)
            m_stays[row] = newSet.contains(rows.at(row));
        for (qsizetype i = 0; i < ids.size(); ++i)
            m_comes[i] = !index.contains(ids.at(i));
    }
    return this->runs() <= kMaximumRuns;
}

QList<ManagedObjectID> RowsDiff::staying(const QList<ManagedObjectID>& ids) const
{
    QList<ManagedObjectID> staying;
    staying.reserve(ids.size());
    for (qsizetype i = 0; i < ids.size(); ++i)
        if (!m_comes.at(i))
            staying << ids.at(i);
    return staying;
}

} // namespace tavrel

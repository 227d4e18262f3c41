/*
 * Keeps a running count, the last row added and a bitset with one bit per distinct combination of
 * facts. The some and every queries then test each set bit once, so their cost depends on how many
 * combinations are present, not on the number of rows.
 */
#include "documents/SelectionFacts.h"

#include "common/DocumentCommandRights.h"

namespace tavrel {

namespace {
quint64 g_gatherings = 0;
} // namespace

void SelectionFacts::add(int row, Facts facts)
{
    ++m_count;
    m_lastRow = row;
    // Values wrap modulo kCombinations, so any facts value lands on a bit; rows with the same
    // combination set the same bit, and only the count records how many there were.
    m_present.set(facts % DocumentFacts::kCombinations);
}

bool SelectionFacts::some(const std::function<bool(Facts)>& test) const
{
    for (int combination = 0; combination < DocumentFacts::kCombinations; ++combination)
        if (m_present.test(size_t(combination)) && test(Facts(combination)))
            return true;
    return false;
}

bool SelectionFacts::every(const std::function<bool(Facts)>& test) const
{
    // Asks some for a combination that fails the test, so it makes the same single pass over the
    // set bits and is true when no bit is set.
    return !some([&test](Facts facts) { return !test(facts); });
}

bool SelectionFacts::some(Facts facts) const
{
    return some([facts](Facts present) { return (present & facts) == facts; });
}

bool SelectionFacts::every(Facts facts) const
{
    return every([facts](Facts present) { return (present & facts) == facts; });
}

bool SelectionFacts::grants(const CommandRight& declared) const
{
    const auto allows = [&declared](Facts facts) {
        return DocumentCommandRights::allows(DocumentFacts::rights(facts), declared.right);
    };
    return declared.extent == CommandRight::EveryRecord ? every(allows) : some(allows);
}

quint64 SelectionFacts::gatherings()
{
    return g_gatherings;
}

void SelectionFacts::countGathering()
{
    ++g_gatherings;
}

} // namespace tavrel

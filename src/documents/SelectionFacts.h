#pragma once

#include "model/DocumentFacts.h"
#include "platform/ui/CommandRight.h"

#include <bitset>
#include <functional>

namespace tavrel {

// What the validation of a document list's commands reads of the records they would act on: how many
// there are, the row of the last one, and which combinations of facts (DocumentFacts) are among them,
// gathered in one pass over the rows' kept facts. Whether some or every record has a fact or a right
// is then asked of at most a few hundred combinations, whatever the number of rows.
class SelectionFacts
{
public:
    using Facts = DocumentFacts::Facts;

    // Adds a record's row.
    void add(int row, Facts facts);

    int count() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }
    // The last record's row (the one record's, for one), -1 for none.
    int lastRow() const { return m_lastRow; }
    // Whether some record has every fact of `facts`; whether every record has them (none: true).
    bool some(Facts facts) const;
    bool every(Facts facts) const;
    // The same for a test of a record's facts.
    bool some(const std::function<bool(Facts)>& test) const;
    bool every(const std::function<bool(Facts)>& test) const;
    // Whether the records give the user the right a command declares (some or every one of them, as
    // declared; every one of none refuses nothing, some of none needs one).
    bool grants(const CommandRight& declared) const;

    // How many times a list gathered them, process-wide (tests count them).
    static quint64 gatherings();
    static void countGathering();

private:
    int m_count = 0;
    int m_lastRow = -1;
    std::bitset<DocumentFacts::kCombinations> m_present;
};

} // namespace tavrel

#pragma once

#include <QByteArray>
#include <optional>

namespace tavrel {

// The start of a feed page whose answer was cut short (it passed the size an answer may have): how many
// of its entries began within the bytes read. Every entry but the last that began is whole, since the
// next one began after it ended; the last may have been cut.
class CutFeedPage
{
public:
    // Nothing when the bytes hold no start of an Atom feed. `lastBegan`, when given, receives the offset
    // of the last entry that began (-1 when none did).
    static std::optional<int> entriesBegun(const QByteArray& bytes, qsizetype* lastBegan = nullptr);
};

} // namespace tavrel

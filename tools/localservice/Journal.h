#pragma once

#include "LocalService.h"

#include <QList>

namespace tavrel::localservice {

// The requests the service served, for tests to read: each one's line, headers and status, and as much of
// its body as tests look at. Bounded, so that a long run or a flood of large requests cannot grow it
// without end, token or not: each head is kept in part (every field cut at kMaximumFieldChars, and only
// the fields that fit kMaximumHeadBytesPerEntry), the oldest entries go first once there are too many or
// their heads together pass kMaximumHeadBytes, and then the oldest bodies when all bodies together pass
// their limit. A refused request (no valid token, or a malformed body) keeps no body at all.
class Journal
{
public:
    static constexpr qsizetype kMaximumEntries = 10000;
    static constexpr qsizetype kMaximumBodyBytesPerEntry = qsizetype(1) << 20;
    static constexpr qint64 kMaximumBodyBytes = qint64(64) << 20;
    static constexpr qsizetype kMaximumFieldChars = 4096;
    static constexpr qint64 kMaximumHeadBytesPerEntry = qint64(32) << 10;
    static constexpr qint64 kMaximumHeadBytes = qint64(16) << 20;

    void append(JournalEntry entry, bool refused);
    QList<JournalEntry> entries() const { return m_entries; }
    // Empties the journal and hands the memory it held back to the system.
    void clear();
    // What the entries hold in memory, heads and bodies, as near as their sizes tell.
    qint64 heldBytes() const { return m_headBytes + m_bodyBytes; }

private:
    void dropOldest();

    QList<JournalEntry> m_entries;
    QList<qint64> m_headSizes;  // of each entry of m_entries
    qint64 m_headBytes = 0;     // held by the heads of m_entries
    qint64 m_bodyBytes = 0;     // held by the bodies of m_entries
    qsizetype m_oldestBody = 0; // entries before it hold no body
};

} // namespace tavrel::localservice

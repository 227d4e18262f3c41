#include "Journal.h"

#include <algorithm>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tavrel::localservice {

namespace {
// What the allocator holds for one piece besides its bytes, and for one entry of a map besides its strings:
// a generous guess, so that what is counted is never less than what is held.
constexpr qint64 kPieceBytes = 48;
constexpr qint64 kMapItemBytes = 64;
constexpr qint64 kEntryBytes = qint64(sizeof(JournalEntry)) + sizeof(qint64) + 2 * kPieceBytes;

qint64 bytesOf(const QString& text)
{
    return text.isNull() ? 0 : kPieceBytes + 2 * qint64(text.capacity());
}

qint64 bytesOf(const QByteArray& bytes)
{
    return bytes.isNull() ? 0 : kPieceBytes + qint64(bytes.capacity());
}

// Cuts a field to its bound and frees what it held past its size: what it holds now.
qint64 cut(QString& text)
{
    if (text.size() > Journal::kMaximumFieldChars)
        text.truncate(Journal::kMaximumFieldChars);
    text.squeeze();
    return bytesOf(text);
}

// Keeps of `map` the items that fit in what is left of the head's bytes, `held` so far.
void keepFitting(QMap<QString, QString>& map, qint64& held)
{
    QMap<QString, QString> kept;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        QString key = it.key();
        QString value = it.value();
        const qint64 cost = kMapItemBytes + cut(key) + cut(value);
        if (held + cost > Journal::kMaximumHeadBytesPerEntry)
            continue;
        held += cost;
        kept.insert(kept.cend(), key, value);
    }
    map = std::move(kept);
}
} // namespace

void Journal::append(JournalEntry entry, bool refused)
{
    // A spooled body is held only in part: its size comes with it.
    entry.bodySize = std::max(entry.bodySize, qint64(entry.body.size()));
    if (refused)
        entry.body = QByteArray();
    else if (entry.body.size() > kMaximumBodyBytesPerEntry)
        entry.body = entry.body.left(kMaximumBodyBytesPerEntry);
    // A body read as it came may sit in a buffer grown for more: the journal keeps only its bytes.
    if (entry.body.capacity() > entry.body.size())
        entry.body.squeeze();

    // The head, however many lines it had, is kept within its bound: the request line first.
    qint64 head = kEntryBytes + cut(entry.method) + cut(entry.path) + cut(entry.rawTarget);
    keepFitting(entry.query, head);
    keepFitting(entry.headers, head);

    m_headBytes += head;
    m_bodyBytes += bytesOf(entry.body);
    m_headSizes.append(head);
    m_entries.append(std::move(entry));
    while (m_entries.size() > kMaximumEntries || m_headBytes > kMaximumHeadBytes)
        dropOldest();
    while (m_bodyBytes > kMaximumBodyBytes && m_oldestBody < m_entries.size()) {
        QByteArray& body = m_entries[m_oldestBody++].body;
        m_bodyBytes -= bytesOf(body);
        body = QByteArray();
    }
}

void Journal::dropOldest()
{
    m_headBytes -= m_headSizes.takeFirst();
    m_bodyBytes -= bytesOf(m_entries.first().body);
    m_entries.removeFirst();
    m_oldestBody = std::max<qsizetype>(0, m_oldestBody - 1);
}

void Journal::clear()
{
    m_entries = {};
    m_headSizes = {};
    m_headBytes = 0;
    m_bodyBytes = 0;
    m_oldestBody = 0;
#if defined(__GLIBC__)
    // Freed memory otherwise stays with the allocator, in the arenas of the threads that read the requests.
    ::malloc_trim(0);
#endif
}

} // namespace tavrel::localservice

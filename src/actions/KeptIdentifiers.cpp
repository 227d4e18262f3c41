/*
 * Keeps identifiers as spans over one UTF-8 block. insert() appends and marks the spans unsorted;
 * contains() sorts them by byte order on first use after an insert, then binary-searches them.
 */
#include "actions/KeptIdentifiers.h"

#include <algorithm>
#include <limits>

namespace tavrel {

void KeptIdentifiers::insert(const QString& identifier)
{
    const QByteArray utf8 = identifier.toUtf8();
    // Spans hold 32-bit offsets. Once the block would pass 4294967295 bytes, nothing more is kept,
    // and the overflow flag makes every later question answer true.
    if (m_text.size() + utf8.size() > qsizetype(std::numeric_limits<quint32>::max())) {
        m_overflow = true;
        return;
    }
    m_spans.push_back({quint32(m_text.size()), quint32(utf8.size())});
    m_text.append(utf8);
    m_sorted = false;
}

bool KeptIdentifiers::contains(const QString& identifier) const
{
    if (m_overflow)
        return true;
    sort();
    const QByteArray utf8 = identifier.toUtf8();
    const std::string_view wanted(utf8.constData(), size_t(utf8.size()));
    // lower_bound needs the spans ordered by the same byte comparison that sort() uses, so the
    // sort must come first.
    const auto it =
        std::lower_bound(m_spans.cbegin(), m_spans.cend(), wanted,
                         [this](const Span& span, std::string_view key) { return at(span) < key; });
    return it != m_spans.cend() && at(*it) == wanted;
}

void KeptIdentifiers::clear()
{
    m_text = QByteArray();
    // Swapping with an empty vector also gives back the capacity, which clear() would keep.
    std::vector<Span>().swap(m_spans);
    m_sorted = true;
    m_overflow = false;
}

std::string_view KeptIdentifiers::at(const Span& span) const
{
    return std::string_view(m_text.constData() + span.start, span.length);
}

void KeptIdentifiers::sort() const
{
    if (m_sorted)
        return;
    std::sort(m_spans.begin(), m_spans.end(), [this](const Span& a, const Span& b) { return at(a) < at(b); });
    m_sorted = true;
}

} // namespace tavrel

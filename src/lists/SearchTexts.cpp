#include "lists/SearchTexts.h"

#include <cstring>

namespace tavrel {

void SearchTexts::reserve(qsizetype rows, qsizetype bytes)
{
    m_ends.reserve(size_t(rows));
    m_bytes.reserve(bytes);
}

bool SearchTexts::append(const QString& folded)
{
    if (!folded.isValidUtf16())
        return false;
    m_bytes.append(folded.toUtf8());
    m_ends.push_back(quint32(m_bytes.size()));
    m_bytes.append('\0');
    return true;
}

void SearchTexts::appendNone()
{
    m_ends.push_back(quint32(m_bytes.size()));
    m_bytes.append('\0');
}

QByteArray SearchTexts::pattern(const QString& folded)
{
    if (folded.isEmpty() || !folded.isValidUtf16())
        return {};
    QByteArray bytes = folded.toUtf8();
    // Separators inside the pattern would match across rows.
    return bytes.contains('\0') ? QByteArray() : bytes;
}

std::vector<qsizetype> SearchTexts::matches(const QByteArray& pattern,
                                            const std::vector<qsizetype>* candidates) const
{
    std::vector<qsizetype> found;
    if (pattern.isEmpty())
        return found;
    const char* bytes = m_bytes.constData();
    const auto startOf = [this](qsizetype row) -> size_t {
        return row == 0 ? 0 : m_ends[size_t(row - 1)] + 1;
    };
    if (candidates) {
        found.reserve(candidates->size());
        for (const qsizetype row : *candidates) {
            const size_t start = startOf(row);
            if (memmem(bytes + start, m_ends[size_t(row)] - start, pattern.constData(),
                       size_t(pattern.size())))
                found.push_back(row);
        }
        return found;
    }
    // One pass over every text: no match crosses a NUL, and after a match the rest of its row is
    // skipped.
    const size_t total = size_t(m_bytes.size());
    size_t position = 0;
    size_t row = 0;
    while (position < total) {
        const void* hit =
            memmem(bytes + position, total - position, pattern.constData(), size_t(pattern.size()));
        if (!hit)
            break;
        const size_t offset = size_t(static_cast<const char*>(hit) - bytes);
        while (m_ends[row] < offset)
            ++row;
        found.push_back(qsizetype(row));
        position = m_ends[row] + 1;
        ++row;
    }
    return found;
}

} // namespace tavrel

/*
 * Packs the texts a list's search matches into one byte array, each row's UTF-8 followed by a NUL,
 * with m_ends holding the offset of every NUL. Rows are added in order through append or
 * appendFolded, and each ends with endRow. reordered copies them into another row order. matches
 * finds the rows containing a pattern from pattern(), either by testing the given candidate rows
 * one by one or by one memmem pass over the whole array.
 */
#include "lists/SearchTexts.h"

#include "platform/store/KeyValueCoding.h"
#include "platform/store/Predicate.h"

#include <algorithm>
#include <cstring>

namespace tavrel {

void SearchTexts::reserve(qsizetype rows, qsizetype bytes)
{
    m_ends.reserve(size_t(rows));
    m_bytes.reserve(bytes);
}

bool SearchTexts::append(const QString& folded)
{
    // A text with unpaired surrogates is refused before any byte is written, so no row is left
    // half added.
    if (!folded.isValidUtf16())
        return false;
    m_bytes.append(folded.toUtf8());
    endRow();
    return true;
}

bool SearchTexts::appendFolded(QStringView text, int options)
{
    // ASCII has nothing to fold but the case of its letters: most titles are folded here without a
    // string made for them.
    const bool ascii = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (!ascii)
        return append(KeyValueCoding::fold(text.toString(), options));
    // On this path the ASCII text cannot be invalid UTF-16, so it always succeeds. Only A–Z are
    // lowered, and only when CaseInsensitive is set; any other option leaves the bytes as they
    // are.
    const bool lower = options & Predicate::CaseInsensitive;
    for (const QChar c : text) {
        const char byte = char(c.unicode());
        m_bytes.append(lower && byte >= 'A' && byte <= 'Z' ? char(byte - 'A' + 'a') : byte);
    }
    endRow();
    return true;
}

void SearchTexts::endRow()
{
    // The recorded end is the offset of the NUL about to be written, so a row's length is its end
    // minus startOf(row).
    m_ends.push_back(quint32(m_bytes.size()));
    m_bytes.append('\0');
}

SearchTexts SearchTexts::reordered(const std::vector<qsizetype>& textOfRow) const
{
    SearchTexts result;
    result.reserve(qsizetype(textOfRow.size()), m_bytes.size());
    for (const qsizetype row : textOfRow) {
        // A -1 entry still ends a row, giving an empty text, so the result has exactly
        // textOfRow.size() rows.
        if (row >= 0) {
            const size_t start = startOf(row);
            result.m_bytes.append(m_bytes.constData() + start, qsizetype(m_ends[size_t(row)] - start));
        }
        result.endRow();
    }
    return result;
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
        // The hit's offset is turned into a row by walking m_ends forward. For example, with
        // "ab\0cd\0" (ends 2 and 5) and pattern "d", the hit is at 4, row 0's end of 2 is below
        // it, so row 1 is reported and the search resumes at 6.
        const size_t offset = size_t(static_cast<const char*>(hit) - bytes);
        while (m_ends[row] < offset)
            ++row;
        found.push_back(qsizetype(row));
        position = m_ends[row] + 1;
        // The row is advanced past the matched row so that the next walk starts from the following
        // one.
        ++row;
    }
    return found;
}

} // namespace tavrel

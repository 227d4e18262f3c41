#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

namespace tavrel {

// The texts a list's search matches, one per row in the list's order, folded as the search folds them
// and packed in UTF-8 one after another, each followed by a NUL: matching a million titles is one pass
// of memmem over a few tens of megabytes instead of a string per row. UTF-8 keeps substrings exact: a
// valid UTF-8 pattern only ever matches at the start of a character.
class SearchTexts
{
public:
    void reserve(qsizetype rows, qsizetype bytes);
    // Adds the next row's folded text. False, adding nothing, when the text is not valid UTF-16 (its UTF-8
    // would not be the text).
    bool append(const QString& folded);
    // Folds the text as a search with the options (Predicate::Option) does, and adds it.
    bool appendFolded(QStringView text, int options);
    qsizetype size() const { return qsizetype(m_ends.size()); }
    // The texts again in another order: row i of the result is this one's row at textOfRow[i] (none
    // for -1).
    SearchTexts reordered(const std::vector<qsizetype>& textOfRow) const;

    // The pattern as the texts hold it; empty when no in-memory match can answer it (empty, invalid
    // UTF-16, or holding a NUL).
    static QByteArray pattern(const QString& folded);
    // The rows whose text contains the pattern, in order: among the candidates when given (rows in
    // order), else among all.
    std::vector<qsizetype> matches(const QByteArray& pattern, const std::vector<qsizetype>* candidates) const;

private:
    // Ends the row whose text was added last (none: an empty one).
    void endRow();
    // Where the row's text starts.
    size_t startOf(qsizetype row) const { return row == 0 ? 0 : m_ends[size_t(row - 1)] + 1; }

    QByteArray m_bytes;
    // Where each row's NUL lies.
    std::vector<quint32> m_ends;
};

} // namespace tavrel

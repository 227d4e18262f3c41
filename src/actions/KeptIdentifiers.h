#pragma once

#include <QByteArray>
#include <QString>
#include <string_view>
#include <vector>

namespace tavrel {

// The identifiers a full synchronisation met, packed in one block of text (a few dozen bytes each,
// where a set of strings takes several times that): an account of a million documents keeps them in
// tens of megabytes. Answers membership once every identifier is in; the first question sorts them.
class KeptIdentifiers
{
public:
    void insert(const QString& identifier);
    // Also true for everything once more text came than the block can address: a record is then kept
    // rather than deleted by mistake.
    bool contains(const QString& identifier) const;
    void clear();

private:
    struct Span
    {
        quint32 start;
        quint32 length;
    };
    std::string_view at(const Span& span) const;
    void sort() const;

    QByteArray m_text; // UTF-8, one identifier after another
    mutable std::vector<Span> m_spans;
    mutable bool m_sorted = true;
    bool m_overflow = false;
};

} // namespace tavrel

/*
 * Counts the requests the service answered and the time their handlers took, both overall and per
 * kind of request. `add` updates the overall sums and the entry for the request's kind, creating
 * that entry with zero counts the first time a kind appears. `figures` returns a copy sorted for
 * reading, and `clear` resets everything.
 */
#include "ServiceTime.h"

#include <QStringList>
#include <algorithm>

namespace tavrel::localservice {

QString ServiceTime::kindOf(const QString& method, const QString& path)
{
    // Any segment containing a digit, ':', '@' or '%' becomes {id}. For example, "GET
    // /feeds/default/private/full/doc:123" becomes "GET /feeds/default/private/full/{id}". A plain
    // word such as "v3" also becomes {id}, because it contains a digit.
    QStringList segments = path.split(QLatin1Char('/'));
    for (QString& segment : segments) {
        const bool names = std::any_of(segment.cbegin(), segment.cend(), [](QChar c) {
            return c.isDigit() || c == QLatin1Char(':') || c == QLatin1Char('@') || c == QLatin1Char('%');
        });
        if (names)
            segment = QStringLiteral("{id}");
    }
    return method + QLatin1Char(' ') + segments.join(QLatin1Char('/'));
}

ServiceTimeFigures::Kind& ServiceTime::kind(const QString& method, const QString& path)
{
    const QString name = kindOf(method, path);
    auto found = m_kinds.find(name);
    // The entry is created with zero counts so that `add` only has to increment. The reference is
    // used at once, before any other insert into the hash.
    if (found == m_kinds.end())
        found = m_kinds.insert(name, ServiceTimeFigures::Kind{name, 0, 0});
    return *found;
}

void ServiceTime::add(const QString& method, const QString& path, qint64 handlingMicros)
{
    ++m_requests;
    m_handlingMicros += handlingMicros;
    ServiceTimeFigures::Kind& each = kind(method, path);
    ++each.requests;
    each.handlingMicros += handlingMicros;
}

ServiceTimeFigures ServiceTime::figures() const
{
    ServiceTimeFigures figures{m_requests, m_handlingMicros, m_kinds.values()};
    std::sort(figures.kinds.begin(), figures.kinds.end(),
              [](const ServiceTimeFigures::Kind& a, const ServiceTimeFigures::Kind& b) {
                  // Kinds with the most requests come first, and ties are ordered by name. This
                  // makes the output repeatable even though the QHash has no fixed order.
                  return a.requests != b.requests ? a.requests > b.requests : a.name < b.name;
              });
    return figures;
}

void ServiceTime::clear()
{
    m_requests = 0;
    m_handlingMicros = 0;
    m_kinds.clear();
}

} // namespace tavrel::localservice

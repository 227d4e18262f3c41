/*
 * Route rows, kept in the order they were added. find scans them one by one and takes the first
 * whose method and pattern match. allowedMethods asks find about six fixed methods.
 */
#include "RouteTable.h"

#include <QByteArrayList>

namespace tavrel::localservice {

void RouteTable::add(const char* method, const QString& pattern, Handler handler, Access access,
                     qint64 mostBodyBytes)
{
    Route route{QString::fromLatin1(method), QRegularExpression(pattern), std::move(handler), access,
                mostBodyBytes};
    // A row that can never match is a mistake in the table: say so at once rather than answer 404.
    if (!route.pattern.isValid())
        qFatal("route %s: %s", qPrintable(pattern), qPrintable(route.pattern.errorString()));
    m_routes.append(std::move(route));
}

const RouteTable::Route* RouteTable::find(Request& r) const
{
    for (const Route& route : m_routes) {
        // Methods are compared exactly, so "get" never matches a "GET" row.
        if (route.method != QLatin1String("*") && route.method != r.method)
            continue;
        // A match is looked for anywhere in the path, so a pattern holds only whole paths when it
        // anchors itself with ^ and $.
        QRegularExpressionMatch match = route.pattern.match(r.path);
        if (match.hasMatch()) {
            r.route = std::move(match);
            return &route;
        }
    }
    return nullptr;
}

QByteArray RouteTable::allowedMethods(const QString& path) const
{
    QByteArrayList methods;
    for (const char* method : {"GET", "HEAD", "POST", "PUT", "PATCH", "DELETE"}) {
        Request probe;
        probe.method = QString::fromLatin1(method);
        probe.path = path;
        const Route* route = find(probe);
        // A "*" row found first for a method leaves that method out, even when a later row names
        // it.
        if (route && route->method == probe.method)
            methods << method;
    }
    return methods.join(", ");
}

} // namespace tavrel::localservice

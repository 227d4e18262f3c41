#pragma once

#include "LocalService.h"

#include <QHash>
#include <QString>

namespace tavrel::localservice {

// The service's own time spent on the requests it answered: how many came and how long their handlers
// ran, in all and by kind of request (the method and the path with its identifiers left out), so that
// a client's time for some work can be set against the service's for the same requests. Unlike the
// journal it keeps no request, only sums, so it counts however many come. Not thread-safe: the
// service guards it with its mutex.
class ServiceTime
{
public:
    void add(const QString& method, const QString& path, qint64 handlingMicros);
    ServiceTimeFigures figures() const;
    void clear();

    // "POST /feeds/default/private/full/{id}/acl": the path with every segment that names something (a
    // resource id, a rule, an address, a number) as {id}.
    static QString kindOf(const QString& method, const QString& path);

private:
    ServiceTimeFigures::Kind& kind(const QString& method, const QString& path);

    qint64 m_requests = 0;
    qint64 m_handlingMicros = 0;
    QHash<QString, ServiceTimeFigures::Kind> m_kinds;
};

} // namespace tavrel::localservice

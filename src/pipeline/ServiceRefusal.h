#pragma once

#include <QString>

namespace tavrel {

// A failure the service refused as not permitted (403, or a batch whose failed entries were all
// refused so) carries this key, true, in its user info on its way to the requester: the same request
// would be refused again, so it is not offered to be tried again.
struct ServiceRefusal
{
    static inline const QString kRefusedKey = QStringLiteral("refusedAsNotPermitted");
    // A batch whose entries the service refused because the entity tag sent was no longer the entry's
    // (412: it changed elsewhere since it was read) carries their batch identifiers under this key: the
    // same entries sent again would be refused again, until they are read anew.
    static inline const QString kStaleKey = QStringLiteral("refusedAsStale");
    // A batch whose entries the service no longer has (404: deleted for good elsewhere) carries their
    // batch identifiers under this key: there is nothing left to send them to. A single request the
    // service answered so carries it as true.
    static inline const QString kGoneKey = QStringLiteral("goneFromService");
};

} // namespace tavrel

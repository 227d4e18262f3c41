#pragma once

#include "platform/runtime/Error.h"

#include <QString>
#include <QStringList>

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
    // A single request refused so carries it as true.
    static inline const QString kStaleKey = QStringLiteral("refusedAsStale");
    // A batch whose entries the service no longer has (404: deleted for good elsewhere) carries their
    // batch identifiers under this key: there is nothing left to send them to. A single request the
    // service answered so carries it as true, and once its handler knows which item the request named,
    // the identifier of that item as the batches do.
    static inline const QString kGoneKey = QStringLiteral("goneFromService");

    // Whether the error says that the service no longer has something the request named.
    static bool isGone(const Error& error)
    {
        const QVariant gone = error.userInfo().value(kGoneKey);
        return gone.metaType() == QMetaType::fromType<bool>() ? gone.toBool()
                                                              : !gone.toStringList().isEmpty();
    }
    // Whether the error says that a single request was refused as changed elsewhere.
    static bool isStale(const Error& error)
    {
        const QVariant stale = error.userInfo().value(kStaleKey);
        return stale.metaType() == QMetaType::fromType<bool>() ? stale.toBool()
                                                               : !stale.toStringList().isEmpty();
    }
};

} // namespace tavrel

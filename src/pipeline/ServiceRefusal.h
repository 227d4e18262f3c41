#pragma once

#include <QString>

namespace tavrel {

// A failure the service refused as not permitted (403, or a batch whose failed entries were all
// refused so) carries this key, true, in its user info on its way to the requester: the same request
// would be refused again, so it is not offered to be tried again.
struct ServiceRefusal
{
    static inline const QString kRefusedKey = QStringLiteral("refusedAsNotPermitted");
};

} // namespace tavrel

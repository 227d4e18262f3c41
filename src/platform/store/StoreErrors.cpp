#include "platform/store/StoreErrors.h"

#include "platform/store/ManagedObjectContext.h"

namespace tavrel {

Error StoreErrors::outOfSpaceError(const QString& description)
{
    return Error(ManagedObjectContext::kErrorDomain, kOutOfSpaceErrorCode,
                 {{Error::kLocalizedDescriptionKey, description}});
}

bool StoreErrors::isOutOfSpace(const Error& error)
{
    Error cause = error;
    // Bounded: an error that names itself as its cause is no loop.
    for (int depth = 0; depth < 16 && !cause.isNull(); ++depth) {
        if (cause.domain() == ManagedObjectContext::kErrorDomain && cause.code() == kOutOfSpaceErrorCode)
            return true;
        cause = cause.userInfo().value(Error::kUnderlyingErrorKey).value<Error>();
    }
    return false;
}

} // namespace tavrel

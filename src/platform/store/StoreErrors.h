#pragma once

#include "platform/runtime/Error.h"

namespace tavrel {

// The errors of the store that the user is told of in words of their own.
class StoreErrors
{
public:
    // A save failed because the disk holding the store is full (the context's error domain).
    static constexpr qint64 kOutOfSpaceErrorCode = 640;

    static Error outOfSpaceError(const QString& description);
    // Whether the error, or one it was caused by (its underlying errors), is the full disk's.
    static bool isOutOfSpace(const Error& error);
};

} // namespace tavrel

#pragma once

#include "platform/runtime/Invocation.h"

#include <functional>

namespace tavrel::test {

// The callback a request is expected to carry, for tables of cases whose rows answer to methods of
// different classes: whether the invocation calls that method.
using CallbackMatch = std::function<bool(const InvocationPtr& callback)>;

template <typename M> CallbackMatch answeredBy(M method)
{
    return [method](const InvocationPtr& callback) { return callback && callback->invokesMethod(method); };
}

} // namespace tavrel::test

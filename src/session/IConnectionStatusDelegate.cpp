/*
 * Defines the interface's virtual destructor out of line.
 */
#include "session/IConnectionStatusDelegate.h"

namespace tavrel {

IConnectionStatusDelegate::~IConnectionStatusDelegate() = default;

} // namespace tavrel

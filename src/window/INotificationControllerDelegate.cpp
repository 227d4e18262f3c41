/*
 * Gives the delegate interface's virtual destructor its out-of-line definition.
 */
#include "window/INotificationControllerDelegate.h"

namespace tavrel {

INotificationControllerDelegate::~INotificationControllerDelegate() = default;

} // namespace tavrel

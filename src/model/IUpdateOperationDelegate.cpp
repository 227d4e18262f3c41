/*
 * Out-of-line destructor and a cast from a QObject to the delegate interface.
 */
#include "model/IUpdateOperationDelegate.h"

namespace tavrel {

IUpdateOperationDelegate::~IUpdateOperationDelegate() = default;

IUpdateOperationDelegate* IUpdateOperationDelegate::delegateOf(QObject* object)
{
    return dynamic_cast<IUpdateOperationDelegate*>(object);
}

} // namespace tavrel

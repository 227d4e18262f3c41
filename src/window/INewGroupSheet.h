#pragma once

#include "platform/runtime/Invocation.h"
#include "window/IWindowModalSheet.h"

class QWidget;

namespace tavrel {

// The sheet that names a new contact group, as the window opens it: the callback hears how the
// creation ended (result, error); the sheet frees itself when it ends.
class INewGroupSheet : public IWindowModalSheet
{
public:
    // Whether the program can create groups at all (the action is built in).
    static bool isCreateGroupAvailable();

    virtual void setCallback(const InvocationPtr& callback) = 0;
};

} // namespace tavrel

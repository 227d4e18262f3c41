#pragma once

#include "platform/store/SaveNotification.h"

#include <QObject>

namespace tavrel {

// What a synchronisation tells of each save of its worker context, on the worker's thread: the master
// context merges it.
class IUpdateOperationDelegate
{
public:
    virtual ~IUpdateOperationDelegate();

    virtual void updateOperationContextDidSave(const SaveNotification& notification) = 0;

    // The delegate behind an object; nullptr for none or for an object that is none.
    static IUpdateOperationDelegate* delegateOf(QObject* object);
};

} // namespace tavrel

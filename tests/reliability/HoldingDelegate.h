#pragma once

#include "model/IUpdateOperationDelegate.h"
#include "platform/store/SaveNotification.h"

#include <QObject>
#include <atomic>

namespace tavrel::test {

// Stands in for the master context as a synchronisation's delegate in the child process: once a
// save has written documents it says so on standard output and holds the synchronisation there,
// between two saves, until the process is killed.
class HoldingDelegate : public QObject, public IUpdateOperationDelegate
{
    Q_OBJECT
public:
    void updateOperationContextDidSave(const tavrel::SaveNotification& notification) override;
};

} // namespace tavrel::test

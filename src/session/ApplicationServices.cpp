/*
 * Holds the one ApplicationServices of the process, made lazily and registered on the application
 * object, and the connection status it creates once when the main window first shows;
 * adoptConnectionStatus stores it and emits connectionStatusChanged, and resetForTesting deletes
 * it so the next window makes a new one.
 */
#include "session/ApplicationServices.h"

#include "platform/runtime/ThreadDispatch.h"

#include <QCoreApplication>
#include <mutex>

namespace tavrel {

ApplicationServices* ApplicationServices::instance()
{
    static std::mutex mutex;
    static ApplicationServices* shared = nullptr;
    // The lock lets concurrent first calls make only one object.
    std::lock_guard lock(mutex);
    if (!shared) {
        shared = new ApplicationServices();
        // Made off the main thread, it is moved there so its slots and queued calls run on it.
        if (!ThreadDispatch::isMainThread())
            shared->moveToThread(ThreadDispatch::mainThread());
        // Stands for the application's delegate until the shell exists: key paths from the application
        // object ("delegate.connectionStatus.online") reach the connection status through it.
        if (QCoreApplication* application = QCoreApplication::instance())
            application->setProperty(kDelegateProperty, QVariant::fromValue<QObject*>(shared));
    }
    return shared;
}

void ApplicationServices::mainApplicationWindowWillShow()
{
    if (!m_connectionStatus)
        adoptConnectionStatus(new ConnectionStatus(this));
}

void ApplicationServices::mainApplicationWindowWillShow(std::unique_ptr<Reachability> hostReachable)
{
    if (!m_connectionStatus)
        adoptConnectionStatus(new ConnectionStatus(std::move(hostReachable), this));
}

void ApplicationServices::adoptConnectionStatus(ConnectionStatus* status)
{
    m_connectionStatus = status;
    emit connectionStatusChanged(status);
}

void ApplicationServices::resetForTesting()
{
    delete m_connectionStatus.data();
    m_connectionStatus = nullptr;
    emit connectionStatusChanged(nullptr);
}

} // namespace tavrel

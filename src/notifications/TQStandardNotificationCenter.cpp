/*
 * Posts notifications through a DesktopNotificationBackend that can be replaced at run time; the
 * default constructor uses the Freedesktop backend. The backend pointer is guarded by a mutex, and
 * postExternalNotification works on its own copy of the shared pointer, so a concurrent setBackend
 * cannot destroy the backend during a call.
 */
#include "notifications/TQStandardNotificationCenter.h"

#include "platform/system/FreedesktopNotificationBackend.h"

namespace tavrel {

TQStandardNotificationCenter::TQStandardNotificationCenter()
    : m_backend(std::make_shared<FreedesktopNotificationBackend>())
{}

TQStandardNotificationCenter::TQStandardNotificationCenter(
    std::shared_ptr<DesktopNotificationBackend> backend)
    : m_backend(std::move(backend))
{}

void TQStandardNotificationCenter::postExternalNotification(const TQExternalNotification& notification)
{
    const std::shared_ptr<DesktopNotificationBackend> target = backend();
    // A null backend, from the constructor or setBackend, drops the notification without a sound.
    if (!target)
        return;
    // Only a non-empty openURL selects the variant that opens something on click.
    if (notification.openURL().isEmpty()) {
        target->showNotification(notification.name(), notification.title(), notification.message(),
                                 notification.identifier());
    } else {
        target->showNotificationOpeningURL(notification.name(), notification.title(), notification.message(),
                                           notification.identifier(), notification.openURL());
    }
}

std::shared_ptr<DesktopNotificationBackend> TQStandardNotificationCenter::backend() const
{
    std::lock_guard lock(m_mutex);
    return m_backend;
}

void TQStandardNotificationCenter::setBackend(std::shared_ptr<DesktopNotificationBackend> backend)
{
    std::lock_guard lock(m_mutex);
    m_backend = std::move(backend);
}

} // namespace tavrel

/*
 * Keeps a list of event observers on the application object and, in notify(), hands each
 * spontaneous mouse, key, wheel or touch-begin event aimed at a QWindow to every live observer
 * before Qt dispatches it; the application's add and remove methods forward to the list.
 */
#include "app/CordelApplication.h"

#include "platform/system/TQLog.h"

#include <QEvent>
#include <QWindow>

namespace tavrel {

void EventObserverList::addEventObserver(EventObserver* observer)
{
    // An observer must also be a QObject, so its entry can hold a QPointer that turns null when
    // the observer is destroyed.
    auto* object = dynamic_cast<QObject*>(observer);
    if (!object) {
        TQLog("E: Incorrect arguments for event observation!");
        return;
    }
    m_entries.append({observer, object});
}

void EventObserverList::removeEventObserver(EventObserver* observer)
{
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).observer == observer) {
            m_entries.removeAt(i);
            return;
        }
    }
}

void EventObserverList::notifyObservers(QEvent* event) const
{
    // Looping over a copy keeps the loop valid when a callback removes entries.
    const QList<Entry> entries = m_entries;
    for (const Entry& entry : entries) {
        if (entry.object)
            entry.observer->onEventDidOccur(event);
    }
}

CordelApplication::CordelApplication(int& argc, char** argv) : QApplication(argc, argv) {}

CordelApplication::~CordelApplication() = default;

CordelApplication* CordelApplication::sharedApplication()
{
    return qobject_cast<CordelApplication*>(QCoreApplication::instance());
}

void CordelApplication::addEventObserver(EventObserver* observer)
{
    m_eventObservers.addEventObserver(observer);
}

void CordelApplication::removeEventObserver(EventObserver* observer)
{
    m_eventObservers.removeEventObserver(observer);
}

bool CordelApplication::isObservedEvent(const QObject* receiver, const QEvent* event)
{
    // Synthetic events, and events sent to widgets or other non-window objects, are not shown.
    if (!event->spontaneous() || !qobject_cast<const QWindow*>(receiver))
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
        return true;
    default:
        return false;
    }
}

bool CordelApplication::notify(QObject* receiver, QEvent* event)
{
    // The count check skips the type test when nobody observes; dispatch goes on whatever the
    // observers do.
    if (m_eventObservers.count() > 0 && isObservedEvent(receiver, event))
        m_eventObservers.notifyObservers(event);
    return QApplication::notify(receiver, event);
}

} // namespace tavrel

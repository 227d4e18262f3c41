#include "chrome/TQActionProcessor.h"

#include <QCoreApplication>
#include <QPointer>

namespace tavrel {

TQActionProcessor::TQActionProcessor(QObject* parent) : QObject(parent) {}

TQActionProcessor* TQActionProcessor::sharedActionProcessor()
{
    static QPointer<TQActionProcessor> shared;
    if (!shared)
        shared = new TQActionProcessor(QCoreApplication::instance());
    return shared;
}

void TQActionProcessor::pushAction(const IUIActionPtr& action)
{
    if (!action)
        return;
    const IUIActionPtr replaced = m_container.value(action->name());
    m_container.insert(action->name(), action);
    // The link of its name reaches the new one now.
    if (replaced && replaced != action)
        replaced->linkWithdrawn();
}

void TQActionProcessor::notificationControllerOffersLinks(QObject*, const QStringList& actions)
{
    // Told after the container is read: an action may push another meanwhile.
    QList<IUIActionPtr> withdrawn;
    for (auto it = m_container.cbegin(); it != m_container.cend(); ++it)
        if (!actions.contains(it.key()))
            withdrawn.append(it.value());
    for (const IUIActionPtr& action : withdrawn)
        action->linkWithdrawn();
}

void TQActionProcessor::notificationController(QObject*, const QString& requestPerformAction)
{
    // Held while it runs, even if it registers its own replacement.
    if (const IUIActionPtr action = m_container.value(requestPerformAction))
        action->execute();
}

} // namespace tavrel

/*
 * Finds the progress consumer behind a QObject and sends it the start, progress and finish
 * reports; each send does nothing for an object that is not a consumer.
 */
#include "progress/IProgressConsumer.h"

namespace tavrel {

IProgressConsumer::~IProgressConsumer() = default;

IProgressConsumer* IProgressConsumer::consumerOf(QObject* object)
{
    // A cross-cast from QObject to a sibling base: it succeeds only for an object whose class
    // derives from both, and a null object gives null.
    return dynamic_cast<IProgressConsumer*>(object);
}

bool IProgressConsumer::sendActionWillStart(QObject* consumer, const QString& action,
                                            const QVariantMap& arguments)
{
    IProgressConsumer* sink = consumerOf(consumer);
    if (sink)
        sink->actionWillStart(action, arguments);
    return sink;
}

bool IProgressConsumer::sendActionDidProgress(QObject* consumer, const QString& progressID,
                                              const QVariantMap& arguments, quint64 part, quint64 total)
{
    IProgressConsumer* sink = consumerOf(consumer);
    if (sink)
        sink->actionDidProgress(progressID, arguments, part, total);
    return sink;
}

bool IProgressConsumer::sendActionDidFinish(QObject* consumer, const QString& action,
                                            const QVariantMap& arguments)
{
    IProgressConsumer* sink = consumerOf(consumer);
    if (sink)
        sink->actionDidFinish(action, arguments);
    return sink;
}

} // namespace tavrel

/*
 * Finds the status consumer behind a QObject by a cross-cast; null when it is none.
 */
#include "progress/IProgressStatusConsumer.h"

namespace tavrel {

IProgressStatusConsumer::~IProgressStatusConsumer() = default;

IProgressStatusConsumer* IProgressStatusConsumer::consumerOf(QObject* object)
{
    return dynamic_cast<IProgressStatusConsumer*>(object);
}

} // namespace tavrel

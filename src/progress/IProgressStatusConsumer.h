#pragma once

#include <QObject>

namespace tavrel {

// What hears a full synchronisation's progress: the session (its progress consumer), and behind it the
// first-synchronisation screen. `status` is one of the synchronisation's ProgressStatus values.
class IProgressStatusConsumer
{
public:
    virtual ~IProgressStatusConsumer();

    virtual void progressStatus(int status, float elProcessed, quint64 elTotal, float percentage) = 0;

    // The consumer behind an object; nullptr for none or for an object that is none.
    static IProgressStatusConsumer* consumerOf(QObject* object);
};

} // namespace tavrel

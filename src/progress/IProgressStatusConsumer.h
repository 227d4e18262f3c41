#pragma once

#include <QObject>
#include <limits>

namespace tavrel {

// What hears a full synchronisation's progress: the session (its progress consumer), and behind it the
// first-synchronisation screen. `status` is one of the synchronisation's ProgressStatus values.
// While a feed comes page by page without saying how many entries it holds, the total is
// kUnknownTotal (and the percentage 0): the count so far is all there is to tell.
class IProgressStatusConsumer
{
public:
    static constexpr quint64 kUnknownTotal = std::numeric_limits<quint64>::max();

    virtual ~IProgressStatusConsumer();

    virtual void progressStatus(int status, float elProcessed, quint64 elTotal, float percentage) = 0;

    // The consumer behind an object; nullptr for none or for an object that is none.
    static IProgressStatusConsumer* consumerOf(QObject* object);
};

} // namespace tavrel

#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

namespace tavrel {

// What an action's "progressConsumer" hears of it: a QObject that implements this interface. Each
// report is sent on the sender's thread; a consumer that is not one hears nothing.
class IProgressConsumer
{
public:
    virtual ~IProgressConsumer();

    virtual void actionWillStart(const QString& action, const QVariantMap& arguments) = 0;
    virtual void actionDidProgress(const QString& progressID, const QVariantMap& arguments, quint64 part,
                                   quint64 total) = 0;
    virtual void actionDidFinish(const QString& action, const QVariantMap& arguments) = 0;

    // The consumer behind an object; nullptr for none or for an object that is none.
    static IProgressConsumer* consumerOf(QObject* object);

    // Each answers whether the object is a consumer (nothing is sent otherwise).
    static bool sendActionWillStart(QObject* consumer, const QString& action, const QVariantMap& arguments);
    static bool sendActionDidProgress(QObject* consumer, const QString& progressID,
                                      const QVariantMap& arguments, quint64 part, quint64 total);
    static bool sendActionDidFinish(QObject* consumer, const QString& action, const QVariantMap& arguments);
};

} // namespace tavrel

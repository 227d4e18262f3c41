#pragma once

#include "platform/runtime/Error.h"

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

namespace tavrel {

// What is left of a request carried out in steps once a step failed. The request's error names in its
// user info the records whose change the service made ("done") and holds the request for what remains
// ("remainder": an action of the same manager and its parameters), which a try again sends in place of
// the whole request; a remainder without an action says that nothing is left to send. When the
// request's own words would not say truly what failed (a file that arrived but was not shared), the
// error says it in words of its own ("failed what"). Whoever asked hears the remainder's records in its
// own context: the pipeline fetches them there with the result.
class RequestRemainder
{
public:
    static inline const QString kRemainderKey = QStringLiteral("requestRemainder");
    static inline const QString kDoneKey = QStringLiteral("requestDone");
    static inline const QString kFailedWhatKey = QStringLiteral("requestFailedWhat");
    // Words after the cause that tell the fate of the request's other parts (what was not tried, what
    // arrived): they stand whatever the cause is said as.
    static inline const QString kOtherPartsKey = QStringLiteral("requestOtherParts");
    // A parameter of a remainder: the records whose change the service made already, for which only
    // what follows the change (reading them back) is left.
    static inline const QString kChangeMadeKey = QStringLiteral("changeMade");
    // A parameter of a remainder: the records the service refused as changed elsewhere (their entity
    // tag was stale), which are read from the service again before their change is sent.
    static inline const QString kReadFirstKey = QStringLiteral("readFirst");

    QString action;
    QVariantMap parameters;

    bool isEmpty() const { return action.isEmpty(); }

    // A parameter a request hands its steps for one run only: what gathers their answers to write them
    // into the store together (DeferredStoreWrites of actions).
    static inline const QString kDeferredWritesKey = QStringLiteral("deferredStoreWrites");

    // A request as the arguments of the operation that ran it name it, without what the pipeline gives
    // each run anew (its number, its context, its progress consumer, its steps' gatherer of answers).
    static RequestRemainder ofArguments(const QString& action, const QVariantMap& arguments);
    // The arguments without what the pipeline gives each run anew.
    static QVariantMap withoutRunKeys(QVariantMap arguments);

    static bool carriesRemainder(const Error& error);
    // The remainder an error holds (empty when none, or when nothing is left).
    static RequestRemainder remainderOf(const Error& error);
    static QVariantList doneOf(const Error& error);
    static QString failedWhatOf(const Error& error);
    // Whether the error says what failed in words of its own; empty words say that its description
    // says it all (nothing failed, something was left out), with nothing before it.
    static bool hasFailedWhat(const Error& error);

    static Error withRemainder(Error error, const RequestRemainder& remainder, const QVariantList& done = {});
    static Error withFailedWhat(Error error, const QString& words);
    static QString otherPartsOf(const Error& error);
    // The error whose cause is said in other words, followed by the words of its other parts.
    static Error withCauseSaid(const Error& error, const QString& cause);

    // Whether the records (record values) hold this one, by its object id: contexts differ.
    static bool containsRecord(const QVariantList& records, const QVariant& record);
    // The records of a parameters' "changeMade".
    static QVariantList changeMade(const QVariantMap& parameters);
    // The records of a parameters' "readFirst".
    static QVariantList readFirst(const QVariantMap& parameters);
};

} // namespace tavrel

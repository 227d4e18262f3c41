/*
 * Reads and writes a request's leftovers in an error's user info: the remainder, the done records,
 * the failed-what words and the other-parts words. It also reads the changeMade and readFirst
 * lists from a remainder's parameters. The remainder is stored as a map of "action" and
 * "parameters", so remainderOf() reads back exactly what withRemainder() wrote. Errors are taken
 * by value and returned with the change.
 */
#include "pipeline/RequestRemainder.h"

#include "pipeline/TQOperation.h"
#include "platform/store/ManagedObject.h"

namespace tavrel {

namespace {

const QString kActionKey = QStringLiteral("action");
const QString kParametersKey = QStringLiteral("parameters");

} // namespace

// The per-run keys are dropped so that a remainder sent again gets fresh ones from the pipeline
// instead of reusing the old run's context, progress consumer or gatherer.
QVariantMap RequestRemainder::withoutRunKeys(QVariantMap arguments)
{
    arguments.remove(TQOperation::kActionIDKey);
    arguments.remove(TQOperation::kManagedObjectContextKey);
    arguments.remove(TQOperation::kProgressConsumerKey);
    arguments.remove(kDeferredWritesKey);
    return arguments;
}

RequestRemainder RequestRemainder::ofArguments(const QString& action, const QVariantMap& arguments)
{
    return {action, withoutRunKeys(arguments)};
}

bool RequestRemainder::carriesRemainder(const Error& error)
{
    return error.userInfo().contains(kRemainderKey);
}

// A missing key gives an empty map, hence an empty action, which isEmpty() reads as nothing left.
RequestRemainder RequestRemainder::remainderOf(const Error& error)
{
    const QVariantMap value = error.userInfo().value(kRemainderKey).toMap();
    return {value.value(kActionKey).toString(), value.value(kParametersKey).toMap()};
}

QVariantList RequestRemainder::doneOf(const Error& error)
{
    return error.userInfo().value(kDoneKey).toList();
}

QString RequestRemainder::failedWhatOf(const Error& error)
{
    return error.userInfo().value(kFailedWhatKey).toString();
}

bool RequestRemainder::hasFailedWhat(const Error& error)
{
    return error.userInfo().contains(kFailedWhatKey);
}

Error RequestRemainder::withRemainder(Error error, const RequestRemainder& remainder,
                                      const QVariantList& done)
{
    error.setUserInfoValue(
        kRemainderKey, QVariantMap{{kActionKey, remainder.action}, {kParametersKey, remainder.parameters}});
    // The done list is always written, even when empty, replacing any earlier one.
    error.setUserInfoValue(kDoneKey, done);
    return error;
}

Error RequestRemainder::withFailedWhat(Error error, const QString& words)
{
    // Empty words leave the key unset, so hasFailedWhat() stays false.
    if (!words.isEmpty())
        error.setUserInfoValue(kFailedWhatKey, words);
    return error;
}

QString RequestRemainder::otherPartsOf(const Error& error)
{
    return error.userInfo().value(kOtherPartsKey).toString();
}

Error RequestRemainder::withCauseSaid(const Error& error, const QString& cause)
{
    const QString others = otherPartsOf(error);
    // For example, cause "Upload failed." with other parts "2 files not tried." gives "Upload
    // failed. 2 files not tried."
    return Error::errorWithError(error, others.isEmpty() ? cause : cause + QLatin1Char(' ') + others);
}

bool RequestRemainder::containsRecord(const QVariantList& records, const QVariant& record)
{
    // A value that is not a record, or a null record, is never contained.
    const ManagedObjectPtr wanted = record.value<ManagedObjectPtr>();
    if (!wanted)
        return false;
    for (const QVariant& each : records)
        if (const ManagedObjectPtr one = each.value<ManagedObjectPtr>();
            one && (one == wanted || one->objectID() == wanted->objectID()))
            return true;
    return false;
}

QVariantList RequestRemainder::changeMade(const QVariantMap& parameters)
{
    // A missing key yields an empty list.
    return parameters.value(kChangeMadeKey).toList();
}

QVariantList RequestRemainder::readFirst(const QVariantMap& parameters)
{
    return parameters.value(kReadFirstKey).toList();
}

} // namespace tavrel

/*
 * The base of service handlers. It turns service answers into result maps and passes them to an
 * invocation at argument 4, mapping service errors into GDManagerManager's error domain.
 * Subclasses must override executeActionAndCall and defaultCallbackForParams, which throw here,
 * and batchEntriesOfFeed, which answers nothing here. The ticket callbacks map the error and feed
 * first, then finishTicket gathers the ticket's properties, the ticket, the error and the feed.
 * Batch mapping first applies the single-error mapping, then splits the entries into successes and
 * failures keyed by batch identifier.
 */
#include "pipeline/GDManagerHandler.h"

#include "model/TQLocalizedStrings.h"
#include "pipeline/GDManagerManager.h"
#include "pipeline/IServiceTicket.h"
#include "pipeline/ServiceRefusal.h"
#include "platform/gdata/GDataConstants.h"
#include "platform/gdata/GDataResumableUpload.h"
#include "platform/runtime/Exception.h"

namespace tavrel {

namespace {

// A null error is stored as an invalid QVariant, so on success the result holds nothing under
// kErrorKey.
QVariant errorValue(const Error& error)
{
    return error.isNull() ? QVariant() : QVariant::fromValue(error);
}

} // namespace

GDManagerHandler::GDManagerHandler() = default;
GDManagerHandler::~GDManagerHandler() = default;

GDManagerManager* GDManagerHandler::gdataManager() const
{
    // qobject_cast answers null when the stored object is null or is not a GDManagerManager.
    return qobject_cast<GDManagerManager*>(m_gdataManager.data());
}

void GDManagerHandler::setGdataManager(GDManagerManager* manager)
{
    m_gdataManager = manager;
}

void GDManagerHandler::callHighLevelInvocation(const InvocationPtr& invocation, const QVariantMap& parameter,
                                               const QVariant& feed, const Error& error) const
{
    // Without an invocation the result is dropped.
    if (!invocation)
        return;
    QVariantMap result = parameter;
    result.insert(kFeedKey, feed);
    result.insert(kErrorKey, errorValue(error));
    invocation->setArgument(4, result);
    invocation->invoke();
}

void GDManagerHandler::executeActionAndCall(const InvocationPtr& invocation, const QVariantMap& parameters)
{
    Q_UNUSED(invocation);
    Q_UNUSED(parameters);
    // Reaching the base version throws, so every handler must override it.
    throw Exception(kNotImplementedException,
                    QStringLiteral("You must implement this method in your handler"));
}

QVariantMap GDManagerHandler::defaultCallbackForParams(const QVariantMap& result)
{
    Q_UNUSED(result);
    throw Exception(kNotImplementedException,
                    QStringLiteral("You must implement this method in your handler"));
}

// The first invocation gets `parameter` at argument 2, and its returned map goes to the second at
// argument 4. With no first invocation, the second gets an empty map.
void GDManagerHandler::_encapsulateInvocation(const InvocationPtr& first, const InvocationPtr& second,
                                              const QVariant& parameter)
{
    QVariantMap answer;
    if (first) {
        first->setArgument(2, parameter);
        first->invoke();
        answer = first->returnValue().toMap();
    }
    // The ticket and fetcher entries are removed so that they are never passed on to the second
    // invocation.
    answer.remove(kTicketKey);
    answer.remove(kFetcherKey);
    if (second) {
        second->setArgument(4, answer);
        second->invoke();
    }
}

void GDManagerHandler::_defaultCallbackForFeed(IServiceTicket& ticket, const QVariant& feed,
                                               const Error& error)
{
    Error mappedError = error;
    QVariant mappedFeed = feed;
    defaultHandlingError(&mappedError, &mappedFeed);
    finishTicket(ticket, mappedFeed, mappedError);
}

void GDManagerHandler::_defaultCallbackForBatchFeed(IServiceTicket& ticket, const QVariant& feed,
                                                    const Error& error)
{
    Error mappedError = error;
    QVariant mappedFeed = feed;
    batchDefaultHandlingError(&mappedError, &mappedFeed);
    finishTicket(ticket, mappedFeed, mappedError);
}

void GDManagerHandler::finishTicket(IServiceTicket& ticket, const QVariant& feed, const Error& error)
{
    // The invocation is taken off the ticket before the properties are copied, so the result map
    // no longer holds it.
    const InvocationPtr invocation = ticket.propertyForKey(kInvocationKey).value<InvocationPtr>();
    ticket.setProperty(kInvocationKey, QVariant());
    QVariantMap result = ticket.properties();
    result.insert(kTicketKey, ticket.ticketValue());
    result.insert(kErrorKey, errorValue(error));
    result.insert(kFeedKey, feed);
    if (invocation) {
        invocation->setArgument(4, result);
        invocation->invoke();
    }
}

// Returns true and changes nothing for a missing or null error, or for one from another domain.
// Otherwise it rewrites the error into the manager's domain (401 becomes not-authorized, anything
// else a service error), clears the feed and returns false.
bool GDManagerHandler::defaultHandlingError(Error* error, QVariant* feed) const
{
    if (!error || error->isNull() || error->domain() != kServiceErrorDomain)
        return true;
    const Error serviceError = *error;
    *error = Error::errorWithError(*error, GDManagerManager::kErrorDomain,
                                   error->code() == 401 ? GDManagerManager::kNotAuthorizedErrorCode
                                                        : GDManagerManager::kServiceErrorCode);
    // A refusal stays one on its way to the user, who is told they may not change the item; an upload
    // that stopped keeps its reason, which the user is told in their words, and the session a later try
    // asks first.
    if (serviceError.code() == 403 ||
        serviceError.userInfo().contains(GDataResumableUpload::kStopReasonKey) ||
        serviceError.userInfo().contains(GDataResumableUpload::kSessionKey))
        error->setUserInfoValue(Error::kUnderlyingErrorKey, QVariant::fromValue(serviceError));
    // A 404 marks the item gone and a 412 marks it stale, so callers can tell these apart from
    // other failures.
    if (serviceError.code() == 404)
        error->setUserInfoValue(ServiceRefusal::kGoneKey, true);
    else if (serviceError.code() == 412)
        error->setUserInfoValue(ServiceRefusal::kStaleKey, true);
    if (feed)
        *feed = QVariant();
    return false;
}

bool GDManagerHandler::batchDefaultHandlingError(Error* error, QVariant* feed) const
{
    // A mapped service error ends batch handling at once, with the feed already cleared.
    if (!defaultHandlingError(error, feed))
        return false;
    QVariantList successes;
    QVariantMap failures;
    QStringList stale;
    QStringList gone;
    // Stays true only while every non-2xx status seen is 403. Statuses 201, 403, 403 give two
    // failures and a refusal; 201, 403, 500 give no refusal.
    bool allRefused = true;
    const QList<BatchEntry> entries = feed ? batchEntriesOfFeed(*feed) : QList<BatchEntry>();
    const auto batchError = [&] {
        Error made(GDManagerManager::kErrorDomain, GDManagerManager::kBatchErrorCode, failures);
        if (allRefused && !failures.isEmpty())
            made.setUserInfoValue(ServiceRefusal::kRefusedKey, true);
        if (!stale.isEmpty())
            made.setUserInfoValue(ServiceRefusal::kStaleKey, stale);
        if (!gone.isEmpty())
            made.setUserInfoValue(ServiceRefusal::kGoneKey, gone);
        return made;
    };
    for (const BatchEntry& entry : entries) {
        if (entry.statusCode < 200 || entry.statusCode >= 300)
            allRefused = allRefused && entry.statusCode == 403;
        // Every 2xx is a success: inserts answer 201.
        if (entry.statusCode >= 200 && entry.statusCode < 300)
            successes.append(entry.entry);
        else if (entry.statusCode == 503)
            failures.insert(entry.batchIdentifier,
                            TQLocalizedStrings::localizedStringForKey(QStringLiteral("tooManyBatchRequest")));
        else
            failures.insert(entry.batchIdentifier, entry.reason);
        if (entry.statusCode == 412)
            stale.append(entry.batchIdentifier);
        else if (entry.statusCode == 404)
            gone.append(entry.batchIdentifier);
        // An interrupted entry is already counted above; the loop stops there and the feed keeps
        // the successes collected so far.
        if (entry.interrupted) {
            // What came after it was never tried: trying again may do it.
            allRefused = false;
            if (feed)
                *feed = successes;
            if (error)
                *error = batchError();
            return false;
        }
    }
    if (feed)
        *feed = successes;
    // With no failures, or no error to write into, it answers true and the feed holds only the
    // successes.
    if (failures.isEmpty() || !error)
        return true;
    *error = batchError();
    return false;
}

// The base finds no entries, so unless this is overridden a batch yields an empty success list and
// no error.
QList<GDManagerHandler::BatchEntry> GDManagerHandler::batchEntriesOfFeed(const QVariant& feed) const
{
    Q_UNUSED(feed);
    return {};
}

// The error a caller gets when no ticket was obtained, in the manager's domain, with a localized
// description.
Error GDManagerHandler::noTicketError()
{
    return Error(GDManagerManager::kErrorDomain, GDManagerManager::kServiceErrorCode,
                 {{Error::kLocalizedDescriptionKey,
                   TQLocalizedStrings::localizedStringForKey(QStringLiteral("NoTicketError"))}});
}

} // namespace tavrel

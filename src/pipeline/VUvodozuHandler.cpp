/*
 * Maps the store-side results of an action and passes them along the chain of invocations. The
 * helpers in the anonymous namespace each read the service error kept under the underlying-error
 * key of the incoming error, so they find something only when the error wraps one.
 * defaultHandlingError is static and keeps no state; mappedResult is the virtual step through
 * which _encapsulateInvocation reaches it, so a family can add to the mapping. The accessors walk
 * from session to store, master context and updater, each step giving nullptr when the one before
 * is missing. The abstract members' base bodies only log and throw through
 * raiseUnrecognizedSelector.
 */
#include "pipeline/VUvodozuHandler.h"

#include "model/TQLocalizedStrings.h"
#include "model/TQMOCManager.h"
#include "model/TQMOCMaster.h"
#include "model/TQMOCMasterUpdater.h"
#include "pipeline/GDManagerManager.h"
#include "pipeline/ServiceRefusal.h"
#include "pipeline/TQHandlerOperation.h"
#include "pipeline/TQSessionProtocol.h"
#include "pipeline/VUvodozuManager.h"
#include "platform/gdata/GDataConstants.h"
#include "platform/gdata/GDataResumableUpload.h"
#include "platform/runtime/Exception.h"
#include "platform/system/TQLog.h"

namespace tavrel {

namespace {

// Whether a 601 stands for the service's refusal (403): its 703 then says the user may not change the
// item, rather than that something unexpected happened.
bool isRefusal(const Error& error)
{
    // The service's own error sits under the underlying-error key; an error without one is
    // compared as a default-constructed Error.
    const Error service = error.userInfo().value(Error::kUnderlyingErrorKey).value<Error>();
    return service.domain() == kGDataServiceErrorDomain && service.code() == 403;
}

// What the user is told of an upload that stopped for its own reason, or nothing for any other error.
QString uploadStopText(const Error& error)
{
    // Only an upload error of the service's domain has a stop reason; any other error, even a
    // service error with another code, gives the empty string, which defaultHandlingError takes as
    // the cue to pick its own text.
    const Error service = error.userInfo().value(Error::kUnderlyingErrorKey).value<Error>();
    if (service.domain() != kGDataServiceErrorDomain || service.code() != kGDataServiceErrorUpload)
        return {};
    // The reason selects the message, and the argument fills the %1 of the messages that take one
    // (no progress, failed tries, elsewhere); the other messages ignore it.
    const QString reason = service.userInfo().value(GDataResumableUpload::kStopReasonKey).toString();
    const QString argument = service.userInfo().value(GDataResumableUpload::kStopArgumentKey).toString();
    if (reason == GDataResumableUpload::kStopNoProgress)
        return TQLocalizedStrings::localizedStringForKey(QStringLiteral("UploadNoProgressError"))
            .arg(argument);
    if (reason == GDataResumableUpload::kStopFailedTries)
        return TQLocalizedStrings::localizedStringForKey(QStringLiteral("UploadFailedTriesError"))
            .arg(argument);
    if (reason == GDataResumableUpload::kStopBadRange)
        return TQLocalizedStrings::localizedStringForKey(QStringLiteral("UploadBadRangeError"));
    if (reason == GDataResumableUpload::kStopElsewhere)
        return TQLocalizedStrings::localizedStringForKey(QStringLiteral("UploadElsewhereError"))
            .arg(argument);
    if (reason == GDataResumableUpload::kStopNoSession)
        return TQLocalizedStrings::localizedStringForKey(QStringLiteral("UploadNoSessionError"));
    if (reason == GDataResumableUpload::kStopEarlyEntry)
        return TQLocalizedStrings::localizedStringForKey(QStringLiteral("UploadEarlyEntryError"));
    if (reason == GDataResumableUpload::kStopForgotten)
        return TQLocalizedStrings::localizedStringForKey(QStringLiteral("UploadForgottenError"));
    if (reason == GDataResumableUpload::kStopUnconfirmed)
        return TQLocalizedStrings::localizedStringForKey(QStringLiteral("UploadUnconfirmedError"));
    if (reason == GDataResumableUpload::kStopSessionLost)
        return TQLocalizedStrings::localizedStringForKey(QStringLiteral("UploadSessionLostError"));
    if (reason == GDataResumableUpload::kStopAnswered) {
        // What the service said, as it said it: its status and its own words.
        const QString status = service.userInfo().value(GDataResumableUpload::kStopStatusKey).toString();
        const QString message = service.userInfo().value(GDataResumableUpload::kStopMessageKey).toString();
        // Without a message of its own, the bare status stands as the answer; otherwise status and
        // message fill the two placeholders of the service-answer text.
        const QString answer =
            message.isEmpty()
                ? status
                : TQLocalizedStrings::localizedStringForKey(QStringLiteral("UploadServiceAnswer"))
                      .arg(status, message);
        // Here the argument is read as a count of attempts: "3" picks the tries text with the
        // answer and "3"; "1", or a value toInt reads as 0, picks the single-answer text.
        const int times = service.userInfo().value(GDataResumableUpload::kStopArgumentKey).toInt();
        return times > 1
                   ? TQLocalizedStrings::localizedStringForKey(QStringLiteral("UploadAnsweredTriesError"))
                         .arg(answer, QString::number(times))
                   : TQLocalizedStrings::localizedStringForKey(QStringLiteral("UploadAnsweredError"))
                         .arg(answer);
    }
    // An upload stop whose reason is none of those above also gives no text.
    return {};
}

// Whether the upload may have ended at the service all the same.
bool uploadMayHaveBeenDone(const Error& error)
{
    // Only the forgotten and unconfirmed stops of a service upload error count; every other
    // reason, and every other error, gives false.
    const Error service = error.userInfo().value(Error::kUnderlyingErrorKey).value<Error>();
    const QString reason = service.userInfo().value(GDataResumableUpload::kStopReasonKey).toString();
    return service.domain() == kGDataServiceErrorDomain && service.code() == kGDataServiceErrorUpload &&
           (reason == GDataResumableUpload::kStopForgotten ||
            reason == GDataResumableUpload::kStopUnconfirmed);
}

// The upload session the service may still hold, kept on the error that replaces the service's.
void keepUploadSession(const Error& from, Error* to)
{
    const Error service = from.userInfo().value(Error::kUnderlyingErrorKey).value<Error>();
    const QVariant session = service.userInfo().value(GDataResumableUpload::kSessionKey);
    // Without a session on the service error nothing is copied, not even the all-sent value.
    if (!session.isValid())
        return;
    to->setUserInfoValue(GDataResumableUpload::kSessionKey, session);
    // The all-sent value is copied along with the session, and is copied as an invalid QVariant
    // when the service error lacks it.
    to->setUserInfoValue(GDataResumableUpload::kAllSentKey,
                         service.userInfo().value(GDataResumableUpload::kAllSentKey));
}

QVariant errorValue(const Error& error)
{
    // A null error becomes an invalid QVariant, so consumers see an absent error instead of a null
    // Error object.
    return error.isNull() ? QVariant() : QVariant::fromValue(error);
}

Error errorOf(const QVariant& value)
{
    // Only a value that holds exactly an Error converts; anything else, including an invalid
    // QVariant, gives a default-constructed Error.
    return value.metaType() == QMetaType::fromType<Error>() ? value.value<Error>() : Error();
}

} // namespace

VUvodozuHandler::VUvodozuHandler() = default;
VUvodozuHandler::~VUvodozuHandler() = default;

VUvodozuManager* VUvodozuHandler::manager() const
{
    // m_manager is a QPointer<QObject>, so this gives nullptr once the manager is destroyed, and
    // also when the object is not a VUvodozuManager.
    return qobject_cast<VUvodozuManager*>(m_manager.data());
}

void VUvodozuHandler::setManager(VUvodozuManager* manager)
{
    m_manager = manager;
}

TQMOCManager* VUvodozuHandler::mocManager() const
{
    // Without a session there is no store, and so masterMOC and masterMOCUpdater give nullptr too;
    // callers must check each result.
    return m_session ? m_session->mocManager() : nullptr;
}

TQMOCMaster* VUvodozuHandler::masterMOC() const
{
    TQMOCManager* manager = mocManager();
    return manager ? manager->masterMOC() : nullptr;
}

TQMOCMasterUpdater* VUvodozuHandler::masterMOCUpdater() const
{
    TQMOCMaster* master = masterMOC();
    return master ? master->updater() : nullptr;
}

GDManagerManager* VUvodozuHandler::gdataManager() const
{
    TQLog("E: Must override gdataManager method for a VUvodozuHandler");
    // raiseUnrecognizedSelector always throws, so no value is ever returned from here.
    raiseUnrecognizedSelector(this, "gdataManager");
}

void VUvodozuHandler::callExternalInvocation(const InvocationPtr& invocation, const QVariant& feed,
                                             const Error& error) const
{
    if (!invocation)
        return;
    // Feed and error are packed into one dictionary at argument 4; a null error is stored as an
    // invalid QVariant through errorValue.
    QVariantMap result;
    result.insert(kFeedKey, feed);
    result.insert(kErrorKey, errorValue(error));
    invocation->setArgument(4, result);
    invocation->invoke();
}

QVariantMap VUvodozuHandler::mappedResult(const QVariantMap& result)
{
    return defaultHandlingError(result);
}

void VUvodozuHandler::_encapsulateInvocation(const InvocationPtr& first, const InvocationPtr& second,
                                             const QVariant& parameter)
{
    // The parameter is the raw result dictionary; it is mapped before `first` sees it, so the
    // handler's callback gets only the store-side codes.
    const QVariantMap mapped = mappedResult(parameter.toMap());
    QVariantMap answer;
    // Without `first` the answer stays empty, so `second` still runs, with an invalid feed and no
    // error.
    if (first) {
        first->setArgument(2, mapped);
        first->invoke();
        answer = first->returnValue().toMap();
    }
    if (!second)
        return;
    second->setArgument(2, answer.value(kFeedKey));
    // errorOf and then errorValue normalise the answer's error: a value that is not an Error, and
    // a null Error, both reach `second` as an invalid QVariant.
    second->setArgument(3, errorValue(errorOf(answer.value(kErrorKey))));
    second->invoke();
}

void VUvodozuHandler::executeActionAndCall(const InvocationPtr& invocation, const QVariantMap& parameters)
{
    Q_UNUSED(invocation);
    Q_UNUSED(parameters);
    TQLog("E: Must override executeActionAndCall:invoke:parameters method for a VUvodozuHandler");
    raiseUnrecognizedSelector(this, "executeActionAndCall:parameters:");
}

QVariantMap VUvodozuHandler::defaultCallbackForParams(const QVariantMap& result)
{
    Q_UNUSED(result);
    TQLog("E: Must override defaultCallbackForParams method for a VUvodozuHandler");
    raiseUnrecognizedSelector(this, "defaultCallbackForParams:");
}

QVariantMap VUvodozuHandler::defaultHandlingError(const QVariantMap& result)
{
    QVariantMap mapped = result;
    const QVariant value = result.value(kErrorKey);
    Error error = errorOf(value);
    // Only errors of GDManagerManager's domain are rewritten; any other value under the error key,
    // even one that is not an Error, is put back as it was.
    if (error.domain() == GDManagerManager::kErrorDomain) {
        switch (error.code()) {
        case GDManagerManager::kServiceErrorCode: {
            // What the service said of the item is the cause: it refused the change, no longer has the
            // item, or found it changed again since it was read.
            QString text = uploadStopText(error);
            // The upload's own reason wins when there is one; otherwise the checks run in the
            // order refusal, gone, stale, so an error that is both refused and gone reads as a
            // refusal.
            if (text.isEmpty())
                text = TQLocalizedStrings::localizedStringForKey(
                    isRefusal(error)                 ? QStringLiteral("ChangeDeniedError")
                    : ServiceRefusal::isGone(error)  ? QStringLiteral("DocumentGoneError")
                    : ServiceRefusal::isStale(error) ? QStringLiteral("ChangedElsewhereError")
                                                     : QStringLiteral("UnexpectedError"));
            const bool mayHaveBeenDone = uploadMayHaveBeenDone(error);
            // The incoming error is kept aside because `error` is reassigned just below and the
            // later checks must still read the original.
            const Error serviceError = error;
            const bool refused = isRefusal(error);
            // Two steps: first into this pipeline's domain with the unexpected code, then given
            // the chosen text.
            error = Error::errorWithError(Error::errorWithError(error, VUvodozuManager::kErrorDomain,
                                                                VUvodozuManager::kUnexpectedErrorCode),
                                          text);
            if (mayHaveBeenDone)
                error.setUserInfoValue(VUvodozuHandler::kMayHaveBeenDoneKey, true);
            // Any upload session from the original is kept on the new error, together with its
            // all-sent value.
            keepUploadSession(serviceError, &error);
            if (refused)
                error.setUserInfoValue(ServiceRefusal::kRefusedKey, true);
            if (ServiceRefusal::isGone(serviceError))
                error.setUserInfoValue(ServiceRefusal::kGoneKey, true);
            if (ServiceRefusal::isStale(serviceError))
                error.setUserInfoValue(ServiceRefusal::kStaleKey, true);
            // A service failure drops its feed, unlike a batch failure, whose feed stays in the
            // dictionary.
            mapped.insert(kFeedKey, QVariant());
            break;
        }
        case GDManagerManager::kBatchErrorCode: {
            // A batch the service refused entry by entry is a refusal like any other.
            const bool refused = error.userInfo().value(ServiceRefusal::kRefusedKey).toBool();
            const QVariant stale = error.userInfo().value(ServiceRefusal::kStaleKey);
            const QVariant gone = error.userInfo().value(ServiceRefusal::kGoneKey);
            error = Error::errorWithError(
                Error::errorWithError(error, VUvodozuManager::kErrorDomain,
                                      VUvodozuManager::kSomeFetchErrorCode),
                TQLocalizedStrings::localizedStringForKey(refused ? QStringLiteral("ChangeDeniedError")
                                                                  : QStringLiteral("SomeFetchError")));
            if (refused)
                error.setUserInfoValue(ServiceRefusal::kRefusedKey, true);
            if (stale.isValid())
                error.setUserInfoValue(ServiceRefusal::kStaleKey, stale);
            if (gone.isValid())
                error.setUserInfoValue(ServiceRefusal::kGoneKey, gone);
            break;
        }
        case GDManagerManager::kNotAuthorizedErrorCode:
            // No text is chosen here: only the domain and code change, and the feed is cleared.
            error = Error::errorWithError(error, VUvodozuManager::kErrorDomain,
                                          VUvodozuManager::kNotAuthorizedErrorCode);
            mapped.insert(kFeedKey, QVariant());
            break;
        // Other codes of this domain are left as they are, but the error is still stored back
        // below as an Error value.
        default:
            break;
        }
        mapped.insert(kErrorKey, QVariant::fromValue(error));
    } else {
        // Put back exactly as it was given.
        mapped.insert(kErrorKey, value);
    }
    return mapped;
}

QString VUvodozuHandler::handlerOperationClass() const
{
    // Handlers that do not override this run under TQHandlerOperation.
    return TQHandlerOperation::kClassName;
}

void VUvodozuHandler::forwardActionToService(const QString& action, const InvocationPtr& invocation,
                                             const QVariantMap& parameters,
                                             const QString& noServiceReason) const
{
    GDManagerManager* service = gdataManager();
    // In this case the answer goes out at once through callExternalInvocation, with a null feed,
    // and the action never reaches a service.
    if (!service) {
        callExternalInvocation(invocation, QVariant(),
                               VUvodozuManager::unexpectedErrorWithReason(noServiceReason));
        return;
    }
    service->executeAction(action, invocation, parameters);
}

Error VUvodozuHandler::missingParameterError()
{
    // The error has no user info: only its domain and code identify it.
    return Error(VUvodozuManager::kErrorDomain, VUvodozuManager::kMissingParameterErrorCode);
}

void VUvodozuHandler::raiseUnrecognizedSelector(const QObject* receiver, const char* selector)
{
    // A null receiver leaves the class name empty; otherwise only the part after the last "::" is
    // kept, so "tavrel::Foo" shows as "Foo" in the message.
    const QString className = receiver ? QString::fromLatin1(receiver->metaObject()->className()) : QString();
    throw Exception(Exception::kInvalidArgumentException,
                    QStringLiteral("-[%1 %2]: unrecognized selector sent to instance")
                        .arg(className.section(QStringLiteral("::"), -1), QString::fromLatin1(selector)));
}

} // namespace tavrel

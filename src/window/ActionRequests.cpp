#include "window/ActionRequests.h"

#include "actions/ContactActions.h"
#include "actions/DocumentActions.h"
#include "actions/TQdmhCreateFolderAndGetContentOperation.h"
#include "actions/TQdmhSetPermissionsOperation.h"
#include "actions/TransferKeys.h"
#include "actions/cmhUpdateMails.h"
#include "actions/dmhRenameDocument.h"
#include "model/FileEntryAbstract.h"
#include "model/Mail.h"
#include "model/TQACLEntry.h"
#include "pipeline/RequestRemainder.h"
#include "pipeline/ServiceRefusal.h"
#include "pipeline/TQOperation.h"
#include "pipeline/VUvodozuHandler.h"
#include "pipeline/VUvodozuManager.h"
#include "platform/store/ManagedObject.h"
#include "platform/system/TQLog.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/StringTable.h"
#include "session/TQSessionManager.h"
#include "window/ActionError.h"
#include "window/RecordsDeletedHere.h"

#include <QFileInfo>
#include <QUrl>
#include <atomic>

namespace tavrel {

namespace {

ActionRequests::Recorder* g_recorder = nullptr;

// The latest failed requests, for their retry; main thread only.
QList<ActionRequests::Request>& failures()
{
    static QList<ActionRequests::Request> kept;
    return kept;
}

// The items a request's parameters name, in the words of the list.
QStringList itemNames(const QVariantMap& parameters)
{
    QStringList names;
    const auto addRecord = [&names](const QVariant& value) {
        const ManagedObjectPtr record = value.value<ManagedObjectPtr>();
        // A record a poll took out of the store may have lost its values: it names nothing.
        QString name;
        if (const auto entry = std::dynamic_pointer_cast<FileEntryAbstract>(record))
            name = entry->title();
        else if (const auto person = std::dynamic_pointer_cast<Mail>(record))
            name = person->displayName();
        if (!name.isEmpty())
            names << name;
    };
    for (const QString& key :
         {TransferKeys::kDocumentEntity, TransferKeys::kDocumentEntities, cmhUpdateMails::kMailEntitiesKey}) {
        const QVariant value = parameters.value(key);
        if (value.metaType() == QMetaType::fromType<ManagedObjectPtr>())
            addRecord(value);
        else if (value.canConvert<QVariantList>())
            for (const QVariant& one : value.toList())
                addRecord(one);
    }
    if (names.isEmpty()) {
        const QVariant files = parameters.value(TransferKeys::kFileURLs);
        QList<QUrl> urls = files.value<QList<QUrl>>();
        if (files.metaType() == QMetaType::fromType<QVariantList>())
            for (const QVariant& url : files.toList())
                urls.append(url.toUrl());
        for (const QUrl& url : std::as_const(urls))
            names << QFileInfo(url.toLocalFile()).fileName();
    }
    return names;
}

// Whether all that remains of a request is reading back records whose change the service made.
bool onlyReadBackRemains(const RequestRemainder& rest)
{
    const QVariantList made = RequestRemainder::changeMade(rest.parameters);
    if (made.isEmpty())
        return false;
    QVariantList named = rest.parameters.value(TransferKeys::kDocumentEntities).toList();
    if (const QVariant one = rest.parameters.value(TransferKeys::kDocumentEntity); one.isValid())
        named.append(one);
    return std::all_of(named.cbegin(), named.cend(), [&](const QVariant& record) {
        return RequestRemainder::containsRecord(made, record);
    });
}

QString subjectOf(const QStringList& names)
{
    if (names.size() == 1)
        return StringTable::format(QStringLiteral("FailedItem"), names.constFirst());
    return names.isEmpty() ? QString() : StringTable::format(QStringLiteral("SharingNItems"), names.size());
}

bool givesOwnership(const QVariantMap& parameters)
{
    const QVariantList entries = parameters.value(TransferKeys::kACLEntries).toList();
    return std::any_of(entries.cbegin(), entries.cend(), [](const QVariant& entry) {
        return entry.value<TQACLEntry>().role() == TQACLEntry::Owner;
    });
}

// The text of each action's failure, by the action's family.
QString failureKey(const QString& action, const QVariantMap& parameters)
{
    if (action == DocumentActions::kStarredDocuments)
        return parameters.value(TransferKeys::kIsStarred).toBool() ? QStringLiteral("FailedStarDocuments")
                                                                   : QStringLiteral("FailedUnstarDocuments");
    // Giving a document away is no share, nor is a new role for someone who has access.
    if (action == DocumentActions::kSetPermissions && givesOwnership(parameters))
        return QStringLiteral("FailedChangeOwner");
    if (action == DocumentActions::kSetPermissions &&
        parameters.contains(TQdmhSetPermissionsOperation::kModifiedKey))
        return QStringLiteral("FailedChangeRole");
    static const QHash<QString, QString> keys{
        {DocumentActions::kTrashDocuments, QStringLiteral("FailedTrashDocuments")},
        {DocumentActions::kUntrashDocuments, QStringLiteral("FailedUntrashDocuments")},
        {DocumentActions::kUntrashAndStarDocuments, QStringLiteral("FailedUntrashDocuments")},
        {DocumentActions::kDeleteDocuments, QStringLiteral("FailedDeleteDocuments")},
        {DocumentActions::kSetPermissions, QStringLiteral("FailedSetPermissions")},
        {DocumentActions::kUntrashAndShareDocuments, QStringLiteral("FailedSetPermissions")},
        {DocumentActions::kRemovePermission, QStringLiteral("FailedRemovePermissions")},
        {DocumentActions::kRemovePermissions, QStringLiteral("FailedRemovePermissions")},
        {DocumentActions::kSetGeneralACLPermission, QStringLiteral("FailedSetGeneralACLPermissions")},
        {DocumentActions::kSetGeneralACLPermissions, QStringLiteral("FailedSetGeneralACLPermissions")},
        {DocumentActions::kWritersCanInvite, QStringLiteral("FailedWritersCanInvite")},
        {DocumentActions::kAssignCollections, QStringLiteral("FailedAssignCollections")},
        {DocumentActions::kUnassignCollections, QStringLiteral("FailedUnassignCollections")},
        {DocumentActions::kUploadFiles, QStringLiteral("FailedUploadFiles")},
        {DocumentActions::kGetFile, QStringLiteral("FailedGetFiles")},
        {DocumentActions::kGetFiles, QStringLiteral("FailedGetFiles")},
        {DocumentActions::kOpenDocument, QStringLiteral("FailedOpenDocument")},
        {DocumentActions::kMarkAsViewed, QStringLiteral("FailedMarkAsViewed")},
        {DocumentActions::kCreateEmptyDocument, QStringLiteral("FailedCreateEmptyDocument")},
        {ContactActions::kCreateMail, QStringLiteral("FailedCreateMail")},
        {ContactActions::kCreateGroup, QStringLiteral("FailedCreateGroup")},
        {ContactActions::kUpdateMails, QStringLiteral("FailedUpdateMails")},
    };
    return keys.value(action);
}

// Who may make a change the service refused as not permitted, by the action's family and what it
// changes: the banner says it in place of trying again, which would be refused the same way.
QString refusalKey(const QString& action, const QVariantMap& parameters)
{
    if (givesOwnership(parameters))
        return QStringLiteral("RefusedOwnersChange");
    if (action == DocumentActions::kWritersCanInvite || action == DocumentActions::kDeleteDocuments)
        return QStringLiteral("RefusedOwnersChange");
    static const QSet<QString> sharing{
        DocumentActions::kSetPermissions,          DocumentActions::kUntrashAndShareDocuments,
        DocumentActions::kRemovePermission,        DocumentActions::kRemovePermissions,
        DocumentActions::kSetGeneralACLPermission, DocumentActions::kSetGeneralACLPermissions};
    // Whatever hands out access (an upload shared as it arrives) is a change of who has access.
    const bool sharesAccess = parameters.contains(TransferKeys::kACLEntries) ||
                              parameters.contains(TransferKeys::kGeneralACLPermission);
    return sharing.contains(action) || sharesAccess ? QStringLiteral("RefusedSharingChange")
                                                    : QStringLiteral("RefusedEditorsChange");
}

bool isRefused(const Error& error)
{
    return error.userInfo().value(ServiceRefusal::kRefusedKey).toBool();
}

// A refused request's error says who may make the change: the change that remains, when the request
// went part way.
Error sayWhoMay(const ActionRequests::Request& request, const Error& error)
{
    if (!isRefused(error))
        return error;
    // A revision says and offers again what did not arrive by its own words.
    if (request.action == DocumentActions::kUploadRevision) {
        Error upload = error;
        upload.setUserInfoValue(ServiceRefusal::kRefusedKey, false);
        return upload;
    }
    const RequestRemainder remainder = RequestRemainder::remainderOf(error);
    return RequestRemainder::withCauseSaid(
        error, StringTable::text(remainder.isEmpty() ? refusalKey(request.action, request.parameters)
                                                     : refusalKey(remainder.action, remainder.parameters)));
}

// A request that will not run again leaves nothing it began on disk for its later run (a tree being
// staged for the downloads folder).
void release(const QVariantMap& parameters)
{
    if (const int removed = TQdmhCreateFolderAndGetContentOperation::removeStagingOf(parameters); removed > 0)
        TQLog("Removed %@ staged folders of a request not run again", QString::number(removed));
}

void keepFailure(const ActionRequests::Request& request)
{
    QList<ActionRequests::Request>& kept = failures();
    kept.append(request);
    while (kept.size() > ActionRequests::kKeptFailures)
        release(kept.takeFirst().parameters);
}

// What a failed request carried out in steps left to send, as a request: the run's own parameters (its
// progress, its context, its priority) stay as the requester gave them.
ActionRequests::Request remainingRequest(const ActionRequests::Request& request, const RequestRemainder& rest)
{
    ActionRequests::Request remaining = request;
    remaining.action = rest.action;
    remaining.parameters = rest.parameters;
    for (const QString& key : {TQOperation::kProgressConsumerKey, TQOperation::kManagedObjectContextKey,
                               TQOperation::kQueuePriorityKey})
        if (request.parameters.contains(key))
            remaining.parameters.insert(key, request.parameters.value(key));
    for (const QString& key : {TQOperation::kStatusIDKey, TransferKeys::kProgressID})
        if (request.parameters.contains(key) && !remaining.parameters.contains(key))
            remaining.parameters.insert(key, request.parameters.value(key));
    return remaining;
}

// The failure kept for its try again. A request that went part way is sent again as what remains of
// it, whatever its action, and not kept when nothing remains. A request that may have been done after
// all is not run again from the banner: it could be done twice. Nor is one the service refused: it
// would refuse it again, or one the store refused so; nor one whose item the service no longer has:
// there is nothing to send it to.
void keepForRetry(const ActionRequests::Request& request, const Error& error)
{
    const RequestRemainder rest = RequestRemainder::remainderOf(error);
    if (error.userInfo().value(ServiceRefusal::kRefusedKey).toBool()) {
        release(rest.parameters);
        return;
    }
    if (RequestRemainder::carriesRemainder(error)) {
        if (!rest.isEmpty())
            keepFailure(remainingRequest(request, rest));
        return;
    }
    if (!error.userInfo().value(VUvodozuHandler::kMayHaveBeenDoneKey).toBool() &&
        !error.userInfo().value(VUvodozuHandler::kSameAgainKey).toBool() && !ServiceRefusal::isGone(error))
        keepFailure(request);
}

// Whether a record of a request has left the store since it was asked for: the service no longer has
// it (a synchronisation or an answer found it deleted elsewhere). `goneIDs` names those an operation
// found missing from the store before its merge reached this context.
bool leftTheStore(const QVariant& value, const QSet<ManagedObjectID>& goneIDs)
{
    if (value.metaType() != QMetaType::fromType<ManagedObjectPtr>())
        return false;
    const ManagedObjectPtr record = value.value<ManagedObjectPtr>();
    return record &&
           (record->isDeleted() || !record->managedObjectContext() || goneIDs.contains(record->objectID()));
}

// The parameters without the records that left the store, which go to `gone`: they leave the lists
// that name them, and a step of a list (a dictionary) that names one goes with it. False when what
// remains cannot go: a key names one such record alone, or a list of records is left empty.
bool withoutRecordsGone(QVariantMap& parameters, QVariantList& gone,
                        const QSet<ManagedObjectID>& goneIDs = {})
{
    for (auto it = parameters.begin(); it != parameters.end(); ++it) {
        const QVariant value = it.value();
        if (leftTheStore(value, goneIDs)) {
            if (!RequestRemainder::containsRecord(gone, value))
                gone.append(value);
            return false;
        }
        if (value.metaType() == QMetaType::fromType<QVariantMap>()) {
            QVariantMap inner = value.toMap();
            if (!withoutRecordsGone(inner, gone, goneIDs))
                return false;
            it.value() = inner;
            continue;
        }
        if (value.metaType() != QMetaType::fromType<QVariantList>())
            continue;
        QVariantList kept;
        const QVariantList list = value.toList();
        for (const QVariant& element : list) {
            if (leftTheStore(element, goneIDs)) {
                if (!RequestRemainder::containsRecord(gone, element))
                    gone.append(element);
                continue;
            }
            if (element.metaType() == QMetaType::fromType<QVariantMap>()) {
                QVariantMap inner = element.toMap();
                if (!withoutRecordsGone(inner, gone, goneIDs))
                    continue;
                kept.append(inner);
                continue;
            }
            kept.append(element);
        }
        if (kept.size() == list.size())
            continue;
        if (kept.isEmpty() && it.key() == TransferKeys::kDocumentEntities)
            return false;
        it.value() = kept;
    }
    return true;
}

// The error of a request whose records the service no longer has: the folder it names, when that is
// what is gone, else the documents.
Error goneError(const ActionRequests::Request& request, const QVariantList& gone)
{
    QVariantList documents = request.parameters.value(TransferKeys::kDocumentEntities).toList();
    documents.append(request.parameters.value(TransferKeys::kDocumentEntity));
    const bool folder = std::none_of(gone.cbegin(), gone.cend(), [&](const QVariant& record) {
        return RequestRemainder::containsRecord(documents, record);
    });
    return Error(
        VUvodozuManager::kErrorDomain, VUvodozuManager::kUnexpectedErrorCode,
        {{Error::kLocalizedDescriptionKey, StringTable::text(folder ? QStringLiteral("FolderGoneError")
                                                                    : QStringLiteral("DocumentGoneError"))},
         {ServiceRefusal::kGoneKey, true}});
}

// Says the records of a request that the service no longer has, with nothing to try again.
void sayGone(const ActionRequests::Request& request, const QVariantList& gone)
{
    const Error error = goneError(request, gone);
    ActionRequests::Request named = request;
    if (request.parameters.contains(TransferKeys::kDocumentEntities))
        named.parameters.insert(TransferKeys::kDocumentEntities, gone);
    ActionError::Delivery delivery(ActionRequests::failureText(named), 0);
    ActionError::processActionError(error);
}

void noteSignInRefusal(const Error& error)
{
    if (!TQSession::isSignInRefusal(error))
        return;
    if (TQSession* session = TQSessionManager::sharedManager()->currentSession())
        session->signInWasRefused(error);
}

void run(ActionRequests::Manager manager, const QString& action, const InvocationPtr& callback,
         const QVariantMap& parameters);

bool leftOutGone(const ActionRequests::Request& request, const QSet<ManagedObjectID>& goneIDs = {});

// A handler that found no record where the request named one: the store no longer has it.
bool namesNoRecord(const Error& error)
{
    return error.domain() == VUvodozuManager::kErrorDomain &&
           error.code() == VUvodozuManager::kMissingParameterErrorCode;
}

// The answer of a request on its way to the requester: the callback first, then the one report of a
// failure, which the callback may have made itself.
void deliver(const ActionRequests::Request& request, const QVariant& result, const QVariant& answer)
{
    Error error = sayWhoMay(request, ActionError::errorFromValue(answer));
    // A poll took the record out of the store while the request was on its way: the record is gone at
    // the service, and what else the request named goes on.
    if (namesNoRecord(error)) {
        QSet<ManagedObjectID> goneIDs;
        for (const QVariant& id : error.userInfo().value(TQOperation::kRecordsGoneKey).toList())
            goneIDs.insert(id.value<ManagedObjectID>());
        if (leftOutGone(request, goneIDs))
            return;
    }
    const auto callBack = [&] {
        if (!request.callback)
            return;
        request.callback->setArgument(Invocation::kFirstArgument, result);
        request.callback->setArgument(Invocation::kFirstArgument + 1,
                                      error.isNull() ? answer : QVariant::fromValue(error));
        request.callback->invoke();
    };
    if (error.isNull()) {
        callBack();
        return;
    }
    // What a failed deletion did not delete is not the user's deletion, should it go elsewhere later.
    if (request.action == DocumentActions::kDeleteDocuments) {
        const QVariantList done = RequestRemainder::doneOf(error);
        QVariantList undone;
        for (const QVariant& record : request.parameters.value(TransferKeys::kDocumentEntities).toList())
            if (!RequestRemainder::containsRecord(done, record))
                undone.append(record);
        RecordsDeletedHere::unmark(undone);
    }
    keepForRetry(request, error);
    noteSignInRefusal(error);
    ActionError::Delivery delivery(ActionRequests::failureText(request, error), request.number);
    callBack();
    if (!delivery.reported())
        ActionError::processActionError(error);
}

// Leaves out of a request the records that left the store (or that `goneIDs` names): says them gone
// and sends the rest, or, when nothing remains to send, answers the request as gone. False when none
// had left.
bool leftOutGone(const ActionRequests::Request& request, const QSet<ManagedObjectID>& goneIDs)
{
    QVariantList gone;
    QVariantMap rest = request.parameters;
    const bool sendsRest = withoutRecordsGone(rest, gone, goneIDs);
    if (gone.isEmpty())
        return false;
    TQLog("E: %@: %@ items are no longer at the service", request.action, QString::number(gone.size()));
    if (!sendsRest) {
        release(request.parameters);
        // The requester hears its answer, as from any run; nothing is kept to try again.
        deliver(request, QVariant(), QVariant::fromValue(goneError(request, gone)));
        return true;
    }
    sayGone(request, gone);
    run(request.manager, request.action, request.callback, rest);
    return true;
}

// A failure the handler learned of after it had answered: the request's failure all the same, kept
// for its retry and said once. The requester heard its answer already and hears nothing more.
void reportLateFailure(const ActionRequests::Request& request, const Error& failure)
{
    if (failure.isNull())
        return;
    const Error error = sayWhoMay(request, failure);
    keepForRetry(request, error);
    noteSignInRefusal(error);
    ActionError::Delivery delivery(ActionRequests::failureText(request, error), request.number);
    ActionError::processActionError(error);
}

void run(ActionRequests::Manager manager, const QString& action, const InvocationPtr& callback,
         const QVariantMap& parameters)
{
    const ActionRequests::Request request{manager, action, callback, parameters,
                                          ActionRequests::uniqueNumber()};
    if (action == DocumentActions::kDeleteDocuments)
        RecordsDeletedHere::mark(parameters.value(TransferKeys::kDocumentEntities).toList());
    if (g_recorder) {
        g_recorder->requests.append(request);
        return;
    }
    // What the service no longer has (a poll took it out of the store while a row, an editor or a
    // window still showed it, or before a Try Again) is not sent.
    if (leftOutGone(request))
        return;
    TQSession* session = TQSessionManager::sharedManager()->currentSession();
    VUvodozuManager* target = nullptr;
    if (session)
        target = manager == ActionRequests::Manager::Documents
                     ? static_cast<VUvodozuManager*>(session->documentManager())
                     : static_cast<VUvodozuManager*>(session->contactManager());
    if (!target) {
        TQLog("E: No session to run the action %@", action);
        return;
    }
    // The pipeline answers on this thread.
    const InvocationPtr answer =
        Invocation::invocationWithFunction(QString(), [request](Invocation& invocation) -> QVariant {
            deliver(request, invocation.argument(Invocation::kFirstArgument),
                    invocation.argument(Invocation::kFirstArgument + 1));
            return {};
        });
    QVariantMap sent = parameters;
    // Filled in for the handler only: the kept request holds no invocation that holds it.
    if (sent.contains(ActionRequest::kLateFailureKey))
        sent.insert(ActionRequest::kLateFailureKey,
                    QVariant::fromValue(Invocation::invocationWithFunction(
                        QString(), [request](Invocation& invocation) -> QVariant {
                            reportLateFailure(request, ActionError::errorFromValue(
                                                           invocation.argument(Invocation::kFirstArgument)));
                            return {};
                        })));
    target->executeAction(action, answer, sent);
}

} // namespace

void ActionRequests::execute(const ActionRequest& request, const InvocationPtr& callback)
{
    run(request.manager, request.action, callback, request.parameters);
}

quint64 ActionRequests::uniqueNumber()
{
    static std::atomic<quint64> counter{0};
    return ++counter;
}

QString ActionRequests::failureText(const Request& request)
{
    const QStringList names = itemNames(request.parameters);
    if (request.action == DocumentActions::kRenameDocument && names.size() <= 1) {
        const QString newName = request.parameters.value(dmhRenameDocument::kNewNameKey).toString();
        return names.isEmpty()
                   ? StringTable::format(QStringLiteral("FailedRenameUnnamed"), newName)
                   : StringTable::format(QStringLiteral("FailedRenameDocument"), names.constFirst(), newName);
    }
    const QString subject = subjectOf(names);
    const QString key = failureKey(request.action, request.parameters);
    if (!key.isEmpty() && (!subject.isEmpty() || !StringTable::text(key).contains(QLatin1String("%1"))))
        return StringTable::format(key, subject);
    return subject.isEmpty() ? StringTable::text(QStringLiteral("FailedChangeNoSubject"))
                             : StringTable::format(QStringLiteral("FailedChange"), subject);
}

QString ActionRequests::failureText(const Request& request, const Error& error)
{
    // A request that went part way says what failed in its own words, or names what remains of it.
    if (RequestRemainder::hasFailedWhat(error))
        return RequestRemainder::failedWhatOf(error);
    const RequestRemainder rest = RequestRemainder::remainderOf(error);
    if (rest.isEmpty()) {
        // Nothing is left to send (what failed cannot go again): the words name what was not done.
        QVariantList undone;
        const QVariantList done = RequestRemainder::doneOf(error);
        for (const QVariant& record : request.parameters.value(TransferKeys::kDocumentEntities).toList())
            if (!RequestRemainder::containsRecord(done, record))
                undone.append(record);
        if (done.isEmpty() || undone.isEmpty())
            return failureText(request);
        Request named = request;
        named.parameters.insert(TransferKeys::kDocumentEntities, undone);
        return failureText(named);
    }
    Request remaining = remainingRequest(request, rest);
    if (onlyReadBackRemains(rest)) {
        const QStringList names = itemNames(rest.parameters);
        return StringTable::format(names.size() == 1 ? QStringLiteral("FailedReadBack")
                                                     : QStringLiteral("FailedReadBackItems"),
                                   subjectOf(names));
    }
    // Documents whose change was made, and which are only to be read back, did not fail: the words name
    // the others.
    const QVariantList made = RequestRemainder::changeMade(rest.parameters);
    QVariantList unchanged;
    for (const QVariant& record : remaining.parameters.value(TransferKeys::kDocumentEntities).toList())
        if (!RequestRemainder::containsRecord(made, record))
            unchanged.append(record);
    if (!made.isEmpty())
        remaining.parameters.insert(TransferKeys::kDocumentEntities, unchanged);
    return failureText(remaining);
}

bool ActionRequests::canRetry(quint64 requestNumber)
{
    return requestNumber != 0 &&
           std::any_of(failures().cbegin(), failures().cend(),
                       [&](const Request& kept) { return kept.number == requestNumber; });
}

bool ActionRequests::retry(quint64 requestNumber)
{
    return retryWith(requestNumber, {});
}

bool ActionRequests::retryWith(quint64 requestNumber, const QVariantMap& replaced)
{
    QList<Request>& kept = failures();
    for (qsizetype i = 0; i < kept.size(); ++i) {
        if (kept.at(i).number != requestNumber)
            continue;
        Request request = kept.takeAt(i);
        TQLog("Trying %@ again", request.action);
        request.parameters.insert(replaced);
        run(request.manager, request.action, request.callback, request.parameters);
        return true;
    }
    return false;
}

void ActionRequests::letGo(quint64 requestNumber)
{
    QList<Request>& kept = failures();
    for (qsizetype i = 0; i < kept.size(); ++i)
        if (kept.at(i).number == requestNumber) {
            release(kept.takeAt(i).parameters);
            return;
        }
}

QVariantMap ActionRequests::failedParameters(quint64 requestNumber)
{
    for (const Request& kept : std::as_const(failures()))
        if (kept.number == requestNumber)
            return kept.parameters;
    return {};
}

ActionRequests::Recorder::Recorder()
{
    g_recorder = this;
}

ActionRequests::Recorder::~Recorder()
{
    if (g_recorder == this)
        g_recorder = nullptr;
}

QList<ActionRequests::Request> ActionRequests::Recorder::requestsOf(const QString& action) const
{
    QList<Request> found;
    for (const Request& request : requests)
        if (request.action == action)
            found.append(request);
    return found;
}

void ActionRequests::Recorder::answerLast(const QVariant& result, const QVariant& error)
{
    if (requests.isEmpty())
        return;
    deliver(requests.last(), result, error);
}

} // namespace tavrel

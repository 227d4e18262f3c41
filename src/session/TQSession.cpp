#include "session/TQSession.h"

#include "actions/ContactActions.h"
#include "actions/CoreDataUpdateSupport.h"
#include "actions/DocumentActions.h"
#include "actions/FastCoreDataUpdateOperation.h"
#include "actions/FullCoreDataUpdateOperation.h"
#include "actions/TQdmhFetchAccessListOperation.h"
#include "model/ContextFetch.h"
#include "model/FileEntryAbstract.h"
#include "model/Mail.h"
#include "model/TQMOCMaster.h"
#include "pipeline/TQSessionContexts.h"
#include "pipeline/VUvodozuManager.h"
#include "platform/gdata/OAuth2Authentication.h"
#include "platform/runtime/Invocation.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/runtime/ThreadDispatch.h"
#include "platform/store/FetchRequest.h"
#include "platform/system/DMTracker.h"
#include "platform/system/Settings.h"
#include "platform/system/TQLog.h"
#include "progress/IProgressStatusConsumer.h"
#include "session/AutomaticFavorites.h"
#include "session/ConnectionStatus.h"

#include <QCoreApplication>
#include <QSet>
#include <algorithm>

namespace tavrel {

namespace {

Error errorFromValue(const QVariant& value)
{
    return value.metaType() == QMetaType::fromType<Error>() ? value.value<Error>() : Error();
}

} // namespace

std::unique_ptr<TQSession> TQSession::sessionWithAccount(std::shared_ptr<WXAccount> account)
{
    if (!account)
        return nullptr;
    return std::make_unique<TQSession>(std::move(account));
}

TQSession::TQSession(std::shared_ptr<WXAccount> account, QObject* parent)
    : QObject(parent), m_account(std::move(account))
{
    m_state = kStopped;
    m_mocManager = TQMOCManager::mocManagerWithSession(this);
    m_queueManager = std::make_unique<TQQueueManager>(this);
    m_documentManager = DocumentManager::managerWithSession(this);
    m_contactManager = ContactManager::managerWithSession(this);
    m_cacheManager = TQCacheManager::cacheManagerWithSession(this);
    NotificationCenter::defaultCenter().addObserver(
        this, ConnectionStatus::kCordelConnectionStatusChanged, QVariant(),
        [this](const Notification& notification) { onConnectionStatusDidChange(notification); });
    // A refusal met by a request nobody answers for (a row's copy, a photo) is the session's to say.
    if (const auto token = m_account ? m_account->authToken() : nullptr) {
        QPointer<TQSession> guard(this);
        NotificationCenter::defaultCenter().addObserver(
            this, OAuth2Authentication::kTokensRefusedNotification,
            QVariant::fromValue(quintptr(token.get())), [guard](const Notification& notification) {
                const Error refusal =
                    notification.userInfo().value(OAuth2Authentication::kRefusalKey).value<Error>();
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [guard, refusal] {
                        if (guard)
                            guard->signInWasRefused(refusal);
                    },
                    Qt::QueuedConnection);
            });
    }
}

TQSession::~TQSession()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    endFavoritesChoice();
    m_queueManager.reset();
    m_documentManager.reset();
    m_contactManager.reset();
    m_mocManager.reset();
}

void TQSession::setState(int state)
{
    m_state = state;
    emit stateChanged(state);
}

QString TQSession::username() const
{
    return m_account ? m_account->identifier() : QString();
}

std::shared_ptr<GDataAuthorizer> TQSession::authentication() const
{
    return m_account ? m_account->authToken() : nullptr;
}

void TQSession::start()
{
    if (m_state == kRunning || m_state == kStarting)
        return;
    setState(kStarting);
    if (m_mocManager && needsFullSynchronisation()) {
        createMasterContext();
    } else {
        startSessionManagers();
        // Lists a run before left unread (it ended before they were stored) are read now.
        if (m_mocManager)
            TQdmhFetchAccessListOperation::fetchMissingAccessLists(this, m_mocManager->masterMOC());
    }
    DMTracker::defaultTracker()->trackEventInCategory(kTrackCategory, kTrackName, kTrackValue);
}

bool TQSession::needsFullSynchronisation()
{
    if (m_mocManager->shouldCreateMasterContext())
        return true;
    // The changestamp is stored only once a full synchronisation has saved its last page: a store
    // without one was left midway (killed, quit, failed) and the incremental update cannot bring
    // what the interrupted run never fetched.
    if (Settings::contains(CoreDataUpdateSupport::largestChangestampKey(this)))
        return false;
    TQLog("I: TQSession: the store of %@ has no completed full synchronisation: running one", username());
    return true;
}

void TQSession::stop()
{
    if (m_state == kStopped)
        return;
    stopSessionManagers();
    setState(kStopped);
}

void TQSession::logout()
{
    stop();
}

void TQSession::clean()
{
    stop();
    if (m_cacheManager)
        m_cacheManager->clean();
    endFavoritesChoice();
    if (m_mocManager)
        m_mocManager->clean();
    if (m_documentManager)
        m_documentManager->clean();
}

void TQSession::requestFile(const ManagedObjectPtr& document, int priority)
{
    if (m_documentManager)
        m_documentManager->executeRequest(DocumentActions::getFile({}, document).withQueuePriority(priority),
                                          nullptr);
}

void TQSession::requestThumbnail(const ManagedObjectPtr& document, const QUrl& copy, int priority)
{
    if (m_documentManager)
        m_documentManager->executeRequest(
            DocumentActions::generateThumbnail({}, document, copy).withQueuePriority(priority), nullptr);
}

void TQSession::requestAvatar(const ManagedObjectPtr& contact, int priority)
{
    if (m_contactManager)
        m_contactManager->executeRequest(ContactActions::getAvatar({}, contact).withQueuePriority(priority),
                                         nullptr);
}

void TQSession::startSessionManagers()
{
    if (m_mocManager)
        m_mocManager->start();
    if (m_documentManager)
        m_documentManager->start();
    setState(kRunning);
}

void TQSession::stopSessionManagers()
{
    if (m_mocManager)
        m_mocManager->stop();
    if (m_documentManager)
        m_documentManager->stop();
    if (m_queueManager)
        m_queueManager->reset();
}

void TQSession::createMasterContext()
{
    setState(kFirstSyncRunning);
    m_queueManager->reset();
    const TQOperationPtr operation =
        updateOperationWithClassName(TQMOCMaster::kFullUpdateOperationClass, true, m_mocManager->masterMOC());
    if (!operation) {
        fullCoreDataUpdateOperationDidFinishWithError(QVariant::fromValue(
            VUvodozuManager::unexpectedErrorWithReason(TQMOCMaster::kFullUpdateOperationClass)));
        return;
    }
    operation->setProgressConsumer(this);
    // The operation answers (result, error) or (error): the error is whichever argument holds one.
    QPointer<TQSession> guard(this);
    operation->setCallback(Invocation::invocationWithFunction(
        kFullUpdateCallbackName, [guard](Invocation& invocation) -> QVariant {
            if (!guard)
                return {};
            Error error = errorFromValue(invocation.argument(3));
            if (error.isNull())
                error = errorFromValue(invocation.argument(2));
            guard->fullCoreDataUpdateOperationDidFinishWithError(error.isNull() ? QVariant()
                                                                                : QVariant::fromValue(error));
            guard->synchronisationDidFinish(error);
            return {};
        }));
    m_queueManager->scheduleOperation(operation);
}

void TQSession::fullCoreDataUpdateOperationDidFinishWithError(const QVariant& error)
{
    // A late answer (the session was stopped or lost its connection meanwhile) changes nothing.
    if (m_state != kFirstSyncRunning)
        return;
    // A failed run keeps what it saved, as a killed one does: the store's files are never deleted
    // under a writer, and without a stored changestamp the next start runs it again in full.
    if (const Error failure = errorFromValue(error); !failure.isNull()) {
        // Known before the state changes: the screen that shows the failure says its cause.
        m_lastSynchronisationError = failure;
        setState(kFirstSyncFailed);
        return;
    }
    startSessionManagers();
    createContactFavoritesAutomatically();
}

void TQSession::onConnectionStatusDidChange(const Notification& notification)
{
    if (notification.object().toLongLong() != 1)
        return;
    if (m_state != kFirstSyncRunning && m_state != kFirstSyncFailed)
        return;
    m_queueManager->reset();
    setState(kConnectionLost);
}

void TQSession::createContactFavoritesAutomatically()
{
    TQMOCMaster* master = m_mocManager ? m_mocManager->masterMOC() : nullptr;
    if (!master || !master->coordinator() || m_choosingFavorites)
        return;
    // Chosen on a thread of its own: the user's documents and their people are many.
    m_choosingFavorites = true;
    auto choice = std::make_shared<AutomaticFavorites::Choice>();
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    m_favoritesCancelled = cancelled;
    // The thread keeps its work until it is deleted, later: it holds the store only while it reads.
    m_favoritesThread = ThreadDispatch::runInBackground(
        [choice, cancelled, store = std::weak_ptr(master->coordinator()), user = username()] {
            *choice = AutomaticFavorites::choose(store, user, kAutomaticFavoritesCount, cancelled.get());
        },
        this, [this, choice] { favoritesChosen(*choice); });
}

void TQSession::endFavoritesChoice()
{
    if (m_favoritesCancelled)
        m_favoritesCancelled->store(true);
    // Given up between two statements: the wait is for one at most.
    if (m_favoritesThread)
        m_favoritesThread->wait();
}

void TQSession::favoritesChosen(const AutomaticFavorites::Choice& choice)
{
    m_choosingFavorites = false;
    m_favoritesThread.clear();
    m_favoritesCancelled.reset();
    TQMOCMaster* master = m_mocManager ? m_mocManager->masterMOC() : nullptr;
    if (choice.cancelled || !master || !m_contactManager)
        return;
    if (!choice.error.isNull()) {
        TQLog("E: Cannot choose favorite contacts: %@", choice.error.localizedDescription());
        return;
    }
    if (choice.favoritesExist) {
        TQLog("Favorite contacts already present!");
        return;
    }
    QVariantList mailEntities;
    for (const ManagedObjectID& id : choice.people)
        if (ManagedObjectPtr person = master->existingObjectWithID(id))
            mailEntities.append(QVariant::fromValue(person));
    ContactActions::MailChange change;
    change.favorite = true;
    m_contactManager->executeRequest(
        ContactActions::updateMails(
            {QStringLiteral("favorites_%1").arg(quint64(reinterpret_cast<quintptr>(&mailEntities)))},
            mailEntities, change),
        nullptr);
}

void TQSession::progressStatus(int status, float elProcessed, quint64 elTotal, float percentage)
{
    if (IProgressStatusConsumer* consumer = IProgressStatusConsumer::consumerOf(m_initProgressConsumer))
        consumer->progressStatus(status, elProcessed, elTotal, percentage);
}

void TQSession::scheduleUpdateOperation(const QString& className, bool shouldSendNotification,
                                        QObject* delegate)
{
    // Two synchronisations at once would read the same changestamp, apply the same changes twice and
    // tell the user twice. A background tick has nothing to add while one is under way; one the user
    // asked for runs after it.
    QStringList pendingNames{FullCoreDataUpdateOperation::kOperationName};
    if (className == FastCoreDataUpdateOperation::kOperationName)
        pendingNames.append(FastCoreDataUpdateOperation::kOperationName);
    // Every request of it would be held back: the poll waits for the user to sign in again.
    if (m_needsSignIn && !shouldSendNotification) {
        TQLog("I: TQSession: %@ not scheduled: the account needs a new sign-in", className);
        return;
    }
    QList<TQOperationPtr> pending;
    for (const QString& name : pendingNames)
        pending += m_queueManager->operationsMatchingName(name);
    if (!pending.isEmpty() && !shouldSendNotification) {
        TQLog("I: TQSession: %@ not scheduled: another synchronisation is under way", className);
        return;
    }
    const TQOperationPtr operation =
        updateOperationWithClassName(className, shouldSendNotification, delegate);
    if (!operation)
        return;
    for (const TQOperationPtr& earlier : pending)
        operation->addDependency(earlier);
    // Its end tells whether the account is up to date: a failure is never reported as an update.
    if (!operation->callback()) {
        QPointer<TQSession> guard(this);
        operation->setCallback(Invocation::invocationWithFunction(
            QStringLiteral("updateOperationDidFinish"), [guard](Invocation& invocation) -> QVariant {
                Error error = errorFromValue(invocation.argument(3));
                if (error.isNull())
                    error = errorFromValue(invocation.argument(2));
                if (guard)
                    guard->synchronisationDidFinish(error);
                return {};
            }));
    }
    m_queueManager->scheduleOperation(operation);
}

void TQSession::synchronisationDidFinish(const Error& error)
{
    m_lastSynchronisationError = error;
    if (error)
        TQLog("E: TQSession: the synchronisation failed: %@", error.description());
    const bool refused = isSignInRefusal(error);
    if (refused)
        signInWasRefused(error);
    else if (error.isNull() && m_needsSignIn) {
        m_needsSignIn = false;
        emit needsSignInChanged(false);
    }
    emit synchronisationFinished(error);
}

void TQSession::signInWasRefused(const Error& error)
{
    if (!isSignInRefusal(error))
        return;
    // Held back from every request of the account, whoever met it first.
    if (const auto token = m_account ? m_account->authToken() : nullptr)
        token->refuseUntilSignedIn(error);
    if (m_needsSignIn)
        return;
    m_needsSignIn = true;
    TQLog("E: TQSession: the service refused the sign-in of %@", username());
    emit needsSignInChanged(true);
}

void TQSession::signedInAgain()
{
    const bool needed = m_needsSignIn.exchange(false);
    TQLog("I: TQSession: %@ signed in again", username());
    if (needed)
        emit needsSignInChanged(false);
    if (m_state == kFirstSyncFailed && m_mocManager)
        createMasterContext();
    else if (m_state == kRunning && m_mocManager && m_mocManager->masterMOC())
        m_mocManager->masterMOC()->backgroundFastUpdate();
}

bool TQSession::isSignInRefusal(const Error& error)
{
    // Only the token endpoint refuses the sign-in: its refusal of the grant, or no refresh token to ask
    // with. A 401 of the service that a new token did not get past is that request's own failure.
    return error.domain() == OAuth2Authentication::kErrorDomain &&
           (OAuth2Authentication::isRefusal(error) ||
            error.code() == OAuth2Authentication::kErrorNoRefreshToken);
}

TQOperationPtr TQSession::updateOperationWithClassName(const QString& className, bool shouldSendNotification,
                                                       QObject* delegate)
{
    if (className == FullCoreDataUpdateOperation::kOperationName) {
        const auto operation = FullCoreDataUpdateOperation::operationWithSession(this);
        operation->setDelegate(delegate);
        operation->setShouldSendNotification(shouldSendNotification);
        return operation;
    }
    if (className == FastCoreDataUpdateOperation::kOperationName) {
        const auto operation = FastCoreDataUpdateOperation::operationWithSession(this);
        operation->setDelegate(delegate);
        operation->setShouldSendNotification(shouldSendNotification);
        return operation;
    }
    TQLog("E: TQSession: no update operation %@", className);
    return nullptr;
}

QVariant TQSession::managedObjectContextForCurrentThread()
{
    return TQSessionContexts::managedObjectContextForCurrentThread(m_mocManager.get());
}

QVariant TQSession::masterManagedObjectContext()
{
    return TQSessionContexts::masterManagedObjectContext(m_mocManager.get());
}

bool TQSession::isManagedObjectContext(const QVariant& value) const
{
    return TQSessionContexts::isManagedObjectContext(value);
}

QVariant TQSession::fetchEntitiesFromObject(const QVariant& context, const QVariant& object,
                                            QVariant* detectedSource)
{
    return TQSessionContexts::fetchEntitiesFromObject(context, object, detectedSource);
}

} // namespace tavrel

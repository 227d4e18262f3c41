/*
 * Turns an action name into a queued operation and carries the operation's result back to the
 * requester. operationByActionName looks first for a dedicated operation class built from the
 * prefix and the action, and falls back to a handler wrapped in its handler operation class; it
 * then sets a bridge invocation as the operation's callback. When the operation answers through
 * the bridge, fetchManagedObjectCallbackArguments picks the requester's context and either answers
 * at once or first loads a large set of records a part at a time. answerRequester then swaps the
 * result's records for their twins in that context, invokes the requester and clears the
 * operation's callback.
 */
#include "pipeline/VUvodozuManager.h"

#include "model/ContextFetch.h"
#include "model/TQLocalizedStrings.h"
#include "model/TQMOCManager.h"
#include "model/TQMOCMaster.h"
#include "model/TQMOCMasterUpdater.h"
#include "pipeline/RequestRemainder.h"
#include "pipeline/TQHandlerOperation.h"
#include "pipeline/TQQueueManager.h"
#include "pipeline/TQSessionContexts.h"
#include "pipeline/TQSessionProtocol.h"
#include "pipeline/VUvodozuHandler.h"
#include "platform/gdata/GDataAuthorizer.h"
#include "platform/runtime/ClassRegistry.h"
#include "platform/runtime/ThreadDispatch.h"
#include "platform/system/TQLog.h"

#include <QPointer>
#include <QThread>

namespace tavrel {

// Authentication is copied from the session once, here; after that it changes only through
// setAuthentication.
VUvodozuManager::VUvodozuManager(TQSessionProtocol* session, QObject* parent)
    : QObject(parent), m_session(session), m_authentication(session ? session->authentication() : nullptr)
{}

VUvodozuManager::~VUvodozuManager() = default;

QString VUvodozuManager::handlerPrefix() const
{
    TQLog("E: Method to override");
    // This body always throws, so operationByActionName and handlerByActionName pass the exception
    // on when a subclass does not supply a prefix.
    VUvodozuHandler::raiseUnrecognizedSelector(this, "handlerPrefix");
}

GDManagerManager* VUvodozuManager::gdataManager() const
{
    // No service manager at this level: nullptr unless a subclass overrides it.
    return nullptr;
}

// Lifecycle hooks that do nothing in the base.
void VUvodozuManager::start() {}
void VUvodozuManager::stop() {}
void VUvodozuManager::clean() {}

std::shared_ptr<GDataAuthorizer> VUvodozuManager::authentication() const
{
    return m_authentication;
}

void VUvodozuManager::setAuthentication(std::shared_ptr<GDataAuthorizer> authentication)
{
    m_authentication = std::move(authentication);
}

TQQueueManager* VUvodozuManager::queueManager() const
{
    return m_session ? m_session->queueManager() : nullptr;
}

TQMOCMaster* VUvodozuManager::masterMOC() const
{
    TQMOCManager* manager = m_session ? m_session->mocManager() : nullptr;
    return manager ? manager->masterMOC() : nullptr;
}

TQMOCMasterUpdater* VUvodozuManager::masterMOCUpdater() const
{
    TQMOCMaster* master = masterMOC();
    return master ? master->updater() : nullptr;
}

void VUvodozuManager::executeRequest(const ActionRequest& request, const InvocationPtr& callback)
{
    // The request is only unpacked; executeAction does all the work.
    executeAction(request.action, callback, request.parameters);
}

void VUvodozuManager::executeAction(const QString& action, const InvocationPtr& callback,
                                    const QVariantMap& parameters)
{
    const std::shared_ptr<TQOperation> operation = operationByActionName(action, callback, parameters);
    if (!operation) {
        // Nothing can run it: the requester must still hear of it, on its own thread, as of any failure.
        TQLog("E: No operation or handler for action %@", action);
        if (callback) {
            // The failure follows the requester's argument convention: a null feed at argument 2
            // and the error at 3.
            callback->setArgument(2, QVariant());
            callback->setArgument(3, QVariant::fromValue(unexpectedErrorWithReason(
                                         QStringLiteral("Unknown action: %1").arg(action))));
            callback->performOnThread(QThread::currentThread(), false);
        }
        return;
    }
    // A request acts on what the store holds now: a record a poll took out since is said, not skipped.
    operation->setEndsWhenRecordsGone(true);
    if (TQQueueManager* queues = queueManager())
        queues->scheduleOperation(operation);
}

std::shared_ptr<TQOperation> VUvodozuManager::operationByActionName(const QString& action,
                                                                    const InvocationPtr& callback,
                                                                    const QVariantMap& requested)
{
    // The requester's consumer is alive now, on its own thread; the workers that read the arguments later
    // see a guarded pointer, so a view closed before its action starts is never called.
    QVariantMap parameters = requested;
    if (QObject* consumer =
            TQOperation::progressConsumerOf(requested.value(TQOperation::kProgressConsumerKey)))
        parameters.insert(TQOperation::kProgressConsumerKey,
                          QVariant::fromValue(QPointer<QObject>(consumer)));
    const QString prefix = handlerPrefix();
    // For example, prefix "dmh" and action "Upload" give "TQdmhUploadOperation"; if that class is
    // registered as a TQOperation, it runs instead of any handler.
    const QString operationClass = QStringLiteral("TQ%1%2Operation").arg(prefix, action);
    std::shared_ptr<TQOperation> operation;
    if (ClassRegistry::instance().classInherits<TQOperation>(operationClass)) {
        operation = ClassRegistry::instance().make<TQOperation>(operationClass);
    } else {
        // The fallback handler is built from the same parts without the "TQ" and "Operation", and
        // it names its own operation class.
        const std::shared_ptr<VUvodozuHandler> handler = handlerByActionName(action);
        if (handler)
            operation = TQHandlerOperation::operationWithHandler(handler, handler->handlerOperationClass());
    }
    if (!operation)
        return nullptr;

    // The bridge holds the operation weakly until the operation performs it (then strongly), so an
    // operation that is never answered is not kept alive by its own callback.
    const InvocationPtr bridge =
        Invocation::invocationForMethod(this, &VUvodozuManager::fetchManagedObjectCallbackArguments);
    // Arguments 4 and 5 fill the last two parameters of fetchManagedObjectCallbackArguments, the
    // requester's invocation and the operation; result and error come at 2 and 3.
    bridge->setArgument(4, QVariant::fromValue(callback));
    bridge->setArgument(5, QVariant::fromValue(TQOperationWeakPtr(operation)));

    operation->setCallback(bridge);
    operation->setName(action);
    // The arguments carry the guarded consumer built above, not the raw pointer the requester
    // passed.
    operation->setArguments(parameters);
    operation->setSession(m_session);
    operation->setManager(this);
    operation->setProgressConsumer(
        TQOperation::progressConsumerOf(parameters.value(TQOperation::kProgressConsumerKey)));
    // A missing priority means 0, and a present value that toInt cannot read also becomes 0.
    operation->setQueuePriority(parameters.contains(TQOperation::kQueuePriorityKey)
                                    ? parameters.value(TQOperation::kQueuePriorityKey).toInt()
                                    : 0);
    return operation;
}

std::shared_ptr<VUvodozuHandler> VUvodozuManager::handlerByActionName(const QString& action)
{
    // Prefix and action are joined with no separator: "dmh" and "Upload" give "dmhUpload".
    const QString className = handlerPrefix() + action;
    auto handler = ClassRegistry::instance().make<VUvodozuHandler>(className);
    if (!handler) {
        TQLog("E: A VUvodozu Handler must conforms to VUvodozuHandlerProtocol");
        return nullptr;
    }
    handler->setSession(m_session);
    handler->setManager(this);
    // The handler lives on the worker thread that runs it; it is handed over there.
    handler->moveToThread(nullptr);
    return handler;
}

void VUvodozuManager::fetchManagedObjectCallbackArguments(const QVariant& result,
                                                          const QVariant& callbackError,
                                                          const QVariant& callback, const QVariant& operation)
{
    TQOperationPtr owner;
    // The operation comes either strongly held or, as operationByActionName sets it, weakly; a
    // weak pointer whose operation is gone, or any other value, leaves the owner null.
    if (operation.metaType() == QMetaType::fromType<TQOperationPtr>())
        owner = operation.value<TQOperationPtr>();
    else if (operation.metaType() == QMetaType::fromType<TQOperationWeakPtr>())
        owner = operation.value<TQOperationWeakPtr>().lock();

    const InvocationPtr requester = callback.value<InvocationPtr>();
    QVariant context;
    if (requester && m_session) {
        // The context the requester named in its arguments wins; without an owner, or when the
        // value is not a live context, the master context is used.
        context = owner ? owner->arguments().value(TQOperation::kManagedObjectContextKey) : QVariant();
        if (!m_session->isManagedObjectContext(context))
            context = m_session->masterManagedObjectContext();
    }
    // An answer naming thousands of records is read into the window's context a part at a time, one
    // turn of the main thread each, before the requester hears of it.
    const ManagedObjectContext* target = TQSessionContexts::contextFromValue(context);
    // Loading in parts applies only on the main thread and only when the target context lives
    // there, because loadInParts spreads the work over turns of that thread's loop.
    if (requester && ThreadDispatch::isMainThread() && target &&
        target->thread() == QThread::currentThread()) {
        QList<ManagedObjectID> ids;
        const auto collect = [&ids](const QVariant& object) {
            for (const ManagedObjectPtr& record : ContextFetch::recordsInObject(object))
                ids.append(record->objectID());
        };
        collect(result);
        // Records inside an error that carries a remainder count too, because answerRequester
        // fetches them as well.
        if (const Error failure = callbackError.value<Error>(); RequestRemainder::carriesRemainder(failure))
            for (const QString& key : {RequestRemainder::kRemainderKey, RequestRemainder::kDoneKey})
                collect(failure.userInfo().value(key));
        // For example, 300 ids are more than kLoadAtOnce (250) and go through loadInParts; 250 or
        // fewer are answered directly.
        if (ids.size() > TQSessionContexts::kLoadAtOnce) {
            const QPointer<VUvodozuManager> self(this);
            TQSessionContexts::loadInParts(
                context, ids, [self, result, callbackError, requester, owner, context] {
                    if (self)
                        self->answerRequester(requester, owner, context, result, callbackError, true);
                    else if (owner)
                        owner->setCallback(nullptr);
                });
            return;
        }
    }
    // Direct path: the records are fetched with nothing loaded beforehand.
    answerRequester(requester, owner, context, result, callbackError, false);
}

void VUvodozuManager::answerRequester(const InvocationPtr& requester,
                                      const std::shared_ptr<TQOperation>& owner, const QVariant& context,
                                      const QVariant& result, const QVariant& callbackError, bool loaded)
{
    if (requester) {
        QVariant refetched = result;
        QVariant error = callbackError;
        // Without a session, result and error reach the requester unchanged.
        if (m_session) {
            const auto fetch = [this, &context, loaded](const QVariant& object) {
                // After loading in parts the records are only swapped for their twins and not read
                // again; otherwise the session's fetch also refreshes the twins the context
                // already held.
                return loaded ? TQSessionContexts::fetchLoadedEntitiesFromObject(context, object)
                              : m_session->fetchEntitiesFromObject(context, object);
            };
            refetched = fetch(result);
            // What remains of a request is sent again from the requester's thread: its records too.
            if (Error failure = error.value<Error>(); RequestRemainder::carriesRemainder(failure)) {
                for (const QString& key : {RequestRemainder::kRemainderKey, RequestRemainder::kDoneKey})
                    failure.setUserInfoValue(key, fetch(failure.userInfo().value(key)));
                error = QVariant::fromValue(failure);
            }
        }
        requester->setArgument(2, refetched);
        requester->setArgument(3, error);
        requester->invoke();
    }
    if (owner)
        owner->setCallback(nullptr);
}

Error VUvodozuManager::unexpectedErrorWithReason(const QString& reason)
{
    QVariantMap info;
    info.insert(Error::kLocalizedDescriptionKey,
                TQLocalizedStrings::localizedStringForKey(QStringLiteral("UnexpectedError")));
    // An empty reason adds no failure reason, leaving only the localized description.
    if (!reason.isEmpty())
        info.insert(Error::kLocalizedFailureReasonKey, reason);
    return Error(kErrorDomain, kUnexpectedErrorCode, info);
}

} // namespace tavrel

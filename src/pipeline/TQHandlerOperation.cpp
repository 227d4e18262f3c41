/*
 * Runs one action through a handler object. operationWithHandler() makes the operation by class
 * name and gives it its handler. On the worker thread, main() builds one invocation chain: the
 * handler's default callback, the handler's encapsulation step, and a broker relay that holds the
 * operation only weakly. The broker is cut (its target cleared) on cancel, on destruction and when
 * a new one replaces it, so a late answer reaches nobody. The first of the handler's answer, a
 * time-out or an exception finishes the operation through handlerDidFinishWithResult(), and each
 * later one is dropped because the operation is already finished.
 */
#include "pipeline/TQHandlerOperation.h"

#include "pipeline/TQInvocationBroker.h"
#include "pipeline/TQQueueManager.h"
#include "pipeline/VUvodozuHandler.h"
#include "pipeline/VUvodozuManager.h"
#include "platform/runtime/ClassRegistry.h"
#include "platform/runtime/Exception.h"
#include "platform/runtime/ThreadDispatch.h"
#include "platform/system/TQLog.h"

#include <exception>
#include <mutex>

namespace tavrel {

// Registers the class so ClassRegistry can build it from the class name given to
// operationWithHandler().
TAVREL_REGISTER_CLASS(TQHandlerOperation)

namespace {

// The action whose start and finish lines are kept out of the log, in main() and in
// handlerDidFinishWithResult().
const QString kGetAvatar = QStringLiteral("GetAvatar");

} // namespace

TQHandlerOperation::TQHandlerOperation() = default;

TQHandlerOperation::~TQHandlerOperation()
{
    // The broker may outlive the operation; clearing its target means it relays nothing from here
    // on.
    cutBroker();
}

std::shared_ptr<TQHandlerOperation>
TQHandlerOperation::operationWithHandler(const std::shared_ptr<VUvodozuHandler>& handler,
                                         const QString& operationClass)
{
    // A null handler, or a name the registry cannot make as a TQHandlerOperation, gives nullptr
    // after an error line, never a half-set operation.
    if (!handler) {
        TQLog("E: HandlerOperation: absent required argument - aHandler");
        return nullptr;
    }
    // make<TQHandlerOperation>() yields null both for an unknown name and for a class that is not
    // a handler operation.
    auto operation = ClassRegistry::instance().make<TQHandlerOperation>(operationClass);
    if (!operation) {
        TQLog("E: HandlerOperation: %@ is not a handler operation class", operationClass);
        return nullptr;
    }
    operation->setHandler(handler);
    return operation;
}

std::shared_ptr<VUvodozuHandler> TQHandlerOperation::handler() const
{
    std::lock_guard lock(mutex());
    return m_handler;
}

void TQHandlerOperation::setHandler(const std::shared_ptr<VUvodozuHandler>& handler)
{
    std::lock_guard lock(mutex());
    m_handler = handler;
}

std::shared_ptr<TQInvocationBroker> TQHandlerOperation::broker() const
{
    std::lock_guard lock(mutex());
    return m_broker;
}

void TQHandlerOperation::setBroker(const std::shared_ptr<TQInvocationBroker>& broker)
{
    std::lock_guard lock(mutex());
    m_broker = broker;
}

void TQHandlerOperation::cutBroker()
{
    // The broker is read under this operation's lock, but setTarget() is called after that lock is
    // released, so the two mutexes are never held together here.
    if (auto current = broker())
        current->setTarget(nullptr);
}

void TQHandlerOperation::cancel()
{
    // The broker is cut before the base cancel, so an answer racing with the cancel already finds
    // no target.
    cutBroker();
    TQOperation::cancel();
}

void TQHandlerOperation::main()
{
    const QString actionName = name();
    try {
        if (actionName != kGetAvatar)
            TQLog("Started handler operation: %@", actionName);
        TQQueueManager* queues = queueManager();
        // A redundant operation is cancelled instead of run. It still falls through to
        // TQOperation::main(), which sees the cancel and only marks it finished.
        if (queues && queues->isRedundant(this)) {
            cancel();
        } else {
            fetchManagedObjectInCurrentContext();
            // Records the request named that the store no longer has end the operation with an
            // answer before the handler is touched.
            if (endedForRecordsGone())
                return;
            const std::shared_ptr<VUvodozuHandler> target = handler();
            if (!target)
                throw Exception(Exception::kInternalInconsistencyException,
                                QStringLiteral("A handler operation without a handler"));
            // A handler with no thread is adopted by this worker thread, whose event loop
            // performOperution() keeps running while the operation waits.
            if (!target->thread())
                target->moveToThread(QThread::currentThread());
            // shared_from_this() needs the operation to be owned by a shared_ptr, as the one the
            // registry's make() returns.
            const auto self = std::static_pointer_cast<TQHandlerOperation>(shared_from_this());
            const InvocationPtr first =
                Invocation::invocationForMethod(target, &VUvodozuHandler::defaultCallbackForParams);
            // The encapsulation step holds the operation only weakly, so the handler's chain does
            // not keep the operation alive.
            const std::weak_ptr<TQHandlerOperation> weakSelf = self;
            // The handler's own step of the chain; a failure inside it ends the operation with an
            // error instead of unwinding through the worker's event loop.
            const InvocationPtr encapsulation = Invocation::invocationWithFunction(
                Invocation::kEncapsulateSelector, [target, weakSelf](Invocation& step) {
                    try {
                        target->_encapsulateInvocation(step.argument(2).value<InvocationPtr>(),
                                                       step.argument(3).value<InvocationPtr>(),
                                                       step.argument(4));
                    } catch (const std::exception& exception) {
                        // If the operation is already gone, nobody is answered; otherwise the
                        // failure becomes an error answer through failWithException().
                        if (auto operation = weakSelf.lock())
                            operation->failWithException(exception);
                    }
                    return QVariant();
                });
            // Any earlier relay is cut before the new one is installed, so only the newest relay
            // can still reach this operation.
            cutBroker();
            auto relay = ThreadDispatch::makeShared<TQInvocationBroker>();
            relay->setTarget(self);
            setBroker(relay);
            const InvocationPtr second =
                Invocation::invocationForMethod(relay, &TQInvocationBroker::handlerDidFinishWithResult);
            // Combines the handler's default callback, the relay step and the encapsulation into
            // the single invocation handed to executeActionAndCall() along with the request's
            // arguments.
            const InvocationPtr chain =
                Invocation::invocationWithInvocation(first, second, QVariant(), encapsulation);
            target->executeActionAndCall(chain, arguments());
        }
        // Runs the base steps: the progress start, a second fetch, and the wait in
        // performOperation() until an answer, a cancel or the time-out finishes the operation.
        TQOperation::main();
    } catch (const std::exception& exception) {
        // An exception from any step, including the base main(), is answered as an error instead
        // of leaving this method.
        failWithException(exception);
    }
}

void TQHandlerOperation::failWithException(const std::exception& exception)
{
    // Unlike the base version, this goes through handlerDidFinishWithResult(), so a failure after
    // the operation has finished is dropped.
    const QString description = exceptionDescription(exception);
    TQLog("E: Exception did happen for action %@\n%@ trace: %@", name(), description,
          QStringLiteral("(not available)"));
    // A failure must reach the requester as one, never as an empty success.
    handlerDidFinishWithResult(QVariant(),
                               QVariant::fromValue(VUvodozuManager::unexpectedErrorWithReason(description)));
}

void TQHandlerOperation::handlerDidFinishWithResult(const QVariant& result, const QVariant& error)
{
    // An answer after a time-out or a cancel is dropped.
    if (isFinished())
        return;
    // This performs nothing if the callback already ran or the operation was cancelled. The
    // operation is still marked finished below, which ends the wait in performOperation().
    performCallbackWithResult(result, error);
    const QString actionName = name();
    if (actionName != kGetAvatar) {
        TQLog("Finished handler operation: %@", actionName);
        // Only an Error value that is not null gets a log line; an error of any other type is
        // passed on silently.
        if (error.isValid() && error.metaType() == QMetaType::fromType<Error>() &&
            !error.value<Error>().isNull())
            TQLog("E: %@", error.value<Error>().localizedDescription());
    }
    setFinished(true);
}

void TQHandlerOperation::handleOperationTimeout()
{
    // A time-out is answered as a POSIX-domain error with no result. It takes the same path as the
    // handler's own answer, which also marks the operation finished.
    handlerDidFinishWithResult(QVariant(), QVariant::fromValue(Error(Error::kPOSIXErrorDomain, 60)));
}

} // namespace tavrel

/*
 * Turns an action name into a newly made service-side handler and starts its service call.
 * executeAction() builds a chain around the caller's invocation. The handler's
 * defaultCallbackForParams() runs first, then an encapsulation step calls
 * _encapsulateInvocation(), and the caller's invocation is the store side. The handler receives
 * the whole chain. Handlers are made by class name, handlerPrefix() plus the action, so only a
 * manager subclass that supplies the prefix can resolve any action.
 */
#include "pipeline/GDManagerManager.h"

#include "pipeline/GDManagerHandler.h"
#include "pipeline/VUvodozuHandler.h"
#include "platform/gdata/GDataAuthorizer.h"
#include "platform/runtime/ClassRegistry.h"
#include "platform/runtime/Exception.h"
#include "platform/system/TQLog.h"

namespace tavrel {

GDManagerManager::GDManagerManager(std::shared_ptr<GDataAuthorizer> authentication, QObject* parent)
    : QObject(parent), m_authentication(std::move(authentication))
{}

GDManagerManager::~GDManagerManager() = default;

QString GDManagerManager::handlerPrefix() const
{
    // The base has no prefix of its own and reports an unrecognized selector, so every usable
    // manager overrides this.
    VUvodozuHandler::raiseUnrecognizedSelector(this, "handlerPrefix");
}

void GDManagerManager::executeAction(const QString& action, const InvocationPtr& call,
                                     const QVariantMap& parameters)
{
    // Each call makes a new handler. The lambda below captures this shared pointer, which keeps
    // the handler alive as long as the encapsulation step exists.
    const std::shared_ptr<GDManagerHandler> handler = handlerByActionName(action);
    if (!handler)
        throw Exception(Exception::kInvalidArgumentException,
                        QStringLiteral("No service-side handler for action %1").arg(action));
    const InvocationPtr first =
        Invocation::invocationForMethod(handler, &GDManagerHandler::defaultCallbackForParams);
    const InvocationPtr encapsulation =
        Invocation::invocationWithFunction(Invocation::kEncapsulateSelector, [handler](Invocation& step) {
            // The slots follow the chain built below: argument 2 is the first step, 3 the store
            // side and 4 the dictionary handed along.
            const InvocationPtr storeSide = step.argument(3).value<InvocationPtr>();
            try {
                handler->_encapsulateInvocation(step.argument(2).value<InvocationPtr>(), storeSide,
                                                step.argument(4));
            } catch (const std::exception& exception) {
                // Runs inside the worker's event loop: answer the store side instead of unwinding.
                TQLog("E: Exception did happen in service handler: %@", QString::fromUtf8(exception.what()));
                // A chain without a store side has nobody to answer, so the exception is only
                // logged.
                if (storeSide) {
                    QVariantMap answer;
                    answer.insert(kFeedKey, QVariant());
                    answer.insert(kErrorKey,
                                  QVariant::fromValue(Error(kErrorDomain, kServiceErrorCode,
                                                            {{Error::kLocalizedFailureReasonKey,
                                                              QString::fromUtf8(exception.what())}})));
                    // The answer has the same shape a normal encapsulation gives the store side: a
                    // null feed plus an error, as argument 4.
                    storeSide->setArgument(4, answer);
                    storeSide->invoke();
                }
            }
            return QVariant();
        });
    // Chain layout: first step, store side, an empty parameter slot and the encapsulation step
    // that joins them.
    const InvocationPtr chain = Invocation::invocationWithInvocation(first, call, QVariant(), encapsulation);
    handler->executeActionAndCall(chain, parameters);
}

std::shared_ptr<GDManagerHandler> GDManagerManager::handlerByActionName(const QString& action)
{
    // The class name is the prefix followed by the action, as in "gddmh" + action, and it must be
    // registered as a GDManagerHandler.
    auto handler = ClassRegistry::instance().make<GDManagerHandler>(handlerPrefix() + action);
    if (!handler) {
        TQLog("E: A GDManager Handler must conforms to GDManagerHandlerProtocol");
        return nullptr;
    }
    // The handler holds the manager through a QPointer, so it reads null if the manager goes away
    // first.
    handler->setGdataManager(this);
    return handler;
}

} // namespace tavrel

/*
 * Saves a worker context and, only for the length of that save, relays its did-save notification
 * to a delegate. A thrown exception becomes an error, and any failure is logged, the context
 * reset, and the store's error wrapped. It also sets up the synchronisation operations and builds
 * the settings key of the account's changestamp.
 */
#include "actions/CoreDataUpdateSupport.h"

#include "actions/FastCoreDataUpdateOperation.h"
#include "model/IUpdateOperationDelegate.h"
#include "model/TQMOCManager.h"
#include "pipeline/TQOperation.h"
#include "pipeline/TQSessionProtocol.h"
#include "pipeline/VUvodozuManager.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/system/TQLog.h"

#include <QMetaObject>
#include <QPointer>
#include <exception>

namespace tavrel {

Error CoreDataUpdateSupport::saveLocalContext(ManagedObjectContext* context, QObject* delegate,
                                              const QString& owner)
{
    if (!context)
        return VUvodozuManager::unexpectedErrorWithReason(QStringLiteral("No context to save"));
    QMetaObject::Connection relay;
    // The relay is made only when the delegate has the update-operation interface. The QPointer
    // skips the call if the delegate has been destroyed. DirectConnection runs it inside save on
    // this thread.
    if (IUpdateOperationDelegate* sink = IUpdateOperationDelegate::delegateOf(delegate)) {
        QPointer<QObject> target(delegate);
        relay = QObject::connect(
            context, &ManagedObjectContext::didSave, context,
            [target, sink](const SaveNotification& notification) {
                if (target)
                    sink->updateOperationContextDidSave(notification);
            },
            Qt::DirectConnection);
    }
    Error error;
    bool saved = false;
    try {
        saved = context->save(&error);
    } catch (const std::exception& exception) {
        TQLog("E: Could not save local context for <%@> exception: %@", owner,
              QString::fromUtf8(exception.what()));
        error = VUvodozuManager::unexpectedErrorWithReason(QString::fromUtf8(exception.what()));
    }
    // Disconnecting after the save keeps later saves of this context from reaching this delegate.
    if (relay)
        QObject::disconnect(relay);
    if (saved)
        return Error();
    // A save that fails without giving an error still gets one, so a failure never returns a null
    // error.
    if (error.isNull())
        error = VUvodozuManager::unexpectedErrorWithReason(QStringLiteral("The store could not be saved"));
    TQLog("E: DEFAULT LOAD FAILED ABORTED ");
    TQLog("E: Context Saving Error code %@: %@", QString::number(error.code()), error.localizedDescription());
    QStringList info;
    // Each userInfo entry is logged as "key = value", the entries joined by "; ".
    for (auto it = error.userInfo().cbegin(); it != error.userInfo().cend(); ++it)
        info.append(QStringLiteral("%1 = %2").arg(it.key(), it.value().toString()));
    TQLog("E: Error userInfo: {%@}", info.join(QStringLiteral("; ")));
    // What failed to save must not ride along with the next save of this thread's context.
    context->reset();
    // The store's own error stays behind it: what the user is told depends on it (a full disk).
    Error failed = VUvodozuManager::unexpectedErrorWithReason(error.localizedDescription());
    // The wrapped error keeps the store's error under the underlying key, so callers can still
    // inspect the original cause.
    failed.setUserInfoValue(Error::kUnderlyingErrorKey, QVariant::fromValue(error));
    return failed;
}

void CoreDataUpdateSupport::configureOperation(TQOperation& operation, const QString& name,
                                               TQSessionProtocol* session)
{
    operation.setName(name);
    // The arguments are emptied and the operation made exclusive.
    operation.setArguments({});
    operation.setIsExclusive(true);
    operation.setSession(session);
    // Without a session no document manager is set.
    if (session)
        operation.setManager(session->documentManager());
}

QString CoreDataUpdateSupport::accountAddress(TQSessionProtocol* session)
{
    // Either a null session or a session without a store gives an empty address.
    TQMOCManager* store = session ? session->mocManager() : nullptr;
    return store ? store->username() : QString();
}

QString CoreDataUpdateSupport::largestChangestampKey(TQSessionProtocol* session)
{
    // The address fills the format's argument; with no session it is empty.
    return FastCoreDataUpdateOperation::kLargestChangestampKeyFormat.arg(accountAddress(session));
}

} // namespace tavrel

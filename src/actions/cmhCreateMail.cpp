/*
 * Handles "CreateMail": checks the parameters, hands a new mail adapter to the master updater, and
 * answers with the Mail that the master context then holds for the address.
 */
#include "actions/cmhCreateMail.h"

#include "model/Mail.h"
#include "model/MailAdapter.h"
#include "model/TQMOCManager.h"
#include "model/TQMOCMaster.h"
#include "model/TQMOCMasterUpdater.h"
#include "pipeline/VUvodozuManager.h"
#include "platform/runtime/ClassRegistry.h"
#include "platform/runtime/ThreadDispatch.h"

namespace tavrel {

TAVREL_REGISTER_CLASS(cmhCreateMail)

bool cmhCreateMail::isNumber(const QVariant& value)
{
    // Bool counts as a number, so true and false are accepted wherever a number is read, and
    // toBool on any listed type gives the flag.
    switch (value.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::Char:
        return true;
    default:
        return false;
    }
}

bool cmhCreateMail::isString(const QVariant& value)
{
    // Only an actual QString counts; other types that could convert to text are treated as absent.
    return value.metaType() == QMetaType::fromType<QString>();
}

void cmhCreateMail::executeActionAndCall(const InvocationPtr& invocation, const QVariantMap& parameters)
{
    const QVariant address = parameters.value(kMailAddressKey);
    // The address is the only required parameter; without it the requester gets the
    // missing-parameter error.
    if (!isString(address)) {
        callExternalInvocation(invocation, QVariant(), missingParameterError());
        return;
    }
    const QVariant label = parameters.value(kMailLabelKey);
    const QVariant favorite = parameters.value(kIsFavoriteKey);
    auto adapter = std::make_shared<MailAdapter>();
    adapter->setAddress(address.toString());
    adapter->setLabel(isString(label) ? label.toString() : QString());
    // A favourite that is absent or not a number defaults to true, and a new address is always
    // visible.
    adapter->setFavorite(isNumber(favorite) ? favorite.toBool() : true);
    adapter->setVisible(true);

    TQMOCMaster* master = masterMOC();
    TQMOCMasterUpdater* updater = masterMOCUpdater();
    // Both the master context and its updater are needed; without them nothing is created.
    if (!master || !updater) {
        callExternalInvocation(
            invocation, QVariant(),
            VUvodozuManager::unexpectedErrorWithReason(QStringLiteral("The session has no store")));
        return;
    }
    updater->mailCreated(adapter);
    const QString text = address.toString();
    // The lookup runs on the main thread. When the master context has no Mail of the address, the
    // requester gets no value and no error.
    const ManagedObjectPtr mail = ThreadDispatch::callOnMainThread(
        [master, text]() -> ManagedObjectPtr { return Mail::mailEntityWithAddress(text, master); });
    callExternalInvocation(invocation, mail ? QVariant::fromValue(mail) : QVariant(), Error());
}

QVariantMap cmhCreateMail::defaultCallbackForParams(const QVariantMap& result)
{
    return result;
}

QStringList cmhCreateMail::parameterKeys() const
{
    return {kMailAddressKey, kMailLabelKey, kIsFavoriteKey};
}

} // namespace tavrel

/*
 * Handles "UpdateMails": each given Mail is found again in the calling thread's context, the
 * parameters of the right class are applied to its adapter, and all changes go to the master
 * updater in one call. The requester receives the Mails found again under their new addresses.
 * When the updater refuses an address, the requester gets only an error naming the first refusal.
 */
#include "actions/cmhUpdateMails.h"

#include "actions/cmhCreateMail.h"
#include "model/ContextFetch.h"
#include "model/Mail.h"
#include "model/MailAdapter.h"
#include "model/TQLocalizedStrings.h"
#include "model/TQMOCManager.h"
#include "model/TQMOCMaster.h"
#include "model/TQMOCMasterUpdater.h"
#include "pipeline/TQSessionProtocol.h"
#include "pipeline/VUvodozuManager.h"
#include "platform/runtime/ClassRegistry.h"
#include "platform/store/KeyValueCoding.h"
#include "platform/store/ManagedObjectContext.h"

namespace tavrel {

TAVREL_REGISTER_CLASS(cmhUpdateMails)

void cmhUpdateMails::executeActionAndCall(const InvocationPtr& invocation, const QVariantMap& parameters)
{
    const QVariant given = parameters.value(kMailEntitiesKey);
    QList<ManagedObjectPtr> mails;
    // Two list forms are accepted: a QVariantList whose non-record elements are skipped, or a
    // QList of records. Any other value, including an absent one, gives the missing-parameter
    // error.
    if (given.metaType() == QMetaType::fromType<QVariantList>()) {
        for (const QVariant& item : given.toList())
            if (auto record = item.value<ManagedObjectPtr>())
                mails.append(record);
    } else if (given.metaType() == QMetaType::fromType<QList<ManagedObjectPtr>>()) {
        mails = given.value<QList<ManagedObjectPtr>>();
    } else {
        callExternalInvocation(invocation, QVariant(), missingParameterError());
        return;
    }
    TQMOCManager* store = mocManager();
    TQMOCMasterUpdater* updater = masterMOCUpdater();
    // The context is this thread's, so the records found and answered belong to the calling
    // thread.
    ManagedObjectContext* context = store ? store->managedObjectContextForCurrentThread() : nullptr;
    if (!context || !updater) {
        callExternalInvocation(
            invocation, QVariant(),
            VUvodozuManager::unexpectedErrorWithReason(QStringLiteral("The session has no store")));
        return;
    }

    const QVariant address = parameters.value(kMailAddressKey);
    const QVariant label = parameters.value(kMailLabelKey);
    const QVariant favorite = parameters.value(kIsFavoriteKey);
    const QVariant visible = parameters.value(kIsVisibleKey);
    QVariantList pairs;
    QStringList newAddresses;
    for (const ManagedObjectPtr& item : std::as_const(mails)) {
        const auto asked = std::dynamic_pointer_cast<Mail>(item);
        // Records that are not Mails, and those found neither by identity nor by address, are
        // skipped without an error.
        if (!asked)
            continue;
        // The record asked for, by its identity: its address may be another record's too in a store
        // kept from before corrections were refused.
        auto mail = std::dynamic_pointer_cast<Mail>(ContextFetch::fetchInContext(asked, context));
        if (!mail)
            mail = Mail::mailEntityWithAddress(asked->address(), context);
        if (!mail)
            continue;
        const std::shared_ptr<MailAdapter> adapter = mail->adapterObject();
        // The same values are applied to every mail given; a parameter of the wrong class leaves
        // that field as it was.
        if (cmhCreateMail::isString(address))
            adapter->setAddress(address.toString());
        if (cmhCreateMail::isString(label))
            adapter->setLabel(label.toString());
        if (cmhCreateMail::isNumber(favorite))
            adapter->setFavorite(favorite.toBool());
        if (cmhCreateMail::isNumber(visible)) {
            adapter->setVisible(visible.toBool());
            // A hidden address is never a favourite.
            if (!visible.toBool())
                adapter->setFavorite(false);
        }
        // Each pair names the mail by the address it had before this update, with its object ID
        // and the changed adapter.
        pairs.append(QVariantMap{{kMailAddressKey, mail->address()},
                                 {QStringLiteral("mailID"), QVariant::fromValue(mail->objectID())},
                                 {QStringLiteral("mailEntity"), QVariant::fromValue(adapter)}});
        newAddresses.append(adapter->address());
    }
    // The updater answers the addresses it refused, each with the name of the record already
    // holding it.
    const QList<TQMOCMasterUpdater::MailAddressTaken> refused = updater->mailsUpdated(pairs);

    QVariantList changed;
    // Each mail is looked up again by its new address after the update. An address the context no
    // longer finds is left out, so the answer can be shorter than the input.
    for (const QString& text : std::as_const(newAddresses))
        if (const auto mail = Mail::mailEntityWithAddress(text, context))
            changed.append(QVariant::fromValue<ManagedObjectPtr>(mail));
    callExternalInvocation(
        invocation, refused.isEmpty() ? QVariant(changed) : QVariant(),
        refused.isEmpty() ? Error()
                          : addressTakenError(refused.constFirst().address, refused.constFirst().holderName));
}

Error cmhUpdateMails::addressTakenError(const QString& address, const QString& holderName)
{
    // The holder is named only when its name differs from the address, ignoring case. A holder
    // named Ann gives "ContactAddressTaken" with both texts; an empty holder name, or one equal to
    // the address, gives "ContactAddressListed" with the address alone.
    const bool named =
        !holderName.isEmpty() && KeyValueCoding::fold(holderName, Predicate::CaseInsensitive) !=
                                     KeyValueCoding::fold(address, Predicate::CaseInsensitive);
    const QString text =
        named
            ? TQLocalizedStrings::localizedStringForKey(QStringLiteral("ContactAddressTaken"))
                  .arg(address, holderName)
            : TQLocalizedStrings::localizedStringForKey(QStringLiteral("ContactAddressListed")).arg(address);
    // The same correction would be refused again: nothing to try again.
    return Error(VUvodozuManager::kErrorDomain, kAddressTakenErrorCode,
                 {{Error::kLocalizedDescriptionKey, text},
                  {kMailAddressKey, address},
                  {VUvodozuHandler::kSameAgainKey, true}});
}

QVariantMap cmhUpdateMails::defaultCallbackForParams(const QVariantMap& result)
{
    // The result is passed on unchanged.
    return result;
}

QStringList cmhUpdateMails::parameterKeys() const
{
    return {kMailEntitiesKey, kMailAddressKey, kMailLabelKey, kIsFavoriteKey, kIsVisibleKey};
}

} // namespace tavrel

/*
 * Runs the SetPermission step once for each document, giving every step the same ACL entries and,
 * when the caller set it, the modified flag. Each step's answer goes to collectResult. When all
 * steps are done and the run was not cancelled, one desktop notification is posted before the base
 * class finishes, and only for a full success of a new share. Its title is the single document's
 * title or a counted text, and its message names the new owner or the one person, or counts the
 * people.
 */
#include "actions/TQdmhSetPermissionsOperation.h"

#include "actions/DocumentActionSupport.h"
#include "actions/TransferKeys.h"
#include "actions/gddmhSetPermission.h"
#include "model/TQLocalizedStrings.h"
#include "notifications/TQExternalNotificationCenter.h"
#include "platform/runtime/ClassRegistry.h"

#include <algorithm>
#include <atomic>

namespace tavrel {

TAVREL_REGISTER_CLASS(TQdmhSetPermissionsOperation)

namespace {

// Shared by every instance: fetch_add gives each posted notification its own number, starting at
// 1, even when operations finish on different threads.
std::atomic<quint64> g_nextNotification{1};

// Fills the first placeholder of a localized text with the argument as a string, so a count of 3
// is shown as "3".
QString format(const QString& text, const QVariant& argument)
{
    return text.arg(argument.toString());
}

} // namespace

void TQdmhSetPermissionsOperation::setPermissionDidFinishWithResult(const QVariant& result,
                                                                    const QVariant& error)
{
    collectResult(result, error);
}

QVariantMap TQdmhSetPermissionsOperation::extraArguments(const QVariantMap& arguments) const
{
    // Every per-document step gets the same ACL entries; when the caller gave none, the value
    // passed on is an invalid QVariant.
    QVariantMap extra{{TransferKeys::kACLEntries, arguments.value(TransferKeys::kACLEntries)}};
    // Each document changes only the roles its own list still holds.
    if (arguments.contains(kModifiedKey))
        extra.insert(kModifiedKey, arguments.value(kModifiedKey));
    return extra;
}

void TQdmhSetPermissionsOperation::allSuboperationsDidFinish()
{
    // A cancelled run neither notifies nor calls the base class's finish.
    if (isCancelled())
        return;
    // The notification is posted before the base class finishes the operation.
    sendNotification();
    TQEachDocumentOperation::allSuboperationsDidFinish();
}

void TQdmhSetPermissionsOperation::sendNotification()
{
    const QVariantMap arguments = this->arguments();
    // Nothing is told of a request that failed in part, a document gone from the service included.
    if (!errorForCaller().isNull() || arguments.contains(kModifiedKey))
        return;
    const QVariantList documents = arguments.value(TransferKeys::kDocumentEntities).toList();
    // The people are counted after foldedByAddress, so its result, not the raw entry list, chooses
    // between the one-contact and many-contact texts.
    const QList<TQACLEntry> people = gddmhSetPermission::foldedByAddress(
        DocumentActionSupport::aclEntriesFrom(arguments.value(TransferKeys::kACLEntries)));
    if (documents.isEmpty() || people.isEmpty())
        return;
    QString title;
    // With one document, the title is that document's title, or empty when the value is not a
    // document record. With several, 3 documents give the ManyItems text filled with "3".
    if (documents.size() == 1) {
        const auto record = DocumentActionSupport::documentFrom(documents.first());
        title = record ? record->title() : QString();
    } else {
        title = format(TQLocalizedStrings::localizedStringForKey(QStringLiteral("ManyItems")),
                       quint64(documents.size()));
    }
    QString message;
    // Any owner among the entries makes this an ownership change, whatever other entries come with
    // it, and the first owner found is the one named.
    const auto newOwner = std::find_if(people.begin(), people.end(), [](const TQACLEntry& person) {
        return person.role() == TQACLEntry::Owner;
    });
    if (newOwner != people.end()) {
        // Giving the documents away is no share: the others named (the user, who stays an editor) are
        // part of the move.
        const QString name = newOwner->displayName().isEmpty() ? newOwner->value() : newOwner->displayName();
        // With neither a display name nor an address there is nothing to show, so no notification
        // is posted.
        if (name.isEmpty())
            return;
        message = format(TQLocalizedStrings::localizedStringForKey(QStringLiteral("ChangeOwnerNotification")),
                         name);
    } else if (people.size() == 1) {
        // A single person is named by display name, falling back to the entry's value. The
        // document count picks between the one-item and more-items text.
        const TQACLEntry& person = people.first();
        const QString name = person.displayName().isEmpty() ? person.value() : person.displayName();
        if (name.isEmpty())
            return;
        message = format(documents.size() == 1 ? TQLocalizedStrings::localizedStringForKey(
                                                     QStringLiteral("SetPermissionNotification1Item1Contact"))
                                               : TQLocalizedStrings::localizedStringForKey(QStringLiteral(
                                                     "SetPermissionNotificationMoreItems1Contact")),
                         name);
    } else {
        // Two or more people are counted, not named: 4 entries after folding give "4". The
        // document count again picks the text.
        message = format(documents.size() == 1 ? TQLocalizedStrings::localizedStringForKey(QStringLiteral(
                                                     "SetPermissionNotification1ItemMoreContacts"))
                                               : TQLocalizedStrings::localizedStringForKey(QStringLiteral(
                                                     "SetPermissionNotificationMoreItemsMoreContacts")),
                         quint64(people.size()));
    }
    // Without a default center the notification is dropped, and the operation still finishes
    // normally.
    if (TQExternalNotificationCenter* center = TQExternalNotificationCenter::defaultCenter())
        center->postExternalNotification(TQExternalNotification::notificationWithName(
            TQExternalNotification::kTQActionDidFinishNotification, title, message,
            QString::number(g_nextNotification.fetch_add(1))));
}

QStringList TQdmhSetPermissionsOperation::parameterKeys() const
{
    // The modified key is accepted as a parameter; only its presence is read, in extraArguments
    // and sendNotification.
    return {TransferKeys::kDocumentEntities, TransferKeys::kACLEntries, kModifiedKey};
}

} // namespace tavrel

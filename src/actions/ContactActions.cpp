/*
 * Builds the contact manager's ActionRequests. Each function fills a parameter map, and the shared
 * helper adds the progress identifier and consumer, each only when it is set, then names the
 * Contacts manager and the action.
 */
#include "actions/ContactActions.h"

#include "actions/TransferKeys.h"
#include "actions/cmhCreateMail.h"
#include "actions/cmhUpdateMails.h"
#include "pipeline/TQOperation.h"

namespace tavrel {

namespace {

ActionRequest request(const QString& action, const ActionRequest::Progress& progress, QVariantMap parameters)
{
    if (!progress.identifier.isEmpty())
        parameters.insert(TQOperation::kStatusIDKey, progress.identifier);
    if (progress.consumer)
        parameters.insert(TQOperation::kProgressConsumerKey, QVariant::fromValue(progress.consumer));
    return ActionRequest{ActionRequest::Manager::Contacts, action, parameters};
}

} // namespace

ActionRequest ContactActions::createMail(const Progress& progress, const QString& address,
                                         const QString& label, bool favorite)
{
    // The favourite flag is always sent, while an empty address or label is left out.
    QVariantMap parameters{{cmhCreateMail::kIsFavoriteKey, favorite}};
    if (!address.isEmpty())
        parameters.insert(cmhCreateMail::kMailAddressKey, address);
    if (!label.isEmpty())
        parameters.insert(cmhCreateMail::kMailLabelKey, label);
    return request(kCreateMail, progress, parameters);
}

// The other fields stay unset, so an update built this way changes only the favourite mark.
ContactActions::MailChange ContactActions::MailChange::ofFavorite(bool favorite)
{
    MailChange change;
    change.favorite = favorite;
    return change;
}

ContactActions::MailChange ContactActions::MailChange::ofVisible(bool visible)
{
    MailChange change;
    change.visible = visible;
    return change;
}

ActionRequest ContactActions::updateMails(const Progress& progress, const QVariantList& mails,
                                          const MailChange& change)
{
    QVariantMap parameters{{cmhUpdateMails::kMailEntitiesKey, mails}};
    // Only the fields that are set become keys, so the handler sees a missing key as no change to
    // that field.
    if (change.address)
        parameters.insert(cmhUpdateMails::kMailAddressKey, *change.address);
    if (change.label)
        parameters.insert(cmhUpdateMails::kMailLabelKey, *change.label);
    if (change.favorite)
        parameters.insert(cmhUpdateMails::kIsFavoriteKey, *change.favorite);
    if (change.visible)
        parameters.insert(cmhUpdateMails::kIsVisibleKey, *change.visible);
    return request(kUpdateMails, progress, parameters);
}

ActionRequest ContactActions::getAvatar(const Progress& progress, const ManagedObjectPtr& contact)
{
    // The contact goes into a QVariant under the transfer key that handlers read for a contact
    // entity.
    return request(kGetAvatar, progress, {{TransferKeys::kContactEntity, QVariant::fromValue(contact)}});
}

ActionRequest ContactActions::createGroup(const Progress& progress, const QString& title)
{
    return request(kCreateGroup, progress, {{kGroupTitleKey, title}});
}

} // namespace tavrel

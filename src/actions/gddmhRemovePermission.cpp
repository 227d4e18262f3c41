/*
 * Removes one person's access to a document by sending a delete with entity tag "*" to that
 * person's rule. The rule's address is found on a supplied or stored access list, or built from
 * the list's own address. Parameters are checked first and throw InvalidParameterException when
 * invalid; a rule that cannot be found answers the not-found error without a request. The ticket
 * carries the document and the address to the completion, where removalCallback() turns a 404 into
 * success before the shared feed callback runs.
 */
#include "actions/gddmhRemovePermission.h"

#include "actions/DocumentActionSupport.h"
#include "actions/GDataResultValues.h"
#include "actions/dmhRemovePermissionHandler.h"
#include "platform/gdata/GDataEntryACL.h"
#include "platform/gdata/GDataFeedACL.h"
#include "platform/runtime/ClassRegistry.h"
#include "platform/runtime/Exception.h"

#include <QPointer>

namespace tavrel {

TAVREL_REGISTER_CLASS(gddmhRemovePermission)

namespace {

// Returns the first ACL entry of the feed whose scope value equals the address, ignoring case. A
// null feed gives null, entries that are not ACL entries or have no scope are passed over, and no
// match gives null.
GDataEntryACLPtr entryOfAddress(const GDataFeedPtr& feed, const QString& address)
{
    if (!feed)
        return nullptr;
    for (const GDataEntryPtr& item : feed->entries()) {
        const auto entry = std::dynamic_pointer_cast<GDataEntryACL>(item);
        const auto scope = entry ? entry->scope() : std::nullopt;
        if (scope && scope->value().compare(address, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return nullptr;
}

} // namespace

void gddmhRemovePermission::executeActionAndCall(const InvocationPtr& invocation,
                                                 const QVariantMap& parameters)
{
    const QString kInvalid = QStringLiteral("InvalidParameterException");
    const auto record =
        DocumentActionSupport::documentFrom(parameters.value(QStringLiteral("documentEntity")));
    if (!record)
        throw Exception(kInvalid, QStringLiteral("Parameter must contain a valid documentEntity key"));
    // The address must be held as a QString itself; a QByteArray or any other convertible variant
    // is refused.
    if (parameters.value(QStringLiteral("mailAddress")).metaType() != QMetaType::fromType<QString>())
        throw Exception(kInvalid, QStringLiteral("Parameter must contain a valid mail key"));
    const QString address = parameters.value(QStringLiteral("mailAddress")).toString();
    const GDataEntryDocPtr document = record->gdataEntry();
    const GDataFeedLinkPtr link = document ? document->ACLFeedLink() : nullptr;

    QUrl target;
    const auto current =
        GDataResultValues::objectFromValue<GDataFeedACL>(parameters.value(QStringLiteral("feedACL")));
    // A supplied list wins over the stored one even when it lacks the address: then target stays
    // empty and the not-found error follows.
    if (current) {
        if (const GDataEntryACLPtr entry = entryOfAddress(current, address))
            target = QUrl(entry->editLink().href());
    } else if (document) {
        // For the built address, list address A and mail x@y give A/user%3Ax%40y, because ':' and
        // '@' are percent-encoded.
        if (const GDataEntryACLPtr entry = entryOfAddress(link ? link->feed() : nullptr, address))
            target = QUrl(entry->editLink().href());
        else if (link && !link->href().isEmpty())
            // A stored list may be old: the user's rule is named by its address.
            target = QUrl(link->href() + QStringLiteral("/") +
                          QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("user:") + address)));
    }
    // With neither a list nor a document, target is empty but this branch is skipped, so the
    // request falls through to noTicketError() below.
    if (target.isEmpty() && (current || document)) {
        callHighLevelInvocation(invocation, parameters, QVariant(),
                                dmhRemovePermissionHandler::permissionNotFoundError(address));
        return;
    }
    GDataServiceTicketPtr ticket;
    if (service() && !target.isEmpty())
        ticket = service()->deleteResourceURL(target, QStringLiteral("*"), removalCallback());
    if (!ticket) {
        callHighLevelInvocation(invocation, parameters, QVariant(), noTicketError());
        return;
    }
    ticket->setProperty(QStringLiteral("documentEntity"), parameters.value(QStringLiteral("documentEntity")));
    ticket->setProperty(QStringLiteral("mailAddress"), address);
    parkInvocation(ticket, invocation);
}

GDataServiceBase::Completion gddmhRemovePermission::removalCallback()
{
    return [self = QPointer<gddmhRemovePermission>(this)](const GDataServiceTicketPtr& ticket,
                                                          const GDataObjectPtr& object, const Error& error) {
        if (!self)
            return;
        // The rule is no longer there (removed by another click, another client, or with its
        // document): the access the request was to end has ended.
        const bool gone = error.domain() == kServiceErrorDomain && error.code() == 404;
        self->_defaultCallbackForFeed(ticket, object, gone ? Error() : error);
    };
}

QVariantMap gddmhRemovePermission::defaultCallbackForParams(const QVariantMap& result)
{
    return result;
}

} // namespace tavrel

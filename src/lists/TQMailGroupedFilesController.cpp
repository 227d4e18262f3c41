/*
 * Groups a mail contact's shared files by owner when the Owner grouping is chosen, and defers to
 * the time-grouped base for every other grouping. columnsForGroupper fetches five columns in
 * MailOwnerColumn order, and the groupers read them by those indices. groupRows picks one of two
 * layouts. When the contact is the user, each other owner gets a group, sorted by address.
 * Otherwise the groups are the user's, the contact's and those shared by others. setEmail regroups
 * when owner grouping is active.
 */
#include "lists/TQMailGroupedFilesController.h"

#include "model/Mail.h"
#include "platform/ui/StringTable.h"

#include <QMap>

namespace tavrel {

namespace {
// The columns of the owner groupper of this list.
enum MailOwnerColumn { MailOwnerAddress, MailOwnerID, MailMeShares, MailContactShares, MailWritersCanInvite };

// Whether the address is among the document's viewers' or editors' addresses.
Predicate sharedWith(const QString& address)
{
    // The address is passed twice because the format has two placeholders.
    return Predicate::format(QStringLiteral("ANY viewers.address == %@ OR ANY editors.address == %@"),
                             address, address);
}
} // namespace

TQMailGroupedFilesController::TQMailGroupedFilesController(ManagedObjectContext* context,
                                                           const QString& entityName, QObject* parent)
    : TQTimeGroupedFilesController(context, entityName, parent)
{}

TQMailGroupedFilesController::~TQMailGroupedFilesController() = default;

QString TQMailGroupedFilesController::sortKeyForExternalKey(const QString& key)
{
    static const QHash<QString, QString> map = {
        {QStringLiteral("owner"), QStringLiteral("updatedDate")},
        {QStringLiteral("sharings"), QStringLiteral("updatedDate")},
    };
    // Owner and sharing columns sort by update date, and any other key sorts by itself.
    return map.value(key, key);
}

QString TQMailGroupedFilesController::sortKeyFor(const QString& key) const
{
    return sortKeyForExternalKey(key);
}

void TQMailGroupedFilesController::setEmail(const std::shared_ptr<Mail>& email)
{
    m_email = email;
    // Regroups only when content follows the store and the owner groups depend on the contact.
    if (automaticallyPreparesContent() && groupper() == Groupper::Owner)
        rearrangeAsAsked();
}

QString TQMailGroupedFilesController::emailAddress() const
{
    return m_email ? m_email->address() : QString();
}

QList<FetchColumn> TQMailGroupedFilesController::columnsForGroupper(Groupper groupper) const
{
    if (groupper != Groupper::Owner)
        return TQTimeGroupedFilesController::columnsForGroupper(groupper);
    // This order must match MailOwnerColumn. The second column yields the owner's object ID, which
    // ownerMeGroups later uses to name each header.
    return {FetchColumn::keyPath(QStringLiteral("owner.address")),
            FetchColumn::keyPath(QStringLiteral("owner")), FetchColumn::condition(sharedWith(username())),
            FetchColumn::condition(sharedWith(emailAddress())),
            FetchColumn::keyPath(QStringLiteral("writersCanInvite"))};
}

QList<TQTimeGroupedFilesController::Group> TQMailGroupedFilesController::groupRows(Groupper groupper,
                                                                                   const QList<Row>& rows)
{
    if (groupper != Groupper::Owner)
        return TQTimeGroupedFilesController::groupRows(groupper, rows);
    // Needs a contact: without one, emailAddress is empty and the three-group layout is used.
    if (m_email && emailAddress() == username())
        return ownerMeGroups(rows);
    return mailOwnerGroups(rows);
}

QList<TQTimeGroupedFilesController::Group>
TQMailGroupedFilesController::mailOwnerGroups(const QList<Row>& rows)
{
    const QString me = username();
    const QString contact = emailAddress();
    QList<ManagedObjectID> mine, contacts, others;
    for (const Row& row : rows) {
        const QString owner = row.text(MailOwnerAddress);
        const bool meShares = row.value(MailMeShares).toBool();
        // The empty checks keep an owner with no address from matching an empty user name or
        // contact address.
        if (!owner.isEmpty() && owner == me)
            mine.append(row.id);
        else if (!owner.isEmpty() && owner == contact) {
            // A contact's file not shared with the user is dropped.
            if (meShares)
                contacts.append(row.id);
        } else if (row.value(MailWritersCanInvite).toBool() && meShares &&
                   row.value(MailContactShares).toBool()) {
            others.append(row.id);
        }
        // Anything else is not shown.
    }
    QList<Group> groups;
    // Groups appear in the order mine, contact's, others, and an empty group gets no header.
    if (!mine.isEmpty())
        groups.append(
            Group{header(TQGroupWrapper::NoGroup, StringTable::text(QStringLiteral("owned by me"))), mine});
    if (!contacts.isEmpty())
        groups.append(Group{header(TQGroupWrapper::NoGroup,
                                   StringTable::format(QStringLiteral("owned by %@"),
                                                       m_email ? m_email->displayName() : QString())),
                            contacts});
    if (!others.isEmpty())
        groups.append(Group{
            header(TQGroupWrapper::NoGroup, StringTable::text(QStringLiteral("owned by others"))), others});
    return groups;
}

QList<TQTimeGroupedFilesController::Group> TQMailGroupedFilesController::ownerMeGroups(const QList<Row>& rows)
{
    const QString me = username();
    const QString unknown = StringTable::text(QStringLiteral("UnknownUser"));
    QList<ManagedObjectID> mine;
    // Owners in ascending order of address, each with the mail record that names its header.
    QMap<QString, std::pair<QVariant, QList<ManagedObjectID>>> owners;
    for (const Row& row : rows) {
        const QString stored = row.text(MailOwnerAddress);
        // Rows with no owner address share one group under the localized unknown-user text.
        const QString owner = stored.isEmpty() ? unknown : stored;
        if (owner == me) {
            mine.append(row.id);
            continue;
        }
        // Other owners' rows are kept only when the user shares them.
        if (!row.value(MailMeShares).toBool())
            continue;
        auto it = owners.find(owner);
        if (it == owners.end())
            it = owners.insert(owner, {row.value(MailOwnerID), {}});
        it->second.append(row.id);
    }
    QList<Group> groups;
    if (!mine.isEmpty())
        groups.append(
            Group{header(TQGroupWrapper::NoGroup, StringTable::text(QStringLiteral("owned by me"))), mine});
    // QMap iterates in ascending key order, which sorts the owner groups by address string.
    for (auto it = owners.cbegin(); it != owners.cend(); ++it) {
        QString name;
        ManagedObjectContext* context = managedObjectContext();
        // Without a context, an ID that cannot convert, or an object that is not a Mail, the
        // header is formatted with an empty name.
        if (context && it->first.canConvert<ManagedObjectID>())
            if (const auto mail = std::dynamic_pointer_cast<Mail>(
                    context->objectWithID(it->first.value<ManagedObjectID>())))
                name = mail->displayName();
        groups.append(
            Group{header(TQGroupWrapper::NoGroup, StringTable::format(QStringLiteral("owned by %@"), name)),
                  it->second});
    }
    return groups;
}

} // namespace tavrel

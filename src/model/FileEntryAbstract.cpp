/*
 * Implements the stored document-list record: typed accessors over its keys, and filling from a
 * documents-list entry. fillAttributeFromGDataEntry copies the plain values and keeps the entry's
 * XML. fillRelationshipFromGdataEntry turns an inline access list into general access and
 * per-person roles, through accessGrantOf and setUserPermissionWithGrants, then fills the owner
 * and the last modifier. Roles are merged by case-folded address and the people looked up in one
 * batch, so each person holds one role and the owner holds no second one. The identifier helpers
 * cut a text after its last separator.
 */
#include "model/FileEntryAbstract.h"

#include "model/ContextFetch.h"
#include "model/FileList.h"
#include "model/GeneralACLPermission.h"
#include "model/Mail.h"
#include "model/RecordValue.h"
#include "platform/gdata/GDataBatchElements.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/system/TQLog.h"

#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <algorithm>

namespace tavrel {

namespace {
// A null text gives a null result, and a text without the separator comes back whole. The last
// separator decides: "a:b:c" with ":" gives "c".
QString afterLast(const QString& text, const QString& separator, Qt::CaseSensitivity cs = Qt::CaseSensitive)
{
    if (text.isNull())
        return {};
    const qsizetype at = text.lastIndexOf(separator, -1, cs);
    return at < 0 ? text : text.mid(at + separator.size());
}
} // namespace

QString FileEntryAbstract::resourceId() const
{
    return recordvalue::stringFrom(valueForKey(QStringLiteral("resourceId")));
}

void FileEntryAbstract::setResourceId(const QString& resourceId)
{
    setValueForKey(QStringLiteral("resourceId"), recordvalue::stringOrNil(resourceId));
}

QString FileEntryAbstract::kind() const
{
    return recordvalue::stringFrom(valueForKey(QStringLiteral("kind")));
}

void FileEntryAbstract::setKind(const QString& kind)
{
    setValueForKey(QStringLiteral("kind"), recordvalue::stringOrNil(kind));
}

QString FileEntryAbstract::title() const
{
    return recordvalue::stringFrom(valueForKey(QStringLiteral("title")));
}

void FileEntryAbstract::setTitle(const QString& title)
{
    setValueForKey(QStringLiteral("title"), recordvalue::stringOrNil(title));
}

QString FileEntryAbstract::filename() const
{
    return recordvalue::stringFrom(valueForKey(QStringLiteral("filename")));
}

void FileEntryAbstract::setFilename(const QString& filename)
{
    setValueForKey(QStringLiteral("filename"), recordvalue::stringOrNil(filename));
}

QString FileEntryAbstract::alternateLink() const
{
    return recordvalue::stringFrom(valueForKey(QStringLiteral("alternateLink")));
}

void FileEntryAbstract::setAlternateLink(const QString& link)
{
    setValueForKey(QStringLiteral("alternateLink"), recordvalue::stringOrNil(link));
}

void FileEntryAbstract::setDate(const QString& key, const QDateTime& date)
{
    // An invalid date clears the key. A valid one is stored in UTC, so stored dates compare alike
    // whatever zone they came in.
    setValueForKey(key, date.isValid() ? QVariant(date.toUTC()) : QVariant());
}

QList<ManagedObjectPtr> FileEntryAbstract::records(const QList<std::shared_ptr<Mail>>& mails)
{
    QList<ManagedObjectPtr> out;
    // Widens each Mail pointer, in order, to the generic record pointer that setToMany takes.
    out.reserve(mails.size());
    for (const auto& m : mails)
        out.append(m);
    return out;
}

qint64 FileEntryAbstract::currentRun()
{
    // Drawn once per process. Shifting right keeps the value non-negative, and OR 1 makes it odd,
    // so it is never 0, the value a cleared mark compares as. For example, a draw of 0 or 1 gives
    // 1.
    static const qint64 run = qint64(QRandomGenerator::system()->generate64() >> 1) | 1;
    return run;
}

void FileEntryAbstract::setAccessListReadFailed(bool flag)
{
    const QString key = QStringLiteral("accessListFailedRun");
    // Setting stores this run's number; clearing compares against 0 and stores nothing. The record
    // is written only when the value differs, so repeating the same call writes nothing.
    const qint64 run = flag ? currentRun() : 0;
    if (int64Value(key) != run)
        setValueForKey(key, flag ? QVariant(run) : QVariant());
}

std::shared_ptr<Mail> FileEntryAbstract::owner() const
{
    return toOne<Mail>(QStringLiteral("owner"));
}

void FileEntryAbstract::setOwner(const std::shared_ptr<Mail>& mail)
{
    setToOne(QStringLiteral("owner"), mail);
}

void FileEntryAbstract::setOwnerIfUnknown(const QString& address, ManagedObjectContext* context)
{
    // Nothing happens when an owner is already linked, when the address is empty, or when there is
    // no context.
    if (owner() || address.isEmpty() || !context)
        return;
    if (auto mail = Mail::mailEntityWithAddress(address, true, context)) {
        mail->setVisible(true);
        setOwner(mail);
        // The access list named no owner, and may name the author in another role: the owner holds one.
        const auto isOwner = [&](const std::shared_ptr<Mail>& person) {
            return person->objectID() == mail->objectID();
        };
        // Each role list is written back only when removeIf actually dropped the owner, so lists
        // that don't hold the owner are left unwritten.
        if (QList<std::shared_ptr<Mail>> people = editors(); people.removeIf(isOwner) > 0)
            setEditors(people);
        if (QList<std::shared_ptr<Mail>> people = viewers(); people.removeIf(isOwner) > 0)
            setViewers(people);
        if (QList<std::shared_ptr<Mail>> people = commenters(); people.removeIf(isOwner) > 0)
            setCommenters(people);
    }
}

std::shared_ptr<Mail> FileEntryAbstract::lastModifiedBy() const
{
    return toOne<Mail>(QStringLiteral("lastModifiedBy"));
}

void FileEntryAbstract::setLastModifiedBy(const std::shared_ptr<Mail>& mail)
{
    setToOne(QStringLiteral("lastModifiedBy"), mail);
}

QList<std::shared_ptr<Mail>> FileEntryAbstract::editors() const
{
    return toMany<Mail>(QStringLiteral("editors"));
}

void FileEntryAbstract::setEditors(const QList<std::shared_ptr<Mail>>& mails)
{
    setToMany(QStringLiteral("editors"), records(mails));
}

QList<std::shared_ptr<Mail>> FileEntryAbstract::viewers() const
{
    return toMany<Mail>(QStringLiteral("viewers"));
}

void FileEntryAbstract::setViewers(const QList<std::shared_ptr<Mail>>& mails)
{
    setToMany(QStringLiteral("viewers"), records(mails));
}

QList<std::shared_ptr<Mail>> FileEntryAbstract::commenters() const
{
    return toMany<Mail>(QStringLiteral("commenters"));
}

void FileEntryAbstract::setCommenters(const QList<std::shared_ptr<Mail>>& mails)
{
    setToMany(QStringLiteral("commenters"), records(mails));
}

QList<std::shared_ptr<Mail>> FileEntryAbstract::others() const
{
    return toMany<Mail>(QStringLiteral("others"));
}

void FileEntryAbstract::setOthers(const QList<std::shared_ptr<Mail>>& mails)
{
    setToMany(QStringLiteral("others"), records(mails));
}

std::shared_ptr<GeneralACLPermission> FileEntryAbstract::generalACL() const
{
    return toOne<GeneralACLPermission>(QStringLiteral("generalACL"));
}

void FileEntryAbstract::setGeneralACL(const std::shared_ptr<GeneralACLPermission>& permission)
{
    const auto previous = generalACL();
    // Linking the same permission again returns here; otherwise the code below would delete the
    // very record it had just linked.
    if (previous == permission)
        return;
    setToOne(QStringLiteral("generalACL"), permission);
    // The old record is deleted only after the link has moved off it, and not when it is already
    // deleted.
    if (previous && !previous->isDeleted())
        if (auto* context = managedObjectContext())
            context->deleteObject(previous);
}

std::shared_ptr<FileList> FileEntryAbstract::listOfFiles() const
{
    return toOne<FileList>(QStringLiteral("listOfFiles"));
}

void FileEntryAbstract::setListOfFiles(const std::shared_ptr<FileList>& list)
{
    setToOne(QStringLiteral("listOfFiles"), list);
}

void FileEntryAbstract::fillAttributeFromGDataEntry(const GDataEntryPtr& gdataEntry)
{
    const auto entry = std::dynamic_pointer_cast<GDataEntryDocBase>(gdataEntry);
    if (!entry)
        return;
    const QString resourceID = entry->resourceID();
    // This is set even for a null resource id, and before any access list is read, because
    // setUserPermissionWithGrants demotes commenters by this flag.
    setHasCommenterSupport(hasCommenterSupportForResourceId(resourceID));
    if (const QDateTime edited = entry->editedDate(); edited.isValid())
        setEditedDate(edited);
    if (const QString tag = entry->ETag(); !tag.isNull())
        setETag(tag);
    if (const QString name = entry->filename(); !name.isNull())
        setFilename(name);
    // These four flags are written unconditionally, unlike the values around them, which are kept
    // when the entry lacks them.
    setIsHidden(entry->isHidden());
    setIsTrashed(entry->isDeleted());
    setIsStarred(entry->isStarred());
    setIsViewed(entry->isViewed());
    if (const QString k = entry->kind(); !k.isNull())
        setKind(k);
    if (const QDateTime commented = entry->lastCommented(); commented.isValid())
        setLastCommented(commented);
    if (const QDateTime viewed = entry->lastViewed(); viewed.isValid())
        setLastViewed(viewed);
    if (const QDateTime published = entry->publishedDate(); published.isValid())
        setPublishedDate(published);
    if (!resourceID.isNull()) {
        setResourceId(resourceID);
        // The identifier is the text after the last ":", so "spreadsheet:x1" gives "x1".
        setIdentifier(identifierFromGDataResourceId(resourceID));
    }
    if (const QString t = entry->title(); !t.isNull())
        setTitle(t);
    if (const QDateTime updated = entry->updatedDate(); updated.isValid())
        setUpdatedDate(updated);
    // writersCanInvite is optional: only an entry that states it changes the record.
    if (const auto invite = entry->writersCanInvite())
        setWritersCanInvite(*invite);
    if (const GDataLink alternate = entry->alternateLink(); !alternate.href().isNull())
        setAlternateLink(alternate.href());

    // The stored text must stand alone: it declares every prefix the entry uses, and those of documents.
    entry->addNamespaces(GDataEntryDocBase::baseDocumentNamespaces());
    if (const QByteArray text = GDataBatchElements::textToStore(*entry); !text.isEmpty())
        setXmlFromUtf8(text);

    if (const auto bytes = entry->quotaBytesUsed())
        setQuotaBytesUsed(QVariant::fromValue<qint64>(*bytes));
}

void FileEntryAbstract::fillRelationshipFromGdataEntry(const GDataEntryPtr& gdataEntry,
                                                       ManagedObjectContext* context)
{
    const auto entry = std::dynamic_pointer_cast<GDataEntryDocBase>(gdataEntry);
    if (!entry)
        return;
    // Only an entry whose access list came inline says who has access; the answers of other changes (a
    // collection's, a rename's) link to the list without holding it, and the stored access stands. So
    // does a list the synchronisation could not read.
    const GDataFeedLinkPtr link = entry->ACLFeedLink();
    if (const GDataFeedPtr feed = link ? link->feed() : nullptr) {
        GDataEntryACLPtr general;
        QList<GDataEntryACLPtr> users;
        for (const GDataEntryPtr& item : feed->entries()) {
            const auto acl = std::dynamic_pointer_cast<GDataEntryACL>(item);
            const auto scope = acl ? acl->scope() : std::nullopt;
            if (!scope)
                continue;
            // Default and domain scopes give the general access, and when there are several the
            // last one wins. Groups are dropped, and every other scope goes on to accessGrantOf.
            if (scope->type() == QLatin1String("default") || scope->type() == QLatin1String("domain"))
                general = acl;
            else if (scope->type() != QLatin1String("group"))
                users.append(acl); // people, and scopes the program does not know, passed over there
        }
        // An inline list makes the access list available again, which also clears a read-failure
        // mark.
        setAccessListUnavailable(false);
        // A list with no default or domain entry unlinks the general access, and so deletes it.
        setGeneralACLWithGDataEntryACL(general, context);
        setUserPermissionWithGDataEntryACLArray(users, context);
    }
    // An answer without the list (an upload into a collection, a new item there) still names its
    // owner as the author: until then the record would count as somebody else's.
    for (const GDataPerson& author : entry->authors())
        if (!author.email().isEmpty()) {
            // Only the first author with an address is tried, and it counts only while no owner is
            // known: after the list has set an owner, it changes nothing.
            setOwnerIfUnknown(author.email(), context);
            break;
        }

    if (const auto modifier = entry->lastModifiedBy(); modifier && !modifier->email().isEmpty()) {
        if (auto mail = Mail::mailEntityWithAddress(modifier->email(), true, context)) {
            mail->setVisible(true);
            // The link is set only when the modifier is a different record.
            if (lastModifiedBy() != mail)
                setLastModifiedBy(mail);
        }
    }
}

void FileEntryAbstract::setGeneralACLWithGDataEntryACL(const GDataEntryACLPtr& entry,
                                                       ManagedObjectContext* context)
{
    if (!entry || !context) {
        // setGeneralACL deletes the record it unlinks.
        setGeneralACL(nullptr);
        return;
    }
    // A new permission record is made on every call, even for unchanged access; setGeneralACL
    // deletes the one it replaces.
    auto permission = context->insertNewObject<GeneralACLPermission>("GeneralACLPermission");
    permission->fillAttributeFromGDataEntry(entry);
    setGeneralACL(permission);
}

std::optional<FileEntryAbstract::AccessGrant> FileEntryAbstract::accessGrantOf(const GDataEntryACL& entry)
{
    const auto scope = entry.scope();
    // General scopes and groups give nobody personal access, so they yield nothing before the role
    // is read.
    if (!scope || scope->type() == QLatin1String("default") || scope->type() == QLatin1String("domain") ||
        scope->type() == QLatin1String("group"))
        return std::nullopt;
    const auto role = entry.role();
    const QString roleValue = role ? role->value() : QString();
    AccessGrant grant;
    grant.address = scope->value();
    if (roleValue == QLatin1String("owner")) {
        grant.rank = AccessRank::Owner;
    } else if (roleValue == QLatin1String("writer")) {
        grant.rank = AccessRank::Editor;
    } else if (roleValue == QLatin1String("reader")) {
        // A reader becomes a commenter when any of its additional roles is "commenter": reader
        // plus commenter gives Commenter, a reader alone gives Viewer.
        bool commenter = false;
        for (const auto& additional : entry.additionalRoles())
            commenter = commenter || additional.value() == QLatin1String("commenter");
        grant.rank = commenter ? AccessRank::Commenter : AccessRank::Viewer;
    } else {
        TQLog("Passed over an access-list entry of the role \"%@\", which this program does not know",
              roleValue);
        return std::nullopt;
    }
    // The role is checked before the scope type, so an unknown role is logged even on an unknown
    // scope. Only "user" scopes give a grant.
    if (scope->type() != QLatin1String("user")) {
        TQLog("Passed over an access-list entry of the scope type \"%@\", which this program does not know",
              scope->type());
        return std::nullopt;
    }
    // An entry without an address names nobody and is dropped.
    if (grant.address.isEmpty())
        return std::nullopt;
    return grant;
}

void FileEntryAbstract::setUserPermissionWithGDataEntryACLArray(const QList<GDataEntryACLPtr>& entries,
                                                                ManagedObjectContext* context)
{
    QList<AccessGrant> grants;
    grants.reserve(entries.size());
    // Null entries and the entries accessGrantOf refuses are skipped; the rest keep their order.
    for (const GDataEntryACLPtr& entry : entries)
        if (entry)
            if (std::optional<AccessGrant> grant = accessGrantOf(*entry))
                grants.append(std::move(*grant));
    setUserPermissionWithGrants(grants, context);
}

void FileEntryAbstract::setUserPermissionWithGrants(const QList<AccessGrant>& grants,
                                                    ManagedObjectContext* context)
{
    using Rank = AccessRank;
    const bool commenterSupport = hasCommenterSupport();
    QList<AccessGrant> people;
    QHash<QString, qsizetype> byAddress;
    for (AccessGrant grant : grants) {
        // Commenters are demoted to viewers before the merge, so on kinds without commenter
        // support the merge compares the demoted rank.
        if (grant.rank == Rank::Commenter && !commenterSupport)
            grant.rank = Rank::Viewer;
        // Addresses merge without regard to letter case, keeping the first spelling and the
        // highest rank: "A@x" as viewer and then "a@x" as editor give one grant, "A@x" as Editor.
        const QString key = grant.address.toCaseFolded();
        if (const auto seen = byAddress.constFind(key); seen != byAddress.constEnd()) {
            people[*seen].rank = std::max(people[*seen].rank, grant.rank);
        } else {
            byAddress.insert(key, people.size());
            people.append(std::move(grant));
        }
    }
    // Every address is looked up before any record is made: one lookup after another, each among all the
    // records made before it, grows with the square of a long list.
    QStringList addresses;
    addresses.reserve(people.size());
    for (const AccessGrant& person : std::as_const(people))
        addresses.append(person.address);
    // mails is read by the same index as addresses; QList::value(i) gives a null pointer past its
    // end, and such a person is skipped.
    const QList<std::shared_ptr<Mail>> mails = Mail::mailEntitiesWithAddresses(addresses, context);

    // One list per rank below Owner, indexed Viewer 0, Commenter 1 and Editor 2; an owner goes to
    // setOwner instead.
    QList<std::shared_ptr<Mail>> sets[int(Rank::Owner)];
    // By identity, not by address in memory: a record no list holds may be gone by the next lookup.
    QSet<ManagedObjectID> placed;
    // Two addresses can lead to one record, so placed keeps each person in the first role reached.
    // An owner entry always takes effect, and when there are several the last one wins.
    for (qsizetype i = 0; i < people.size(); ++i) {
        const std::shared_ptr<Mail>& mail = mails.value(i);
        if (!mail)
            continue;
        mail->setVisible(true);
        if (people.at(i).rank == Rank::Owner)
            setOwner(mail);
        else if (!placed.contains(mail->objectID()))
            sets[int(people.at(i).rank)].append(mail);
        placed.insert(mail->objectID());
    }
    // A list that names no owner leaves the owner the store kept: in no second role.
    if (const auto holder = owner())
        for (auto& set : sets)
            set.removeIf(
                [&](const std::shared_ptr<Mail>& mail) { return mail->objectID() == holder->objectID(); });
    setEditors(sets[int(Rank::Editor)]);
    setViewers(sets[int(Rank::Viewer)]);
    setCommenters(sets[int(Rank::Commenter)]);
    setOthers({});
}

GDataEntryDocPtr FileEntryAbstract::gdataEntry() const
{
    return entryFromXml<GDataEntryDocBase>(xml());
}

std::shared_ptr<FileEntryAbstract>
FileEntryAbstract::fileEntryAbstractWithIdentifier(const QString& identifier, ManagedObjectContext* context)
{
    // A null identifier answers nothing without a fetch; an empty but non-null one is still
    // fetched.
    if (identifier.isNull())
        return {};
    FetchRequest request("FileEntryAbstract");
    request.setPredicate(Predicate::format("identifier = %@", identifier));
    // With a limit of 1, when several records share the identifier, whichever the store returns
    // first is used.
    request.setFetchLimit(1);
    return ContextFetch::firstRecord<FileEntryAbstract>(context, request);
}

QString FileEntryAbstract::identifierFromGDataResourceId(const QString& resourceId)
{
    return afterLast(resourceId, QStringLiteral(":"));
}

QString FileEntryAbstract::identifierFromGDataHref(const QString& href)
{
    // In links the separator is percent-encoded, so "%3A" is searched without regard to case and
    // matches "%3a" as well.
    return afterLast(href, QStringLiteral("%3A"), Qt::CaseInsensitive);
}

QString FileEntryAbstract::identifierFromGDataIdentifier(const QString& identifier)
{
    return afterLast(identifier, QStringLiteral("%3A"), Qt::CaseInsensitive);
}

bool FileEntryAbstract::hasCommenterSupportForResourceId(const QString& resourceId)
{
    // Only the prefix decides: "document:abc" admits commenters, while "spreadsheet:abc" does not.
    return resourceId.startsWith(QLatin1String("document:")) ||
           resourceId.startsWith(QLatin1String("presentation:"));
}

} // namespace tavrel

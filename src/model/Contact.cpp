/*
 * Implements the contact record: accessors over its stored keys and relationships, plus filling
 * from a contacts-API entry. fillAttributeFromGDataEntry sets the name, identifier, ETag, avatar
 * ETag and stored XML, and fillRelationshipFromGdataEntry links the entry's valid addresses to
 * Mail records and picks the primary one. Each change to the mails relationship is followed by
 * updateDisplayName on the mails it touched, and avatar changes are passed on to those mails as
 * avatarPath. A contact inserted into a context gets its ContactCachedAvatar at insertion.
 */
#include "model/Contact.h"

#include "model/ContactAdapter.h"
#include "model/ContactCachedAvatar.h"
#include "model/ContactList.h"
#include "model/ContextFetch.h"
#include "model/Mail.h"
#include "model/RecordValue.h"
#include "platform/gdata/GDataBatchElements.h"
#include "platform/runtime/MailAddress.h"
#include "platform/store/ManagedObjectContext.h"

namespace tavrel {

QString Contact::name() const
{
    return recordvalue::stringFrom(valueForKey(QStringLiteral("name")));
}

void Contact::setName(const QString& name)
{
    setValueForKey(QStringLiteral("name"), recordvalue::stringOrNil(name));
}

QString Contact::avatarETag() const
{
    return recordvalue::stringFrom(valueForKey(QStringLiteral("avatarETag")));
}

void Contact::setAvatarETag(const QString& eTag)
{
    setValueForKey(QStringLiteral("avatarETag"), recordvalue::stringOrNil(eTag));
}

QList<std::shared_ptr<Mail>> Contact::mails() const
{
    return toMany<Mail>(QStringLiteral("mails"));
}

// A mail that joins or leaves a contact shows another name from then on.
void Contact::addMail(const std::shared_ptr<Mail>& mail)
{
    if (!mail)
        return;
    addToMany(QStringLiteral("mails"), mail);
    // Runs after the relationship changes, so the mail reads its new contact when it computes its
    // name.
    mail->updateDisplayName();
}

void Contact::removeMail(const std::shared_ptr<Mail>& mail)
{
    if (!mail)
        return;
    removeFromMany(QStringLiteral("mails"), mail);
    mail->updateDisplayName();
}

void Contact::setMails(const QList<std::shared_ptr<Mail>>& mails)
{
    // Taken before setToMany so that mails leaving the contact refresh their names too; a mail in
    // both lists refreshes twice.
    const auto previous = this->mails();
    QList<ManagedObjectPtr> records;
    for (const auto& m : mails)
        records.append(m);
    setToMany(QStringLiteral("mails"), records);
    for (const auto& m : previous)
        m->updateDisplayName();
    for (const auto& m : mails)
        if (m)
            m->updateDisplayName();
}

std::shared_ptr<Mail> Contact::primaryMail() const
{
    return toOne<Mail>(QStringLiteral("primaryMail"));
}

void Contact::setPrimaryMail(const std::shared_ptr<Mail>& mail)
{
    setToOne(QStringLiteral("primaryMail"), mail);
}

std::shared_ptr<ContactList> Contact::contactList() const
{
    return toOne<ContactList>(QStringLiteral("contactList"));
}

void Contact::setContactList(const std::shared_ptr<ContactList>& list)
{
    setToOne(QStringLiteral("contactList"), list);
}

std::shared_ptr<ContactCachedAvatar> Contact::contactCachedAvatar() const
{
    return toOne<ContactCachedAvatar>(QStringLiteral("contactCachedAvatar"));
}

QString Contact::avatar() const
{
    const auto cached = contactCachedAvatar();
    return cached ? cached->value() : QString();
}

bool Contact::hasDefaultAvatar() const
{
    const auto cached = contactCachedAvatar();
    // An empty but non-null eTag counts as a real avatar; only a missing cache record or a null
    // eTag means the default.
    return !cached || cached->eTag().isNull();
}

void Contact::avatarDidChange()
{
    // Observers of the contact's mails hear the change as avatarPath, so rows that show a mail
    // redraw as well.
    didChangeValueForKey(QStringLiteral("avatar"));
    for (const auto& mail : mails())
        mail->didChangeValueForKey(QStringLiteral("avatarPath"));
}

std::shared_ptr<ContactAdapter> Contact::adapterObject() const
{
    // Built afresh on each call and carries only the name and the stored XML.
    auto adapter = std::make_shared<ContactAdapter>();
    adapter->setName(name());
    adapter->setXml(xml());
    return adapter;
}

GDataEntryContactPtr Contact::gdataEntry() const
{
    return entryFromXml<GDataEntryContact>(xml());
}

void Contact::setNameAttributeFromGDataEntry(const GDataEntryPtr& gdataEntry)
{
    const auto entry = std::dynamic_pointer_cast<GDataEntryContact>(gdataEntry);
    if (!entry)
        return;
    // The name comes from the first of these that is present: the title, the primary address, the
    // first listed address, or else an empty string; an entry with no title or primary and
    // addresses a@x, b@x gets a@x.
    const QString title = entry->title();
    if (!title.isEmpty()) {
        setName(title);
        return;
    }
    if (const auto primary = entry->primaryEmailAddress()) {
        setName(primary->address());
        return;
    }
    const QList<GDataEmail> addresses = entry->emailAddresses();
    setName(addresses.isEmpty() ? QString() : addresses.first().address());
}

void Contact::fillAttributeFromGDataEntry(const GDataEntryPtr& gdataEntry)
{
    const auto entry = std::dynamic_pointer_cast<GDataEntryContact>(gdataEntry);
    if (!entry)
        return;
    setNameAttributeFromGDataEntry(entry);
    // A missing identifier or ETag leaves the stored one as it is rather than clearing it.
    if (const QString id = entry->identifier(); !id.isNull())
        setIdentifier(identifierFromGDataIdentifier(id));
    if (const QString tag = entry->ETag(); !tag.isNull())
        setETag(tag);
    // The stored text declares every prefix the entry uses, and those of contacts.
    entry->addNamespaces(GDataEntryContact::contactNamespaces());
    const GDataLink photo = entry->photoLink();
    // The avatar ETag is cleared when the entry has no photo link or its link has no ETag.
    setAvatarETag(photo.isNull() || photo.ETag().isEmpty() ? QString() : photo.ETag());
    // The stored XML is replaced only when the entry serializes to some text.
    if (const QByteArray text = GDataBatchElements::textToStore(*entry); !text.isEmpty())
        setXmlFromUtf8(text);
}

void Contact::fillRelationshipFromGdataEntry(const GDataEntryPtr& gdataEntry, ManagedObjectContext* context)
{
    const auto entry = std::dynamic_pointer_cast<GDataEntryContact>(gdataEntry);
    if (!entry || !context)
        return;
    QList<std::shared_ptr<Mail>> found;
    for (const GDataEmail& email : entry->emailAddresses()) {
        // Invalid addresses are skipped, and an address that resolves to a record already found is
        // added only once.
        if (!MailAddress::isValidMailAddress(email.address()))
            continue;
        // The same record for every spelling of the address; one that belonged to another contact
        // moves here.
        auto mail = Mail::mailEntityWithAddress(email.address(), true, context);
        if (mail && !found.contains(mail))
            found.append(mail);
    }
    // Replaces the whole relationship, so mails whose addresses the entry no longer lists leave
    // the contact.
    setMails(found);

    std::shared_ptr<Mail> primary;
    if (const auto address = entry->primaryEmailAddress();
        address && MailAddress::isValidMailAddress(address->address()))
        primary = Mail::mailEntityWithAddress(address->address(), true, context);
    // The primary address may be missing from the listed ones; it is then added as well.
    if (primary && !found.contains(primary))
        addMail(primary);
    // With no valid primary address, the first listed mail stands in; with no valid addresses at
    // all, the current primary mail is left untouched.
    if (!primary && !found.isEmpty())
        primary = found.first();
    if (primary && primaryMail() != primary)
        setPrimaryMail(primary);
}

bool Contact::hasChangedAccordingToGDataContact(const GDataEntryPtr& entry) const
{
    const QString theirs = entry ? entry->ETag() : QString();
    const QString mine = eTag();
    // Counts as changed unless both ETags exist and match, so a null entry or a contact never
    // tagged always reports a change.
    return theirs.isNull() || mine.isNull() || theirs != mine;
}

std::shared_ptr<Contact> Contact::contactWithIdentifier(const QString& identifier,
                                                        ManagedObjectContext* context)
{
    // A null identifier fetches nothing; an empty one is still looked up.
    if (identifier.isNull())
        return {};
    FetchRequest request("Contact");
    request.setPredicate(Predicate::format("identifier = %@", identifier));
    request.setFetchLimit(1);
    return ContextFetch::firstRecord<Contact>(context, request);
}

std::shared_ptr<Contact> Contact::contactWithAddress(const QString& address, ManagedObjectContext* context)
{
    // The contact of a mail with the address (ANY mails.address), matched as the mail lookup matches,
    // so that a contact is found exactly when its mail is.
    const auto mail = Mail::lookup(address, context, true);
    return mail ? mail->contact() : nullptr;
}

std::shared_ptr<Contact> Contact::contactWithAddress(const QString& address, bool createIfNotExist,
                                                     ManagedObjectContext* context)
{
    if (auto found = contactWithAddress(address, context))
        return found;
    // Creation needs the flag, a context and a non-empty address.
    if (!createIfNotExist || !context || address.isEmpty())
        return {};
    auto contact = context->insertNewObject<Contact>(QStringLiteral("Contact"));
    contact->setName(address);
    // An address already met elsewhere (an access list) keeps its one record rather than gaining a twin.
    auto mail = Mail::mailEntityWithAddress(address, true, context);
    // An existing label is kept; only a mail without one is labelled with the address.
    if (mail->label().isNull())
        mail->setLabel(address);
    contact->addMail(mail);
    contact->setPrimaryMail(mail);
    return contact;
}

QString Contact::identifierFromGDataIdentifier(const QString& identifier)
{
    if (identifier.isNull())
        return {};
    // Keeps what follows the last slash, so "a/b/c" gives "c"; with no slash lastIndexOf gives -1
    // and the whole string is kept.
    return identifier.mid(identifier.lastIndexOf(QLatin1Char('/')) + 1);
}

QVariant Contact::valueForKey(const QString& key) const
{
    // These two keys are computed from the cached avatar rather than stored; every other key goes
    // to the base class.
    if (key == QLatin1String("avatar"))
        return recordvalue::stringOrNil(avatar());
    if (key == QLatin1String("hasDefaultAvatar"))
        return hasDefaultAvatar();
    return GoogleObject::valueForKey(key);
}

void Contact::awakeFromInsert()
{
    GoogleObject::awakeFromInsert();
    if (auto* context = managedObjectContext())
        setToOne(QStringLiteral("contactCachedAvatar"),
                 context->insertNewObject(QStringLiteral("ContactCachedAvatar")));
}

} // namespace tavrel

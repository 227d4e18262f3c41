/*
 * Mail address record. It stores address, label, favorite and visible, and keeps a displayName
 * derived from the label, the linked contact's name or the address. The name is recomputed when
 * the label, address or contact changes, and, for fetched records, when the contact's name
 * changes. awakeFromFetch installs that watch and endContactWatch removes it. Static lookups match
 * the whole address, exact spelling before case-blind, and consult the context's current
 * RecordLookupCache when there is one; mailEntitiesWithAddresses runs every lookup before
 * inserting the missing records.
 */
#include "model/Mail.h"

#include "model/Contact.h"
#include "model/ContextFetch.h"
#include "model/FileEntryAbstract.h"
#include "model/MailAdapter.h"
#include "model/RecordLookupCache.h"
#include "model/RecordValue.h"
#include "platform/store/KeyValueCoding.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/Predicate.h"

namespace tavrel {

namespace {
const QString kName = QStringLiteral("name");
const QString kDisplayName = QStringLiteral("displayName");

// True only for a valid, non-null QVariant holding a QString. This tells a stored string apart
// from nil or another type.
bool isString(const QVariant& value)
{
    return value.isValid() && !value.isNull() && value.metaType() == QMetaType::fromType<QString>();
}
} // namespace

Mail::~Mail()
{
    // Removes the observer from the contact so that it cannot call back into a destroyed record.
    endContactWatch();
}

QString Mail::address() const
{
    // Reads through the base accessor, bypassing this class's valueForKey override.
    return recordvalue::stringFrom(ManagedObject::valueForKey(QStringLiteral("address")));
}

void Mail::setAddress(const QString& address)
{
    // Goes through the overriding setValueForKey, so the display name and the lookup cache follow
    // the new address.
    setValueForKey(QStringLiteral("address"), recordvalue::stringOrNil(address));
}

QString Mail::label() const
{
    return recordvalue::stringFrom(ManagedObject::valueForKey(QStringLiteral("label")));
}

void Mail::setLabel(const QString& label)
{
    setValueForKey(QStringLiteral("label"), recordvalue::stringOrNil(label));
}

QVariant Mail::favorite() const
{
    return recordvalue::boolOrNil(ManagedObject::valueForKey(QStringLiteral("favorite")));
}

void Mail::setFavorite(const QVariant& favorite)
{
    setValueForKey(QStringLiteral("favorite"), recordvalue::boolOrNil(favorite));
}

QVariant Mail::visible() const
{
    return recordvalue::boolOrNil(ManagedObject::valueForKey(QStringLiteral("visible")));
}

void Mail::setVisible(const QVariant& visible)
{
    setValueForKey(QStringLiteral("visible"), recordvalue::boolOrNil(visible));
}

QString Mail::displayName() const
{
    const QVariant stored = ManagedObject::valueForKey(kDisplayName);
    if (isString(stored))
        return stored.toString();
    // A missing stored name is computed and written back during a const read, hence the
    // const_cast.
    return const_cast<Mail*>(this)->updateDisplayName();
}

std::shared_ptr<Contact> Mail::contact() const
{
    return toOne<Contact>(QStringLiteral("contact"));
}

void Mail::setContact(const std::shared_ptr<Contact>& contact)
{
    setToOne(QStringLiteral("contact"), contact);
    // Recomputed because the name may now come from the new contact. This call installs no watch
    // on the contact's name.
    updateDisplayName();
}

std::shared_ptr<Contact> Mail::primaryForContact() const
{
    return toOne<Contact>(QStringLiteral("primaryForContact"));
}

QList<std::shared_ptr<FileEntryAbstract>> Mail::owns() const
{
    return toMany<FileEntryAbstract>(QStringLiteral("owns"));
}

QList<std::shared_ptr<FileEntryAbstract>> Mail::lastModifiedFiles() const
{
    return toMany<FileEntryAbstract>(QStringLiteral("lastModifiedFiles"));
}

QList<std::shared_ptr<FileEntryAbstract>> Mail::edits() const
{
    return toMany<FileEntryAbstract>(QStringLiteral("edits"));
}

QList<std::shared_ptr<FileEntryAbstract>> Mail::views() const
{
    return toMany<FileEntryAbstract>(QStringLiteral("views"));
}

QList<std::shared_ptr<FileEntryAbstract>> Mail::comments() const
{
    return toMany<FileEntryAbstract>(QStringLiteral("comments"));
}

QString Mail::avatarPath() const
{
    const auto owner = contact();
    return owner ? owner->avatar() : QString();
}

QString Mail::computeDisplayName() const
{
    const QVariant label = ManagedObject::valueForKey(QStringLiteral("label"));
    if (isString(label))
        return label.toString();
    if (const auto owner = contact()) {
        // Read through the base accessor, so any override in Contact is bypassed and only a stored
        // string counts.
        const QVariant name = owner->ManagedObject::valueForKey(kName);
        if (isString(name))
            return name.toString();
    }
    // Last fallback, which may be an empty address.
    return address();
}

QString Mail::updateDisplayName()
{
    const QString name = computeDisplayName();
    // Read through the base accessor: the overriding displayName would recompute and store again.
    const QVariant stored = ManagedObject::valueForKey(kDisplayName);
    // Writing an unchanged value would mark the record changed for nothing.
    if (!isString(stored) || stored.toString() != name || stored.toString().isNull() != name.isNull())
        ManagedObject::setValueForKey(kDisplayName, recordvalue::stringOrNil(name));
    return name;
}

std::shared_ptr<MailAdapter> Mail::adapterObject() const
{
    // A new standalone adapter holding the four values; the display name and relations are not
    // copied.
    auto adapter = std::make_shared<MailAdapter>();
    adapter->setAddress(address());
    adapter->setLabel(label());
    adapter->setFavorite(favorite());
    adapter->setVisible(visible());
    return adapter;
}

void Mail::fillAttributeFromGDataEntry(const GDataEmail& email)
{
    setAddress(email.address());
}

void Mail::fillAttributeFromEmailAddress(const QString& address)
{
    setAddress(address);
}

void Mail::fillAttributeFromAdapter(const IMail& adapter)
{
    // Each setter runs through setValueForKey, so the display name is recomputed after the address
    // and again after the label.
    setAddress(adapter.address());
    setLabel(adapter.label());
    setFavorite(adapter.favorite());
    setVisible(adapter.visible());
}

std::shared_ptr<Mail> Mail::lookup(const QString& address, ManagedObjectContext* context, bool ownedByContact)
{
    // An empty address or a missing context always gives nothing.
    if (address.isEmpty() || !context)
        return {};
    // The whole address with letter case ignored: a shorter address must not find a longer one, and
    // addresses differing only in accents are different mailboxes. The exact spelling is tried first:
    // it is what the service sends back and it is answered from the address index, while the
    // case-blind comparison reads the whole table.
    RecordLookupCache* cache = ownedByContact ? nullptr : RecordLookupCache::current(context);
    // The cache is left out when only contacts' mails may match, since its calls take no such
    // restriction.
    if (cache) {
        if (auto found = cache->mail(address))
            return found;
        // An engaged result ends the lookup even when it holds null. A disengaged one falls
        // through to the fetches below, which include unsaved changes.
        if (const std::optional<std::shared_ptr<Mail>> found = lookupWithCache(address, context, *cache))
            return *found;
    }
    // Restricts matches to mails linked to a contact.
    const QString owned = ownedByContact ? QStringLiteral(" AND contact != nil") : QString();
    for (const QString& comparison : {QStringLiteral("address == %@"), QStringLiteral("address ==[c] %@")}) {
        FetchRequest request("Mail");
        request.setPredicate(Predicate::format(comparison + owned, address));
        // With several records differing only in case, which one comes back depends on the store's
        // order.
        request.setFetchLimit(1);
        if (auto found = ContextFetch::firstRecord<Mail>(context, request)) {
            // Remembered so the next lookup of this address is answered by the cache.
            if (cache)
                cache->rememberMail(found);
            return found;
        }
    }
    return {};
}

std::optional<std::shared_ptr<Mail>>
Mail::lookupWithCache(const QString& address, ManagedObjectContext* context, RecordLookupCache& cache)
{
    // The cache knows the context's unsaved mails: the store is asked for its saved records alone, in
    // the same order. A saved record that no longer carries the address in memory leaves the answer to
    // the whole lookup (nothing).
    for (const int options : {0, int(Predicate::CaseInsensitive)}) {
        FetchRequest request("Mail");
        request.setPredicate(Predicate::format(
            options ? QStringLiteral("address ==[c] %@") : QStringLiteral("address == %@"), address));
        request.setFetchLimit(1);
        // Unsaved changes are left out so the fetch sees only the saved store; the cache answers
        // for the unsaved mails.
        request.setIncludesPendingChanges(false);
        const auto found = ContextFetch::firstRecord<Mail>(context, request);
        if (!found)
            continue;
        if (found->isDeleted() ||
            KeyValueCoding::fold(found->address(), options) != KeyValueCoding::fold(address, options))
            return std::nullopt;
        cache.rememberMail(found);
        return found;
    }
    // Neither fetch hit: the answer is the cache's case-blind match among unsaved mails, which may
    // be null.
    return cache.mailIgnoringCase(address);
}

std::shared_ptr<Mail> Mail::mailEntityWithAddress(const QString& address, ManagedObjectContext* context)
{
    return lookup(address, context, false);
}

std::shared_ptr<Mail> Mail::mailEntityWithAddress(const QString& address, bool createIfNotExist,
                                                  ManagedObjectContext* context)
{
    if (auto found = mailEntityWithAddress(address, context))
        return found;
    // A record is made only with the flag set, a context, and a non-empty address.
    if (!createIfNotExist || !context || address.isEmpty())
        return {};
    auto mail = context->insertNewObject<Mail>(QStringLiteral("Mail"));
    mail->setAddress(address);
    // Remembered so that later lookups find the unsaved record.
    if (RecordLookupCache* cache = RecordLookupCache::current(context))
        cache->rememberMail(mail);
    return mail;
}

QList<std::shared_ptr<Mail>> Mail::mailEntitiesWithAddresses(const QStringList& addresses,
                                                             ManagedObjectContext* context)
{
    // The result has the input's length; entries for empty addresses, or all entries without a
    // context, stay null.
    QList<std::shared_ptr<Mail>> mails(addresses.size());
    if (!context)
        return mails;
    // Every address is looked up before any record is made: a lookup goes through the context's
    // unsaved records, so records made along the way would make a long list quadratic. The records
    // made then are shared by the addresses that differ only in letter case, as the lookup would find.
    QList<qsizetype> missing;
    for (qsizetype i = 0; i < addresses.size(); ++i) {
        if (addresses.at(i).isEmpty())
            continue;
        mails[i] = lookup(addresses.at(i), context, false);
        if (!mails.at(i))
            missing.append(i);
    }
    QHash<QString, std::shared_ptr<Mail>> made;
    RecordLookupCache* cache = RecordLookupCache::current(context);
    for (qsizetype i : std::as_const(missing)) {
        std::shared_ptr<Mail>& mail = made[KeyValueCoding::fold(addresses.at(i), Predicate::CaseInsensitive)];
        if (!mail) {
            mail = context->insertNewObject<Mail>(QStringLiteral("Mail"));
            mail->setAddress(addresses.at(i));
            if (cache)
                cache->rememberMail(mail);
        }
        mails[i] = mail;
    }
    return mails;
}

QVariant Mail::valueForKey(const QString& key) const
{
    // Reading the display name may store it (see displayName).
    if (key == kDisplayName)
        return displayName();
    if (key == QLatin1String("avatarPath"))
        return recordvalue::stringOrNil(avatarPath());
    return ManagedObject::valueForKey(key);
}

void Mail::setValueForKey(const QString& key, const QVariant& value)
{
    // The base write comes first so that updateDisplayName reads the new label or address.
    ManagedObject::setValueForKey(key, value);
    if (key == QLatin1String("label") || key == QLatin1String("address"))
        updateDisplayName();
    // A synchronisation filling this context looks mails up by address: it must know the new one.
    if (key == QLatin1String("address"))
        if (RecordLookupCache* cache = RecordLookupCache::current(managedObjectContext()))
            cache->rememberMail(std::static_pointer_cast<Mail>(weak_from_this().lock()));
}

void Mail::awakeFromFetch()
{
    ManagedObject::awakeFromFetch();
    // Drops any earlier watch so that a repeated fetch does not leave two observers.
    endContactWatch();
    const auto owner = contact();
    if (!owner)
        return;
    m_watchedContact = owner;
    // The callback captures this. The observer must be removed before the record goes away, which
    // endContactWatch does from willTurnIntoFault and the destructor.
    owner->addObserver(kName, this, [this](ManagedObject*, const QString&) { updateDisplayName(); });
}

void Mail::willTurnIntoFault()
{
    // Removed before the base turns the record into a fault.
    endContactWatch();
    ManagedObject::willTurnIntoFault();
}

void Mail::endContactWatch()
{
    // If the contact is already gone there is nothing to remove; the weak pointer is cleared
    // either way.
    if (const auto watched = m_watchedContact.lock())
        watched->removeObserver(kName, this);
    m_watchedContact.reset();
}

} // namespace tavrel

/*
 * Writes service results and local events into the master context on the main thread. Each public
 * entry takes the service's entries, records or their QVariant-wrapped forms and narrows them to
 * the expected types on the caller's thread, reading object ids or value copies there. The change
 * itself runs inside perform, which calls it with the master on the main thread and then saves.
 * Batches go through performEach, which splits them into parts; each part is fetched in one query
 * by prepare, then applied record by record, with one save per part. Records are found again in
 * the master by object id, identifier or address.
 */
#include "model/TQMOCMasterUpdater.h"

#include "model/Category.h"
#include "model/Contact.h"
#include "model/ContactCachedAvatar.h"
#include "model/ContextFetch.h"
#include "model/File.h"
#include "model/FileCachedFile.h"
#include "model/FileCachedIcon.h"
#include "model/Mail.h"
#include "model/MailAdapter.h"
#include "model/MailCorrection.h"
#include "model/TQMOCMaster.h"
#include "platform/gdata/GDataEntryContact.h"
#include "platform/gdata/GDataEntryDocBase.h"
#include "platform/gdata/GDataEntryFolderDoc.h"
#include "platform/gdata/GDataFeedBase.h"
#include "platform/runtime/ThreadDispatch.h"

#include <QElapsedTimer>
#include <algorithm>

namespace tavrel {

namespace {

// Records changed in one turn of the main thread, each turn saved: a change of thousands at once would
// hold the window for seconds, and every lookup in a context with thousands unsaved is slow. A turn past
// kLeastPart records also ends once they have taken kPartMs, so that a slow machine writes smaller parts.
constexpr qsizetype kChunk = 100;
// With kChunk 100 and kLeastPart 50, a part always writes the first 50 records of its slice, then
// keeps going up to 100 only while under kPartMs.
constexpr qsizetype kLeastPart = 50;
constexpr qint64 kPartMs = 25;

// The documents and collections of the identifiers, by identifier, with one indexed fetch.
QHash<QString, std::shared_ptr<FileEntryAbstract>> recordsWithIdentifiers(ManagedObjectContext* context,
                                                                          const QStringList& identifiers)
{
    // When several records share an identifier, the first one fetched wins; records with a null
    // identifier are never keyed.
    QHash<QString, std::shared_ptr<FileEntryAbstract>> found;
    // An empty list returns at once, with no fetch.
    if (identifiers.isEmpty())
        return found;
    FetchRequest request(QStringLiteral("FileEntryAbstract"));
    request.setPredicate(Predicate::format("identifier IN %@", identifiers));
    for (const auto& record : ContextFetch::executeFetchRequestSafely<FileEntryAbstract>(context, request))
        if (const QString identifier = record->identifier();
            !identifier.isNull() && !found.contains(identifier))
            found.insert(identifier, record);
    return found;
}

// The start of each part of performEach: its records found by identifier, with one fetch.
auto fetchingParts(QHash<QString, std::shared_ptr<FileEntryAbstract>>& records,
                   const QStringList& identifiers)
{
    // The lambda keeps references, so records and identifiers must outlive the performEach call.
    // Each part replaces records wholesale, so only the current part's records are held.
    return [&records, &identifiers](TQMOCMaster* master, qsizetype from, qsizetype to) {
        // mid(from, to - from) takes the slice: from 100 to 200 gives identifiers 100 to 199.
        records = recordsWithIdentifiers(master, identifiers.mid(from, to - from));
    };
}

// An entry carried in a QVariant under any of the pointer types the client hands out.
GDataEntryPtr entryFrom(const QVariant& value)
{
    // Only the exact metatype is matched; any other type gives nullptr.
    if (value.metaType() == QMetaType::fromType<GDataEntryPtr>())
        return value.value<GDataEntryPtr>();
    // A generic object that is not an entry casts to nullptr.
    if (value.metaType() == QMetaType::fromType<GDataObjectPtr>())
        return std::dynamic_pointer_cast<GDataEntryBase>(value.value<GDataObjectPtr>());
    if (value.metaType() == QMetaType::fromType<GDataEntryDocPtr>())
        return value.value<GDataEntryDocPtr>();
    if (value.metaType() == QMetaType::fromType<GDataEntryContactPtr>())
        return value.value<GDataEntryContactPtr>();
    return nullptr;
}

QList<GDataEntryPtr> entriesFrom(const QVariantList& values)
{
    QList<GDataEntryPtr> entries;
    // Values that carry no entry are dropped, so the result may be shorter than the input.
    for (const QVariant& value : values)
        if (auto entry = entryFrom(value))
            entries.append(entry);
    return entries;
}

QList<ManagedObjectPtr> recordsFrom(const QVariantList& values)
{
    QList<ManagedObjectPtr> records;
    // Only non-null ManagedObjectPtr values are kept.
    for (const QVariant& value : values)
        if (value.metaType() == QMetaType::fromType<ManagedObjectPtr>())
            if (auto record = value.value<ManagedObjectPtr>())
                records.append(record);
    return records;
}

std::shared_ptr<IMail> mailFrom(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<std::shared_ptr<MailAdapter>>())
        return value.value<std::shared_ptr<MailAdapter>>();
    if (value.metaType() == QMetaType::fromType<std::shared_ptr<IMail>>())
        return value.value<std::shared_ptr<IMail>>();
    return nullptr;
}

// Object ids are read on the calling thread, where the records live; the master context finds its own
// twins by them.
QList<ManagedObjectID> idsOf(const QList<ManagedObjectPtr>& records)
{
    QList<ManagedObjectID> ids;
    for (const auto& record : records)
        if (record && !record->objectID().isNull())
            ids.append(record->objectID());
    return ids;
}

template <class T> std::shared_ptr<T> twin(ManagedObjectContext* context, const ManagedObjectID& id)
{
    // A null id finds nothing without asking the context.
    if (id.isNull())
        return nullptr;
    // A missing object and one of another class (failed cast) both give nullptr; the error is not
    // looked at.
    Error ignored;
    return std::dynamic_pointer_cast<T>(context->existingObjectWithID(id, &ignored));
}

std::shared_ptr<FileEntryAbstract> recordForResourceId(const GDataEntryDocBase& entry,
                                                       ManagedObjectContext* context)
{
    // The resource id is turned into the stored identifier, which is then looked up in the given
    // context.
    const QString identifier = FileEntryAbstract::identifierFromGDataResourceId(entry.resourceID());
    return FileEntryAbstract::fileEntryAbstractWithIdentifier(identifier, context);
}

void fill(FileEntryAbstract& record, const GDataEntryPtr& entry, ManagedObjectContext* context)
{
    // Attributes are filled first, then relationships, which are resolved in the given context.
    record.fillAttributeFromGDataEntry(entry);
    record.fillRelationshipFromGdataEntry(entry, context);
}

void fill(Contact& record, const GDataEntryPtr& entry, ManagedObjectContext* context)
{
    record.fillAttributeFromGDataEntry(entry);
    record.fillRelationshipFromGdataEntry(entry, context);
}

} // namespace

TQMOCMasterUpdater::TQMOCMasterUpdater(TQMOCMaster* masterMOC) : m_masterMOC(masterMOC) {}

std::unique_ptr<TQMOCMasterUpdater> TQMOCMasterUpdater::mocMasterUpdaterWithMasterMOC(TQMOCMaster* masterMOC)
{
    if (!masterMOC)
        return nullptr;
    return std::make_unique<TQMOCMasterUpdater>(masterMOC);
}

void TQMOCMasterUpdater::perform(const std::function<void(TQMOCMaster*)>& change) const
{
    // The master is held weakly: if it is gone, the change is skipped and nothing is saved. The
    // save after every change is what makes each part of performEach a separate save.
    ThreadDispatch::performOnMainThread(
        [this, &change] {
            TQMOCMaster* master = m_masterMOC.data();
            if (!master)
                return;
            change(master);
            master->save();
        },
        true);
}

void TQMOCMasterUpdater::performEach(qsizetype count,
                                     const std::function<void(TQMOCMaster*, qsizetype, qsizetype)>& prepare,
                                     const std::function<void(TQMOCMaster*, qsizetype)>& each) const
{
    // next advances inside the main-thread callback, and the loop reads it again after each
    // perform returns.
    qsizetype next = 0;
    while (next < count) {
        const qsizetype before = next;
        perform([&](TQMOCMaster* master) {
            QElapsedTimer clock;
            clock.start();
            // For count 250, the first part covers 0 to 99 with least 50. Records 0 to 49 always
            // run, then more until 25 ms pass, say up to 72. The next part then starts at 72 and
            // ends at 172.
            const qsizetype end = std::min(count, next + kChunk);
            // prepare is given the whole slice up to end even when the part stops early; the
            // unwritten rest is fetched again by the next part.
            prepare(master, next, end);
            const qsizetype least = std::min(end, next + kLeastPart);
            // The do-while makes each part write at least one record, so the loop moves forward as
            // long as the master exists.
            do {
                each(master, next);
                ++next;
            } while (next < end && (next < least || clock.elapsed() < kPartMs));
        });
        // The master context is gone: nothing more can be written.
        if (next == before)
            return;
    }
}

void TQMOCMasterUpdater::documentCreated(const GDataEntryPtr& gdataEntry, const QString& creator)
{
    const auto entry = std::dynamic_pointer_cast<GDataEntryDocBase>(gdataEntry);
    if (!entry)
        return;
    perform([&](TQMOCMaster* master) {
        // The incremental synchronisation may have brought the document in already: fill that record.
        auto record = recordForResourceId(*entry, master);
        if (!record) {
            // A folder entry class or the kind "folder" makes a Category; anything else makes a
            // File.
            const bool collection = bool(std::dynamic_pointer_cast<GDataEntryFolderDoc>(entry)) ||
                                    entry->kind() == QLatin1String("folder");
            record = std::dynamic_pointer_cast<FileEntryAbstract>(
                master->insertNewObject(collection ? QStringLiteral("Category") : QStringLiteral("File")));
        }
        // If the insertion yields no FileEntryAbstract, nothing is written.
        if (!record)
            return;
        fill(*record, entry, master);
        // The creator is applied after the fill, through setOwnerIfUnknown.
        record->setOwnerIfUnknown(creator, master);
    });
}

void TQMOCMasterUpdater::documentCreated(const QVariant& entry)
{
    // Unrecognised values become nullptr, which the overload's cast then rejects.
    documentCreated(entryFrom(entry));
}

void TQMOCMasterUpdater::documentsUpdated(const QList<GDataEntryPtr>& entries)
{
    // Only document entries are kept. identifiers is built in the same order, so index i names
    // documents.at(i).
    QList<std::shared_ptr<GDataEntryDocBase>> documents;
    for (const GDataEntryPtr& item : entries)
        if (auto entry = std::dynamic_pointer_cast<GDataEntryDocBase>(item))
            documents.append(entry);
    QStringList identifiers;
    for (const auto& entry : documents)
        identifiers.append(FileEntryAbstract::identifierFromGDataResourceId(entry->resourceID()));
    QHash<QString, std::shared_ptr<FileEntryAbstract>> records;
    performEach(documents.size(), fetchingParts(records, identifiers), [&](TQMOCMaster* master, qsizetype i) {
        // Documents with no stored record are skipped: this path never creates one.
        if (const auto record = records.value(identifiers.at(i)))
            fill(*record, documents.at(i), master);
    });
}

void TQMOCMasterUpdater::documentsUpdated(const QVariantList& entries)
{
    documentsUpdated(entriesFrom(entries));
}

void TQMOCMasterUpdater::documentsDeleted(const QList<GDataEntryPtr>& entries)
{
    QStringList identifiers;
    for (const GDataEntryPtr& item : entries)
        if (const auto entry = std::dynamic_pointer_cast<GDataEntryDocBase>(item))
            identifiers.append(FileEntryAbstract::identifierFromGDataIdentifier(entry->identifier()));
    QHash<QString, std::shared_ptr<FileEntryAbstract>> records;
    performEach(identifiers.size(), fetchingParts(records, identifiers),
                [&](TQMOCMaster* master, qsizetype i) {
                    // A record already marked deleted is not deleted again.
                    if (const auto record = records.value(identifiers.at(i)); record && !record->isDeleted())
                        master->deleteObject(record);
                });
}

void TQMOCMasterUpdater::documentsDeleted(const QVariantList& entries)
{
    documentsDeleted(entriesFrom(entries));
}

void TQMOCMasterUpdater::documents(const QList<ManagedObjectPtr>& records, bool isViewed)
{
    QList<ManagedObjectPtr> documents;
    for (const auto& record : records)
        if (std::dynamic_pointer_cast<FileEntryAbstract>(record))
            documents.append(record);
    // Ids are read here on the caller's thread; prepare is empty because each step finds its
    // record by id.
    const QList<ManagedObjectID> ids = idsOf(documents);
    performEach(
        ids.size(), [](TQMOCMaster*, qsizetype, qsizetype) {},
        [&](TQMOCMaster* master, qsizetype i) {
            if (auto record = twin<FileEntryAbstract>(master, ids.at(i))) {
                // Viewed and new are always set opposite: viewed clears new, and unviewed marks
                // new.
                record->setIsViewed(isViewed);
                record->setIsNew(!isViewed);
            }
        });
}

void TQMOCMasterUpdater::documents(const QVariantList& records, bool isViewed)
{
    documents(recordsFrom(records), isViewed);
}

void TQMOCMasterUpdater::documentDownloadedFileAtURL(const ManagedObjectPtr& record, const QUrl& url,
                                                     const Error& error)
{
    // Only File records are handled; any other record, or a null one, returns at once.
    if (!std::dynamic_pointer_cast<File>(record))
        return;
    // The object id is read on the caller's thread; the master finds its own copy by it.
    const ManagedObjectID id = record->objectID();
    perform([&](TQMOCMaster* master) {
        // With no twin, or no cached-file record, the result is dropped.
        if (auto file = twin<File>(master, id))
            if (auto cached = file->fileCachedFile())
                cached->getFileDidFinishWithURL(url, error);
    });
}

void TQMOCMasterUpdater::documentPreviewGeneratedAtURL(const ManagedObjectPtr& record, const QUrl& url,
                                                       const QVariant& error)
{
    if (!std::dynamic_pointer_cast<File>(record))
        return;
    const ManagedObjectID id = record->objectID();
    // Nothing and the null object both mean success.
    const Error failure = error.metaType() == QMetaType::fromType<Error>() ? error.value<Error>() : Error();
    perform([&](TQMOCMaster* master) {
        if (auto file = twin<File>(master, id))
            if (auto cached = file->fileCachedIcon())
                cached->generatePreviewDidFinishWithURL(url, failure);
    });
}

void TQMOCMasterUpdater::contactCreated(const GDataEntryPtr& gdataEntry)
{
    const auto entry = std::dynamic_pointer_cast<GDataEntryContact>(gdataEntry);
    if (!entry)
        return;
    perform([&](TQMOCMaster* master) {
        std::shared_ptr<Contact> record;
        // The first email address that matches an existing contact picks the record; later
        // addresses are not tried.
        for (const GDataEmail& email : entry->emailAddresses()) {
            record = Contact::contactWithAddress(email.address(), master);
            if (record)
                break;
        }
        if (!record)
            record = master->insertNewObject<Contact>(QStringLiteral("Contact"));
        if (record)
            fill(*record, entry, master);
    });
}

void TQMOCMasterUpdater::contactCreated(const QVariant& entry)
{
    contactCreated(entryFrom(entry));
}

void TQMOCMasterUpdater::contactUpdated(const GDataEntryPtr& gdataEntry)
{
    const auto entry = std::dynamic_pointer_cast<GDataEntryContact>(gdataEntry);
    if (!entry)
        return;
    perform([&](TQMOCMaster* master) {
        const QString identifier = Contact::identifierFromGDataIdentifier(entry->identifier());
        // Only an existing contact is filled; an unknown identifier is ignored.
        if (auto record = Contact::contactWithIdentifier(identifier, master))
            fill(*record, entry, master);
    });
}

void TQMOCMasterUpdater::contactUpdated(const QVariant& entry)
{
    contactUpdated(entryFrom(entry));
}

void TQMOCMasterUpdater::contactsDeleted(const QList<ManagedObjectPtr>& records)
{
    QList<ManagedObjectPtr> contacts;
    for (const auto& record : records)
        if (std::dynamic_pointer_cast<Contact>(record))
            contacts.append(record);
    // All these deletions happen in one main-thread turn with one save, not in parts.
    const QList<ManagedObjectID> ids = idsOf(contacts);
    perform([&](TQMOCMaster* master) {
        for (const ManagedObjectID& id : ids)
            if (auto record = twin<Contact>(master, id))
                master->deleteObject(record);
    });
}

void TQMOCMasterUpdater::contactsDeleted(const QVariantList& records)
{
    contactsDeleted(recordsFrom(records));
}

void TQMOCMasterUpdater::contact(const ManagedObjectPtr& record, const QUrl& url, const Error& error)
{
    if (!std::dynamic_pointer_cast<Contact>(record))
        return;
    const ManagedObjectID id = record->objectID();
    perform([&](TQMOCMaster* master) {
        // The avatar result goes to the contact's cached-avatar record, if it has one.
        if (auto found = twin<Contact>(master, id))
            if (auto cached = found->contactCachedAvatar())
                cached->getAvatarDidFinishWithURL(url, error);
    });
}

void TQMOCMasterUpdater::mailCreated(const std::shared_ptr<IMail>& mail)
{
    if (!mail)
        return;
    // A value copy: the caller's object is not read on the main thread while the caller may change it.
    const auto value = mail->adapterObject();
    perform([&](TQMOCMaster* master) {
        // The lookup uses the copied value's address, with true as the second argument; a record
        // found is filled from the copy.
        if (auto record = Mail::mailEntityWithAddress(value->address(), true, master))
            record->fillAttributeFromAdapter(*value);
    });
}

QList<TQMOCMasterUpdater::MailAddressTaken> TQMOCMasterUpdater::mailsUpdated(const QVariantList& items)
{
    struct Change
    {
        ManagedObjectID id;
        QString lookup;
        std::shared_ptr<MailAdapter> value;
    };
    QList<Change> changes;
    for (const QVariant& item : items) {
        // Items that are not maps, or whose mailEntity is not a mail, are skipped.
        if (item.metaType() != QMetaType::fromType<QVariantMap>())
            continue;
        const QVariantMap map = item.toMap();
        const auto mail = mailFrom(map.value(QStringLiteral("mailEntity")));
        if (!mail)
            continue;
        const QVariant previous = map.value(QStringLiteral("mailAddress"));
        // A mailAddress string, when present, is the address to look up; otherwise the mail's own
        // address is used.
        const QString lookup =
            previous.metaType() == QMetaType::fromType<QString>() ? previous.toString() : mail->address();
        changes.append(
            {map.value(QStringLiteral("mailID")).value<ManagedObjectID>(), lookup, mail->adapterObject()});
    }
    QList<MailAddressTaken> refused;
    perform([&](TQMOCMaster* master) {
        for (const Change& change : changes) {
            std::shared_ptr<Mail> record = twin<Mail>(master, change.id);
            // The object id is tried first; the record is looked up by address only when the id
            // finds nothing.
            if (!record)
                record = Mail::mailEntityWithAddress(change.lookup, master);
            // A non-null holder from MailCorrection::apply reports a refusal. The new address and
            // the holder's display name are collected in refused.
            if (const auto holder = MailCorrection::apply(record, *change.value, master))
                refused.append({change.value->address(), holder->displayName()});
        }
    });
    // refused is filled inside the main-thread callback and returned once perform has returned.
    return refused;
}

void TQMOCMasterUpdater::mailsDeleted(const QStringList& addresses)
{
    // Deleted addresses are hidden with setVisible(false), not removed; unknown addresses are
    // ignored.
    perform([&](TQMOCMaster* master) {
        for (const QString& address : addresses)
            if (auto record = Mail::mailEntityWithAddress(address, master))
                record->setVisible(false);
    });
}

} // namespace tavrel

/*
 * Rebuilds the local store from the account's full contact and document feeds. setup adds three
 * steps: the largest changestamp, the contact list (only when the session has a contact manager)
 * and the file list with folders and trashed items. Each arriving page is applied at once into one
 * local context. A stored record that changed is written to a temporary file instead of being
 * filled, and is replayed once every page is in. A parent collection not yet stored is queued as a
 * pending link. finishRebuild replays, links, deletes the stored records no page carried, fills
 * the lists' tags and saves. allSuboperationsDidFinish then stores the stamp and fetches missing
 * access lists. m_rebuildError holds the first failure, and each stage stops once it is set.
 */
#include "actions/FullCoreDataUpdateOperation.h"

#include "actions/CoreDataUpdateSupport.h"
#include "actions/GDataResultValues.h"
#include "actions/TQdmhFetchAccessListOperation.h"
#include "actions/gddmhFileList.h"
#include "model/Category.h"
#include "model/Contact.h"
#include "model/ContactList.h"
#include "model/ContextFetch.h"
#include "model/File.h"
#include "model/FileList.h"
#include "model/RecordLookupCache.h"
#include "model/TQMOCManager.h"
#include "pipeline/TQSessionProtocol.h"
#include "pipeline/VUvodozuManager.h"
#include "platform/gdata/GDataConstants.h"
#include "platform/gdata/GDataEntryContact.h"
#include "platform/gdata/GDataEntryDocBase.h"
#include "platform/gdata/GDataEntryFolderDoc.h"
#include "platform/gdata/GDataObjectFactory.h"
#include "platform/runtime/ClassRegistry.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/runtime/ThreadDispatch.h"
#include "platform/store/FetchColumn.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/SortDescriptor.h"
#include "platform/system/Settings.h"
#include "progress/IProgressStatusConsumer.h"

#include <QDataStream>
#include <QDir>
#include <QTemporaryFile>
#include <algorithm>

namespace tavrel {

TAVREL_REGISTER_CLASS(FullCoreDataUpdateOperation)

namespace {

const QString kListContacts = QStringLiteral("ListContacts");
const QString kFileList = QStringLiteral("FileList");
const QString kLargestChangestamp = QStringLiteral("LargestChangestamp");
// Records looked up with one fetch; so many are set aside or linked late at a time.
constexpr qsizetype kBatch = 500;
// Identifiers read at a time when looking for what the feeds no longer hold.
constexpr qsizetype kDeletionPage = 5000;

// The records of the entity among the identifiers, by identifier, with one indexed fetch.
template <class T>
QHash<QString, std::shared_ptr<T>>
recordsWithIdentifiers(ManagedObjectContext* context, const QString& entity, const QStringList& identifiers)
{
    // Empty identifiers return an empty map without a fetch. Records with a null identifier are
    // skipped, and for a duplicated identifier the first fetched record is kept.
    QHash<QString, std::shared_ptr<T>> map;
    if (identifiers.isEmpty())
        return map;
    FetchRequest request(entity);
    request.setPredicate(Predicate::format("identifier IN %@", identifiers));
    const auto records = ContextFetch::executeFetchRequestSafely<T>(context, request);
    map.reserve(records.size());
    for (const auto& record : records) {
        const QString identifier = record->identifier();
        if (!identifier.isNull() && !map.contains(identifier))
            map.insert(identifier, record);
    }
    return map;
}

// A null string for entries that are not documents; callers test isNull to skip them.
QString documentIdentifier(const GDataEntryPtr& entry)
{
    const auto document = std::dynamic_pointer_cast<GDataEntryDocBase>(entry);
    return document ? FileEntryAbstract::identifierFromGDataResourceId(document->resourceID()) : QString();
}

// A collection is recognised by its kind category term, whatever the entry's class.
bool isCollection(const GDataEntryPtr& entry)
{
    return entry->kindCategory().term() == kGDataCategoryFolderDoc;
}

// The feed's size as far as a page tells it: the total it announces, else, once its last page is in,
// every entry seen. A feed that announces nothing has no total before its last page: the entries seen
// so far would read as all of them.
quint64 totalAfterPage(const GDataFeedBase& page, quint64 seen)
{
    // Examples: announced 120 with 150 seen gives 150, never less than seen. Nothing announced
    // with a next link gives unknown. Nothing announced and no next link gives 150.
    if (const std::optional<qint64> announced = page.totalResults(); announced && *announced >= 0)
        return std::max<quint64>(seen, quint64(*announced));
    return page.nextLink().isNull() ? seen : IProgressStatusConsumer::kUnknownTotal;
}

float percentOf(float part, quint64 total)
{
    // A zero or unknown total yields 0 instead of dividing by it. Example: 50 of 200 gives 25.
    if (total == 0 || total == IProgressStatusConsumer::kUnknownTotal)
        return 0.f;
    return part / float(total) * 100.f;
}

} // namespace

std::shared_ptr<FullCoreDataUpdateOperation>
FullCoreDataUpdateOperation::operationWithSession(TQSessionProtocol* session)
{
    if (!session)
        return nullptr;
    return ThreadDispatch::makeShared<FullCoreDataUpdateOperation>(session);
}

FullCoreDataUpdateOperation::FullCoreDataUpdateOperation() : FullCoreDataUpdateOperation(nullptr) {}

FullCoreDataUpdateOperation::FullCoreDataUpdateOperation(TQSessionProtocol* session)
{
    CoreDataUpdateSupport::configureOperation(*this, kOperationName, session);
}

// The finished notification is posted when the object is destroyed, not when its callback runs.
FullCoreDataUpdateOperation::~FullCoreDataUpdateOperation()
{
    notifyOperationFinished();
}

QStringList FullCoreDataUpdateOperation::keyArguments() const
{
    // One null key: any two full synchronisations are the same request.
    return {QString()};
}

// Steps are added once; a second setup returns early. pagesGoTo turns each page (argument 2) into
// a call on the given member through a weak pointer, so pages that arrive after the operation is
// gone do nothing. A non-null error is returned as the invocation's value.
void FullCoreDataUpdateOperation::setup()
{
    if (!operations().isEmpty())
        return;
    const std::weak_ptr<Operation> weak = weak_from_this();
    const auto pagesGoTo = [weak](Error (FullCoreDataUpdateOperation::*apply)(const GDataFeedPtr&)) {
        return Invocation::invocationWithFunction(
            QStringLiteral("feedPageDidArrive:"), [weak, apply](Invocation& call) -> QVariant {
                const auto self = std::dynamic_pointer_cast<FullCoreDataUpdateOperation>(weak.lock());
                if (!self)
                    return {};
                const Error error =
                    ((*self).*apply)(GDataResultValues::objectFromValue<GDataFeedBase>(call.argument(2)));
                return error.isNull() ? QVariant() : QVariant::fromValue(error);
            });
    };
    // The stamp first: changes made while the lists are fetched come again in the next incremental run.
    m_stampStep = addStep(kLargestChangestamp, {});
    if (VUvodozuManager* contacts = session() ? session()->contactManager() : nullptr)
        m_contactStep =
            addStep(kListContacts,
                    {{gddmhFileList::kFeedPageHandlerKey,
                      QVariant::fromValue(pagesGoTo(&FullCoreDataUpdateOperation::applyContactPage))}},
                    contacts);
    m_fileStep = addStep(kFileList,
                         {{QStringLiteral("showFolders"), true},
                          {QStringLiteral("showTrashed"), true},
                          {gddmhFileList::kFeedPageHandlerKey,
                           QVariant::fromValue(pagesGoTo(&FullCoreDataUpdateOperation::applyDocumentPage))}});
    // The lists take as long as the account is large; a list that stops moving fails in the transfer.
    for (const TQOperationPtr& list : {m_contactStep, m_fileStep})
        if (list)
            list->setIsHeavy(true);
}

void FullCoreDataUpdateOperation::performOperation()
{
    notifyOperationStarted();
    TQAggregateOperation::performOperation();
}

void FullCoreDataUpdateOperation::willStartOperation(const TQOperationPtr& operation)
{
    // Fixed percentages mark each fetch: contacts at 2 and then 5, files at 7 and then 10.
    // Processing reports its own percentage from the counts.
    if (operation == m_contactStep)
        sendProgress(kFetchingContacts, m_progressPartFile, m_progressTotalFiles, 2);
    else if (operation == m_fileStep)
        sendProgress(kFetchingFiles, m_progressPartFile, m_progressTotalFiles, 7);
}

void FullCoreDataUpdateOperation::didFinishOperation(const TQOperationPtr& operation)
{
    if (operation == m_contactStep)
        sendProgress(kFetchingContacts, m_progressPartFile, m_progressTotalFiles, 5);
    else if (operation == m_fileStep)
        sendProgress(kFetchingFiles, m_progressPartFile, m_progressTotalFiles, 10);
}

// A cancelled run only tidies up and performs no callback. The first step error wins over a
// rebuild error, and either wins over a missing feed. The stamp is saved only when everything
// succeeded, so a failed run leaves the previous stamp for the next run.
void FullCoreDataUpdateOperation::allSuboperationsDidFinish()
{
    if (isCancelled()) {
        endRebuild();
        return;
    }
    Error error = firstError();
    if (error.isNull())
        error = m_rebuildError;
    const auto contactFeed = GDataResultValues::objectFromValue<GDataFeedBase>(stepResult(m_contactStep));
    const auto fileFeed = GDataResultValues::objectFromValue<GDataFeedBase>(stepResult(m_fileStep));
    if (error.isNull() && (!contactFeed || !fileFeed))
        error = VUvodozuManager::unexpectedErrorWithReason(
            QStringLiteral("The account's feeds were not fetched"));
    if (error.isNull())
        error = finishRebuild(contactFeed, fileFeed);
    endRebuild();
    bool isStamp = false;
    const QVariant changestamp = stepResult(m_stampStep);
    // A stamp that does not convert to a number is not stored.
    const qint64 stamp = changestamp.toLongLong(&isStamp);
    if (error.isNull() && changestamp.isValid() && isStamp)
        Settings::setValue(CoreDataUpdateSupport::largestChangestampKey(session()), stamp);
    // The lists no page could carry come on their own, behind the list the user sees.
    if (error.isNull())
        if (TQMOCManager* store = session() ? session()->mocManager() : nullptr)
            TQdmhFetchAccessListOperation::fetchMissingAccessLists(
                session(), store->managedObjectContextForCurrentThread());
    const QVariant answer = error.isNull() ? QVariant() : QVariant::fromValue(error);
    // The same value goes as both callback arguments: null on success, the Error otherwise.
    performCallbackWithResult(answer, answer);
}

// Feeds that rebuildInContext applies as single whole pages instead of fetching them.
void FullCoreDataUpdateOperation::setFeeds(const GDataFeedPtr& contactFeed, const GDataFeedPtr& fileFeed)
{
    m_testContactFeed = contactFeed;
    m_testFileFeed = fileFeed;
}

// Runs the whole rebuild synchronously in the given context from the feeds set by setFeeds; a null
// feed is skipped.
Error FullCoreDataUpdateOperation::rebuildInContext(ManagedObjectContext* context)
{
    if (!beginRebuild(context))
        return m_rebuildError;
    if (m_testContactFeed)
        applyContactPage(m_testContactFeed);
    if (m_testFileFeed)
        applyDocumentPage(m_testFileFeed);
    const Error error = finishRebuild(m_testContactFeed, m_testFileFeed);
    endRebuild();
    return error;
}

Error FullCoreDataUpdateOperation::lateOrFailed() const
{
    // A page that comes after the operation ended must change nothing.
    if (isCancelled() || isFinished())
        return VUvodozuManager::unexpectedErrorWithReason(QStringLiteral("The synchronisation has ended"));
    return m_rebuildError;
}

// While a rebuild is active it keeps the first context and returns true. Otherwise it takes the
// given context, else the store's context for the current thread, and resets the error, the save
// counter and the lookup cache.
bool FullCoreDataUpdateOperation::beginRebuild(ManagedObjectContext* context)
{
    if (m_localContext)
        return true;
    if (!context) {
        TQSessionProtocol* owner = session();
        TQMOCManager* store = owner ? owner->mocManager() : nullptr;
        context = store ? store->managedObjectContextForCurrentThread() : nullptr;
    }
    if (!context) {
        m_rebuildError =
            VUvodozuManager::unexpectedErrorWithReason(QStringLiteral("The session has no store"));
        return false;
    }
    m_localContext = context;
    m_rebuildError = Error();
    m_unsavedEntries = 0;
    // Thousands of entries name the same people and collections: found once, then remembered.
    m_lookups = std::make_unique<RecordLookupCache>(context);
    return true;
}

// Releasing m_setAside removes the temporary file, since QTemporaryFile deletes its file by
// default. Clearing the context lets the next beginRebuild start afresh.
void FullCoreDataUpdateOperation::endRebuild()
{
    m_lookups.reset();
    m_setAside.reset();
    m_pendingLinks.clear();
    m_keptContacts.clear();
    m_keptCategories.clear();
    m_keptFiles.clear();
    m_contactList.reset();
    m_fileList.reset();
    m_testContactFeed.reset();
    m_testFileFeed.reset();
    m_localContext = nullptr;
}

// Only the first page decides whether contacts are unchanged, by comparing the stored list's tag
// with the feed's. When they are unchanged, every page is passed over, no contact is counted and
// finishRebuild deletes no contacts.
Error FullCoreDataUpdateOperation::applyContactPage(const GDataFeedPtr& page)
{
    if (const Error late = lateOrFailed(); !late.isNull())
        return late;
    if (!page || !beginRebuild())
        return m_rebuildError;
    if (!m_contactsSeen) {
        m_contactsSeen = true;
        // The feed's tag says whether any contact changed since the last synchronisation.
        m_contactList = ContactList::contactListFromContext(m_localContext);
        m_contactsUnchanged =
            m_contactList && !page->ETag().isNull() && m_contactList->eTag() == page->ETag();
    }
    if (m_contactsUnchanged || !m_contactList)
        return m_rebuildError;
    const QList<GDataEntryPtr> entries = page->entries();
    m_seenContacts += quint64(entries.size());
    m_progressTotalContacts = totalAfterPage(*page, m_seenContacts);
    applyContacts(entries, false);
    return m_rebuildError;
}

// The file list's tag is compared only in finishRebuild, so every document page is applied.
Error FullCoreDataUpdateOperation::applyDocumentPage(const GDataFeedPtr& page)
{
    if (const Error late = lateOrFailed(); !late.isNull())
        return late;
    if (!page || !beginRebuild())
        return m_rebuildError;
    if (!m_documentsSeen) {
        m_documentsSeen = true;
        m_fileList = FileList::fileListFromContext(m_localContext);
    }
    if (!m_fileList)
        return m_rebuildError;
    const QList<GDataEntryPtr> entries = page->entries();
    m_seenFiles += quint64(entries.size());
    m_progressTotalFiles = totalAfterPage(*page, m_seenFiles);
    applyDocuments(entries, false);
    return m_rebuildError;
}

// One fetch covers the whole page. A new contact is inserted only when the entry has an email
// address, a tag, an identifier and an XML element. A stored contact that changed is set aside in
// the first pass and filled when replayed, while a new one is filled at once. The identifier is
// kept either way, so the deletion pass leaves it alone.
void FullCoreDataUpdateOperation::applyContacts(const QList<GDataEntryPtr>& entries, bool replaying)
{
    ManagedObjectContext* context = m_localContext;
    QStringList identifiers;
    identifiers.reserve(entries.size());
    for (const GDataEntryPtr& item : entries)
        if (const auto entry = std::dynamic_pointer_cast<GDataEntryContact>(item))
            identifiers.append(Contact::identifierFromGDataIdentifier(entry->identifier()));
    QHash<QString, std::shared_ptr<Contact>> contacts =
        recordsWithIdentifiers<Contact>(context, QStringLiteral("Contact"), identifiers);
    for (const GDataEntryPtr& item : entries) {
        if (!m_rebuildError.isNull())
            return;
        // An entry that is not a contact is passed over; the walk goes on, so the contacts after it
        // are neither lost nor deleted.
        if (const auto entry = std::dynamic_pointer_cast<GDataEntryContact>(item)) {
            const QString identifier = Contact::identifierFromGDataIdentifier(entry->identifier());
            std::shared_ptr<Contact> contact = contacts.value(identifier);
            const bool stored = bool(contact);
            if (!contact && !entry->emailAddresses().isEmpty() && !entry->ETag().isNull() &&
                !entry->identifier().isNull() && entry->XMLElement()) {
                contact = context->insertNewObject<Contact>(QStringLiteral("Contact"));
                contacts.insert(identifier, contact);
            }
            if (contact) {
                if (contact->hasChangedAccordingToGDataContact(entry)) {
                    if (stored && !replaying) {
                        setAside(Kind::Contact, entry);
                    } else {
                        contact->fillAttributeFromGDataEntry(entry);
                        contact->fillRelationshipFromGdataEntry(entry, context);
                    }
                }
                if (contact->contactList() != m_contactList)
                    contact->setContactList(m_contactList);
            }
            m_keptContacts.insert(identifier);
        }
        // Only the first pass counts, so replayed entries are not counted twice.
        if (!replaying)
            countContact();
        saveIfDue();
    }
}

// One fetch per page is split into collections and files by their stored type. A record of the
// other type yields null, so a new record is inserted. Entries of the folder class that are not
// marked as collections are skipped and not counted.
void FullCoreDataUpdateOperation::applyDocuments(const QList<GDataEntryPtr>& entries, bool replaying)
{
    QStringList identifiers;
    identifiers.reserve(entries.size());
    for (const GDataEntryPtr& item : entries)
        if (const QString identifier = documentIdentifier(item); !identifier.isNull())
            identifiers.append(identifier);
    QHash<QString, std::shared_ptr<Category>> categories;
    QHash<QString, std::shared_ptr<File>> files;
    const auto records = recordsWithIdentifiers<FileEntryAbstract>(
        m_localContext, QStringLiteral("FileEntryAbstract"), identifiers);
    for (auto it = records.cbegin(); it != records.cend(); ++it) {
        if (auto category = std::dynamic_pointer_cast<Category>(it.value()))
            categories.insert(it.key(), category);
        else if (auto file = std::dynamic_pointer_cast<File>(it.value()))
            files.insert(it.key(), file);
    }
    for (const GDataEntryPtr& item : entries) {
        if (!m_rebuildError.isNull())
            return;
        if (isCollection(item)) {
            if (std::dynamic_pointer_cast<GDataEntryDocBase>(item))
                applyCategory(item, categories.value(documentIdentifier(item)), replaying);
        } else if (!std::dynamic_pointer_cast<GDataEntryFolderDoc>(item)) {
            if (std::dynamic_pointer_cast<GDataEntryDocBase>(item))
                applyFile(item, files.value(documentIdentifier(item)), replaying);
            if (!replaying)
                countDocuments(1);
        }
        saveIfDue();
    }
}

// A category changed when the tags differ or the entry has none. New categories are filled and
// linked at once, and stored ones that changed wait for the replay. The category is remembered in
// the lookup cache even when not filled. The two half counts add up to one document.
void FullCoreDataUpdateOperation::applyCategory(const GDataEntryPtr& entry,
                                                std::shared_ptr<Category> category, bool replaying)
{
    ManagedObjectContext* context = m_localContext;
    const QString identifier = documentIdentifier(entry);
    const bool stored = bool(category);
    if (!category)
        category = context->insertNewObject<Category>(QStringLiteral("Category"));
    const bool changed = entry->ETag() != category->eTag() || entry->ETag().isNull();
    const bool fill = changed && (!stored || replaying);
    if (changed && !fill)
        setAside(Kind::Category, entry);
    if (fill)
        category->fillAttributeFromGDataEntry(entry);
    if (m_lookups)
        m_lookups->rememberCategory(category);
    if (!replaying)
        countDocuments(0.5f);
    if (fill)
        linkParents(category, entry, identifier, Kind::Category);
    if (category->listOfFiles() != m_fileList)
        category->setListOfFiles(m_fileList);
    m_keptCategories.insert(identifier);
    if (!replaying)
        countDocuments(0.5f);
}

// A new file always counts as changed and is filled and linked at once; a stored one that changed
// is set aside.
void FullCoreDataUpdateOperation::applyFile(const GDataEntryPtr& entry, std::shared_ptr<File> file,
                                            bool replaying)
{
    const QString identifier = documentIdentifier(entry);
    const bool stored = bool(file);
    if (!file)
        file = m_localContext->insertNewObject<File>(QStringLiteral("File"));
    const bool changed = !stored || entry->ETag() != file->eTag() || entry->ETag().isNull();
    if (changed && stored && !replaying) {
        setAside(Kind::File, entry);
    } else if (changed) {
        file->fillAttributeFromGDataEntry(entry);
        linkParents(file, entry, identifier, Kind::File);
    }
    if (file->listOfFiles() != m_fileList)
        file->setListOfFiles(m_fileList);
    m_keptFiles.insert(identifier);
}

// A parent counts as missing when its collection is not in the store yet. A category with a
// missing parent gets only the base fill, and a file gets its full fill. Both queue a pending link
// with every parent identifier.
void FullCoreDataUpdateOperation::linkParents(const std::shared_ptr<FileEntryAbstract>& record,
                                              const GDataEntryPtr& item, const QString& identifier, Kind kind)
{
    const auto entry = std::dynamic_pointer_cast<GDataEntryDocBase>(item);
    ManagedObjectContext* context = m_localContext;
    // The list's entries carry their access lists inline; one without came from the plain projection,
    // its list too large to be fetched: the people the store knew stay, and the list is not available.
    if (const GDataFeedLinkPtr acl = entry->ACLFeedLink(); !acl || !acl->feed())
        record->setAccessListUnavailable(true);
    QStringList parents;
    bool missing = false;
    for (const GDataLink& link : entry->parentLinks()) {
        const QString parent = FileEntryAbstract::identifierFromGDataHref(link.href());
        parents.append(parent);
        missing = missing || !Category::categoryWithIdentifier(parent, context);
    }
    if (missing && kind == Kind::Category)
        // Access lists and the modifier now; the parent once its page is in.
        record->FileEntryAbstract::fillRelationshipFromGdataEntry(entry, context);
    else
        record->fillRelationshipFromGdataEntry(entry, context);
    if (missing)
        m_pendingLinks.append({identifier, kind, parents});
}

// The temporary file is made and opened on first use. Each record is a kind byte followed by the
// entry's XML. A failure to open or write sets m_rebuildError, which halts the walk.
void FullCoreDataUpdateOperation::setAside(Kind kind, const GDataEntryPtr& entry)
{
    if (!m_setAside) {
        m_setAside =
            std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/tavrel-sync-XXXXXX"));
        if (!m_setAside->open()) {
            m_rebuildError = VUvodozuManager::unexpectedErrorWithReason(
                QStringLiteral("No room for the changed records: %1").arg(m_setAside->errorString()));
            return;
        }
    }
    QDataStream out(m_setAside.get());
    out << quint8(kind) << entry->XMLData();
    if (out.status() != QDataStream::Ok)
        m_rebuildError = VUvodozuManager::unexpectedErrorWithReason(
            QStringLiteral("No room for the changed records: %1").arg(m_setAside->errorString()));
}

// flush makes buffered writes readable before the seek back to the start. Records are read in
// order and parsed with the feed hint their kind gives, then applied in mixed batches, contacts
// before documents in each batch. Example: 700 records apply as 500 at the limit and then 200 at
// the end. A read or parse failure sets the error and stops.
void FullCoreDataUpdateOperation::replaySetAside()
{
    if (!m_setAside || !m_rebuildError.isNull())
        return;
    m_setAside->flush();
    m_setAside->seek(0);
    QDataStream in(m_setAside.get());
    QList<GDataEntryPtr> contacts;
    QList<GDataEntryPtr> documents;
    const auto flush = [&] {
        if (!contacts.isEmpty())
            applyContacts(std::exchange(contacts, {}), true);
        if (!documents.isEmpty())
            applyDocuments(std::exchange(documents, {}), true);
    };
    while (!in.atEnd() && m_rebuildError.isNull()) {
        quint8 kind = 0;
        QByteArray xml;
        in >> kind >> xml;
        Error error;
        const auto entry = std::dynamic_pointer_cast<GDataEntryBase>(GDataObjectFactory::objectWithXMLData(
            xml, &error,
            Kind(kind) == Kind::Contact ? GDataObjectFactory::FeedHint::Contacts
                                        : GDataObjectFactory::FeedHint::Documents));
        if (in.status() != QDataStream::Ok || !entry) {
            m_rebuildError = error.isNull() ? VUvodozuManager::unexpectedErrorWithReason(QStringLiteral(
                                                  "The changed records could not be read back"))
                                            : error;
            return;
        }
        (Kind(kind) == Kind::Contact ? contacts : documents).append(entry);
        if (contacts.size() + documents.size() >= kBatch)
            flush();
    }
    if (m_rebuildError.isNull())
        flush();
}

// For each batch of kBatch links, one fetch finds the records. A category takes the last of its
// parents that now exists. A file gains the parents it lacked and is written only if something was
// added. Parents still absent stay unlinked, and the list is cleared either way.
void FullCoreDataUpdateOperation::resolvePendingLinks()
{
    ManagedObjectContext* context = m_localContext;
    for (qsizetype start = 0; start < m_pendingLinks.size() && m_rebuildError.isNull(); start += kBatch) {
        const QList<PendingLink> batch = m_pendingLinks.mid(start, kBatch);
        QStringList identifiers;
        for (const PendingLink& link : batch)
            identifiers.append(link.identifier);
        const auto records = recordsWithIdentifiers<FileEntryAbstract>(
            context, QStringLiteral("FileEntryAbstract"), identifiers);
        for (const PendingLink& link : batch) {
            const auto record = records.value(link.identifier);
            if (const auto category = std::dynamic_pointer_cast<Category>(record);
                category && link.kind == Kind::Category) {
                // The last parent the store holds, as a collection's own fill takes it.
                std::shared_ptr<Category> found;
                for (const QString& parent : link.parents)
                    if (auto candidate = Category::categoryWithIdentifier(parent, context))
                        found = candidate;
                if (found && category->parent() != found)
                    category->setParent(found);
            } else if (const auto file = std::dynamic_pointer_cast<File>(record);
                       file && link.kind == Kind::File) {
                QList<std::shared_ptr<Category>> categories = file->categories();
                const qsizetype before = categories.size();
                for (const QString& parent : link.parents)
                    if (auto found = Category::categoryWithIdentifier(parent, context);
                        found && !categories.contains(found))
                        categories.append(found);
                if (categories.size() != before)
                    file->setCategories(categories);
            }
            saveIfDue();
        }
    }
    m_pendingLinks.clear();
}

// Keyset paging: the first page is "identifier != nil", each later page is "identifier >" the last
// one read, and a short page ends the walk. Example: 12000 identifiers read as 5000, 5000 and
// 2000, and the 2000-row page stops. Exactly 10000 need a third, empty page. Records without an
// identifier are always gathered.
void FullCoreDataUpdateOperation::gatherNotKept(const QString& entity, const KeptIdentifiers& kept,
                                                QList<ManagedObjectID>& gone)
{
    // The store's identifiers are read in order a page at a time, without their records, and only the
    // records to delete are gathered: an account of any size never sits in memory whole. The context
    // has nothing unsaved yet, so each page is one indexed read.
    QString after;
    for (bool first = true;; first = false) {
        FetchRequest request(entity);
        request.setPredicate(first ? Predicate::format("identifier != nil")
                                   : Predicate::format("identifier > %@", after));
        request.setSortDescriptors({SortDescriptor(QStringLiteral("identifier"))});
        request.setFetchLimit(kDeletionPage);
        Error error;
        const ManagedObjectContext::FetchedValues page = m_localContext->executeFetchRequestForValues(
            request, {FetchColumn::keyPath(QStringLiteral("identifier"))}, &error);
        if (!error.isNull()) {
            m_rebuildError = error;
            return;
        }
        for (qsizetype row = 0; row < page.ids.size(); ++row)
            if (!kept.contains(page.values.text(row, 0)))
                gone.append(page.ids.at(row));
        if (page.ids.size() < kDeletionPage)
            break;
        after = page.values.text(page.ids.size() - 1, 0);
    }
    FetchRequest unnamed(entity);
    unnamed.setPredicate(Predicate::format("identifier == nil"));
    gone += m_localContext->executeFetchRequestForIDs(unnamed);
}

// The forced save comes before gathering so that records inserted in this run are visible to the
// paged reads. Documents also need a file feed. The file list is filled only when its tag differs
// from the feed's or the feed has none. The final 100 percent is sent even when an error ended the
// run.
Error FullCoreDataUpdateOperation::finishRebuild(const GDataFeedPtr& contactFeed,
                                                 const GDataFeedPtr& fileFeed)
{
    if (!beginRebuild())
        return m_rebuildError;
    replaySetAside();
    if (m_rebuildError.isNull())
        resolvePendingLinks();
    // What the feeds no longer hold goes in the last save, as do the lists' tags: a run that ends
    // before it makes the next one do everything again.
    const bool contacts = m_contactsSeen && !m_contactsUnchanged && m_contactList;
    const bool documents = m_documentsSeen && m_fileList && fileFeed;
    // What goes is gathered before anything is deleted: the store is read page by page, which needs
    // nothing unsaved.
    QList<ManagedObjectID> gone;
    if (m_rebuildError.isNull() && (contacts || documents))
        saveIfDue(true);
    if (m_rebuildError.isNull() && contacts)
        gatherNotKept(QStringLiteral("Contact"), m_keptContacts, gone);
    if (m_rebuildError.isNull() && documents) {
        gatherNotKept(QStringLiteral("Category"), m_keptCategories, gone);
        gatherNotKept(QStringLiteral("File"), m_keptFiles, gone);
    }
    if (m_rebuildError.isNull()) {
        for (const ManagedObjectID& id : std::as_const(gone))
            if (const ManagedObjectPtr record = m_localContext->existingObjectWithID(id))
                m_localContext->deleteObject(record);
    }
    if (m_rebuildError.isNull() && contacts)
        m_contactList->fillWithGDataEntry(contactFeed);
    if (m_rebuildError.isNull() && documents &&
        (m_fileList->eTag() != fileFeed->ETag() || fileFeed->ETag().isNull()))
        m_fileList->fillWithGDataEntry(fileFeed);
    if (m_rebuildError.isNull())
        saveIfDue(true);
    // Every page is in: what was seen is the whole feed, announced or not.
    if (m_progressTotalFiles == IProgressStatusConsumer::kUnknownTotal)
        m_progressTotalFiles = m_seenFiles;
    if (m_progressTotalContacts == IProgressStatusConsumer::kUnknownTotal)
        m_progressTotalContacts = m_seenContacts;
    sendProgress(kProcessingFiles, m_progressPartFile, m_progressTotalFiles, 100);
    return m_rebuildError;
}

// Once an error exists, nothing is saved and false is returned. Otherwise it saves on every
// kSaveChunk-th call or when forced, and any save error becomes the rebuild error.
bool FullCoreDataUpdateOperation::saveIfDue(bool force)
{
    if (!m_rebuildError.isNull())
        return false;
    if (!force && ++m_unsavedEntries < kSaveChunk)
        return true;
    m_unsavedEntries = 0;
    m_rebuildError = CoreDataUpdateSupport::saveLocalContext(m_localContext, m_delegate, name());
    return m_rebuildError.isNull();
}

void FullCoreDataUpdateOperation::countContact()
{
    m_progressPartContact += 1;
    sendProgress(kProcessingContacts, m_progressPartContact, m_progressTotalContacts,
                 percentOf(m_progressPartContact, m_progressTotalContacts));
}

void FullCoreDataUpdateOperation::countDocuments(float amount)
{
    m_progressPartFile += amount;
    sendProgress(kProcessingFiles, m_progressPartFile, m_progressTotalFiles,
                 percentOf(m_progressPartFile, m_progressTotalFiles));
}

// `processed` is truncated to a whole count: 12.5 documents report as 12. The sink is used only
// while the consumer object still exists.
void FullCoreDataUpdateOperation::sendProgress(int status, float processed, quint64 total, float percentage)
{
    QObject* consumer = progressConsumer();
    IProgressStatusConsumer* sink = IProgressStatusConsumer::consumerOf(consumer);
    if (!sink)
        return;
    // Queued to the consumer's own thread, in order; the consumer is usually a view's owner, and one
    // gone by then hears nothing.
    const QPointer<QObject> guard(consumer);
    const float whole = float(qint64(processed));
    ThreadDispatch::performOnThread(
        consumer->thread(),
        [guard, sink, status, whole, total, percentage] {
            if (guard)
                sink->progressStatus(status, whole, total, percentage);
        },
        false);
}

// Posted only when m_shouldSendNotification is set, as is the finished notification.
void FullCoreDataUpdateOperation::notifyOperationStarted()
{
    if (m_shouldSendNotification)
        NotificationCenter::defaultCenter().post(Notification(kStartedNotification, QVariant(), {}));
}

void FullCoreDataUpdateOperation::notifyOperationFinished()
{
    if (m_shouldSendNotification)
        NotificationCenter::defaultCenter().post(Notification(kFinishedNotification, QVariant(), {}));
}

} // namespace tavrel

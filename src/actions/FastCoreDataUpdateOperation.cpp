/*
 * Runs the incremental synchronisation as an aggregate of up to two steps: a LargestChangestamp
 * step, added only while no stamp is stored, and a ChangesFeed step. When the changes step starts,
 * it receives the stamp as its argument, or is cancelled if there is none. A finished stamp step
 * stores its stamp. A finished changes step hands its feed to applyChanges, which applies removals
 * and updates in saved parts through updateLocalContextWithParameter. Only if every save succeeded
 * does it then fetch missing access lists, move the stamp on and post the gathered notifications.
 * allSuboperationsDidFinish reports the first step error, else the save error, to the callback.
 */
#include "actions/FastCoreDataUpdateOperation.h"

#include "actions/CoreDataUpdateSupport.h"
#include "actions/GDataResultValues.h"
#include "actions/TQdmhFetchAccessListOperation.h"
#include "model/ContextFetch.h"
#include "model/File.h"
#include "model/FileEntryAbstract.h"
#include "model/Mail.h"
#include "model/RecordLookupCache.h"
#include "model/TQLocalizedStrings.h"
#include "model/TQMOCManager.h"
#include "notifications/TQExternalNotificationCenter.h"
#include "pipeline/TQSessionProtocol.h"
#include "pipeline/VUvodozuManager.h"
#include "platform/gdata/GDataConstants.h"
#include "platform/gdata/GDataEntryDocBase.h"
#include "platform/gdata/GDataFeedDocList.h"
#include "platform/runtime/ClassRegistry.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/runtime/ThreadDispatch.h"
#include "platform/store/FetchColumn.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/Predicate.h"
#include "platform/system/Settings.h"
#include "platform/system/TQLog.h"

#include <QHash>
#include <atomic>

namespace tavrel {

TAVREL_REGISTER_CLASS(FastCoreDataUpdateOperation)

namespace {

const QString kLargestChangestamp = QStringLiteral("LargestChangestamp");
const QString kChangesFeed = QStringLiteral("ChangesFeed");
const QString kStampKey = QStringLiteral("largestChangestamp");

// The counter is process-wide and atomic, so identifiers stay distinct across threads; the first
// one returned is "1".
QString nextNotificationIdentifier()
{
    static std::atomic<quint64> counter{0};
    return QString::number(++counter);
}

// The comparison ignores case. A null mail or an empty username gives false, so without an account
// name every record counts as someone else's.
bool sameAddress(const std::shared_ptr<Mail>& mail, const QString& username)
{
    return mail && !username.isEmpty() && mail->address().compare(username, Qt::CaseInsensitive) == 0;
}

TQExternalNotification notification(const QString& title, const QString& message)
{
    return TQExternalNotification::notificationWithName(
        TQExternalNotification::kTQActionDidFinishNotification, title, message, nextNotificationIdentifier());
}

} // namespace

std::shared_ptr<FastCoreDataUpdateOperation>
FastCoreDataUpdateOperation::operationWithSession(TQSessionProtocol* session)
{
    // No operation is built for a null session.
    if (!session)
        return nullptr;
    return ThreadDispatch::makeShared<FastCoreDataUpdateOperation>(session);
}

FastCoreDataUpdateOperation::FastCoreDataUpdateOperation() : FastCoreDataUpdateOperation(nullptr) {}

FastCoreDataUpdateOperation::FastCoreDataUpdateOperation(TQSessionProtocol* session)
{
    CoreDataUpdateSupport::configureOperation(*this, kOperationName, session);
}

FastCoreDataUpdateOperation::~FastCoreDataUpdateOperation()
{
    // The finished notification is posted on destruction, not when the callback runs.
    notifyOperationFinished();
}

QString FastCoreDataUpdateOperation::username() const
{
    return CoreDataUpdateSupport::accountAddress(session());
}

QString FastCoreDataUpdateOperation::largestChangestampKey() const
{
    return CoreDataUpdateSupport::largestChangestampKey(session());
}

QVariant FastCoreDataUpdateOperation::largestChangestamp()
{
    // The stamp is cached after the first successful read. A stored value that does not convert to
    // an integer leaves it invalid, so the next call reads the settings again. For example, a
    // stored "abc" stays invalid, and setup then adds the stamp step.
    if (!m_largestChangestamp.isValid()) {
        const QVariant stored = Settings::value(largestChangestampKey());
        bool ok = false;
        const qint64 number = stored.toLongLong(&ok);
        if (stored.isValid() && ok)
            m_largestChangestamp = QVariant::fromValue<qint64>(number);
    }
    return m_largestChangestamp;
}

void FastCoreDataUpdateOperation::setLargestChangestamp(const QVariant& stamp)
{
    bool ok = false;
    const qint64 number = stamp.toLongLong(&ok);
    // Invalid or non-integer stamps are ignored; both the cache and the settings keep their old
    // value.
    if (!stamp.isValid() || !ok)
        return;
    // A run that brought nothing leaves the stored stamp as it is, and the settings file unwritten.
    if (largestChangestamp().isValid() && largestChangestamp().toLongLong() == number)
        return;
    m_largestChangestamp = QVariant::fromValue<qint64>(number);
    Settings::setValue(largestChangestampKey(), number);
}

QStringList FastCoreDataUpdateOperation::keyArguments() const
{
    // One null key: any two incremental synchronisations are the same request.
    return {QString()};
}

void FastCoreDataUpdateOperation::setup()
{
    // A second setup call adds no duplicate steps.
    if (!operations().isEmpty())
        return;
    // Left null when a stamp is already stored, so didFinishOperation never mistakes another step
    // for it.
    if (!largestChangestamp().isValid())
        m_stampStep = addStep(kLargestChangestamp, {});
    m_changesStep = addStep(kChangesFeed, {});
}

void FastCoreDataUpdateOperation::performOperation()
{
    notifyOperationStarted();
    TQAggregateOperation::performOperation();
}

void FastCoreDataUpdateOperation::willStartOperation(const TQOperationPtr& operation)
{
    // Only the changes step takes arguments.
    if (operation != m_changesStep)
        return;
    const QVariant stamp = largestChangestamp();
    // The stamp is read when the changes step starts. With none (the stamp step failed or returned
    // nothing), the step is cancelled instead of reading the whole feed.
    if (stamp.isValid())
        operation->setArguments({{kStampKey, stamp}});
    else
        operation->cancel();
}

void FastCoreDataUpdateOperation::didFinishOperation(const TQOperationPtr& operation)
{
    // Once any step has failed, later results are ignored, and the callback reports that first
    // error.
    if (!firstError().isNull())
        return;
    const QVariant result = stepResult(operation);
    if (operation == m_stampStep) {
        // Nothing to apply comes with it: the stamp is where the next changes start.
        if (result.isValid())
            setLargestChangestamp(result);
    } else if (operation == m_changesStep) {
        // A result that is not a document-list feed arrives as null: applyChanges then applies
        // nothing and leaves the stamp where it is.
        applyChanges(GDataResultValues::objectFromValue<GDataFeedDocList>(result));
    }
}

void FastCoreDataUpdateOperation::applyChanges(const std::shared_ptr<GDataFeedDocList>& feed)
{
    // Taken from the feed before anything is applied. It is stored only after the saves succeed.
    const std::optional<qint64> newStamp = feed ? feed->largestChangestamp() : std::nullopt;
    QVariantList removed;
    QVariantList updated;
    if (feed) {
        for (const GDataEntryPtr& entry : feed->entries()) {
            const auto document = std::dynamic_pointer_cast<GDataEntryDocBase>(entry);
            if (!document)
                continue;
            (document->isRemoved() ? removed : updated).append(QVariant::fromValue(entry));
        }
    }
    // An empty feed leaves the store untouched, yet the stamp still moves on. For example, zero
    // entries with stamp 500 store 500.
    if (!removed.isEmpty() || !updated.isEmpty()) {
        updateLocalContextWithParameter({{kDocumentsRemovedKey, removed}, {kDocumentsUpdatedKey, updated}});
        if (!m_error.isNull())
            NotificationCenter::defaultCenter().post(kSaveFailedNotification, QVariant(),
                                                     {{kErrorKey, QVariant::fromValue(m_error)}});
    }
    // The lists that came without their entries are read on their own once the entries are stored.
    const QList<ManagedObjectPtr> withoutAccessList = std::exchange(m_withoutAccessList, {});
    if (m_error.isNull())
        TQdmhFetchAccessListOperation::fetchAccessLists(session(), withoutAccessList);
    // Only changes that are saved move the stamp on: otherwise the next run asks for them again, and
    // tells of them then.
    if (m_error.isNull() && newStamp)
        setLargestChangestamp(QVariant::fromValue<qint64>(*newStamp));
    // Pending notifications are cleared either way, so a failed run never raises them later.
    const QList<TQExternalNotification> notifications = std::exchange(m_pendingNotifications, {});
    if (m_error.isNull())
        if (TQExternalNotificationCenter* center = TQExternalNotificationCenter::defaultCenter())
            for (const TQExternalNotification& item : notifications)
                center->postExternalNotification(item);
}

void FastCoreDataUpdateOperation::allSuboperationsDidFinish()
{
    // A cancelled run gets no callback.
    if (isCancelled())
        return;
    // A step's error takes precedence over the save error.
    const Error error = firstError().isNull() ? m_error : firstError();
    // A null QVariant means success.
    const QVariant answer = error.isNull() ? QVariant() : QVariant::fromValue(error);
    performCallbackWithResult(answer, answer);
}

void FastCoreDataUpdateOperation::updateLocalContextWithParameter(const QVariantMap& parameter)
{
    TQSessionProtocol* owner = session();
    TQMOCManager* store = owner ? owner->mocManager() : nullptr;
    ManagedObjectContext* context = store ? store->managedObjectContextForCurrentThread() : nullptr;
    // Cleared when there is no context; nothing is applied then, and m_error is left as it was.
    m_localContext = context;
    if (!context)
        return;
    const QString user = username();
    const RecordLookupCache lookups(context);

    // Keeps only the list items that convert to document entries.
    const auto entriesOf = [](const QVariant& list) {
        QList<std::shared_ptr<GDataEntryDocBase>> entries;
        for (const QVariant& item : list.toList())
            if (auto entry = std::dynamic_pointer_cast<GDataEntryDocBase>(item.value<GDataEntryPtr>()))
                entries.append(entry);
        return entries;
    };
    const auto removed = entriesOf(parameter.value(kDocumentsRemovedKey));
    const auto updated = entriesOf(parameter.value(kDocumentsUpdatedKey));

    // One indexed fetch for every record the changes name.
    QStringList identifiers;
    for (const auto& entry : removed)
        identifiers.append(FileEntryAbstract::identifierFromGDataResourceId(entry->resourceID()));
    for (const auto& entry : updated)
        identifiers.append(FileEntryAbstract::identifierFromGDataResourceId(entry->resourceID()));
    QHash<QString, std::shared_ptr<FileEntryAbstract>> records;
    if (!identifiers.isEmpty()) {
        FetchRequest request(QStringLiteral("FileEntryAbstract"));
        request.setPredicate(Predicate::format("identifier IN %@", identifiers));
        for (const auto& record :
             ContextFetch::executeFetchRequestSafely<FileEntryAbstract>(context, request))
            if (!records.contains(record->identifier()))
                records.insert(record->identifier(), record);
    }

    // The edited times the store holds now, read from it rather than from records this context may
    // have kept: an entry older than that came in a read an act's answer overtook (stored meanwhile, the
    // feed's page on its way), and would undo the act until the next run.
    QHash<QString, qint64> storedEdited;
    // A value-only fetch, so the dates come from the store and not from objects cached in this
    // context.
    if (!updated.isEmpty()) {
        QStringList names;
        names.reserve(updated.size());
        for (const auto& entry : updated)
            names.append(FileEntryAbstract::identifierFromGDataResourceId(entry->resourceID()));
        FetchRequest request(QStringLiteral("FileEntryAbstract"));
        request.setPredicate(Predicate::format("identifier IN %@", names));
        const ManagedObjectContext::FetchedValues stored = context->executeFetchRequestForValues(
            request, {FetchColumn::keyPath(QStringLiteral("identifier")),
                      FetchColumn::keyPath(QStringLiteral("editedDate"))});
        for (qsizetype row = 0; row < stored.values.rowCount(); ++row) {
            qint64 edited = 0;
            // Rows without a readable edited date are left out, so their entries are never treated
            // as overtaken.
            if (stored.values.instant(row, 1, &edited))
                storedEdited.insert(stored.values.text(row, 0), edited);
        }
    }
    // True only when the store has a date and the entry's date is valid and strictly older. For
    // example, stored 1000 ms and entry 900 ms skips the entry; 1000 against 1000 applies it.
    const auto overtaken = [&storedEdited](const QString& identifier, const GDataEntryDocBase& entry) {
        const auto stored = storedEdited.constFind(identifier);
        const QDateTime edited = entry.editedDate();
        return stored != storedEdited.constEnd() && edited.isValid() && edited.toMSecsSinceEpoch() < *stored;
    };

    // Saved a part at a time, each part a transaction of its own: a change of thousands of documents
    // never holds the store's writes (and a save of the window's waiting for them) for long.
    qsizetype unsaved = 0;
    // Counts each applied entry and saves at every kSavePart-th one (the 100th, the 200th and so
    // on). It returns false on a failed save, which ends the run with the earlier parts already
    // saved and m_error holding the failure.
    const auto applied = [&] {
        if (++unsaved < kSavePart)
            return true;
        unsaved = 0;
        m_error = CoreDataUpdateSupport::saveLocalContext(context, m_delegate, name());
        return m_error.isNull();
    };

    for (const auto& entry : removed) {
        const QString identifier = FileEntryAbstract::identifierFromGDataResourceId(entry->resourceID());
        // take also drops the record from the map, so the updated entries below cannot reuse it.
        if (const auto record = records.take(identifier))
            context->deleteObject(record);
        // A removed entry with no local record still counts toward the part.
        if (!applied())
            return;
    }

    QList<std::shared_ptr<FileEntryAbstract>> newlyShared;
    QList<std::shared_ptr<FileEntryAbstract>> updatedByOthers;
    qsizetype older = 0;
    for (const auto& entry : updated) {
        const QString identifier = FileEntryAbstract::identifierFromGDataResourceId(entry->resourceID());
        // Overtaken entries skip applied() as well, so they do not count toward a part.
        if (overtaken(identifier, *entry)) {
            ++older;
            continue;
        }
        std::shared_ptr<FileEntryAbstract> record = records.value(identifier);
        const bool inserted = !record;
        // Read before fillAttributeFromGDataEntry overwrites it, so the comparison below can see
        // whether the updated date moved.
        const QDateTime updatedBefore = inserted ? QDateTime() : record->updatedDate();
        if (inserted) {
            // A folder kind becomes a Category; every other kind becomes a File.
            const bool collection = entry->kindCategory().term() == kGDataCategoryFolderDoc;
            record = context->insertNewObject<FileEntryAbstract>(collection ? QStringLiteral("Category")
                                                                            : QStringLiteral("File"));
            // Added to the map, so a repeat of the same identifier later in this batch refreshes
            // this record instead of inserting a second one.
            records.insert(identifier, record);
        }
        record->fillAttributeFromGDataEntry(entry);
        // Changes come with their access lists inline; one without lost it to its size (the service's
        // pages are then asked for smaller, down to the plain entry): what the store knew stays.
        if (const GDataFeedLinkPtr acl = entry->ACLFeedLink(); !acl || !acl->feed()) {
            record->setAccessListUnavailable(true);
            // Their access lists are fetched only after every part is saved.
            m_withoutAccessList.append(record);
        }
        record->fillRelationshipFromGdataEntry(entry, context);
        if (inserted) {
            // A newly inserted record is flagged new and announced unless the user owns it; with
            // an empty username, every inserted record counts.
            if (!sameAddress(record->owner(), user)) {
                record->setIsNew(true);
                newlyShared.append(record);
            }
        } else if (std::dynamic_pointer_cast<File>(record) && !sameAddress(record->lastModifiedBy(), user)) {
            // A change the user made (a star, a viewed mark) moves only the entry's edited date: the
            // document itself was updated only when its updated date moved.
            const bool moved = !updatedBefore.isValid() || record->updatedDate() > updatedBefore;
            const QDateTime viewed = record->lastViewed();
            // Example: updated moved from 10:00 to 11:00 and last viewed at 10:30 is notified;
            // viewed at 11:30 is not; a document never viewed is notified whenever its date moved.
            if (moved && (!viewed.isValid() || viewed < record->updatedDate()))
                updatedByOthers.append(record);
        }
        if (!applied())
            return;
    }

    if (older > 0)
        TQLog("Changes: %ld entries older than the stored ones left as stored", long(older));
    // Saves the final partial part. When the count is an exact multiple of kSavePart, unsaved is 0
    // and no extra save runs.
    if (unsaved > 0) {
        m_error = CoreDataUpdateSupport::saveLocalContext(context, m_delegate, name());
        if (!m_error.isNull())
            return;
    }

    // The localized "ManyItems" text takes the count as its first argument.
    const auto manyItems = [](qsizetype count) {
        return TQLocalizedStrings::localizedStringForKey(QStringLiteral("ManyItems")).arg(count);
    };
    if (!newlyShared.isEmpty()) {
        // A single document's title is the notification title; several are summed up as a count.
        const QString title =
            newlyShared.size() == 1 ? newlyShared.first()->title() : manyItems(newlyShared.size());
        m_pendingNotifications.append(notification(
            title, TQLocalizedStrings::localizedStringForKey(QStringLiteral("NewSharedFileNotification"))));
    }
    if (!updatedByOthers.isEmpty()) {
        if (updatedByOthers.size() == 1) {
            const auto modifier = updatedByOthers.first()->lastModifiedBy();
            // An empty name is used when the record has no last modifier.
            const QString who = modifier ? modifier->displayName() : QString();
            m_pendingNotifications.append(notification(
                updatedByOthers.first()->title(),
                TQLocalizedStrings::localizedStringForKey(QStringLiteral("UpdatedSingleFileNotification"))
                    .arg(who)));
        } else {
            m_pendingNotifications.append(notification(
                manyItems(updatedByOthers.size()),
                TQLocalizedStrings::localizedStringForKey(QStringLiteral("UpdatedMultiFilesNotification"))));
        }
    }
}

void FastCoreDataUpdateOperation::notifyOperationStarted()
{
    // Posted only when notifications are switched on, as is the finished notification.
    if (m_shouldSendNotification)
        NotificationCenter::defaultCenter().post(Notification(kStartedNotification, QVariant(), {}));
}

void FastCoreDataUpdateOperation::notifyOperationFinished()
{
    if (m_shouldSendNotification)
        NotificationCenter::defaultCenter().post(Notification(kFinishedNotification, QVariant(), {}));
}

} // namespace tavrel

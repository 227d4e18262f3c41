/*
 * Helpers the document actions share: reading errors, records and entries out of QVariant
 * parameters and answers, sorting a batch's records by what the service did with them, and writing
 * answered entries into the master store. Values are matched by exact meta type, so a value of any
 * other type reads as absent or empty instead of being converted. Store lookups run on the main
 * thread through ThreadDispatch, while batchURL reads the calling thread's own context.
 * answerWithStoredEntry either adds the entry to the request's DeferredStoreWrites or writes it
 * through the updater and then looks the record up again.
 */
#include "actions/DocumentActionSupport.h"

#include "actions/DocumentManagerHandler.h"
#include "actions/GDataResultValues.h"
#include "model/ContextFetch.h"
#include "model/FileList.h"
#include "model/TQLocalizedStrings.h"
#include "model/TQMOCManager.h"
#include "model/TQMOCMaster.h"
#include "model/TQMOCMasterUpdater.h"
#include "pipeline/ActionResultKeys.h"
#include "pipeline/RecordSet.h"
#include "pipeline/RequestRemainder.h"
#include "pipeline/ServiceRefusal.h"
#include "pipeline/TQActionRequester.h"
#include "pipeline/TQSessionProtocol.h"
#include "pipeline/VUvodozuHandler.h"
#include "pipeline/VUvodozuManager.h"
#include "platform/gdata/GDataAuthorizer.h"
#include "platform/runtime/ThreadDispatch.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"

#include <QPointer>

namespace tavrel {

bool DocumentActionSupport::isError(const QVariant& value)
{
    // Both the exact Error meta type and a non-null error are required; a variant holding a null
    // Error, or any other type, counts as no error.
    return value.metaType() == QMetaType::fromType<Error>() && !value.value<Error>().isNull();
}

Error DocumentActionSupport::errorFrom(const QVariant& value)
{
    return TQActionRequester::errorFromVariant(value);
}

QVariant DocumentActionSupport::errorValue(const Error& error)
{
    // A null error is stored as an invalid QVariant, so isError on that answer's error value is
    // false.
    return error.isNull() ? QVariant() : QVariant::fromValue(error);
}

QVariantMap DocumentActionSupport::answer(const QVariant& feed, const Error& error)
{
    return {{kFeedKey, feed}, {kErrorKey, errorValue(error)}};
}

QVariantMap DocumentActionSupport::answer(const QVariant& feed, const QVariant& error)
{
    // The error variant is read through errorFrom first, so both overloads store the same kind of
    // error value.
    return answer(feed, errorFrom(error));
}

bool DocumentActionSupport::isNumber(const QVariant& value)
{
    // Bool counts as a number, so a flag given as true or false passes; a string such as "1" does
    // not.
    switch (value.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

std::shared_ptr<FileEntryAbstract> DocumentActionSupport::documentFrom(const QVariant& value)
{
    // Only a variant holding ManagedObjectPtr itself is accepted; the cast then yields null for
    // managed objects that are not FileEntryAbstract.
    if (value.metaType() != QMetaType::fromType<ManagedObjectPtr>())
        return nullptr;
    return std::dynamic_pointer_cast<FileEntryAbstract>(value.value<ManagedObjectPtr>());
}

GDataEntryDocPtr DocumentActionSupport::documentEntryFrom(const QVariant& value)
{
    return GDataResultValues::objectFromValue<GDataEntryDocBase>(value);
}

QVariantList DocumentActionSupport::recordsNotAnswered(const QVariantList& records, const QVariant& answered)
{
    QSet<QString> done;
    // The answered list may mix records and entries; entries' GData identifiers are converted to
    // record identifiers so both compare alike. An invalid answered value gives an empty list, so
    // every record remains.
    for (const QVariant& value : answered.toList()) {
        if (const auto record = documentFrom(value))
            done.insert(record->identifier());
        else if (const auto entry = GDataResultValues::objectFromValue<GDataEntryBase>(value))
            done.insert(FileEntryAbstract::identifierFromGDataIdentifier(entry->identifier()));
    }
    QVariantList rest;
    // Input order is kept, and values that are not document records are dropped. Example: records
    // A, B, C with B answered gives A, C.
    for (const QVariant& value : records)
        if (const auto record = documentFrom(value); record && !done.contains(record->identifier()))
            rest.append(value);
    return rest;
}

namespace {

// The records whose batch identifiers the error lists under `key`.
QVariantList recordsNamedUnder(const QVariantList& records, const Error& error, const QString& key)
{
    // A single request that says so but names nothing (true) names none of them.
    const QVariant names = error.userInfo().value(key);
    // A boolean under the key means the refusal covered the request without naming entries, so no
    // record is picked out.
    if (names.metaType() == QMetaType::fromType<bool>())
        return {};
    QSet<QString> named;
    // Names arrive as batch (GData) identifiers and are converted to record identifiers before
    // comparison.
    for (const QString& identifier : names.toStringList())
        named.insert(FileEntryAbstract::identifierFromGDataIdentifier(identifier));
    QVariantList found;
    // With no names (key absent or an empty list) the records are not scanned at all.
    if (named.isEmpty())
        return found;
    for (const QVariant& value : records)
        if (const auto record = DocumentActionSupport::documentFrom(value);
            record && named.contains(record->identifier()))
            found.append(value);
    return found;
}

} // namespace

QVariantList DocumentActionSupport::recordsRefusedAsStale(const QVariantList& records, const Error& error)
{
    return recordsNamedUnder(records, error, ServiceRefusal::kStaleKey);
}

QVariantList DocumentActionSupport::recordsGone(const QVariantList& records, const Error& error)
{
    return recordsNamedUnder(records, error, ServiceRefusal::kGoneKey);
}

void DocumentActionSupport::forgetGone(const VUvodozuHandler& handler, const QVariantMap& result)
{
    // The batch's records come from the result's "documentEntities" list, and the gone ones are
    // those the result's error names under the gone key.
    const QVariantList gone = recordsGone(result.value(QStringLiteral("documentEntities")).toList(),
                                          errorFrom(result.value(kErrorKey)));
    QList<GDataEntryPtr> entries;
    // Records without a GData entry are skipped, since the updater deletes by entry.
    for (const QVariant& value : gone)
        if (const auto record = documentFrom(value))
            if (const GDataEntryDocPtr entry = record->gdataEntry())
                entries.append(entry);
    // Nothing is deleted when no entry was found or the handler has no updater.
    if (!entries.isEmpty())
        if (TQMOCMasterUpdater* updater = handler.masterMOCUpdater())
            updater->documentsDeleted(entries);
}

QVariantList DocumentActionSupport::recordsAmong(const QVariantList& records, const QVariantList& among)
{
    // An empty `among` matches nothing, so no RecordSet is built; recordsNotAmong correspondingly
    // returns every record unchanged.
    return among.isEmpty() ? QVariantList() : RecordSet(among).among(records);
}

QVariantList DocumentActionSupport::recordsNotAmong(const QVariantList& records, const QVariantList& among)
{
    return among.isEmpty() ? records : RecordSet(among).notAmong(records);
}

Error DocumentActionSupport::notingStale(const Error& error, const QVariantList& remaining,
                                         const QVariantList& stale, const QVariantList& readBefore,
                                         QVariantMap* parameters)
{
    // Remaining records that are stale or already due to be read first go under readFirst; if
    // there are none, an existing readFirst value is left as it was. Example: remaining A, B with
    // stale B and readBefore A puts A and B there.
    if (const QVariantList first = recordsAmong(remaining, stale + readBefore); !first.isEmpty())
        parameters->insert(RequestRemainder::kReadFirstKey, first);
    // The error is replaced only when some records are stale and no remaining record is outside
    // them. Example: remaining A, B with stale A keeps the original error; stale A, B gives the
    // changed-elsewhere one.
    if (stale.isEmpty() || !recordsNotAmong(remaining, stale).isEmpty())
        return error;
    // The returned error is built from the original together with the localized
    // "ChangedElsewhereError" text.
    return Error::errorWithError(
        error, TQLocalizedStrings::localizedStringForKey(QStringLiteral("ChangedElsewhereError")));
}

QList<TQACLEntry> DocumentActionSupport::aclEntriesFrom(const QVariant& value, bool* ok)
{
    QList<TQACLEntry> entries;
    bool isList = true;
    // A typed QList<TQACLEntry> is taken whole; a QVariantList is read item by item, skipping
    // items of other types and null shared pointers.
    if (value.metaType() == QMetaType::fromType<QList<TQACLEntry>>()) {
        entries = value.value<QList<TQACLEntry>>();
    } else if (value.metaType() == QMetaType::fromType<QVariantList>()) {
        for (const QVariant& item : value.toList()) {
            if (item.metaType() == QMetaType::fromType<TQACLEntry>())
                entries.append(item.value<TQACLEntry>());
            else if (item.metaType() == QMetaType::fromType<std::shared_ptr<TQACLEntry>>())
                if (const auto entry = item.value<std::shared_ptr<TQACLEntry>>())
                    entries.append(*entry);
        }
    } else {
        // Any other type, an invalid QVariant included, reports ok as false with an empty list; a
        // QVariantList of only unusable items still reports true.
        isList = false;
    }
    if (ok)
        *ok = isList;
    return entries;
}

ManagedObjectPtr DocumentActionSupport::masterRecordForEntry(TQMOCMaster* master,
                                                             const GDataEntryDocPtr& entry)
{
    if (!master || !entry)
        return nullptr;
    // The lookup goes by the entry's resource ID, converted into the record identifier form.
    const QString identifier = FileEntryAbstract::identifierFromGDataResourceId(entry->resourceID());
    // The record is read on the main thread, and callOnMainThread hands back the lambda's result
    // to this caller.
    return ThreadDispatch::callOnMainThread([master, identifier]() -> ManagedObjectPtr {
        return FileEntryAbstract::fileEntryAbstractWithIdentifier(identifier, master);
    });
}

QVariantList DocumentActionSupport::masterRecordsForEntries(TQMOCMaster* master, const QVariantList& entries)
{
    // Identifiers are looked up in parts of 500, one main-thread call and one fetch per part.
    // Example: 1200 entries make parts of 500, 500 and 200.
    constexpr qsizetype kLookedUpAtOnce = 500;
    QStringList identifiers;
    // Values that are not document entries are dropped before the lookup, so they never appear in
    // the result.
    for (const QVariant& value : entries)
        if (const GDataEntryDocPtr entry = documentEntryFrom(value))
            identifiers.append(FileEntryAbstract::identifierFromGDataResourceId(entry->resourceID()));
    QVariantList records;
    // Without a master nothing is looked up and the result is empty.
    if (!master)
        return records;
    for (qsizetype start = 0; start < identifiers.size(); start += kLookedUpAtOnce) {
        const QStringList part = identifiers.mid(start, kLookedUpAtOnce);
        // The master is held through QPointer, so a part gets no records if the context is
        // destroyed before the main thread runs the lookup.
        const QPointer<TQMOCMaster> context(master);
        const QHash<QString, ManagedObjectPtr> found =
            ThreadDispatch::callOnMainThread([context, part]() -> QHash<QString, ManagedObjectPtr> {
                QHash<QString, ManagedObjectPtr> byIdentifier;
                if (!context)
                    return byIdentifier;
                FetchRequest request(QStringLiteral("FileEntryAbstract"));
                request.setPredicate(Predicate::format("identifier IN %@", part));
                // When the fetch yields several records with one identifier, the first one is
                // kept.
                for (const auto& record :
                     ContextFetch::executeFetchRequestSafely<FileEntryAbstract>(context, request))
                    if (!byIdentifier.contains(record->identifier()))
                        byIdentifier.insert(record->identifier(), record);
                return byIdentifier;
            });
        // Results are read back in the part's identifier order, so the output follows the input
        // order; identifiers without a record are left out, and an entry given twice yields its
        // record twice.
        for (const QString& identifier : part)
            if (const ManagedObjectPtr record = found.value(identifier))
                records.append(QVariant::fromValue(record));
    }
    return records;
}

QVariantMap DocumentActionSupport::answerWithStoredEntry(const VUvodozuHandler& handler,
                                                         const QVariantMap& result, bool created)
{
    // An answer that carries an error returns as it came, without touching the store.
    if (isError(result.value(kErrorKey)))
        return result;
    const GDataEntryDocPtr entry = documentEntryFrom(result.value(kFeedKey));
    // A request that writes its steps' answers itself, many at a time, takes the entry; the record is
    // the one the step named.
    if (const auto* documents = dynamic_cast<const DocumentManagerHandler*>(&handler); documents && !created)
        if (const auto writes = documents->deferredWrites(); writes && entry)
            if (const QVariant requested = documents->requestedRecord(); documentFrom(requested)) {
                // The entry waits in the request's gatherer, and the step answers the record it
                // was asked about, with no store write or lookup here.
                writes->add(entry);
                return answer(requested, Error());
            }
    // Reached for created documents, handlers that are not a DocumentManagerHandler, requests
    // without a gatherer or a named record, and answers without an entry.
    TQMOCMaster* master = handler.masterMOC();
    TQMOCMasterUpdater* updater = handler.masterMOCUpdater();
    ManagedObjectPtr stored;
    // The store is written only when entry, master and updater are all present; otherwise stored
    // stays null and the unexpected error below is answered.
    if (entry && master && updater) {
        if (created)
            updater->documentCreated(GDataEntryPtr(entry), userName(handler.session()));
        else
            updater->documentsUpdated(QList<GDataEntryPtr>{entry});
        // The record is looked up again after the write, so success depends on the updater having
        // put the entry into the master store.
        stored = masterRecordForEntry(master, entry);
    }
    if (stored)
        return answer(QVariant::fromValue(stored), Error());
    return answer(QVariant(), VUvodozuManager::unexpectedErrorWithReason(
                                  QStringLiteral("The changed document is not in the store")));
}

QString DocumentActionSupport::batchQueryAddress(const GDataEntryBase& entry, const QUrl& batchURL)
{
    // An entry's self link wins whenever its href is non-empty.
    if (const QString self = entry.linkWithRelAttributeValue(QStringLiteral("self")).href(); !self.isEmpty())
        return self;
    const QString identifier = entry.identifier();
    // Query and fragment are removed so that the "/batch" suffix check sees the bare path.
    const QString feed = batchURL.toString(QUrl::RemoveQuery | QUrl::RemoveFragment);
    const QString item = identifier.section(QLatin1Char('/'), -1);
    // Without a batch feed address or a last identifier segment, the whole identifier is used.
    if (!feed.endsWith(QLatin1String("/batch")) || item.isEmpty())
        return identifier;
    // Only "batch" is chopped and the slash stays. Example: feed ".../feeds/default/batch" with an
    // identifier ending in "/doc1" gives ".../feeds/default/doc1".
    return feed.chopped(int(qstrlen("batch"))) + item;
}

QUrl DocumentActionSupport::batchURL(TQSessionProtocol* session)
{
    // A null session, store or context each lead to an empty URL.
    TQMOCManager* store = session ? session->mocManager() : nullptr;
    ManagedObjectContext* context = store ? store->managedObjectContextForCurrentThread() : nullptr;
    if (!context)
        return {};
    // Only read: a document list made up here would be saved by whatever saves this context next.
    FetchRequest request(QStringLiteral("FileList"));
    // Only one FileList record is read; when there are several, the fetch decides which.
    request.setFetchLimit(1);
    const auto list = ContextFetch::firstRecord<FileList>(context, request);
    // A missing record and an empty batch link both give an empty QUrl.
    const QString address = list ? list->batchLinkAddress() : QString();
    return address.isEmpty() ? QUrl() : QUrl(address);
}

QString DocumentActionSupport::userName(TQSessionProtocol* session)
{
    // Empty when there is no session or no authentication.
    const auto authentication = session ? session->authentication() : nullptr;
    return authentication ? authentication->userEmail() : QString();
}

} // namespace tavrel

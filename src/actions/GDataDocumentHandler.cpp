/*
 * Sends document changes to the docs service and sends again those refused only for a stale entity
 * tag. A forced update goes with the stored entry's tag. A 412 answer leads to a fresh read and
 * one more send on what was read. A change batch goes either at once or after a query batch for
 * the records that must be read first. When a refusal address is given, entries answered 412 are
 * read again and compared with what was sent. Those changed only in their tag go a second time,
 * and the two answers are merged. moveParking hands the waiting invocation and the ticket's
 * properties from each ticket to the next.
 */
#include "actions/GDataDocumentHandler.h"

#include "actions/DocumentActionSupport.h"
#include "actions/DocumentManagerHandler.h"
#include "actions/ExpandACLURL.h"
#include "actions/GDataResultValues.h"
#include "actions/GDataServiceTicketAdapter.h"
#include "actions/GDataTicketParking.h"
#include "pipeline/RequestRemainder.h"
#include "platform/gdata/GDataConstants.h"

namespace tavrel {

GDataServiceGoogleDocs* GDataDocumentHandler::service() const
{
    // A gdataManager that is missing or of another type gives nullptr. The callers below test
    // service() before calling it, except startChangeBatch, which relies on its callers having
    // done so.
    auto* manager = qobject_cast<GDataDocumentManager*>(gdataManager());
    return manager ? manager->service() : nullptr;
}

void GDataDocumentHandler::_defaultCallbackForFeed(GDataServiceTicketPtr ticket, GDataObjectPtr object,
                                                   Error error)
{
    GDataServiceTicketAdapter adapter(std::move(ticket));
    GDManagerHandler::_defaultCallbackForFeed(adapter, GDataResultValues::valueForObject(object), error);
}

void GDataDocumentHandler::_defaultCallbackForBatchFeed(GDataServiceTicketPtr ticket, GDataObjectPtr object,
                                                        Error error)
{
    GDataServiceTicketAdapter adapter(std::move(ticket));
    GDManagerHandler::_defaultCallbackForBatchFeed(adapter, GDataResultValues::valueForObject(object), error);
}

GDataServiceBase::Completion GDataDocumentHandler::feedCallback()
{
    return [self = QPointer<GDataDocumentHandler>(this)](const GDataServiceTicketPtr& ticket,
                                                         const GDataObjectPtr& object, const Error& error) {
        if (self)
            self->_defaultCallbackForFeed(ticket, object, error);
    };
}

GDataServiceBase::Completion GDataDocumentHandler::batchFeedCallback()
{
    return [self = QPointer<GDataDocumentHandler>(this)](const GDataServiceTicketPtr& ticket,
                                                         const GDataObjectPtr& object, const Error& error) {
        if (self)
            self->_defaultCallbackForBatchFeed(ticket, object, error);
    };
}

void GDataDocumentHandler::sendForcedUpdate(const InvocationPtr& invocation, const QVariantMap& parameters,
                                            const std::function<void(GDataEntryDocBase&)>& change)
{
    // The record comes from the "documentEntity" parameter. With no record, no entry or no
    // service, nothing is sent and the invocation is answered with noTicketError.
    const auto record =
        DocumentActionSupport::documentFrom(parameters.value(QStringLiteral("documentEntity")));
    const GDataEntryDocPtr entry = record ? record->gdataEntry() : nullptr;
    // The lambdas capture this address, so it serves the first send and, after a refusal, the read
    // and the second send.
    const QUrl url = entry ? ExpandACLURL::expandACLEditURLForGDataDocument(*entry) : QUrl();
    GDataServiceTicketPtr ticket;
    // Without a tag nothing can be sent conditionally, so the current entry is read first and the
    // change is applied to what was read (readForUpdate).
    if (entry && service() && !entry->ETag().isEmpty()) {
        change(*entry);
        // The stored entry goes with its own tag: were it sent over a newer version, it would put back
        // whatever changed elsewhere since it was read.
        ticket = service()->fetchEntryByUpdatingEntry(
            entry, url,
            [self = QPointer<GDataDocumentHandler>(this), url,
             change](const GDataServiceTicketPtr& sent, const GDataObjectPtr& object, const Error& error) {
                if (!self)
                    return;
                // 412 in the service's error domain is the refusal of a stale tag. Instead of
                // reporting it, the handler reads the current entry and tries the change once on
                // it. Any other answer or error goes to the feed callback as it came.
                if (error.domain() == kGDataServiceErrorDomain && error.code() == 412)
                    self->updateAsRead(sent, url, change);
                else
                    self->_defaultCallbackForFeed(sent, object, error);
            });
    } else if (entry && service()) {
        ticket = readForUpdate(url, change);
    }
    if (ticket)
        parkInvocation(ticket, invocation);
    else
        callHighLevelInvocation(invocation, parameters, QVariant(), noTicketError());
}

GDataServiceTicketPtr GDataDocumentHandler::sendBatch(const InvocationPtr& invocation,
                                                      const QVariantMap& parameters,
                                                      const GDataFeedPtr& batch, const QUrl& url)
{
    GDataServiceTicketPtr ticket;
    // A null batch, no service, or an empty or invalid address means no ticket. The invocation is
    // then answered with noTicketError and nullptr is returned.
    if (batch && service() && url.isValid() && !url.isEmpty())
        ticket = service()->fetchFeedWithBatchFeed(batch, url, batchFeedCallback());
    if (ticket)
        parkInvocation(ticket, invocation);
    else
        callHighLevelInvocation(invocation, parameters, QVariant(), noTicketError());
    return ticket;
}

GDataFeedPtr GDataDocumentHandler::batchOfIdentifiers(const QStringList& identifiers,
                                                      const QString& operation,
                                                      const std::function<void(GDataEntryDocBase&)>& change)
{
    const auto batch = GDataFeedBase::feed();
    for (const QString& identifier : identifiers) {
        // Each entry carries only the identifier, which for query batches is a query address, and
        // uses it as its batch ID too, so answers can be matched back through batchIDString.
        const GDataEntryDocPtr entry = GDataEntryDocBase::documentEntry();
        entry->setIdentifier(identifier);
        entry->setBatchIDWithString(identifier);
        entry->setBatchOperation(operation);
        if (change)
            change(*entry);
        batch->addEntry(*entry);
    }
    return batch;
}

namespace {

// An entry sent back names its related feeds (the access list, the revisions); it does not send again the
// ones the service expanded inline.
void removeInlineFeeds(GDataEntryDocBase& entry)
{
    // Only the direct children of the entry element are visited. Under each feedLink, whatever its
    // namespace prefix, the inner content is removed and the link element itself stays.
    for (pugi::xml_node link = entry.XMLElement().first_child(); link; link = link.next_sibling()) {
        const QByteArray name(link.name());
        if (name == "feedLink" || name.endsWith(":feedLink"))
            while (pugi::xml_node inner = link.first_child()) {
                entry.XMLDocument()->noteChanged();
                link.remove_child(inner);
            }
    }
}

} // namespace

GDataFeedPtr GDataDocumentHandler::batchOfStoredEntries(const QVariantList& records, const QString& operation,
                                                        const std::function<void(GDataEntryDocBase&)>& change)
{
    QList<GDataEntryDocPtr> entries;
    for (const QVariant& item : records) {
        // Records that yield no document or no entry are skipped, so the batch can be shorter than
        // the list.
        const auto record = DocumentActionSupport::documentFrom(item);
        if (const GDataEntryDocPtr entry = record ? record->gdataEntry() : nullptr)
            entries.append(entry);
    }
    return batchOfEntries(entries, operation, change);
}

GDataFeedPtr GDataDocumentHandler::batchOfEntries(const QList<GDataEntryDocPtr>& entries,
                                                  const QString& operation,
                                                  const std::function<void(GDataEntryDocBase&)>& change)
{
    const auto batch = GDataFeedBase::feed();
    for (const GDataEntryDocPtr& entry : entries) {
        // The entries are altered in place: inline feeds are dropped, the batch ID and operation
        // are set, and the change is applied. Callers that need the earlier state keep copies, as
        // startChangeBatch does.
        removeInlineFeeds(*entry);
        // changeBatchDidAnswer and answersMerged match answers on this batch ID, which is the
        // entry's identifier.
        entry->setBatchIDWithString(entry->identifier());
        entry->setBatchOperation(operation);
        entry->setNamespaces(entry->completeNamespaces());
        if (change)
            change(*entry);
        batch->addEntry(*entry);
    }
    return batch;
}

void GDataDocumentHandler::sendChangeBatch(const InvocationPtr& invocation, const QVariantMap& parameters,
                                           const QString& operation, const QUrl& url,
                                           const std::function<void(GDataEntryDocBase&)>& change)
{
    const QVariant documents = parameters.value(QStringLiteral("documentEntities"));
    // records holds every record to change, and toRead those of them that RequestRemainder marks
    // to be read before sending. list is the address that query batches go to.
    const QVariantList records = documents.toList();
    const QVariantList toRead =
        DocumentActionSupport::recordsAmong(records, RequestRemainder::readFirst(parameters));
    const QUrl list = parameters.value(QStringLiteral("batchURL")).toUrl();
    // A caller that reads and sends the refused again itself is left to do it.
    const bool readsRefused = !parameters.value(kSendsRefusedAgainKey).toBool();
    // With nothing to read first, the batch goes at once. Refusals are read again at list only
    // when readsRefused is set; an empty address turns that off in startChangeBatch.
    if (toRead.isEmpty()) {
        QList<GDataEntryDocPtr> entries;
        for (const QVariant& item : records)
            if (const auto record = DocumentActionSupport::documentFrom(item))
                if (const GDataEntryDocPtr entry = record->gdataEntry())
                    entries.append(entry);
        GDataServiceTicketPtr ticket;
        if (service() && url.isValid() && !url.isEmpty())
            ticket = startChangeBatch(entries, operation, url, readsRefused ? list : QUrl(), change);
        if (!ticket) {
            callHighLevelInvocation(invocation, parameters, QVariant(), noTicketError());
            return;
        }
        parkInvocation(ticket, invocation);
        // The records travel with the ticket, and moveParking copies them to each ticket that
        // follows.
        ticket->setProperty(QStringLiteral("documentEntities"), documents);
        return;
    }
    QStringList addresses;
    for (const QVariant& item : toRead)
        if (const auto record = DocumentActionSupport::documentFrom(item))
            if (const GDataEntryDocPtr entry = record->gdataEntry())
                addresses.append(DocumentActionSupport::batchQueryAddress(*entry, list));
    GDataServiceTicketPtr read;
    // No service, an invalid list or no address to query means no read, and the invocation is
    // answered with noTicketError.
    if (service() && list.isValid() && !addresses.isEmpty())
        read = service()->fetchFeedWithBatchFeed(
            batchOfIdentifiers(addresses, kGDataBatchOperationQuery), list,
            [self = QPointer<GDataDocumentHandler>(this), records, operation, url,
             change](const GDataServiceTicketPtr& ticket, const GDataObjectPtr& answer, const Error& error) {
                if (self)
                    self->sendChangeBatchAsRead(ticket, answer, error, records, operation, url, change);
            });
    if (!read) {
        callHighLevelInvocation(invocation, parameters, QVariant(), noTicketError());
        return;
    }
    read->setProperty(QStringLiteral("documentEntities"), documents);
    // The read ticket carries the records and the records read first. When refusals are to be
    // read, it also carries the list address, which sendChangeBatchAsRead takes back when it
    // starts the change batch.
    read->setProperty(RequestRemainder::kReadFirstKey, toRead);
    if (readsRefused)
        read->setProperty(kRefusedReadAtKey, list);
    parkInvocation(read, invocation);
}

void GDataDocumentHandler::sendChangeBatchAsRead(const GDataServiceTicketPtr& read,
                                                 const GDataObjectPtr& answer, const Error& error,
                                                 const QVariantList& records, const QString& operation,
                                                 const QUrl& url,
                                                 const std::function<void(GDataEntryDocBase&)>& change)
{
    // A failed read ends the change: the error goes to the batch callback on the read ticket, and
    // nothing is sent.
    if (error) {
        _defaultCallbackForBatchFeed(read, nullptr, error);
        return;
    }
    QHash<QString, GDataEntryDocPtr> fresh;
    for (const BatchEntry& entry :
         GDataResultValues::batchEntriesOfFeed(GDataResultValues::valueForObject(answer)))
        if (entry.statusCode >= 200 && entry.statusCode < 300)
            if (const auto document = GDataResultValues::objectFromValue<GDataEntryDocBase>(entry.entry))
                fresh.insert(document->identifier(), document);
    // What the read showed reaches the store, were the change refused again.
    read->setProperty(DocumentManagerHandler::kReadEntriesKey, readEntries(fresh.values()));
    // What was not read (gone meanwhile) goes as stored: the service says what became of it.
    QList<GDataEntryDocPtr> entries;
    for (const QVariant& item : records) {
        const auto record = DocumentActionSupport::documentFrom(item);
        GDataEntryDocPtr entry = record ? record->gdataEntry() : nullptr;
        if (!entry)
            continue;
        // A read entry replaces the stored one as a copy with its batch answer removed, so its
        // query status does not go out with the change.
        if (const GDataEntryDocPtr found = fresh.value(entry->identifier())) {
            entry = found->copyAs<GDataEntryDocBase>();
            entry->removeBatchAnswer();
        }
        entries.append(entry);
    }
    GDataServiceTicketPtr sent;
    if (service() && !entries.isEmpty())
        sent = startChangeBatch(entries, operation, url, read->propertyForKey(kRefusedReadAtKey).toUrl(),
                                change);
    if (!sent) {
        _defaultCallbackForBatchFeed(read, nullptr, noTicketError());
        return;
    }
    moveParking(read, sent);
}

GDataServiceTicketPtr
GDataDocumentHandler::readForUpdate(const QUrl& url, const std::function<void(GDataEntryDocBase&)>& change)
{
    // Without a service or an address there is no read, and callers then answer with
    // noTicketError.
    if (!service() || url.isEmpty())
        return nullptr;
    return service()->fetchEntryWithURL(
        url, [self = QPointer<GDataDocumentHandler>(this), url,
              change](const GDataServiceTicketPtr& read, const GDataObjectPtr& object, const Error& error) {
            if (self)
                self->updateReadEntry(read, object, error, url, change);
        });
}

void GDataDocumentHandler::updateAsRead(const GDataServiceTicketPtr& refused, const QUrl& url,
                                        const std::function<void(GDataEntryDocBase&)>& change)
{
    // When the read cannot be started, the refused ticket's invocation is answered with
    // noTicketError instead of the 412.
    const GDataServiceTicketPtr read = readForUpdate(url, change);
    if (!read) {
        _defaultCallbackForFeed(refused, nullptr, noTicketError());
        return;
    }
    moveParking(refused, read);
}

void GDataDocumentHandler::updateReadEntry(const GDataServiceTicketPtr& read, const GDataObjectPtr& object,
                                           const Error& error, const QUrl& url,
                                           const std::function<void(GDataEntryDocBase&)>& change)
{
    // Anything other than a document entry ends the update, as an error does. A missing object
    // with no error is reported as noTicketError.
    const auto found = std::dynamic_pointer_cast<GDataEntryDocBase>(object);
    if (error || !found) {
        _defaultCallbackForFeed(read, nullptr, error ? error : noTicketError());
        return;
    }
    // The change goes once more, on what the service holds now and with its tag; a second refusal is
    // the answer.
    const GDataEntryDocPtr entry = found->copyAs<GDataEntryDocBase>();
    // The copy is what gets changed and sent; found stays as it was read and goes to the ticket
    // under kReadEntriesKey.
    removeInlineFeeds(*entry);
    change(*entry);
    // What the read showed reaches the store whatever the answer: refused again, the user is told of
    // the document as it stands now.
    read->setProperty(DocumentManagerHandler::kReadEntriesKey,
                      QVariantList{GDataResultValues::valueForObject(found)});
    const GDataServiceTicketPtr sent =
        service() ? service()->fetchEntryByUpdatingEntry(entry, url, feedCallback()) : nullptr;
    if (!sent) {
        _defaultCallbackForFeed(read, nullptr, noTicketError());
        return;
    }
    moveParking(read, sent);
}

// The action waits on `to` now, with what `from` carried.
void GDataDocumentHandler::moveParking(const GDataServiceTicketPtr& from, const GDataServiceTicketPtr& to)
{
    // The properties are copied first because the loop clears them on from. The invocation key is
    // cleared on from as well, but it is parked on to rather than copied as a property.
    const QVariantMap carried = from->properties();
    for (auto it = carried.constBegin(); it != carried.constEnd(); ++it) {
        if (it.key() != kInvocationKey)
            to->setProperty(it.key(), it.value());
        // After this, the old ticket holds neither the invocation nor the records.
        from->setProperty(it.key(), QVariant());
    }
    parkInvocation(to, carried.value(kInvocationKey).value<InvocationPtr>());
}

GDataServiceTicketPtr
GDataDocumentHandler::startChangeBatch(const QList<GDataEntryDocPtr>& entries, const QString& operation,
                                       const QUrl& url, const QUrl& list,
                                       const std::function<void(GDataEntryDocBase&)>& change)
{
    // Without a valid list address, the batch goes with the plain batch callback and no 412 entry
    // is read again. service() must be non-null here; both callers check it.
    if (!list.isValid() || list.isEmpty())
        return service()->fetchFeedWithBatchFeed(batchOfEntries(entries, operation, change), url,
                                                 batchFeedCallback());
    // The entries as the user last saw them, before the batch changes them.
    QList<GDataEntryDocPtr> seen;
    // The copies are needed because batchOfEntries below edits these same entry objects.
    for (const GDataEntryDocPtr& entry : entries)
        seen.append(entry->copyAs<GDataEntryDocBase>());
    return service()->fetchFeedWithBatchFeed(
        batchOfEntries(entries, operation, change), url,
        [self = QPointer<GDataDocumentHandler>(this), seen, operation, url, list,
         change](const GDataServiceTicketPtr& ticket, const GDataObjectPtr& answer, const Error& error) {
            if (self)
                self->changeBatchDidAnswer(ticket, answer, error, seen, operation, url, list, change);
        });
}

void GDataDocumentHandler::changeBatchDidAnswer(const GDataServiceTicketPtr& ticket,
                                                const GDataObjectPtr& answer, const Error& error,
                                                const QList<GDataEntryDocPtr>& seen, const QString& operation,
                                                const QUrl& url, const QUrl& list,
                                                const std::function<void(GDataEntryDocBase&)>& change)
{
    const auto feed = std::dynamic_pointer_cast<GDataFeedBase>(answer);
    QHash<QString, GDataEntryDocPtr> refused;
    QStringList addresses;
    // An error, or an answer that is not a feed, skips the scan, so the answer goes to the batch
    // callback unchanged.
    if (!error && feed)
        for (const GDataEntryPtr& entry : feed->entries())
            if (const auto status = entry->batchStatus(); status && status->code() == 412)
                for (const GDataEntryDocPtr& before : seen)
                    if (before->identifier() == entry->batchIDString() &&
                        !refused.contains(entry->batchIDString())) {
                        refused.insert(before->identifier(), before);
                        addresses.append(DocumentActionSupport::batchQueryAddress(*before, list));
                    }
    GDataServiceTicketPtr read;
    // When there is no refused entry or no service, or the read cannot be started, the first
    // answer is reported as it came.
    if (!refused.isEmpty() && service())
        read = service()->fetchFeedWithBatchFeed(
            batchOfIdentifiers(addresses, kGDataBatchOperationQuery), list,
            [self = QPointer<GDataDocumentHandler>(this), feed, refused, operation, url, change](
                const GDataServiceTicketPtr& reading, const GDataObjectPtr& fresh, const Error& failure) {
                if (self)
                    self->refusedDidRead(reading, feed, fresh, failure, refused, operation, url, change);
            });
    if (!read) {
        _defaultCallbackForBatchFeed(ticket, answer, error);
        return;
    }
    moveParking(ticket, read);
}

void GDataDocumentHandler::refusedDidRead(const GDataServiceTicketPtr& reading, const GDataFeedPtr& refusal,
                                          const GDataObjectPtr& read, const Error& error,
                                          const QHash<QString, GDataEntryDocPtr>& refused,
                                          const QString& operation, const QUrl& url,
                                          const std::function<void(GDataEntryDocBase&)>& change)
{
    // Only a new entity tag is no reason to hold the user's change back: it goes again with the tag read.
    QList<GDataEntryDocPtr> again;
    QList<GDataEntryDocPtr> seen;
    // A read error leaves again and seen empty, so the first refusal is reported unchanged below.
    if (!error)
        for (const BatchEntry& entry :
             GDataResultValues::batchEntriesOfFeed(GDataResultValues::valueForObject(read)))
            if (entry.statusCode >= 200 && entry.statusCode < 300)
                if (const auto now = GDataResultValues::objectFromValue<GDataEntryDocBase>(entry.entry))
                    if (const GDataEntryDocPtr before = refused.value(now->identifier())) {
                        // seen takes every refused entry the read returned, whether it changed
                        // only in its tag or beyond it.
                        seen.append(now);
                        // Changed beyond the tag: this entry's 412 stays in the answer.
                        if (changedBeyondETag(*before, *now))
                            continue;
                        const GDataEntryDocPtr copy = now->copyAs<GDataEntryDocBase>();
                        copy->removeBatchAnswer();
                        again.append(copy);
                    }
    // What the read showed of those changed elsewhere reaches the store: the user is told of them as
    // they stand now.
    reading->setProperty(DocumentManagerHandler::kReadEntriesKey, readEntries(seen));
    GDataServiceTicketPtr sent;
    if (!again.isEmpty() && service())
        sent = service()->fetchFeedWithBatchFeed(
            batchOfEntries(again, operation, change), url,
            [self = QPointer<GDataDocumentHandler>(this), refusal](
                const GDataServiceTicketPtr& ticket, const GDataObjectPtr& answer, const Error& failure) {
                if (!self)
                    return;
                const auto second = std::dynamic_pointer_cast<GDataFeedBase>(answer);
                // The result goes with a null error because failures show per entry. When the
                // second send failed or answered with no feed, the first refusal is reported
                // whole.
                self->_defaultCallbackForBatchFeed(
                    ticket, failure || !second ? refusal : answersMerged(*refusal, *second), Error());
            });
    if (!sent) {
        // With nothing to send again, the first answer, 412 entries included, is the result.
        _defaultCallbackForBatchFeed(reading, refusal, Error());
        return;
    }
    moveParking(reading, sent);
}

QVariantList GDataDocumentHandler::readEntries(const QList<GDataEntryDocPtr>& entries)
{
    QVariantList values;
    for (const GDataEntryDocPtr& entry : entries) {
        // Each entry is copied before its batch answer is removed, so the entries passed in stay
        // untouched.
        const GDataEntryDocPtr copy = entry->copyAs<GDataEntryDocBase>();
        copy->removeBatchAnswer();
        values.append(GDataResultValues::valueForObject(copy));
    }
    return values;
}

GDataFeedPtr GDataDocumentHandler::answersMerged(const GDataFeedBase& first, const GDataFeedBase& again)
{
    // later maps each batch ID to the second answer's entry. When two entries share an ID, the
    // last one wins.
    QHash<QString, GDataEntryPtr> later;
    for (const GDataEntryPtr& entry : again.entries())
        later.insert(entry->batchIDString(), entry);
    const GDataFeedPtr merged = first.copyWithoutEntries();
    // The merged feed keeps the first answer's order. An entry is replaced when the second answer
    // has one with the same batch ID. For example, first A 200, B 412, C 200 and again B 200 give
    // A 200, B 200, C 200.
    for (const GDataEntryPtr& entry : first.entries())
        merged->addEntry(*later.value(entry->batchIDString(), entry));
    return merged;
}

bool GDataDocumentHandler::changedBeyondETag(const GDataEntryDocBase& before, const GDataEntryDocBase& now)
{
    // The marks a person sets; the labels the service derives (shared, modified by me ...) say nothing
    // of the document the user chose.
    const auto marks = [](const GDataEntryDocBase& entry) {
        return QList<bool>{entry.isStarred(), entry.isDeleted(), entry.isHidden()};
    };
    const auto parents = [](const GDataEntryDocBase& entry) {
        QStringList addresses;
        for (const GDataLink& link : entry.parentLinks())
            addresses.append(link.href());
        addresses.sort();
        return addresses;
    };
    // A difference in title, updated date, checksum, any of the three marks, or the set of parent
    // addresses counts as changed. The addresses are sorted, so their order does not matter. A
    // change in the tag alone does not count.
    return before.title() != now.title() || before.updatedDate() != now.updatedDate() ||
           before.md5Checksum() != now.md5Checksum() || marks(before) != marks(now) ||
           parents(before) != parents(now);
}

QStringList GDataDocumentHandler::identifiersOfRecords(const QVariantList& records)
{
    QStringList identifiers;
    for (const QVariant& item : records) {
        const auto record = DocumentActionSupport::documentFrom(item);
        // Records without a document or an entry add no identifier, so the list can be shorter
        // than records.
        if (const GDataEntryDocPtr entry = record ? record->gdataEntry() : nullptr)
            identifiers.append(entry->identifier());
    }
    return identifiers;
}

void GDataDocumentHandler::parkInvocation(const GDataServiceTicketPtr& ticket,
                                          const InvocationPtr& invocation)
{
    // Parking goes through GDataTicketParking, as in the contacts handler, so the same thread and
    // cancellation rules hold.
    GDataTicketParking::parkInvocation(ticket, invocation);
}

QList<GDManagerHandler::BatchEntry> GDataDocumentHandler::batchEntriesOfFeed(const QVariant& feed) const
{
    return GDataResultValues::batchEntriesOfFeed(feed);
}

} // namespace tavrel

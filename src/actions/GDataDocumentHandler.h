#pragma once

#include "actions/GDataDocumentManager.h"
#include "pipeline/GDManagerHandler.h"
#include "platform/gdata/GDataEntryDocBase.h"
#include "platform/gdata/GDataFeedBase.h"

#include <functional>

namespace tavrel {

// Base of the service-side "gddmh" handlers: they call the documents service and give
// feedCallback() (single requests) or batchFeedCallback() (batches) as the completion, after parking the
// invocation on the ticket.
class GDataDocumentHandler : public GDManagerHandler
{
    Q_OBJECT
public:
    // The service manager's service; nullptr without a manager.
    GDataServiceGoogleDocs* service() const;

    using GDManagerHandler::_defaultCallbackForBatchFeed;
    using GDManagerHandler::_defaultCallbackForFeed;
    // The service's callbacks: the answer travels on as a GDataFeedPtr or GDataEntryPtr
    // (GDataResultValues); a batch leaves the list of its successful entries.
    void _defaultCallbackForFeed(tavrel::GDataServiceTicketPtr ticket, tavrel::GDataObjectPtr object,
                                 tavrel::Error error);
    void _defaultCallbackForBatchFeed(tavrel::GDataServiceTicketPtr ticket, tavrel::GDataObjectPtr object,
                                      tavrel::Error error);
    // The completions a call is started with: they end in the callbacks above, and in nothing once
    // this handler is gone.
    GDataServiceBase::Completion feedCallback();
    GDataServiceBase::Completion batchFeedCallback();

    QList<BatchEntry> batchEntriesOfFeed(const QVariant& feed) const override;

    // Sends the document's stored entry, changed by `change`, as an update with its own entity tag to
    // its access-list expanding edit address, and parks the invocation. Refused as changed elsewhere
    // (412), or stored without a tag, the entry is read from the service and goes once more as read,
    // changed by `change` alone, with the tag read: the change lands whatever version the service
    // holds, and nothing else changed there since is put back. Only a second refusal is the answer.
    // `change` is kept for that second send: it holds what it uses by value. Without an entry or a ticket
    // the invocation gets the no-ticket error.
    void sendForcedUpdate(const InvocationPtr& invocation, const QVariantMap& parameters,
                          const std::function<void(GDataEntryDocBase&)>& change);

    // Posts the batch to `url` with the batch callback and parks the invocation; without a ticket the
    // invocation gets the no-ticket error. Answers the ticket (null when nothing started).
    GDataServiceTicketPtr sendBatch(const InvocationPtr& invocation, const QVariantMap& parameters,
                                    const GDataFeedPtr& batch, const QUrl& url);
    // Set among a change batch's parameters by a caller that reads the documents refused as changed
    // elsewhere and sends them again itself.
    static inline const QString kSendsRefusedAgainKey = QStringLiteral("sendsRefusedAgain");
    // Sends the stored entries of the parameters' "documentEntities" as one batch of `operation` (each
    // changed by `change`) to `url`, as sendBatch() does, the records as the ticket's
    // "documentEntities". Those among the parameters' "readFirst" (the service refused them before as
    // changed elsewhere) are read from the service first, in one query batch to "batchURL", and go as
    // read: with the entity tag the service holds now and whatever else changed elsewhere, never again
    // with the one it refused; the ticket names them as its "readFirst". A read that fails as a whole
    // is the action's answer: nothing is sent. Unless the parameters say the caller does it, the
    // documents the batch refused as stale are read: those whose read shows nothing changed but the
    // entity tag (not the title, content, labels or parents) go again at once with the tag read, and
    // the answer is the batch's with theirs in their place.
    void sendChangeBatch(const InvocationPtr& invocation, const QVariantMap& parameters,
                         const QString& operation, const QUrl& url,
                         const std::function<void(GDataEntryDocBase&)>& change = {});
    // Whether what the user sees of the document differs between the two entries, beyond the entity tag.
    static bool changedBeyondETag(const GDataEntryDocBase& before, const GDataEntryDocBase& now);
    // A batch of bare entries, one per identifier, each carrying it as its identifier and batch
    // identifier, with the operation; `change` adds what else each entry says.
    static GDataFeedPtr batchOfIdentifiers(const QStringList& identifiers, const QString& operation,
                                           const std::function<void(GDataEntryDocBase&)>& change = {});
    // A batch of the records' stored entries, whole and with their own entity tags (a stale one is
    // refused, not overwritten), each with its identifier as batch identifier and the operation;
    // `change` adds what else each entry says. Items without a stored entry are skipped.
    static GDataFeedPtr batchOfStoredEntries(const QVariantList& records, const QString& operation,
                                             const std::function<void(GDataEntryDocBase&)>& change = {});
    // The same of entries: each goes whole, its entity tag its own.
    static GDataFeedPtr batchOfEntries(const QList<GDataEntryDocPtr>& entries, const QString& operation,
                                       const std::function<void(GDataEntryDocBase&)>& change = {});
    // The service identifiers of the document records in the list, in order; other items are skipped.
    static QStringList identifiersOfRecords(const QVariantList& records);

    // Parks the invocation on a started call's ticket ("invocation"). A call can only answer on the
    // thread that started it: when that thread ends first (its operation gave up waiting), the call is
    // cancelled and the invocation let go.
    static void parkInvocation(const GDataServiceTicketPtr& ticket, const InvocationPtr& invocation);

private:
    static inline const QString kRefusedReadAtKey = QStringLiteral("refusedReadAt");
    void moveParking(const GDataServiceTicketPtr& from, const GDataServiceTicketPtr& to);
    // Starts the batch of the entries; with `list`, a refusal as stale is read there first (above).
    GDataServiceTicketPtr startChangeBatch(const QList<GDataEntryDocPtr>& entries, const QString& operation,
                                           const QUrl& url, const QUrl& list,
                                           const std::function<void(GDataEntryDocBase&)>& change);
    void changeBatchDidAnswer(const GDataServiceTicketPtr& ticket, const GDataObjectPtr& answer,
                              const Error& error, const QList<GDataEntryDocPtr>& seen,
                              const QString& operation, const QUrl& url, const QUrl& list,
                              const std::function<void(GDataEntryDocBase&)>& change);
    void refusedDidRead(const GDataServiceTicketPtr& reading, const GDataFeedPtr& refusal,
                        const GDataObjectPtr& read, const Error& error,
                        const QHash<QString, GDataEntryDocPtr>& refused, const QString& operation,
                        const QUrl& url, const std::function<void(GDataEntryDocBase&)>& change);
    // Entries a read answered, as answers carry what was read (DocumentManagerHandler::kReadEntriesKey).
    static QVariantList readEntries(const QList<GDataEntryDocPtr>& entries);
    // The first answer with the entries of the second in the place of those of the same batch identifier.
    static GDataFeedPtr answersMerged(const GDataFeedBase& first, const GDataFeedBase& again);
    // The reads and the second send of sendForcedUpdate(): the read's ticket (null when nothing
    // started), the refused send's call moved onto a read, the read's call onto the send made of what
    // it read.
    GDataServiceTicketPtr readForUpdate(const QUrl& url,
                                        const std::function<void(GDataEntryDocBase&)>& change);
    void updateAsRead(const GDataServiceTicketPtr& refused, const QUrl& url,
                      const std::function<void(GDataEntryDocBase&)>& change);
    void updateReadEntry(const GDataServiceTicketPtr& read, const GDataObjectPtr& object, const Error& error,
                         const QUrl& url, const std::function<void(GDataEntryDocBase&)>& change);
    // The read of sendChangeBatch() answered: the batch goes with what it read, on the read's
    // invocation and properties.
    void sendChangeBatchAsRead(const GDataServiceTicketPtr& read, const GDataObjectPtr& answer,
                               const Error& error, const QVariantList& records, const QString& operation,
                               const QUrl& url, const std::function<void(GDataEntryDocBase&)>& change);
};

} // namespace tavrel

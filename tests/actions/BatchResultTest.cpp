/*
 * Tests how a batch answer becomes an action result, using a test-only action "TestBatchQuery"
 * built from two registered handlers. The manager-side handler forwards the call to the GData
 * manager under the same name. The GData-side handler builds a batch feed of query entries and
 * sends it. Its entries come from stored records plus new entries with made-up resource ids, and
 * the last entry's operation can be replaced to stop the batch. The tests check the error code and
 * the entries returned for a partial failure, an interrupted batch and a batch refused as a whole.
 */
#include "ActionsFixture.h"
#include "actions/DocumentManagerHandler.h"
#include "actions/GDataDocumentHandler.h"
#include "model/TQLocalizedStrings.h"
#include "pipeline/VUvodozuManager.h"
#include "platform/gdata/GDataEndpoints.h"
#include "platform/runtime/ClassRegistry.h"

namespace tavrel::test {

// A batch action of the tests: asks the service, in one batch, for the entries of "documents" and of
// the made-up resource ids in "missing".
class dmhTestBatchQuery : public DocumentManagerHandler
{
    Q_OBJECT
public:
    // Hands the invocation on unchanged, and the GData manager runs the action of the same name.
    void executeActionAndCall(const InvocationPtr& invocation, const QVariantMap& parameters) override
    {
        gdataManager()->executeAction(QStringLiteral("TestBatchQuery"), invocation, parameters);
    }
    // Passes the answer through as it came.
    Q_INVOKABLE QVariantMap defaultCallbackForParams(const QVariantMap& result) override { return result; }
};

class gddmhTestBatchQuery : public GDataDocumentHandler
{
    Q_OBJECT
public:
    void executeActionAndCall(const InvocationPtr& invocation, const QVariantMap& parameters) override
    {
        QList<GDataEntryDocPtr> entries;
        // Values that are not FileEntryAbstract records are dropped without notice.
        for (const QVariant& value : parameters.value(QStringLiteral("documents")).toList())
            if (auto record = std::dynamic_pointer_cast<FileEntryAbstract>(value.value<ManagedObjectPtr>()))
                entries.append(record->gdataEntry());
        for (const QString& resourceId : parameters.value(QStringLiteral("missing")).toStringList()) {
            // A bare document entry carrying only a resource id that the service does not have.
            auto entry = GDataEntryDocBase::documentEntry();
            entry->setResourceID(resourceId);
            entries.append(entry);
        }
        auto batch = GDataFeedBase::feed();
        int number = 0;
        for (const GDataEntryDocPtr& entry : entries) {
            // Null entries are skipped before numbering, so batch ids run from 0 without gaps over
            // the entries actually sent.
            if (!entry)
                continue;
            const GDataEntryPtr added = batch->addEntry(*entry);
            // Queries name entries by their address.
            if (const QString self = entry->linkWithRelAttributeValue(QStringLiteral("self")).href();
                !self.isEmpty())
                added->setIdentifier(self);
            added->setBatchOperation(QStringLiteral("query"));
            // Ids follow the order of the entries: with two documents and one missing id, 0 and 1
            // are the documents and 2 is the missing one.
            added->setBatchIDWithString(QString::number(number++));
        }
        // An operation the service does not know stops the batch there.
        const QString lastOperation = parameters.value(QStringLiteral("lastOperation")).toString();
        // Only the last entry gets the given operation, for example "rename", and only when at
        // least one entry was added.
        if (!lastOperation.isEmpty() && !batch->entries().isEmpty())
            batch->entries().last()->setBatchOperation(lastOperation);
        const GDataServiceTicketPtr ticket =
            service()->fetchFeedWithBatchFeed(batch, GDataEndpoints::docsBatchURL(), batchFeedCallback());
        // With a ticket, the invocation is parked on it until the answer comes. Without one, the
        // caller is answered at once with noTicketError and no result.
        if (ticket)
            parkInvocation(ticket, invocation);
        else
            callHighLevelInvocation(invocation, parameters, QVariant(), noTicketError());
    }
    Q_INVOKABLE QVariantMap defaultCallbackForParams(const QVariantMap& result) override { return result; }
};

// Registers both handler classes with the class registry.
TAVREL_REGISTER_CLASS(dmhTestBatchQuery)
TAVREL_REGISTER_CLASS(gddmhTestBatchQuery)

using BatchResultTest = ActionsTest;

TEST_F(BatchResultTest, FailedEntriesGive704WithTheEntriesThatSucceeded)
{
    const QStringList ids = storedDocumentIds().mid(0, 2);
    ActionRequester requester;
    ASSERT_TRUE(runAction(QStringLiteral("TestBatchQuery"), requester,
                          {{QStringLiteral("documents"),
                            QVariantList{QVariant::fromValue<ManagedObjectPtr>(record(ids.at(0))),
                                         QVariant::fromValue<ManagedObjectPtr>(record(ids.at(1)))}},
                           {QStringLiteral("missing"), QStringList{QStringLiteral("document:nowhere")}}}));

    // All three entries go in a single batch POST.
    EXPECT_EQ(requests(QStringLiteral("POST"), QStringLiteral("/feeds/default/private/full/batch")).size(),
              1);
    EXPECT_EQ(requester.error().domain(), VUvodozuManager::kErrorDomain);
    // Some entries failing gives the partial-fetch error, while the entries that were answered
    // still come back.
    EXPECT_EQ(requester.error().code(), VUvodozuManager::kSomeFetchErrorCode);
    EXPECT_EQ(requester.error().localizedDescription(),
              TQLocalizedStrings::localizedStringForKey(QStringLiteral("SomeFetchError")));
    // The failures of the batch stay on the service side.
    EXPECT_TRUE(requester.error().userInfo().value(QStringLiteral("2")).isNull());
    QStringList answered;
    for (const QVariant& value : requester.result().toList())
        if (auto entry = std::dynamic_pointer_cast<GDataEntryDocBase>(value.value<GDataEntryPtr>()))
            answered.append(entry->resourceID());
    // The result lists the two answered entries, in the order they were sent.
    EXPECT_EQ(answered, ids);
}

TEST_F(BatchResultTest, AnInterruptedBatchGives704WithTheEntriesBeforeTheStop)
{
    const QStringList ids = storedDocumentIds().mid(0, 3);
    QVariantList documents;
    for (const QString& id : ids)
        documents.append(QVariant::fromValue<ManagedObjectPtr>(record(id)));
    ActionRequester requester;
    // The third entry's "rename" operation is unknown to the service, so entries 0 and 1 are
    // answered and the batch stops at 2.
    ASSERT_TRUE(runAction(QStringLiteral("TestBatchQuery"), requester,
                          {{QStringLiteral("documents"), documents},
                           {QStringLiteral("lastOperation"), QStringLiteral("rename")}}));
    EXPECT_EQ(requester.error().code(), VUvodozuManager::kSomeFetchErrorCode);
    QStringList answered;
    for (const QVariant& value : requester.result().toList())
        if (auto entry = std::dynamic_pointer_cast<GDataEntryDocBase>(value.value<GDataEntryPtr>()))
            answered.append(entry->resourceID());
    EXPECT_EQ(answered, ids.mid(0, 2));
}

TEST_F(BatchResultTest, AWholeBatchRefusedGivesTheMappedErrorAndNoEntries)
{
    // A fault refuses the batch POST as a whole with 403.
    m_account.service.addFault({localservice::Fault::Status, QStringLiteral("POST"),
                                QStringLiteral("^/feeds/default/private/full/batch"), 1, 403});
    ActionRequester requester;
    ASSERT_TRUE(runAction(QStringLiteral("TestBatchQuery"), requester,
                          {{QStringLiteral("documents"), QVariantList{QVariant::fromValue<ManagedObjectPtr>(
                                                             record(storedDocumentIds().first()))}}}));
    EXPECT_EQ(requester.error().code(), VUvodozuManager::kUnexpectedErrorCode);
    // A whole refusal gives a mapped error and no result at all, unlike the partial cases above.
    EXPECT_FALSE(requester.result().isValid());
}

} // namespace tavrel::test

#include "BatchResultTest.moc"

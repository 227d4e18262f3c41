/*
 * Drives the docs service m_docs and the contacts service m_contacts against the in-process
 * service m_local, covering feeds, entries, batches, access lists, paging, retries, token refresh,
 * resumable uploads, cancellation and threading. Each call returns a ticket, or null when it
 * cannot start, and reports once, later, to a callback from recorder that fills an Answer, which
 * wait blocks on. m_local holds the documents and contacts, applies Faults matched by method and
 * path pattern, and keeps a journal of the requests it received. Tests clear faults and the
 * journal before a step and inspect the journal after it. Handlers and settings on a ticket are
 * set right after the call returns, before its first answer arrives.
 */
#include "GDataServiceFixture.h"
#include "platform/gdata/GDataConstants.h"
#include "platform/gdata/GDataEndpoints.h"
#include "platform/gdata/GDataEntryACL.h"
#include "platform/gdata/GDataEntryContact.h"
#include "platform/gdata/GDataEntryDocListMetadata.h"
#include "platform/gdata/GDataEntryFileDoc.h"
#include "platform/gdata/GDataEntryPDFDoc.h"
#include "platform/gdata/GDataEntryStandardDoc.h"
#include "platform/gdata/GDataFeedACL.h"
#include "platform/gdata/GDataFeedContact.h"
#include "platform/gdata/GDataFeedDocChange.h"
#include "platform/gdata/GDataFeedDocList.h"
#include "platform/gdata/GDataQueryContact.h"
#include "platform/gdata/GDataQueryDocs.h"
#include "platform/gdata/GDataResumableUpload.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QThread>

using namespace tavrel;
using namespace tavrel::test;
using localservice::Fault;

namespace {

// Yields null both when object is null and when it is of another type, so one ASSERT_TRUE on the
// result checks that an answer came and that it has the expected kind.
template <class T> std::shared_ptr<T> as(const GDataObjectPtr& object)
{
    return std::dynamic_pointer_cast<T>(object);
}

} // namespace

// Test fixture type for every TEST_F below; adds two lookups over the service's current documents.
class GDataService : public GDataServiceFixture
{
protected:
    // The first document of the account as the service has it now.
    GDataEntryDocPtr fetchDocument(const QString& resourceID)
    {
        // Reads the entry back through docsEntryURL. EXPECT rather than ASSERT is used because
        // gtest's fatal assertions need a void function, so on failure the caller gets null and
        // must assert on it itself.
        Answer answer;
        EXPECT_TRUE(m_docs.fetchEntryWithURL(GDataEndpoints::docsEntryURL(resourceID), recorder(answer)));
        EXPECT_TRUE(wait(answer));
        EXPECT_TRUE(answer.error.isNull()) << answer.error.description().toStdString();
        return as<GDataEntryDocBase>(answer.object);
    }
    // Goes through m_local.documentIds() in their given order and takes the first id with the
    // "document:" prefix, skipping other kinds such as collections. Gives an empty QString when
    // none matches, and callers pass that on as the resource ID.
    QString firstDocumentID() const
    {
        for (const QString& id : m_local.documentIds()) {
            if (id.startsWith(QLatin1String("document:")))
                return id;
        }
        return {};
    }
};

// One feed fetch with inline access lists, then the account metadata, then the changes feed after
// a local add and delete.
TEST_F(GDataService, FetchesFeedsEntriesMetadataAndChanges)
{
    // The expandAcl feed with folders and deleted items shown, which is why the count below
    // includes the 2 collections besides the 12 documents.
    GDataQueryDocs query = GDataQueryDocs::documentQueryWithFeedURL(GDataEndpoints::docsExpandACLFeedURL());
    query.setShouldShowFolders(true);
    query.setShouldShowDeleted(true);
    query.setMaxResults(100);
    Answer feedAnswer;
    auto ticket = m_docs.fetchFeedWithQuery(query, recorder(feedAnswer));
    ASSERT_TRUE(ticket);
    // A property set after the call has returned must still be on the ticket the callback gets,
    // which holds only if the callback runs after the caller regains control and receives this
    // same ticket.
    ticket->setProperty(QStringLiteral("invocation"), QStringLiteral("kept until the callback"));
    // done is false here because the callback is delivered later through the event loop, never
    // synchronously from inside fetchFeedWithQuery.
    EXPECT_FALSE(feedAnswer.done) << "never called from inside the call";
    ASSERT_TRUE(wait(feedAnswer));
    ASSERT_TRUE(feedAnswer.error.isNull()) << feedAnswer.error.description().toStdString();
    EXPECT_EQ(feedAnswer.ticket, ticket);
    EXPECT_EQ(feedAnswer.ticket->propertyForKey(QStringLiteral("invocation")).toString(),
              QStringLiteral("kept until the callback"));
    EXPECT_EQ(feedAnswer.ticket->statusCode(), 200);
    auto feed = as<GDataFeedDocList>(feedAnswer.object);
    ASSERT_TRUE(feed);
    EXPECT_EQ(feed->entryCount(), 14) << "12 documents and 2 collections";
    EXPECT_FALSE(feed->batchLink().isNull());
    int withInlineACL = 0;
    for (const auto& entry : feed->entries()) {
        auto doc = as<GDataEntryDocBase>(entry);
        ASSERT_TRUE(doc);
        // An entry counts only when its ACL link carries an embedded feed; the expandAcl
        // projection should give all 14 entries one.
        if (doc->ACLFeedLink() && doc->ACLFeedLink()->feed())
            ++withInlineACL;
    }
    EXPECT_EQ(withInlineACL, 14);

    // The journal's last request is the feed GET just made: it must carry protocol version 3, a
    // bearer token equal to m_authorizer's current token, and showfolders=true derived from
    // setShouldShowFolders.
    const localservice::JournalEntry request = journal().last();
    EXPECT_EQ(request.method, QStringLiteral("GET"));
    EXPECT_EQ(request.headers.value(QStringLiteral("gdata-version")), QStringLiteral("3"));
    EXPECT_EQ(request.headers.value(QStringLiteral("authorization")),
              QStringLiteral("Bearer ") + m_authorizer->accessToken());
    EXPECT_EQ(request.query.value(QStringLiteral("showfolders")), QStringLiteral("true"));

    // The metadata entry for user "default" must report the same largest changestamp as m_local
    // holds at this point.
    Answer metadata;
    ASSERT_TRUE(m_docs.fetchEntryWithURL(
        GDataServiceGoogleDocs::metadataEntryURLForUserID(QStringLiteral("default")), recorder(metadata)));
    ASSERT_TRUE(wait(metadata));
    auto meta = as<GDataEntryDocListMetadata>(metadata.object);
    ASSERT_TRUE(meta) << metadata.error.description().toStdString();
    EXPECT_EQ(meta->largestChangestamp(), m_local.largestChangestamp());

    // before is taken ahead of both changes so each of them gets a larger stamp. With before at
    // 40, the query starts at index 41 and every returned entry must carry a stamp above 40.
    const qint64 before = m_local.largestChangestamp();
    const QString added = m_local.addDocument(QStringLiteral("Shared by a colleague"));
    ASSERT_TRUE(m_local.deleteDocument(firstDocumentID()));
    GDataQueryDocs changes = GDataQueryDocs::documentQueryWithFeedURL(
        GDataServiceGoogleDocs::changesFeedURLForUserID(QStringLiteral("default")));
    changes.setStartIndex(before + 1);
    // expand-acl is passed as a custom query parameter, since this query is built on the changes
    // feed URL rather than the expandAcl feed.
    changes.addCustomParameterWithName(QStringLiteral("expand-acl"), QStringLiteral("true"));
    Answer changeAnswer;
    ASSERT_TRUE(m_docs.fetchFeedWithQuery(changes, recorder(changeAnswer)));
    ASSERT_TRUE(wait(changeAnswer));
    auto changeFeed = as<GDataFeedDocList>(changeAnswer.object);
    ASSERT_TRUE(changeFeed) << changeAnswer.error.description().toStdString();
    EXPECT_EQ(changeFeed->largestChangestamp(), m_local.largestChangestamp());
    int removed = 0;
    bool sawAdded = false;
    for (const auto& entry : changeFeed->entries()) {
        auto doc = as<GDataEntryDocBase>(entry);
        ASSERT_TRUE(doc);
        // An entry without a changestamp counts as 0 and so fails this check whenever before is
        // not negative.
        EXPECT_GT(doc->changestamp().value_or(0), before);
        // The bool adds 0 or 1; exactly one removed entry is expected, the document deleted at the
        // start of this step.
        removed += doc->isRemoved();
        sawAdded |= doc->resourceID() == added;
    }
    EXPECT_EQ(removed, 1);
    EXPECT_TRUE(sawAdded);
}

// Insert, update through the expandAcl address, a three-entry batch, and a delete, each checked
// against what m_local holds and what went over the wire.
TEST_F(GDataService, InsertsUpdatesDeletesAndSendsBatches)
{
    // The update goes with the ETag the insert answered: the service keeps it.
    m_local.setETagMovesAfterCreate(false);
    // Insert.
    auto created = GDataEntryStandardDoc::documentEntry();
    // The title must come back in the 201 answer and also be stored by m_local under the assigned
    // "document:" resource ID.
    created->setTitleWithString(QStringLiteral("Plan for Q3"));
    Answer insert;
    // Inserting into the plain docs feed; the answer's status code must be 201.
    ASSERT_TRUE(m_docs.fetchEntryByInsertingEntry(created, GDataEndpoints::docsFeedURL(), recorder(insert)));
    ASSERT_TRUE(wait(insert));
    ASSERT_TRUE(insert.error.isNull()) << insert.error.description().toStdString();
    auto entry = as<GDataEntryStandardDoc>(insert.object);
    ASSERT_TRUE(entry);
    EXPECT_EQ(insert.ticket->statusCode(), 201);
    EXPECT_EQ(entry->title(), QStringLiteral("Plan for Q3"));
    EXPECT_TRUE(entry->resourceID().startsWith(QLatin1String("document:")));
    EXPECT_EQ(m_local.documentTitle(entry->resourceID()), QStringLiteral("Plan for Q3"));

    // Update with the entry's own ETag, through the expandAcl edit address.
    entry->setTitleWithString(QStringLiteral("Plan for Q4"));
    Answer update;
    // The update goes to the expandAcl edit address, which is why the updated entry checked below
    // carries an inline ACL feed.
    const QUrl editURL =
        GDataEndpoints::docsEntryURL(entry->resourceID(), kGDataGoogleDocsProjectionExpandACL);
    ASSERT_TRUE(m_docs.fetchEntryByUpdatingEntry(entry, editURL, recorder(update)));
    ASSERT_TRUE(wait(update));
    ASSERT_TRUE(update.error.isNull()) << update.error.description().toStdString();
    auto updated = as<GDataEntryDocBase>(update.object);
    ASSERT_TRUE(updated);
    EXPECT_EQ(updated->title(), QStringLiteral("Plan for Q4"));
    // The service gives the updated entry a new ETag, so entry's ETag is stale from here on; the
    // batch below relies on that.
    EXPECT_NE(updated->ETag(), entry->ETag());
    EXPECT_TRUE(updated->ACLFeedLink() && updated->ACLFeedLink()->feed());
    // If-Match carried the ETag the insert answered; because m_local keeps that ETag after create,
    // the update succeeds instead of failing with 412.
    EXPECT_EQ(journal().last().headers.value(QStringLiteral("if-match")), entry->ETag());

    // Batch: a query that succeeds, a delete without identifier, an update with a stale ETag.
    auto batch = GDataFeedDocList::documentFeed();
    // Batch id 1 queries by the self link and should get 200, id 2 deletes with no identifier and
    // should get 400, and id 3 updates with the pre-update ETag and should get 412.
    auto query = GDataEntryDocBase::documentEntry();
    query->setIdentifier(updated->linkWithRelAttributeValue(QStringLiteral("self")).href()); // its address
    query->setBatchIDWithString(QStringLiteral("1"));
    query->setBatchOperation(kGDataBatchOperationQuery);
    // addEntry receives the entry by value through the dereference; later changes to query would
    // not reach the batch.
    batch->addEntry(*query);
    auto nameless = GDataEntryDocBase::documentEntry();
    nameless->setBatchIDWithString(QStringLiteral("2"));
    nameless->setBatchOperation(kGDataBatchOperationDelete);
    batch->addEntry(*nameless);
    // A copy, so changing its ETag leaves updated untouched; updated's current ETag is needed for
    // the delete at the end.
    auto stale = updated->copyAs<GDataEntryDocBase>();
    stale->setETag(entry->ETag());
    stale->setBatchIDWithString(QStringLiteral("3"));
    stale->setBatchOperation(kGDataBatchOperationUpdate);
    batch->addEntry(*stale);
    Answer batchAnswer;
    ASSERT_TRUE(m_docs.fetchFeedWithBatchFeed(batch, GDataEndpoints::docsBatchURL(), recorder(batchAnswer)));
    ASSERT_TRUE(wait(batchAnswer));
    ASSERT_TRUE(batchAnswer.error.isNull()) << batchAnswer.error.description().toStdString();
    auto answered = as<GDataFeedDocList>(batchAnswer.object);
    ASSERT_TRUE(answered);
    QMap<QString, int> codes;
    for (const auto& e : answered->entries())
        codes.insert(e->batchIDString(), e->batchStatus() ? e->batchStatus()->code() : -1);
    EXPECT_EQ(codes, (QMap<QString, int>{{"1", 200}, {"2", 400}, {"3", 412}}));
    // The batch request body must declare the batch namespace, which the service needs to read the
    // batch operation and id elements.
    EXPECT_TRUE(journal().last().body.contains("xmlns:batch=\"http://schemas.google.com/gdata/batch\""));

    // Delete with the current ETag: the document goes to the trash.
    Answer remove;
    // Deleting with the current ETag: no object is answered, If-Match must carry that ETag, and a
    // fresh read shows the document deleted rather than gone.
    ASSERT_TRUE(m_docs.deleteResourceURL(GDataEndpoints::docsEntryURL(updated->resourceID()), updated->ETag(),
                                         recorder(remove)));
    ASSERT_TRUE(wait(remove));
    EXPECT_TRUE(remove.error.isNull()) << remove.error.description().toStdString();
    EXPECT_FALSE(remove.object);
    EXPECT_EQ(journal().last().headers.value(QStringLiteral("if-match")), updated->ETag());
    auto trashed = fetchDocument(updated->resourceID());
    ASSERT_TRUE(trashed);
    EXPECT_TRUE(trashed->isDeleted());
}

// An update whose ETag a rename on the service side has made stale is refused, and the same update
// with "*" overwrites.
TEST_F(GDataService, StaleETagFailsWith412AndStarOverwrites)
{
    auto doc = fetchDocument(firstDocumentID());
    ASSERT_TRUE(doc);
    // Renaming through m_local moves the document's ETag on the service, so doc's ETag no longer
    // matches.
    ASSERT_TRUE(m_local.renameDocument(doc->resourceID(), QStringLiteral("Renamed elsewhere")));

    doc->setTitleWithString(QStringLiteral("Mine"));
    Answer stale;
    ASSERT_TRUE(m_docs.fetchEntryByUpdatingEntry(doc, GDataEndpoints::docsEntryURL(doc->resourceID()),
                                                 recorder(stale)));
    ASSERT_TRUE(wait(stale));
    EXPECT_FALSE(stale.object);
    // The refusal is reported in the service error domain with the HTTP status 412 as the code and
    // the server's error text under kGDataServerErrorStringKey; the title on the service must stay
    // unchanged.
    EXPECT_EQ(stale.error.domain(), kGDataServiceErrorDomain);
    EXPECT_EQ(stale.error.code(), 412);
    EXPECT_FALSE(stale.error.userInfo().value(kGDataServerErrorStringKey).toString().isEmpty());
    EXPECT_EQ(m_local.documentTitle(doc->resourceID()), QStringLiteral("Renamed elsewhere"));

    // "*" in If-Match matches any current ETag, so the same title change now replaces "Renamed
    // elsewhere".
    doc->setETag(QStringLiteral("*"));
    Answer forced;
    ASSERT_TRUE(m_docs.fetchEntryByUpdatingEntry(doc, GDataEndpoints::docsEntryURL(doc->resourceID()),
                                                 recorder(forced)));
    ASSERT_TRUE(wait(forced));
    EXPECT_TRUE(forced.error.isNull()) << forced.error.description().toStdString();
    EXPECT_EQ(m_local.documentTitle(doc->resourceID()), QStringLiteral("Mine"));
    EXPECT_EQ(journal().last().headers.value(QStringLiteral("if-match")), QStringLiteral("*"));
}

TEST_F(GDataService, AccessListEntryWithKeyAndAdditionalRole)
{
    // The document's ACL feed link gives the address the rule is inserted into and listed from.
    auto doc = fetchDocument(firstDocumentID());
    ASSERT_TRUE(doc && doc->ACLFeedLink());
    // A rule for scope type "default" with no scope value and role "none", plus a keyed role
    // "reader" and an additional role "commenter".
    auto rule = GDataEntryACL::ACLEntryWithScope(GDataACLScope(QStringLiteral("default"), QString()),
                                                 GDataACLRole(QStringLiteral("none")));
    rule->setKeyedRole(
        GDataACLKeyedRole(QStringLiteral("with link"), GDataACLRole(QStringLiteral("reader"))));
    rule->setAdditionalRoles({GDataACLAdditionalRole(QStringLiteral("commenter"))});
    rule->addNamespaces(GDataEntryACL::ACLNamespaces());
    Answer insert;
    ASSERT_TRUE(m_docs.fetchEntryByInsertingEntry(rule, doc->ACLFeedLink()->URL(), recorder(insert)));
    ASSERT_TRUE(wait(insert));
    ASSERT_TRUE(insert.error.isNull()) << insert.error.description().toStdString();
    auto answered = as<GDataEntryACL>(insert.object);
    ASSERT_TRUE(answered);
    EXPECT_EQ(answered->scope()->type(), QStringLiteral("default"));
    ASSERT_TRUE(answered->keyedRole());
    // The answer must carry a keyed role with a non-empty key and the role "reader".
    EXPECT_FALSE(answered->keyedRole()->key().isEmpty());
    EXPECT_EQ(answered->keyedRole()->role().value(), QStringLiteral("reader"));

    // The listing is fetched from the same ACL feed to check what the service stored, not only
    // what the insert answered.
    Answer list;
    ASSERT_TRUE(m_docs.fetchFeedWithURL(doc->ACLFeedLink()->URL(), recorder(list)));
    ASSERT_TRUE(wait(list));
    auto acl = as<GDataFeedACL>(list.object);
    ASSERT_TRUE(acl) << list.error.description().toStdString();
    bool found = false;
    for (const auto& e : acl->entries()) {
        auto a = as<GDataEntryACL>(e);
        // Only the default-scope rule is checked; every other rule in the list is skipped.
        if (a->scope() && a->scope()->type() == QLatin1String("default")) {
            found = true;
            ASSERT_TRUE(a->keyedRole());
            // "commenter" may be stored on the rule itself or inside its keyed role, so both lists
            // are gathered before looking for it.
            QStringList roles;
            for (const auto& r : a->additionalRoles())
                roles << r.value();
            const GDataACLKeyedRole keyed = *a->keyedRole();
            for (const auto& r : keyed.additionalRoles())
                roles << r.value();
            EXPECT_TRUE(roles.contains(QStringLiteral("commenter")));
        }
    }
    EXPECT_TRUE(found);
}

// 1200 documents in pages of 500 need 3 requests: 500, 500 and 200 entries.
TEST_F(GDataService, PagesAreFollowedIntoOneFeedUnlessSwitchedOff)
{
    // The journal is cleared after generate, so the 3 requests counted below are only the page
    // fetches.
    generate(1200);
    GDataQueryDocs query = GDataQueryDocs::documentQueryWithFeedURL(GDataEndpoints::docsFeedURL());
    query.setMaxResults(500);
    query.setShouldShowDeleted(true);
    m_local.clearJournal();
    Answer all;
    ASSERT_TRUE(m_docs.fetchFeedWithQuery(query, recorder(all)));
    // Waits up to 60000 ms, the timeout these multi-request tests use.
    ASSERT_TRUE(wait(all, 60000));
    auto feed = as<GDataFeedDocList>(all.object);
    ASSERT_TRUE(feed) << all.error.description().toStdString();
    EXPECT_EQ(feed->entryCount(), 1200);
    // The pages are merged into one feed that keeps no next link, because nothing is left to
    // fetch.
    EXPECT_TRUE(feed->nextLink().isNull());
    EXPECT_EQ(all.ticket->pageCount(), 3);
    QSet<QString> ids;
    // Collected in a set, so an entry repeated across pages would leave fewer than 1200 ids.
    for (const auto& entry : feed->entries())
        ids.insert(as<GDataEntryDocBase>(entry)->resourceID());
    EXPECT_EQ(ids.size(), 1200);
    EXPECT_EQ(journal().size(), 3);

    // One page when the ticket says so.
    Answer first;
    // Following is switched off after the call returns but before the first page is answered, so
    // the answer stops at 500 entries and keeps its next link.
    auto ticket = m_docs.fetchFeedWithQuery(query, recorder(first));
    ASSERT_TRUE(ticket);
    ticket->setShouldFollowNextLinks(false);
    ASSERT_TRUE(wait(first, 60000));
    auto page = as<GDataFeedDocList>(first.object);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->entryCount(), 500);
    EXPECT_FALSE(page->nextLink().isNull());
}

// With a page handler each page goes to the handler as it arrives, and the next page is requested
// while the handler still runs.
TEST_F(GDataService, PagesGoOneByOneToAPageHandlerWhileTheNextIsFetched)
{
    generate(1200);
    GDataQueryDocs query = GDataQueryDocs::documentQueryWithFeedURL(GDataEndpoints::docsFeedURL());
    query.setMaxResults(500);
    query.setShouldShowDeleted(true);
    // One table row per stopping point of the handler.
    struct Row
    {
        const char* name;
        // Compared with the page count after the current page has been appended, so the first page
        // is 1.
        int stopAtPage; // the handler answers an error on this page; 0: never
        int pages;      // pages the handler sees
        int requests;   // pages asked for
    };
    // Stopping on page 2 still gives 3 requests, because page 3 was already asked for while page 2
    // was handled; stopping on the last page changes no count.
    const Row rows[] = {
        {"every page", 0, 3, 3},
        {"stopped on the second", 2, 2, 3},
        {"stopped on the last", 3, 3, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_local.clearJournal();
        Answer answer;
        QList<qsizetype> sizes;
        QSet<QString> ids;
        int askedAhead = 0;
        auto ticket = m_docs.fetchFeedWithQuery(query, recorder(answer));
        ASSERT_TRUE(ticket);
        // Records each page's size and ids, waits to see the next request go out, then returns a
        // null Error to continue or an error to stop.
        ticket->setFeedPageHandler([&](const GDataServiceTicketPtr&, const GDataFeedPtr& page) {
            sizes.append(page->entryCount());
            for (const auto& entry : page->entries())
                ids.insert(as<GDataEntryDocBase>(entry)->resourceID());
            // The request for the next page goes out while this one is taken (the service runs on
            // its own threads, this thread's events wait).
            if (!page->nextLink().isNull()) {
                // Spins for up to 10 s, yielding without processing events, until the journal
                // holds more requests than pages seen. On page 1 that means waiting for a second
                // request.
                QDeadlineTimer deadline(10000);
                while (journal().size() <= sizes.size() && !deadline.hasExpired())
                    QThread::yieldCurrentThread();
                // Counts pages whose following page was requested during the handler; only pages
                // with a next link take part, so 3 pages give 2, hence min(pages, 2).
                if (journal().size() > sizes.size())
                    ++askedAhead;
            }
            // A non-null Error ends the fetch: its domain "test" and code 7 become the answer's
            // error and no object is answered.
            return sizes.size() == row.stopAtPage
                       ? Error(QStringLiteral("test"), 7, {{Error::kLocalizedDescriptionKey, "enough"}})
                       : Error();
        });
        ASSERT_TRUE(wait(answer, 60000));
        // Whether or not the handler stopped it, the call reports exactly once.
        EXPECT_EQ(answer.calls, 1);
        EXPECT_EQ(sizes.size(), row.pages);
        EXPECT_EQ(askedAhead, std::min(row.pages, 2));
        // Nothing follows an error from the handler; the call ends with it.
        QCoreApplication::processEvents();
        // After pending events have run, the request count must still be the table's count: no
        // request follows the stop beyond the page already asked for.
        EXPECT_EQ(journal().size(), row.requests);
        EXPECT_EQ(sizes.size(), row.pages);
        if (row.stopAtPage) {
            EXPECT_EQ(answer.error.code(), 7);
            EXPECT_FALSE(answer.object);
            continue;
        }
        // 500, 500 and 200 entries, each id exactly once across the three calls.
        EXPECT_EQ(sizes, (QList<qsizetype>{500, 500, 200}));
        EXPECT_EQ(ids.size(), 1200);
        // The answer is the feed itself: its tag and links, none of the entries.
        auto feed = as<GDataFeedDocList>(answer.object);
        ASSERT_TRUE(feed) << answer.error.description().toStdString();
        // The final answer keeps the feed's ETag and post link but holds no entries and no next
        // link, since the entries went to the handler.
        EXPECT_EQ(feed->entryCount(), 0);
        EXPECT_FALSE(feed->ETag().isEmpty());
        EXPECT_TRUE(feed->nextLink().isNull());
        EXPECT_FALSE(feed->postLink().isNull());
        EXPECT_EQ(answer.ticket->pageCount(), 3);
    }
}

// Each row sets one fault on the docs feed GET and checks the outcome, the error code and how many
// requests were made.
TEST_F(GDataService, TransientFailuresAreRetriedAndOthersAreNot)
{
    struct Row
    {
        const char* name;
        Fault fault;
        bool succeeds;
        int requests;
        qint64 errorCode;
    };
    // Anchored at both ends so only the plain docs feed path matches, not entry or upload paths
    // below /feeds.
    const QString feedPath = QStringLiteral("^/feeds/default/private/full$");
    // count is how many matching requests the fault hits before the service answers normally.
    auto fault = [&](Fault::Kind kind, int status, int count) {
        Fault f;
        f.kind = kind;
        f.method = QStringLiteral("GET");
        f.pathPattern = feedPath;
        f.status = status;
        f.count = count;
        return f;
    };
    // 503 three times then success gives 4 requests; 500 once gives 2; 404, 403 and a malformed
    // 200 body are not retried, giving 1; 503 ten times exhausts the retries after 6 requests and
    // 503 is reported.
    const QList<Row> rows = {
        {"503 burst", fault(Fault::Status, 503, 3), true, 4, 0},
        {"500 then fine", fault(Fault::Status, 500, 1), true, 2, 0},
        {"404 is final", fault(Fault::Status, 404, 1), false, 1, 404},
        {"403 is final", fault(Fault::Status, 403, 1), false, 1, 403},
        {"malformed body", fault(Fault::MalformedBody, 200, 1), false, 1, kGDataServiceErrorParse},
        {"503 beyond the retries", fault(Fault::Status, 503, 10), false, 6, 503},
    };
    for (const Row& row : rows) {
        // Faults are cleared before each row, because a fault can have hits left over (the
        // ten-count 503 uses only 6) that would otherwise strike the next row.
        m_local.clearFaults();
        m_local.clearJournal();
        m_local.addFault(row.fault);
        Answer answer;
        ASSERT_TRUE(m_docs.fetchFeedWithURL(GDataEndpoints::docsFeedURL(), recorder(answer))) << row.name;
        ASSERT_TRUE(wait(answer)) << row.name;
        EXPECT_EQ(answer.calls, 1) << row.name;
        // Success means an object and a null error; failure means no object, the service domain,
        // and the row's code.
        EXPECT_EQ(bool(answer.object), row.succeeds) << row.name;
        EXPECT_EQ(answer.error.isNull(), row.succeeds) << row.name;
        if (!row.succeeds) {
            EXPECT_EQ(answer.error.domain(), kGDataServiceErrorDomain) << row.name;
            EXPECT_EQ(answer.error.code(), row.errorCode) << row.name;
        }
        EXPECT_EQ(journal().size(), row.requests) << row.name;
    }
}

// A 401 triggers one token refresh and one replay of the request; a 401 that persists is reported
// after one further refresh.
TEST_F(GDataService, ExpiredTokenIsRefreshedOnceAndTheRequestReplayed)
{
    // The warm-up makes sure a token is in use before the refresh baseline is read, so an initial
    // token fetch does not count as a refresh.
    Answer warmUp;
    ASSERT_TRUE(m_docs.fetchEntryWithURL(GDataEndpoints::docsMetadataEntryURL(), recorder(warmUp)));
    ASSERT_TRUE(wait(warmUp));
    const int refreshes = m_authorizer->refreshCount();
    // Tokens are expired, then the journal is cleared, so the journal shows the refused request
    // and its replay: 401, then 200.
    m_local.expireAccessTokens();
    m_local.clearJournal();

    Answer answer;
    ASSERT_TRUE(m_docs.fetchFeedWithURL(GDataEndpoints::docsFeedURL(), recorder(answer)));
    ASSERT_TRUE(wait(answer));
    EXPECT_TRUE(answer.error.isNull()) << answer.error.description().toStdString();
    EXPECT_TRUE(answer.object);
    EXPECT_EQ(m_authorizer->refreshCount(), refreshes + 1);
    const auto requests = journal();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].status, 401);
    EXPECT_EQ(requests[1].status, 200);

    // A 401 that a fresh token does not cure is reported, after one refresh only.
    Fault denied;
    // Five 401s on any feed path: one more refresh happens (baseline plus 2 in total) and the 401
    // is then reported instead of refreshing again.
    denied.kind = Fault::Status;
    denied.status = 401;
    denied.count = 5;
    denied.pathPattern = QStringLiteral("^/feeds/");
    m_local.addFault(denied);
    Answer refused;
    ASSERT_TRUE(m_docs.fetchFeedWithURL(GDataEndpoints::docsFeedURL(), recorder(refused)));
    ASSERT_TRUE(wait(refused));
    EXPECT_EQ(refused.error.domain(), kGDataServiceErrorDomain);
    EXPECT_EQ(refused.error.code(), 401);
    EXPECT_EQ(m_authorizer->refreshCount(), refreshes + 2);
}

// A 5 MiB PDF upload in one chunk, once with the connection dropped at 2 MiB and once with a 503,
// must finish with every byte the service lacked resent.
TEST_F(GDataService, ResumableUploadSurvivesADroppedConnectionAndServerErrors)
{
    // The bytes vary with position, so data sent at the wrong offset changes the MD5 the service
    // reports.
    QByteArray content(5 * 1024 * 1024, Qt::Uninitialized);
    for (int i = 0; i < content.size(); ++i)
        content[i] = char((i * 7919) >> 3);
    const qint64 dropAt = 2 * 1024 * 1024;
    // An 8 MiB chunk is larger than the file, so all 5 MiB go out in a single PUT before the
    // failure.
    m_docs.setServiceUploadChunkSize(8 * 1024 * 1024);

    struct Row
    {
        const char* name;
        Fault::Kind kind;
        int status;
        bool mustAskForStatus; // after a 503 nothing says what the service kept; after a drop the service may
                               // still have answered 308 with its Range before closing
        qint64 resent;         // bytes the service lacked after the failure
    };
    // For the drop, 5242880 − 2097152 = 3145728 bytes are still needed; for the 503 the whole
    // 5242880 is resent.
    const QList<Row> rows = {
        {"connection dropped at 2 MiB", Fault::DropAfterBytes, 0, false, content.size() - dropAt},
        {"503 on the chunk", Fault::Status, 503, true, content.size()},
    };
    for (const Row& row : rows) {
        auto entry = GDataEntryPDFDoc::documentEntry();
        entry->setTitleWithString(QStringLiteral("big scan.pdf"));
        auto buffer = std::make_shared<QBuffer>();
        buffer->setData(content);
        entry->setUploadFileHandle(buffer);
        entry->setUploadMIMEType(QStringLiteral("application/pdf"));
        entry->setUploadSlug(QStringLiteral("big scan.pdf"));

        QList<quint64> progress;
        // Set on the service for every upload and replaced on each row; the handler appends to
        // this row's list.
        m_docs.setServiceUploadProgressHandler(
            [&](const GDataServiceTicketPtr&, quint64 sent, quint64 total) {
                EXPECT_EQ(total, quint64(content.size()));
                progress << sent;
            });
        Fault fault;
        fault.kind = row.kind;
        fault.status = row.status;
        fault.method = QStringLiteral("PUT");
        fault.pathPattern = QStringLiteral("^/feeds/upload/");
        // bytes only governs the drop kind; the 503 row sets it too without effect on the status
        // answer.
        fault.bytes = dropAt;
        m_local.clearFaults();
        m_local.addFault(fault);
        m_local.clearJournal();

        GDataQueryDocs target = GDataQueryDocs::documentQueryWithFeedURL(GDataEndpoints::docsUploadURL());
        // Turning conversion off shows up as convert=false on the session-opening POST, checked
        // below.
        target.setShouldConvertUpload(false);
        Answer upload;
        ASSERT_TRUE(m_docs.fetchEntryByInsertingEntry(entry, target.URL(), recorder(upload))) << row.name;
        ASSERT_TRUE(wait(upload, 60000)) << row.name;
        ASSERT_TRUE(upload.error.isNull()) << row.name << upload.error.description().toStdString();
        auto uploaded = as<GDataEntryDocBase>(upload.object);
        ASSERT_TRUE(uploaded) << row.name;
        EXPECT_EQ(uploaded->fileSize(), content.size()) << row.name;
        EXPECT_EQ(uploaded->md5Checksum(),
                  QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex()))
            << row.name;
        EXPECT_EQ(uploaded->title(), QStringLiteral("big scan.pdf")) << row.name;

        // Progress must end at the file size and never decrease, even when bytes are resent after
        // the failure.
        ASSERT_FALSE(progress.isEmpty()) << row.name;
        EXPECT_EQ(progress.last(), quint64(content.size())) << row.name;
        EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()))
            << row.name << ": progress never goes back";

        // The journal reads: the session POST with the upload length and type headers, the failed
        // chunk with the row's status (0 for the drop), then the rest, ending in 201.
        const auto requests = journal();
        ASSERT_GE(requests.size(), 3) << row.name;
        EXPECT_EQ(requests[0].method, QStringLiteral("POST")) << row.name;
        EXPECT_EQ(requests[0].headers.value(QStringLiteral("x-upload-content-length")),
                  QString::number(content.size()))
            << row.name;
        EXPECT_EQ(requests[0].headers.value(QStringLiteral("x-upload-content-type")),
                  QStringLiteral("application/pdf"))
            << row.name;
        EXPECT_EQ(requests[0].query.value(QStringLiteral("convert")), QStringLiteral("false")) << row.name;
        EXPECT_EQ(requests[1].status, row.status) << row.name << ": the failed chunk";
        EXPECT_EQ(requests.last().status, 201) << row.name;
        bool askedForStatus = false;
        qint64 resent = 0;
        for (int i = 2; i < requests.size(); ++i) {
            askedForStatus |= requests[i].headers.value(QStringLiteral("content-range")) ==
                              QStringLiteral("bytes */%1").arg(content.size());
            if (requests[i].method == QLatin1String("PUT"))
                resent += requests[i].bodySize;
        }
        if (row.mustAskForStatus) {
            EXPECT_TRUE(askedForStatus) << row.name;
        }
        // The total resent must equal exactly what the service lacked: 3145728 after the drop,
        // 5242880 after the 503.
        EXPECT_EQ(resent, row.resent) << row.name;
    }
}

// Qt sends a request whose connection closed while its body went out once more by itself, from the
// first byte of the chunk; the upload must instead go on from what the service says it holds.
TEST_F(GDataService, AChunkCutByADroppedConnectionGoesOnFromWhatTheServiceHolds)
{
    // 9 MiB with an 8 MiB chunk, so the first chunk covers bytes 0-8388607 of 9437184 and each cut
    // falls inside it.
    QByteArray content(9 * 1024 * 1024, Qt::Uninitialized);
    for (int i = 0; i < content.size(); ++i)
        content[i] = char((i * 31) ^ (i >> 11));
    const QString md5 =
        QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex());
    m_docs.setServiceUploadChunkSize(8 * 1024 * 1024);
    constexpr int kRuns = 3;
    // Each cut is run three times, and every run must hold.
    for (const qint64 cut : {300'000, 2'000'000, 3'000'000, 6'000'000}) {
        for (int run = 0; run < kRuns; ++run) {
            SCOPED_TRACE(testing::Message() << "cut at " << cut << ", run " << run);
            auto entry = GDataEntryPDFDoc::documentEntry();
            entry->setTitleWithString(QStringLiteral("cut.pdf"));
            auto buffer = std::make_shared<QBuffer>();
            buffer->setData(content);
            entry->setUploadFileHandle(buffer);
            entry->setUploadMIMEType(QStringLiteral("application/pdf"));
            Fault drop;
            drop.kind = Fault::DropAfterBytes;
            drop.method = QStringLiteral("PUT");
            drop.pathPattern = QStringLiteral("^/feeds/upload/");
            drop.bytes = cut;
            m_local.clearFaults();
            m_local.addFault(drop);
            m_local.clearJournal();

            Answer upload;
            ASSERT_TRUE(m_docs.fetchEntryByInsertingEntry(
                entry, GDataQueryDocs::documentQueryWithFeedURL(GDataEndpoints::docsUploadURL()).URL(),
                recorder(upload)));
            ASSERT_TRUE(wait(upload, 60000));
            ASSERT_TRUE(upload.error.isNull()) << upload.error.description().toStdString();
            const auto uploaded = as<GDataEntryDocBase>(upload.object);
            ASSERT_TRUE(uploaded);
            EXPECT_EQ(uploaded->md5Checksum(), md5);

            const auto requests = journal();
            ASSERT_GE(requests.size(), 3);
            // The second request is the first chunk, the one the connection is cut in.
            EXPECT_EQ(requests[1].headers.value(QStringLiteral("content-range")),
                      QStringLiteral("bytes 0-%1/%2").arg(8 * 1024 * 1024 - 1).arg(content.size()))
                << "the cut chunk";
            qint64 after = 0;
            // No later request may start again at byte 0, and the later bodies together must equal
            // what was missing: for a 300000 cut, 9437184 − 300000 = 9137184 bytes.
            for (int i = 2; i < requests.size(); ++i) {
                const QString range = requests[i].headers.value(QStringLiteral("content-range"));
                EXPECT_FALSE(range.startsWith(QLatin1String("bytes 0-")))
                    << "request " << i << ": " << range.toStdString();
                after += requests[i].bodySize;
            }
            EXPECT_EQ(after, content.size() - cut) << "every byte the service lacked, once";
        }
    }
}

TEST_F(GDataService, AnUploadTheServiceKeepsAskingForAgainEndsWithAnError)
{
    // Every chunk is answered 308 with no Range: the service holds nothing, however often it is sent.
    Fault stuck;
    // A thousand 308 answers cover every PUT that can be made here, so the upload never advances.
    stuck.kind = Fault::Answer;
    stuck.method = QStringLiteral("PUT");
    stuck.pathPattern = QStringLiteral("^/feeds/upload/");
    stuck.status = 308;
    stuck.count = 1000;
    m_local.addFault(stuck);
    // 256 KiB chunks for a 1 MiB file; without progress the upload must stop with
    // kGDataServiceErrorUpload after at most 1 + kMaximumRoundsWithoutProgress PUTs.
    m_docs.setServiceUploadChunkSize(256 * 1024);

    auto entry = GDataEntryPDFDoc::documentEntry();
    entry->setTitleWithString(QStringLiteral("scan.pdf"));
    auto buffer = std::make_shared<QBuffer>();
    buffer->setData(QByteArray(1024 * 1024, 's'));
    entry->setUploadFileHandle(buffer);
    entry->setUploadMIMEType(QStringLiteral("application/pdf"));
    entry->setUploadSlug(QStringLiteral("scan.pdf"));
    Answer upload;
    ASSERT_TRUE(m_docs.fetchEntryByInsertingEntry(entry, GDataEndpoints::docsUploadURL(), recorder(upload)));
    ASSERT_TRUE(wait(upload, 60000));
    EXPECT_EQ(upload.error.domain(), kGDataServiceErrorDomain);
    EXPECT_EQ(upload.error.code(), kGDataServiceErrorUpload) << upload.error.description().toStdString();
    int puts = 0;
    for (const auto& request : journal())
        puts += request.method == QLatin1String("PUT") ? 1 : 0;
    EXPECT_LE(puts, 1 + GDataResumableUpload::kMaximumRoundsWithoutProgress);
}

TEST_F(GDataService, AnEmptyFileEndsWithTheSessionAnswersEntryAndMoreDataMayNot)
{
    // Builds a file entry holding its bytes in memory and starts the upload, returning the ticket
    // so callers can assert it started.
    auto upload = [&](const QByteArray& data, Answer& answer) {
        auto entry = GDataEntryFileDoc::documentEntry();
        entry->setTitleWithString(QStringLiteral("empty.bin"));
        entry->setUploadData(data);
        entry->setUploadMIMEType(QStringLiteral("application/octet-stream"));
        entry->setUploadSlug(QStringLiteral("empty.bin"));
        return m_docs.fetchEntryByInsertingEntry(entry, GDataEndpoints::docsUploadURL(), recorder(answer));
    };
    m_local.clearJournal();
    Answer empty;
    // With no data, the session-opening POST is answered 201 with the entry and no chunk follows,
    // so the journal holds exactly one request.
    ASSERT_TRUE(upload({}, empty));
    ASSERT_TRUE(wait(empty));
    ASSERT_TRUE(empty.error.isNull()) << empty.error.description().toStdString();
    const auto created = as<GDataEntryDocBase>(empty.object);
    ASSERT_TRUE(created);
    EXPECT_EQ(created->title(), QStringLiteral("empty.bin"));
    ASSERT_EQ(journal().size(), 1) << "no chunk follows the answer";
    EXPECT_EQ(journal().first().status, 201);

    // An entry answered before the bytes of a file that has some is no upload.
    Fault early;
    // The POST is answered 201 with an entry body even though "bytes" still has 5 bytes to send;
    // that must end in kGDataServiceErrorUpload.
    early.kind = Fault::Answer;
    early.method = QStringLiteral("POST");
    early.pathPattern = QStringLiteral("^/feeds/upload/");
    early.status = 201;
    early.headers = {{"Content-Type", "application/atom+xml; charset=UTF-8; type=entry"}};
    early.body = "<?xml version='1.0' encoding='UTF-8'?><entry xmlns='http://www.w3.org/2005/Atom'>"
                 "<id>x</id><title>early</title></entry>";
    m_local.addFault(early);
    Answer some;
    ASSERT_TRUE(upload("bytes", some));
    ASSERT_TRUE(wait(some));
    EXPECT_EQ(some.error.code(), kGDataServiceErrorUpload) << some.error.description().toStdString();
}

// Uploads new content to an existing document in chunks and asks for a new revision.
TEST_F(GDataService, ChunkedUploadUpdatesAnEntryWithANewRevision)
{
    auto doc = fetchDocument(firstDocumentID());
    ASSERT_TRUE(doc);
    // 700 KiB in 256 KiB chunks gives three PUTs: 262144, 262144 and 192512 bytes.
    const QByteArray content(700 * 1024, 'r');
    doc->setUploadData(content);
    doc->setUploadMIMEType(QStringLiteral("text/plain"));
    doc->setUploadSlug(QStringLiteral("notes.txt"));
    // "*" as the ETag makes the session-opening request carry If-Match "*", so a moved ETag cannot
    // refuse it.
    doc->setETag(QStringLiteral("*"));
    m_docs.setServiceUploadChunkSize(256 * 1024);
    m_local.clearJournal();
    // The upload edit link with new-revision=true; both the query and If-Match are checked on the
    // journal's first request.
    GDataQueryDocs target = GDataQueryDocs::documentQueryWithFeedURL(doc->uploadEditLink().URL());
    target.setShouldCreateNewRevision(true);
    Answer answer;
    QList<quint64> progress;
    auto ticket = m_docs.fetchEntryByUpdatingEntry(doc, target.URL(), recorder(answer));
    ASSERT_TRUE(ticket);
    // Set on this ticket after the call returns; its sent values must rise to the content size.
    ticket->setUploadProgressHandler(
        [&](const GDataServiceTicketPtr&, quint64 sent, quint64) { progress << sent; });
    ASSERT_TRUE(wait(answer));
    ASSERT_TRUE(answer.error.isNull()) << answer.error.description().toStdString();
    EXPECT_TRUE(as<GDataEntryDocBase>(answer.object));
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.last(), quint64(content.size()));
    int chunks = 0;
    // Counts only chunk PUTs to an upload path that carry an upload_id, leaving out the
    // session-opening request.
    for (const auto& request : journal())
        chunks += request.method == QLatin1String("PUT") &&
                  request.path.startsWith(QLatin1String("/feeds/upload/")) &&
                  request.query.contains(QStringLiteral("upload_id"));
    EXPECT_EQ(chunks, 3);
    EXPECT_EQ(journal().first().headers.value(QStringLiteral("if-match")), QStringLiteral("*"));
    EXPECT_EQ(journal().first().query.value(QStringLiteral("new-revision")), QStringLiteral("true"));
}

TEST_F(GDataService, ContactsFeedInsertAndBatch)
{
    // Lists the contacts feed, inserts a contact, then sends a batch with one query and one delete
    // of an unknown contact.
    GDataQueryContact query = GDataQueryContact::contactQueryWithFeedURL(
        GDataServiceGoogleContact::contactFeedURLForUserID(QStringLiteral("default")));
    // The largest int as max results; the feed must still answer all 5 contacts, each with an
    // email address and a photo link.
    query.setMaxResults(2147483647);
    Answer list;
    ASSERT_TRUE(m_contacts.fetchFeedWithQuery(query, recorder(list)));
    ASSERT_TRUE(wait(list));
    auto feed = as<GDataFeedContact>(list.object);
    ASSERT_TRUE(feed) << list.error.description().toStdString();
    EXPECT_EQ(feed->entryCount(), 5);
    for (const auto& entry : feed->entries()) {
        auto contact = as<GDataEntryContact>(entry);
        ASSERT_TRUE(contact);
        EXPECT_FALSE(contact->emailAddresses().isEmpty());
        EXPECT_FALSE(contact->photoLink().isNull());
    }

    auto person = GDataEntryContact::contactEntryWithFullNameString(QStringLiteral("Flora Nunes"));
    // The contact created from this must answer this address as its primary one, and carry an
    // ETag.
    person->addEmailAddress(GDataEmail(QStringLiteral("flora@tavrel.test"), kGDataEmailWork, {}, true));
    Answer insert;
    ASSERT_TRUE(
        m_contacts.fetchEntryByInsertingEntry(person, GDataEndpoints::contactFeedURL(), recorder(insert)));
    ASSERT_TRUE(wait(insert));
    auto created = as<GDataEntryContact>(insert.object);
    ASSERT_TRUE(created) << insert.error.description().toStdString();
    EXPECT_EQ(created->primaryEmailAddress()->address(), QStringLiteral("flora@tavrel.test"));
    EXPECT_FALSE(created->ETag().isEmpty());

    // Batch id "q" queries the new contact by identifier and expects 200; "d" deletes the unknown
    // "nobody" and expects a 400-range status.
    auto batch = GDataFeedContact::contactFeed();
    auto query1 = GDataEntryContact::contactEntryWithFullNameString(QString());
    query1->setIdentifier(created->identifier());
    query1->setBatchIDWithString(QStringLiteral("q"));
    query1->setBatchOperation(kGDataBatchOperationQuery);
    batch->addEntry(*query1);
    auto bogus = GDataEntryContact::contactEntryWithFullNameString(QString());
    bogus->setIdentifier(QStringLiteral("nobody"));
    bogus->setBatchIDWithString(QStringLiteral("d"));
    bogus->setBatchOperation(kGDataBatchOperationDelete);
    batch->addEntry(*bogus);
    Answer batchAnswer;
    ASSERT_TRUE(
        m_contacts.fetchFeedWithBatchFeed(batch, GDataEndpoints::contactBatchURL(), recorder(batchAnswer)));
    ASSERT_TRUE(wait(batchAnswer));
    auto answered = as<GDataFeedContact>(batchAnswer.object);
    ASSERT_TRUE(answered) << batchAnswer.error.description().toStdString();
    QMap<QString, int> codes;
    for (const auto& e : answered->entries())
        codes.insert(e->batchIDString(), e->batchStatus()->code());
    EXPECT_EQ(codes.value(QStringLiteral("q")), 200);
    EXPECT_GE(codes.value(QStringLiteral("d")), 400);
}

TEST_F(GDataService, CallsThatCannotStartAnswerNoTicketAndCancelledCallsStaySilent)
{
    // An empty URL, an invalid URL, a null entry and a null batch feed each give no ticket, and
    // never.done must still be false at the end, after other calls have run events.
    Answer never;
    EXPECT_FALSE(m_docs.fetchFeedWithURL(QUrl(), recorder(never)));
    EXPECT_FALSE(m_docs.fetchEntryWithURL(QUrl(QStringLiteral("not a url")), recorder(never)));
    EXPECT_FALSE(m_docs.fetchEntryByInsertingEntry(nullptr, GDataEndpoints::docsFeedURL(), recorder(never)));
    EXPECT_FALSE(m_docs.fetchFeedWithBatchFeed(nullptr, GDataEndpoints::docsBatchURL(), recorder(never)));

    // Delays the feed answer by 300 ms so the cancel lands before any answer arrives.
    Fault slow;
    slow.kind = Fault::Delay;
    slow.delayMs = 300;
    slow.pathPattern = QStringLiteral("^/feeds/default/private/full$");
    m_local.addFault(slow);
    Answer cancelled;
    auto ticket = m_docs.fetchFeedWithURL(GDataEndpoints::docsFeedURL(), recorder(cancelled));
    ASSERT_TRUE(ticket);
    ticket->cancelTicket();
    // A later call must still complete; the wait for the cancelled callback then runs 600 ms, past
    // the 300 ms delay.
    Answer later;
    ASSERT_TRUE(m_docs.fetchEntryWithURL(GDataEndpoints::docsMetadataEntryURL(), recorder(later)));
    ASSERT_TRUE(wait(later));
    EXPECT_FALSE(waitUntil([&] { return cancelled.done; }, 600));
    EXPECT_FALSE(never.done);
}

TEST_F(GDataService, AnUploadCancelledWhileSendingStaysSilentAndLeavesNoDocument)
{
    // Document ids are recorded first; the cancelled upload must leave the same list.
    const QStringList before = m_local.documentIds();
    auto entry = GDataEntryPDFDoc::documentEntry();
    entry->setTitleWithString(QStringLiteral("never.pdf"));
    // 3 MiB in 512 KiB chunks, with each chunk PUT delayed 200 ms, so the first progress report
    // comes while chunks remain.
    entry->setUploadData(QByteArray(3 * 1024 * 1024, 'c'));
    entry->setUploadMIMEType(QStringLiteral("application/pdf"));
    m_docs.setServiceUploadChunkSize(512 * 1024);
    Fault slow;
    slow.kind = Fault::Delay;
    slow.delayMs = 200;
    slow.method = QStringLiteral("PUT");
    slow.pathPattern = QStringLiteral("^/feeds/upload/");
    slow.count = 100;
    m_local.addFault(slow);
    Answer cancelled;
    auto ticket =
        m_docs.fetchEntryByInsertingEntry(entry, GDataEndpoints::docsUploadURL(), recorder(cancelled));
    ASSERT_TRUE(ticket);
    bool sawProgress = false;
    // Cancels from inside the progress handler, on the first progress report.
    ticket->setUploadProgressHandler([&](const GDataServiceTicketPtr& t, quint64, quint64) {
        sawProgress = true;
        t->cancelTicket();
    });
    ASSERT_TRUE(waitUntil([&] { return sawProgress; }, 20000));
    m_local.clearFaults();
    Answer later;
    ASSERT_TRUE(m_docs.fetchEntryWithURL(GDataEndpoints::docsMetadataEntryURL(), recorder(later)));
    ASSERT_TRUE(wait(later));
    // The cancelled upload must not call back within 500 ms, and m_local must hold no new
    // document.
    EXPECT_FALSE(waitUntil([&] { return cancelled.done; }, 500));
    EXPECT_EQ(m_local.documentIds(), before);
}

// Three threads each start four feed fetches on the same m_docs, and every callback must run on
// the thread that started its call.
TEST_F(GDataService, OneServiceServesSeveralThreadsAtOnce)
{
    constexpr int kThreads = 3;
    constexpr int kCallsPerThread = 4;
    std::vector<std::unique_ptr<QThread>> threads;
    std::vector<QObject*> contexts;
    std::atomic<int> finished = 0;
    std::atomic<int> wrongThread = 0;
    std::atomic<int> failed = 0;
    for (int t = 0; t < kThreads; ++t) {
        threads.push_back(std::make_unique<QThread>());
        threads.back()->start();
        // Each context object lives on its own thread, so the queued lambda and the calls it makes
        // run there.
        auto* context = new QObject;
        context->moveToThread(threads.back().get());
        contexts.push_back(context);
        QMetaObject::invokeMethod(context, [&] {
            // Taken inside the lambda, so it is the id of the worker thread; each callback
            // captures its own copy.
            const Qt::HANDLE starter = QThread::currentThreadId();
            for (int i = 0; i < kCallsPerThread; ++i) {
                m_docs.fetchFeedWithURL(GDataEndpoints::docsFeedURL(),
                                        [&, starter](const GDataServiceTicketPtr&,
                                                     const GDataObjectPtr& object, const Error& error) {
                                            wrongThread += QThread::currentThreadId() != starter;
                                            // A call fails when it answers no object or a non-null
                                            // error.
                                            failed += !object || !error.isNull();
                                            ++finished;
                                        });
            }
        });
    }
    // Waits for all 12 callbacks, 3 threads × 4 calls, up to 30 s.
    EXPECT_TRUE(waitUntil([&] { return finished == kThreads * kCallsPerThread; }, 30000));
    EXPECT_EQ(wrongThread, 0);
    EXPECT_EQ(failed, 0);
    // Contexts are handed to deleteLater and each thread is stopped and joined before the vectors
    // go out of scope.
    for (int t = 0; t < kThreads; ++t) {
        contexts[t]->deleteLater();
        threads[t]->quit();
        threads[t]->wait();
    }
}

// A delegate in the way the service-side handlers are written: a QObject with an invokable finishing method.
class TicketDelegate : public QObject
{
    Q_OBJECT
public:
    // Times ticketFinished has run; expected to reach 1 for a live delegate.
    int calls = 0;
    // Object from the last finished call.
    GDataObjectPtr object;
    // Found and called by its name through Qt's meta-object system, hence Q_INVOKABLE and the moc
    // include at the end; a non-null error fails the test.
    Q_INVOKABLE void ticketFinished(tavrel::GDataServiceTicketPtr, tavrel::GDataObjectPtr result,
                                    tavrel::Error error)
    {
        ++calls;
        object = result;
        EXPECT_TRUE(error.isNull());
    }
};

// Callbacks run on the worker thread that started the call; delegates are called by method name,
// and a deleted delegate is not called.
TEST_F(GDataService, CallsBackOnTheStartingWorkerThreadAndThroughDelegates)
{
    QThread worker;
    worker.start();
    Answer answer;
    auto* context = new QObject;
    context->moveToThread(&worker);
    // Atomic because the worker writes it while the test thread later reads it.
    std::atomic<Qt::HANDLE> starter = nullptr;
    QMetaObject::invokeMethod(context, [&] {
        starter = QThread::currentThreadId();
        m_docs.fetchEntryWithURL(GDataEndpoints::docsMetadataEntryURL(), recorder(answer));
    });
    ASSERT_TRUE(wait(answer));
    EXPECT_TRUE(answer.object);
    // The answer's recorded thread must be the worker's, not the test thread's.
    EXPECT_EQ(answer.thread, starter.load());
    EXPECT_NE(answer.thread, QThread::currentThreadId());
    context->deleteLater();
    worker.quit();
    worker.wait();

    // Lives on the test thread and is called once through the name "ticketFinished".
    TicketDelegate delegate;
    ASSERT_TRUE(
        m_docs.fetchEntryWithURL(GDataEndpoints::docsMetadataEntryURL(), &delegate, "ticketFinished"));
    ASSERT_TRUE(waitUntil([&] { return delegate.calls == 1; }, 20000));
    EXPECT_TRUE(as<GDataEntryDocListMetadata>(delegate.object));

    // A delegate that is gone is not called.
    auto* gone = new TicketDelegate;
    ASSERT_TRUE(m_docs.fetchEntryWithURL(GDataEndpoints::docsMetadataEntryURL(), gone, "ticketFinished"));
    delete gone;
    Answer after;
    ASSERT_TRUE(m_docs.fetchEntryWithURL(GDataEndpoints::docsMetadataEntryURL(), recorder(after)));
    ASSERT_TRUE(wait(after));
}

#include "GDataServiceTest.moc"

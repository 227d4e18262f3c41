#include "ActionsFixture.h"
#include "SyncFixture.h"
#include "actions/DocumentActions.h"
#include "actions/DocumentManager.h"
#include "actions/FastCoreDataUpdateOperation.h"
#include "actions/FullCoreDataUpdateOperation.h"
#include "actions/GDataResultValues.h"
#include "actions/TQdmhFetchAccessListOperation.h"
#include "model/Category.h"
#include "model/Contact.h"
#include "model/ContactList.h"
#include "model/File.h"
#include "model/FileList.h"
#include "model/Mail.h"
#include "model/TQACLEntry.h"
#include "model/TQMOCManager.h"
#include "model/TQMOCMaster.h"
#include "notifications/TQStandardNotificationCenter.h"
#include "platform/gdata/GDataEndpoints.h"
#include "platform/gdata/GDataEntryDocListMetadata.h"
#include "platform/gdata/GDataFeedBase.h"
#include "platform/gdata/GDataObjectFactory.h"
#include "platform/gdata/GDataServiceGoogleContact.h"
#include "platform/gdata/GDataServiceGoogleDocs.h"
#include "platform/gdata/GTMHTTPFetcher.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "platform/store/SaveNotification.h"
#include "platform/system/DesktopNotificationBackend.h"
#include "platform/system/Paths.h"
#include "platform/system/Settings.h"
#include "support/RecordedNotifications.h"
#include "support/WaitUntil.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QThread>
#include <gtest/gtest.h>
#include <mutex>

namespace tavrel::test {

namespace {

// Builds the generator options for a seeded account from its counts of documents, collections and
// contacts, so each test states its account size in one call.
localservice::GenerateOptions account(int documents, int collections, int contacts)
{
    localservice::GenerateOptions options;
    options.documents = documents;
    options.collections = collections;
    options.contacts = contacts;
    return options;
}

// Fetches every record of `entity` in `context` and keeps only those whose dynamic type is T.
// Records of the entity that do not cast to T are dropped without notice, so a count taken from
// the result can be lower than the entity's row count.
template <class T> QList<std::shared_ptr<T>> all(ManagedObjectContext* context, const QString& entity)
{
    QList<std::shared_ptr<T>> records;
    for (const auto& record : context->executeFetchRequest(FetchRequest(entity)))
        if (auto typed = std::dynamic_pointer_cast<T>(record))
            records.append(typed);
    return records;
}

} // namespace

using FullSynchronisationTest = SyncTest;

// A first full run on 120 documents, 10 collections and 15 contacts must rebuild the store to
// match the service exactly: relations, access lists, contacts with mail addresses, the
// changestamp, the request shape and the progress sequence.
TEST_F(FullSynchronisationTest, BuildsEveryRecordOfTheAccountAndStoresTheChangestamp)
{
    startService(account(120, 10, 15));
    // Counts the started notifications. With no call asking for notifications, the first run must
    // leave this at zero.
    int started = 0;
    QObject observer;
    NotificationCenter::defaultCenter().addObserver(&observer,
                                                    FullCoreDataUpdateOperation::kStartedNotification,
                                                    nullptr, [&](const Notification&) { ++started; });
    SyncRecorder requester;
    ASSERT_TRUE(runFull(requester));
    EXPECT_EQ(requester.calls, 1);
    ASSERT_TRUE(requester.error.isNull()) << requester.error.localizedDescription().toStdString();
    // The session's first synchronisation posts nothing.
    EXPECT_EQ(started, 0);

    // The stored resource ids must equal the service's, in the same order, since QStringList
    // equality compares element by element.
    EXPECT_EQ(storedResourceIds(), serviceResourceIds());
    EXPECT_EQ(count(QStringLiteral("Category")), 10);
    EXPECT_EQ(count(QStringLiteral("File")), 120);

    // At least one collection must have a parent. Otherwise the generator's nesting was not
    // carried into the store.
    int nested = 0;
    for (const auto& category : all<Category>(master(), QStringLiteral("Category"))) {
        EXPECT_TRUE(category->listOfFiles());
        if (category->parent())
            ++nested;
    }
    EXPECT_GT(nested, 0) << "collections inside collections keep their parent";

    int withPeople = 0;
    int withGeneralAccess = 0;
    for (const auto& file : all<File>(master(), QStringLiteral("File"))) {
        EXPECT_TRUE(file->owner()) << file->title().toStdString();
        EXPECT_TRUE(file->listOfFiles());
        // A file counts as shared with people when any of its editor, viewer or commenter lists is
        // non-empty; general access is counted separately.
        if (!file->editors().isEmpty() || !file->viewers().isEmpty() || !file->commenters().isEmpty())
            ++withPeople;
        if (file->generalACL())
            ++withGeneralAccess;
    }
    EXPECT_GT(withPeople, 0);
    EXPECT_GT(withGeneralAccess, 0);

    const auto contacts = all<Contact>(master(), QStringLiteral("Contact"));
    EXPECT_EQ(contacts.size(), 15);
    for (const auto& contact : contacts) {
        EXPECT_FALSE(contact->mails().isEmpty()) << contact->identifier().toStdString();
        EXPECT_TRUE(contact->contactList());
    }
    // The stored stamp is read as a QVariant and must equal the service's largest changestamp
    // after the run.
    EXPECT_EQ(storedChangestamp().toLongLong(), m_account.service.largestChangestamp());

    // Pages of 500, collections and trashed entries included, access lists expanded.
    const auto lists = requests(QStringLiteral("GET"), QStringLiteral("/feeds/default/private/expandAcl"));
    // A single request means all 120 entries came in one page, since the page size asked for is
    // 500.
    ASSERT_EQ(lists.size(), 1);
    EXPECT_EQ(lists.first().query.value(QStringLiteral("max-results")), QStringLiteral("500"));
    EXPECT_EQ(lists.first().query.value(QStringLiteral("showfolders")), QStringLiteral("true"));
    EXPECT_EQ(lists.first().query.value(QStringLiteral("showdeleted")), QStringLiteral("true"));
    EXPECT_EQ(requests(QStringLiteral("GET"), QStringLiteral("/m8/feeds/contacts")).size(), 1);

    // Progress: both fetches announced, every contact and document counted, 100 % at the end.
    ASSERT_TRUE(waitUntil(
        [&] { return !requester.reports.isEmpty() && requester.reports.last().percentage == 100; }, 5000));
    const auto& reports = requester.reports;
    // The first report has status 666 at 2 percent. Reports of status 666 or 777 are gathered into
    // `fetching` and must run 2, 5, 7, 10.
    EXPECT_EQ(reports.first().status, 666);
    EXPECT_EQ(reports.first().percentage, 2);
    QList<float> fetching;
    float lastContact = 0;
    for (const auto& report : reports) {
        if (report.status == 666 || report.status == 777)
            fetching.append(report.percentage);
        // Every status-888 report must give the total 15, the account's contact count, and the
        // last one must have processed all 15.
        if (report.status == 888) {
            EXPECT_EQ(report.total, 15u);
            lastContact = report.processed;
        }
    }
    EXPECT_EQ(fetching, (QList<float>{2, 5, 7, 10}));
    EXPECT_EQ(lastContact, 15);
    EXPECT_EQ(reports.last().status, 999);
    // The final status-999 report counts 130 of 130, which is 120 documents plus 10 collections.
    EXPECT_EQ(reports.last().processed, 130);
    EXPECT_EQ(reports.last().total, 130u);
}

// The document list comes in pages of 500 and, as the real service's, does not say how long it is:
// until its last page is in, the reports give the count so far without a total, never "1000 of
// 1000" while more come; the contacts, whose feed says its total, have it from the start.
TEST_F(FullSynchronisationTest, AListThatDoesNotSayItsLengthHasNoTotalBeforeItsLastPage)
{
    // 1100 documents and 4 collections give 1104 entries, so pages of 500 need at least three
    // requests. The run gets a 120-second limit instead of the default.
    startService(account(1100, 4, 6));
    SyncRecorder requester;
    ASSERT_TRUE(m_account.runFull(requester, nullptr, 120000));
    ASSERT_TRUE(requester.error.isNull()) << requester.error.localizedDescription().toStdString();
    ASSERT_GE(
        m_account.requests(QStringLiteral("GET"), QStringLiteral("/feeds/default/private/expandAcl")).size(),
        3);
    ASSERT_TRUE(waitUntil(
        [&] { return !requester.reports.isEmpty() && requester.reports.last().percentage == 100; }, 5000));
    // The expected document total: 1100 documents plus 4 collections.
    const quint64 entries = 1104;
    qsizetype unknown = 0;
    float countedBeforeTotal = 0;
    QStringList wrong;
    for (const auto& report : requester.reports) {
        // Every contact report must carry the total 6 from the start, because the contact feed
        // states its length.
        if (report.status == 888 && report.total != 6u)
            wrong << QStringLiteral("%1 of %2 contacts").arg(report.processed).arg(report.total);
        if (report.status != 999)
            continue;
        // A document report without a total must stay at 0 percent. `countedBeforeTotal` keeps the
        // processed count of the last such report.
        if (report.total == IProgressStatusConsumer::kUnknownTotal) {
            ++unknown;
            countedBeforeTotal = report.processed;
            if (report.percentage != 0)
                wrong << QStringLiteral("%1 documents at %2 %").arg(report.processed).arg(report.percentage);
        } else if (report.total != entries) {
            wrong << QStringLiteral("%1 of %2 documents").arg(report.processed).arg(report.total);
        }
    }
    EXPECT_TRUE(wrong.isEmpty()) << wrong.size() << " reports, the first: " << wrong.value(0).toStdString();
    // Two whole pages went by without a total; the last page's reports count to the end.
    EXPECT_GE(unknown, 1000);
    EXPECT_GE(countedBeforeTotal, 999);
    EXPECT_EQ(requester.reports.last().status, 999);
    EXPECT_EQ(requester.reports.last().processed, float(entries));
    EXPECT_EQ(requester.reports.last().total, entries);
}

// Deletes two documents and one contact on the service between two full runs. The second run must
// drop exactly those, and must keep the untouched record as the same object.
TEST_F(FullSynchronisationTest, AgainAfterDeletionsOnTheServiceRemovesExactlyThose)
{
    startService(account(30, 4, 6));
    SyncRecorder requester;
    ASSERT_TRUE(runFull(requester));
    ASSERT_TRUE(requester.error.isNull());
    const QStringList before = storedResourceIds();

    QStringList documents;
    // Only ids prefixed "document:" or "spreadsheet:" are candidates, so collections are never
    // deleted. The first and third are deleted and the second is kept for the identity check.
    for (const QString& id : before)
        if (id.startsWith(QLatin1String("document:")) || id.startsWith(QLatin1String("spreadsheet:")))
            documents.append(id);
    ASSERT_GE(documents.size(), 3);
    ASSERT_TRUE(m_account.service.deleteDocument(documents.at(0)));
    ASSERT_TRUE(m_account.service.deleteDocument(documents.at(2)));
    // A contact leaves the address book.
    QJsonObject seed = QJsonDocument::fromJson(m_account.service.exportSeed()).object();
    QJsonArray contacts = seed.value(QStringLiteral("contacts")).toArray();
    ASSERT_EQ(contacts.size(), 6);
    contacts.removeAt(0);
    seed.insert(QStringLiteral("contacts"), contacts);
    QString error;
    ASSERT_TRUE(m_account.service.loadSeed(QJsonDocument(seed).toJson(), &error)) << error.toStdString();
    const qint64 contactsBefore = count(QStringLiteral("Contact"));

    // A record that stays is refreshed in place, never replaced.
    const auto kept = std::dynamic_pointer_cast<File>(FileEntryAbstract::fileEntryAbstractWithIdentifier(
        FileEntryAbstract::identifierFromGDataResourceId(documents.at(1)), master()));
    ASSERT_TRUE(kept);
    // The object ID is kept so that the record found after the second run can be compared with it.
    // An equal ID means the row was updated, not deleted and re-inserted.
    const ManagedObjectID keptID = kept->objectID();

    ASSERT_TRUE(runFull(requester));
    ASSERT_TRUE(requester.error.isNull()) << requester.error.localizedDescription().toStdString();
    QStringList expected = before;
    expected.removeOne(documents.at(0));
    expected.removeOne(documents.at(2));
    EXPECT_EQ(storedResourceIds(), expected);
    EXPECT_EQ(storedResourceIds(), serviceResourceIds());
    EXPECT_EQ(count(QStringLiteral("Contact")), contactsBefore - 1);
    const auto again = FileEntryAbstract::fileEntryAbstractWithIdentifier(
        FileEntryAbstract::identifierFromGDataResourceId(documents.at(1)), master());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->objectID(), keptID);
}

// The document in the middle of the account's list shared with `people` more readers (of
// crowd.example.org); its resource id, and the size of its list before in `listed`. Empty on failure.
static QString crowdTheMiddleDocument(TestAccount& account, int people, qsizetype* listed)
{
    // Reads the service's seed, adds `people` reader entries to the access list of the document at
    // index size/2 (with 10 documents, index 5) and reloads the seed. It returns an empty string
    // when there are fewer than two documents or the reload fails.
    QJsonObject seed = QJsonDocument::fromJson(account.service.exportSeed()).object();
    QJsonArray documents = seed.value(QStringLiteral("documents")).toArray();
    if (documents.size() < 2)
        return {};
    const qsizetype crowded = documents.size() / 2;
    QJsonObject document = documents.at(crowded).toObject();
    const QString crowdedId = document.value(QStringLiteral("resourceId")).toString();
    QJsonArray acl = document.value(QStringLiteral("acl")).toArray();
    *listed = acl.size();
    for (int i = 0; i < people; ++i)
        acl.append(QJsonObject{{QStringLiteral("scope"), QStringLiteral("user")},
                               {QStringLiteral("value"), QStringLiteral("person%1@crowd.example.org").arg(i)},
                               {QStringLiteral("role"), QStringLiteral("reader")}});
    document.insert(QStringLiteral("acl"), acl);
    documents.replace(crowded, document);
    seed.insert(QStringLiteral("documents"), documents);
    QString error;
    // The compact form keeps the reloaded seed small, since thousands of access entries are added.
    if (!account.service.loadSeed(QJsonDocument(seed).toJson(QJsonDocument::Compact), &error))
        return {};
    return crowdedId;
}

// The reads of documents' access lists the service received.
static QList<localservice::JournalEntry> accessListReads(const TestAccount& account)
{
    // Collects from the service journal every GET whose path ends in "/acl", meaning each page
    // read of a single document's access list.
    QList<localservice::JournalEntry> reads;
    for (const auto& sent : account.service.journal())
        if (sent.method == QLatin1String("GET") && sent.path.endsWith(QLatin1String("/acl")))
            reads.append(sent);
    return reads;
}

// One document shared with so many people that a page of the list is larger than an answer may be:
// the entries read whole before it are asked for as a page of their own, and the document, which filled
// most of the answer, comes at once alone without its access list; the page beginning with it is never
// read to the limit again. Everything arrives; the document's list is not known until it is read on its
// own, page by page of the list's feed, and stored.
TEST_F(FullSynchronisationTest, ADocumentSharedWithSoManyPeopleThatNoPageHoldsItKeepsTheOthersArriving)
{
    // The real limit takes the same path; a small one spares the machine a hundred thousand people.
    GTMHTTPFetcher::setDefaultMaximumMemoryBodyLength(1024 * 1024);
    // The guard restores the standard body limit when the test leaves, including when an ASSERT
    // returns early, so later tests see the normal limit.
    const auto restore = qScopeGuard(
        [] { GTMHTTPFetcher::setDefaultMaximumMemoryBodyLength(GTMHTTPFetcher::kMaximumMemoryBodyBytes); });
    startService(account(30, 4, 3));
    qsizetype listed = 0;
    // 5000 added readers make the middle document's list exceed the 1 MiB answer limit set above.
    const QString crowdedId = crowdTheMiddleDocument(m_account, 5000, &listed);
    ASSERT_FALSE(crowdedId.isEmpty());
    // Clears the journal after seeding so that only the synchronisation's own requests are
    // counted.
    m_account.service.clearJournal();
    // The list read on its own waits until the synchronisation's own outcome was looked at.
    localservice::Fault hold;
    hold.kind = localservice::Fault::Hang;
    hold.method = QStringLiteral("GET");
    hold.pathPattern = QStringLiteral("/acl$");
    m_account.service.addFault(hold);
    // Clears the faults on every exit path, so that a hanging access-list read never outlives the
    // test.
    const auto release = qScopeGuard([&] { m_account.service.clearFaults(); });

    SyncRecorder requester;
    // A 300-second limit, since the document list is read around an oversized entry.
    ASSERT_TRUE(m_account.runFull(requester, nullptr, 300000));
    ASSERT_TRUE(requester.error.isNull()) << requester.error.localizedDescription().toStdString();
    EXPECT_EQ(storedResourceIds(), serviceResourceIds());
    // Right after the run, exactly the crowded document is flagged as having no access list; every
    // other record has its list.
    for (const auto& record : all<FileEntryAbstract>(master(), QStringLiteral("FileEntryAbstract")))
        EXPECT_EQ(record->accessListUnavailable(), record->resourceId() == crowdedId)
            << record->resourceId().toStdString();
    // Only the crowded document came from the plain projection, and the list went on as it began.
    QList<localservice::JournalEntry> plain;
    for (const auto& sent :
         m_account.requests(QStringLiteral("GET"), QStringLiteral("/feeds/default/private/full")))
        if (!sent.path.endsWith(QLatin1String("/acl")))
            plain.append(sent);
    // Exactly one plain-feed request, asking for a single entry: the crowded document, read
    // without its access list.
    ASSERT_EQ(plain.size(), 1);
    EXPECT_EQ(plain.first().query.value(QStringLiteral("max-results")), QStringLiteral("1"));
    const auto pages =
        m_account.requests(QStringLiteral("GET"), QStringLiteral("/feeds/default/private/expandAcl"));
    ASSERT_FALSE(pages.isEmpty());
    // The last page must ask for as many entries as the first, so the page size is not shrunk
    // after the cut.
    EXPECT_EQ(pages.last().query.value(QStringLiteral("max-results")),
              pages.first().query.value(QStringLiteral("max-results")));
    // The page cut in the document, the entries before it, the rest: the page beginning with the document
    // is not asked for with its list again.
    EXPECT_LE(pages.size(), 3);
    // No expanded page may start at the key where the crowded document was read alone.
    for (const auto& page : pages)
        EXPECT_NE(page.query.value(QStringLiteral("start-key")),
                  plain.first().query.value(QStringLiteral("start-key")))
            << page.rawTarget.toStdString();

    // Then the list on its own, in pages of the list's feed, into the store.
    m_account.service.clearFaults();
    const auto record = [&] {
        return FileEntryAbstract::fileEntryAbstractWithIdentifier(
            FileEntryAbstract::identifierFromGDataResourceId(crowdedId), master());
    };
    // Once the hang is lifted, the separate read must fill the list and clear the flag within 60
    // seconds.
    ASSERT_TRUE(waitUntil([&] { return !record()->accessListUnavailable(); }, 60000));
    qsizetype crowd = 0;
    for (const auto& reader : record()->viewers())
        crowd += reader->address().endsWith(QLatin1String("@crowd.example.org")) ? 1 : 0;
    EXPECT_EQ(crowd, 5000);
    const auto reads = accessListReads(m_account);
    // Pages of 500 are read until the whole list is in, so the count is the ceiling of entries
    // over 500. For example, 1 listed entry plus 5000 readers needs (5001 + 499) / 500 = 11 reads.
    EXPECT_EQ(reads.size(), (listed + 5000 + 499) / 500);
    for (const auto& read : reads)
        EXPECT_EQ(read.query.value(QStringLiteral("max-results")), QStringLiteral("500"));
}

// Sharing a document whose list passes what an answer may hold reads the list in pages, changes it,
// and re-reads the document without its list, which then comes on its own: nothing is asked for whole.
TEST_F(FullSynchronisationTest, SharingADocumentWhoseListPassesAnAnswerWorksOnTheListInPages)
{
    GTMHTTPFetcher::setDefaultMaximumMemoryBodyLength(1024 * 1024);
    const auto restore = qScopeGuard(
        [] { GTMHTTPFetcher::setDefaultMaximumMemoryBodyLength(GTMHTTPFetcher::kMaximumMemoryBodyBytes); });
    startService(account(10, 1, 2));
    qsizetype listed = 0;
    // 3000 added readers are enough to pass the 1 MiB limit; the first full run must already have
    // read the list on its own.
    const QString crowdedId = crowdTheMiddleDocument(m_account, 3000, &listed);
    ASSERT_FALSE(crowdedId.isEmpty());
    SyncRecorder requester;
    ASSERT_TRUE(m_account.runFull(requester, nullptr, 120000));
    ASSERT_TRUE(requester.error.isNull()) << requester.error.localizedDescription().toStdString();
    const auto record = [&] {
        return FileEntryAbstract::fileEntryAbstractWithIdentifier(
            FileEntryAbstract::identifierFromGDataResourceId(crowdedId), master());
    };
    ASSERT_TRUE(waitUntil([&] { return !record()->accessListUnavailable(); }, 60000));
    m_account.service.clearJournal();

    ActionRequester shared;
    // Asks for the newcomer to be made a writer on the crowded document through the document
    // actions, with an empty first argument. The callback bumps `shared`'s call count.
    m_account.documents()->executeRequest(
        DocumentActions::setPermissions(
            {}, {QVariant::fromValue(ManagedObjectPtr(record()))},
            {TQACLEntry(TQACLEntry::User, TQACLEntry::Writer, QStringLiteral("newcomer@example.org"))}),
        shared.callback());
    ASSERT_TRUE(waitUntil([&] { return shared.calls() > 0; }, 60000));
    EXPECT_TRUE(shared.error().isNull()) << shared.error().description().toStdString();
    const auto newcomer = [&] {
        for (const auto& editor : record()->editors())
            if (editor->address() == QLatin1String("newcomer@example.org"))
                return true;
        return false;
    };
    // Waits for two things at once: the newcomer among the editors, and the list available again
    // after the re-read.
    ASSERT_TRUE(waitUntil([&] { return newcomer() && !record()->accessListUnavailable(); }, 60000));
    qsizetype crowd = 0;
    for (const auto& reader : record()->viewers())
        crowd += reader->address().endsWith(QLatin1String("@crowd.example.org")) ? 1 : 0;
    EXPECT_EQ(crowd, 3000);
    // Read in pages, before the change and after it; the document re-read without its list.
    const auto reads = accessListReads(m_account);
    // Reads before the change cover listed + 3000 entries, and reads after it cover one more. Each
    // is ceiling-divided by the page size of 500.
    EXPECT_EQ(reads.size(), (listed + 3000 + 499) / 500 + (listed + 3000 + 1 + 499) / 500);
    for (const auto& read : reads)
        EXPECT_EQ(read.query.value(QStringLiteral("max-results")), QStringLiteral("500"));
    // No batch goes to the expanded feed, and exactly one batch goes to the plain feed's batch
    // endpoint, so the document is re-read without its list.
    EXPECT_TRUE(
        m_account.requests(QStringLiteral("POST"), QStringLiteral("/feeds/default/private/expandAcl/batch"))
            .isEmpty());
    EXPECT_EQ(m_account.requests(QStringLiteral("POST"), QStringLiteral("/feeds/default/private/full/batch"))
                  .size(),
              1);
}

// A list asked for by a worker whose thread, and with it the records it held, is gone before the read
// starts is still read and stored: the read finds the document in the store, not in the asker's context.
TEST_F(FullSynchronisationTest, AnAccessListAskedForByAWorkerThatEndedIsReadAndStored)
{
    startService(account(6, 1, 2));
    SyncRecorder requester;
    ASSERT_TRUE(runFull(requester));
    ASSERT_TRUE(requester.error.isNull());
    // Takes the service's first resource id and flags its stored record as lacking an access list.
    // The flag is saved, so the wait below ends only when a read stores the list.
    const QString documentId = serviceResourceIds().constFirst();
    const auto identifier = FileEntryAbstract::identifierFromGDataResourceId(documentId);
    const auto record = [&] {
        return FileEntryAbstract::fileEntryAbstractWithIdentifier(identifier, master());
    };
    ASSERT_TRUE(record());
    record()->setAccessListUnavailable(true);
    master()->save();
    m_account.service.clearJournal();

    TQSession* session = m_account.session.get();
    // The worker looks up its own twin of the record in its thread's context and asks for the
    // list. The thread has finished and its QThread object is destroyed before the main thread
    // waits for the result.
    std::unique_ptr<QThread> asker(QThread::create([session, identifier] {
        ManagedObjectContext* context = session->mocManager()->managedObjectContextForCurrentThread();
        const auto twin = FileEntryAbstract::fileEntryAbstractWithIdentifier(identifier, context);
        if (twin)
            TQdmhFetchAccessListOperation::fetchAccessLists(session, {twin});
    }));
    asker->start();
    ASSERT_TRUE(asker->wait(10000));
    asker.reset();

    ASSERT_TRUE(waitUntil([&] { return !record()->accessListUnavailable(); }, 20000));
    // Exactly one access-list page read: the list is read once, not repeated for the vanished
    // worker.
    EXPECT_EQ(accessListReads(m_account).size(), 1);
}

TEST_F(FullSynchronisationTest, ContactWalkPassesOverAnEntryThatIsNotAContact)
{
    startService(account(4, 1, 5));
    SyncRecorder requester;
    ASSERT_TRUE(runFull(requester));
    ASSERT_TRUE(requester.error.isNull());
    ASSERT_EQ(count(QStringLiteral("Contact")), 5);

    // The contact feed with a group entry after its first contact.
    GDataServiceGoogleContact contactService;
    contactService.setAuthorizer(m_account.authentication);
    GDataServiceGoogleDocs docsService;
    docsService.setAuthorizer(m_account.authentication);
    GDataFeedPtr contactFeed;
    GDataFeedPtr fileFeed;
    contactService.fetchFeedWithURL(
        GDataEndpoints::contactFeedURL(),
        [&](const GDataServiceTicketPtr&, const GDataObjectPtr& object, const Error&) {
            contactFeed = std::dynamic_pointer_cast<GDataFeedBase>(object);
        });
    QUrl documentsURL = GDataEndpoints::docsExpandACLFeedURL();
    documentsURL.setQuery(QStringLiteral("showfolders=true&showdeleted=true"));
    docsService.fetchFeedWithURL(
        documentsURL, [&](const GDataServiceTicketPtr&, const GDataObjectPtr& object, const Error&) {
            fileFeed = std::dynamic_pointer_cast<GDataFeedBase>(object);
        });
    ASSERT_TRUE(waitUntil([&] { return contactFeed && fileFeed; }, 10000));
    QString xml = contactFeed->XMLString();
    // The group entry goes right after the first "</entry>", which is 8 characters long. The
    // parsed feed then holds 5 contacts plus 1 group entry, 6 in all.
    const qsizetype firstEnd = xml.indexOf(QLatin1String("</entry>"));
    ASSERT_GT(firstEnd, 0);
    xml.insert(firstEnd + 8, QStringLiteral("<entry><id>urn:group:1</id><title>Friends</title><category "
                                            "scheme='http://schemas.google.com/g/2005#kind' "
                                            "term='http://schemas.google.com/contact/2008#group'/></entry>"));
    Error parseError;
    const auto mixed = std::dynamic_pointer_cast<GDataFeedBase>(
        GDataObjectFactory::objectWithXMLData(xml.toUtf8(), &parseError));
    ASSERT_TRUE(mixed) << parseError.localizedDescription().toStdString();
    ASSERT_EQ(mixed->entries().size(), 6);
    // Every contact must be written again, so the walk cannot stop without it showing.
    for (const auto& contact : all<Contact>(master(), QStringLiteral("Contact")))
        contact->setETag(QStringLiteral("stale"));
    ContactList::contactListFromContext(master())->setETag(QStringLiteral("stale"));
    master()->save();

    // The operation runs directly on the given feeds, without fetching. rebuildInContext works
    // synchronously on master(), so the results can be checked right away.
    FullCoreDataUpdateOperation operation(m_account.session.get());
    operation.setFeeds(mixed, fileFeed);
    const Error error = operation.rebuildInContext(master());
    EXPECT_TRUE(error.isNull()) << error.localizedDescription().toStdString();
    const auto contacts = all<Contact>(master(), QStringLiteral("Contact"));
    EXPECT_EQ(contacts.size(), 5);
    for (const auto& contact : contacts)
        EXPECT_NE(contact->eTag(), QStringLiteral("stale")) << contact->identifier().toStdString();
    // The contact progress counts all 6 entries, the group included, which shows the walk went
    // past the non-contact entry.
    EXPECT_EQ(operation.progressPartContact(), 6);
}

TEST_F(FullSynchronisationTest, FailedSaveIsReportedAndTheStoreKeepsWhatItHad)
{
    startService(account(12, 2, 3));
    SyncRecorder requester;
    ASSERT_TRUE(runFull(requester));
    ASSERT_TRUE(requester.error.isNull());
    const QStringList before = storedResourceIds();
    const QVariant stamp = storedChangestamp();
    // Renames the last stored document and adds a new one on the service. The run with broken
    // writes must store neither change.
    const QString renamed = before.last();
    const QString title = FileEntryAbstract::fileEntryAbstractWithIdentifier(
                              FileEntryAbstract::identifierFromGDataResourceId(renamed), master())
                              ->title();
    ASSERT_TRUE(m_account.service.renameDocument(renamed, QStringLiteral("Renamed elsewhere")));
    ASSERT_FALSE(m_account.service.addDocument(QStringLiteral("Brand new")).isEmpty());

    // Writes are repaired right after the run, so the checks below and the final run can read and
    // save.
    breakStoreWrites();
    ASSERT_TRUE(runFull(requester));
    repairStoreWrites();
    EXPECT_FALSE(requester.error.isNull()) << "a store that was not saved is no synchronised store";

    EXPECT_EQ(storedResourceIds(), before);
    EXPECT_EQ(storedChangestamp(), stamp);
    // Reset drops master()'s in-memory objects, so the title is read from the store and not from
    // memory.
    master()->reset();
    EXPECT_EQ(FileEntryAbstract::fileEntryAbstractWithIdentifier(
                  FileEntryAbstract::identifierFromGDataResourceId(renamed), master())
                  ->title(),
              title);

    // The same worker context carries nothing of the failed rebuild into the next run.
    ASSERT_TRUE(runFull(requester));
    EXPECT_TRUE(requester.error.isNull());
    EXPECT_EQ(storedResourceIds(), serviceResourceIds());
}

// One fault case for the parameterised suite. `name` becomes the test's name, and `kind` and
// `status` are copied into the service fault.
struct FeedFault
{
    const char* name;
    localservice::Fault::Kind kind;
    int status;
};

class FullSynchronisationFaultTest : public SyncTest, public ::testing::WithParamInterface<FeedFault>
{
};

// 560 documents and 6 collections make two pages of 500. The second page fails after a delete and
// a rename on the service, and the store and stamp must stay as after the first run.
TEST_P(FullSynchronisationFaultTest, FaultInTheMiddleOfTheDocumentListLosesNothing)
{
    // Two pages of documents.
    startService(account(560, 6, 3));
    SyncRecorder requester;
    ASSERT_TRUE(runFull(requester));
    ASSERT_TRUE(requester.error.isNull());
    const QStringList before = storedResourceIds();
    const QVariant stamp = storedChangestamp();
    ASSERT_TRUE(m_account.service.deleteDocument(before.first()));
    ASSERT_TRUE(m_account.service.renameDocument(before.last(), QStringLiteral("Renamed elsewhere")));

    // The first page comes; every try of the second fails.
    localservice::Fault pass;
    // A fault of 1 ms delay, added before the failing fault, on the same path.
    pass.kind = localservice::Fault::Delay;
    pass.delayMs = 1;
    pass.pathPattern = QStringLiteral("^/feeds/default/private/expandAcl$");
    m_account.service.addFault(pass);
    localservice::Fault fault;
    fault.kind = GetParam().kind;
    fault.status = GetParam().status;
    // A count of 100 keeps the page failing through every retry.
    fault.count = 100;
    fault.pathPattern = pass.pathPattern;
    m_account.service.addFault(fault);

    ASSERT_TRUE(runFull(requester));
    EXPECT_FALSE(requester.error.isNull());
    const auto lists = requests(QStringLiteral("GET"), QStringLiteral("/feeds/default/private/expandAcl"));
    ASSERT_GE(lists.size(), 2);
    EXPECT_EQ(lists.first().status, 200);
    // Only the status fault checks the last status; the malformed-body case answers 200 with a
    // body that does not parse.
    if (GetParam().kind == localservice::Fault::Status) {
        EXPECT_EQ(lists.last().status, GetParam().status) << "the fault hit a later page";
    }

    EXPECT_EQ(storedResourceIds(), before);
    EXPECT_EQ(storedChangestamp(), stamp);
    EXPECT_NE(FileEntryAbstract::fileEntryAbstractWithIdentifier(
                  FileEntryAbstract::identifierFromGDataResourceId(before.last()), master())
                  ->title(),
              QStringLiteral("Renamed elsewhere"));
}

// Runs the fault test once as a 500 answer and once as a malformed body with status 200, named
// after each case's `name`.
INSTANTIATE_TEST_SUITE_P(Faults, FullSynchronisationFaultTest,
                         ::testing::Values(FeedFault{"ServerError", localservice::Fault::Status, 500},
                                           FeedFault{"MalformedPage", localservice::Fault::MalformedBody,
                                                     200}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FullSynchronisationTest, ExpiredTokenIsRefreshedOnceAndTheSynchronisationCompletes)
{
    startService(account(10, 2, 3));
    // With expired tokens, exactly one token POST must happen and the run must still complete.
    m_account.service.expireAccessTokens();
    SyncRecorder requester;
    ASSERT_TRUE(runFull(requester));
    EXPECT_TRUE(requester.error.isNull()) << requester.error.localizedDescription().toStdString();
    EXPECT_EQ(requests(QStringLiteral("POST"), QStringLiteral("/o/oauth2/token")).size(), 1);
    EXPECT_EQ(storedResourceIds(), serviceResourceIds());
    EXPECT_EQ(count(QStringLiteral("Contact")), 3);
}

TEST_F(FullSynchronisationTest, NotificationsWhenAskedForAndEqualKeyArguments)
{
    startService(account(3, 1, 1));
    QStringList seen;
    QObject observer;
    // One observer registers for both the started and the finished notification, appending each
    // name as it is posted, so their order can be compared.
    for (const QString& name : {FullCoreDataUpdateOperation::kStartedNotification,
                                FullCoreDataUpdateOperation::kFinishedNotification})
        NotificationCenter::defaultCenter().addObserver(
            &observer, name, nullptr, [&](const Notification& n) { seen.append(n.name()); });
    SyncRecorder requester;
    {
        auto operation = FullCoreDataUpdateOperation::operationWithSession(m_account.session.get());
        // Unlike the fixture's runFull, this operation is asked to send notifications, so both
        // must arrive, started first.
        operation->setShouldSendNotification(true);
        operation->setDelegate(master());
        // Two operations made for the same session must have equal key arguments.
        EXPECT_EQ(operation->keyArguments(),
                  FullCoreDataUpdateOperation::operationWithSession(m_account.session.get())->keyArguments());
        ASSERT_TRUE(run(operation, requester));
    }
    EXPECT_TRUE(requester.error.isNull());
    EXPECT_TRUE(waitUntil([&] { return seen.size() == 2; }, 5000));
    EXPECT_EQ(seen, (QStringList{FullCoreDataUpdateOperation::kStartedNotification,
                                 FullCoreDataUpdateOperation::kFinishedNotification}));
    // Without a session, no operation is made.
    EXPECT_EQ(FullCoreDataUpdateOperation::operationWithSession(nullptr), nullptr);
}

using IncrementalSynchronisationTest = SyncTest;

TEST_F(IncrementalSynchronisationTest, ChangesOfOthersArriveThroughTheChangesFeedWithNotifications)
{
    startService(account(12, 2, 3));
    SyncRecorder requester;
    ASSERT_TRUE(runFull(requester));
    ASSERT_TRUE(requester.error.isNull());
    RecordedNotifications notifications;
    ASSERT_TRUE(notifications.active());
    // Looks up the stored record for a service resource id in master().
    const auto stored = [&](const QString& rid) {
        return FileEntryAbstract::fileEntryAbstractWithIdentifier(
            FileEntryAbstract::identifierFromGDataResourceId(rid), master());
    };
    // Clears the journal, runs an incremental pass on master() and requires exactly one request,
    // to the changes feed. It also requires the stored stamp to match the service afterwards.
    const auto runAndCheck = [&] {
        m_account.service.clearJournal();
        ASSERT_TRUE(runFast(requester, master()));
        ASSERT_TRUE(requester.error.isNull()) << requester.error.localizedDescription().toStdString();
        // Only the changes feed: no full synchronisation.
        const auto all = m_account.service.journal();
        ASSERT_EQ(all.size(), 1);
        EXPECT_EQ(all.first().path, QStringLiteral("/feeds/default/private/changes"));
        EXPECT_EQ(storedChangestamp().toLongLong(), m_account.service.largestChangestamp());
    };

    // Someone else shares a new document with the user.
    const QString shared = m_account.service.addDocument(
        QStringLiteral("Budget from Ann"), QStringLiteral("document"), QStringLiteral("ann@other.test"));
    ASSERT_FALSE(shared.isEmpty());
    runAndCheck();
    ASSERT_TRUE(stored(shared));
    // A document shared by another owner is marked new and gives one notification whose title is
    // the document's title.
    EXPECT_TRUE(stored(shared)->isNew());
    auto shown = notifications.takeAll();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first().name, QStringLiteral("TQActionDidFinishNotification"));
    EXPECT_EQ(shown.first().title, QStringLiteral("Budget from Ann"));
    EXPECT_EQ(shown.first().message, QStringLiteral("Shared with you"));

    // The user's own new document is no news.
    const QString own = m_account.service.addDocument(QStringLiteral("My notes"));
    runAndCheck();
    ASSERT_TRUE(stored(own));
    EXPECT_FALSE(stored(own)->isNew());
    EXPECT_TRUE(notifications.takeAll().isEmpty());

    // Someone else renames a document of the user's.
    QString renamed;
    // Keeps the last owned, untrashed file found. Its owner's address must be the service's owner
    // email for the rename to count as done by someone else.
    for (const auto& file : all<File>(master(), QStringLiteral("File")))
        if (file->owner() && file->owner()->address() == m_account.service.ownerEmail() && !file->isTrashed())
            renamed = file->resourceId();
    ASSERT_FALSE(renamed.isEmpty());
    ASSERT_TRUE(m_account.service.renameDocument(renamed, QStringLiteral("Renamed by a colleague")));
    runAndCheck();
    EXPECT_EQ(stored(renamed)->title(), QStringLiteral("Renamed by a colleague"));
    shown = notifications.takeAll();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first().title, QStringLiteral("Renamed by a colleague"));
    EXPECT_TRUE(shown.first().message.startsWith(QStringLiteral("Updated by ")))
        << shown.first().message.toStdString();

    // Shared with someone, trashed, then one deleted for good.
    ASSERT_TRUE(
        m_account.service.shareDocument(own, QStringLiteral("bob@other.test"), QStringLiteral("writer")));
    runAndCheck();
    QStringList editors;
    for (const auto& mail : stored(own)->editors())
        editors.append(mail->address());
    EXPECT_TRUE(editors.contains(QStringLiteral("bob@other.test")));
    ASSERT_TRUE(m_account.service.trashDocument(renamed));
    runAndCheck();
    EXPECT_TRUE(stored(renamed)->isTrashed());
    ASSERT_TRUE(m_account.service.deleteDocument(renamed));
    runAndCheck();
    EXPECT_FALSE(stored(renamed));
    EXPECT_EQ(storedResourceIds(), serviceResourceIds());
}

// Hundreds of changes of others (a colleague's edits, the answers of an act on every row) are saved a
// part at a time, each a transaction of its own, so that no save holds the store's writes (and a save
// of the window's behind it) for long; they are told of once, after the last part.
TEST_F(IncrementalSynchronisationTest, ManyChangesAreSavedInPartsAndToldOfOnce)
{
    // Two full parts plus 50 changes need at least three saves, whatever the part size. The
    // account is made twice as large so enough owned files exist.
    constexpr qsizetype kChanged = 2 * FastCoreDataUpdateOperation::kSavePart + 50;
    startService(account(int(kChanged) * 2, 1, 2));
    SyncRecorder requester;
    ASSERT_TRUE(runFull(requester));
    QStringList renamed;
    for (const auto& file : all<File>(master(), QStringLiteral("File")))
        if (!file->isTrashed() && file->owner() &&
            file->owner()->address() == m_account.service.ownerEmail() && renamed.size() < kChanged)
            renamed.append(file->resourceId());
    ASSERT_EQ(renamed.size(), kChanged);
    for (const QString& rid : std::as_const(renamed))
        ASSERT_TRUE(m_account.service.renameDocument(rid, QStringLiteral("Renamed ") + rid));
    RecordedNotifications notifications;
    ASSERT_TRUE(notifications.active());
    std::mutex mutex;
    QList<qsizetype> parts;
    QObject context;
    // The slot runs directly on the saving thread, hence the mutex around `parts`. Saves by
    // master() are skipped, so only the worker's part saves are recorded.
    QObject::connect(
        master()->coordinator().get(), &PersistentStoreCoordinator::contextDidSave, &context,
        [&](const SaveNotification& saved) {
            if (saved.source == master())
                return;
            qsizetype documents = 0;
            // Counts the File object IDs among the inserted, updated and deleted ones of one save.
            // Each matching id adds 1, through bool-to-int conversion.
            for (const QList<ManagedObjectID>* ids : {&saved.inserted, &saved.updated, &saved.deleted})
                for (const ManagedObjectID& id : *ids)
                    documents += id.entity() && id.entity()->name() == QLatin1String("File");
            std::lock_guard lock(mutex);
            parts.append(documents);
        },
        Qt::DirectConnection);

    ASSERT_TRUE(runFast(requester, master()));
    ASSERT_TRUE(requester.error.isNull()) << requester.error.localizedDescription().toStdString();
    {
        std::lock_guard lock(mutex);
        // At least three parts, and none holding more documents than kSavePart.
        EXPECT_GE(parts.size(), 3);
        for (const qsizetype part : std::as_const(parts))
            EXPECT_LE(part, FastCoreDataUpdateOperation::kSavePart);
    }
    master()->reset();
    for (const QString& rid : {renamed.constFirst(), renamed.constLast()})
        EXPECT_EQ(FileEntryAbstract::fileEntryAbstractWithIdentifier(
                      FileEntryAbstract::identifierFromGDataResourceId(rid), master())
                      ->title(),
                  QStringLiteral("Renamed ") + rid);
    EXPECT_EQ(storedChangestamp().toLongLong(), m_account.service.largestChangestamp());
    // A single notification for all the changes together, given after the last part.
    EXPECT_EQ(notifications.takeAll().size(), 1);
}

// A page of changes read before an act's answer was stored (the act's write landing while the page was on
// its way) holds entries older than what the store has: they are left as stored, never undoing the act;
// an entry newer than the stored one still arrives.
TEST_F(IncrementalSynchronisationTest, AnEntryOlderThanTheStoredOneLeavesTheRecordAsStored)
{
    startService(account(6, 1, 2));
    SyncRecorder requester;
    ASSERT_TRUE(runFull(requester));
    QStringList own;
    for (const auto& file : all<File>(master(), QStringLiteral("File")))
        if (file->owner() && file->owner()->address() == m_account.service.ownerEmail() && !file->isTrashed())
            own.append(file->resourceId());
    ASSERT_GE(own.size(), 2);
    const QString overtaken = own.at(0);
    const QString renamed = own.at(1);
    ASSERT_TRUE(m_account.service.renameDocument(overtaken, QStringLiteral("Renamed before the trash")));
    ASSERT_TRUE(m_account.service.renameDocument(renamed, QStringLiteral("Renamed by a colleague")));
    const auto stored = [&](const QString& rid) {
        return FileEntryAbstract::fileEntryAbstractWithIdentifier(
            FileEntryAbstract::identifierFromGDataResourceId(rid), master());
    };
    // The act's answer, stored after the service's rename: trashed, edited later.
    const auto record = stored(overtaken);
    ASSERT_TRUE(record);
    const QString title = record->title();
    // Stands in for an act's answer stored locally: the record is trashed, with an edit date a
    // minute ahead of now. It is therefore newer than the entry the changes feed will bring.
    record->setIsTrashed(true);
    record->setEditedDate(QDateTime::currentDateTimeUtc().addSecs(60));
    master()->save();

    ASSERT_TRUE(runFast(requester, master()));
    ASSERT_TRUE(requester.error.isNull()) << requester.error.localizedDescription().toStdString();
    EXPECT_TRUE(stored(overtaken)->isTrashed());
    // The overtaken record keeps its local trash flag and title, while the other rename still
    // arrives.
    EXPECT_EQ(stored(overtaken)->title(), title);
    EXPECT_EQ(stored(renamed)->title(), QStringLiteral("Renamed by a colleague"));
    EXPECT_EQ(storedChangestamp().toLongLong(), m_account.service.largestChangestamp());
}

TEST_F(IncrementalSynchronisationTest, IdleRunMakesOneSmallRequest)
{
    startService(account(8, 1, 2));
    SyncRecorder requester;
    ASSERT_TRUE(runFull(requester));
    const qint64 stamp = storedChangestamp().toLongLong();
    m_account.service.clearJournal();
    ASSERT_TRUE(runFast(requester));
    EXPECT_TRUE(requester.error.isNull());
    const auto all = m_account.service.journal();
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all.first().method, QStringLiteral("GET"));
    EXPECT_EQ(all.first().path, QStringLiteral("/feeds/default/private/changes"));
    // The idle request starts one past the stored stamp and asks for expanded access lists; with
    // no changes, the stamp stays the same.
    EXPECT_EQ(all.first().query.value(QStringLiteral("start-index")), QString::number(stamp + 1));
    EXPECT_EQ(all.first().query.value(QStringLiteral("expand-acl")), QStringLiteral("true"));
    EXPECT_EQ(storedChangestamp().toLongLong(), stamp);
}

TEST_F(IncrementalSynchronisationTest, FirstRunLearnsTheStampThenAsksForWhatFollows)
{
    startService(account(8, 1, 2));
    // No stamp is stored at the start. The first request asks for a single entry to learn the
    // stamp, and the second asks for changes from the stamp plus one.
    ASSERT_FALSE(storedChangestamp().isValid());
    SyncRecorder requester;
    ASSERT_TRUE(runFast(requester));
    EXPECT_TRUE(requester.error.isNull());
    const auto all = m_account.service.journal();
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all.at(0).query.value(QStringLiteral("max-results")), QStringLiteral("1"));
    EXPECT_EQ(all.at(1).query.value(QStringLiteral("start-index")),
              QString::number(m_account.service.largestChangestamp() + 1));
    EXPECT_EQ(storedChangestamp().toLongLong(), m_account.service.largestChangestamp());
}

TEST_F(IncrementalSynchronisationTest, FailedSaveKeepsTheStampSoTheChangesComeAgain)
{
    startService(account(8, 1, 2));
    SyncRecorder requester;
    ASSERT_TRUE(runFull(requester));
    const QVariant stamp = storedChangestamp();
    QString rid;
    for (const auto& file : all<File>(master(), QStringLiteral("File")))
        if (file->owner() && file->owner()->address() == m_account.service.ownerEmail() && !file->isTrashed())
            rid = file->resourceId();
    ASSERT_FALSE(rid.isEmpty());
    ASSERT_TRUE(m_account.service.renameDocument(rid, QStringLiteral("Renamed elsewhere")));
    RecordedNotifications notifications;
    // A background run has no caller to tell: the window hears of it, with the cause.
    QList<Error> reported;
    QObject observer;
    NotificationCenter::defaultCenter().addObserver(
        &observer, FastCoreDataUpdateOperation::kSaveFailedNotification, QVariant(),
        [&reported](const Notification& notification) {
            reported.append(
                notification.userInfo().value(FastCoreDataUpdateOperation::kErrorKey).value<Error>());
        });

    breakStoreWrites();
    ASSERT_TRUE(runFast(requester));
    repairStoreWrites();
    EXPECT_FALSE(requester.error.isNull());
    // The stamp stays as before the failed save, so the next run asks for the same changes again.
    EXPECT_EQ(storedChangestamp(), stamp);
    ASSERT_EQ(reported.size(), 1);
    EXPECT_TRUE(reported.first().localizedFailureReason().contains(QStringLiteral("disk refused the write")))
        << reported.first().localizedFailureReason().toStdString();
    QFile log(Paths::logFile());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(logged.contains(QStringLiteral("E: Context Saving Error")) &&
                logged.contains(QStringLiteral("disk refused the write")))
        << logged.toStdString();
    EXPECT_TRUE(notifications.takeAll().isEmpty()) << "told of once the change is stored";

    // Once writes work again, the repeated run stores the rename and gives the single notification
    // held back before.
    ASSERT_TRUE(runFast(requester));
    EXPECT_TRUE(requester.error.isNull());
    EXPECT_EQ(notifications.takeAll().size(), 1);
    EXPECT_EQ(storedChangestamp().toLongLong(), m_account.service.largestChangestamp());
    master()->reset();
    EXPECT_EQ(FileEntryAbstract::fileEntryAbstractWithIdentifier(
                  FileEntryAbstract::identifierFromGDataResourceId(rid), master())
                  ->title(),
              QStringLiteral("Renamed elsewhere"));
}

TEST_F(IncrementalSynchronisationTest, FailingChangesFeedChangesNothing)
{
    startService(account(8, 1, 2));
    SyncRecorder requester;
    ASSERT_TRUE(runFull(requester));
    const QVariant stamp = storedChangestamp();
    const QStringList before = storedResourceIds();
    ASSERT_TRUE(m_account.service.deleteDocument(before.first()));
    // Every changes-feed request answers 500, up to 100 times. The deletion must not reach the
    // store, and the stamp must not move.
    localservice::Fault fault;
    fault.status = 500;
    fault.count = 100;
    fault.pathPattern = QStringLiteral("^/feeds/default/private/changes");
    m_account.service.addFault(fault);
    ASSERT_TRUE(runFast(requester));
    EXPECT_FALSE(requester.error.isNull());
    EXPECT_EQ(storedChangestamp(), stamp);
    EXPECT_EQ(storedResourceIds(), before);
}

TEST_F(IncrementalSynchronisationTest, StepActionsAnswerTheirValues)
{
    startService(account(3, 1, 1));
    ActionRequester requester;
    // Runs a named document-manager action and waits up to 10 seconds for the callback count to
    // rise past its value before the call.
    const auto runAction = [&](const QString& action, const QVariantMap& parameters) {
        const int before = requester.calls();
        m_account.session->documentManager()->executeAction(action, requester.callback(), parameters);
        return waitUntil([&] { return requester.calls() > before; }, 10000);
    };

    // Without a stamp the changes cannot be asked for.
    ASSERT_TRUE(runAction(QStringLiteral("ChangesFeed"), {}));
    EXPECT_EQ(requester.error().domain(), QStringLiteral("dor.izivozezu.RArizuzoVizadEvevaz"));
    EXPECT_EQ(requester.error().code(), 701);
    // A stamp passed as the string "7" is answered with the same code 701.
    ASSERT_TRUE(runAction(QStringLiteral("ChangesFeed"),
                          {{QStringLiteral("largestChangestamp"), QStringLiteral("7")}}));
    EXPECT_EQ(requester.error().code(), 701);

    ASSERT_TRUE(runAction(QStringLiteral("LargestChangestamp"), {}));
    EXPECT_TRUE(requester.error().isNull());
    EXPECT_EQ(requester.result().toLongLong(), m_account.service.largestChangestamp());

    ASSERT_TRUE(runAction(QStringLiteral("AccountMetadata"), {}));
    EXPECT_TRUE(requester.error().isNull());
    // The metadata result must unwrap to a metadata entry whose largest changestamp is the
    // service's. It must come from one GET of the metadata feed.
    const auto entry = GDataResultValues::objectFromValue<GDataEntryDocListMetadata>(requester.result());
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->largestChangestamp(), std::optional<qint64>(m_account.service.largestChangestamp()));
    const auto metadata = requests(QStringLiteral("GET"), QStringLiteral("/feeds/metadata/default"));
    EXPECT_EQ(metadata.size(), 1);
}

TEST_F(FullSynchronisationTest, UnchangedContactFeedLeavesContactsAlone)
{
    startService(account(5, 1, 4));
    SyncRecorder first;
    ASSERT_TRUE(runFull(first));
    ASSERT_TRUE(first.error.isNull());
    SyncRecorder second;
    ASSERT_TRUE(runFull(second));
    ASSERT_TRUE(second.error.isNull());
    ASSERT_TRUE(waitUntil(
        [&] { return !second.reports.isEmpty() && second.reports.last().percentage == 100; }, 5000));
    // A second run with an unchanged contact feed gives no status-888 reports. The final report
    // counts 6, the 5 documents plus 1 collection.
    for (const auto& report : second.reports)
        EXPECT_NE(report.status, 888);
    EXPECT_EQ(count(QStringLiteral("Contact")), 4);
    EXPECT_EQ(second.reports.last().processed, 6);
}

} // namespace tavrel::test

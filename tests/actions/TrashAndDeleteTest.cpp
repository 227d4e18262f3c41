/*
 * Tests for trashing and deleting documents, run against the local service, that read back what
 * each action sent and what it left behind. Each test clears or reads the service's request
 * journal, runs an action through the fixture, and then checks three things: the requester's
 * result and error, the requests in the journal, and the records left in the store. Batch request
 * bodies are parsed with pugixml into one SentEntry per entry, so the tests can check the id,
 * operation and entity tag each entry carried. Tests that read the journal first clear it when
 * setup or earlier steps may have sent requests.
 */
#include "DocumentChangesFixture.h"
#include "actions/DocumentActions.h"
#include "model/TQACLEntry.h"
#include "model/TQLocalizedStrings.h"
#include "pipeline/VUvodozuManager.h"
#include "support/SyncRecorder.h"

#include <pugixml.hpp>

namespace tavrel::test {

namespace {

// The fields read from one entry of a batch body; any field the entry lacks stays an empty string.
struct SentEntry
{
    QString id, batchId, operation, etag;
};

// Walks the children of the body's root element and keeps only those whose local name is "entry",
// in document order, so index i matches the i-th document sent. If the body does not parse, the
// root is a null node, the loop never runs and the list is empty.
QList<SentEntry> sentEntries(const QByteArray& body)
{
    QList<SentEntry> entries;
    pugi::xml_document doc;
    doc.load_buffer(body.constData(), size_t(body.size()));
    for (pugi::xml_node e = doc.document_element().first_child(); e; e = e.next_sibling()) {
        // The text after the last colon is the local name, so "entry" matches whether or not it
        // carries a namespace prefix.
        if (QString::fromUtf8(e.name()).section(QLatin1Char(':'), -1) != QLatin1String("entry"))
            continue;
        SentEntry out;
        // Any attribute whose name ends in "etag" counts, whatever namespace prefix it has; if
        // several match, the last one wins.
        for (pugi::xml_attribute a = e.first_attribute(); a; a = a.next_attribute())
            if (QString::fromUtf8(a.name()).endsWith(QLatin1String("etag")))
                out.etag = QString::fromUtf8(a.value());
        for (pugi::xml_node c = e.first_child(); c; c = c.next_sibling()) {
            const QString name = QString::fromUtf8(c.name());
            // A prefixed child such as a batch "…:id" fills batchId, while only a child named
            // exactly "id" fills id; a bare "id" does not end in ":id", so the two never collide.
            if (name.endsWith(QLatin1String(":id")))
                out.batchId = QString::fromUtf8(c.child_value());
            else if (name == QLatin1String("id"))
                out.id = QString::fromUtf8(c.child_value());
            else if (name.endsWith(QLatin1String("operation")))
                out.operation = QString::fromUtf8(c.attribute("type").value());
        }
        entries.append(out);
    }
    return entries;
}

// The order here is the order the batch entries are expected in.
const QStringList kThree = {QStringLiteral("document:alpha"), QStringLiteral("document:beta"),
                            QStringLiteral("spreadsheet:gamma")};

} // namespace

using TrashAndDeleteTest = DocumentChangesTest;

// One loop runs the same three documents through trash and through delete-for-good, and both are
// expected to go in a single batch request.
TEST_F(TrashAndDeleteTest, ThreeDocumentsGoInOneBatchToTheTrashOrForGood)
{
    struct Row
    {
        const char* action;
        QString query;
        bool stored; // the records stay (trashed) or leave the store
    };
    // The trash row expects no query string; the delete row expects "delete=true" on the batch
    // address.
    for (const Row& row : {Row{"TrashDocuments", QString(), true},
                           Row{"DeleteDocuments", QStringLiteral("delete=true"), false}}) {
        SCOPED_TRACE(row.action);
        // Identifiers and entity tags are taken before the action, because deleting removes the
        // records and trashing re-reads them with new tags.
        QStringList identifiers, etags;
        for (const QString& rid : kThree) {
            identifiers.append(record(rid)->gdataEntry()->identifier());
            etags.append(record(rid)->gdataEntry()->ETag());
        }
        // Clearing the journal here makes the batch the first request in it.
        m_account.service.clearJournal();
        ActionRequester requester;
        const ActionRequest::Progress progress{QStringLiteral("trashing_1")};
        ASSERT_TRUE(runAction(row.stored ? DocumentActions::trash(progress, recordValues(kThree))
                                         : DocumentActions::deleteDocuments(progress, recordValues(kThree)),
                              requester));
        ASSERT_TRUE(requester.error().isNull()) << requester.error().localizedDescription().toStdString();
        EXPECT_EQ(requester.result().toList().size(), 3);

        const QList<localservice::JournalEntry> sent = journal();
        ASSERT_GE(sent.size(), 1);
        EXPECT_EQ(sent.first().path, QStringLiteral("/feeds/default/private/expandAcl/batch"));
        // With no '?' in the target, section(…, 1) gives an empty string, which matches the trash
        // row's empty query.
        EXPECT_EQ(sent.first().rawTarget.section(QLatin1Char('?'), 1), row.query);
        const QList<SentEntry> entries = sentEntries(sent.first().body);
        ASSERT_EQ(entries.size(), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(entries.at(i).id, identifiers.at(i));
            // Each entry's batch id is expected to be the document's own identifier.
            EXPECT_EQ(entries.at(i).batchId, identifiers.at(i));
            EXPECT_EQ(entries.at(i).operation, QStringLiteral("delete"));
            EXPECT_EQ(entries.at(i).etag, etags.at(i)) << "the entity tag the entry was read with";
        }
        for (const QString& rid : kThree) {
            if (row.stored) {
                ASSERT_TRUE(record(rid));
                EXPECT_TRUE(record(rid)->isTrashed()) << "re-read after the trash: " << rid.toStdString();
            } else {
                // Deleted for good means both the store record and the service's document are
                // gone.
                EXPECT_FALSE(record(rid)) << rid.toStdString();
                EXPECT_TRUE(m_account.service.documentTitle(rid).isEmpty());
            }
        }
        // Trashing re-reads the three in one more request; deleting has nothing left to read.
        EXPECT_EQ(sent.size(), row.stored ? 2 : 1);
    }
}

// What the batch trashed stands at the service whatever failed beside it: it is read back into the store
// at once, and only it.
TEST_F(TrashAndDeleteTest, AFailedEntryIsReportedAndTheTrashedOnesAreReadBack)
{
    // The read-only document is expected to be refused by the service while alpha is trashed.
    const QStringList mixed = {QStringLiteral("document:alpha"), QStringLiteral("document:readonly")};
    ActionRequester requester;
    ASSERT_TRUE(runAction(DocumentActions::trash({}, recordValues(mixed)), requester));
    // A partly failed batch is reported as an error, yet the result still lists what succeeded.
    EXPECT_EQ(requester.error().code(), VUvodozuManager::kSomeFetchErrorCode);
    EXPECT_EQ(requester.error().localizedDescription(),
              QStringLiteral("Some items could not be moved to the trash."));
    EXPECT_EQ(requester.result().toList().size(), 1) << "the entry that was trashed";
    // The journal holds no earlier requests here, so index 0 is the batch and index 1 is the
    // read-back.
    ASSERT_EQ(journal().size(), 2) << "the batch, then the re-read of what it trashed";
    const QList<SentEntry> read = sentEntries(journal().at(1).body);
    ASSERT_EQ(read.size(), 1);
    // The read-back is itself a batch, with one "query" entry for the one trashed document.
    EXPECT_EQ(read.first().operation, QStringLiteral("query"));
    EXPECT_TRUE(record(QStringLiteral("document:alpha"))->isTrashed());
    // Matching the service's current tag shows that the record was replaced by the read-back.
    EXPECT_EQ(record(QStringLiteral("document:alpha"))->gdataEntry()->ETag(),
              m_account.service.document(QStringLiteral("document:alpha")).etag);
    EXPECT_FALSE(record(QStringLiteral("document:readonly"))->isTrashed());
    EXPECT_EQ(m_account.service.documentTitle(QStringLiteral("document:readonly")),
              QStringLiteral("Read only"));
}

// A document deleted for good elsewhere a moment before is deleted already: deleting it for good is done,
// not failed, and its record leaves the store with the other's.
TEST_F(TrashAndDeleteTest, DeletingForGoodADocumentGoneElsewhereIsDone)
{
    const QStringList both = {QStringLiteral("document:alpha"), QStringLiteral("document:beta")};
    // Beta is deleted at the service directly, so the store still holds its record when the action
    // runs.
    ASSERT_TRUE(m_account.service.deleteDocument(QStringLiteral("document:beta")));
    m_account.service.clearJournal();
    ActionRequester requester;
    ASSERT_TRUE(runAction(DocumentActions::deleteDocuments({}, recordValues(both)), requester));
    EXPECT_TRUE(requester.error().isNull()) << requester.error().localizedDescription().toStdString();
    // Only the batch is sent: nothing is read back after a delete-for-good.
    ASSERT_EQ(journal().size(), 1) << "the batch only";
    for (const QString& rid : both) {
        EXPECT_FALSE(record(rid)) << rid.toStdString();
        EXPECT_TRUE(m_account.service.documentTitle(rid).isEmpty()) << rid.toStdString();
    }
}

// Deleting one document sends a plain DELETE. For a shared document it goes to the user's own ACL
// entry; for the user's own document it goes to the document with delete=true.
TEST_F(TrashAndDeleteTest, DeletingOnlyTakesTheUsersOwnAccessFromDocumentsOfOthers)
{
    struct Row
    {
        QString document;
        QString request;
    };
    const QList<Row> rows = {
        {QStringLiteral("document:shared"),
         QStringLiteral("DELETE /feeds/default/private/full/document:shared/acl/user:demo@tavrel.test")},
        {QStringLiteral("document:beta"),
         QStringLiteral("DELETE /feeds/default/private/full/document:beta?delete=true")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.document.toStdString());
        m_account.service.clearJournal();
        ActionRequester requester;
        ASSERT_TRUE(runAction(QStringLiteral("DeleteDocument"), requester,
                              {{QStringLiteral("documentEntity"), recordValue(row.document)}}));
        ASSERT_TRUE(requester.error().isNull()) << requester.error().localizedDescription().toStdString();
        EXPECT_EQ(requestLines(), QStringList{row.request});
        // Both requests carry If-Match "*", so they do not depend on the entity tag the record
        // holds.
        EXPECT_EQ(journal().first().headers.value(QStringLiteral("if-match")), QStringLiteral("*"));
        EXPECT_FALSE(record(row.document)) << "the record leaves the store either way";
    }
}

// Deleting for good what the user does not own takes it off the user's list only: the user's own access
// goes, the owner keeps the document and everyone it is shared with keeps their access. The user's own
// document is deleted for good.
TEST_F(TrashAndDeleteTest, DeletingAnotherOwnersDocumentRemovesItFromTheUsersListAndTheOwnerKeepsIt)
{
    const QString bob = QStringLiteral("bob@example.org");
    // Sends a raw GET straight to the local service, with a bearer token issued for the given
    // account, so the service's view can be checked as any account sees it.
    const auto answer = [this](const QString& path, const QString& account) {
        const QByteArray message = "GET " + path.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
                                   "GData-Version: 3.0\r\nAuthorization: Bearer " +
                                   m_account.service.issueAccessToken(account).toUtf8() + "\r\n\r\n";
        return m_account.service.handleMessage(message);
    };
    const QString list = QStringLiteral("/feeds/default/private/full?max-results=500");
    const struct
    {
        const char* name;
        QString document;
        // When false, the service no longer has the document and the title check expects an empty
        // title.
        bool ownerKeepsIt; // false: deleted for good
        // Entries in the form "address=role" that the service should still list after the delete.
        QStringList accessAfter;
    } rows[] = {
        {"mine", QStringLiteral("document:beta"), false, {}},
        {"Bob's, the user writes", QStringLiteral("document:shared"), true, {bob + QStringLiteral("=owner")}},
        {"Bob's, the user reads",
         QStringLiteral("document:readonly"),
         true,
         {bob + QStringLiteral("=owner"), QStringLiteral("ann@example.org=writer")}},
    };
    QStringList documents;
    for (const auto& row : rows)
        documents << row.document;
    ActionRequester requester;
    ASSERT_TRUE(runAction(DocumentActions::deleteDocuments({}, recordValues(documents)), requester));
    ASSERT_TRUE(requester.error().isNull()) << requester.error().localizedDescription().toStdString();
    EXPECT_EQ(requester.result().toList().size(), 3);
    // All three documents, owned or not, go in one batch on delete=true; the service decides for
    // each one whether it takes away access or deletes.
    ASSERT_EQ(requestLines(),
              QStringList{QStringLiteral("POST /feeds/default/private/expandAcl/batch?delete=true")});

    // The user's document list is fetched once after the delete and reused by every row.
    const QByteArray usersList = answer(list, m_account.service.ownerEmail()).body;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(record(row.document)) << "the record leaves the store";
        const QString path = QStringLiteral("/feeds/default/private/full/") + row.document;
        EXPECT_EQ(answer(path, m_account.service.ownerEmail()).status, 404) << "the user no longer sees it";
        EXPECT_FALSE(usersList.contains(row.document.toUtf8()));
        // The title is empty exactly for the document deleted for good.
        EXPECT_EQ(m_account.service.documentTitle(row.document).isEmpty(), !row.ownerKeepsIt);
        if (!row.ownerKeepsIt)
            continue;
        EXPECT_EQ(answer(path, bob).status, 200) << "the owner still has it";
        // Only the user's own access entry is gone; the owner and the other people it is shared
        // with stay.
        EXPECT_EQ(serviceAccessList(row.document), row.accessAfter);
    }
    // The next poll does not bring them back.
    SyncRecorder recorder;
    // A fast synchronisation afterwards must not bring the removed records back into the store.
    ASSERT_TRUE(m_account.runFast(recorder));
    ASSERT_TRUE(recorder.error.isNull());
    for (const auto& row : rows)
        EXPECT_FALSE(record(row.document)) << row.name;
}

TEST_F(TrashAndDeleteTest, RestoringAndStarringRunOnTheRestoredRecords)
{
    // Beta is trashed at the service and then fetched, so the store's record is trashed before the
    // action runs.
    ASSERT_TRUE(m_account.service.trashDocument(QStringLiteral("document:beta")));
    ActionRequester sync;
    ASSERT_TRUE(
        runAction(QStringLiteral("FetchDocument"), sync,
                  {{QStringLiteral("documentEntity"), recordValue(QStringLiteral("document:beta"))}}));
    ASSERT_TRUE(record(QStringLiteral("document:beta"))->isTrashed());
    // Clearing the journal leaves only the action's requests to count.
    m_account.service.clearJournal();

    const QStringList two = {QStringLiteral("document:old"), QStringLiteral("document:beta")};
    ActionRequester requester;
    ASSERT_TRUE(runAction(DocumentActions::untrashAndStar({}, recordValues(two), true), requester));
    ASSERT_TRUE(requester.error().isNull()) << requester.error().localizedDescription().toStdString();
    EXPECT_EQ(requester.result().toList().size(), 2);
    // Both come back in one batch of updates, are read back, then starred in one batch and read back.
    const QStringList lines = requestLines();
    // Four batch POSTs are expected: restore, read back, star, read back.
    ASSERT_EQ(lines.size(), 4) << lines.join(QLatin1Char('\n')).toStdString();
    for (const QString& line : lines)
        EXPECT_EQ(line, QStringLiteral("POST /feeds/default/private/expandAcl/batch"));
    // The first batch is the restore, with one "update" entry for each document.
    const QList<SentEntry> restored = sentEntries(journal().first().body);
    ASSERT_EQ(restored.size(), 2);
    for (const SentEntry& entry : restored)
        EXPECT_EQ(entry.operation, QStringLiteral("update"));
    for (const QString& rid : two) {
        EXPECT_FALSE(record(rid)->isTrashed()) << rid.toStdString();
        EXPECT_TRUE(record(rid)->isStarred()) << rid.toStdString();
    }
}

TEST_F(TrashAndDeleteTest, AFailedRestoreStopsTheRestAndSkipsTheSecondStep)
{
    ASSERT_TRUE(m_account.service.trashDocument(QStringLiteral("document:beta")));
    m_account.service.clearJournal();
    // Adds a status fault for POSTs whose path matches "/batch$", answering 400, so the restore
    // batch fails.
    m_account.service.addFault(
        {localservice::Fault::Status, QStringLiteral("POST"), QStringLiteral("/batch$"), 1, 400});
    const QStringList two = {QStringLiteral("document:old"), QStringLiteral("document:beta")};
    ActionRequester requester;
    ASSERT_TRUE(runAction(DocumentActions::untrashAndShare({}, recordValues(two),
                                                           {TQACLEntry(TQACLEntry::User, TQACLEntry::Reader,
                                                                       QStringLiteral("eve@example.org"))}),
                          requester));
    EXPECT_EQ(requester.error().code(), VUvodozuManager::kUnexpectedErrorCode);
    // Only the failed restore is sent: no read-back and no sharing batch follow it.
    EXPECT_EQ(requestLines().size(), 1) << requestLines().join(QLatin1Char('\n')).toStdString();
    // The failure is reported through the requester alone; no notification is queued.
    EXPECT_TRUE(m_notifications.takeAll().isEmpty());
}

TEST_F(TrashAndDeleteTest, RefusalsOfTheServiceLeaveTheStoreAsItWas)
{
    struct Row
    {
        const char* action;
        QVariantMap parameters;
        QString document;
        // The refusal comes back as the status of the request itself.
        int status; // of the request (a batch is accepted, its entry refused)
        qint64 code;
        // The key is looked up through TQLocalizedStrings to get the expected message.
        QString said; // the key of what the error says
    };
    const QList<Row> rows = {
        {"TrashDocument",
         {{QStringLiteral("documentEntity"), recordValue(QStringLiteral("document:readonly"))}},
         QStringLiteral("document:readonly"),
         403,
         VUvodozuManager::kUnexpectedErrorCode,
         QStringLiteral("ChangeDeniedError")},
        {"RenameDocument",
         {{QStringLiteral("documentEntity"), recordValue(QStringLiteral("document:readonly"))},
          {QStringLiteral("newName"), QStringLiteral("Mine now")}},
         QStringLiteral("document:readonly"),
         403,
         VUvodozuManager::kUnexpectedErrorCode,
         QStringLiteral("ChangeDeniedError")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.action);
        // The title is kept from before the action, so both the store and the service can be
        // compared with it afterwards.
        const QString title = record(row.document)->title();
        m_account.service.clearJournal();
        ActionRequester requester;
        ASSERT_TRUE(runAction(QString::fromLatin1(row.action), requester, row.parameters));
        EXPECT_EQ(requester.error().domain(), VUvodozuManager::kErrorDomain);
        EXPECT_EQ(requester.error().code(), row.code);
        EXPECT_EQ(requester.error().localizedDescription(),
                  TQLocalizedStrings::localizedStringForKey(row.said));
        ASSERT_TRUE(record(row.document));
        EXPECT_EQ(record(row.document)->title(), title);
        EXPECT_FALSE(record(row.document)->isTrashed());
        EXPECT_EQ(m_account.service.documentTitle(row.document), title);
        // A single request shows that nothing was read back or retried after the refusal.
        ASSERT_EQ(journal().size(), 1);
        EXPECT_EQ(journal().first().status, row.status);
    }
}

// The two actions treat an empty list differently: trashing refuses it before sending anything,
// while deleting sends a batch with no entries.
TEST_F(TrashAndDeleteTest, EmptyListsAreRefusedOrSentAsTheActionSays)
{
    ActionRequester trash;
    ASSERT_TRUE(runAction(QStringLiteral("TrashDocumentsHandler"), trash,
                          {{QStringLiteral("documentEntities"), QVariantList{}}}));
    EXPECT_EQ(trash.error().code(), VUvodozuManager::kMissingParameterErrorCode);
    // No request may reach the service for the refused trash.
    EXPECT_TRUE(journal().isEmpty());

    ActionRequester remove;
    ASSERT_TRUE(runAction(QStringLiteral("DeleteDocuments"), remove,
                          {{QStringLiteral("documentEntities"), QVariantList{}}}));
    EXPECT_TRUE(remove.error().isNull());
    ASSERT_EQ(journal().size(), 1) << "an empty batch";
    // The one request is a batch body with no entry elements.
    EXPECT_TRUE(sentEntries(journal().first().body).isEmpty());
}

} // namespace tavrel::test

#include "DocumentChangesFixture.h"
#include "actions/DocumentActions.h"
#include "actions/dmhRemovePermissionHandler.h"
#include "model/Mail.h"
#include "pipeline/VUvodozuManager.h"
#include "support/SyncRecorder.h"
#include "support/WaitUntil.h"

namespace tavrel::test {

using RemovePermissionsTest = DocumentChangesTest;

TEST_F(RemovePermissionsTest, RemovesByTheCurrentListInAnyLetterCase)
{
    struct Row
    {
        const char* name;
        QString document;
        QString given;        // the address as the caller gives it
        QString removed;      // the rule the service must lose
        bool sharedElsewhere; // granted on the service after the store was filled
    };
    const QList<Row> rows = {
        {"StoredAddress", QStringLiteral("document:beta"), QStringLiteral("ann@example.org"),
         QStringLiteral("ann@example.org"), false},
        {"OtherLetterCase", QStringLiteral("document:alpha"), QStringLiteral("ANN@Example.org"),
         QStringLiteral("ann@example.org"), false},
        {"NotYetInTheStore", QStringLiteral("document:beta"), QStringLiteral("fred@example.org"),
         QStringLiteral("fred@example.org"), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.sharedElsewhere) {
            ASSERT_TRUE(m_account.service.shareDocument(row.document, row.removed, QStringLiteral("writer")));
        }
        m_account.service.clearJournal();
        ActionRequester requester;
        ASSERT_TRUE(
            runAction(DocumentActions::removePermission({}, record(row.document), row.given), requester));
        ASSERT_TRUE(requester.error().isNull()) << requester.error().localizedDescription().toStdString();
        const QVariantMap result = requester.result().toMap();
        EXPECT_EQ(result.value(QStringLiteral("mailAddress")).toString(), row.given);
        EXPECT_EQ(result.value(QStringLiteral("documentEntity")).value<ManagedObjectPtr>(),
                  std::static_pointer_cast<ManagedObject>(record(row.document)));
        const QStringList lines = requestLines();
        ASSERT_EQ(lines.size(), 3) << lines.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(lines.at(0), QStringLiteral("GET /feeds/default/private/full/") + row.document +
                                   QStringLiteral("/acl?max-results=500"));
        EXPECT_EQ(lines.at(1), QStringLiteral("DELETE /feeds/default/private/full/") + row.document +
                                   QStringLiteral("/acl/user:") + row.removed);
        EXPECT_EQ(journal().at(1).headers.value(QStringLiteral("if-match")), QStringLiteral("*"));
        EXPECT_EQ(lines.at(2), QStringLiteral("POST /feeds/default/private/expandAcl/batch"));
        for (const QString& rule : serviceAccessList(row.document))
            EXPECT_FALSE(rule.startsWith(row.removed)) << rule.toStdString();
    }
}

// The user taking their own access away leaves the document: the service no longer shows it to them, so
// there is nothing to read back. That is the removal succeeding: the record leaves the store and the
// requester hears no error, in one removal as in several.
TEST_F(RemovePermissionsTest, RemovingTheUsersOwnAccessLeavesTheDocumentWithoutAnError)
{
    const QString me = m_account.service.ownerEmail();
    const struct
    {
        const char* name;
        QString document;
        bool several;
    } rows[] = {
        {"one, as a writer", QStringLiteral("document:shared"), false},
        {"several, as a reader", QStringLiteral("document:readonly"), true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        m_account.service.clearJournal();
        ActionRequester requester;
        ASSERT_TRUE(runAction(
            row.several ? DocumentActions::removePermissions({}, recordValues({row.document}), {me.toUpper()})
                        : DocumentActions::removePermission({}, record(row.document), me),
            requester));
        EXPECT_TRUE(requester.error().isNull()) << requester.error().localizedDescription().toStdString();
        EXPECT_FALSE(record(row.document));
        const QStringList lines = requestLines();
        ASSERT_EQ(lines.size(), 2) << lines.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(lines.at(1), QStringLiteral("DELETE /feeds/default/private/full/") + row.document +
                                   QStringLiteral("/acl/user:") + me);
        for (const QString& rule : serviceAccessList(row.document))
            EXPECT_FALSE(rule.startsWith(me)) << rule.toStdString();
    }
}

// The user's own access taken away at the service a moment before (by the owner): the access list's
// read is answered 404, as the document is no longer the user's to see. What was asked is done: no
// error, nothing more sent, and the record leaves the store, in one removal as in several.
TEST_F(RemovePermissionsTest, TheUsersOwnAccessGoneAlreadyIsRemovedNotFailed)
{
    const QString me = m_account.service.ownerEmail();
    // The owner takes the user's rule off the document, as their own client does.
    const auto removedByTheOwner = [&](const QString& document) {
        const QByteArray message =
            "DELETE /feeds/default/private/full/" + document.toUtf8() + "/acl/user:" + me.toUtf8() +
            " HTTP/1.1\r\nHost: 127.0.0.1\r\nGData-Version: 3.0\r\n" +
            "If-Match: *\r\nAuthorization: Bearer " +
            m_account.service.issueAccessToken(QStringLiteral("bob@example.org")).toUtf8() + "\r\n\r\n";
        return m_account.service.handleMessage(message).status;
    };
    const struct
    {
        const char* name;
        QString document;
        bool several;
    } rows[] = {
        {"one, as a reader", QStringLiteral("document:readonly"), false},
        {"several, as a writer", QStringLiteral("document:shared"), true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(record(row.document));
        ASSERT_EQ(removedByTheOwner(row.document), 200);
        m_account.service.clearJournal();
        ActionRequester requester;
        ASSERT_TRUE(runAction(row.several
                                  ? DocumentActions::removePermissions({}, recordValues({row.document}), {me})
                                  : DocumentActions::removePermission({}, record(row.document), me),
                              requester));
        EXPECT_TRUE(requester.error().isNull()) << requester.error().localizedDescription().toStdString();
        EXPECT_FALSE(record(row.document));
        // Only the read: the access it was to end had ended.
        ASSERT_EQ(journal().size(), 1) << requestLines().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(journal().at(0).method, QStringLiteral("GET"));
        EXPECT_EQ(journal().at(0).status, 404);
    }
}

// An access the service no longer has is removed already, however it went: since the store read it
// (another client), between the list's read and the removal (a second click whose removal crossed the
// first: the rule's DELETE is answered 404), or never there. The removal is done, not failed: no error,
// the record is read again without the person, and nothing else is deleted.
TEST_F(RemovePermissionsTest, AnAccessTheServiceNoLongerHasIsRemovedNotFailed)
{
    const QString ann = QStringLiteral("ann@example.org");
    const QString beta = QStringLiteral("document:beta");
    // Takes Ann's rule off Beta as another client of the owner does.
    const auto removeElsewhere = [&] {
        const QByteArray message = "DELETE /feeds/default/private/full/" + beta.toUtf8() +
                                   "/acl/user:" + ann.toUtf8() +
                                   " HTTP/1.1\r\nHost: 127.0.0.1\r\nGData-Version: 3.0\r\n" +
                                   "If-Match: *\r\nAuthorization: Bearer " +
                                   m_account.service.issueAccessToken().toUtf8() + "\r\n\r\n";
        return m_account.service.handleMessage(message).status;
    };
    const auto annOnRecord = [&] {
        const auto stored = record(beta);
        QStringList people;
        for (const auto& list : {stored->editors(), stored->viewers(), stored->commenters()})
            for (const auto& mail : list)
                people << mail->address();
        return people.contains(ann);
    };
    enum class Gone { BeforeTheRead, BeforeTheDeletion, Never };
    const struct
    {
        const char* name;
        Gone gone;
        QString address;
        int deletionStatus; // of the removal's own DELETE; 0: none sent
    } rows[] = {
        {"removed elsewhere since the store read it", Gone::BeforeTheRead, ann, 0},
        {"removed between the list's read and the removal", Gone::BeforeTheDeletion, ann, 404},
        {"an address on no list", Gone::Never, QStringLiteral("nobody@example.org"), 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.gone != Gone::Never) {
            ASSERT_TRUE(m_account.service.shareDocument(beta, ann, QStringLiteral("reader")));
            SyncRecorder recorder;
            ASSERT_TRUE(m_account.runFast(recorder));
            ASSERT_TRUE(annOnRecord());
        }
        if (row.gone == Gone::BeforeTheRead) {
            ASSERT_EQ(removeElsewhere(), 200);
        }
        const QStringList before = serviceAccessList(beta);
        m_account.service.clearJournal();
        ActionRequester requester;
        if (row.gone == Gone::BeforeTheDeletion) {
            localservice::Fault hold;
            hold.kind = localservice::Fault::Hang;
            hold.method = QStringLiteral("DELETE");
            hold.pathPattern = QStringLiteral("/acl/");
            m_account.service.addFault(hold);
            documents()->executeRequest(DocumentActions::removePermission({}, record(beta), row.address),
                                        requester.callback());
            ASSERT_TRUE(waitUntil([&] { return m_account.service.hangingRequests() == 1; }, 15000));
            ASSERT_EQ(removeElsewhere(), 200);
            m_account.service.clearFaults();
            ASSERT_TRUE(waitUntil([&] { return requester.calls() > 0; }, 15000));
        } else {
            ASSERT_TRUE(
                runAction(DocumentActions::removePermission({}, record(beta), row.address), requester));
        }

        EXPECT_TRUE(requester.error().isNull()) << requester.error().localizedDescription().toStdString();
        const QVariantMap result = requester.result().toMap();
        EXPECT_EQ(result.value(QStringLiteral("mailAddress")).toString(), row.address);
        EXPECT_EQ(result.value(QStringLiteral("documentEntity")).value<ManagedObjectPtr>(),
                  std::static_pointer_cast<ManagedObject>(record(beta)));
        QList<int> deletions;
        for (const localservice::JournalEntry& sent : journal())
            if (sent.method == QLatin1String("DELETE"))
                deletions.append(sent.status);
        // The removal's own deletion, after the one made elsewhere while it was held.
        if (row.deletionStatus)
            EXPECT_EQ(deletions, (QList<int>{200, row.deletionStatus}));
        else
            EXPECT_EQ(deletions, QList<int>());
        QStringList kept = before;
        if (row.gone == Gone::BeforeTheDeletion)
            kept.removeAll(ann + QStringLiteral("=reader"));
        EXPECT_EQ(serviceAccessList(beta), kept);
        EXPECT_FALSE(annOnRecord());
    }
}

TEST_F(RemovePermissionsTest, SeveralAddressesOnSeveralDocumentsGoAddressByAddress)
{
    ASSERT_TRUE(m_account.service.shareDocument(QStringLiteral("document:alpha"),
                                                QStringLiteral("gus@example.org"), QStringLiteral("reader")));
    ASSERT_TRUE(m_account.service.shareDocument(QStringLiteral("document:beta"),
                                                QStringLiteral("gus@example.org"), QStringLiteral("reader")));
    m_account.service.clearJournal();
    ActionRequester requester;
    ASSERT_TRUE(
        runAction(DocumentActions::removePermissions(
                      {}, recordValues({QStringLiteral("document:alpha"), QStringLiteral("document:beta")}),
                      {QStringLiteral("ann@example.org"), QStringLiteral("gus@example.org")}),
                  requester));
    ASSERT_TRUE(requester.error().isNull()) << requester.error().localizedDescription().toStdString();
    EXPECT_EQ(requester.result().toList().size(), 4) << "the refreshed records of the four removals";
    QStringList deletions;
    for (const QString& line : requestLines())
        if (line.startsWith(QStringLiteral("DELETE")))
            deletions.append(line.section(QStringLiteral("/full/"), 1));
    // Each removal goes once; documents go a few at a time, so in no fixed order.
    deletions.sort();
    EXPECT_EQ(deletions, (QStringList{QStringLiteral("document:alpha/acl/user:ann@example.org"),
                                      QStringLiteral("document:alpha/acl/user:gus@example.org"),
                                      QStringLiteral("document:beta/acl/user:ann@example.org"),
                                      QStringLiteral("document:beta/acl/user:gus@example.org")}));
}

TEST_F(RemovePermissionsTest, AReaderCannotTakeAccessAwayAndTheStoreStaysAsItWas)
{
    const auto stored = record(QStringLiteral("document:readonly"));
    const qsizetype editorsBefore = stored->editors().size();
    ActionRequester requester;
    ASSERT_TRUE(
        runAction(DocumentActions::removePermissions({}, recordValues({QStringLiteral("document:readonly")}),
                                                     {QStringLiteral("ann@example.org")}),
                  requester));
    EXPECT_EQ(requester.error().code(), VUvodozuManager::kUnexpectedErrorCode);
    EXPECT_TRUE(requester.result().toList().isEmpty());
    EXPECT_TRUE(serviceAccessList(QStringLiteral("document:readonly"))
                    .contains(QStringLiteral("ann@example.org=writer")));
    EXPECT_EQ(record(QStringLiteral("document:readonly"))->editors().size(), editorsBefore);
    const QList<localservice::JournalEntry> sent = journal();
    ASSERT_GE(sent.size(), 2);
    EXPECT_EQ(sent.at(1).method, QStringLiteral("DELETE"));
    EXPECT_EQ(sent.at(1).status, 403);
}

} // namespace tavrel::test

/*
 * Runs the UploadFile and uploadFiles actions against the local service with sharing parameters,
 * then checks what reaches the service, what the requester receives and what an error leaves to
 * do. Each test builds its parameters with the helpers below and runs the action through the
 * fixture's runAction. It then inspects the service's documents, access lists and request journal.
 * Faults are added before a run and cleared right after it, so the reads that follow are not
 * refused themselves.
 */
#include "DocumentChangesFixture.h"
#include "TransferFixture.h"
#include "actions/DocumentActions.h"
#include "actions/TransferKeys.h"
#include "actions/UploadParts.h"
#include "model/GeneralACLPermissionAdapter.h"
#include "model/TQACLEntry.h"
#include "model/TQLocalizedStrings.h"
#include "pipeline/RequestRemainder.h"
#include "support/SyncRecorder.h"

namespace tavrel::test {

namespace {

// Pattern for the access list's batch address; a fault on it refuses the sharing step but not the
// upload, whose session request goes to another path.
const QString kAccessListBatch = QStringLiteral("^/feeds/default/private/full/[^/]+/acl/batch");

// One user entry with the given role, in the list form the ACLEntries parameter takes; the
// service's access list shows it as address=role.
QVariant people(const QString& address, qint32 role)
{
    return QVariantList{QVariant::fromValue(TQACLEntry(TQACLEntry::User, role, address))};
}

// General access for the owner: type default, role reader, with a link, which the service's access
// list shows as default=reader.
QVariant anyoneWithTheLink(const QString& owner)
{
    auto permission = GeneralACLPermissionAdapter::generalACLPermissionAdapterWithUsername(owner);
    permission->setType(QStringLiteral("default"));
    permission->setRole(QStringLiteral("reader"));
    permission->setHasLink(true);
    return QVariant::fromValue(permission);
}

} // namespace

// Uploads that share the new document, through the access-list actions against the local service. The
// store is synchronised first: re-reading a shared document goes through the list's batch address.
class UploadWithSharingTest : public TransferTest
{
protected:
    void SetUp() override
    {
        TransferTest::SetUp();
        // An ASSERT inside the base SetUp only ends that function, so its fatal failure is checked
        // here before the synchronisation runs.
        ASSERT_FALSE(HasFatalFailure());
        SyncRecorder recorder;
        ASSERT_TRUE(m_account.runFull(recorder));
        ASSERT_TRUE(recorder.error.isNull()) << recorder.error.localizedDescription().toStdString();
        // Clearing after the full synchronisation leaves the journal holding only the test's own
        // requests, which accessListRequests counts.
        m_account.service.clearJournal();
    }

    QVariantMap uploadParameters(const QString& name)
    {
        // The content is the "shared bytes" that the first test compares with what the service
        // stores.
        return {{QStringLiteral("fileURL"), QUrl::fromLocalFile(writeFile(name, "shared bytes"))}};
    }

    // Requests made to access lists since the set-up.
    int accessListRequests() const
    {
        // Reads and batch writes alike count, since any path holding /acl matches; only requests
        // since the journal's last clear are seen.
        int count = 0;
        for (const auto& entry : m_account.service.journal())
            count += entry.path.contains(QStringLiteral("/acl")) ? 1 : 0;
        return count;
    }

    QString resourceIdOf(const QVariant& result) const
    {
        // Empty when the result holds no FileEntryAbstract, such as a null result, so a missing
        // record never equals a real resource id.
        const auto record = std::dynamic_pointer_cast<FileEntryAbstract>(result.value<ManagedObjectPtr>());
        return record ? record->resourceId() : QString();
    }
};

TEST_F(UploadWithSharingTest, TheUploadedDocumentArrivesSharedAndItsRecordIsAnswered)
{
    struct Row
    {
        const char* name;
        QString key;
        QVariant value;
        QString onService;
    };
    // Each row gives the parameter key, the value put under it and the entry the service's access
    // list must then hold.
    const QList<Row> rows = {
        {"WithPeople", QStringLiteral("ACLEntries"),
         people(QStringLiteral("carl@example.org"), TQACLEntry::Writer),
         QStringLiteral("carl@example.org=writer")},
        {"WithGeneralAccess", QStringLiteral("generalACLPermission"), anyoneWithTheLink(m_account.address()),
         QStringLiteral("default=reader")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString title = QString::fromLatin1(row.name) + QStringLiteral(".txt");
        QVariantMap parameters = uploadParameters(title);
        parameters.insert(row.key, row.value);
        ActionRequester requester;
        ASSERT_TRUE(runAction(QStringLiteral("UploadFile"), requester, parameters, 20000));
        ASSERT_TRUE(requester.error().isNull()) << requester.error().description().toStdString();

        const auto uploaded = serviceDocumentTitled(title);
        ASSERT_FALSE(uploaded.resourceId.isEmpty());
        EXPECT_EQ(uploaded.content, QByteArray("shared bytes"));
        // The record handed back must be the very document the service now holds.
        EXPECT_EQ(resourceIdOf(requester.result()), uploaded.resourceId);
        const QStringList list = accessListOnService(m_account.service, uploaded.resourceId);
        EXPECT_TRUE(list.contains(row.onService)) << list.join(' ').toStdString();
    }
}

TEST_F(UploadWithSharingTest, AFailureAnswersTheErrorAndKeepsWhatTheFormOfSharingPromises)
{
    struct Row
    {
        const char* name;
        localservice::Fault fault;
        bool general;
        bool uploaded;     // the document is on the service
        bool sharingAsked; // an access list was read or written
        bool recordKept;   // the requester receives the uploaded record
    };
    // Refusing the upload's session request means nothing is created and no access list is
    // touched.
    const localservice::Fault refusedUpload{localservice::Fault::Status, QStringLiteral("POST"),
                                            QStringLiteral("^/feeds/upload/create-session/"), 1, 403};
    const localservice::Fault refusedSharing{localservice::Fault::Status, QStringLiteral("POST"),
                                             kAccessListBatch, 1, 403};
    const QList<Row> rows = {
        {"UploadRefusedPeople", refusedUpload, false, false, false, false},
        {"UploadRefusedGeneral", refusedUpload, true, false, false, false},
        // The entry stays on the service, unshared.
        {"SharingRefusedPeople", refusedSharing, false, true, true, false},
        {"SharingRefusedGeneral", refusedSharing, true, true, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Cleared per row so that accessListRequests sees only this run.
        m_account.service.clearJournal();
        m_account.service.addFault(row.fault);
        const QString title = QString::fromLatin1(row.name) + QStringLiteral(".txt");
        QVariantMap parameters = uploadParameters(title);
        if (row.general)
            parameters.insert(QStringLiteral("generalACLPermission"), anyoneWithTheLink(m_account.address()));
        else
            parameters.insert(QStringLiteral("ACLEntries"),
                              people(QStringLiteral("dora@example.org"), TQACLEntry::Reader));
        ActionRequester requester;
        ASSERT_TRUE(runAction(QStringLiteral("UploadFile"), requester, parameters, 20000));
        // Faults are cleared before the checks so that the reads of the service below are not
        // refused too.
        m_account.service.clearFaults();

        EXPECT_FALSE(requester.error().isNull());
        const auto uploaded = serviceDocumentTitled(title);
        EXPECT_EQ(!uploaded.resourceId.isEmpty(), row.uploaded);
        EXPECT_EQ(accessListRequests() > 0, row.sharingAsked);
        // Only the refused general-access sharing answers the uploaded record; in every other row
        // the result holds no file entry and resourceIdOf gives an empty string.
        EXPECT_EQ(resourceIdOf(requester.result()), row.recordKept ? uploaded.resourceId : QString());
        // Both entries are checked whichever form was asked for, because a refused sharing must
        // leave the document with neither.
        if (row.uploaded) {
            const QStringList list = accessListOnService(m_account.service, uploaded.resourceId);
            EXPECT_FALSE(list.contains(QStringLiteral("dora@example.org=reader")));
            EXPECT_FALSE(list.contains(QStringLiteral("default=reader")));
        }
    }
}

// Several files shared as they arrive, the first one's sharing failing: the error names that file as
// arrived and holds what remains, that sharing (on its record) and the files not tried; run as the
// request it names, it uploads only those and shares all three, each file once at the service.
TEST_F(UploadWithSharingTest, SeveralFilesWhoseFirstSharingFailsLeaveOnlyWhatRemains)
{
    const QStringList names{QStringLiteral("one.txt"), QStringLiteral("two.txt"),
                            QStringLiteral("three.txt")};
    QList<QUrl> files;
    for (const QString& name : names)
        files.append(QUrl::fromLocalFile(writeFile(name, name.toUtf8())));
    DocumentActions::Upload upload;
    upload.files = files;
    upload.sharedWith = {
        TQACLEntry(TQACLEntry::User, TQACLEntry::Writer, QStringLiteral("carl@example.org"))};
    // This fault answers sharing batch writes with 500, so the first file's sharing fails; the
    // checks below show the second file is then never uploaded.
    m_account.service.addFault(
        {localservice::Fault::Status, QStringLiteral("POST"), kAccessListBatch, 100000, 500});
    ActionRequester requester;
    ASSERT_TRUE(runAction(DocumentActions::uploadFiles({}, upload), requester, 30000));
    m_account.service.clearFaults();

    const Error error = requester.error();
    ASSERT_FALSE(error.isNull());
    const QString first = serviceDocumentTitled(names.at(0)).resourceId;
    ASSERT_FALSE(first.isEmpty());
    EXPECT_TRUE(serviceDocumentTitled(names.at(1)).resourceId.isEmpty());
    // The failure text is the localized UploadedButNotShared string, filled with the first file's
    // name in typographic quotes.
    EXPECT_EQ(RequestRemainder::failedWhatOf(error),
              TQLocalizedStrings::localizedStringForKey(QStringLiteral("UploadedButNotShared"))
                  .arg(QStringLiteral("“one.txt”")));
    const QVariantList done = RequestRemainder::doneOf(error);
    ASSERT_EQ(done.size(), 1);
    EXPECT_EQ(resourceIdOf(done.first()), first);
    const RequestRemainder rest = RequestRemainder::remainderOf(error);
    ASSERT_EQ(rest.action, DocumentActions::kUploadFiles);
    // The remainder still lists all three files. Its uploaded-documents map, keyed by file URL,
    // marks the first one as already on the service.
    EXPECT_EQ(UploadParts::urls(rest.parameters.value(TransferKeys::kFileURLs)), files);
    const QVariantMap uploaded = rest.parameters.value(TransferKeys::kUploadedDocuments).toMap();
    EXPECT_EQ(uploaded.keys(), QStringList{files.at(0).toString()});

    // Cleared so the session count below covers only the rerun.
    m_account.service.clearJournal();
    ActionRequester again;
    ASSERT_TRUE(runAction(rest.action, again, rest.parameters, 30000));
    ASSERT_TRUE(again.error().isNull()) << again.error().description().toStdString();
    // Two upload sessions: the rerun uploads the second and third files and skips the first, which
    // the remainder records as uploaded.
    EXPECT_EQ(
        m_account.requests(QStringLiteral("POST"), QStringLiteral("/feeds/upload/create-session/")).size(),
        2);
    // Each title must appear exactly once, so no file went up twice, and each must carry the
    // sharing, the first file's included.
    for (const QString& name : names) {
        ASSERT_EQ(serviceDocumentsTitled(name).size(), 1) << name.toStdString();
        EXPECT_TRUE(accessListOnService(m_account.service, serviceDocumentTitled(name).resourceId)
                        .contains(QStringLiteral("carl@example.org=writer")))
            << name.toStdString();
    }
}

} // namespace tavrel::test

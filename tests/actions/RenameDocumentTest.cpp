/*
 * Runs the RenameDocument action against a local service and checks four things: what the
 * requester's callback receives, which thread it runs on, what the store and the service hold
 * afterwards, and which PUTs were sent. Each test takes a stored record by resource id, builds the
 * parameters with renameParameters, runs the action, and then reads the requester's error, result
 * and thread. The service's request journal is how the tests see retries. A stale tag shows up as
 * a refused PUT followed by a second one, and a refused token as a token refresh followed by a
 * replay. Faults are installed on the service before the action runs.
 */
#include "ActionsFixture.h"
#include "model/TQLocalizedStrings.h"
#include "model/TQMOCMaster.h"
#include "pipeline/TQOperation.h"
#include "pipeline/VUvodozuManager.h"
#include "platform/gdata/GDataConstants.h"
#include "platform/runtime/ThreadDispatch.h"
#include "platform/runtime/Timing.h"
#include "platform/store/ManagedObjectContext.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace tavrel::test {

namespace {

const QString kRename = QStringLiteral("RenameDocument");
// Prefix of the path every rename PUT goes to, followed by the resource id; the faults below match
// the same prefix as a regular expression.
const QString kExpandAclPrefix = QStringLiteral("/feeds/default/private/expandAcl/");

// newName is a QVariant rather than a string so that a failure row can pass the number 42 and get
// the missing-parameter error.
QVariantMap renameParameters(const ManagedObjectPtr& record, const QVariant& newName)
{
    return {{QStringLiteral("newName"), newName},
            {QStringLiteral("documentEntity"), QVariant::fromValue(record)},
            {QStringLiteral("statusID"), QStringLiteral("rename_1")}};
}

} // namespace

using RenameDocumentTest = ActionsTest;

TEST_F(RenameDocumentTest, RenamesOverAChangeElsewhereAndCallsBackWithTheUpdatedMasterRecord)
{
    const QString rid = storedDocumentIds().first();
    const auto stored = record(rid);
    ASSERT_TRUE(stored);
    // Read before the change made elsewhere, so this is the tag the stored entry still carries and
    // the one the first PUT sends as if-match.
    const QString storedTag = stored->gdataEntry()->ETag();
    // Someone else changed the document since it was stored: the user's rename still wins.
    ASSERT_TRUE(m_account.service.renameDocument(rid, QStringLiteral("Renamed elsewhere")));
    // The tag after the change made elsewhere, which the successful second PUT must carry.
    const QString currentTag = m_account.service.document(rid).etag;
    // Drops the rename the test made itself, so the journal holds only the action's own requests
    // and the PUT count below is exactly two.
    m_account.service.clearJournal();

    ActionRequester requester;
    QString titleAtCallback;
    // Reading the title inside the callback, not after it, proves the store already held the new
    // name when the requester was told.
    requester.onCallback = [&](const QVariant&) { titleAtCallback = record(rid)->title(); };
    ASSERT_TRUE(runAction(kRename, requester, renameParameters(stored, QStringLiteral("Quarterly plan"))));

    EXPECT_TRUE(requester.error().isNull()) << requester.error().localizedDescription().toStdString();
    // The requester records the thread its callback ran on, and a request made from the main
    // thread must be answered there.
    EXPECT_EQ(requester.thread(), ThreadDispatch::mainThread());
    EXPECT_EQ(titleAtCallback, QStringLiteral("Quarterly plan"));
    const auto answered = requester.result().value<ManagedObjectPtr>();
    // Both sides are cast to the base pointer so the comparison is one of object identity: the
    // answer is the very record that was passed in.
    EXPECT_EQ(answered, std::static_pointer_cast<ManagedObject>(stored));
    EXPECT_EQ(stored->title(), QStringLiteral("Quarterly plan"));
    EXPECT_EQ(m_account.service.documentTitle(rid), QStringLiteral("Quarterly plan"));

    // The stored entry went with its own tag and was refused; the rename went again on the entry read.
    const auto puts = requests(QStringLiteral("PUT"), QStringLiteral("/feeds/"));
    // Worked case: the first PUT sends storedTag and gets 412, because the service's tag is now
    // currentTag; the entry is read again, and the second PUT sends currentTag and gets 200.
    ASSERT_EQ(puts.size(), 2);
    EXPECT_EQ(puts.first().path, kExpandAclPrefix + rid);
    EXPECT_EQ(puts.first().headers.value(QStringLiteral("if-match")), storedTag);
    EXPECT_EQ(puts.first().status, 412);
    EXPECT_EQ(puts.last().path, kExpandAclPrefix + rid);
    EXPECT_EQ(puts.last().headers.value(QStringLiteral("if-match")), currentTag);
    EXPECT_EQ(puts.last().status, 200);
}

TEST_F(RenameDocumentTest, CallsBackOnARequestingWorkerThreadWithThatThreadsRecord)
{
    const QString rid = storedDocumentIds().at(1);
    // Everything the worker sees is copied into this struct and checked on the main thread once
    // the worker has finished.
    struct Seen
    {
        bool called = false;
        bool sameRecord = false;
        bool ownContext = false;
        QString title;
        QString error;
    } seen;
    QThread* requestingThread = nullptr;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        requestingThread = QThread::currentThread();
        // Sets up this thread's context with the dispatcher before the manager is asked for the
        // thread's managed object context; it is released at the end of the lambda.
        ThreadDispatch::contextForCurrentThread();
        ManagedObjectContext* context =
            m_account.session->mocManager()->managedObjectContextForCurrentThread();
        const auto mine = FileEntryAbstract::fileEntryAbstractWithIdentifier(
            FileEntryAbstract::identifierFromGDataResourceId(rid), context);
        // Without a record the worker returns early and leaves seen.called false, so the test
        // fails on its first check.
        if (!mine)
            return;
        const QString before = mine->title(); // loaded here: the callback must not hand back stale values
        Q_UNUSED(before);
        ActionRequester requester;
        requester.onCallback = [&](const QVariant& result) {
            const auto record =
                std::dynamic_pointer_cast<FileEntryAbstract>(result.value<ManagedObjectPtr>());
            seen.sameRecord = record == mine;
            seen.ownContext = record && record->managedObjectContext() == context;
            seen.title = record ? record->title() : QString();
        };
        // Requested from this thread through the session's document manager, so this thread is the
        // requesting one.
        m_account.session->documentManager()->executeAction(
            kRename, requester.callback(), renameParameters(mine, QStringLiteral("From a worker")));
        QEventLoop loop;
        const QDeadlineTimer deadline(10000);
        // Pumps this thread's events in 10 ms slices until the callback has come or ten seconds
        // have passed; a callback delivered to this thread could not run while the thread blocked.
        while (requester.calls() == 0 && !deadline.hasExpired())
            loop.processEvents(QEventLoop::AllEvents, 10);
        // Exactly one call counts, so a second delivery would also fail the check.
        seen.called = requester.calls() == 1;
        seen.error = requester.error().isNull() ? QString() : requester.error().localizedDescription();
        ThreadDispatch::releaseContextForCurrentThread();
    }));
    worker->start();
    // Fifteen seconds leaves room for the worker's own ten-second wait to run out and still
    // report.
    ASSERT_TRUE(waitUntil([&] { return worker->isFinished(); }, 15000));

    EXPECT_TRUE(seen.called);
    EXPECT_TRUE(seen.error.isEmpty()) << seen.error.toStdString();
    EXPECT_TRUE(seen.sameRecord);
    EXPECT_TRUE(seen.ownContext);
    EXPECT_EQ(seen.title, QStringLiteral("From a worker"));
    EXPECT_EQ(record(rid)->title(), QStringLiteral("From a worker"));
    // Had the lambda run on the main thread, the checks above would prove nothing about workers.
    EXPECT_NE(requestingThread, ThreadDispatch::mainThread());
}

// One failure case: how to break the rename, and what the requester must then be told.
struct RenameFailure
{
    const char* name;
    // Installs faults on the local service before the action runs; it is null for a case that
    // fails on its parameters alone.
    std::function<void(localservice::LocalService&)> fault;
    bool numberAsName;
    qint64 code;
    // Whether any PUT to the feeds should appear in the journal; false when the action fails
    // before sending anything.
    bool reachesService;
    bool gone = false; // the service no longer has the document: said so, and it leaves the store
};

class RenameFailureTest : public ActionsTest, public ::testing::WithParamInterface<RenameFailure>
{
};

TEST_P(RenameFailureTest, AnswersTheMappedErrorAndKeepsTheOldTitle)
{
    const RenameFailure& row = GetParam();
    const QString rid = storedDocumentIds().at(2);
    const auto stored = record(rid);
    const QString oldTitle = stored->title();
    if (row.fault)
        row.fault(m_account.service);

    ActionRequester requester;
    ASSERT_TRUE(runAction(
        kRename, requester,
        renameParameters(stored, row.numberAsName ? QVariant(42) : QVariant(QStringLiteral("New")))));

    EXPECT_EQ(requester.error().domain(), VUvodozuManager::kErrorDomain);
    EXPECT_EQ(requester.error().code(), row.code);
    // Only the generic code is checked for its text, which gone chooses: the 404 row expects
    // DocumentGoneError and any other unexpected failure expects UnexpectedError.
    if (row.code == VUvodozuManager::kUnexpectedErrorCode) {
        EXPECT_EQ(requester.error().localizedDescription(),
                  TQLocalizedStrings::localizedStringForKey(row.gone ? QStringLiteral("DocumentGoneError")
                                                                     : QStringLiteral("UnexpectedError")));
    }
    EXPECT_FALSE(requester.result().isValid());
    EXPECT_EQ(requester.thread(), ThreadDispatch::mainThread());
    if (row.gone) {
        EXPECT_FALSE(record(rid));
    } else {
        EXPECT_EQ(record(rid)->title(), oldTitle);
    }
    // Worked case: NumberAsNewName has reachesService false and must leave the journal without
    // PUTs, while every other row must have sent at least one.
    EXPECT_EQ(requests(QStringLiteral("PUT"), QStringLiteral("/feeds/")).isEmpty(), !row.reachesService);
    if (row.code == VUvodozuManager::kNotAuthorizedErrorCode) {
        // The 401 was answered by one token refresh and one replay before it was given up.
        EXPECT_EQ(m_account.authentication->tokenRequestCount(), 1);
        // Two PUTs: the first is refused with 401, and the replay after the single token refresh
        // is refused too.
        EXPECT_EQ(requests(QStringLiteral("PUT"), QStringLiteral("/feeds/")).size(), 2);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rename, RenameFailureTest,
    ::testing::Values(
        RenameFailure{"NumberAsNewName", nullptr, true, VUvodozuManager::kMissingParameterErrorCode, false},
        // More 401s than one token refresh and replay can get past.
        RenameFailure{"UnauthorisedAfterRefresh",
                      [](localservice::LocalService& s) {
                          s.addFault({localservice::Fault::Status, QStringLiteral("PUT"),
                                      QStringLiteral("^/feeds/default/private/expandAcl/"), 5, 401});
                      },
                      false, VUvodozuManager::kNotAuthorizedErrorCode, true},
        RenameFailure{"NotFound",
                      [](localservice::LocalService& s) {
                          // The row expects the generic code with the DocumentGoneError text, and
                          // the record removed from the store.
                          s.addFault({localservice::Fault::Status, QStringLiteral("PUT"),
                                      QStringLiteral("^/feeds/default/private/expandAcl/"), 1, 404});
                      },
                      false, VUvodozuManager::kUnexpectedErrorCode, true, true},
        RenameFailure{"ServerErrorAfterRetries",
                      [](localservice::LocalService& s) {
                          s.addFault({localservice::Fault::Status, QStringLiteral("PUT"),
                                      QStringLiteral("^/feeds/default/private/expandAcl/"), 20, 500});
                      },
                      false, VUvodozuManager::kUnexpectedErrorCode, true}),
    [](const ::testing::TestParamInfo<RenameFailure>& info) { return std::string(info.param.name); });

// Without documentEntity the action refuses before any request, so the service journal stays
// empty.
TEST_F(RenameDocumentTest, MissingDocumentIsAParameterError)
{
    ActionRequester requester;
    ASSERT_TRUE(runAction(kRename, requester, {{QStringLiteral("newName"), QStringLiteral("x")}}));
    EXPECT_EQ(requester.error().code(), VUvodozuManager::kMissingParameterErrorCode);
    EXPECT_TRUE(m_account.service.journal().isEmpty());
}

TEST_F(RenameDocumentTest, ARecordWithoutEntryTextCannotStartTheUpdate)
{
    const QString rid = storedDocumentIds().first();
    const auto stored = record(rid);
    // The entry text is emptied and saved, so the action has nothing to build the update from and
    // fails before sending.
    stored->setXml(QString());
    master()->save();

    ActionRequester requester;
    ASSERT_TRUE(runAction(kRename, requester, renameParameters(stored, QStringLiteral("Nope"))));
    EXPECT_EQ(requester.error().code(), VUvodozuManager::kUnexpectedErrorCode);
    EXPECT_EQ(requester.error().localizedDescription(),
              TQLocalizedStrings::localizedStringForKey(QStringLiteral("UnexpectedError")));
    EXPECT_TRUE(m_account.service.journal().isEmpty());
}

TEST_F(RenameDocumentTest, RenamedDocumentMissingFromTheStoreAnswersAnError)
{
    const QString rid = storedDocumentIds().first();
    const auto stored = record(rid);
    // The record no longer carries the identifier the service's answer names.
    stored->setIdentifier(QStringLiteral("elsewhere"));
    master()->save();

    ActionRequester requester;
    ASSERT_TRUE(runAction(kRename, requester, renameParameters(stored, QStringLiteral("Orphan"))));
    // The rename did reach the service; only matching its answer back to a stored record fails, so
    // the error comes after a successful PUT.
    EXPECT_EQ(m_account.service.documentTitle(rid), QStringLiteral("Orphan"));
    EXPECT_EQ(requester.error().domain(), VUvodozuManager::kErrorDomain);
    EXPECT_EQ(requester.error().code(), VUvodozuManager::kUnexpectedErrorCode);
    EXPECT_FALSE(requester.result().isValid());
}

TEST_F(RenameDocumentTest, ANetworkFailureReachesTheRequesterUnchanged)
{
    const QString rid = storedDocumentIds().first();
    const QString oldTitle = record(rid)->title();
    // Nobody listens any more: every attempt is refused, retries included.
    m_account.service.stop();

    ActionRequester requester;
    ASSERT_TRUE(runAction(kRename, requester, renameParameters(record(rid), QStringLiteral("Lost"))));
    // The fetcher's error domain is passed through unchanged, not mapped to the manager's codes;
    // the code is printed if the domain differs.
    EXPECT_EQ(requester.error().domain(), kGTMHTTPFetcherErrorDomain) << requester.error().code();
    EXPECT_FALSE(requester.result().isValid());
    EXPECT_EQ(record(rid)->title(), oldTitle);
}

TEST_F(RenameDocumentTest, UnansweredRequestTimesOutWithPosixError60)
{
    // Shortens the operation timeout to 300 for as long as shortTimeout lives, so the hung PUT
    // below ends quickly.
    Timing::Override shortTimeout(QString::fromLatin1(TQOperation::kOperationTimeout.name()), 300);
    m_account.service.addFault({localservice::Fault::Hang, QStringLiteral("PUT"),
                                QStringLiteral("^/feeds/default/private/expandAcl/"), 1});
    const QString rid = storedDocumentIds().first();
    const QString oldTitle = record(rid)->title();

    ActionRequester requester;
    ASSERT_TRUE(runAction(kRename, requester, renameParameters(record(rid), QStringLiteral("Never"))));
    // The one PUT was left hanging, so it was the timeout that ended the wait, not an answer.
    EXPECT_EQ(m_account.service.hangingRequests(), 1);
    EXPECT_EQ(requester.error().domain(), Error::kPOSIXErrorDomain);
    EXPECT_EQ(requester.error().code(), 60);
    EXPECT_FALSE(requester.result().isValid());
    EXPECT_EQ(record(rid)->title(), oldTitle);
}

} // namespace tavrel::test

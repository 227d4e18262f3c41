/*
 * Checks that a synchronisation killed midway is finished on the next start with each record
 * stored once. The parameterised test runs this test binary again as a child, passing the home,
 * service URL, address, tokens and a hold point in environment variables. The child either blocks
 * in HoldingDelegate after a save, printing a marker, or is stalled by a hanging document-list
 * request. The parent kills it, checks the partial store, restarts through a session manager, and
 * compares the result with a reference store synchronised without a crash. Two more tests replay
 * an incremental run's changes and kill the real program after three pages.
 */
#include "HoldingDelegate.h"
#include "ReliabilityFixture.h"
#include "accounts/TQAccount.h"
#include "actions/FullCoreDataUpdateOperation.h"
#include "model/TQMOCMaster.h"
#include "platform/gdata/GDataEndpoints.h"
#include "platform/store/EntityDescription.h"
#include "platform/system/Paths.h"
#include "platform/system/Settings.h"
#include "session/TQSessionManager.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <gtest/gtest.h>
#include <mutex>

namespace tavrel::test {

namespace {

// What the parent tells the child.
constexpr const char* kChild = "TAVREL_RELIABILITY_CHILD";
constexpr const char* kChildHome = "TAVREL_RELIABILITY_HOME";
constexpr const char* kChildService = "TAVREL_RELIABILITY_SERVICE";
constexpr const char* kChildAddress = "TAVREL_RELIABILITY_ADDRESS";
constexpr const char* kChildAccessToken = "TAVREL_RELIABILITY_ACCESS_TOKEN";
constexpr const char* kChildRefreshToken = "TAVREL_RELIABILITY_REFRESH_TOKEN";
constexpr const char* kChildHold = "TAVREL_RELIABILITY_HOLD_AFTER";
// The child writes these markers to standard output with tell(), and the parent searches its
// collected output for them.
const QByteArray kHeldMarker = "held-after-saving";
const QByteArray kFinishedMarker = "synchronisation-finished";

// Starts the account's session as the program does at start-up (a session manager deciding what the
// store needs), waits until it runs and stops it; false when it did not come to run.
bool startAsTheProgramDoes(TestAccount& account)
{
    // The open session is dropped, so the manager opens the store itself and decides what
    // synchronisation it needs.
    account.session.reset();
    account.useService();
    TQSessionManager manager;
    TQSession* started = nullptr;
    manager.startSessionForAccount(account.accountFor(account.address()),
                                   [&](TQSession* session, const Error&) { started = session; });
    // started is read right after the call, so only a session handed over by then counts. It must
    // leave the first-sync state within 60 seconds and end in kRunning.
    const bool running = started &&
                         waitUntil([&] { return started->state() != TQSession::kFirstSyncRunning; }, 60000) &&
                         started->state() == TQSession::kRunning;
    // The session is stopped before returning, so the caller can open the store again.
    manager.resetForTesting();
    return running;
}

} // namespace

void HoldingDelegate::updateOperationContextDidSave(const SaveNotification& notification)
{
    // kChildHold names the entity to hold after; a save counts only if it inserted at least one
    // object of that entity.
    const QString entity = qEnvironmentVariable(kChildHold);
    bool held = false;
    for (const ManagedObjectID& id : notification.inserted)
        if (id.entity() && id.entity()->name() == entity)
            held = true;
    if (!held)
        return;
    // The marker is written before blocking, so the parent sees it while this thread waits.
    tell(kHeldMarker);
    // Committed and held: the parent kills the process here.
    static std::mutex mutex;
    static std::condition_variable never;
    std::unique_lock lock(mutex);
    // The predicate never becomes true, so the thread waits here, with this save done, until the
    // process is killed.
    never.wait(lock, [] { return false; });
}

// Runs only as the child of KilledSynchronisationTest: a full synchronisation into the parent's home.
TEST(KilledSynchronisationChild, SynchronisesUntilKilled)
{
    // Without kChild set this test is skipped, so it does nothing in an ordinary run of the suite.
    if (qEnvironmentVariableIsEmpty(kChild))
        GTEST_SKIP() << "run as a child process by KilledSynchronisationTest";
    // The child's store goes into the parent's home, where the parent reads it after the kill.
    useHome(qEnvironmentVariable(kChildHome));
    const QString service = qEnvironmentVariable(kChildService);
    const QString address = qEnvironmentVariable(kChildAddress);
    GDataEndpoints::setServiceBaseURL(QUrl(service));
    TQSession session(TQAccount::accountWithAuthToken(
        TestAccount::authenticationFor(service, qEnvironmentVariable(kChildAccessToken),
                                       qEnvironmentVariable(kChildRefreshToken), address)));
    HoldingDelegate holding;
    SyncRecorder callback;
    auto operation = FullCoreDataUpdateOperation::operationWithSession(&session);
    // The delegate is set only when a hold point is given; otherwise the hanging document-list
    // request stops the child.
    operation->setDelegate(qEnvironmentVariableIsEmpty(kChildHold) ? nullptr : &holding);
    operation->setCallback(
        Invocation::invocationForSelector(QStringLiteral("synchronisationDidFinishWithError:"), &callback));
    session.queueManager()->scheduleOperation(operation);
    // Reaching the end means the kill came too late; the parent checks that this marker was never
    // printed.
    ASSERT_TRUE(waitUntil([&] { return callback.calls > 0; }, 120000));
    tell(kFinishedMarker);
}

// One kill point: a test-name suffix, the entity whose first inserting save triggers the hold, and
// the number of contacts the service makes.
struct KillPoint
{
    const char* name;
    const char*
        heldAfter; // the first save inserting these records; nothing: while the document list is fetched
    int contacts;

    // True when heldAfter has at least one character, that is, when the child holds after a save
    // rather than during the fetch.
    bool betweenSaves() const { return *heldAfter != 0; }
};

class KilledSynchronisationTest : public ReliabilityTest, public ::testing::WithParamInterface<KillPoint>
{
};

TEST_P(KilledSynchronisationTest, TheNextStartCompletesTheFullSynchronisationWithoutDuplicates)
{
    // Three pages of documents; the first save of documents comes before the last of them.
    constexpr int kDocuments = FullCoreDataUpdateOperation::kSaveChunk + 300;
    // The number of contacts comes from the kill point, so the contacts case can make more than
    // one save's worth.
    const int kContacts = GetParam().contacts;
    TestAccount account;
    localservice::GenerateOptions options;
    options.documents = kDocuments;
    options.collections = 12;
    options.contacts = kContacts;
    startService(account, options);
    // Both faults match only the exact document-list path because of the ^ and $ anchors.
    if (!GetParam().betweenSaves()) {
        // The first page comes; the next is held until the child is gone.
        localservice::Fault pass;
        pass.kind = localservice::Fault::Delay;
        pass.delayMs = 1;
        pass.pathPattern = QStringLiteral("^/feeds/default/private/expandAcl$");
        account.service.addFault(pass);
        localservice::Fault hang;
        hang.kind = localservice::Fault::Hang;
        hang.count = 100;
        hang.pathPattern = pass.pathPattern;
        account.service.addFault(hang);
    }

    ChildProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChild), QStringLiteral("1"));
    environment.insert(QString::fromLatin1(kChildHome), home().path());
    environment.insert(QString::fromLatin1(kChildService), account.service.baseUrl());
    environment.insert(QString::fromLatin1(kChildAddress), account.address());
    environment.insert(QString::fromLatin1(kChildAccessToken), account.service.issueAccessToken());
    environment.insert(QString::fromLatin1(kChildRefreshToken),
                       account.service.issueRefreshToken(account.address()));
    if (GetParam().betweenSaves())
        environment.insert(QString::fromLatin1(kChildHold), QString::fromLatin1(GetParam().heldAfter));
    // The child's own scratch folders stay below this home, which the parent removes.
    environment.insert(QStringLiteral("TAVREL_TEST_TMP"), home().path() + QStringLiteral("/tmp"));
    child.process.setProcessEnvironment(environment);
    // Read only at the end: a pipe nobody reads could stall the child.
    const QString childErrors = home().path() + QStringLiteral("/child-stderr.txt");
    child.process.setStandardErrorFile(childErrors);
    // The same test binary is started again, filtered to the child test, which runs because kChild
    // is set.
    child.process.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--gtest_filter=KilledSynchronisationChild.*")});
    ASSERT_TRUE(child.process.waitForStarted(30000));

    QByteArray output;
    const auto childSays = [&](const QByteArray& marker) {
        // readAllStandardOutput consumes what it returns, so output accumulates and a marker split
        // across two reads is still found.
        output += child.process.readAllStandardOutput();
        return output.contains(marker);
    };
    // A successful document-list response plus a request still hanging means the child has the
    // first page and is stuck on the next.
    const auto firstPageServed = [&] {
        const auto journal = account.service.journal();
        return std::any_of(journal.cbegin(), journal.cend(),
                           [](const localservice::JournalEntry& entry) {
                               return entry.path == QLatin1String("/feeds/default/private/expandAcl") &&
                                      entry.status == 200;
                           }) &&
               account.service.hangingRequests() > 0;
    };
    // The wait also ends if the child exits early, and the assertion below then fails at once. It
    // shows the child's output and its standard error file.
    const bool midway = waitUntil(
        [&] {
            return child.process.state() == QProcess::NotRunning ||
                   (GetParam().betweenSaves() ? childSays(kHeldMarker) : firstPageServed());
        },
        90000);
    ASSERT_TRUE(midway && child.process.state() != QProcess::NotRunning)
        << "the child did not reach the point to be killed at:\n"
        << output.toStdString() << [&] {
               QFile errors(childErrors);
               return errors.open(QIODevice::ReadOnly) ? errors.readAll().toStdString() : std::string();
           }();
    // kill() ends the child without letting it finish, which Qt reports as CrashExit.
    child.process.kill();
    ASSERT_TRUE(child.process.waitForFinished(30000));
    EXPECT_EQ(child.process.exitStatus(), QProcess::CrashExit);
    // Faults are cleared so that requests from the restart are served normally.
    account.service.clearFaults();
    // The last of the child's output is read after its death, so a finish marker printed just
    // before the kill would still be seen.
    EXPECT_FALSE(childSays(kFinishedMarker));

    // The killed store opens; a half-filled one holds some of the documents.
    account.openSession();
    const qint64 killedFiles = account.count(QStringLiteral("File"));
    const qint64 killedContacts = account.count(QStringLiteral("Contact"));
    // When held between saves, some records are stored but fewer files than the service holds. A
    // kill during the fetch makes no claim about what was stored.
    if (GetParam().betweenSaves()) {
        EXPECT_GT(killedFiles + killedContacts, 0);
        EXPECT_LT(killedFiles, kDocuments);
    }
    // The contacts kill point has kSaveChunk + 70 contacts, so they need two saves, and holding
    // after the first leaves some unsaved.
    if (QLatin1String(GetParam().heldAfter) == QLatin1String("Contact")) {
        EXPECT_LT(killedContacts, kContacts) << "killed in the middle of the contacts";
    }
    // The changestamp is stored only when a full synchronisation ends, so the killed store has
    // none, and that is what tells the restart to run a full one.
    EXPECT_FALSE(account.storedChangestamp().isValid());

    // Started again as a user starts the program: the store without a completed full synchronisation
    // gets one.
    ASSERT_TRUE(startAsTheProgramDoes(account));
    account.openSession();
    const QStringList recovered = account.storedResourceIds();
    // Ids are compared sorted, and the set comparison below shows that none was stored twice.
    EXPECT_EQ(recovered, sorted(account.service.documentIds())) << "every record once, none missing";
    EXPECT_EQ(recovered.size(), QSet<QString>(recovered.cbegin(), recovered.cend()).size());
    EXPECT_EQ(account.count(QStringLiteral("Contact")), kContacts);
    EXPECT_EQ(account.storedChangestamp().toLongLong(), account.service.largestChangestamp());

    // Access lists as a store synchronised without a crash has them: nothing doubled, nothing lost.
    TestAccount reference;
    QString error;
    // The reference service is loaded from the account service's exported seed, so both hold the
    // same data.
    ASSERT_TRUE(reference.service.loadSeed(account.service.exportSeed(), &error)) << error.toStdString();
    ASSERT_TRUE(reference.service.start(0, &error)) << error.toStdString();
    ASSERT_NE(reference.address(), QString());
    // The recovered access lists and mail count are read before the account's session is reset and
    // before the clean home is made.
    const QMap<QString, QStringList> recoveredAccess = storedAccess(account.master());
    const qint64 recoveredMails = account.count(QStringLiteral("Mail"));
    account.session.reset();
    // The clean store lives in another home.
    TempHome cleanHome;
    reference.openSession();
    SyncRecorder callback;
    ASSERT_TRUE(runFull(reference, callback));
    ASSERT_TRUE(callback.error.isNull()) << callback.error.localizedDescription().toStdString();
    const QMap<QString, QStringList> cleanAccess = storedAccess(reference.master());
    // Keys are compared first; then each document's entries are compared, naming the document on
    // failure.
    ASSERT_EQ(recoveredAccess.keys(), cleanAccess.keys());
    for (auto it = cleanAccess.cbegin(); it != cleanAccess.cend(); ++it)
        EXPECT_EQ(recoveredAccess.value(it.key()), it.value()) << it.key().toStdString();
    // Mail records are compared with the reference store, which holds one per address.
    EXPECT_EQ(recoveredMails, reference.count(QStringLiteral("Mail"))) << "one record per address";
    reference.session.reset();
}

using KilledIncrementalSynchronisationTest = ReliabilityTest;

// Killed after its save and before it stored the new changestamp, an incremental run leaves the
// changes to come again: stored again, they must not add a record or an access entry twice.
TEST_F(KilledIncrementalSynchronisationTest, ChangesThatComeAgainAreStoredOnce)
{
    // A full run stores a changestamp; four changes are then made on the service and applied by a
    // fast run, whose results become the expected state.
    TestAccount account;
    localservice::GenerateOptions options;
    options.documents = 30;
    options.collections = 3;
    options.contacts = 4;
    startService(account, options);
    account.openSession();
    SyncRecorder callback;
    ASSERT_TRUE(runFull(account, callback));
    ASSERT_TRUE(callback.error.isNull()) << callback.error.localizedDescription().toStdString();
    const QVariant stamp = account.storedChangestamp();

    const QStringList ids = sorted(account.service.documentIds());
    ASSERT_GE(ids.size(), 3);
    ASSERT_TRUE(
        account.service.shareDocument(ids.at(0), QStringLiteral("bob@other.test"), QStringLiteral("writer")));
    ASSERT_TRUE(account.service.shareDocument(ids.at(1), QStringLiteral("carol@other.test"),
                                              QStringLiteral("reader")));
    ASSERT_TRUE(account.service.renameDocument(ids.at(2), QStringLiteral("Renamed elsewhere")));
    ASSERT_FALSE(account.service
                     .addDocument(QStringLiteral("From Ann"), QStringLiteral("document"),
                                  QStringLiteral("ann@other.test"))
                     .isEmpty());
    ASSERT_TRUE(runFast(account, callback));
    ASSERT_TRUE(callback.error.isNull()) << callback.error.localizedDescription().toStdString();
    const QMap<QString, QStringList> access = storedAccess(account.master());
    const qint64 mails = account.count(QStringLiteral("Mail"));
    ASSERT_TRUE(access.value(ids.at(0)).contains(QStringLiteral("writer bob@other.test")));

    // Rewinding the stored changestamp to before the changes acts like a run killed after its save
    // and before it stored the new changestamp.
    Settings::setValue(QStringLiteral("TQlargestChangestamp") + account.address(), stamp);
    // The journal is cleared so its last entry comes from the replayed run.
    account.service.clearJournal();
    ASSERT_TRUE(runFast(account, callback));
    ASSERT_TRUE(callback.error.isNull()) << callback.error.localizedDescription().toStdString();
    const auto journal = account.service.journal();
    ASSERT_FALSE(journal.isEmpty());
    // The replay asks for changes starting one past the rewound changestamp, so the same changes
    // come again.
    EXPECT_EQ(journal.last().query.value(QStringLiteral("start-index")),
              QString::number(stamp.toLongLong() + 1))
        << "the same changes came again";
    EXPECT_EQ(account.storedResourceIds(), sorted(account.service.documentIds()));
    EXPECT_EQ(storedAccess(account.master()), access);
    EXPECT_EQ(account.count(QStringLiteral("Mail")), mails);
    EXPECT_EQ(account.storedChangestamp().toLongLong(), account.service.largestChangestamp());
}

using KilledProgramTest = ReliabilityTest;

// The program itself, killed midway through its first full synchronisation of a large account and
// started again as a user would: every document arrives, once.
TEST_F(KilledProgramTest, AFirstSynchronisationKilledMidwayIsCompletedWhenTheProgramStartsAgain)
{
    // The path of the real program comes from the environment; without it the test is skipped.
    const QString program = qEnvironmentVariable("TAVREL_PROGRAM");
    if (program.isEmpty())
        GTEST_SKIP() << "TAVREL_PROGRAM names the program; CTest sets it";
    // Six pages of documents; the kill comes while the fourth is asked for, some 1,500 documents in.
    constexpr int kDocuments = 3000;
    constexpr int kPagesBeforeTheKill = 3;
    constexpr int kContacts = 40;
    TestAccount account;
    localservice::GenerateOptions options;
    options.documents = kDocuments;
    options.collections = 30;
    options.contacts = kContacts;
    startService(account, options);
    const QString documentList = QStringLiteral("/feeds/default/private/expandAcl");
    localservice::Fault pass;
    pass.kind = localservice::Fault::Delay;
    pass.delayMs = 1;
    // With count 3, three document-list requests pass and the hang fault holds the rest, so the
    // kill comes with three pages stored.
    pass.count = kPagesBeforeTheKill;
    pass.pathPattern = QStringLiteral("^") + documentList + QStringLiteral("$");
    account.service.addFault(pass);
    localservice::Fault hang;
    hang.kind = localservice::Fault::Hang;
    hang.count = 100;
    hang.pathPattern = pass.pathPattern;
    account.service.addFault(hang);

    const QStringList arguments{QStringLiteral("--service"), account.service.baseUrl(),
                                QStringLiteral("--sign-in-without-browser")};
    const auto log = [] {
        QFile file(Paths::logFile());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    // Counts successful document-list responses in the service journal.
    const auto pagesServed = [&] {
        int served = 0;
        for (const localservice::JournalEntry& entry : account.service.journal())
            served += entry.path == documentList && entry.status == 200;
        return served;
    };
    {
        // Each run is in its own scope, so its ChildProcess is gone before the store is opened or
        // the program starts again.
        ChildProcess first;
        first.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        first.process.start(program, arguments);
        ASSERT_TRUE(first.process.waitForStarted(30000));
        ASSERT_TRUE(waitUntil(
            [&] {
                return first.process.state() == QProcess::NotRunning ||
                       (pagesServed() == kPagesBeforeTheKill && account.service.hangingRequests() > 0);
            },
            120000))
            << log().toStdString();
        // The program must still be running when killed, or the partial state checked below would
        // not come from a kill.
        ASSERT_EQ(first.process.state(), QProcess::Running) << log().toStdString();
        first.process.kill();
        ASSERT_TRUE(first.process.waitForFinished(30000));
        EXPECT_EQ(first.process.exitStatus(), QProcess::CrashExit);
    }
    account.service.clearFaults();

    // Killed midway: part of the account is stored, and no changestamp.
    account.openSession();
    const qint64 killedFiles = account.count(QStringLiteral("File"));
    EXPECT_GT(killedFiles, 0);
    EXPECT_LT(killedFiles, kDocuments);
    EXPECT_FALSE(account.storedChangestamp().isValid());
    // The session is closed before the program starts again and opens the same store.
    account.session.reset();

    // Started again: the full synchronisation is completed, which stores the changestamp at its end.
    {
        ChildProcess again;
        again.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        again.process.start(program, arguments);
        ASSERT_TRUE(again.process.waitForStarted(30000));
        // A valid changestamp appears only when the full synchronisation completes.
        EXPECT_TRUE(waitUntil([&] { return account.storedChangestamp().isValid(); }, 120000))
            << log().toStdString();
        QProcess quit;
        // A second run with "quit" is expected to make the running program exit, which the
        // NormalExit check below confirms.
        quit.start(program, arguments + QStringList{QStringLiteral("quit")});
        ASSERT_TRUE(quit.waitForFinished(30000));
        ASSERT_TRUE(again.process.waitForFinished(60000));
        EXPECT_EQ(again.process.exitStatus(), QProcess::NormalExit);
    }

    account.openSession();
    const QStringList stored = account.storedResourceIds();
    EXPECT_EQ(stored.size(), QSet<QString>(stored.cbegin(), stored.cend()).size()) << "each once";
    EXPECT_EQ(stored, sorted(account.service.documentIds())) << "every document";
    EXPECT_EQ(account.count(QStringLiteral("Contact")), kContacts);
    EXPECT_EQ(account.storedChangestamp().toLongLong(), account.service.largestChangestamp());
}

// One test per kill point, named by its name field; the contacts point uses kSaveChunk + 70
// contacts, so the contacts span two saves.
INSTANTIATE_TEST_SUITE_P(KillPoints, KilledSynchronisationTest,
                         ::testing::Values(KillPoint{"WhileTheDocumentListIsFetched", "", 30},
                                           KillPoint{"BetweenTwoSavesOfContacts", "Contact",
                                                     FullCoreDataUpdateOperation::kSaveChunk + 70},
                                           KillPoint{"BetweenTwoSavesOfDocuments", "File", 30}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace tavrel::test

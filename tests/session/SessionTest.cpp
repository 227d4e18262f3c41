/*
 * Tests TQSession against the local service set up by SessionTest. The first start runs a full
 * synchronisation into the store and then runs; a later start with a filled store skips it.
 * Failures such as a refused document list, a failed save or a lost connection leave a state from
 * which the next start on the same session object synchronises in full again. StateRecorder lists
 * each state the session passes through, and the service's journal counts the requests that went
 * out. The connection is switched through setOnline or by posting the status notification
 * directly, and cleaning, progress forwarding and the null-account factory are checked too.
 */
#include "SessionFixture.h"
#include "model/ContextFetch.h"
#include "model/FileEntryAbstract.h"
#include "model/Mail.h"
#include "model/TQMOCMaster.h"
#include "model/TQPlaces.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "platform/store/SqliteConnection.h"
#include "platform/system/DMTracker.h"
#include "platform/system/Paths.h"
#include "platform/system/Settings.h"
#include "session/ConnectionStatus.h"
#include "support/WaitUntil.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tavrel::test {

namespace {

// Counts the usage events of session starts.
struct StartEvents : QObject
{
    // Only tracker events whose category, name and value are Action, Session and Start are
    // counted, so other events from the session do not affect the count.
    StartEvents()
    {
        connect(DMTracker::defaultTracker(), &DMTracker::eventTracked, this,
                [this](const QString& category, const QString& name, const QString& value) {
                    if (category == QLatin1String("Action") && name == QLatin1String("Session") &&
                        value == QLatin1String("Start"))
                        ++count;
                });
    }
    int count = 0;
};

} // namespace

TEST_F(SessionTest, FirstStartSynchronisesInFullAndRuns)
{
    TQSession session(makeAccount(m_account.service.ownerEmail()));
    EXPECT_EQ(session.state(), TQSession::kStopped);
    EXPECT_EQ(session.username(), m_account.service.ownerEmail());
    ASSERT_NE(session.cacheManager(), nullptr);
    // The session's cache base is the user's cache directory that TQPlaces gives for the same
    // address.
    EXPECT_EQ(TQCacheManager::URLCacheBaseForSession(&session).toLocalFile(),
              TQPlaces::tavrelCacheDirectoryForUsername(m_account.service.ownerEmail()));
    ProgressScreen screen;
    session.setInitProgressConsumer(&screen);
    StateRecorder recorder(&session);
    StartEvents events;

    // A first start goes through three states, sends one usage event and fetches the document list
    // once.
    ASSERT_TRUE(startAndSettle(session));
    EXPECT_EQ(recorder.states, (QList<int>{1, 2, 5}));
    EXPECT_EQ(events.count, 1);
    EXPECT_EQ(requestCount(QStringLiteral("GET"), kDocumentList), 1);

    // Every resource of the service is in the store.
    const QStringList ids = m_account.service.documentIds();
    ASSERT_FALSE(ids.isEmpty());
    EXPECT_EQ(storedDocuments(session), ids.size());
    // Every resource the service holds maps through identifierFromGDataResourceId to a stored
    // entry.
    for (const QString& id : ids)
        EXPECT_TRUE(FileEntryAbstract::fileEntryAbstractWithIdentifier(
            FileEntryAbstract::identifierFromGDataResourceId(id), session.mocManager()->masterMOC()))
            << id.toStdString();
    FetchRequest contacts(QStringLiteral("Contact"));
    EXPECT_EQ(ContextFetch::executeFetchRequestSafely(session.mocManager()->masterMOC(), contacts).size(), 2);
    // After a completed synchronisation the master context is no longer due to be created. The
    // clean test expects the opposite.
    EXPECT_FALSE(session.mocManager()->shouldCreateMasterContext());
    EXPECT_FALSE(screen.received.isEmpty());

    // Starting again while running changes nothing and reports nothing.
    session.start();
    EXPECT_EQ(recorder.states, (QList<int>{1, 2, 5}));
    EXPECT_EQ(events.count, 1);
}

TEST_F(SessionTest, AFilledStoreStartsStraightIntoRunning)
{
    const auto account = makeAccount(m_account.service.ownerEmail());
    {
        TQSession first(account);
        ASSERT_TRUE(startAndSettle(first));
        ASSERT_EQ(first.state(), TQSession::kRunning);
        first.stop();
        EXPECT_EQ(first.state(), TQSession::kStopped);
    }
    // The journal is cleared so the count below covers only the second start.
    m_account.service.clearJournal();
    TQSession session(account);
    StateRecorder recorder(&session);
    session.start();
    // Two states and no document-list request show that the filled store lets start go straight to
    // running.
    EXPECT_EQ(recorder.states, (QList<int>{1, 5}));
    EXPECT_EQ(requestCount(QStringLiteral("GET"), kDocumentList), 0);

    // Stop once notifies once; stopping a stopped session notifies nobody.
    session.logout();
    session.stop();
    // logout followed by stop adds a single state; the stop on an already stopped session adds
    // nothing.
    EXPECT_EQ(recorder.states, (QList<int>{1, 5, 0}));
}

TEST_F(SessionTest, AFailedFirstSynchronisationLeavesAnEmptyStoreAndTheNextStartSynchronisesInFull)
{
    // Every GET of the document list is answered with 403, so the first synchronisation cannot
    // complete.
    localservice::Fault fault;
    fault.kind = localservice::Fault::Status;
    fault.status = 403;
    fault.method = QStringLiteral("GET");
    fault.pathPattern = QStringLiteral("/feeds/default/private/expandAcl");
    fault.count = 100;
    m_account.service.addFault(fault);

    TQSession session(makeAccount(m_account.service.ownerEmail()));
    StateRecorder recorder(&session);
    ASSERT_TRUE(startAndSettle(session));
    EXPECT_EQ(recorder.states, (QList<int>{1, 2, 3}));
    // The third state differs from the one a successful start reaches, and the failure leaves the
    // store empty.
    EXPECT_EQ(storedDocuments(session), 0);

    m_account.service.clearFaults();
    // The same session object, started again without the fault, repeats the full sequence and
    // stores every document.
    ASSERT_TRUE(startAndSettle(session));
    EXPECT_EQ(recorder.states, (QList<int>{1, 2, 3, 1, 2, 5}));
    EXPECT_EQ(storedDocuments(session), m_account.service.documentIds().size());
}

// A writer besides the session (two programs on one store) took the keys the first synchronisation's
// save uses: that save fails. The store's files stay as they are, with what the other one wrote, and
// the next start runs the synchronisation again.
TEST_F(SessionTest, AFailedSaveOfTheFirstSynchronisationLeavesTheStoreFilesInPlace)
{
    TQSession session(makeAccount(m_account.service.ownerEmail()));
    const QString path = session.mocManager()->persistentStoreCoordinator()->storePath();
    // The table name is Z followed by the root entity name of Mail, as the rows are written
    // straight into the store's SQLite file below.
    const QString table =
        QStringLiteral("Z") +
        session.mocManager()->managedObjectModel()->entity(QStringLiteral("Mail"))->rootEntity()->name();
    constexpr int kTaken = 200;
    // Counts the rows with keys up to kTaken, or returns -1 if the count gives no row.
    const auto takenRows = [&] {
        SqliteConnection db(path, false);
        auto& count =
            db.prepare(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Z_PK <= %2").arg(table).arg(kTaken));
        return count.step() ? int(count.int64(0)) : -1;
    };
    {
        SqliteConnection other(path, false);
        auto& entity = other.prepare(QStringLiteral("SELECT Z_ENT FROM Z_ENTITIES WHERE Z_NAME = 'Mail'"));
        ASSERT_TRUE(entity.step());
        const qint64 number = entity.int64(0);
        // The statement is reset before the transaction begins.
        entity.reset();
        other.exec(QStringLiteral("BEGIN"));
        for (int key = 1; key <= kTaken; ++key)
            other.exec(QStringLiteral("INSERT INTO %1 (Z_PK, Z_ENT) VALUES (%2, %3)")
                           .arg(table)
                           .arg(key)
                           .arg(number));
        other.exec(QStringLiteral("COMMIT"));
    }
    struct stat before;
    // The inode is recorded so that replacing the file, not only deleting it, is detected
    // afterwards.
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);

    StateRecorder recorder(&session);
    ASSERT_TRUE(startAndSettle(session));
    EXPECT_EQ(recorder.states, (QList<int>{1, 2, 3}));
    struct stat after;
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &after), 0) << "the store file was deleted";
    EXPECT_EQ(after.st_ino, before.st_ino) << "the store file was replaced";
    // All 200 rows the other writer inserted are still there after the failed save.
    EXPECT_EQ(takenRows(), kTaken);
    // No changestamp is saved for the account after a failed first synchronisation.
    EXPECT_FALSE(Settings::contains(QStringLiteral("TQlargestChangestamp") + m_account.service.ownerEmail()));
}

// A store left midway by a full synchronisation (killed, quit) holds records but no changestamp: the
// next start completes the full synchronisation, and a start whose run fails keeps what the store held.
TEST_F(SessionTest, AStoreWhoseFullSynchronisationNeverCompletedCompletesItOnTheNextStart)
{
    const auto account = makeAccount(m_account.service.ownerEmail());
    const QString stampKey = QStringLiteral("TQlargestChangestamp") + m_account.service.ownerEmail();
    const int all = int(m_account.service.documentIds().size());
    {
        TQSession first(account);
        ASSERT_TRUE(startAndSettle(first));
        ASSERT_EQ(first.state(), TQSession::kRunning);
        // Synchronisation is stopped so that no request is in flight while records are deleted.
        ASSERT_TRUE(stopSynchronising(first));
        TQMOCMaster* master = first.mocManager()->masterMOC();
        const auto files =
            ContextFetch::executeFetchRequestSafely(master, FetchRequest(QStringLiteral("File")));
        ASSERT_GE(files.size(), 3);
        // Keeps only the first file, so the store holds some records but not all of them.
        for (qsizetype i = 1; i < files.size(); ++i)
            master->deleteObject(files.at(i));
        master->save();
        first.stop();
    }
    // Removing the changestamp makes the store look like one whose full synchronisation never
    // completed.
    Settings::remove(stampKey);

    localservice::Fault fault;
    fault.kind = localservice::Fault::Status;
    fault.status = 403;
    fault.method = QStringLiteral("GET");
    fault.pathPattern = QStringLiteral("/feeds/default/private/expandAcl");
    fault.count = 100;
    m_account.service.addFault(fault);
    TQSession session(account);
    StateRecorder recorder(&session);
    ASSERT_TRUE(startAndSettle(session));
    EXPECT_EQ(recorder.states, (QList<int>{1, 2, 3}));
    const int kept = storedDocuments(session);
    EXPECT_GT(kept, 0) << "a failed run removes nothing";
    // A count between 1 and all minus 1 shows the failed run removed nothing and added nothing.
    EXPECT_LT(kept, all);

    m_account.service.clearFaults();
    ASSERT_TRUE(startAndSettle(session));
    EXPECT_EQ(recorder.states, (QList<int>{1, 2, 3, 1, 2, 5}));
    EXPECT_EQ(storedDocuments(session), all);
    // After completion the saved changestamp equals the service's largest.
    EXPECT_EQ(Settings::value(stampKey).toLongLong(), m_account.service.largestChangestamp());
}

TEST_F(SessionTest, LosingTheConnectionDuringTheFirstSynchronisationCancelsItAndEmptiesTheStore)
{
    localservice::Fault hang;
    hang.kind = localservice::Fault::Hang;
    hang.method = QStringLiteral("GET");
    hang.pathPattern = QStringLiteral("/feeds/default/private/expandAcl");
    m_account.service.addFault(hang);

    TQSession session(makeAccount(m_account.service.ownerEmail()));
    StateRecorder recorder(&session);
    session.start();
    // One hanging request means the session is waiting inside its first synchronisation.
    ASSERT_TRUE(waitUntil([&] { return m_account.service.hangingRequests() == 1; }, 10000));
    EXPECT_EQ(session.state(), TQSession::kFirstSyncRunning);

    setOnline(false);
    // The change is checked without waiting: going offline cancels the first synchronisation
    // during the setOnline call, empties the store and leaves no full-update operation queued.
    EXPECT_EQ(session.state(), TQSession::kConnectionLost);
    EXPECT_EQ(storedDocuments(session), 0);
    EXPECT_TRUE(
        session.queueManager()->operationsMatchingName(TQMOCMaster::kFullUpdateOperationClass).isEmpty());

    // Coming back does not restart by itself; the next start synchronises in full.
    m_account.service.clearFaults();
    setOnline(true);
    // Coming back online does not leave the state that going offline set.
    EXPECT_EQ(session.state(), TQSession::kConnectionLost);
    ASSERT_TRUE(startAndSettle(session));
    EXPECT_EQ(recorder.states, (QList<int>{1, 2, 4, 1, 2, 5}));
    EXPECT_EQ(storedDocuments(session), m_account.service.documentIds().size());
}

TEST_F(SessionTest, ConnectionChangesOutsideTheFirstSynchronisationChangeNothing)
{
    TQSession session(makeAccount(m_account.service.ownerEmail()));
    StateRecorder recorder(&session);
    // Posts the status notification directly, without a ConnectionStatus, so the session alone
    // decides what to do with it.
    const auto post = [](qint64 status) {
        NotificationCenter::defaultCenter().post(ConnectionStatus::kCordelConnectionStatusChanged,
                                                 QVariant(status));
    };
    post(1); // stopped
    ASSERT_TRUE(startAndSettle(session));
    post(1); // running
    post(0);
    // Neither the offline notice while stopped nor the changes while running add a state or remove
    // stored documents.
    EXPECT_EQ(recorder.states, (QList<int>{1, 2, 5}));
    EXPECT_EQ(storedDocuments(session), m_account.service.documentIds().size());
}

TEST_F(SessionTest, SessionWithoutAccountIsNothing)
{
    EXPECT_EQ(TQSession::sessionWithAccount(nullptr), nullptr);
}

TEST_F(SessionTest, ProgressReachesOnlyAConsumerThatResponds)
{
    TQSession session(makeAccount(m_account.service.ownerEmail()));
    session.progressStatus(1, 2.f, 3, 4.f); // no consumer: nothing
    QObject mute;
    // mute is a plain QObject without the consumer interface, so progress must not reach it, and
    // the call must not fail.
    session.setInitProgressConsumer(&mute);
    session.progressStatus(1, 2.f, 3, 4.f);
    ProgressScreen screen;
    session.setInitProgressConsumer(&screen);
    session.progressStatus(7, 2.5f, 10, 25.f);
    // Only the call made after a real consumer was set arrives, with its values unchanged.
    ASSERT_EQ(screen.received.size(), 1);
    EXPECT_EQ(screen.received[0], (QVariantList{7, 2.5f, QVariant::fromValue(quint64(10)), 25.f}));
}

TEST_F(SessionTest, CleanStopsAndEmptiesTheStore)
{
    TQSession session(makeAccount(m_account.service.ownerEmail()));
    ASSERT_TRUE(startAndSettle(session));
    ASSERT_GT(storedDocuments(session), 0);
    // clean stops the session, empties the store and marks the master context as due to be created
    // again.
    session.clean();
    EXPECT_EQ(session.state(), TQSession::kStopped);
    EXPECT_EQ(storedDocuments(session), 0);
    EXPECT_TRUE(session.mocManager()->shouldCreateMasterContext());
}

} // namespace tavrel::test

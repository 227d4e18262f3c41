/*
 * Runs a first synchronisation against a generated local service while SQLite lets the store grow
 * only a few pages, and checks how the initialize screen reports the failure. FullDisk registers
 * an SQLite auto-extension that caps max_page_count on each new connection to the store file, and
 * cancels it when it goes out of scope. The fixture starts an account with 300 documents, 3
 * collections and 20 contacts. startAndSettle waits up to 30 seconds for the session to leave the
 * first-sync-running state. After the full-disk failure the store's integrity is checked, and a
 * later injected 403 fault must bring back the general error texts.
 */
#include "chrome/TQInitializeViewController.h"
#include "model/TQMOCManager.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "platform/store/SqliteConnection.h"
#include "platform/store/StoreErrors.h"
#include "platform/ui/StringTable.h"
#include "session/TQSession.h"
#include "support/AccountTest.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QScopeGuard>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace tavrel {
namespace {

// A disk that is full, as SQLite sees it: every connection to the store file opened while it stands
// may grow the file by a few pages at most (the schema is made before, on an empty file).
class FullDisk
{
public:
    explicit FullDisk(const QString& storePath)
    {
        // A canonical path, so a connection opened through another spelling of the same path still
        // matches.
        s_path = QFileInfo(storePath).canonicalFilePath().toUtf8();
        // The auto-extension runs for each connection opened after this point until the destructor
        // cancels it.
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&limit));
    }
    ~FullDisk() { sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&limit)); }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

private:
    static int limit(sqlite3* db, char**, const sqlite3_api_routines*)
    {
        // Only the connection's main database is compared; connections with no file name or to
        // another file are left uncapped.
        const char* name = sqlite3_db_filename(db, "main");
        if (!name || QFileInfo(QString::fromUtf8(name)).canonicalFilePath().toUtf8() != s_path)
            return SQLITE_OK;
        sqlite3_stmt* count = nullptr;
        qint64 pages = 0;
        // page_count is the store's current size; if it cannot be read, pages stays 0 and no cap
        // is set.
        if (sqlite3_prepare_v2(db, "PRAGMA page_count", -1, &count, nullptr) == SQLITE_OK &&
            sqlite3_step(count) == SQLITE_ROW)
            pages = sqlite3_column_int64(count, 0);
        sqlite3_finalize(count);
        // A 50-page store, for example, may grow to 54 pages, after which writes fail as on a full
        // disk.
        if (pages > 0)
            sqlite3_exec(db,
                         QByteArray("PRAGMA max_page_count = " + QByteArray::number(pages + 4)).constData(),
                         nullptr, nullptr, nullptr);
        // Returns OK in every case, so opening the connection itself never fails.
        return SQLITE_OK;
    }
    // Static because the SQLite callback gets no user data; a second FullDisk would overwrite the
    // path of the first.
    static inline QByteArray s_path;
};

class FirstSynchronisationProblemTest : public test::AccountTest
{
protected:
    void SetUp() override
    {
        AccountTest::SetUp();
        localservice::GenerateOptions options;
        options.documents = 300;
        options.collections = 3;
        options.contacts = 20;
        startAccount(options);
    }
    TQSession& session() const { return *m_account.session; }
    QString storePath() const { return session().mocManager()->persistentStoreCoordinator()->storePath(); }
    bool startAndSettle()
    {
        session().start();
        // Returns false if the session is still running its first sync after 30000 ms.
        return test::waitUntil([&] { return session().state() != TQSession::kFirstSyncRunning; }, 30000);
    }
    static QString label(const TQInitializeViewController& screen, const char* name)
    {
        // Labels are looked up by object name under the error view; a missing label gives an empty
        // string, so the comparison fails instead of crashing.
        const auto* shown = screen.errorView()->findChild<QLabel*>(QString::fromLatin1(name));
        return shown ? shown->text() : QString();
    }
};

// The store's disk fills up during the first synchronisation: the screen says so and names the folder
// whose disk it is, not "something went wrong"; the store stays whole. A later failure of another kind
// is said in the general words again.
TEST_F(FirstSynchronisationProblemTest, AFullDiskIsSaidWithTheDataFolderAndAnotherFailureInTheGeneralWords)
{
    // Uses native separators, since it is compared with the message formatted with this folder.
    const QString folder = QDir::toNativeSeparators(QFileInfo(storePath()).absolutePath());
    TQInitializeViewController screen;
    screen.setSession(&session());
    // Builds the screen's view before any error is presented.
    screen.view();
    {
        // The cap lasts only for this block; the destructor lifts it before the store is checked.
        FullDisk full(storePath());
        ASSERT_TRUE(startAndSettle());
        ASSERT_EQ(session().state(), TQSession::kFirstSyncFailed);
    }
    EXPECT_TRUE(StoreErrors::isOutOfSpace(session().lastSynchronisationError()))
        << session().lastSynchronisationError().description().toStdString();
    {
        // A new connection, opened after the cap is lifted.
        SqliteConnection store(storePath(), false);
        auto& check = store.prepare(QStringLiteral("PRAGMA integrity_check"));
        ASSERT_TRUE(check.step());
        EXPECT_EQ(check.text(0), QStringLiteral("ok"));
    }
    screen.presentError();
    EXPECT_EQ(screen.presentedView(), screen.errorView());
    EXPECT_EQ(label(screen, "title"), StringTable::text(QStringLiteral("InitialSyncDiskFullTitle")));
    EXPECT_EQ(label(screen, "message"),
              StringTable::format(QStringLiteral("InitialSyncDiskFullMessage"), folder));

    // A 403 on GET requests to the ACL path, repeated for up to 100 requests, so the retry fails
    // for a reason other than space.
    localservice::Fault fault;
    fault.kind = localservice::Fault::Status;
    fault.status = 403;
    fault.method = QStringLiteral("GET");
    fault.pathPattern = QStringLiteral("/feeds/default/private/expandAcl");
    fault.count = 100;
    m_account.service.addFault(fault);
    ASSERT_TRUE(startAndSettle());
    ASSERT_EQ(session().state(), TQSession::kFirstSyncFailed);
    screen.presentError();
    EXPECT_EQ(label(screen, "title"), StringTable::text(QStringLiteral("InitialSyncErrorTitle")));
    EXPECT_EQ(label(screen, "message"), StringTable::text(QStringLiteral("InitialSyncErrorMessage")));

    // Clears the faults so they do not carry over into later use of the service.
    m_account.service.clearFaults();
}

} // namespace
} // namespace tavrel

/*
 * Runs the open-for-editing action end to end against a local service in a temporary home. The
 * fixture installs two shell-script applications whose desktop entries append their launch
 * arguments to a record file, and makes the editor the default for the document kinds used here.
 * Each test opens a stored record through the action pipeline and reads back which program got
 * which path. Later tests drive the document manager's file monitor by rewriting the copy and
 * stopping and starting the monitor, then inspect the upload-session requests in the service
 * journal. TearDown stops the monitor before the base fixture tears down.
 */
#include "TransferFixture.h"
#include "actions/DocumentManager.h"
#include "actions/FileMonitor.h"
#include "actions/dmhOpenDocument.h"
#include "model/File.h"
#include "model/FileCachedFile.h"
#include "model/TQCacheManager.h"
#include "model/TQLocalizedStrings.h"
#include "model/TQMOCMaster.h"
#include "pipeline/ActionRequest.h"
#include "pipeline/VUvodozuManager.h"
#include "platform/runtime/Timing.h"
#include "platform/system/DesktopOpener.h"
#include "support/RecordedNotifications.h"
#include "support/WaitUntil.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QThread>

namespace tavrel::test {

namespace {

// Action name used by every open in this file, whether through open(), runAction or executeAction.
const QString kOpen = QStringLiteral("OpenDocument");
// Path prefix of revision upload sessions; a session for a record is this prefix followed by the
// record id.
const QString kRevisionSessions = QStringLiteral("/feeds/upload/create-session/default/private/expandAcl/");

// Answers an empty array when the file cannot be opened, so a record file not yet written counts
// as zero lines while openedWith polls.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Only the owner's write bit is tested; that is the bit the opened copy carries or lacks according
// to the user's access.
bool writable(const QString& path)
{
    return QFile::permissions(path) & QFileDevice::WriteOwner;
}

// A save as an editor makes it: the whole file written anew, a moment later than the last one.
void save(const QString& path, const QByteArray& content, qint64 secondsLater = 1)
{
    // Sets the owner write bit first, because a copy opened read-only would make the truncating
    // open below fail.
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    file.close();
    // Moves the modification time forward from the one the write just left, so a later save has a
    // later time even within the same second: saves passing 1 then 2 end two seconds past the
    // second write.
    const QDateTime when = QFileInfo(path).lastModified().addSecs(secondsLater);
    // Reopened because setFileTime needs an open file; ReadWrite without Truncate keeps the
    // content just written.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.setFileTime(when, QFileDevice::FileModificationTime);
}

} // namespace

// Opening documents with an application of the temporary home's desktop, whose program writes the
// arguments it was started with to a file.
class EditLocallyTest : public TransferTest
{
protected:
    void SetUp() override
    {
        TransferTest::SetUp();
        // An ASSERT in the base SetUp only returns from that function, so this check is what stops
        // this SetUp after a fatal failure there.
        ASSERT_FALSE(HasFatalFailure());
        // Both applications are installed, but the list below names only the editor. The viewer is
        // reached only through an explicit applicationURL.
        writeApplication(QStringLiteral("tavrel-test-editor"), QStringLiteral("editor-opened.txt"));
        writeApplication(QStringLiteral("tavrel-test-viewer"), QStringLiteral("viewer-opened.txt"));
        QFile list(home().configHome() + QStringLiteral("/mimeapps.list"));
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        // The editor is the default for Word documents, plain text and octet-stream, so any file
        // falls back to it until a test rewrites this list.
        list.write("[Default Applications]\n"
                   "application/msword=tavrel-test-editor.desktop\n"
                   "application/octet-stream=tavrel-test-editor.desktop\n"
                   "text/plain=tavrel-test-editor.desktop\n");
    }

    void TearDown() override
    {
        // monitor() is null when documents() is not a DocumentManager, so stopping is skipped
        // then.
        if (monitor())
            monitor()->stop();
        TransferTest::TearDown();
    }

    void writeApplication(const QString& name, const QString& record)
    {
        // Each launch appends each argument on its own line, so one start with "--open <path>"
        // adds two lines. That is why openedWith waits for two by default.
        const QString script = home().path() + QLatin1Char('/') + name + QStringLiteral(".sh");
        QFile program(script);
        ASSERT_TRUE(program.open(QIODevice::WriteOnly));
        program.write("#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" +
                      (home().path() + QLatin1Char('/') + record).toUtf8() + "'\n");
        program.close();
        // Adds the owner's execute bit so the desktop entry's Exec line can start the script
        // directly.
        program.setPermissions(program.permissions() | QFileDevice::ExeOwner);
        const QString folder = home().dataHome() + QStringLiteral("/applications");
        QDir().mkpath(folder);
        QFile desktop(folder + QLatin1Char('/') + name + QStringLiteral(".desktop"));
        ASSERT_TRUE(desktop.open(QIODevice::WriteOnly));
        // The script path is quoted in Exec so a home path containing spaces stays one word, and
        // %f passes the single local file. PDF is absent from MimeType, which the desktop-opener
        // test relies on.
        desktop.write("[Desktop Entry]\nType=Application\nName=" + name.toUtf8() + "\nExec=\"" +
                      script.toUtf8() + "\" --open %f\nMimeType=application/msword;text/plain;\n");
    }

    // The arguments the application was started with, once it wrote them.
    QStringList openedWith(const QString& record, int lines = 2)
    {
        const QString path = home().path() + QLatin1Char('/') + record;
        // Polls for up to 10000 ms; the wait's result is ignored, so on timeout the comparison
        // gets whatever lines the file holds.
        waitUntil([&] { return readAll(path).count('\n') >= lines; }, 10000);
        // SkipEmptyParts drops the empty piece after the final newline, so "--open", newline,
        // path, newline yields exactly two entries.
        return QString::fromUtf8(readAll(path)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    FileMonitor* monitor() const
    {
        // qobject_cast answers null for any other manager type. Apart from TearDown, every caller
        // dereferences the result without checking.
        auto* manager = qobject_cast<DocumentManager*>(documents());
        return manager ? manager->fileMonitor() : nullptr;
    }

    // Opens and answers the opened copy's path.
    QString open(const QString& rid, const QVariantMap& more = {})
    {
        // The record goes in as documentEntity; entries from more are inserted afterwards, so a
        // key of the same name in more replaces it.
        QVariantMap parameters{
            {QStringLiteral("documentEntity"), QVariant::fromValue(ManagedObjectPtr(record(rid)))}};
        parameters.insert(more);
        ActionRequester requester;
        // EXPECT rather than ASSERT, so a failure still returns a path; if the result holds no URL
        // the path is empty, and callers assert it is not.
        EXPECT_TRUE(runAction(kOpen, requester, parameters, 20000));
        EXPECT_TRUE(requester.error().isNull()) << requester.error().description().toStdString();
        return requester.result().toUrl().toLocalFile();
    }

    // The requests that open a revision's upload (its chunks go to the session's own address).
    QList<localservice::JournalEntry> revisionSessions() const
    {
        // PUTs under the prefix include both session creations and chunk uploads. Chunk uploads
        // carry upload_id in their query, so removing them leaves one entry per revision started.
        QList<localservice::JournalEntry> sessions = requests(QStringLiteral("PUT"), kRevisionSessions);
        sessions.removeIf([](const localservice::JournalEntry& e) {
            return e.query.contains(QStringLiteral("upload_id"));
        });
        return sessions;
    }

    // Waits until the monitor has nothing pending and the requests have settled.
    void settle()
    {
        // Polls for up to 20000 ms. A failed ASSERT here returns only from settle, and the calling
        // test carries on.
        ASSERT_TRUE(waitUntil([&] { return !monitor()->hasPendingWork(); }, 20000));
    }
};

TEST_F(EditLocallyTest, AnEditorGetsAWritableWatchedCopyOpenedWithTheDefaultApplication)
{
    const QString rid = addStoredDocument(QStringLiteral("Letter"), QStringLiteral("document"), "Dear all");
    const QString copy = open(rid);

    ASSERT_FALSE(copy.isEmpty());
    // A record of kind "document" opens under its title with a .doc suffix.
    EXPECT_EQ(QFileInfo(copy).fileName(), QStringLiteral("Letter.doc"));
    EXPECT_EQ(readAll(copy), "Dear all");
    EXPECT_TRUE(writable(copy));
    // A private folder of its own, not the cache.
    EXPECT_FALSE(
        copy.startsWith(TQCacheManager::URLCacheBaseForSession(m_account.session.get()).toLocalFile()));
    // The monitor maps the stored file to exactly this copy's URL.
    EXPECT_EQ(monitor()->URLMonitoredFileForFileEntity(*storedFile(rid)), QUrl::fromLocalFile(copy));
    // The record file holds exactly the two arguments built from the editor's Exec line.
    EXPECT_EQ(openedWith(QStringLiteral("editor-opened.txt")), (QStringList{QStringLiteral("--open"), copy}));
}

// One sharing case: the user's own role, an optional second sharer with the writer role, and
// whether the opened copy should be writable.
struct AccessRow
{
    const char* name;
    const char* myRole;      // the user's role on someone else's document
    // nullptr means no second share is made.
    const char* otherEditor; // another person who may edit
    bool writable;
};

class OpenAccessTest : public EditLocallyTest, public ::testing::WithParamInterface<AccessRow>
{
};

TEST_P(OpenAccessTest, TheCopyIsWritableOnlyForThoseWhoMayEdit)
{
    const AccessRow& row = GetParam();
    // The document is owned by another account and then shared with this account's address under
    // myRole.
    const QString rid = m_account.service.addDocument(QStringLiteral("Shared"), QStringLiteral("document"),
                                                      QStringLiteral("bob@example.org"));
    m_account.service.shareDocument(rid, m_account.address(), QLatin1String(row.myRole));
    // The second sharer, when given, is always made a writer.
    if (row.otherEditor)
        m_account.service.shareDocument(rid, QLatin1String(row.otherEditor), QStringLiteral("writer"));
    m_account.service.setDocumentContent(rid, "shared text");
    // Stored only after the shares and content are set, so the local record carries all of them.
    storeServiceDocument(rid);

    const QString copy = open(rid);
    ASSERT_FALSE(copy.isEmpty());
    EXPECT_EQ(writable(copy), row.writable);
}

// The last two rows compare the other writer's address with the user's. One that only contains it
// is another person, so a reader stays read-only. One differing only in letter case is taken as
// the user, so the copy becomes writable.
INSTANTIATE_TEST_SUITE_P(
    Open, OpenAccessTest,
    ::testing::Values(AccessRow{"Reader", "reader", nullptr, false},
                      AccessRow{"Writer", "writer", nullptr, true},
                      // Someone whose address merely contains the user's is not the user.
                      AccessRow{"ReaderBesideALongerAddress", "reader", "xdemo@tavrel.test", false},
                      AccessRow{"EditorInOtherLetterCase", "reader", "DEMO@Tavrel.Test", true}),
    [](const ::testing::TestParamInfo<AccessRow>& info) { return std::string(info.param.name); });

TEST_F(EditLocallyTest, AChosenApplicationOpensTheCopyAndTheWatchedCopyIsReusedUntilANewVersion)
{
    const QString rid = addStoredDocument(QStringLiteral("Notes"), QStringLiteral("document"), "v1");
    // The viewer's desktop file, passed as applicationURL, overrides the editor default.
    const QUrl viewer =
        QUrl::fromLocalFile(home().dataHome() + QStringLiteral("/applications/tavrel-test-viewer.desktop"));
    const QString first = open(rid, {{QStringLiteral("applicationURL"), viewer}});
    EXPECT_EQ(openedWith(QStringLiteral("viewer-opened.txt")),
              (QStringList{QStringLiteral("--open"), first}));

    // Opening again with no new version answers the same watched path, and the default application
    // is used this time.
    EXPECT_EQ(open(rid), first);

    // Changed on the service: a new copy in a new folder, the old one still watched.
    m_account.service.setDocumentContent(rid, "v2");
    // The stored record must learn of v2 before the open can tell that its copy is stale.
    refreshStoredDocument(rid);
    const QString second = open(rid);
    EXPECT_NE(QFileInfo(second).path(), QFileInfo(first).path());
    EXPECT_EQ(readAll(second), "v2");
    // Both the old and the new copy stay watched, giving exactly two entries.
    EXPECT_EQ(monitor()->monitoredFiles().size(), 2);
}

// A program that runs in a terminal is not started bare, where it would show nothing: with no terminal
// installed the requester hears why the copy was not opened.
TEST_F(EditLocallyTest, AnApplicationThatNeedsATerminalWhereThereIsNoneIsSaidNotToOpen)
{
    const QString folder = home().dataHome() + QStringLiteral("/applications");
    // Reuses the editor's script, so if the console entry were ever launched, editor-opened.txt
    // would appear.
    const QString script = home().path() + QStringLiteral("/tavrel-test-editor.sh");
    QFile desktop(folder + QStringLiteral("/tavrel-test-console.desktop"));
    ASSERT_TRUE(desktop.open(QIODevice::WriteOnly));
    desktop.write("[Desktop Entry]\nType=Application\nName=Console Editor\nExec=\"" + script.toUtf8() +
                  "\" --open %f\nTerminal=true\n");
    desktop.close();
    const QByteArray path = qgetenv("PATH");
    // PATH points at a folder that does not exist, so no terminal program can be found.
    qputenv("PATH", QFile::encodeName(home().path() + QStringLiteral("/no-terminals-here")));
    const QString rid = addStoredDocument(QStringLiteral("Letter"), QStringLiteral("document"), "Dear all");
    ActionRequester requester;
    EXPECT_TRUE(
        runAction(kOpen, requester,
                  {{QStringLiteral("documentEntity"), QVariant::fromValue(ManagedObjectPtr(record(rid)))},
                   {QStringLiteral("applicationURL"), QUrl::fromLocalFile(desktop.fileName())}},
                  20000));
    // Restored right after the action returns; no ASSERT runs between the change and this line.
    qputenv("PATH", path);
    // The expected text is the localized format filled with the desktop entry's Name.
    EXPECT_EQ(requester.error().localizedDescription(),
              TQLocalizedStrings::localizedStringForKey(QStringLiteral("OpenDocumentNoTerminalError"))
                  .arg(QStringLiteral("Console Editor")));
    // The script never ran, so the editor's record file does not exist.
    EXPECT_FALSE(QFile::exists(home().path() + QStringLiteral("/editor-opened.txt")));
}

// A kind no application here declares goes to the desktop's opener, which answers only when it ends.
// The request answers once the copy is handed on, without holding its worker for the opener; the
// opener's "nothing opens this", however late, is the error its late-failure invocation hears on the
// main thread.
TEST_F(EditLocallyTest, TheDesktopOpenersLateAnswerIsTheRequestsLateFailure)
{
    const QByteArray path = qgetenv("PATH");
    const QByteArray dataDirs = qgetenv("XDG_DATA_DIRS");
    // The guard restores both variables even when an ASSERT below returns early.
    const auto restore = qScopeGuard([&] {
        qputenv("PATH", path);
        qputenv("XDG_DATA_DIRS", dataDirs);
    });
    const QString bin = home().path() + QStringLiteral("/bin");
    const QString stop = home().path() + QStringLiteral("/stop");
    QDir().mkpath(bin);
    QFile opener(bin + QStringLiteral("/xdg-open"));
    ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
    // The fake opener polls every 0.1 s for the stop file and then exits with status 3. The
    // expectations below show that status reported as the no-application error.
    opener.write("#!/bin/sh\nwhile [ ! -e '" + QFile::encodeName(stop) +
                 "' ]; do /bin/sleep 0.1; done\nexit 3\n");
    opener.close();
    // setPermissions replaces all bits, leaving only the owner's read, write and execute.
    opener.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // PATH holds only bin, so the fake opener is the one found.
    qputenv("PATH", QFile::encodeName(bin));
    // Pointing the data dirs at a folder that does not exist leaves only the data home's two test
    // entries, neither of which declares PDF.
    qputenv("XDG_DATA_DIRS", QFile::encodeName(home().path() + QStringLiteral("/no-share")));
    // Nothing here opens a PDF, not even as any file.
    QFile list(home().configHome() + QStringLiteral("/mimeapps.list"));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Truncating the list drops SetUp's octet-stream fallback, so a PDF has no default
    // application.
    list.write("[Default Applications]\ntext/plain=tavrel-test-editor.desktop\n");
    list.close();
    const QString rid = addStoredDocument(QStringLiteral("Scan"), QStringLiteral("pdf"), "%PDF-1.4\n");
    QList<Error> late;
    QList<QThread*> lateThreads;
    // The invocation records each error it hears and the thread that ran it, so the test can check
    // both once the opener ends.
    const InvocationPtr lateFailure =
        Invocation::invocationWithFunction(QString(), [&](Invocation& invocation) -> QVariant {
            late.append(invocation.argument(Invocation::kFirstArgument).value<Error>());
            lateThreads.append(QThread::currentThread());
            return {};
        });
    // Counts are compared with this baseline, not with zero.
    const int running = DesktopOpener::runningCount();
    ActionRequester requester;
    ASSERT_TRUE(
        runAction(kOpen, requester,
                  {{QStringLiteral("documentEntity"), QVariant::fromValue(ManagedObjectPtr(record(rid)))},
                   {ActionRequest::kLateFailureKey, QVariant::fromValue(lateFailure)}},
                  20000));
    EXPECT_TRUE(requester.error().isNull()) << requester.error().description().toStdString();
    // The request has already answered without error while the opener is still running.
    EXPECT_TRUE(waitUntil([&] { return DesktopOpener::runningCount() > running; }));
    // No late failure is heard before the stop file lets the opener end.
    EXPECT_TRUE(late.isEmpty());

    QFile mark(stop);
    ASSERT_TRUE(mark.open(QIODevice::WriteOnly));
    mark.close();
    // Creating the stop file ends the opener's loop; the wait allows 20000 ms for the failure to
    // arrive.
    ASSERT_TRUE(waitUntil([&] { return !late.isEmpty(); }, 20000));
    EXPECT_EQ(late.size(), 1);
    EXPECT_EQ(late.first().domain(), dmhOpenDocument::kErrorDomain);
    EXPECT_EQ(late.first().code(), dmhOpenDocument::kNoApplicationErrorCode);
    // The late failure arrives on the application's main thread, not on a worker.
    EXPECT_EQ(lateThreads.first(), qApp->thread());
    // The running count is back at its baseline once the opener has ended.
    EXPECT_EQ(DesktopOpener::runningCount(), running);
}

TEST_F(EditLocallyTest, ThreeOpensAtOnceAllComplete)
{
    std::vector<std::unique_ptr<ActionRequester>> requesters;
    // All three opens start before any completes; each document gets 200000 bytes of a pattern
    // differing by i.
    for (int i = 0; i < 3; ++i) {
        const QString rid = addStoredDocument(QStringLiteral("Parallel %1").arg(i),
                                              QStringLiteral("document"), patternBytes(200000, i));
        requesters.push_back(std::make_unique<ActionRequester>());
        documents()->executeAction(
            kOpen, requesters.back()->callback(),
            {{QStringLiteral("documentEntity"), QVariant::fromValue(ManagedObjectPtr(record(rid)))}});
    }
    // Each callback must be called exactly once within 30000 ms; a second call would also fail the
    // check.
    ASSERT_TRUE(waitUntil(
        [&] {
            return std::all_of(requesters.begin(), requesters.end(),
                               [](const auto& r) { return r->calls() == 1; });
        },
        30000));
    for (const auto& requester : requesters)
        EXPECT_TRUE(requester->error().isNull()) << requester->error().description().toStdString();
}

TEST_F(EditLocallyTest, SavingTwiceWithinTheQuietPeriodSendsOneRevision)
{
    // Shortens the monitor's quiet period to 400 ms for this test only, so both saves below fall
    // within one period.
    Timing::Override quiet(QString::fromLatin1(FileMonitor::kQuietPeriod.name()), 400);
    RecordedNotifications notifications;
    monitor()->start();
    const QString rid = addStoredDocument(QStringLiteral("Minutes"), QStringLiteral("document"), "draft");
    const QString copy = open(rid);
    const int revisionsBefore = m_account.service.document(rid).revisions;

    save(copy, "second draft", 1);
    save(copy, "final text", 2);
    // Waits for at least one session and then settles, so a second session would show in the size
    // check below.
    ASSERT_TRUE(waitUntil([&] { return revisionSessions().size() >= 1; }, 20000));
    settle();

    const auto sessions = revisionSessions();
    ASSERT_EQ(sessions.size(), 1);
    EXPECT_EQ(sessions.first().path, kRevisionSessions + rid);
    // These query values are those sent for a "document" record; the PDF upload at the end of this
    // file sends convert=false.
    EXPECT_EQ(sessions.first().query.value(QStringLiteral("new-revision")), QStringLiteral("true"));
    EXPECT_EQ(sessions.first().query.value(QStringLiteral("convert")), QStringLiteral("true"));
    // The if-match value "*" sends the revision whatever version the service holds.
    EXPECT_EQ(sessions.first().headers.value(QStringLiteral("if-match")), QStringLiteral("*"));
    EXPECT_EQ(m_account.service.document(rid).content, "final text");
    EXPECT_EQ(m_account.service.document(rid).revisions, revisionsBefore + 1);
    // The record has the new version, whose cached copy is the saved file.
    const QUrl cached =
        m_account.session->cacheManager()->searchObject(storedFile(rid).get(), kTQCacheTypeFileDocument);
    EXPECT_EQ(readAll(cached.toLocalFile()), "final text");
    // Notifications are checked only when the recorder is active; the single one shown carries the
    // document's title.
    if (notifications.active()) {
        const auto shown = notifications.takeAll();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown.first().title, QStringLiteral("Minutes"));
    }
    // Reopened, the saved copy is the current version: it is the one that opens.
    EXPECT_EQ(open(rid), copy);
}

TEST_F(EditLocallyTest, ACopySavedWhileStoppedIsSentOnceAtTheNextStart)
{
    Timing::Override quiet(QString::fromLatin1(FileMonitor::kQuietPeriod.name()), 100);
    monitor()->start();
    const QString rid = addStoredDocument(QStringLiteral("Offline"), QStringLiteral("document"), "before");
    const QString copy = open(rid);
    // Stopped before the save, so the change can only be found at the next start.
    ASSERT_TRUE(monitor()->stop());

    // Five seconds later than the last write, so the changed date cannot be mistaken for the
    // recorded one.
    save(copy, "written while stopped", 5);
    ASSERT_TRUE(monitor()->start());
    ASSERT_TRUE(waitUntil([&] { return revisionSessions().size() == 1; }, 20000));
    settle();
    EXPECT_EQ(m_account.service.document(rid).content, "written while stopped");

    // The date is recorded: another start sends nothing.
    ASSERT_TRUE(monitor()->stop());
    ASSERT_TRUE(monitor()->start());
    settle();
    // Still one session: the restart found the recorded date matching the file.
    EXPECT_EQ(revisionSessions().size(), 1);
    // The list survives in the account's folder.
    EXPECT_TRUE(QFileInfo::exists(monitor()->storedMonitoredFilesPath()));
}

TEST_F(EditLocallyTest, AFailedRevisionIsSentAgain)
{
    Timing::Override quiet(QString::fromLatin1(FileMonitor::kQuietPeriod.name()), 100);
    monitor()->start();
    const QString rid = addStoredDocument(QStringLiteral("Fragile"), QStringLiteral("document"), "one");
    const QString copy = open(rid);
    // The fault answers 403 to PUTs on the revision session prefix, so the first session attempt
    // is refused.
    m_account.service.addFault({localservice::Fault::Status, QStringLiteral("PUT"),
                                QStringLiteral("^/feeds/upload/create-session/default/private/expandAcl/"), 1,
                                403});

    save(copy, "two", 1);
    ASSERT_TRUE(waitUntil([&] { return revisionSessions().size() == 1; }, 20000));
    settle();
    // The session was attempted, but the service still holds the old content.
    EXPECT_EQ(m_account.service.document(rid).content, "one");

    // Nothing saved since, but the edit has not reached the service: the next start sends it.
    ASSERT_TRUE(monitor()->stop());
    ASSERT_TRUE(monitor()->start());
    // The restart retries without a new save, opening a second session.
    ASSERT_TRUE(waitUntil([&] { return revisionSessions().size() == 2; }, 20000));
    settle();
    EXPECT_EQ(m_account.service.document(rid).content, "two");
}

TEST_F(EditLocallyTest, AStoredCopyThatIsGoneIsDroppedAtStart)
{
    monitor()->start();
    const QString rid = addStoredDocument(QStringLiteral("Vanishing"), QStringLiteral("document"), "x");
    const QString copy = open(rid);
    ASSERT_EQ(monitor()->monitoredFiles().size(), 1);
    ASSERT_TRUE(monitor()->stop());
    // Removes the copy's whole folder while the monitor is stopped.
    QDir(QFileInfo(copy).path()).removeRecursively();
    ASSERT_TRUE(monitor()->start());
    // Start drops the entry whose copy is gone instead of keeping it watched.
    EXPECT_TRUE(monitor()->monitoredFiles().isEmpty());
}

TEST_F(EditLocallyTest, RevisionsWaitAsLongAsTheTransferTakesAndAMissingTicketAnswersAtOnce)
{
    const QString rid = addStoredDocument(QStringLiteral("Big"), QStringLiteral("pdf"), "%PDF-");
    const QString path = writeFile(QStringLiteral("big.pdf"), "%PDF-1.4 new");
    const QVariantMap parameters{
        {QStringLiteral("documentEntity"), QVariant::fromValue(ManagedObjectPtr(record(rid)))},
        {QStringLiteral("filePath"), path}};
    // UploadRevision is a heavy operation, the kind of request that waits as long as its transfer
    // takes.
    EXPECT_TRUE(
        documents()->operationByActionName(QStringLiteral("UploadRevision"), nullptr, parameters)->isHeavy());

    ActionRequester sent;
    ASSERT_TRUE(runAction(QStringLiteral("UploadRevision"), sent, parameters));
    EXPECT_TRUE(sent.error().isNull()) << sent.error().description().toStdString();
    ASSERT_EQ(revisionSessions().size(), 1);
    // A PDF record sends convert=false, unlike the "document" uploads above.
    EXPECT_EQ(revisionSessions().first().query.value(QStringLiteral("convert")), QStringLiteral("false"));

    // A record whose entry has no address to send to: answered now, never left waiting.
    record(rid)->setXml(QString());
    master()->save();
    ActionRequester refused;
    // The refused request still answers within runAction's wait, with the error in
    // VUvodozuManager's domain.
    ASSERT_TRUE(runAction(QStringLiteral("UploadRevision"), refused, parameters));
    EXPECT_EQ(refused.error().domain(), VUvodozuManager::kErrorDomain);
}

} // namespace tavrel::test

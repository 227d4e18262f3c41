/*
 * Checks how TQCopyHelper moves cached downloads to their final place: the downloads folder, or
 * promised drop destinations. Each run entry is a QVariantMap with the cached copy's fileURL and
 * its documentEntity record; the record's title and resourceId decide the written name, as the
 * expected names show. SetUp builds a session object with a username, a TQMOCManager on it to
 * insert File records, and a cache folder under the test home. copyDownloads returns the paths it
 * wrote, while copyDownloadsInBackground returns a thread that the tests wait on through a
 * QPointer until it is deleted. logCount checks what the helper logged.
 */
#include "common/TQCopyHelper.h"
#include "model/File.h"
#include "model/TQMOCManager.h"
#include "model/TQMOCMaster.h"
#include "model/TQPreferencesManager.h"
#include "platform/system/Paths.h"
#include "support/RecordedNotifications.h"
#include "support/WaitUntil.h"
#include "support/ui/LoggingTest.h"

#include <QDir>
#include <QFile>
#include <QThread>
#include <QUrl>
#include <gtest/gtest.h>

namespace tavrel {
namespace {

class CopyHelperTest : public test::LoggingTest
{
protected:
    void SetUp() override
    {
        LoggingTest::SetUp();
        session = std::make_unique<QObject>();
        // The username property is the only session state given to the manager.
        session->setProperty("username", QStringLiteral("me@example.com"));
        manager = std::make_unique<TQMOCManager>(session.get());
        // Cached copies sit outside the downloads folder, so listings of that folder show only
        // what the helper wrote.
        cache = home().path() + QStringLiteral("/cache-copies");
        QDir().mkpath(cache);
    }
    void TearDown() override
    {
        // The manager goes before the session object it was built on.
        manager.reset();
        session.reset();
        LoggingTest::TearDown();
    }
    std::shared_ptr<File> record(const QString& title, const QString& resourceId)
    {
        // Inserted into the master context and not saved; title and resourceId are what the helper
        // names the copy from.
        auto file = manager->masterMOC()->insertNewObject<File>(QStringLiteral("File"));
        file->setTitle(title);
        file->setResourceId(resourceId);
        return file;
    }
    // A cached copy with the content; its URL.
    QUrl cached(const QString& name, const QByteArray& content)
    {
        const QString path = QDir(cache).filePath(name);
        write(path, content);
        return QUrl::fromLocalFile(path);
    }
    static void write(const QString& path, const QByteArray& content)
    {
        // Missing parent folders are created first; a failed ASSERT below returns only from this
        // helper, not from the calling test.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }
    static QByteArray read(const QString& path)
    {
        QFile file(path);
        // A missing file reads as "<missing>", so an absent copy fails equality checks with a
        // readable value.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    QVariantMap item(const QUrl& source, const std::shared_ptr<File>& file)
    {
        // The two keys each entry needs; tests that promise destinations add destinationURLs and
        // existedURLs.
        return {{QStringLiteral("fileURL"), source},
                {QStringLiteral("documentEntity"), QVariant::fromValue(ManagedObjectPtr(file))}};
    }
    // The names in a folder, hidden ones included, sorted.
    static QStringList namesIn(const QString& folder)
    {
        // Hidden is included so that a leftover hidden file would show; only files are listed, not
        // folders.
        return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    std::unique_ptr<QObject> session;
    std::unique_ptr<TQMOCManager> manager;
    QString cache;
};

TEST_F(CopyHelperTest, PlainDownloadsNeverOverwriteAndTakeTheFirstFreeNumber)
{
    const QString downloads = Paths::downloadsFolder();
    // Paths::downloadsFolder resolves under the test home.
    EXPECT_EQ(downloads, home().path() + QStringLiteral("/Downloads"));
    // An existing Report.pdf forces numbered names; it must keep its content.
    write(downloads + QStringLiteral("/Report.pdf"), "old");
    const auto report = record(QStringLiteral("Report.pdf"), QStringLiteral("pdf:1"));
    const auto slash = record(QStringLiteral("Q1/Q2 plan"), QStringLiteral("document:2"));
    TQCopyHelper* helper = TQCopyHelper::copingHelper();
    // copingHelper hands back the same instance each time.
    EXPECT_EQ(helper, TQCopyHelper::copingHelper());

    const QStringList first = helper->copyDownloads(
        {item(cached(QStringLiteral("a.pdf"), "one"), report),
         item(cached(QStringLiteral("b.doc"), "plan"), slash),
         // Missing source, missing record: skipped, the run goes on.
         QVariantMap{{QStringLiteral("documentEntity"), QVariant::fromValue(ManagedObjectPtr(report))}},
         QVariantMap{{QStringLiteral("fileURL"), cached(QStringLiteral("c"), "x")}},
         // A cached copy that is gone: an error, nothing written.
         item(QUrl::fromLocalFile(cache + QStringLiteral("/gone.pdf")), report)});
    // A later run skips names taken by earlier ones, so numbering goes on at 2 instead of
    // restarting.
    const QStringList second = helper->copyDownloads({item(cached(QStringLiteral("d.pdf"), "two"), report)});

    // Report.pdf already has an extension; Q1/Q2 plan gets .doc, matching its document: id, and
    // its slash becomes a colon.
    EXPECT_EQ(first, (QStringList{downloads + QStringLiteral("/Report (1).pdf"),
                                  downloads + QStringLiteral("/Q1:Q2 plan.doc")}));
    EXPECT_EQ(second, QStringList{downloads + QStringLiteral("/Report (2).pdf")});
    EXPECT_EQ(read(downloads + QStringLiteral("/Report.pdf")), "old");
    EXPECT_EQ(read(downloads + QStringLiteral("/Report (1).pdf")), "one");
    EXPECT_EQ(read(downloads + QStringLiteral("/Report (2).pdf")), "two");
    EXPECT_EQ(read(downloads + QStringLiteral("/Q1:Q2 plan.doc")), "plan");
    // No temporary copy stays behind.
    EXPECT_EQ(namesIn(downloads),
              (QStringList{QStringLiteral("Q1:Q2 plan.doc"), QStringLiteral("Report (1).pdf"),
                           QStringLiteral("Report (2).pdf"), QStringLiteral("Report.pdf")}));
    // Each of the two skipped entries logs this once, the vanished source logs one copy error, and
    // a.pdf, b.doc and d.pdf make three successes.
    EXPECT_EQ(logCount("E: GetFile action returned empty 'feed'"), 2);
    EXPECT_EQ(logCount("E: Cannot copy <"), 1);
    EXPECT_EQ(logCount("Downloaded file to: "), 3);
}

TEST_F(CopyHelperTest, TitlesThatCannotBeFileNamesArriveUnderASafeNameInTheDownloadsFolder)
{
    const QString downloads = Paths::downloadsFolder();
    struct Row
    {
        const char* name;
        QString title;
        QString resourceId;
        QString expected;
    };
    // The 250 t's with a document: id become 219 t's plus .doc, 223 characters in all. A leading
    // slash or dot becomes an underscore and later slashes become colons, and NUL is dropped.
    // Escape sequences go whole, not just their control characters, leaving only plain.
    const QList<Row> rows = {
        {"250 bytes", QString(250, QLatin1Char('t')), QStringLiteral("document:1"),
         QString(219, QLatin1Char('t')) + QStringLiteral(".doc")},
        {"resource path", QStringLiteral("/etc/passwd"), QStringLiteral("file:2"),
         QStringLiteral("_etc:passwd")},
        {"NUL", QStringLiteral("visible") + QChar(0) + QStringLiteral("rest"), QStringLiteral("file:3"),
         QStringLiteral("visiblerest")},
        {"escapes", QStringLiteral("\x1b[2J\x1b]0;owned\x07plain\x01"), QStringLiteral("file:4"),
         QStringLiteral("plain")},
        {"hidden", QStringLiteral(".profile"), QStringLiteral("file:5"), QStringLiteral("_profile")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each run rewrites the one cached source named copy, with the row name as content, so
        // each output shows which run wrote it.
        const QStringList written = TQCopyHelper::copingHelper()->copyDownloads(
            {item(cached(QStringLiteral("copy"), row.name), record(row.title, row.resourceId))});
        EXPECT_EQ(written, QStringList{downloads + QLatin1Char('/') + row.expected});
        EXPECT_EQ(read(downloads + QLatin1Char('/') + row.expected), row.name);
    }
    // Nothing else, and nothing hidden, anywhere in the folder.
    QStringList expected;
    // Both lists are sorted alike, so order does not matter; any other file the helper left,
    // hidden or not, fails the comparison.
    for (const Row& row : rows)
        expected.append(row.expected);
    expected.sort();
    QStringList names = namesIn(downloads);
    names.sort();
    EXPECT_EQ(names, expected);
    // Every odd title still produced a copy, so no copy error was logged.
    EXPECT_EQ(logCount("E: Cannot copy <"), 0);
}

TEST_F(CopyHelperTest, PromisedPlaceholdersAreReplacedAndFilesThatWereThereAreKept)
{
    const QString drop = home().path() + QStringLiteral("/Desktop");
    const QString placeholder = drop + QStringLiteral("/Budget.xls");
    const QString existing = drop + QStringLiteral("/Notes.doc");
    const QString plain = Paths::downloadsFolder() + QStringLiteral("/Other.pdf");
    // The empty placeholder stands for a promised file to be replaced; Notes.doc is listed in
    // existedURLs, so it was there before and must be kept.
    write(placeholder, "");
    write(existing, "mine");
    write(plain, "kept");
    const auto budget = record(QStringLiteral("Budget"), QStringLiteral("spreadsheet:1"));
    const auto notes = record(QStringLiteral("Notes"), QStringLiteral("document:2"));
    const auto other = record(QStringLiteral("Other.pdf"), QStringLiteral("pdf:3"));
    // Every entry carries the same destinations; the expectations show entries matched to them by
    // position, the third falling beyond them.
    const QVariantList destinations{QUrl::fromLocalFile(placeholder), QUrl::fromLocalFile(existing)};
    const QVariantList existed{QUrl::fromLocalFile(existing)};
    QVariantList run;
    for (auto [source, file] : {std::pair{cached(QStringLiteral("b.xls"), "budget"), budget},
                                std::pair{cached(QStringLiteral("n.doc"), "notes"), notes},
                                // Beyond the destinations: the downloads folder, where nothing is promised.
                                std::pair{cached(QStringLiteral("o.pdf"), "other"), other}}) {
        QVariantMap entry = item(source, file);
        entry.insert(QStringLiteral("destinationURLs"), destinations);
        entry.insert(QStringLiteral("existedURLs"), existed);
        run.append(entry);
    }

    QThread* thread = TQCopyHelper::copingHelper()->copyDownloadsInBackground(run);
    QPointer<QThread> watched(thread);
    // The test relies on the thread object being deleted once it finishes, which nulls the
    // QPointer; polled for up to 10 s.
    ASSERT_TRUE(test::waitUntil([&] { return watched.isNull(); }, 10000));

    EXPECT_EQ(read(placeholder), "budget");
    EXPECT_EQ(read(existing), "mine");
    // Notes.doc existed, so the copy takes the next free name beside it.
    EXPECT_EQ(read(drop + QStringLiteral("/Notes (1).doc")), "notes");
    EXPECT_EQ(read(plain), "kept");
    // Other.pdf was already in the downloads folder, so this copy takes (1).
    EXPECT_EQ(read(Paths::downloadsFolder() + QStringLiteral("/Other (1).pdf")), "other");
    EXPECT_EQ(namesIn(drop), (QStringList{QStringLiteral("Budget.xls"), QStringLiteral("Notes (1).doc"),
                                          QStringLiteral("Notes.doc")}));
}

TEST_F(CopyHelperTest, AFailedCopyLeavesThePlaceholderAndTheFolderAsTheyWere)
{
    const QString drop = home().path() + QStringLiteral("/Drop");
    const QString placeholder = drop + QStringLiteral("/Budget.xls");
    write(placeholder, "placeholder");
    const auto budget = record(QStringLiteral("Budget"), QStringLiteral("spreadsheet:1"));
    // The cached source never existed, so the copy must fail.
    QVariantMap entry = item(QUrl::fromLocalFile(cache + QStringLiteral("/vanished.xls")), budget);
    entry.insert(QStringLiteral("destinationURLs"), QVariantList{QUrl::fromLocalFile(placeholder)});
    entry.insert(QStringLiteral("existedURLs"), QVariantList{});

    // An empty result, the placeholder's old content and a folder holding only Budget.xls show
    // nothing was written, not even a temporary file.
    EXPECT_TRUE(TQCopyHelper::copingHelper()->copyDownloads({entry}).isEmpty());
    EXPECT_EQ(read(placeholder), "placeholder");
    EXPECT_EQ(namesIn(drop), QStringList{QStringLiteral("Budget.xls")});
    EXPECT_EQ(logCount("E: Cannot copy <"), 1);
}

TEST_F(CopyHelperTest, AFinishedDownloadSaysWhereItWentAndOpensThatFolder)
{
    test::RecordedNotifications notifications;
    ASSERT_TRUE(notifications.active());
    const QString downloads = Paths::downloadsFolder();
    const auto report = record(QStringLiteral("Report.pdf"), QStringLiteral("pdf:1"));
    const auto plan = record(QStringLiteral("Plan.doc"), QStringLiteral("document:2"));
    struct Case
    {
        QVariantList run;
        QString title; // empty: no notification at all
    };
    const QList<Case> cases{
        {{item(cached(QStringLiteral("a.pdf"), "one"), report)}, QStringLiteral("Report.pdf")},
        {{item(cached(QStringLiteral("b.pdf"), "two"), report),
          item(cached(QStringLiteral("c.doc"), "p"), plan)},
         QStringLiteral("2 items")},
        // Nothing written: nothing to point at.
        {{item(QUrl::fromLocalFile(cache + QStringLiteral("/gone.pdf")), report)}, QString()},
    };
    for (const Case& one : cases) {
        // Each case waits for its thread to end before taking notifications, so one case's
        // notification cannot spill into the next.
        QPointer<QThread> watched(TQCopyHelper::copingHelper()->copyDownloadsInBackground(one.run));
        ASSERT_TRUE(test::waitUntil([&] { return watched.isNull(); }, 10000));
        // Posted to the helper's thread before the copying thread ends, so it has arrived by now.
        const QList<test::Shown> shown = notifications.takeAll();
        if (one.title.isEmpty()) {
            EXPECT_TRUE(shown.isEmpty());
            continue;
        }
        ASSERT_EQ(shown.size(), 1) << one.title.toStdString();
        EXPECT_EQ(shown.constFirst().title, one.title);
        // The message names the folder with native separators, while opens holds it as a file URL.
        EXPECT_EQ(shown.constFirst().message,
                  QStringLiteral("Downloaded to ") + QDir::toNativeSeparators(downloads));
        EXPECT_EQ(shown.constFirst().opens, QUrl::fromLocalFile(downloads));
    }
}

TEST_F(CopyHelperTest, TheDownloadsFolderFollowsThePreferencesThenTheDesktop)
{
    const QString chosen = home().path() + QStringLiteral("/Chosen");
    QDir().mkpath(chosen);
    // The preference stores bytes; here the chosen path's UTF-8 serves as them.
    TQPreferencesManager::sharedManager()->setDownloadsBookmark(chosen.toUtf8());
    EXPECT_EQ(TQCopyHelper::downloadsFolder(), chosen);
    // A chosen folder that is gone: logged, and the desktop's folder serves.
    TQPreferencesManager::sharedManager()->setDownloadsBookmark((chosen + QStringLiteral("/gone")).toUtf8());
    // With the chosen folder gone, the desktop's user-dirs.dirs under configHome decides, and
    // $HOME expands to the test home.
    write(home().configHome() + QStringLiteral("/user-dirs.dirs"),
          "# written by the desktop\nXDG_DOWNLOAD_DIR=\"$HOME/Fetched\"\n");
    EXPECT_EQ(TQCopyHelper::downloadsFolder(), home().path() + QStringLiteral("/Fetched"));
    // The unresolvable preference is logged once, even though the folder was asked for twice.
    EXPECT_EQ(logCount("Cannot resolve secure-scope bookmark: "), 1);
    // Clears the preference again after the checks.
    TQPreferencesManager::sharedManager()->setDownloadsBookmark({});
}

// A collection's download is a folder tree: it arrives whole at the first free name beside what is
// there, links inside it are left out, and no half-made folder stays behind.
TEST_F(CopyHelperTest, ACollectionArrivesAsAFolderTreeAtAFreeName)
{
    const QString downloads = Paths::downloadsFolder();
    // A plain file already named Box takes the bare name, so even the first tree goes to Box (1).
    write(downloads + QStringLiteral("/Box"), "a file of the user's");
    const QString tree = cache + QStringLiteral("/tree/Box");
    write(tree + QStringLiteral("/a.txt"), "a");
    write(tree + QStringLiteral("/Inner/b.txt"), "b");
    // A symbolic link inside the tree; neither copy may contain it.
    ASSERT_TRUE(QFile::link(tree + QStringLiteral("/a.txt"), tree + QStringLiteral("/link")));
    const auto box = record(QStringLiteral("Box"), QStringLiteral("folder:1"));

    TQCopyHelper* helper = TQCopyHelper::copingHelper();
    const QStringList first = helper->copyDownloads({item(QUrl::fromLocalFile(tree), box)});
    const QStringList second = helper->copyDownloads({item(QUrl::fromLocalFile(tree), box)});
    EXPECT_EQ(first, QStringList{downloads + QStringLiteral("/Box (1)")});
    EXPECT_EQ(second, QStringList{downloads + QStringLiteral("/Box (2)")});
    for (const QString& copy : first + second) {
        EXPECT_EQ(read(copy + QStringLiteral("/a.txt")), "a");
        EXPECT_EQ(read(copy + QStringLiteral("/Inner/b.txt")), "b");
        EXPECT_FALSE(QFileInfo::exists(copy + QStringLiteral("/link")));
    }
    EXPECT_EQ(read(downloads + QStringLiteral("/Box")), "a file of the user's");
    // AllEntries with NoDotAndDotDot lists folders too, so a half-made or temporary folder would
    // show here.
    EXPECT_EQ(QDir(downloads).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{QStringLiteral("Box"), QStringLiteral("Box (1)"), QStringLiteral("Box (2)")}));
}

} // namespace
} // namespace tavrel

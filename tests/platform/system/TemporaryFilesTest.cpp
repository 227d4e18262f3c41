/*
 * Tests for the temporary file and folder makers, the copier, and the removers of leftover and
 * staging folders. Each test runs in a fresh home from TempHomeTest, so Paths::tempFolder() starts
 * empty. URLTempUniqueDirectory and URLTempUniqueStagingDirectory put this process's number in the
 * folder name and hold a WriterLock on it. removeLeftoverDirectories later uses that number and
 * lock to tell a dead maker from a live one, and removeOwnStagingDirectories and
 * removeStagingDirectoryHolding remove staging trees whole. The last test forces lock failures
 * through WriterLock::setLockFailureForTesting and resets them with a scope guard.
 */
#include "platform/system/TemporaryFiles.h"

#include "platform/system/Paths.h"
#include "platform/system/WriterLock.h"
#include "support/LockHoldingProcess.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <cerrno>
#include <gtest/gtest.h>
#include <list>
#include <unistd.h>

namespace tavrel::test {

using TemporaryFilesTest = TempHomeTest;

namespace {
// Writes contents to path, replacing any file there; an ASSERT failure ends only this helper, not
// the calling test.
void writeFile(const QString& path, const QByteArray& contents)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
}
} // namespace

TEST_F(TemporaryFilesTest, MakesUniqueFilesAndFoldersInTheTemporaryFolder)
{
    const QUrl a = TemporaryFiles::URLTempUniqueFile();
    const QUrl b = TemporaryFiles::URLTempUniqueFile();
    ASSERT_FALSE(a.isEmpty());
    EXPECT_NE(a, b);
    const QFileInfo info(a.toLocalFile());
    EXPECT_TRUE(info.isFile());
    EXPECT_EQ(info.size(), 0);
    EXPECT_EQ(info.absolutePath(), QDir(Paths::tempFolder()).absolutePath());
    EXPECT_TRUE(info.fileName().startsWith(QStringLiteral("tavrel.")));
    // "tavrel." is 7 characters, so a 13-character name leaves 6 for the unique part.
    EXPECT_EQ(info.fileName().size(), 13);

    QFile::remove(a.toLocalFile());
    QFile::remove(b.toLocalFile());

    // The answered name itself is reserved, and removing it leaves the folder as it was.
    const QStringList before = QDir(Paths::tempFolder()).entryList(QDir::Files);
    // Each call must reserve its own name, so two calls in a row answer different URLs.
    const QUrl withExtension = TemporaryFiles::URLTempUniqueFileWithExtension(QStringLiteral("pdf"));
    const QUrl another = TemporaryFiles::URLTempUniqueFileWithExtension(QStringLiteral("pdf"));
    const QFileInfo reserved(withExtension.toLocalFile());
    EXPECT_TRUE(reserved.isFile());
    EXPECT_EQ(reserved.size(), 0);
    EXPECT_NE(withExtension, another);
    EXPECT_TRUE(reserved.fileName().startsWith(QStringLiteral("tavrel.")));
    EXPECT_TRUE(reserved.fileName().endsWith(QStringLiteral(".pdf")));
    // 17 is the 7-character prefix, the 6 unique characters and the 4 of ".pdf".
    EXPECT_EQ(reserved.fileName().size(), 17);
    QFile::remove(withExtension.toLocalFile());
    QFile::remove(another.toLocalFile());
    // Comparing with the listing taken before shows that reserving a name with an extension leaves
    // no extra file, such as one without the extension.
    EXPECT_EQ(QDir(Paths::tempFolder()).entryList(QDir::Files), before) << "nothing else was made";
    // An empty extension answers an empty URL instead of a name.
    EXPECT_TRUE(TemporaryFiles::URLTempUniqueFileWithExtension(QString()).isEmpty());

    const QUrl folder = TemporaryFiles::URLTempUniqueDirectory();
    const QFileInfo folderInfo(folder.toLocalFile());
    EXPECT_TRUE(folderInfo.isDir());
    EXPECT_TRUE(folderInfo.fileName().startsWith(QStringLiteral("TavrelD.")));
    // Masking the group and other read and write bits and comparing with no permissions checks all
    // four at once: only the owner may read or write the folder.
    EXPECT_EQ(folderInfo.permissions() &
                  (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
}

TEST_F(TemporaryFilesTest, FailuresAnswerNothing)
{
    const QByteArray previous = qgetenv("TMPDIR");
    // Pointing TMPDIR at a folder that does not exist makes all three makers fail, and each
    // answers an empty URL.
    qputenv("TMPDIR", QFile::encodeName(home().path() + QStringLiteral("/no/such/folder")));
    EXPECT_TRUE(TemporaryFiles::URLTempUniqueFile().isEmpty());
    EXPECT_TRUE(TemporaryFiles::URLTempUniqueFileWithExtension(QStringLiteral("txt")).isEmpty());
    EXPECT_TRUE(TemporaryFiles::URLTempUniqueDirectory().isEmpty());
    // TMPDIR is set back before the copy case, so that case fails only because its source is
    // missing.
    qputenv("TMPDIR", previous);
    EXPECT_TRUE(TemporaryFiles::fileSystemCopyFileToUniqueURLfromFileAtURL(
                    QUrl::fromLocalFile(home().path() + QStringLiteral("/missing.txt")))
                    .isEmpty());
}

TEST_F(TemporaryFilesTest, CopiesFilesAndFoldersUnderTheirOwnNames)
{
    const QString file = home().path() + QStringLiteral("/Report 1.txt");
    writeFile(file, "report");
    // The copy keeps the source's own name, spaces included, inside a folder that starts with
    // "TavrelD.".
    const QUrl copy = TemporaryFiles::fileSystemCopyFileToUniqueURLfromFileAtURL(QUrl::fromLocalFile(file));
    ASSERT_FALSE(copy.isEmpty());
    EXPECT_EQ(QFileInfo(copy.toLocalFile()).fileName(), QStringLiteral("Report 1.txt"));
    EXPECT_TRUE(QFileInfo(copy.toLocalFile()).dir().dirName().startsWith(QStringLiteral("TavrelD.")));
    QFile copied(copy.toLocalFile());
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), QByteArray("report"));

    const QString folder = home().path() + QStringLiteral("/Folder");
    QDir().mkpath(folder + QStringLiteral("/inner"));
    writeFile(folder + QStringLiteral("/inner/a.txt"), "a");
    // A folder is copied with its whole tree, as the nested inner/a.txt shows.
    const QUrl folderCopy =
        TemporaryFiles::fileSystemCopyFileToUniqueURLfromFileAtURL(QUrl::fromLocalFile(folder));
    ASSERT_FALSE(folderCopy.isEmpty());
    EXPECT_TRUE(QFile::exists(folderCopy.toLocalFile() + QStringLiteral("/inner/a.txt")));
}

// Folders of earlier runs killed during a download are removed at the next start, only this user's
// whose process ended: also one killed a moment ago that its parent has not reaped yet (its number is
// still taken then), never one whose process still runs. A folder of opened documents goes only when
// empty, a staging folder whole.
TEST_F(TemporaryFilesTest, RemovesOnlyEmptyLeftoverFoldersOfThisUserWhoseProcessEnded)
{
    QProcess ended;
    ended.start(QStringLiteral("true"), {});
    ASSERT_TRUE(ended.waitForStarted(10000));
    // The number is read while the process runs; after waitForFinished it names a process that has
    // ended and been waited for.
    const qint64 gone = ended.processId();
    ASSERT_TRUE(ended.waitForFinished(10000));
    const QDir temporary(Paths::tempFolder());
    // Makes an empty folder named TavrelD.<pid>.<tail> in the temporary folder and answers its
    // name.
    const auto folder = [&](qint64 pid, const char* tail) {
        const QString name = QStringLiteral("TavrelD.%1.%2").arg(pid).arg(QLatin1String(tail));
        EXPECT_TRUE(temporary.mkpath(name));
        return name;
    };
    // Held as the process that made it holds it, by another process, until that is killed.
    std::list<LockHoldingProcess> holders;
    // The holders live in a std::list because adding to it does not move earlier elements, so the
    // pointers this returns stay valid.
    const auto heldBy = [&](const QString& name) {
        holders.emplace_back(temporary.filePath(name));
        EXPECT_TRUE(holders.back().isHolding()) << name.toStdString();
        return &holders.back();
    };
    // Expected after the sweep: leftover goes (ended and empty), kept stays because it holds a
    // file, mine stays as this process's folder, running stays because it is held, unnumbered
    // stays because it carries no number, and someoneElses stays because of its owner.
    const QString leftover = folder(gone, "aaaaaa");
    const QString kept = folder(gone, "bbbbbb");
    writeFile(temporary.filePath(kept + QStringLiteral("/Opened.txt")), "edited by the user");
    const QString mine = folder(::getpid(), "cccccc");
    const QString running = folder(::getppid(), "dddddd");
    heldBy(running);
    const QString unnumbered = QStringLiteral("TavrelD.eeeeee");
    ASSERT_TRUE(temporary.mkpath(unnumbered));
    QString someoneElses;
    // The folder can only be given to another owner when running as root; otherwise someoneElses
    // stays empty and is skipped below.
    if (::geteuid() == 0) {
        someoneElses = folder(gone, "ffffff");
        ASSERT_EQ(::chown(QFile::encodeName(temporary.filePath(someoneElses)).constData(), 65534, 65534), 0);
    }
    // One made now carries this process's number.
    const QUrl made = TemporaryFiles::URLTempUniqueDirectory();
    EXPECT_TRUE(
        QFileInfo(made.toLocalFile()).fileName().startsWith(QStringLiteral("TavrelD.%1.").arg(::getpid())));

    // Staging folders: a tree on its way to the downloads folder, a link in it to something outside.
    const auto staging = [&](qint64 pid, const char* tail) {
        // Each staging folder gets a nested Tree/Branch/Leaf.bin, so removing one must take the
        // whole tree, not just an empty folder.
        const QString name = QStringLiteral("TavrelStaging.%1.%2").arg(pid).arg(QLatin1String(tail));
        EXPECT_TRUE(temporary.mkpath(name + QStringLiteral("/Tree/Branch")));
        writeFile(temporary.filePath(name + QStringLiteral("/Tree/Branch/Leaf.bin")), "leaf");
        return name;
    };
    const QString outside = home().path() + QStringLiteral("/outside");
    ASSERT_TRUE(QDir().mkpath(outside));
    writeFile(outside + QStringLiteral("/kept.txt"), "not ours to remove");
    const QString stagedLeftover = staging(gone, "gggggg");
    // A link inside the leftover staging tree points outside. Removing the tree must drop the link
    // without following it, which kept.txt surviving proves.
    ASSERT_TRUE(QFile::link(outside, temporary.filePath(stagedLeftover + QStringLiteral("/Tree/link"))));
    const QString stagedMine = staging(::getpid(), "hhhhhh");
    const QString stagedRunning = staging(::getppid(), "iiiiii");
    heldBy(stagedRunning);
    // A staging name of an ended process that is itself a link to a folder outside: the sweep must
    // leave it, and it is not counted.
    const QString stagedLink = QStringLiteral("TavrelStaging.%1.jjjjjj").arg(gone);
    ASSERT_TRUE(QFile::link(outside, temporary.filePath(stagedLink)));
    const QUrl stagingMade = TemporaryFiles::URLTempUniqueStagingDirectory();
    EXPECT_TRUE(QFileInfo(stagingMade.toLocalFile())
                    .fileName()
                    .startsWith(QStringLiteral("TavrelStaging.%1.").arg(::getpid())));
    // Killed a moment ago: dead, and its number still taken until its parent reaps it.
    QStringList ofZombies;
    for (const char* tail : {"mmmmmm", "nnnnnn"}) {
        const bool stagingFolder = QLatin1String(tail) == QLatin1String("nnnnnn");
        // The holder needs the folder's path before its own number is known, so the folder is
        // renamed to carry that number after the kill.
        const QString name = stagingFolder ? staging(1, tail) : folder(1, tail);
        LockHoldingProcess* holder = heldBy(name);
        // The killed holder is left unreaped, so its number is still taken while its process is
        // dead.
        ASSERT_TRUE(holder->killLeavingZombie());
        const QString numbered =
            (stagingFolder ? QStringLiteral("TavrelStaging.%1.%2") : QStringLiteral("TavrelD.%1.%2"))
                .arg(holder->pid())
                .arg(QLatin1String(tail));
        ASSERT_TRUE(QDir(temporary).rename(name, numbered));
        ofZombies << numbered;
    }

    // 4 removed: leftover, stagedLeftover and the two folders of the killed holders. Every other
    // folder is kept for the reasons given above.
    EXPECT_EQ(TemporaryFiles::removeLeftoverDirectories(), 4);
    for (const QString& goes : QStringList{leftover, stagedLeftover} + ofZombies)
        EXPECT_FALSE(temporary.exists(goes)) << goes.toStdString();
    for (const QString& stays : {kept, mine, running, unnumbered, someoneElses, stagedMine, stagedRunning})
        if (!stays.isEmpty()) {
            EXPECT_TRUE(temporary.exists(stays)) << stays.toStdString();
        }
    EXPECT_EQ(QFile::symLinkTarget(temporary.filePath(stagedLink)), outside);
    EXPECT_TRUE(QFile::exists(outside + QStringLiteral("/kept.txt")));
    EXPECT_TRUE(QFileInfo::exists(made.toLocalFile()));
    EXPECT_TRUE(QFileInfo::exists(stagingMade.toLocalFile()));
    // The start did not wait for the killed processes to be reaped.
    for (LockHoldingProcess& holder : holders)
        if (holder.pid() > 0 && !holder.isHolding()) {
            EXPECT_TRUE(LockHoldingProcess::isZombie(holder.pid()));
        }
}

// A staging folder of this process goes whole when asked by any path inside it, and at its end;
// nothing else is ever removed that way.
TEST_F(TemporaryFilesTest, RemovesOnlyStagingFoldersOfThisProcess)
{
    const QDir temporary(Paths::tempFolder());
    const QString staged = TemporaryFiles::URLTempUniqueStagingDirectory().toLocalFile();
    ASSERT_FALSE(staged.isEmpty());
    ASSERT_TRUE(QDir().mkpath(staged + QStringLiteral("/Tree/Branch")));
    writeFile(staged + QStringLiteral("/Tree/Branch/Leaf.bin"), "leaf");
    const QString opened = TemporaryFiles::URLTempUniqueDirectory().toLocalFile();
    writeFile(opened + QStringLiteral("/Opened.txt"), "edited");
    const QString running = temporary.filePath(QStringLiteral("TavrelStaging.%1.kkkkkk").arg(::getppid()));
    ASSERT_TRUE(QDir().mkpath(running + QStringLiteral("/Tree")));
    const QString elsewhere = home().path() + QStringLiteral("/TavrelStaging.%1.llllll").arg(::getpid());
    ASSERT_TRUE(QDir().mkpath(elsewhere + QStringLiteral("/Tree")));

    // Each of these must be refused: a path inside an opened-documents folder, inside a staging
    // folder of the parent process, inside a staging-named folder outside the temporary folder,
    // the temporary folder itself, and an empty path.
    for (const QString& other : {opened + QStringLiteral("/Opened.txt"), running + QStringLiteral("/Tree"),
                                 elsewhere + QStringLiteral("/Tree"), temporary.path(), QString()})
        EXPECT_FALSE(TemporaryFiles::removeStagingDirectoryHolding(other)) << other.toStdString();
    EXPECT_TRUE(QFile::exists(opened + QStringLiteral("/Opened.txt")));
    EXPECT_TRUE(QFileInfo::exists(running + QStringLiteral("/Tree")));
    EXPECT_TRUE(QFileInfo::exists(elsewhere + QStringLiteral("/Tree")));

    // The ".." is resolved, so the path still lies inside staged, and the whole staging folder
    // goes.
    EXPECT_TRUE(
        TemporaryFiles::removeStagingDirectoryHolding(staged + QStringLiteral("/Tree/../Tree/Branch")));
    EXPECT_FALSE(QFileInfo::exists(staged));

    const QString first = TemporaryFiles::URLTempUniqueStagingDirectory().toLocalFile();
    const QString second = TemporaryFiles::URLTempUniqueStagingDirectory().toLocalFile();
    writeFile(second + QStringLiteral("/Leaf.bin"), "leaf");
    // 2 counts both staging folders, the non-empty one included. The opened folder and the
    // parent's staging folder are not touched.
    EXPECT_EQ(TemporaryFiles::removeOwnStagingDirectories(), 2);
    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_FALSE(QFileInfo::exists(second));
    EXPECT_TRUE(QFile::exists(opened + QStringLiteral("/Opened.txt")));
    EXPECT_TRUE(QFileInfo::exists(running));
}

// Where no lock can be taken (a file system that refuses flock), the folder is made and used all the
// same, one per request, and no later start takes it for a leftover; where the lock is held by another
// process every try fails, and nothing of the tries stays behind.
TEST_F(TemporaryFilesTest, WhereNoLockCanBeTakenAFolderIsStillMadeAndNothingIsLeftBehind)
{
    const QDir temporary(Paths::tempFolder());
    // Lists the folders the makers produce, hidden ones included, so a row can check that none are
    // left.
    const auto made = [&] {
        return temporary.entryList({QStringLiteral("TavrelD.*"), QStringLiteral("TavrelStaging.*")},
                                   QDir::Dirs | QDir::Hidden);
    };
    // The guard clears the forced failure however the test leaves, even through a failed ASSERT.
    const auto unrefused = qScopeGuard([] { WriterLock::setLockFailureForTesting(0); });
    const struct
    {
        const char* name;
        int failure;
        bool works;
    } rows[] = {
        {"the file system takes no locks", ENOLCK, true},
        {"the file system does not support them", EOPNOTSUPP, true},
        {"another process holds every lock", EWOULDBLOCK, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row relies on the previous row having removed everything it made.
        ASSERT_TRUE(made().isEmpty()) << made().join(u' ').toStdString();
        WriterLock::setLockFailureForTesting(row.failure);
        int error = 0;
        const QString staged = TemporaryFiles::URLTempUniqueStagingDirectory(&error).toLocalFile();
        const QString opened = TemporaryFiles::URLTempUniqueDirectory().toLocalFile();
        EXPECT_EQ(!staged.isEmpty(), row.works);
        EXPECT_EQ(!opened.isEmpty(), row.works);
        if (!row.works) {
            // A failing maker reports the failure through its error out-parameter and leaves no
            // half-made folder.
            EXPECT_EQ(error, row.failure);
            EXPECT_TRUE(made().isEmpty()) << made().join(u' ').toStdString();
            continue;
        }
        // 2 is one staging folder and one opened-documents folder.
        EXPECT_EQ(made().size(), 2) << made().join(u' ').toStdString();
        writeFile(staged + QStringLiteral("/Leaf.bin"), "leaf");
        // A later start cannot tell whether their maker runs: it leaves them, and one of a running
        // process as well.
        const QString running =
            temporary.filePath(QStringLiteral("TavrelStaging.%1.kkkkkk").arg(::getppid()));
        ASSERT_TRUE(QDir().mkpath(running));
        // Unlocked folders cannot be judged, so none are removed, not even one carrying the parent
        // process's number.
        EXPECT_EQ(TemporaryFiles::removeLeftoverDirectories(), 0);
        EXPECT_TRUE(QFile::exists(staged + QStringLiteral("/Leaf.bin")));
        EXPECT_TRUE(QFileInfo(opened).isDir());
        EXPECT_TRUE(QFileInfo(running).isDir());
        // Only the staging folder is counted as this process's own. The opened folder and the
        // parent's folder are removed by hand, so the next row starts empty.
        EXPECT_EQ(TemporaryFiles::removeOwnStagingDirectories(), 1);
        EXPECT_TRUE(QDir(opened).removeRecursively());
        EXPECT_TRUE(QDir(running).removeRecursively());
    }
}

} // namespace tavrel::test

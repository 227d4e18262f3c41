#include "common/TQCopyHelper.h"
#include "model/File.h"
#include "model/TQMOCManager.h"
#include "model/TQMOCMaster.h"
#include "platform/system/PartialCopies.h"
#include "platform/system/Paths.h"
#include "platform/system/TemporaryFiles.h"
#include "support/AccountTest.h"
#include "support/HomeFolders.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <iostream>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tavrel::test {
namespace {

// What the parent tells the child.
constexpr const char* kChild = "TAVREL_COPY_CHILD";
constexpr const char* kChildHome = "TAVREL_COPY_HOME";
const QString kCopying = QStringLiteral("copying ");
constexpr int kTreeFiles = 50;
// The file of the tree the copy waits on: a pipe no one writes, as a disk that stalls.
constexpr int kStalledFile = 14;
constexpr qint64 kSingleBytes = 3 << 19; // 1.5 MiB: more than one chunk of the copy

QString treeFileName(int number)
{
    return QStringLiteral("f%1.bin").arg(number, 2, 10, QLatin1Char('0'));
}

// The entries of a folder, hidden ones included, each with the files below it when a folder.
QStringList describe(const QString& folder)
{
    QStringList lines;
    const QDir dir(folder);
    for (const QFileInfo& entry : dir.entryInfoList(
             QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
        if (entry.isDir() && !entry.isSymLink()) {
            int files = 0;
            QDirIterator walk(entry.filePath(), QDir::Files | QDir::Hidden | QDir::System,
                              QDirIterator::Subdirectories);
            while (walk.hasNext()) {
                walk.next();
                ++files;
            }
            lines << QStringLiteral("%1/ (%2 files)").arg(entry.fileName()).arg(files);
        } else {
            lines << QStringLiteral("%1 (%2 bytes)").arg(entry.fileName()).arg(entry.size());
        }
    }
    return lines;
}

// The hidden copies in the downloads folder whose names begin with the prefix, but the one named.
QStringList partialCopies(const QString& prefix, const QString& but)
{
    QStringList found;
    for (const QString& name :
         QDir(Paths::downloadsFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        if (name.startsWith(prefix) && name != but)
            found << QDir(Paths::downloadsFolder()).filePath(name);
    return found;
}

int filesIn(const QString& folder)
{
    return int(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System).size());
}

// A child started without QProcess, which would reap it as soon as the event loop runs: killed, it
// stays a zombie until reap(), as a program killed a moment ago whose parent has not reaped it yet.
// Its standard output comes through a pipe.
class UnreapedChild
{
public:
    bool start(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment)
    {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0)
            return false;
        QList<QByteArray> texts{QFile::encodeName(program)};
        for (const QString& argument : arguments)
            texts << argument.toLocal8Bit();
        QList<QByteArray> variables;
        for (const QString& variable : environment.toStringList())
            variables << variable.toLocal8Bit();
        std::vector<char*> argv;
        for (QByteArray& text : texts)
            argv.push_back(text.data());
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (QByteArray& variable : variables)
            envp.push_back(variable.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        const int spawned = ::posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        if (spawned != 0) {
            ::close(out[0]);
            m_pid = -1;
            return false;
        }
        m_out = out[0];
        ::fcntl(m_out, F_SETFL, ::fcntl(m_out, F_GETFL) | O_NONBLOCK);
        return true;
    }
    ~UnreapedChild()
    {
        if (m_pid > 0)
            ::kill(m_pid, SIGKILL);
        reap();
        if (m_out >= 0)
            ::close(m_out);
    }
    // What it wrote so far.
    QString output()
    {
        char buffer[4096];
        for (ssize_t got; m_out >= 0 && (got = ::read(m_out, buffer, sizeof buffer)) > 0;)
            m_output += QString::fromUtf8(buffer, got);
        return m_output;
    }
    pid_t pid() const { return m_pid; }
    bool isRunning() const { return m_pid > 0 && ::kill(m_pid, 0) == 0 && !isZombie(); }
    bool isZombie() const
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(m_pid));
        if (m_pid <= 0 || !stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray line = stat.readAll();
        return line.mid(line.lastIndexOf(')') + 1).trimmed().startsWith('Z');
    }
    void reap()
    {
        if (m_pid <= 0)
            return;
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    int m_out = -1;
    QString m_output;
};

} // namespace

// Runs only as the child of KilledCopyTest: a collection's tree and a file copied into the downloads
// folder, each held midway, until the process is killed.
TEST(KilledCopyChild, CopiesIntoTheDownloadsUntilKilled)
{
    if (qEnvironmentVariableIsEmpty(kChild))
        GTEST_SKIP() << "run as a child process by KilledCopyTest";
    const QString root = qEnvironmentVariable(kChildHome);
    pointHomeAt(root);
    QObject session;
    session.setProperty("username", QStringLiteral("copier@example.org"));
    TQMOCManager manager(&session);
    const auto record = [&](const QString& title, const QString& resourceId) {
        auto file = manager.masterMOC()->insertNewObject<File>(QStringLiteral("File"));
        file->setTitle(title);
        file->setResourceId(resourceId);
        return QVariant::fromValue(ManagedObjectPtr(file));
    };
    // Staged as a collection's download is.
    const QString tree =
        TemporaryFiles::URLTempUniqueStagingDirectory().toLocalFile() + QStringLiteral("/Tree");
    ASSERT_TRUE(QDir().mkpath(tree));
    for (int number = 1; number <= kTreeFiles; ++number) {
        const QString path = QDir(tree).filePath(treeFileName(number));
        if (number == kStalledFile) {
            ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            continue;
        }
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, char('a' + number % 26)));
    }
    // The parent writes part of this file's bytes, then waits.
    const QString single = root + QStringLiteral("/cache/single-source");
    ASSERT_EQ(::mkfifo(QFile::encodeName(single).constData(), 0600), 0);

    TQCopyHelper* helper = TQCopyHelper::copingHelper();
    helper->copyDownloadsInBackground({QVariantMap{
        {QStringLiteral("fileURL"), QUrl::fromLocalFile(tree)},
        {QStringLiteral("documentEntity"), record(QStringLiteral("Tree"), QStringLiteral("folder:1"))}}});
    helper->copyDownloadsInBackground({QVariantMap{
        {QStringLiteral("fileURL"), QUrl::fromLocalFile(single)},
        {QStringLiteral("documentEntity"), record(QStringLiteral("Single.bin"), QStringLiteral("file:2"))}}});
    std::cout << (kCopying + single).toStdString() << std::endl;
    // The parent kills the process while both copies wait.
    waitUntil([] { return false; }, 120000);
}

// The program killed while it copies a collection's tree and a file into the downloads folder leaves
// their hidden copies there, half made. A start of the program while that copier still runs leaves
// them alone. The start right after the kill, while the killed process
// is still a zombie its parent has not reaped, removes them, and the tree it staged in the temporary
// folder; hidden files and folders of the user's named as such copies are, stay.
class KilledCopyTest : public AccountTest
{
protected:
    void SetUp() override
    {
        AccountTest::SetUp();
        m_program = QString::fromLocal8Bit(qgetenv("TAVREL_PROGRAM"));
        if (m_program.isEmpty())
            GTEST_SKIP() << "TAVREL_PROGRAM names the program; CTest sets it";
        startAccount(TestAccount::smallAccount(), false);
    }
    void TearDown() override
    {
        for (QProcess* process : {&m_running})
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(30000);
            }
        AccountTest::TearDown();
    }
    static QString log()
    {
        QFile file(Paths::logFile());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // Starts the program and waits until its main window shows the account (the `shown`th time the
    // log says so).
    void startProgram(int shown)
    {
        m_running.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_running.start(m_program, {QStringLiteral("--service"), m_account.service.baseUrl(),
                                    QStringLiteral("--sign-in-without-browser")});
        ASSERT_TRUE(m_running.waitForStarted(30000));
        const QRegularExpression line(QStringLiteral("MainWindow: %1 with [1-9][0-9]* documents")
                                          .arg(QRegularExpression::escape(m_account.address())));
        ASSERT_TRUE(waitUntil([&] { return log().count(line) >= shown; }, 60000)) << log().toStdString();
    }
    void quitProgram()
    {
        QProcess quit;
        quit.start(m_program, {QStringLiteral("--service"), m_account.service.baseUrl(),
                               QStringLiteral("--sign-in-without-browser"), QStringLiteral("quit")});
        ASSERT_TRUE(quit.waitForFinished(30000));
        ASSERT_TRUE(m_running.waitForFinished(60000));
        EXPECT_EQ(m_running.exitStatus(), QProcess::NormalExit);
    }

    QString m_program;
    UnreapedChild m_child;
    QProcess m_running;
};

TEST_F(KilledCopyTest, TheNextStartRemovesTheHalfMadeCopiesAndKeepsTheUsersLookAlikes)
{
    const QString downloads = Paths::downloadsFolder();
    ASSERT_TRUE(QDir().mkpath(downloads + QStringLiteral("/.Tree.a1B2c3.part")));
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    // The user's own, named as the program's copies are.
    const QString usersFolder = QStringLiteral(".Tree.a1B2c3.part");
    const QString usersFile = QStringLiteral(".Single.bin.x9Y8z7.part");
    ASSERT_TRUE(write(downloads + QLatin1Char('/') + usersFolder + QStringLiteral("/kept.txt"), "kept"));
    ASSERT_TRUE(write(downloads + QLatin1Char('/') + usersFile, "kept too"));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChild), QStringLiteral("1"));
    environment.insert(QString::fromLatin1(kChildHome), home().path());
    // The killed child cannot remove its own temporary folder: it makes it inside this test's.
    environment.insert(QStringLiteral("TAVREL_TEST_TMP"), home().path() + QStringLiteral("/tmp"));
    // The child runs its one test whatever share of the tests this run has.
    environment.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
    environment.remove(QStringLiteral("GTEST_SHARD_INDEX"));
    ASSERT_TRUE(m_child.start(QCoreApplication::applicationFilePath(),
                              {QStringLiteral("--gtest_filter=KilledCopyChild.*")}, environment));
    QString single;
    ASSERT_TRUE(waitUntil(
        [&] {
            const QRegularExpressionMatch line =
                QRegularExpression(QStringLiteral("^") + kCopying + QStringLiteral("(.+)$"),
                                   QRegularExpression::MultilineOption)
                    .match(m_child.output());
            single = line.hasMatch() ? line.captured(1) : QString();
            return !single.isEmpty() || !m_child.isRunning();
        },
        60000))
        << m_child.output().toStdString();
    ASSERT_FALSE(single.isEmpty()) << m_child.output().toStdString();
    // Part of the file's bytes arrive; the rest never will. The pipe opens once the copy reads it.
    int source = -1;
    ASSERT_TRUE(waitUntil(
        [&] {
            source = ::open(QFile::encodeName(single).constData(), O_WRONLY | O_NONBLOCK);
            return source >= 0 || !m_child.isRunning();
        },
        60000));
    ASSERT_GE(source, 0);
    const auto closeSource = qScopeGuard([&] { ::close(source); });
    ASSERT_EQ(::fcntl(source, F_SETFL, 0), 0);
    const QByteArray bytes(kSingleBytes, 's');
    for (qint64 sent = 0; sent < bytes.size();) {
        const ssize_t written = ::write(source, bytes.constData() + sent, size_t(bytes.size() - sent));
        ASSERT_GT(written, 0);
        sent += written;
    }
    QStringList tree;
    QStringList file;
    ASSERT_TRUE(waitUntil(
        [&] {
            tree = partialCopies(QStringLiteral(".Tree."), usersFolder);
            file = partialCopies(QStringLiteral(".Single.bin."), usersFile);
            return tree.size() == 1 && filesIn(tree.constFirst()) == kStalledFile - 1 && file.size() == 1 &&
                   QFileInfo(file.constFirst()).size() >= (1 << 20);
        },
        60000))
        << describe(downloads).join(QLatin1Char(' ')).toStdString();
    const qint64 killed = m_child.pid();
    const QString staged = QStringLiteral("TavrelStaging.%1.").arg(killed);
    const auto stagedByTheKilledRun = [&] {
        return QDir(Paths::tempFolder()).entryList({staged + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden);
    };
    const QString notes = PartialCopies::notesFolder();
    const auto notedByTheKilledRun = [&] {
        return QDir(notes).entryList({QStringLiteral("%1.*").arg(killed)}, QDir::Files | QDir::Hidden);
    };
    ASSERT_EQ(stagedByTheKilledRun().size(), 1);
    ASSERT_EQ(notedByTheKilledRun().size(), 2);

    // A start while the copier still runs leaves its copies, its staged tree and its notes alone.
    startProgram(1);
    if (HasFatalFailure())
        return;
    quitProgram();
    EXPECT_TRUE(m_child.isRunning());
    EXPECT_TRUE(QFileInfo::exists(tree.constFirst()));
    EXPECT_TRUE(QFileInfo::exists(file.constFirst()));
    EXPECT_EQ(stagedByTheKilledRun().size(), 1);
    EXPECT_EQ(notedByTheKilledRun().size(), 2);

    // Killed; its parent (this test) does not reap it before the next start.
    ASSERT_EQ(::kill(pid_t(killed), SIGKILL), 0);
    ASSERT_TRUE(waitUntil([&] { return m_child.isZombie(); }, 30000));
    const QStringList downloadsBefore = describe(downloads);
    const QStringList temporaryBefore = describe(Paths::tempFolder());
    ASSERT_TRUE(QFileInfo::exists(tree.constFirst()));
    ASSERT_TRUE(QFileInfo::exists(file.constFirst()));

    startProgram(2);
    if (HasFatalFailure())
        return;
    // The start did not wait for the killed copier to be reaped.
    EXPECT_TRUE(m_child.isZombie());
    m_child.reap();
    const QStringList downloadsAfter = describe(downloads);
    const QStringList temporaryAfter = describe(Paths::tempFolder());
    std::cout << "Downloads before the start: " << downloadsBefore.join(QStringLiteral(", ")).toStdString()
              << "\nTemporary folder before the start: "
              << temporaryBefore.join(QStringLiteral(", ")).toStdString()
              << "\nDownloads after the start: " << downloadsAfter.join(QStringLiteral(", ")).toStdString()
              << "\nTemporary folder after the start: "
              << temporaryAfter.join(QStringLiteral(", ")).toStdString() << std::endl;

    // The half-made copies went, and the tree staged for one; the user's look-alikes stay as they were.
    EXPECT_FALSE(QFileInfo::exists(tree.constFirst()));
    EXPECT_FALSE(QFileInfo::exists(file.constFirst()));
    EXPECT_EQ(downloadsAfter, (QStringList{QStringLiteral("%1 (8 bytes)").arg(usersFile),
                                           usersFolder + QStringLiteral("/ (1 files)")}));
    QFile kept(downloads + QLatin1Char('/') + usersFolder + QStringLiteral("/kept.txt"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("kept"));
    EXPECT_TRUE(stagedByTheKilledRun().isEmpty());
    // Nothing is noted any more of the killed run.
    EXPECT_TRUE(notedByTheKilledRun().isEmpty());
    quitProgram();
}

} // namespace tavrel::test

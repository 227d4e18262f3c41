#include "ReliabilityFixture.h"
#include "accounts/TQAccount.h"
#include "actions/DocumentActions.h"
#include "actions/GDataDocumentManager.h"
#include "model/FileEntryAbstract.h"
#include "model/TQMOCManager.h"
#include "platform/gdata/GDataEndpoints.h"
#include "platform/system/Paths.h"
#include "platform/system/TemporaryFiles.h"
#include "session/TQSession.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace tavrel::test {

namespace {

// What the parent tells the child.
constexpr const char* kChild = "TAVREL_TREE_CHILD";
constexpr const char* kChildHome = "TAVREL_TREE_HOME";
constexpr const char* kChildService = "TAVREL_TREE_SERVICE";
constexpr const char* kChildAddress = "TAVREL_TREE_ADDRESS";
constexpr const char* kChildAccessToken = "TAVREL_TREE_ACCESS_TOKEN";
constexpr const char* kChildRefreshToken = "TAVREL_TREE_REFRESH_TOKEN";
constexpr const char* kChildCollection = "TAVREL_TREE_COLLECTION";
const QString kOpened = QStringLiteral("opened ");
const QString kStaged = QStringLiteral("staged ");

// Every file below a folder, as paths relative to it.
QStringList filesBelow(const QString& folder)
{
    QStringList found;
    QDirIterator walk(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (walk.hasNext())
        found.append(QDir(folder).relativeFilePath(walk.next()));
    found.sort();
    return found;
}

// The folders named "Tree" below the temporary folder, and the staging folders in it.
QStringList stagedBelowTemporary()
{
    QStringList found;
    const QDir temporary(Paths::tempFolder());
    QDirIterator walk(temporary.path(), QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString path = walk.next();
        const QString name = QFileInfo(path).fileName();
        if (name == QLatin1String("Tree") || name.startsWith(QLatin1String("TavrelStaging.")))
            found.append(temporary.relativeFilePath(path));
    }
    found.sort();
    return found;
}

} // namespace

// Runs only as the child of KilledTreeDownloadTest: a document opened from the temporary folder, then
// a collection downloaded as a tree until the process is killed.
TEST(KilledTreeDownloadChild, DownloadsATreeUntilKilled)
{
    if (qEnvironmentVariableIsEmpty(kChild))
        GTEST_SKIP() << "run as a child process by KilledTreeDownloadTest";
    useHome(qEnvironmentVariable(kChildHome));
    const QString service = qEnvironmentVariable(kChildService);
    GDataEndpoints::setServiceBaseURL(QUrl(service));
    TQSession session(TQAccount::accountWithAuthToken(TestAccount::authenticationFor(
        service, qEnvironmentVariable(kChildAccessToken), qEnvironmentVariable(kChildRefreshToken),
        qEnvironmentVariable(kChildAddress))));

    // Copied there as Open copies a document, then edited by the user.
    const QString original = QDir::home().filePath(QStringLiteral("Notes.txt"));
    QFile notes(original);
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("notes");
    notes.close();
    const QString opened =
        TemporaryFiles::fileSystemCopyFileToUniqueURLfromFileAtURL(QUrl::fromLocalFile(original))
            .toLocalFile();
    ASSERT_FALSE(opened.isEmpty());
    QFile edited(opened);
    ASSERT_TRUE(edited.open(QIODevice::Append));
    edited.write(", edited");
    edited.close();
    tell((kOpened + opened).toUtf8());

    const ManagedObjectPtr collection = FileEntryAbstract::fileEntryAbstractWithIdentifier(
        FileEntryAbstract::identifierFromGDataResourceId(qEnvironmentVariable(kChildCollection)),
        session.mocManager()->masterMOC());
    ASSERT_TRUE(collection);
    session.documentManager()->executeRequest(DocumentActions::getFile({}, collection), nullptr);
    QString tree;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const QString& path : stagedBelowTemporary())
                if (QFileInfo(path).fileName() == QLatin1String("Tree") &&
                    !filesBelow(QDir(Paths::tempFolder()).filePath(path)).isEmpty())
                    tree = QDir(Paths::tempFolder()).filePath(path);
            return !tree.isEmpty();
        },
        60000));
    tell((kStaged + tree).toUtf8());
    // The parent kills the process while the tree waits for its next document.
    waitUntil([] { return false; }, 120000);
}

using KilledTreeDownloadTest = ReliabilityTest;

// A run killed while it downloads a collection as a tree leaves it staged; the program's next start
// removes it (and the program's own staging goes when it quits), while the folder of a document
// opened from the temporary folder, which the user may have edited, stays.
TEST_F(KilledTreeDownloadTest, TheNextStartRemovesTheStagedTreeAndKeepsOpenedDocuments)
{
    const QString program = qEnvironmentVariable("TAVREL_PROGRAM");
    if (program.isEmpty())
        GTEST_SKIP() << "TAVREL_PROGRAM names the program; CTest sets it";
    TestAccount account;
    startService(account, TestAccount::smallAccount());
    const QString tree = account.service.addDocument(QStringLiteral("Tree"), QStringLiteral("folder"));
    const QString branch =
        account.service.addDocument(QStringLiteral("Branch"), QStringLiteral("folder"), {}, tree);
    for (const auto& [title, parent] :
         {std::pair{QStringLiteral("Leaf A.bin"), tree}, std::pair{QStringLiteral("Leaf B.bin"), tree},
          std::pair{QStringLiteral("Leaf C.bin"), branch}}) {
        const QString id = account.service.addDocument(title, QStringLiteral("file"), {}, parent);
        account.service.setDocumentContent(id, "bytes of " + title.toUtf8());
    }
    // The store knows the tree before the child downloads it.
    account.openSession();
    SyncRecorder callback;
    ASSERT_TRUE(runFull(account, callback));
    ASSERT_TRUE(callback.error.isNull()) << callback.error.localizedDescription().toStdString();
    account.session.reset();
    // The first document arrives; the next is held until the child is gone.
    localservice::Fault hang;
    hang.kind = localservice::Fault::Hang;
    hang.method = QStringLiteral("GET");
    hang.pathPattern = QStringLiteral("^/feeds/download/");
    hang.count = 100;
    hang.passFirst = 1;
    account.service.addFault(hang);

    QString opened;
    QString staged;
    qint64 killed = 0;
    {
        ChildProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kChild), QStringLiteral("1"));
        environment.insert(QString::fromLatin1(kChildHome), home().path());
        environment.insert(QString::fromLatin1(kChildService), account.service.baseUrl());
        environment.insert(QString::fromLatin1(kChildAddress), account.address());
        environment.insert(QString::fromLatin1(kChildAccessToken), account.service.issueAccessToken());
        environment.insert(QString::fromLatin1(kChildRefreshToken),
                           account.service.issueRefreshToken(account.address()));
        environment.insert(QString::fromLatin1(kChildCollection), tree);
        environment.insert(QStringLiteral("TAVREL_TEST_TMP"), home().path() + QStringLiteral("/tmp"));
        child.process.setProcessEnvironment(environment);
        const QString childErrors = home().path() + QStringLiteral("/child-stderr.txt");
        child.process.setStandardErrorFile(childErrors);
        child.process.start(QCoreApplication::applicationFilePath(),
                            {QStringLiteral("--gtest_filter=KilledTreeDownloadChild.*")});
        ASSERT_TRUE(child.process.waitForStarted(30000));
        QString output;
        const auto said = [&](const QString& marker) {
            output += QString::fromUtf8(child.process.readAllStandardOutput());
            const QRegularExpressionMatch line =
                QRegularExpression(QStringLiteral("^") + marker + QStringLiteral("(.+)$"),
                                   QRegularExpression::MultilineOption)
                    .match(output);
            return line.hasMatch() ? line.captured(1) : QString();
        };
        ASSERT_TRUE(waitUntil(
            [&] {
                opened = said(kOpened);
                staged = said(kStaged);
                return child.process.state() == QProcess::NotRunning ||
                       (!opened.isEmpty() && !staged.isEmpty() && account.service.hangingRequests() > 0);
            },
            90000));
        ASSERT_EQ(child.process.state(), QProcess::Running) << output.toStdString() << [&] {
            QFile errors(childErrors);
            return errors.open(QIODevice::ReadOnly) ? errors.readAll().toStdString() : std::string();
        }();
        killed = child.process.processId();
        child.process.kill();
        ASSERT_TRUE(child.process.waitForFinished(30000));
    }
    account.service.clearFaults();
    // Killed: the tree begun, and the document opened, lie in the temporary folder.
    EXPECT_EQ(filesBelow(staged).size(), 1) << staged.toStdString();
    EXPECT_TRUE(QFile::exists(opened));

    const auto log = [] {
        QFile file(Paths::logFile());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    const QRegularExpression shown(QStringLiteral("MainWindow: %1 with [1-9][0-9]* documents")
                                       .arg(QRegularExpression::escape(account.address())));
    const QStringList arguments{QStringLiteral("--service"), account.service.baseUrl(),
                                QStringLiteral("--sign-in-without-browser")};
    ChildProcess started;
    started.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    started.process.start(program, arguments);
    ASSERT_TRUE(started.process.waitForStarted(30000));
    ASSERT_TRUE(waitUntil([&] { return shown.match(log()).hasMatch(); }, 60000)) << log().toStdString();
    // The start removed what the killed run staged (the running program stages its own downloads
    // meanwhile); the opened document stays as the user left it.
    const QRegularExpression ofTheKilledRun(QStringLiteral("(^|/)Tree$|^TavrelStaging\\.%1\\.").arg(killed));
    const QStringList left = stagedBelowTemporary().filter(ofTheKilledRun);
    EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(' ')).toStdString();
    QFile notes(opened);
    ASSERT_TRUE(notes.open(QIODevice::ReadOnly));
    EXPECT_EQ(notes.readAll(), QByteArray("notes, edited"));
    notes.close();

    // What the running program stages goes when it quits.
    const QString own =
        QDir(Paths::tempFolder())
            .filePath(QStringLiteral("TavrelStaging.%1.aaaaaa/Tree/Branch").arg(started.process.processId()));
    ASSERT_TRUE(QDir().mkpath(own));
    QProcess quit;
    quit.start(program, arguments + QStringList{QStringLiteral("quit")});
    ASSERT_TRUE(quit.waitForFinished(30000));
    ASSERT_TRUE(started.process.waitForFinished(60000));
    EXPECT_EQ(started.process.exitStatus(), QProcess::NormalExit);
    EXPECT_TRUE(stagedBelowTemporary().isEmpty())
        << stagedBelowTemporary().join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(QFile::exists(opened));
}

} // namespace tavrel::test

#include "app/CordelAppDelegate.h"
#include "app/InstanceChannel.h"
#include "app/InstanceLock.h"
#include "app/Relaunch.h"
#include "app/StandInMainWindowController.h"
#include "model/TQPlaces.h"
#include "platform/system/Paths.h"
#include "platform/ui/StringTable.h"
#include "support/AccountTest.h"
#include "support/Unreadable.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>
#include <sys/types.h>
#include <unistd.h>

namespace tavrel::test {
namespace {

// The tavrel program as built, started against the local service in the test's home (offscreen).
class ProgramTest : public AccountTest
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
        if (m_running.state() != QProcess::NotRunning) {
            m_running.kill();
            m_running.waitForFinished(5000);
        }
        AccountTest::TearDown();
    }

    QStringList arguments(const QStringList& command) const
    {
        return QStringList{QStringLiteral("--service"), m_account.service.baseUrl(),
                           QStringLiteral("--sign-in-without-browser")} +
               command;
    }
    static QString log()
    {
        QFile file(Paths::logFile());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QRegularExpression shownLine() const
    {
        return QRegularExpression(QStringLiteral("MainWindow: %1 with [1-9][0-9]* documents")
                                      .arg(QRegularExpression::escape(m_account.address())));
    }

    // The environment of a start in a session of its own: a runtime folder, so an instance channel, of
    // its own.
    QProcessEnvironment sessionEnvironment(const QString& name)
    {
        const QString runtime = QDir(home().path()).filePath(name);
        EXPECT_TRUE(QDir().mkpath(runtime));
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        return environment;
    }
    static QString anotherInstanceTold()
    {
        return StringTable::format(QStringLiteral("AnotherInstanceUsesDataFolder"),
                                   QDir::toNativeSeparators(Paths::dataHome()));
    }
    // Quits the program that m_running runs, as SIGTERM does; whether it ended well.
    bool terminateRunning()
    {
        m_running.terminate();
        return m_running.waitForFinished(30000) && m_running.exitStatus() == QProcess::NormalExit &&
               m_running.exitCode() == 0;
    }

    QString m_program;
    QProcess m_running;
};

// What the command line asks is answered without a display: a terminal without one gets the text.
TEST_F(ProgramTest, HelpVersionAndAWrongCommandLineNeedNoDisplay)
{
    struct Row
    {
        QStringList arguments;
        int exitCode;
        QString printed;
    };
    const Row rows[] = {
        {{QStringLiteral("--help")}, 0, QStringLiteral("Usage: tavrel")},
        {{QStringLiteral("-h")}, 0, QStringLiteral("Usage: tavrel")},
        {{QStringLiteral("--version")}, 0, QStringLiteral("Tavrel ")},
        {{QStringLiteral("frobnicate")}, 2, QStringLiteral("unknown command frobnicate")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.arguments.join(QLatin1Char(' ')).toStdString());
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        program.setProcessEnvironment(environment);
        program.start(m_program, row.arguments);
        ASSERT_TRUE(program.waitForFinished(15000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), row.exitCode);
        const QString printed =
            QString::fromLocal8Bit(program.readAllStandardOutput() + program.readAllStandardError());
        EXPECT_TRUE(printed.contains(row.printed)) << printed.toStdString();
    }
}

TEST_F(ProgramTest, SignsInShowsTheAccountAndQuitsWithItsStoreSavedOnTheQuitVerb)
{
    m_running.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_running.start(m_program, arguments({}));
    ASSERT_TRUE(m_running.waitForStarted(10000));
    const QRegularExpression shown(QStringLiteral("MainWindow: %1 with [1-9][0-9]* documents")
                                       .arg(QRegularExpression::escape(m_account.address())));
    ASSERT_TRUE(waitUntil([&] { return shown.match(log()).hasMatch(); }, 30000)) << log().toStdString();

    // A later start with the quit verb hands it over and ends at once.
    QProcess quit;
    quit.start(m_program, arguments({QStringLiteral("quit")}));
    ASSERT_TRUE(quit.waitForFinished(15000));
    EXPECT_EQ(quit.exitCode(), 0);

    ASSERT_TRUE(m_running.waitForFinished(30000));
    EXPECT_EQ(m_running.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_running.exitCode(), 0);
    const QString written = log();
    EXPECT_TRUE(written.contains(QStringLiteral("Quit: the store of %1 is saved").arg(m_account.address())));
    EXPECT_TRUE(written.contains(QStringLiteral("Quit: done")));
}

TEST_F(ProgramTest, SigtermQuitsWithTheStoreSavedAndStatusZero)
{
    m_running.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_running.start(m_program, arguments({}));
    ASSERT_TRUE(m_running.waitForStarted(10000));
    ASSERT_TRUE(waitUntil([&] { return shownLine().match(log()).hasMatch(); }, 30000)) << log().toStdString();

    m_running.terminate();
    ASSERT_TRUE(m_running.waitForFinished(30000));
    EXPECT_EQ(m_running.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_running.exitCode(), 0);
    const QString written = log();
    EXPECT_TRUE(written.contains(QStringLiteral("Quit: asked by a signal")));
    EXPECT_TRUE(written.contains(QStringLiteral("Quit: the store of %1 is saved").arg(m_account.address())));
    EXPECT_TRUE(written.contains(QStringLiteral("Quit: done")));
}

TEST_F(ProgramTest, RestartNowLeavesOneInstanceThatTakesTheStoreOnlyOnceTheOldOneHasGone)
{
    // This process stands in for the instance whose preferences asked to restart: it listens on the
    // instance channel and holds the store.
    InstanceChannel channel;
    ASSERT_TRUE(channel.listen());
    InstanceLock old;
    ASSERT_TRUE(old.lock(0));
    CordelAppDelegate delegate(StandInMainWindowController::factory());
    int quits = 0;
    QObject::connect(&delegate, &CordelAppDelegate::readyToQuit, [&quits] { ++quits; });
    // It was started to upload a file, which the new instance must not upload again.
    QFile file(QDir(home().path()).filePath(QStringLiteral("once.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("once");
    file.close();

    const qint64 pid =
        Relaunch::relaunch(channel, delegate, m_program,
                           QStringList{m_program} + arguments({QStringLiteral("upload"), file.fileName()}));
    ASSERT_GT(pid, 0);
    // Gone, or a zombie nobody has reaped yet.
    const auto running = [pid] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray line = stat.readAll();
        return !line.mid(line.lastIndexOf(')') + 2, 1).startsWith('Z');
    };
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(channel.isListening());

    // The new instance waits for the old one before it touches the store.
    const QString waiting = QStringLiteral("Start: waiting for the Tavrel that runs on this store to end");
    EXPECT_TRUE(waitUntil([&] { return log().contains(waiting); }, 20000)) << log().toStdString();
    EXPECT_FALSE(log().contains(QStringLiteral("MainWindow:")));
    EXPECT_TRUE(running());

    // The old instance has saved and gone: the new one comes up, alone on the channel.
    old.unlock();
    EXPECT_TRUE(waitUntil([&] { return shownLine().match(log()).hasMatch(); }, 30000)) << log().toStdString();
    EXPECT_FALSE(channel.isListening());
    EXPECT_TRUE(InstanceChannel::sendToRunningInstance(LaunchCommand(LaunchCommand::Verb::Quit, {})));
    EXPECT_TRUE(waitUntil([&] { return !running(); }, 30000));
    if (running())
        ::kill(pid_t(pid), SIGKILL);
    EXPECT_TRUE(m_account.requests(QStringLiteral("POST"), QStringLiteral("/feeds/upload")).isEmpty());
}

// Two sessions of one user (each with a runtime folder of its own, so two instance channels) on one
// data folder: the second start cannot reach the first through its channel. It says that another
// Tavrel uses the folder and ends without opening the store the first one writes.
TEST_F(ProgramTest, AStartOfAnotherSessionOnTheSameDataFolderIsRefusedAndOpensNoStore)
{
    m_running.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_running.setProcessEnvironment(sessionEnvironment(QStringLiteral("run-first")));
    m_running.start(m_program, arguments({}));
    ASSERT_TRUE(m_running.waitForStarted(10000));
    ASSERT_TRUE(waitUntil([&] { return shownLine().match(log()).hasMatch(); }, 30000)) << log().toStdString();

    QProcess second;
    second.setProcessEnvironment(sessionEnvironment(QStringLiteral("run-second")));
    second.start(m_program, arguments({}));
    ASSERT_TRUE(second.waitForStarted(10000));
    const qint64 secondPid = second.processId();
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 1);
    const QString told = anotherInstanceTold();
    EXPECT_TRUE(QString::fromUtf8(second.readAllStandardError()).contains(told));
    const QString tag = QStringLiteral("Tavrel[%1]").arg(secondPid);
    QStringList lines;
    for (const QString& line : log().split(QLatin1Char('\n')))
        if (line.contains(tag))
            lines.append(line);
    EXPECT_TRUE(lines.join(QLatin1Char('\n')).contains(told)) << log().toStdString();
    for (const QString& line : std::as_const(lines))
        EXPECT_FALSE(line.contains(QStringLiteral("MainWindow:")) || line.contains(QStringLiteral("store")) ||
                     line.contains(QStringLiteral("Session")))
            << line.toStdString();

    // The first runs on, alone on its store, and quits with it saved.
    EXPECT_EQ(m_running.state(), QProcess::Running);
    m_running.terminate();
    ASSERT_TRUE(m_running.waitForFinished(30000));
    EXPECT_EQ(m_running.exitCode(), 0);
    EXPECT_TRUE(log().contains(QStringLiteral("Quit: the store of %1 is saved").arg(m_account.address())));
}

// Two first starts of two sessions at the same instant: one runs, and the other is told at once that
// another Tavrel uses the folder, whichever moment it comes at while the first takes the lock.
TEST_F(ProgramTest, TwoFirstStartsOfTwoSessionsAtOnceRunOneAndRefuseTheOtherAtOnce)
{
    constexpr int kRounds = 5;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        const qsizetype logged = log().size();
        QProcess starts[2];
        for (int n = 0; n < 2; ++n)
            starts[n].setProcessEnvironment(
                sessionEnvironment(QStringLiteral("run-%1-%2").arg(n).arg(round)));
        const auto cleanUp = qScopeGuard([&] {
            for (QProcess& start : starts)
                if (start.state() != QProcess::NotRunning) {
                    start.kill();
                    start.waitForFinished(5000);
                }
        });
        for (QProcess& start : starts)
            start.start(m_program, arguments({}));
        ASSERT_TRUE(starts[0].waitForStarted(10000) && starts[1].waitForStarted(10000));
        // The refused one ends within seconds, not after a wait of a minute.
        ASSERT_TRUE(waitUntil(
            [&] {
                return starts[0].state() == QProcess::NotRunning || starts[1].state() == QProcess::NotRunning;
            },
            10000))
            << log().mid(logged).toStdString();
        QProcess& refused = starts[0].state() == QProcess::NotRunning ? starts[0] : starts[1];
        QProcess& running = &refused == &starts[0] ? starts[1] : starts[0];
        EXPECT_EQ(refused.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(refused.exitCode(), 1);
        EXPECT_TRUE(QString::fromUtf8(refused.readAllStandardError()).contains(anotherInstanceTold()));
        EXPECT_EQ(running.state(), QProcess::Running);
        EXPECT_TRUE(waitUntil([&] { return shownLine().match(log().mid(logged)).hasMatch(); }, 30000))
            << log().mid(logged).toStdString();
        running.terminate();
        ASSERT_TRUE(running.waitForFinished(30000));
        EXPECT_EQ(running.exitCode(), 0);
    }
}

// What a Tavrel that ended leaves behind, nobody holding it, never keeps the next start waiting.
TEST_F(ProgramTest, ALockFileLeftBehindIsTakenOverAtOnce)
{
    const QString lockFile = InstanceLock::fileName();
    const struct
    {
        const char* name;
        QByteArray contents;
        bool foreign; // made by another user, readable by all
    } rows[] = {
        {"empty", QByteArray(), false},
        {"of another user", "4194304\ntavrel\nelsewhere\n", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QDir().mkpath(QFileInfo(lockFile).path());
        {
            QFile file(lockFile);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(row.contents);
        }
        QString program = m_program;
        QStringList startArguments = arguments({});
        if (row.foreign) {
            if (::geteuid() != 0)
                GTEST_SKIP() << "only the superuser can give a file to another user";
            ASSERT_EQ(::chown(QFile::encodeName(lockFile).constData(), 65534, 65534), 0);
            QFile::setPermissions(lockFile,
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
            Unreadable::startAsUser(program, startArguments);
        }
        const qsizetype logged = log().size();
        m_running.start(program, startArguments);
        ASSERT_TRUE(m_running.waitForStarted(10000));
        EXPECT_TRUE(waitUntil([&] { return shownLine().match(log().mid(logged)).hasMatch(); }, 30000))
            << log().mid(logged).toStdString();
        EXPECT_FALSE(log().mid(logged).contains(QStringLiteral("Start: waiting")));
        EXPECT_TRUE(terminateRunning());
        EXPECT_FALSE(QFile::exists(lockFile));
    }
}

// A data folder where the lock cannot be made refuses the start with the folder and the reason, at
// once, as a start refused for another session is.
TEST_F(ProgramTest, AStartOnADataFolderThatCannotBeWrittenIsRefusedWithTheFolderAndTheReason)
{
    if (::geteuid() == 0 && QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        GTEST_SKIP() << "as the superuser, only a start through setpriv finds a read-only folder read-only";
    const QString folder = QFileInfo(InstanceLock::fileName()).path();
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    QString program = m_program;
    QStringList startArguments = arguments({});
    Unreadable::startAsUser(program, startArguments);
    QProcess refused;
    refused.start(program, startArguments);
    ASSERT_TRUE(refused.waitForFinished(15000));
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(refused.exitCode(), 1);
    const QString error = QString::fromUtf8(refused.readAllStandardError());
    const QString text = StringTable::text(QStringLiteral("DataFolderCannotBeLocked"));
    EXPECT_TRUE(error.contains(text.left(text.indexOf(QStringLiteral("%1"))) +
                               QDir::toNativeSeparators(Paths::dataHome())))
        << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("Permission denied"))) << error.toStdString();
    EXPECT_FALSE(log().contains(QStringLiteral("MainWindow:")));
}

// A start where no folder can hold the instance socket (each of a path too long for a socket's) ends at
// once with words that say why and name the runtime folder, not with the socket's own error.
TEST_F(ProgramTest, AStartWithNoRoomForItsSocketSaysWhyAndWhere)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QString runtime;
    for (const char* variable : {"XDG_RUNTIME_DIR", "TMPDIR", "XDG_DATA_HOME"}) {
        const QString folder = QDir(home().path()).filePath(QString(100, QLatin1Char(variable[0])));
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment.insert(QLatin1String(variable), folder);
        if (runtime.isEmpty())
            runtime = folder;
    }
    QProcess start;
    start.setProcessEnvironment(environment);
    start.start(m_program, arguments({}));
    ASSERT_TRUE(start.waitForFinished(15000));
    EXPECT_EQ(start.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(start.exitCode(), 1);
    const QString error = QString::fromUtf8(start.readAllStandardError());
    EXPECT_TRUE(error.contains(QStringLiteral("tavrel: ") +
                               StringTable::format(QStringLiteral("InstanceSocketPathTooLong"),
                                                   QDir::toNativeSeparators(runtime), QStringLiteral("107"))))
        << error.toStdString();
    EXPECT_FALSE(error.contains(QStringLiteral("Invalid name"))) << error.toStdString();
}

// A later start whose session's instance refuses commands (it was refused its data folder and says so
// in its alert) is told why and ends with a failure, whatever it asked.
TEST_F(ProgramTest, ALaterStartThatARefusedStartDoesNotTakeEndsWithTheRefusal)
{
    InstanceChannel refusing;
    ASSERT_TRUE(refusing.listen());
    refusing.setRefusal(anotherInstanceTold());
    QFile file(QDir(home().path()).filePath(QStringLiteral("kept.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("kept");
    file.close();
    const QStringList commands[] = {
        {QStringLiteral("upload"), file.fileName()}, {QStringLiteral("quit")}, {}};
    for (const QStringList& command : commands) {
        SCOPED_TRACE(command.join(QLatin1Char(' ')).toStdString());
        QProcess later;
        later.start(m_program, arguments(command));
        ASSERT_TRUE(waitUntil([&] { return later.state() == QProcess::NotRunning; }, 15000));
        EXPECT_EQ(later.exitCode(), 1);
        EXPECT_TRUE(QString::fromUtf8(later.readAllStandardError()).contains(anotherInstanceTold()));
    }
    EXPECT_TRUE(m_account.requests(QStringLiteral("POST"), QStringLiteral("/feeds/upload")).isEmpty());
}

// Nothing runs; ten starts at once each hand over a file to upload: one becomes the running program and
// the others hand their files to it while it is still signing in and synchronising. Every file
// reaches the service.
TEST_F(ProgramTest, FilesOfStartsThatRaceAStartingProgramAreAllUploaded)
{
    constexpr int kStarts = 10;
    std::vector<std::unique_ptr<QProcess>> starts;
    QStringList names;
    for (int n = 0; n < kStarts; ++n) {
        names.append(QStringLiteral("raced-%1").arg(n));
        QFile file(QDir(home().path()).filePath(names.last() + QStringLiteral(".txt")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("sent by start " + QByteArray::number(n));
    }
    for (int n = 0; n < kStarts; ++n) {
        starts.push_back(std::make_unique<QProcess>());
        starts.back()->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        starts.back()->start(m_program,
                             arguments({QStringLiteral("upload"),
                                        QDir(home().path()).filePath(names.at(n) + QStringLiteral(".txt"))}));
    }
    const auto uploaded = [&] {
        QStringList titles;
        for (const QString& id : m_account.service.documentIds())
            titles.append(m_account.service.documentTitle(id));
        QStringList missing;
        for (const QString& name : std::as_const(names))
            if (!titles.contains(name) && !titles.contains(name + QStringLiteral(".txt")))
                missing.append(name);
        return missing;
    };
    EXPECT_TRUE(waitUntil([&] { return uploaded().isEmpty(); }, 60000))
        << uploaded().join(QLatin1Char(' ')).toStdString() << "\n"
        << log().toStdString();
    // All but the running one end, each saying it handed its file over.
    const auto running = [&] {
        return std::count_if(starts.cbegin(), starts.cend(),
                             [](const auto& start) { return start->state() != QProcess::NotRunning; });
    };
    EXPECT_TRUE(waitUntil([&] { return running() <= 1; }, 30000));
    EXPECT_EQ(running(), 1);
    QProcess quit;
    quit.start(m_program, arguments({QStringLiteral("quit")}));
    ASSERT_TRUE(quit.waitForFinished(15000));
    for (const auto& start : starts) {
        ASSERT_TRUE(start->state() == QProcess::NotRunning || start->waitForFinished(30000));
        EXPECT_EQ(start->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(start->exitCode(), 0);
    }
    EXPECT_FALSE(log().contains(QStringLiteral("No user logged to upload files!")));
}

// A store the program cannot use no longer ends it at start: a damaged one is set aside and the
// account fetched again, one it may not read is reported and left as it is; the user is told either
// way.
TEST_F(ProgramTest, ADamagedOrUnreadableStoreIsReportedAndTheProgramRuns)
{
    // Signed in and synchronised once.
    m_running.start(m_program, arguments({}));
    ASSERT_TRUE(m_running.waitForStarted(10000));
    const QRegularExpression shown(QStringLiteral("MainWindow: %1 with [1-9][0-9]* documents")
                                       .arg(QRegularExpression::escape(m_account.address())));
    ASSERT_TRUE(waitUntil([&] { return shown.match(log()).hasMatch(); }, 30000)) << log().toStdString();
    const auto quit = [&] {
        QProcess quit;
        quit.start(m_program, arguments({QStringLiteral("quit")}));
        return quit.waitForFinished(15000) && m_running.waitForFinished(30000) &&
               m_running.exitStatus() == QProcess::NormalExit && m_running.exitCode() == 0;
    };
    ASSERT_TRUE(quit());
    const QString store = TQPlaces::tavrelPeristentStoreCoordinatorForUsername(m_account.address());
    ASSERT_TRUE(QFile::exists(store)) << store.toStdString();

    const auto textBefore = [](const QString& key) {
        const QString text = StringTable::text(key);
        return text.left(text.indexOf(QStringLiteral("%1")));
    };
    const struct
    {
        const char* name;
        bool readable;
        QString told;
    } rows[] = {{"random bytes", true, textBefore(QStringLiteral("StoreMovedAside"))},
                {"without permissions", false, textBefore(QStringLiteral("StoreUnreadable"))}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.readable) {
            QFile file(store);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(QByteArray(8192, '\x5a'));
        }
        std::unique_ptr<Unreadable> unreadable;
        if (!row.readable)
            unreadable = std::make_unique<Unreadable>(store);
        QString program = m_program;
        QStringList startArguments = arguments({});
        Unreadable::startAsUser(program, startArguments);
        const qsizetype logged = log().size();
        m_running.start(program, startArguments);
        ASSERT_TRUE(m_running.waitForStarted(10000));
        EXPECT_TRUE(waitUntil([&] { return log().mid(logged).contains(row.told); }, 30000))
            << log().toStdString();
        if (row.readable) {
            EXPECT_TRUE(waitUntil([&] { return shown.match(log().mid(logged)).hasMatch(); }, 30000));
        }
        EXPECT_EQ(m_running.state(), QProcess::Running);
        EXPECT_TRUE(quit()) << log().toStdString();
        EXPECT_TRUE(QFile::exists(store));
        if (!row.readable) {
            EXPECT_EQ(QFile::permissions(store) &
                          ~QFile::Permissions(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
                      QFile::Permissions());
        }
    }
}

} // namespace
} // namespace tavrel::test

/*
 * Tests the single-instance channel: a running instance listens on a local socket at the path
 * serverName() picks, and a later start hands it a LaunchCommand through sendToRunningInstance,
 * which blocks until it is answered or times out. Each sender runs on its own std::async thread
 * while the test thread polls with waitUntil, so the listener can serve the connection. The cases
 * are a hand-over with a second listener refused, nobody listening, a stale socket file taken
 * over, a malformed line refused, folders another user could reach passed over, and runtime
 * folders whose paths are too long for a socket.
 */
#include "app/InstanceChannel.h"

#include "platform/system/Paths.h"
#include "platform/ui/StringTable.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace tavrel {
namespace {

using InstanceChannelTest = test::TempHomeTest;

// The sending side blocks, as a second start does; it runs beside the event loop that serves it.
std::future<bool> sendInBackground(const LaunchCommand& command)
{
    // std::launch::async forces a new thread; a deferred future would run the blocking send only
    // at get(), on the test thread, where nothing would serve the listener.
    return std::async(std::launch::async,
                      [command] { return InstanceChannel::sendToRunningInstance(command, 5000); });
}

TEST_F(InstanceChannelTest, HandsALaterStartsCommandToTheRunningInstance)
{
    InstanceChannel running;
    ASSERT_TRUE(running.listen());
    QList<LaunchCommand> received;
    // The handler is connected before any send, so a command that arrives at once is not missed.
    QObject::connect(&running, &InstanceChannel::commandReceived,
                     [&received](const LaunchCommand& command) { received.append(command); });

    const LaunchCommand upload(LaunchCommand::Verb::Upload,
                               {QStringLiteral("/tmp/a.pdf"), QStringLiteral("/tmp/b.txt")});
    auto sent = sendInBackground(upload);
    // A wait_for with zero timeout polls the future instead of calling get(), which would block
    // this thread until the sender finished.
    ASSERT_TRUE(
        test::waitUntil([&] { return sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_TRUE(sent.get());
    // The signal can come after the sender already has its answer, so the received list is awaited
    // on its own.
    ASSERT_TRUE(test::waitUntil([&] { return received.size() == 1; }));
    EXPECT_EQ(received.first(), upload);

    // A second instance does not take over while the first one runs.
    InstanceChannel second;
    QString error;
    // While the first channel listens, a second listen fails with a reason rather than replacing
    // the socket.
    EXPECT_FALSE(second.listen(&error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(InstanceChannelTest, NobodyRunningMeansTheCommandIsNotTaken)
{
    QString error;
    // With nobody listening, the send gives up within its 500 ms and says why.
    EXPECT_FALSE(InstanceChannel::sendToRunningInstance(LaunchCommand(), 500, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(InstanceChannelTest, ASocketLeftByAnInstanceThatDiedIsTakenOver)
{
    // What a killed instance leaves: the socket file with nobody listening.
    {
        QLocalServer stale;
        stale.setSocketOptions(QLocalServer::UserAccessOption);
        ASSERT_TRUE(stale.listen(InstanceChannel::serverName()));
        // Closing removes the file; leave one behind as a crash would.
        stale.close();
    }
    QFile leftOver(InstanceChannel::serverName());
    // A plain empty file is made where the socket was, to stand for what a killed instance leaves.
    ASSERT_TRUE(leftOver.open(QIODevice::WriteOnly));
    leftOver.close();

    InstanceChannel channel;
    ASSERT_TRUE(channel.listen());
    EXPECT_TRUE(channel.isListening());
    channel.close();
    // Closing the channel removes its socket file again.
    EXPECT_FALSE(QFile::exists(InstanceChannel::serverName()));
}

TEST_F(InstanceChannelTest, ALineThatIsNoCommandIsRefused)
{
    InstanceChannel running;
    ASSERT_TRUE(running.listen());
    int received = 0;
    QObject::connect(&running, &InstanceChannel::commandReceived, [&received] { ++received; });
    auto sent = std::async(std::launch::async, [] {
        QLocalSocket socket;
        socket.connectToServer(InstanceChannel::serverName());
        if (!socket.waitForConnected(5000))
            return QByteArray("no connection");
        // The files list holds a relative path, which the channel must not pass on as a command.
        socket.write("{\"verb\":\"upload\",\"files\":[\"relative\"]}\n");
        socket.waitForBytesWritten(5000);
        QByteArray answer;
        // Reads until two seconds pass with nothing more, so a refusal of any length is collected
        // whole.
        while (socket.waitForReadyRead(2000))
            answer += socket.readAll();
        return answer;
    });
    ASSERT_TRUE(test::waitUntil(
        [&] { return sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 10000));
    EXPECT_NE(sent.get(), QByteArray("ok\n"));
    EXPECT_EQ(received, 0);
}

TEST_F(InstanceChannelTest, AFolderSomeoneElseCanReachIsNeverUsedForTheSocket)
{
    const QString temporary = Paths::tempFolder();
    // The shared folder is temporary folder plus /tavrel-<uid>, the place another user could
    // create before this one.
    const QString shared = temporary + QStringLiteral("/tavrel-%1").arg(::getuid());
    const QString elsewhere = home().path() + QStringLiteral("/elsewhere");
    QDir().mkpath(elsewhere);
    // The elsewhere folder is owner-only; a socket made through a link to it would land there.
    QFile::setPermissions(elsewhere, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString openRuntime = home().path() + QStringLiteral("/open-runtime");
    QDir().mkpath(openRuntime);
    // Every read, write and execute bit for owner, group and others.
    const auto everyone = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                          QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther |
                          QFile::ExeOther;
    QFile::setPermissions(openRuntime, everyone);

    struct Row
    {
        const char* name;
        const char* runtime;           // XDG_RUNTIME_DIR: nullptr unset, "open" the folder open to everyone
        std::function<bool()> prepare; // what another user left at /tmp/tavrel-<uid>; false: cannot here
    };
    const QList<Row> rows = {
        {"open runtime folder, nothing in the temporary one", "open", [] { return true; }},
        {"a symbolic link", nullptr, [&] { return QFile::link(elsewhere, shared); }},
        {"a folder open to everyone", nullptr,
         [&] { return QDir().mkpath(shared) && QFile::setPermissions(shared, everyone); }},
        {"a folder of another user", nullptr,
         [&] {
             // Only the superuser can give a folder away; anyone else checks an empty place.
             if (::geteuid() != 0)
                 return true;
             // Only the superuser reaches this branch: it makes the folder owner-only and then
             // hands it to uid and gid 65534.
             return QDir().mkpath(shared) &&
                    QFile::setPermissions(shared, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) &&
                    ::chown(QFile::encodeName(shared).constData(), 65534, 65534) == 0;
         }},
    };
    const QByteArray runtimeBefore = qgetenv("XDG_RUNTIME_DIR");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QFile::remove(shared);
        QDir(shared).removeRecursively();
        if (!row.prepare()) {
            ADD_FAILURE() << "could not prepare the folder";
            continue;
        }
        // What another user planted there is never used; an empty place becomes the user's own folder.
        const bool planted = QFileInfo(shared).exists() || QFileInfo(shared).isSymLink();
        if (row.runtime)
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(openRuntime));
        else
            qunsetenv("XDG_RUNTIME_DIR");

        const QString name = InstanceChannel::serverName();
        ASSERT_FALSE(name.isEmpty());
        const QString folder = QFileInfo(name).path();
        // Comparing canonical paths also catches a folder reached through the planted link.
        EXPECT_NE(QFileInfo(folder).canonicalFilePath(), QFileInfo(elsewhere).canonicalFilePath());
        if (planted) {
            EXPECT_NE(folder, shared);
        }
        EXPECT_NE(folder, openRuntime);
        struct stat info;
        // lstat rather than stat, so a link is judged as the link itself; the folder must be a
        // real directory owned by this user with no group or other bits.
        ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_EQ(info.st_uid, ::getuid());
        EXPECT_EQ(info.st_mode & 077, 0u);

        // And the channel works there.
        InstanceChannel running;
        ASSERT_TRUE(running.listen());
        int received = 0;
        QObject::connect(&running, &InstanceChannel::commandReceived, [&received] { ++received; });
        auto sent =
            sendInBackground(LaunchCommand(LaunchCommand::Verb::Upload, {QStringLiteral("/tmp/a.pdf")}));
        ASSERT_TRUE(test::waitUntil(
            [&] { return sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        EXPECT_TRUE(sent.get());
        EXPECT_TRUE(test::waitUntil([&] { return received == 1; }));
        // Nothing was created through the link.
        EXPECT_TRUE(QDir(elsewhere).isEmpty());
    }
    QFile::remove(shared);
    QDir(shared).removeRecursively();
    // Restores the runtime variable that each row overwrote or unset.
    qputenv("XDG_RUNTIME_DIR", runtimeBefore);
}

// A socket's path holds at most 107 bytes. A runtime folder whose path leaves no room for the socket's
// name is passed over for a private folder where it fits, and the channel works there; where none fits,
// every start is told so in words that name the folder, and no socket, folder or lock is tried.
TEST_F(InstanceChannelTest, ARuntimeFolderOfALongPathIsPassedOverOrNamed)
{
    // sun_path holds 108 bytes on Linux, one of them the terminating NUL, which leaves 107 for the
    // path.
    constexpr qsizetype kLongest = sizeof(sockaddr_un::sun_path) - 1;
    const auto privateFolder = [&](QChar letter) {
        // A folder name of 100 letters under home, so no socket name appended to it fits in 107
        // bytes.
        const QString path = home().path() + QLatin1Char('/') + QString(100, letter);
        EXPECT_TRUE(QDir().mkpath(path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    };
    const QByteArray runtimeBefore = qgetenv("XDG_RUNTIME_DIR"), temporaryBefore = qgetenv("TMPDIR"),
                     dataBefore = qgetenv("XDG_DATA_HOME");
    const QString runtime = privateFolder(QLatin1Char('r'));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    {
        const QString name = InstanceChannel::serverName();
        ASSERT_FALSE(name.isEmpty());
        EXPECT_LE(QFile::encodeName(name).size(), kLongest) << name.toStdString();
        // The runtime folder was passed over for another private folder, which the checks below
        // require.
        EXPECT_FALSE(name.startsWith(runtime)) << name.toStdString();
        struct stat info;
        ASSERT_EQ(::lstat(QFile::encodeName(QFileInfo(name).path()).constData(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_EQ(info.st_uid, ::getuid());
        EXPECT_EQ(info.st_mode & 077, 0u);

        InstanceChannel running;
        ASSERT_TRUE(running.listen());
        int received = 0;
        QObject::connect(&running, &InstanceChannel::commandReceived, [&received] { ++received; });
        auto sent =
            sendInBackground(LaunchCommand(LaunchCommand::Verb::Upload, {QStringLiteral("/tmp/a.pdf")}));
        ASSERT_TRUE(test::waitUntil(
            [&] { return sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        EXPECT_TRUE(sent.get());
        EXPECT_TRUE(test::waitUntil([&] { return received == 1; }));
    }

    // The temporary and the data folder as long: no socket can be anywhere.
    const QString temporary = privateFolder(QLatin1Char('t'));
    const QString data = privateFolder(QLatin1Char('d'));
    qputenv("TMPDIR", QFile::encodeName(temporary));
    qputenv("XDG_DATA_HOME", QFile::encodeName(data));
    QString error;
    // With the temporary and data folders just as long, no candidate fits, and serverName returns
    // empty with the reason set.
    EXPECT_TRUE(InstanceChannel::serverName(&error).isEmpty());
    // The expected text names the runtime folder, the first candidate, together with the 107-byte
    // limit.
    const QString said = StringTable::format(QStringLiteral("InstanceSocketPathTooLong"),
                                             QDir::toNativeSeparators(runtime), QString::number(kLongest));
    EXPECT_EQ(error, said);
    error.clear();
    InstanceChannel channel;
    // Listening and sending both fail with the same words, without trying any socket.
    EXPECT_FALSE(channel.listen(&error));
    EXPECT_EQ(error, said);
    error.clear();
    EXPECT_FALSE(InstanceChannel::sendToRunningInstance(LaunchCommand(), 500, &error));
    EXPECT_EQ(error, said);
    // No socket, folder or lock file was left in any of the three candidates.
    EXPECT_TRUE(QDir(runtime).isEmpty());
    EXPECT_TRUE(QDir(temporary).isEmpty());
    EXPECT_TRUE(QDir(data).isEmpty());

    qputenv("XDG_RUNTIME_DIR", runtimeBefore);
    qputenv("TMPDIR", temporaryBefore);
    qputenv("XDG_DATA_HOME", dataBefore);
}

} // namespace
} // namespace tavrel

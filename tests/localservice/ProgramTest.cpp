/*
 * Runs the built service program as a child process and checks it from outside. Each test finds
 * the program next to the test binary, skips when it is missing, and reads the two-line banner of
 * base URL and owner email. Tests then speak to the program over HTTP, by signals, and through its
 * console. On the console each command's answer ends with a line holding only ".". The tests cover
 * orderly stops on SIGTERM and SIGINT, starting again from a save, saves that cannot be written, a
 * port already taken, and arguments that are refused.
 */
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/resource.h>

namespace tavrel::test {
namespace {

QString programPath()
{
    return QCoreApplication::applicationDirPath() +
           QStringLiteral("/../tools/localservice/tavrel-localservice");
}

struct Started
{
    QString baseUrl;
    QString email;
};

// Each line is waited for until it can be read or the process has stopped. A process that stopped
// early yields empty fields, which the callers' checks then catch.
Started readBanner(QProcess& process)
{
    Started s;
    EXPECT_TRUE(
        waitUntil([&] { return process.canReadLine() || process.state() == QProcess::NotRunning; }, 10000));
    s.baseUrl = QString::fromUtf8(process.readLine()).trimmed();
    EXPECT_TRUE(
        waitUntil([&] { return process.canReadLine() || process.state() == QProcess::NotRunning; }, 10000));
    s.email = QString::fromUtf8(process.readLine()).trimmed();
    return s;
}

// The same seed is served twice, once stopped by SIGTERM and once by SIGINT.
TEST(LocalServiceProgram, ServesASeedAndStopsCleanlyOnSignals)
{
    if (!QFile::exists(programPath()))
        GTEST_SKIP() << "program not built";
    QTemporaryDir dir;
    const QString seed = dir.filePath(QStringLiteral("seed.json"));
    QFile file(seed);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        R"({"owner": {"email": "seed@tavrel.test"}, "documents": [{"kind": "document", "title": "Hello"}]})");
    file.close();

    for (int signal : {SIGTERM, SIGINT}) {
        QProcess process;
        process.start(programPath(),
                      {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--seed"), seed});
        ASSERT_TRUE(process.waitForStarted());
        const Started s = readBanner(process);
        EXPECT_EQ(s.email, QStringLiteral("seed@tavrel.test"));
        ASSERT_TRUE(s.baseUrl.startsWith(QLatin1String("http://127.0.0.1:"))) << s.baseUrl.toStdString();
        httplib::Client client(s.baseUrl.toStdString());
        auto front = client.Get("/");
        ASSERT_TRUE(front);
        EXPECT_EQ(front->status, 200);
        EXPECT_NE(front->body.find("seed@tavrel.test"), std::string::npos);
        // Without a token the feed answers 401, while the front page above needs none.
        EXPECT_EQ(client.Get("/feeds/default/private/full")->status, 401);

        ::kill(pid_t(process.processId()), signal);
        EXPECT_TRUE(waitUntil([&] { return process.state() == QProcess::NotRunning; }, 10000));
        // A normal exit with code 0 shows the program handled the signal. A process ended by the
        // signal would report a crash exit.
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
    }
}

// The console's answer to one command: its lines before the closing ".".
QList<QByteArray> ask(QProcess& process, const QByteArray& command)
{
    // The command is written with a trailing newline, and standard output is gathered until it
    // ends with the "." line.
    process.write(command + '\n');
    QByteArray answer;
    EXPECT_TRUE(waitUntil(
        [&] {
            answer += process.readAllStandardOutput();
            return answer.endsWith("\n.\n") || process.state() == QProcess::NotRunning;
        },
        10000))
        << command.toStdString();
    // Splitting leaves the "." and an empty last piece, and both are removed. For example,
    // "ok\n.\n" splits to "ok", "." and "", leaving just "ok".
    QList<QByteArray> lines = answer.split('\n');
    lines.removeLast();
    lines.removeLast();
    return lines;
}

// What the console's "save" wrote, a new program goes on from: the same changestamp (renames moved it on
// past what a count of the seed's records gives), the same token, and the next change numbered after.
TEST(LocalServiceProgram, AStartFromASaveGoesOnFromItsChangestamp)
{
    if (!QFile::exists(programPath()))
        GTEST_SKIP() << "program not built";
    QTemporaryDir dir;
    const QString saved = dir.filePath(QStringLiteral("saved.json"));
    QByteArray stamp, token, id;
    {
        // This program starts from the generated demo account of 5 documents, with the console on
        // standard input.
        QProcess first;
        first.start(programPath(), {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--seed"),
                                    QStringLiteral("demo"), QStringLiteral("--documents"),
                                    QStringLiteral("5"), QStringLiteral("--console")});
        ASSERT_TRUE(first.waitForStarted());
        readBanner(first);
        id = ask(first, "ids").value(0);
        ASSERT_FALSE(id.isEmpty());
        // Each of the three renames moves the changestamp on.
        for (const char* title : {"One", "Two", "Three"})
            ASSERT_EQ(ask(first, "rename " + id + ' ' + title), QList<QByteArray>{"ok"});
        stamp = ask(first, "changestamp").value(0);
        token = ask(first, "token").value(0);
        ASSERT_EQ(ask(first, "save " + saved.toUtf8()), QList<QByteArray>{"ok"});
        // Closing standard input ends the console, and the program is expected to exit.
        first.closeWriteChannel();
        ASSERT_TRUE(waitUntil([&] { return first.state() == QProcess::NotRunning; }, 10000));
    }
    QProcess again;
    again.start(programPath(), {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--seed"),
                                saved, QStringLiteral("--console")});
    ASSERT_TRUE(again.waitForStarted());
    const Started s = readBanner(again);
    // The new program reports the changestamp the saved one had reached.
    EXPECT_EQ(ask(again, "changestamp").value(0), stamp);
    httplib::Client client(s.baseUrl.toStdString());
    // Changes from that stamp onward must include the last rename, and the token issued before the
    // save must still be accepted.
    auto changes = client.Get("/feeds/default/private/changes?start-index=" + stamp.toStdString(),
                              {{"Authorization", "Bearer " + token.toStdString()}, {"GData-Version", "3"}});
    ASSERT_TRUE(changes);
    EXPECT_EQ(changes->status, 200) << "the token from before the save";
    EXPECT_NE(changes->body.find("<docs:changestamp value='" + stamp.toStdString() + "'/>"),
              std::string::npos);
    EXPECT_NE(changes->body.find("<title>Three</title>"), std::string::npos);
    ASSERT_EQ(ask(again, "rename " + id + " Four"), QList<QByteArray>{"ok"});
    // The first change after the restart is numbered one past the saved stamp.
    EXPECT_EQ(ask(again, "changestamp").value(0), QByteArray::number(stamp.toLongLong() + 1));
    again.closeWriteChannel();
    EXPECT_TRUE(waitUntil([&] { return again.state() == QProcess::NotRunning; }, 10000));
}

// A save the disk cannot take whole (a file size limit, as a disk that fills cuts it; a folder that
// does not exist) says so with the file and the system's reason, and leaves the save before it as it
// was, with nothing beside it. The service goes on.
TEST(LocalServiceProgram, ASaveThatCannotBeWrittenWholeLeavesTheOneBeforeAndSaysWhy)
{
    if (!QFile::exists(programPath()))
        GTEST_SKIP() << "program not built";
    QTemporaryDir dir;
    const QString saved = dir.filePath(QStringLiteral("saved.json"));
    // This is the earlier save that a failed save must leave byte for byte.
    const QByteArray before = "{\"documents\": []}\n";
    {
        QFile file(saved);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(before);
    }
    // The file size limit for the child is 64 KiB.
    constexpr rlim_t kLimit = 64 * 1024;
    QProcess service;
    // Writes past the limit fail with EFBIG rather than end the process.
    service.setChildProcessModifier([] {
        const rlimit limit{kLimit, kLimit};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::signal(SIGXFSZ, SIG_IGN);
    });
    // With 400 documents, a save is expected to outgrow the 64 KiB limit and fail with "File too
    // large".
    service.start(programPath(), {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--seed"),
                                  QStringLiteral("demo"), QStringLiteral("--documents"),
                                  QStringLiteral("400"), QStringLiteral("--console")});
    ASSERT_TRUE(service.waitForStarted());
    readBanner(service);
    struct Row
    {
        const char* name;
        QString path;
        const char* reason;
    };
    const Row rows[] = {
        {"past the file size limit", saved, "File too large"},
        {"into a folder that does not exist", dir.filePath(QStringLiteral("gone/saved.json")),
         "No such file or directory"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QList<QByteArray> answer = ask(service, "save " + row.path.toUtf8());
        ASSERT_EQ(answer.size(), 1);
        // The error line names the target path and then the system's reason.
        EXPECT_TRUE(answer.first().startsWith("error: cannot save " + row.path.toUtf8() + ": "))
            << answer.first().toStdString();
        EXPECT_TRUE(answer.first().contains(row.reason)) << answer.first().toStdString();
    }
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    // Hidden entries are listed too, so no leftover partial file, even a dot-file, escapes the
    // check.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("saved.json")});
    // The console still answers a command after both failed saves.
    EXPECT_EQ(ask(service, "changestamp").size(), 1) << "the service goes on";
    service.closeWriteChannel();
    EXPECT_TRUE(waitUntil([&] { return service.state() == QProcess::NotRunning; }, 10000));
}

// A second service on a port another one listens on is refused with the reason and a non-zero exit,
// rather than share the port and take some of its connections.
TEST(LocalServiceProgram, APortInUseIsRefused)
{
    if (!QFile::exists(programPath()))
        GTEST_SKIP() << "program not built";
    QProcess first;
    first.start(programPath(), {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--seed"),
                                QStringLiteral("demo"), QStringLiteral("--documents"), QStringLiteral("3")});
    ASSERT_TRUE(first.waitForStarted());
    const Started s = readBanner(first);
    // The port is the text after the last ':' of the first program's base URL.
    const QString port = s.baseUrl.section(QLatin1Char(':'), -1);
    ASSERT_FALSE(port.isEmpty()) << s.baseUrl.toStdString();

    QProcess second;
    second.start(programPath(),
                 {QStringLiteral("--port"), port, QStringLiteral("--seed"), QStringLiteral("demo")});
    ASSERT_TRUE(second.waitForStarted());
    ASSERT_TRUE(waitUntil([&] { return second.state() == QProcess::NotRunning; }, 10000));
    // The second program must stop with a non-zero code, and its stderr must name the address and
    // the system's reason.
    EXPECT_NE(second.exitCode(), 0);
    const QString said = QString::fromUtf8(second.readAllStandardError());
    EXPECT_TRUE(said.contains(QStringLiteral("cannot listen on 127.0.0.1:") + port +
                              QStringLiteral(": Address already in use")))
        << said.toStdString();
    // Nothing on standard output means no banner was printed for an address the second program
    // does not hold.
    EXPECT_TRUE(second.readAllStandardOutput().isEmpty()) << "no address is given out";

    httplib::Client client(s.baseUrl.toStdString());
    auto front = client.Get("/");
    ASSERT_TRUE(front);
    EXPECT_EQ(front->status, 200) << "the first goes on";
    ::kill(pid_t(first.processId()), SIGTERM);
    EXPECT_TRUE(waitUntil([&] { return first.state() == QProcess::NotRunning; }, 10000));
}

TEST(LocalServiceProgram, RefusesBadArguments)
{
    if (!QFile::exists(programPath()))
        GTEST_SKIP() << "program not built";
    // The rows give a port above 65535, a seed file that does not exist, and a document count that
    // is not a number. Each must make the program stop with a non-zero code.
    const std::vector<QStringList> rows = {
        {QStringLiteral("--port"), QStringLiteral("99999")},
        {QStringLiteral("--seed"), QStringLiteral("/nonexistent/seed.json")},
        {QStringLiteral("--documents"), QStringLiteral("many")},
    };
    for (const QStringList& args : rows) {
        QProcess process;
        process.start(programPath(), args);
        ASSERT_TRUE(process.waitForStarted());
        EXPECT_TRUE(waitUntil([&] { return process.state() == QProcess::NotRunning; }, 10000));
        EXPECT_NE(process.exitCode(), 0) << args.join(QLatin1Char(' ')).toStdString();
    }
}

} // namespace
} // namespace tavrel::test

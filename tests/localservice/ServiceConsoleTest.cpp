#include "ServiceConsole.h"

#include "LocalServiceFixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

namespace tavrel::test {
namespace {

class ServiceConsoleTest : public LocalServiceFixture
{
protected:
    QByteArray ask(const QString& command) { return m_console.answer(command.toUtf8()); }

    localservice::ServiceConsole m_console{m_service};
};

// Changes made through the console are the service's own, and a command it cannot carry out changes
// nothing; every answer ends with its "." line.
TEST_F(ServiceConsoleTest, CommandsChangeTheAccountOrAnswerAnErrorAndChangeNothing)
{
    generate(3);
    const QString first = m_service.documentIds().constFirst();
    struct Row
    {
        QString command;
        QByteArray answer; // the first line
        bool changes;
    };
    const Row rows[] = {
        {QStringLiteral("rename %1 A title with spaces").arg(first), "ok", true},
        {QStringLiteral("  add   Added by someone  "), "ok", true},
        {QStringLiteral("share %1 ann@example.org writer").arg(first), "ok", true},
        {QStringLiteral("trash %1").arg(first), "ok", true},
        {QStringLiteral("rename document:none Title"), "error: nothing matched", false},
        {QStringLiteral("delete document:none"), "error: nothing matched", false},
        {QStringLiteral("rename %1").arg(first), "error: unknown command rename", false},
        {QStringLiteral("share %1 ann@example.org").arg(first), "error: unknown command share", false},
        {QStringLiteral("add"), "error: unknown command add", false},
        // How the service answers creates: no change of the account.
        {QStringLiteral("etag-moves-after-create on"), "ok", false},
        {QStringLiteral("etag-moves-after-create off"), "ok", false},
        {QStringLiteral("etag-moves-after-create"), "error: unknown command etag-moves-after-create", false},
        {QStringLiteral("etag-moves-after-create sometimes"),
         "error: unknown command etag-moves-after-create", false},
        {QStringLiteral("explode"), "error: unknown command explode", false},
        {QString(), "error: unknown command ", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.command.toStdString());
        const qint64 stamp = m_service.largestChangestamp();
        const QByteArray answer = ask(row.command);
        EXPECT_TRUE(answer.endsWith("\n.\n")) << answer.toStdString();
        EXPECT_EQ(answer.left(answer.indexOf('\n')), row.answer);
        EXPECT_EQ(m_service.largestChangestamp() > stamp, row.changes);
    }
    EXPECT_EQ(m_service.documentTitle(first), QStringLiteral("A title with spaces"));
    EXPECT_EQ(m_service.documentIds().size(), 4);
}

TEST_F(ServiceConsoleTest, ReadsListTheAccountAndTheRequestsReceived)
{
    generate(2);
    const auto lines = [&](const QString& command) {
        QList<QByteArray> all = ask(command).split('\n');
        EXPECT_EQ(all.takeLast(), QByteArray());
        EXPECT_EQ(all.takeLast(), QByteArray("."));
        return all;
    };
    QStringList ids;
    for (const QByteArray& line : lines(QStringLiteral("ids")))
        ids.append(QString::fromUtf8(line));
    EXPECT_EQ(ids, m_service.documentIds());
    EXPECT_EQ(lines(QStringLiteral("changestamp")),
              QList<QByteArray>{QByteArray::number(m_service.largestChangestamp())});

    ASSERT_EQ(ask(QStringLiteral("clear-journal")), QByteArray("ok\n.\n"));
    ASSERT_TRUE(get("/feeds/default/private/full?max-results=1"));
    const QList<QByteArray> journal = lines(QStringLiteral("journal"));
    ASSERT_EQ(journal.size(), 1);
    const QList<QByteArray> fields = journal.first().split(' ');
    ASSERT_EQ(fields.size(), 4);
    EXPECT_EQ(fields[0], "GET");
    EXPECT_EQ(fields[1], "200");
    EXPECT_EQ(fields[3], "/feeds/default/private/full?max-results=1");

    // Who has access to a document, as the changes through the console made it.
    const QString first = m_service.documentIds().constFirst();
    ASSERT_EQ(ask(QStringLiteral("share %1 ann@example.org writer").arg(first)), QByteArray("ok\n.\n"));
    const QList<QByteArray> access = lines(QStringLiteral("acl %1").arg(first));
    ASSERT_FALSE(access.isEmpty());
    EXPECT_EQ(access.first(), "owner " + m_service.ownerEmail().toUtf8());
    EXPECT_TRUE(access.contains("writer user ann@example.org"));
    EXPECT_EQ(ask(QStringLiteral("acl document:none")).left(5), QByteArray("error"));

    // A token the console hands out opens the feeds.
    const QList<QByteArray> token = lines(QStringLiteral("token"));
    ASSERT_EQ(token.size(), 1);
    m_token = token.first().toStdString();
    auto answer = get("/feeds/default/private/full");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
}

// A script slows the service down and restarts it where it stood: "slow" holds every request (until the
// faults are cleared), "save" writes a seed that a new service starts from with the account's changes.
TEST_F(ServiceConsoleTest, SlowHoldsEveryRequestUntilClearedAndSaveWritesTheAccountAsASeed)
{
    generate(3);
    ASSERT_EQ(ask(QStringLiteral("slow 400")), QByteArray("ok\n.\n"));
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(get("/feeds/metadata/default"));
    EXPECT_GE(timer.elapsed(), 400);
    EXPECT_EQ(ask(QStringLiteral("slow soon")).left(5), QByteArray("error"));
    ASSERT_EQ(ask(QStringLiteral("clear-faults")), QByteArray("ok\n.\n"));

    const QString first = m_service.documentIds().constFirst();
    ASSERT_EQ(ask(QStringLiteral("rename %1 Renamed before the restart").arg(first)), QByteArray("ok\n.\n"));
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("saved seed.json"));
    ASSERT_EQ(ask(QStringLiteral("save ") + path), QByteArray("ok\n.\n"));
    EXPECT_EQ(ask(QStringLiteral("save ") + folder.filePath(QStringLiteral("none/seed.json"))).left(5),
              QByteArray("error"));
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    localservice::LocalService restarted;
    QString error;
    ASSERT_TRUE(restarted.loadSeed(saved.readAll(), &error)) << error.toStdString();
    EXPECT_EQ(restarted.documentIds(), m_service.documentIds());
    EXPECT_EQ(restarted.documentTitle(first), QStringLiteral("Renamed before the restart"));
}

} // namespace
} // namespace tavrel::test

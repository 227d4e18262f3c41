/*
 * Checks the text console that drives a local service: each command goes in as one line, and each
 * answer is lines that end with a "." line. The commands change the account (rename, add, share,
 * trash), read it (ids, changestamp, journal, acl, token, count, time), or steer the service
 * (slow, clear-faults, etag-moves-after-create, save). The fixture binds a console to m_service
 * and sends commands through ask(). Tests compare the largest changestamp before and after a
 * command to tell whether it changed the account.
 */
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
    // The command is sent as UTF-8, and the whole answer comes back as raw bytes, its "." line
    // included.
    QByteArray ask(const QString& command) { return m_console.answer(command.toUtf8()); }

    // Base-class members are built before this one, so the fixture's service exists when the
    // console is bound to it.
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
    // A command with too few arguments is answered as an unknown command under its own name. An
    // empty command yields "unknown command " with a trailing space.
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
        // Comparing the stamp before and after each command separates changing commands from
        // refusals and service switches.
        const qint64 stamp = m_service.largestChangestamp();
        const QByteArray answer = ask(row.command);
        // Every answer, error or not, ends in a newline, a ".", and another newline.
        EXPECT_TRUE(answer.endsWith("\n.\n")) << answer.toStdString();
        EXPECT_EQ(answer.left(answer.indexOf('\n')), row.answer);
        EXPECT_EQ(m_service.largestChangestamp() > stamp, row.changes);
    }
    EXPECT_EQ(m_service.documentTitle(first), QStringLiteral("A title with spaces"));
    // Three generated documents plus the one added make 4; trashing does not take the first one
    // out of the ids.
    EXPECT_EQ(m_service.documentIds().size(), 4);
}

TEST_F(ServiceConsoleTest, ReadsListTheAccountAndTheRequestsReceived)
{
    generate(2);
    // Splitting on '\n' leaves an empty last piece after the final newline and "." before it; both
    // are checked and dropped.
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
    // After clear-journal, the single GET is the only journal line. It has four space-separated
    // fields: method and status first, path last.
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
    // The access list starts with the owner's line, followed by one "role scope value" line per
    // rule.
    EXPECT_EQ(access.first(), "owner " + m_service.ownerEmail().toUtf8());
    EXPECT_TRUE(access.contains("writer user ann@example.org"));
    EXPECT_EQ(ask(QStringLiteral("acl document:none")).left(5), QByteArray("error"));

    // A token the console hands out opens the feeds.
    const QList<QByteArray> token = lines(QStringLiteral("token"));
    ASSERT_EQ(token.size(), 1);
    // The console's token replaces the fixture's, so the next get is sent with it.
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
    // While slow 400 is set, each request is held at least 400 ms. An argument that is not a
    // number is refused.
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
    // A path with a space is accepted. A folder that does not exist makes save answer with an
    // error.
    ASSERT_EQ(ask(QStringLiteral("save ") + path), QByteArray("ok\n.\n"));
    EXPECT_EQ(ask(QStringLiteral("save ") + folder.filePath(QStringLiteral("none/seed.json"))).left(5),
              QByteArray("error"));
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    localservice::LocalService restarted;
    QString error;
    // The saved file loads into a new service with the same ids and the rename made through the
    // console.
    ASSERT_TRUE(restarted.loadSeed(saved.readAll(), &error)) << error.toStdString();
    EXPECT_EQ(restarted.documentIds(), m_service.documentIds());
    EXPECT_EQ(restarted.documentTitle(first), QStringLiteral("Renamed before the restart"));
}

// What a benchmark reads of an act at the service: how many documents meet a condition, and the
// service's own time on the requests it answered, by kind, however many came.
TEST_F(ServiceConsoleTest, CountsDocumentsByConditionsAndSumsTheServicesOwnTime)
{
    // Four documents: three without an owner field, counted as the account's own, and a pdf owned
    // by another user and shared with the account.
    const QByteArray seed = R"({"owner": {"email": "demo@tavrel.test", "name": "Demo User"},
     "documents": [
      {"resourceId": "folder:box", "kind": "folder", "title": "Box", "labels": ["starred"]},
      {"resourceId": "document:a", "kind": "document", "title": "A", "parents": ["folder:box"],
       "labels": ["starred", "viewed"]},
      {"resourceId": "document:b", "kind": "document", "title": "B", "labels": ["trashed", "hidden"],
       "acl": [{"scope": "user", "value": "Ann@Example.org", "role": "reader"},
               {"scope": "default", "role": "reader", "key": "k1"}]},
      {"resourceId": "pdf:c", "kind": "pdf", "title": "C", "owner": "bob@example.org",
       "labels": ["viewed"], "acl": [{"scope": "user", "value": "demo@tavrel.test", "role": "writer"}]}
     ]})";
    QString error;
    ASSERT_TRUE(m_service.loadSeed(seed, &error)) << error.toStdString();
    const struct
    {
        const char* expression;
        QByteArray answer;
    } rows[] = {
        {"own", "3\n.\n"},
        {"others", "1\n.\n"},
        {"untrashed+starred", "2\n.\n"},
        {"files+untrashed+unstarred", "1\n.\n"},
        {"viewed+own", "1\n.\n"},
        {"unviewed", "2\n.\n"},
        {"trashed+linked", "1\n.\n"},
        {"unhidden+own", "2\n.\n"},
        {"folders", "1\n.\n"},
        {"in:folder:box", "1\n.\n"},
        {"in:folder:none", "0\n.\n"},
        {"shared:ann@example.org", "1\n.\n"},
        {"others+shared:demo@tavrel.test", "1\n.\n"},
        {"+", "4\n.\n"},
        {"own+unwanted", "error: unknown condition unwanted\n.\n"},
        {"in:", "error: unknown condition in:\n.\n"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ask(QStringLiteral("count ") + QLatin1String(row.expression)), row.answer)
            << row.expression;
    // Left by the account, a document is none of its own.
    ASSERT_TRUE(send("DELETE", "/feeds/default/private/full/pdf:c?delete=true", "", {{"If-Match", "*"}}));
    EXPECT_EQ(ask(QStringLiteral("count others")), QByteArray("0\n.\n"));

    ASSERT_EQ(ask(QStringLiteral("clear-time")), QByteArray("ok\n.\n"));
    // After clear-time, the time answer reports zero requests and zero microseconds.
    EXPECT_EQ(ask(QStringLiteral("time")), QByteArray("requests 0\nhandling-us 0\n.\n"));
    ASSERT_TRUE(get("/feeds/default/private/full/document:a"));
    ASSERT_TRUE(get("/feeds/default/private/full/folder%3Abox"));
    ASSERT_TRUE(get("/feeds/metadata/default"));
    // Three requests of two kinds give six pieces: the requests line, the handling-us total, one
    // line per kind, ".", and the empty piece after it.
    QList<QByteArray> lines = ask(QStringLiteral("time")).split('\n');
    ASSERT_EQ(lines.size(), 6) << lines.join('|').toStdString();
    EXPECT_EQ(lines[0], "requests 3");
    // The total is the number after the first space of the handling-us line.
    const qint64 total = lines[1].mid(lines[1].indexOf(' ') + 1).toLongLong();
    qint64 sum = 0;
    QStringList kinds;
    // Each kind line has four fields: count, microseconds, method and path pattern. The per-kind
    // times must add up to the total.
    for (const QByteArray& line : lines.mid(2, 2)) {
        const QList<QByteArray> fields = line.split(' ');
        ASSERT_EQ(fields.size(), 4);
        sum += fields[1].toLongLong();
        kinds.append(QString::fromUtf8(fields[0] + ' ' + fields[2] + ' ' + fields[3]));
    }
    EXPECT_GT(total, 0);
    EXPECT_EQ(sum, total);
    // Both entry GETs fall under one "{id}" pattern, so the first kind has count 2 whatever the
    // ids are.
    EXPECT_EQ(kinds, (QStringList{QStringLiteral("2 GET /feeds/default/private/full/{id}"),
                                  QStringLiteral("1 GET /feeds/metadata/default")}));
    ASSERT_EQ(ask(QStringLiteral("clear-time")), QByteArray("ok\n.\n"));
    EXPECT_EQ(ask(QStringLiteral("time")), QByteArray("requests 0\nhandling-us 0\n.\n"));
}

} // namespace
} // namespace tavrel::test

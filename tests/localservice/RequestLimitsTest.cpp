// What a client may make the service hold or wait for: a request's lines, its head as a whole and the time
// it takes, its body however framed. Past a limit the service answers at once, closes the connection and
// reads nothing more of it; what it refuses for its token or its path it refuses before reading a body;
// and it goes on answering everyone else.
#include "LocalServiceFixture.h"
#include "OAuthResource.h"
#include "RequestLimitServer.h"
#include "support/WaitUntil.h"

#include <QElapsedTimer>
#include <QUrl>
#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace tavrel::test {
namespace {

class RequestLimitsTest : public LocalServiceFixture
{
protected:
    QByteArray auth() const { return "Authorization: Bearer " + QByteArray::fromStdString(m_token) + "\r\n"; }

    // A document whose content is "old", and the request that deletes it for good.
    QString keptDocument(QByteArray* remove)
    {
        const QString rid = m_service.addDocument(QStringLiteral("Kept"), QStringLiteral("file"));
        EXPECT_TRUE(m_service.setDocumentContent(rid, "old"));
        *remove = "DELETE /feeds/default/private/full/" + QUrl::toPercentEncoding(rid) +
                  "?delete=true HTTP/1.1\r\n" + auth() + "If-Match: *\r\n\r\n";
        return rid;
    }

    static QByteArray chunked(const QByteArray& body)
    {
        return QByteArray::number(body.size(), 16) + "\r\n" + body + "\r\n0\r\n\r\n";
    }

    // The status lines of what the server wrote, "100 Continue" included.
    static QList<QByteArray> statusLines(const QByteArray& written)
    {
        QList<QByteArray> lines;
        for (qsizetype at = written.indexOf("HTTP/1.1 "); at >= 0; at = written.indexOf("HTTP/1.1 ", at + 1))
            lines << written.mid(at, written.indexOf("\r\n", at) - at);
        return lines;
    }

    struct Row
    {
        const char* what;
        QByteArray head; // "$DOC" stands for the document's resource id
        QByteArray body;
        QByteArray status;   // of the one answer the request gets
        QByteArray words;    // in that answer
        bool readOn = false; // the connection goes on: the request after it is read
    };

    // Sends each row's request, then the deletion of a document, on one connection (in memory): a
    // refused request is answered alone, closes the connection and changes nothing, so the document
    // stays as it was; a request the service takes is followed by the deletion.
    void expectRows(const std::vector<Row>& rows)
    {
        for (const Row& row : rows) {
            SCOPED_TRACE(row.what);
            QByteArray remove;
            const QString rid = keptDocument(&remove);
            const qint64 stamp = m_service.largestChangestamp();
            QByteArray head = row.head;
            head.replace("$DOC", QUrl::toPercentEncoding(rid));
            const QByteArray written = m_service.handleConnection(head + row.body + remove);
            QList<QByteArray> answers = statusLines(written);
            const bool continued = !answers.isEmpty() && answers.first() == "HTTP/1.1 100 Continue";
            if (continued)
                answers.removeFirst();
            ASSERT_FALSE(answers.isEmpty()) << written.left(400).constData();
            EXPECT_TRUE(answers.first().startsWith("HTTP/1.1 " + row.status))
                << written.left(400).constData();
            EXPECT_TRUE(written.contains(row.words)) << written.left(400).constData();
            if (row.readOn) {
                EXPECT_EQ(answers.size(), 2) << written.constData();
                EXPECT_TRUE(m_service.documentTitle(rid).isEmpty()) << "the deletion was read";
                continue;
            }
            EXPECT_FALSE(continued) << "no \"100 Continue\" for a body that is not read";
            EXPECT_EQ(answers.size(), 1) << written.left(400).constData();
            // The one answer is framed by its length and ends what was written.
            const qsizetype headEnd = written.indexOf("\r\n\r\n");
            EXPECT_TRUE(written.left(headEnd + 2)
                            .contains("\r\nContent-Length: " +
                                      QByteArray::number(written.size() - headEnd - 4) + "\r\n"))
                << written.left(400).constData();
            EXPECT_TRUE(written.left(headEnd + 2).contains("\r\nConnection: close\r\n"));
            EXPECT_EQ(written.left(headEnd + 2).count("\r\nConnection: "), 1);
            EXPECT_FALSE(written.left(headEnd + 2).contains("Keep-Alive")) << "a refusal keeps nothing open";
            EXPECT_EQ(m_service.document(rid).content, "old") << "nothing stored";
            EXPECT_EQ(m_service.largestChangestamp(), stamp);
        }
    }

    // Sends `head` on a connection of its own, then `byte` every 50 ms, until the service ends the
    // connection: what it answered.
    std::string trickle(const std::string& head, char byte)
    {
        const int fd = connectRaw();
        if (fd < 0)
            return {};
        ::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
        std::string received;
        bool ended = false;
        QElapsedTimer sinceByte;
        sinceByte.start();
        waitUntil(
            [&] {
                // Each read is quick, only the whole is late.
                if (sinceByte.elapsed() >= 50 && received.empty()) {
                    ::send(fd, &byte, 1, MSG_NOSIGNAL);
                    sinceByte.restart();
                }
                char buffer[4096];
                ssize_t n = 0;
                while ((n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0)
                    received.append(buffer, size_t(n));
                ended = ended || n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
                return ended;
            },
            20000);
        ::close(fd);
        return received;
    }

    // Connections that each sent `start` and no more, held open.
    std::vector<int> holdConnections(size_t count, const std::string& start)
    {
        std::vector<int> held;
        for (size_t i = 0; i < count; ++i) {
            const int fd = connectRaw();
            EXPECT_GE(fd, 0);
            if (fd < 0)
                break;
            held.push_back(fd);
            EXPECT_EQ(::send(fd, start.data(), start.size(), MSG_NOSIGNAL), ssize_t(start.size()));
        }
        return held;
    }

    // Each of the connections is still open and unanswered; then closed.
    static void expectStillWaitingAndClose(const std::vector<int>& held)
    {
        for (const int fd : held) {
            char byte = 0;
            EXPECT_EQ(::recv(fd, &byte, 1, MSG_DONTWAIT), -1) << "still waiting for an answer";
            EXPECT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK);
            ::close(fd);
        }
    }

    // The service still answers another client.
    void expectAnswered()
    {
        reconnect();
        auto metadata = get("/feeds/metadata/default");
        ASSERT_TRUE(metadata);
        EXPECT_EQ(metadata->status, 200);
    }
};

const qint64 kBodyLimit = 64 * 1024;

// A line of a request past the server's limit (a request line, a header line, a chunk's size line or its
// extension, the trailer) is refused once it passes it, with words that name it and the connection
// closed: the service never waits for its end, nor holds it whole, nor reads what follows.
TEST_F(RequestLimitsTest, AnOverlongLineIsRefusedBeforeItEnds)
{
    const QString rid = m_service.addDocument(QStringLiteral("Kept"));
    const QByteArray remove = "DELETE /feeds/default/private/full/" + QUrl::toPercentEncoding(rid) +
                              "?delete=true HTTP/1.1\r\n" + auth() + "If-Match: *\r\n\r\n";
    const QByteArray line(1 << 20, 'a');
    const QByteArray metadata = "GET /feeds/metadata/default HTTP/1.1\r\n" + auth() + "\r\n";
    const QByteArray media =
        "PUT /feeds/default/media/x HTTP/1.1\r\n" + auth() + "Transfer-Encoding: chunked\r\n\r\n";
    struct Case
    {
        const char* what;
        QByteArray sent;
        QByteArray status;
        QByteArray words;
    };
    const Case cases[] = {
        {"a request line",
         "GET /feeds/default/private/full?q=" + line + " HTTP/1.1\r\n" + auth() + "\r\n" + remove,
         "HTTP/1.1 414 ", "The request line is too long."},
        {"a header line",
         "GET /feeds/default/private/full HTTP/1.1\r\n" + auth() + "X-Long: " + line + "\r\n\r\n" + remove,
         "HTTP/1.1 431 ", "A header line is too long."},
        {"a header line after a request",
         metadata + "GET / HTTP/1.1\r\n" + "X-Long: " + line + "\r\n\r\n" + remove, "HTTP/1.1 431 ",
         "A header line is too long."},
        {"a chunk size line after a request", metadata + media + line + "\r\n" + remove, "HTTP/1.1 400 ",
         "A chunk-size line is too long."},
        {"a chunk extension", media + "3;x=" + line + "\r\nnew\r\n0\r\n\r\n" + remove, "HTTP/1.1 400 ",
         "A chunk-size line is too long."},
        {"a trailer line", media + "3\r\nnew\r\n0\r\nX-Late: " + line + "\r\n\r\n" + remove, "HTTP/1.1 431 ",
         "A trailer line is too long."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray written = m_service.handleConnection(c.sent);
        const qsizetype refusal = written.indexOf(c.status);
        ASSERT_GE(refusal, 0) << written.left(400).constData();
        EXPECT_EQ(written.count("HTTP/1.1 "), written.startsWith(c.status) ? 1 : 2) << written.constData();
        EXPECT_TRUE(written.mid(refusal).contains("Connection: close\r\n"));
        EXPECT_TRUE(written.mid(refusal).contains(c.words)) << written.mid(refusal).constData();
    }
    EXPECT_EQ(m_service.documentTitle(rid), QStringLiteral("Kept"));
}

// The head as a whole and the body, however framed, past their limits.
TEST_F(RequestLimitsTest, ARequestPastItsLimitsIsRefusedAndNothingAfterItIsRead)
{
    m_service.setBodyLimit(kBodyLimit);
    QByteArray lines; // 64 KiB and more of header lines, each within its own limit
    for (int i = 0; i < 10; ++i)
        lines += "X-Filler-" + QByteArray::number(i) + ": " + QByteArray(8000, 'f') + "\r\n";
    const QByteArray media =
        "PUT /feeds/default/media/$DOC HTTP/1.1\r\n" + auth() + "If-Match: *\r\nContent-Type: text/plain\r\n";
    const QByteArray large(kBodyLimit + 1, 'x');
    const std::vector<Row> rows = {
        {"a head of many lines",
         "GET /feeds/default/private/full HTTP/1.1\r\n" + auth() + lines + "\r\n",
         {},
         "431 ",
         "The request's head is too large."},
        {"a head of many lines without a token",
         "POST /nowhere HTTP/1.1\r\n" + lines + "\r\n",
         {},
         "431 ",
         "The request's head is too large."},
        {"a chunked body past the body limit", media + "Transfer-Encoding: chunked\r\n\r\n",
         chunked(large.left(kBodyLimit / 2)).chopped(5) + chunked(large.mid(kBodyLimit / 2)), "413 ",
         "above the limit"},
        {"a stated length past the body limit",
         media + "Content-Length: " + QByteArray::number(large.size()) + "\r\n\r\n", large, "413 ",
         "above the limit"},
        {"a body within the limit, chunked", media + "Transfer-Encoding: chunked\r\n\r\n",
         chunked(large.left(kBodyLimit)), "200 ", "<entry", true},
    };
    expectRows(rows);
    expectAnswered();
}

// Without a valid token, or to a path no route takes, a request is answered before its body is read, and
// one that asks before it sends its body hears "100 Continue" only when the body will be read.
TEST_F(RequestLimitsTest, ARequestRefusedForItsHeadIsAnsweredBeforeItsBody)
{
    m_service.setBodyLimit(kBodyLimit);
    const QByteArray media =
        "PUT /feeds/default/media/$DOC HTTP/1.1\r\nIf-Match: *\r\nContent-Type: text/plain\r\n";
    const QByteArray body = "new";
    const QByteArray stated = "Content-Length: 3\r\n\r\n";
    const QByteArray coded = "Transfer-Encoding: chunked\r\n\r\n";
    const QByteArray expect = "Expect: 100-continue\r\n";
    const QByteArray above = "Content-Length: " + QByteArray::number(kBodyLimit + 1) + "\r\n\r\n";
    const std::vector<Row> rows = {
        {"a chunked body without a token", "POST /nowhere HTTP/1.1\r\n" + coded, chunked(body), "401 ",
         "WWW-Authenticate"},
        {"a stated body without a token", media + stated, body, "401 ", "WWW-Authenticate"},
        {"a chunked body to no route", "POST /nowhere HTTP/1.1\r\n" + auth() + coded, chunked(body), "404 ",
         "Not Found"},
        {"asking to continue without a token", media + expect + stated, body, "401 ", "WWW-Authenticate"},
        {"asking to continue to no route", "PUT /nowhere HTTP/1.1\r\n" + auth() + expect + stated, body,
         "404 ", "Not Found"},
        {"asking to continue past the body limit", media + auth() + expect + above,
         QByteArray(kBodyLimit + 1, 'x'), "413 ", "above the limit"},
        {"asking to continue with a malformed length", media + auth() + expect + "Content-Length: 3x\r\n\r\n",
         body, "400 ", "Invalid Content-Length"},
        {"asking to continue with a body that will be read", media + auth() + expect + stated, body, "200 ",
         "<entry", true},
    };
    expectRows(rows);

    // On a socket the answer comes while the body is still being sent, long before it could end.
    const std::string chunk = "10000\r\n" + std::string(0x10000, 'x') + "\r\n";
    const size_t bound = size_t(256) << 20;
    const Flood flood = sendUntilAnswered(
        "POST /nowhere HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n", chunk, bound);
    EXPECT_TRUE(flood.answered);
    EXPECT_LT(flood.sent, bound);
    EXPECT_EQ(flood.received.rfind("HTTP/1.1 401 ", 0), 0u) << flood.received;
    expectAnswered();
}

// A body the server would read otherwise than its client meant (a chunk longer than its size, a length
// and a coding at once, a coding the server does not read, a body where none is read) is refused or ends
// its connection: no part of it is ever taken for a request, nor stored as a body.
TEST_F(RequestLimitsTest, ABodyFramedAmbiguouslyIsNeverTakenForAnother)
{
    const QByteArray media =
        "PUT /feeds/default/media/$DOC HTTP/1.1\r\n" + auth() + "If-Match: *\r\nContent-Type: text/plain\r\n";
    const std::vector<Row> rows = {
        {"a chunk longer than its size", media + "Transfer-Encoding: chunked\r\n\r\n",
         "3\r\nnewer\r\n0\r\n\r\n", "400 ", "Malformed chunked body"},
        {"a size that is no number", media + "Transfer-Encoding: chunked\r\n\r\n", "new\r\n0\r\n\r\n", "400 ",
         ""},
        {"a length and a coding", media + "Content-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n",
         "3\r\nnew\r\n0\r\n\r\n", "400 ", "both a Content-Length and a Transfer-Encoding"},
        {"a coding the server does not read", media + "Transfer-Encoding: gzip\r\n\r\n", "new", "400 ",
         "Unsupported Transfer-Encoding"},
        {"a read with a body",
         "GET /feeds/metadata/default HTTP/1.1\r\n" + auth() + "Content-Length: 3\r\n\r\n", "new", "200 ",
         "largestChangestamp"},
        {"a read with a chunked body",
         "GET /feeds/metadata/default HTTP/1.1\r\n" + auth() + "Transfer-Encoding: chunked\r\n\r\n",
         "3\r\nnew\r\n0\r\n\r\n", "200 ", "largestChangestamp"},
        {"a method the service has no route for, with a body",
         "OPTIONS /feeds/metadata/default HTTP/1.1\r\n" + auth() + "Content-Length: 3\r\n\r\n", "new", "4",
         ""},
    };
    expectRows(rows);
    expectAnswered();
}

// On a socket each of these is answered as soon as it passes its limit, whatever more the client sends,
// and the service answers other clients all the while.
TEST_F(RequestLimitsTest, AHostileRequestIsAnsweredWhileItIsStillBeingSent)
{
    m_service.setBodyLimit(1 << 20);
    const QString rid = m_service.addDocument(QStringLiteral("Kept"), QStringLiteral("file"));
    ASSERT_TRUE(m_service.setDocumentContent(rid, "old"));
    const std::string token = "Authorization: Bearer " + m_token + "\r\n";
    const std::string chunk = "10000\r\n" + std::string(0x10000, 'x') + "\r\n";
    struct Case
    {
        const char* what;
        std::string head;
        std::string piece;
        const char* status;
    };
    const Case cases[] = {
        {"a request line", "GET /feeds/default/private/full?q=", std::string(64 * 1024, 'a'), "414"},
        {"a header line", "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Long: ", std::string(64 * 1024, 'a'),
         "431"},
        {"header lines", "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n",
         "X-Filler: " + std::string(8000, 'f') + "\r\n", "431"},
        {"a chunk-size line",
         "PUT /feeds/default/media/x HTTP/1.1\r\n" + token + "Transfer-Encoding: chunked\r\n\r\n",
         std::string(64 * 1024, '0'), "400"},
        {"a chunked body without a token",
         "PUT /feeds/default/media/" + QUrl::toPercentEncoding(rid).toStdString() +
             " HTTP/1.1\r\nHost: 127.0.0.1\r\nIf-Match: *\r\nTransfer-Encoding: chunked\r\n\r\n",
         chunk, "401"},
        {"a chunked body past the limit",
         "PUT /feeds/default/media/" + QUrl::toPercentEncoding(rid).toStdString() + " HTTP/1.1\r\n" + token +
             "If-Match: *\r\nTransfer-Encoding: chunked\r\n\r\n",
         chunk, "413"},
    };
    const size_t bound = size_t(256) << 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Flood flood = sendUntilAnswered(c.head, c.piece, bound);
        EXPECT_TRUE(flood.answered);
        EXPECT_LT(flood.sent, bound) << "answered before the request could end";
        EXPECT_EQ(flood.received.rfind(std::string("HTTP/1.1 ") + c.status + ' ', 0), 0u) << flood.received;
        EXPECT_NE(flood.received.find("Connection: close\r\n"), std::string::npos) << flood.received;
        EXPECT_EQ(m_service.document(rid).content, "old");
        expectAnswered();
    }
}

// Clients that send their heads slowly each hold a connection, not the service: a client that comes
// after them is answered while they all still wait. (They used to take every one of the server's
// threads, and others waited until they went.)
TEST_F(RequestLimitsTest, SlowHeadsDoNotKeepOtherClientsWaiting)
{
    m_service.setHeadTimeLimit(120000);
    std::vector<int> slow;
    for (int i = 0; i < 100; ++i) {
        const int fd = connectRaw();
        ASSERT_GE(fd, 0);
        slow.push_back(fd);
        const std::string part = "GET /feeds/metadata/default HTTP/1.1\r\nX-Slow: ";
        ASSERT_EQ(::send(fd, part.data(), part.size(), MSG_NOSIGNAL), ssize_t(part.size()));
    }
    expectAnswered();
    for (const int fd : slow) {
        char byte = 0;
        EXPECT_EQ(::recv(fd, &byte, 1, MSG_DONTWAIT), -1) << "still waiting for its head";
        EXPECT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK);
        ::close(fd);
    }
}

// A head must arrive whole within its time limit, however steadily its bytes trickle in: past it the
// request is answered 408 and its connection closed.
TEST_F(RequestLimitsTest, AHeadThatTakesTooLongIsRefusedWhenItsTimeIsUp)
{
    m_service.setHeadTimeLimit(300);
    const int fd = connectRaw();
    ASSERT_GE(fd, 0);
    const std::string part =
        "GET /feeds/metadata/default HTTP/1.1\r\n" + ("Authorization: Bearer " + m_token);
    ASSERT_EQ(::send(fd, part.data(), part.size(), MSG_NOSIGNAL), ssize_t(part.size()));
    std::string received;
    bool ended = false;
    QElapsedTimer sinceByte;
    sinceByte.start();
    EXPECT_TRUE(waitUntil(
        [&] {
            // A byte every 50 ms: each read is quick, only the whole head is late.
            if (sinceByte.elapsed() >= 50 && received.empty()) {
                ::send(fd, "x", 1, MSG_NOSIGNAL);
                sinceByte.restart();
            }
            char buffer[4096];
            ssize_t n = 0;
            while ((n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0)
                received.append(buffer, size_t(n));
            ended = ended || n == 0;
            return ended;
        },
        10000));
    ::close(fd);
    EXPECT_EQ(received.rfind("HTTP/1.1 408 ", 0), 0u) << received;
    EXPECT_NE(received.find("Connection: close\r\n"), std::string::npos) << received;
    EXPECT_NE(received.find("The request's head did not arrive in time."), std::string::npos) << received;
    expectAnswered();
}

// The token route is reached without a token: what it reads is a short form, and a larger body is refused
// before it is read (stated) or as soon as it passes the form's limit (chunked), never held.
TEST_F(RequestLimitsTest, ATokenFormIsReadOnlyUpToItsLimit)
{
    using localservice::OAuthResource;
    const QByteArray token =
        "POST /o/oauth2/token HTTP/1.1\r\nContent-Type: application/x-www-form-urlencoded\r\n";
    const QByteArray form = "grant_type=refresh_token&refresh_token=none&padding=";
    const QByteArray within = form + QByteArray(OAuthResource::kMostFormBytes - form.size(), 'p');
    const QByteArray above = within + 'p';
    const auto stated = [](const QByteArray& body) {
        return "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
    };
    const std::vector<Row> rows = {
        {"a stated form past the limit", token + stated(above), above, "413 ", "above the limit"},
        {"a chunked form past the limit", token + "Transfer-Encoding: chunked\r\n\r\n",
         chunked(above.left(100)).chopped(5) + chunked(above.mid(100)), "413 ", "above the limit"},
        {"asking to continue with a form past the limit", token + "Expect: 100-continue\r\n" + stated(above),
         above, "413 ", "above the limit"},
        {"a form of 500 MiB", token + "Content-Length: 524288000\r\n\r\n", above, "413 ", "above the limit"},
        {"a form within the limit", token + stated(within), within, "400 ", "invalid_grant", true},
        {"a chunked form within the limit", token + "Transfer-Encoding: chunked\r\n\r\n", chunked(within),
         "400 ", "invalid_grant", true},
    };
    expectRows(rows);

    // On a socket the answer comes while the body is still being sent, and nothing of it is kept.
    const std::string head = "POST /o/oauth2/token HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    const size_t bound = size_t(64) << 20;
    struct Case
    {
        const char* what;
        std::string head;
        std::string piece;
    };
    const Case cases[] = {
        {"a stated form of 500 MiB", head + "Content-Length: 524288000\r\n\r\n", std::string(0x10000, 'x')},
        {"a chunked form without end", head + "Transfer-Encoding: chunked\r\n\r\n",
         "10000\r\n" + std::string(0x10000, 'x') + "\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_service.clearJournal();
        const Flood flood = sendUntilAnswered(c.head, c.piece, bound);
        EXPECT_TRUE(flood.answered);
        EXPECT_LT(flood.sent, bound);
        EXPECT_EQ(flood.received.rfind("HTTP/1.1 413 ", 0), 0u) << flood.received;
        const QList<localservice::JournalEntry> journal = m_service.journal();
        ASSERT_FALSE(journal.isEmpty());
        EXPECT_EQ(journal.last().status, 413);
        EXPECT_LE(journal.last().bodySize, OAuthResource::kMostFormBytes);
        EXPECT_TRUE(journal.last().body.isEmpty());
    }
    expectAnswered();
}

// A body, however framed and wherever it goes, must arrive within its time limit of the head's end, however
// steadily its bytes trickle: past it the request is answered 408, its connection closed, and nothing of it
// applied.
TEST_F(RequestLimitsTest, ABodyThatTakesTooLongIsRefusedWhenItsTimeIsUp)
{
    m_service.setBodyTimeLimit(300);
    const QString rid = m_service.addDocument(QStringLiteral("Kept"), QStringLiteral("file"));
    ASSERT_TRUE(m_service.setDocumentContent(rid, "old"));
    const std::string media = "PUT /feeds/default/media/" + QUrl::toPercentEncoding(rid).toStdString() +
                              " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + m_token +
                              "\r\nIf-Match: *\r\nContent-Type: text/plain\r\n";
    struct Case
    {
        const char* what;
        std::string head;
    };
    const Case cases[] = {
        {"a token form without a token",
         "POST /o/oauth2/token HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 4000\r\n\r\ngrant_type="},
        {"a stated body with a token", media + "Content-Length: 4000\r\n\r\nnew"},
        {"a chunked body with a token", media + "Transfer-Encoding: chunked\r\n\r\nfa0\r\nnew"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_service.clearJournal();
        const std::string received = trickle(c.head, 'x');
        EXPECT_EQ(received.rfind("HTTP/1.1 408 ", 0), 0u) << received;
        EXPECT_NE(received.find("Connection: close\r\n"), std::string::npos) << received;
        EXPECT_NE(received.find("The request's body did not arrive in time."), std::string::npos) << received;
        const QList<localservice::JournalEntry> journal = m_service.journal();
        ASSERT_FALSE(journal.isEmpty());
        EXPECT_EQ(journal.last().status, 408);
        EXPECT_EQ(m_service.document(rid).content, "old");
    }
    expectAnswered();
}

// Clients that send their bodies slowly each hold a connection, not the service, as slow heads do: a client
// that comes after them is answered while they all still send.
TEST_F(RequestLimitsTest, SlowBodiesDoNotKeepOtherClientsWaiting)
{
    m_service.setBodyTimeLimit(120000);
    const std::vector<int> slow =
        holdConnections(100, "POST /o/oauth2/token HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: "
                             "100\r\n\r\ngrant_type=");
    expectAnswered();
    expectStillWaitingAndClose(slow);
}

// Past the connections the service reads and those that may wait for them, a connection is answered at once:
// 503 with a reason, a time to try again and its connection closed, nothing read. Once the crowd goes,
// everyone is answered again.
TEST_F(RequestLimitsTest, ConnectionsPastTheQueueAreTurnedAwayAtOnce)
{
    using localservice::RequestLimitServer;
    m_service.setHeadTimeLimit(600000);
    const std::vector<int> held =
        holdConnections(RequestLimitServer::kMostConnections + RequestLimitServer::kMostWaiting,
                        "GET /feeds/metadata/default HTTP/1.1\r\nX-Slow: ");
    const int fd = connectRaw();
    ASSERT_GE(fd, 0);
    const std::string request = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string received;
    EXPECT_TRUE(waitUntil(
        [&] {
            char buffer[4096];
            ssize_t n = 0;
            while ((n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0)
                received.append(buffer, size_t(n));
            return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
        },
        10000))
        << "the service closed the connection";
    ::close(fd);
    EXPECT_EQ(received.rfind("HTTP/1.1 503 ", 0), 0u) << received;
    EXPECT_NE(received.find("The service is busy"), std::string::npos) << received;
    EXPECT_NE(received.find("\r\nRetry-After: 1\r\n"), std::string::npos) << received;
    EXPECT_NE(received.find("\r\nConnection: close\r\n"), std::string::npos) << received;
    EXPECT_EQ(received.find("Keep-Alive"), std::string::npos) << received;
    expectStillWaitingAndClose(held);

    // The places free as the crowd goes; a client may be told to try again until they did.
    EXPECT_TRUE(waitUntil(
        [&] {
            reconnect();
            const auto metadata = get("/feeds/metadata/default");
            return metadata && metadata->status == 200;
        },
        20000));
}

// What a refusal says names what happened: a chunked body that ended short is not said to fall short of a
// length it never stated, and a method an address does not take is answered with those it does.
TEST_F(RequestLimitsTest, ARefusalSaysWhatWasRefused)
{
    const QString rid = m_service.addDocument(QStringLiteral("Kept"), QStringLiteral("file"));
    const QByteArray media = "PUT /feeds/default/media/" + QUrl::toPercentEncoding(rid) + " HTTP/1.1\r\n" +
                             auth() + "If-Match: *\r\nContent-Type: text/plain\r\n";
    struct Ended
    {
        const char* what;
        QByteArray sent; // the connection ends after it
        QByteArray words;
        QByteArray notWords;
    };
    const Ended ended[] = {
        {"a chunked body", media + "Transfer-Encoding: chunked\r\n\r\n5\r\nab", "ended before its last chunk",
         "Content-Length"},
        {"a chunked body between its chunks", media + "Transfer-Encoding: chunked\r\n\r\n2\r\nab\r\n",
         "ended before its last chunk", "Content-Length"},
        {"a stated body", media + "Content-Length: 5\r\n\r\nab", "shorter than its Content-Length", "chunk"},
    };
    for (const Ended& e : ended) {
        SCOPED_TRACE(e.what);
        const QByteArray written = m_service.handleConnection(e.sent);
        EXPECT_TRUE(written.startsWith("HTTP/1.1 400 ")) << written.constData();
        EXPECT_TRUE(written.contains(e.words)) << written.constData();
        EXPECT_FALSE(written.mid(written.indexOf("\r\n\r\n")).contains(e.notWords)) << written.constData();
        EXPECT_FALSE(written.contains("Keep-Alive")) << written.constData();
    }

    const QByteArray doc = "/feeds/default/private/full/" + QUrl::toPercentEncoding(rid);
    const QByteArray ownersRule = QUrl::toPercentEncoding(QStringLiteral("user:") + m_service.ownerEmail());
    struct NotAllowed
    {
        QByteArray line;
        QByteArray allowed;
    };
    const NotAllowed notAllowed[] = {
        {"DELETE /feeds/default/private/full", "GET, POST"},
        {"POST " + doc, "GET, PUT, DELETE"},
        {"PATCH /feeds/default/media/" + QUrl::toPercentEncoding(rid), "GET, HEAD, PUT"},
        {"PUT /feeds/default/private/full/batch", "POST"},
        {"PUT " + doc + "/acl", "GET, POST"},
        {"POST " + doc + "/acl/" + ownersRule, "GET, PUT, DELETE"},
        {"GET /feeds/upload/create-session/default/private/full", "POST"},
        {"DELETE /m8/feeds/contacts/default/full", "GET, POST"},
    };
    for (const NotAllowed& row : notAllowed) {
        SCOPED_TRACE(row.line.constData());
        const localservice::DirectAnswer answer =
            m_service.handleMessage(row.line + " HTTP/1.1\r\n" + auth() + "Content-Length: 0\r\n\r\n");
        EXPECT_EQ(answer.status, 405);
        QByteArray allow;
        for (const auto& [name, value] : answer.headers)
            if (name.compare("Allow", Qt::CaseInsensitive) == 0)
                allow = value;
        EXPECT_EQ(allow, row.allowed);
    }
}

} // namespace
} // namespace tavrel::test

// Requests no client of ours sends, but anything on the machine may: the service answers them (400 where
// they make no sense) and applies nothing of them.
#include "Journal.h"
#include "LocalServiceFixture.h"
#include "support/WaitUntil.h"

#include <QUrl>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tavrel::test {
namespace {

// Fixture for requests a well-behaved client would not send. It adds a raw sender whose only
// evidence is the journal, an in-process sender that carries the token, and small readers for
// answers and entries.
class HostileRequestsTest : public LocalServiceFixture
{
protected:
    // Sends `bytes` on a connection of its own and ends it there (the body ends with them, whatever its
    // length said), then waits for the service to note the request. The service answers nobody who
    // stopped sending, so what it did shows in its journal and its account.
    bool sendAndEnd(const std::string& bytes)
    {
        // The journal size is read before connecting, so any entry the service adds after this
        // point counts as new, even one noted while the bytes are still going out.
        const qsizetype before = m_service.journal().size();
        const int fd = connectRaw();
        if (fd < 0)
            return false;
        // The request counts as sent only when one call takes every byte. On a short send the wait
        // below is skipped and the call returns false. MSG_NOSIGNAL keeps a connection the service
        // already closed from raising SIGPIPE in the test process.
        const bool sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
        ::shutdown(fd, SHUT_WR);
        // This runs after the write half is shut, so the service sees the end of the stream. The
        // wait ends as soon as the journal holds more entries than before, or at the bound of
        // 10000.
        const bool noted = sent && waitUntil([&] { return m_service.journal().size() > before; }, 10000);
        ::close(fd);
        // The descriptor is closed whether or not the request was noted, so a failing row leaks
        // nothing into the next one.
        return noted;
    }

    // One request message handled in-process, with the account's token.
    localservice::DirectAnswer handle(const QByteArray& line, const QByteArray& headers = {},
                                      const QByteArray& body = {})
    {
        // No Content-Length is added, so callers that pass a body also pass that header, each
        // header ending in CRLF. For example, handle("GET /x") becomes "GET /x HTTP/1.1", the
        // Authorization line with the token, and an empty line.
        return m_service.handleMessage(line + " HTTP/1.1\r\nAuthorization: Bearer " +
                                       QByteArray::fromStdString(m_token) + "\r\n" + headers + "\r\n" + body);
    }

    // Names are compared without case and the first match wins. An absent header and an empty one
    // both give an empty array.
    static QByteArray header(const localservice::DirectAnswer& answer, const char* name)
    {
        for (const auto& [key, value] : answer.headers)
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        return {};
    }

    // The entry is identified only by an id URL whose last segment is the percent-encoded resource
    // id, so characters such as ':' in the id arrive escaped. Tests post it to a collection's
    // contents to put an existing resource there.
    static QByteArray entryNaming(const QString& rid)
    {
        return "<entry xmlns='http://www.w3.org/2005/Atom'><id>http://127.0.0.1/feeds/id/" +
               QUrl::toPercentEncoding(rid) + "</id></entry>";
    }
};

// A minimal entry whose category marks it as a document. Tests replace the word "Posted" to give
// it another title.
const char kNewEntry[] = "<entry xmlns='http://www.w3.org/2005/Atom'><title>Posted</title><category "
                         "scheme='http://schemas.google.com/g/2005#kind' "
                         "term='http://schemas.google.com/docs/2007#document'/></entry>";

// A body nested 300000 elements deep must still create the document with 201, and the service must
// answer the next request.
TEST_F(HostileRequestsTest, DeeplyNestedEntryIsAnsweredWithoutOverflowingTheStack)
{
    const int depth = 300000;
    std::string nested;
    // Each level adds "<x:a>" and "</x:a>", 5 + 6 = 11 bytes. At 12 per level plus 200 for the
    // wrapper, 300000 levels reserve 3600200 bytes, so the string never grows while it is built.
    nested.reserve(size_t(depth) * 12 + 200);
    nested += "<entry xmlns='http://www.w3.org/2005/Atom' xmlns:x='urn:x'><title>Deep</title>";
    for (int i = 0; i < depth; ++i)
        nested += "<x:a>";
    for (int i = 0; i < depth; ++i)
        nested += "</x:a>";
    // The category comes after the whole nesting, so the 201 shows the service read past all of it
    // to find the kind.
    nested += "<category scheme='http://schemas.google.com/g/2005#kind' "
              "term='http://schemas.google.com/docs/2007#document'/></entry>";
    auto created = send("POST", "/feeds/default/private/full", nested);
    ASSERT_TRUE(created);
    EXPECT_EQ(created->status, 201);
    // This reuses the fixture's kept-alive client. An answer here shows the service process
    // survived the deep body.
    auto after = get("/feeds/metadata/default");
    ASSERT_TRUE(after) << "the service is still there";
    EXPECT_EQ(after->status, 200);
}

TEST_F(HostileRequestsTest, BodyThatDoesNotMatchItsLengthIsRefusedAndChangesNothing)
{
    // The head has no Content-Length, so each row below adds its own and the same body follows
    // every head.
    const std::string head =
        "POST /feeds/default/private/full HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + m_token +
        "\r\nContent-Type: application/atom+xml\r\n";
    const std::string body = kNewEntry;
    // Each row pairs a declared length with the status the service must give. In the first row the
    // declared length is 100 more than the body; once the write half is shut, the stream ends 100
    // bytes early. The 2^40 length is meant to exceed what the service holds, and only the last
    // row states the true length.
    const struct
    {
        const char* what;
        std::string length;
        int status;
    } rows[] = {
        {"a body shorter than its length", std::to_string(body.size() + 100), 400},
        {"a negative length", "-5", 400},
        {"a length that fits no number", "99999999999999999999", 400},
        {"a length that is no number", "12abc", 400},
        {"a length above what the service holds", std::to_string((qint64(1) << 40)), 413},
        {"the body's own length", std::to_string(body.size()), 201},
    };
    // Each row takes a fresh snapshot of changestamp and document count and clears the journal, so
    // exactly one new entry must appear and any change is that row's doing.
    for (const auto& row : rows) {
        const qint64 stamp = m_service.largestChangestamp();
        const qsizetype documents = m_service.documentIds().size();
        m_service.clearJournal();
        ASSERT_TRUE(sendAndEnd(head + "Content-Length: " + row.length + "\r\n\r\n" + body)) << row.what;
        const auto journal = m_service.journal();
        ASSERT_EQ(journal.size(), 1) << row.what;
        EXPECT_EQ(journal.first().status, row.status) << row.what;
        // Only the row with the body's own length is expected to apply; every other row must leave
        // the account as it was.
        const bool applied = row.status == 201;
        // The journal keeps a body only for an applied request, so for a refused one the body must
        // be empty.
        EXPECT_EQ(journal.first().body.isEmpty(), !applied)
            << row.what << ": a refused request keeps no body";
        // The changestamp moves exactly when the request applied, and never for a refused one.
        EXPECT_EQ(m_service.largestChangestamp() != stamp, applied) << row.what;
        EXPECT_EQ(m_service.documentIds().size(), documents + (applied ? 1 : 0)) << row.what;

        // The same message handed over in-process meets the same rules.
        if (!applied) {
            // The same bytes go through handleMessage, but only for refused rows, because
            // repeating the accepted row would add a second document and break the count check.
            const auto answer = m_service.handleMessage(
                QByteArray::fromStdString(head + "Content-Length: " + row.length + "\r\n\r\n" + body));
            EXPECT_EQ(answer.status, row.status) << row.what;
            EXPECT_EQ(m_service.documentIds().size(), documents) << row.what;
        }
    }
}

TEST_F(HostileRequestsTest, AnswersQuoteWhatRequestsSaidAsWellFormedXml)
{
    // A target is visible ASCII; anything else would end up raw in the answer's own links.
    EXPECT_EQ(handle("GET /feeds/default/private/full?q=\x01").status, 400);
    // A raw non-ASCII byte pair in the target is refused the same way the control byte above is.
    EXPECT_EQ(handle("GET /feeds/default/private/full?q=\xc3\xa9").status, 400);
    // The same bytes, percent-encoded, are visible ASCII and are accepted.
    EXPECT_EQ(handle("GET /feeds/default/private/full?q=%01%C3%A9").status, 200);

    // The content type holds quotes, angle brackets and an ampersand. It comes back later in an
    // edit-media link's type attribute, where the feed must still parse.
    const QByteArray type = "text/plain; name='a'><b/>&";
    // The session declares that type and a length of 3, which the single PUT below fills exactly.
    const auto session = handle("POST /feeds/upload/create-session/default/private/full?convert=false",
                                "X-Upload-Content-Type: " + type + "\r\nX-Upload-Content-Length: 3\r\n");
    ASSERT_EQ(session.status, 200);
    // The Location header is absolute, so scheme and authority are stripped to leave the path and
    // query a request line needs.
    const QByteArray location =
        QUrl::fromEncoded(header(session, "Location")).toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority);
    // All 3 declared bytes go in one piece, so this PUT completes the upload with 201.
    const auto uploaded = handle("PUT " + location, "Content-Length: 3\r\n", "abc");
    ASSERT_EQ(uploaded.status, 201);
    const auto title = QByteArray("\x01 bell \x07");
    // The title goes in as the character references &#1; and &#7;. The feed must give back the
    // same code points as the title value built just above.
    const QByteArray entry = QByteArray(kNewEntry).replace("Posted", "&#1; bell &#7;");
    ASSERT_EQ(handle("POST /feeds/default/private/full",
                     "Content-Length: " + QByteArray::number(entry.size()) + "\r\n", entry)
                  .status,
              201);

    // With showfolders=true the feed lists entries, including the uploaded file and the posted
    // document.
    const auto feed = handle("GET /feeds/default/private/full?showfolders=true");
    ASSERT_EQ(feed.status, 200);
    pugi::xml_document document;
    // The whole answer must load as XML. On failure the body is printed to show where the quoting
    // went wrong.
    ASSERT_TRUE(document.load_buffer(feed.body.constData(), size_t(feed.body.size())))
        << feed.body.constData();
    QStringList types, titles;
    // Titles come from every entry, and types only from edit-media links, which carry the upload's
    // declared content type.
    for (pugi::xml_node e : document.child("feed").children("entry")) {
        titles << QString::fromUtf8(e.child_value("title"));
        for (pugi::xml_node link : e.children("link"))
            if (std::strcmp(link.attribute("rel").value(), "edit-media") == 0)
                types << QString::fromUtf8(link.attribute("type").value());
    }
    EXPECT_TRUE(types.contains(QString::fromUtf8(type)));
    EXPECT_TRUE(titles.contains(QString::fromUtf8(title)));
}

TEST_F(HostileRequestsTest, ContentRangesThatDoNotFitOrContradictTheLengthAreRefused)
{
    const QByteArray content = "0123456789";
    // The helper returns the session path on 200, or else the status as text, so one comparison
    // checks both cases. For example, a length of "-1" gives "400".
    const auto start = [&](const QByteArray& length) {
        const auto answer =
            handle("POST /feeds/upload/create-session/default/private/full?convert=false",
                   "X-Upload-Content-Type: text/plain\r\nX-Upload-Content-Length: " + length + "\r\n");
        return answer.status == 200 ? QUrl::fromEncoded(header(answer, "Location"))
                                          .toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority)
                                    : QByteArray::number(answer.status);
    };
    // These lengths do not fit 64 bits, are negative, or are not digits. Each must fail when the
    // session is created.
    for (const QByteArray& length : {QByteArray("99999999999999999999"), QByteArray("-1"), QByteArray("ten")})
        EXPECT_EQ(start(length), "400") << length.constData();

    // The session declares 10 bytes, matching content "0123456789", whose byte positions run from
    // 0 to 9.
    const QByteArray session = start("10");
    ASSERT_TRUE(session.startsWith("/feeds/upload/")) << session.constData();
    // An empty range sends no Content-Range header at all. Content-Length always matches the body
    // actually sent.
    const auto put = [&](const QByteArray& range, const QByteArray& body) {
        const QByteArray rangeHeader = range.isEmpty() ? QByteArray() : "Content-Range: " + range + "\r\n";
        return handle("PUT " + session,
                      rangeHeader + "Content-Length: " + QByteArray::number(body.size()) + "\r\n", body);
    };
    const struct
    {
        const char* range;
        QByteArray body;
    } refused[] = {
        {"bytes */99999999999999999999", {}},
        {"bytes */3", {}},                // another length than the session's
        {"bytes 0-4/3", content.left(5)}, // more than the length
        {"bytes 0-4/11", content.left(5)},
        {"bytes 0-99999999999999999999/10", content.left(5)},
        {"bytes 99999999999999999999-99999999999999999999/10", content.left(1)},
        {"bytes 8-11/*", content.left(4)}, // beyond the session's length
        {"", content + "x"},               // no range, a body longer than the length
    };
    for (const auto& row : refused) {
        const auto answer = put(row.range, row.body);
        EXPECT_EQ(answer.status, 400) << row.range;
        const auto where = put("bytes */10", {});
        EXPECT_EQ(where.status, 308) << row.range;
        EXPECT_TRUE(header(where, "Range").isEmpty()) << row.range << ": nothing was kept";
    }

    // The first five bytes, positions 0 to 4, are taken. A 308 here means more bytes are expected.
    ASSERT_EQ(put("bytes 0-4/10", content.left(5)).status, 308);
    // "bytes 5-10/10" ends at position 10, one past the last, with 6 bytes, so it is refused.
    EXPECT_EQ(put("bytes 5-10/10", content.mid(5) + "x").status, 400);
    // Positions 5 to 9 complete the upload. A size of exactly 10 shows the refused PUT above added
    // nothing.
    const auto done = put("bytes 5-9/10", content.mid(5));
    ASSERT_EQ(done.status, 201) << done.body.constData();
    EXPECT_TRUE(done.body.contains("<docs:size>10</docs:size>"));
}

// A request refused before its body was read leaves that body on the connection: the service reads nothing
// more from it, so no byte of it is ever taken for a request of its own.
TEST_F(HostileRequestsTest, TheBodyOfARefusedRequestIsNeverReadAsRequests)
{
    // This is the document the DELETE hidden in the refused body would remove if the service read
    // it.
    const QString rid = m_service.addDocument(QStringLiteral("Kept"));
    const int fd = connectRaw();
    ASSERT_GE(fd, 0);
    std::string received;
    bool ended = false;
    // The non-blocking read appends what is there, and marks the stream ended only on an orderly
    // close (0). An error such as EAGAIN changes neither.
    const auto receive = [&] {
        char buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0)
            received.append(buffer, size_t(n));
        ended = ended || n == 0;
    };
    // The declared length does not fit 64 bits, so the service refuses from the head alone, before
    // reading any body.
    const std::string head = "POST /feeds/default/private/full HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: "
                             "Bearer " +
                             m_token + "\r\nContent-Length: 99999999999999999999\r\n\r\n";
    ASSERT_EQ(::send(fd, head.data(), head.size(), MSG_NOSIGNAL), ssize_t(head.size()));
    // The whole answer, its body included.
    const std::string refusal = "Invalid Content-Length: 99999999999999999999";
    // The wait ends on the complete refusal text, or on a close that came before it.
    ASSERT_TRUE(waitUntil([&] {
        receive();
        return received.find(refusal) != std::string::npos || ended;
    }));
    // The answer must begin with a 400 status line.
    EXPECT_EQ(received.rfind("HTTP/1.1 400 ", 0), 0u) << received;
    // The refusal text must be the last thing received, so nothing else came before the body is
    // sent.
    EXPECT_EQ(received.size(), received.find(refusal) + refusal.size()) << received;

    // What follows is the refused request's body, whatever it looks like.
    const std::string body = "DELETE /feeds/default/private/full/" +
                             QUrl::toPercentEncoding(rid).toStdString() +
                             "?delete=true HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + m_token +
                             "\r\nIf-Match: *\r\n\r\n";
    // The buffer is cleared so that any byte arriving from here on is a reaction to the body sent
    // next.
    received.clear();
    ::send(fd, body.data(), body.size(), MSG_NOSIGNAL);
    // An answer to the hidden DELETE would show up as received bytes. A close with nothing
    // received is the expected outcome.
    EXPECT_TRUE(waitUntil([&] {
        receive();
        return ended || !received.empty();
    }));
    ::close(fd);
    EXPECT_TRUE(received.empty()) << received;
    EXPECT_TRUE(ended) << "the service closed the connection";
    // The title is unchanged, and the journal below has no DELETE entry, so the body was never
    // handled as a request.
    EXPECT_EQ(m_service.documentTitle(rid), QStringLiteral("Kept"));
    for (const localservice::JournalEntry& request : m_service.journal())
        EXPECT_NE(request.method, QStringLiteral("DELETE"));
}

TEST_F(HostileRequestsTest, JournalKeepsBoundedBodiesAndNoneOfRefusedRequests)
{
    using localservice::Journal;
    m_service.clearJournal();
    // Each body is 8 << 20 = 8388608 bytes.
    const QByteArray large(8 << 20, 'x');
    // The 60 requests carry no token, so each is answered 401. That is 480 MiB passed in, none of
    // which may be kept.
    for (int i = 0; i < 60; ++i) {
        const auto answer =
            m_service.handleMessage("POST /feeds/default/private/full HTTP/1.1\r\nContent-Length: " +
                                    QByteArray::number(large.size()) + "\r\n\r\n" + large);
        ASSERT_EQ(answer.status, 401);
    }
    QList<localservice::JournalEntry> journal = m_service.journal();
    ASSERT_EQ(journal.size(), 60);
    // Refused requests keep no body but still record how large it was.
    for (const auto& entry : journal) {
        EXPECT_TRUE(entry.body.isEmpty());
        EXPECT_EQ(entry.bodySize, large.size());
    }

    // Authorised requests keep their first MiB, and all bodies together stay within their bound.
    m_service.clearJournal();
    // The title is 3 << 20 = 3145728 'p' bytes, so each body is well over what one entry may keep.
    const QByteArray entry = QByteArray(kNewEntry).replace("Posted", QByteArray(3 << 20, 'p'));
    // The 80 authorised posts go to a path with no handler and get 404, but the journal still
    // records each one.
    for (int i = 0; i < 80; ++i)
        ASSERT_EQ(
            handle("POST /nowhere", "Content-Length: " + QByteArray::number(entry.size()) + "\r\n", entry)
                .status,
            404);
    journal = m_service.journal();
    ASSERT_EQ(journal.size(), 80);
    qint64 kept = 0;
    for (const auto& e : journal) {
        // Each entry is within the per-entry cap, and the sum checked below is within the overall
        // cap, while bodySize still reports the full length.
        EXPECT_LE(e.body.size(), Journal::kMaximumBodyBytesPerEntry);
        EXPECT_EQ(e.bodySize, entry.size());
        kept += e.body.size();
    }
    EXPECT_LE(kept, Journal::kMaximumBodyBytes);
    // The newest entry keeps its leading bytes up to the per-entry cap, so bodies are dropped from
    // older entries first.
    EXPECT_EQ(journal.last().body, entry.left(Journal::kMaximumBodyBytesPerEntry))
        << "the newest bodies stay";

    // The kMaximumEntries + 5 requests are more than the journal holds, so every earlier POST is
    // pushed out and only these GETs remain.
    for (int i = 0; i < Journal::kMaximumEntries + 5; ++i)
        m_service.handleMessage("GET / HTTP/1.1\r\n\r\n");
    journal = m_service.journal();
    EXPECT_EQ(journal.size(), Journal::kMaximumEntries);
    EXPECT_EQ(journal.first().path, QStringLiteral("/")) << "the oldest entries went first";
}

// Heads of any form, sent again and again without a token, are kept only in part: what the journal holds
// stays within its bounds whatever comes, an ordinary request's head is kept whole, and clearing the journal
// leaves nothing held.
TEST_F(HostileRequestsTest, JournalHoldsBoundedHeadsWhateverComes)
{
    using localservice::Journal;
    // Lines such as "X-0: v\r\n" (8 bytes) are added until the head passes 64000 bytes, which
    // takes thousands of lines.
    QByteArray shortLines; // as many short lines as fit a head's limit
    for (int i = 0; shortLines.size() < 64000; ++i)
        shortLines += "X-" + QByteArray::number(i) + ": v\r\n";
    // Four header values of 8000 bytes each. An 8000-byte query is added to the target below.
    QByteArray longValues;
    for (int i = 0; i < 4; ++i)
        longValues += "X-Long-" + QByteArray::number(i) + ": " + QByteArray(8000, 'v') + "\r\n";
    // The second row repeats as many times as the overall head cap divided by 16 KiB (16 << 10 =
    // 16384).
    const struct
    {
        const char* what;
        QByteArray request;
        int times;
    } rows[] = {
        {"thousands of short header lines",
         "GET /feeds/default/private/full HTTP/1.1\r\n" + shortLines + "\r\n", 40},
        {"long header values and target",
         "GET /feeds/default/private/full?q=" + QByteArray(8000, 'q') + " HTTP/1.1\r\n" + longValues + "\r\n",
         int(Journal::kMaximumHeadBytes / (16 << 10))},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        m_service.clearJournal();
        // A cleared journal must hold zero bytes before each row starts.
        EXPECT_EQ(m_service.journalBytes(), 0);
        // Neither row carries a token, so every request is answered 401.
        for (int i = 0; i < row.times; ++i)
            ASSERT_EQ(m_service.handleMessage(row.request).status, 401);
        // The bound is the smaller of two figures: the per-entry cap times the number of requests,
        // and the overall cap.
        EXPECT_LE(m_service.journalBytes(), std::min(qint64(row.times) * Journal::kMaximumHeadBytesPerEntry,
                                                     Journal::kMaximumHeadBytes));
        const QList<localservice::JournalEntry> journal = m_service.journal();
        ASSERT_FALSE(journal.isEmpty());
        const localservice::JournalEntry& last = journal.last();
        EXPECT_EQ(last.method, QStringLiteral("GET"));
        EXPECT_EQ(last.path, QStringLiteral("/feeds/default/private/full"));
        EXPECT_EQ(last.status, 401);
        EXPECT_FALSE(last.headers.isEmpty());
        // Each kept header value and the raw target are cut to kMaximumFieldChars, so the
        // 8000-byte ones come back shorter.
        for (const QString& value : last.headers)
            EXPECT_LE(value.size(), Journal::kMaximumFieldChars);
        EXPECT_LE(last.rawTarget.size(), Journal::kMaximumFieldChars);
    }

    // An ordinary authorised request with a 300-byte Slug, which the journal must keep whole.
    const auto ordinary =
        handle("GET /feeds/default/private/full?showfolders=true",
               "GData-Version: 3.0\r\nX-Custom: v\r\nSlug: " + QByteArray(300, 's') + "\r\n");
    ASSERT_EQ(ordinary.status, 200);
    const localservice::JournalEntry last = m_service.journal().last();
    // Header names are looked up in lower case, whatever case was sent.
    EXPECT_EQ(last.headers.value(QStringLiteral("x-custom")), QStringLiteral("v"));
    EXPECT_EQ(last.headers.value(QStringLiteral("slug")).size(), 300);
    // The authorization value is kept too, ending in the token.
    EXPECT_TRUE(
        last.headers.value(QStringLiteral("authorization")).endsWith(QString::fromStdString(m_token)));
    // The query is stored as parsed key/value pairs, separate from the path.
    EXPECT_EQ(last.query.value(QStringLiteral("showfolders")), QStringLiteral("true"));

    m_service.clearJournal();
    EXPECT_EQ(m_service.journalBytes(), 0);
    EXPECT_TRUE(m_service.journal().isEmpty());
}

TEST_F(HostileRequestsTest, CollectionsCannotBePutInsideThemselves)
{
    // The folders form a chain in which outer holds middle and middle holds inner.
    const QString outer = m_service.addDocument(QStringLiteral("Outer"), QStringLiteral("folder"));
    const QString middle =
        m_service.addDocument(QStringLiteral("Middle"), QStringLiteral("folder"), {}, outer);
    const QString inner =
        m_service.addDocument(QStringLiteral("Inner"), QStringLiteral("folder"), {}, middle);
    // The helper posts an entry naming rid to the folder's contents feed and returns only the
    // status.
    const auto putInto = [&](const QString& folder, const QString& rid) {
        return handle("POST /feeds/default/private/full/" + QUrl::toPercentEncoding(folder) + "/contents",
                      "Content-Length: " + QByteArray::number(entryNaming(rid).size()) + "\r\n",
                      entryNaming(rid))
            .status;
    };
    // The first three rows would make a collection contain itself, directly or through
    // descendants, and get 400. Adding a collection to an ancestor it is already under is allowed
    // and gets 201.
    const struct
    {
        const char* what;
        QString moved, into;
        int status;
    } rows[] = {
        {"a collection into itself", outer, outer, 400},
        {"a collection into its child", outer, middle, 400},
        {"a collection into a collection two levels down", outer, inner, 400},
        {"a collection into one it is already in", middle, outer, 201},
        {"a collection into its grandparent too", inner, outer, 201},
    };
    for (const auto& row : rows) {
        const qint64 stamp = m_service.largestChangestamp();
        EXPECT_EQ(putInto(row.into, row.moved), row.status) << row.what;
        // Refused rows must leave the changestamp where it was.
        if (row.status == 400) {
            EXPECT_EQ(m_service.largestChangestamp(), stamp) << row.what;
        }
    }

    // Folders A and B are each other's parent.
    const QByteArray cycle = R"({"documents": [
        {"resourceId": "folder:a", "kind": "folder", "title": "A", "parents": ["folder:b"]},
        {"resourceId": "folder:b", "kind": "folder", "title": "B", "parents": ["folder:a"]}]})";
    QString error;
    // loadSeed refuses the cycle and reports why through error.
    EXPECT_FALSE(m_service.loadSeed(cycle, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("inside itself"))) << error.toStdString();
    // The refused seed must not replace the account already loaded, so outer still has its title.
    EXPECT_FALSE(m_service.documentTitle(outer).isEmpty()) << "a refused seed leaves the account";
}

} // namespace
} // namespace tavrel::test

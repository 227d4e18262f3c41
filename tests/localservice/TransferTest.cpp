/*
 * Drives the local service's resumable upload protocol end to end. A session is opened by a POST
 * or PUT that names the final length, then chunks are PUT with Content-Range headers and answered
 * 308 with the Range held so far, until the last chunk gets 201 for a create or 200 for an update.
 * Faults injected into the service (dropped connections, cut chunks, lost answers, a file-size
 * limit) check that held bytes survive a break and that an ended session keeps answering status
 * queries. Requests go through the fixture's HTTP client, through raw sockets, or through
 * handleConnection and handleMessage fed from memory. Other tests cover ownership, per-account
 * caps, the on-disk session files and heap growth.
 */
#include "LocalServiceFixture.h"
#include "support/WaitUntil.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QUrl>
#include <QUrlQuery>
#include <arpa/inet.h>
#include <csignal>
#include <malloc.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the address sanitizer through this macro; the elif branch catches Clang, which
// reports it through __has_feature instead.
#define TAVREL_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAVREL_TEST_ASAN 1
#endif
#endif
#ifdef TAVREL_TEST_ASAN
// The sanitizer's runtime has it; not every compiler ships the header that declares it.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace tavrel::test {
namespace {

// What the process's allocator has handed out and not had back: what the service holds, whatever the
// allocator keeps cached (or, under the address sanitizer, in quarantine) for later.
qint64 liveHeapBytes()
{
#ifdef TAVREL_TEST_ASAN
    // Under the sanitizer its own allocator serves every request, so its tally of live bytes is
    // read directly.
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    // mallinfo2 is glibc's: uordblks is what the heap arenas have handed out, and hblkhd is what
    // large blocks mapped on their own hold, so big chunk buffers count as well.
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks) + qint64(info.hblkhd);
#endif
}

// The process's resident set, for the record: it also counts what the allocator keeps for later.
qint64 residentBytes()
{
    // Linux only: if the file cannot be opened the answer is -1, and callers subtract that as is.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    // With no VmRSS line the answer is -1, as for an unreadable file.
    return -1;
}

// A session opened on a service that need not run, as a request goes; its upload_id, or empty.
QString openSessionOn(localservice::LocalService& service, qint64 length)
{
    // The raw request goes through handleMessage, so no listening socket is needed. The bearer
    // token is issued by the same service, because a session belongs to the account that opens it.
    const localservice::DirectAnswer answer = service.handleMessage(
        "POST /feeds/upload/create-session/default/private/full?convert=false HTTP/1.1\r\nHost: "
        "127.0.0.1\r\nAuthorization: Bearer " +
        service.issueAccessToken().toUtf8() + "\r\nX-Upload-Content-Length: " + QByteArray::number(length) +
        "\r\nContent-Length: 0\r\n\r\n");
    // The session URL comes back in the Location header, and only its upload_id query item is
    // returned.
    for (const auto& [name, value] : answer.headers)
        if (name == "Location")
            return QUrlQuery(QUrl(QString::fromUtf8(value)).query())
                .queryItemValue(QStringLiteral("upload_id"));
    // An answer without a Location header gives an empty id, which callers assert against.
    return {};
}

// Adds the resumable-protocol helpers on top of the fixture's client. startSession opens a session
// and returns the local form of its URL, which putChunk then addresses with either one chunk or a
// status query. payload makes repeatable bytes to compare stored content against.
class TransferTest : public LocalServiceFixture
{
protected:
    // Starts a resumable session and answers the session URL (path and query).
    std::string startSession(const char* method, const std::string& path, const std::string& mime,
                             size_t length, httplib::Headers extra = {}, const std::string& metadata = {})
    {
        // httplib::Headers is a multimap, so emplace adds these next to the caller's extras
        // instead of replacing them; callers pass only other headers, such as If-Match.
        extra.emplace("X-Upload-Content-Type", mime);
        extra.emplace("X-Upload-Content-Length", std::to_string(length));
        // A fixed slug; the service takes the entry's file name from it, as the metadata test
        // checks.
        extra.emplace("Slug", "report.bin");
        // The optional Atom metadata travels as the body of the session-opening request.
        auto r = send(method, path, metadata, extra);
        EXPECT_TRUE(r);
        if (!r)
            return {};
        EXPECT_EQ(r->status, 200) << r->body;
        // The caller sends later chunks to whatever the fixture's local() makes of the Location
        // header. When the request fails, an empty string comes back after the EXPECT has already
        // failed.
        return local(r->get_header_value("Location"));
    }
    httplib::Result putChunk(const std::string& session, const std::string& data, size_t first, size_t total,
                             const std::string& mime = "application/octet-stream")
    {
        httplib::Headers h;
        const std::string range = data.empty() ? "bytes */" + std::to_string(total)
                                               : "bytes " + std::to_string(first) + "-" +
                                                     std::to_string(first + data.size() - 1) + "/" +
                                                     std::to_string(total);
        h.emplace("Content-Range", range);
        // mime becomes the request's Content-Type; status queries use the default unless a caller
        // passes one.
        return send("PUT", session, data, h, mime.c_str());
    }
    static std::string payload(size_t n)
    {
        std::string s(n, '\0');
        for (size_t i = 0; i < n; ++i)
            s[i] = char('a' + (i * 7) % 26);
        return s;
    }
};

TEST_F(TransferTest, ResumableUploadResumesAfterADroppedConnection)
{
    // 10000 bytes, dropped after 3000 and then resumed in two more chunks.
    const std::string data = payload(10000);
    const std::string session =
        startSession("POST", "/feeds/upload/create-session/default/private/full?convert=false",
                     "application/zip", data.size());
    ASSERT_NE(session.find("upload_id="), std::string::npos);

    // The fault matches only PUTs whose path fits the pattern, so the session-opening POST and
    // later requests are untouched once it has fired.
    localservice::Fault drop;
    drop.kind = localservice::Fault::DropAfterBytes;
    drop.method = QStringLiteral("PUT");
    drop.pathPattern = QStringLiteral("^/feeds/upload/");
    drop.bytes = 3000;
    m_service.addFault(drop);
    auto broken = putChunk(session, data, 0, data.size(), "application/zip");
    // Either no answer or some answer other than 201 passes, since the drop can surface either way
    // on the client side.
    EXPECT_TRUE(!broken || broken->status != 201) << "the connection was dropped";

    // The dropped connection cannot carry the next request, so the client is reconnected before
    // the status query.
    reconnect();
    auto status = putChunk(session, {}, 0, data.size());
    ASSERT_TRUE(status);
    EXPECT_EQ(status->status, 308);
    // Ranges are inclusive: bytes=0-2999 is 3000 bytes, exactly what the fault let through.
    EXPECT_EQ(status->get_header_value("Range"), "bytes=0-2999");

    // 4000 bytes from offset 3000 fill 3000-6999, so the held range grows to 0-6999.
    auto chunk = putChunk(session, data.substr(3000, 4000), 3000, data.size());
    ASSERT_EQ(chunk->status, 308);
    EXPECT_EQ(chunk->get_header_value("Range"), "bytes=0-6999");
    // The remaining 3000 bytes, 7000 to 9999, complete the file, and the answer turns to 201 with
    // the new entry's Location.
    auto done = putChunk(session, data.substr(7000), 7000, data.size(), "application/zip");
    ASSERT_EQ(done->status, 201) << done->body;
    EXPECT_FALSE(done->get_header_value("Location").empty());
    auto doc = parse(done->body);
    pugi::xml_node entry = doc.child("entry");
    // The hex MD5 of all 10000 bytes must match what the service computed over the stitched
    // chunks, so any gap or overlap at the resume point would show.
    EXPECT_STREQ(entry.child("docs:md5Checksum").child_value(),
                 QCryptographicHash::hash(QByteArray::fromStdString(data), QCryptographicHash::Md5)
                     .toHex()
                     .constData());
    EXPECT_STREQ(entry.child("docs:size").child_value(), "10000");
    // The kind is the fragment of the category term; with convert=false a zip stays a plain file.
    EXPECT_NE(std::string(entry.child("category").attribute("term").value()).find("#file"),
              std::string::npos);

    const auto journal = m_service.journal();
    // The journal marks a request that got no answer with status 0; exactly one shows the drop
    // happened once and nothing after it was cut.
    int dropped = 0;
    for (const auto& j : journal)
        dropped += j.status == 0 ? 1 : 0;
    EXPECT_EQ(dropped, 1);
}

// A chunk whose connection drops midway, by its client going or by a link cutting it, keeps the bytes
// that came; the next chunk goes on from there.
TEST_F(TransferTest, AChunkWhoseConnectionDropsKeepsWhatCame)
{
    const std::string data = payload(100000);
    const std::string session =
        startSession("POST", "/feeds/upload/create-session/default/private/full?convert=false",
                     "application/zip", data.size());
    // Sends a status query and returns its Range header, or "no answer" when the query itself
    // fails, so a failure shows in the compared value.
    const auto held = [&] {
        auto status = putChunk(session, {}, 0, data.size());
        return status ? status->get_header_value("Range") : std::string("no answer");
    };

    // The client goes after 3000 of the chunk's 100000 bytes.
    const std::string head = "PUT " + session + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " +
                             m_token +
                             "\r\nContent-Range: bytes 0-99999/100000\r\nContent-Length: 100000\r\n\r\n";
    // The journal length before the raw request, so the wait below can tell when the service has
    // finished with it.
    const qsizetype before = m_service.journal().size();
    const int fd = connectRaw();
    const std::string sent = head + data.substr(0, 3000);
    ASSERT_GE(fd, 0);
    // MSG_NOSIGNAL keeps a peer that has already closed from raising SIGPIPE in the test process.
    ASSERT_EQ(::send(fd, sent.data(), sent.size(), MSG_NOSIGNAL), ssize_t(sent.size()));
    ::shutdown(fd, SHUT_WR);
    // With the write side shut, the service reads end of stream 97000 bytes short of the stated
    // Content-Length, and journals the request once it gives up on it.
    ASSERT_TRUE(waitUntil([&] { return m_service.journal().size() > before; }, 10000));
    ::close(fd);
    // Status 0: the truncated chunk got no answer.
    EXPECT_EQ(m_service.journal().last().status, 0);
    // The 3000 bytes that came before the client left are kept.
    EXPECT_EQ(held(), "bytes=0-2999");

    // The link drops the next chunks at other places; a status query is never cut.
    for (const qint64 cut : {5000, 1})
        m_service.addFault({localservice::Fault::CutChunk, QStringLiteral("PUT"),
                            QStringLiteral("^/feeds/upload/"), 1, 0, 0, cut});
    // Two CutChunk faults are queued, cutting after 5000 bytes and then after 1 byte. Each catches
    // the next chunk PUT in turn, while status queries pass untouched.
    EXPECT_FALSE(putChunk(session, data.substr(3000), 3000, data.size())) << "no answer at all";
    // 3000 held plus 5000 through the first cut make 8000 bytes, 0-7999.
    EXPECT_EQ(held(), "bytes=0-7999");
    // The second cut lets a single byte through, byte 8000.
    EXPECT_FALSE(putChunk(session, data.substr(8000), 8000, data.size()));
    // Hence the held range now ends at 8000 and the next chunk starts at 8001.
    EXPECT_EQ(held(), "bytes=0-8000");
    // No fault is left, so the rest from 8001 completes the file, and the checksum proves the
    // pieces joined in order.
    auto done = putChunk(session, data.substr(8001), 8001, data.size());
    ASSERT_TRUE(done);
    ASSERT_EQ(done->status, 201) << done->body;
    EXPECT_STREQ(parse(done->body).child("entry").child("docs:md5Checksum").child_value(),
                 QCryptographicHash::hash(QByteArray::fromStdString(data), QCryptographicHash::Md5)
                     .toHex()
                     .constData());
}

// A link that loses the answer to an upload's last chunk: the client asks where to go on, and the session,
// ended, answers as it answered that chunk, for as long as sessions are kept. It takes no more bytes.
TEST_F(TransferTest, AnEndedSessionAnswersAStatusQueryWithItsEntryForItsLifetime)
{
    // The target of the update row, whose session is opened by PUT on this id with If-Match *.
    const QString existing = m_service.addDocument(QStringLiteral("Existing"));
    struct Row
    {
        const char* name;
        const char* method;
        std::string path;
        httplib::Headers headers;
        int status;
    };
    // A create ends in 201 and new content for an existing document in 200. Each row then checks
    // that the ended session repeats that same status to status queries.
    const std::vector<Row> rows = {
        {"create", "POST", "/feeds/upload/create-session/default/private/expandAcl?convert=false", {}, 201},
        {"new content",
         "PUT",
         "/feeds/upload/create-session/default/private/full/" +
             QUrl::toPercentEncoding(existing).toStdString(),
         {{"If-Match", "*"}},
         200},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string data = payload(9000);
        const std::string session =
            startSession(row.method, row.path, "application/zip", data.size(), row.headers);
        // First chunk, 0-3999 of 9000, answered 308 as usual.
        ASSERT_EQ(putChunk(session, data.substr(0, 4000), 0, data.size())->status, 308);
        // Only the last chunk's answer is lost; the chunk before and the status queries pass.
        m_service.addFault({localservice::Fault::LoseAnswer,
                            QStringLiteral("PUT"),
                            {},
                            1,
                            0,
                            0,
                            0,
                            {},
                            {},
                            {},
                            QStringLiteral("Content-Range"),
                            QStringLiteral("-8999/9000$")});
        EXPECT_FALSE(putChunk(session, data.substr(4000), 4000, data.size(), "application/zip"))
            << "no answer at all";
        // The connection whose answer was lost is replaced before anything else is sent.
        reconnect();
        // The journal shows the service completed the request although the client heard nothing.
        EXPECT_EQ(m_service.journal().last().status, row.status) << "the service made it all the same";
        // Once ended, the session no longer counts as open, even while it still answers status
        // queries.
        EXPECT_EQ(m_service.openUploadSessions(), 0);

        // The client's query after the lost answer gets the final status and the entry, not a 308,
        // so it can tell the upload finished.
        auto status = putChunk(session, {}, 0, data.size());
        ASSERT_TRUE(status);
        ASSERT_EQ(status->status, row.status) << status->body;
        auto doc = parse(status->body);
        pugi::xml_node entry = doc.child("entry");
        // The resource id lets the stored content be checked, whichever row made it.
        const QString rid = QString::fromUtf8(entry.child_value("gd:resourceId"));
        if (row.status == 200) {
            EXPECT_EQ(rid, existing);
        } else {
            // For a create, Location names the new entry itself; it carries no upload_id.
            const std::string location = status->get_header_value("Location");
            EXPECT_FALSE(location.empty());
            EXPECT_EQ(location.find("upload_id"), std::string::npos) << "the entry's, not the session's";
        }
        // The stored content is all 9000 bytes, although the client never saw the final answer.
        EXPECT_EQ(m_service.document(rid).content, QByteArray::fromStdString(data));
        const qsizetype documents = m_service.documentIds().size();
        // The ended session is asked twice more: the same query gets the same answer, a query
        // naming another total is 400, and more bytes are 404. None of these makes a document or
        // changes content.
        EXPECT_EQ(putChunk(session, {}, 0, data.size())->status, row.status) << "asked again, the same";
        EXPECT_EQ(putChunk(session, {}, 0, 100)->status, 400) << "another length";
        EXPECT_EQ(putChunk(session, data.substr(4000), 4000, data.size())->status, 404) << "no more bytes";
        EXPECT_EQ(m_service.documentIds().size(), documents);
        EXPECT_EQ(m_service.document(rid).content, QByteArray::fromStdString(data));

        // Forgotten with the sessions' lifetime.
        m_service.setUploadSessionLifetime(50);
        // With the lifetime at 50, the ended session expires, and a status query then gets 404
        // like one never opened.
        EXPECT_TRUE(waitUntil([&] { return putChunk(session, {}, 0, data.size())->status == 404; }));
        // The lifetime goes back to seven days in milliseconds, 604800000, so the next row's
        // session is kept.
        m_service.setUploadSessionLifetime(qint64(7) * 24 * 60 * 60 * 1000);
    }
}

TEST_F(TransferTest, MetadataOfTheSessionNamesAndLabelsTheUpload)
{
    const std::string data = payload(300);
    // Session metadata: a title and two label categories, starred and trashed.
    const std::string metadata =
        "<entry xmlns='http://www.w3.org/2005/Atom'><title>Named upload</title>"
        "<category scheme='http://schemas.google.com/g/2005/labels' "
        "term='http://schemas.google.com/g/2005/labels#starred'"
        " label='starred'/><category scheme='http://schemas.google.com/g/2005/labels'"
        " term='http://schemas.google.com/g/2005/labels#trashed' label='trashed'/></entry>";
    // The metadata goes as the body of the session-opening POST, while the slug from startSession
    // names the file.
    const std::string session =
        startSession("POST", "/feeds/upload/create-session/default/private/full?convert=false", "image/png",
                     data.size(), {}, metadata);
    auto r = putChunk(session, data, 0, data.size(), "image/png");
    // 300 bytes in one chunk complete the upload at once.
    ASSERT_EQ(r->status, 201);
    auto doc = parse(r->body);
    pugi::xml_node entry = doc.child("entry");
    // The title comes from the session metadata, not from the slug.
    EXPECT_STREQ(entry.child_value("title"), "Named upload");
    EXPECT_STREQ(entry.child_value("docs:filename"), "report.bin") << "the file name comes from the slug";
    EXPECT_NE(r->body.find("labels#starred"), std::string::npos);
    // The trashed label is checked through gd:deleted on the answered entry, not through a
    // category.
    EXPECT_TRUE(entry.child("gd:deleted")) << "uploaded into the trash";
}

TEST_F(TransferTest, UploadsCreateConvertOrUpdateAsAsked)
{
    // The folder that the "in folder" row uploads into through its contents path.
    const QString folder = m_service.addDocument(QStringLiteral("Inbox"), QStringLiteral("folder"));
    const QString existing = m_service.addDocument(QStringLiteral("Existing"));
    const std::string folderPath = QUrl::toPercentEncoding(folder).toStdString();
    const std::string existingPath = QUrl::toPercentEncoding(existing).toStdString();
    struct Row
    {
        const char* name;
        const char* method;
        std::string path;
        std::string mime;
        httplib::Headers headers;
        int status;
        std::string kind;
        std::string parent;
    };
    // With convert=true text becomes a document, while convert=false or the expandAcl projection
    // leaves it a file. A PDF with no convert parameter becomes kind pdf, and a folder's contents
    // path makes the folder its parent. A PUT with new-revision=true updates the existing document
    // and is answered 200.
    const std::vector<Row> rows = {
        {"convert",
         "POST",
         "/feeds/upload/create-session/default/private/full?convert=true",
         "text/plain",
         {},
         201,
         "document",
         {}},
        {"no convert",
         "POST",
         "/feeds/upload/create-session/default/private/expandAcl?convert=false",
         "text/plain",
         {},
         201,
         "file",
         {}},
        {"pdf",
         "POST",
         "/feeds/upload/create-session/default/private/full",
         "application/pdf",
         {},
         201,
         "pdf",
         {}},
        {"in folder",
         "POST",
         "/feeds/upload/create-session/default/private/full/" + folderPath + "/contents?convert=false",
         "image/png",
         {},
         201,
         "file",
         folderPath},
        {"revision",
         "PUT",
         "/feeds/upload/create-session/default/private/expandAcl/" + existingPath + "?new-revision=true",
         "text/plain",
         {{"If-Match", "*"}},
         200,
         "document",
         {}},
    };
    for (const Row& row : rows) {
        const std::string data = payload(1234);
        // Each row uploads 1234 bytes in a single chunk, so the first answer is already the final
        // one.
        const std::string session = startSession(row.method, row.path, row.mime, data.size(), row.headers);
        auto r = putChunk(session, data, 0, data.size(), row.mime);
        ASSERT_TRUE(r) << row.name;
        ASSERT_EQ(r->status, row.status) << row.name << ": " << r->body;
        auto doc = parse(r->body);
        pugi::xml_node entry = doc.child("entry");
        const std::string term = entry.child("category").attribute("term").value();
        // The kind is what follows '#' in the first category's term. If there is no '#', find
        // gives npos and npos + 1 wraps to 0, so the whole term is compared.
        EXPECT_EQ(term.substr(term.find('#') + 1), row.kind) << row.name;
        // Only the folder row may carry a parent link; every other row must have none.
        const std::string parent = linkHref(entry, "http://schemas.google.com/docs/2007#parent");
        EXPECT_EQ(parent.empty(), row.parent.empty()) << row.name;
        if (std::string(row.name) == "revision") {
            EXPECT_STREQ(entry.child_value("gd:resourceId"), existing.toStdString().c_str());
            // The expandAcl projection also inlines the entry's feed link.
            EXPECT_TRUE(entry.child("gd:feedLink").child("feed"))
                << "the expandAcl projection inlines the list";
        }
    }
    // A session on an existing document whose If-Match names no current ETag is refused 412 before
    // any bytes are sent.
    auto stale = send("PUT", "/feeds/upload/create-session/default/private/full/" + existingPath, {},
                      {{"If-Match", "\"stale\""}, {"X-Upload-Content-Length", "3"}});
    EXPECT_EQ(stale->status, 412);
}

// New content alone is answered as the recorded content-only update: with the entry as it stood before, the
// ETag its request replaced and its `updated` included, though a file's checksum and size are those of the
// content just sent. A session whose entry gives a new title is answered with the entry as it stands after:
// the new title, a new `updated` and the ETag a following read shows, which a write may name. A session
// whose entry is the entry as read (as the program sends it) is new content alone.
TEST_F(TransferTest, NewContentIsAnsweredWithTheEntryAsRecorded)
{
    // How the session entry is formed: no entry, the body of a fresh read sent back unchanged, or
    // an entry that only renames.
    enum Metadata { None, AsRead, NewTitle };
    const char* const metadataNames[] = {"content only", "content and the entry as read",
                                         "content and a new title"};
    const QByteArray starred = "<category scheme='http://schemas.google.com/g/2005/labels' "
                               "term='http://schemas.google.com/g/2005/labels#starred' label='starred'/>";
    // Numbers each combination, so titles and payload lengths (700 + row bytes) differ from one
    // document to the next.
    int row = 0;
    // 2 kinds by 3 metadata forms by 2 If-Match forms make 12 fresh documents in all.
    for (const char* kind : {"document", "file"}) {
        for (const Metadata metadata : {None, AsRead, NewTitle}) {
            for (const bool named : {true, false}) {
                SCOPED_TRACE(std::string(kind) + ", " + metadataNames[metadata] +
                             (named ? ", If-Match: the ETag" : ", If-Match: *"));
                const QString rid =
                    m_service.addDocument(QStringLiteral("Notes %1").arg(++row), QString::fromLatin1(kind));
                const std::string entryPath =
                    "/feeds/default/private/full/" + QUrl::toPercentEncoding(rid).toStdString();
                // This read gives the ETag, title and updated that the answer is later compared
                // with.
                auto before = get(entryPath);
                ASSERT_TRUE(before);
                const std::string etag = before->get_header_value("ETag");
                auto read = parse(before->body);
                const std::string title = read.child("entry").child_value("title");
                const std::string updated = read.child("entry").child_value("updated");
                ASSERT_FALSE(etag.empty());

                std::string sessionEntry;
                // AsRead sends the read entry back whole; the service must see it as changing
                // nothing and treat the upload as new content alone.
                if (metadata == AsRead)
                    sessionEntry = before->body;
                else if (metadata == NewTitle)
                    sessionEntry = "<entry xmlns='http://www.w3.org/2005/Atom'><title>" + title +
                                   ", renamed</title></entry>";
                const std::string data = payload(700 + size_t(row));
                const std::string session =
                    startSession("PUT",
                                 "/feeds/upload/create-session/default/private/full/" +
                                     QUrl::toPercentEncoding(rid).toStdString(),
                                 "text/plain", data.size(), {{"If-Match", named ? etag : "*"}}, sessionEntry);
                auto answer = putChunk(session, data, 0, data.size(), "text/plain");
                ASSERT_TRUE(answer);
                ASSERT_EQ(answer->status, 200) << answer->body;
                auto answered = parse(answer->body);
                const pugi::xml_node entry = answered.child("entry");
                const std::string answerETag = answer->get_header_value("ETag");
                // The entry's gd:etag attribute and the ETag header agree in every case.
                EXPECT_EQ(entry.attribute("gd:etag").value(), answerETag);
                auto after = get(entryPath);
                ASSERT_TRUE(after);
                const std::string readETag = after->get_header_value("ETag");
                // Even new content alone changes the ETag that a later read shows.
                EXPECT_NE(readETag, etag) << "new content is a change";
                // updated stays as it was read unless the title changed, in which case it equals a
                // later read's.
                EXPECT_STREQ(entry.child_value("updated"),
                             metadata == NewTitle ? parse(after->body).child("entry").child_value("updated")
                                                  : updated.c_str());
                if (metadata == NewTitle) {
                    EXPECT_EQ(answerETag, readETag);
                    EXPECT_EQ(entry.child_value("title"), title + ", renamed");
                    EXPECT_GT(std::string(entry.child_value("updated")), updated);
                } else {
                    // Without a rename, the answer carries the ETag that the update replaced, not
                    // the one a read now shows.
                    EXPECT_EQ(answerETag, etag) << "the ETag the update replaced";
                    EXPECT_EQ(entry.child_value("title"), title);
                }
                // A file reports the new bytes' checksum and size even when the rest of the entry
                // is the old one. A document carries no checksum and uses no quota.
                if (std::string(kind) == "file") {
                    EXPECT_STREQ(
                        entry.child_value("docs:md5Checksum"),
                        QCryptographicHash::hash(QByteArray::fromStdString(data), QCryptographicHash::Md5)
                            .toHex()
                            .constData());
                    EXPECT_EQ(entry.child_value("gd:quotaBytesUsed"), std::to_string(data.size()));
                    EXPECT_EQ(entry.child_value("docs:size"), std::to_string(data.size()));
                } else {
                    EXPECT_FALSE(entry.child("docs:md5Checksum"));
                    EXPECT_STREQ(entry.child_value("gd:quotaBytesUsed"), "0");
                }

                // A write naming the answer's ETag: accepted where a read shows it, refused as stale where
                // it is the one the update replaced.
                std::string star = answer->body;
                // The starred category goes in just before the last </entry>, so the write is the
                // answered entry plus one label.
                star.insert(star.rfind("</entry>"), starred.toStdString());
                auto write = send("PUT", entryPath, star, {{"If-Match", answerETag}});
                ASSERT_TRUE(write);
                // The answer's ETag is current only after a rename; otherwise it is the replaced
                // one, and the write is refused 412.
                EXPECT_EQ(write->status, metadata == NewTitle ? 200 : 412) << write->body;
                if (metadata != NewTitle) {
                    // The same write naming the ETag from the later read succeeds, so the 412 came
                    // from the ETag alone.
                    EXPECT_EQ(send("PUT", entryPath, star, {{"If-Match", readETag}})->status, 200);
                }
            }
        }
    }
}

// A request that states neither its length nor a transfer coding has no body: a status query sent so is
// answered at once, not when the client gives up waiting, and the connection carries the next one.
TEST_F(TransferTest, AStatusQueryWithoutALengthIsAnsweredAtOnce)
{
    const std::string data = payload(9000);
    const std::string session =
        startSession("POST", "/feeds/upload/create-session/default/private/full?convert=false",
                     "application/zip", data.size());
    // 4000 bytes are held before the raw queries start.
    ASSERT_EQ(putChunk(session, data.substr(0, 4000), 0, data.size())->status, 308);

    const int fd = connectRaw();
    ASSERT_GE(fd, 0);
    // Only Content-Range, with no Content-Length or Transfer-Encoding, so by HTTP/1.1 the request
    // has no body.
    const std::string query = "PUT " + session + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " +
                              m_token + "\r\nContent-Range: bytes */9000\r\n\r\n";
    // Two rounds on one socket: the second shows the first left the connection ready for another
    // request.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round == 1 ? "the first on its connection" : "the next on the same connection");
        ASSERT_EQ(::send(fd, query.data(), query.size(), MSG_NOSIGNAL), ssize_t(query.size()));
        std::string answer;
        // Less than the service waits for a body still to come.
        waitUntil(
            [&] {
                char buffer[4096];
                // MSG_DONTWAIT returns at once; -1 with nothing to read just lets waitUntil poll
                // again.
                const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
                if (n > 0)
                    answer.append(buffer, size_t(n));
                // Stops at the blank line ending the headers, or when recv gives 0 because the
                // service closed the socket.
                return answer.find("\r\n\r\n") != std::string::npos || n == 0;
            },
            3000);
        // rfind from position 0 checks that the answer begins with the 308 status line.
        EXPECT_EQ(answer.rfind("HTTP/1.1 308 Resume Incomplete\r\n", 0), 0u) << answer;
        EXPECT_NE(answer.find("\r\nRange: bytes=0-3999\r\n"), std::string::npos) << answer;
        // Content-Length 0 is what lets the client read the next answer on the same connection.
        EXPECT_NE(answer.find("\r\nContent-Length: 0\r\n"), std::string::npos) << answer;
    }
    ::close(fd);
}

// The server's reading of a connection, fed from memory: bodies in chunks, by their length or none, requests
// back to back, and an answer large enough to go out from its own bytes, as over a socket.
TEST_F(TransferTest, AConnectionsBytesAreReadWithoutASocketAsTheServerReadsThem)
{
    // 1.5 MiB: the first MiB goes in chunked coding, and the remaining 512 KiB by Content-Length.
    const QByteArray data = QByteArray::fromStdString(payload(1536 * 1024));
    const QByteArray auth = "Authorization: Bearer " + QByteArray::fromStdString(m_token) + "\r\n";
    // handleConnection takes a connection's whole byte stream and returns everything the server
    // would write back on it.
    const QByteArray opened = m_service.handleConnection(
        "POST /feeds/upload/create-session/default/private/full?convert=false HTTP/1.1\r\n" + auth +
        "X-Upload-Content-Type: application/zip\r\nX-Upload-Content-Length: " +
        QByteArray::number(data.size()) + "\r\nContent-Length: 0\r\n\r\n");
    const qsizetype at = opened.indexOf("\r\nLocation: ");
    ASSERT_GE(at, 0) << opened.constData();
    // 12 is the length of "\r\nLocation: ", so mid starts at the URL and runs to the header's
    // CRLF.
    const QByteArray location = opened.mid(at + 12, opened.indexOf("\r\n", at + 12) - at - 12);
    // Only path and query are kept, the form a request line needs.
    const QByteArray session =
        QUrl::fromEncoded(location).toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority);
    const QByteArray put = "PUT " + session + " HTTP/1.1\r\n" + auth;
    const QByteArray first = data.left(1 << 20), rest = data.mid(1 << 20);
    const QByteArray total = QByteArray::number(data.size());
    // Three requests back to back in one buffer. The first MiB goes as a single chunk whose size
    // is written in hex (100000), then a status query with no body, then the rest with
    // Content-Length, so the parser must find each request's end by a different rule.
    const QByteArray upload = put + "Content-Range: bytes 0-" + QByteArray::number(first.size() - 1) + "/" +
                              total + "\r\nTransfer-Encoding: chunked\r\n\r\n" +
                              QByteArray::number(first.size(), 16) + "\r\n" + first + "\r\n0\r\n\r\n" + put +
                              "Content-Range: bytes */" + total + "\r\n\r\n" + put + "Content-Range: bytes " +
                              QByteArray::number(first.size()) + "-" + QByteArray::number(data.size() - 1) +
                              "/" + total + "\r\nContent-Length: " + QByteArray::number(rest.size()) +
                              "\r\n\r\n" + rest;
    const QByteArray uploaded = m_service.handleConnection(upload);
    const auto statuses = [](const QByteArray& written) {
        QList<QByteArray> found;
        // The first status line is at the start and each later one follows a CRLF. mid at +9 skips
        // "HTTP/1.1 " and takes the three-digit code.
        for (qsizetype i = written.indexOf("HTTP/1.1 "); i >= 0; i = written.indexOf("\r\nHTTP/1.1 ", i + 1))
            found << written.mid(written.indexOf("HTTP/1.1 ", i) + 9, 3);
        return found;
    };
    EXPECT_EQ(statuses(uploaded), (QList<QByteArray>{"308", "308", "201"}))
        << uploaded.left(2000).constData();
    // Both the chunked chunk and the status query report 0-1048575, the first MiB.
    EXPECT_EQ(uploaded.count("Range: bytes=0-1048575\r\n"), 2) << uploaded.left(2000).constData();
    const qsizetype ridAt = uploaded.indexOf("<gd:resourceId>");
    ASSERT_GE(ridAt, 0);
    // 15 is the length of "<gd:resourceId>", so mid yields the id between the tags.
    const QByteArray rid = uploaded.mid(ridAt + 15, uploaded.indexOf("</gd:resourceId>") - ridAt - 15);
    EXPECT_EQ(m_service.document(QString::fromUtf8(rid)).content, data);

    // A download and a metadata read pipelined in one buffer. The 1.5 MiB download body must go
    // out whole before the second answer begins.
    const QByteArray read = m_service.handleConnection(
        "GET /feeds/default/media/" + QUrl::toPercentEncoding(rid) + " HTTP/1.1\r\n" + auth +
        "\r\nGET /feeds/metadata/default HTTP/1.1\r\n" + auth + "\r\n");
    EXPECT_TRUE(read.startsWith("HTTP/1.1 200 OK\r\n")) << read.left(300).constData();
    // The body starts after the first blank line; the 1.5 MiB after it must be the content byte
    // for byte.
    const qsizetype body = read.indexOf("\r\n\r\n") + 4;
    EXPECT_TRUE(read.contains("Content-Length: " + total + "\r\n"));
    EXPECT_EQ(read.mid(body, data.size()), data) << "the download went out whole";
    // The second answer follows right after the download's last byte, so nothing was left over or
    // added.
    EXPECT_TRUE(read.mid(body + data.size()).startsWith("HTTP/1.1 200 OK\r\n"));
}

// A document's edit-media link takes new content in one request, alone or with an entry, and answers as an
// update session does: new content alone with the entry as it stood before (its ETag and `updated`) but
// with the new content's size, an entry that changes the document with the entry as it stands after;
// what it cannot do there it refuses, and the document stays as it was.
TEST_F(TransferTest, TheEditMediaLinkReplacesTheContentOrRefusesPlainly)
{
    // The document the cases write to in turn, starting with "old bytes".
    const QString owned = m_service.addDocument(QStringLiteral("Notes"), QStringLiteral("file"));
    ASSERT_TRUE(m_service.setDocumentContent(owned, "old bytes"));
    const QString folder = m_service.addDocument(QStringLiteral("Folder"), QStringLiteral("folder"));
    // A file owned by another account and shared with the service's owner as reader, so writes to
    // its bytes are refused.
    const QString readOnly = m_service.addDocument(QStringLiteral("Theirs"), QStringLiteral("file"),
                                                   QStringLiteral("ann@example.org"));
    ASSERT_TRUE(m_service.setDocumentContent(readOnly, "old bytes"));
    ASSERT_TRUE(m_service.shareDocument(readOnly, m_service.ownerEmail(), QStringLiteral("reader")));
    const std::string boundary = "END_OF_PART";
    // Builds a multipart/related body: an Atom entry part, then a text/plain content part, closed
    // by the boundary with a trailing "--".
    const auto related = [&](const std::string& entry, const std::string& content) {
        return "--" + boundary + "\r\nContent-Type: application/atom+xml\r\n\r\n" + entry + "\r\n--" +
               boundary + "\r\nContent-Type: text/plain\r\n\r\n" + content + "\r\n--" + boundary + "--\r\n";
    };
    const std::string renamed = "<entry xmlns='http://www.w3.org/2005/Atom'><title>Renamed</title></entry>";
    const std::string multipart = "multipart/related; boundary=\"" + boundary + "\"";
    enum class IfMatch { Current, Stale, Any, None };
    struct Case
    {
        const char* what;
        const char* method;
        QString rid;
        IfMatch ifMatch;
        std::string contentType;
        std::string body;
        int status;
        QByteArray content; // afterwards
        QString title;      // afterwards
    };
    // Cases run in order against shared documents, and each expects the state left by the ones
    // before. After "an entry and new bytes" the content is "both" and the title "Renamed", and
    // every refused case after it leaves them so.
    const std::vector<Case> cases = {
        {"new bytes alone", "PUT", owned, IfMatch::Current, "text/plain", "new bytes", 200, "new bytes",
         "Notes"},
        {"an entry and new bytes", "PUT", owned, IfMatch::Any, multipart, related(renamed, "both"), 200,
         "both", "Renamed"},
        {"a stale ETag", "PUT", owned, IfMatch::Stale, "text/plain", "lost", 412, "both", "Renamed"},
        {"no ETag", "PUT", owned, IfMatch::None, "text/plain", "lost", 403, "both", "Renamed"},
        {"a multipart body of one part", "PUT", owned, IfMatch::Any, multipart,
         "--" + boundary + "\r\nContent-Type: text/plain\r\n\r\nlost\r\n--" + boundary + "--\r\n", 400,
         "both", "Renamed"},
        {"a multipart body without its boundary", "PUT", owned, IfMatch::Any, "multipart/related",
         related(renamed, "lost"), 400, "both", "Renamed"},
        {"a reader's bytes", "PUT", readOnly, IfMatch::Any, "text/plain", "lost", 403, "old bytes", "Theirs"},
        {"a delete", "DELETE", owned, IfMatch::Any, "text/plain", "", 405, "both", "Renamed"},
        {"a post", "POST", owned, IfMatch::Any, "text/plain", "lost", 405, "both", "Renamed"},
        {"a collection's bytes", "PUT", folder, IfMatch::Any, "text/plain", "lost", 404, {}, "Folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A snapshot taken before each case, for the ETag and title comparisons after.
        const localservice::DocumentSnapshot before = m_service.document(c.rid);
        QString updatedBefore;
        // The entry's updated before the write, compared later when new content alone is sent.
        if (auto read = get("/feeds/default/private/full/" + QUrl::toPercentEncoding(c.rid).toStdString());
            read)
            updatedBefore = QString::fromUtf8(parse(read->body).document_element().child_value("updated"));
        httplib::Headers headers;
        // IfMatch::None sends no If-Match at all, which the service refuses 403.
        if (c.ifMatch == IfMatch::Current)
            headers.emplace("If-Match", before.etag.toStdString());
        else if (c.ifMatch == IfMatch::Stale)
            headers.emplace("If-Match", "\"stale\"");
        else if (c.ifMatch == IfMatch::Any)
            headers.emplace("If-Match", "*");
        // The edit-media path, distinct from the feed entry path read above.
        const std::string path = "/feeds/default/media/" + QUrl::toPercentEncoding(c.rid).toStdString();
        auto r = send(c.method, path, c.body, headers, c.contentType.c_str());
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, c.status) << r->body;
        const localservice::DocumentSnapshot after = m_service.document(c.rid);
        EXPECT_EQ(after.content, c.content);
        EXPECT_EQ(after.title, c.title);
        // A refusal must also leave the ETag unchanged, not just the content and title.
        if (c.status != 200) {
            EXPECT_EQ(after.etag, before.etag) << "nothing changed";
            continue;
        }
        EXPECT_NE(after.etag, before.etag);
        const pugi::xml_document answered = parse(r->body);
        const pugi::xml_node entry = answered.document_element();
        // An unchanged title marks new content alone; the answer then carries the old ETag and the
        // old updated.
        const bool contentAlone = c.title == before.title;
        EXPECT_EQ(QString::fromUtf8(entry.attribute("gd:etag").value()),
                  contentAlone ? before.etag : after.etag);
        EXPECT_EQ(QString::fromUtf8(entry.child_value("title")), c.title);
        // docs:size is that of the bytes just sent, even when the rest of the entry is the old
        // one.
        EXPECT_EQ(QString::fromUtf8(entry.child_value("docs:size")), QString::number(c.content.size()))
            << "the content just sent";
        if (contentAlone) {
            EXPECT_EQ(QString::fromUtf8(entry.child_value("updated")), updatedBefore)
                << "new content alone is answered with the entry as it stood before";
        }
    }
    // What the link still answers: the content as it now is.
    auto read = get("/feeds/default/media/" + QUrl::toPercentEncoding(owned).toStdString());
    ASSERT_TRUE(read);
    // After all cases, a read of the link gives the content that the second case set.
    EXPECT_EQ(read->status, 200);
    EXPECT_EQ(read->body, "both");
}

// A chunk passes through a file of its own on its way to the session's: when the disk refuses it, the
// chunk is answered 503 and none of it is kept; sent again, it arrives whole.
TEST_F(TransferTest, AChunkTheDiskRefusesIsRefusedWholeAndCanBeSentAgain)
{
    // 3 MiB, three times the file-size limit set below, so the chunk's own file cannot hold it.
    const std::string data = payload(3 << 20);
    const std::string session =
        startSession("POST", "/feeds/upload/create-session/default/private/full?convert=false",
                     "application/zip", data.size());
    // No file of this process may grow past 1 MiB, as on a disk that is full.
    struct rlimit before;
    // The current limits are kept, so both can be restored after the one request.
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    struct rlimit limited = before;
    // 1 << 20 bytes, 1 MiB, set on the soft limit only; the hard limit stays as it was.
    limited.rlim_cur = 1 << 20;
    // Past RLIMIT_FSIZE the kernel sends SIGXFSZ, which by default ends the process. Ignored, the
    // signal instead makes the write fail with EFBIG, which the service can answer.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    // The limit is in force for this request only, and is restored before any assert below could
    // return early.
    auto refused = putChunk(session, data, 0, data.size(), "application/zip");
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previousHandler);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 503);
    // Nothing of the refused chunk counts as held.
    EXPECT_EQ(m_service.uploadBytesHeld(), 0);
    auto where = putChunk(session, {}, 0, data.size());
    ASSERT_TRUE(where);
    EXPECT_EQ(where->status, 308);
    // No Range header: not even part of the 3 MiB was kept.
    EXPECT_FALSE(where->has_header("Range")) << where->get_header_value("Range");

    // The same 3 MiB chunk sent again with no limit arrives whole.
    auto done = putChunk(session, data, 0, data.size(), "application/zip");
    ASSERT_TRUE(done);
    ASSERT_EQ(done->status, 201) << done->body.substr(0, 300);
    const QString rid = QString::fromUtf8(parse(done->body).child("entry").child_value("gd:resourceId"));
    EXPECT_EQ(m_service.document(rid).content, QByteArray::fromStdString(data));
}

TEST_F(TransferTest, AbandonedSessionsOfAnAccountHoldNoMoreThanItsCap)
{
    constexpr qint64 kCap = 10000;
    // A cap of 10000 bytes held across one account's open sessions.
    m_service.setUploadBytesPerAccount(kCap);
    const std::string create = "/feeds/upload/create-session/default/private/full?convert=false";
    const size_t total = 100000;
    const std::string chunk = payload(4000);
    // Another account's abandoned session counts against its own cap only.
    const std::string mine = m_token;
    // m_token is the bearer token the fixture sends; switched, the following requests speak for
    // another account.
    m_token = m_service.issueAccessToken(QStringLiteral("other@example.org")).toStdString();
    const std::string theirs = startSession("POST", create, "application/zip", total);
    // That account's session holds 4000 bytes and is then left alone.
    ASSERT_EQ(putChunk(theirs, chunk, 0, total)->status, 308);
    m_token = mine;

    std::vector<std::string> sessions;
    // Five sessions of 4000 bytes each: 20000 in all, twice the cap, so older ones must be dropped
    // along the way.
    for (int i = 0; i < 5; ++i) {
        sessions.push_back(startSession("POST", create, "application/zip", total));
        auto r = putChunk(sessions.back(), chunk, 0, total);
        ASSERT_TRUE(r);
        ASSERT_EQ(r->status, 308) << "the session being written is never the one dropped";
        // Held bytes across both accounts may overshoot the cap during a write, but stay within 2
        // * 10000 + 4000 = 24000.
        EXPECT_LE(m_service.uploadBytesHeld(), 2 * kCap + qint64(chunk.size()));
    }
    // The sessions used longest ago went with their bytes; the latest ones go on.
    EXPECT_LT(m_service.openUploadSessions(), 6);
    auto oldest = putChunk(sessions.front(), {}, 0, total);
    ASSERT_TRUE(oldest);
    // The first session opened has gone, so it answers 404 like one never opened.
    EXPECT_EQ(oldest->status, 404);
    auto latest = putChunk(sessions.back(), {}, 0, total);
    ASSERT_TRUE(latest);
    EXPECT_EQ(latest->status, 308);
    // The latest still holds its 4000 bytes.
    EXPECT_EQ(latest->get_header_value("Range"), "bytes=0-3999");
    m_token = m_service.issueAccessToken(QStringLiteral("other@example.org")).toStdString();
    auto other = putChunk(theirs, {}, 0, total);
    ASSERT_TRUE(other);
    // The other account's session survived this account's evictions.
    EXPECT_EQ(other->status, 308) << "another account's session stays";
    m_token = mine;

    // A session that outgrows the cap alone still completes.
    const std::string big = payload(3 * kCap);
    const std::string session = startSession("POST", create, "application/zip", big.size());
    for (size_t first = 0; first < big.size(); first += chunk.size()) {
        auto r = putChunk(session, big.substr(first, chunk.size()), first, big.size(), "application/zip");
        ASSERT_TRUE(r);
        ASSERT_EQ(r->status, first + chunk.size() < big.size() ? 308 : 201) << r->body;
    }
}

// Two large files uploaded side by side, a chunk of each in turn, as a client sending two files at once
// does: both arrive whole, and until they do their bytes wait on disk, not in the service's memory.
TEST_F(TransferTest, TwoLargeUploadsWrittenInTurnsBothArriveWhileMemoryStaysBounded)
{
    // 150 MiB per upload in 8 MiB chunks.
    constexpr qint64 kTotal = qint64(150) << 20;
    constexpr qint64 kChunk = qint64(8) << 20;
    const std::string create = "/feeds/upload/create-session/default/private/full?convert=false";
    // The last chunk makes a 150 MiB document; on a loaded machine that takes longer than an answer
    // the other tests wait for.
    m_client->set_read_timeout(120);
    // Each chunk on a connection of its own, as the program sends them; a kept connection could also
    // be closed by the service, idle while the next chunk is made, just as the chunk goes out.
    m_client->set_keep_alive(false);
    // Per upload: its session path, a running MD5 of what was sent, and the offset of its next
    // byte.
    struct Upload
    {
        std::string session;
        QCryptographicHash sent{QCryptographicHash::Md5};
        qint64 next = 0;
    };
    Upload uploads[2];
    for (Upload& upload : uploads)
        upload.session = startSession("POST", create, "application/zip", kTotal);
    // Each upload's bytes differ from the other's and along their length.
    const auto sendChunk = [&](int which) {
        Upload& upload = uploads[which];
        // A full 8 MiB chunk or what is left; 150 is not a multiple of 8, so the last chunk is 6
        // MiB.
        std::string bytes(size_t(std::min(kChunk, kTotal - upload.next)), '\0');
        for (size_t i = 0; i < bytes.size(); ++i) {
            const qint64 at = upload.next + qint64(i);
            // Each byte comes from its offset, with a different multiplier per upload. The
            // offset's higher bits are folded in, so the pattern does not repeat every 256 bytes.
            bytes[i] = char((at * (which ? 31 : 17) + (at >> 13)) & 0xff);
        }
        // The hash is fed before sending, so it covers exactly the bytes sent, in order.
        upload.sent.addData(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
        auto answer = putChunk(upload.session, bytes, size_t(upload.next), size_t(kTotal), "application/zip");
        // The offset advances whatever the answer; the asserts in the loop stop the test on a
        // failure.
        upload.next += qint64(bytes.size());
        return answer;
    };

    // Baselines taken after both sessions are open, so only chunk traffic shows as growth.
    const qint64 heapBefore = liveHeapBytes();
    const qint64 residentBefore = residentBytes();
    qint64 heapGrowth = 0, residentGrowth = 0;
    // Runs while upload 1 has more than a chunk left: 18 rounds of one chunk each, which leaves
    // each upload at 144 MiB with its last 6 MiB to go.
    while (uploads[1].next + kChunk < kTotal) { // all but the last chunk of each
        for (int which : {0, 1}) {
            auto r = sendChunk(which);
            ASSERT_TRUE(r) << "upload " << which << ": " << httplib::to_string(r.error());
            ASSERT_EQ(r->status, 308)
                << "upload " << which << " to " << uploads[which].next << ": " << r->body;
        }
        // Growth is sampled after each pair of chunks, and the peak is kept.
        heapGrowth = std::max(heapGrowth, liveHeapBytes() - heapBefore);
        residentGrowth = std::max(residentGrowth, residentBytes() - residentBefore);
    }
    // Recorded in the test report only; resident size is not asserted on, since it also counts
    // memory the allocator keeps.
    RecordProperty("heap_growth_mib", int(heapGrowth >> 20));
    RecordProperty("resident_growth_mib", int(residentGrowth >> 20));
    const qint64 received = uploads[0].next + uploads[1].next;
    // Held bytes equal everything received, 2 * 144 MiB, with no session dropped on the way.
    EXPECT_EQ(m_service.uploadBytesHeld(), received);
    qint64 onDisk = 0;
    for (const QFileInfo& file : QDir(m_service.uploadStorageFolder()).entryInfoList(QDir::Files))
        onDisk += file.size();
    // The session files together hold exactly the received bytes, which the heap bound below
    // relies on.
    EXPECT_EQ(onDisk, received) << "the sessions' bytes wait in their files";
    // Held in memory, the sessions would take all they received; on disk, what is left is the bounded
    // journal and a chunk or two on their way.
    EXPECT_LT(heapGrowth, kTotal) << "of " << received << " bytes received";

    // Each upload's last 6 MiB completes it with 201.
    for (int which : {0, 1}) {
        auto done = sendChunk(which);
        ASSERT_TRUE(done) << "upload " << which << ": " << httplib::to_string(done.error());
        ASSERT_EQ(done->status, 201) << "upload " << which << ": " << done->body.substr(0, 300);
        const QString rid = QString::fromUtf8(parse(done->body).child("entry").child_value("gd:resourceId"));
        const QByteArray content = m_service.document(rid).content;
        EXPECT_EQ(content.size(), kTotal) << "upload " << which;
        // The whole document's MD5 equals the running hash of the chunks as sent.
        EXPECT_EQ(QCryptographicHash::hash(content, QCryptographicHash::Md5), uploads[which].sent.result())
            << "upload " << which;
    }
    EXPECT_EQ(m_service.openUploadSessions(), 0);
    // Once both sessions end, their files are gone and the folder is empty.
    EXPECT_TRUE(QDir(m_service.uploadStorageFolder()).entryList(QDir::Files).isEmpty())
        << "a session's file goes when it ends";
}

// A session is its opener's: another account's token can neither write to it nor ask after it, and learns
// nothing of it (404, as for no session at all). The opener's own chunks then go on as before.
TEST_F(TransferTest, ASessionAnswersOnlyTheAccountThatOpenedIt)
{
    const std::string data = payload(9000);
    const std::string session =
        startSession("POST", "/feeds/upload/create-session/default/private/full?convert=false",
                     "application/zip", data.size());
    // 4000 bytes held by the opener before the other account tries.
    ASSERT_EQ(putChunk(session, data.substr(0, 4000), 0, data.size())->status, 308);
    const std::string owner = m_token;
    const QStringList documents = m_service.documentIds();

    // 5000 bytes of a repeated filler, distinct from payload, so any of them stored would change
    // the finished content.
    std::string evil;
    while (evil.size() < 5000)
        evil += "OWNREVIL";
    evil.resize(5000);
    struct Row
    {
        const char* name;
        std::string bytes;
        size_t first;
    };
    // Each would complete, replace or probe the session: 5000 bytes from 4000 would finish it,
    // 9000 from 0 would rewrite it, and the third is a status query.
    const std::vector<Row> rows = {
        {"the last chunk", evil, 4000},
        {"the whole file", payload(9000), 0},
        {"a status query", {}, 0},
    };
    // From here on, the requests carry another account's token.
    m_token = m_service.issueAccessToken(QStringLiteral("evil@example.org")).toStdString();
    for (const Row& row : rows) {
        auto r = putChunk(session, row.bytes, row.first, data.size(), "application/zip");
        ASSERT_TRUE(r) << row.name;
        EXPECT_EQ(r->status, 404) << row.name << ": " << r->body;
        // No Range header either, so the answer reveals nothing about how much is held.
        EXPECT_TRUE(r->get_header_value("Range").empty()) << row.name;
    }
    EXPECT_EQ(m_service.documentIds().size(), documents.size()) << "nothing was made";
    // Still only the opener's 4000 bytes.
    EXPECT_EQ(m_service.uploadBytesHeld(), 4000) << "nothing was stored";

    m_token = owner;
    auto status = putChunk(session, {}, 0, data.size());
    ASSERT_TRUE(status);
    EXPECT_EQ(status->status, 308);
    // The opener's session is exactly as it was before the other account's requests.
    EXPECT_EQ(status->get_header_value("Range"), "bytes=0-3999");
    auto done = putChunk(session, data.substr(4000), 4000, data.size(), "application/zip");
    ASSERT_TRUE(done);
    ASSERT_EQ(done->status, 201) << done->body;
    const QString rid = QString::fromUtf8(parse(done->body).child("entry").child_value("gd:resourceId"));
    EXPECT_EQ(m_service.document(rid).content, QByteArray::fromStdString(data));

    // Ended, it still answers its opener alone.
    m_token = m_service.issueAccessToken(QStringLiteral("evil@example.org")).toStdString();
    // Even after it ends, the session answers another account 404.
    EXPECT_EQ(putChunk(session, {}, 0, data.size())->status, 404);
    m_token = owner;
    // To its opener, the ended session answers 201, as its finishing chunk was answered.
    EXPECT_EQ(putChunk(session, {}, 0, data.size())->status, 201);
}

// Session ids cannot be counted on or worked out: two services just started and asked alike give
// different ones.
TEST_F(TransferTest, SessionIdsAreUnguessable)
{
    // Two fresh services asked identical requests: ids drawn from a counter or a clock would tend
    // to repeat.
    localservice::LocalService first, second;
    const QString a = openSessionOn(first, 10);
    const QString b = openSessionOn(second, 10);
    // A second id from the same service must also differ from the first.
    const QString c = openSessionOn(second, 10);
    ASSERT_FALSE(a.isEmpty());
    EXPECT_NE(a.toStdString(), b.toStdString());
    EXPECT_NE(b.toStdString(), c.toStdString());
    for (const QString& id : {a, b, c})
        EXPECT_GE(id.size(), 6 + 22) << "at least 128 bits after the prefix: " << id.toStdString();
}

// A session's bytes wait in a file of the service's own, which goes when the session ends or expires,
// and the folder with the service.
TEST_F(TransferTest, ASessionsBytesWaitInAFileThatGoesWithIt)
{
    // Lists the plain files in the service's upload folder each time it is called.
    const auto files = [&] { return QDir(m_service.uploadStorageFolder()).entryInfoList(QDir::Files); };
    const std::string create = "/feeds/upload/create-session/default/private/full?convert=false";
    const std::string data = payload(9000);
    std::string session = startSession("POST", create, "application/zip", data.size());
    ASSERT_EQ(putChunk(session, data.substr(0, 4000), 0, data.size())->status, 308);
    // One open session, one file.
    ASSERT_EQ(files().size(), 1);
    // The file holds exactly the 4000 bytes received so far.
    EXPECT_EQ(files().constFirst().size(), 4000);
    ASSERT_EQ(putChunk(session, data.substr(4000), 4000, data.size())->status, 201);
    // The finishing chunk removes the session's file.
    EXPECT_TRUE(files().isEmpty()) << "ended";

    session = startSession("POST", create, "application/zip", data.size());
    ASSERT_EQ(putChunk(session, data.substr(0, 4000), 0, data.size())->status, 308);
    ASSERT_EQ(files().size(), 1);
    // A lifetime of 0 expires the open session at once, as the following count shows without any
    // wait.
    m_service.setUploadSessionLifetime(0);
    EXPECT_EQ(m_service.openUploadSessions(), 0);
    EXPECT_TRUE(files().isEmpty()) << "expired";

    QString folder;
    {
        // A service of its own inside a scope, so its destructor has run before the check below.
        localservice::LocalService other;
        // A session must exist before the storage folder is looked up.
        ASSERT_FALSE(openSessionOn(other, 10).isEmpty());
        folder = other.uploadStorageFolder();
        ASSERT_FALSE(folder.isEmpty());
        EXPECT_TRUE(QDir(folder).exists());
    }
    // The folder is removed along with the service that made it.
    EXPECT_FALSE(QDir(folder).exists()) << "gone with its service";
}

} // namespace
} // namespace tavrel::test

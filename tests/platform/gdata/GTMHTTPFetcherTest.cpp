#include "GDataServiceFixture.h"
#include "platform/gdata/GDataConstants.h"
#include "platform/gdata/GDataEndpoints.h"
#include "platform/gdata/GDataEntryContact.h"
#include "platform/gdata/GDataEntryDocBase.h"
#include "platform/gdata/GDataEntryPDFDoc.h"
#include "platform/gdata/GDataFeedContact.h"
#include "platform/gdata/GDataObjectFactory.h"
#include "platform/gdata/GDataQueryDocs.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

using namespace tavrel;
using namespace tavrel::test;
using localservice::Fault;

class GTMHTTPFetcherTest : public GDataServiceFixture
{
protected:
    // Everything one fetch reports. progress collects each byte count the progress handler passes,
    // and total keeps -2 until that handler first runs.
    struct Download
    {
        bool done = false;
        QByteArray data;
        Error error;
        QList<qint64> progress;
        qint64 total = -2;
    };

    // Adds a document of kind "file" to the local service and stores its bytes. It uses EXPECT
    // rather than ASSERT because gtest's ASSERT macros can only be used in functions that return
    // void.
    QString fileDocumentWithContent(const QByteArray& content)
    {
        const QString id = m_local.addDocument(QStringLiteral("payload.bin"), QStringLiteral("file"));
        EXPECT_TRUE(m_local.setDocumentContent(id, content));
        return id;
    }

    // The download address the service gives in the entry's content.
    QUrl contentURL(const QString& resourceID)
    {
        // Fetches the document's entry through the docs service and waits for the answer. If the
        // answer is not a doc entry, it returns an empty QUrl, which callers detect with isValid.
        Answer answer;
        EXPECT_TRUE(m_docs.fetchEntryWithURL(GDataEndpoints::docsEntryURL(resourceID), recorder(answer)));
        EXPECT_TRUE(wait(answer));
        auto entry = std::dynamic_pointer_cast<GDataEntryDocBase>(answer.object);
        return entry ? entry->content().sourceURL() : QUrl();
    }

    // Both handlers capture download by reference, so the Download must outlive the fetch; the
    // wait at the end makes sure it does. A failed ASSERT here returns only from this helper, not
    // from the calling test.
    void start(const GTMHTTPFetcherPtr& fetcher, Download& download)
    {
        fetcher->setReceivedDataHandler([&download](const GTMHTTPFetcherPtr&, qint64 bytes, qint64 total) {
            download.progress << bytes;
            download.total = total;
        });
        ASSERT_TRUE(fetcher->beginFetchWithCompletionHandler(
            [&download](const GTMHTTPFetcherPtr&, const QByteArray& data, const Error& error) {
                download.done = true;
                download.data = data;
                download.error = error;
            }));
        // Allows up to 30 seconds for the completion handler to set done.
        ASSERT_TRUE(waitUntil([&] { return download.done; }, 30000));
    }

    static QByteArray readFile(const QString& path)
    {
        QFile file(path);
        // An unreadable or absent file yields a marker rather than an empty array, so it can never
        // match an expected empty content by accident.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
};

TEST_F(GTMHTTPFetcherTest, DownloadsToAFileWithByteProgress)
{
    // 600 KiB whose byte values cycle through 0..250, so a chunk written twice, lost or out of
    // place changes the file.
    QByteArray content(600 * 1024, Qt::Uninitialized);
    for (int i = 0; i < content.size(); ++i)
        content[i] = char(i % 251);
    const QUrl source = contentURL(fileDocumentWithContent(content));
    ASSERT_TRUE(source.isValid());

    QTemporaryDir folder;
    // The "sub" folder does not exist in the fresh temporary folder, so this passes only if the
    // fetcher creates the missing directory.
    const QString target = folder.filePath(QStringLiteral("sub/payload.bin"));
    auto fetcher = m_docs.fetcherWithRequest(m_docs.requestForURL(source));
    fetcher->setDestinationFileURL(QUrl::fromLocalFile(target));
    // A property set before the fetch must still be readable from the fetcher after completion.
    fetcher->setProperty(QStringLiteral("parameters"), QStringLiteral("carried"));
    Download download;
    start(fetcher, download);
    ASSERT_TRUE(download.error.isNull()) << download.error.description().toStdString();
    EXPECT_EQ(readFile(target), content);
    EXPECT_EQ(fetcher->statusCode(), 200);
    EXPECT_EQ(fetcher->propertyForKey(QStringLiteral("parameters")).toString(), QStringLiteral("carried"));
    ASSERT_FALSE(download.progress.isEmpty());
    // is_sorted checks that counts never go down, so each report is the running total of bytes
    // rather than a chunk size; the last report must equal the whole 614400 bytes.
    EXPECT_TRUE(std::is_sorted(download.progress.begin(), download.progress.end()));
    EXPECT_EQ(download.progress.last(), content.size());
    EXPECT_EQ(download.total, content.size());
    // The last journal entry is the download itself, which must carry the same bearer token the
    // authorizer holds.
    EXPECT_EQ(journal().last().headers.value(QStringLiteral("authorization")),
              QStringLiteral("Bearer ") + m_authorizer->accessToken());
}

TEST_F(GTMHTTPFetcherTest, AnInterruptedDownloadLeavesThePreviousCopy)
{
    // The file at the target is overwritten with "previous copy" before the fetch, so a failed
    // download can be told apart from a completed one.
    const QByteArray content(200 * 1024, 'n');
    const QUrl source = contentURL(fileDocumentWithContent(content));
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("payload.bin"));
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("previous copy");
    }
    Fault drop;
    drop.kind = Fault::DropAfterBytes;
    drop.method = QStringLiteral("GET");
    drop.pathPattern = QStringLiteral("^/feeds/download/");
    // The service cuts the connection after 50 KiB of the 200 KiB body, once per matching request,
    // until count requests have been cut.
    drop.bytes = 50 * 1024;

    // The network layer itself may resend a request on a closed connection: the fault outlasts that
    // without the fetcher's retries, and not with them.
    struct Row
    {
        const char* name;
        bool retry;
        int drops;
        bool succeeds;
    };
    // Ten cuts outlast the network layer's own resends, so the fetch fails. Four cuts are absorbed
    // by the fetcher's retries, so the fetch succeeds.
    for (const Row& row : {Row{"without retries", false, 10, false}, Row{"with retries", true, 4, true}}) {
        // Clears the faults of the previous row so that its leftover count cannot cut this row's
        // requests.
        m_local.clearFaults();
        drop.count = row.drops;
        m_local.addFault(drop);
        auto fetcher = m_docs.fetcherWithRequest(m_docs.requestForURL(source));
        fetcher->setRetryEnabled(row.retry);
        fetcher->setDestinationFileURL(QUrl::fromLocalFile(target));
        Download download;
        start(fetcher, download);
        EXPECT_EQ(download.error.isNull(), row.succeeds) << row.name;
        if (row.succeeds) {
            EXPECT_EQ(readFile(target), content) << row.name;
        } else {
            EXPECT_EQ(download.error.domain(), kGTMHTTPFetcherErrorDomain) << row.name;
            EXPECT_EQ(readFile(target), QByteArray("previous copy")) << row.name;
        }
        // In both rows no partial or temporary file may remain next to the target.
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("payload.bin")})
            << row.name;
    }
}

TEST_F(GTMHTTPFetcherTest, ARefusedConnectionFailsAtOnceWithoutWaitingForRetries)
{
    // The address is taken before the service stops, while its port is still known.
    const QUrl address = url(QStringLiteral("/feeds/default/private/full"));
    // Nobody listens on the port any more.
    m_local.stop();
    auto fetcher = m_docs.fetcherWithRequest(m_docs.requestForURL(address));
    fetcher->setRetryEnabled(true);
    // A back-off that would outlast the wait below many times over.
    fetcher->setRetryBaseInterval(60);
    fetcher->setMaxRetryInterval(600);
    Download download;
    ASSERT_TRUE(fetcher->beginFetchWithCompletionHandler(
        [&download](const GTMHTTPFetcherPtr&, const QByteArray&, const Error& error) {
            download.done = true;
            download.error = error;
        }));
    ASSERT_TRUE(waitUntil([&] { return download.done; }, 10000));
    EXPECT_EQ(download.error.domain(), kGTMHTTPFetcherErrorDomain);
    // The completion reports Qt's own network error code inside the fetcher's error domain.
    EXPECT_EQ(download.error.code(), QNetworkReply::ConnectionRefusedError);
}

// A peer that reads the first bytes of a body and then resets the connection, answering nothing: Qt,
// still writing, would send the whole request again by itself.
TEST_F(GTMHTTPFetcherTest, ABodySentOnceIsNotSentAgainAfterTheConnectionDrops)
{
    QTcpServer peer;
    ASSERT_TRUE(peer.listen(QHostAddress::LocalHost));
    // A connection counts once, on its first readyRead that carries data. An empty reconnection is
    // therefore not counted as a request.
    int requests = 0; // connections that carried a request (Qt may connect again and send nothing)
    QObject::connect(&peer, &QTcpServer::newConnection, &peer, [&] {
        while (QTcpSocket* socket = peer.nextPendingConnection()) {
            // Each socket gets its own counter. It is held in a shared_ptr so the lambda's copies
            // all update the same value after this loop ends.
            auto received = std::make_shared<qint64>(0);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, received, &requests] {
                const QByteArray got = socket->readAll();
                if (*received == 0 && !got.isEmpty())
                    ++requests;
                *received += got.size();
                // The reset comes after about 300 KB, far short of the 16 MiB body below, so the
                // connection always drops mid-body.
                if (*received > 300'000)
                    socket->abort();
            });
        }
    });
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/upload").arg(peer.serverPort())));
    auto fetcher = GTMHTTPFetcher::fetcherWithRequest(request);
    fetcher->setHTTPMethod("PUT");
    // Asks the fetcher never to let the body go out a second time; the requests count below checks
    // this.
    fetcher->setSendsBodyOnce(true);
    fetcher->setPostData(QByteArray(16 * 1024 * 1024, 'x'));
    fetcher->setRetryEnabled(false);
    Download sent;
    ASSERT_TRUE(fetcher->beginFetchWithCompletionHandler(
        [&sent](const GTMHTTPFetcherPtr&, const QByteArray&, const Error& error) {
            sent.done = true;
            sent.error = error;
        }));
    ASSERT_TRUE(waitUntil([&] { return sent.done; }, 20000));
    EXPECT_EQ(sent.error.domain(), kGTMHTTPFetcherErrorDomain);
    // A dropped connection, which the caller may follow up, never Qt's failed resend.
    EXPECT_TRUE(GTMHTTPFetcher::isRetryableNetworkError(QNetworkReply::NetworkError(sent.error.code())))
        << sent.error.code();
    EXPECT_EQ(requests, 1) << "the body went out once";
}

TEST_F(GTMHTTPFetcherTest, StatusErrorsAndPhotoRequests)
{
    auto missing =
        m_docs.fetcherWithRequest(m_docs.requestForURL(url(QStringLiteral("/feeds/download/files/nothing"))));
    Download notFound;
    start(missing, notFound);
    EXPECT_EQ(notFound.error.domain(), kGTMHTTPFetcherStatusDomain);
    EXPECT_EQ(notFound.error.code(), 404);
    // Only one request reaches the service, so the status error is reported without any retry.
    EXPECT_EQ(journal().size(), 1) << "a 404 is not retried";

    // A contact photo: the request carries Accept image/*, the answer is the image.
    Answer contacts;
    ASSERT_TRUE(m_contacts.fetchFeedWithURL(GDataEndpoints::contactFeedURL(), recorder(contacts)));
    ASSERT_TRUE(wait(contacts));
    auto feed = std::dynamic_pointer_cast<GDataFeedContact>(contacts.object);
    ASSERT_TRUE(feed);
    auto contact = std::dynamic_pointer_cast<GDataEntryContact>(feed->entries().first());
    ASSERT_TRUE(contact);
    const GDataLink photo = contact->photoLink();
    ASSERT_FALSE(photo.isNull());

    // Adding a photo: PUT of the image with If-Match "*", answered with the photo entry.
    QNetworkRequest put = m_contacts.requestForURL(photo.URL(), QStringLiteral("*"), QStringLiteral("PUT"));
    put.setRawHeader("Content-Type", "image/png");
    auto upload = m_contacts.fetcherWithRequest(put);
    // These are the bytes uploaded as the photo; the later GET of the photo link must return
    // exactly them.
    const QByteArray png = QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAAAAAA6fptVAAAACklEQVR4nGNgAAAAAgABSK+kcQAAAABJRU5ErkJggg==");
    upload->setPostData(png);
    Download added;
    start(upload, added);
    ASSERT_TRUE(added.error.isNull()) << added.error.description().toStdString();
    EXPECT_EQ(journal().last().method, QStringLiteral("PUT"));
    EXPECT_EQ(journal().last().headers.value(QStringLiteral("if-match")), QStringLiteral("*"));
    Error error;
    // Parses the PUT answer's XML into an entry; on failure it leaves a null pointer and fills
    // error.
    auto photoEntry =
        std::dynamic_pointer_cast<GDataEntryBase>(GDataObjectFactory::objectWithXMLData(added.data, &error));
    ASSERT_TRUE(photoEntry) << error.description().toStdString();
    // The photo entry answered by the service must carry an ETag.
    EXPECT_FALSE(photoEntry->ETag().isEmpty());

    QNetworkRequest request = m_contacts.requestForURL(photo.URL());
    request.setRawHeader("Accept", "image/*");
    Download image;
    // The temporary fetcher is kept alive by the pointer the completion handler receives, for as
    // long as the fetcher holds it.
    start(m_contacts.fetcherWithRequest(request), image);
    ASSERT_TRUE(image.error.isNull()) << image.error.description().toStdString();
    EXPECT_EQ(image.data, png);
    EXPECT_EQ(journal().last().headers.value(QStringLiteral("accept")), QStringLiteral("image/*"));
}

TEST_F(GTMHTTPFetcherTest, CachedAnswersAreRevalidatedWithTheirETag)
{
    // With caching on, the second round of the same query sends the first answer's ETag and can be
    // answered 304.
    m_docs.setShouldCacheResponseData(true);
    GDataQueryDocs query = GDataQueryDocs::documentQueryWithFeedURL(GDataEndpoints::docsFeedURL());
    for (int round = 0; round < 2; ++round) {
        Answer answer;
        ASSERT_TRUE(m_docs.fetchFeedWithQuery(query, recorder(answer)));
        ASSERT_TRUE(wait(answer));
        ASSERT_TRUE(answer.error.isNull()) << answer.error.description().toStdString();
        auto feed = std::dynamic_pointer_cast<GDataFeedBase>(answer.object);
        ASSERT_TRUE(feed);
        // Both rounds must yield a feed with entries, the second one rebuilt from the cached body
        // after the 304.
        EXPECT_GT(feed->entryCount(), 0);
    }
    const auto requests = journal();
    // Exactly two requests: the cached answer leads to no extra fetch.
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[1].status, 304);
    EXPECT_FALSE(requests[1].headers.value(QStringLiteral("if-none-match")).isEmpty());
}

TEST_F(GTMHTTPFetcherTest, TheTokenNeverFollowsARedirectOrAnUploadSessionToAnotherOrigin)
{
    // Another origin: the same host on another port.
    localservice::LocalService other;
    // An empty generate gives a second service on another port, which counts as another origin.
    other.generate({});
    ASSERT_TRUE(other.start());
    const QByteArray content("the document's bytes");
    const QString id = fileDocumentWithContent(content);
    const QUrl source = contentURL(id);
    ASSERT_TRUE(source.isValid());

    // Adds a 302 answer for GETs under /feeds/download/. In the first case below it is used up by
    // the first request, so the followed request reaches the real download.
    const auto redirectTo = [&](const QString& location) {
        Fault redirect;
        redirect.kind = Fault::Answer;
        redirect.method = QStringLiteral("GET");
        redirect.pathPattern = QStringLiteral("^/feeds/download/");
        redirect.status = 302;
        redirect.headers = {{"Location", location.toUtf8()}};
        m_local.addFault(redirect);
    };

    // Within the service's own origin the token goes along, and the download arrives.
    m_local.clearJournal();
    redirectTo(source.toString());
    Download same;
    start(m_docs.fetcherWithRequest(m_docs.requestForURL(source)), same);
    ASSERT_TRUE(same.error.isNull()) << same.error.description().toStdString();
    EXPECT_EQ(same.data, content);
    ASSERT_EQ(journal().size(), 2);
    EXPECT_EQ(journal().at(1).headers.value(QStringLiteral("authorization")),
              QStringLiteral("Bearer ") + m_authorizer->accessToken());

    // Elsewhere it does not, whatever the other side answers.
    redirectTo(other.baseUrl() + QStringLiteral("/feeds/download/files/") + id);
    Download elsewhere;
    start(m_docs.fetcherWithRequest(m_docs.requestForURL(source)), elsewhere);
    EXPECT_FALSE(elsewhere.error.isNull());
    ASSERT_EQ(other.journal().size(), 1);
    EXPECT_FALSE(other.journal().first().headers.contains(QStringLiteral("authorization")));

    // An upload session whose address names another origin gets the bytes, never the token.
    other.clearJournal();
    Fault session;
    session.kind = Fault::Answer;
    session.method = QStringLiteral("POST");
    session.pathPattern = QStringLiteral("^/feeds/upload/create-session/");
    session.status = 200;
    // The session's Location points at the other origin, so the upload's bytes are sent there.
    session.headers = {
        {"Location", (other.baseUrl() + QStringLiteral("/feeds/upload/create-session/default/private/"
                                                       "full?upload_id=elsewhere"))
                         .toUtf8()}};
    m_local.addFault(session);
    auto entry = GDataEntryPDFDoc::documentEntry();
    entry->setTitleWithString(QStringLiteral("scan.pdf"));
    auto buffer = std::make_shared<QBuffer>();
    buffer->setData(QByteArray(4096, 'p'));
    entry->setUploadFileHandle(buffer);
    entry->setUploadMIMEType(QStringLiteral("application/pdf"));
    entry->setUploadSlug(QStringLiteral("scan.pdf"));
    Answer upload;
    // The insert first POSTs to create-session, which the fault above answers. The bytes then
    // follow to the Location it gave.
    ASSERT_TRUE(m_docs.fetchEntryByInsertingEntry(entry, GDataEndpoints::docsUploadURL(), recorder(upload)));
    ASSERT_TRUE(wait(upload));
    EXPECT_FALSE(upload.error.isNull());
    ASSERT_FALSE(other.journal().isEmpty());
    // Every request at the other origin is a PUT of the bytes, and none of them carries the token.
    for (const auto& request : other.journal()) {
        EXPECT_EQ(request.method, QStringLiteral("PUT"));
        EXPECT_FALSE(request.headers.contains(QStringLiteral("authorization")));
    }
    other.stop();
}

TEST_F(GTMHTTPFetcherTest, AnswersThatAreNotWhatWasExpectedFailAndNeverReplaceTheCopy)
{
    QByteArray content(256 * 1024, Qt::Uninitialized);
    for (int i = 0; i < content.size(); ++i)
        content[i] = char((i * 131) % 251);
    // The hex MD5 of the true content. The fetcher is given it, with the length, to check each
    // answer.
    const QByteArray md5 = QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex();
    // The body in gzip, with its checksum broken: Qt hands over the body, then ends with an error.
    const QByteArray zlib = qCompress(content).mid(4);
    // Stripping the 2-byte zlib header and the 4-byte Adler-32 trailer leaves raw deflate data,
    // placed after a fixed gzip header.
    QByteArray gzip = QByteArray::fromHex("1f8b0800000000000003") + zlib.mid(2, zlib.size() - 6);
    quint32 crc = 0x12345678, size = quint32(content.size());
    // The gzip trailer takes a checksum field and then the size field. The checksum written is a
    // fixed value, not one computed from the content.
    gzip.append(reinterpret_cast<const char*>(&crc), 4).append(reinterpret_cast<const char*>(&size), 4);
    QByteArray changed = content;
    // Flipping the lowest bit of one byte keeps the length but changes the MD5.
    changed[1000] = char(changed[1000] ^ 1);

    Fault answer;
    answer.kind = Fault::Answer;
    answer.method = QStringLiteral("GET");
    answer.pathPattern = QStringLiteral("^/feeds/download/");
    answer.status = 200;
    // Twenty matching requests outlast every retry, so each attempt in a row meets the same bad
    // answer.
    answer.count = 20; // outlasts every retry
    Fault endless = answer;
    // Stream keeps sending filler after the headers with no end. endless sends 64 KiB pieces,
    // while trickle sends one byte every 100 ms.
    endless.kind = Fault::Stream;
    endless.filler = QByteArray(64 * 1024, 'x');
    Fault trickle = endless;
    trickle.filler = "x";
    trickle.delayMs = 100;

    struct Row
    {
        const char* name;
        Fault fault;
        qint64 errorCode;
    };
    // Takes the fault by value and returns a changed copy, so the shared base fault stays
    // untouched between rows.
    auto with = [](Fault fault, QList<QPair<QByteArray, QByteArray>> headers, QByteArray body) {
        fault.headers = std::move(headers);
        fault.body = std::move(body);
        return fault;
    };
    const Row rows[] = {
        {"gzip body Qt cannot finish", with(answer, {{"Content-Encoding", "gzip"}}, gzip), -1},
        {"shorter than the entry says", with(answer, {}, content.left(1000)),
         kGTMHTTPFetcherErrorBodyMismatch},
        {"other bytes of the same size", with(answer, {}, changed), kGTMHTTPFetcherErrorBodyMismatch},
        {"endless without a length", endless, kGTMHTTPFetcherErrorBodyMismatch},
        {"trickling", trickle, kGTMHTTPFetcherErrorTimeLimit},
    };
    const QUrl source = contentURL(fileDocumentWithContent(content));
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("payload.bin"));
    for (const Row& row : rows) {
        // Reports the row's name on every failure in this iteration.
        SCOPED_TRACE(row.name);
        {
            QFile old(target);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("previous copy");
        }
        m_local.clearFaults();
        m_local.addFault(row.fault);
        auto fetcher = m_docs.fetcherWithRequest(m_docs.requestForURL(source));
        fetcher->setDestinationFileURL(QUrl::fromLocalFile(target));
        fetcher->setExpectedBodyLength(content.size());
        fetcher->setExpectedBodyMD5(md5);
        // Only the trickle meets the limit, however slowly the machine runs the others.
        fetcher->setTimeLimit(row.errorCode == kGTMHTTPFetcherErrorTimeLimit ? 1500 : 120000);
        Download download;
        start(fetcher, download);
        EXPECT_EQ(download.error.domain(), kGTMHTTPFetcherErrorDomain);
        if (row.errorCode != -1) {
            EXPECT_EQ(download.error.code(), row.errorCode) << download.error.description().toStdString();
        }
        EXPECT_EQ(readFile(target), QByteArray("previous copy"));
        // Hidden files are listed too, so no hidden temporary copy may be left behind.
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("payload.bin")});
    }
    // Removes the last row's fault so the final fetch gets the real answer.
    m_local.clearFaults();

    // Without faults the same fetch arrives.
    auto fetcher = m_docs.fetcherWithRequest(m_docs.requestForURL(source));
    fetcher->setDestinationFileURL(QUrl::fromLocalFile(target));
    fetcher->setExpectedBodyLength(content.size());
    fetcher->setExpectedBodyMD5(md5);
    Download good;
    start(fetcher, good);
    EXPECT_TRUE(good.error.isNull()) << good.error.description().toStdString();
    EXPECT_EQ(readFile(target), content);
}

// An answer past its limit fails and hands over exactly its first bytes up to the limit, however the
// network cut it into pieces: the piece that crossed the limit is kept up to it, not dropped.
TEST_F(GTMHTTPFetcherTest, AnAnswerPastItsLimitHandsOverItsFirstBytesUpToTheLimit)
{
    QByteArray content;
    // Space-separated decimal numbers make up the content, so a shifted or dropped piece changes
    // the bytes at almost any offset.
    for (int i = 0; content.size() < 512 * 1024; ++i)
        content += QByteArray::number(i) + ' ';
    const QUrl source = contentURL(fileDocumentWithContent(content));
    ASSERT_TRUE(source.isValid());
    // The limits are one byte, values inside typical network pieces, and one byte short of the
    // whole body, so the crossing piece lands at different offsets.
    for (const qint64 limit : {qint64(1), qint64(1000), qint64(100001), qint64(content.size() - 1)}) {
        auto fetcher = m_docs.fetcherWithRequest(m_docs.requestForURL(source));
        fetcher->setMaximumBodyLength(limit);
        Download download;
        start(fetcher, download);
        EXPECT_EQ(download.error.domain(), kGTMHTTPFetcherErrorDomain) << limit;
        EXPECT_EQ(download.error.code(), kGTMHTTPFetcherErrorBodyTooLarge) << limit;
        EXPECT_EQ(download.data.size(), limit);
        // The data must be exactly the first limit bytes. For limit 1000 that is
        // content.left(1000), including the part of the crossing piece up to the limit.
        EXPECT_TRUE(download.data == content.left(limit)) << limit;
    }
}

TEST_F(GTMHTTPFetcherTest, AnEndlessAnswerKeptInMemoryStopsAtItsLimit)
{
    Fault endless;
    endless.kind = Fault::Stream;
    endless.method = QStringLiteral("GET");
    endless.pathPattern = QStringLiteral("^/feeds/default/private/full");
    endless.status = 200;
    endless.count = 20;
    endless.headers = {{"Content-Type", "application/atom+xml; charset=UTF-8; type=feed"}};
    // The body opens a feed and the filler repeats entries forever, so the answer never completes.
    endless.body = "<?xml version='1.0' encoding='UTF-8'?><feed xmlns='http://www.w3.org/2005/Atom'>";
    endless.filler = QByteArray("<entry><title>again</title></entry>").repeated(2000);
    m_local.addFault(endless);
    // The real limit is the same path; a small one keeps the test from pushing 64 MB through the machine.
    GTMHTTPFetcher::setDefaultMaximumMemoryBodyLength(2 * 1024 * 1024);
    // The scope guard restores the default even when an ASSERT returns early, so later tests see
    // the normal limit.
    const auto restore = qScopeGuard(
        [] { GTMHTTPFetcher::setDefaultMaximumMemoryBodyLength(GTMHTTPFetcher::kMaximumMemoryBodyBytes); });
    Answer feed;
    ASSERT_TRUE(m_docs.fetchFeedWithURL(GDataEndpoints::docsFeedURL(), recorder(feed)));
    ASSERT_TRUE(wait(feed, 60000));
    // No feed object is built from the cut-off body.
    EXPECT_FALSE(feed.object);
    EXPECT_EQ(feed.error.domain(), kGTMHTTPFetcherErrorDomain);
    EXPECT_EQ(feed.error.code(), kGTMHTTPFetcherErrorBodyTooLarge) << feed.error.description().toStdString();
    // The message names the limit in bytes: 2 * 1024 * 1024 = 2097152.
    EXPECT_TRUE(feed.error.description().contains(QStringLiteral("2097152")))
        << feed.error.description().toStdString();
}

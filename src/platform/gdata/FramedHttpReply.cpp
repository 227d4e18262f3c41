/*
 * Performs one HTTP/1.1 exchange directly over a TCP or TLS socket and presents it as a
 * QNetworkReply. The constructor picks the socket and connects; sendRequest writes the head and
 * body once the connection (or TLS handshake) is up. readSocket pulls socket data in slices,
 * parseHead sets status, headers and framing, and the body goes through takeBody, or takeChunked
 * for chunked answers, optionally through the Inflater, into m_buffer, which readData drains.
 * conclude, fail and finishOnce end the exchange, and finished is emitted only once. A single-shot
 * timer, restarted on every activity, fails the transfer after the request's transferTimeout of
 * silence.
 */
#include "platform/gdata/FramedHttpReply.h"

#include <QTcpSocket>
#include <QTimer>
#if QT_CONFIG(ssl)
#include <QSslSocket>
#endif
#include <algorithm>
#include <cstring>
#include <utility>
#include <zlib.h>

namespace tavrel {

namespace {
// readSocket checks the read-buffer limit between slices, so m_buffer can pass that limit by up to
// one slice's output.
constexpr qint64 kSocketSlice = 64 * 1024;
// A head, a chunk's size line or a trailer line longer than this is no answer of a service.
constexpr qsizetype kMaximumHeadBytes = 256 * 1024;
// A chunk-size or trailer line still without its CRLF past this size fails the reply.
constexpr qsizetype kMaximumLineBytes = 8 * 1024;
} // namespace

// A gzip or zlib stream, decompressed as it comes, held to the rule of Qt's own reply: once more than
// the request's safety threshold has come out of it, it may be at most kMaximumRatio times what went in.
struct FramedHttpReply::Inflater
{
    // Taken: all input consumed. Broken: zlib error, init failure or bytes after the stream's end.
    // TooLarge: the ratio rule was broken.
    enum Result { Taken, Broken, TooLarge };
    // With a threshold of 10 MiB, 12 MiB out of 300 KiB in is 40 by integer division and passes,
    // while the same 12 MiB out of 250 KiB in is 49 and fails.
    static constexpr qint64 kMaximumRatio = 40;

    explicit Inflater(qint64 safetyThreshold) : threshold(safetyThreshold)
    {
        // Window bits 15+32 make zlib detect a gzip or zlib header by itself. If init fails, every
        // take returns Broken.
        ready = inflateInit2(&stream, 15 + 32) == Z_OK;
    }
    ~Inflater() { inflateEnd(&stream); }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    // Appends what the bytes decompress to, a piece at a time, checking the growth after each piece so
    // that a small body of zeros never becomes gigabytes here. Broken: a damaged stream or bytes after
    // its end.
    Result take(const char* data, qint64 size, QByteArray& out)
    {
        // Empty input after the stream ended is accepted; any more bytes are trailing data.
        if (!ready || (ended && size > 0))
            return Broken;
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        stream.avail_in = uInt(size);
        // Output comes in 64 KiB pieces, so the growth check runs at least once per 64 KiB
        // produced.
        char piece[64 * 1024];
        while (stream.avail_in > 0 && !ended) {
            stream.next_out = reinterpret_cast<Bytef*>(piece);
            stream.avail_out = sizeof piece;
            const int status = inflate(&stream, Z_NO_FLUSH);
            if (status != Z_OK && status != Z_STREAM_END)
                return Broken;
            out.append(piece, qsizetype(sizeof piece - stream.avail_out));
            ended = status == Z_STREAM_END;
            if (isBomb())
                return TooLarge;
        }
        // Input left over after Z_STREAM_END stopped the loop counts as Broken.
        return stream.avail_in == 0 ? Taken : Broken;
    }

    bool isBomb() const
    {
        // These are totals over the whole stream, not over this call.
        const qint64 in = qint64(stream.total_in);
        const qint64 made = qint64(stream.total_out);
        // A negative threshold turns the check off. Otherwise the check applies only once total
        // output passes the threshold.
        return threshold >= 0 && made > threshold && in > 0 && made / in > kMaximumRatio;
    }

    // Zero-initialised so zalloc, zfree and opaque are null and zlib uses its default allocators.
    z_stream stream{};
    qint64 threshold;
    bool ready = false;
    bool ended = false;
};

FramedHttpReply::FramedHttpReply(const QNetworkRequest& request, QObject* parent)
    : FramedHttpReply(request, "GET", {}, parent)
{}

// The body size is kept apart because sendRequest empties m_body; it is the total that
// uploadProgress reports.
FramedHttpReply::FramedHttpReply(const QNetworkRequest& request, const QByteArray& method,
                                 const QByteArray& body, QObject* parent)
    : QNetworkReply(parent), m_method(method), m_body(body), m_bodySize(body.size())
{
    setRequest(request);
    setUrl(request.url());
    // Any method other than GET, PUT or POST is reported as a custom operation.
    if (method == "GET")
        setOperation(QNetworkAccessManager::GetOperation);
    else if (method == "PUT")
        setOperation(QNetworkAccessManager::PutOperation);
    else if (method == "POST")
        setOperation(QNetworkAccessManager::PostOperation);
    else
        setOperation(QNetworkAccessManager::CustomOperation);
    // Unbuffered: reads go straight to readData and m_buffer, with no copy held by QIODevice.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);

    // Because every activity restarts this timer, the limit measures silence, not the whole
    // transfer.
    m_timeout = new QTimer(this);
    m_timeout->setSingleShot(true);
    connect(m_timeout, &QTimer::timeout, this,
            [this] { fail(OperationCanceledError, QStringLiteral("The transfer timed out.")); });

    const QUrl address = request.url();
    const bool secure = address.scheme() == QLatin1String("https");
#if QT_CONFIG(ssl)
    // For https the request waits for the encrypted signal, i.e. the finished handshake, not just
    // the TCP connection.
    if (secure) {
        auto* socket = new QSslSocket(this);
        m_socket = socket;
        connect(socket, &QSslSocket::encrypted, this, &FramedHttpReply::sendRequest);
    }
#endif
    // An https request without TLS support gets a plain socket that is never connected to
    // sendRequest; the queued failure below ends it.
    if (!m_socket) {
        m_socket = new QTcpSocket(this);
        if (!secure)
            connect(m_socket, &QTcpSocket::connected, this, &FramedHttpReply::sendRequest);
    }
    connect(m_socket, &QTcpSocket::readyRead, this, &FramedHttpReply::readSocket);
    connect(m_socket, &QTcpSocket::bytesWritten, this, &FramedHttpReply::bodyWritten);
    // The peer's close may be the normal end of a body framed by the connection, so it goes
    // through readSocket rather than failing.
    connect(m_socket, &QTcpSocket::disconnected, this, [this] {
        m_peerClosed = true;
        readSocket();
    });
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        // Treated like a disconnect: readSocket decides whether the answer was already whole.
        if (error == QAbstractSocket::RemoteHostClosedError) {
            m_peerClosed = true;
            readSocket();
            return;
        }
        // Socket errors not listed below become UnknownNetworkError with the socket's own text.
        NetworkError code = UnknownNetworkError;
        switch (error) {
        case QAbstractSocket::ConnectionRefusedError:
            code = ConnectionRefusedError;
            break;
        case QAbstractSocket::HostNotFoundError:
            code = HostNotFoundError;
            break;
        case QAbstractSocket::SocketTimeoutError:
            code = TimeoutError;
            break;
        case QAbstractSocket::SslHandshakeFailedError:
            code = SslHandshakeFailedError;
            break;
        default:
            break;
        }
        fail(code, m_socket->errorString());
    });
    // Started here so the timeout also covers the connection and the TLS handshake.
    restartTimeout();
    if (secure) {
#if QT_CONFIG(ssl)
        static_cast<QSslSocket*>(m_socket)->connectToHostEncrypted(address.host(),
                                                                   quint16(address.port(443)));
#else
        // Queued so the failure is emitted after the constructor returns, when the caller can have
        // connected to finished and errorOccurred.
        QMetaObject::invokeMethod(
            this, [this] { fail(ProtocolUnknownError, QStringLiteral("No TLS support.")); },
            Qt::QueuedConnection);
#endif
    } else {
        m_socket->connectToHost(address.host(), quint16(address.port(80)));
    }
}

FramedHttpReply::~FramedHttpReply() = default;

// fail ignores the call once the reply has finished.
void FramedHttpReply::abort()
{
    fail(OperationCanceledError, QStringLiteral("Operation canceled"));
}

qint64 FramedHttpReply::bytesAvailable() const
{
    // m_buffer holds decoded body bytes not yet read by the caller.
    return m_buffer.size() + QNetworkReply::bytesAvailable();
}

// Passing the limit to the socket lets unread data stay in the socket while readSocket holds back;
// 0 means no limit.
void FramedHttpReply::setReadBufferSize(qint64 size)
{
    m_readBufferSize = size;
    QNetworkReply::setReadBufferSize(size);
    if (m_socket)
        m_socket->setReadBufferSize(size);
}

qint64 FramedHttpReply::readData(char* data, qint64 maxSize)
{
    // Returns -1 only once the reply is finished and drained; 0 means more may still come.
    const qint64 taken = std::min<qint64>(maxSize, m_buffer.size());
    if (taken <= 0)
        return m_finished ? -1 : 0;
    std::memcpy(data, m_buffer.constData(), size_t(taken));
    m_buffer.remove(0, taken);
    // Room again: what waits in the socket comes next.
    if (m_stage != Stage::Done && m_buffer.isEmpty())
        QMetaObject::invokeMethod(this, &FramedHttpReply::readSocket, Qt::QueuedConnection);
    return taken;
}

void FramedHttpReply::sendRequest()
{
    const QUrl address = request().url();
    QByteArray target = address.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (target.isEmpty())
        target = "/";
    QByteArray head = m_method + ' ' + target + " HTTP/1.1\r\nHost: " + address.host().toUtf8();
    const bool secure = address.scheme() == QLatin1String("https");
    if (address.port() != -1 && address.port() != (secure ? 443 : 80))
        head += ':' + QByteArray::number(address.port());
    head += "\r\n";
    // Caller headers are copied except those set here and empty values. Values holding CR or LF
    // are dropped because they would split the head into extra lines.
    for (const QByteArray& name : request().rawHeaderList()) {
        const QByteArray lower = name.toLower();
        const QByteArray value = request().rawHeader(name);
        if (value.isEmpty() || lower == "host" || lower == "connection" || lower == "accept-encoding" ||
            lower == "content-length" || value.contains('\n') || value.contains('\r'))
            continue;
        head += name + ": " + value + "\r\n";
    }
    // Any method but GET states its length even when the body is empty, e.g. a bare POST sends
    // "Content-Length: 0".
    if (m_method != "GET" || !m_body.isEmpty())
        head += "Content-Length: " + QByteArray::number(m_body.size()) + "\r\n";
    // One request per socket, so a body without a length or chunking ends at the peer's close.
    // Both offered encodings are undone by the Inflater.
    head += "Accept-Encoding: gzip, deflate\r\nConnection: close\r\n\r\n";
    // Until this is set, bodyWritten ignores writes, since it checks for a negative value.
    m_headBytes = head.size();
    // The end of a body smaller than a segment would otherwise wait for the service to acknowledge what
    // went before, which it may delay by tens of milliseconds: a wait at the end of every chunk.
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_socket->write(head);
    // The socket sends it as the connection takes it; the body is not kept for a second time.
    if (!m_body.isEmpty())
        m_socket->write(std::exchange(m_body, {}));
    restartTimeout();
}

void FramedHttpReply::bodyWritten(qint64 bytes)
{
    if (m_finished || m_headBytes < 0)
        return;
    restartTimeout();
    // Head bytes are subtracted. With a 300-byte head and a 1000-byte body, writes of 200 and then
    // 1100 bytes give no signal first (0 body bytes sent) and then uploadProgress(1000, 1000).
    const qint64 before = std::max<qint64>(0, m_bytesWritten - m_headBytes);
    m_bytesWritten += bytes;
    const qint64 sent = std::max<qint64>(0, m_bytesWritten - m_headBytes);
    if (sent > before)
        emit uploadProgress(sent, m_bodySize);
}

void FramedHttpReply::readSocket()
{
    // After the end, later socket data is drained and dropped. The socket is closed by abort,
    // hence the isOpen check.
    if (m_stage == Stage::Done) {
        if (m_socket->isOpen())
            m_socket->readAll();
        return;
    }
    // Snapshots taken so readyRead and downloadProgress are emitted once per call, not once per
    // slice.
    const qsizetype before = m_buffer.size();
    const qint64 receivedBefore = m_received;
    bool withheld = false;
    for (;;) {
        // Backpressure: reading stops while the caller has not drained m_buffer. `withheld` keeps
        // a peer close from being judged as the end while bytes may still wait in the socket.
        // readData's queued call resumes reading.
        if (m_readBufferSize > 0 && m_buffer.size() >= m_readBufferSize) {
            withheld = true;
            break;
        }
        const QByteArray piece = m_socket->read(kSocketSlice);
        if (piece.isEmpty())
            break;
        restartTimeout();
        m_incoming += piece;
        // false means parseHead failed the reply, which has then already finished, so no further
        // signals are emitted.
        if (m_stage == Stage::Head && !parseHead())
            return;
        if (m_stage == Stage::Body) {
            bool taken = true;
            switch (m_framing) {
            case Framing::Length: {
                // Only the announced length is taken; any bytes beyond it stay unused, since
                // conclude aborts the socket.
                const qint64 size = std::min<qint64>(m_remaining, m_incoming.size());
                taken = takeBody(m_incoming.constData(), size);
                m_incoming.remove(0, size);
                m_remaining -= size;
                if (taken && m_remaining == 0)
                    conclude();
                break;
            }
            // Without a length or chunking, everything up to the peer's close is body.
            case Framing::Close:
                taken = takeBody(m_incoming.constData(), m_incoming.size());
                m_incoming.clear();
                break;
            case Framing::Chunked:
                taken = takeChunked();
                break;
            case Framing::None:
                break;
            }
            // A false result means fail already finished the reply.
            if (!taken)
                return;
        }
        if (m_finished)
            return;
        // Done without finished means conclude was reached; the loop breaks so the signals below
        // come before finishOnce.
        if (m_stage == Stage::Done)
            break;
    }
    if (m_buffer.size() > before)
        emit readyRead();
    if (m_received > receivedBefore)
        emit downloadProgress(m_received, m_total);
    if (m_finished)
        return;
    if (m_stage == Stage::Done) {
        finishOnce();
        return;
    }
    // The peer closed: what the framing has not ended by now was cut.
    if (m_peerClosed && !withheld && m_socket->bytesAvailable() == 0) {
        if (m_stage == Stage::Body && m_framing == Framing::Close)
            conclude();
        if (m_stage == Stage::Done) {
            finishOnce();
            return;
        }
        fail(RemoteHostClosedError,
             m_stage == Stage::Head
                 ? QStringLiteral("Connection closed")
                 : QStringLiteral("The connection closed before the end of the answer's body."));
    }
}

bool FramedHttpReply::parseHead()
{
    for (;;) {
        // The head ends at the first blank line; its lines are split on LF and trimmed, which
        // drops each CR.
        const qsizetype end = m_incoming.indexOf("\r\n\r\n");
        if (end < 0) {
            // No blank line yet: the parse waits for more bytes unless the head has already grown
            // past 256 KiB.
            if (m_incoming.size() > kMaximumHeadBytes) {
                fail(ProtocolFailure, QStringLiteral("The answer's head is too long."));
                return false;
            }
            return true;
        }
        const QList<QByteArray> lines = m_incoming.left(end).split('\n');
        // Bytes after the head stay in m_incoming as the start of the body, or of the next head
        // after an interim answer.
        m_incoming.remove(0, end + 4);
        const QList<QByteArray> status = lines.first().trimmed().split(' ');
        bool ok = false;
        // "HTTP/1.1 200 OK" splits into three parts; the second gives code 200.
        const int code = status.size() >= 2 ? status.at(1).toInt(&ok) : 0;
        if (!ok || !status.first().startsWith("HTTP/1.") || code < 100 || code > 999) {
            fail(ProtocolFailure, QStringLiteral("The answer is not HTTP."));
            return false;
        }
        // An interim answer (100 Continue) is followed by the real one.
        if (code < 200)
            continue;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed();
            const QByteArray value = line.mid(colon + 1).trimmed();
            // Repeated headers are joined: "X: a" then "X: b" gives "a, b".
            const QByteArray earlier = rawHeader(name);
            setRawHeader(name, earlier.isEmpty() ? value : earlier + ", " + value);
        }
        const QByteArray statusLine = lines.first().trimmed();
        // The reason phrase is everything after the second space: "HTTP/1.1 404 Not Found" gives
        // "Not Found", and without a second space it is empty.
        const qsizetype reason = statusLine.indexOf(' ', statusLine.indexOf(' ') + 1);
        setAttribute(QNetworkRequest::HttpStatusCodeAttribute, code);
        setAttribute(QNetworkRequest::HttpReasonPhraseAttribute,
                     reason > 0 ? statusLine.mid(reason + 1) : QByteArray());
        const QByteArray transfer = rawHeader("Transfer-Encoding").toLower();
        const QByteArray length = rawHeader("Content-Length").trimmed();
        bool hasLength = false;
        const qint64 announced = length.toLongLong(&hasLength);
        // Precedence: 204 and 304 have no body. Chunked wins over a length; a valid length of 0
        // means no body; a non-empty length that does not parse fails; no length at all means
        // reading until the close.
        if (code == 204 || code == 304)
            m_framing = Framing::None;
        else if (transfer.contains("chunked"))
            m_framing = Framing::Chunked;
        else if (hasLength && announced >= 0)
            m_framing = announced > 0 ? Framing::Length : Framing::None;
        else if (!length.isEmpty()) {
            fail(ProtocolFailure, QStringLiteral("The answer's Content-Length is no length."));
            return false;
        } else
            m_framing = Framing::Close;
        // With an unknown length, downloadProgress reports a total of -1.
        m_remaining = m_framing == Framing::Length ? announced : 0;
        m_total = m_framing == Framing::Length ? announced : -1;
        // Other encodings pass through undecoded. A "deflate" body needs a zlib header, since the
        // Inflater detects only gzip and zlib headers.
        const QByteArray encoding = rawHeader("Content-Encoding").trimmed().toLower();
        if (encoding == "gzip" || encoding == "x-gzip" || encoding == "deflate")
            m_inflater = std::make_unique<Inflater>(request().decompressedSafetyCheckThreshold());
        m_stage = Stage::Body;
        emit metaDataChanged();
        if (m_framing == Framing::None)
            conclude();
        // false only when the reply has already finished.
        return !m_finished;
    }
}

bool FramedHttpReply::takeBody(const char* data, qint64 size)
{
    if (size <= 0)
        return true;
    // m_received counts bytes as they came over the wire, compressed ones included; this is the
    // figure downloadProgress reports, while m_buffer gets decoded bytes.
    m_received += size;
    if (!m_inflater) {
        m_buffer.append(data, qsizetype(size));
        return true;
    }
    switch (m_inflater->take(data, size, m_buffer)) {
    case Inflater::Taken:
        return true;
    case Inflater::Broken:
        fail(ProtocolFailure, QStringLiteral("The answer's compressed body is damaged."));
        return false;
    case Inflater::TooLarge:
        // What was inflated so far goes; asking again would bring the same body.
        m_buffer.clear();
        fail(
            UnknownContentError,
            QStringLiteral("Decompression failed: the answer's compressed body grows more than %1 times past "
                           "%2 bytes.")
                .arg(Inflater::kMaximumRatio)
                .arg(request().decompressedSafetyCheckThreshold()));
        return false;
    }
    return false;
}

bool FramedHttpReply::takeChunked()
{
    // Chunk states run as Size line, then Data, then DataEnd (the CRLF after the data), then Size
    // again. A size of 0 leads to Trailer lines, and the first empty line ends the body.
    while (m_stage == Stage::Body && !m_incoming.isEmpty()) {
        switch (m_chunkStage) {
        case ChunkStage::Size:
        case ChunkStage::Trailer: {
            const qsizetype end = m_incoming.indexOf("\r\n");
            if (end < 0) {
                if (m_incoming.size() > kMaximumLineBytes) {
                    fail(ProtocolFailure, QStringLiteral("The answer's chunks are malformed."));
                    return false;
                }
                return true;
            }
            const QByteArray line = m_incoming.left(end);
            m_incoming.remove(0, end + 2);
            // Trailer lines other than the closing empty line are skipped.
            if (m_chunkStage == ChunkStage::Trailer) {
                if (line.isEmpty())
                    conclude();
                break;
            }
            bool ok = false;
            // The size is hex, and extensions after ';' are dropped: "1a;x=y" gives 26.
            const qint64 size = line.split(';').first().trimmed().toLongLong(&ok, 16);
            if (!ok || size < 0) {
                fail(ProtocolFailure, QStringLiteral("The answer's chunks are malformed."));
                return false;
            }
            m_remaining = size;
            m_chunkStage = size == 0 ? ChunkStage::Trailer : ChunkStage::Data;
            break;
        }
        case ChunkStage::Data: {
            const qint64 size = std::min<qint64>(m_remaining, m_incoming.size());
            if (!takeBody(m_incoming.constData(), size))
                return false;
            m_incoming.remove(0, size);
            m_remaining -= size;
            if (m_remaining == 0)
                m_chunkStage = ChunkStage::DataEnd;
            break;
        }
        case ChunkStage::DataEnd:
            // Waits until both bytes of the CRLF are there.
            if (m_incoming.size() < 2)
                return true;
            if (!m_incoming.startsWith("\r\n")) {
                fail(ProtocolFailure, QStringLiteral("The answer's chunks are malformed."));
                return false;
            }
            m_incoming.remove(0, 2);
            m_chunkStage = ChunkStage::Size;
            break;
        }
    }
    return !m_finished;
}

void FramedHttpReply::conclude()
{
    // A compressed body whose stream never reached its end was cut. An empty body, as with a 204
    // carrying a Content-Encoding, passes because nothing was received.
    if (m_inflater && !m_inflater->ended && m_received > 0) {
        fail(RemoteHostClosedError, QStringLiteral("The answer's compressed body ended before its end."));
        return;
    }
    // The reply is finished later by readSocket through finishOnce; this only marks the end. The
    // abort stops further reading, and any re-entry into readSocket then finds the Done stage and
    // only drains.
    m_stage = Stage::Done;
    m_socket->abort();
}

void FramedHttpReply::fail(NetworkError code, const QString& text)
{
    // Only the first error stands; later failures of a finished reply are ignored.
    if (m_finished)
        return;
    m_stage = Stage::Done;
    m_socket->abort();
    setError(code, text);
    emit errorOccurred(code);
    finishOnce();
}

void FramedHttpReply::finishOnce()
{
    if (m_finished)
        return;
    // Set before the signals so that handlers re-entering abort, fail or readSocket see the reply
    // as finished.
    m_finished = true;
    m_timeout->stop();
    setFinished(true);
    emit readChannelFinished();
    emit finished();
}

void FramedHttpReply::restartTimeout()
{
    // A limit of 0 or less leaves the timer stopped, so there is no timeout.
    const int limit = request().transferTimeout();
    if (limit > 0)
        m_timeout->start(limit);
}

} // namespace tavrel

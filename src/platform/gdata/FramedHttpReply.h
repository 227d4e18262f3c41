#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QPointer>
#include <memory>

class QTcpSocket;
class QTimer;

namespace tavrel {

// An HTTP/1.1 exchange made on a socket by this program itself, where Qt's own reply would get it
// wrong. For answers kept as files: Qt's reply takes a chunked body whose connection closed before the
// last, empty chunk for a whole one, and a compressed body that stops midway for a short whole one. For
// a body that must go out once (an upload's chunk): Qt sends a request again, from the body's first
// byte, when its connection closes while the body is written, and a body it cannot rewind goes through
// its network thread and back a few kilobytes at a time. Here the body is written from this thread in
// one piece, and a connection that closes ends the reply with RemoteHostClosedError; nothing is sent
// twice. An answer's body counts as arrived only when its framing ended it (the last chunk, all
// Content-Length bytes, or the close of a body without either) and, when compressed (gzip or deflate),
// its compressed stream reached its end; anything else ends with RemoteHostClosedError (a cut) or
// ProtocolFailure (a body that is no valid framing or stream). A compressed body is held to Qt's rule for
// its own replies: past the request's decompressedSafetyCheckThreshold(), one that inflates more than 40
// times ends with UnknownContentError ("Decompression failed"), which is not worth asking again. Headers
// and status are reported as Qt's reply reports them; a body is handed over decompressed. The request's
// raw headers are sent as they are; the connection is not kept. The transfer time-out of the request
// applies. Lives on the thread that made it.
class FramedHttpReply : public QNetworkReply
{
    Q_OBJECT
public:
    FramedHttpReply(const QNetworkRequest& request, QObject* parent = nullptr);
    // A request of this method with this body (sent with its Content-Length).
    FramedHttpReply(const QNetworkRequest& request, const QByteArray& method, const QByteArray& body,
                    QObject* parent = nullptr);
    ~FramedHttpReply() override;

    void abort() override;
    qint64 bytesAvailable() const override;
    bool isSequential() const override { return true; }
    void setReadBufferSize(qint64 size) override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;

private:
    void sendRequest();
    void bodyWritten(qint64 bytes);
    void readSocket();
    bool parseHead();
    // Takes body bytes of the framing; false (with the error set) when they are no valid body.
    bool takeBody(const char* data, qint64 size);
    bool takeChunked();
    void conclude();
    void fail(NetworkError code, const QString& text);
    void finishOnce();
    void restartTimeout();

    struct Inflater;

    QByteArray m_method = "GET";
    QByteArray m_body; // until handed to the socket
    qint64 m_bodySize = 0;
    qint64 m_headBytes = -1;   // of the request, once written
    qint64 m_bytesWritten = 0; // of the request, head and body
    QTcpSocket* m_socket = nullptr;
    QTimer* m_timeout = nullptr;
    QByteArray m_incoming; // socket bytes not parsed yet
    QByteArray m_buffer;   // body bytes for the reader
    qint64 m_readBufferSize = 0;
    enum class Stage { Head, Body, Done } m_stage = Stage::Head;
    enum class Framing { Length, Chunked, Close, None } m_framing = Framing::None;
    qint64 m_remaining = 0; // of the length, or of the current chunk
    enum class ChunkStage { Size, Data, DataEnd, Trailer } m_chunkStage = ChunkStage::Size;
    qint64 m_received = 0;
    qint64 m_total = -1;
    std::unique_ptr<Inflater> m_inflater;
    bool m_peerClosed = false;
    bool m_finished = false;
};

} // namespace tavrel

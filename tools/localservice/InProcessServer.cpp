#include "InProcessServer.h"

#include "RequestLimitStream.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace tavrel::localservice {

namespace {
// One connection's bytes in memory: what the client sent, to read, and what the server writes.
class MemoryStream : public ConnectionBytes
{
public:
    explicit MemoryStream(const QByteArray& sent) : m_sent(sent) {}

    bool awaitBytes(int) const override { return true; } // the bytes are all there, or ended
    int readTimeoutMs() const override { return 0; }

    bool is_readable() const override { return m_at < m_sent.size(); }
    bool is_writable() const override { return true; }
    ssize_t read(char* ptr, size_t size) override
    {
        const qsizetype n = std::min(qsizetype(size), m_sent.size() - m_at);
        std::memcpy(ptr, m_sent.constData() + m_at, size_t(n));
        m_at += n;
        return ssize_t(n);
    }
    ssize_t write(const char* ptr, size_t size) override
    {
        m_written.append(ptr, qsizetype(size));
        return ssize_t(size);
    }
    // No port a socket of this process could have: a fault that drops a connection finds none.
    void get_remote_ip_and_port(std::string& ip, int& port) const override
    {
        ip = "127.0.0.1";
        port = -1;
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override
    {
        ip = "127.0.0.1";
        port = -1;
    }
    socket_t socket() const override { return INVALID_SOCKET; }

    const QByteArray& written() const { return m_written; }

private:
    const QByteArray& m_sent;
    qsizetype m_at = 0;
    QByteArray m_written;
};
} // namespace

InProcessServer::InProcessServer()
{
    // The server writes an answer from a content provider only while it has a listening socket: a
    // descriptor stands for one, never listened on nor closed by the server (stop() is never called).
    svr_sock_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    set_post_routing_handler(
        [](const httplib::Request&, httplib::Response& res) { RequestLimitStream::answerGoesOut(res); });
}

InProcessServer::~InProcessServer()
{
    const socket_t descriptor = svr_sock_.exchange(INVALID_SOCKET);
    if (descriptor != INVALID_SOCKET)
        ::close(descriptor);
}

QByteArray InProcessServer::exchange(const QByteArray& sent)
{
    std::lock_guard lock(m_mutex);
    MemoryStream bytes(sent);
    RequestLimitStream stream(bytes);
    const RequestLimitStream::Current current(stream);
    const auto headRead = [&stream](httplib::Request& req) { stream.headRead(req); };
    // As on a socket, nothing more is read from a connection once an answer closed it.
    while (stream.is_readable()) {
        stream.beginRequest();
        bool closed = false;
        if (!process_request(stream, false, closed, headRead) || closed || stream.answerEndsConnection())
            break;
    }
    return bytes.written();
}

} // namespace tavrel::localservice

/*
 * Runs the service's HTTP server with its own per-socket handling. The task queue from
 * new_task_queue is a ConnectionThreads built with the connection limits and the shared
 * m_waitingForReader counter. When that queue is turning connections away,
 * process_and_close_socket answers 503 at once without reading anything. Otherwise it wraps the
 * socket in a SocketConnection, which buffers bytes across requests, and reads through a
 * RequestLimitStream that enforces the time limits, looping over kept-alive requests. awaitRequest
 * watches the waiting counter so that idle kept-open connections make room, and a connection the
 * service ends is drained briefly before it is closed.
 */
#include "RequestLimitServer.h"

#include "ConnectionThreads.h"
#include "RequestLimitStream.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tavrel::localservice {

namespace {

// Converts the seconds and microseconds pair into milliseconds: 5 s and 250000 µs give 5250 ms.
int millisecondsOf(time_t seconds, time_t microseconds)
{
    return int(seconds * 1000 + microseconds / 1000);
}

// A signal restarts the wait instead of counting as a timeout. Any reported event counts,
// including a hang-up, so a closed peer reads as ready and the following recv returns 0.
bool waitFor(socket_t sock, short events, int timeoutMs)
{
    pollfd p{sock, events, 0};
    for (;;) {
        const int n = ::poll(&p, 1, timeoutMs);
        if (n < 0 && errno == EINTR)
            continue;
        return n > 0;
    }
}

// For a family other than IPv4 or IPv6, `ip` is left empty and `port` is left unchanged.
void addressOf(const sockaddr_storage& address, std::string& ip, int& port)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(&address);
        ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
        port = ntohs(in->sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto* in = reinterpret_cast<const sockaddr_in6*>(&address);
        ::inet_ntop(AF_INET6, &in->sin6_addr, text, sizeof text);
        port = ntohs(in->sin6_port);
    }
    ip = text;
}

// One accepted connection, read through a buffer of its own.
class SocketConnection : public ConnectionBytes
{
public:
    SocketConnection(socket_t sock, int readTimeoutMs, int writeTimeoutMs)
        : m_sock(sock), m_readTimeoutMs(readTimeoutMs), m_writeTimeoutMs(writeTimeoutMs)
    {}

    // Bytes already buffered count as arrived without polling, since a pipelined request may sit
    // in m_buffer while the socket itself has nothing new.
    bool awaitBytes(int timeoutMs) const override
    {
        return m_at < m_end || waitFor(m_sock, POLLIN, timeoutMs);
    }

    int readTimeoutMs() const override { return m_readTimeoutMs; }

    bool is_readable() const override { return m_at < m_end || waitFor(m_sock, POLLIN, m_readTimeoutMs); }
    bool is_writable() const override { return waitFor(m_sock, POLLOUT, m_writeTimeoutMs); }

    // The buffer is refilled only once it is empty, so a call may return fewer bytes than asked
    // for. It returns -1 on a timeout and passes recv's 0 (peer closed) or error through.
    ssize_t read(char* ptr, size_t size) override
    {
        if (m_at == m_end) {
            if (!waitFor(m_sock, POLLIN, m_readTimeoutMs))
                return -1;
            const ssize_t n = receive(m_buffer, sizeof m_buffer);
            if (n <= 0)
                return n;
            m_at = 0;
            m_end = size_t(n);
        }
        const size_t n = std::min(size, m_end - m_at);
        std::copy_n(m_buffer + m_at, n, ptr);
        m_at += n;
        return ssize_t(n);
    }

    // Sends until everything is out. If a later send fails, the count already sent is returned; -1
    // only when nothing went out.
    ssize_t write(const char* ptr, size_t size) override
    {
        size_t sent = 0;
        while (sent < size) {
            if (!is_writable())
                return sent > 0 ? ssize_t(sent) : -1;
            const ssize_t n = ::send(m_sock, ptr + sent, size - sent, MSG_NOSIGNAL);
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (n <= 0)
                return sent > 0 ? ssize_t(sent) : -1;
            sent += size_t(n);
        }
        return ssize_t(sent);
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override
    {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (::getpeername(m_sock, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            addressOf(address, ip, port);
    }

    void get_local_ip_and_port(std::string& ip, int& port) const override
    {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (::getsockname(m_sock, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            addressOf(address, ip, port);
    }

    socket_t socket() const override { return m_sock; }

    // After a refusal the client may still be sending the line or the body: what it sends is read and
    // dropped for a moment, so that closing the connection does not reset it before the answer was read.
    void drainBriefly()
    {
        ::shutdown(m_sock, SHUT_WR);
        // Drainage lasts at most two seconds, and ends sooner when the client closes or sends
        // nothing for 100 ms. The shutdown above has already told the client that the answer is
        // complete.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        char sink[16384];
        while (std::chrono::steady_clock::now() < until && waitFor(m_sock, POLLIN, 100))
            if (receive(sink, sizeof sink) <= 0)
                break;
    }

private:
    // Retries a recv interrupted by a signal; any other result goes back to the caller unchanged.
    ssize_t receive(char* into, size_t size)
    {
        for (;;) {
            const ssize_t n = ::recv(m_sock, into, size, 0);
            if (n < 0 && errno == EINTR)
                continue;
            return n;
        }
    }

    socket_t m_sock;
    int m_readTimeoutMs;
    int m_writeTimeoutMs;
    char m_buffer[16384];
    size_t m_at = 0;
    size_t m_end = 0;
};

// Answers a connection no reader can take now, without reading a request or waiting for its client.
void turnAway(socket_t sock)
{
    // What the client sent so far is dropped, so that closing does not reset the connection before the
    // answer is read.
    char sink[16384];
    // At most four non-blocking reads, so at most 64 KiB are dropped and nothing waits.
    for (int i = 0; i < 4 && ::recv(sock, sink, sizeof sink, MSG_DONTWAIT) > 0; ++i) {
    }
    static const std::string body =
        "The service is busy: too many connections are open at once. Try again in a moment.\n";
    // Built once; Content-Length is taken from the body's own size.
    static const std::string answer = "HTTP/1.1 503 Service Unavailable\r\n"
                                      "Content-Type: text/plain; charset=UTF-8\r\n"
                                      "GData-Version: 3.0\r\n"
                                      "Retry-After: 1\r\n"
                                      "Connection: close\r\n"
                                      "Content-Length: " +
                                      std::to_string(body.size()) + "\r\n\r\n" + body;
    // A fresh connection has room for this much: the send does not wait.
    ::send(sock, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::shutdown(sock, SHUT_WR);
    ::close(sock);
}

} // namespace

RequestLimitServer::RequestLimitServer()
{
    // The queue gets the same counter that awaitRequest reads, which is how readers learn that
    // connections are waiting.
    new_task_queue = [this] {
        return new ConnectionThreads(kMostConnections, kMostWaiting, m_waitingForReader);
    };
    set_post_routing_handler(
        [](const httplib::Request&, httplib::Response& res) { RequestLimitStream::answerGoesOut(res); });
}

void RequestLimitServer::widenBacklog()
{
    // Before binding the socket is invalid and nothing happens. Calling listen again on a
    // listening socket only changes its backlog.
    const socket_t sock = svr_sock_;
    if (sock != INVALID_SOCKET)
        ::listen(sock, SOMAXCONN);
}

bool RequestLimitServer::awaitRequest(const ConnectionBytes& connection, int timeoutMs, bool keptOpen) const
{
    // A fresh connection waits the whole timeout for its first request.
    if (!keptOpen)
        return connection.awaitBytes(timeoutMs);
    // A connection kept open for a next request gives its place up to one that waits for it.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now())
                .count();
        if (left <= 0)
            return false;
        // Waits in slices of at most 100 ms, so a connection that starts waiting is noticed within
        // about that time. A 5000 ms timeout gives up to 50 slices.
        if (connection.awaitBytes(int(std::min<long long>(left, 100))))
            return true;
        if (m_waitingForReader.load(std::memory_order_relaxed) > 0)
            return false;
    }
}

bool RequestLimitServer::process_and_close_socket(socket_t sock)
{
    // Checked before any byte is read, so a turned-away connection costs no reader time.
    if (ConnectionThreads::turningAway()) {
        turnAway(sock);
        return false;
    }
    SocketConnection connection(sock, millisecondsOf(read_timeout_sec_, read_timeout_usec_),
                                millisecondsOf(write_timeout_sec_, write_timeout_usec_));
    RequestLimitStream stream(connection, m_headTimeLimitMs, m_bodyTimeLimitMs, &m_waitingForReader);
    const RequestLimitStream::Current current(stream);
    const auto headRead = [&stream](httplib::Request& req) { stream.headRead(req); };
    bool ok = false;
    bool endedHere = false; // the service ends the connection, not its client
    // Handles at most keep_alive_max_count_ requests, and stops once the server socket is closed.
    // For the last one, process_request is told it is the last.
    for (size_t left = keep_alive_max_count_; left > 0 && svr_sock_ != INVALID_SOCKET; --left) {
        const bool first = left == keep_alive_max_count_;
        if (!awaitRequest(connection, int(keep_alive_timeout_sec_ * 1000), !first))
            break;
        stream.beginRequest();
        bool closed = false;
        ok = process_request(stream, left == 1, closed, headRead);
        // The service ends the connection when it refused the request, or when the request
        // succeeded but its body was not read to the end, since the client may still be sending.
        endedHere = stream.refused() || (ok && !stream.bodyEnded());
        if (!ok || closed || stream.answerEndsConnection())
            break;
    }
    if (endedHere)
        connection.drainBriefly();
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    // Gives the outcome of the last request, or false when no request was handled.
    return ok;
}

} // namespace tavrel::localservice

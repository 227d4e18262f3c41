#include "RequestLimitStream.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <strings.h>

namespace tavrel::localservice {

namespace {
thread_local RequestLimitStream* t_current = nullptr;
// How long a wait goes on before it looks again whether others wait for a reader.
constexpr long long kBusyLookMs = 100;
} // namespace

RequestLimitStream::RequestLimitStream(ConnectionBytes& inner, int headTimeLimitMs, int bodyTimeLimitMs,
                                       const std::atomic<size_t>* othersWaiting)
    : m_inner(inner), m_headTimeLimitMs(headTimeLimitMs), m_bodyTimeLimitMs(bodyTimeLimitMs),
      m_othersWaiting(othersWaiting)
{
    m_line.reserve(64);
}

void RequestLimitStream::beginRequest()
{
    m_part = Part::RequestLine;
    m_lineLength = 0;
    m_headBytes = 0;
    m_left = 0;
    m_line.clear();
    m_answerEnds = false;
    m_headStart = std::chrono::steady_clock::now();
}

void RequestLimitStream::headRead(const httplib::Request& request)
{
    // The body as the server will read it: chunked when the (first) coding says so, else by the
    // length it reads from the (first) Content-Length, else none.
    m_lineLength = 0;
    m_line.clear();
    m_bodyStart = std::chrono::steady_clock::now();
    m_bodyBytes = 0;
    if (strcasecmp(request.get_header_value("Transfer-Encoding").c_str(), "chunked") == 0) {
        m_part = Part::ChunkSize;
        return;
    }
    m_left = request.has_header("Content-Length")
                 ? std::strtoull(request.get_header_value("Content-Length").c_str(), nullptr, 10)
                 : 0;
    m_part = m_left > 0 ? Part::Body : Part::Ended;
}

ssize_t RequestLimitStream::read(char* ptr, size_t size)
{
    if (refused())
        return -1;
    switch (awaitInTime()) {
    case Wait::Ready:
        break;
    case Wait::TimeUp:
        if (inHead())
            refuse(408, "Request Timeout", "The request's head did not arrive in time.");
        else
            refuse(408, "Request Timeout", "The request's body did not arrive in time.");
        return -1;
    case Wait::Stalled:
        return -1; // as a read that waited in vain
    }
    const ssize_t n = m_inner.read(ptr, size);
    if (n <= 0)
        return n;
    if (inBody())
        m_bodyBytes += size_t(n);
    return follow(ptr, size_t(n)) ? n : -1;
}

std::optional<std::chrono::steady_clock::time_point> RequestLimitStream::deadline() const
{
    using namespace std::chrono;
    const int limit = inHead() ? m_headTimeLimitMs : inBody() ? m_bodyTimeLimitMs : 0;
    if (limit <= 0)
        return std::nullopt;
    const milliseconds allowed(othersWait() ? limit / kBusyShare : limit);
    if (inHead())
        return m_headStart + allowed;
    return m_bodyStart + allowed + milliseconds(m_bodyBytes * 1000 / kBodyBytesPerSecond);
}

RequestLimitStream::Wait RequestLimitStream::awaitInTime() const
{
    using namespace std::chrono;
    const auto since = steady_clock::now();
    for (;;) {
        const auto until = deadline();
        if (!until)
            return Wait::Ready;
        const auto now = steady_clock::now();
        long long wait = duration_cast<milliseconds>(*until - now).count();
        if (wait <= 0)
            return Wait::TimeUp;
        // A body that stops for longer than a read waits ends short, as it always did.
        if (inBody()) {
            const long long stall =
                m_inner.readTimeoutMs() - duration_cast<milliseconds>(now - since).count();
            if (stall <= 0)
                return Wait::Stalled;
            wait = std::min(wait, stall);
        }
        // The limit shortens once others wait for a reader: the wait looks again now and then.
        if (m_othersWaiting)
            wait = std::min(wait, kBusyLookMs);
        if (m_inner.awaitBytes(int(std::min<long long>(wait, INT_MAX))))
            return Wait::Ready;
    }
}

bool RequestLimitStream::follow(const char* bytes, size_t size)
{
    for (size_t i = 0; i < size;) {
        switch (m_part) {
        case Part::Body:
        case Part::ChunkData: {
            const size_t taken = size_t(std::min<unsigned long long>(m_left, size - i));
            m_left -= taken;
            i += taken;
            if (m_left == 0)
                m_part = m_part == Part::Body ? Part::Ended : Part::ChunkEnd;
            break;
        }
        case Part::Ended:
        case Part::Broken:
            return true; // the server reads nothing past a body's end
        default:
            if (!lineByte(bytes[i++]))
                return false;
        }
    }
    return true;
}

bool RequestLimitStream::lineByte(char c)
{
    if (inHead() && ++m_headBytes > kMaxHead) {
        refuse(431, "Request Header Fields Too Large", "The request's head is too large.");
        return false;
    }
    if (c == '\n') {
        lineEnded();
        return true;
    }
    if (++m_lineLength > kMaxLine) {
        switch (m_part) {
        case Part::RequestLine:
            refuse(414, "Request-URI Too Long", "The request line is too long.");
            break;
        case Part::HeaderLine:
            refuse(431, "Request Header Fields Too Large", "A header line is too long.");
            break;
        case Part::Trailer:
            refuse(431, "Request Header Fields Too Large", "A trailer line is too long.");
            break;
        default:
            refuse(400, "Bad Request", "A chunk-size line is too long.");
        }
        return false;
    }
    if (!inHead())
        m_line.push_back(c);
    return true;
}

void RequestLimitStream::lineEnded()
{
    // The chunk lines are judged as the server judges them, so that the two agree on where each ends.
    switch (m_part) {
    case Part::RequestLine:
        m_part = Part::HeaderLine;
        break;
    case Part::ChunkSize: {
        char* end = nullptr;
        const unsigned long size = std::strtoul(m_line.c_str(), &end, 16);
        if (end == m_line.c_str() || size == ULONG_MAX) {
            m_part = Part::Broken;
        } else if (size == 0) {
            m_part = Part::Trailer;
        } else {
            m_left = size;
            m_part = Part::ChunkData;
        }
        break;
    }
    case Part::ChunkEnd:
        m_part = m_line == "\r" ? Part::ChunkSize : Part::Broken;
        break;
    case Part::Trailer:
        m_part = m_line == "\r" ? Part::Ended : Part::Broken;
        break;
    default:
        break;
    }
    m_lineLength = 0;
    m_line.clear();
}

ssize_t RequestLimitStream::write(const char* ptr, size_t size)
{
    // After the refusal the server still answers the broken request it was reading: that goes nowhere.
    if (refused())
        return ssize_t(size);
    return m_inner.write(ptr, size);
}

void RequestLimitStream::get_remote_ip_and_port(std::string& ip, int& port) const
{
    m_inner.get_remote_ip_and_port(ip, port);
}

void RequestLimitStream::get_local_ip_and_port(std::string& ip, int& port) const
{
    m_inner.get_local_ip_and_port(ip, port);
}

void RequestLimitStream::refuse(int status, const char* reason, const char* words)
{
    m_refusedStatus = status;
    m_refusedWords = words;
    const std::string body = m_refusedWords + '\n';
    const std::string answer = "HTTP/1.1 " + std::to_string(status) + ' ' + reason +
                               "\r\n"
                               "Content-Type: text/plain; charset=UTF-8\r\n"
                               "GData-Version: 3.0\r\n"
                               "Connection: close\r\n"
                               "Content-Length: " +
                               std::to_string(body.size()) + "\r\n\r\n" + body;
    for (size_t sent = 0; sent < answer.size();) {
        const ssize_t n = m_inner.write(answer.data() + sent, answer.size() - sent);
        if (n <= 0)
            break;
        sent += size_t(n);
    }
    m_answerEnds = true;
}

void RequestLimitStream::answerGoesOut(httplib::Response& answer)
{
    RequestLimitStream* stream = t_current;
    if (!stream)
        return;
    // The rest of a body left unread would be taken for the next request.
    stream->m_answerEnds = !stream->bodyEnded() || answer.get_header_value("Connection") == "close";
    if (stream->m_answerEnds) {
        // Said once, and without the terms of keeping a connection that ends.
        answer.headers.erase("Connection");
        answer.headers.erase("Keep-Alive");
        answer.set_header("Connection", "close");
    }
}

RequestLimitStream* RequestLimitStream::current()
{
    return t_current;
}

RequestLimitStream::Current::Current(RequestLimitStream& stream) : m_before(t_current)
{
    t_current = &stream;
}

RequestLimitStream::Current::~Current()
{
    t_current = m_before;
}

} // namespace tavrel::localservice

#include "LineLimitStream.h"

#include <string>

namespace tavrel::localservice {

ssize_t LineLimitStream::read(char* ptr, size_t size)
{
    if (m_refused)
        return -1;
    const ssize_t n = m_inner.read(ptr, size);
    if (n <= 0)
        return n;
    if (size != 1) { // a body's bytes: no line of the request's head
        m_lineLength = 0;
        return n;
    }
    if (*ptr == '\n') {
        // After an empty line (the end of the head) a body or the next request follows.
        m_atRequestLine = m_lineLength <= 1;
        m_lineLength = 0;
        return n;
    }
    if (++m_lineLength > kMaxLine) {
        refuse();
        return -1;
    }
    return n;
}

ssize_t LineLimitStream::write(const char* ptr, size_t size)
{
    // After the refusal the server still answers the broken request it was reading: that goes nowhere.
    if (m_refused)
        return ssize_t(size);
    return m_inner.write(ptr, size);
}

void LineLimitStream::get_remote_ip_and_port(std::string& ip, int& port) const
{
    m_inner.get_remote_ip_and_port(ip, port);
}

void LineLimitStream::get_local_ip_and_port(std::string& ip, int& port) const
{
    m_inner.get_local_ip_and_port(ip, port);
}

void LineLimitStream::refuse()
{
    const std::string body =
        m_atRequestLine ? "The request line is too long.\n" : "A header line is too long.\n";
    const std::string head =
        std::string(m_atRequestLine ? "HTTP/1.1 414 Request-URI Too Long\r\n"
                                    : "HTTP/1.1 431 Request Header Fields Too Large\r\n") +
        "Content-Type: text/plain; charset=UTF-8\r\n"
        "GData-Version: 3.0\r\n"
        "Connection: close\r\n"
        "Content-Length: " +
        std::to_string(body.size()) + "\r\n\r\n";
    const std::string answer = head + body;
    for (size_t sent = 0; sent < answer.size();) {
        const ssize_t n = m_inner.write(answer.data() + sent, answer.size() - sent);
        if (n <= 0)
            break;
        sent += size_t(n);
    }
    m_refused = true;
}

} // namespace tavrel::localservice

#pragma once

#include <httplib.h>

namespace tavrel::localservice {

// A connection's bytes as the server reads them, with its lines bounded: a request line or a header line
// that passes the limit is answered 414 or 431 there and then, and the connection ends, so an endless line
// is never held whole. The server reads the lines of a request (its request line, headers, chunk sizes and
// trailers) a byte at a time and a body in larger reads, which is how the two are told apart.
class LineLimitStream : public httplib::Stream
{
public:
    // The server's own limits on a target and on a header line (it reads such a line whole before it
    // refuses it).
    static constexpr size_t kMaxLine = 8192;

    explicit LineLimitStream(httplib::Stream& inner) : m_inner(inner) {}

    // The connection's last answer was a refusal of an overlong line: nothing more is read or written.
    bool refused() const { return m_refused; }

    bool is_readable() const override { return !m_refused && m_inner.is_readable(); }
    bool is_writable() const override { return m_inner.is_writable(); }
    ssize_t read(char* ptr, size_t size) override;
    ssize_t write(const char* ptr, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override { return m_inner.socket(); }

private:
    void refuse();

    httplib::Stream& m_inner;
    size_t m_lineLength = 0;     // bytes of the line being read, its end not yet seen
    bool m_atRequestLine = true; // the line being read may start a request (the last one ended empty)
    bool m_refused = false;
};

} // namespace tavrel::localservice

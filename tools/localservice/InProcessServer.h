#pragma once

#include <QByteArray>
#include <httplib.h>
#include <mutex>

namespace tavrel::localservice {

// The service's HTTP server without a socket: the bytes a client sends on one connection are read by the
// server's own reading of requests (request line, headers, a body by its length, chunked or none, one
// request after another on the connection) and handed to the same handlers; what the server writes back
// is collected. For tests and the fuzz target, which need that reading thousands of times a second.
class InProcessServer : public httplib::Server
{
public:
    InProcessServer();
    ~InProcessServer() override;

    // Everything the server wrote back while it read requests from `sent`, until the bytes ended, a
    // request could not be read, or a request or its answer closed the connection.
    QByteArray exchange(const QByteArray& sent);

private:
    std::mutex m_mutex; // one exchange at a time
};

} // namespace tavrel::localservice

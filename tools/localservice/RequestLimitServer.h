#pragma once

#include <atomic>
#include <httplib.h>

namespace tavrel::localservice {

// The service's HTTP server on its socket, reading each connection through a RequestLimitStream: an
// overlong line, a head too large or too slow is refused before it is held whole or holds a reader for
// long. A connection's bytes are read through one buffer for its whole life, so requests sent before the
// answer to the one before them are read and answered in turn. Each connection is read on a thread of its
// own (ConnectionThreads), so that slow clients do not keep others waiting.
class RequestLimitServer : public httplib::Server
{
public:
    // How many connections are read at once; those past it wait for one to end.
    static constexpr size_t kMostConnections = 256;
    // How long a request's head may take to arrive, from its first byte.
    static constexpr int kHeadTimeLimitMs = 10000;

    RequestLimitServer();

    void setHeadTimeLimit(int milliseconds) { m_headTimeLimitMs = milliseconds; }
    // Once bound: lets the system hold as many connections not yet accepted as it allows (the library
    // listens with room for five, and connections past them wait for the client to try again).
    void widenBacklog();

private:
    bool process_and_close_socket(socket_t sock) override;

    std::atomic<int> m_headTimeLimitMs{kHeadTimeLimitMs};
};

} // namespace tavrel::localservice

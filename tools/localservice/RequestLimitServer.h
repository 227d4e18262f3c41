#pragma once

#include "ConnectionBytes.h"

#include <atomic>
#include <httplib.h>

namespace tavrel::localservice {

// The service's HTTP server on its socket, reading each connection through a RequestLimitStream: an
// overlong line, a head too large, a head or a body too slow is refused before it is held whole or holds a
// reader for long. A connection's bytes are read through one buffer for its whole life, so requests sent
// before the answer to the one before them are read and answered in turn. Each connection is read on a
// thread of its own (ConnectionThreads), so that slow clients do not keep others waiting; past the
// connections read and those waiting for a reader, a connection is answered 503 at once and closed. While
// connections wait, those being read give up their places sooner: a slow head or body has a tenth of its
// time (RequestLimitStream::kBusyShare), and a kept-alive connection with no request is closed.
class RequestLimitServer : public httplib::Server
{
public:
    // How many connections are read at once, and how many more may wait for one of them to end.
    static constexpr size_t kMostConnections = 256;
    static constexpr size_t kMostWaiting = 64;
    // How long a request's head may take to arrive, from its first byte; its body, from the head's end
    // (longer as its bytes come: RequestLimitStream::kBodyBytesPerSecond).
    static constexpr int kHeadTimeLimitMs = 10000;
    static constexpr int kBodyTimeLimitMs = 10000;

    RequestLimitServer();

    void setHeadTimeLimit(int milliseconds) { m_headTimeLimitMs = milliseconds; }
    void setBodyTimeLimit(int milliseconds) { m_bodyTimeLimitMs = milliseconds; }
    // Once bound: lets the system hold as many connections not yet accepted as it allows (the library
    // listens with room for five, and connections past them wait for the client to try again).
    void widenBacklog();

private:
    bool process_and_close_socket(socket_t sock) override;
    // Whether a request's first bytes come within `timeoutMs`, and on a connection `keptOpen` after an
    // answer, before another connection waits for a reader.
    bool awaitRequest(const ConnectionBytes& connection, int timeoutMs, bool keptOpen) const;

    std::atomic<int> m_headTimeLimitMs{kHeadTimeLimitMs};
    std::atomic<int> m_bodyTimeLimitMs{kBodyTimeLimitMs};
    std::atomic<size_t> m_waitingForReader{0}; // connections accepted that no thread reads yet
};

} // namespace tavrel::localservice

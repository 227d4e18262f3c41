#pragma once

#include <httplib.h>

namespace tavrel::localservice {

// The service's HTTP server on its socket, reading each connection through a LineLimitStream: an overlong
// request line or header line is refused before it is held whole. A connection's bytes are read through
// one buffer for its whole life, so a request sent before the answer to the one before it is read too.
class LineLimitServer : public httplib::Server
{
public:
    LineLimitServer();

private:
    bool process_and_close_socket(socket_t sock) override;
};

} // namespace tavrel::localservice

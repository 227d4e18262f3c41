#pragma once

#include <httplib.h>

namespace tavrel::localservice {

// The bytes of one connection as the server reads them (from a socket, or from memory), which can be
// waited for: a request's head must arrive within its time limit, whatever the wait of a single read.
class ConnectionBytes : public httplib::Stream
{
public:
    // Whether bytes, or the connection's end, can be read within `timeoutMs`.
    virtual bool awaitBytes(int timeoutMs) const = 0;
    // How long a read waits for bytes before it fails.
    virtual int readTimeoutMs() const = 0;
};

} // namespace tavrel::localservice

#pragma once

#include "Request.h"
#include "Response.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace tavrel::localservice {

// A request's head and body as they arrive, before any handler sees them: the rules on the target and on
// how the body is framed that a request over the socket meets before its body is read, and the reading
// of a whole HTTP/1.1 message for requests handed over in-process.
class RequestMessage
{
public:
    // Larger bodies are refused rather than held in memory, however they are framed (unless the service
    // is told otherwise).
    static constexpr qint64 kMaximumBodyBytes = qint64(512) << 20;

    // The answer to a head whose target or framing is refused, before a byte of its body is read: a
    // target of anything but visible ASCII (a space ends it, and control characters would end up in
    // answers that quote it), a Content-Length that is no decimal number, a coding other than chunked,
    // both a length and a coding (400); a length above `bodyLimit` (413). Otherwise nothing, and `length`
    // holds the stated length (-1 without one).
    static std::optional<Response> refusedHead(const Request& request, const QByteArray& target,
                                               qint64 bodyLimit, qint64* length);
    // The answer to a body that passed `bodyLimit` as it came.
    static Response bodyAboveLimit(qint64 bodyLimit);

    // Reads "METHOD target [HTTP/1.x]", header lines and the body: Content-Length bytes of what follows
    // the head, or all of it without that header. The path and query are decoded as the server decodes
    // them. False with `refusal` set when the message is not a request or its body falls short.
    static bool parse(const QByteArray& message, qint64 bodyLimit, Request* request,
                      std::optional<Response>* refusal);
    // Sets path, raw target and query from a request target ("/path?a=b").
    static void setTarget(Request* request, const QByteArray& target);
};

} // namespace tavrel::localservice

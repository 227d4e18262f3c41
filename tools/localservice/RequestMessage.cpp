/*
 * Checks a request's head before its body is read, and turns a whole HTTP/1.1 message handed over
 * in-process into a Request. parse finds where the head ends, reads the request line and header
 * lines, fills the target through setTarget, then applies refusedHead, the same rules a socket
 * request meets, and cuts the body to its Content-Length. Refusals of syntax or framing are
 * plain-text 400 answers; only body size gives 413.
 */
#include "RequestMessage.h"

#include <QUrl>
#include <QUrlQuery>

namespace tavrel::localservice {

namespace {
// Every refusal of syntax or framing in this file is a plain-text 400 with these words as its
// body.
Response refused(const QByteArray& words)
{
    return Response::text(400, words);
}
} // namespace

std::optional<Response> RequestMessage::refusedHead(const Request& request, const QByteArray& target,
                                                    qint64 bodyLimit, qint64* length)
{
    *length = -1;
    // `length` is already -1, so a refusal never leaves a stated length. Any byte at or below
    // space (0x20) or at or above DEL (0x7F) refuses the target: "/a b" or a UTF-8 byte gives 400.
    for (const char c : target) {
        if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F)
            return refused("Malformed request target");
    }
    const bool coded = request.headers.contains(QStringLiteral("transfer-encoding"));
    // The coding is trimmed and compared without case, so " Chunked " passes; any other value is
    // refused, quoted to at most 40 characters.
    if (coded && request.header("transfer-encoding")
                         .trimmed()
                         .compare(QLatin1String("chunked"), Qt::CaseInsensitive) != 0)
        return refused("Unsupported Transfer-Encoding: " +
                       request.header("transfer-encoding").left(40).toUtf8());
    // Without Content-Length, `length` stays -1; a chunked request leaves here.
    if (!request.headers.contains(QStringLiteral("content-length")))
        return std::nullopt;
    // Either frames the body: a request stating both could be read two ways.
    if (coded)
        return refused("A request states both a Content-Length and a Transfer-Encoding");
    const QString text = request.header("content-length").trimmed();
    // Only plain decimal digits count, so "+5", "0x10" and "" are refused. Twenty digits pass this
    // test but overflow, and toLongLong's failed `ok` refuses them too.
    bool digits = !text.isEmpty();
    for (const QChar c : text)
        digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    bool ok = false;
    const qint64 value = digits ? text.toLongLong(&ok) : -1;
    if (!ok)
        return refused("Invalid Content-Length: " + text.left(40).toUtf8());
    // A length equal to the limit passes: with a limit of 100, 100 is read and 101 gets 413.
    if (value > bodyLimit)
        return Response::text(413, "Content-Length " + QByteArray::number(value) + " is above the limit of " +
                                       QByteArray::number(bodyLimit));
    *length = value;
    return std::nullopt;
}

Response RequestMessage::bodyAboveLimit(qint64 bodyLimit)
{
    return Response::text(413, "The request body is above the limit of " + QByteArray::number(bodyLimit));
}

void RequestMessage::setTarget(Request* request, const QByteArray& target)
{
    // Only the first '?' splits, so "/a?b?c" has path "/a" and query "b?c".
    const qsizetype question = target.indexOf('?');
    const QByteArray path = question < 0 ? target : target.left(question);
    request->rawTarget = QString::fromUtf8(target);
    request->path = QUrl::fromPercentEncoding(path);
    request->query.clear();
    if (question >= 0) {
        // As the server reads a query: "+" is a space.
        QByteArray query = target.mid(question + 1);
        // Only a literal '+' becomes a space; "%2B" still decodes to '+', so "q=a+b%2Bc" gives "a
        // b+c".
        query.replace('+', "%20");
        for (const auto& [key, value] : QUrlQuery(QString::fromUtf8(query)).queryItems(QUrl::FullyDecoded))
            request->query.insert(key, value);
    }
}

bool RequestMessage::parse(const QByteArray& message, qint64 bodyLimit, Request* request,
                           std::optional<Response>* refusal)
{
    // The head ends at the earlier of "\r\n\r\n" and a bare "\n\n": for "GET / HTTP/1.1\n\nabc"
    // headEnd is 14 and the body "abc".
    qsizetype headEnd = message.indexOf("\r\n\r\n");
    qsizetype bodyStart = headEnd + 4;
    const qsizetype bare = message.indexOf("\n\n");
    if (bare >= 0 && (headEnd < 0 || bare < headEnd)) {
        headEnd = bare;
        bodyStart = bare + 2;
    }
    // With no blank line at all, the whole message is head and the body is empty.
    if (headEnd < 0) {
        headEnd = message.size();
        bodyStart = message.size();
    }
    // Splitting on '\n' leaves each '\r' at a line's end, which trimmed() below removes.
    const QList<QByteArray> lines = message.left(headEnd).split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    // Two or three single-space-separated words; a double space makes an empty target, which fails
    // the '/' test. The version word is never checked.
    if (requestLine.size() < 2 || requestLine.size() > 3 || requestLine.at(0).isEmpty() ||
        !requestLine.at(1).startsWith('/')) {
        *refusal = refused("Malformed request line");
        return false;
    }
    request->method = QString::fromLatin1(requestLine.at(0));
    setTarget(request, requestLine.at(1));
    request->headers.clear();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        // A message with no blank line that ends in a line break leaves an empty last line, and
        // that is refused here too.
        if (colon <= 0) {
            *refusal = refused("Malformed header line");
            return false;
        }
        const QString name = QString::fromLatin1(line.left(colon).trimmed()).toLower();
        const QString value = QString::fromUtf8(line.mid(colon + 1).trimmed());
        // Repeated names are joined with ", " in order, so two Content-Length headers "5" and "5"
        // become "5, 5", which refusedHead refuses as no number.
        if (request->headers.contains(name))
            request->headers[name] += QStringLiteral(", ") + value;
        else
            request->headers.insert(name, value);
    }
    qint64 length = -1;
    *refusal = refusedHead(*request, requestLine.at(1), bodyLimit, &length);
    if (*refusal)
        return false;
    // Without a length (chunked included), the body is taken as it stands, undecoded, and is held
    // only to `bodyLimit`.
    request->body = message.mid(bodyStart);
    if (length >= 0 && request->body.size() < length) {
        *refusal = refused("The request body is shorter than its Content-Length");
        return false;
    }
    if (length >= 0)
        request->body.truncate(length);
    else if (request->body.size() > bodyLimit)
        *refusal = bodyAboveLimit(bodyLimit);
    // True only when no refusal was set.
    return !*refusal;
}

} // namespace tavrel::localservice

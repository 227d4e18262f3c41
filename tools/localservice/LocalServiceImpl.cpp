#include "LocalServiceImpl.h"

#include "InProcessServer.h"
#include "RequestLimitStream.h"
#include "RequestMessage.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <dlfcn.h>
#include <httplib.h>
#include <memory>
#include <optional>
#include <string>
#include <sys/socket.h>

// The library calls every 308 "Permanent Redirect"; the resumable-upload protocol's 308 is "Resume
// Incomplete", and that is what its clients read. The server takes its reason phrases from this function of
// the library (through the dynamic linker), so this definition answers for it and hands every other status
// to the library's own.
namespace httplib::detail {
const char* status_message(int status)
{
    if (status == 308)
        return "Resume Incomplete";
    using Lookup = const char* (*)(int);
    static const auto library =
        reinterpret_cast<Lookup>(dlsym(RTLD_NEXT, "_ZN7httplib6detail14status_messageEi"));
    return library ? library(status) : "";
}
} // namespace httplib::detail

namespace tavrel::localservice {

namespace {
// Answers this large are sent from their own bytes.
constexpr qsizetype kProvidedBodyBytes = 1024 * 1024;

// Shuts down both ways the connection whose request this thread serves, as a link that drops would: the
// client gets no answer at all. (A connection in memory has no socket to shut.)
void dropConnection()
{
    const RequestLimitStream* stream = RequestLimitStream::current();
    if (stream && stream->socket() != INVALID_SOCKET)
        ::shutdown(stream->socket(), SHUT_RDWR);
}

} // namespace

LocalService::Impl::Impl() : inProcess(std::make_unique<InProcessServer>())
{
    addRoutes();
    handleRequestsOf(*inProcess);
}

LocalService::Impl::~Impl() = default;

void LocalService::Impl::handleRequestsOf(httplib::Server& server)
{
    auto plain = [this](const httplib::Request& req, httplib::Response& res) { serve(req, res, nullptr); };
    auto reading = [this](const httplib::Request& req, httplib::Response& res,
                          const httplib::ContentReader& reader) { serve(req, res, &reader); };
    const std::string any = ".*";
    server.Get(any, plain);
    server.Post(any, plain);
    server.Put(any, plain);
    server.Patch(any, plain);
    server.Delete(any, plain);
    server.Post(any, reading);
    server.Put(any, reading);
    server.Patch(any, reading);
    server.Delete(any, reading);
    // A request that asks before it sends its body hears "100 Continue" only when its body will be read.
    server.set_expect_100_continue_handler(
        [this](const httplib::Request& req, httplib::Response& res) { return expectContinue(req, res); });
}

Request LocalService::Impl::requestOf(const httplib::Request& req)
{
    Request r;
    r.method = QString::fromStdString(req.method);
    r.path = QString::fromStdString(req.path);
    r.rawTarget = QString::fromStdString(req.target);
    for (const auto& [k, v] : req.params)
        r.query.insert(QString::fromStdString(k), QString::fromStdString(v));
    for (const auto& [k, v] : req.headers) {
        const QString name = QString::fromStdString(k).toLower();
        const QString value = QString::fromStdString(v);
        if (r.headers.contains(name))
            r.headers[name] += QStringLiteral(", ") + value;
        else
            r.headers.insert(name, value);
    }
    return r;
}

bool LocalService::Impl::hasBody(const Request& r)
{
    return r.headers.contains(QStringLiteral("content-length")) ||
           r.headers.contains(QStringLiteral("transfer-encoding"));
}

qint64 LocalService::Impl::bodyLimitOf(Request& r) const
{
    // The table is made once, before any request: it is read without the lock.
    const RouteTable::Route* route = routes.find(r);
    const qint64 most = bodyLimit;
    return route && route->mostBodyBytes >= 0 ? std::min(most, route->mostBodyBytes) : most;
}

std::optional<Response> LocalService::Impl::refusedBeforeBody(Request& r, const std::string& target,
                                                              bool faulted, qint64* declared, qint64* most)
{
    *most = bodyLimitOf(r);
    if (auto refused = RequestMessage::refusedHead(r, QByteArray::fromStdString(target), *most, declared))
        return refused;
    // Without a body to spare, the handler's own check answers as it always did.
    const bool bodyFollows = *declared > 0 || r.headers.contains(QStringLiteral("transfer-encoding"));
    if (!bodyFollows || faulted)
        return std::nullopt;
    std::lock_guard lock(mutex);
    bool unauthorised = false;
    return refusedAccess(r, &unauthorised);
}

int LocalService::Impl::expectContinue(const httplib::Request& req, httplib::Response& res)
{
    Request r = requestOf(req);
    // A fault the request meets answers it as it would answer a request that did not ask.
    if (faultAwaits(r))
        return 100;
    qint64 declared = -1;
    qint64 most = 0;
    const std::optional<Response> refusal = refusedBeforeBody(r, req.target, false, &declared, &most);
    if (!refusal)
        return 100;
    answer(respond(r, std::nullopt, 0, false, refusal), res);
    // The server writes this answer as it is, without stating the length of its body.
    res.set_header("Content-Length", std::to_string(res.body.size()));
    return res.status;
}

void LocalService::Impl::serve(const httplib::Request& req, httplib::Response& res,
                               const httplib::ContentReader* reader)
{
    Request r = requestOf(req);

    // Which fault applies, decided before the body is read.
    quint64 generation = 0;
    const std::optional<Fault> fault = takeFault(r, &generation);

    // A malformed target, length or coding, a length above the limit, and (unless a fault answers) a
    // request without a valid token or to a path no route takes are refused before a byte of the body
    // is read; a body that passes the limit as it comes, ends before its length (the client went, or the
    // read timed out) or breaks its chunks' framing is refused as it does.
    const bool withBody = hasBody(r);
    qint64 declared = -1;
    qint64 most = 0;
    std::optional<Response> refusal = refusedBeforeBody(r, req.target, fault.has_value(), &declared, &most);
    bool dropRequest = fault && fault->kind == Fault::DropAfterBytes && reader && withBody;
    const bool cutChunk = fault && fault->kind == Fault::CutChunk && reader && withBody;
    if (reader && withBody && !refusal) {
        // What an upload session is sent passes on to a file as it comes, never held whole.
        if (isUploadSessionRequest(r))
            r.spooled =
                SpooledBody::create(std::min(declared >= 0 ? declared : Journal::kMaximumBodyBytesPerEntry,
                                             qint64(Journal::kMaximumBodyBytesPerEntry)));
        qint64 received = 0;
        bool aboveLimit = false;
        const auto keep = [&](const char* data, qint64 length) {
            if (r.spooled) {
                r.spooled->append(data, length);
            } else {
                // Grown by reserving: left to append, a large body would pass through a copy of itself.
                const qint64 needed = r.body.size() + length;
                if (needed > r.body.capacity())
                    r.body.reserve(
                        qsizetype(std::min(most, std::max(needed, 2 * qint64(r.body.capacity())))));
                r.body.append(data, qsizetype(length));
            }
            received += length;
        };
        const qint64 limit = dropRequest || cutChunk ? fault->bytes : -1;
        const bool complete = (*reader)([&](const char* data, size_t length) {
            // Counted as it comes, whatever frames it: a chunked body meets the limit of a stated length.
            if (received + qint64(length) > most) {
                aboveLimit = true;
                return false;
            }
            if (limit >= 0) {
                keep(data, std::min<qint64>(limit - received, qint64(length)));
                if (received >= limit) {
                    r.truncated = true;
                    return false;
                }
                return true;
            }
            keep(data, qint64(length));
            return true;
        });
        const RequestLimitStream* stream = RequestLimitStream::current();
        if (aboveLimit) {
            refusal = RequestMessage::bodyAboveLimit(most);
            dropRequest = false;
        } else if (stream && stream->refused()) {
            // The stream answered already (an overlong chunk line); the journal says what it answered.
            refusal =
                Response::text(stream->refusedStatus(), QByteArray::fromStdString(stream->refusedWords()));
            dropRequest = false;
        } else if (stream && stream->bodyBroken()) {
            refusal = Response::text(400, "Malformed chunked body");
            dropRequest = false;
        } else if (dropRequest) {
            r.truncated = true;
        } else if (!complete || (declared >= 0 && received < declared)) {
            // A chunk whose connection dropped keeps what came of it, as the service does; any other
            // request is refused whole.
            if (isUploadChunk(r)) {
                r.truncated = true;
                dropRequest = true;
            } else if (declared >= 0) {
                refusal = Response::text(400, "The request body is shorter than its Content-Length");
            } else {
                refusal = Response::text(400, "The chunked request body ended before its last chunk");
            }
        } else if (declared >= 0 && received != declared) {
            refusal = Response::text(400, "The request body is longer than its Content-Length");
        }
    } else if (!reader) {
        r.body = QByteArray::fromStdString(req.body);
    }

    Response out = respond(r, fault, generation, dropRequest, refusal);
    // The link drops once the bytes that came are kept, so that whoever asks next hears of them; a lost
    // answer was acted on all the same.
    if ((cutChunk && r.truncated) || (fault && fault->kind == Fault::LoseAnswer && !refusal))
        dropConnection();
    answer(out, res);
    // The rest of a refused body may still be on its way: the connection cannot carry another request.
    if (refusal)
        res.set_header("Connection", "close");
}

void LocalService::Impl::answer(const Response& out, httplib::Response& res)
{
    res.status = out.status;
    for (const auto& [k, v] : out.headers)
        res.set_header(k.toStdString(), v.toStdString());
    res.set_header("GData-Version", "3.0");
    if (out.stream) {
        auto sent = std::make_shared<qint64>(0);
        res.set_chunked_content_provider(
            out.contentType.toStdString(), [this, out, sent](size_t, httplib::DataSink& sink) {
                const QByteArray& piece = *sent == 0 && !out.body.isEmpty() ? out.body : out.filler;
                if (*sent > 0 || out.body.isEmpty()) {
                    std::unique_lock lock(mutex);
                    if (wake.wait_for(lock, std::chrono::milliseconds(out.streamDelayMs),
                                      [&] { return stopping; }))
                        return false;
                }
                if (piece.isEmpty()) {
                    sink.done();
                    return true;
                }
                qint64 length = piece.size();
                if (out.streamBytes > 0)
                    length = std::min(length, out.streamBytes - *sent);
                if (length <= 0 || !sink.write(piece.constData(), size_t(length)))
                    return false;
                *sent += length;
                if (out.streamBytes > 0 && *sent >= out.streamBytes) {
                    if (out.streamCut)
                        return false;
                    sink.done();
                }
                return true;
            });
    } else if (out.drop) {
        auto body = std::make_shared<std::string>(out.body.toStdString());
        const size_t keep = size_t(std::min<qint64>(out.dropAfter, qint64(body->size())));
        res.set_content_provider(std::max<size_t>(body->size(), keep + 1), out.contentType.toStdString(),
                                 [body, keep](size_t, size_t, httplib::DataSink& sink) {
                                     if (keep > 0)
                                         sink.write(body->data(), keep);
                                     return false;
                                 });
    } else if (out.body.size() >= kProvidedBodyBytes) {
        // A large answer (a download) goes out from its own bytes, not from one more copy of them.
        const QByteArray body = out.body;
        res.set_content_provider(size_t(body.size()), out.contentType.toStdString(),
                                 [body](size_t offset, size_t length, httplib::DataSink& sink) {
                                     const size_t left =
                                         size_t(body.size()) - std::min(offset, size_t(body.size()));
                                     return sink.write(body.constData() + offset, std::min(length, left));
                                 });
    } else if (!out.body.isEmpty() || out.status == 200 || out.status == 201) {
        res.set_content(out.body.constData(), size_t(out.body.size()), out.contentType.toStdString());
    }
}

bool LocalService::Impl::FaultSlot::matches(const Request& r) const
{
    if (!fault.method.isEmpty() && fault.method.compare(r.method, Qt::CaseInsensitive) != 0)
        return false;
    if (!fault.pathPattern.isEmpty() && !pattern.match(r.path).hasMatch())
        return false;
    if (fault.kind == Fault::CutChunk && !isUploadChunk(r))
        return false;
    return fault.header.isEmpty() || headerPattern.match(r.headers.value(fault.header.toLower())).hasMatch();
}

std::optional<Fault> LocalService::Impl::takeFault(const Request& r, quint64* generation)
{
    std::lock_guard lock(mutex);
    *generation = faultGeneration;
    for (int i = 0; i < faults.size(); ++i) {
        FaultSlot& slot = faults[i];
        if (!slot.matches(r))
            continue;
        if (slot.passing > 0) {
            --slot.passing;
            continue;
        }
        const Fault fault = slot.fault;
        if (--slot.remaining <= 0)
            faults.removeAt(i);
        return fault;
    }
    return std::nullopt;
}

bool LocalService::Impl::faultAwaits(const Request& r) const
{
    std::lock_guard lock(mutex);
    return std::any_of(faults.cbegin(), faults.cend(),
                       [&](const FaultSlot& slot) { return slot.matches(r); });
}

Response LocalService::Impl::respond(Request& r, const std::optional<Fault>& fault, quint64 generation,
                                     bool dropRequest, const std::optional<Response>& refusal)
{
    Response out;
    bool handled = false;
    if (refusal) {
        out = *refusal;
        handled = true;
    } else if (fault && !dropRequest) {
        std::unique_lock lock(mutex);
        switch (fault->kind) {
        case Fault::Status:
            out = Response::text(fault->status, "Injected failure " + QByteArray::number(fault->status));
            if (fault->status == 503)
                out.header("Retry-After", "0");
            if (fault->status == 401)
                out.header("WWW-Authenticate",
                           "Bearer realm=\"https://accounts.google.com/\", error=invalid_token");
            handled = true;
            break;
        case Fault::Delay:
            wake.wait_for(lock, std::chrono::milliseconds(fault->delayMs), [&] { return stopping; });
            break;
        case Fault::Hang:
            ++hanging;
            wake.wait(lock, [&] { return stopping || faultGeneration != generation; });
            --hanging;
            if (stopping) {
                out = Response::text(503, "Service stopping");
                handled = true;
            }
            break;
        case Fault::MalformedBody:
            out = Response::xml(200, Response::kAtomFeed,
                                QByteArray(Response::kXmlHeader) +
                                    "<feed xmlns='http://www.w3.org/2005/Atom'><entry><title>broken</feed");
            handled = true;
            break;
        case Fault::DropAfterBytes:
        case Fault::CutChunk: // a chunk shorter than its cut came whole
        case Fault::LoseAnswer:
            break;
        case Fault::Answer:
        case Fault::Stream:
        case Fault::CutStream:
            out = Response();
            out.status = fault->status;
            out.contentType = "application/octet-stream";
            for (const auto& [name, value] : fault->headers) {
                if (name.compare("Content-Type", Qt::CaseInsensitive) == 0)
                    out.contentType = value;
                else
                    out.header(name, value);
            }
            out.body = fault->body;
            out.stream = fault->kind == Fault::Stream || fault->kind == Fault::CutStream;
            out.streamCut = fault->kind == Fault::CutStream;
            out.filler = fault->filler;
            out.streamDelayMs = fault->delayMs;
            out.streamBytes = fault->bytes;
            handled = true;
            break;
        }
    }
    bool unauthorised = false;
    qint64 handlingMicros = 0;
    if (!handled) {
        std::lock_guard lock(mutex);
        QElapsedTimer working;
        working.start();
        out = dispatch(r, &unauthorised);
        answeringNanoseconds += working.nsecsElapsed();
        ++answered;
        // What the service itself refused, not a fault a test asked for.
        refused += out.status == 403 ? 1 : int(out.body.count("<batch:status code='403'"));
        handlingMicros = working.nsecsElapsed() / 1000;
    }
    if (dropRequest) {
        out.drop = true;
        out.dropAfter = 0;
    } else if (fault && fault->kind == Fault::DropAfterBytes) {
        out.drop = true;
        out.dropAfter = fault->bytes;
    }

    std::lock_guard lock(mutex);
    JournalEntry j;
    j.method = r.method;
    j.path = r.path;
    j.rawTarget = r.rawTarget;
    j.query = r.query;
    j.headers = r.headers;
    j.body = r.spooled ? r.spooled->head() : r.body;
    j.bodySize = r.bodySize();
    j.status = dropRequest ? 0 : out.status;
    j.answeredAtMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::steady_clock::now().time_since_epoch())
                         .count();
    j.handlingMicros = handlingMicros;
    time.add(r.method, r.path, handlingMicros);
    journal.append(std::move(j), refusal.has_value() || unauthorised);
    return out;
}

bool LocalService::Impl::isUploadSessionRequest(const Request& r)
{
    return (r.method == QLatin1String("PUT") || r.method == QLatin1String("POST")) &&
           r.path.startsWith(QLatin1String("/feeds/upload/create-session/")) &&
           r.query.contains(QStringLiteral("upload_id"));
}

bool LocalService::Impl::isUploadChunk(const Request& r)
{
    static const QRegularExpression bytes(QStringLiteral("^bytes \\d+-\\d+/"));
    return isUploadSessionRequest(r) && bytes.match(r.header("content-range")).hasMatch();
}

std::optional<Response> LocalService::Impl::refusedAccess(Request& r, bool* unauthorised,
                                                          const RouteTable::Route** found)
{
    const RouteTable::Route* route = routes.find(r);
    if (found)
        *found = route;
    // Everything but the public routes needs a token, an unknown path included.
    if (!route || route->access != RouteTable::Public) {
        if (!oauth.authorised(r, &r.account)) {
            *unauthorised = true;
            return oauth.unauthorised();
        }
    }
    if (!route)
        return Response::text(404, "Not Found");
    return std::nullopt;
}

Response LocalService::Impl::dispatch(Request& r, bool* unauthorised)
{
    const RouteTable::Route* route = nullptr;
    if (auto refused = refusedAccess(r, unauthorised, &route))
        return *refused;
    const qint64 firstNew = state.nextDocSeq;
    Response out = route->handler(r);
    state.moveOnCreatedSince(firstNew);
    // A method refused names those the address takes.
    const auto allow = [](const QPair<QByteArray, QByteArray>& h) {
        return h.first.compare("Allow", Qt::CaseInsensitive) == 0;
    };
    if (out.status == 405 && std::none_of(out.headers.cbegin(), out.headers.cend(), allow))
        out.header("Allow", routes.allowedMethods(r.path));
    return out;
}

} // namespace tavrel::localservice

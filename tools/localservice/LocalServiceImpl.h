#pragma once

#include "AccessListResource.h"
#include "ContactResource.h"
#include "DocumentFeedResource.h"
#include "DocumentResource.h"
#include "Journal.h"
#include "LocalService.h"
#include "LocalServiceState.h"
#include "OAuthResource.h"
#include "Request.h"
#include "RequestLimitServer.h"
#include "RequestMessage.h"
#include "Response.h"
#include "RouteTable.h"
#include "ServiceTime.h"
#include "TransferResource.h"

#include <QList>
#include <QRegularExpression>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace tavrel::localservice {

class InProcessServer;

// What LocalService holds: the server, the account, one resource object per family of endpoints, the
// route table that picks among them, the faults and the journal. One mutex guards all of it; requests
// are answered with it held.
struct LocalService::Impl
{
    struct FaultSlot
    {
        Fault fault;
        QRegularExpression pattern;
        QRegularExpression headerPattern;
        int remaining = 0;
        int passing = 0; // matching requests still to let through

        bool matches(const Request& r) const;
    };

    Impl();
    ~Impl();

    mutable std::mutex mutex;
    std::condition_variable wake;
    std::unique_ptr<RequestLimitServer> server;
    std::unique_ptr<InProcessServer> inProcess; // the same handlers, reached without a socket
    std::thread thread;
    quint16 port = 0;
    bool running = false;
    bool stopping = false;

    LocalServiceState state;
    OAuthResource oauth{state};
    DocumentFeedResource feeds{state};
    DocumentResource documents{state};
    AccessListResource accessLists{state};
    TransferResource transfers{state, documents};
    ContactResource contacts{state};
    RouteTable routes;

    QList<FaultSlot> faults;
    quint64 faultGeneration = 0;
    int hanging = 0;
    ServiceTime time;
    Journal journal;
    int refused = 0; // requests and batch entries answered 403
    // The requests the service worked out itself, and the time it took, since clearJournal().
    int answered = 0;
    qint64 answeringNanoseconds = 0;

    // Larger request bodies are refused, however they are framed.
    std::atomic<qint64> bodyLimit{RequestMessage::kMaximumBodyBytes};
    int headTimeLimitMs = RequestLimitServer::kHeadTimeLimitMs;
    int bodyTimeLimitMs = RequestLimitServer::kBodyTimeLimitMs;

    // Hands every request of the server to serve().
    void handleRequestsOf(httplib::Server& server);
    // Called on the server's threads: applies a fault, reads the body, answers, writes the journal.
    void serve(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader* reader);
    // Called on the server's threads for a request that waits for "100 Continue" before its body: 100
    // when the body will be read, else the refusal's status with `res` set (and journaled).
    int expectContinue(const httplib::Request& req, httplib::Response& res);
    // The request as the handlers see it, from its head.
    static Request requestOf(const httplib::Request& req);
    // Whether the head states a body (by its length or its coding).
    static bool hasBody(const Request& r);
    // The most a body of the request may hold: the service's limit, or its route's when that is less.
    qint64 bodyLimitOf(Request& r) const;
    // The refusal of a request for its head alone: its target and framing, and when a body follows and no
    // fault took the request, its token and route; nothing when its body may be read. `declared` is its
    // stated length, or -1; `most` what its body may hold.
    std::optional<Response> refusedBeforeBody(Request& r, const std::string& target, bool faulted,
                                              qint64* declared, qint64* most);
    // The fault that applies to the request, taken from the list; the generation tells a Hang when the
    // faults were cleared.
    std::optional<Fault> takeFault(const Request& r, quint64* generation);
    // Whether a fault would apply to the request (nothing is taken).
    bool faultAwaits(const Request& r) const;
    // A request whose head and body were read: the fault (but for a dropped request body), the handler,
    // the journal. A `refusal` is the answer, and nothing is applied.
    Response respond(Request& r, const std::optional<Fault>& fault, quint64 generation, bool dropRequest,
                     const std::optional<Response>& refusal);
    // Puts an answer on the server's response.
    void answer(const Response& out, httplib::Response& res);
    // With the mutex held; `unauthorised` tells a request refused for its token.
    Response dispatch(Request& r, bool* unauthorised);
    // With the mutex held: the refusal of a request for its token (401) or its path (404) alone, or
    // nothing; `found` is its route.
    std::optional<Response> refusedAccess(Request& r, bool* unauthorised,
                                          const RouteTable::Route** found = nullptr);
    // A PUT or POST of some of an upload's bytes to its session: what came of it before its connection
    // dropped is kept.
    static bool isUploadChunk(const Request& r);
    // A PUT or POST to an upload session, a chunk or not: its body is spooled.
    static bool isUploadSessionRequest(const Request& r);

private:
    void addRoutes(); // LocalServiceRoutes.cpp
};

} // namespace tavrel::localservice

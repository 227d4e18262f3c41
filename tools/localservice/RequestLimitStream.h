#pragma once

#include "ConnectionBytes.h"

#include <atomic>
#include <chrono>
#include <httplib.h>
#include <optional>
#include <string>

namespace tavrel::localservice {

// A connection's bytes as the server reads them, each request held to its limits as it arrives: a request
// line or a header line past kMaxLine, a head past kMaxHead, a head or a body that does not arrive within
// its time limit, an overlong chunk-size line or trailer line are answered there and then (414, 431, 408,
// 400) and the connection ends, so that nothing unbounded is held and nobody holds a reader for long.
//
// The server calls beginRequest() before it reads a request and headRead() once it has the head (its
// setup hook, before any body is read). From the head the stream knows how the body is framed and follows
// it byte by byte, chunks included, so it knows whether the body was read to its end (else the connection
// cannot carry another request) and whether its chunks kept to their framing.
class RequestLimitStream : public httplib::Stream
{
public:
    // The server's own limits on a target and on a header line (it reads such a line whole before it
    // refuses it); a head as a whole, request line included.
    static constexpr size_t kMaxLine = 8192;
    static constexpr size_t kMaxHead = 65536;
    // A body's time limit grows by a second for every this many bytes that came: a large body sent at a
    // steady pace arrives whole, one that trickles is refused.
    static constexpr unsigned long long kBodyBytesPerSecond = 64 * 1024;
    // While other connections wait for a reader, a head or a body has only this part of its time limit:
    // a slow client does not hold a place others need for long.
    static constexpr int kBusyShare = 10;

    // A head must arrive within `headTimeLimitMs` of its first byte, a body within `bodyTimeLimitMs` of the
    // head's end (and a second more for every kBodyBytesPerSecond that came); 0: as long as its reads take.
    // `othersWaiting`, when given, counts the connections waiting for a reader.
    explicit RequestLimitStream(ConnectionBytes& inner, int headTimeLimitMs = 0, int bodyTimeLimitMs = 0,
                                const std::atomic<size_t>* othersWaiting = nullptr);

    void beginRequest();
    void headRead(const httplib::Request& request);

    // The request's body was read to its end as its head framed it (no body counts as read).
    bool bodyEnded() const { return m_part == Part::Ended; }
    // The body's chunks broke their framing: what the server took of them is no body.
    bool bodyBroken() const { return m_part == Part::Broken; }
    // The stream answered the request itself: nothing more is read, and the server's own answer is
    // dropped.
    bool refused() const { return m_refusedStatus != 0; }
    int refusedStatus() const { return m_refusedStatus; }
    const std::string& refusedWords() const { return m_refusedWords; }
    // The answer that went out ends the connection.
    bool answerEndsConnection() const { return m_answerEnds || refused(); }

    // Called as each answer is about to go out on this thread's connection (the server's post-routing
    // hook): an answer that leaves a body unread closes the connection and says so.
    static void answerGoesOut(httplib::Response& answer);
    // The stream of the connection this thread reads, or null.
    static RequestLimitStream* current();

    // Makes a stream this thread's current one for its scope.
    class Current
    {
    public:
        explicit Current(RequestLimitStream& stream);
        ~Current();
        Current(const Current&) = delete;
        Current& operator=(const Current&) = delete;

    private:
        RequestLimitStream* m_before;
    };

    bool is_readable() const override { return !refused() && m_inner.is_readable(); }
    bool is_writable() const override { return m_inner.is_writable(); }
    ssize_t read(char* ptr, size_t size) override;
    ssize_t write(const char* ptr, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override { return m_inner.socket(); }

private:
    // Where in a request the next byte read stands.
    enum class Part {
        RequestLine,
        HeaderLine,
        Body,      // framed by its length
        ChunkSize, // a chunk's size line (and its extensions)
        ChunkData,
        ChunkEnd, // the line end after a chunk's data
        Trailer,  // the line after the last chunk
        Ended,    // the body was read to its end
        Broken,   // the chunks broke their framing
    };

    bool inHead() const { return m_part == Part::RequestLine || m_part == Part::HeaderLine; }
    bool inBody() const { return !inHead() && m_part != Part::Ended && m_part != Part::Broken; }
    enum class Wait {
        Ready,   // bytes, or the connection's end, can be read (or the read waits as it would)
        TimeUp,  // the time limit of the part being read passed first
        Stalled, // a body sent nothing for as long as a read waits
    };
    Wait awaitInTime() const;
    // When the part being read must have arrived, if it has a time limit.
    std::optional<std::chrono::steady_clock::time_point> deadline() const;
    bool othersWait() const
    {
        return m_othersWaiting && m_othersWaiting->load(std::memory_order_relaxed) > 0;
    }
    bool follow(const char* bytes, size_t size);
    bool lineByte(char c);
    void lineEnded();
    void refuse(int status, const char* reason, const char* words);

    ConnectionBytes& m_inner;
    int m_headTimeLimitMs;
    int m_bodyTimeLimitMs;
    const std::atomic<size_t>* m_othersWaiting;
    std::chrono::steady_clock::time_point m_headStart;
    std::chrono::steady_clock::time_point m_bodyStart;
    unsigned long long m_bodyBytes = 0; // of the body being read, its framing included
    Part m_part = Part::RequestLine;
    size_t m_lineLength = 0;       // bytes of the line being read, its end not yet seen
    size_t m_headBytes = 0;        // bytes of the head so far
    unsigned long long m_left = 0; // of the body framed by its length, or of the chunk being read
    std::string m_line;            // the chunk line being read (bounded by kMaxLine)
    int m_refusedStatus = 0;
    std::string m_refusedWords;
    bool m_answerEnds = false;
};

} // namespace tavrel::localservice

#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <memory>

namespace tavrel::localservice {

// One request as the service received it, for tests to assert what went over the wire.
struct JournalEntry
{
    QString method;
    QString path;                   // decoded path, no query
    QString rawTarget;              // path and query as sent
    QMap<QString, QString> query;   // decoded query parameters
    QMap<QString, QString> headers; // names in lower case
    QByteArray body;                // the first MiB of it; nothing for a refused request
    qint64 bodySize = 0;            // how many bytes the body had
    int status = 0;                 // what the service answered
    qint64 answeredAtMs = 0;        // when it was answered: milliseconds of std::chrono::steady_clock
    qint64 handlingMicros = 0;      // how long its handler ran (none for a fault's or a refusal's answer)
};

// The service's own time on the requests it answered since it started or was last cleared: how many,
// how long their handlers ran, and both by kind of request ("PUT /feeds/default/private/full/{id}").
struct ServiceTimeFigures
{
    struct Kind
    {
        QString name;
        qint64 requests = 0;
        qint64 handlingMicros = 0;
    };
    qint64 requests = 0;
    qint64 handlingMicros = 0;
    QList<Kind> kinds; // the most frequent first
};

// What handleMessage answers.
struct DirectAnswer
{
    int status = 0;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
};

// A fault applied to the next `count` requests whose method matches (empty: any) and whose path
// matches the regular expression `pathPattern` (empty: any).
struct Fault
{
    enum Kind {
        Status,         // answer `status` with a short body (and Retry-After 0 for 503)
        Delay,          // wait `delayMs` before handling the request normally
        Hang,           // never answer until the fault is cleared or the service stops
        DropAfterBytes, // close the connection after `bytes` bytes of the request body were read,
                        // or, for answers, after `bytes` bytes of the answer body were sent
                        // (a request with a body is cut in its body; the bytes that came are used,
                        // as an upload chunk keeps them)
        MalformedBody,  // answer 200 with a body that is not well-formed XML
        Answer,         // answer `status` with `headers` and `body` as they are (a redirect, a broken
                        // encoding, an upload session elsewhere ...)
        Stream,         // answer `status` with `headers`, no length, `body` then `filler` again and again,
                        // `delayMs` apart, until `bytes` went out (0: until the client goes or the
                        // service stops)
        CutStream,      // as Stream, but once `bytes` went out the connection closes without the last,
                        // empty chunk that ends the body
        CutChunk,       // an upload's chunk (a request with a Content-Range of bytes to a session): the
                        // connection is shut down once `bytes` of its body came, with no answer at all,
                        // as a link that drops; the service keeps those bytes as it keeps those of any
                        // dropped chunk. Other requests pass untouched and do not use it up.
        LoseAnswer,     // the request is handled as usual, then the connection is shut down before a byte
                        // of the answer went out, as a link that loses the service's answer
    };
    Kind kind = Status;
    QString method;
    QString pathPattern;
    int count = 1;
    int status = 500;
    int delayMs = 0;
    qint64 bytes = 0;
    QList<QPair<QByteArray, QByteArray>> headers = {};
    QByteArray body = {};
    QByteArray filler = {};
    // With a header named (any case): only requests whose value of it matches the regular expression.
    QString header = {};
    QString headerPattern = {};
    // The first `passFirst` requests that match pass untouched: the fault takes the next one (a step's
    // request after another of the same method and path).
    int passFirst = 0;
};

// What the service holds of one document, for tests to compare with what the client sent.
struct DocumentSnapshot
{
    QString resourceId;
    QString kind;
    QString title;
    QString mime;
    QStringList parents; // folder resource ids
    QByteArray content;
    int revisions = 0;
    QString etag; // the one a read answers now
};

// Size of a generated account.
struct GenerateOptions
{
    QString ownerEmail = QStringLiteral("demo@tavrel.test");
    QString ownerName = QStringLiteral("Demo User");
    int documents = 40;
    int collections = 5;
    int contacts = 20;
    int sharedPeople = 10; // distinct other people appearing in access lists
    quint32 seed = 1;      // same seed, same account
};

// The cloud document and contacts service, in memory, on 127.0.0.1. Thread-safe: tests call it while
// the HTTP threads serve. Endpoints under baseUrl(): /feeds/default/private/full (documents, with
// /batch, /{resourceId}, /{resourceId}/acl, /{resourceId}/acl/batch, /{folderId}/contents),
// /feeds/default/private/changes, /feeds/metadata/default, /feeds/upload/create-session/default/private/full,
// /feeds/download/..., /m8/feeds/contacts/default/full (with /batch), /m8/feeds/photos/media/default/{id},
// /o/oauth2/auth, /o/oauth2/token, /oauth2/v1/userinfo.
class LocalService
{
public:
    LocalService();
    ~LocalService();
    LocalService(const LocalService&) = delete;
    LocalService& operator=(const LocalService&) = delete;

    // 0 picks a free port. Answers false (with a reason) when the port cannot be bound.
    bool start(quint16 port = 0, QString* error = nullptr);
    void stop();
    quint16 port() const;
    QString baseUrl() const; // "http://127.0.0.1:PORT"

    // Seeding: replaces the whole account (a save's tokens are added to those issued).
    bool loadSeed(const QByteArray& json, QString* error = nullptr);
    void generate(const GenerateOptions& options);
    // The service as it stands, as seed JSON a restart goes on from: changestamps, ETags, removed and left
    // documents and valid tokens included (README.md, "A save").
    QByteArray exportSeed() const;

    // OAuth: the client the service accepts, and the tokens it hands out.
    void setClientCredentials(const QString& clientId, const QString& clientSecret);
    void setAccessTokenLifetime(int seconds);
    QString issueRefreshToken(const QString& email);     // for tests that skip the browser
    QString issueAccessToken(const QString& email = {}); // empty: the owner; valid for the set lifetime
    void setAuthorizationDenied(bool denied);            // the authorisation page answers error=access_denied
    void expireAccessTokens();                           // every access token issued so far stops working
    // Every token issued so far stops working and refresh tokens are refused ("invalid_grant"), as
    // when the user withdrew the program's access.
    void revokeTokens();
    QString ownerEmail() const;

    // What a request may be: a head must arrive within `milliseconds` of its first byte (10 s unless
    // set; later, 408), a body (stated or chunked) may hold at most `bytes` (512 MiB unless set; more,
    // 413). A body must arrive within its own time limit of the head's end (10 s unless set), longer by a
    // second for every 64 KiB that came (later, 408). While connections wait for a reader, a head or a
    // body has a tenth of its time. A new time limit holds for connections opened after it.
    void setHeadTimeLimit(int milliseconds);
    void setBodyTimeLimit(int milliseconds);
    void setBodyLimit(qint64 bytes);

    // Upload sessions: how long one stays open after its last request (a week unless set), and how many
    // are open now. An expired session is forgotten with its bytes.
    void setUploadSessionLifetime(qint64 milliseconds);
    int openUploadSessions() const;
    // What the open sessions of one account may hold together (4 GiB unless set): past it the
    // sessions used longest ago are dropped with their bytes. What every open session holds now.
    // The bytes wait on disk, in a folder of the service's own (empty before the first session), which
    // goes with the service.
    void setUploadBytesPerAccount(qint64 bytes);
    qint64 uploadBytesHeld() const;
    QString uploadStorageFolder() const;

    // On unless turned off (here, by the console or by a seed's "options"): a text document or a video a
    // request makes (a create, an upload, a copy, a batch insert) gets a new ETag once the request is
    // answered, as the real service's do: a later read shows an ETag other than the one the create
    // answered, and a write with the create's is refused as stale (412). Collections, spreadsheets,
    // presentations and other files keep theirs, as recorded.
    void setETagMovesAfterCreate(bool moves);

    // The service's own time on what it answered, counted however many requests come (the journal
    // keeps only the latest), and its start again from nothing.
    ServiceTimeFigures serviceTime() const;
    void clearServiceTime();
    // How many documents and collections of the account meet the expression's conditions
    // (DocumentCensus.h: "own+untrashed+starred"); -1 with the reason when it cannot be read.
    qint64 countDocuments(const QString& expression, QString* error = nullptr) const;

    // Faults and the journal.
    void addFault(const Fault& fault);
    void clearFaults();
    int hangingRequests() const; // requests held by a Hang fault right now
    QList<JournalEntry> journal() const;
    void clearJournal();         // and the counts of answered requests below
    qint64 journalBytes() const; // what the journal holds in memory
    // How many changes the service refused as not permitted (403) since it started: whole requests,
    // and entries of batches. A client that offers only what its user may do makes none.
    int refusedRequests() const;
    // The requests the service worked out itself (faults aside) since it started or the journal was
    // cleared, and the time that took it, under its one lock: its own share of what a client waits.
    int answeredRequests() const;
    qint64 answeringMicroseconds() const;

    // Handles one HTTP/1.1 request message (request line, headers, then Content-Length bytes of body, or
    // all that follows the head without that header) in-process, the way a request over the socket goes:
    // faults, token, route, journal. The service need not be started. For tests and the fuzz target.
    DirectAnswer handleMessage(const QByteArray& message);
    // Reads requests from `sent` as the server reads them from one connection's socket (a body by its
    // Content-Length, chunked, or none without either; one request after another until the bytes end or
    // one closes the connection) and answers everything the server wrote back, status lines and headers
    // included. No socket is used and the service need not be started. For tests and the fuzz target.
    QByteArray handleConnection(const QByteArray& sent);

    // Changes made "by someone else", as the service's own state changes; each bumps the changestamp.
    // A rename or new content names another person as the last modifier (the owner when not the user).
    // They answer the resource id ("document:...") or an empty string when nothing matched.
    QString addDocument(const QString& title, const QString& kind = QStringLiteral("document"),
                        const QString& ownerEmail = {}, const QString& parentFolderId = {});
    bool renameDocument(const QString& resourceId, const QString& title);
    bool trashDocument(const QString& resourceId);
    bool deleteDocument(const QString& resourceId); // permanent
    bool shareDocument(const QString& resourceId, const QString& email, const QString& role);
    bool setDocumentContent(const QString& resourceId, const QByteArray& content);
    qint64 largestChangestamp() const;
    QStringList documentIds() const;
    QString documentTitle(const QString& resourceId) const; // empty when no such document
    // The document as stored now; an empty resourceId when there is none.
    DocumentSnapshot document(const QString& resourceId) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace tavrel::localservice

/*
 * Runs the local service's HTTP server on a loopback port and gives tests a way to drive and
 * inspect it. start() builds and configures a RequestLimitServer, binds it, runs its listen loop
 * on a thread of its own and waits until that loop is running. stop() claims the thread and server
 * under the mutex, wakes waiters, stops the server, cuts its open connections and joins.
 * handleMessage() and handleConnection() feed requests to the same handling without a socket.
 * Nearly every other method takes d->mutex and reads or changes the shared state, tokens, uploads,
 * faults or journal, so these calls are safe against request threads.
 */
#include "LocalService.h"

#include "InProcessServer.h"
#include "LocalServiceImpl.h"
#include "LocalServiceSeed.h"
#include "RequestLimitServer.h"
#include "RequestMessage.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tavrel::localservice {

namespace {
using State = LocalServiceState;

// The server keeps an idle keep-alive connection until its time-out; stopping closes them at once, so that
// stop() does not wait for clients: every connected socket of this process whose local port is ours.
void shutdownAcceptedSockets(quint16 port)
{
    // Each entry of /proc/self/fd is named by the number of one of this process's open
    // descriptors.
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir)
        return;
    while (dirent* entry = ::readdir(dir)) {
        bool ok = false;
        const int fd = QByteArray(entry->d_name).toInt(&ok);
        // Names such as "." and ".." fail toInt and are skipped, as is the descriptor the
        // directory listing itself holds open.
        if (!ok || fd == ::dirfd(dir))
            continue;
        sockaddr_in local{};
        socklen_t length = sizeof(local);
        // getsockname fails on anything that is not a socket, so files and pipes drop out here;
        // only IPv4 sockets bound to our port remain, and the listening socket is among them.
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0 ||
            local.sin_family != AF_INET || ntohs(local.sin_port) != port)
            continue;
        sockaddr_in peer{};
        length = sizeof(peer);
        // The listening socket has no peer, so getpeername fails for it and only accepted
        // connections are shut down; shutdown rather than close leaves each descriptor for the
        // server's thread to close as its read fails.
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0)
            ::shutdown(fd, SHUT_RDWR);
    }
    ::closedir(dir);
}

// Why a port cannot be listened on, as the system says it: the library does not keep the reason.
QString whyNotBound(quint16 port)
{
    // Repeats the bind on a fresh socket, with the same SO_REUSEADDR option the server uses, only
    // to capture errno.
    const int sock = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (sock < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    const int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // If bind and listen succeed this time, because the port came free in between, this default
    // reason is what gets reported.
    QString reason = QStringLiteral("the system refused it");
    if (::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(sock, 1) != 0)
        reason = QString::fromLocal8Bit(std::strerror(errno));
    ::close(sock);
    return reason;
}

} // namespace

LocalService::LocalService() : d(std::make_unique<Impl>()) {}

LocalService::~LocalService()
{
    // stop() returns at once when the service is not running, so destroying a service that never
    // started does nothing more.
    stop();
}

bool LocalService::start(quint16 port, QString* error)
{
    std::lock_guard lock(d->mutex);
    if (d->running) {
        if (error)
            *error = QStringLiteral("already running");
        return false;
    }
    auto server = std::make_unique<RequestLimitServer>();
    // The limits come from values Impl keeps, so setters called before start() still take effect
    // on the new server.
    server->setHeadTimeLimit(d->headTimeLimitMs);
    server->setBodyTimeLimit(d->bodyTimeLimitMs);
    server->set_keep_alive_max_count(100000);
    server->set_tcp_nodelay(true); // headers and body go out in separate writes: no Nagle stalls
    server->set_keep_alive_timeout(2);
    server->set_read_timeout(5);
    server->set_write_timeout(5);
    d->handleRequestsOf(*server);
    // SO_REUSEADDR alone: a port whose last connections still wait out their close is taken again, one
    // another service listens on is refused. (The library's default adds SO_REUSEPORT, which lets a
    // second service share the port, each taking connections at random.)
    server->set_socket_options([](socket_t sock) {
        const int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    // Both branches give the bound port or -1: bind_to_any_port returns the port it chose, and
    // bind_to_port's bool is mapped to the requested port or -1, so bound <= 0 always means
    // failure.
    int bound = 0;
    if (port == 0) {
        bound = server->bind_to_any_port("127.0.0.1");
    } else {
        bound = server->bind_to_port("127.0.0.1", port) ? port : -1;
    }
    if (bound <= 0) {
        if (error)
            *error = QStringLiteral("cannot listen on 127.0.0.1:%1: %2").arg(port).arg(whyNotBound(port));
        return false;
    }
    server->widenBacklog();
    d->port = quint16(bound);
    d->state.base = QStringLiteral("http://127.0.0.1:%1").arg(d->port);
    // Every contact's cache is emptied on each start.
    for (auto& [seq, c] : d->state.contacts)
        c.cache.clear();
    d->stopping = false;
    d->running = true;
    d->server = std::move(server);
    // d->server still owns the server; the thread gets a raw pointer, which stays valid because
    // stop() joins the thread before it destroys the server.
    httplib::Server* raw = d->server.get();
    d->thread = std::thread([raw] { raw->listen_after_bind(); });
    // A stop before the server loop runs would not reach it and the loop would never end: answer only
    // once it runs (it starts at once on a bound socket; the bound keeps a broken start from hanging).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Polls once a millisecond for at most five seconds; start() returns true even if the deadline
    // passes first.
    while (!raw->is_running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

void LocalService::stop()
{
    // The mutex is held only while the flags are flipped and the thread and server are claimed;
    // stopping, shutting sockets and joining run with it released.
    std::thread thread;
    std::unique_ptr<httplib::Server> server;
    {
        std::lock_guard lock(d->mutex);
        if (!d->running)
            return;
        d->stopping = true;
        d->running = false;
        thread = std::move(d->thread);
        server = std::move(d->server);
    }
    // Anything waiting on wake is woken so that it sees stopping set.
    d->wake.notify_all();
    // stop() ends the accept loop; idle keep-alive connections would otherwise live until their
    // time-out, which is why the accepted sockets are shut down next.
    server->stop();
    shutdownAcceptedSockets(d->port);
    if (thread.joinable())
        thread.join();
    // The server is destroyed only after the join, so the listen loop never outlives the object it
    // runs on.
    server.reset();
}

quint16 LocalService::port() const
{
    std::lock_guard lock(d->mutex);
    return d->port;
}

QString LocalService::baseUrl() const
{
    std::lock_guard lock(d->mutex);
    return d->state.base;
}

void LocalService::setClientCredentials(const QString& clientId, const QString& clientSecret)
{
    std::lock_guard lock(d->mutex);
    d->oauth.setClientCredentials(clientId, clientSecret);
}

void LocalService::setAccessTokenLifetime(int seconds)
{
    std::lock_guard lock(d->mutex);
    d->oauth.setAccessTokenLifetime(seconds);
}

void LocalService::setHeadTimeLimit(int milliseconds)
{
    std::lock_guard lock(d->mutex);
    d->headTimeLimitMs = milliseconds;
    if (d->server)
        d->server->setHeadTimeLimit(milliseconds);
}

void LocalService::setBodyTimeLimit(int milliseconds)
{
    std::lock_guard lock(d->mutex);
    d->bodyTimeLimitMs = milliseconds;
    if (d->server)
        d->server->setBodyTimeLimit(milliseconds);
}

void LocalService::setBodyLimit(qint64 bytes)
{
    d->bodyLimit = bytes;
}

void LocalService::setUploadSessionLifetime(qint64 milliseconds)
{
    std::lock_guard lock(d->mutex);
    d->transfers.setSessionLifetime(milliseconds);
}

void LocalService::setETagMovesAfterCreate(bool moves)
{
    std::lock_guard lock(d->mutex);
    d->state.etagMovesAfterCreate = moves;
}

int LocalService::openUploadSessions() const
{
    std::lock_guard lock(d->mutex);
    return d->transfers.openSessions();
}

void LocalService::setUploadBytesPerAccount(qint64 bytes)
{
    std::lock_guard lock(d->mutex);
    d->transfers.setBytesPerAccount(bytes);
}

qint64 LocalService::uploadBytesHeld() const
{
    std::lock_guard lock(d->mutex);
    return d->transfers.heldBytes();
}

QString LocalService::uploadStorageFolder() const
{
    std::lock_guard lock(d->mutex);
    return d->transfers.storageFolder();
}

QString LocalService::issueRefreshToken(const QString& email)
{
    std::lock_guard lock(d->mutex);
    return d->oauth.issueRefreshToken(email.isEmpty() ? d->state.ownerEmail : email);
}

QString LocalService::issueAccessToken(const QString& email)
{
    std::lock_guard lock(d->mutex);
    return d->oauth.issueAccessToken(email.isEmpty() ? d->state.ownerEmail : email);
}

void LocalService::expireAccessTokens()
{
    std::lock_guard lock(d->mutex);
    d->oauth.expireAccessTokens();
}

void LocalService::revokeTokens()
{
    std::lock_guard lock(d->mutex);
    d->oauth.revokeTokens();
}

void LocalService::setAuthorizationDenied(bool denied)
{
    std::lock_guard lock(d->mutex);
    d->oauth.setAuthorizationDenied(denied);
}

QString LocalService::ownerEmail() const
{
    std::lock_guard lock(d->mutex);
    return d->state.ownerEmail;
}

void LocalService::addFault(const Fault& fault)
{
    std::lock_guard lock(d->mutex);
    Impl::FaultSlot slot;
    slot.fault = fault;
    slot.pattern = QRegularExpression(fault.pathPattern);
    slot.headerPattern = QRegularExpression(fault.headerPattern);
    // A count below 1 is taken as 1 and a negative passFirst as 0: a fault added with count 0
    // still fires once.
    slot.remaining = std::max(1, fault.count);
    slot.passing = std::max(0, fault.passFirst);
    d->faults.append(slot);
}

void LocalService::clearFaults()
{
    {
        std::lock_guard lock(d->mutex);
        d->faults.clear();
        // The generation changes along with the emptied list, and the waiters woken below can see
        // both.
        ++d->faultGeneration;
    }
    d->wake.notify_all();
}

int LocalService::hangingRequests() const
{
    std::lock_guard lock(d->mutex);
    return d->hanging;
}

QList<JournalEntry> LocalService::journal() const
{
    std::lock_guard lock(d->mutex);
    return d->journal.entries();
}

void LocalService::clearJournal()
{
    std::lock_guard lock(d->mutex);
    d->journal.clear();
}

qint64 LocalService::journalBytes() const
{
    std::lock_guard lock(d->mutex);
    return d->journal.heldBytes();
}

int LocalService::refusedRequests() const
{
    std::lock_guard lock(d->mutex);
    return d->refused;
}

DirectAnswer LocalService::handleMessage(const QByteArray& message)
{
    Request r;
    std::optional<Response> refusal;
    // A message so broken that not even its method was read is answered with the refusal alone;
    // one that got that far goes through respond, carrying its refusal.
    if (!RequestMessage::parse(message, d->bodyLimit, &r, &refusal) && r.method.isEmpty())
        return DirectAnswer{refusal->status, {}, refusal->body};
    // The per-request body limit is checked only when parsing found nothing to refuse already.
    if (const qint64 most = d->bodyLimitOf(r); !refusal && r.body.size() > most)
        refusal = RequestMessage::bodyAboveLimit(most);
    quint64 generation = 0;
    const std::optional<Fault> fault = d->takeFault(r, &generation);
    const Response out = d->respond(r, fault, generation, false, refusal);
    DirectAnswer answer{out.status, out.headers, out.body};
    // Response keeps its content type apart from its headers, so it is added here as a header of
    // the answer.
    answer.headers.append({"Content-Type", out.contentType});
    return answer;
}

QByteArray LocalService::handleConnection(const QByteArray& sent)
{
    // exchange() takes its own mutex, so connections handled this way run one at a time.
    return d->inProcess->exchange(sent);
}

QString LocalService::addDocument(const QString& title, const QString& kind, const QString& ownerEmail,
                                  const QString& parentFolderId)
{
    std::lock_guard lock(d->mutex);
    // The kind must map to a known kind as a category term; an unknown kind adds nothing and
    // returns an empty id.
    if (State::kindFromTerm(QStringLiteral("http://schemas.google.com/docs/2007#") + kind).isEmpty())
        return {};
    if (!parentFolderId.isEmpty()) {
        const State::Doc* f = d->state.doc(parentFolderId);
        // A parent that is given must exist and be a folder, or nothing is added.
        if (!f || f->kind != QLatin1String("folder"))
            return {};
    }
    State::Doc doc;
    doc.kind = kind;
    doc.title = title;
    if (kind == QLatin1String("pdf"))
        doc.mime = QStringLiteral("application/pdf");
    else if (kind == QLatin1String("file"))
        doc.mime = QStringLiteral("application/octet-stream");
    if (!ownerEmail.isEmpty() && ownerEmail.compare(d->state.ownerEmail, Qt::CaseInsensitive) != 0) {
        doc.ownerEmail = ownerEmail;
        doc.ownerName = ownerEmail.section(QLatin1Char('@'), 0, 0);
        State::Acl mine = d->state.newAcl();
        mine.scopeType = QStringLiteral("user");
        mine.scopeValue = d->state.ownerEmail;
        mine.role = QStringLiteral("writer");
        doc.acl.append(mine);
    }
    if (!parentFolderId.isEmpty())
        doc.parents << parentFolderId;
    doc.published = d->state.now();
    // The id returned is the one insertDoc assigned.
    return d->state.insertDoc(std::move(doc)).rid;
}

namespace {
// Changes made through the test interface come from another person: the owner when that is not the
// account's user, else the first other person on the access list, else a stranger.
void modifiedBySomeoneElse(State& state, State::Doc& doc)
{
    QString email;
    if (doc.ownerEmail.compare(state.ownerEmail, Qt::CaseInsensitive) != 0) {
        email = doc.ownerEmail;
    } else {
        for (const State::Acl& a : doc.acl) {
            if (a.scopeType == QLatin1String("user") &&
                a.scopeValue.compare(state.ownerEmail, Qt::CaseInsensitive) != 0) {
                email = a.scopeValue;
                break;
            }
        }
    }
    if (email.isEmpty())
        email = QStringLiteral("someone@example.org");
    doc.modifiedByEmail = email;
    // The owner's stored name is used when the modifier is the owner; anyone else is named by the
    // local part of their email.
    doc.modifiedByName = email == doc.ownerEmail ? doc.ownerName : email.section(QLatin1Char('@'), 0, 0);
}
} // namespace

bool LocalService::renameDocument(const QString& resourceId, const QString& title)
{
    std::lock_guard lock(d->mutex);
    State::Doc* doc = d->state.doc(resourceId);
    if (!doc)
        return false;
    doc->title = title;
    modifiedBySomeoneElse(d->state, *doc);
    // touch() runs after the modifier is set, so the update it records carries the other person as
    // its author.
    d->state.touch(*doc);
    return true;
}

bool LocalService::trashDocument(const QString& resourceId)
{
    std::lock_guard lock(d->mutex);
    State::Doc* doc = d->state.doc(resourceId);
    if (!doc)
        return false;
    // Trashing records no modifier, unlike renaming or changing content.
    DocumentResource::trash(*doc, true);
    d->state.touch(*doc);
    return true;
}

bool LocalService::deleteDocument(const QString& resourceId)
{
    std::lock_guard lock(d->mutex);
    if (!d->state.doc(resourceId))
        return false;
    d->state.removeDoc(resourceId);
    return true;
}

bool LocalService::shareDocument(const QString& resourceId, const QString& email, const QString& role)
{
    std::lock_guard lock(d->mutex);
    State::Doc* doc = d->state.doc(resourceId);
    if (!doc)
        return false;
    for (State::Acl& a : doc->acl) {
        // An existing grant for the same email (matched exactly, case included) is changed in
        // place, its version raised, rather than added twice.
        if (a.scopeType == QLatin1String("user") && a.scopeValue == email) {
            a.role = role;
            ++a.version;
            a.updated = d->state.now();
            d->state.touch(*doc, false);
            return true;
        }
    }
    State::Acl a = d->state.newAcl();
    a.scopeType = QStringLiteral("user");
    a.scopeValue = email;
    a.role = role;
    a.updated = d->state.now();
    doc->acl.append(a);
    d->state.touch(*doc, false);
    return true;
}

bool LocalService::setDocumentContent(const QString& resourceId, const QByteArray& content)
{
    std::lock_guard lock(d->mutex);
    State::Doc* doc = d->state.doc(resourceId);
    if (!doc)
        return false;
    doc->content = content;
    // Each content change counts as a new revision.
    ++doc->revisions;
    modifiedBySomeoneElse(d->state, *doc);
    d->state.touch(*doc);
    return true;
}

qint64 LocalService::largestChangestamp() const
{
    std::lock_guard lock(d->mutex);
    return d->state.changestamp;
}

QStringList LocalService::documentIds() const
{
    std::lock_guard lock(d->mutex);
    QStringList ids;
    ids.reserve(int(d->state.docs.size()));
    for (const auto& [seq, doc] : d->state.docs)
        ids << doc.rid;
    return ids;
}

QString LocalService::documentTitle(const QString& resourceId) const
{
    std::lock_guard lock(d->mutex);
    const State::Doc* doc = d->state.doc(resourceId);
    return doc ? doc->title : QString();
}

DocumentSnapshot LocalService::document(const QString& resourceId) const
{
    std::lock_guard lock(d->mutex);
    const State::Doc* doc = d->state.doc(resourceId);
    if (!doc)
        return {};
    // The ETag is computed at the time of the call from the document's current state.
    return {doc->rid,     doc->kind,    doc->title,     doc->mime,
            doc->parents, doc->content, doc->revisions, d->state.docEtag(*doc)};
}

bool LocalService::loadSeed(const QByteArray& json, QString* error)
{
    std::lock_guard lock(d->mutex);
    // Loading replaces the state wholesale; the base URL of the running server is saved and put
    // back so links keep pointing at this port.
    const QString base = d->state.base;
    QJsonObject tokens;
    if (!LocalServiceSeed::load(d->state, json, error, &tokens))
        return false;
    d->state.base = base;
    d->oauth.restoreTokens(tokens);
    // Upload sessions are dropped together with the state they were opened against.
    d->transfers.clear();
    return true;
}

void LocalService::generate(const GenerateOptions& options)
{
    std::lock_guard lock(d->mutex);
    const QString base = d->state.base;
    LocalServiceSeed::generate(d->state, options);
    // As with loadSeed, the generated state keeps the running server's base URL.
    d->state.base = base;
    d->transfers.clear();
}

QByteArray LocalService::exportSeed() const
{
    std::lock_guard lock(d->mutex);
    // The export carries the tokens as oauth saves them, the counterpart of the restoreTokens call
    // in loadSeed.
    return LocalServiceSeed::exportJson(d->state, d->oauth.savedTokens());
}

} // namespace tavrel::localservice

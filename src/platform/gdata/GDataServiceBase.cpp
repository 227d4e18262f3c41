/*
 * Runs the GData calls (fetch a feed or an entry, insert, update, delete, batch), each behind a
 * ticket that startTicket creates and registers. A call either sends one request through
 * sendRequest or, for an entry with upload data, hands it to a resumable upload; both end in
 * handleAnswer, which parses the answer, follows next links page by page, and recovers from pages
 * cut at the answer size limit. GET answers can be cached by ETag and revalidated with
 * If-None-Match. Settings live under m_mutex and each ticket takes a copy at its start, so
 * changing them affects only later calls. deliver ends a ticket and calls its completion at most
 * once.
 */
#include "platform/gdata/GDataServiceBase.h"

#include "platform/gdata/CutFeedPage.h"
#include "platform/gdata/GDataBatchElements.h"
#include "platform/gdata/GDataConstants.h"
#include "platform/gdata/GDataFeedACL.h"
#include "platform/gdata/GDataFeedContact.h"
#include "platform/gdata/GDataFeedDocList.h"
#include "platform/gdata/GDataResumableUpload.h"
#include "platform/system/TQLog.h"

#include <QPointer>
#include <QUrlQuery>
#include <optional>
#include <utility>

namespace tavrel {

namespace {

// Query keys for the page size and for asking that access lists come inline.
const QString kMaxResults = QStringLiteral("max-results");
const QString kExpandAcl = QStringLiteral("expand-acl");
// What the service sends per page when not told.
constexpr int kServiceDefaultPageSize = 100;

// Removes every item with this key and then adds one unless the value is null, so passing
// QString() removes the key. A non-null empty string still adds the key with an empty value.
void setQueryItem(QUrlQuery& query, const QString& key, const QString& value)
{
    query.removeAllQueryItems(key);
    if (!value.isNull())
        query.addQueryItem(key, value);
}

// The same page from the plain projection, one entry long: the entry without its access list inline.
// Empty for a feed that never carries the lists inline.
QUrl plainSingleEntry(const QUrl& url)
{
    QUrlQuery query(url);
    QStringList segments = url.path().split(QLatin1Char('/'));
    // The access lists come inline either from a projection segment in the path or from
    // expand-acl=true in the query; when neither is present there is no plain form to ask for.
    const qsizetype projection = segments.indexOf(kGDataGoogleDocsProjectionExpandACL);
    if (projection < 0 && query.queryItemValue(kExpandAcl) != QLatin1String("true"))
        return {};
    // Only the projection segment changes: a path a/P/b with P that projection becomes a/full/b,
    // and the other segments stay as they were.
    if (projection >= 0)
        segments[projection] = QStringLiteral("full");
    QUrl plain = url;
    plain.setPath(segments.join(QLatin1Char('/')));
    // max-results=1 asks for just the one entry, and expand-acl is removed altogether rather than
    // set to false.
    setQueryItem(query, kMaxResults, QStringLiteral("1"));
    setQueryItem(query, kExpandAcl, QString());
    plain.setQuery(query);
    return plain;
}

// The same page, one entry long, as it was asked for.
QUrl singleEntry(const QUrl& url)
{
    QUrlQuery query(url);
    setQueryItem(query, kMaxResults, QStringLiteral("1"));
    QUrl single = url;
    single.setQuery(query);
    return single;
}

// The page after one asked for smaller or from the plain projection, asked for as the first page was.
QUrl nextLikeFirst(const QUrl& next, const QUrl& first)
{
    // Takes the page size and inline-list setting from the first page, removing whichever of them
    // the first page lacked. The path also comes from the first page, which brings back its
    // projection, while the next link's other query items, such as where the page starts, are
    // kept.
    const QUrlQuery original(first);
    QUrlQuery query(next);
    for (const QString& key : {kMaxResults, kExpandAcl})
        setQueryItem(query, key, original.hasQueryItem(key) ? original.queryItemValue(key) : QString());
    QUrl restored = next;
    restored.setPath(first.path());
    restored.setQuery(query);
    return restored;
}

// A page larger than an answer may be (one document shared with a great many people makes its page
// so) is read only up to that size. The entries that arrived whole before the cut are asked for again as
// a page of their own, which is small, and whose next link leads to the entry that was cut. That entry
// comes next: from the plain projection, without its access list inline, when what arrived of it alone
// fills half the answer (it would pass the limit again), else alone with its list. When the cut entry is
// the page's first, it alone is too large: it comes from the plain projection at once. The pages after
// it are asked for like the first. Empty when neither is left, or when the answer holds more entries
// than were asked for (an endless answer, never a page).
struct CutPlan
{
    // The request to send now, and how the next link of its answer is to be shaped.
    QUrl now;
    GDataServiceTicket::NextPage then = GDataServiceTicket::NextPage::LikeFirst;
};

// Example: no max-results means 100. If five entries began in the cut body, four are whole and the
// smaller page asks for max-results=4. When exactly one began, or none did, whole is 0 and the
// single entry comes from the plain projection, or the plan is empty when no plain form exists.
// More than 100 begun gives an empty plan.
CutPlan pageBeforeCut(const QUrl& url, const QByteArray& cut)
{
    QUrlQuery query(url);
    bool ok = false;
    int size = query.queryItemValue(kMaxResults).toInt(&ok);
    if (!ok || size <= 0)
        size = kServiceDefaultPageSize;
    qsizetype lastBegan = -1;
    // lastBegan receives the byte offset in the cut body where the last begun entry starts, or
    // stays -1.
    const std::optional<int> begun = CutFeedPage::entriesBegun(cut, &lastBegan);
    if (!begun || *begun > size)
        return {};
    // The last entry that began may be cut; those before it are whole.
    const int whole = std::max(0, *begun - 1);
    if (whole == 0)
        return {plainSingleEntry(url), GDataServiceTicket::NextPage::LikeFirst};
    QUrl smaller = url;
    setQueryItem(query, kMaxResults, QString::number(whole));
    smaller.setQuery(query);
    // Large when the last entry alone took at least half of what arrived. With 1000 bytes cut and
    // the last entry starting at 400, 600 ≥ 500 counts as large; starting at 600 leaves only 400,
    // which does not.
    const bool large = lastBegan >= 0 && cut.size() - lastBegan >= cut.size() / 2;
    // The plain step is chosen only when the page can be asked for in plain form; otherwise the
    // cut entry comes alone, with its list.
    return {smaller, large && plainSingleEntry(url).isValid() ? GDataServiceTicket::NextPage::CutEntryPlain
                                                              : GDataServiceTicket::NextPage::CutEntryAlone};
}

} // namespace

// Sent as GData-Version on every request and every upload.
const QByteArray GDataServiceBase::kServiceVersion = "3";

namespace {
// The cache keeps at most 64 answers, never keeps a body over 8 MiB, and keeps at most 16 MiB in
// all.
constexpr int kMaxCachedAnswers = 64;
constexpr qsizetype kMaxCachedBody = 8 * 1024 * 1024;
constexpr qsizetype kMaxCachedBytes = 16 * 1024 * 1024;

// Given when the request for a following page cannot even be started.
Error unusableNextPageError()
{
    return Error(kGDataServiceErrorDomain, kGDataServiceErrorParse,
                 {{Error::kLocalizedDescriptionKey, QStringLiteral("The next page address is unusable.")}});
}
} // namespace

GDataServiceBase::GDataServiceBase() = default;
// The tickets are swapped out under the lock, so cancelTicket runs without m_mutex held. Only
// tickets still alive somewhere are cancelled.
GDataServiceBase::~GDataServiceBase()
{
    std::vector<std::weak_ptr<GDataServiceTicket>> tickets;
    {
        std::lock_guard lock(m_mutex);
        tickets.swap(m_tickets);
    }
    for (const auto& weak : tickets) {
        if (auto ticket = weak.lock())
            ticket->cancelTicket();
    }
}

// Each use defines a setter and a getter for one field of m_settings, both taking m_mutex.
#define TAVREL_SETTING(setter, getter, type, member)                                                         \
    void GDataServiceBase::setter(type value)                                                                \
    {                                                                                                        \
        std::lock_guard lock(m_mutex);                                                                       \
        m_settings.member = value;                                                                           \
    }                                                                                                        \
    type GDataServiceBase::getter() const                                                                    \
    {                                                                                                        \
        std::lock_guard lock(m_mutex);                                                                       \
        return m_settings.member;                                                                            \
    }

TAVREL_SETTING(setShouldCacheResponseData, shouldCacheResponseData, bool, cacheResponses)
TAVREL_SETTING(setServiceShouldFollowNextLinks, serviceShouldFollowNextLinks, bool, followNextLinks)
TAVREL_SETTING(setIsServiceRetryEnabled, isServiceRetryEnabled, bool, retryEnabled)
TAVREL_SETTING(setServiceUploadChunkSize, serviceUploadChunkSize, qint64, chunkSize)
#undef TAVREL_SETTING

void GDataServiceBase::setAuthorizer(std::shared_ptr<GDataAuthorizer> authorizer)
{
    std::lock_guard lock(m_mutex);
    m_settings.authorizer = std::move(authorizer);
}

std::shared_ptr<GDataAuthorizer> GDataServiceBase::authorizer() const
{
    std::lock_guard lock(m_mutex);
    return m_settings.authorizer;
}

void GDataServiceBase::setServiceRetryBaseInterval(double seconds)
{
    std::lock_guard lock(m_mutex);
    // A negative interval is stored as 0.
    m_settings.retryBaseInterval = std::max(0.0, seconds);
}

void GDataServiceBase::setServiceMaxRetryInterval(double seconds)
{
    std::lock_guard lock(m_mutex);
    m_settings.maxRetryInterval = std::max(0.0, seconds);
}

void GDataServiceBase::setServiceUploadProgressHandler(UploadProgressHandler handler)
{
    std::lock_guard lock(m_mutex);
    m_settings.uploadProgress = std::move(handler);
}

// Returns a copy taken under the lock, so a caller reads one consistent set of settings even while
// another thread changes them.
GDataServiceBase::Settings GDataServiceBase::settings() const
{
    std::lock_guard lock(m_mutex);
    return m_settings;
}

// The QPointer makes a deleted delegate quietly receive nothing, and a null or empty selector
// never calls anything. The method is invoked directly on whichever thread runs the completion.
GDataServiceBase::Completion GDataServiceBase::completionForDelegate(QObject* delegate, const char* selector)
{
    QPointer<QObject> target(delegate);
    const QByteArray method(selector ? selector : "");
    return [target, method](const GDataServiceTicketPtr& ticket, const GDataObjectPtr& object,
                            const Error& error) {
        if (target && !method.isEmpty())
            QMetaObject::invokeMethod(target, method.constData(), Qt::DirectConnection,
                                      Q_ARG(tavrel::GDataServiceTicketPtr, ticket),
                                      Q_ARG(tavrel::GDataObjectPtr, object), Q_ARG(tavrel::Error, error));
    };
}

// ---- the calls

GDataServiceTicketPtr GDataServiceBase::fetchFeedWithURL(const QUrl& feedURL, Completion completion)
{
    // Every call goes through startTicket, which gives null when the URL lacks a scheme or host or
    // nothing could be started.
    return startTicket(Kind::FetchFeed, feedURL, nullptr, {}, std::move(completion));
}

GDataServiceTicketPtr GDataServiceBase::fetchFeedWithQuery(const GDataQuery& query, Completion completion)
{
    return startTicket(Kind::FetchFeed, query.URL(), nullptr, {}, std::move(completion));
}

GDataServiceTicketPtr GDataServiceBase::fetchEntryWithURL(const QUrl& entryURL, Completion completion)
{
    return startTicket(Kind::FetchEntry, entryURL, nullptr, {}, std::move(completion));
}

GDataServiceTicketPtr GDataServiceBase::fetchEntryByInsertingEntry(const GDataEntryPtr& entry,
                                                                   const QUrl& feedURL, Completion completion)
{
    // A null entry starts nothing and returns a null ticket. startTicket relies on this, since
    // Insert and Update use the entry without checking it.
    if (!entry)
        return nullptr;
    return startTicket(Kind::Insert, feedURL, entry, {}, std::move(completion));
}

GDataServiceTicketPtr GDataServiceBase::fetchEntryByUpdatingEntry(const GDataEntryPtr& entry,
                                                                  const QUrl& entryURL, Completion completion)
{
    if (!entry)
        return nullptr;
    // The entry's own ETag becomes If-Match, so the update fails if the entry changed on the
    // service.
    return startTicket(Kind::Update, entryURL, entry, entry->ETag(), std::move(completion));
}

GDataServiceTicketPtr GDataServiceBase::deleteResourceURL(const QUrl& resourceURL, const QString& ETag,
                                                          Completion completion)
{
    return startTicket(Kind::Delete, resourceURL, nullptr, ETag, std::move(completion));
}

GDataServiceTicketPtr GDataServiceBase::fetchFeedWithBatchFeed(const GDataFeedPtr& batchFeed,
                                                               const QUrl& batchURL, Completion completion)
{
    if (!batchFeed)
        return nullptr;
    return startTicket(Kind::Batch, batchURL, batchFeed, {}, std::move(completion));
}

GDataServiceTicketPtr GDataServiceBase::fetchFeedWithURL(const QUrl& feedURL, QObject* delegate,
                                                         const char* selector)
{
    return fetchFeedWithURL(feedURL, completionForDelegate(delegate, selector));
}

GDataServiceTicketPtr GDataServiceBase::fetchFeedWithQuery(const GDataQuery& query, QObject* delegate,
                                                           const char* selector)
{
    return fetchFeedWithQuery(query, completionForDelegate(delegate, selector));
}

GDataServiceTicketPtr GDataServiceBase::fetchEntryWithURL(const QUrl& entryURL, QObject* delegate,
                                                          const char* selector)
{
    return fetchEntryWithURL(entryURL, completionForDelegate(delegate, selector));
}

GDataServiceTicketPtr GDataServiceBase::fetchEntryByInsertingEntry(const GDataEntryPtr& entry,
                                                                   const QUrl& feedURL, QObject* delegate,
                                                                   const char* selector)
{
    return fetchEntryByInsertingEntry(entry, feedURL, completionForDelegate(delegate, selector));
}

GDataServiceTicketPtr GDataServiceBase::fetchEntryByUpdatingEntry(const GDataEntryPtr& entry,
                                                                  const QUrl& entryURL, QObject* delegate,
                                                                  const char* selector)
{
    return fetchEntryByUpdatingEntry(entry, entryURL, completionForDelegate(delegate, selector));
}

GDataServiceTicketPtr GDataServiceBase::deleteResourceURL(const QUrl& resourceURL, const QString& ETag,
                                                          QObject* delegate, const char* selector)
{
    return deleteResourceURL(resourceURL, ETag, completionForDelegate(delegate, selector));
}

GDataServiceTicketPtr GDataServiceBase::fetchFeedWithBatchFeed(const GDataFeedPtr& batchFeed,
                                                               const QUrl& batchURL, QObject* delegate,
                                                               const char* selector)
{
    return fetchFeedWithBatchFeed(batchFeed, batchURL, completionForDelegate(delegate, selector));
}

// ---- requests

QNetworkRequest GDataServiceBase::requestForURL(const QUrl& url, const QString& ETag,
                                                const QString& httpMethod) const
{
    QNetworkRequest request(url);
    request.setRawHeader("GData-Version", kServiceVersion);
    if (!ETag.isEmpty())
        request.setRawHeader("If-Match", ETag.toUtf8());
    // The HTTP method travels in the User attribute of the request, for fetcherWithRequest to read
    // back; an empty method means GET.
    request.setAttribute(QNetworkRequest::User, httpMethod.isEmpty() ? QStringLiteral("GET") : httpMethod);
    return request;
}

GTMHTTPFetcherPtr GDataServiceBase::fetcherWithRequest(const QNetworkRequest& request) const
{
    // Each fetcher is configured from one snapshot of the settings. It follows redirects by
    // default, although sendRequest turns that off for its own requests.
    const Settings s = settings();
    GTMHTTPFetcherPtr fetcher = GTMHTTPFetcher::fetcherWithRequest(request);
    const QString method = request.attribute(QNetworkRequest::User).toString();
    if (!method.isEmpty())
        fetcher->setHTTPMethod(method.toUtf8());
    fetcher->setAuthorizer(s.authorizer);
    fetcher->setRetryEnabled(s.retryEnabled);
    fetcher->setRetryBaseInterval(s.retryBaseInterval);
    fetcher->setMaxRetryInterval(s.maxRetryInterval);
    fetcher->setMaxRetryCount(s.maxRetryCount);
    fetcher->setTransferTimeout(s.transferTimeout);
    fetcher->setFollowsRedirects(true);
    return fetcher;
}

GDataServiceTicketPtr GDataServiceBase::startTicket(Kind kind, const QUrl& url, const GDataObjectPtr& object,
                                                    const QString& ETag, Completion completion)
{
    // A relative or hostless URL is refused before any ticket exists.
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return nullptr;
    const Settings s = settings();
    GDataServiceTicketPtr ticket(new GDataServiceTicket(this));
    ticket->m_completion = std::move(completion);
    ticket->m_followNextLinks = s.followNextLinks;
    ticket->m_postedObject = object;
    ticket->m_serviceUploadProgress = s.uploadProgress;
    {
        std::lock_guard lock(m_mutex);
        // Expired tickets are pruned on each new call, so the list stays as long as the live
        // tickets.
        std::erase_if(m_tickets, [](const std::weak_ptr<GDataServiceTicket>& t) { return t.expired(); });
        m_tickets.push_back(ticket);
    }

    auto entry = std::dynamic_pointer_cast<GDataEntryBase>(object);
    bool started = true;
    switch (kind) {
    case Kind::FetchFeed:
    case Kind::FetchEntry:
        started = sendRequest(ticket, kind, url, "GET", {}, {}, s);
        break;
    case Kind::Insert:
        if (entry->hasUploadData())
            startUpload(ticket, kind, url, entry, s);
        else
            started =
                sendRequest(ticket, kind, url, "POST", GDataBatchElements::requestData(object, false), {}, s);
        break;
    case Kind::Update:
        if (entry->hasUploadData())
            startUpload(ticket, kind, url, entry, s);
        else
            started = sendRequest(ticket, kind, url, "PUT", GDataBatchElements::requestData(object, false),
                                  ETag, s);
        break;
    case Kind::Delete:
        started = sendRequest(ticket, kind, url, "DELETE", {}, ETag, s);
        break;
    case Kind::Batch:
        started =
            sendRequest(ticket, kind, url, "POST", GDataBatchElements::requestData(object, true), {}, s);
        break;
    }
    // Marking the ticket cancelled keeps a late answer from reaching its completion. Null is
    // returned only when neither a fetcher nor an upload is left running.
    if (!started)
        ticket->m_cancelled = true;
    if (ticket->m_cancelled && !ticket->m_fetcher && !ticket->m_upload)
        return nullptr; // could not start
    return ticket;
}

// Any earlier answer for the URL is dropped first, so a new answer without an ETag, or one too
// large to keep, also stops a stale body from being served.
void GDataServiceBase::rememberAnswer(const QString& url, const QByteArray& ETag, const QByteArray& body)
{
    std::lock_guard lock(m_mutex);
    if (auto it = m_cache.find(url); it != m_cache.end()) {
        m_cachedBytes -= it->body.size();
        m_cache.erase(it);
    }
    if (ETag.isEmpty() || body.size() > kMaxCachedBody)
        return;
    // Entries at the front of the cache are dropped until one more fits both limits. For example,
    // with 15 MiB held and a 2 MiB body, entries go until at most 14 MiB remain.
    while (!m_cache.isEmpty() &&
           (m_cache.size() >= kMaxCachedAnswers || m_cachedBytes + body.size() > kMaxCachedBytes)) {
        m_cachedBytes -= m_cache.begin()->body.size();
        m_cache.erase(m_cache.begin());
    }
    m_cache.insert(url, CachedAnswer{ETag, body});
    m_cachedBytes += body.size();
}

bool GDataServiceBase::sendRequest(const GDataServiceTicketPtr& ticket, Kind kind, const QUrl& url,
                                   const QByteArray& method, const QByteArray& body, const QString& ETag,
                                   const Settings& s)
{
    QNetworkRequest request = requestForURL(url, ETag, QString::fromLatin1(method));
    if (!body.isEmpty())
        request.setRawHeader("Content-Type", "application/atom+xml; charset=UTF-8");
    // Only GET answers take part in caching, and only when caching is on.
    const bool cacheable = s.cacheResponses && method == "GET";
    if (cacheable) {
        std::lock_guard lock(m_mutex);
        auto it = m_cache.constFind(url.toString());
        if (it != m_cache.constEnd())
            request.setRawHeader("If-None-Match", it->ETag);
    }
    GTMHTTPFetcherPtr fetcher = fetcherWithRequest(request);
    // These requests do not follow redirects, overriding the default set in fetcherWithRequest.
    fetcher->setFollowsRedirects(false);
    fetcher->setPostData(body);
    {
        // The fetcher is stored before it starts, so the ticket can reach it to stop it while it
        // runs.
        std::lock_guard lock(ticket->m_mutex);
        ticket->m_fetcher = fetcher;
    }
    // Progress is reported only for inserts and updates. When the fetcher gives no total (zero or
    // less), the body's size is used instead.
    auto sent = [ticket, bodySize = body.size(), kind](const GTMHTTPFetcherPtr&, qint64 bytes, qint64 total) {
        if (kind == Kind::Insert || kind == Kind::Update)
            ticket->reportUploadProgress(quint64(bytes), quint64(total > 0 ? total : bodySize));
    };
    fetcher->setSentDataHandler(sent);
    const bool started = fetcher->beginFetchWithCompletionHandler(
        [this, ticket, kind, url, s, cacheable](const GTMHTTPFetcherPtr& f, const QByteArray& data,
                                                const Error& error) {
            ticket->m_statusCode = f->statusCode();
            // A 304 comes in as an error. If the cached body is still there it is handled as a
            // successful answer; if it was evicted meanwhile, the 304 goes on as an error.
            if (cacheable && error && f->statusCode() == 304) {
                std::optional<QByteArray> cached;
                {
                    std::lock_guard lock(m_mutex);
                    auto it = m_cache.constFind(url.toString());
                    if (it != m_cache.constEnd())
                        cached = it->body;
                }
                if (cached) {
                    handleAnswer(ticket, kind, url, *cached, Error(), s);
                    return;
                }
            }
            // Pages taken one by one are never wanted whole again: a long feed would fill the cache.
            if (cacheable && !error && !ticket->m_feedPageHandler)
                rememberAnswer(url.toString(), f->responseHeader("ETag"), data);
            handleAnswer(ticket, kind, url, data, error, s);
        });
    // A fetch that did not begin leaves no fetcher on the ticket, which is what tells startTicket
    // to return null.
    if (!started) {
        std::lock_guard lock(ticket->m_mutex);
        ticket->m_fetcher.reset();
    }
    return started;
}

void GDataServiceBase::startUpload(const GDataServiceTicketPtr& ticket, Kind kind, const QUrl& url,
                                   const GDataEntryPtr& entry, const Settings& s)
{
    GDataResumableUpload::Settings upload;
    upload.sessionURL = url;
    upload.method = kind == Kind::Insert ? "POST" : "PUT";
    // An upload of the data alone sends no metadata entry with its session request.
    if (!entry->shouldUploadDataOnly())
        upload.metadata = GDataBatchElements::requestData(entry, false);
    upload.ETag = kind == Kind::Update ? entry->ETag() : QString();
    upload.MIMEType = entry->uploadMIMEType().isEmpty() ? QStringLiteral("application/octet-stream")
                                                        : entry->uploadMIMEType();
    upload.slug = entry->uploadSlug();
    upload.data = entry->uploadData();
    // When the entry gives a file handle, the upload reads from it instead of from the data.
    upload.device = entry->uploadFileHandle();
    upload.chunkSize = s.chunkSize;
    upload.authorizer = s.authorizer;
    upload.retryEnabled = s.retryEnabled;
    upload.maxRetryCount = s.maxRetryCount;
    upload.retryBaseInterval = s.retryBaseInterval;
    upload.maxRetryInterval = s.maxRetryInterval;
    upload.extraHeaders = {{"GData-Version", kServiceVersion}};
    // An earlier try's session, kept on the entry, is given to the upload so that only what it
    // lacks is sent.
    upload.openSession = entry->uploadSession();
    upload.openSessionAllSent = entry->uploadSessionAllSent();
    auto uploader = std::make_shared<GDataResumableUpload>(upload);
    {
        std::lock_guard lock(ticket->m_mutex);
        ticket->m_upload = uploader;
    }
    Error error;
    // The upload's final status goes onto the ticket before handleAnswer runs, just as a single
    // request's status does.
    const bool started = uploader->start(
        [this, ticket, kind, url, s](int status, const QByteArray& body, const Error& failure) {
            ticket->m_statusCode = status;
            handleAnswer(ticket, kind, url, body, failure, s);
        },
        [ticket](qint64 sent, qint64 total) { ticket->reportUploadProgress(quint64(sent), quint64(total)); },
        &error);
    // An upload that cannot start leaves the ticket cancelled with no upload, so startTicket
    // returns null; the error filled in here is not passed on.
    if (!started) {
        std::lock_guard lock(ticket->m_mutex);
        ticket->m_upload.reset();
        ticket->m_cancelled = true;
    }
}

// Status errors from the fetcher are given the service's domain, keeping their code and user info;
// every other error passes through unchanged.
Error GDataServiceBase::serviceError(const Error& error)
{
    if (error.domain() != kGTMHTTPFetcherStatusDomain)
        return error;
    return Error(kGDataServiceErrorDomain, error.code(), error.userInfo());
}

void GDataServiceBase::handleAnswer(const GDataServiceTicketPtr& ticket, Kind kind, const QUrl& url,
                                    const QByteArray& data, const Error& error, const Settings& s)
{
    // A cancelled ticket ignores every answer that still comes in.
    if (ticket->m_cancelled)
        return;
    // The first page's URL is kept for the whole ticket, so pages after a cut can be shaped like
    // it again.
    if (kind == Kind::FetchFeed && ticket->m_firstPageURL.isEmpty())
        ticket->m_firstPageURL = url;
    // Only a feed fetch that hit the body size limit is recovered here, using the cut body that
    // did arrive. The plan's next step is stored on the ticket before its request goes out, and
    // when no plan exists or the request cannot start, the original error is delivered.
    if (error && kind == Kind::FetchFeed && error.domain() == kGTMHTTPFetcherErrorDomain &&
        error.code() == kGTMHTTPFetcherErrorBodyTooLarge) {
        const CutPlan plan = pageBeforeCut(url, data);
        if (plan.now.isValid()) {
            TQLog("E: GDataService: a page of %@ is larger than an answer may be: asking for %@",
                  url.toString(), plan.now.toString());
            ticket->m_nextPage = plan.then;
            if (sendRequest(ticket, kind, plan.now, "GET", {}, {}, s))
                return;
        }
    }
    if (error) {
        deliver(ticket, nullptr, serviceError(error));
        return;
    }
    if (kind == Kind::Delete) {
        deliver(ticket, nullptr, Error());
        return;
    }

    // For a batch, the type of the posted feed outranks what the URL suggests.
    GDataObjectFactory::FeedHint hint = GDataObjectFactory::hintForURL(url, defaultFeedHint());
    if (kind == Kind::Batch) {
        if (std::dynamic_pointer_cast<GDataFeedACL>(ticket->m_postedObject))
            hint = GDataObjectFactory::FeedHint::ACL;
        else if (std::dynamic_pointer_cast<GDataFeedContact>(ticket->m_postedObject))
            hint = GDataObjectFactory::FeedHint::Contacts;
        else if (std::dynamic_pointer_cast<GDataFeedDocList>(ticket->m_postedObject))
            hint = GDataObjectFactory::FeedHint::Documents;
    }
    Error parseError;
    GDataObjectPtr object = GDataObjectFactory::objectWithXMLData(data, &parseError, hint);
    if (!object) {
        deliver(ticket, nullptr, parseError);
        return;
    }
    auto page = std::dynamic_pointer_cast<GDataFeedBase>(object);
    const bool wantsFeed = kind == Kind::FetchFeed || kind == Kind::Batch;
    // An entry where a feed was wanted, or a feed where an entry was wanted, ends the call with a
    // parse error.
    if (wantsFeed != bool(page)) {
        deliver(ticket, nullptr,
                Error(kGDataServiceErrorDomain, kGDataServiceErrorParse,
                      {{Error::kLocalizedDescriptionKey,
                        wantsFeed
                            ? QStringLiteral("The service answered an entry where a feed was expected.")
                            : QStringLiteral("The service answered a feed where an entry was expected.")}}));
        return;
    }

    if (kind == Kind::FetchFeed) {
        ++ticket->m_pageCount;
        // Pages are recorded by the URL they were fetched with, and the next link is resolved
        // against it.
        ticket->m_pagesFetched.insert(url);
        const GDataLink next = page->nextLink();
        // A next link back to a page already fetched would loop for ever.
        QUrl nextURL = next.isNull() ? QUrl() : url.resolved(next.URL());
        using NextPage = GDataServiceTicket::NextPage;
        // The shape is taken and reset to AsAsked, so a plan applies only to the next page. Trace:
        // a cut first page asks for max-results=4 with CutEntryAlone. Its next link becomes a
        // one-entry page, and LikeFirst is set again. That page's next link then gets the first
        // page's path, size and list setting back.
        const NextPage asked = std::exchange(ticket->m_nextPage, NextPage::AsAsked);
        if (nextURL.isValid() && asked != NextPage::AsAsked) {
            // With CutEntryPlain, a next link that has no plain form goes on like the first page.
            const QUrl plain = asked == NextPage::CutEntryPlain ? plainSingleEntry(nextURL) : QUrl();
            if (plain.isValid())
                nextURL = plain;
            else if (asked == NextPage::CutEntryAlone)
                nextURL = singleEntry(nextURL);
            else
                nextURL = nextLikeFirst(nextURL, ticket->m_firstPageURL);
            if (asked != NextPage::LikeFirst)
                ticket->m_nextPage = NextPage::LikeFirst;
        }
        // Following stops when it is turned off, when the link is unusable or hostless, or when it
        // leads back to a page already fetched, since that would loop.
        if (!ticket->m_followNextLinks || !nextURL.isValid() || nextURL.host().isEmpty() ||
            ticket->m_pagesFetched.contains(nextURL))
            nextURL = QUrl();
        object.reset();
        if (ticket->m_feedPageHandler) {
            deliverPage(ticket, std::move(page), nextURL, next, s);
            return;
        }
        // The first page becomes the accumulated feed and later pages add their entries to it. Its
        // next links are removed so that at most one, added back at the end, remains.
        auto accumulated = std::dynamic_pointer_cast<GDataFeedBase>(ticket->m_fetchedObject);
        if (accumulated)
            accumulated->appendEntriesOfFeed(*page);
        else
            accumulated = page;
        accumulated->removeLinksWithRel(kGDataLinkRelNext);
        ticket->m_fetchedObject = accumulated;
        // Only the final page delivers; a following request that cannot start ends the call with
        // the unusable-next-page error.
        if (!nextURL.isEmpty()) {
            if (!sendRequest(ticket, kind, nextURL, "GET", {}, {}, s))
                deliver(ticket, nullptr, unusableNextPageError());
            return;
        }
        // A next link that was not followed is put back, so the caller sees where the feed goes
        // on.
        if (!next.isNull())
            accumulated->addLink(next); // not followed: the caller sees where the feed goes on
        deliver(ticket, accumulated, Error());
        return;
    }
    deliver(ticket, object, Error());
}

void GDataServiceBase::deliverPage(const GDataServiceTicketPtr& ticket, const GDataFeedPtr& page,
                                   const QUrl& nextURL, const GDataLink& next, const Settings& s)
{
    // With a page handler, the head kept on the ticket is the first page copied without its
    // entries; the entries reach the caller only through the handler, page by page.
    auto head = std::dynamic_pointer_cast<GDataFeedBase>(ticket->m_fetchedObject);
    if (!head) {
        head = page->copyWithoutEntries();
        head->removeLinksWithRel(kGDataLinkRelNext);
        ticket->m_fetchedObject = head;
    }
    const bool last = nextURL.isEmpty();
    // The next request goes out before this page reaches the handler.
    if (!last && !sendRequest(ticket, Kind::FetchFeed, nextURL, "GET", {}, {}, s)) {
        deliver(ticket, nullptr, unusableNextPageError());
        return;
    }
    // The page is taken after the next request has gone out (both are posted, in order), so the
    // service prepares the next page meanwhile.
    QMetaObject::invokeMethod(
        GTMHTTPFetcher::threadNetworkAccessManager(),
        [this, ticket, page, head, last, next] {
            if (ticket->m_cancelled)
                return;
            // A non-null error from the handler stops the call: the fetch of the following page is
            // stopped and the handler's error is delivered.
            const Error stop = ticket->m_feedPageHandler(ticket, page);
            if (ticket->m_cancelled)
                return;
            if (!stop.isNull()) {
                GTMHTTPFetcherPtr running;
                {
                    std::lock_guard lock(ticket->m_mutex);
                    running = ticket->m_fetcher;
                }
                if (running)
                    running->stopFetching();
                deliver(ticket, nullptr, stop);
                return;
            }
            // For a page that is not the last there is nothing more to do; the answer to the next
            // request carries on.
            if (!last)
                return;
            if (!next.isNull())
                head->addLink(next); // not followed: the caller sees where the feed goes on
            deliver(ticket, head, Error());
        },
        Qt::QueuedConnection);
}

void GDataServiceBase::deliver(const GDataServiceTicketPtr& ticket, const GDataObjectPtr& object,
                               const Error& error)
{
    {
        // The fetcher and the upload are dropped under the ticket's lock before anything else,
        // even for a cancelled ticket.
        std::lock_guard lock(ticket->m_mutex);
        ticket->m_fetcher.reset();
        ticket->m_upload.reset();
    }
    if (ticket->m_cancelled)
        return;
    ticket->m_fetchedObject = object;
    ticket->m_calledCallback = true;
    // The completion is moved out and cleared, so a later deliver finds none and the caller is
    // called at most once.
    Completion completion = std::move(ticket->m_completion);
    ticket->m_completion = nullptr;
    if (completion)
        completion(ticket, object, error);
}

} // namespace tavrel

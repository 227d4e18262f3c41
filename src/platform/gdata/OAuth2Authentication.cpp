/*
 * Keeps one account's OAuth 2 tokens behind a mutex, signs requests with a bearer token, and
 * renews the access token from the refresh token on a single shared token thread. Askers that need
 * a token while a renewal runs join a list of waiters; the first one starts the request, and every
 * waiter is answered through a context object living in its own thread. Failed requests back off
 * exponentially with jitter and honour Retry-After, while a refusal of the tokens is kept until
 * new tokens arrive. A process-wide count of failing authentications drives a notification when
 * the first starts or the last stops failing.
 */
#include "platform/gdata/OAuth2Authentication.h"

#include "platform/runtime/NotificationCenter.h"
#include "platform/system/TQLog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QThread>
#include <QTimer>
#include <QUrlQuery>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>

namespace tavrel {

const QString OAuth2Authentication::kErrorDomain = QStringLiteral("com.tavrel.OAuth2");

namespace {

// Guards the completion contexts of askers whose thread may end while an answer is being posted.
std::mutex& waiterContextsMutex()
{
    // A function-local static, so it exists before any caller locks it, whatever the order of
    // static initialisation.
    static std::mutex mutex;
    return mutex;
}

// The one thread that sends token requests, with its network access manager; stopped when the
// application object goes away.
class TokenThread
{
public:
    // Created lazily under the lock, so concurrent first callers share one thread; the context is
    // moved to the thread before it starts, so its queued calls and timers run there, and
    // qAddPostRoutine stops the thread when the application object is destroyed.
    static QObject* context()
    {
        std::lock_guard lock(s_mutex);
        if (!s_context) {
            s_thread = new QThread;
            s_thread->setObjectName(QStringLiteral("OAuth2TokenThread"));
            s_context = new QObject;
            s_context->moveToThread(s_thread);
            s_thread->start();
            qAddPostRoutine(&TokenThread::stop);
        }
        return s_context;
    }

    // Only on the token thread.
    static QNetworkAccessManager* networkAccessManager()
    {
        // Reads s_context without the lock, so context() must already have run; the manager is
        // made a child of the context on first use, so it lives on the token thread and is deleted
        // with the context.
        auto* manager = s_context->findChild<QNetworkAccessManager*>();
        if (!manager)
            manager = new QNetworkAccessManager(s_context);
        return manager;
    }

private:
    // The context must be deleted on its own thread, so deletion is queued there and waited for;
    // that also deletes its children (the manager and pending timers) before the thread is told to
    // quit and joined.
    static void stop()
    {
        std::lock_guard lock(s_mutex);
        if (!s_context)
            return;
        QObject* context = s_context;
        QMetaObject::invokeMethod(
            context, [context] { delete context; }, Qt::BlockingQueuedConnection);
        s_thread->quit();
        s_thread->wait();
        delete s_thread;
        s_thread = nullptr;
        s_context = nullptr;
    }

    static inline std::mutex s_mutex;
    static inline QThread* s_thread = nullptr;
    static inline QObject* s_context = nullptr;
};

// The description is inserted after the extra keys, so it replaces any description passed in
// extra.
Error tokenError(qint64 code, const QString& description, const QVariantMap& extra = {})
{
    QVariantMap userInfo = extra;
    userInfo.insert(Error::kLocalizedDescriptionKey, description);
    return Error(OAuth2Authentication::kErrorDomain, code, userInfo);
}

// A JSON object is taken as it is; anything else is read as a form, so a body like "abc" becomes
// the single key "abc" with an empty value and therefore yields no access token.
QVariantMap parseTokenAnswer(const QByteArray& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (document.isObject())
        return document.object().toVariantMap();
    // Some providers answer in form encoding.
    QVariantMap map;
    const QUrlQuery query(QString::fromUtf8(body).trimmed());
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded))
        map.insert(key, value);
    return map;
}

// The error of an OAuth 2 error answer (RFC 6749, section 5.2: a JSON object with "error"); empty for
// any other body (a proxy's page, nothing, text).
QString oauthError(const QByteArray& body)
{
    // For example {"error":"invalid_grant"} gives "invalid_grant", while {"error":5} or a body
    // that is not JSON gives an empty string.
    const QJsonDocument document = QJsonDocument::fromJson(body);
    const QJsonValue error =
        document.isObject() ? document.object().value(QStringLiteral("error")) : QJsonValue();
    return error.isString() ? error.toString() : QString();
}

// Seconds the answer's Retry-After asks for (a number or an HTTP date); -1 without one.
double retryAfterSeconds(const QNetworkReply* reply)
{
    // "120" gives 120 and "-5" gives 0; a date gives the seconds until it, 0 when it has passed; a
    // value that is neither gives -1, the same as no header.
    const QByteArray header = reply->rawHeader("Retry-After").trimmed();
    if (header.isEmpty())
        return -1;
    bool ok = false;
    const double seconds = header.toDouble(&ok);
    if (ok)
        return std::max(0.0, seconds);
    const QDateTime when = QDateTime::fromString(QString::fromLatin1(header), Qt::RFC2822Date);
    return when.isValid() ? double(std::max<qint64>(0, QDateTime::currentDateTimeUtc().secsTo(when))) : -1;
}

// A steady clock, so back-off deadlines are not moved when the wall clock is changed.
qint64 steadyMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The longest Retry-After taken as it is: a longer one is a mistake of the endpoint's.
constexpr double kLongestRetryAfterSeconds = 3600;

// The authentications whose token requests fail now (isTokenEndpointFailing).
std::mutex& failingMutex()
{
    static std::mutex mutex;
    return mutex;
}
int& failingCount()
{
    static int count = 0;
    return count;
}

const QString kAccessTokenKey = QStringLiteral("access_token");
const QString kRefreshTokenKey = QStringLiteral("refresh_token");
const QString kExpiresInKey = QStringLiteral("expires_in");
const QString kTokenTypeKey = QStringLiteral("token_type");
const QString kScopeKey = QStringLiteral("scope");
const QString kExpirationDateKey = QStringLiteral("expiration_date");
const QString kEmailKey = QStringLiteral("email");

} // namespace

// Always owned by a shared_ptr, which weak_from_this and shared_from_this in the refresh path
// depend on.
std::shared_ptr<OAuth2Authentication> OAuth2Authentication::create(const OAuth2Configuration& configuration)
{
    return std::shared_ptr<OAuth2Authentication>(new OAuth2Authentication(configuration));
}

// Null when the string holds neither an access token nor a refresh token.
std::shared_ptr<OAuth2Authentication>
OAuth2Authentication::authenticationWithResponseString(const OAuth2Configuration& configuration,
                                                       const QString& responseString)
{
    auto authentication = create(configuration);
    if (!authentication->setKeysForResponseString(responseString))
        return nullptr;
    return authentication;
}

OAuth2Authentication::OAuth2Authentication(const OAuth2Configuration& configuration)
    : m_configuration(configuration)
{}

OAuth2Authentication::~OAuth2Authentication()
{
    // A refresh under way keeps the object alive, so nobody waits here any more. Its failing endpoint is
    // no longer counted; nobody is told (this may run at the end of the process), a new window asks.
    setFailing(false, false);
}

// Each accessor copies its field under m_mutex, because the token thread writes the same fields.
OAuth2Configuration OAuth2Authentication::configuration() const
{
    std::lock_guard lock(m_mutex);
    return m_configuration;
}

QString OAuth2Authentication::accessToken() const
{
    std::lock_guard lock(m_mutex);
    return m_accessToken;
}

QString OAuth2Authentication::refreshToken() const
{
    std::lock_guard lock(m_mutex);
    return m_refreshToken;
}

QString OAuth2Authentication::tokenType() const
{
    std::lock_guard lock(m_mutex);
    return m_tokenType;
}

QString OAuth2Authentication::scope() const
{
    std::lock_guard lock(m_mutex);
    return m_scope;
}

QDateTime OAuth2Authentication::expirationDate() const
{
    std::lock_guard lock(m_mutex);
    return m_expirationDate;
}

QString OAuth2Authentication::userEmail() const
{
    std::lock_guard lock(m_mutex);
    return m_userEmail;
}

void OAuth2Authentication::setAccessToken(const QString& accessToken)
{
    std::lock_guard lock(m_mutex);
    m_accessToken = accessToken;
}

// Only a non-empty token clears the remembered refusal, the failure streak and the wait before the
// next request; clearing the token leaves them as they are.
void OAuth2Authentication::setRefreshToken(const QString& refreshToken)
{
    std::lock_guard lock(m_mutex);
    m_refreshToken = refreshToken;
    if (!refreshToken.isEmpty()) {
        m_refusal = Error();
        m_failuresInARow = 0;
        m_notBefore = 0;
    }
}

// A margin of -1 makes isAccessTokenExpired fall back to the full expiryMarginSeconds.
void OAuth2Authentication::setExpirationDate(const QDateTime& expirationDate)
{
    std::lock_guard lock(m_mutex);
    m_expirationDate = expirationDate.toUTC();
    m_expiryMargin = -1;
}

void OAuth2Authentication::setUserEmail(const QString& userEmail)
{
    std::lock_guard lock(m_mutex);
    m_userEmail = userEmail;
}

// A missing refresh_token keeps the stored one. With "expires_in": 3600 the token expires at now
// plus 3600 s and the margin is the smaller of expiryMarginSeconds and 1800; with 60 it is at most
// 30, so a short-lived token is not judged expired as it arrives. Without expires_in the date is
// cleared and the token never counts as expired.
void OAuth2Authentication::setKeysForResponseDictionary(const QVariantMap& response)
{
    std::lock_guard lock(m_mutex);
    if (response.contains(kAccessTokenKey))
        m_accessToken = response.value(kAccessTokenKey).toString();
    const QString refresh = response.value(kRefreshTokenKey).toString();
    if (!refresh.isEmpty())
        m_refreshToken = refresh;
    if (response.contains(kTokenTypeKey))
        m_tokenType = response.value(kTokenTypeKey).toString();
    if (response.contains(kScopeKey))
        m_scope = response.value(kScopeKey).toString();
    bool ok = false;
    const qint64 expiresIn = response.value(kExpiresInKey).toLongLong(&ok);
    m_expirationDate = ok ? QDateTime::currentDateTimeUtc().addSecs(expiresIn) : QDateTime();
    m_expiryMargin = ok ? int(qMin<qint64>(expiryMarginSeconds, expiresIn / 2)) : -1;
}

// Only non-empty fields are written; the expiration goes as seconds since the epoch, and values
// are percent-encoded so that '&' and '=' in them survive setKeysForResponseString.
QString OAuth2Authentication::persistenceResponseString() const
{
    std::lock_guard lock(m_mutex);
    QList<std::pair<QString, QString>> items;
    if (!m_accessToken.isEmpty())
        items.append({kAccessTokenKey, m_accessToken});
    if (!m_refreshToken.isEmpty())
        items.append({kRefreshTokenKey, m_refreshToken});
    if (m_expirationDate.isValid())
        items.append({kExpirationDateKey, QString::number(m_expirationDate.toSecsSinceEpoch())});
    if (!m_tokenType.isEmpty())
        items.append({kTokenTypeKey, m_tokenType});
    if (!m_scope.isEmpty())
        items.append({kScopeKey, m_scope});
    if (!m_userEmail.isEmpty())
        items.append({kEmailKey, m_userEmail});
    QStringList parts;
    for (const auto& [key, value] : items)
        parts.append(key + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(value)));
    return parts.join(QLatin1Char('&'));
}

// Parts without '=' or beginning with it are skipped, and a later duplicate key replaces an
// earlier one. Without either token the state is left untouched and false is returned; otherwise
// every field is replaced, absent ones cleared, except the email, which is only set when present.
bool OAuth2Authentication::setKeysForResponseString(const QString& responseString)
{
    QMap<QString, QString> values;
    for (const QString& part : responseString.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const qsizetype equals = part.indexOf(QLatin1Char('='));
        if (equals <= 0)
            continue;
        values.insert(part.left(equals), QUrl::fromPercentEncoding(part.mid(equals + 1).toLatin1()));
    }
    if (values.value(kAccessTokenKey).isEmpty() && values.value(kRefreshTokenKey).isEmpty())
        return false;
    std::lock_guard lock(m_mutex);
    m_accessToken = values.value(kAccessTokenKey);
    m_refreshToken = values.value(kRefreshTokenKey);
    m_tokenType = values.value(kTokenTypeKey);
    m_scope = values.value(kScopeKey);
    bool ok = false;
    const qint64 seconds = values.value(kExpirationDateKey).toLongLong(&ok);
    m_expirationDate = ok ? QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC) : QDateTime();
    m_expiryMargin = -1;
    if (values.contains(kEmailKey))
        m_userEmail = values.value(kEmailKey);
    // A sign-in's tokens: requests may go again, and a refresh needs no wait.
    m_refusal = Error();
    m_failuresInARow = 0;
    m_notBefore = 0;
    return true;
}

// An empty token is expired, and a token without an expiration date never is. With a margin of 300
// s, a token expiring at time T counts as expired from T minus 300 s onwards.
bool OAuth2Authentication::isAccessTokenExpired() const
{
    std::lock_guard lock(m_mutex);
    if (m_accessToken.isEmpty())
        return true;
    if (!m_expirationDate.isValid())
        return false;
    const int margin = m_expiryMargin >= 0 ? m_expiryMargin : expiryMarginSeconds;
    return QDateTime::currentDateTimeUtc().addSecs(margin) >= m_expirationDate;
}

// Only a 400 or 401 whose provider error is in the list is a refusal; an endpoint that cannot be
// reached, a time-out or a 5xx never is.
bool OAuth2Authentication::isRefusal(const Error& error)
{
    static const QStringList kRefusals{QStringLiteral("invalid_grant"), QStringLiteral("invalid_client"),
                                       QStringLiteral("unauthorized_client")};
    return error.domain() == kErrorDomain && (error.code() == 400 || error.code() == 401) &&
           kRefusals.contains(error.userInfo().value(kProviderErrorKey).toString());
}

bool OAuth2Authentication::isTokenEndpointFailing()
{
    std::lock_guard lock(failingMutex());
    return failingCount() > 0;
}

// Locks failingMutex before m_mutex. Returning early when the state is unchanged keeps each
// authentication counted at most once; changed is true only when the count moves from 0 to 1 or
// from 1 to 0, so one notification is posted per process-wide transition, outside both locks.
void OAuth2Authentication::setFailing(bool failing, bool tell)
{
    bool changed = false;
    {
        std::lock_guard lock(failingMutex());
        {
            std::lock_guard own(m_mutex);
            if (m_failing == failing)
                return;
            m_failing = failing;
        }
        failingCount() += failing ? 1 : -1;
        changed = failingCount() == (failing ? 1 : 0);
    }
    if (changed && tell)
        NotificationCenter::defaultCenter().post(kTokenEndpointFailingNotification, QVariant(),
                                                 {{kFailingKey, failing}});
}

Error OAuth2Authentication::refusal() const
{
    std::lock_guard lock(m_mutex);
    return m_refusal;
}

// A null error is ignored, and the first refusal is kept; it is cleared only by a non-empty
// setRefreshToken or by setKeysForResponseString.
void OAuth2Authentication::refuseUntilSignedIn(const Error& refusal)
{
    if (refusal.isNull())
        return;
    std::lock_guard lock(m_mutex);
    if (m_refusal.isNull())
        m_refusal = refusal;
}

bool OAuth2Authentication::canAuthorize() const
{
    std::lock_guard lock(m_mutex);
    return !m_accessToken.isEmpty() || !m_refreshToken.isEmpty();
}

int OAuth2Authentication::tokenRequestCount() const
{
    std::lock_guard lock(m_mutex);
    return m_tokenRequestCount;
}

QUrl OAuth2Authentication::serviceURL() const
{
    return configuration().serviceURL();
}

// A null request cannot be signed. An expired token or a remembered refusal returns false, so that
// the caller refreshes before sending.
bool OAuth2Authentication::authorizeRequestNow(QNetworkRequest* request)
{
    if (!request)
        return false;
    // Another origin never gets the token: the request goes as it is, unsigned.
    if (!mayAuthorizeURL(request->url())) {
        request->setRawHeader("Authorization", QByteArray());
        return true;
    }
    if (isAccessTokenExpired() || !refusal().isNull())
        return false;
    const QString token = accessToken();
    request->setRawHeader("Authorization", "Bearer " + token.toUtf8());
    return true;
}

// When the token is usable, done runs at once on the calling thread. Otherwise it runs after the
// refresh on the asking thread, so the request must still exist then; the weak reference lets the
// object go while waiting, which then ends as a failure.
void OAuth2Authentication::authorizeRequest(QNetworkRequest* request, Completion done)
{
    if (authorizeRequestNow(request)) {
        if (done)
            done(Error());
        return;
    }
    std::weak_ptr<OAuth2Authentication> weakSelf = weak_from_this();
    refreshAccessToken([weakSelf, request, done](const Error& error) {
        Error result = error;
        if (result.isNull()) {
            auto self = weakSelf.lock();
            if (!self || !self->authorizeRequestNow(request))
                result = tokenError(kErrorTokenRequestFailed,
                                    QStringLiteral("The token endpoint gave no usable access token."));
        }
        if (done)
            done(result);
    });
}

// Signs a probe now and compares its header with the one that was refused; an empty
// refusedAuthorization skips the comparison and always refreshes.
void OAuth2Authentication::refreshAccessTokenRefused(const QByteArray& refusedAuthorization, Completion done)
{
    // Another asker's refresh brought a newer token since the request was signed: sign with that one.
    if (!refusedAuthorization.isEmpty()) {
        QNetworkRequest probe(serviceURL());
        if (authorizeRequestNow(&probe) && probe.rawHeader("Authorization") != refusedAuthorization) {
            if (done)
                done(Error());
            return;
        }
    }
    refreshAccessToken(std::move(done));
}

// A new QObject belongs to the current thread, so queued answers to it run in the asking thread.
// The finished hook is only attached for threads other than the application's.
void OAuth2Authentication::refreshAccessToken(Completion done)
{
    // The completion's context lives in the asking thread, so the answer arrives there. A thread that
    // ends first takes it along: the answer is then for nobody, and would otherwise wait for good in the
    // queue of a thread that is gone.
    auto* context = new QObject;
    if (QThread* asker = QThread::currentThread();
        asker && QCoreApplication::instance() && asker != QCoreApplication::instance()->thread())
        QObject::connect(
            asker, &QThread::finished, context,
            [context] {
                std::lock_guard lock(waiterContextsMutex());
                delete context;
            },
            Qt::DirectConnection);
    // askedAt lets tokenRequestFailed see how long this waiter has already waited against
    // kTokenWaitPatience.
    const qint64 now = steadyMilliseconds();
    Waiter waiter{context, std::move(done), now};
    Error answer;
    bool start = false;
    bool noRefreshToken = false;
    qint64 delay = 0;
    {
        std::lock_guard lock(m_mutex);
        // Clearing the token makes every authorizeRequestNow fail until a refresh fills it, so a
        // token that was just refused is not offered again meanwhile.
        m_accessToken.clear();
        if (!m_refusal.isNull()) {
            // Tokens the endpoint refused are not offered again: the answer would be the same.
            answer = m_refusal;
        } else if (!m_lastFailure.isNull() && m_notBefore - now > kTokenWaitPatience.milliseconds()) {
            // The next try is further off than anyone waits: the asker hears why at once.
            answer = m_lastFailure;
        } else {
            m_waiters.append(waiter);
            if (!m_refreshing) {
                m_refreshing = true;
                start = true;
                noRefreshToken = m_refreshToken.isEmpty();
                // For example, when the last failure set m_notBefore 4000 ms ahead and that is
                // within patience, the first waiter starts a request delayed by 4000 ms; later
                // waiters only join the list.
                delay = std::max<qint64>(0, m_notBefore - now);
            }
        }
    }
    if (!answer.isNull()) {
        deliver(waiter, answer);
        return;
    }
    if (noRefreshToken) {
        // Ends the refresh just started, so the list, including this asker, hears the error and
        // m_refreshing is reset.
        finishRefresh(tokenError(kErrorNoRefreshToken, QStringLiteral("There is no refresh token.")));
        return;
    }
    if (start)
        scheduleTokenRequest(delay);
}

// The captured shared pointer keeps the object alive until the request has been sent and answered.
// A zero or negative delay sends at once on the token thread; otherwise a one-shot precise timer
// deletes itself after firing.
void OAuth2Authentication::scheduleTokenRequest(qint64 delayMs)
{
    // Held until the answer came, so a refresh cannot outlive the object it fills.
    auto self = shared_from_this();
    QObject* tokenThread = TokenThread::context();
    QMetaObject::invokeMethod(
        tokenThread,
        [self, tokenThread, delayMs] {
            if (delayMs <= 0) {
                self->sendTokenRequest();
                return;
            }
            // A child of the thread's object: stopped with it when the application ends.
            auto* timer = new QTimer(tokenThread);
            timer->setSingleShot(true);
            timer->setTimerType(Qt::PreciseTimer);
            QObject::connect(timer, &QTimer::timeout, tokenThread, [self, timer] {
                timer->deleteLater();
                self->sendTokenRequest();
            });
            timer->start(std::chrono::milliseconds(delayMs));
        },
        Qt::QueuedConnection);
}

// Runs on the token thread. An unexpired token ends the refresh as a success for every waiter, and
// the count only grows for requests that really go out.
void OAuth2Authentication::sendTokenRequest()
{
    // A sign-in may have brought tokens while the try waited.
    if (!isAccessTokenExpired()) {
        finishRefresh(Error());
        return;
    }
    QString refreshToken;
    {
        std::lock_guard lock(m_mutex);
        refreshToken = m_refreshToken;
        if (!refreshToken.isEmpty())
            ++m_tokenRequestCount;
    }
    if (refreshToken.isEmpty()) {
        finishRefresh(tokenError(kErrorNoRefreshToken, QStringLiteral("There is no refresh token.")));
        return;
    }
    auto self = shared_from_this();
    const OAuth2Configuration configuration = self->configuration();
    QNetworkRequest request(configuration.tokenURL());
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QStringLiteral("application/x-www-form-urlencoded"));
    request.setRawHeader("Accept", "application/json");
    QUrlQuery form;
    const auto add = [&form](const QString& key, const QString& value) {
        form.addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    };
    add(QStringLiteral("grant_type"), QStringLiteral("refresh_token"));
    add(QStringLiteral("refresh_token"), refreshToken);
    add(QStringLiteral("client_id"), configuration.clientID());
    add(QStringLiteral("client_secret"), configuration.clientSecret());
    QNetworkReply* reply =
        TokenThread::networkAccessManager()->post(request, form.toString(QUrl::FullyEncoded).toUtf8());
    // A request that never gets its answer would hold every later refresh: it ends at its limit.
    const qint64 limit = kTokenRequestTimeLimit.milliseconds();
    // A child of the reply, so it goes with it; the timedOut property lets the finished handler
    // tell its own abort apart from other network errors, since abort also emits finished.
    auto* timeLimit = new QTimer(reply);
    timeLimit->setSingleShot(true);
    timeLimit->setTimerType(Qt::PreciseTimer);
    QObject::connect(timeLimit, &QTimer::timeout, reply, [reply] {
        reply->setProperty("timedOut", true);
        reply->abort();
    });
    timeLimit->start(std::chrono::milliseconds(limit));
    // deleteLater comes first so that every return path frees the reply. The checks go in order:
    // time-out, no HTTP status (nothing reached the endpoint), status 300 or above, then a body
    // that was cut or lacks an access token.
    QObject::connect(reply, &QNetworkReply::finished, reply, [self, reply, limit, refreshToken] {
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray body = reply->readAll();
        if (reply->property("timedOut").toBool()) {
            self->tokenRequestFailed(
                tokenError(kErrorTokenRequestFailed,
                           QStringLiteral("The token endpoint did not answer within %1 seconds.")
                               .arg(double(limit) / 1000.0)),
                -1);
            return;
        }
        if (status == 0) {
            self->tokenRequestFailed(
                tokenError(
                    kErrorTokenRequestFailed,
                    QStringLiteral("The token endpoint could not be reached: %1").arg(reply->errorString())),
                -1);
            return;
        }
        // A 400 with {"error":"invalid_grant"} is a refusal and ends the refresh; a 503 with
        // "Retry-After: 30" is a failure that waits at least 30 s before the next try. Resending
        // with a newer refresh token keeps m_refreshing set, so the waiters stay on the list.
        if (status >= 300) {
            const QString providerError = oauthError(body);
            Error error = tokenError(status, QString(), {{kProviderErrorKey, providerError}});
            const bool refused = isRefusal(error);
            error.setUserInfoValue(
                Error::kLocalizedDescriptionKey,
                refused ? QStringLiteral("The token endpoint refused the sign-in (%1).").arg(providerError)
                        : QStringLiteral("The token endpoint failed (%1).")
                              .arg(providerError.isEmpty()
                                       ? QString::number(status)
                                       : QStringLiteral("%1 %2").arg(status).arg(providerError)));
            // A sign-in brought another refresh token while this one was asked about: that one is asked.
            if (refused && self->refreshToken() != refreshToken)
                self->sendTokenRequest();
            else if (refused)
                self->finishRefresh(error);
            else
                self->tokenRequestFailed(error, retryAfterSeconds(reply));
            return;
        }
        const QVariantMap answer = parseTokenAnswer(body);
        if (reply->error() != QNetworkReply::NoError || answer.value(kAccessTokenKey).toString().isEmpty()) {
            self->tokenRequestFailed(
                tokenError(
                    kErrorTokenRequestFailed,
                    reply->error() != QNetworkReply::NoError
                        ? QStringLiteral("The token endpoint's answer was cut: %1").arg(reply->errorString())
                        : QStringLiteral("The token endpoint answered without an access token.")),
                -1);
            return;
        }
        // Stores the new tokens before the waiters are answered, so their authorizeRequestNow
        // finds them.
        self->setKeysForResponseDictionary(answer);
        self->finishRefresh(Error());
    });
}

// With a first wait F, the third failure in a row gives an exponential of 4F (capped at
// kTokenRetryLongestWait) and a wait between 2F and 4F; a Retry-After raises it, itself capped at
// 3600 s. The exponent is capped at 30 so that pow stays finite.
void OAuth2Authentication::tokenRequestFailed(const Error& error, double retryAfter)
{
    const qint64 now = steadyMilliseconds();
    QList<Waiter> answered;
    bool tryAgain = false;
    qint64 wait = 0;
    int failures = 0;
    {
        std::lock_guard lock(m_mutex);
        failures = ++m_failuresInARow;
        // Doubled with each failure in a row; jittered, so that many clients do not come back at once,
        // never below half of it, so that each wait is at least as long as the one before.
        const double exponential =
            std::min(double(kTokenRetryLongestWait.milliseconds()),
                     double(kTokenRetryFirstWait.milliseconds()) * std::pow(2.0, std::min(failures - 1, 30)));
        wait = qint64(exponential * (0.5 + 0.5 * QRandomGenerator::global()->generateDouble()));
        if (retryAfter >= 0)
            wait = std::max(wait, qint64(std::min(retryAfter, kLongestRetryAfterSeconds) * 1000));
        m_notBefore = now + wait;
        m_lastFailure = error;
        // Whoever would wait past their patience for the next try hears the failure now.
        const qint64 patience = kTokenWaitPatience.milliseconds();
        // A waiter that asked at t0 is answered now when m_notBefore minus t0 exceeds the
        // patience; the others stay for the next try.
        for (qsizetype i = 0; i < m_waiters.size();) {
            if (m_notBefore - m_waiters.at(i).askedAt > patience)
                answered.append(m_waiters.takeAt(i));
            else
                ++i;
        }
        // With nobody left, m_refreshing is cleared, so the next asker starts a request delayed
        // until m_notBefore.
        tryAgain = !m_waiters.isEmpty();
        m_refreshing = tryAgain;
    }
    TQLog("E: OAuth2Authentication: a token request failed (%@ in a row): %@; the next goes in %@ ms",
          QString::number(failures), error.localizedDescription(), QString::number(wait));
    // Counts this authentication as failing, which posts the notification only if it is the first.
    setFailing(true);
    for (const Waiter& waiter : std::as_const(answered))
        deliver(waiter, error);
    if (tryAgain)
        scheduleTokenRequest(wait);
}

// Every waiter is answered with the same result. Success and refusal both reset the back-off,
// because the endpoint answered; other errors, such as a missing refresh token, leave it as it
// was. Only the first refusal is stored and announced, with this object's address as the sender.
void OAuth2Authentication::finishRefresh(const Error& error)
{
    QList<Waiter> waiters;
    bool refused = false;
    {
        std::lock_guard lock(m_mutex);
        waiters.swap(m_waiters);
        m_refreshing = false;
        refused = isRefusal(error) && m_refusal.isNull();
        if (refused)
            m_refusal = error;
        if (error.isNull() || isRefusal(error)) {
            m_failuresInARow = 0;
            m_notBefore = 0;
            m_lastFailure = Error();
        }
    }
    // The endpoint answered: it can be reached again.
    if (error.isNull() || isRefusal(error))
        setFailing(false);
    for (const Waiter& waiter : waiters)
        deliver(waiter, error);
    // Whatever asked (a thumbnail's download, with nobody to tell), the account's owner hears it.
    if (refused)
        NotificationCenter::defaultCenter().post(kTokensRefusedNotification,
                                                 QVariant::fromValue(quintptr(this)),
                                                 {{kRefusalKey, QVariant::fromValue(error)}});
}

// The lock keeps the thread-finished handler from deleting the context between reading the pointer
// and posting. A context already gone drops the answer. The call is queued, so done never runs
// inside refreshAccessToken, and the context is deleted after done, so each asker is answered
// once.
void OAuth2Authentication::deliver(const Waiter& waiter, const Error& error)
{
    // Held while posting, so the asking thread cannot end and delete the context between look and post.
    std::lock_guard lock(waiterContextsMutex());
    QObject* context = waiter.context.data();
    if (!context)
        return;
    QMetaObject::invokeMethod(
        context,
        [context, done = waiter.done, error] {
            if (done)
                done(error);
            delete context;
        },
        Qt::QueuedConnection);
}

} // namespace tavrel

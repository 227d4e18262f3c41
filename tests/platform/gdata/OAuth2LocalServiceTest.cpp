#include "LocalService.h"
#include "TokenFaults.h"
#include "platform/gdata/OAuth2SignIn.h"
#include "platform/runtime/Timing.h"
#include "support/WaitUntil.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>
#include <QUrlQuery>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string_view>

namespace tavrel::test {
namespace {

using localservice::Fault;
using localservice::LocalService;

class OAuth2LocalServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString reason;
        ASSERT_TRUE(m_service.start(0, &reason)) << reason.toStdString();
        m_configuration = OAuth2Configuration(QUrl(m_service.baseUrl()));
        m_service.setClientCredentials(m_configuration.clientID(), m_configuration.clientSecret());
        m_service.clearJournal();
    }
    void TearDown() override { m_service.stop(); }

    // An authentication that has been signed in before, without the browser.
    std::shared_ptr<OAuth2Authentication> signedInAuthentication()
    {
        auto authentication = OAuth2Authentication::create(m_configuration);
        authentication->setRefreshToken(m_service.issueRefreshToken(m_service.ownerEmail()));
        authentication->setUserEmail(m_service.ownerEmail());
        return authentication;
    }

    QList<localservice::JournalEntry> tokenRequests() const
    {
        QList<localservice::JournalEntry> found;
        for (const auto& entry : m_service.journal()) {
            if (entry.path == QLatin1String("/o/oauth2/token"))
                found.append(entry);
        }
        return found;
    }

    // GETs the user-info endpoint signed with the current token; answers the HTTP status.
    int statusOfSignedRequest(OAuth2Authentication& authentication)
    {
        QNetworkRequest request(m_configuration.userInfoURL());
        if (!authentication.authorizeRequestNow(&request))
            return -1;
        QNetworkReply* reply = m_network.get(request);
        const bool finished = waitUntil([reply] { return reply->isFinished(); }, 10000);
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        reply->deleteLater();
        return finished ? status : -2;
    }

    LocalService m_service;
    OAuth2Configuration m_configuration;
    QNetworkAccessManager m_network;
};

// Plays the browser: asks the authorization page and follows its redirect back to the loopback.
class PlayedBrowser
{
public:
    void open(const QUrl& url)
    {
        m_authorizationURL = url;
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::NoLessSafeRedirectPolicy);
        QNetworkReply* reply = m_network.get(request);
        QObject::connect(reply, &QNetworkReply::redirected, reply,
                         [this](const QUrl& to) { m_visited.append(to); });
        QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    }
    QUrl authorizationURL() const { return m_authorizationURL; }
    QList<QUrl> visited() const { return m_visited; }

private:
    QUrl m_authorizationURL;
    QList<QUrl> m_visited;
    QNetworkAccessManager m_network;
};

TEST_F(OAuth2LocalServiceTest, SignInCompletesWhenTheBrowserComesBack)
{
    PlayedBrowser browser;
    OAuth2SignIn signIn(m_configuration);
    signIn.setBrowserOpener([&browser](const QUrl& url) { browser.open(url); });
    std::optional<Error> result;
    std::shared_ptr<OAuth2Authentication> authentication;
    signIn.signIn([&](std::shared_ptr<OAuth2Authentication> signedIn, const Error& error) {
        authentication = std::move(signedIn);
        result = error;
    });
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }, 10000));
    ASSERT_TRUE(result->isNull()) << result->description().toStdString();
    ASSERT_TRUE(authentication);

    const QUrlQuery asked(browser.authorizationURL());
    EXPECT_EQ(browser.authorizationURL().path(), QStringLiteral("/o/oauth2/auth"));
    EXPECT_EQ(asked.queryItemValue(QStringLiteral("client_id")), m_configuration.clientID());
    EXPECT_EQ(asked.queryItemValue(QStringLiteral("response_type")), QStringLiteral("code"));
    const QUrl redirect(asked.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
    EXPECT_EQ(redirect.host(), QStringLiteral("127.0.0.1"));
    ASSERT_FALSE(browser.visited().isEmpty());
    EXPECT_EQ(browser.visited().first().port(), redirect.port()) << "the service sent the browser back";

    EXPECT_EQ(authentication->userEmail(), m_service.ownerEmail());
    EXPECT_FALSE(authentication->refreshToken().isEmpty());
    EXPECT_FALSE(authentication->isAccessTokenExpired());
    EXPECT_EQ(statusOfSignedRequest(*authentication), 200);
    EXPECT_FALSE(signIn.isSigningIn());
}

TEST_F(OAuth2LocalServiceTest, RefusedOrCancelledSignInIsClosed)
{
    for (bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "refused");
        m_service.setAuthorizationDenied(!cancel);
        PlayedBrowser browser;
        OAuth2SignIn signIn(m_configuration);
        bool opened = false;
        signIn.setBrowserOpener([&](const QUrl& url) {
            opened = true;
            if (!cancel)
                browser.open(url);
        });
        std::optional<Error> result;
        std::shared_ptr<OAuth2Authentication> authentication;
        signIn.signIn([&](std::shared_ptr<OAuth2Authentication> signedIn, const Error& error) {
            authentication = std::move(signedIn);
            result = error;
        });
        if (cancel) {
            ASSERT_TRUE(waitUntil([&] { return opened; }));
            signIn.cancelSignIn();
        }
        ASSERT_TRUE(waitUntil([&] { return result.has_value(); }, 10000));
        EXPECT_EQ(result->domain(), OAuth2Authentication::kErrorDomain);
        EXPECT_EQ(result->code(), OAuth2Authentication::kErrorWindowClosed);
        EXPECT_FALSE(authentication);
        EXPECT_TRUE(tokenRequests().isEmpty());
    }
}

TEST_F(OAuth2LocalServiceTest, ExpiredTokenIsRefreshedBeforeSigning)
{
    auto authentication = signedInAuthentication();
    authentication->setAccessToken(QStringLiteral("old"));
    authentication->setExpirationDate(QDateTime::currentDateTimeUtc().addSecs(-10));

    QNetworkRequest request(m_configuration.userInfoURL());
    std::optional<Error> result;
    authentication->authorizeRequest(&request, [&](const Error& error) { result = error; });
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }, 10000));
    ASSERT_TRUE(result->isNull()) << result->description().toStdString();
    EXPECT_NE(authentication->accessToken(), QStringLiteral("old"));
    EXPECT_EQ(request.rawHeader("Authorization"), "Bearer " + authentication->accessToken().toUtf8());
    EXPECT_FALSE(authentication->isAccessTokenExpired());

    const auto requests = tokenRequests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.first().method, QStringLiteral("POST"));
    const QUrlQuery form(QString::fromUtf8(requests.first().body));
    EXPECT_EQ(form.queryItemValue(QStringLiteral("grant_type")), QStringLiteral("refresh_token"));
    EXPECT_EQ(form.queryItemValue(QStringLiteral("refresh_token"), QUrl::FullyDecoded),
              authentication->refreshToken());
    EXPECT_EQ(statusOfSignedRequest(*authentication), 200);

    // A usable token is used as it is.
    m_service.clearJournal();
    QNetworkRequest again(m_configuration.userInfoURL());
    bool signedAtOnce = false;
    authentication->authorizeRequest(&again, [&](const Error& error) { signedAtOnce = error.isNull(); });
    EXPECT_TRUE(signedAtOnce);
    EXPECT_TRUE(tokenRequests().isEmpty());
}

TEST_F(OAuth2LocalServiceTest, ShortLivedTokensAreUsed)
{
    // Shorter than the margin before the end: such a token must still sign, not cause refresh after refresh.
    m_service.setAccessTokenLifetime(OAuth2Authentication::expiryMarginSeconds / 2);
    auto authentication = signedInAuthentication();
    QNetworkRequest request(m_configuration.userInfoURL());
    std::optional<Error> result;
    authentication->authorizeRequest(&request, [&](const Error& error) { result = error; });
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }, 10000));
    ASSERT_TRUE(result->isNull()) << result->description().toStdString();
    EXPECT_FALSE(authentication->isAccessTokenExpired());
    EXPECT_EQ(statusOfSignedRequest(*authentication), 200);
    EXPECT_EQ(tokenRequests().size(), 1);
}

TEST_F(OAuth2LocalServiceTest, RefusedTokenIsRefreshedOnceAndTheRetryPasses)
{
    auto authentication = signedInAuthentication();
    std::optional<Error> result;
    authentication->refreshAccessToken([&](const Error& error) { result = error; });
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }, 10000));
    ASSERT_EQ(statusOfSignedRequest(*authentication), 200);

    // The service stops taking the token although its stated lifetime has not run out.
    m_service.expireAccessTokens();
    m_service.clearJournal();
    ASSERT_FALSE(authentication->isAccessTokenExpired());
    ASSERT_EQ(statusOfSignedRequest(*authentication), 401);

    result.reset();
    authentication->refreshAccessToken([&](const Error& error) { result = error; });
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }, 10000));
    ASSERT_TRUE(result->isNull()) << result->description().toStdString();
    EXPECT_EQ(statusOfSignedRequest(*authentication), 200);
    EXPECT_EQ(tokenRequests().size(), 1);
}

TEST_F(OAuth2LocalServiceTest, ConcurrentRefreshesShareOneTokenRequest)
{
    auto authentication = signedInAuthentication();
    // Holds the token answer long enough for every thread to ask while it is under way.
    Fault delay;
    delay.kind = Fault::Delay;
    delay.pathPattern = QStringLiteral("^/o/oauth2/token$");
    delay.delayMs = 400;
    m_service.addFault(delay);

    constexpr int kThreads = 5;
    std::atomic<int> asked{0};
    std::mutex mutex;
    QList<QByteArray> headers;
    QList<bool> onOwnThread;
    QList<QThread*> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.append(QThread::create([&] {
            QEventLoop loop;
            QNetworkRequest request(m_configuration.userInfoURL());
            QThread* self = QThread::currentThread();
            authentication->authorizeRequest(&request, [&](const Error& error) {
                std::lock_guard lock(mutex);
                headers.append(error.isNull() ? request.rawHeader("Authorization") : QByteArray("error"));
                onOwnThread.append(QThread::currentThread() == self);
                loop.quit();
            });
            ++asked;
            loop.exec();
        }));
        threads.last()->start();
    }
    const bool allAnswered = waitUntil(
        [&] {
            std::lock_guard lock(mutex);
            return headers.size() == kThreads;
        },
        15000);
    for (QThread* thread : threads) {
        thread->wait();
        delete thread;
    }
    ASSERT_TRUE(allAnswered);
    EXPECT_EQ(tokenRequests().size(), 1);
    EXPECT_EQ(authentication->tokenRequestCount(), 1);
    const QByteArray expected = "Bearer " + authentication->accessToken().toUtf8();
    EXPECT_EQ(headers, QList<QByteArray>(kThreads, expected));
    EXPECT_EQ(onOwnThread, QList<bool>(kThreads, true));
}

TEST_F(OAuth2LocalServiceTest, RefusedRefreshReachesEveryWaiter)
{
    auto authentication = signedInAuthentication();
    m_service.addFault(*localservice::tokenEndpointFault(QStringLiteral("invalid_grant")));

    QList<Error> errors;
    authentication->refreshAccessToken([&](const Error& error) { errors.append(error); });
    authentication->refreshAccessToken([&](const Error& error) { errors.append(error); });
    ASSERT_TRUE(waitUntil([&] { return errors.size() == 2; }, 10000));
    for (const Error& error : errors) {
        EXPECT_EQ(error.domain(), OAuth2Authentication::kErrorDomain);
        EXPECT_EQ(error.code(), 400);
        EXPECT_TRUE(OAuth2Authentication::isRefusal(error));
    }
    EXPECT_EQ(tokenRequests().size(), 1);
    EXPECT_FALSE(authentication->refreshToken().isEmpty())
        << "a refusal keeps the refresh token for a later try";
}

// What the token endpoint answers once. Only its refusal of the grant or of the client (an OAuth 2 error
// answer of that kind) holds every later request back at once, with nothing on the wire, until a sign-in
// brings new tokens. Any other answer is a passing fault: the asker waits, the request goes again after
// a wait, and the asker gets its token once the endpoint answers; nothing is held back.
TEST_F(OAuth2LocalServiceTest, OnlyARefusalOfTheGrantHoldsRequestsBackAndAnyOtherFailurePassesByItself)
{
    Timing::Override firstWait(QStringLiteral("tokenRetryFirstWait"), 20);
    Timing::Override timeLimit(QStringLiteral("tokenRequestTimeLimit"), 500);
    const auto answer = [](int status, const QByteArray& type, const QByteArray& body) {
        Fault fault{Fault::Answer, QStringLiteral("POST"), QStringLiteral("^/o/oauth2/token$"), 1, status};
        fault.headers = {{"Content-Type", type}};
        fault.body = body;
        return fault;
    };
    struct Row
    {
        const char* name;
        std::function<void()> fault;
        bool refused;
        qint64 code = 0; // of the refusal
    };
    const auto kind = [this](const char* name, int count = 1) {
        return [this, name, count] {
            m_service.addFault(*localservice::tokenEndpointFault(QString::fromLatin1(name), count, 0));
        };
    };
    const QList<Row> rows = {
        {"the tokens revoked at the service", [this] { m_service.revokeTokens(); }, true, 400},
        {"invalid_grant", kind("invalid_grant"), true, 400},
        {"invalid_client", kind("invalid_client"), true, 401},
        {"unauthorized_client", kind("unauthorized_client"), true, 400},
        {"invalid_request", kind("invalid_request"), false},
        {"invalid_scope", kind("invalid_scope"), false},
        {"a proxy's HTML page with 400", kind("html-400"), false},
        {"an empty 400", kind("empty-400"), false},
        {"a 401 whose text names invalid_client",
         [&] { m_service.addFault(answer(401, "text/plain", "invalid_client: not found")); }, false},
        {"invalid_grant with a 503",
         [&] { m_service.addFault(answer(503, "application/json", R"({"error":"invalid_grant"})")); }, false},
        {"a 200 without a token", [&] { m_service.addFault(answer(200, "application/json", "{}")); }, false},
        {"503 with Retry-After", kind("unavailable"), false},
        {"429 with Retry-After", kind("too-many"), false},
        // Twice: Qt sends a request again by itself, once, when its connection closed without an answer.
        {"the connection closed before the answer", kind("closed", 2), false},
        {"no answer (past the time limit)", kind("hang"), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_service.clearFaults();
        auto authentication = signedInAuthentication();
        row.fault();
        m_service.clearJournal();
        QNetworkRequest request(m_configuration.userInfoURL());
        std::optional<Error> result;
        authentication->authorizeRequest(&request, [&](const Error& error) { result = error; });
        ASSERT_TRUE(waitUntil([&] { return result.has_value(); }, 20000));
        // Refused, the first try is the last; else one failed, and the next got the token.
        const int tries = row.refused ? 1 : 2;
        EXPECT_EQ(authentication->tokenRequestCount(), tries);
        // A request that hangs is in the journal once the service lets it go.
        m_service.clearFaults();
        const qsizetype served =
            tries + (std::string_view(row.name) == "the connection closed before the answer" ? 1 : 0);
        EXPECT_TRUE(waitUntil([&] { return tokenRequests().size() == served; }, 10000))
            << tokenRequests().size();
        EXPECT_EQ(OAuth2Authentication::isRefusal(authentication->refusal()), row.refused);
        if (!row.refused) {
            EXPECT_TRUE(result->isNull()) << result->description().toStdString();
            EXPECT_EQ(statusOfSignedRequest(*authentication), 200);
            EXPECT_FALSE(OAuth2Authentication::isTokenEndpointFailing());
            continue;
        }
        EXPECT_EQ(result->domain(), OAuth2Authentication::kErrorDomain);
        EXPECT_EQ(result->code(), row.code);
        EXPECT_TRUE(OAuth2Authentication::isRefusal(*result)) << result->description().toStdString();
        EXPECT_TRUE(request.rawHeader("Authorization").isEmpty());
        // Held back: later requests and refreshes hear the refusal at once, and send nothing.
        for (int i = 0; i < 2; ++i) {
            std::optional<Error> again;
            QNetworkRequest later(m_configuration.userInfoURL());
            authentication->authorizeRequest(&later, [&](const Error& error) { again = error; });
            ASSERT_TRUE(waitUntil([&] { return again.has_value(); }, 10000));
            EXPECT_EQ(again->code(), row.code);
        }
        EXPECT_EQ(tokenRequests().size(), 1);

        // A sign-in's tokens: requests are signed again.
        ASSERT_TRUE(authentication->setKeysForResponseString(
            QStringLiteral("refresh_token=") + m_service.issueRefreshToken(m_service.ownerEmail())));
        EXPECT_TRUE(authentication->refusal().isNull());
        QNetworkRequest signedAgain(m_configuration.userInfoURL());
        std::optional<Error> renewed;
        authentication->authorizeRequest(&signedAgain, [&](const Error& error) { renewed = error; });
        ASSERT_TRUE(waitUntil([&] { return renewed.has_value(); }, 20000));
        EXPECT_TRUE(renewed->isNull()) << renewed->description().toStdString();
        EXPECT_EQ(statusOfSignedRequest(*authentication), 200);
    }
}

// A token request that never gets its answer ends at its time limit: the asker who waits no longer hears
// why, and the next request is not held behind it.
TEST_F(OAuth2LocalServiceTest, ATokenRequestWithoutAnAnswerEndsAtItsTimeLimit)
{
    Timing::Override timeLimit(QStringLiteral("tokenRequestTimeLimit"), 300);
    Timing::Override firstWait(QStringLiteral("tokenRetryFirstWait"), 20);
    auto authentication = signedInAuthentication();
    m_service.addFault(*localservice::tokenEndpointFault(QStringLiteral("hang")));
    QElapsedTimer clock;
    clock.start();
    std::optional<Error> result;
    {
        // This asker waits for no later try.
        Timing::Override patience(QStringLiteral("tokenWaitPatience"), 0);
        authentication->refreshAccessToken([&](const Error& error) { result = error; });
        ASSERT_TRUE(waitUntil([&] { return result.has_value(); }, 10000));
    }
    EXPECT_GE(clock.elapsed(), 300);
    EXPECT_EQ(result->domain(), OAuth2Authentication::kErrorDomain);
    EXPECT_EQ(result->code(), OAuth2Authentication::kErrorTokenRequestFailed);
    EXPECT_TRUE(result->localizedDescription().contains(QStringLiteral("did not answer")))
        << result->localizedDescription().toStdString();
    EXPECT_FALSE(OAuth2Authentication::isRefusal(*result));
    EXPECT_EQ(m_service.hangingRequests(), 1) << "the service still holds it: the client gave up on its own";
    EXPECT_TRUE(OAuth2Authentication::isTokenEndpointFailing());

    // The next refresh goes (the hung one is not waited for) and gets its token.
    result.reset();
    authentication->refreshAccessToken([&](const Error& error) { result = error; });
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }, 10000));
    EXPECT_TRUE(result->isNull()) << result->description().toStdString();
    EXPECT_FALSE(OAuth2Authentication::isTokenEndpointFailing());
    m_service.clearFaults();
}

// While the token endpoint is unavailable, however many ask for a token, and from however many threads,
// one token request goes at a time, each after a wait at least twice the one before (and no shorter than
// Retry-After); they all get their token from the first that is answered.
TEST_F(OAuth2LocalServiceTest, DuringAnOutageTokenRequestsGoOneAtATimeAfterGrowingWaitsThatHonourRetryAfter)
{
    constexpr int kFirstWait = 100;
    Timing::Override firstWait(QStringLiteral("tokenRetryFirstWait"), kFirstWait);
    struct Row
    {
        const char* name;
        int failures;
        int retryAfterSeconds;
    };
    for (const Row& row : {Row{"Retry-After 0", 4, 0}, Row{"Retry-After 1", 1, 1}}) {
        SCOPED_TRACE(row.name);
        m_service.clearFaults();
        auto authentication = signedInAuthentication();
        m_service.addFault(*localservice::tokenEndpointFault(QStringLiteral("unavailable"), row.failures,
                                                             row.retryAfterSeconds));
        m_service.clearJournal();
        constexpr int kAskers = 12;
        std::mutex mutex;
        QList<QByteArray> headers;
        QList<QThread*> threads;
        for (int i = 0; i < kAskers / 2; ++i) {
            threads.append(QThread::create([&] {
                QEventLoop loop;
                QNetworkRequest request(m_configuration.userInfoURL());
                authentication->authorizeRequest(&request, [&](const Error& error) {
                    std::lock_guard lock(mutex);
                    headers.append(error.isNull() ? request.rawHeader("Authorization") : QByteArray("error"));
                    loop.quit();
                });
                loop.exec();
            }));
            threads.last()->start();
        }
        // The others ask on this thread, while the outage lasts.
        QList<std::shared_ptr<QNetworkRequest>> requests;
        for (int i = 0; i < kAskers / 2; ++i) {
            requests.append(std::make_shared<QNetworkRequest>(m_configuration.userInfoURL()));
            authentication->authorizeRequest(requests.last().get(), [&, request = requests.last()](
                                                                        const Error& error) {
                std::lock_guard lock(mutex);
                headers.append(error.isNull() ? request->rawHeader("Authorization") : QByteArray("error"));
            });
            // Spread over the outage: some ask while a failed try waits for the next.
            waitUntil([&] { return tokenRequests().size() >= std::min(i / 2 + 1, row.failures); }, 10000);
        }
        const bool answered = waitUntil(
            [&] {
                std::lock_guard lock(mutex);
                return headers.size() == kAskers;
            },
            20000);
        for (QThread* thread : threads) {
            thread->wait();
            delete thread;
        }
        ASSERT_TRUE(answered);
        EXPECT_EQ(headers, QList<QByteArray>(kAskers, "Bearer " + authentication->accessToken().toUtf8()));
        const auto sent = tokenRequests();
        ASSERT_EQ(sent.size(), row.failures + 1);
        EXPECT_EQ(authentication->tokenRequestCount(), row.failures + 1);
        for (qsizetype i = 1; i < sent.size(); ++i) {
            // The n-th wait is drawn between half of and the whole of kFirstWait * 2^(n-1).
            const qint64 wait = sent.at(i).answeredAtMs - sent.at(i - 1).answeredAtMs;
            const qint64 least = std::max<qint64>(row.retryAfterSeconds * 1000, (kFirstWait << (i - 1)) / 2);
            EXPECT_GE(wait, least - 5) << "wait " << i;
        }
        EXPECT_FALSE(OAuth2Authentication::isTokenEndpointFailing());
    }
}

} // namespace
} // namespace tavrel::test

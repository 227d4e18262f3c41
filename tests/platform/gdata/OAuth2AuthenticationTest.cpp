#include "platform/gdata/OAuth2Authentication.h"

#include "platform/runtime/Timing.h"
#include "support/WaitUntil.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <optional>

namespace tavrel::test {
namespace {

OAuth2Configuration unusedService()
{
    return OAuth2Configuration(QUrl(QStringLiteral("http://127.0.0.1:9")));
}

TEST(OAuth2AuthenticationTest, PersistenceStringRoundTrip)
{
    struct Row
    {
        const char* name;
        QString accessToken, refreshToken, email, scope;
        bool withExpiry;
    };
    const std::vector<Row> rows = {
        {"plain", "ya29.abc", "1/xyz", "user@tavrel.test", "a b", true},
        // Delimiters and escapes of the query form inside values.
        {"awkward", "a&b=c%d+e f#g", "r/=&?%25+", "first.last+tag@tavrel.test", "http://x/?a=1&b=2", true},
        {"refresh only", "", "1/only-refresh", "user@tavrel.test", "", false},
        {"unicode address", "tok", "ref", "jürgen@tavrel.test", "", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto original = OAuth2Authentication::create(unusedService());
        original->setAccessToken(row.accessToken);
        original->setRefreshToken(row.refreshToken);
        original->setUserEmail(row.email);
        original->setKeysForResponseDictionary({{"token_type", "Bearer"}, {"scope", row.scope}});
        if (row.withExpiry)
            original->setExpirationDate(QDateTime::fromSecsSinceEpoch(1900000000, Qt::UTC));
        else
            original->setExpirationDate(QDateTime());

        const QString text = original->persistenceResponseString();
        auto copy = OAuth2Authentication::authenticationWithResponseString(unusedService(), text);
        ASSERT_TRUE(copy) << text.toStdString();
        EXPECT_EQ(copy->accessToken(), row.accessToken);
        EXPECT_EQ(copy->refreshToken(), row.refreshToken);
        EXPECT_EQ(copy->userEmail(), row.email);
        EXPECT_EQ(copy->scope(), row.scope);
        EXPECT_EQ(copy->tokenType(), QStringLiteral("Bearer"));
        EXPECT_EQ(copy->expirationDate(), original->expirationDate());
        EXPECT_EQ(copy->persistenceResponseString(), text);
    }
}

TEST(OAuth2AuthenticationTest, TextWithoutTokensIsRefusedAndChangesNothing)
{
    auto authentication = OAuth2Authentication::create(unusedService());
    authentication->setRefreshToken(QStringLiteral("kept"));
    for (const QString& text : {QString(), QStringLiteral("garbage"), QStringLiteral("email=a@b&scope=x"),
                                QStringLiteral("access_token=&refresh_token=")}) {
        EXPECT_FALSE(authentication->setKeysForResponseString(text)) << text.toStdString();
        EXPECT_EQ(authentication->refreshToken(), QStringLiteral("kept"));
        EXPECT_FALSE(OAuth2Authentication::authenticationWithResponseString(unusedService(), text));
    }
}

TEST(OAuth2AuthenticationTest, SigningDependsOnExpiry)
{
    auto authentication = OAuth2Authentication::create(unusedService());
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:9/feeds")));
    EXPECT_FALSE(authentication->canAuthorize());
    EXPECT_FALSE(authentication->authorizeRequestNow(&request));

    authentication->setKeysForResponseDictionary({{"access_token", "tok"}, {"expires_in", 3600}});
    EXPECT_TRUE(authentication->canAuthorize());
    ASSERT_TRUE(authentication->authorizeRequestNow(&request));
    EXPECT_EQ(request.rawHeader("Authorization"), QByteArray("Bearer tok"));

    // Within the margin before the end counts as expired already.
    authentication->setExpirationDate(
        QDateTime::currentDateTimeUtc().addSecs(OAuth2Authentication::expiryMarginSeconds / 2));
    EXPECT_TRUE(authentication->isAccessTokenExpired());
    QNetworkRequest other(QUrl(QStringLiteral("http://127.0.0.1:9/feeds")));
    EXPECT_FALSE(authentication->authorizeRequestNow(&other));
    EXPECT_TRUE(other.rawHeader("Authorization").isEmpty());

    // A token without a stated lifetime is used until the service refuses it.
    authentication->setExpirationDate(QDateTime());
    EXPECT_FALSE(authentication->isAccessTokenExpired());
}

TEST(OAuth2AuthenticationTest, TheTokenGoesOnlyToItsServicesOrigin)
{
    struct Row
    {
        const char* service;
        const char* url;
        bool signs;
    };
    const Row rows[] = {
        {"http://127.0.0.1:8088", "http://127.0.0.1:8088/feeds/default/private/full", true},
        {"http://127.0.0.1:8088/", "http://127.0.0.1:8088/feeds/download/files/1?e=download", true},
        {"http://127.0.0.1:8088", "http://127.0.0.1:8089/feeds/default/private/full", false},
        {"http://127.0.0.1:8088", "http://127.0.0.1/feeds/default/private/full", false},
        {"http://127.0.0.1:8088", "https://127.0.0.1:8088/feeds/default/private/full", false},
        {"http://127.0.0.1:8088", "http://localhost:8088/feeds", false},
        {"http://127.0.0.1:8088", "http://127.0.0.1:8088@evil.test/feeds", false},
        {"http://127.0.0.1:8088", "http://evil.test/?next=http://127.0.0.1:8088/feeds", false},
        {"http://127.0.0.1:8088", "http://127.0.0.1.evil.test:8088/feeds", false},
        {"https://docs.tavrel.test", "https://docs.tavrel.test:443/feeds", true},
        {"https://docs.tavrel.test", "https://DOCS.tavrel.test/feeds", true},
        {"https://docs.tavrel.test", "http://docs.tavrel.test/feeds", false}, // never down to plain http
        {"https://docs.tavrel.test", "http://docs.tavrel.test:443/feeds", false},
        {"https://docs.tavrel.test", "https://content.docs.tavrel.test/feeds", false},
        {"https://docs.tavrel.test", "https://docs.tavrel.test.evil.test/feeds", false},
        {"https://docs.tavrel.test", "ftp://docs.tavrel.test/feeds", false},
        {"https://docs.tavrel.test", "/feeds/relative", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.service) + " " + row.url);
        auto authentication =
            OAuth2Authentication::create(OAuth2Configuration(QUrl(QString::fromLatin1(row.service))));
        authentication->setKeysForResponseDictionary({{"access_token", "tok"}, {"expires_in", 3600}});
        QNetworkRequest request(QUrl(QString::fromLatin1(row.url)));
        // A header a caller put there by mistake goes too.
        request.setRawHeader("Authorization", "Bearer stale");
        bool answered = false;
        Error error;
        authentication->authorizeRequest(&request, [&](const Error& e) {
            answered = true;
            error = e;
        });
        EXPECT_TRUE(answered);
        EXPECT_TRUE(error.isNull());
        EXPECT_EQ(request.rawHeader("Authorization"), row.signs ? QByteArray("Bearer tok") : QByteArray());
        EXPECT_EQ(GDataAuthorizer::isSameOrigin(request.url(), authentication->serviceURL()), row.signs);
    }
}

TEST(OAuth2AuthenticationTest, RefreshFailuresComeBackAsErrorsOnTheCallingThread)
{
    // The asker waits for no later try.
    Timing::Override patience(QStringLiteral("tokenWaitPatience"), 0);
    // A port that is listened on by nobody.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    const OAuth2Configuration nowhere(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)));

    struct Row
    {
        const char* name;
        QString refreshToken;
        qint64 code;
    };
    for (const Row& row :
         {Row{"no refresh token", QString(), OAuth2Authentication::kErrorNoRefreshToken},
          Row{"unreachable", QStringLiteral("1/r"), OAuth2Authentication::kErrorTokenRequestFailed}}) {
        SCOPED_TRACE(row.name);
        auto authentication = OAuth2Authentication::create(nowhere);
        authentication->setRefreshToken(row.refreshToken);
        std::optional<Error> result;
        QThread* calledOn = nullptr;
        QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/feeds").arg(port)));
        authentication->authorizeRequest(&request, [&](const Error& error) {
            result = error;
            calledOn = QThread::currentThread();
        });
        ASSERT_TRUE(waitUntil([&] { return result.has_value(); }, 10000));
        EXPECT_EQ(result->domain(), OAuth2Authentication::kErrorDomain);
        EXPECT_EQ(result->code(), row.code);
        EXPECT_EQ(calledOn, QThread::currentThread());
        EXPECT_TRUE(request.rawHeader("Authorization").isEmpty());
    }
}

// An answer for a thread that ended while the refresh was under way is for nobody: it is dropped with
// what the thread left to receive it, and the askers still waiting hear of it as usual.
TEST(OAuth2AuthenticationTest, AnAnswerForAnAskerWhoseThreadEndedIsDroppedAndTheOthersHearIt)
{
    QTcpServer endpoint;
    ASSERT_TRUE(endpoint.listen(QHostAddress::LocalHost, 0));
    auto authentication = OAuth2Authentication::create(
        OAuth2Configuration(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(endpoint.serverPort()))));
    authentication->setRefreshToken(QStringLiteral("1/r"));

    std::atomic<bool> answeredTheGone = false;
    std::unique_ptr<QThread> asker(QThread::create(
        [&] { authentication->refreshAccessToken([&](const Error&) { answeredTheGone = true; }); }));
    asker->start();
    ASSERT_TRUE(asker->wait(10000));
    std::optional<Error> answered;
    authentication->refreshAccessToken([&](const Error& error) { answered = error; });

    ASSERT_TRUE(waitUntil([&] { return endpoint.hasPendingConnections(); }, 10000));
    QTcpSocket* request = endpoint.nextPendingConnection();
    ASSERT_TRUE(waitUntil([&] { return request->readAll().contains("grant_type"); }, 10000));
    asker.reset();
    const QByteArray body = R"({"error":"invalid_grant"})";
    request->write("HTTP/1.1 400 Bad Request\r\nContent-Type: application/json\r\nContent-Length: " +
                   QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    ASSERT_TRUE(waitUntil([&] { return answered.has_value(); }, 10000));
    EXPECT_EQ(answered->code(), 400);
    EXPECT_FALSE(answeredTheGone);
}

} // namespace
} // namespace tavrel::test

/*
 * Tests the local service's fault injection, request journal and OAuth endpoints by sending real
 * HTTP requests to it through httplib clients and checking status codes, headers and bodies. The
 * fixture provides the running service, a client and a bearer token; tests set faults or
 * credentials on the service, or through its text console, and then watch what comes back over the
 * wire. Faults are used up by the requests they match, so most cases end by checking that a later
 * request succeeds again. Hanging requests run on their own threads through std::async, and the
 * tests poll hangingRequests() with waitUntil before acting.
 */
#include "LocalServiceFixture.h"
#include "ServiceConsole.h"
#include "support/WaitUntil.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QUrlQuery>
#include <future>

namespace tavrel::test {
namespace {

using localservice::Fault;

class FaultAndAuthTest : public LocalServiceFixture
{
protected:
    // A missing result and a body that is not a JSON object both give an empty object, so a lookup
    // of "error" then yields an empty string, which is what the rows without an error expect.
    static QJsonObject jsonOf(const httplib::Result& r)
    {
        return r ? QJsonDocument::fromJson(QByteArray::fromStdString(r->body)).object() : QJsonObject();
    }
    // The form is posted exactly as given, so callers must percent-encode codes and tokens
    // themselves.
    httplib::Result token(const std::string& form)
    {
        return m_client->Post("/o/oauth2/token", form, "application/x-www-form-urlencoded");
    }
    // Runs the browser step and answers the redirect's query.
    QUrlQuery authorize(const std::string& clientId = "tavrel-client")
    {
        // The redirect_uri points at port 5555 on the loopback address, so the port check below
        // shows the service redirected to the URI it was given.
        auto r = m_client->Get(
            "/o/oauth2/auth?client_id=" + clientId +
            "&redirect_uri=http%3A%2F%2F127.0.0.1%3A5555%2Fcb&response_type=code&scope=docs&state=xyz");
        EXPECT_TRUE(r);
        // With no response, an empty query is returned so the caller's lookups fail their
        // expectations instead of dereferencing a null result.
        if (!r)
            return {};
        EXPECT_EQ(r->status, 302);
        const QUrl location(QString::fromStdString(r->get_header_value("Location")));
        EXPECT_EQ(location.port(), 5555);
        return QUrlQuery(location);
    }
};

// With count 2, the first two matching GETs get 503 with Retry-After 0 and the third gets 200; a
// GET to another path neither fails nor uses up the count.
TEST_F(FaultAndAuthTest, StatusFaultsHitOnlyMatchingRequestsForTheirCount)
{
    Fault f;
    f.kind = Fault::Status;
    f.status = 503;
    f.count = 2;
    f.method = QStringLiteral("GET");
    f.pathPattern = QStringLiteral("^/feeds/default/private/full$");
    m_service.addFault(f);
    EXPECT_EQ(get("/feeds/metadata/default")->status, 200) << "other paths are not hit";
    auto first = get("/feeds/default/private/full");
    EXPECT_EQ(first->status, 503);
    EXPECT_EQ(first->get_header_value("Retry-After"), "0");
    EXPECT_EQ(get("/feeds/default/private/full")->status, 503);
    EXPECT_EQ(get("/feeds/default/private/full")->status, 200);

    // Letting the first matching requests through: the fault takes the next ones, then is used up.
    f.passFirst = 2;
    // The same fault with passFirst 2 lets two matching requests through, fails the next two, then
    // is spent, so the sequence is 200, 200, 503, 503, 200.
    m_service.addFault(f);
    EXPECT_EQ(get("/feeds/metadata/default")->status, 200) << "other paths are not counted";
    EXPECT_EQ(get("/feeds/default/private/full")->status, 200);
    EXPECT_EQ(get("/feeds/default/private/full")->status, 200);
    EXPECT_EQ(get("/feeds/default/private/full")->status, 503);
    EXPECT_EQ(get("/feeds/default/private/full")->status, 503);
    EXPECT_EQ(get("/feeds/default/private/full")->status, 200);
}

TEST_F(FaultAndAuthTest, EachFaultKindShowsOnTheWire)
{
    struct Row
    {
        Fault::Kind kind;
        bool answered; // a complete answer arrives
        bool wellFormed;
    };
    const std::vector<Row> rows = {
        {Fault::Delay, true, true},
        {Fault::MalformedBody, true, false},
        {Fault::DropAfterBytes, false, false},
    };
    // Every row sets both delayMs and bytes; each kind reads only the field it needs.
    for (const Row& row : rows) {
        Fault f;
        f.kind = row.kind;
        f.delayMs = 50;
        f.bytes = 100;
        m_service.addFault(f);
        // A fresh connection for each request keeps a connection cut by the previous fault from
        // being reused.
        reconnect();
        auto r = get("/feeds/default/private/full");
        // Delay still gives a full 200 answer, MalformedBody gives a 200 whose body pugixml
        // rejects, and DropAfterBytes gives no complete answer.
        EXPECT_EQ(bool(r) && r->status == 200, row.answered) << int(row.kind);
        if (r && r->status == 200) {
            pugi::xml_document doc;
            EXPECT_EQ(bool(doc.load_buffer(r->body.data(), r->body.size())), row.wellFormed) << int(row.kind);
        }
    }
    reconnect();
    EXPECT_EQ(get("/feeds/default/private/full")->status, 200) << "faults are used up";
}

TEST_F(FaultAndAuthTest, HangHoldsTheAnswerUntilClearedAndNeverBlocksStop)
{
    Fault f;
    f.kind = Fault::Hang;
    f.count = 2;
    m_service.addFault(f);
    const int port = m_service.port();
    const std::string token = m_token;
    // The lambda captures copies of the port and token and builds its own client, so the
    // background thread never touches the fixture's client; the 30-second read timeout bounds the
    // wait if the hang is never lifted.
    auto request = [port, token] {
        httplib::Client c("127.0.0.1", port);
        c.set_read_timeout(30);
        auto r = c.Get("/feeds/metadata/default", {{"Authorization", "Bearer " + token}});
        return r ? r->status : -1;
    };
    auto held = std::async(std::launch::async, request);
    ASSERT_TRUE(waitUntil([&] { return m_service.hangingRequests() == 1; }));
    // A zero wait that times out shows the request is still held while the fault stands.
    EXPECT_EQ(held.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    // Clearing the faults lets the held request go on and get its normal 200.
    m_service.clearFaults();
    EXPECT_EQ(held.get(), 200);

    m_service.addFault(f);
    auto stuck = std::async(std::launch::async, request);
    ASSERT_TRUE(waitUntil([&] { return m_service.hangingRequests() == 1; }));
    // stop() must return while a request is still hanging; the held request then ends with an
    // error status or -1 instead of 200.
    m_service.stop();
    EXPECT_NE(stuck.get(), 200);
}

TEST_F(FaultAndAuthTest, JournalRecordsWhatWentOverTheWire)
{
    // Clearing first leaves only the two requests below in the journal, in the order they were
    // sent.
    m_service.clearJournal();
    send("POST", "/m8/feeds/contacts/default/full?alt=atom",
         "<entry xmlns='http://www.w3.org/2005/Atom'><title>Jo</title></entry>", {{"X-Custom", "v"}});
    get("/nothing/here");
    const auto journal = m_service.journal();
    ASSERT_EQ(journal.size(), 2);
    const auto& post = journal.at(0);
    EXPECT_EQ(post.method, QStringLiteral("POST"));
    // path drops the query string while rawTarget keeps it, and the query is also parsed into
    // name/value pairs.
    EXPECT_EQ(post.path, QStringLiteral("/m8/feeds/contacts/default/full"));
    EXPECT_EQ(post.rawTarget, QStringLiteral("/m8/feeds/contacts/default/full?alt=atom"));
    EXPECT_EQ(post.query.value(QStringLiteral("alt")), QStringLiteral("atom"));
    // Header names are looked up in lower case even though the request sent "X-Custom".
    EXPECT_EQ(post.headers.value(QStringLiteral("x-custom")), QStringLiteral("v"));
    // The test does not pass this header itself, so it comes from the fixture's send helper.
    EXPECT_EQ(post.headers.value(QStringLiteral("gdata-version")), QStringLiteral("3"));
    EXPECT_TRUE(post.body.contains("<title>Jo</title>"));
    EXPECT_EQ(post.status, 201);
    EXPECT_EQ(journal.at(1).status, 404);
}

TEST_F(FaultAndAuthTest, CodeAndRefreshFlowsIssueWorkingTokens)
{
    m_service.setClientCredentials(QStringLiteral("tavrel-client"), QStringLiteral("s3cret"));
    const QUrlQuery redirect = authorize();
    EXPECT_EQ(redirect.queryItemValue(QStringLiteral("state")), QStringLiteral("xyz"));
    // The code is percent-encoded because token() posts the form without encoding it.
    const std::string code =
        QUrl::toPercentEncoding(redirect.queryItemValue(QStringLiteral("code"))).toStdString();
    ASSERT_FALSE(code.empty());
    const std::string client = "&client_id=tavrel-client&client_secret=s3cret";
    const std::string redirectUri = "&redirect_uri=http%3A%2F%2F127.0.0.1%3A5555%2Fcb";

    // The right code with a wrong secret is refused with 401 invalid_client, and the code stays
    // usable for the next request.
    auto wrongSecret = token("grant_type=authorization_code&code=" + code + redirectUri +
                             "&client_id=tavrel-client&client_secret=no");
    EXPECT_EQ(wrongSecret->status, 401);
    EXPECT_EQ(jsonOf(wrongSecret).value(QStringLiteral("error")).toString(),
              QStringLiteral("invalid_client"));

    auto granted = token("grant_type=authorization_code&code=" + code + redirectUri + client);
    ASSERT_EQ(granted->status, 200) << granted->body;
    const QJsonObject tokens = jsonOf(granted);
    EXPECT_EQ(tokens.value(QStringLiteral("token_type")).toString(), QStringLiteral("Bearer"));
    EXPECT_GT(tokens.value(QStringLiteral("expires_in")).toInt(), 0);
    const std::string refresh = tokens.value(QStringLiteral("refresh_token")).toString().toStdString();
    // get() picks up m_token, so the next request proves the newly issued access token works.
    m_token = tokens.value(QStringLiteral("access_token")).toString().toStdString();
    auto me = get("/oauth2/v1/userinfo");
    ASSERT_EQ(me->status, 200);
    EXPECT_EQ(jsonOf(me).value(QStringLiteral("email")).toString(), m_service.ownerEmail());

    struct Row
    {
        std::string form;
        int status;
        const char* error;
    };
    // The first row reuses the code already redeemed above, so it must now fail as invalid_grant,
    // just like a made-up code or refresh token.
    const std::vector<Row> rows = {
        {"grant_type=authorization_code&code=" + code + redirectUri + client, 400,
         "invalid_grant"}, // used once
        {"grant_type=authorization_code&code=4%2Fmadeup" + redirectUri + client, 400, "invalid_grant"},
        {"grant_type=refresh_token&refresh_token=1%2Fmadeup" + client, 400, "invalid_grant"},
        {"grant_type=password" + client, 400, "unsupported_grant_type"},
    };
    for (const Row& row : rows) {
        auto r = token(row.form);
        EXPECT_EQ(r->status, row.status) << row.form;
        EXPECT_EQ(jsonOf(r).value(QStringLiteral("error")).toString(), QString::fromLatin1(row.error))
            << row.form;
    }

    // Once access tokens expire, requests get 401 with a Bearer challenge, while the refresh token
    // still yields a new access token.
    m_service.expireAccessTokens();
    auto expired = get("/feeds/default/private/full");
    EXPECT_EQ(expired->status, 401);
    EXPECT_NE(expired->get_header_value("WWW-Authenticate").find("Bearer"), std::string::npos);
    auto refreshed = token("grant_type=refresh_token&refresh_token=" +
                           QUrl::toPercentEncoding(QString::fromStdString(refresh)).toStdString() + client);
    ASSERT_EQ(refreshed->status, 200);
    m_token = jsonOf(refreshed).value(QStringLiteral("access_token")).toString().toStdString();
    EXPECT_EQ(get("/feeds/default/private/full")->status, 200);
}

// A script makes the token endpoint fail with the console's "token-fault KIND [COUNT [RETRY-AFTER]]": the
// next token requests are answered as the kind says, then it answers again, and nothing else is touched.
TEST_F(FaultAndAuthTest, TheConsolesTokenFaultsAnswerTheTokenEndpointAsTheirKindSays)
{
    localservice::ServiceConsole console(m_service);
    const std::string refresh =
        "grant_type=refresh_token&refresh_token=" +
        QUrl::toPercentEncoding(m_service.issueRefreshToken(m_service.ownerEmail())).toStdString();
    // The unset fields default to empty strings, and get_header_value returns "" for a missing
    // header, so rows such as empty-400 expect no error, no Retry-After and no Content-Type.
    struct Row
    {
        const char* command;
        int status; // 0: the connection closes without an answer
        const char* error = "";
        const char* retryAfter = "";
        const char* type = "";
    };
    const Row rows[] = {
        {"token-fault unavailable", 503, "", "30", "text/plain"},
        {"token-fault too-many 1 5", 429, "", "5", "text/plain"},
        {"token-fault html-400", 400, "", "", "text/html; charset=UTF-8"},
        {"token-fault empty-400", 400},
        {"token-fault invalid_grant", 400, "invalid_grant", "", "application/json"},
        {"token-fault invalid_client", 401, "invalid_client", "", "application/json"},
        {"token-fault unauthorized_client", 400, "unauthorized_client", "", "application/json"},
        {"token-fault invalid_request", 400, "invalid_request", "", "application/json"},
        {"token-fault invalid_scope", 400, "invalid_scope", "", "application/json"},
        {"token-fault closed", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.command);
        // The console answers every accepted command with "ok" followed by a line holding a single
        // dot.
        ASSERT_EQ(console.answer(row.command), QByteArray("ok\n.\n"));
        // A request to another endpoint both passes and leaves the token fault in place for the
        // request below.
        EXPECT_EQ(get("/feeds/metadata/default")->status, 200) << "other requests pass";
        auto r = token(refresh);
        if (row.status == 0) {
            EXPECT_FALSE(r && r->status > 0) << r->status;
        } else {
            ASSERT_TRUE(r);
            EXPECT_EQ(r->status, row.status);
            EXPECT_EQ(jsonOf(r).value(QStringLiteral("error")).toString(), QString::fromLatin1(row.error));
            EXPECT_EQ(r->get_header_value("Retry-After"), row.retryAfter);
            EXPECT_EQ(r->get_header_value("Content-Type"), row.type);
        }
        // Each fault set without a count is spent by one token request, so the next refresh
        // succeeds again.
        auto next = token(refresh);
        ASSERT_TRUE(next);
        EXPECT_EQ(next->status, 200) << "used up";
    }

    // A count, and 0 for as long as the faults stand; a hang holds the answer until they are cleared.
    ASSERT_EQ(console.answer("token-fault unavailable 2 0"), QByteArray("ok\n.\n"));
    // "unavailable 2 0" sets count 2 and Retry-After 0: two 503 answers, then 200.
    EXPECT_EQ(token(refresh)->status, 503);
    EXPECT_EQ(token(refresh)->status, 503);
    EXPECT_EQ(token(refresh)->status, 200);
    // Count 0 keeps the fault in place, so every token request fails until the faults are cleared.
    ASSERT_EQ(console.answer("token-fault invalid_grant 0"), QByteArray("ok\n.\n"));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(token(refresh)->status, 400);
    // The standing invalid_grant fault must be cleared first, or it would answer the request the
    // hang is meant to hold.
    ASSERT_EQ(console.answer("clear-faults"), QByteArray("ok\n.\n"));
    ASSERT_EQ(console.answer("token-fault hang"), QByteArray("ok\n.\n"));
    auto held = std::async(std::launch::async, [port = m_service.port(), refresh] {
        httplib::Client c("127.0.0.1", port);
        c.set_read_timeout(30);
        auto r = c.Post("/o/oauth2/token", refresh, "application/x-www-form-urlencoded");
        return r ? r->status : -1;
    });
    // The hang is seen through hangingRequests(), with waitUntil allowed up to 5000.
    EXPECT_TRUE(waitUntil([&] { return m_service.hangingRequests() == 1; }, 5000));
    ASSERT_EQ(console.answer("clear-faults"), QByteArray("ok\n.\n"));
    EXPECT_EQ(held.get(), 200);

    // A missing kind, an unknown kind, a count that is not a number, a negative count and an extra
    // argument are each rejected with the usage text.
    for (const char* wrong : {"token-fault", "token-fault sometimes", "token-fault unavailable many",
                              "token-fault unavailable -1", "token-fault unavailable 1 2 3"}) {
        SCOPED_TRACE(wrong);
        EXPECT_TRUE(console.answer(wrong).startsWith("error: token-fault KIND"));
    }
    // A 200 here shows that none of the rejected commands set a fault.
    EXPECT_EQ(token(refresh)->status, 200);
}

TEST_F(FaultAndAuthTest, RequestsWithoutAValidTokenAreRefused)
{
    // A lifetime of 0 makes the token issued next already expired, so it fills the expired-token
    // row.
    m_service.setAccessTokenLifetime(0);
    const std::string shortLived = m_service.issueAccessToken().toStdString();
    // The rows are no Authorization header, an unknown bearer token, a non-Bearer scheme and an
    // expired token; each is tried on all three protected paths.
    const std::vector<httplib::Headers> rows = {{},
                                                {{"Authorization", "Bearer nonsense"}},
                                                {{"Authorization", "Basic abc"}},
                                                {{"Authorization", "Bearer " + shortLived}}};
    for (const auto& headers : rows) {
        for (const char* path :
             {"/feeds/default/private/full", "/m8/feeds/contacts/default/full", "/oauth2/v1/userinfo"}) {
            auto r = m_client->Get(path, headers);
            ASSERT_TRUE(r);
            EXPECT_EQ(r->status, 401) << path;
            EXPECT_TRUE(r->has_header("WWW-Authenticate"));
        }
    }
    EXPECT_EQ(m_client->Get("/")->status, 200) << "the front page is public";
    // The fixture's valid token passed as an access_token query parameter is accepted in place of
    // the header.
    EXPECT_EQ(m_client->Get("/feeds/default/private/full?access_token=" + m_token)->status, 200)
        << "a browser can pass the token in the query";
}

TEST_F(FaultAndAuthTest, DeniedAuthorisationRedirectsWithAccessDenied)
{
    // With authorisation denied, the redirect carries error=access_denied and the original state
    // but no code.
    m_service.setAuthorizationDenied(true);
    const QUrlQuery redirect = authorize();
    EXPECT_EQ(redirect.queryItemValue(QStringLiteral("error")), QStringLiteral("access_denied"));
    EXPECT_FALSE(redirect.hasQueryItem(QStringLiteral("code")));
    EXPECT_EQ(redirect.queryItemValue(QStringLiteral("state")), QStringLiteral("xyz"));
}

} // namespace
} // namespace tavrel::test

/*
 * Serves the OAuth 2 endpoints and keeps every token in memory. authorize() stores a one-time code
 * in m_codes, tied to the owner's address and the redirect URI. token() trades that code, or a
 * refresh token, for a new access token. authorised() then checks each later request's bearer
 * token against m_accessTokens. An access token stops working when its expired flag is set or when
 * the steady clock passes its expiry. savedTokens() and restoreTokens() carry the tokens across a
 * restart through the wall-clock time kept in `until`.
 */
#include "OAuthResource.h"

#include "AtomText.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QUrl>
#include <QUrlQuery>

namespace tavrel::localservice {

// The state is held by reference, and authorize() reads its owner address on each call, so the
// state must outlive this object.
OAuthResource::OAuthResource(LocalServiceState& state) : m_state(state) {}

Response OAuthResource::authorize(const Request& r)
{
    const QString redirect = r.param("redirect_uri");
    // Both checks come before the client check, so a bad request gets 400 even from an unknown
    // client.
    if (redirect.isEmpty() || r.param("response_type") != QLatin1String("code"))
        return Response::text(400, "invalid_request: redirect_uri and response_type=code are required");
    // With no client id set, any client_id is accepted.
    if (!m_clientId.isEmpty() && r.param("client_id") != m_clientId)
        return Response::text(401, "invalid_client: The OAuth client was not found.");
    QUrl target(redirect);
    QUrlQuery q(target);
    if (m_denyAuthorization) {
        q.addQueryItem(QStringLiteral("error"), QStringLiteral("access_denied"));
    } else {
        const QString code = newToken("4_");
        m_codes.insert(code, {m_state.ownerEmail, redirect});
        q.addQueryItem(QStringLiteral("code"), code);
    }
    // The check is on the key, so a state sent empty is still echoed back empty.
    if (r.query.contains(QStringLiteral("state")))
        q.addQueryItem(QStringLiteral("state"), r.param("state"));
    target.setQuery(q);
    Response out = Response::text(302, {});
    out.header("Location", target.toEncoded());
    return out;
}

Response OAuthResource::token(const Request& r)
{
    // '+' becomes a space before QUrlQuery decodes anything, so "scope=a+b" reads "a b" while a
    // "%2B" still decodes to '+'.
    QUrlQuery form(QString::fromUtf8(r.body).replace(QLatin1Char('+'), QLatin1Char(' ')));
    auto value = [&](const char* key) {
        return form.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded);
    };
    QString id = value("client_id");
    QString secret = value("client_secret");
    const QString basic = r.header("authorization");
    // A Basic header overrides the form's credentials. The pair splits at its first colon, so a
    // secret may itself hold colons, and each half is percent-decoded.
    if (basic.startsWith(QLatin1String("Basic "), Qt::CaseInsensitive)) {
        const QString pair = QString::fromUtf8(QByteArray::fromBase64(basic.mid(6).trimmed().toLatin1()));
        id = QUrl::fromPercentEncoding(pair.section(QLatin1Char(':'), 0, 0).toUtf8());
        secret = QUrl::fromPercentEncoding(pair.section(QLatin1Char(':'), 1).toUtf8());
    }
    auto error = [](int status, const char* code, const char* description) {
        QJsonObject o;
        o.insert(QStringLiteral("error"), QString::fromLatin1(code));
        o.insert(QStringLiteral("error_description"), QString::fromLatin1(description));
        return Response::json(status, o);
    };
    // The secret is compared only when a secret is set; with no client id set, no credentials are
    // checked at all.
    if (!m_clientId.isEmpty() &&
        (id != m_clientId || (!m_clientSecret.isEmpty() && secret != m_clientSecret)))
        return error(401, "invalid_client", "The OAuth client was not found.");
    const QString grant = value("grant_type");
    QString email;
    QString refresh;
    if (grant == QLatin1String("authorization_code")) {
        auto it = m_codes.find(value("code"));
        if (it == m_codes.end())
            return error(400, "invalid_grant", "Malformed auth code.");
        // An absent redirect_uri skips this check. A mismatch still uses up the code, so it cannot
        // be tried again.
        if (!value("redirect_uri").isEmpty() && value("redirect_uri") != it->second) {
            m_codes.erase(it);
            return error(400, "redirect_uri_mismatch", "Bad Request");
        }
        email = it->first;
        // Erasing the code makes it single-use: a second exchange of it gets invalid_grant.
        m_codes.erase(it);
        // Only this grant issues a refresh token. The refresh grant leaves `refresh` empty, so its
        // answer has no refresh_token field.
        refresh = issueRefreshToken(email);
    } else if (grant == QLatin1String("refresh_token")) {
        auto it = m_refreshTokens.find(value("refresh_token"));
        if (it == m_refreshTokens.end())
            return error(400, "invalid_grant", "Token has been expired or revoked.");
        // The refresh token stays valid after use and can be traded again and again.
        email = *it;
    } else {
        return error(400, "unsupported_grant_type", "Invalid grant_type.");
    }
    QJsonObject o;
    o.insert(QStringLiteral("access_token"), issueAccessToken(email));
    o.insert(QStringLiteral("expires_in"), m_tokenLifetime);
    o.insert(QStringLiteral("token_type"), QStringLiteral("Bearer"));
    // The answer echoes the request's scope, which is an empty string when none was sent.
    o.insert(QStringLiteral("scope"), value("scope"));
    if (!refresh.isEmpty())
        o.insert(QStringLiteral("refresh_token"), refresh);
    return Response::json(200, o);
}

Response OAuthResource::userInfo(const Request& r) const
{
    QJsonObject o;
    // The id depends on the account's address alone, so the same account gets the same id.
    o.insert(QStringLiteral("id"), QString::number(qHash(r.account)));
    o.insert(QStringLiteral("email"), r.account);
    o.insert(QStringLiteral("verified_email"), true);
    return Response::json(200, o);
}

bool OAuthResource::authorised(const Request& r, QString* email)
{
    const QString h = r.header("authorization");
    QString token;
    // An Authorization header of any other scheme leaves `token` empty, so the query parameter is
    // read only when there is no header at all.
    if (h.startsWith(QLatin1String("Bearer "), Qt::CaseInsensitive))
        token = h.mid(7).trimmed();
    else if (h.isEmpty())
        token = r.param("access_token"); // lets a browser look at the feeds
    if (token.isEmpty())
        return false;
    auto it = m_accessTokens.find(token);
    // The steady clock is used here, so a change to the wall clock neither lengthens nor shortens
    // a token's life.
    if (it == m_accessTokens.end() || it->expired || std::chrono::steady_clock::now() >= it->expires)
        return false;
    if (email)
        *email = it->email;
    return true;
}

Response OAuthResource::unauthorised() const
{
    Response r =
        Response::html(401, "<HTML><HEAD><TITLE>Token invalid</TITLE></HEAD><BODY><H1>Token invalid</H1>"
                            "<H2>Error 401</H2></BODY></HTML>");
    r.header("WWW-Authenticate", "Bearer realm=\"https://accounts.google.com/\", error=invalid_token");
    return r;
}

QString OAuthResource::issueAccessToken(const QString& email)
{
    const QString token = newToken("ya29.");
    // The expiry is kept twice: as a steady-clock time for the checks, and as a UTC time that a
    // save can write.
    m_accessTokens.insert(
        token, Token{email, std::chrono::steady_clock::now() + std::chrono::seconds(m_tokenLifetime), false,
                     QDateTime::currentDateTimeUtc().addSecs(m_tokenLifetime)});
    return token;
}

QString OAuthResource::issueRefreshToken(const QString& email)
{
    const QString token = newToken("1_");
    m_refreshTokens.insert(token, email);
    return token;
}

void OAuthResource::revokeTokens()
{
    // Access tokens are only flagged, but refresh tokens are removed outright.
    expireAccessTokens();
    m_refreshTokens.clear();
}

void OAuthResource::expireAccessTokens()
{
    // Flagged tokens stay in the map. authorised() refuses them, and savedTokens() leaves them
    // out.
    for (Token& t : m_accessTokens)
        t.expired = true;
}

QJsonObject OAuthResource::savedTokens() const
{
    const auto now = std::chrono::steady_clock::now();
    // A QMap keyed by the token text puts each list in token order.
    QMap<QString, QJsonObject> access, refresh;
    for (auto it = m_accessTokens.constBegin(); it != m_accessTokens.constEnd(); ++it) {
        if (it->expired || now >= it->expires)
            continue;
        access.insert(it.key(), QJsonObject{{QStringLiteral("token"), it.key()},
                                            {QStringLiteral("email"), it->email},
                                            {QStringLiteral("expires"), AtomText::isoTime(it->until)}});
    }
    // Refresh tokens have no expiry, so all of them are saved.
    for (auto it = m_refreshTokens.constBegin(); it != m_refreshTokens.constEnd(); ++it)
        refresh.insert(it.key(), QJsonObject{{QStringLiteral("token"), it.key()},
                                             {QStringLiteral("email"), it.value()}});
    QJsonObject out;
    // An empty list is left out of the save; restoreTokens() reads a missing key as an empty
    // array.
    if (!access.isEmpty()) {
        QJsonArray list;
        for (const QJsonObject& o : access)
            list.append(o);
        out.insert(QStringLiteral("access"), list);
    }
    if (!refresh.isEmpty()) {
        QJsonArray list;
        for (const QJsonObject& o : refresh)
            list.append(o);
        out.insert(QStringLiteral("refresh"), list);
    }
    return out;
}

void OAuthResource::restoreTokens(const QJsonObject& saved)
{
    // The time left is measured on the wall clock against the saved expiry, then rebuilt on the
    // steady clock. A time that is not valid gives 0 here, so that token is skipped.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const QJsonValue& v : saved.value(QStringLiteral("access")).toArray()) {
        const QJsonObject o = v.toObject();
        const QDateTime until = AtomText::parseTime(o.value(QStringLiteral("expires")).toString());
        const qint64 left = now.msecsTo(until);
        if (left <= 0)
            continue;
        // The clock counts nanoseconds in 64 bits, some 292 years: a token good for longer is good for as
        // long as the clock counts, and the save written again still says when it expires.
        const auto start = std::chrono::steady_clock::now();
        // Comparing in milliseconds before adding keeps the time point from overflowing. For
        // example, left = 1500 gives start + 1.5 s.
        const auto most = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::time_point::max() - start);
        const auto expires = std::chrono::milliseconds(left) < most
                                 ? start + std::chrono::milliseconds(left)
                                 : std::chrono::steady_clock::time_point::max();
        // QHash::insert replaces an entry with the same token text; tokens issued since the start
        // are kept beside the restored ones.
        m_accessTokens.insert(o.value(QStringLiteral("token")).toString(),
                              Token{o.value(QStringLiteral("email")).toString(), expires, false, until});
    }
    for (const QJsonValue& v : saved.value(QStringLiteral("refresh")).toArray()) {
        const QJsonObject o = v.toObject();
        m_refreshTokens.insert(o.value(QStringLiteral("token")).toString(),
                               o.value(QStringLiteral("email")).toString());
    }
}

void OAuthResource::setClientCredentials(const QString& clientId, const QString& clientSecret)
{
    m_clientId = clientId;
    m_clientSecret = clientSecret;
}

QString OAuthResource::newToken(const char* prefix)
{
    // The counter is bumped first, so no two tokens of this object share their hash input. It is
    // also appended in plain digits, so the third token ends in "3".
    ++m_tokenCounter;
    const QByteArray raw = QByteArray::number(m_tokenCounter) +
                           QByteArray::number(QDateTime::currentMSecsSinceEpoch()) +
                           QByteArray::number(quintptr(this));
    // Base64url without padding lets a token travel as the access_token query parameter without
    // escaping.
    return QString::fromLatin1(prefix) +
           QString::fromLatin1(
               QCryptographicHash::hash(raw, QCryptographicHash::Sha1)
                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)) +
           QString::number(m_tokenCounter);
}

} // namespace tavrel::localservice

#pragma once

#include "LocalServiceState.h"
#include "Request.h"
#include "Response.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QPair>
#include <QString>
#include <chrono>

namespace tavrel::localservice {

// OAuth 2: the authorisation page (approves the account's owner at once), the token endpoint
// (authorisation code and refresh token grants), the user's address, and the check of the bearer token
// every other request carries.
class OAuthResource
{
public:
    // A token request is a short form, asked for without a token: a larger body is refused unread.
    static constexpr qint64 kMostFormBytes = 8192;

    explicit OAuthResource(LocalServiceState& state);

    Response authorize(const Request& r);
    Response token(const Request& r);
    Response userInfo(const Request& r) const;

    // Whether `r` carries a valid, unexpired token (header, or access_token for a browser); whose in `email`.
    bool authorised(const Request& r, QString* email = nullptr);
    Response unauthorised() const;

    QString issueAccessToken(const QString& email); // valid for the set lifetime
    QString issueRefreshToken(const QString& email);
    void expireAccessTokens(); // every access token issued so far stops working
    void revokeTokens();       // every token issued so far stops working, refresh tokens too
    // The tokens still good, for a save (sorted, so that a save of the same service reads the same), and
    // those of a save taken back beside the ones issued since: a client signed in before a restart stays
    // signed in. Codes of a sign-in under way are not saved.
    QJsonObject savedTokens() const;
    void restoreTokens(const QJsonObject& saved);
    void setClientCredentials(const QString& clientId, const QString& clientSecret);
    void setAccessTokenLifetime(int seconds) { m_tokenLifetime = seconds; }
    void setAuthorizationDenied(bool denied) { m_denyAuthorization = denied; }

private:
    struct Token
    {
        QString email;
        std::chrono::steady_clock::time_point expires;
        bool expired = false;
        QDateTime until; // when it expires, as a save says it
    };

    QString newToken(const char* prefix);

    LocalServiceState& m_state;
    QString m_clientId, m_clientSecret;
    int m_tokenLifetime = 3600;
    QHash<QString, Token> m_accessTokens;
    QHash<QString, QString> m_refreshTokens;         // token -> email
    QHash<QString, QPair<QString, QString>> m_codes; // code -> (email, redirect uri)
    quint64 m_tokenCounter = 0;
    bool m_denyAuthorization = false;
};

} // namespace tavrel::localservice

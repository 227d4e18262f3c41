#pragma once

#include "platform/gdata/GDataAuthorizer.h"
#include "platform/gdata/OAuth2Configuration.h"
#include "platform/runtime/Timing.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QVariantMap>
#include <memory>
#include <mutex>

namespace tavrel {

// An OAuth 2 authentication of one user: the tokens handed out by the identity provider, the user's
// address, and what is needed to renew the access token. Shared (by shared_ptr) between the account
// and the services on their worker threads; every member is safe to call from any thread.
//
// Token requests go out from one process-wide thread of their own, so that a refresh survives the end
// of the worker that asked for it; while one is under way, further refreshes join it instead of sending
// another. Completions run on the thread that asked (it needs a running event loop), never inside the
// token thread.
//
// Only the token endpoint's refusal of the grant or the client (isRefusal) means the tokens are dead:
// every later refresh and every request to the service is answered with that refusal at once, without
// a byte on the wire, until a sign-in brings new tokens (setKeysForResponseString, setRefreshToken).
// Any other failure of a token request (no answer within kTokenRequestTimeLimit, a closed connection, a
// 5xx or 429, an answer that is no such refusal) is passing: the request is sent again after a wait that
// doubles with each failure in a row and is never shorter than the endpoint's Retry-After, and the
// askers wait for it, each for at most kTokenWaitPatience (then they hear the failure). An asker who
// comes while the next try waits joins it; none sends a token request of its own.
class OAuth2Authentication : public GDataAuthorizer, public std::enable_shared_from_this<OAuth2Authentication>
{
public:
    static const QString kErrorDomain; // "com.tavrel.OAuth2"
    enum ErrorCode {
        kErrorWindowClosed = -1000,        // the user ended the sign-in
        kErrorTokenRequestFailed = -1001,  // no answer, or an answer without a token
        kErrorNoRefreshToken = -1002,      // nothing to renew the access token with
        kErrorAuthorizationFailed = -1003, // the sign-in was refused or did not come back as expected
        kErrorSignInTimedOut = -1004,      // the sign-in did not end within OAuth2SignIn::kTimeLimit
        // An answer of the token endpoint with an HTTP error has that status as code, and its OAuth 2
        // error (if any) under kProviderErrorKey.
    };
    static inline const QString kProviderErrorKey = QStringLiteral("error");

    // Posted (on the token thread) when the token endpoint first refuses this authentication's tokens:
    // the object is the authentication's address (quintptr), the user info's kRefusalKey the error.
    static inline const QString kTokensRefusedNotification = QStringLiteral("OAuth2TokensRefused");
    static inline const QString kRefusalKey = QStringLiteral("refusal");

    // The access token counts as expired this long before its stated end, so that a request signed
    // just before the end does not arrive too late; at most half the lifetime of a token the provider
    // handed out, so that a short-lived token is still used. Tests may shorten it.
    static inline int expiryMarginSeconds = 60;

    // Each token request's time limit; the first wait after a failed one (doubled with each failure in a
    // row, up to the longest; Retry-After may ask for more); how long an asker waits through failed tries.
    static inline const Timing kTokenRequestTimeLimit{"tokenRequestTimeLimit", 30 * 1000};
    static inline const Timing kTokenRetryFirstWait{"tokenRetryFirstWait", 1000};
    static inline const Timing kTokenRetryLongestWait{"tokenRetryLongestWait", 60 * 1000};
    static inline const Timing kTokenWaitPatience{"tokenWaitPatience", 60 * 1000};

    static std::shared_ptr<OAuth2Authentication> create(const OAuth2Configuration& configuration);
    // Rebuilds an authentication from persistenceResponseString(); null when the text holds no token.
    static std::shared_ptr<OAuth2Authentication>
    authenticationWithResponseString(const OAuth2Configuration& configuration, const QString& responseString);

    ~OAuth2Authentication() override;

    OAuth2Configuration configuration() const;

    QString accessToken() const;
    QString refreshToken() const;
    QString tokenType() const;
    QString scope() const;
    QDateTime expirationDate() const; // UTC; invalid when the provider gave no lifetime
    QString userEmail() const override;
    void setAccessToken(const QString& accessToken);
    void setRefreshToken(const QString& refreshToken);
    void setExpirationDate(const QDateTime& expirationDate);
    void setUserEmail(const QString& userEmail);

    // Takes the fields of a token-endpoint answer ("access_token", "refresh_token", "expires_in",
    // "token_type", "scope"); a refresh answer without a refresh token keeps the old one.
    void setKeysForResponseDictionary(const QVariantMap& response);
    // The tokens, their end, the scope and the address as URL-query text, and back. Answers false (and
    // changes nothing) for text that holds neither an access nor a refresh token.
    QString persistenceResponseString() const;
    bool setKeysForResponseString(const QString& responseString);

    bool isAccessTokenExpired() const;

    // Whether the error is the token endpoint's refusal of the grant or of the client: an OAuth 2 error
    // answer (RFC 6749, section 5.2: a JSON object) of status 400 or 401 whose "error" is invalid_grant,
    // invalid_client or unauthorized_client. Anything else is a passing fault.
    static bool isRefusal(const Error& error);
    // Whether the token endpoint fails for some authentication now: from the first passing fault of a
    // spell until an answer of the endpoint ends it (a token or a refusal).
    static bool isTokenEndpointFailing();
    // Posted (on any thread) when isTokenEndpointFailing() changes; the user info's kFailingKey says how.
    static inline const QString kTokenEndpointFailingNotification =
        QStringLiteral("OAuth2TokenEndpointFailing");
    static inline const QString kFailingKey = QStringLiteral("failing");
    // The refusal that holds every request back until new tokens come; null while the tokens may work.
    Error refusal() const;
    // Holds every request back with `refusal` until new tokens come (the service refused them some
    // other way); a null error changes nothing.
    void refuseUntilSignedIn(const Error& refusal);

    // GDataAuthorizer. authorizeRequest calls `done` at once, before returning, when the token is usable;
    // otherwise after the refresh, so the request must outlive the call until then.
    void authorizeRequest(QNetworkRequest* request, Completion done) override;
    bool authorizeRequestNow(QNetworkRequest* request) override;
    void refreshAccessToken(Completion done) override;
    // A request signed with `refusedAuthorization` was answered 401: when a newer token came meanwhile
    // (another asker's refresh), `done` hears at once that it may sign again; else as refreshAccessToken.
    void refreshAccessTokenRefused(const QByteArray& refusedAuthorization, Completion done) override;
    bool canAuthorize() const override;
    QUrl serviceURL() const override;

    // How many token requests this authentication sent (diagnostics and tests).
    int tokenRequestCount() const;

private:
    explicit OAuth2Authentication(const OAuth2Configuration& configuration);

    struct Waiter
    {
        QPointer<QObject> context; // lives in the asking thread
        Completion done;
        qint64 askedAt = 0; // steady milliseconds
    };
    // Sends the token request after `delayMs`, on the token thread.
    void scheduleTokenRequest(qint64 delayMs);
    void sendTokenRequest();
    // A token request that got no answer of the endpoint: waits and tries again for those who still wait.
    void tokenRequestFailed(const Error& error, double retryAfterSeconds);
    void finishRefresh(const Error& error);
    void setFailing(bool failing, bool tell = true);
    static void deliver(const Waiter& waiter, const Error& error);

    mutable std::mutex m_mutex;
    OAuth2Configuration m_configuration;
    QString m_accessToken;
    QString m_refreshToken;
    QString m_tokenType;
    QString m_scope;
    QDateTime m_expirationDate;
    int m_expiryMargin = -1; // seconds; -1: expiryMarginSeconds
    QString m_userEmail;
    bool m_refreshing = false; // a token request is under way or waits for its time
    Error m_refusal;
    QList<Waiter> m_waiters;
    int m_tokenRequestCount = 0;
    int m_failuresInARow = 0;
    qint64 m_notBefore = 0; // steady milliseconds before which no token request goes
    Error m_lastFailure;
    bool m_failing = false; // counted in isTokenEndpointFailing()
};

} // namespace tavrel

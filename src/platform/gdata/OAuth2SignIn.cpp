/*
 * Runs one authorization-code sign-in at a time. signIn builds a network manager, a Qt OAuth2 flow
 * and a loopback reply handler, wires their signals, starts a single-shot time limit and calls
 * grant. The flow's browser request is stored and handed to the browser opener. A grant makes
 * onGranted copy the tokens into a new OAuth2Authentication and fetch the user's address with it.
 * Each ending (listen failure, provider error, refused code, timeout, cancel, user-info reply)
 * goes through finish, which takes the completion handler out before tearDown, so isSigningIn is
 * false by the time the handler runs.
 */
#include "platform/gdata/OAuth2SignIn.h"

#include "platform/gdata/OAuth2LoopbackReplyHandler.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/system/TQLog.h"

#include <QDesktopServices>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QOAuth2AuthorizationCodeFlow>
#include <QTimer>
#include <mutex>

namespace tavrel {

namespace {
// Guards the process-wide default opener; both the setter and the getter lock it.
std::mutex s_openerMutex;
// A function-local static, built on first use; an empty function means no default was set.
OAuth2SignIn::BrowserOpener& openerSlot()
{
    static OAuth2SignIn::BrowserOpener opener;
    return opener;
}

Error signInError(qint64 code, const QString& description)
{
    return Error(OAuth2Authentication::kErrorDomain, code, {{Error::kLocalizedDescriptionKey, description}});
}
} // namespace

void OAuth2SignIn::setDefaultBrowserOpener(BrowserOpener opener)
{
    std::lock_guard lock(s_openerMutex);
    openerSlot() = std::move(opener);
}

OAuth2SignIn::BrowserOpener OAuth2SignIn::defaultBrowserOpener()
{
    std::lock_guard lock(s_openerMutex);
    if (openerSlot())
        return openerSlot();
    // Without a set default, the opener tries the system browser and always posts
    // kBrowserPageOpenedNotification, with kOpenedKey telling whether it opened.
    return [](const QUrl& url) {
        const bool opened = QDesktopServices::openUrl(url);
        if (!opened)
            TQLog("E: OAuth2SignIn: Cannot open the browser for %@", url.toString());
        NotificationCenter::defaultCenter().post(kBrowserPageOpenedNotification, QVariant(),
                                                 {{kOpenedKey, opened}});
    };
}

// The opener is copied once here, so a later setDefaultBrowserOpener does not reach this object;
// setBrowserOpener does.
OAuth2SignIn::OAuth2SignIn(const OAuth2Configuration& configuration, QObject* parent)
    : QObject(parent), m_configuration(configuration), m_browserOpener(defaultBrowserOpener())
{}

OAuth2SignIn::~OAuth2SignIn() = default;

void OAuth2SignIn::signIn(CompletionHandler completionHandler)
{
    // A sign-in is running exactly while a completion handler is held.
    if (isSigningIn())
        return;
    // An empty handler becomes a no-op so isSigningIn turns true; a null one would make every
    // callback below return early.
    m_completionHandler = completionHandler ? std::move(completionHandler)
                                            : [](std::shared_ptr<OAuth2Authentication>, const Error&) {};

    m_network = new QNetworkAccessManager(this);
    m_flow = new QOAuth2AuthorizationCodeFlow(m_network, this);
    // Port 0 lets the system pick a free port on the local host.
    m_replyHandler = new OAuth2LoopbackReplyHandler(QHostAddress(QHostAddress::LocalHost), 0, this);
    if (!m_replyHandler->isListening()) {
        // Ends synchronously, inside signIn: finish tears down what was just built and calls the
        // handler before signIn returns.
        finish(nullptr, signInError(OAuth2Authentication::kErrorAuthorizationFailed,
                                    QStringLiteral("Cannot listen on the loopback for the sign-in.")));
        return;
    }
    m_flow->setReplyHandler(m_replyHandler);
    m_flow->setAuthorizationUrl(m_configuration.authorizationURL());
    m_flow->setAccessTokenUrl(m_configuration.tokenURL());
    m_flow->setClientIdentifier(m_configuration.clientID());
    m_flow->setClientIdentifierSharedKey(m_configuration.clientSecret());
    m_flow->setScope(m_configuration.scope());

    connect(m_flow, &QAbstractOAuth::authorizeWithBrowser, this, [this](const QUrl& url) {
        // Kept so openPageAgain can open the same page without a new grant.
        m_authorizationPage = url;
        if (m_browserOpener)
            m_browserOpener(url);
    });
    connect(m_flow, &QAbstractOAuth::granted, this, &OAuth2SignIn::onGranted);
    connect(m_flow, &QAbstractOAuth2::error, this,
            [this](const QString& error, const QString& description, const QUrl&) {
                onAuthorizationError(error, description);
            });
    connect(m_replyHandler, &OAuth2LoopbackReplyHandler::tokenRequestFailed, this,
            [this](int status, const QString& reason) {
                // A positive HTTP status becomes the error code, e.g. 400; otherwise
                // kErrorTokenRequestFailed is used.
                finish(nullptr,
                       signInError(status > 0 ? status : OAuth2Authentication::kErrorTokenRequestFailed,
                                   QStringLiteral("The sign-in code was not accepted (%1).").arg(reason)));
            });
    m_timeLimit = new QTimer(this);
    m_timeLimit->setSingleShot(true);
    connect(m_timeLimit, &QTimer::timeout, this, [this] {
        const QString host = m_configuration.authorizationURL().host();
        TQLog("E: OAuth2SignIn: no sign-in at %@ after %@ ms", host,
              QString::number(kTimeLimit.milliseconds()));
        finish(nullptr, signInError(OAuth2Authentication::kErrorSignInTimedOut,
                                    QStringLiteral("The sign-in at %1 did not end in time.").arg(host)));
    });
    m_timeLimit->start(int(kTimeLimit.milliseconds()));
    TQLog("OAuth2SignIn: waiting for the sign-in at %@", m_configuration.authorizationURL().host());
    // Must come last: grant may ask for the browser at once, and the handlers above must be
    // connected by then.
    m_flow->grant();
}

void OAuth2SignIn::cancelSignIn()
{
    if (!isSigningIn())
        return;
    // Ends with the same code as a refusal on the provider's page.
    finish(nullptr,
           signInError(OAuth2Authentication::kErrorWindowClosed, QStringLiteral("The sign-in was closed.")));
}

void OAuth2SignIn::openPageAgain()
{
    // Does nothing before the flow has asked for the browser, after the sign-in ended, or without
    // an opener.
    if (!isSigningIn() || !m_authorizationPage.isValid() || !m_browserOpener)
        return;
    TQLog("OAuth2SignIn: asking for the sign-in page at %@ again", m_authorizationPage.host());
    m_browserOpener(m_authorizationPage);
}

void OAuth2SignIn::onAuthorizationError(const QString& error, const QString& description)
{
    if (!isSigningIn())
        return;
    // A user who refuses on the provider's page has closed the sign-in.
    if (error == QLatin1String("access_denied")) {
        finish(nullptr, signInError(OAuth2Authentication::kErrorWindowClosed,
                                    QStringLiteral("The sign-in was closed.")));
        return;
    }
    // trimmed drops the trailing space when the description is empty.
    finish(nullptr,
           signInError(OAuth2Authentication::kErrorAuthorizationFailed,
                       QStringLiteral("The sign-in failed: %1 %2").arg(error, description).trimmed()));
}

void OAuth2SignIn::onGranted()
{
    if (!isSigningIn())
        return;
    auto authentication = OAuth2Authentication::create(m_configuration);
    QVariantMap tokens = m_flow->extraTokens();
    tokens.insert(QStringLiteral("access_token"), m_flow->token());
    if (!m_flow->refreshToken().isEmpty())
        tokens.insert(QStringLiteral("refresh_token"), m_flow->refreshToken());
    // Turns the absolute expiry into seconds from now, e.g. one hour ahead gives 3600.
    if (m_flow->expirationAt().isValid())
        tokens.insert(QStringLiteral("expires_in"),
                      QDateTime::currentDateTimeUtc().secsTo(m_flow->expirationAt().toUTC()));
    // The flow keeps the type to itself; it only accepts bearer tokens.
    if (!tokens.contains(QStringLiteral("token_type")))
        tokens.insert(QStringLiteral("token_type"), QStringLiteral("Bearer"));
    authentication->setKeysForResponseDictionary(tokens);

    // The address comes from the user-info endpoint.
    QNetworkRequest request(m_configuration.userInfoURL());
    // The request carries the tokens just stored in the new authentication.
    authentication->authorizeRequestNow(&request);
    QNetworkReply* reply = m_network->get(request);
    // Capturing the authentication keeps it alive until the reply; deleteLater comes first so
    // every exit frees the reply, and a sign-in that ended meanwhile (cancel, timeout) drops the
    // result.
    connect(reply, &QNetworkReply::finished, this, [this, reply, authentication] {
        reply->deleteLater();
        if (!isSigningIn())
            return;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QString email =
            QJsonDocument::fromJson(reply->readAll()).object().value(QStringLiteral("email")).toString();
        // An empty address fails the sign-in even on a successful HTTP reply.
        if (reply->error() != QNetworkReply::NoError || email.isEmpty()) {
            finish(nullptr, signInError(status > 0 ? status : OAuth2Authentication::kErrorAuthorizationFailed,
                                        QStringLiteral("Cannot read the signed-in user's address: %1")
                                            .arg(reply->errorString())));
            return;
        }
        authentication->setUserEmail(email);
        finish(authentication, Error());
    });
}

void OAuth2SignIn::finish(std::shared_ptr<OAuth2Authentication> authentication, const Error& error)
{
    // Clearing the handler before tearDown and the call makes any later finish a no-op, and lets
    // the handler start a new sign-in whose objects tearDown will not destroy.
    CompletionHandler handler = std::move(m_completionHandler);
    m_completionHandler = nullptr;
    tearDown();
    if (handler)
        handler(std::move(authentication), error);
}

void OAuth2SignIn::tearDown()
{
    // Stopped so it cannot fire into a later sign-in.
    if (m_timeLimit) {
        m_timeLimit->stop();
        m_timeLimit->deleteLater();
        m_timeLimit = nullptr;
    }
    // Called from their own signals: let them return first.
    if (m_replyHandler) {
        // Stops listening at once, though the object itself is deleted later.
        m_replyHandler->close();
        m_replyHandler->deleteLater();
    }
    if (m_flow)
        m_flow->deleteLater();
    if (m_network)
        m_network->deleteLater();
    // Nulled so the next signIn builds fresh objects.
    m_replyHandler = nullptr;
    m_flow = nullptr;
    m_network = nullptr;
    // Cleared so openPageAgain does nothing until the next flow asks for the browser.
    m_authorizationPage = QUrl();
}

} // namespace tavrel

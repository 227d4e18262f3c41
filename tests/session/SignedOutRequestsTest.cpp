#include "SessionFixture.h"
#include "TokenFaults.h"
#include "actions/DocumentActions.h"
#include "model/Contact.h"
#include "model/ContextFetch.h"
#include "model/File.h"
#include "model/FileCachedFile.h"
#include "model/TQMOCMaster.h"
#include "model/TQMOCMasterUpdateScheduler.h"
#include "platform/gdata/OAuth2Authentication.h"
#include "platform/runtime/Invocation.h"
#include "platform/runtime/OperationQueue.h"
#include "platform/runtime/Timing.h"
#include "platform/store/FetchRequest.h"
#include "support/WaitUntil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string_view>

namespace tavrel::test {

namespace {

const QString kSecond = QStringLiteral("second@tavrel.test");
const QString kTokenPath = QStringLiteral("/o/oauth2/token");

class SignedOutRequestsTest : public SessionTest
{
protected:
    // Every person of the account gets a photo, so that reading one's picture asks for it.
    void givePhotos()
    {
        QJsonObject seed = QJsonDocument::fromJson(m_account.service.exportSeed()).object();
        QJsonArray contacts = seed.value(QStringLiteral("contacts")).toArray();
        ASSERT_FALSE(contacts.isEmpty());
        // One pixel, as PNG.
        const QString png = QStringLiteral("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+"
                                           "M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==");
        for (qsizetype i = 0; i < contacts.size(); ++i) {
            QJsonObject contact = contacts.at(i).toObject();
            contact.insert(QStringLiteral("photoBase64"), png);
            contact.insert(QStringLiteral("photoMimeType"), QStringLiteral("image/png"));
            contacts[i] = contact;
        }
        seed.insert(QStringLiteral("contacts"), contacts);
        QString error;
        ASSERT_TRUE(m_account.service.loadSeed(QJsonDocument(seed).toJson(), &error)) << error.toStdString();
    }

    static QList<std::shared_ptr<File>> files(TQSession& session)
    {
        return ContextFetch::executeFetchRequestSafely<File>(session.mocManager()->masterMOC(),
                                                             FetchRequest(QStringLiteral("File")));
    }
    static QList<std::shared_ptr<Contact>> contacts(TQSession& session)
    {
        return ContextFetch::executeFetchRequestSafely<Contact>(session.mocManager()->masterMOC(),
                                                                FetchRequest(QStringLiteral("Contact")));
    }
    // What a redraw of rows and people reads: each document's copy (its thumbnail is made from it) and
    // each person's photo.
    static void readCopiesAndPhotos(TQSession& session)
    {
        for (const auto& file : files(session)) {
            file->filePath();
            file->iconPath();
        }
        for (const auto& contact : contacts(session))
            contact->avatar();
    }
    static bool idle(TQSession& session)
    {
        return session.queueManager()->heavyQueue()->operationCount() == 0 &&
               session.queueManager()->lightQueue()->operationCount() == 0;
    }

    // The requests signed with, or asking to renew, the authentication's tokens as they are now.
    QList<localservice::JournalEntry> requestsOf(const OAuth2Authentication& authentication) const
    {
        const QString bearer = QStringLiteral("Bearer ") + authentication.accessToken();
        const QByteArray refresh = QUrl::toPercentEncoding(authentication.refreshToken());
        QList<localservice::JournalEntry> found;
        for (const auto& entry : m_account.service.journal())
            if (entry.path == kTokenPath ? entry.body.contains(refresh)
                                         : entry.headers.value(QStringLiteral("authorization")) == bearer)
                found.append(entry);
        return found;
    }
    // Every request but those of the other account: one its tokens do not account for went out for
    // the account signed out, signed or not.
    QList<localservice::JournalEntry> requestsBesides(const OAuth2Authentication& other) const
    {
        const QList<localservice::JournalEntry> others = requestsOf(other);
        QList<localservice::JournalEntry> found;
        for (const auto& entry : m_account.service.journal())
            if (!std::any_of(others.cbegin(), others.cend(), [&](const auto& mine) {
                    return mine.rawTarget == entry.rawTarget && mine.body == entry.body &&
                           mine.headers == entry.headers;
                }))
                found.append(entry);
        return found;
    }
    static QStringList described(const QList<localservice::JournalEntry>& entries)
    {
        QStringList lines;
        for (const auto& entry : entries)
            lines << entry.method + QLatin1Char(' ') + entry.rawTarget;
        return lines;
    }
};

} // namespace

// The service stopped knowing one account's tokens. One refresh is refused, and from then on nothing
// that needs them goes out for that account: not the poll however often its timer fires, not a row's
// copy or a person's photo however often they are read, not what the user asks for (it fails at once
// with the sign-in's refusal). The other account's session goes on meanwhile. Signed in again, the poll
// goes on, and the copies and photos are asked for at their next read.
TEST_F(SignedOutRequestsTest, NothingThatNeedsTheRefusedTokensGoesOutUntilTheAccountSignsInAgain)
{
    givePhotos();
    ASSERT_FALSE(HasFatalFailure());
    Timing::Override tick("activeAPPTimerInterval", 20);
    Timing::Override interval("fastUpdateInterval", 20);
    TQSession first(makeAccount(m_account.service.ownerEmail()));
    TQSession second(makeAccount(kSecond));
    ASSERT_TRUE(startAndSettle(first));
    ASSERT_TRUE(startAndSettle(second));
    ASSERT_EQ(first.state(), TQSession::kRunning);
    ASSERT_EQ(second.state(), TQSession::kRunning);
    ASSERT_FALSE(files(first).isEmpty());
    ASSERT_FALSE(contacts(first).isEmpty());
    const std::shared_ptr<OAuth2Authentication> tokens = first.account()->authToken();
    const std::shared_ptr<OAuth2Authentication> otherTokens = second.account()->authToken();

    // As after a restart of the service: it knows neither of the account's tokens any more.
    m_account.service.clearJournal();
    tokens->setAccessToken(QStringLiteral("forgotten"));
    tokens->setRefreshToken(QStringLiteral("forgotten-too"));
    ASSERT_TRUE(waitUntil([&] { return first.needsSignIn(); }, 10000));
    EXPECT_FALSE(second.needsSignIn());
    ASSERT_TRUE(waitUntil([&] { return idle(first); }, 10000));
    const auto refreshes = [&] {
        qsizetype count = 0;
        for (const auto& entry : requestsBesides(*otherTokens))
            count += entry.path == kTokenPath;
        return count;
    };
    EXPECT_EQ(refreshes(), 1);
    EXPECT_TRUE(OAuth2Authentication::isRefusal(tokens->refusal()));
    m_account.service.clearJournal();

    struct Row
    {
        const char* name;
        std::function<void()> act;
        // What shows that the act had its chance to send: the other account's own requests of it.
        std::function<bool()> done;
    };
    const auto otherRequests = [&](const QString& method, const QString& prefix) {
        qsizetype count = 0;
        for (const auto& entry : requestsOf(*otherTokens))
            count += entry.method == method && entry.path.startsWith(prefix);
        return count;
    };
    std::optional<Error> renamed;
    std::optional<Error> downloaded;
    const auto answer = [](std::optional<Error>* into) {
        return Invocation::invocationWithFunction(QStringLiteral("answered"), [into](Invocation& call) {
            *into = call.argument(3).value<Error>();
            return QVariant();
        });
    };
    TQMOCMasterUpdateScheduler* scheduler = first.mocManager()->masterMOC()->updateScheduler();
    QDateTime lastTick = scheduler->lastUpdate();
    int ticks = 0;
    const QList<Row> rows = {
        {"the poll's timer fires again and again", [] {},
         [&] {
             if (scheduler->lastUpdate() != lastTick) {
                 lastTick = scheduler->lastUpdate();
                 ++ticks;
             }
             return ticks >= 5 && otherRequests(QStringLiteral("GET"), kChanges) >= 5;
         }},
        {"the rows' copies and the people's photos are read on every redraw",
         [&] {
             for (int redraw = 0; redraw < 5; ++redraw) {
                 readCopiesAndPhotos(first);
                 readCopiesAndPhotos(second);
             }
         },
         [&] {
             return otherRequests(QStringLiteral("GET"), QStringLiteral("/feeds/download/")) +
                            otherRequests(QStringLiteral("GET"), QStringLiteral("/feeds/default/media/")) >
                        0 &&
                    otherRequests(QStringLiteral("GET"), QStringLiteral("/m8/feeds/photos/")) > 0 &&
                    idle(second);
         }},
        {"the user renames a document and downloads another",
         [&] {
             const auto all = files(first);
             first.documentManager()->executeRequest(
                 DocumentActions::rename({}, all.first(), QStringLiteral("Renamed while signed out")),
                 answer(&renamed));
             first.documentManager()->executeRequest(
                 DocumentActions::getFiles({}, {QVariant::fromValue(ManagedObjectPtr(all.last()))}),
                 answer(&downloaded));
         },
         [&] { return renamed.has_value() && downloaded.has_value(); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.act();
        ASSERT_TRUE(waitUntil(row.done, 20000));
        EXPECT_TRUE(waitUntil([&] { return idle(first); }, 10000));
        const QStringList sent = described(requestsBesides(*otherTokens));
        EXPECT_TRUE(sent.isEmpty()) << sent.join(QLatin1Char('\n')).toStdString();
    }
    EXPECT_TRUE(TQSession::isSignInRefusal(*renamed)) << renamed->description().toStdString();
    EXPECT_TRUE(TQSession::isSignInRefusal(*downloaded)) << downloaded->description().toStdString();
    EXPECT_TRUE(first.needsSignIn());
    EXPECT_FALSE(second.needsSignIn());
    for (const auto& file : files(first))
        EXPECT_TRUE(!file->fileCachedFile() || file->fileCachedFile()->storedValue().isEmpty())
            << file->title().toStdString();

    // Signed in again: the same authentication takes the new tokens, and the waiting work goes.
    const QString address = m_account.service.ownerEmail();
    ASSERT_TRUE(tokens->setKeysForResponseString(
        QStringLiteral("access_token=%1&refresh_token=%2&email=%3")
            .arg(m_account.service.issueAccessToken(address), m_account.service.issueRefreshToken(address),
                 QString::fromLatin1(QUrl::toPercentEncoding(address)))));
    first.signedInAgain();
    EXPECT_FALSE(first.needsSignIn());
    EXPECT_TRUE(waitUntil(
        [&] {
            for (const auto& entry : requestsOf(*tokens))
                if (entry.path == kChanges && entry.status == 200)
                    return true;
            return false;
        },
        10000));
    const auto copies = [&](TQSession& session) {
        qsizetype count = 0;
        for (const auto& file : files(session))
            count += file->fileCachedFile() && !file->fileCachedFile()->storedValue().isEmpty();
        return count;
    };
    ASSERT_GT(copies(second), 0);
    readCopiesAndPhotos(first);
    EXPECT_TRUE(waitUntil([&] { return copies(first) == copies(second); }, 20000));
    EXPECT_TRUE(stopSynchronising(first));
    EXPECT_TRUE(stopSynchronising(second));
}

// The service stops taking the access token (a 401), and the refreshes that follow meet a passing fault
// of the token endpoint, whatever its kind: the synchronisation waits for a later try and ends well once
// the endpoint answers, and the account is never signed out.
TEST_F(SignedOutRequestsTest, APassingFaultOfTheRefreshAfterA401NeverSignsOutAndTheSynchronisationGoesOn)
{
    Timing::Override firstWait("tokenRetryFirstWait", 20);
    Timing::Override timeLimit("tokenRequestTimeLimit", 500);
    TQSession session(makeAccount(m_account.service.ownerEmail()));
    ASSERT_TRUE(startAndSettle(session));
    ASSERT_EQ(session.state(), TQSession::kRunning);
    const std::shared_ptr<OAuth2Authentication> tokens = session.account()->authToken();
    bool signedOut = false;
    QObject::connect(&session, &TQSession::needsSignInChanged, &session,
                     [&](bool needed) { signedOut = signedOut || needed; });
    QList<Error> finished;
    QObject::connect(&session, &TQSession::synchronisationFinished, &session,
                     [&](const Error& error) { finished.append(error); });
    for (const char* kind : {"unavailable", "closed", "hang", "html-400", "empty-400", "invalid_request"}) {
        SCOPED_TRACE(kind);
        m_account.service.clearFaults();
        m_account.service.expireAccessTokens();
        m_account.service.addFault(*localservice::tokenEndpointFault(QString::fromLatin1(kind), 2, 0));
        m_account.service.clearJournal();
        const int asked = tokens->tokenRequestCount();
        const qsizetype before = finished.size();
        session.mocManager()->masterMOC()->fastUpdate();
        ASSERT_TRUE(waitUntil([&] { return finished.size() > before; }, 20000));
        EXPECT_TRUE(finished.last().isNull()) << finished.last().description().toStdString();
        EXPECT_FALSE(session.needsSignIn());
        EXPECT_TRUE(tokens->refusal().isNull());
        // Refused once for the old token; failed tries, then the one answered, one after another (Qt sends
        // a request again by itself, once, after a connection that closed without an answer).
        const auto changes = m_account.requests(QStringLiteral("GET"), kChanges);
        ASSERT_FALSE(changes.isEmpty());
        EXPECT_EQ(changes.constFirst().status, 401);
        EXPECT_EQ(tokens->tokenRequestCount() - asked, std::string_view(kind) == "closed" ? 2 : 3);
    }
    EXPECT_FALSE(signedOut);
    EXPECT_TRUE(stopSynchronising(session));
}

} // namespace tavrel::test

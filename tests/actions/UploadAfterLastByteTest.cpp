#include "TransferFixture.h"
#include "actions/GDataDocumentManager.h"
#include "actions/TransferKeys.h"
#include "model/TQLocalizedStrings.h"
#include "pipeline/VUvodozuHandler.h"
#include "pipeline/VUvodozuManager.h"
#include "platform/gdata/GDataServiceGoogleDocs.h"
#include "platform/runtime/Timing.h"
#include "platform/system/Paths.h"
#include "support/WaitUntil.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>

namespace tavrel::test {

namespace {

const QString kUploadFiles = QStringLiteral("UploadFiles");
const QString kCreateSession = QStringLiteral("/feeds/upload/create-session/");

QByteArray md5(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
}

QString logText()
{
    QFile log(Paths::logFile());
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

std::shared_ptr<FileEntryAbstract> recordOf(const QVariant& value)
{
    return std::dynamic_pointer_cast<FileEntryAbstract>(value.value<ManagedObjectPtr>());
}

// A fault on the upload requests of one file, told by its size in their Content-Range.
localservice::Fault onUpload(localservice::Fault::Kind kind, int count, const QString& range, int status = 0)
{
    localservice::Fault fault{kind, QStringLiteral("PUT"), kCreateSession, count, status};
    fault.header = QStringLiteral("Content-Range");
    fault.headerPattern = range;
    return fault;
}

} // namespace

// Once every byte of an upload went out, the document may be at the service whatever became of the
// answers: the program keeps asking the same session, with growing pauses, instead of failing after a
// few tries as a link's cut would; when it must stop it says the document may already be there, and a
// try again asks that session first, sending nothing and making no second copy.
class UploadAfterLastByteTest : public TransferTest
{
protected:
    static constexpr qint64 kSize = 3 * 1024 * 1024 + 17;
    static QString lastChunk() { return QStringLiteral("-%1/%2$").arg(kSize - 1).arg(kSize); }
    static QString statusQuery() { return QStringLiteral("^bytes \\*/%1$").arg(kSize); }
    QList<localservice::JournalEntry> statusQueries() const
    {
        QList<localservice::JournalEntry> found;
        for (const auto& put : requests(QStringLiteral("PUT"), kCreateSession))
            if (put.headers.value(QStringLiteral("content-range")).startsWith(QStringLiteral("bytes */")))
                found.append(put);
        return found;
    }
    Timing::Override m_firstPause{QStringLiteral("uploadFinalAnswerFirstPause"), 10};
    Timing::Override m_longestPause{QStringLiteral("uploadFinalAnswerLongestPause"), 80};
};

TEST_F(UploadAfterLastByteTest, LostAnswersAreAskedForUntilTheServiceSaysOrThePatienceEnds)
{
    struct Row
    {
        const char* name;
        int lostStatusAnswers;
        qint64 patienceMs;
        bool done;
    };
    // More lost answers than the six tries after which a cut link gives up.
    const Row rows[] = {
        {"the status answers lost for a while", 9, 60000, true},
        {"every status answer lost", 100000, 1500, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Timing::Override patience(QStringLiteral("uploadFinalAnswerPatience"), row.patienceMs);
        m_account.service.clearFaults();
        m_account.service.clearJournal();
        m_account.service.addFault(onUpload(localservice::Fault::LoseAnswer, 1, lastChunk()));
        m_account.service.addFault(
            onUpload(localservice::Fault::LoseAnswer, row.lostStatusAnswers, statusQuery()));
        const QString name = QStringLiteral("%1.bin").arg(QLatin1String(row.name));
        const QByteArray content = patternBytes(kSize, 12);
        const QString path = writeFile(name, content);
        ActionRequester requester;
        ASSERT_TRUE(runAction(kUploadFiles, requester,
                              {{TransferKeys::kFileURLs, QVariantList{QUrl::fromLocalFile(path)}}}, 60000));

        // The document is at the service once, with every byte.
        const QStringList there = serviceDocumentsTitled(name);
        ASSERT_EQ(there.size(), 1);
        EXPECT_EQ(md5(m_account.service.document(there.first()).content), md5(content));
        EXPECT_EQ(requests(QStringLiteral("POST"), kCreateSession).size(), 1);
        EXPECT_GT(statusQueries().size(), 6);
        if (row.done) {
            ASSERT_TRUE(requester.error().isNull()) << requester.error().description().toStdString();
            EXPECT_EQ(statusQueries().size(), row.lostStatusAnswers + 1);
            ASSERT_EQ(requester.result().toList().size(), 1);
            EXPECT_EQ(recordOf(requester.result().toList().first())->resourceId(), there.first());
            continue;
        }
        const Error error = requester.error();
        EXPECT_EQ(error.domain(), VUvodozuManager::kErrorDomain);
        EXPECT_EQ(error.localizedDescription(),
                  TQLocalizedStrings::localizedStringForKey(QStringLiteral("UploadUnconfirmedError")));
        EXPECT_TRUE(error.userInfo().value(VUvodozuHandler::kMayHaveBeenDoneKey).toBool());
        EXPECT_TRUE(logText().contains(QStringLiteral("stopped with %1 of them sent").arg(kSize)));

        // Try again: the same session is asked, it answers the document, and nothing is sent again.
        const QVariantList retry = error.userInfo().value(TransferKeys::kUploadToRetry).toList();
        ASSERT_EQ(retry, QVariantList{QUrl::fromLocalFile(path)});
        const QVariantMap sessions = error.userInfo().value(TransferKeys::kUploadSessions).toMap();
        ASSERT_TRUE(sessions.contains(QUrl::fromLocalFile(path).toString()));
        m_account.service.clearFaults();
        m_account.service.clearJournal();
        ActionRequester again;
        ASSERT_TRUE(runAction(kUploadFiles, again,
                              {{TransferKeys::kFileURLs, retry}, {TransferKeys::kUploadSessions, sessions}},
                              60000));
        ASSERT_TRUE(again.error().isNull()) << again.error().description().toStdString();
        ASSERT_EQ(again.result().toList().size(), 1);
        EXPECT_EQ(recordOf(again.result().toList().first())->resourceId(), there.first());
        EXPECT_EQ(serviceDocumentsTitled(name).size(), 1);
        EXPECT_TRUE(requests(QStringLiteral("POST"), kCreateSession).isEmpty());
        const auto puts = requests(QStringLiteral("PUT"), kCreateSession);
        ASSERT_EQ(puts.size(), 1);
        EXPECT_EQ(puts.first().bodySize, 0);
    }
}

// The last answer lost, and the status query meets a refused connection: no plain failure. The
// session is asked again once the service listens again, and answers the document.
TEST_F(UploadAfterLastByteTest, ARefusedStatusQueryIsAskedAgainUntilTheServiceAnswers)
{
    // The first status query comes seconds after the lost answer: time enough for the service to go.
    GDataServiceGoogleDocs* client = documents()->gdataManager()->service();
    client->setServiceRetryBaseInterval(4.0);
    client->setServiceMaxRetryInterval(8.0);
    Timing::Override firstPause(QStringLiteral("uploadFinalAnswerFirstPause"), 1500);
    Timing::Override longestPause(QStringLiteral("uploadFinalAnswerLongestPause"), 3000);
    m_account.service.addFault(onUpload(localservice::Fault::LoseAnswer, 1, lastChunk()));
    const QByteArray content = patternBytes(kSize, 13);
    const QString path = writeFile(QStringLiteral("refused.bin"), content);
    ActionRequester requester;
    documents()->executeAction(kUploadFiles, requester.callback(),
                               {{TransferKeys::kFileURLs, QVariantList{QUrl::fromLocalFile(path)}}});
    const auto lastTaken = [&] {
        for (const auto& put : requests(QStringLiteral("PUT"), kCreateSession))
            if (put.status == 201)
                return true;
        return false;
    };
    ASSERT_TRUE(waitUntil(lastTaken, 30000));
    const quint16 port = m_account.service.port();
    m_account.service.stop();
    const QRegularExpression refused(QStringLiteral("\\(Connection refused\\): asking the session again"),
                                     QRegularExpression::CaseInsensitiveOption);
    EXPECT_TRUE(waitUntil([&] { return refused.match(logText()).hasMatch(); }, 30000))
        << logText().toStdString();
    EXPECT_EQ(requester.calls(), 0);
    ASSERT_TRUE(m_account.service.start(port));
    ASSERT_TRUE(waitUntil([&] { return requester.calls() > 0; }, 30000));

    ASSERT_TRUE(requester.error().isNull()) << requester.error().description().toStdString();
    const QStringList there = serviceDocumentsTitled(QStringLiteral("refused.bin"));
    ASSERT_EQ(there.size(), 1);
    EXPECT_EQ(md5(m_account.service.document(there.first()).content), md5(content));
    ASSERT_EQ(requester.result().toList().size(), 1);
    EXPECT_EQ(recordOf(requester.result().toList().first())->resourceId(), there.first());
}

// A try again of an upload stopped halfway asks its session what it holds and sends only the rest; a
// session the service has forgotten meanwhile held nothing that counts, and the file goes anew.
TEST_F(UploadAfterLastByteTest, ATryAgainResumesTheSessionItLeftOrStartsAnewWhenItIsGone)
{
    struct Row
    {
        const char* name;
        bool sessionGone;
    };
    const Row rows[] = {{"the session still open", false}, {"the session gone", true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_account.service.clearFaults();
        m_account.service.clearJournal();
        // The second chunk is refused: the service holds the first.
        m_account.service.addFault(onUpload(localservice::Fault::Status, 1,
                                            QStringLiteral("^bytes 1048576-\\d+/%1$").arg(kSize), 403));
        const QString name = QStringLiteral("%1.bin").arg(QLatin1String(row.name));
        const QByteArray content = patternBytes(kSize, 14);
        const QString path = writeFile(name, content);
        ActionRequester requester;
        ASSERT_TRUE(runAction(kUploadFiles, requester,
                              {{TransferKeys::kFileURLs, QVariantList{QUrl::fromLocalFile(path)}}}, 60000));
        const Error error = requester.error();
        ASSERT_FALSE(error.isNull());
        EXPECT_FALSE(error.userInfo().value(VUvodozuHandler::kMayHaveBeenDoneKey).toBool());
        EXPECT_TRUE(serviceDocumentsTitled(name).isEmpty());
        const QVariantMap sessions = error.userInfo().value(TransferKeys::kUploadSessions).toMap();
        ASSERT_EQ(sessions.size(), 1);

        m_account.service.clearFaults();
        m_account.service.clearJournal();
        if (row.sessionGone)
            m_account.service.addFault(onUpload(localservice::Fault::Status, 1, statusQuery(), 404));
        ActionRequester again;
        ASSERT_TRUE(
            runAction(kUploadFiles, again,
                      {{TransferKeys::kFileURLs, error.userInfo().value(TransferKeys::kUploadToRetry)},
                       {TransferKeys::kUploadSessions, sessions}},
                      60000));
        ASSERT_TRUE(again.error().isNull()) << again.error().description().toStdString();
        const QStringList there = serviceDocumentsTitled(name);
        ASSERT_EQ(there.size(), 1);
        EXPECT_EQ(md5(m_account.service.document(there.first()).content), md5(content));
        // The session is asked first; only what it lacks goes, unless it is gone.
        const auto puts = requests(QStringLiteral("PUT"), kCreateSession);
        ASSERT_FALSE(puts.isEmpty());
        EXPECT_EQ(puts.first().headers.value(QStringLiteral("content-range")),
                  QStringLiteral("bytes */%1").arg(kSize));
        qint64 sent = 0;
        for (const auto& put : puts)
            sent += put.bodySize;
        EXPECT_EQ(sent, row.sessionGone ? kSize : kSize - 1024 * 1024);
        EXPECT_EQ(requests(QStringLiteral("POST"), kCreateSession).size(), row.sessionGone ? 1 : 0);
    }
}

} // namespace tavrel::test

/*
 * Exercises the file-upload action against a local service held by the TransferTest fixture. Each
 * case writes files into a local folder and runs "UploadFiles" (or a named sibling action) through
 * runAction. It then checks the requester's answer, the documents and requests the service
 * recorded, the local store, the cache and the log. Faults added to the service before a run shape
 * its answers: dropped or cut chunks, lost answers, refusals and forgotten sessions; clearFaults
 * resets them between table rows so one row's faults cannot reach the next. Two plain tests check
 * the helpers that pick a MIME type and kind from a file name and a step from sharing arguments,
 * and a parameterized suite checks each failure's domain, code and answering thread.
 */
#include "TransferFixture.h"
#include "actions/TQdmhUploadFileOperation.h"
#include "actions/gddmhUploadFile.h"
#include "model/Category.h"
#include "model/File.h"
#include "model/FileCachedFile.h"
#include "model/TQCacheManager.h"
#include "model/TQLocalizedStrings.h"
#include "model/TQMOCMaster.h"
#include "pipeline/VUvodozuHandler.h"
#include "pipeline/VUvodozuManager.h"
#include "platform/runtime/ThreadDispatch.h"
#include "platform/system/Paths.h"
#include "support/WaitUntil.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <sys/stat.h>

namespace tavrel::test {

namespace {

// Action name every run uses unless a case names another; the progress consumer must also list it
// among started and finished actions.
const QString kUploadFiles = QStringLiteral("UploadFiles");
// Prefix shared by the session POST and every chunk PUT, so requests() with it and a method picks
// out either the session or the chunks of an upload.
const QString kCreateSession = QStringLiteral("/feeds/upload/create-session/");

// Hex digests make a mismatch of multi-megabyte contents print as two short strings instead of the
// whole bytes.
QByteArray md5(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
}

// Turns local paths into the list of file URLs the action takes under "fileURLs", keeping their
// order so answered records can be matched to paths by index.
QVariantList urls(const QStringList& paths)
{
    QVariantList list;
    for (const QString& path : paths)
        list.append(QUrl::fromLocalFile(path));
    return list;
}

// Reads the whole log on each call; a log that cannot be opened gives empty bytes, so callers poll
// with waitUntil until the expected line appears instead of reading once.
QByteArray logText()
{
    QFile log(Paths::logFile());
    return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
}

// Answers null when the variant holds no object or one that is not a FileEntryAbstract, which the
// callers' ASSERT_TRUE then reports.
std::shared_ptr<FileEntryAbstract> recordOf(const QVariant& value)
{
    return std::dynamic_pointer_cast<FileEntryAbstract>(value.value<ManagedObjectPtr>());
}

} // namespace

// One row of the type table: a file name, the MIME type the upload helper must report for it and
// the kind its new entry must have.
struct ExtensionRow
{
    const char* name;
    const char* MIMEType;
    const char* kind;
};

TEST(UploadFileTypes, ExtensionsChooseTypeAndKindCaseBlindCsvIsText)
{
    // Names mix letter cases (DOCX, PDF) to show the extension match ignores case; .csv and .tab
    // must give text types of kind "document", and an unknown extension falls back to
    // application/octet-stream of kind "file".
    const ExtensionRow rows[] = {
        {"Report.DOCX", "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
         "document"},
        {"data.csv", "text/csv", "document"},
        {"table.tab", "text/tab-separated-values", "document"},
        {"Sheet.xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", "spreadsheet"},
        {"slides.pps", "application/vnd.ms-powerpoint", "presentation"},
        {"scan.PDF", "application/pdf", "pdf"},
        {"photo.jpeg", "image/jpeg", "document"},
        {"archive.zip", "application/zip", "file"},
        {"blob.qqq", "application/octet-stream", "file"},
    };
    for (const ExtensionRow& row : rows) {
        QString type;
        // Only the name varies: every row sits under the same "/x/" folder, and the type comes
        // back through the out-parameter beside the entry.
        const auto entry =
            gddmhUploadFile::newEntryForFileAtPath(QStringLiteral("/x/") + QLatin1String(row.name), &type);
        // The row's name is streamed after each expectation so a failure says which file it was.
        EXPECT_EQ(type, QLatin1String(row.MIMEType)) << row.name;
        ASSERT_TRUE(entry) << row.name;
        EXPECT_EQ(entry->kind(), QLatin1String(row.kind)) << row.name;
    }
}

TEST(UploadFileTypes, SharingArgumentsChooseTheStep)
{
    // An empty list still counts as sharing: an "ACLEntries" key holding a list picks
    // UploadAndShare, while no key or a value that is not a list keeps the plain UploadFileHandler
    // step.
    const QVariant people = QVariantList{};
    EXPECT_EQ(TQdmhUploadFileOperation::stepForArguments({}), QStringLiteral("UploadFileHandler"));
    EXPECT_EQ(TQdmhUploadFileOperation::stepForArguments({{QStringLiteral("ACLEntries"), people}}),
              QStringLiteral("UploadAndShare"));
    EXPECT_EQ(TQdmhUploadFileOperation::stepForArguments(
                  {{QStringLiteral("ACLEntries"), QStringLiteral("not a list")}}),
              QStringLiteral("UploadFileHandler"));
}

using UploadTest = TransferTest;

TEST_F(UploadTest, SendsAFileInChunksRecordsItAndKeepsItAsTheCachedCopy)
{
    // 2 MiB + 12345 = 2,109,497 bytes, which 1 MiB chunks split as 1,048,576 + 1,048,576 + 12,345,
    // hence the three PUTs checked below.
    const QByteArray content = patternBytes(2 * 1024 * 1024 + 12345);
    const QString path = writeFile(QStringLiteral("Quarterly Report.docx"), content);
    ProgressRecorder progress;
    ActionRequester requester;
    // The recorder goes in as a QObject pointer under "progressConsumer", and "progressID" names
    // the stream every step must carry; 30000 bounds the wait for the run.
    ASSERT_TRUE(runAction(kUploadFiles, requester,
                          {{QStringLiteral("fileURLs"), urls({path})},
                           {QStringLiteral("progressID"), QStringLiteral("upload_7")},
                           {QStringLiteral("progressConsumer"), QVariant::fromValue<QObject*>(&progress)}},
                          30000));

    ASSERT_TRUE(requester.error().isNull()) << requester.error().description().toStdString();
    const QVariantList results = requester.result().toList();
    ASSERT_EQ(results.size(), 1);
    const auto uploaded = recordOf(results.first());
    ASSERT_TRUE(uploaded);
    // The answered record and the one found in the store by resource id share a managed object
    // context, so the caller gets an object of the store rather than a detached one.
    EXPECT_EQ(uploaded->managedObjectContext(), record(uploaded->resourceId())->managedObjectContext());
    EXPECT_EQ(uploaded->title(), QStringLiteral("Quarterly Report.docx"));

    const auto stored = m_account.service.document(uploaded->resourceId());
    EXPECT_EQ(md5(stored.content), md5(content));
    EXPECT_EQ(stored.mime,
              QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document"));

    // Exactly one session is opened; its path, its convert=false query and its slug header with
    // the file name are what the service received.
    const auto sessions = requests(QStringLiteral("POST"), kCreateSession);
    ASSERT_EQ(sessions.size(), 1);
    EXPECT_EQ(sessions.first().path,
              QStringLiteral("/feeds/upload/create-session/default/private/expandAcl"));
    EXPECT_EQ(sessions.first().query.value(QStringLiteral("convert")), QStringLiteral("false"));
    EXPECT_EQ(sessions.first().headers.value(QStringLiteral("slug")),
              QStringLiteral("Quarterly Report.docx"));
    // In chunks (of 1 MiB here): the client never holds the whole file.
    const auto chunks = requests(QStringLiteral("PUT"), kCreateSession);
    // Three PUTs for 2,109,497 bytes; the size check below shows no chunk body passed 1 MiB.
    ASSERT_EQ(chunks.size(), 3);
    for (const auto& chunk : chunks)
        EXPECT_LE(chunk.body.size(), 1024 * 1024);

    // The uploaded bytes are the record's cached copy: nothing to download again.
    const QUrl cached = m_account.session->cacheManager()->searchObject(
        storedFile(uploaded->resourceId()).get(), kTQCacheTypeFileDocument);
    // An empty URL would mean the cache manager holds no document copy for the stored file.
    ASSERT_FALSE(cached.isEmpty());
    QFile copy(cached.toLocalFile());
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(md5(copy.readAll()), md5(content));
    // The record's own cached-file value names that same URL, so the store and the cache manager
    // agree on where the copy is.
    EXPECT_EQ(QUrl(storedFile(uploaded->resourceId())->fileCachedFile()->storedValue()), cached);

    // One progress under the request's identifier, never going back, ending at the file's size.
    const auto steps = progress.steps();
    ASSERT_FALSE(steps.isEmpty());
    // Starting at zero lets the first step be any value; each later step must be at least the one
    // before it.
    quint64 last = 0;
    for (const auto& step : steps) {
        EXPECT_EQ(step.progressID, QStringLiteral("upload_7"));
        EXPECT_GE(step.part, last);
        last = step.part;
    }
    // Both part and total must end at 2,109,497, the file's size.
    EXPECT_EQ(steps.last().part, quint64(content.size()));
    EXPECT_EQ(steps.last().total, quint64(content.size()));
    EXPECT_TRUE(progress.started().contains(kUploadFiles));
    EXPECT_TRUE(progress.finished().contains(kUploadFiles));
}

TEST_F(UploadTest, AnEmptyFileIsCreatedByTheSessionRequestAlone)
{
    // An empty file: the session POST with x-upload-content-length 0, answered 201, creates the
    // document, and no PUT follows.
    const QString path = writeFile(QStringLiteral("Empty notes.txt"), {});
    ActionRequester requester;
    ASSERT_TRUE(runAction(kUploadFiles, requester, {{QStringLiteral("fileURLs"), urls({path})}}, 30000));
    ASSERT_TRUE(requester.error().isNull()) << requester.error().description().toStdString();
    const QVariantList results = requester.result().toList();
    ASSERT_EQ(results.size(), 1);
    const auto uploaded = recordOf(results.first());
    ASSERT_TRUE(uploaded);
    EXPECT_EQ(uploaded->title(), QStringLiteral("Empty notes.txt"));
    EXPECT_TRUE(record(uploaded->resourceId())) << "the document is stored";
    EXPECT_TRUE(m_account.service.document(uploaded->resourceId()).content.isEmpty());
    // The service made the document at once: no session, no chunk.
    const auto sessions = requests(QStringLiteral("POST"), kCreateSession);
    ASSERT_EQ(sessions.size(), 1);
    EXPECT_EQ(sessions.first().headers.value(QStringLiteral("x-upload-content-length")), QStringLiteral("0"));
    // The recorded status 201 is the service's answer to the POST itself.
    EXPECT_EQ(sessions.first().status, 201);
    EXPECT_TRUE(requests(QStringLiteral("PUT"), kCreateSession).isEmpty());
}

TEST_F(UploadTest, ACutChunkResumesFromTheServicesRangeAndTheStoredBytesMatch)
{
    // 1536 KiB + 7 = 1,572,871 bytes: one full 1 MiB chunk and a short one of 524,295 bytes.
    const QByteArray content = patternBytes(1536 * 1024 + 7, 3);
    const QString path = writeFile(QStringLiteral("cut.bin"), content);
    // The first chunk's connection closes after 300,000 bytes; what came is kept.
    m_account.service.addFault({localservice::Fault::DropAfterBytes, QStringLiteral("PUT"),
                                QStringLiteral("^/feeds/upload/create-session/"), 1, 0, 0, 300000});
    ActionRequester requester;
    ASSERT_TRUE(runAction(kUploadFiles, requester, {{QStringLiteral("fileURLs"), urls({path})}}, 30000));

    ASSERT_TRUE(requester.error().isNull()) << requester.error().description().toStdString();
    const auto uploaded = recordOf(requester.result().toList().value(0));
    ASSERT_TRUE(uploaded);
    EXPECT_EQ(md5(m_account.service.document(uploaded->resourceId()).content), md5(content));

    // The cut chunk's bytes were kept: the upload goes on where the service says it stands (asked with
    // "bytes */N", or told by the cut answer's own Range), never from the start again.
    const auto puts = requests(QStringLiteral("PUT"), kCreateSession);
    // At least the dropped PUT and one that carries on.
    ASSERT_GE(puts.size(), 2);
    EXPECT_EQ(puts.at(0).status, 0); // dropped
    // Content-Range headers of every PUT after the dropped one; none may start at byte 0, since
    // that would resend what the service kept.
    QStringList ranges;
    for (const auto& put : puts.mid(1))
        ranges.append(put.headers.value(QStringLiteral("content-range")));
    for (const QString& range : ranges)
        EXPECT_FALSE(range.startsWith(QStringLiteral("bytes 0-"))) << range.toStdString();
    const QString resumed = ranges.filter(QRegularExpression(QStringLiteral("^bytes \\d"))).value(0);
    EXPECT_TRUE(resumed.startsWith(QStringLiteral("bytes 300000-")))
        << ranges.join(QLatin1Char(' ')).toStdString();
}

// A link that drops every connection midway: each chunk is cut at another place, and each try leaves the
// service holding more. The upload goes on to the end however many cuts there are in a row.
TEST_F(UploadTest, ChunksCutInARowAtDifferentPlacesStillUploadTheWholeFile)
{
    // 3 MiB + 99 = 3,145,827 bytes.
    const QByteArray content = patternBytes(3 * 1024 * 1024 + 99, 4);
    const QString path = writeFile(QStringLiteral("long way.bin"), content);
    // Eight cuts meant for eight PUTs in turn; together they leave the service holding 1,717,000
    // bytes before any chunk goes through whole.
    const QList<qint64> cuts = {700000, 400000, 210000, 150000, 90000, 40000, 7000, 120000};
    for (const qint64 cut : cuts)
        m_account.service.addFault(
            {localservice::Fault::CutChunk, QStringLiteral("PUT"), kCreateSession, 1, 0, 0, cut});
    ActionRequester requester;
    ASSERT_TRUE(runAction(kUploadFiles, requester, {{QStringLiteral("fileURLs"), urls({path})}}, 60000));

    ASSERT_TRUE(requester.error().isNull()) << requester.error().description().toStdString();
    const auto uploaded = recordOf(requester.result().toList().value(0));
    ASSERT_TRUE(uploaded);
    EXPECT_EQ(md5(m_account.service.document(uploaded->resourceId()).content), md5(content));

    // Every cut happened, in a row, each chunk keeping what came of it: no byte went twice.
    QList<qint64> kept;
    qint64 sent = 0;
    // A status of 0 marks a PUT whose answer never came, a cut one; its bodySize is what reached
    // the service before the cut.
    for (const auto& put : requests(QStringLiteral("PUT"), kCreateSession)) {
        if (put.status == 0)
            kept.append(put.bodySize);
        sent += put.bodySize;
    }
    // kept must list the cuts in the order they were added, and the body sizes of all PUTs must
    // add up to the file's size, so no byte went twice.
    EXPECT_EQ(kept, cuts);
    EXPECT_EQ(sent, content.size());
}

// A link that closes the connection instead of passing on the service's answer to the last chunk: the
// service made the document with every byte, and says so when asked where to go on. The upload is done,
// once.
TEST_F(UploadTest, AnUploadWhoseLastAnswerTheLinkLostEndsAsDoneWithOneDocument)
{
    // 20 MiB = 20,971,520 bytes.
    const qint64 size = 20 * 1024 * 1024;
    const QByteArray content = patternBytes(size, 9);
    const QString path = writeFile(QStringLiteral("twenty.bin"), content);
    // For that size the pattern is "-20971519/20971520$", matching only the Content-Range of the
    // final chunk, so the LoseAnswer fault applies to that PUT alone.
    const QString lastChunk = QStringLiteral("-%1/%2$").arg(size - 1).arg(size);
    m_account.service.addFault({localservice::Fault::LoseAnswer,
                                QStringLiteral("PUT"),
                                kCreateSession,
                                1,
                                0,
                                0,
                                0,
                                {},
                                {},
                                {},
                                QStringLiteral("Content-Range"),
                                lastChunk});
    ProgressRecorder progress;
    ActionRequester requester;
    ASSERT_TRUE(runAction(kUploadFiles, requester,
                          {{QStringLiteral("fileURLs"), urls({path})},
                           {QStringLiteral("progressID"), QStringLiteral("upload_lost")},
                           {QStringLiteral("progressConsumer"), QVariant::fromValue<QObject*>(&progress)}},
                          60000));

    ASSERT_TRUE(requester.error().isNull()) << requester.error().description().toStdString();
    const auto uploaded = recordOf(requester.result().toList().value(0));
    ASSERT_TRUE(uploaded);
    EXPECT_TRUE(record(uploaded->resourceId())) << "the document is stored";
    // A single document of that title at the service: the lost answer did not lead to a second
    // upload.
    EXPECT_EQ(serviceDocumentsTitled(QStringLiteral("twenty.bin")), QStringList{uploaded->resourceId()});
    EXPECT_EQ(md5(m_account.service.document(uploaded->resourceId()).content), md5(content));
    ASSERT_FALSE(progress.steps().isEmpty());
    // Progress still ends at the full 20,971,520 bytes, though the answer to the chunk that took
    // it there was lost.
    EXPECT_EQ(progress.steps().last().part, quint64(size));

    // The last chunk was taken (its answer lost on the way), and the status query after it was answered
    // with the entry; nothing went again.
    const auto puts = requests(QStringLiteral("PUT"), kCreateSession);
    ASSERT_GE(puts.size(), 2);
    // The next-to-last PUT is the final chunk; chopped(1) drops the pattern's "$" so endsWith can
    // test its range as plain text, and the service took it with 201.
    const auto& last = puts.at(puts.size() - 2);
    EXPECT_TRUE(last.headers.value(QStringLiteral("content-range")).endsWith(lastChunk.chopped(1)));
    EXPECT_EQ(last.status, 201);
    EXPECT_EQ(puts.last().headers.value(QStringLiteral("content-range")),
              QStringLiteral("bytes */%1").arg(size));
    EXPECT_EQ(puts.last().status, 201);
    // A status query carries no body, so the sizes add up to the file's size only if no chunk went
    // twice.
    qint64 sent = 0;
    for (const auto& put : puts)
        sent += put.bodySize;
    EXPECT_EQ(sent, size);
}

// A service that forgets an upload whose every byte went out, its last answer lost: the document may be
// there, and the failure says so in the upload's own words, not as something unexpected; one that
// forgets an upload halfway through has nothing of it, and says that in the upload's words too.
TEST_F(UploadTest, AnUploadTheServiceForgetsAfterItsLastChunkSaysTheDocumentMayBeThere)
{
    // 3 MiB = 3,145,728 bytes, exactly three 1 MiB chunks.
    const qint64 size = 3 * 1024 * 1024;
    const QString lastChunk = QStringLiteral("-%1/%2$").arg(size - 1).arg(size);
    const localservice::Fault forgets{localservice::Fault::Status,
                                      QStringLiteral("PUT"),
                                      kCreateSession,
                                      100,
                                      404,
                                      0,
                                      0,
                                      {},
                                      {},
                                      {},
                                      QStringLiteral("Content-Range"),
                                      QStringLiteral("^bytes \\*/")};
    // A row pairs the fault that interrupts the upload with the localized text the requester must
    // get, whether userInfo flags kMayHaveBeenDoneKey, how many documents of the row's title the
    // service ends with, and a log pattern.
    struct Row
    {
        const char* name;
        localservice::Fault cut;
        QString said;
        bool mayHaveBeenDone;
        int documents; // of that title at the service
        QString logged;
    };
    // Row one loses the answer to the final chunk, so all 3,145,728 bytes went while the service
    // last confirmed 2,097,152; the 404 status query leaves one whole document. Row two cuts the
    // PUT starting at 1,048,576, so the service holds only the first chunk and has no document.
    const QList<Row> rows = {
        {"the last answer lost",
         {localservice::Fault::LoseAnswer,
          QStringLiteral("PUT"),
          kCreateSession,
          1,
          0,
          0,
          0,
          {},
          {},
          {},
          QStringLiteral("Content-Range"),
          lastChunk},
         TQLocalizedStrings::localizedStringForKey(QStringLiteral("UploadForgottenError")),
         true,
         1,
         QStringLiteral("stopped with 3145728 of them sent and 2097152 held as the service last said")},
        // How much of a cut chunk went out is what the socket took.
        {"the second chunk cut",
         {localservice::Fault::CutChunk,
          QStringLiteral("PUT"),
          kCreateSession,
          1,
          0,
          0,
          1000,
          {},
          {},
          {},
          QStringLiteral("Content-Range"),
          QStringLiteral("^bytes 1048576-")},
         TQLocalizedStrings::localizedStringForKey(QStringLiteral("UploadSessionLostError")),
         false,
         0,
         QStringLiteral("stopped with \\d+ of them sent and 1048576 held as the service last said")},
    };
    // Each row runs against freshly set faults: clearFaults first, then the row's cut and the
    // forgetting status answer.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_account.service.clearFaults();
        m_account.service.addFault(row.cut);
        m_account.service.addFault(forgets);
        // The row name goes into the title so serviceDocumentsTitled counts only that row's
        // documents.
        const QString name = QStringLiteral("forgotten %1.bin").arg(QLatin1String(row.name));
        const QByteArray content = patternBytes(size, 10);
        const QString path = writeFile(name, content);
        ActionRequester requester;
        ASSERT_TRUE(runAction(kUploadFiles, requester, {{QStringLiteral("fileURLs"), urls({path})}}, 60000));
        // Both rows fail in VUvodozuManager's domain with the upload's own message, not as an
        // unexpected error.
        EXPECT_EQ(requester.error().domain(), VUvodozuManager::kErrorDomain);
        EXPECT_EQ(requester.error().localizedDescription(), row.said);
        EXPECT_EQ(requester.error().userInfo().value(VUvodozuHandler::kMayHaveBeenDoneKey).toBool(),
                  row.mayHaveBeenDone);
        // A failed upload answers no records beside the error.
        EXPECT_TRUE(requester.result().toList().isEmpty());
        const QStringList there = serviceDocumentsTitled(name);
        ASSERT_EQ(there.size(), row.documents);
        if (!there.isEmpty()) {
            EXPECT_EQ(md5(m_account.service.document(there.first()).content), md5(content));
        }
        // The log text is a regular expression, so "\\d+" in row two matches whatever byte count
        // the socket took; waitUntil polls for up to 5000 ms because the line may be written after
        // the answer.
        const QRegularExpression logged(row.logged);
        EXPECT_TRUE(waitUntil([&] { return logged.match(QString::fromUtf8(logText())).hasMatch(); }, 5000))
            << row.logged.toStdString();
    }
    m_account.service.clearFaults();
}

// An upload that gets nowhere stops, and says why, in the log and in the error its requester gets.
TEST_F(UploadTest, AnUploadThatStopsSaysWhyInTheLogAndToItsRequester)
{
    // A second local service, generated with nothing and started, serves as the other host a
    // session Location can point to.
    localservice::LocalService elsewhere;
    elsewhere.generate({});
    ASSERT_TRUE(elsewhere.start());
    struct Row
    {
        const char* name;
        localservice::Fault fault;
        QString said;   // to the requester
        QString logged; // in the log
    };
    // Every matching PUT is cut before a body byte comes, as the row name says; the expected text
    // counts 6 failures in a row.
    localservice::Fault cutAtOnce{localservice::Fault::CutChunk, QStringLiteral("PUT"), kCreateSession, 1000};
    // A 308 without a Range header confirms no progress; the expected text stops after 3 such
    // tries.
    localservice::Fault keepsNothing{localservice::Fault::Answer, QStringLiteral("PUT"), kCreateSession, 1000,
                                     308};
    // A full disk at the service: every chunk is refused in its words, while it says what it holds.
    localservice::Fault fullDisk{localservice::Fault::Answer, QStringLiteral("PUT"), kCreateSession, 1000,
                                 503};
    fullDisk.body = "The bytes cannot be kept now";
    fullDisk.header = QStringLiteral("Content-Range");
    fullDisk.headerPattern = QStringLiteral("^bytes \\d+-");
    // The session POST itself is refused with 507; the expected text quotes the body without its
    // trailing newline.
    localservice::Fault noRoom{localservice::Fault::Answer, QStringLiteral("POST"), kCreateSession, 1000,
                               507};
    noRoom.body = "Insufficient Storage\n";
    // A single 400 with an HTML body; the expected text quotes only the status.
    localservice::Fault refusedChunk{localservice::Fault::Answer, QStringLiteral("PUT"), kCreateSession, 1,
                                     400};
    refusedChunk.body = "<html><body>Bad Request</body></html>";
    localservice::Fault otherHost{localservice::Fault::Answer, QStringLiteral("POST"), kCreateSession, 1,
                                  200};
    otherHost.headers = {
        {"Location", (elsewhere.baseUrl() +
                      QStringLiteral("/feeds/upload/create-session/default/private/full?upload_id=x"))
                         .toUtf8()}};
    // Six failures in a row end the cut and 503 rows, three confirmations of nothing end the 308
    // row, and the refused session, chunk and other host end at once.
    const QList<Row> rows = {
        {"every chunk cut before a byte came", cutAtOnce,
         QStringLiteral(
             "The connection to the service failed 6 times in a row without the service keeping more "
             "of the upload."),
         QStringLiteral("The service kept no more of the upload after 6 tries that failed.")},
        {"every chunk answered 503 by a full disk", fullDisk,
         QStringLiteral(
             "The service answered the upload with “503 The bytes cannot be kept now” 6 times in a "
             "row."),
         QStringLiteral("The service answered 503 to 6 tries in a row and kept no more of the upload.")},
        {"the session refused for want of room", noRoom,
         QStringLiteral("The service answered the upload with “507 Insufficient Storage”."),
         QStringLiteral("The service refused the upload with 507.")},
        {"a chunk refused without words to show", refusedChunk,
         QStringLiteral("The service answered the upload with “400”."),
         QStringLiteral("The service refused the upload with 400.")},
        {"every chunk answered 308 without a Range", keepsNothing,
         QStringLiteral("The service kept no more of the upload after 3 tries."),
         QStringLiteral("The service kept no more of the upload after 3 tries.")},
        {"a session on another host that refuses it", otherHost,
         QStringLiteral("The service sent the upload to another server, 127.0.0.1:%1, which did not take it.")
             .arg(elsewhere.port()),
         QStringLiteral("The upload session at 127.0.0.1:%1, another host, failed.").arg(elsewhere.port())},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_account.service.clearFaults();
        m_account.service.addFault(row.fault);
        // 1,572,864 bytes, two chunks, so each row gets a second PUT after the first.
        const QString path = writeFile(QStringLiteral("stuck.bin"), patternBytes(1536 * 1024, 6));
        ActionRequester requester;
        ASSERT_TRUE(runAction(kUploadFiles, requester, {{QStringLiteral("fileURLs"), urls({path})}}, 60000));
        EXPECT_EQ(requester.error().domain(), VUvodozuManager::kErrorDomain);
        EXPECT_EQ(requester.error().localizedDescription(), row.said);
        EXPECT_TRUE(requester.result().toList().isEmpty());
        // A plain byte search here, unlike the regular expressions of the previous test.
        EXPECT_TRUE(waitUntil([&] { return logText().contains(row.logged.toUtf8()); }, 5000))
            << row.logged.toStdString();
    }
    m_account.service.clearFaults();
    elsewhere.stop();
}

TEST_F(UploadTest, AFolderTreeArrivesAsNestedCollectionsWithoutHiddenEntries)
{
    // A name starting with a dot is hidden, whether it is a file or a folder, and nothing under a
    // hidden folder is sent.
    writeFile(QStringLiteral("Tree/a.txt"), "alpha");
    writeFile(QStringLiteral("Tree/.secret.txt"), "hidden");
    writeFile(QStringLiteral("Tree/.cache/inside.txt"), "hidden too");
    writeFile(QStringLiteral("Tree/Sub/b.png"), patternBytes(70000, 5));
    writeFile(QStringLiteral("Tree/Sub/Deeper/c.pdf"), patternBytes(1200000, 6));
    writeFile(QStringLiteral("Tree/Sub/Deeper/.DS_Store"), "x");
    const QString single = writeFile(QStringLiteral("single.txt"), "one");
    const auto root = std::dynamic_pointer_cast<Category>(record(m_account.service.documentIds().first()));

    ProgressRecorder progress;
    ActionRequester requester;
    // A folder and a single file in one request; results come back one per URL in order, the
    // folder as a Category.
    ASSERT_TRUE(
        runAction(kUploadFiles, requester,
                  {{QStringLiteral("fileURLs"), urls({localFolder() + QStringLiteral("/Tree"), single})},
                   {QStringLiteral("progressID"), QStringLiteral("upload_tree")},
                   {QStringLiteral("progressConsumer"), QVariant::fromValue<QObject*>(&progress)}},
                  30000));
    ASSERT_TRUE(requester.error().isNull()) << requester.error().description().toStdString();
    Q_UNUSED(root);

    const QVariantList results = requester.result().toList();
    ASSERT_EQ(results.size(), 2);
    EXPECT_TRUE(std::dynamic_pointer_cast<Category>(results.at(0).value<ManagedObjectPtr>()));
    EXPECT_EQ(recordOf(results.at(1))->title(), QStringLiteral("single.txt"));

    const auto tree = serviceDocumentTitled(QStringLiteral("Tree"));
    const auto sub = serviceDocumentTitled(QStringLiteral("Sub"));
    const auto deeper = serviceDocumentTitled(QStringLiteral("Deeper"));
    EXPECT_EQ(tree.kind, QStringLiteral("folder"));
    // Tree sits at the service's top level with no parents, and each nested folder and file names
    // its local parent's resource id.
    EXPECT_TRUE(tree.parents.isEmpty());
    EXPECT_EQ(sub.parents, QStringList{tree.resourceId});
    EXPECT_EQ(deeper.parents, QStringList{sub.resourceId});
    EXPECT_EQ(serviceDocumentTitled(QStringLiteral("a.txt")).parents, QStringList{tree.resourceId});
    EXPECT_EQ(serviceDocumentTitled(QStringLiteral("b.png")).parents, QStringList{sub.resourceId});
    const auto pdf = serviceDocumentTitled(QStringLiteral("c.pdf"));
    EXPECT_EQ(pdf.parents, QStringList{deeper.resourceId});
    EXPECT_EQ(md5(pdf.content), md5(patternBytes(1200000, 6)));
    // None of the hidden names reach the service, not even inside.txt, whose own name has no dot
    // but whose folder .cache does.
    for (const char* hidden : {".secret.txt", "inside.txt", ".cache", ".DS_Store"})
        EXPECT_TRUE(serviceDocumentsTitled(QLatin1String(hidden)).isEmpty()) << hidden;

    // The collections are in the store too, nested as on the service.
    const auto storedSub = std::dynamic_pointer_cast<Category>(record(sub.resourceId));
    ASSERT_TRUE(storedSub);
    ASSERT_TRUE(storedSub->parent());
    EXPECT_EQ(storedSub->parent()->resourceId(), tree.resourceId);

    // One progress for the whole request: never back, and it ends at the bytes sent.
    const quint64 sent = 5 + 70000 + 1200000 + 3;
    const auto steps = progress.steps();
    ASSERT_FALSE(steps.isEmpty());
    quint64 last = 0;
    for (const auto& step : steps) {
        EXPECT_EQ(step.progressID, QStringLiteral("upload_tree"));
        EXPECT_GE(step.part, last);
        // No step may report more done than its total.
        EXPECT_LE(step.part, step.total);
        last = step.part;
    }
    EXPECT_EQ(steps.last().part, sent);
    EXPECT_EQ(steps.last().total, sent);
}

TEST_F(UploadTest, IntoACollectionThroughItsResumableCreateAddress)
{
    std::shared_ptr<Category> collection;
    // Keeps the last resource id beginning "folder:" and fetches its record from the store as a
    // Category.
    for (const QString& rid : m_account.service.documentIds())
        if (rid.startsWith(QLatin1String("folder:")))
            collection = std::dynamic_pointer_cast<Category>(record(rid));
    ASSERT_TRUE(collection);
    const QString path = writeFile(QStringLiteral("inside.rtf"), "{\\rtf1 x}");
    ActionRequester requester;
    ASSERT_TRUE(
        runAction(kUploadFiles, requester,
                  {{QStringLiteral("fileURLs"), urls({path})},
                   {QStringLiteral("collectionEntity"), QVariant::fromValue(ManagedObjectPtr(collection))},
                   {QStringLiteral("shouldConvert"), true}}));
    ASSERT_TRUE(requester.error().isNull()) << requester.error().description().toStdString();
    const auto uploaded = recordOf(requester.result().toList().value(0));
    ASSERT_TRUE(uploaded);
    EXPECT_EQ(m_account.service.document(uploaded->resourceId()).parents,
              QStringList{collection->resourceId()});
    const auto sessions = requests(QStringLiteral("POST"), kCreateSession);
    ASSERT_EQ(sessions.size(), 1);
    // With a collection the session goes to an address ending in "/contents" instead of the
    // default create-session path, and shouldConvert turns the convert query to "true".
    EXPECT_TRUE(sessions.first().path.endsWith(QStringLiteral("/contents")));
    EXPECT_EQ(sessions.first().query.value(QStringLiteral("convert")), QStringLiteral("true"));
}

// Declared ahead so UploadFailure can hold a preparer taking the fixture by reference.
class UploadFailureTest;

// One failure case: how to prepare it, the error domain and code expected, how many records the
// answer holds and which action runs.
struct UploadFailure
{
    const char* name;
    // Prepares the case and answers the action's parameters.
    std::function<QVariantMap(UploadFailureTest&)> prepare;
    QString domain;
    qint64 code;
    int uploaded;                 // records answered beside the error
    const char* action = nullptr; // "UploadFiles" unless named
};

// Joins the upload fixture with gtest parameters; the using declarations make fixture helpers
// public so the prepare lambdas can call them through the reference they get.
class UploadFailureTest : public UploadTest, public ::testing::WithParamInterface<UploadFailure>
{
public:
    using UploadTest::localFolder;
    using UploadTest::record;
    using UploadTest::writeFile;
    localservice::LocalService& service() { return m_account.service; }
    // Saves the store so an edit made while preparing is in place before the action runs.
    void saveStore() { master()->save(); }
};

TEST_P(UploadFailureTest, AnswersAnErrorAndUploadsNothingWrong)
{
    const UploadFailure& row = GetParam();
    // Preparation runs inside the test body, after the fixture is set up, and returns the action's
    // parameters.
    const QVariantMap parameters = row.prepare(*this);
    ActionRequester requester;
    ASSERT_TRUE(
        runAction(row.action ? QString::fromLatin1(row.action) : kUploadFiles, requester, parameters, 30000));
    EXPECT_EQ(requester.error().domain(), row.domain) << requester.error().description().toStdString();
    EXPECT_EQ(requester.error().code(), row.code);
    // Records are counted only for UploadFiles, which answers a list; named actions skip this
    // check.
    if (!row.action) {
        EXPECT_EQ(requester.result().toList().size(), row.uploaded);
    }
    // Whatever thread the work ran on, the answer must reach the requester on the main thread.
    EXPECT_EQ(requester.thread(), ThreadDispatch::mainThread());
}

// Each instance takes the row's name as its test name.
INSTANTIATE_TEST_SUITE_P(
    Upload, UploadFailureTest,
    ::testing::Values(
        UploadFailure{"MissingFileIsReportedTheOthersArrive",
                      [](UploadFailureTest& t) {
                          // gone.txt is never written: the error carries POSIX code 2 (ENOENT)
                          // while there.txt still arrives, so one record comes back.
                          const QString there = t.writeFile(QStringLiteral("there.txt"), "here");
                          return QVariantMap{{QStringLiteral("fileURLs"),
                                              urls({t.localFolder() + QStringLiteral("/gone.txt"), there})}};
                      },
                      Error::kPOSIXErrorDomain, 2, 1},
        // Something that cannot be read as a file (the tests may run with every permission): said by its
        // name.
        UploadFailure{"UnreadableFile",
                      [](UploadFailureTest& t) {
                          // A folder handed as "fileURL" to the single-file action must fail with
                          // POSIX code 13 (EACCES) rather than be read.
                          t.writeFile(QStringLiteral("folder/inside.txt"), "x");
                          return QVariantMap{
                              {QStringLiteral("fileURL"),
                               QUrl::fromLocalFile(t.localFolder() + QStringLiteral("/folder"))}};
                      },
                      Error::kPOSIXErrorDomain, 13, 0, "UploadFile"},
        // A pipe: opened for reading, it would wait for a writer for ever.
        UploadFailure{"PipeIsNoFile",
                      [](UploadFailureTest& t) {
                          // mkfifo makes a named pipe readable and writable by its owner only; the
                          // action must refuse it with code 13 instead of blocking on it.
                          const QString pipe = t.localFolder() + QStringLiteral("/pipe");
                          QDir().mkpath(t.localFolder());
                          EXPECT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
                          return QVariantMap{{QStringLiteral("fileURL"), QUrl::fromLocalFile(pipe)}};
                      },
                      Error::kPOSIXErrorDomain, 13, 0, "UploadFile"},
        UploadFailure{"MissingFolder",
                      [](UploadFailureTest& t) {
                          // The folder action on a path never made fails with POSIX code 2.
                          return QVariantMap{
                              {QStringLiteral("folderURL"),
                               QUrl::fromLocalFile(t.localFolder() + QStringLiteral("/nowhere"))}};
                      },
                      Error::kPOSIXErrorDomain, 2, 0, "UploadFolderAndContent"},
        UploadFailure{"ServiceRefusesTheSession",
                      [](UploadFailureTest& t) {
                          // One 403 answer to the session POST makes the manager's
                          // unexpected-error code, and nothing is uploaded.
                          t.service().addFault({localservice::Fault::Status, QStringLiteral("POST"),
                                                QStringLiteral("^/feeds/upload/create-session/"), 1, 403});
                          return QVariantMap{{QStringLiteral("fileURLs"),
                                              urls({t.writeFile(QStringLiteral("no.txt"), "no")})}};
                      },
                      VUvodozuManager::kErrorDomain, VUvodozuManager::kUnexpectedErrorCode, 0},
        UploadFailure{"CollectionWithoutUploadAddress",
                      [](UploadFailureTest& t) {
                          std::shared_ptr<FileEntryAbstract> folder;
                          for (const QString& rid : t.service().documentIds())
                              if (rid.startsWith(QLatin1String("folder:")))
                                  folder = t.record(rid);
                          // Clearing the folder's XML and saving the store leaves the collection
                          // with no upload address, which fails with code 1 in gddmhUploadFile's
                          // domain.
                          folder->setXml(QString());
                          t.saveStore();
                          return QVariantMap{
                              {QStringLiteral("fileURLs"), urls({t.writeFile(QStringLiteral("x.txt"), "x")})},
                              {QStringLiteral("collectionEntity"),
                               QVariant::fromValue(ManagedObjectPtr(folder))}};
                      },
                      gddmhUploadFile::kUploadFileErrorDomain, 1, 0}),
    [](const ::testing::TestParamInfo<UploadFailure>& info) { return std::string(info.param.name); });

} // namespace tavrel::test

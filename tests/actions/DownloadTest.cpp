/*
 * Checks the GetFile and GetFiles actions against a local service whose answers can be made to
 * fail on purpose. Each test stores documents, runs an action and waits for its callback, then
 * looks at the result, the service journal, the cache, the temporary folder and the log. The tests
 * cover several areas: export formats and file names, reuse of a cached copy, answers that are
 * cut, wrong, endless or inflate without bound, a full disk, hostile collection trees, progress
 * totals and lock failures. Small helpers read files, walk folders, build large gzip bodies a
 * piece at a time and read the peak memory of the process.
 */
#include "TransferFixture.h"
#include "actions/TQdmhCreateFolderAndGetContentOperation.h"
#include "actions/gddmhGetFile.h"
#include "model/Category.h"
#include "model/File.h"
#include "model/FileCachedFile.h"
#include "model/TQCacheManager.h"
#include "model/TQMOCMaster.h"
#include "pipeline/TQQueueManager.h"
#include "platform/gdata/GDataConstants.h"
#include "platform/runtime/ThreadDispatch.h"
#include "platform/runtime/Timing.h"
#include "platform/system/Paths.h"
#include "platform/system/TQLogger.h"
#include "platform/system/TemporaryFiles.h"
#include "platform/system/WriterLock.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <zlib.h>

namespace tavrel::test {

namespace {

// The action name used by most tests, and the path prefix used to count download requests in the
// journal.
const QString kGetFile = QStringLiteral("GetFile");
const QString kDownloadPrefix = QStringLiteral("/feeds/download/");

// Gives an empty array when the file cannot be opened, so a missing file never equals non-empty
// content.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QVariantMap getFileParameters(const std::shared_ptr<FileEntryAbstract>& record)
{
    // The action reads the document to fetch from the documentEntity key.
    return {{QStringLiteral("documentEntity"), QVariant::fromValue(ManagedObjectPtr(record))}};
}

// Every file below a folder, as paths relative to it.
QStringList filesBelow(const QString& folder)
{
    QStringList found;
    // Hidden and System are included so dot files and special files are counted too. Sorting makes
    // the comparisons independent of the order of the walk.
    QDirIterator walk(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (walk.hasNext())
        found.append(QDir(folder).relativeFilePath(walk.next()));
    found.sort();
    return found;
}

// A gzip body of that many zeros, made a piece at a time: a gigabyte becomes about a megabyte.
QByteArray gzipOfZeros(qint64 bytes)
{
    z_stream stream{};
    // In zlib, windowBits 15 + 16 asks for a gzip wrapper rather than a zlib one. If set-up fails,
    // the body is empty.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    // The same 1 MiB buffer of zeros is fed for every piece, so memory stays flat whatever the
    // size.
    const QByteArray zeros(1 << 20, '\0');
    QByteArray out;
    char piece[64 * 1024];
    // Each pass feeds one full buffer; the pass where at most a buffer's worth remains feeds only
    // what is left and finishes. For example, 1 << 30 bytes gives 1023 passes without flush, then
    // a last pass of 1 MiB with Z_FINISH. Zero bytes gives a single finishing pass with no input,
    // which makes an empty gzip stream.
    for (qint64 left = bytes; left >= 0; left -= zeros.size()) {
        const bool last = left <= zeros.size();
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.constData()));
        stream.avail_in = uInt(last ? left : zeros.size());
        // Output is drained into the 64 KiB piece until deflate leaves room unused, which means it
        // has nothing more to give for this input.
        do {
            stream.next_out = reinterpret_cast<Bytef*>(piece);
            stream.avail_out = sizeof piece;
            deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            out.append(piece, qsizetype(sizeof piece - stream.avail_out));
        } while (stream.avail_out == 0);
        if (last)
            break;
    }
    deflateEnd(&stream);
    return out;
}

qint64 peakMemoryKilobytes()
{
    // getrusage reports the peak resident size of the process, which never goes down, so a
    // difference between two readings is how far the peak grew.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

using DownloadTest = TransferTest;

// One row per document kind: where its download is asked for, in what format, and what the written
// file's name ends with.
struct KindRow
{
    const char* kind;
    const char* exportPath;   // the download address's path
    const char* exportFormat; // empty: the file as stored
    const char* extension;    // of the written file: the one the answer names
};

TEST_F(DownloadTest, EachKindArrivesInTheCacheInItsFormatUnderItsTitle)
{
    const KindRow rows[] = {
        {"document", "/feeds/download/documents/export/Export", "doc", "doc"},
        {"spreadsheet", "/feeds/download/spreadsheets/Export", "xls", "xls"},
        // Asked as "ppt", a presentation comes in the newer format, and is named so.
        {"presentation", "/feeds/download/presentations/Export", "ppt", "pptx"},
        {"drawing", "/feeds/download/drawings/Export", "pdf", "pdf"},
        {"pdf", "/feeds/download/files/", "", ""},
        {"file", "/feeds/download/files/", "", ""},
    };
    for (const KindRow& row : rows) {
        SCOPED_TRACE(row.kind);
        const QByteArray content = "content of " + QByteArray(row.kind);
        // The title names the kind, so every row writes its own file, for example "Plan
        // spreadsheet".
        const QString rid = addStoredDocument(QStringLiteral("Plan %1").arg(QLatin1String(row.kind)),
                                              QLatin1String(row.kind), content);
        ActionRequester requester;
        ASSERT_TRUE(runAction(kGetFile, requester, getFileParameters(record(rid))));
        ASSERT_TRUE(requester.error().isNull()) << requester.error().description().toStdString();
        // The callback must come on the main thread, whatever thread did the download.
        EXPECT_EQ(requester.thread(), ThreadDispatch::mainThread());

        const QVariantMap result = requester.result().toMap();
        const QString path = result.value(QStringLiteral("fileURL")).toUrl().toLocalFile();
        const QString format = QLatin1String(row.exportFormat);
        const QString extension = QLatin1String(row.extension);
        // The file is named after the title plus the extension the answer names. Kinds fetched as
        // stored have none, so "Plan pdf" stays as it is.
        EXPECT_EQ(QFileInfo(path).fileName(),
                  QStringLiteral("Plan %1").arg(QLatin1String(row.kind)) +
                      (extension.isEmpty() ? QString() : QLatin1Char('.') + extension));
        EXPECT_TRUE(
            path.startsWith(TQCacheManager::URLCacheBaseForSession(m_account.session.get()).toLocalFile()));
        EXPECT_EQ(readAll(path), content);
        EXPECT_EQ(result.value(QStringLiteral("documentEntity")).value<ManagedObjectPtr>(),
                  ManagedObjectPtr(record(rid)));
        // The store's cached-file record must point at the file the action answered with.
        EXPECT_EQ(QUrl(storedFile(rid)->fileCachedFile()->storedValue()).toLocalFile(), path);

        // The journal is cleared at the end of each row, so this counts only the current row's
        // download. Kinds without a format must send an empty value for both query keys.
        const auto gets = requests(QStringLiteral("GET"), kDownloadPrefix);
        ASSERT_EQ(gets.size(), 1);
        EXPECT_TRUE(gets.first().path.startsWith(QLatin1String(row.exportPath)))
            << gets.first().path.toStdString();
        EXPECT_EQ(gets.first().query.value(QStringLiteral("exportFormat")), format);
        EXPECT_EQ(gets.first().query.value(QStringLiteral("format")), format);
        m_account.service.clearJournal();
    }
}

TEST(DownloadNames, TheAnswerNamesTheExtension)
{
    struct Row
    {
        const char* disposition;
        const char* type;
        const char* extension;
    };
    // Each row is a Content-Disposition value, a Content-Type value, and the expected extension. A
    // name in the disposition wins, and its extension comes out in lower case ("DOCX" gives
    // "docx"). A name whose suffix holds a space, or a name with no suffix, falls back to the
    // type. An unknown type, or no name and no type, gives an empty extension.
    const Row rows[] = {
        // As recorded: the extended name first, a percent-encoded plain one, a bare one.
        {"attachment; filename=\"TemporaryPresentation.pptx\"; "
         "filename*=UTF-8''Temporary%20Presentation.pptx",
         "application/vnd.openxmlformats-officedocument.presentationml.presentation", "pptx"},
        {"attachment; filename=\"Temporary%20Spreadsheet.ods\"",
         "application/x-vnd.oasis.opendocument.spreadsheet; charset=UTF-8", "ods"},
        {"attachment;filename=\"TemporaryTextDocument.odt\"", "", "odt"},
        {"attachment; filename*=UTF-8''Caf%C3%A9.DOCX", "", "docx"},
        // Without a usable name the content type tells.
        {"", "application/vnd.openxmlformats-officedocument.presentationml.presentation", "pptx"},
        {"attachment; filename=\"no extension\"", "application/pdf", "pdf"},
        {"attachment; filename=\"odd.ext with space\"", "text/csv", "csv"},
        {"", "application/x-unknown", ""},
        {"inline", "", ""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(gddmhGetFile::extensionOfAnswer(row.disposition, row.type), QLatin1String(row.extension))
            << row.disposition << " / " << row.type;
}

TEST_F(DownloadTest, ACachedCopyAnswersWithoutTheService)
{
    const QString rid = addStoredDocument(QStringLiteral("Cached"), QStringLiteral("file"), "bytes");
    ActionRequester first;
    ASSERT_TRUE(runAction(kGetFile, first, getFileParameters(record(rid))));
    const QUrl copy = first.result().toMap().value(QStringLiteral("fileURL")).toUrl();
    // The journal is cleared after the first fetch, so any request the second fetch made would
    // show below.
    m_account.service.clearJournal();

    ActionRequester second;
    ASSERT_TRUE(runAction(kGetFile, second, getFileParameters(record(rid))));
    EXPECT_TRUE(second.error().isNull());
    EXPECT_EQ(second.result().toMap().value(QStringLiteral("fileURL")).toUrl(), copy);
    // A copy served from the cache reports the same URL as both fileURL and cachedFileURL.
    EXPECT_EQ(second.result().toMap().value(QStringLiteral("cachedFileURL")).toUrl(), copy);
    EXPECT_TRUE(m_account.service.journal().isEmpty());
}

TEST_F(DownloadTest, ADownloadCutMidwayKeepsThePreviousCopyAndLeavesNoPartialFile)
{
    const QByteArray first = patternBytes(300000, 1);
    const QString rid = addStoredDocument(QStringLiteral("Thesis"), QStringLiteral("file"), first);
    ActionRequester requester;
    ASSERT_TRUE(runAction(kGetFile, requester, getFileParameters(record(rid))));
    const QString oldCopy = requester.result().toMap().value(QStringLiteral("fileURL")).toUrl().toLocalFile();
    ASSERT_EQ(readAll(oldCopy), first);

    // A new version on the service; every attempt to fetch it is cut after 50,000 bytes.
    m_account.service.setDocumentContent(rid, patternBytes(300000, 2));
    // The store learns of the new version, so the cached copy is out of date and the next GetFile
    // must go to the service.
    refreshStoredDocument(rid);
    m_account.service.addFault({localservice::Fault::DropAfterBytes, QStringLiteral("GET"),
                                QStringLiteral("^/feeds/download/"), 20, 0, 0, 50000});
    ActionRequester cut;
    ASSERT_TRUE(runAction(kGetFile, cut, getFileParameters(record(rid))));

    EXPECT_FALSE(cut.error().isNull());
    EXPECT_FALSE(cut.result().isValid());
    // Two or more download requests show that the cut was retried before the action gave up.
    EXPECT_GE(requests(QStringLiteral("GET"), kDownloadPrefix).size(), 2); // retried before giving up
    EXPECT_EQ(readAll(oldCopy), first);
    EXPECT_EQ(QUrl(storedFile(rid)->fileCachedFile()->storedValue()).toLocalFile(), oldCopy);
    // No file named after the document anywhere but the old copy: not in the cache, not in the temporary
    // folder.
    QStringList named;
    // Both the session's cache and the temporary folder are searched, so a partial file left in
    // either would show up.
    for (const QString& folder :
         {TQCacheManager::URLCacheBaseForSession(m_account.session.get()).toLocalFile(),
          Paths::tempFolder()}) {
        QDirIterator walk(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (walk.hasNext())
            if (const QString path = walk.next();
                QFileInfo(path).fileName().startsWith(QLatin1String("Thesis")))
                named.append(path);
    }
    EXPECT_EQ(named, QStringList{oldCopy});
}

// Every file below a folder whose name begins with the text.
QStringList filesNamed(const QString& folder, const QString& start)
{
    QStringList named;
    QDirIterator walk(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (walk.hasNext())
        if (const QString path = walk.next(); QFileInfo(path).fileName().startsWith(start))
            named.append(path);
    return named;
}

QByteArray logText()
{
    // Gives an empty array when there is no log; the tests remove the log before each case so the
    // text belongs to that case.
    QFile log(Paths::logFile());
    return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
}

TEST_F(DownloadTest, AnAnswerThatIsNotTheEntrysFileFailsAndKeepsThePreviousCopy)
{
    // This shortens the limit named downloadTimeLimit for this test, so the endless and slow
    // streaming rows end well inside their 30000 ms wait.
    Timing::Override quick(QStringLiteral("downloadTimeLimit"), 1500);
    const QByteArray first = patternBytes(20000, 1);
    const QString rid = addStoredDocument(QStringLiteral("Ledger"), QStringLiteral("file"), first);
    ActionRequester requester;
    ASSERT_TRUE(runAction(kGetFile, requester, getFileParameters(record(rid))));
    const QString oldCopy = requester.result().toMap().value(QStringLiteral("fileURL")).toUrl().toLocalFile();
    ASSERT_EQ(readAll(oldCopy), first);
    const QByteArray second = patternBytes(20000, 2);
    m_account.service.setDocumentContent(rid, second);
    refreshStoredDocument(rid);

    // The new version in gzip with a broken checksum: Qt hands the body over, then reports an error.
    const QByteArray zlib = qCompress(second).mid(4);
    // Taking mid(2, size - 6) drops the 2-byte zlib header and the 4-byte Adler-32 trailer,
    // leaving raw deflate data. It follows a fixed header and is followed by a CRC that does not
    // match and the length, both copied as raw bytes.
    QByteArray gzip = QByteArray::fromHex("1f8b0800000000000003") + zlib.mid(2, zlib.size() - 6);
    const quint32 badCrc = 0x12345678, size = quint32(second.size());
    gzip.append(reinterpret_cast<const char*>(&badCrc), 4).append(reinterpret_cast<const char*>(&size), 4);
    QByteArray altered = second;
    // Flipping one bit keeps the length but changes the content, so only a checksum comparison can
    // reject it.
    altered[5000] = char(altered[5000] ^ 0x20);

    localservice::Fault answer;
    answer.kind = localservice::Fault::Answer;
    answer.method = QStringLiteral("GET");
    answer.pathPattern = QStringLiteral("^/feeds/download/");
    answer.status = 200;
    answer.count = 50; // outlasts every retry
    struct Row
    {
        const char* name;
        localservice::Fault fault;
    };
    QList<Row> rows;
    // Each row starts from the shared answer and replaces only the fault kind, headers, body,
    // filler and delay.
    auto add = [&](const char* name, localservice::Fault::Kind kind,
                   QList<QPair<QByteArray, QByteArray>> headers, QByteArray body, QByteArray filler = {},
                   int delayMs = 0) {
        localservice::Fault fault = answer;
        fault.kind = kind;
        fault.headers = std::move(headers);
        fault.body = std::move(body);
        fault.filler = std::move(filler);
        fault.delayMs = delayMs;
        rows.append({name, fault});
    };
    add("gzip body Qt ends with an error", localservice::Fault::Answer, {{"Content-Encoding", "gzip"}}, gzip);
    add("shorter than the entry says", localservice::Fault::Answer, {}, second.left(1000));
    add("same size, other MD5", localservice::Fault::Answer, {}, altered);
    add("endless, without a length", localservice::Fault::Stream, {}, {}, QByteArray(64 * 1024, 'x'));
    add("one byte at a time", localservice::Fault::Stream, {}, {}, "x", 100);

    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The logger is reset and the log removed, so the log check below sees only this row's
        // download.
        TQLogger::resetForTesting();
        QFile::remove(Paths::logFile());
        // Only this row's fault is active; the previous row's fault would otherwise still match.
        m_account.service.clearFaults();
        m_account.service.addFault(row.fault);
        ActionRequester failed;
        ASSERT_TRUE(runAction(kGetFile, failed, getFileParameters(record(rid)), 30000));
        EXPECT_FALSE(failed.error().isNull());
        EXPECT_EQ(readAll(oldCopy), first);
        EXPECT_EQ(QUrl(storedFile(rid)->fileCachedFile()->storedValue()).toLocalFile(), oldCopy);
        // No Ledger file may be left in the temporary folder by a failed attempt.
        EXPECT_EQ(filesNamed(Paths::tempFolder(), QStringLiteral("Ledger")), QStringList());
        EXPECT_TRUE(logText().contains("E: GetFile: Cannot download Ledger"));
    }
    // With every fault gone, a normal fetch must bring the new content, so the failed rows left
    // nothing that blocks a later download.
    m_account.service.clearFaults();
    ActionRequester good;
    ASSERT_TRUE(runAction(kGetFile, good, getFileParameters(record(rid))));
    ASSERT_TRUE(good.error().isNull()) << good.error().description().toStdString();
    EXPECT_EQ(readAll(good.result().toMap().value(QStringLiteral("fileURL")).toUrl().toLocalFile()), second);
}

// An export has no size or checksum of its own to be held to: only the framing of the answer tells a
// whole one from a cut one. One that did not end properly is a failure, and nothing is cached. The
// download's folder goes with it, as with every failed download.
TEST_F(DownloadTest, AnExportThatDoesNotEndProperlyFailsAndNothingIsCached)
{
    const QByteArray content = patternBytes(60000, 4);
    const QString rid = addStoredDocument(QStringLiteral("Minutes"), QStringLiteral("document"), content);
    // The gzip form of the content, without its end (its last deflate block, checksum and size).
    const QByteArray deflated = qCompress(content).mid(6);
    // The cut keeps only the first half of the deflate data, so neither the last block nor the
    // trailer arrives.
    const QByteArray gzipCut =
        QByteArray::fromHex("1f8b0800000000000003") + deflated.left(deflated.size() / 2);

    localservice::Fault fault;
    fault.method = QStringLiteral("GET");
    fault.pathPattern = QStringLiteral("^/feeds/download/");
    fault.status = 200;
    fault.count = 50; // outlasts every retry
    struct Row
    {
        const char* name;
        localservice::Fault::Kind kind;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
    };
    const Row rows[] = {
        {"chunks closed before the last one", localservice::Fault::CutStream, {}, content.left(30000)},
        {"gzip in chunks closed before the last one",
         localservice::Fault::CutStream,
         {{"Content-Encoding", "gzip"}},
         gzipCut},
        {"gzip stream ending early in a whole answer",
         localservice::Fault::Answer,
         {{"Content-Encoding", "gzip"}},
         gzipCut},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TQLogger::resetForTesting();
        QFile::remove(Paths::logFile());
        m_account.service.clearFaults();
        // Each row starts from the shared fault and sets its own kind, headers and body; bytes
        // takes the body's length.
        localservice::Fault cut = fault;
        cut.kind = row.kind;
        cut.headers = row.headers;
        cut.body = row.body;
        cut.bytes = row.body.size();
        m_account.service.addFault(cut);
        ActionRequester failed;
        ASSERT_TRUE(runAction(kGetFile, failed, getFileParameters(record(rid)), 30000));
        EXPECT_FALSE(failed.error().isNull());
        const auto cached = storedFile(rid)->fileCachedFile();
        // It passes whether no cached-file record exists or its stored value is empty.
        EXPECT_TRUE(!cached || cached->storedValue().isEmpty()) << cached->storedValue().toStdString();
        EXPECT_EQ(filesNamed(TQCacheManager::URLCacheBaseForSession(m_account.session.get()).toLocalFile(),
                             QStringLiteral("Minutes")),
                  QStringList());
        EXPECT_EQ(filesNamed(Paths::tempFolder(), QStringLiteral("Minutes")), QStringList());
        // No download or staging folder, the TavrelD.* and TavrelStaging.* folders, may remain
        // after a failure.
        EXPECT_EQ(
            QDir(Paths::tempFolder())
                .entryList({QStringLiteral("TavrelD.*"), QStringLiteral("TavrelStaging.*")}, QDir::Dirs),
            QStringList());
        EXPECT_TRUE(logText().contains("E: GetFile: Cannot download Minutes"));
    }
    m_account.service.clearFaults();
    ActionRequester whole;
    ASSERT_TRUE(runAction(kGetFile, whole, getFileParameters(record(rid))));
    ASSERT_TRUE(whole.error().isNull()) << whole.error().description().toStdString();
    EXPECT_EQ(readAll(whole.result().toMap().value(QStringLiteral("fileURL")).toUrl().toLocalFile()),
              content);
    // The folders are gone after a successful download too.
    EXPECT_EQ(QDir(Paths::tempFolder())
                  .entryList({QStringLiteral("TavrelD.*"), QStringLiteral("TavrelStaging.*")}, QDir::Dirs),
              QStringList());
}

// A compressed export may inflate only so far past what it weighs, as Qt's own replies may: a small body
// of zeros that would make a gigabyte fails early, is not asked for again, and leaves nothing behind.
TEST_F(DownloadTest, AnExportThatInflatesWithoutBoundFailsEarlyAndNothingIsCached)
{
    const QString rid = addStoredDocument(QStringLiteral("Bomb"), QStringLiteral("document"), "small");
    localservice::Fault bomb;
    bomb.kind = localservice::Fault::Answer;
    bomb.method = QStringLiteral("GET");
    bomb.pathPattern = QStringLiteral("^/feeds/download/");
    bomb.status = 200;
    bomb.count = 50;
    bomb.headers = {{"Content-Type", "application/msword"}, {"Content-Encoding", "gzip"}};
    // One gigabyte of zeros, which must compress to under 2 MiB (2 << 20) for the test to be
    // meaningful.
    bomb.body = gzipOfZeros(qint64(1) << 30);
    ASSERT_LT(bomb.body.size(), 2 << 20);
    m_account.service.addFault(bomb);
    // The journal is cleared so the request count below covers only this download.
    m_account.service.clearJournal();

    const qint64 before = peakMemoryKilobytes();
    ActionRequester failed;
    ASSERT_TRUE(runAction(kGetFile, failed, getFileParameters(record(rid)), 60000));
    // The reply holds a few megabytes and the threshold's worth at most, never the inflated body.
    EXPECT_LT(peakMemoryKilobytes() - before, 64 * 1024);
    ASSERT_FALSE(failed.error().isNull());
    EXPECT_EQ(failed.error().code(), kGTMHTTPFetcherErrorBodyTooLarge);
    EXPECT_TRUE(failed.error().description().contains(QLatin1String("Decompression failed")))
        << failed.error().description().toStdString();
    // Exactly one request: a body that inflates too far is not asked for again.
    EXPECT_EQ(m_account.requests(QStringLiteral("GET"), kDownloadPrefix).size(), 1);
    const auto cached = storedFile(rid)->fileCachedFile();
    EXPECT_TRUE(!cached || cached->storedValue().isEmpty());
    // The cache must hold no file at all, not just none named after the document.
    EXPECT_EQ(filesBelow(TQCacheManager::URLCacheBaseForSession(m_account.session.get()).toLocalFile()),
              QStringList());
    EXPECT_EQ(QDir(Paths::tempFolder())
                  .entryList({QStringLiteral("TavrelD.*"), QStringLiteral("TavrelStaging.*")}, QDir::Dirs),
              QStringList());
}

// A download whose operation is cancelled midway (the session stops, the program quits) is never
// answered: its folder goes with it all the same.
TEST_F(DownloadTest, AnInterruptedDownloadLeavesNoFolderBehind)
{
    const QString rid = addStoredDocument(QStringLiteral("Agenda"), QStringLiteral("file"), "agenda");
    localservice::Fault hang;
    // The hang fault keeps the download request open without ever answering it.
    hang.kind = localservice::Fault::Hang;
    hang.method = QStringLiteral("GET");
    hang.pathPattern = QStringLiteral("^/feeds/download/");
    m_account.service.addFault(hang);
    const auto folders = [] {
        return QDir(Paths::tempFolder())
            .entryList({QStringLiteral("TavrelD.*"), QStringLiteral("TavrelStaging.*")}, QDir::Dirs);
    };
    ActionRequester requester;
    documents()->executeAction(kGetFile, requester.callback(), getFileParameters(record(rid)));
    // Once the service holds the request, the operation has made its folder; exactly one must
    // exist then.
    ASSERT_TRUE(waitUntil([&] { return m_account.service.hangingRequests() == 1; }, 10000));
    EXPECT_EQ(folders().size(), 1);

    // Resetting the queue manager cancels the operation, so no callback comes; the folder must
    // still go.
    m_account.session->queueManager()->reset();
    EXPECT_TRUE(waitUntil([&] { return folders().isEmpty(); }, 10000)) << folders().join(u' ').toStdString();
    m_account.service.clearFaults();
}

TEST_F(DownloadTest, AFullDiskFailsTheDownloadAtOnceWithItsCause)
{
    // 12 MiB of content against an 8 MiB file size limit, so the write fails partway.
    const QByteArray content = patternBytes(12 * 1024 * 1024, 3);
    const QString rid = addStoredDocument(QStringLiteral("Archive"), QStringLiteral("file"), content);
    // No file of this process may grow past 8 MiB: the download's write fails as on a full disk.
    struct rlimit before;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    struct rlimit limited = before;
    limited.rlim_cur = 8 * 1024 * 1024;
    // Ignoring SIGXFSZ makes a write past the limit fail with EFBIG instead of ending the process.
    // The signal is set before the limit is lowered.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    ActionRequester requester;
    // The result is kept and the limit and handler restored before any assertion, since a failed
    // ASSERT would return with the process still limited.
    const bool ran = runAction(kGetFile, requester, getFileParameters(record(rid)), 30000);
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previousHandler);
    ASSERT_TRUE(ran);

    // The cause is the system's own text for EFBIG, which must reach both the error description
    // and the log.
    const QString cause = QString::fromLocal8Bit(std::strerror(EFBIG));
    EXPECT_TRUE(requester.error().description().contains(cause))
        << requester.error().description().toStdString();
    EXPECT_TRUE(logText().contains("E: GetFile: Cannot download Archive"));
    EXPECT_TRUE(logText().contains(cause.toUtf8()));
    EXPECT_EQ(filesNamed(Paths::tempFolder(), QStringLiteral("Archive")), QStringList());
    // Given up at the failed write, not after the rest of the answer: once, without retries.
    EXPECT_EQ(requests(QStringLiteral("GET"), kDownloadPrefix).size(), 1);
}

TEST_F(DownloadTest, ACollectionArrivesAsATreeWithSafeUniqueNamesInsideTheChosenFolder)
{
    // A title with slashes; the test expects the folder made from it to be "Box:..:Escape", inside
    // the destination.
    const QString box = addStoredDocument(QStringLiteral("Box/../Escape"), QStringLiteral("folder"));
    const QString inner = addStoredDocument(QStringLiteral("Inner"), QStringLiteral("folder"), {}, box);
    const QString longTitle = QString(300, QLatin1Char('L'));
    struct Entry
    {
        QString title;
        QByteArray content;
        QString parent;
    };
    // Titles that try to climb out of the folder, are only dots, hold control characters, run to
    // 300 characters or repeat, plus one document a level deeper.
    const QList<Entry> entries = {
        {QStringLiteral("../../outside"), "up", box},
        {QStringLiteral(".."), "dots", box},
        {QStringLiteral("tab\tand\x01"
                        "bell"),
         "control", box},
        {longTitle, "long", box},
        {QStringLiteral("Twin"), "first twin", box},
        {QStringLiteral("Twin"), "second twin", box},
        {QStringLiteral("Deep"), "deep", inner},
    };
    for (const Entry& entry : entries)
        addStoredDocument(entry.title, QStringLiteral("file"), entry.content, entry.parent);

    const QString destination = localFolder() + QStringLiteral("/Downloads");
    QDir().mkpath(destination);
    const QString boxFolderName = QStringLiteral("Box:..:Escape");
    // Something of the user's already lies where a document would go: it stays as it is.
    const QString unrelated =
        writeFile(QStringLiteral("Downloads/") + boxFolderName + QStringLiteral("/Twin"), "mine");

    ActionRequester requester;
    ASSERT_TRUE(
        runAction(kGetFile, requester,
                  {{QStringLiteral("documentEntity"), QVariant::fromValue(ManagedObjectPtr(record(box)))},
                   {QStringLiteral("rootFolderURL"), QUrl::fromLocalFile(destination)}},
                  30000));
    ASSERT_TRUE(requester.error().isNull()) << requester.error().description().toStdString();
    const QString folder = requester.result().toMap().value(QStringLiteral("fileURL")).toUrl().toLocalFile();
    EXPECT_EQ(folder, destination + QLatin1Char('/') + boxFolderName);

    // Nothing outside the chosen folder.
    EXPECT_EQ(QDir(localFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{"Downloads"});
    const QStringList files = filesBelow(destination);
    // Eight files: the seven documents plus the user's own Twin.
    EXPECT_EQ(files.size(), 8) << files.join(QLatin1Char('\n')).toStdString();
    for (const QString& file : files) {
        EXPECT_TRUE(file.startsWith(boxFolderName + QLatin1Char('/'))) << file.toStdString();
        // Every name fits in 255 UTF-8 bytes, so the 300-character title must have been shortened.
        EXPECT_LE(QFileInfo(file).fileName().toUtf8().size(), 255);
    }
    EXPECT_EQ(readAll(unrelated), "mine");
    QByteArrayList twins;
    // Both downloaded twins take "Twin (" names; the user's plain Twin does not match, so this
    // list holds exactly the two twins.
    for (const QString& file : files)
        if (QFileInfo(file).fileName().startsWith(QLatin1String("Twin (")))
            twins.append(readAll(destination + QLatin1Char('/') + file));
    std::sort(twins.begin(), twins.end());
    EXPECT_EQ(twins, (QByteArrayList{"first twin", "second twin"}));
    EXPECT_EQ(readAll(destination + QLatin1Char('/') + boxFolderName + QStringLiteral("/Inner/Deep")),
              "deep");
}

TEST_F(DownloadTest, ACollectionTreeIsFollowedUpToACycleAndASaneDepth)
{
    // "Outer" holds "Inner", and the store says "Outer" lies inside "Inner" too.
    const QString outer = addStoredDocument(QStringLiteral("Outer"), QStringLiteral("folder"));
    const QString inner = addStoredDocument(QStringLiteral("Inner"), QStringLiteral("folder"), {}, outer);
    addStoredDocument(QStringLiteral("Note"), QStringLiteral("file"), "note", inner);
    // And a chain deeper than any export follows.
    QString parent = inner;
    QStringList chain;
    // The chain below Inner runs three levels past kMaximumDepth, so the limit is sure to be
    // reached.
    for (int depth = 0; depth < TQdmhCreateFolderAndGetContentOperation::kMaximumDepth + 3; ++depth) {
        parent = addStoredDocument(QStringLiteral("L%1").arg(depth), QStringLiteral("folder"), {}, parent);
        chain.append(QStringLiteral("L%1").arg(depth));
    }
    // Outer is made a child of Inner in the store, closing a cycle Outer, Inner, Outer.
    std::dynamic_pointer_cast<Category>(record(outer))
        ->setParent(std::dynamic_pointer_cast<Category>(record(inner)));
    m_account.master()->save();

    const QString destination = localFolder() + QStringLiteral("/Export");
    QDir().mkpath(destination);
    ActionRequester requester;
    ASSERT_TRUE(
        runAction(kGetFile, requester,
                  {{QStringLiteral("documentEntity"), QVariant::fromValue(ManagedObjectPtr(record(outer)))},
                   {QStringLiteral("rootFolderURL"), QUrl::fromLocalFile(destination)}},
                  60000));
    ASSERT_TRUE(requester.error().isNull()) << requester.error().description().toStdString();
    EXPECT_EQ(readAll(destination + QStringLiteral("/Outer/Inner/Note")), "note");
    // The cycle is cut where Outer would appear again inside Inner.
    EXPECT_FALSE(QFileInfo::exists(destination + QStringLiteral("/Outer/Inner/Outer")));
    // Levels below the first collection: Outer, Inner, then the chain up to the limit.
    int levels = 0;
    QString path = destination + QStringLiteral("/Outer/Inner");
    // Counts the chain folders that exist, stopping at the first one missing.
    for (const QString& name : chain) {
        path += QLatin1Char('/') + name;
        if (!QFileInfo(path).isDir())
            break;
        ++levels;
    }
    // Outer and Inner count as two levels, so the chain stops after kMaximumDepth - 1 of its
    // folders.
    EXPECT_EQ(levels + 2, TQdmhCreateFolderAndGetContentOperation::kMaximumDepth + 1);
    EXPECT_TRUE(logText().contains("holds one of its own ancestors"));
}

TEST_F(DownloadTest, SeveralDocumentsReportOneProgressAndAnswerTheirCopies)
{
    const QString one =
        addStoredDocument(QStringLiteral("One"), QStringLiteral("file"), patternBytes(120000, 1));
    const QString two =
        addStoredDocument(QStringLiteral("Two"), QStringLiteral("file"), patternBytes(80000, 2));
    ProgressRecorder progress;
    ActionRequester requester;
    // GetFiles takes a list of records, an id that every progress step carries, and an object that
    // records the steps.
    ASSERT_TRUE(runAction(QStringLiteral("GetFiles"), requester,
                          {{QStringLiteral("documentEntities"),
                            QVariantList{QVariant::fromValue(ManagedObjectPtr(record(one))),
                                         QVariant::fromValue(ManagedObjectPtr(record(two)))}},
                           {QStringLiteral("progressID"), QStringLiteral("download_3")},
                           {QStringLiteral("progressConsumer"), QVariant::fromValue<QObject*>(&progress)}}));
    ASSERT_TRUE(requester.error().isNull()) << requester.error().description().toStdString();
    const QVariantList results = requester.result().toList();
    ASSERT_EQ(results.size(), 2);
    // Results keep the order of the selection, so the second one is Two.
    EXPECT_EQ(readAll(results.at(1).toMap().value(QStringLiteral("fileURL")).toUrl().toLocalFile()),
              patternBytes(80000, 2));
    const auto steps = progress.steps();
    ASSERT_FALSE(steps.isEmpty());
    quint64 last = 0;
    for (const auto& step : steps) {
        EXPECT_EQ(step.progressID, QStringLiteral("download_3"));
        EXPECT_GE(step.part, last);
        last = step.part;
    }
    // The last step reports 120000 + 80000 = 200000 bytes, equal to the total.
    EXPECT_EQ(steps.last().part, 200000u);
    EXPECT_EQ(steps.last().total, 200000u);
}

// A selection that holds a collection and documents inside it (every row of a list): each document comes
// once, inside its collection's tree, and the bar's total counts its bytes once from the start, reached
// and never passed.
TEST_F(DownloadTest, ASelectedCollectionBringsItsDocumentsOnceAndTheBarCountsThemOnce)
{
    const QString box = addStoredDocument(QStringLiteral("Box"), QStringLiteral("folder"));
    const QString inner = addStoredDocument(QStringLiteral("Inner"), QStringLiteral("folder"), {}, box);
    const QString inBox =
        addStoredDocument(QStringLiteral("In box"), QStringLiteral("file"), patternBytes(50000, 1), box);
    const QString deeper =
        addStoredDocument(QStringLiteral("Deeper"), QStringLiteral("file"), patternBytes(30000, 2), inner);
    const QString outside =
        addStoredDocument(QStringLiteral("Outside"), QStringLiteral("file"), patternBytes(20000, 3));
    m_account.service.clearJournal();
    QVariantList selected;
    // The collection, the documents and the subcollection inside it are all selected, alongside
    // one document from outside.
    for (const QString& id : {box, inBox, inner, deeper, outside})
        selected.append(QVariant::fromValue(ManagedObjectPtr(record(id))));
    ProgressRecorder progress;
    ActionRequester requester;
    ASSERT_TRUE(runAction(QStringLiteral("GetFiles"), requester,
                          {{QStringLiteral("documentEntities"), selected},
                           {QStringLiteral("progressID"), QStringLiteral("download_4")},
                           {QStringLiteral("progressConsumer"), QVariant::fromValue<QObject*>(&progress)}},
                          30000));
    ASSERT_TRUE(requester.error().isNull()) << requester.error().description().toStdString();
    EXPECT_EQ(requester.result().toList().size(), 2) << "the tree of Box, and Outside";
    for (const QString& id : {inBox, deeper, outside}) {
        int fetched = 0;
        // A document counts as fetched by a GET on a download or media path whose target holds the
        // part of its id after the first colon.
        for (const localservice::JournalEntry& request : m_account.service.journal())
            fetched += request.method == QLatin1String("GET") &&
                               (request.path.startsWith(QLatin1String("/feeds/download/")) ||
                                request.path.startsWith(QLatin1String("/feeds/default/media/"))) &&
                               request.rawTarget.contains(id.section(QLatin1Char(':'), 1))
                           ? 1
                           : 0;
        EXPECT_EQ(fetched, 1) << id.toStdString();
    }
    const auto steps = progress.steps();
    ASSERT_FALSE(steps.isEmpty());
    quint64 last = 0;
    for (const auto& step : steps) {
        // The total is 50000 + 30000 + 20000 = 100000 from the first step, so no document is
        // counted twice.
        EXPECT_EQ(step.total, 100000u) << "the total is known from the start";
        EXPECT_LE(step.part, step.total);
        EXPECT_GE(step.part, last);
        last = step.part;
    }
    EXPECT_EQ(steps.last().part, 100000u);
    EXPECT_EQ(steps.last().total, 100000u);
}

TEST_F(DownloadTest, AMissingDestinationFolderIsAnError)
{
    const QString box = addStoredDocument(QStringLiteral("Nowhere"), QStringLiteral("folder"));
    ActionRequester requester;
    ASSERT_TRUE(
        runAction(kGetFile, requester,
                  {{QStringLiteral("documentEntity"), QVariant::fromValue(ManagedObjectPtr(record(box)))},
                   {QStringLiteral("rootFolderURL"), QUrl::fromLocalFile(localFolder() + "/missing")}}));
    // A destination that does not exist gives an error in the POSIX domain, and the action does
    // not create the folder.
    EXPECT_EQ(requester.error().domain(), Error::kPOSIXErrorDomain);
    EXPECT_FALSE(QFileInfo::exists(localFolder() + "/missing"));
}

// Where no lock can be taken in the temporary folder (a file system that refuses flock), a document and
// a collection staged for the downloads folder arrive all the same, and no folder is left behind. Where
// none can be made, the download says why, nothing is asked of the service, and nothing stays either.
TEST_F(DownloadTest, WhereNoLockCanBeTakenDownloadsArriveAndLeaveNoFolderBehind)
{
    const auto folders = [] {
        return QDir(Paths::tempFolder())
            .entryList({QStringLiteral("TavrelD.*"), QStringLiteral("TavrelStaging.*")}, QDir::Dirs);
    };
    // The guard puts locking back after the test, even when an ASSERT returns early.
    const auto unrefused = qScopeGuard([] { WriterLock::setLockFailureForTesting(0); });
    const struct
    {
        const char* name;
        int failure;
        bool arrives;
    } rows[] = {
        {"the file system takes no locks", ENOLCK, true},
        {"another process holds every lock", EWOULDBLOCK, false},
    };
    int round = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ++round;
        // Each round uses its own titles, so log and file checks cannot match a previous round's
        // documents.
        const QString title = QStringLiteral("Notes %1").arg(round);
        const QString document = addStoredDocument(title, QStringLiteral("file"), "notes");
        const QString shelf =
            addStoredDocument(QStringLiteral("Shelf %1").arg(round), QStringLiteral("folder"));
        addStoredDocument(QStringLiteral("Inside"), QStringLiteral("file"), "inside", shelf);
        addStoredDocument(QStringLiteral("Beside"), QStringLiteral("file"), "beside", shelf);
        m_account.service.clearJournal();
        // The lock failure is set only after the documents are stored, so it affects just the two
        // downloads.
        WriterLock::setLockFailureForTesting(row.failure);

        ActionRequester one;
        ASSERT_TRUE(runAction(kGetFile, one, getFileParameters(record(document)), 30000));
        ActionRequester tree;
        ASSERT_TRUE(runAction(kGetFile, tree, getFileParameters(record(shelf)), 30000));
        if (row.arrives) {
            ASSERT_TRUE(one.error().isNull()) << one.error().description().toStdString();
            EXPECT_EQ(readAll(one.result().toMap().value(QStringLiteral("fileURL")).toUrl().toLocalFile()),
                      "notes");
            ASSERT_TRUE(tree.error().isNull()) << tree.error().description().toStdString();
            const QString staged =
                tree.result().toMap().value(QStringLiteral("fileURL")).toUrl().toLocalFile();
            // The staged tree holds the collection's two documents, in sorted order.
            EXPECT_EQ(filesBelow(staged), (QStringList{QStringLiteral("Beside"), QStringLiteral("Inside")}));
            // Only the folder that holds the tree, until it is copied to the downloads folder.
            EXPECT_EQ(folders().size(), 1) << folders().join(u' ').toStdString();
            // The staging folder is removed here, as copying it to the downloads folder would; the
            // call must succeed.
            EXPECT_TRUE(TemporaryFiles::removeStagingDirectoryHolding(staged));
            // The log says why a killed run's leftovers there will stay.
            EXPECT_TRUE(logText().contains(QString::fromLocal8Bit(std::strerror(ENOLCK)).toUtf8()));
        } else {
            const QString cause = QString::fromLocal8Bit(std::strerror(row.failure));
            // Both errors name the temporary folder and the system's text for the failure.
            for (const Error& error : {one.error(), tree.error()}) {
                EXPECT_TRUE(error.localizedDescription().contains(Paths::tempFolder()))
                    << error.localizedDescription().toStdString();
                EXPECT_TRUE(error.localizedDescription().contains(cause))
                    << error.localizedDescription().toStdString();
            }
            EXPECT_TRUE(logText().contains(("E: GetFile: Cannot download " + title).toUtf8()));
            // No download is asked of the service when no folder can be locked.
            EXPECT_TRUE(requests(QStringLiteral("GET"), kDownloadPrefix).isEmpty());
        }
        // In both rows no download or staging folder remains in the temporary folder.
        EXPECT_TRUE(folders().isEmpty()) << folders().join(u' ').toStdString();
    }
}

} // namespace tavrel::test

// Moving a large file through the upload and download actions against tavrel-localservice running as
// its own process, beside the same bytes moved by plain QNetworkAccessManager requests (one PUT of the
// whole file, one GET), and a folder tree of small files uploaded as nested collections. Only the
// client's memory is in peak_rss_mb (the service keeps what it received in memory). Figures on stdout,
// diagnostics on stderr.
// Arguments: [megabytes] [files] [folders]  (default 256 1000 50).
#include "accounts/TQAccount.h"
#include "actions/DocumentManager.h"
#include "model/FileEntryAbstract.h"
#include "model/TQCacheManager.h"
#include "platform/gdata/GDataEndpoints.h"
#include "platform/gdata/GDataEntryDocBase.h"
#include "platform/runtime/Invocation.h"
#include "support/BenchHome.h"
#include "support/TestAccount.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTimer>
#include <QUrlQuery>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

using namespace tavrel;

namespace {

// Builds the benchmark's home with a files folder and selects the offscreen platform; this runs
// before the application object exists because QGuiApplication reads the platform variable when it
// is constructed. An empty answer makes main exit with 1.
QString makeHome()
{
    const QString root = bench::makeHome(QStringLiteral("transfer"), {QStringLiteral("files")});
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return root;
}

// Runs the event loop until the condition holds or timeoutMs passes, and answers the condition's
// last value.
bool waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // The running 20 ms timer wakes WaitForMoreEvents at least that often, so the deadline and the
    // condition are checked again even when nothing else arrives.
    QTimer tick;
    tick.start(20);
    while (!condition()) {
        // One last check at the deadline, so a condition met by the final batch of events still
        // counts as success.
        if (deadline.hasExpired())
            return condition();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // Objects released with deleteLater are deleted here too, since processEvents called
        // outside an exec loop leaves those events pending.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// The answer of one action.
class Requester : public QObject
{
    Q_OBJECT
public:
    // Keeps the result, and counts as failed only when error holds a non-null Error; an empty or
    // differently typed error is success. m_called is set last, after the other fields, so a wait
    // on it sees them already filled.
    Q_INVOKABLE void done(const QVariant& result, const QVariant& error)
    {
        m_result = result;
        m_failed = error.metaType() == QMetaType::fromType<Error>() && !error.value<Error>().isNull();
        if (m_failed)
            m_error = error.value<Error>().description();
        m_called = true;
    }
    // The selector done:error: names done, which can be called by name because it is Q_INVOKABLE.
    InvocationPtr callback()
    {
        return Invocation::invocationForSelector(QStringLiteral("done:error:"), this);
    }
    // Polled by main's waits; false until the action has answered.
    bool m_called = false;
    bool m_failed = false;
    QString m_error;
    // Read by main as a list whose first element is the record for UploadFiles, and as a map with
    // a fileURL entry for GetFile.
    QVariant m_result;
};

// Writes bytes of xorshift pseudo-random data to path in 4 MiB blocks, answering false when the
// file cannot be opened or a write comes up short. With 0 bytes it creates an empty file and
// answers true.
bool writePattern(const QString& path, qint64 bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(4 * 1024 * 1024, Qt::Uninitialized);
    // A fixed nonzero seed, so every run writes the same bytes; an xorshift state of zero would
    // stay zero.
    quint32 x = 2463534242u;
    for (qint64 written = 0; written < bytes;) {
        // Each byte is the low byte of the state after one 13/17/5 step.
        for (char& c : block) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            c = char(x);
        }
        // The last block is cut to what remains: for 5 MiB, one full 4 MiB block and then 1 MiB of
        // the next.
        const qint64 n = std::min<qint64>(block.size(), bytes - written);
        if (file.write(block.constData(), n) != n)
            return false;
        written += n;
    }
    return true;
}

// Processor time of this process, every thread, in seconds: unlike the wall clock, it leaves out the
// service's time and the other programs on the machine.
double cpuSeconds()
{
    // Zero-initialised, so a failed call reads as zero seconds.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // User plus system time; the two microsecond parts may sum past a second, which the division
    // absorbs.
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// One request through the plain network access manager; answers the reply once finished.
QNetworkReply* finished(QNetworkReply* reply)
{
    // Waits up to ten minutes; the reply is answered even if it has not finished by then, and it
    // is not deleted here.
    waitFor([&] { return reply->isFinished(); }, 600000);
    return reply;
}

} // namespace

int main(int argc, char** argv)
{
    // The home and the platform variable come before the application object.
    const QString root = makeHome();
    if (root.isEmpty())
        return 1;
    QGuiApplication app(argc, argv);
    // Arguments are read by position; a missing one takes its default, and text that atoll or atoi
    // cannot parse becomes 0.
    const qint64 megabytes = argc > 1 ? std::atoll(argv[1]) : 256;
    const int fileCount = argc > 2 ? std::atoi(argv[2]) : 1000;
    const int folderCount = argc > 3 ? std::atoi(argv[3]) : 50;
    // Megabytes as bytes: 256 gives 268435456.
    const qint64 bytes = megabytes * 1024 * 1024;

    // The service, as its own process.
    QProcess service;
    // The service binary is looked up relative to the benchmark's own directory, under
    // ../tools/localservice.
    const QString program =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/localservice/tavrel-localservice");
    // The service's stderr passes through to ours, while its stdout stays readable here for the
    // two lines read below.
    service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Port 0 leaves the choice of port to the service, which reports where it listens on its
    // stdout.
    service.start(program, {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--seed"),
                            QStringLiteral("demo"), QStringLiteral("--documents"), QStringLiteral("3"),
                            QStringLiteral("--collections"), QStringLiteral("1"),
                            QStringLiteral("--contacts"), QStringLiteral("2")});
    // Up to 10 s to start and 20 s more until stdout holds two complete lines; peek leaves them
    // unread for readLine.
    if (!service.waitForStarted(10000) ||
        !waitFor([&] { return service.canReadLine() && QByteArray(service.peek(4096)).count('\n') >= 2; },
                 20000)) {
        std::fprintf(stderr, "cannot start %s\n", qPrintable(program));
        return 1;
    }
    // The first line is the base URL every request below is built on; the second is the address
    // handed to the test account.
    const QString base = QString::fromUtf8(service.readLine()).trimmed();
    const QString address = QString::fromUtf8(service.readLine()).trimmed();
    // Points the GData endpoints at the service before any session is made.
    GDataEndpoints::setServiceBaseURL(QUrl(base));

    // Tokens through the authorisation-code flow the service offers.
    QNetworkAccessManager network;
    QUrl authorize(base + QStringLiteral("/o/oauth2/auth"));
    authorize.setQuery(
        QStringLiteral("client_id=bench&redirect_uri=http://127.0.0.1:9/cb&response_type=code&scope=x"));
    QNetworkRequest authorizeRequest(authorize);
    // Manual redirects stop the reply at the service's redirect, so its Location header, which
    // carries the code, can be read instead of being followed to the callback address.
    authorizeRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                  QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* redirect = finished(network.get(authorizeRequest));
    // The code is the code query item of the Location URL; an empty one yields an answer without
    // access_token, which exits below.
    const QString code = QUrlQuery(QUrl(QString::fromUtf8(redirect->rawHeader("Location"))))
                             .queryItemValue(QStringLiteral("code"));
    QNetworkRequest tokenRequest(QUrl(base + QStringLiteral("/o/oauth2/token")));
    tokenRequest.setHeader(QNetworkRequest::ContentTypeHeader,
                           QStringLiteral("application/x-www-form-urlencoded"));
    // Exchanges the code for tokens with the same client_id and redirect_uri as the authorisation
    // request.
    QNetworkReply* tokens = finished(network.post(
        tokenRequest,
        "grant_type=authorization_code&client_id=bench&redirect_uri=http://127.0.0.1:9/cb&code=" +
            code.toUtf8()));
    const QVariantMap answer = QJsonDocument::fromJson(tokens->readAll()).toVariant().toMap();
    const QString access = answer.value(QStringLiteral("access_token")).toString();
    const QString refresh = answer.value(QStringLiteral("refresh_token")).toString();
    if (access.isEmpty()) {
        std::fprintf(stderr, "no token from the service\n");
        return 1;
    }
    // The session holds both tokens and the address; its document manager runs the actions below.
    auto session = std::make_unique<TQSession>(TQAccount::accountWithAuthToken(
        test::TestAccount::authenticationFor(base, access, refresh, address)));
    DocumentManager* documents = session->documentManager();

    // The large file sits in the home's files folder, which teardown removes.
    const QString path = root + QStringLiteral("/files/large.bin");
    if (!writePattern(path, bytes)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }

    // Upload through the action.
    Requester upload;
    QElapsedTimer clock;
    // The processor and wall clocks start just before the action, so only the upload is measured.
    double cpu = cpuSeconds();
    clock.start();
    documents->executeAction(QStringLiteral("UploadFiles"), upload.callback(),
                             {{QStringLiteral("fileURLs"), QVariantList{QUrl::fromLocalFile(path)}}});
    // One hour at most; a timeout and a failed answer both exit with 1, the timeout with an empty
    // message.
    if (!waitFor([&] { return upload.m_called; }, 3600000) || upload.m_failed) {
        std::fprintf(stderr, "upload failed: %s\n", qPrintable(upload.m_error));
        return 1;
    }
    const double uploadSeconds = clock.nsecsElapsed() / 1e9;
    const double uploadCpuSeconds = cpuSeconds() - cpu;
    // The first element of the result list, as a FileEntryAbstract; any other shape leaves it
    // null.
    const auto record = std::dynamic_pointer_cast<FileEntryAbstract>(
        upload.m_result.toList().value(0).value<ManagedObjectPtr>());
    if (!record) {
        std::fprintf(stderr, "no uploaded record\n");
        return 1;
    }

    // Download through the action, without the copy the upload left in the cache.
    session->cacheManager()->deleteObject(record.get());
    Requester download;
    clock.restart();
    // The download is timed on the wall clock only; no processor figure is taken for it.
    documents->executeAction(
        QStringLiteral("GetFile"), download.callback(),
        {{QStringLiteral("documentEntity"), QVariant::fromValue(ManagedObjectPtr(record))}});
    if (!waitFor([&] { return download.m_called; }, 3600000) || download.m_failed) {
        std::fprintf(stderr, "download failed: %s\n", qPrintable(download.m_error));
        return 1;
    }
    const double downloadSeconds = clock.nsecsElapsed() / 1e9;
    // The downloaded copy is checked by size alone against the bytes written.
    const QString copy = download.m_result.toMap().value(QStringLiteral("fileURL")).toUrl().toLocalFile();
    if (QFileInfo(copy).size() != bytes) {
        std::fprintf(stderr, "the downloaded copy has %lld bytes\n", QFileInfo(copy).size());
        return 1;
    }
    // Peak resident memory is read after both actions and before the plain requests and the tree
    // upload, so those later stages cannot raise peak_rss_mb.
    const long peakKb = bench::peakRssKb();

    // The same bytes by plain requests: a session, one PUT of the whole file, and one GET to a file.
    const QByteArray bearer = "Bearer " + access.toUtf8();
    // Opens an upload session; the Location header of its answer is the URL the PUT goes to.
    QNetworkRequest create(
        QUrl(base + QStringLiteral("/feeds/upload/create-session/default/private/full?convert=false")));
    create.setRawHeader("Authorization", bearer);
    create.setRawHeader("GData-Version", "3");
    create.setRawHeader("X-Upload-Content-Type", "application/octet-stream");
    create.setRawHeader("X-Upload-Content-Length", QByteArray::number(bytes));
    create.setRawHeader("Slug", "raw.bin");
    create.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/atom+xml"));
    // The raw upload's time covers both creating the session and the PUT.
    cpu = cpuSeconds();
    clock.restart();
    QNetworkReply* created = finished(network.post(create, QByteArray()));
    QNetworkRequest put(QUrl(QString::fromUtf8(created->rawHeader("Location"))));
    put.setRawHeader("Authorization", bearer);
    // One range covering the whole file: for 256 MiB, bytes 0-268435455/268435456.
    put.setRawHeader("Content-Range",
                     "bytes 0-" + QByteArray::number(bytes - 1) + '/' + QByteArray::number(bytes));
    put.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
    QFile body(path);
    body.open(QIODevice::ReadOnly);
    // The PUT reads its body from the open file, not from a QByteArray in memory.
    QNetworkReply* stored = finished(network.put(put, &body));
    const double rawUploadSeconds = clock.nsecsElapsed() / 1e9;
    const double rawUploadCpuSeconds = cpuSeconds() - cpu;
    // Only a 201 answer counts as stored.
    if (stored->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 201) {
        std::fprintf(stderr, "raw upload answered %d\n",
                     stored->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt());
        return 1;
    }

    // The GET targets the content URL of the record the action uploaded, not raw.bin.
    QNetworkRequest get(record->gdataEntry()->content().sourceURL());
    get.setRawHeader("Authorization", bearer);
    QFile sink(root + QStringLiteral("/files/raw-download.bin"));
    sink.open(QIODevice::WriteOnly);
    clock.restart();
    QNetworkReply* fetched = network.get(get);
    // Chunks go to the file as they arrive, so the download is never held in memory whole.
    QObject::connect(fetched, &QNetworkReply::readyRead, [&] { sink.write(fetched->readAll()); });
    finished(fetched);
    // Writes whatever arrived after the last readyRead was handled.
    sink.write(fetched->readAll());
    sink.close();
    const double rawDownloadSeconds = clock.nsecsElapsed() / 1e9;
    // Checked by size only, like the action's copy.
    if (sink.size() != bytes) {
        std::fprintf(stderr, "raw download has %lld bytes\n", sink.size());
        return 1;
    }

    // A tree of small files in folders.
    const QString tree = root + QStringLiteral("/files/Tree");
    // Files are spread round-robin over the folders: with 1000 files and 50 folders, note 0, note
    // 50 and so on land in Folder 0, 20 to a folder. max(1, …) keeps the modulo defined when
    // folderCount is zero or negative.
    for (int i = 0; i < fileCount; ++i) {
        const QString folder = tree + QStringLiteral("/Folder %1").arg(i % std::max(1, folderCount));
        QDir().mkpath(folder);
        QFile small(folder + QStringLiteral("/note %1.txt").arg(i));
        small.open(QIODevice::WriteOnly);
        // Each file is 1024 bytes of one letter, cycling from a to z by index.
        small.write(QByteArray(1024, char('a' + i % 26)));
    }
    Requester folders;
    clock.restart();
    // The whole tree is passed as a single folder URL.
    documents->executeAction(QStringLiteral("UploadFiles"), folders.callback(),
                             {{QStringLiteral("fileURLs"), QVariantList{QUrl::fromLocalFile(tree)}}});
    if (!waitFor([&] { return folders.m_called; }, 3600000) || folders.m_failed) {
        std::fprintf(stderr, "folder upload failed: %s\n", qPrintable(folders.m_error));
        return 1;
    }
    // Only wall time is taken for the tree.
    const double folderSeconds = clock.nsecsElapsed() / 1e9;

    // Sizes in MiB, so every rate below is MiB per second.
    const double mb = double(bytes) / (1024.0 * 1024.0);
    std::printf("upload_mb_s: %.1f\n", mb / uploadSeconds);
    std::printf("download_mb_s: %.1f\n", mb / downloadSeconds);
    std::printf("raw_upload_mb_s: %.1f\n", mb / rawUploadSeconds);
    std::printf("raw_download_mb_s: %.1f\n", mb / rawDownloadSeconds);
    // A ratio above 1 means the action took longer than the plain requests.
    std::printf("ratio_upload_to_raw: %.2f\n", uploadSeconds / rawUploadSeconds);
    std::printf("ratio_download_to_raw: %.2f\n", downloadSeconds / rawDownloadSeconds);
    std::printf("upload_cpu_s: %.2f\n", uploadCpuSeconds);
    std::printf("raw_upload_cpu_s: %.2f\n", rawUploadCpuSeconds);
    // The same comparison for the upload's processor time.
    std::printf("cpu_ratio_upload_to_raw: %.2f\n", uploadCpuSeconds / rawUploadCpuSeconds);
    std::printf("peak_rss_mb: %.0f\n", peakKb / 1024.0);
    // A rate over every file written to the tree.
    std::printf("folder_upload_files_per_s: %.0f\n", fileCount / folderSeconds);
    std::fflush(stdout);

    // The session is destroyed while the service still runs; the service then gets up to 10 s to
    // exit before the home is removed.
    session.reset();
    service.terminate();
    service.waitForFinished(10000);
    QDir(root).removeRecursively();
    return 0;
}

#include "TransferBench.moc"

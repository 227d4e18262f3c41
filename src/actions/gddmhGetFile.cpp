/*
 * Downloads a document's content into a new staging folder for "GetFile". executeActionAndCall
 * resolves the entry's source URL and gets a folder. It then sets up an HTTP fetcher with size,
 * checksum, body-limit, time-limit and optional progress handling, and starts the fetch. The
 * completion handler renames an export after the format the answer declares, removes the folder on
 * failure, and answers through argument 4 of the invocation. A shared FolderCleanup deletes the
 * folder unless a successful download is handed on. A connection to the thread's context stops the
 * fetch if that thread is destroyed first.
 */
#include "actions/gddmhGetFile.h"

#include "actions/TransferKeys.h"
#include "actions/TransferSupport.h"
#include "model/FileEntryAbstract.h"
#include "pipeline/TQOperation.h"
#include "platform/gdata/GDataQueryDocs.h"
#include "platform/runtime/ClassRegistry.h"
#include "platform/runtime/Exception.h"
#include "platform/runtime/Invocation.h"
#include "platform/runtime/ThreadDispatch.h"
#include "platform/system/TQLog.h"
#include "platform/system/TemporaryFiles.h"
#include "progress/IProgressConsumer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

namespace tavrel {

TAVREL_REGISTER_CLASS(gddmhGetFile)

QString gddmhGetFile::exportFormatForResourceID(const QString& resourceID)
{
    // The first prefix that matches wins: "spreadsheet:abc" gives "xls", and a "pdf:abc"
    // identifier gives null.
    static const QList<QPair<QString, QString>> kinds = {
        {QStringLiteral("document"), QStringLiteral("doc")},
        {QStringLiteral("presentation"), QStringLiteral("ppt")},
        {QStringLiteral("spreadsheet"), QStringLiteral("xls")},
        {QStringLiteral("drawing"), QStringLiteral("pdf")},
    };
    for (const auto& [prefix, format] : kinds)
        if (resourceID.startsWith(prefix))
            return format;
    return QString();
}

namespace {

// The extension of a file name if it looks like one: a few letters and digits after the last dot.
QString extensionOfName(const QString& name)
{
    // One to eight letters or digits after the last dot, checked on the trimmed name. "Report.DOCX
    // " gives "docx", "a.tar.gz" gives "gz", and "a.b-c" gives empty.
    static const QRegularExpression pattern(QStringLiteral("\\.([A-Za-z0-9]{1,8})$"));
    const QRegularExpressionMatch match = pattern.match(name.trimmed());
    return match.hasMatch() ? match.captured(1).toLower() : QString();
}

// A parameter of a Content-Disposition header, unquoted ("" when absent).
QString dispositionParameter(const QByteArray& header, const QByteArray& name)
{
    // The name must be passed in lower case, since each part's key is lowercased before the
    // comparison. The first part with a matching key wins.
    for (const QByteArray& part : header.split(';')) {
        const qsizetype equals = part.indexOf('=');
        if (equals < 0 || part.left(equals).trimmed().toLower() != name)
            continue;
        QByteArray value = part.mid(equals + 1).trimmed();
        // Only one surrounding pair of double quotes is removed; a lone quote stays.
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        return QString::fromUtf8(value);
    }
    return QString();
}

// Removes a download's folder when it goes, unless kept.
struct FolderCleanup
{
    // The folder is removed by default; the completion sets keep once the file is handed on.
    explicit FolderCleanup(QString folder) : path(std::move(folder)) {}
    ~FolderCleanup()
    {
        if (!keep)
            QDir(path).removeRecursively();
    }
    // It cannot be copied, so only one destructor removes the folder; it is shared through a
    // shared_ptr instead.
    FolderCleanup(const FolderCleanup&) = delete;
    FolderCleanup& operator=(const FolderCleanup&) = delete;
    QString path;
    bool keep = false;
};

} // namespace

QString gddmhGetFile::extensionOfAnswer(const QByteArray& contentDisposition, const QByteArray& contentType)
{
    // filename*=UTF-8''name (RFC 5987) names the file best; the plain filename may be percent-encoded.
    const QString extended = dispositionParameter(contentDisposition, "filename*");
    // Everything after the two quotes is the encoded name, and the charset and language before
    // them are skipped. "UTF-8''Q1%20plan.pptx" decodes to "Q1 plan.pptx" and gives "pptx".
    const qsizetype quotes = extended.indexOf(QLatin1String("''"));
    if (quotes >= 0) {
        if (const QString ext = extensionOfName(QUrl::fromPercentEncoding(extended.mid(quotes + 2).toUtf8()));
            !ext.isEmpty())
            return ext;
    }
    // A file name without a matching extension falls through to the content type.
    if (const QString ext = extensionOfName(
            QUrl::fromPercentEncoding(dispositionParameter(contentDisposition, "filename").toUtf8()));
        !ext.isEmpty())
        return ext;
    static const QHash<QByteArray, QString> types = {
        {"application/msword", QStringLiteral("doc")},
        {"application/vnd.openxmlformats-officedocument.wordprocessingml.document", QStringLiteral("docx")},
        {"application/vnd.ms-powerpoint", QStringLiteral("ppt")},
        {"application/vnd.openxmlformats-officedocument.presentationml.presentation", QStringLiteral("pptx")},
        {"application/vnd.ms-excel", QStringLiteral("xls")},
        {"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", QStringLiteral("xlsx")},
        {"application/vnd.oasis.opendocument.text", QStringLiteral("odt")},
        {"application/vnd.oasis.opendocument.spreadsheet", QStringLiteral("ods")},
        {"application/x-vnd.oasis.opendocument.spreadsheet", QStringLiteral("ods")},
        {"application/vnd.oasis.opendocument.presentation", QStringLiteral("odp")},
        {"application/pdf", QStringLiteral("pdf")},
        {"application/rtf", QStringLiteral("rtf")},
        {"text/plain", QStringLiteral("txt")},
        {"text/html", QStringLiteral("html")},
        {"text/csv", QStringLiteral("csv")},
        {"text/tab-separated-values", QStringLiteral("tsv")},
        {"image/png", QStringLiteral("png")},
        {"image/jpeg", QStringLiteral("jpeg")},
        {"image/svg+xml", QStringLiteral("svg")},
    };
    // Parameters are stripped before the lookup, so "Text/Plain; charset=UTF-8" becomes
    // "text/plain" and gives "txt". An unknown type gives an empty string.
    return types.value(contentType.split(';').first().trimmed().toLower());
}

void gddmhGetFile::executeActionAndCall(const InvocationPtr& invocation, const QVariantMap& parameters)
{
    const auto record =
        TransferSupport::recordOf<FileEntryAbstract>(parameters.value(TransferKeys::kDocumentEntity));
    // Bad parameters or a document with no content address throw, rather than answering through
    // the invocation.
    if (!record)
        throw Exception(kInvalidParametersException, QStringLiteral("documentEntity key MUST be set"));
    const GDataEntryDocPtr entry = record->gdataEntry();
    const QUrl source = entry ? entry->content().sourceURL() : QUrl();
    if (source.isEmpty())
        throw Exception(kInvalidDocumentException,
                        QStringLiteral("gdata related document does not have a sourceURL"));

    // Building a query on the source URL lets the export format go into the URL that is fetched.
    GDataQueryDocs query = GDataQueryDocs::documentQueryWithFeedURL(source);
    const QString format = parameters.value(TransferKeys::kExportFormat).toString();
    if (!format.isEmpty())
        query.setExportFormat(format);

    // On its way to the cache: a run killed meanwhile leaves it for the next start to remove.
    int stagingError = 0;
    // Nothing is staged until the folder exists; if it cannot be made, the request is never sent.
    const QUrl folder = TemporaryFiles::URLTempUniqueStagingDirectory(&stagingError);
    if (folder.isEmpty()) {
        // Said as what it is: nothing was asked of the service.
        const Error error = TransferSupport::stagingFailedError(stagingError);
        // The entry is non-null here, because an empty source URL would already have thrown.
        TQLog("E: GetFile: Cannot download %@ (%@): %@", entry->title(), entry->resourceID(),
              error.localizedDescription());
        callHighLevelInvocation(invocation, parameters, QVariant(), error);
        return;
    }
    if (!service()) {
        // The folder is removed now, because no completion will ever own it.
        TemporaryFiles::removeStagingDirectoryHolding(folder.toLocalFile());
        callHighLevelInvocation(invocation, parameters, QVariant(), noTicketError());
        return;
    }
    // The extension follows the kind until the answer names its own.
    const QString kindExtension = exportFormatForResourceID(entry->resourceID());
    const QString name = TransferSupport::safeFileName(entry->title(), kindExtension);
    const QUrl target = QUrl::fromLocalFile(folder.toLocalFile() + QLatin1Char('/') + name);
    // The request is the parameters plus the target "fileURL". The progress reports, the fetcher
    // property and the final answer all start from it.
    QVariantMap request = parameters;
    request.insert(TransferKeys::kFileURL, target);

    const GTMHTTPFetcherPtr fetcher = service()->fetcherWithRequest(service()->requestForURL(query.URL()));
    fetcher->setDestinationFileURL(target);
    // The stored file is the one the entry describes; an export has no size to hold it to.
    qint64 expectedBytes = 0;
    // A size is only enforced for a stored file (no export format) whose entry gives one, and a
    // negative size is clamped to 0.
    if (format.isEmpty() && entry->fileSize()) {
        expectedBytes = std::max<qint64>(0, *entry->fileSize());
        fetcher->setExpectedBodyLength(expectedBytes);
        if (const QString md5 = entry->md5Checksum(); !md5.isEmpty())
            fetcher->setExpectedBodyMD5(md5.toLatin1());
    } else {
        fetcher->setMaximumBodyLength(kMaximumExportBytes);
    }
    // With the default ten minutes, a 64 MiB stored file gets 600000 + 67108864 × 1000 / 65536 =
    // 600000 + 1024000 = 1624000 ms. An export gets the base limit alone.
    fetcher->setTimeLimit(kDownloadTimeLimit.milliseconds() + expectedBytes * 1000 / kMinimumBytesPerSecond);
    QObject* consumer = TQOperation::progressConsumerOf(parameters.value(TQOperation::kProgressConsumerKey));
    if (IProgressConsumer::consumerOf(consumer)) {
        // QPointer lets a consumer deleted mid-download simply stop getting reports.
        const QPointer<QObject> watched(consumer);
        const QString progressID = parameters.value(TransferKeys::kProgressID).toString();
        // The flag is shared by every call of the handler, so once a call reports an unknown total
        // (negative), no later call reports progress.
        auto reporting = std::make_shared<bool>(true);
        fetcher->setReceivedDataHandler(
            [watched, progressID, request, reporting](const GTMHTTPFetcherPtr&, qint64 bytes, qint64 total) {
                // Without a Content-Length there is nothing to measure against: no more progress.
                if (total < 0)
                    *reporting = false;
                if (*reporting && watched)
                    IProgressConsumer::sendActionDidProgress(watched, progressID, request, quint64(bytes),
                                                             quint64(total));
            });
    }
    // The request travels with the fetcher under "parameters".
    fetcher->setProperty(QStringLiteral("parameters"), request);
    // The connection is created empty before the fetch so the completion can disconnect it. It is
    // only filled in after the fetch has started.
    auto threadWatch = std::make_shared<QMetaObject::Connection>();
    // The download's folder goes with the transfer unless a finished download is handed on in it: a
    // transfer stopped without an answer (its thread ended, the program quit) drops the completion,
    // and with it this.
    auto cleanup = std::make_shared<FolderCleanup>(folder.toLocalFile());
    const bool started = fetcher->beginFetchWithCompletionHandler(
        [invocation, request, folder, threadWatch, cleanup, title = entry->title(),
         resourceID = entry->resourceID(),
         kindExtension](const GTMHTTPFetcherPtr& done, const QByteArray&, const Error& error) {
            // Disconnecting first keeps a later thread shutdown from stopping a fetcher that has
            // already finished.
            QObject::disconnect(*threadWatch);
            Error failure = error;
            QVariantMap answer = request;
            // An export is named after what came: a presentation asked as "ppt" comes as "pptx".
            if (failure.isNull() && !kindExtension.isEmpty()) {
                const QString given = extensionOfAnswer(done->responseHeader("Content-Disposition"),
                                                        done->responseHeader("Content-Type"));
                // The comparison ignores case, so "PPT" against "ppt" keeps the name, while "pptx"
                // against "ppt" renames the file.
                if (!given.isEmpty() && given.compare(kindExtension, Qt::CaseInsensitive) != 0) {
                    const QString written = request.value(TransferKeys::kFileURL).toUrl().toLocalFile();
                    const QString renamed =
                        folder.toLocalFile() + QLatin1Char('/') + TransferSupport::safeFileName(title, given);
                    QFile file(written);
                    // If the rename fails, the download counts as failed, and the file and its
                    // folder are removed below.
                    if (file.rename(renamed))
                        answer.insert(TransferKeys::kFileURL, QUrl::fromLocalFile(renamed));
                    else
                        failure = Error(Error::kPOSIXErrorDomain, 5,
                                        {{Error::kLocalizedDescriptionKey,
                                          QStringLiteral("Cannot rename \"%1\" to \"%2\": %3")
                                              .arg(written, renamed, file.errorString())}});
                }
            }
            // Every failure, from the fetch or the rename, is logged and leaves no folder behind.
            if (!failure.isNull()) {
                TQLog("E: GetFile: Cannot download %@ (%@): %@", title, resourceID, failure.description());
                // Nothing of a failed download stays behind.
                QDir(folder.toLocalFile()).removeRecursively();
            }
            // Without an invocation, keep stays false, so the folder is also removed when the
            // completion goes.
            if (!invocation)
                return;
            // The folder is kept only when the file is handed on.
            cleanup->keep = failure.isNull();
            answer.insert(kFeedKey, QVariant());
            // The answer always has "feed" set to null and an error value, which may stand for no
            // error.
            answer.insert(kErrorKey, TransferSupport::errorValue(failure));
            invocation->setArgument(4, answer);
            invocation->invoke();
        });
    // A fetch that did not start gets no completion, so its folder is removed here before
    // answering.
    if (!started) {
        QDir(folder.toLocalFile()).removeRecursively();
        callHighLevelInvocation(invocation, parameters, QVariant(), noTicketError());
        return;
    }
    // A download can only answer on this thread: if the thread ends first, the download stops.
    if (QObject* threadContext = ThreadDispatch::contextForCurrentThread()) {
        // A weak pointer keeps the connection from keeping the fetcher alive after it finishes.
        const std::weak_ptr<GTMHTTPFetcher> weak = fetcher;
        *threadWatch = QObject::connect(threadContext, &QObject::destroyed, [weak] {
            if (const auto running = weak.lock())
                running->stopFetching();
        });
    }
}

QVariantMap gddmhGetFile::defaultCallbackForParams(const QVariantMap& result)
{
    return result;
}

} // namespace tavrel

/*
 * Uploads a local file as a new document. The file's extension picks a MIME type and entry class,
 * and the file is opened for streaming. The entry gets a title, upload handle, slug and any
 * resumable session, then is inserted at the collection's resumable create link or at the
 * access-list expanding upload address. Unreadable paths, collections without a create link and a
 * missing service are answered with errors and send nothing. The parameters and the progress
 * identifier ride on the ticket for the callback.
 */
#include "actions/gddmhUploadFile.h"

#include "actions/ExpandACLURL.h"
#include "actions/TransferKeys.h"
#include "actions/TransferSupport.h"
#include "model/Category.h"
#include "platform/gdata/GDataEntryFileDoc.h"
#include "platform/gdata/GDataEntryPDFDoc.h"
#include "platform/gdata/GDataEntryPresentationDoc.h"
#include "platform/gdata/GDataEntrySpreadsheetDoc.h"
#include "platform/gdata/GDataEntryStandardDoc.h"
#include "platform/gdata/GDataQueryDocs.h"
#include "platform/gdata/GDataUtilities.h"
#include "platform/runtime/ClassRegistry.h"

#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrel {

TAVREL_REGISTER_CLASS(gddmhUploadFile)

namespace {

// One row of the extension table: the lower-case extension, the MIME type sent with the upload,
// and the name of the entry class that entryOfClass() builds.
struct ExtensionRow
{
    const char* extension;
    const char* MIMEType;
    const char* entryClass;
};

// Searched in this order; "csv", "tsv" and "tab" are text documents, not spreadsheets.
constexpr ExtensionRow kExtensions[] = {
    {"csv", "text/csv", "GDataEntryStandardDoc"},
    {"doc", "application/msword", "GDataEntryStandardDoc"},
    {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
     "GDataEntryStandardDoc"},
    {"ods", "application/vnd.oasis.opendocument.spreadsheet", "GDataEntrySpreadsheetDoc"},
    {"odt", "application/vnd.oasis.opendocument.text", "GDataEntryStandardDoc"},
    {"pps", "application/vnd.ms-powerpoint", "GDataEntryPresentationDoc"},
    {"ppt", "application/vnd.ms-powerpoint", "GDataEntryPresentationDoc"},
    {"rtf", "application/rtf", "GDataEntryStandardDoc"},
    {"sxw", "application/vnd.sun.xml.writer", "GDataEntryStandardDoc"},
    {"txt", "text/plain", "GDataEntryStandardDoc"},
    {"xls", "application/vnd.ms-excel", "GDataEntrySpreadsheetDoc"},
    {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", "GDataEntrySpreadsheetDoc"},
    {"jpg", "image/jpeg", "GDataEntryStandardDoc"},
    {"jpeg", "image/jpeg", "GDataEntryStandardDoc"},
    {"png", "image/png", "GDataEntryStandardDoc"},
    {"bmp", "image/bmp", "GDataEntryStandardDoc"},
    {"gif", "image/gif", "GDataEntryStandardDoc"},
    {"html", "text/html", "GDataEntryStandardDoc"},
    {"htm", "text/html", "GDataEntryStandardDoc"},
    {"tsv", "text/tab-separated-values", "GDataEntryStandardDoc"},
    {"tab", "text/tab-separated-values", "GDataEntryStandardDoc"},
    {"pdf", "application/pdf", "GDataEntryPDFDoc"},
};

// Maps a class name from the table to a new entry; any other name, including an empty one, gives a
// plain file entry.
GDataEntryDocPtr entryOfClass(const QString& entryClass)
{
    if (entryClass == QLatin1String("GDataEntryStandardDoc"))
        return GDataEntryStandardDoc::documentEntry();
    if (entryClass == QLatin1String("GDataEntrySpreadsheetDoc"))
        return GDataEntrySpreadsheetDoc::documentEntry();
    if (entryClass == QLatin1String("GDataEntryPresentationDoc"))
        return GDataEntryPresentationDoc::documentEntry();
    if (entryClass == QLatin1String("GDataEntryPDFDoc"))
        return GDataEntryPDFDoc::documentEntry();
    return GDataEntryFileDoc::documentEntry();
}

// The file at `path` open for reading, none when it cannot be opened or is no file. Opened without
// waiting, then asked what it is: a pipe (even one put where a file was listed) would wait for a writer.
std::shared_ptr<QFile> openFile(const QString& path)
{
    // O_CLOEXEC keeps the descriptor out of child processes.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return nullptr;
    struct stat opened;
    auto file = std::make_shared<QFile>(path);
    // Only regular files pass. After the check, O_NONBLOCK is cleared so later reads wait as
    // usual. With AutoCloseHandle the QFile closes the descriptor itself, so it is closed here
    // only on failure.
    if (::fstat(descriptor, &opened) != 0 || !S_ISREG(opened.st_mode) ||
        ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) != 0 ||
        !file->open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return nullptr;
    }
    return file;
}

} // namespace

// Matches case-insensitively against the table, and the first matching row wins. No match sets
// both outputs to null strings, which the caller tells apart by isNull(). For example,
// "Report.DOCX" gives suffix "DOCX", lowered to "docx", which yields the word-processing MIME type
// and GDataEntryStandardDoc.
void gddmhUploadFile::getMIMETypeAndEntryClassForExtension(const QString& extension, QString* MIMEType,
                                                           QString* entryClass)
{
    const QString lower = extension.toLower();
    for (const ExtensionRow& row : kExtensions) {
        if (lower == QLatin1String(row.extension)) {
            *MIMEType = QString::fromLatin1(row.MIMEType);
            *entryClass = QString::fromLatin1(row.entryClass);
            return;
        }
    }
    *MIMEType = QString();
    *entryClass = QString();
}

GDataEntryDocPtr gddmhUploadFile::newEntryForFileAtPath(const QString& path, QString* MIMEType)
{
    QString entryClass;
    getMIMETypeAndEntryClassForExtension(QFileInfo(path).suffix(), MIMEType, &entryClass);
    // Unlisted extensions fall back to the type guessed from the file, then to
    // application/octet-stream, and always get a plain file entry. One such case is "gz" from
    // "a.tar.gz", since suffix() takes what follows the last dot.
    if (MIMEType->isNull()) {
        *MIMEType = GDataUtilities::MIMETypeForFileAtPath(path, QString());
        if (MIMEType->isEmpty())
            *MIMEType = QStringLiteral("application/octet-stream");
        entryClass = QStringLiteral("GDataEntryFileDoc");
    }
    return entryOfClass(entryClass);
}

void gddmhUploadFile::executeActionAndCall(const InvocationPtr& invocation, const QVariantMap& parameters)
{
    const auto collection = std::dynamic_pointer_cast<Category>(
        parameters.value(TransferKeys::kCollectionEntity).value<ManagedObjectPtr>());
    const QString path = parameters.value(TransferKeys::kFileURL).toUrl().toLocalFile();
    // Convert and starred count only when held as a real bool, so an int 1 or the string "true"
    // reads as false; trashed goes through isYes() instead.
    const bool shouldConvert =
        parameters.value(TransferKeys::kShouldConvert).metaType().id() == QMetaType::Bool &&
        parameters.value(TransferKeys::kShouldConvert).toBool();
    const bool isStarred = parameters.value(TransferKeys::kIsStarred).metaType().id() == QMetaType::Bool &&
                           parameters.value(TransferKeys::kIsStarred).toBool();
    const bool isTrashed = TransferKeys::isYes(parameters.value(TransferKeys::kIsTrashed));

    QString MIMEType;
    const GDataEntryDocPtr entry = newEntryForFileAtPath(path, &MIMEType);
    const QString name = QFileInfo(path).fileName();
    entry->setTitleWithString(name);

    // Read in chunks as the upload goes: the file is never held whole. One that cannot be read is said
    // so by its name, before anything is sent; so is anything but a file.
    const std::shared_ptr<QFile> file = path.isEmpty() ? nullptr : openFile(path);
    // An empty path, a missing file or a non-regular file all end here with the unreadable-file
    // error naming the file.
    if (!file) {
        callHighLevelInvocation(
            invocation, parameters, QVariant(),
            TransferSupport::unreadableFileError(path.isEmpty() ? name : QFileInfo(path).fileName()));
        return;
    }
    entry->setUploadFileHandle(file);
    entry->setUploadMIMEType(MIMEType);
    entry->setUploadSlug(name);
    const QVariantMap session = parameters.value(TransferKeys::kUploadSession).toMap();
    // A valid session address from the parameters is handed on with its all-sent flag; otherwise
    // no session is set on the entry.
    if (const QUrl open(session.value(TransferKeys::kSessionURL).toString()); open.isValid())
        entry->setUploadSession(open, session.value(TransferKeys::kSessionAllSent).toBool());
    if (isStarred)
        entry->setIsStarred(true);
    if (isTrashed)
        entry->setIsDeleted(true);

    QUrl target;
    // Uploads into a collection go to its resumable create link. A collection whose entry or link
    // is missing is refused with code 1 in the upload domain before any request.
    if (collection) {
        const GDataEntryDocPtr collectionEntry = collection->gdataEntry();
        target = collectionEntry ? collectionEntry->resumableCreateLink().URL() : QUrl();
        if (target.isEmpty()) {
            callHighLevelInvocation(invocation, parameters, QVariant(),
                                    Error(kUploadFileErrorDomain, 1,
                                          {{Error::kLocalizedDescriptionKey,
                                            QStringLiteral("The collection cannot take uploads.")}}));
            return;
        }
    } else {
        target = ExpandACLURL::uploadURLExpandingAcls();
    }
    GDataQueryDocs query = GDataQueryDocs::documentQueryWithFeedURL(target);
    // The convert choice travels inside the query's URL, which is what the insert is sent to.
    query.setShouldConvertUpload(shouldConvert);

    GDataServiceTicketPtr ticket;
    if (service())
        ticket = service()->fetchEntryByInsertingEntry(entry, query.URL(), feedCallback());
    if (!ticket) {
        callHighLevelInvocation(invocation, parameters, QVariant(), noTicketError());
        return;
    }
    // Properties are set before parkInvocation() so the completion finds the full parameters and
    // the progress identifier on the ticket.
    ticket->setProperty(kParameterKey, parameters);
    ticket->setProperty(TransferKeys::kProgressID, parameters.value(TransferKeys::kProgressID));
    parkInvocation(ticket, invocation);
}

QVariantMap gddmhUploadFile::defaultCallbackForParams(const QVariantMap& result)
{
    return result;
}

} // namespace tavrel

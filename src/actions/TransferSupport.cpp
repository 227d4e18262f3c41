/*
 * Helpers shared by the transfer actions: reading an Error out of a variant result, trimming
 * request arguments for a sub-step, finding a document's record in the current thread's store,
 * moving a file into the cache, and measuring what an upload of a path would send. They also build
 * the POSIX-domain errors for a missing, unreadable or uncopyable file and for failed staging,
 * which carry the item's name apart so a message can leave it out. Titles become file names
 * without control characters or escape sequences, cut to the byte limits, and are then made unique
 * in a folder.
 */
#include "actions/TransferSupport.h"

#include "actions/LocalFolderEntries.h"
#include "actions/TransferKeys.h"
#include "model/File.h"
#include "model/FileEntryAbstract.h"
#include "model/GeneralACLPermissionAdapter.h"
#include "model/IGeneralACLPermission.h"
#include "model/TQCacheManager.h"
#include "model/TQLocalizedStrings.h"
#include "model/TQMOCManager.h"
#include "pipeline/TQSessionProtocol.h"
#include "platform/runtime/FileNameEncoding.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/system/Paths.h"
#include "platform/system/TemporaryFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSequentialIterable>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrel {

bool TransferSupport::isError(const QVariant& value)
{
    return !errorOf(value).isNull();
}

Error TransferSupport::errorOf(const QVariant& value)
{
    // Only a variant whose type is Error counts; anything else, an invalid variant included, gives
    // a null Error, so isError is false for it.
    return value.metaType() == QMetaType::fromType<Error>() ? value.value<Error>() : Error();
}

QVariant TransferSupport::errorValue(const Error& error)
{
    // A null Error becomes an invalid variant, which errorOf reads back as null.
    return error.isNull() ? QVariant() : QVariant::fromValue(error);
}

QVariantMap TransferSupport::stepArguments(const QVariantMap& arguments)
{
    QVariantMap step = arguments;
    // The request's action identifier and managed object context are not handed on to a step;
    // every other argument is.
    step.remove(QStringLiteral("actionID"));
    step.remove(QStringLiteral("managedObjectContext"));
    return step;
}

bool TransferSupport::isList(const QVariant& value)
{
    if (value.metaType().id() == QMetaType::QVariantList || value.metaType().id() == QMetaType::QStringList)
        return true;
    // Strings and byte arrays are taken as single values, not lists, whatever sequence view Qt
    // offers for them.
    if (value.metaType().id() == QMetaType::QString || value.metaType().id() == QMetaType::QByteArray)
        return false;
    return value.isValid() && value.canView<QSequentialIterable>();
}

bool TransferSupport::isGeneralACLPermission(const QVariant& value)
{
    // A record, an adapter or an interface pointer counts; a null shared pointer of either type
    // does not.
    if (recordOf<IGeneralACLPermission>(value))
        return true;
    if (value.metaType() == QMetaType::fromType<std::shared_ptr<GeneralACLPermissionAdapter>>())
        return bool(value.value<std::shared_ptr<GeneralACLPermissionAdapter>>());
    if (value.metaType() == QMetaType::fromType<std::shared_ptr<IGeneralACLPermission>>())
        return bool(value.value<std::shared_ptr<IGeneralACLPermission>>());
    return false;
}

std::shared_ptr<FileEntryAbstract> TransferSupport::recordForEntry(TQSessionProtocol* session,
                                                                   const GDataEntryDocBase& entry)
{
    TQMOCManager* store = session ? session->mocManager() : nullptr;
    ManagedObjectContext* context = store ? store->managedObjectContextForCurrentThread() : nullptr;
    // Without a session, a store or a context for this thread there is nothing to look up, and
    // null is returned.
    if (!context)
        return nullptr;
    const QString identifier = FileEntryAbstract::identifierFromGDataResourceId(entry.resourceID());
    // The lookup and the refresh both run under the context's lock.
    context->lock();
    const auto record = FileEntryAbstract::fileEntryAbstractWithIdentifier(identifier, context);
    // Loaded before the change reached the store: read it again.
    if (record && !record->isFault() && !record->isInserted())
        context->refreshObject(record, true);
    context->unlock();
    return record;
}

QUrl TransferSupport::cacheCopyOfFile(TQSessionProtocol* session, const std::shared_ptr<File>& record,
                                      const QUrl& fileURL)
{
    if (!record || !session || !session->cacheManager())
        return {};
    // The cache is given a copy because cacheDownloadedFile removes the file it is handed, so the
    // caller's file stays where it is.
    const QUrl copy = TemporaryFiles::fileSystemCopyFileToUniqueURLfromFileAtURL(fileURL);
    if (copy.isEmpty()) {
        // The unique folder may have been made before the copy failed.
        return {};
    }
    return cacheDownloadedFile(session, record, copy);
}

QUrl TransferSupport::cacheDownloadedFile(TQSessionProtocol* session, const std::shared_ptr<File>& record,
                                          const QUrl& fileURL)
{
    TQCacheManager* cache = session ? session->cacheManager() : nullptr;
    if (!cache || !record || fileURL.isEmpty())
        return {};
    // The file is handed to the cache and the cache is then asked where it keeps it; the returned
    // URL is whatever that search gives.
    cache->addData({{kTQCacheTypeFileDocument, fileURL}}, record.get());
    const QUrl cached = cache->searchObject(record.get(), kTQCacheTypeFileDocument);
    // The download's own unique folder holds nothing worth keeping now.
    const QFileInfo left(fileURL.toLocalFile());
    if (left.exists())
        QFile::remove(left.filePath());
    // Only an empty folder is removed by rmdir, so a folder still holding anything else stays.
    QDir().rmdir(left.path());
    return cached;
}

namespace {

// The size of the file (or link's target) as its upload would read it: opened as the upload opens it,
// without waiting; nothing for what does not open or is no file.
quint64 sendableFileSize(const QString& path)
{
    // O_NONBLOCK keeps the open from waiting on a named pipe with no writer; fstat on the opened
    // descriptor then judges what was actually opened, a link's target included.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return 0;
    struct stat opened;
    const bool file = ::fstat(descriptor, &opened) == 0 && S_ISREG(opened.st_mode);
    ::close(descriptor);
    // A negative size is clamped to 0 before the unsigned conversion.
    return file ? quint64(std::max<off_t>(0, opened.st_size)) : 0;
}

} // namespace

quint64 TransferSupport::uploadSizeOfPath(const QString& path)
{
    const QFileInfo info(path);
    // A path that does not exist, or a folder that cannot be listed, measures 0.
    if (!info.exists())
        return 0;
    if (!info.isDir())
        return sendableFileSize(path);
    quint64 total = 0;
    QList<LocalFolderEntries::Entry> entries;
    int error = 0;
    if (!LocalFolderEntries::list(path, &entries, &error))
        return 0;
    // Folders are measured recursively and files by their openable size; other kinds add nothing.
    // Example: a folder with a 10-byte file and a subfolder holding a 5-byte file measures 15.
    for (const LocalFolderEntries::Entry& entry : std::as_const(entries)) {
        if (entry.kind == LocalFolderEntries::Kind::Folder)
            total += uploadSizeOfPath(entry.path);
        else if (entry.kind == LocalFolderEntries::Kind::File)
            total += sendableFileSize(entry.path);
    }
    return total;
}

namespace {
Error fileError(int code, const QString& named, const QString& withoutName, const QString& name,
                int systemError = 0)
{
    // The description has the name in it; the name and the nameless wording are kept apart too,
    // for causeAfterName.
    QVariantMap info{{Error::kLocalizedDescriptionKey, named.arg(name)},
                     {TransferSupport::kFileNameKey, name},
                     {TransferSupport::kCauseWithoutNameKey, withoutName}};
    if (systemError != 0)
        info.insert(Error::kLocalizedFailureReasonKey, QString::fromLocal8Bit(std::strerror(systemError)));
    return Error(Error::kPOSIXErrorDomain, code, info);
}
} // namespace

Error TransferSupport::missingFileError(const QString& name)
{
    return fileError(2, TQLocalizedStrings::localizedStringForKey(QStringLiteral("TransferFileMissingError")),
                     TQLocalizedStrings::localizedStringForKey(QStringLiteral("TransferItMissingError")),
                     name); // ENOENT
}

Error TransferSupport::unreadableFileError(const QString& name, int systemError)
{
    Error error = fileError(
        13, TQLocalizedStrings::localizedStringForKey(QStringLiteral("TransferFileUnreadableError")),
        TQLocalizedStrings::localizedStringForKey(QStringLiteral("TransferItUnreadableError")), name,
        systemError); // EACCES
    // Marks the error so that isUnreadableItemError can tell a passed-over entry from other
    // failures.
    error.setUserInfoValue(kUnreadableItemKey, true);
    return error;
}

bool TransferSupport::isUnreadableItemError(const Error& error)
{
    // One that says more (what arrived, what remains) is a folder that stopped for another reason.
    return !error.isNull() && error.userInfo().value(kUnreadableItemKey).toBool() &&
           !error.userInfo().contains(TransferKeys::kUploadToRetry);
}

Error TransferSupport::copyFailedError(const QString& name)
{
    return fileError(5, TQLocalizedStrings::localizedStringForKey(QStringLiteral("TransferCopyFailedError")),
                     TQLocalizedStrings::localizedStringForKey(QStringLiteral("TransferItCopyFailedError")),
                     name); // EIO
}

Error TransferSupport::stagingFailedError(int systemError)
{
    // A zero error number falls back to EIO for the message and to 5 for the code; the message
    // also names the temporary folder.
    const QString cause = QString::fromLocal8Bit(std::strerror(systemError != 0 ? systemError : EIO));
    return Error(Error::kPOSIXErrorDomain, systemError != 0 ? systemError : 5,
                 {{Error::kLocalizedDescriptionKey,
                   TQLocalizedStrings::localizedStringForKey(QStringLiteral("TransferStagingFailedError"))
                       .arg(Paths::tempFolder(), cause)}});
}

QString TransferSupport::causeAfterName(const Error& error, const QString& name)
{
    const QString without = error.userInfo().value(kCauseWithoutNameKey).toString();
    // Example: for an error built for "a.txt", asked with "a.txt" it gives the nameless wording;
    // asked with another name, or an empty one, the full description.
    if (!without.isEmpty() && !name.isEmpty() && error.userInfo().value(kFileNameKey).toString() == name)
        return without;
    return error.localizedDescription();
}

namespace {

bool isDirectionControl(char16_t c)
{
    // Directional marks, embeddings, overrides and isolates: characters that can change the order
    // in which a name is shown.
    return c == 0x200e || c == 0x200f || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

// The text without NUL, control characters and the terminal escape sequences they start: CSI ("ESC [" or
// U+009B, up to its final byte), OSC and the other string sequences after ESC (up to BEL or "ESC \\"),
// and two-character escapes. Line breaks and tabs become spaces.
QString withoutControls(const QString& text)
{
    QString clean;
    clean.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        // After ESC the next character gives the kind of sequence; the single-character CSI 0x9b
        // is its own kind. A lone ESC at the very end is dropped.
        if (c == 0x1b || c == 0x9b) {
            char16_t kind = c;
            if (c == 0x1b) {
                if (i + 1 >= text.size())
                    continue;
                kind = text.at(++i).unicode();
            }
            if (kind == u'[' || kind == 0x9b) {
                // Parameter and intermediate bytes (0x20 to 0x3f) are skipped up to a final byte
                // (0x40 to 0x7e). Example: ESC [ 3 1 m drops all five characters.
                while (i + 1 < text.size()) {
                    const char16_t next = text.at(++i).unicode();
                    if (next >= 0x40 && next <= 0x7e)
                        break;
                    if (next < 0x20 || next > 0x3f) { // no parameter or intermediate byte: the end
                        // Steps back so that the character which ended the sequence early is
                        // judged again by the outer loop.
                        --i;
                        break;
                    }
                }
            } else if (kind == u']' || kind == u'P' || kind == u'X' || kind == u'^' || kind == u'_') {
                // String sequences run to BEL, the C1 terminator 0x9c, or ESC backslash, whose
                // backslash is consumed too; one never ended drops the rest of the text.
                while (i + 1 < text.size()) {
                    const char16_t next = text.at(++i).unicode();
                    if (next == 0x07 || next == 0x9c)
                        break;
                    if (next == 0x1b && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\\')) {
                        ++i;
                        break;
                    }
                }
            }
            // Any other character after ESC goes with it, as a two-character escape.
            continue;
        }
        if (c == u'\t' || c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029) {
            clean += QLatin1Char(' ');
            continue;
        }
        // Other control characters (C0, DEL and C1) and direction controls are dropped.
        if (text.at(i).category() == QChar::Other_Control || isDirectionControl(c))
            continue;
        clean += text.at(i);
    }
    return clean;
}

// The longest start of the text, cut between grapheme clusters, whose UTF-8 is at most `bytes` long. The
// prefix itself is measured: Qt's finder may put a boundary between the halves of a surrogate pair (after
// some Indic letters), and each half alone would be counted as one byte.
QString leftByUtf8Bytes(const QString& text, qsizetype bytes)
{
    // Text that already fits is returned whole, without walking its boundaries.
    if (text.toUtf8().size() <= bytes)
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype fits = 0;
    for (qsizetype next = finder.toNextBoundary(); next > 0; next = finder.toNextBoundary()) {
        // A boundary between the halves of a surrogate pair is passed over, so the cut never
        // splits one.
        if (next < text.size() && text.at(next).isLowSurrogate() && text.at(next - 1).isHighSurrogate())
            continue;
        // The loop ends once the prefix passes the limit, so it measures short prefixes only.
        if (QStringView(text).left(next).toUtf8().size() > bytes)
            break;
        fits = next;
    }
    // If not even the first cluster fits, fits stays 0 and the result is empty.
    return text.left(fits);
}

} // namespace

QString TransferSupport::safeFileName(const QString& title, const QString& extension)
{
    QString name = withoutControls(title).trimmed();
    // Slashes become colons, so the name cannot reach into another folder.
    name.replace(QLatin1Char('/'), QLatin1Char(':'));
    QString suffix;
    if (!extension.isEmpty()) {
        QString clean = withoutControls(extension).trimmed();
        clean.replace(QLatin1Char('/'), QLatin1Char(':'));
        // A given extension is cut to 16 UTF-8 bytes and gets a dot in front; one that cleans to
        // nothing adds no suffix.
        if (!clean.isEmpty())
            suffix = QLatin1Char('.') + leftByUtf8Bytes(clean, 16);
    } else {
        // The title's own extension stays when the name is cut.
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        // Kept apart only for a dot past the first character with at most 16 characters after it
        // and no space among them. Example: "Report.pdf" keeps ".pdf", while "Report.final draft"
        // keeps none.
        if (dot > 0 && name.size() - dot <= 17 && !name.mid(dot).contains(QLatin1Char(' '))) {
            suffix = name.mid(dot);
            name.truncate(dot);
        }
    }
    if (name.isEmpty() && suffix.isEmpty())
        name = QStringLiteral("Untitled");
    // The stem gets what the suffix leaves of the limit, so the cut falls on the stem and not the
    // suffix.
    name = leftByUtf8Bytes(name, kMaximumSafeNameBytes - suffix.toUtf8().size());
    // A cut may leave a space at the end, which no one sees.
    while (name.endsWith(QLatin1Char(' ')))
        name.chop(1);
    // Example: a title of spaces with extension "pdf" has an empty stem here and becomes
    // "Untitled.pdf".
    if (name.isEmpty())
        name = QStringLiteral("Untitled");
    name += suffix;
    // Hidden, or read by Qt as a path inside its resources.
    if (name.startsWith(QLatin1Char('.')) || name.startsWith(QLatin1Char(':')))
        name.replace(0, 1, QLatin1Char('_'));
    return name;
}

QString TransferSupport::uniqueFileNameInFolder(const QString& folder, const QString& name)
{
    const QDir dir(folder);
    // A free name is returned unchanged; otherwise " (n)" goes before the extension, counting from
    // 2, until a name is free.
    if (!QFileInfo::exists(dir.filePath(name)))
        return name;
    const QFileInfo info(name);
    // A name with no base before its last dot keeps the mark at its end: ".profile" becomes
    // ".profile (2)".
    const QString suffix = info.suffix().isEmpty() || info.completeBaseName().isEmpty()
                               ? QString()
                               : QLatin1Char('.') + info.suffix();
    QString stem = suffix.isEmpty() ? name : name.left(name.size() - suffix.size());
    // Example: with "a.txt" and "a (2).txt" present, the loop returns "a (3).txt".
    for (int n = 2;; ++n) {
        const QString mark = QStringLiteral(" (%1)").arg(n);
        // A candidate over the name limit loses characters from the stem, never the mark or the
        // extension; the shortened stem is kept for the higher numbers.
        QString candidate = stem + mark + suffix;
        // Names stay within the file-name limit.
        while (candidate.toUtf8().size() > FileNameEncoding::kMaximumNameBytes && !stem.isEmpty()) {
            // Never half of a surrogate pair.
            stem.chop(stem.size() > 1 && stem.back().isLowSurrogate() &&
                              stem.at(stem.size() - 2).isHighSurrogate()
                          ? 2
                          : 1);
            candidate = stem + mark + suffix;
        }
        if (!QFileInfo::exists(dir.filePath(candidate)))
            return candidate;
    }
}

} // namespace tavrel

/*
 * Makes a small PNG picture of a document's local file and keeps it in the session's thumbnail
 * cache for that record. performOperation checks the arguments and reuses a cached thumbnail if
 * there is one. Otherwise it renders the picture, writes it to a unique temporary PNG through
 * QSaveFile, adds that file to the cache, deletes the temporary file and looks the cached URL up
 * again. Each outcome goes through finishWith, except a cancellation, which only marks the
 * operation finished. finishWith tells the store updater before the requester's callback runs.
 */
#include "actions/TQdmhGenerateThumbnailOperation.h"

#include "actions/TransferKeys.h"
#include "actions/TransferSupport.h"
#include "model/File.h"
#include "model/TQCacheManager.h"
#include "model/TQMOCMaster.h"
#include "model/TQMOCMasterUpdater.h"
#include "pipeline/TQSessionProtocol.h"
#include "platform/runtime/ClassRegistry.h"
#include "platform/system/TQLog.h"
#include "platform/system/TemporaryFiles.h"
#include "platform/system/Thumbnails.h"

#include <QFile>
#include <QImageWriter>
#include <QSaveFile>

namespace tavrel {

TAVREL_REGISTER_CLASS(TQdmhGenerateThumbnailOperation)

void TQdmhGenerateThumbnailOperation::performOperation()
{
    const QVariantMap all = arguments();
    const QUrl fileURL = all.value(TransferKeys::kFileURL).toUrl();
    const auto record = TransferSupport::recordOf<File>(all.value(TransferKeys::kDocumentEntity));
    // Without a session there is no cache, so nothing is reused and the final lookup stays empty,
    // which is reported as a copy failure.
    TQCacheManager* cache = session() ? session()->cacheManager() : nullptr;
    // A missing URL, or a document entity that is not a File record, fails with -1001 before any
    // work is done.
    if (fileURL.isEmpty() || !record) {
        TQLog("E: GenerateThumbnail is called with invalid arguments");
        finishWith(all, {}, Error(kErrorDomain, -1001));
        return;
    }
    const QString title = record->title();
    if (cache) {
        // A cache hit answers at once with the cached URL, without rendering anything.
        const QUrl existing = cache->searchObject(record.get(), kTQCacheTypeFileThumbnail);
        if (!existing.isEmpty()) {
            finishWith(all, existing, Error());
            return;
        }
    }
    // The picture is bounded by kThumbnailSize (72×72). A null image, meaning nothing could be
    // rendered, fails with -1002.
    const QImage picture = Thumbnails::thumbnailForFile(fileURL.toLocalFile(), kThumbnailSize);
    if (picture.isNull()) {
        TQLog("E: QuickLook cannot generate CGImage thumbnail for: %@", title);
        finishWith(all, {}, Error(kErrorDomain, -1002));
        return;
    }
    // Cancellation is checked after the costly render. It finishes without finishWith, so neither
    // the updater nor the requester hears anything.
    if (isCancelled()) {
        setFinished(true);
        return;
    }
    const QUrl temporary = TemporaryFiles::URLTempUniqueFileWithExtension(QStringLiteral("png"));
    QSaveFile file(temporary.toLocalFile());
    QImageWriter writer(&file, "png");
    // An empty temporary URL short-circuits the open, and the case falls to the storing failure
    // below instead of the encoding one.
    const bool opened = !temporary.isEmpty() && file.open(QIODevice::WriteOnly);
    // Only a failed encode reaches here. cancelWriting drops QSaveFile's staged data, and the
    // target path is removed as well before answering -1003.
    if (opened && !writer.write(picture)) {
        file.cancelWriting();
        QFile::remove(temporary.toLocalFile());
        TQLog("E: Cannot create imageRep for: %@", title);
        finishWith(all, {}, Error(kErrorDomain, -1003));
        return;
    }
    // A thumbnail that could not be kept is no success: the next read asks again.
    if (!opened || !file.commit()) {
        // There is a path to remove only when a temporary URL was made.
        if (!temporary.isEmpty())
            QFile::remove(temporary.toLocalFile());
        TQLog("E: Cannot store to TMP generated thumbnail for: %@", title);
        finishWith(all, {}, TransferSupport::copyFailedError(title));
        return;
    }
    // Once the file is committed, a cancellation must delete it itself, because no later step
    // will.
    if (isCancelled()) {
        QFile::remove(temporary.toLocalFile());
        setFinished(true);
        return;
    }
    QUrl thumbnail;
    // Only when addData reports success is the cache searched again. The URL the requester gets is
    // the cache's own entry, not the temporary path.
    if (cache && !cache->addData({{kTQCacheTypeFileThumbnail, temporary}}, record.get()).isEmpty())
        thumbnail = cache->searchObject(record.get(), kTQCacheTypeFileThumbnail);
    // The temporary file is deleted whether or not the cache accepted it.
    QFile::remove(temporary.toLocalFile());
    if (thumbnail.isEmpty()) {
        TQLog("E: Cannot cache generated thumbnail for: %@", title);
        finishWith(all, {}, TransferSupport::copyFailedError(title));
        return;
    }
    finishWith(all, thumbnail, Error());
}

// When cancelled, neither the updater nor the requester hears anything. Otherwise the result is
// the arguments with "fileURL" replaced by the thumbnail, or removed when there is none, plus
// "error".
void TQdmhGenerateThumbnailOperation::finishWith(const QVariantMap& arguments, const QUrl& thumbnail,
                                                 const Error& error)
{
    if (!isCancelled()) {
        QVariantMap result = arguments;
        if (thumbnail.isEmpty())
            result.remove(TransferKeys::kFileURL);
        else
            result.insert(TransferKeys::kFileURL, thumbnail);
        result.insert(QStringLiteral("error"), TransferSupport::errorValue(error));
        // The record learns first, so that the view called back reads the thumbnail from it.
        TQMOCManager* store = session() ? session()->mocManager() : nullptr;
        // The updater is reached only when the session, its MOC manager and the master context all
        // exist. Otherwise the record is not told.
        TQMOCMasterUpdater* updater = store && store->masterMOC() ? store->masterMOC()->updater() : nullptr;
        const auto record = TransferSupport::recordOf<File>(arguments.value(TransferKeys::kDocumentEntity));
        if (updater && record)
            updater->documentPreviewGeneratedAtURL(record, thumbnail, TransferSupport::errorValue(error));
        performCallbackWithResult(result, TransferSupport::errorValue(error));
    }
    // The operation is marked finished in every case, including after a cancellation.
    setFinished(true);
}

QStringList TQdmhGenerateThumbnailOperation::parameterKeys() const
{
    return {TransferKeys::kFileURL, TransferKeys::kDocumentEntity};
}

} // namespace tavrel

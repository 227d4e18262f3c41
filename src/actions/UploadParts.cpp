/*
 * Builds and rewrites the user info of an upload error so that a try again knows what arrived,
 * what failed, what to send again and into which collection, and which resumable sessions to ask
 * first. withParts records where one level stopped, nesting a folder's own parts when its error
 * already carries them. withUnreadable and withoutGoneCollections then adjust that same info, and
 * withoutRetry empties it. hasParts tells the levels apart by the retry key, and urls and valuesOf
 * convert between the stored QVariantList and URL lists. sharingFailedAfterUpload makes the error
 * whose remainder repeats only the sharing step.
 */
#include "actions/UploadParts.h"

#include "actions/TransferKeys.h"
#include "actions/TransferSupport.h"
#include "model/Category.h"
#include "model/TQLocalizedStrings.h"
#include "pipeline/RequestRemainder.h"
#include "pipeline/ServiceRefusal.h"
#include "pipeline/VUvodozuHandler.h"
#include "platform/gdata/GDataResumableUpload.h"

#include <QFileInfo>

namespace tavrel {

namespace {

// User info holds lists of QVariant, so each URL is wrapped here for storage and unwrapped again
// by urls.
QVariantList valuesOf(const QList<QUrl>& urls)
{
    QVariantList values;
    for (const QUrl& url : urls)
        values.append(url);
    return values;
}

} // namespace

// Only the key's presence counts: an empty retry list, as withoutRetry writes, still marks the
// error as carrying parts.
bool UploadParts::hasParts(const Error& error)
{
    return error.userInfo().contains(TransferKeys::kUploadToRetry);
}

// A value that is not a list converts to an empty list and gives no URLs; each element is read
// back with toUrl.
QList<QUrl> UploadParts::urls(const QVariant& list)
{
    QList<QUrl> found;
    for (const QVariant& url : list.toList())
        found.append(url.toUrl());
    return found;
}

Error UploadParts::withParts(const Error& error, const QList<QUrl>& items, qsizetype failed,
                             const QList<QUrl>& arrived, const QVariantMap& collections)
{
    const QVariantMap info = error.userInfo();
    // failed must be a valid index of items. With items [a, b, c, d] and failed 1, after is [c,
    // d]; a failure at the last item leaves after empty.
    const QList<QUrl> after = items.mid(failed + 1);
    QList<QUrl> allArrived = arrived;
    QUrl failedFile;
    QList<QUrl> notTried;
    QList<QUrl> retry;
    QVariantMap sessions;
    QVariantMap targets;
    QVariantMap uploaded = info.value(TransferKeys::kUploadedDocuments).toMap();
    // The folder's own lists replace the empty ones here, and after is appended below. With an
    // inner retry of [x] and after [c, d], the retry becomes [x, c, d].
    if (hasParts(error)) {
        // A folder that stopped inside: its own parts, then the items after it here.
        allArrived += urls(info.value(TransferKeys::kUploadArrived));
        failedFile = info.value(TransferKeys::kUploadFailed).toUrl();
        notTried = urls(info.value(TransferKeys::kUploadNotTried));
        retry = urls(info.value(TransferKeys::kUploadToRetry));
        sessions = info.value(TransferKeys::kUploadSessions).toMap();
        targets = info.value(TransferKeys::kUploadTargets).toMap();
    } else {
        failedFile = items.at(failed);
        // Arrived, and what follows its upload did not: its record is sent again, not its bytes.
        if (const QVariant record =
                RequestRemainder::remainderOf(error).parameters.value(TransferKeys::kUploadedDocument);
            record.isValid())
            uploaded.insert(failedFile.toString(), record);
        // The session the service may hold of the failed file is asked first on a try again. One it
        // forgot after all of the file went out can tell nothing more, and a new upload might make the
        // document twice: that file is not sent again.
        const QVariant session = info.value(GDataResumableUpload::kSessionKey);
        // A file is held back only when its upload may have finished and no session is left; it is
        // still named as the failed file.
        const bool forgotten =
            info.value(VUvodozuHandler::kMayHaveBeenDoneKey).toBool() && !session.isValid();
        if (!forgotten)
            retry.append(failedFile);
        if (session.isValid())
            sessions.insert(failedFile.toString(),
                            QVariantMap{{TransferKeys::kSessionURL, session},
                                        {TransferKeys::kSessionAllSent,
                                         info.value(GDataResumableUpload::kAllSentKey).toBool()}});
    }
    // Items after the failed one were never started at this level, so they are both not tried and
    // to be sent again.
    notTried += after;
    retry += after;
    // Targets already given by an inner folder win. A URL with no entry in collections gets no
    // target and goes to the request's collection.
    for (const QUrl& url : std::as_const(retry))
        if (const QVariant collection = collections.value(url.toString());
            collection.isValid() && !targets.contains(url.toString()))
            targets.insert(url.toString(), collection);

    Error told = error;
    told.setUserInfoValue(TransferKeys::kUploadArrived, valuesOf(allArrived));
    told.setUserInfoValue(TransferKeys::kUploadFailed, failedFile);
    told.setUserInfoValue(TransferKeys::kUploadNotTried, valuesOf(notTried));
    told.setUserInfoValue(TransferKeys::kUploadToRetry, valuesOf(retry));
    told.setUserInfoValue(TransferKeys::kUploadSessions, sessions);
    told.setUserInfoValue(TransferKeys::kUploadTargets, targets);
    told.setUserInfoValue(TransferKeys::kUploadedDocuments, uploaded);
    return told;
}

Error UploadParts::sharingFailedAfterUpload(const Error& error, const QString& action,
                                            const QVariantMap& arguments, const ManagedObjectPtr& record,
                                            const QString& wordsKey)
{
    // The remainder drops the run keys and the document entities and carries the uploaded record
    // instead, so running it again repeats only the step after the upload.
    QVariantMap rest = RequestRemainder::withoutRunKeys(TransferSupport::stepArguments(arguments));
    rest.remove(TransferKeys::kDocumentEntity);
    rest.remove(TransferKeys::kDocumentEntities);
    rest.insert(TransferKeys::kUploadedDocument, QVariant::fromValue(record));
    const QVariant done = QVariant::fromValue(record);
    // The file's name comes from the fileURL argument; it is wrapped in "UploadItemName" and then
    // in the text of wordsKey.
    const QString name = QFileInfo(arguments.value(TransferKeys::kFileURL).toUrl().toLocalFile()).fileName();
    return RequestRemainder::withFailedWhat(
        RequestRemainder::withRemainder(error, {action, rest}, {done}),
        TQLocalizedStrings::localizedStringForKey(wordsKey).arg(
            TQLocalizedStrings::localizedStringForKey(QStringLiteral("UploadItemName")).arg(name)));
}

void UploadParts::Unreadable::add(const Unreadable& other)
{
    // Items are appended in order, and a target from other for the same URL replaces the one held
    // here.
    items += other.items;
    for (auto target = other.targets.cbegin(); target != other.targets.cend(); ++target)
        targets.insert(target.key(), target.value());
}

Error UploadParts::withUnreadable(const Error& error, const Unreadable& unreadable)
{
    // An empty set leaves the error untouched, without even adding an empty unreadable list.
    if (unreadable.isEmpty())
        return error;
    Error told = error;
    QList<QUrl> retry = urls(error.userInfo().value(TransferKeys::kUploadToRetry));
    QVariantMap targets = error.userInfo().value(TransferKeys::kUploadTargets).toMap();
    // Each unreadable item is added to retry once, and its own target overwrites any the error
    // held. The unreadable list replaces any earlier one rather than merging with it.
    for (const QUrl& item : unreadable.items) {
        if (!retry.contains(item))
            retry.append(item);
        if (const QVariant target = unreadable.targets.value(item.toString()); target.isValid())
            targets.insert(item.toString(), target);
    }
    told.setUserInfoValue(TransferKeys::kUploadUnreadable, valuesOf(unreadable.items));
    told.setUserInfoValue(TransferKeys::kUploadToRetry, valuesOf(retry));
    told.setUserInfoValue(TransferKeys::kUploadTargets, targets);
    return told;
}

Error UploadParts::withoutGoneCollections(const Error& error, const QVariant& requestCollection)
{
    const QVariantMap info = error.userInfo();
    const QUrl failed = info.value(TransferKeys::kUploadFailed).toUrl();
    // A file that arrived failed after its upload: what is gone is the file's document, not a collection.
    if (!ServiceRefusal::isGone(error) || !hasParts(error) || failed.isEmpty() ||
        info.value(TransferKeys::kUploadedDocuments).toMap().contains(failed.toString()))
        return error;
    // The upload of a file, or the making of a folder's collection, names the collection it went into.
    QVariantMap targets = info.value(TransferKeys::kUploadTargets).toMap();
    // The failed item's own target, else the request's collection, is taken as the gone
    // collection. A value that is not a Category record leaves the error as it is.
    const QVariant gone = targets.value(failed.toString(), requestCollection);
    if (!TransferSupport::recordOf<Category>(gone))
        return error;
    QVariantMap sessions = info.value(TransferKeys::kUploadSessions).toMap();
    QVariantList retry;
    // Items whose target is the gone collection are dropped together with their target and
    // session, counting the request's collection for items without a target. The others keep their
    // order, and the arrived and not-tried lists stay as they were.
    for (const QUrl& item : urls(info.value(TransferKeys::kUploadToRetry))) {
        if (RequestRemainder::containsRecord({gone}, targets.value(item.toString(), requestCollection))) {
            targets.remove(item.toString());
            sessions.remove(item.toString());
            continue;
        }
        retry.append(item);
    }
    Error told = error;
    told.setUserInfoValue(TransferKeys::kUploadToRetry, retry);
    told.setUserInfoValue(TransferKeys::kUploadTargets, targets);
    told.setUserInfoValue(TransferKeys::kUploadSessions, sessions);
    return told;
}

Error UploadParts::withoutRetry(const Error& error, const QUrl& failed, const QList<QUrl>& arrived)
{
    // Arrived and failed are kept as given, and every list and map a try again reads is emptied.
    // Because the retry key is still set, hasParts answers true for the result.
    Error told = error;
    told.setUserInfoValue(TransferKeys::kUploadArrived, valuesOf(arrived));
    told.setUserInfoValue(TransferKeys::kUploadFailed, failed);
    told.setUserInfoValue(TransferKeys::kUploadNotTried, QVariantList());
    told.setUserInfoValue(TransferKeys::kUploadToRetry, QVariantList());
    told.setUserInfoValue(TransferKeys::kUploadSessions, QVariantMap());
    told.setUserInfoValue(TransferKeys::kUploadTargets, QVariantMap());
    told.setUserInfoValue(TransferKeys::kUploadedDocuments, QVariantMap());
    return told;
}

} // namespace tavrel

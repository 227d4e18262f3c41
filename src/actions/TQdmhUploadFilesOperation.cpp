/*
 * Uploads a list of local items with one step per item: a file goes to UploadFile and a folder to
 * UploadFolderAndContent. Items that are gone, broken links, or neither file nor folder are set
 * aside in setup and get no step. m_items holds one URL per step added, and m_running, raised as
 * each step starts, tells didFinishOperation which item it sorts into arrived, failed or
 * unreadable, adding in what nested folder steps gathered. At the end one error is chosen, put
 * into words by saidWithParts and given by withRemainder what a try again should send, while the
 * byte progress of every item is summed into one report.
 */
#include "actions/TQdmhUploadFilesOperation.h"

#include "actions/LocalFolderEntries.h"
#include "actions/TQdmhUploadFolderAndContentOperation.h"
#include "actions/TransferKeys.h"
#include "actions/TransferSupport.h"
#include "actions/UploadParts.h"
#include "model/FileEntryAbstract.h"
#include "model/TQLocalizedStrings.h"
#include "pipeline/RequestRemainder.h"
#include "pipeline/ServiceRefusal.h"
#include "pipeline/VUvodozuHandler.h"
#include "pipeline/VUvodozuManager.h"
#include "platform/runtime/ClassRegistry.h"
#include "progress/IProgressConsumer.h"

#include <QFileInfo>

namespace tavrel {

TAVREL_REGISTER_CLASS(TQdmhUploadFilesOperation)

void TQdmhUploadFilesOperation::setup()
{
    const QVariantMap all = arguments();
    // List-level keys are removed so each step carries only its own item; the per-item session,
    // target and record are put back below from these maps, keyed by the item's URL string.
    QVariantMap base = TransferSupport::stepArguments(all);
    base.remove(TransferKeys::kFileURLs);
    base.remove(TransferKeys::kUploadSessions);
    base.remove(TransferKeys::kUploadTargets);
    base.remove(TransferKeys::kUploadedDocuments);
    const QVariantMap sessions = all.value(TransferKeys::kUploadSessions).toMap();
    const QVariantMap uploaded = all.value(TransferKeys::kUploadedDocuments).toMap();
    m_targets = all.value(TransferKeys::kUploadTargets).toMap();
    m_progress.setConsumer(progressConsumer(), all.value(TransferKeys::kProgressID).toString());
    const bool measured = m_progress.consumerTakesProgress();
    for (const QVariant& item : all.value(TransferKeys::kFileURLs).toList()) {
        const QString path = item.toUrl().toLocalFile();
        const QFileInfo info(path);
        // A file that arrived before needs only what follows its upload, whatever became of it here.
        if (const QVariant record = uploaded.value(QUrl::fromLocalFile(path).toString()); record.isValid()) {
            // Its progress item has size 0 because no bytes are sent again for a file that already
            // arrived.
            QVariantMap step = base;
            if (measured) {
                step.insert(kProgressConsumerKey, QVariant::fromValue<QObject*>(this));
                step.insert(TransferKeys::kProgressID, m_progress.addItem(0));
            }
            step.insert(TransferKeys::kFileURL, QUrl::fromLocalFile(path));
            step.insert(TransferKeys::kUploadedDocument, record);
            if (addStep(QStringLiteral("UploadFile"), step))
                m_items.append(QUrl::fromLocalFile(path));
            continue;
        }
        // An empty path, from a URL that is not a local file, skips kindOfPath and falls to the
        // missing case below, which keeps the URL as it was given.
        const LocalFolderEntries::Kind kind =
            path.isEmpty() ? LocalFolderEntries::Kind::File : LocalFolderEntries::kindOfPath(path);
        // A link still there whose target is not: said as a link, not as an item gone.
        if (kind == LocalFolderEntries::Kind::BrokenLink) {
            m_brokenLinks.append(QUrl::fromLocalFile(path));
            continue;
        }
        // QFileInfo::exists follows links and answers false for a broken one, which is why broken
        // links are taken out before this test.
        if (path.isEmpty() || !info.exists()) {
            m_missing.append(item.toUrl());
            continue;
        }
        if (kind == LocalFolderEntries::Kind::Special) {
            m_notFilesOrFolders.append(QUrl::fromLocalFile(path));
            continue;
        }
        QVariantMap step = base;
        if (measured) {
            step.insert(kProgressConsumerKey, QVariant::fromValue<QObject*>(this));
            step.insert(TransferKeys::kProgressID,
                        m_progress.addItem(TransferSupport::uploadSizeOfPath(path)));
        }
        const bool folder = info.isDir();
        const QUrl url = QUrl::fromLocalFile(path);
        step.insert(folder ? TransferKeys::kFolderURL : TransferKeys::kFileURL, url);
        // The session an earlier try of this file left open holds what need not go again.
        if (const QVariant session = sessions.value(url.toString()); !folder && session.isValid())
            step.insert(TransferKeys::kUploadSession, session);
        // An entry of a folder whose collection an earlier try made goes in that collection.
        if (const QVariant collection = m_targets.value(url.toString()); collection.isValid())
            step.insert(TransferKeys::kCollectionEntity, collection);
        // By now a target from m_targets has replaced, for this item alone, the collectionEntity
        // copied from base; only files get a session.
        const TQOperationPtr added =
            addStep(folder ? QStringLiteral("UploadFolderAndContent") : QStringLiteral("UploadFile"), step);
        if (added)
            m_items.append(url);
        // Besides its progress argument, the step itself is pointed at this operation, so it
        // reports to the IProgressConsumer methods below.
        if (added && measured)
            added->setProgressConsumer(this);
    }
}

void TQdmhUploadFilesOperation::willStartOperation(const TQOperationPtr& operation)
{
    TQTransferAggregateOperation::willStartOperation(operation);
    // m_running starts at -1, so the first step started is index 0 of m_items; steps must start in
    // the order they were added for the index to match.
    ++m_running;
    // The request's start and totals are announced once, on the first step; when no step starts,
    // neither start nor finish is sent.
    if (m_progressStarted)
        return;
    m_progressStarted = true;
    IProgressConsumer::sendActionWillStart(m_progress.consumer(), name(), arguments());
    // What will be sent is known before the first byte goes.
    m_progress.report(arguments());
}

bool TQdmhUploadFilesOperation::errorEndsTheRest(const Error& error) const
{
    // Said, and the other items go on: every item that can be read arrives.
    return !TransferSupport::isUnreadableItemError(error);
}

void TQdmhUploadFilesOperation::didFinishOperation(const TQOperationPtr& operation)
{
    // A folder step has gathered, from every depth below it, what it left out, what could not be
    // read and the files that arrived; these are added before its own answer is looked at.
    if (const auto folder = std::dynamic_pointer_cast<TQdmhUploadFolderAndContentOperation>(operation)) {
        m_linksNotFollowed += folder->linksNotFollowed();
        m_notFilesOrFolders += folder->notFilesOrFolders();
        m_brokenLinks += folder->brokenLinks();
        m_unreadable.add(folder->unreadable());
        m_arrivedFiles += folder->arrivedFiles();
    }
    QVariant result;
    bool succeeded = false;
    const bool answered = stepAnswer(&result, &succeeded);
    const QUrl item = m_items.value(m_running);
    // An unreadable item is passed over: its progress counts as done and it is kept, with its
    // collection, for a try again instead of becoming the failure.
    if (answered && !succeeded && TransferSupport::isUnreadableItemError(lastStepError())) {
        m_progress.itemWasPassedOver(operation->arguments().value(TransferKeys::kProgressID).toString(),
                                     arguments());
        m_unreadable.items.append(item);
        // Its own collection, when an earlier try made one for it.
        if (const QVariant target = m_targets.value(item.toString()); target.isValid())
            m_unreadable.targets.insert(item.toString(), target);
        return;
    }
    // Any other failure marks this step as the one that failed; errorEndsTheRest lets such an
    // error stop the steps after it.
    if (answered && !succeeded) {
        m_failed = m_running;
        return;
    }
    if (answered) {
        m_arrived.append(item);
        m_progress.itemDidFinish(operation->arguments().value(TransferKeys::kProgressID).toString(),
                                 arguments());
    }
    // Only direct files are added here; the files inside a folder step came through its
    // arrivedFiles above, so none is counted twice.
    if (answered && operation->name() == QLatin1String("UploadFile"))
        m_arrivedFiles.append(item);
    // A folder step that made no collection adds nothing.
    if (answered && TransferSupport::recordOf<FileEntryAbstract>(result))
        m_results.append(result);
}

void TQdmhUploadFilesOperation::allSuboperationsDidFinish()
{
    // The cases are tried in order and at most one applies: a failed step, then items gone, then
    // unreadable items, then items left out. Only the first missing item becomes the error, while
    // saidWithParts still names the others through m_missing. An error without a failed step in
    // range is passed on unchanged.
    Error error = firstError();
    if (!error.isNull() && m_failed >= 0 && m_failed < m_items.size())
        error = withRemainder(saidWithParts(UploadParts::withUnreadable(
            UploadParts::withParts(error, m_items, m_failed, m_arrived, m_targets), m_unreadable)));
    else if (error.isNull() && !m_missing.isEmpty())
        error = withRemainder(saidWithParts(UploadParts::withUnreadable(
            UploadParts::withoutRetry(
                TransferSupport::missingFileError(QFileInfo(m_missing.constFirst().toLocalFile()).fileName()),
                m_missing.constFirst(), m_arrived),
            m_unreadable)));
    // Nothing failed but what could not be read: said, with what arrived beside it, and a try again
    // sends it once it can be read.
    else if (error.isNull() && !m_unreadable.isEmpty())
        error = withRemainder(saidWithParts(UploadParts::withUnreadable(
            UploadParts::withoutRetry(
                VUvodozuManager::unexpectedErrorWithReason(QStringLiteral("Items could not be read")), QUrl(),
                m_arrived),
            m_unreadable)));
    // Everything else arrived: what was left out is said, and there is nothing to try again.
    else if (error.isNull() &&
             (!m_linksNotFollowed.isEmpty() || !m_notFilesOrFolders.isEmpty() || !m_brokenLinks.isEmpty()))
        error = withRemainder(saidWithParts(UploadParts::withoutRetry(
            VUvodozuManager::unexpectedErrorWithReason(QStringLiteral("Items were left out")), QUrl(),
            m_arrived)));
    // The records of the items that arrived are the result, even beside an error.
    finishWithResult(m_results, error);
    // Matches the start sent in willStartOperation and is sent only when that start was.
    if (m_progressStarted)
        IProgressConsumer::sendActionDidFinish(m_progress.consumer(), name(), arguments());
}

void TQdmhUploadFilesOperation::actionWillStart(const QString& action, const QVariantMap& arguments)
{
    Q_UNUSED(action);
    Q_UNUSED(arguments);
    m_progress.itemDidStartOrFinish();
}

void TQdmhUploadFilesOperation::actionDidFinish(const QString& action, const QVariantMap& arguments)
{
    Q_UNUSED(action);
    Q_UNUSED(arguments);
    m_progress.itemDidStartOrFinish();
}

void TQdmhUploadFilesOperation::actionDidProgress(const QString& progressID, const QVariantMap& arguments,
                                                  quint64 part, quint64 total)
{
    Q_UNUSED(arguments);
    // this->arguments() is the request's own arguments; the parameter of the same name is the
    // item's and goes unused, the item being told apart by progressID.
    m_progress.itemDidProgress(progressID, this->arguments(), part, total);
}

namespace {

// More files that arrived than this are counted, not named: a long list of names hides the rest.
constexpr qsizetype kMostFilesNamed = 5;

// Each file name is put into the UploadItemName phrase and the phrases are joined with the
// UploadItemSeparator text; an empty list gives an empty string.
QString namesOf(const QList<QUrl>& urls)
{
    QStringList names;
    for (const QUrl& url : urls)
        names << TQLocalizedStrings::localizedStringForKey(QStringLiteral("UploadItemName"))
                     .arg(QFileInfo(url.toLocalFile()).fileName());
    return names.join(TQLocalizedStrings::localizedStringForKey(QStringLiteral("UploadItemSeparator")));
}

} // namespace

Error TQdmhUploadFilesOperation::saidWithParts(const Error& error) const
{
    Error told = error;
    // The failed file, the files not tried and the unreadable items come from the error's user
    // info as UploadParts wrote them, while arrived files and the skipped lists come from this
    // operation.
    const QUrl failed = told.userInfo().value(TransferKeys::kUploadFailed).toUrl();
    const QList<QUrl> notTried = UploadParts::urls(told.userInfo().value(TransferKeys::kUploadNotTried));
    // Every file that arrived, at any depth: never a part of them said as all.
    const QList<QUrl>& arrived = m_arrivedFiles;
    const QList<QUrl> unreadable = UploadParts::urls(told.userInfo().value(TransferKeys::kUploadUnreadable));
    QList<QUrl> gone = m_missing;
    // The failed file is named by the cause prepended below, so it is taken out of the gone list
    // and named only once.
    gone.removeAll(failed);
    QStringList words;
    if (!notTried.isEmpty())
        words << TQLocalizedStrings::localizedStringForKey(QStringLiteral("UploadFilesNotTried"))
                     .arg(namesOf(notTried));
    if (!unreadable.isEmpty())
        words << TQLocalizedStrings::localizedStringForKey(unreadable.size() == 1
                                                               ? QStringLiteral("UploadUnreadableItem")
                                                               : QStringLiteral("UploadUnreadableItems"))
                     .arg(namesOf(unreadable));
    // Arrived files are said only beside a failure or an unreadable item. Since kMostFilesNamed is
    // 5, five arrived files are named, while six are given only as the count 6.
    if (!arrived.isEmpty() && (!failed.isEmpty() || !unreadable.isEmpty()))
        words << (arrived.size() > kMostFilesNamed
                      ? TQLocalizedStrings::localizedStringForKey(QStringLiteral("UploadFilesArrivedCount"))
                            .arg(arrived.size())
                      : TQLocalizedStrings::localizedStringForKey(QStringLiteral("UploadFilesArrived"))
                            .arg(namesOf(arrived)));
    if (!gone.isEmpty())
        words << TQLocalizedStrings::localizedStringForKey(QStringLiteral("UploadFilesGone"))
                     .arg(namesOf(gone));
    if (!m_linksNotFollowed.isEmpty())
        words << TQLocalizedStrings::localizedStringForKey(
                     m_linksNotFollowed.size() == 1 ? QStringLiteral("UploadLinkToFolderNotFollowed")
                                                    : QStringLiteral("UploadLinksToFoldersNotFollowed"))
                     .arg(namesOf(m_linksNotFollowed));
    if (!m_notFilesOrFolders.isEmpty())
        words << TQLocalizedStrings::localizedStringForKey(m_notFilesOrFolders.size() == 1
                                                               ? QStringLiteral("UploadNotFileOrFolder")
                                                               : QStringLiteral("UploadNotFilesOrFolders"))
                     .arg(namesOf(m_notFilesOrFolders));
    if (!m_brokenLinks.isEmpty())
        words << TQLocalizedStrings::localizedStringForKey(m_brokenLinks.size() == 1
                                                               ? QStringLiteral("UploadBrokenLink")
                                                               : QStringLiteral("UploadBrokenLinks"))
                     .arg(namesOf(m_brokenLinks));
    // others is built before the cause is prepended, so it holds every sentence except the failed
    // file's own.
    const QString others = words.join(QLatin1Char(' '));
    // The banner names the file that failed before these words: its cause does not name it again.
    if (!failed.isEmpty())
        words.prepend(TransferSupport::causeAfterName(error, QFileInfo(failed.toLocalFile()).fileName()));
    told.setUserInfoValue(Error::kLocalizedDescriptionKey, words.join(QLatin1Char(' ')));
    // Stored apart only when a file failed and there is more to say, so the other parts can be had
    // without the cause.
    if (!failed.isEmpty() && !others.isEmpty())
        told.setUserInfoValue(RequestRemainder::kOtherPartsKey, others);
    return told;
}

Error TQdmhUploadFilesOperation::withRemainder(const Error& said) const
{
    // What was to go into a collection the service no longer has is not sent again.
    const Error told =
        UploadParts::withoutGoneCollections(said, arguments().value(TransferKeys::kCollectionEntity));
    const QVariantMap info = told.userInfo();
    const QUrl failedFile = info.value(TransferKeys::kUploadFailed).toUrl();
    const QString failedName = TQLocalizedStrings::localizedStringForKey(QStringLiteral("UploadItemName"))
                                   .arg(QFileInfo(failedFile.toLocalFile()).fileName());
    const QVariantMap uploaded = info.value(TransferKeys::kUploadedDocuments).toMap();
    // True when the failed file has a record in uploadedDocuments: its upload succeeded and what
    // failed came after it, so the words and refusal flag from its step are left as they are.
    const bool arrived = uploaded.contains(failedFile.toString());
    Error error = told;
    // A file whose upload failed says so by its name, sent again file by file even when the service
    // refused the upload; one that arrived keeps the words of what followed its upload, and a refusal
    // of that is said as such. When no file failed, only something was left out, the words say it all.
    if (failedFile.isEmpty()) {
        // With no failed file the words already say everything, so the failed-item text is left
        // empty and the error is not marked as a refusal.
        error.setUserInfoValue(RequestRemainder::kFailedWhatKey, QString(QLatin1String("")));
        error.setUserInfoValue(ServiceRefusal::kRefusedKey, false);
    } else if (!arrived) {
        // When the step marked the upload as possibly done, the unconfirmed wording replaces the
        // failed one; refused is cleared either way, so even a refused upload is offered again
        // file by file.
        error.setUserInfoValue(RequestRemainder::kFailedWhatKey,
                               TQLocalizedStrings::localizedStringForKey(
                                   info.value(VUvodozuHandler::kMayHaveBeenDoneKey).toBool()
                                       ? QStringLiteral("UnconfirmedUploadFiles")
                                       : QStringLiteral("FailedUploadFiles"))
                                   .arg(failedName));
        error.setUserInfoValue(ServiceRefusal::kRefusedKey, false);
    }
    // With nothing to retry, the remainder stays default-constructed.
    RequestRemainder rest;
    if (const QList<QUrl> retry = UploadParts::urls(info.value(TransferKeys::kUploadToRetry));
        !retry.isEmpty()) {
        rest = RequestRemainder::ofArguments(name(), TransferSupport::stepArguments(arguments()));
        // fileURLs and the three maps copied from the error replace the request's own, so a try
        // again sends only the listed files and reuses their sessions, collections and records.
        rest.parameters.insert(TransferKeys::kFileURLs, QVariant::fromValue(retry));
        for (const QString& key :
             {TransferKeys::kUploadSessions, TransferKeys::kUploadTargets, TransferKeys::kUploadedDocuments})
            rest.parameters.insert(key, info.value(key));
    }
    // What is done is every record answered plus, for a file that arrived before its sharing
    // failed, that file's record.
    QVariantList done = m_results;
    if (arrived)
        done.append(uploaded.value(failedFile.toString()));
    return RequestRemainder::withRemainder(error, rest, done);
}

// uploadSessions, uploadTargets and uploadedDocuments are accepted as parameters so that a
// remainder built by withRemainder can be run again.
QStringList TQdmhUploadFilesOperation::parameterKeys() const
{
    return {TransferKeys::kFileURLs,      TransferKeys::kCollectionEntity,
            TransferKeys::kIsStarred,     TransferKeys::kIsTrashed,
            TransferKeys::kACLEntries,    TransferKeys::kGeneralACLPermission,
            TransferKeys::kShouldConvert, TransferKeys::kUploadSessions,
            TransferKeys::kUploadTargets, TransferKeys::kUploadedDocuments};
}

} // namespace tavrel

/*
 * Uploads one local folder as a new collection, then each of its entries into that collection,
 * with a nested folder handled by a step of this same kind. setup lists the entries and adds the
 * collection step first, then one step per file or folder, while links to folders, special entries
 * and broken links are only recorded. willStartOperation hands the collection record to each
 * content step, and m_running counts content steps only, so it indexes m_items. What each nested
 * step gathered is added into this one, so the topmost holds every depth.
 */
#include "actions/TQdmhUploadFolderAndContentOperation.h"

#include "actions/LocalFolderEntries.h"
#include "actions/TransferKeys.h"
#include "actions/TransferSupport.h"
#include "actions/UploadParts.h"
#include "model/Category.h"
#include "pipeline/VUvodozuManager.h"
#include "platform/runtime/ClassRegistry.h"

#include <QDir>
#include <QFileInfo>

namespace tavrel {

TAVREL_REGISTER_CLASS(TQdmhUploadFolderAndContentOperation)

namespace {
const QString kUploadFile = QStringLiteral("UploadFile");
const QString kUploadFolderAndContent = QStringLiteral("UploadFolderAndContent");
} // namespace

void TQdmhUploadFolderAndContentOperation::setup()
{
    const QVariantMap all = arguments();
    QVariantMap base = TransferSupport::stepArguments(all);
    // The folder's own URL is dropped so a content step, which gets its own fileURL or folderURL,
    // does not also carry this one.
    base.remove(TransferKeys::kFolderURL);
    const QString path = all.value(TransferKeys::kFolderURL).toUrl().toLocalFile();
    const QFileInfo info(path);
    // An empty path or one that is not a directory adds no step; the missing-file error waits in
    // m_setupError, named "?" when there is no path.
    if (path.isEmpty() || !info.isDir()) {
        m_setupError =
            TransferSupport::missingFileError(path.isEmpty() ? QStringLiteral("?") : info.fileName());
        return;
    }
    // A folder that cannot be read fails as a file that cannot be read does, before its collection is
    // made: an empty collection would say that it arrived.
    QList<LocalFolderEntries::Entry> entries;
    if (int error = 0; !LocalFolderEntries::list(path, &entries, &error)) {
        // The listing's error code goes with the folder's name into an unreadable-item error, the
        // kind errorEndsTheRest lets a parent pass over.
        m_setupError = TransferSupport::unreadableFileError(QDir(path).dirName(), error);
        return;
    }
    QVariantMap create = base;
    create.insert(TransferKeys::kNewName, QDir(path).dirName());
    create.insert(TransferKeys::kType, QStringLiteral("folder"));
    m_create = addStep(QStringLiteral("CreateEmptyDocument"), create);
    // Without the collection step the content has nowhere to go, so no content step is added.
    if (!m_create)
        return;

    m_progress.setConsumer(progressConsumer(), all.value(TransferKeys::kProgressID).toString());
    const bool measured = m_progress.consumerTakesProgress();
    for (const LocalFolderEntries::Entry& entry : std::as_const(entries)) {
        const QUrl url = QUrl::fromLocalFile(entry.path);
        // Followed, it could lead back here, or far beyond what was dropped.
        if (entry.kind == LocalFolderEntries::Kind::LinkToFolder) {
            m_linksNotFollowed.append(url);
            continue;
        }
        // No content to send: said, and the walk goes on.
        if (entry.kind == LocalFolderEntries::Kind::Special) {
            m_notFilesOrFolders.append(url);
            continue;
        }
        // Nothing it could send: said, and the walk goes on.
        if (entry.kind == LocalFolderEntries::Kind::BrokenLink) {
            m_brokenLinks.append(url);
            continue;
        }
        QVariantMap step = base;
        if (measured) {
            step.insert(kProgressConsumerKey, QVariant::fromValue<QObject*>(this));
            step.insert(TransferKeys::kProgressID,
                        m_progress.addItem(TransferSupport::uploadSizeOfPath(entry.path)));
        }
        // Any kind not skipped above and not Folder is sent as a file.
        const bool folder = entry.kind == LocalFolderEntries::Kind::Folder;
        step.insert(folder ? TransferKeys::kFolderURL : TransferKeys::kFileURL, url);
        const TQOperationPtr added = addStep(folder ? kUploadFolderAndContent : kUploadFile, step);
        if (added)
            m_items.append(url);
        if (added && measured)
            added->setProgressConsumer(this);
    }
}

void TQdmhUploadFolderAndContentOperation::willStartOperation(const TQOperationPtr& operation)
{
    TQTransferAggregateOperation::willStartOperation(operation);
    // The content learns its collection only now: it exists once the first step has run.
    const QString step = operation->name();
    // The collection step does not move m_running, so the first content step is index 0.
    if (step == kUploadFile || step == kUploadFolderAndContent)
        ++m_running;
    if (m_createdFolder && (step == kUploadFile || step == kUploadFolderAndContent)) {
        // Built from the content step's own arguments, which carry its URL and progress ID, not
        // from this operation's.
        QVariantMap arguments = TransferSupport::stepArguments(operation->arguments());
        arguments.insert(TransferKeys::kCollectionEntity, QVariant::fromValue(m_createdFolder));
        operation->setArguments(arguments);
    }
}

bool TQdmhUploadFolderAndContentOperation::errorEndsTheRest(const Error& error) const
{
    // Said, and the walk goes on: every entry that can be read arrives.
    return !TransferSupport::isUnreadableItemError(error);
}

void TQdmhUploadFolderAndContentOperation::didFinishOperation(const TQOperationPtr& operation)
{
    if (const auto within = std::dynamic_pointer_cast<TQdmhUploadFolderAndContentOperation>(operation)) {
        m_linksNotFollowed += within->linksNotFollowed();
        m_notFilesOrFolders += within->notFilesOrFolders();
        m_brokenLinks += within->brokenLinks();
        m_unreadable.add(within->unreadable());
        m_arrivedFiles += within->arrivedFiles();
    }
    QVariant result;
    bool succeeded = false;
    // Only a successful answer holding a Category record sets m_createdFolder; otherwise the
    // remaining content steps are dropped just below.
    if (operation == m_create && stepAnswer(&result, &succeeded) && succeeded)
        if (const auto folder = TransferSupport::recordOf<Category>(result))
            m_createdFolder = folder;
    // A collection step that answered no collection: the content has nowhere to go.
    if (operation == m_create && !m_createdFolder)
        setOperations({});
    // The collection step's answer stops here, and m_running below 0 means no content step has
    // started, so there is no item to sort.
    if (operation == m_create || m_running < 0)
        return;
    const bool answered = stepAnswer(&result, &succeeded);
    // An unreadable entry is kept with this collection as its target, so a try again puts it here
    // instead of in a new collection.
    if (answered && !succeeded && TransferSupport::isUnreadableItemError(lastStepError())) {
        const QUrl item = m_items.value(m_running);
        m_progress.itemWasPassedOver(operation->arguments().value(TransferKeys::kProgressID).toString(),
                                     arguments());
        m_unreadable.items.append(item);
        m_unreadable.targets.insert(item.toString(), QVariant::fromValue(m_createdFolder));
    } else if (answered && !succeeded) {
        m_failed = m_running;
    } else if (answered) {
        m_arrived.append(m_items.value(m_running));
        m_progress.itemDidFinish(operation->arguments().value(TransferKeys::kProgressID).toString(),
                                 arguments());
        // Files inside a nested folder came in through its arrivedFiles above, so only direct
        // files are added here.
        if (operation->name() == kUploadFile)
            m_arrivedFiles.append(m_items.value(m_running));
    }
}

void TQdmhUploadFolderAndContentOperation::allSuboperationsDidFinish()
{
    Error error = firstError();
    // Once the collection is made, the entries that did not arrive are named, each to go in it on a try
    // again: the collection is not made twice and what arrived is not sent again.
    if (!error.isNull() && m_createdFolder && m_failed >= 0 && m_failed < m_items.size()) {
        // Every entry, failed or not, is mapped to the created collection for withParts.
        QVariantMap collections;
        for (const QUrl& item : std::as_const(m_items))
            collections.insert(item.toString(), QVariant::fromValue(m_createdFolder));
        error = UploadParts::withParts(error, m_items, m_failed, m_arrived, collections);
    }
    // A step error outranks the setup error.
    if (error.isNull())
        error = m_setupError;
    // With no error yet and no collection, an error naming the folder is still given, so the step
    // never succeeds without a collection.
    if (error.isNull() && !m_createdFolder)
        error = VUvodozuManager::unexpectedErrorWithReason(
            QStringLiteral("No collection was made for %1")
                .arg(
                    QFileInfo(arguments().value(TransferKeys::kFolderURL).toUrl().toLocalFile()).fileName()));
    // The created collection is the result, even beside an error.
    finishWithResult(m_createdFolder ? QVariant::fromValue(m_createdFolder) : QVariant(), error);
}

void TQdmhUploadFolderAndContentOperation::actionWillStart(const QString& action,
                                                           const QVariantMap& arguments)
{
    Q_UNUSED(action);
    Q_UNUSED(arguments);
    m_progress.itemDidStartOrFinish();
}

void TQdmhUploadFolderAndContentOperation::actionDidFinish(const QString& action,
                                                           const QVariantMap& arguments)
{
    Q_UNUSED(action);
    Q_UNUSED(arguments);
    m_progress.itemDidStartOrFinish();
}

void TQdmhUploadFolderAndContentOperation::actionDidProgress(const QString& progressID,
                                                             const QVariantMap& arguments, quint64 part,
                                                             quint64 total)
{
    Q_UNUSED(arguments);
    // this->arguments() is this folder's request; the child's arguments go unused.
    m_progress.itemDidProgress(progressID, this->arguments(), part, total);
}

} // namespace tavrel

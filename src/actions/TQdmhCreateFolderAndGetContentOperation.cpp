/*
 * Downloads a collection tree into local folders. setup picks the parent folder (the given root,
 * an earlier run's folder, or a new staging directory) and makes the collection's folder there. It
 * then adds one "GetFile" step per document and one nested "CreateFolderAndGetContent" step per
 * sub-collection, skipping those already done, any ancestor and any collection too deep.
 * didFinishOperation copies each download into the folder under a unique name and records finished
 * resource ids in m_done. When a step fails, allSuboperationsDidFinish puts a remainder into the
 * error that merges this folder's progress with the failing child's, so a rerun resumes. When
 * progress is wanted, each item is weighted by its bytes in m_progress, to which the steps report.
 */
#include "actions/TQdmhCreateFolderAndGetContentOperation.h"

#include "actions/TransferKeys.h"
#include "actions/TransferSupport.h"
#include "model/Category.h"
#include "model/File.h"
#include "pipeline/RequestRemainder.h"
#include "platform/runtime/ClassRegistry.h"
#include "platform/system/TQLog.h"
#include "platform/system/TemporaryFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tavrel {

TAVREL_REGISTER_CLASS(TQdmhCreateFolderAndGetContentOperation)

quint64 TQdmhCreateFolderAndGetContentOperation::bytesOfTree(const std::shared_ptr<Category>& top)
{
    // Walks the tree without recursion, keyed by objectID, so a cycle or a shared sub-collection
    // is counted once. For example, A holds a 10-byte file and son B, B holds a 5-byte file and A
    // again: the total is 15. A null top gives 0.
    quint64 bytes = 0;
    if (!top)
        return bytes;
    QList<std::shared_ptr<Category>> pending{top};
    // The top is marked walked up front, so a son that points back at it is never queued.
    QSet<ManagedObjectID> walked{top->objectID()};
    while (!pending.isEmpty()) {
        const std::shared_ptr<Category> collection = pending.takeLast();
        for (const auto& file : collection->files())
            bytes += file->quotaBytesUsed().toULongLong();
        for (const auto& son : collection->sons())
            if (son && !walked.contains(son->objectID())) {
                walked.insert(son->objectID());
                pending.append(son);
            }
    }
    return bytes;
}

void TQdmhCreateFolderAndGetContentOperation::setup()
{
    // The collection's records are read here: from this worker's context.
    fetchManagedObjectInCurrentContext();
    const QVariantMap all = arguments();
    // A missing record, or one that is not a collection, leaves no steps, a null result and no
    // setup error.
    const auto collection = TransferSupport::recordOf<Category>(all.value(TransferKeys::kDocumentEntity));
    if (!collection)
        return;
    m_progress.setConsumer(progressConsumer(), all.value(TransferKeys::kProgressID).toString());

    QString parent;
    m_collectionId = collection->resourceId();
    // The folder an earlier run of this download made the collection's own in, filled further.
    const QString earlier = all.value(kTreeFoldersKey).toMap().value(m_collectionId).toString();
    // An explicit root wins and must be an existing directory; otherwise the setup error names it
    // and nothing is made.
    if (all.contains(TransferKeys::kRootFolderURL)) {
        parent = all.value(TransferKeys::kRootFolderURL).toUrl().toLocalFile();
        if (parent.isEmpty() || !QFileInfo(parent).isDir()) {
            m_setupError = TransferSupport::missingFileError(QFileInfo(parent).fileName());
            return;
        }
    } else if (!earlier.isEmpty() && QFileInfo(earlier).isDir()) {
        parent = earlier;
    } else {
        // Staged for the downloads folder: it goes once copied there, or when nothing can fill it further.
        int stagingError = 0;
        parent = TemporaryFiles::URLTempUniqueStagingDirectory(&stagingError).toLocalFile();
        if (parent.isEmpty()) {
            m_setupError = TransferSupport::stagingFailedError(stagingError);
            return;
        }
    }
    // Kept for the remainder's "treeFolders", so a rerun finds this parent through the
    // earlier-folder branch.
    m_parentFolder = parent;
    // An existing folder of that name is filled further; a file of that name is left alone.
    QString name = TransferSupport::safeFileName(collection->title());
    const QFileInfo existing(QDir(parent).filePath(name));
    if (existing.exists() && !existing.isDir())
        name = TransferSupport::uniqueFileNameInFolder(parent, name);
    const QString folder = QDir(parent).filePath(name);
    // mkpath also succeeds when the folder already exists, which is how an earlier run's folder is
    // filled further. On failure without a root URL, the parent (staging or earlier) goes to
    // removeStagingDirectoryHolding.
    if (parent.isEmpty() || !QDir().mkpath(folder)) {
        m_setupError = TransferSupport::copyFailedError(name);
        if (!all.contains(TransferKeys::kRootFolderURL))
            TemporaryFiles::removeStagingDirectoryHolding(parent);
        return;
    }
    m_rootFolder = folder;
    // The result is this request's arguments without its bookkeeping keys, plus the new folder's
    // URL.
    QVariantMap result = all;
    result.remove(TransferKeys::kRootFolderURL);
    result.remove(TQOperation::kActionIDKey);
    result.remove(kAncestorsKey);
    result.remove(kTreeFoldersKey);
    result.remove(kFilesDoneKey);
    result.insert(TransferKeys::kFileURL, QUrl::fromLocalFile(folder));
    m_result = result;

    // Only when the consumer takes progress are items weighted and progress keys put into the
    // steps.
    const bool measured = m_progress.consumerTakesProgress();
    QList<std::shared_ptr<FileEntryAbstract>> entries;
    // What an earlier run copied here, and the sub-collections it brought whole, stay as they are.
    m_done = all.value(kFilesDoneKey).toMap().value(folder).toStringList();
    for (const auto& file : collection->files())
        if (!m_done.contains(file->resourceId()))
            entries.append(file);
    // Each sub-collection's step gets the chain down to its parent. For example, top A gives B's
    // step [A], and B gives C's step [A, B].
    QStringList ancestors = all.value(kAncestorsKey).toStringList();
    ancestors.append(collection->resourceId());
    for (const auto& son : collection->sons()) {
        if (m_done.contains(son->resourceId()))
            continue;
        if (ancestors.contains(son->resourceId())) {
            TQLog("E: CreateFolderAndGetContent: collection %@ holds one of its own ancestors, %@: not "
                  "followed",
                  collection->resourceId(), son->resourceId());
            continue;
        }
        // The list includes the current collection, so with the top at level 1, the sons of a
        // collection at level 33 are skipped.
        if (ancestors.size() > kMaximumDepth) {
            TQLog("E: CreateFolderAndGetContent: collection %@ lies deeper than %@ levels: not followed",
                  son->resourceId(), QString::number(kMaximumDepth));
            continue;
        }
        entries.append(son);
    }
    for (const auto& entry : entries) {
        QVariantMap step;
        if (measured) {
            step.insert(kProgressConsumerKey, QVariant::fromValue<QObject*>(this));
            const auto son = std::dynamic_pointer_cast<Category>(entry);
            // The item's weight is the whole subtree's bytes for a sub-collection, or the
            // document's own bytes otherwise; addItem answers the id the step reports under.
            step.insert(TransferKeys::kProgressID,
                        m_progress.addItem(son ? bytesOfTree(son) : entry->quotaBytesUsed().toULongLong()));
        }
        step.insert(TransferKeys::kDocumentEntity, QVariant::fromValue(ManagedObjectPtr(entry)));
        TQOperationPtr added;
        if (std::dynamic_pointer_cast<Category>(entry)) {
            // The child's folder is made inside this one. The whole "filesDone" map is passed on,
            // because the child looks up its own folder path in it.
            step.insert(TransferKeys::kRootFolderURL, QUrl::fromLocalFile(folder));
            step.insert(kAncestorsKey, ancestors);
            if (all.contains(kFilesDoneKey))
                step.insert(kFilesDoneKey, all.value(kFilesDoneKey));
            added = addStep(QStringLiteral("CreateFolderAndGetContent"), step);
        } else {
            added = addStep(QStringLiteral("GetFile"), step);
        }
        if (added && measured)
            added->setProgressConsumer(this);
    }
}

void TQdmhCreateFolderAndGetContentOperation::willStartOperation(const TQOperationPtr& operation)
{
    TQTransferAggregateOperation::willStartOperation(operation);
}

void TQdmhCreateFolderAndGetContentOperation::didFinishOperation(const TQOperationPtr& operation)
{
    QVariant result;
    bool succeeded = false;
    // An answer that can't be read, or that failed, adds nothing to m_done.
    if (!stepAnswer(&result, &succeeded) || !succeeded)
        return;
    // A sub-collection whose tree arrived whole is done as one.
    if (operation->name() != QLatin1String("GetFile")) {
        if (const auto record = TransferSupport::recordOf<FileEntryAbstract>(
                result.toMap().value(TransferKeys::kDocumentEntity)))
            m_done.append(record->resourceId());
        return;
    }
    const QUrl copy = result.toMap().value(TransferKeys::kFileURL).toUrl();
    // Nothing is copied for a non-local URL, or when no folder was made.
    if (!copy.isLocalFile() || m_rootFolder.isEmpty())
        return;
    // Two documents of one title both arrive; nothing already in the folder is replaced.
    const QString name = TransferSupport::uniqueFileNameInFolder(m_rootFolder, copy.fileName());
    // A failed copy is logged and not marked done, so a rerun fetches that document again.
    if (!QFile::copy(copy.toLocalFile(), QDir(m_rootFolder).filePath(name)))
        TQLog("E: CreateFolderAndGetContent: Impossible to copy file %@ at url %@", copy.toString(),
              QUrl::fromLocalFile(m_rootFolder).toString());
    else if (const auto record = TransferSupport::recordOf<FileEntryAbstract>(
                 result.toMap().value(TransferKeys::kDocumentEntity)))
        m_done.append(record->resourceId());
}

void TQdmhCreateFolderAndGetContentOperation::allSuboperationsDidFinish()
{
    Error error = firstError();
    if (!error.isNull() && !m_rootFolder.isEmpty()) {
        // What of the tree arrived, below this folder and inside it, and where it lies.
        const RequestRemainder below = RequestRemainder::remainderOf(error);
        QVariantMap done = below.parameters.value(kFilesDoneKey).toMap();
        done.insert(m_rootFolder, m_done);
        QVariantMap folders = below.parameters.value(kTreeFoldersKey).toMap();
        // Maps this collection to the parent holding its folder, so a rerun reuses that folder
        // rather than staging a new one.
        folders.insert(m_collectionId, m_parentFolder);
        // The remaining work is this same request rerun with its own arguments, with the merged
        // maps replacing any earlier ones.
        RequestRemainder rest = RequestRemainder::ofArguments(name(), arguments());
        rest.parameters.insert(kFilesDoneKey, done);
        rest.parameters.insert(kTreeFoldersKey, folders);
        error = RequestRemainder::withRemainder(error, rest);
    }
    // The setup error is reported only when no step failed.
    if (error.isNull())
        error = m_setupError;
    finishWithResult(m_result, error);
}

int TQdmhCreateFolderAndGetContentOperation::removeStagingOf(const QVariantMap& parameters)
{
    int removed = 0;
    const QVariantMap folders = parameters.value(kTreeFoldersKey).toMap();
    for (auto folder = folders.cbegin(); folder != folders.cend(); ++folder)
        if (TemporaryFiles::removeStagingDirectoryHolding(folder.value().toString()))
            ++removed;
    return removed;
}

QStringList TQdmhCreateFolderAndGetContentOperation::parameterKeys() const
{
    return {TransferKeys::kDocumentEntity, TransferKeys::kRootFolderURL, kTreeFoldersKey, kFilesDoneKey};
}

void TQdmhCreateFolderAndGetContentOperation::actionWillStart(const QString& action,
                                                              const QVariantMap& arguments)
{
    Q_UNUSED(action);
    Q_UNUSED(arguments);
    m_progress.itemDidStartOrFinish();
}

void TQdmhCreateFolderAndGetContentOperation::actionDidFinish(const QString& action,
                                                              const QVariantMap& arguments)
{
    Q_UNUSED(action);
    Q_UNUSED(arguments);
    m_progress.itemDidStartOrFinish();
}

void TQdmhCreateFolderAndGetContentOperation::actionDidProgress(const QString& progressID,
                                                                const QVariantMap& arguments, quint64 part,
                                                                quint64 total)
{
    Q_UNUSED(arguments);
    // Progress is passed on with this operation's own arguments, not the step's.
    m_progress.itemDidProgress(progressID, this->arguments(), part, total);
}

} // namespace tavrel

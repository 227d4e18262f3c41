/*
 * Downloads several items with one "GetFile" step each. An item that lies inside a selected
 * collection's tree is skipped, because that tree's step copies it. When the request's consumer
 * takes progress, each step is given an expected size and reports to this operation. This
 * operation then relays one combined progress under the request's "progressID". m_running counts
 * the steps started, and on an error it slices both the items and the destinations to form the
 * remainder.
 */
#include "actions/TQdmhGetFilesOperation.h"

#include "actions/TQdmhCreateFolderAndGetContentOperation.h"
#include "actions/TransferKeys.h"
#include "actions/TransferSupport.h"
#include "model/Category.h"
#include "model/File.h"
#include "model/FileEntryAbstract.h"
#include "pipeline/RecordSet.h"
#include "pipeline/RequestRemainder.h"
#include "platform/runtime/ClassRegistry.h"
#include "progress/IProgressConsumer.h"

namespace tavrel {

TAVREL_REGISTER_CLASS(TQdmhGetFilesOperation)

TQdmhGetFilesOperation::TQdmhGetFilesOperation()
{
    setIsHeavy(true);
}

namespace {

// What the trees of the selected collections hold (documents and collections, at any depth), and the
// size of each tree's documents: a document inside a selected collection comes with its tree, once.
struct SelectedTrees
{
    // Every document and sub-collection reachable below a selected collection. The selected top
    // collections themselves are not added, so each keeps its own step.
    RecordSet inside;
    // The byte size of each selected top collection's whole tree, keyed by that collection's
    // object ID.
    QHash<ManagedObjectID, quint64> bytes;
};

// Walks each tree depth first with an explicit stack. For example, selecting collection A, its
// sub-collection B and document d inside B puts B and d in "inside", so only A gets a step, sized
// bytesOfTree(A).
SelectedTrees selectedTrees(const QVariantList& items)
{
    SelectedTrees trees;
    for (const QVariant& item : items) {
        const auto top = TransferSupport::recordOf<Category>(item);
        // Items that are not collections add nothing here.
        if (!top)
            continue;
        QList<std::shared_ptr<Category>> pending{top};
        // The top is marked as walked, so a son pointing back to it, or a collection reachable
        // twice, is queued only once.
        QSet<ManagedObjectID> walked{top->objectID()};
        while (!pending.isEmpty()) {
            const std::shared_ptr<Category> collection = pending.takeLast();
            for (const auto& file : collection->files())
                trees.inside.insert(QVariant::fromValue(std::static_pointer_cast<ManagedObject>(file)));
            for (const auto& son : collection->sons())
                if (son && !walked.contains(son->objectID())) {
                    walked.insert(son->objectID());
                    trees.inside.insert(QVariant::fromValue(std::static_pointer_cast<ManagedObject>(son)));
                    pending.append(son);
                }
        }
        trees.bytes.insert(top->objectID(), TQdmhCreateFolderAndGetContentOperation::bytesOfTree(top));
    }
    return trees;
}

} // namespace

void TQdmhGetFilesOperation::setup()
{
    // The records are read here: from this worker's context, never the requester's.
    fetchManagedObjectInCurrentContext();
    const QVariantMap all = arguments();
    QVariantMap base = TransferSupport::stepArguments(all);
    // Each step gets a single "documentEntity" in place of the whole list.
    base.remove(TransferKeys::kDocumentEntities);
    m_progress.setConsumer(progressConsumer(), all.value(TransferKeys::kProgressID).toString());
    // Without a consumer that takes progress, steps get no sizes or progress IDs and are not
    // attached to this operation.
    const bool measured = m_progress.consumerTakesProgress();
    const QVariantList items = all.value(TransferKeys::kDocumentEntities).toList();
    // A dropped promise names a place for each item: every item goes there as asked.
    const SelectedTrees trees = all.contains(kDestinationURLsKey) ? SelectedTrees() : selectedTrees(items);
    for (const QVariant& item : items) {
        if (trees.inside.contains(item))
            continue;
        QVariantMap step = base;
        step.insert(TransferKeys::kDocumentEntity, item);
        if (measured) {
            const auto record = TransferSupport::recordOf<FileEntryAbstract>(item);
            // The size is 0 for a value that is not a record. A selected collection uses its tree
            // total, for example three documents of 10, 20 and 30 bytes give 60. A document uses
            // its quotaBytesUsed.
            const quint64 size = !record ? 0
                                 : trees.bytes.contains(record->objectID())
                                     ? trees.bytes.value(record->objectID())
                                     : record->quotaBytesUsed().toULongLong();
            step.insert(kProgressConsumerKey, QVariant::fromValue<QObject*>(this));
            step.insert(TransferKeys::kProgressID, m_progress.addItem(size));
        }
        const TQOperationPtr added = addStep(QStringLiteral("GetFile"), step);
        // Only items whose step was made are recorded, so m_items[i] is the document of the i-th
        // step.
        if (added)
            m_items.append(item);
        if (added && measured)
            added->setProgressConsumer(this);
    }
}

void TQdmhGetFilesOperation::willStartOperation(const TQOperationPtr& operation)
{
    TQTransferAggregateOperation::willStartOperation(operation);
    // m_running starts at -1, so the first step started makes it 0. It then indexes the running
    // step in m_items.
    ++m_running;
    // The consumer hears the start of the whole action only once, on the first step.
    if (m_progressStarted)
        return;
    m_progressStarted = true;
    IProgressConsumer::sendActionWillStart(m_progress.consumer(), name(), arguments());
}

void TQdmhGetFilesOperation::didFinishOperation(const TQOperationPtr& operation)
{
    Q_UNUSED(operation);
    QVariant result;
    bool succeeded = false;
    if (stepAnswer(&result, &succeeded) && succeeded && result.isValid())
        m_results.append(result);
}

void TQdmhGetFilesOperation::allSuboperationsDidFinish()
{
    Error error = firstError();
    // A remainder is built only for an error after some step has started, with an index inside
    // m_items. For example, with three items and the second failing, m_running is 1, so items 1
    // and 2 remain.
    if (!error.isNull() && m_running >= 0 && m_running < m_items.size())
        error = withRemainder(error);
    finishWithResult(m_results, error);
    // The finish is sent only if the start was.
    if (m_progressStarted)
        IProgressConsumer::sendActionDidFinish(m_progress.consumer(), name(), arguments());
}

void TQdmhGetFilesOperation::actionWillStart(const QString& action, const QVariantMap& arguments)
{
    Q_UNUSED(action);
    Q_UNUSED(arguments);
    // Each child start and finish advances the per-item byte accounting.
    m_progress.itemDidStartOrFinish();
}

void TQdmhGetFilesOperation::actionDidFinish(const QString& action, const QVariantMap& arguments)
{
    Q_UNUSED(action);
    Q_UNUSED(arguments);
    m_progress.itemDidStartOrFinish();
}

void TQdmhGetFilesOperation::actionDidProgress(const QString& progressID, const QVariantMap& arguments,
                                               quint64 part, quint64 total)
{
    Q_UNUSED(arguments);
    // Progress is relayed under this operation's own arguments, not the step's.
    m_progress.itemDidProgress(progressID, this->arguments(), part, total);
}

Error TQdmhGetFilesOperation::withRemainder(const Error& error) const
{
    // The document that failed (what remains of it, when it is a tree) and those after it.
    RequestRemainder rest = RequestRemainder::ofArguments(name(), arguments());
    // Items are taken from the running one on, the one that failed included.
    rest.parameters.insert(TransferKeys::kDocumentEntities, m_items.mid(m_running));
    if (arguments().contains(kDestinationURLsKey)) {
        // Destinations are sliced at the same index as the items, so each remaining item keeps its
        // place.
        QVariantList left = arguments().value(kDestinationURLsKey).toList().mid(m_running);
        rest.parameters.insert(kDestinationURLsKey, left);
    }
    // The tree keys are copied only when the failed step's remainder carries them.
    if (const RequestRemainder below = RequestRemainder::remainderOf(error); !below.isEmpty())
        for (const QString& key : {TQdmhCreateFolderAndGetContentOperation::kTreeFoldersKey,
                                   TQdmhCreateFolderAndGetContentOperation::kFilesDoneKey})
            if (below.parameters.contains(key))
                rest.parameters.insert(key, below.parameters.value(key));
    // Documents whose download succeeded are marked done in the remainder.
    QVariantList done;
    for (const QVariant& result : m_results)
        done.append(result.toMap().value(TransferKeys::kDocumentEntity));
    return RequestRemainder::withRemainder(error, rest, done);
}

QStringList TQdmhGetFilesOperation::parameterKeys() const
{
    return {TransferKeys::kDocumentEntities, kDestinationURLsKey, kExistedURLsKey,
            TQdmhCreateFolderAndGetContentOperation::kTreeFoldersKey,
            TQdmhCreateFolderAndGetContentOperation::kFilesDoneKey};
}

} // namespace tavrel

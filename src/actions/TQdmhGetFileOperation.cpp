/*
 * Fetches a local copy of one document or of a collection by adding one step, chosen by the
 * record's class. Each step's arguments are rebuilt from this operation's own when the step
 * starts, and the last successful step result is kept. When all steps are done, the first error is
 * passed on. A remainder from a tree step is re-rooted as a "GetFile" request carrying the tree's
 * resume keys.
 */
#include "actions/TQdmhGetFileOperation.h"

#include "actions/TQdmhCreateFolderAndGetContentOperation.h"
#include "actions/TransferKeys.h"
#include "actions/TransferSupport.h"
#include "model/Category.h"
#include "model/File.h"
#include "pipeline/RequestRemainder.h"
#include "platform/runtime/ClassRegistry.h"

namespace tavrel {

TAVREL_REGISTER_CLASS(TQdmhGetFileOperation)

TQdmhGetFileOperation::TQdmhGetFileOperation()
{
    // Set at construction, so the flag holds before the pipeline schedules the operation.
    setIsHeavy(true);
}

void TQdmhGetFileOperation::setup()
{
    const QVariantMap all = arguments();
    const QVariant document = all.value(TransferKeys::kDocumentEntity);
    // A record that is neither a File nor a Category adds no step at all.
    if (TransferSupport::recordOf<File>(document))
        addStep(QStringLiteral("GetFileHandler"), TransferSupport::stepArguments(all));
    else if (TransferSupport::recordOf<Category>(document)) {
        const TQOperationPtr tree =
            addStep(QStringLiteral("CreateFolderAndGetContent"), TransferSupport::stepArguments(all));
        // A download of several counts each item's bytes: the tree's come under this item's name.
        QObject* consumer = progressConsumerOf(all.value(kProgressConsumerKey));
        // The tree reports bytes straight to an aggregate consumer, such as GetFiles, which passes
        // itself under kProgressConsumerKey. Any other kind of consumer is not attached here.
        if (tree && qobject_cast<TQTransferAggregateOperation*>(consumer))
            tree->setProgressConsumer(consumer);
    }
}

void TQdmhGetFileOperation::willStartOperation(const TQOperationPtr& operation)
{
    // The base handles the start first. The step's arguments are then replaced by freshly derived
    // ones, overriding those given at addStep.
    TQTransferAggregateOperation::willStartOperation(operation);
    // The step's records from this worker's context.
    operation->setArguments(TransferSupport::stepArguments(arguments()));
}

void TQdmhGetFileOperation::didFinishOperation(const TQOperationPtr& operation)
{
    Q_UNUSED(operation);
    QVariant result;
    bool succeeded = false;
    // Only a successful step with a valid result replaces m_result. A failure leaves m_result
    // invalid, so the requester gets no result dictionary.
    if (stepAnswer(&result, &succeeded) && succeeded && result.isValid())
        m_result = result;
}

void TQdmhGetFileOperation::allSuboperationsDidFinish()
{
    Error error = firstError();
    // A tree that stopped part way: what remains of it is this download again, filling it further.
    if (const RequestRemainder below = RequestRemainder::remainderOf(error); !below.isEmpty()) {
        RequestRemainder rest = RequestRemainder::ofArguments(name(), arguments());
        for (const QString& key : {TQdmhCreateFolderAndGetContentOperation::kTreeFoldersKey,
                                   TQdmhCreateFolderAndGetContentOperation::kFilesDoneKey})
            rest.parameters.insert(key, below.parameters.value(key));
        // The inner remainder's done list is kept, so what was already copied is not counted
        // again.
        error = RequestRemainder::withRemainder(error, rest, RequestRemainder::doneOf(error));
    }
    finishWithResult(m_result, error);
}

QStringList TQdmhGetFileOperation::parameterKeys() const
{
    // The tree keys are accepted as parameters so that a remainder request can pass them back in.
    return {TransferKeys::kDocumentEntity, TQdmhCreateFolderAndGetContentOperation::kTreeFoldersKey,
            TQdmhCreateFolderAndGetContentOperation::kFilesDoneKey};
}

} // namespace tavrel

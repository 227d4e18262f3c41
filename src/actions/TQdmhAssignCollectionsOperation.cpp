/*
 * Assigns each document to one collection by running one "AssignCollection" step per document.
 * Before those steps run, prepareSteps() reads the collection's content feed once on this thread
 * and writes its post address into every prepared step whose collection is the same one, so those
 * steps only post. The read's answer stores the address in m_postURL and records the error. A
 * failed read is returned from prepareSteps() as its failure.
 */
#include "actions/TQdmhAssignCollectionsOperation.h"

#include "actions/DocumentActionSupport.h"
#include "actions/DocumentManagerHandler.h"
#include "actions/GDataResultValues.h"
#include "actions/TQdmhAssignCollectionOperation.h"
#include "actions/TransferKeys.h"
#include "pipeline/RecordSet.h"
#include "platform/gdata/GDataFeedBase.h"
#include "platform/runtime/ClassRegistry.h"

#include <QThread>

namespace tavrel {

TAVREL_REGISTER_CLASS(TQdmhAssignCollectionsOperation)

void TQdmhAssignCollectionsOperation::assignCollectionDidFinishWithResult(const QVariant& result,
                                                                          const QVariant& error)
{
    collectResult(result, error);
}

// Each document's step also receives the collection, which prepareSteps() later matches against.
QVariantMap TQdmhAssignCollectionsOperation::extraArguments(const QVariantMap& arguments) const
{
    return {{TransferKeys::kCollectionEntity, arguments.value(TransferKeys::kCollectionEntity)}};
}

Error TQdmhAssignCollectionsOperation::prepareSteps(QList<QVariantMap>& steps)
{
    const QVariant collection = arguments().value(TransferKeys::kCollectionEntity);
    const auto record = DocumentActionSupport::documentFrom(collection);
    const GDataEntryDocPtr entry = record ? record->gdataEntry() : nullptr;
    const QUrl url = entry ? entry->content().sourceURL() : QUrl();
    // Without a collection each document's own step refuses, as it would alone.
    if (steps.size() < 2 || url.isEmpty())
        return {};
    // A 404 of this read says the collection is gone, not a document.
    const TQOperationPtr read = makeStep(
        QStringLiteral("FetchFeed"), &TQdmhAssignCollectionsOperation::collectionFeedDidFinishWithResult,
        {{QStringLiteral("feedURL"), url}, {DocumentManagerHandler::kAddressedEntityKey, collection}});
    if (!read)
        return {};
    // The read is started by hand on this thread, and waitUntil() blocks until its answer arrives
    // or the operation is cancelled.
    read->setOriginThread(QThread::currentThread());
    read->start();
    waitUntil([this] { return receivedCallback() || isCancelled(); }, -1, 50);
    if (const Error failure = error(); !failure.isNull())
        return failure;
    // A read that succeeded without a feed leaves the address empty, so the steps read for
    // themselves.
    if (m_postURL.isEmpty())
        return {};
    // Only steps whose "collectionEntity" this set contains get the address; the others keep
    // reading their own feed.
    const RecordSet into({collection});
    for (QVariantMap& step : steps)
        if (into.contains(step.value(TransferKeys::kCollectionEntity)))
            step.insert(TQdmhAssignCollectionOperation::kCollectionPostURLKey, m_postURL);
    return {};
}

void TQdmhAssignCollectionsOperation::collectionFeedDidFinishWithResult(const QVariant& result,
                                                                        const QVariant& error)
{
    if (!DocumentActionSupport::isError(error))
        if (const auto feed = GDataResultValues::objectFromValue<GDataFeedBase>(result))
            m_postURL = QUrl(feed->postLink().href());
    stepDidAnswer(error);
}

QStringList TQdmhAssignCollectionsOperation::preparedKeys() const
{
    return {TQdmhAssignCollectionOperation::kCollectionPostURLKey};
}

QStringList TQdmhAssignCollectionsOperation::parameterKeys() const
{
    return {TransferKeys::kDocumentEntities, TransferKeys::kCollectionEntity};
}

} // namespace tavrel

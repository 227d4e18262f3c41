/*
 * Posts one document into a collection in up to two steps: a read of the collection's content feed
 * that yields its post address, then the post itself. setup() leaves out the read when the
 * arguments already carry a valid "collectionPostURL". willStartOperation() rebuilds each step's
 * arguments from the operation's, dropping both address keys and putting back only the one that
 * step needs: the collection's content source for the read, the stored post address for the post.
 * The read's answer stores the feed's post link under the state lock, and the post's answer keeps
 * the returned record for the requester.
 */
#include "actions/TQdmhAssignCollectionOperation.h"

#include "actions/DocumentActionSupport.h"
#include "actions/DocumentManagerHandler.h"
#include "actions/GDataResultValues.h"
#include "actions/TransferKeys.h"
#include "platform/gdata/GDataFeedBase.h"
#include "platform/runtime/ClassRegistry.h"

namespace tavrel {

TAVREL_REGISTER_CLASS(TQdmhAssignCollectionOperation)

namespace {

const QString kFetchFeed = QStringLiteral("FetchFeed");
const QString kFeedURL = QStringLiteral("feedURL");

} // namespace

QUrl TQdmhAssignCollectionOperation::collectionPostURL() const
{
    std::lock_guard lock(m_stateMutex);
    return m_collectionPostURL;
}

ManagedObjectPtr TQdmhAssignCollectionOperation::documentEntity() const
{
    std::lock_guard lock(m_stateMutex);
    return m_documentEntity;
}

QVariant TQdmhAssignCollectionOperation::resultForCaller() const
{
    return recordResult(m_documentEntity);
}

void TQdmhAssignCollectionOperation::setup()
{
    QList<TQOperationPtr> steps;
    // A valid given address is stored and no read step is made; a missing or invalid one falls
    // through to the read.
    if (const QUrl given = arguments().value(kCollectionPostURLKey).toUrl(); given.isValid()) {
        std::lock_guard lock(m_stateMutex);
        m_collectionPostURL = given;
    } else if (auto step =
                   makeStep(kFetchFeed, &TQdmhAssignCollectionOperation::fetchFeedDidFinishWithResults, {})) {
        steps.append(step);
    }
    if (auto step = makeStep(QStringLiteral("AssignCollectionHandler"),
                             &TQdmhAssignCollectionOperation::assignCollectionHandlerDidFinishWithResult, {}))
        steps.append(step);
    setOperations(steps);
}

void TQdmhAssignCollectionOperation::willStartOperation(const TQOperationPtr& operation)
{
    TQStepChainOperation::willStartOperation(operation);
    QVariantMap arguments = this->arguments();
    // Both address keys go first, so no step inherits the caller's given address or an address
    // meant for the other step.
    arguments.remove(kFeedURL);
    arguments.remove(kCollectionPostURLKey);
    QUrl url;
    if (operation->name() == kFetchFeed) {
        const auto collection =
            DocumentActionSupport::documentFrom(arguments.value(QStringLiteral("collectionEntity")));
        // A missing collection or entry gives an empty URL, which then leaves "feedURL" out.
        const GDataEntryDocPtr entry = collection ? collection->gdataEntry() : nullptr;
        url = entry ? entry->content().sourceURL() : QUrl();
        // A 404 of this read says the collection is gone, not the document.
        arguments.insert(DocumentManagerHandler::kAddressedEntityKey,
                         arguments.value(TransferKeys::kCollectionEntity));
    } else {
        // The address stored from the given argument or from the read's answer; it stays empty
        // when the read's result held no feed.
        url = collectionPostURL();
    }
    // A missing address is left out, and the step refuses to run without it.
    if (!url.isEmpty())
        arguments.insert(kFeedURL, url);
    setStepArguments(operation, arguments);
}

void TQdmhAssignCollectionOperation::fetchFeedDidFinishWithResults(const QVariant& result,
                                                                   const QVariant& error)
{
    if (!DocumentActionSupport::isError(error))
        if (const auto feed = GDataResultValues::objectFromValue<GDataFeedBase>(result)) {
            std::lock_guard lock(m_stateMutex);
            // Only a successful answer holding a feed sets the address; the error is passed on
            // either way, so a failed read cancels the post.
            m_collectionPostURL = QUrl(feed->postLink().href());
        }
    stepDidAnswer(error);
}

void TQdmhAssignCollectionOperation::assignCollectionHandlerDidFinishWithResult(const QVariant& result,
                                                                                const QVariant& error)
{
    // A record answered without an error lands in m_documentEntity before the chain goes on, so
    // resultForCaller() can return it.
    stepDidAnswerKeepingRecord(result, error, m_documentEntity);
}

} // namespace tavrel

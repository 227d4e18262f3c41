/*
 * Runs an access-list change as a chain of steps: fetch the current list, run the change action,
 * then fetch the document back. The step callbacks keep the fetched feed and document under
 * m_stateMutex. willStartOperation() builds each step's arguments from the operation's arguments
 * and from what earlier steps kept. listInPages() depends on the fetched feed's size. When it
 * holds, the document is fetched without its list, and the lists are fetched afterwards in pages.
 */
#include "actions/TQAccessListStepsOperation.h"

#include "actions/DocumentActionSupport.h"
#include "actions/GDataResultValues.h"
#include "actions/TQdmhFetchAccessListOperation.h"
#include "actions/TransferKeys.h"
#include "actions/dmhFetchDocument.h"
#include "pipeline/RequestRemainder.h"

namespace tavrel {

namespace {

const QString kFetchFeed = QStringLiteral("FetchFeed");
const QString kFetchDocument = QStringLiteral("FetchDocument");
const QString kFeedURL = QStringLiteral("feedURL");
const QString kFeedACL = QStringLiteral("feedACL");

} // namespace

GDataFeedPtr TQAccessListStepsOperation::fetchedFeed() const
{
    std::lock_guard lock(m_stateMutex);
    return m_fetchedFeed;
}

ManagedObjectPtr TQAccessListStepsOperation::fetchedDocument() const
{
    std::lock_guard lock(m_stateMutex);
    return m_fetchedDocument;
}

QVariant TQAccessListStepsOperation::resultForCaller() const
{
    return recordResult(m_fetchedDocument);
}

void TQAccessListStepsOperation::setup()
{
    // Without progress reporting the steps are made with an empty map; willStartOperation() gives
    // each step its arguments before it starts.
    const QVariantMap arguments = stepsReportProgress() ? this->arguments() : QVariantMap();
    QList<TQOperationPtr> steps;
    // A change an earlier run made is only read back.
    if (!changeAlreadyMade()) {
        if (auto step =
                makeStep(kFetchFeed, &TQAccessListStepsOperation::fetchFeedDidFinishWithResult, arguments))
            steps.append(step);
        // makeStep() may give nothing, and then the step is left out of the chain.
        if (auto step = makeStep(changeAction(), changeAnswer(), arguments)) {
            setChangeStep(step);
            steps.append(step);
        }
    }
    if (auto step = makeStep(kFetchDocument, &TQAccessListStepsOperation::fetchDocumentDidFinishWithResults,
                             arguments))
        steps.append(step);
    setOperations(steps);
}

void TQAccessListStepsOperation::willStartOperation(const TQOperationPtr& operation)
{
    TQStepChainOperation::willStartOperation(operation);
    // The extended arguments are written back to the operation as well as the step. Later steps,
    // and a remainder built from them, therefore see what earlier steps added.
    QVariantMap arguments = this->arguments();
    if (operation->name() == kFetchFeed) {
        // In pages: a list of many people would pass what one answer may hold.
        const auto record =
            DocumentActionSupport::documentFrom(arguments.value(TransferKeys::kDocumentEntity));
        if (const QUrl url = record ? TQdmhFetchAccessListOperation::pagedAccessListURL(*record) : QUrl();
            url.isValid())
            arguments.insert(kFeedURL, url);
    } else if (operation->name() == changeAction()) {
        // The change step gets the list the first step fetched, as a value. When no ACL feed was
        // kept, the key is left out.
        if (const GDataFeedPtr feed = fetchedFeed())
            arguments.insert(kFeedACL, GDataResultValues::valueForObject(feed));
    } else if (operation->name() == kFetchDocument && listInPages()) {
        // Inline, the list would pass it again: the document comes without it, the list on its own.
        arguments.insert(dmhFetchDocument::kWithoutAccessListKey, true);
    }
    setArguments(arguments);
    setStepArguments(operation, arguments);
}

void TQAccessListStepsOperation::fetchFeedDidFinishWithResult(const QVariant& result, const QVariant& error)
{
    if (!DocumentActionSupport::isError(error))
        if (const auto feed = GDataResultValues::objectFromValue<GDataFeedACL>(result)) {
            std::lock_guard lock(m_stateMutex);
            m_fetchedFeed = feed;
        }
    stepDidAnswer(error);
}

void TQAccessListStepsOperation::fetchDocumentDidFinishWithResults(const QVariant& result,
                                                                   const QVariant& error)
{
    // With a long list the document came without it, so its lists are fetched on their own, in
    // pages.
    if (!DocumentActionSupport::isError(error) && listInPages())
        if (const auto record = DocumentActionSupport::documentFrom(result))
            TQdmhFetchAccessListOperation::fetchAccessLists(session(), {record});
    stepDidAnswerKeepingRecord(result, error, m_fetchedDocument);
}

Error TQAccessListStepsOperation::errorForCaller() const
{
    Error error = TQStepChainOperation::errorForCaller();
    // What the steps learnt on the way is read again by a later run.
    if (RequestRemainder::carriesRemainder(error)) {
        RequestRemainder rest = RequestRemainder::remainderOf(error);
        // These keys are worked out by the steps themselves. Removed from the remainder, they are
        // derived again from what a later run fetches, never taken from a stale run.
        for (const QString& key : {kFeedURL, kFeedACL, dmhFetchDocument::kWithoutAccessListKey})
            rest.parameters.remove(key);
        error = RequestRemainder::withRemainder(error, rest, RequestRemainder::doneOf(error));
    }
    return error;
}

bool TQAccessListStepsOperation::listInPages() const
{
    const GDataFeedPtr feed = fetchedFeed();
    // The comparison is strict: a list of exactly kPageSize entries stays inline, and one more
    // entry switches to pages.
    return feed && feed->entryCount() > TQdmhFetchAccessListOperation::kPageSize;
}

} // namespace tavrel

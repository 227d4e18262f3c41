/*
 * Runs an operation's work as a chain of step operations made through the document manager, each
 * answered back into this operation. A step's answer goes through stepDidAnswer(), which records
 * the error and sets m_receivedCallback. didFinishOperation() waits for that answer, puts any
 * m_nextStep at the front of the queue, and cancels the rest on error. An oversized request is
 * split into BatchParts, each part running this same action and chaining the next from
 * partDidAnswer(). Batch sends go out once, resend only what the service refused as stale, and
 * batchErrorForCaller() reduces what is left to a request remainder. m_stateMutex guards the error
 * and the slots written from answers.
 */
#include "actions/TQStepChainOperation.h"

#include "actions/DocumentActionSupport.h"
#include "actions/GDataDocumentHandler.h"
#include "actions/TransferKeys.h"
#include "model/TQLocalizedStrings.h"
#include "pipeline/RequestRemainder.h"
#include "pipeline/ServiceRefusal.h"
#include "pipeline/TQActionRequester.h"
#include "pipeline/TQSessionProtocol.h"
#include "pipeline/VUvodozuManager.h"
#include "progress/IProgressConsumer.h"

#include <QThread>

namespace tavrel {

Error TQStepChainOperation::error() const
{
    std::lock_guard lock(m_stateMutex);
    return m_error;
}

void TQStepChainOperation::setError(const Error& error)
{
    std::lock_guard lock(m_stateMutex);
    m_error = error;
}

TQOperationPtr TQStepChainOperation::makeStep(const QString& action, const InvocationPtr& answer,
                                              const QVariantMap& arguments)
{
    // The operation's own manager is used first, else the session's document manager. With
    // neither, or for an unknown action, no step is made.
    VUvodozuManager* documents = manager();
    if (!documents)
        if (TQSessionProtocol* owner = session())
            documents = owner->documentManager();
    if (!documents)
        return nullptr;
    TQOperationPtr step = documents->operationByActionName(action, answer, arguments);
    if (step)
        setStepArguments(step, arguments);
    return step;
}

void TQStepChainOperation::setStepArguments(const TQOperationPtr& step, const QVariantMap& arguments) const
{
    // The requester's context key is replaced by this thread's context, or simply dropped when
    // none is valid.
    QVariantMap own = arguments;
    // The step's answer comes back in this thread's context, not in the requester's.
    own.remove(kManagedObjectContextKey);
    if (TQSessionProtocol* owner = session())
        if (const QVariant context = owner->managedObjectContextForCurrentThread(); context.isValid())
            own.insert(kManagedObjectContextKey, context);
    step->setArguments(own);
}

void TQStepChainOperation::willStartOperation(const TQOperationPtr& operation)
{
    operation->setOriginThread(QThread::currentThread());
}

void TQStepChainOperation::didFinishOperation(const TQOperationPtr& operation)
{
    // The finished step's answer must have arrived, or the operation been cancelled, before the
    // chain moves on; otherwise m_nextStep and the error could still be unset.
    waitUntil([this] { return m_receivedCallback.load() || isCancelled(); }, -1, 50);
    // The change step counts as made only when its answer came and carried no error.
    if (operation == m_changeStep && m_receivedCallback.load() && error().isNull())
        m_changeMade = true;
    TQOperationPtr next;
    {
        std::lock_guard lock(m_stateMutex);
        next.swap(m_nextStep);
    }
    // The next step goes in front of the queued operations, so it runs before those already
    // planned.
    if (next && error().isNull())
        setOperations(QList<TQOperationPtr>{next} + operations());
    if (!error().isNull())
        for (const TQOperationPtr& remaining : operations())
            if (remaining != operation)
                remaining->cancel();
    // Reset so that the next step's wait does not see this step's answer.
    m_receivedCallback = false;
}

void TQStepChainOperation::stepDidAnswer(const QVariant& error)
{
    setError(TQActionRequester::errorFromVariant(error));
    m_receivedCallback = true;
    wakeUp();
}

void TQStepChainOperation::stepDidAnswerKeepingRecord(const QVariant& result, const QVariant& error,
                                                      ManagedObjectPtr& slot)
{
    // The record is kept only for an answer without error that holds a document. The common answer
    // path runs either way.
    if (!DocumentActionSupport::isError(error))
        if (const auto record = DocumentActionSupport::documentFrom(result)) {
            std::lock_guard lock(m_stateMutex);
            slot = record;
        }
    stepDidAnswer(error);
}

QVariant TQStepChainOperation::recordResult(const ManagedObjectPtr& slot) const
{
    std::lock_guard lock(m_stateMutex);
    return slot ? QVariant::fromValue(slot) : QVariant();
}

void TQStepChainOperation::allSuboperationsDidFinish()
{
    // A cancelled operation finishes nothing. In parts mode, the parts' combined results and error
    // are reported.
    if (isCancelled())
        return;
    if (m_parts) {
        finishWithResult(m_parts->results(), m_parts->error());
        return;
    }
    finishWithResult(resultForCaller(), errorForCaller());
}

bool TQStepChainOperation::setupInParts()
{
    const QVariantMap all = arguments();
    // Returns false when no split is needed, so the caller sets up normally. Only the first part
    // is queued; each later part is chained from partDidAnswer().
    if (!BatchParts::needsParts(all))
        return false;
    m_parts = std::make_unique<BatchParts>(name(), all);
    const TQOperationPtr first = makeNextPart();
    setOperations(first ? QList<TQOperationPtr>{first} : QList<TQOperationPtr>{});
    IProgressConsumer::sendActionDidProgress(progressConsumer(), name(), all, 0, quint64(m_parts->total()));
    return true;
}

TQOperationPtr TQStepChainOperation::makeNextPart()
{
    if (!m_parts || !m_parts->hasNext() || isCancelled())
        return nullptr;
    QVariantMap part = m_parts->takeNext([this](const QVariantList& documents) {
        // The request's records are its requester's: read here in this thread's own context.
        QVariantList own = documents;
        if (TQSessionProtocol* owner = session())
            own = owner->fetchEntitiesFromObject(owner->managedObjectContextForCurrentThread(), documents)
                      .toList();
        // Each record's size is its XML length; a record that cannot be read counts as 0.
        QList<qint64> sizes;
        sizes.reserve(own.size());
        for (const QVariant& value : std::as_const(own)) {
            const auto record = DocumentActionSupport::documentFrom(value);
            sizes.append(record ? record->xml().size() : 0);
        }
        return sizes;
    });
    // The whole request reports its progress, not each part.
    part.remove(kProgressConsumerKey);
    // A part runs this same action on its slice, answered by partDidAnswer().
    return makeStep(name(), answerBy(&TQStepChainOperation::partDidAnswer), part);
}

void TQStepChainOperation::partDidAnswer(const QVariant& result, const QVariant& error)
{
    m_parts->partDidAnswer(result, DocumentActionSupport::errorFrom(error));
    IProgressConsumer::sendActionDidProgress(progressConsumer(), name(), arguments(),
                                             quint64(m_parts->processed()), quint64(m_parts->total()));
    // The next part is made before stepDidAnswer(), so didFinishOperation() finds it in
    // m_nextStep.
    const TQOperationPtr next = makeNextPart();
    {
        std::lock_guard lock(m_stateMutex);
        m_nextStep = next;
    }
    // A part's failure is the whole request's to say at its end: the parts go on.
    stepDidAnswer(QVariant());
}

// A remainder is added only when a single document's change was made before the failure. A later
// run then only reads that document back.
Error TQStepChainOperation::errorForCaller() const
{
    const Error failure = error();
    const QVariant record = arguments().value(TransferKeys::kDocumentEntity);
    // A document the service no longer has is not read back: it has left the store.
    if (failure.isNull() || !changeWasMade() || !record.isValid() || ServiceRefusal::isGone(failure))
        return failure;
    // The change stands: reading it back is what remains.
    QVariantMap rest = RequestRemainder::withoutRunKeys(arguments());
    rest.insert(RequestRemainder::kChangeMadeKey, QVariantList{record});
    return RequestRemainder::withRemainder(failure, {name(), rest}, {record});
}

QVariantMap TQStepChainOperation::batchArguments(QVariantMap arguments)
{
    arguments.remove(RequestRemainder::kChangeMadeKey);
    std::lock_guard lock(m_stateMutex);
    // A resend carries only the stale records, marked to be read first. The first send carries the
    // documents not already changed.
    if (!m_sentAgain.isEmpty()) {
        arguments.insert(TransferKeys::kDocumentEntities, m_sentAgain);
        arguments.insert(RequestRemainder::kReadFirstKey, m_sentAgain);
        return arguments;
    }
    m_batched = notYetChanged(arguments);
    arguments.insert(TransferKeys::kDocumentEntities, m_batched);
    // The chain reads what the first batch refused as stale and sends it again itself.
    arguments.insert(GDataDocumentHandler::kSendsRefusedAgainKey, true);
    return arguments;
}

void TQStepChainOperation::batchDidAnswer(const QVariant& result, const QVariant& error,
                                          const std::function<TQOperationPtr()>& makeAgain)
{
    const Error failure = DocumentActionSupport::errorFrom(error);
    bool again = false;
    {
        std::lock_guard lock(m_stateMutex);
        // If A, B and C are sent, A is answered and B is refused as stale, then B is sent again. C
        // is neither answered nor stale, so the failure is kept. Had B been the only record not
        // done, the failure would be dropped, since the resend covers it.
        const bool first = m_sentAgain.isEmpty();
        const QVariantList sent = first ? m_batched : m_sentAgain;
        m_answered += result.toList();
        if (!failure.isNull()) {
            const QVariantList stale = DocumentActionSupport::recordsRefusedAsStale(sent, failure);
            again = first && makeAgain && !stale.isEmpty();
            if (again) {
                m_sentAgain = stale;
                const QVariantList notDone = DocumentActionSupport::recordsNotAnswered(sent, m_answered);
                if (!DocumentActionSupport::recordsNotAmong(notDone, stale).isEmpty())
                    m_batchFailure = failure;
            } else {
                // Only the first send is repeated: a second refusal, or one with no resend maker,
                // records the stale records and the failure.
                m_stale = stale;
                m_batchFailure = failure;
            }
        }
    }
    // Sent again, the chain goes on: what failed otherwise is said at its end. What the batches did
    // stands at the service whatever failed beside it, so the chain goes on to read it back.
    const TQOperationPtr step = again ? makeAgain() : nullptr;
    bool goesOn = step != nullptr;
    {
        std::lock_guard lock(m_stateMutex);
        m_nextStep = step;
        if (again && !step)
            m_batchFailure = failure;
        // The chain also goes on after a failure if some records were answered, so that what the
        // service did is read back. The error reaches stepDidAnswer() only when the chain stops.
        goesOn = goesOn || (!m_batchFailure.isNull() && !m_answered.isEmpty());
    }
    stepDidAnswer(goesOn ? QVariant() : error);
}

bool TQStepChainOperation::batchFailed() const
{
    std::lock_guard lock(m_stateMutex);
    return !m_batchFailure.isNull();
}

QVariantList TQStepChainOperation::answeredByBatches() const
{
    std::lock_guard lock(m_stateMutex);
    return m_answered;
}

Error TQStepChainOperation::batchErrorForCaller(const QStringList& runKeys) const
{
    QVariantList batched, answered, sentAgain, stale;
    Error batchFailure;
    {
        std::lock_guard lock(m_stateMutex);
        batched = m_batched;
        answered = m_answered;
        sentAgain = m_sentAgain;
        stale = m_stale;
        batchFailure = m_batchFailure;
    }
    // The batch's failure takes precedence over the chain's own error.
    Error failure = batchFailure.isNull() ? error() : batchFailure;
    if (failure.isNull())
        return failure;
    const QVariantMap all = arguments();
    const QVariantList documents = all.value(TransferKeys::kDocumentEntities).toList();
    RequestRemainder rest = RequestRemainder::ofArguments(name(), all);
    for (const QString& key : runKeys)
        rest.parameters.remove(key);
    rest.parameters.remove(RequestRemainder::kReadFirstKey);
    QVariantList done;
    if (!batchFailure.isNull()) {
        QVariantList remaining = DocumentActionSupport::recordsNotAnswered(batched, answered);
        // What the service no longer has is not sent again: it is said as gone, and has left the store.
        const QVariantList gone = DocumentActionSupport::recordsGone(remaining, batchFailure);
        remaining = DocumentActionSupport::recordsNotAmong(remaining, gone);
        // Done is every document neither remaining nor gone. With everything gone and nothing
        // remaining, the error is reworded as a gone-document error.
        done = DocumentActionSupport::recordsNotAmong(documents, remaining + gone);
        if (!gone.isEmpty() && remaining.isEmpty())
            failure = Error::errorWithError(
                failure, TQLocalizedStrings::localizedStringForKey(QStringLiteral("DocumentGoneError")));
        rest.parameters.insert(TransferKeys::kDocumentEntities, remaining);
        rest.parameters.remove(RequestRemainder::kChangeMadeKey);
        // What the service refused as changed elsewhere is read before it goes again.
        failure = DocumentActionSupport::notingStale(
            failure, remaining, stale, sentAgain + RequestRemainder::readFirst(all), &rest.parameters);
        // When reading back also failed, the done records join the remainder as changes already
        // made. Otherwise, with nothing remaining, the remainder is cleared.
        if (!error().isNull() && !done.isEmpty()) {
            // Reading back what was done failed too: a later run only reads it.
            rest.parameters.insert(TransferKeys::kDocumentEntities, remaining + done);
            rest.parameters.insert(RequestRemainder::kChangeMadeKey, done);
        } else if (remaining.isEmpty()) {
            rest = {};
        }
    } else {
        // The batch was done: only reading the documents back is left.
        done = documents;
        rest.parameters.insert(RequestRemainder::kChangeMadeKey, documents);
    }
    return RequestRemainder::withRemainder(failure, rest, done);
}

// These are the documents not listed as already changed by an earlier run.
QVariantList TQStepChainOperation::notYetChanged(const QVariantMap& arguments)
{
    return DocumentActionSupport::recordsNotAmong(arguments.value(TransferKeys::kDocumentEntities).toList(),
                                                  RequestRemainder::changeMade(arguments));
}

// True when this run's single document is listed as already changed by an earlier run.
bool TQStepChainOperation::changeAlreadyMade() const
{
    const QVariantMap all = arguments();
    return RequestRemainder::containsRecord(RequestRemainder::changeMade(all),
                                            all.value(TransferKeys::kDocumentEntity));
}

} // namespace tavrel

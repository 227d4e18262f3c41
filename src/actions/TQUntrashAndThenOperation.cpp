#include "actions/TQUntrashAndThenOperation.h"

#include "actions/DocumentActionSupport.h"
#include "actions/TransferKeys.h"
#include "pipeline/RequestRemainder.h"

#include <algorithm>

namespace tavrel {

namespace {

const QString kUntrash = QStringLiteral("UntrashDocuments");

} // namespace

QVariant TQUntrashAndThenOperation::result() const
{
    std::lock_guard lock(m_stateMutex);
    return m_result;
}

void TQUntrashAndThenOperation::setup()
{
    const QVariantMap all = arguments();
    const QVariantList restored = RequestRemainder::changeMade(all);
    const QVariantList documents = all.value(TransferKeys::kDocumentEntities).toList();
    QList<TQOperationPtr> steps;
    // Documents an earlier run restored are not restored again.
    if (restored.isEmpty() || !DocumentActionSupport::recordsNotAmong(documents, restored).isEmpty())
        if (auto step = makeStep(kUntrash, &TQUntrashAndThenOperation::untrashHandlerDidFinishWithResult, {}))
            steps.append(step);
    if (auto step = makeStep(secondAction(), &TQUntrashAndThenOperation::starredDidFinishWithResult, {}))
        steps.append(step);
    setOperations(steps);
}

void TQUntrashAndThenOperation::willStartOperation(const TQOperationPtr& operation)
{
    TQStepChainOperation::willStartOperation(operation);
    QVariantMap arguments = this->arguments();
    // The records an earlier run restored, read in this worker's context.
    if (!m_begun) {
        m_begun = true;
        std::lock_guard lock(m_stateMutex);
        m_restored = RequestRemainder::changeMade(arguments);
        if (!m_restored.isEmpty())
            m_result = m_restored;
    }
    if (operation->name() == kUntrash) {
        const QVariantList restored = [this] {
            std::lock_guard lock(m_stateMutex);
            return m_restored;
        }();
        const QVariantList toRestore = DocumentActionSupport::recordsNotAmong(
            arguments.value(TransferKeys::kDocumentEntities).toList(), restored);
        QVariantMap untrash = arguments;
        untrash.remove(RequestRemainder::kChangeMadeKey);
        untrash.insert(TransferKeys::kDocumentEntities, toRestore);
        setStepArguments(operation, untrash);
        return;
    }
    arguments.remove(RequestRemainder::kChangeMadeKey);
    // Documents that could not be restored for good (the service no longer has them) are left out.
    if (secondStepTakesRestored() || !restoringEnded().isNull())
        if (const QVariant restored = result(); restored.isValid())
            arguments.insert(TransferKeys::kDocumentEntities, restored);
    setArguments(arguments);
    setStepArguments(operation, arguments);
}

void TQUntrashAndThenOperation::didFinishOperation(const TQOperationPtr& operation)
{
    waitUntil([this] { return receivedCallback() || isCancelled(); }, -1, 50);
    if (operation->name() != kUntrash) {
        QVariantMap arguments = operation->arguments();
        arguments.insert(kManagedObjectContextKey, this->arguments().value(kManagedObjectContextKey));
        setArguments(arguments);
    }
    TQStepChainOperation::didFinishOperation(operation);
}

void TQUntrashAndThenOperation::untrashHandlerDidFinishWithResult(const QVariant& result,
                                                                  const QVariant& error)
{
    const Error failure = DocumentActionSupport::errorFrom(error);
    // Nothing is left to send of what failed (gone from the service): the others go on.
    const bool ended =
        RequestRemainder::carriesRemainder(failure) && RequestRemainder::remainderOf(failure).isEmpty();
    bool goesOn = failure.isNull();
    {
        std::lock_guard lock(m_stateMutex);
        // What this run restored joins what an earlier one did, in the order of the documents.
        m_restored += DocumentActionSupport::recordsNotAmong(result.toList(), m_restored);
        if (ended && !m_restored.isEmpty()) {
            m_restoringEnded = failure;
            goesOn = true;
        }
        m_untrashFailed = !goesOn;
        if (goesOn)
            m_result = m_restored;
    }
    stepDidAnswer(goesOn ? QVariant() : error);
}

Error TQUntrashAndThenOperation::restoringEnded() const
{
    std::lock_guard lock(m_stateMutex);
    return m_restoringEnded;
}

void TQUntrashAndThenOperation::starredDidFinishWithResult(const QVariant& result, const QVariant& error)
{
    if (!DocumentActionSupport::isError(error) && DocumentActionSupport::documentFrom(result)) {
        std::lock_guard lock(m_stateMutex);
        m_result = result;
    }
    stepDidAnswer(error);
}

Error TQUntrashAndThenOperation::errorForCaller() const
{
    const Error failure = error();
    bool untrashFailed = false;
    QVariantList restored;
    Error ended;
    {
        std::lock_guard lock(m_stateMutex);
        untrashFailed = m_untrashFailed;
        restored = m_restored;
        ended = m_restoringEnded;
    }
    // Only what cannot be sent again failed: said, with nothing left to send.
    if (failure.isNull() && !ended.isNull())
        return RequestRemainder::withRemainder(ended, {}, restored);
    if (failure.isNull())
        return failure;
    if (untrashFailed && RequestRemainder::carriesRemainder(failure) &&
        RequestRemainder::remainderOf(failure).isEmpty())
        return RequestRemainder::withRemainder(failure, {}, restored);
    // The second step went part way: what remains is what remains of it.
    if (!untrashFailed && RequestRemainder::carriesRemainder(failure))
        return failure;
    RequestRemainder rest;
    if (untrashFailed) {
        rest = RequestRemainder::ofArguments(name(), arguments());
        rest.parameters.insert(RequestRemainder::kChangeMadeKey, restored);
    } else {
        // The second step failed as a whole: it is what remains, on the documents it was to change.
        rest = RequestRemainder::ofArguments(secondAction(), arguments());
    }
    return RequestRemainder::withRemainder(failure, rest, restored);
}

} // namespace tavrel

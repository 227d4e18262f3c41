/*
 * Runs queued sub-operations in order on its worker thread. performOperation() makes the first one
 * current, starts it and removes it once start() returns. Each step answers through
 * stepDidFinishWithResult(), which records the result against the current step. The first error
 * that errorEndsTheRest() accepts cancels every step still queued. The list, the current step, the
 * results and the errors are guarded by the operation's mutex. Other operations are cancelled only
 * after the lock is released. allSuboperationsDidFinish() reports the last result together with
 * the first error.
 */
#include "pipeline/TQAggregateOperation.h"

#include "pipeline/TQActionRequester.h"
#include "pipeline/VUvodozuManager.h"
#include "platform/runtime/ThreadDispatch.h"

#include <mutex>

namespace tavrel {

TQAggregateOperation::TQAggregateOperation() = default;

TQAggregateOperation::TQAggregateOperation(const QList<TQOperationPtr>& operations) : m_operations(operations)
{}

TQAggregateOperation::~TQAggregateOperation() = default;

std::shared_ptr<TQAggregateOperation>
TQAggregateOperation::aggregateWithOperations(const QList<TQOperationPtr>& operations)
{
    return ThreadDispatch::makeShared<TQAggregateOperation>(operations);
}

QList<TQOperationPtr> TQAggregateOperation::operations() const
{
    // A copy is taken under the lock, since steps may be added or removed concurrently.
    std::lock_guard lock(mutex());
    return m_operations;
}

void TQAggregateOperation::setOperations(const QList<TQOperationPtr>& operations)
{
    QList<TQOperationPtr> old;
    {
        std::lock_guard lock(mutex());
        // The old list is swapped out under the lock. Callbacks are cleared after the lock is
        // released, and only on operations the new list no longer holds.
        old.swap(m_operations);
        m_operations = operations;
    }
    for (const TQOperationPtr& operation : old)
        if (!operations.contains(operation))
            operation->setCallback(nullptr);
}

TQOperationPtr TQAggregateOperation::addStep(const QString& action, const QVariantMap& arguments,
                                             VUvodozuManager* owner)
{
    // Without an explicit owner, this operation's manager resolves the name. With neither, no step
    // is made.
    if (!owner)
        owner = manager();
    if (!owner)
        return nullptr;
    const InvocationPtr answer =
        Invocation::invocationForMethod(this, &TQAggregateOperation::stepDidFinishWithResult);
    TQOperationPtr step = owner->operationByActionName(action, answer, arguments);
    if (!step)
        return nullptr;
    step->setProgressConsumer(nullptr);
    // Appended under the lock because the worker loop may be reading the list at the same time.
    std::lock_guard lock(mutex());
    m_operations.append(step);
    return step;
}

void TQAggregateOperation::stepDidFinishWithResult(const QVariant& result, const QVariant& error)
{
    const Error stepError = TQActionRequester::errorFromVariant(error);
    QList<TQOperationPtr> remaining;
    {
        std::lock_guard lock(mutex());
        m_results.append(result);
        // Results and steps are appended together, so index i of m_results belongs to
        // m_answered[i]. This relies on the step answering while performOperation() still has it
        // as current.
        m_answered.append(m_current.get());
        m_lastStepError = stepError;
        // The method returns here on success, when an earlier error already ended the chain, or
        // when a subclass lets this error pass.
        if (stepError.isNull() || !m_firstError.isNull() || !errorEndsTheRest(stepError))
            return;
        m_firstError = stepError;
        // The first failure ends the chain: the steps after it never run.
        for (const TQOperationPtr& operation : std::as_const(m_operations))
            if (operation != m_current)
                remaining.append(operation);
        // The current step stays in the list so the worker loop's removeOne() still finds it. For
        // steps A, B and C where B fails, C is cancelled and the loop ends after B.
        m_operations.removeIf([this](const TQOperationPtr& operation) { return operation != m_current; });
    }
    // Cancelling outside the lock keeps the mutex free while other operations run their cancel
    // code.
    for (const TQOperationPtr& operation : remaining)
        operation->cancel();
}

QVariantList TQAggregateOperation::stepResults() const
{
    std::lock_guard lock(mutex());
    return m_results;
}

Error TQAggregateOperation::firstError() const
{
    std::lock_guard lock(mutex());
    return m_firstError;
}

Error TQAggregateOperation::lastStepError() const
{
    std::lock_guard lock(mutex());
    return m_lastStepError;
}

bool TQAggregateOperation::errorEndsTheRest(const Error& error) const
{
    Q_UNUSED(error);
    return true;
}

QVariant TQAggregateOperation::stepResult(const TQOperationPtr& step) const
{
    std::lock_guard lock(mutex());
    // lastIndexOf() means a step that answered more than once gives its latest answer.
    const qsizetype index = m_answered.lastIndexOf(step.get());
    return index < 0 || !step ? QVariant() : m_results.at(index);
}

void TQAggregateOperation::cancel()
{
    // The base cancel comes first, so the loop's isCancelled() check stops. The list is then
    // emptied so no further step starts.
    TQOperation::cancel();
    QList<TQOperationPtr> all;
    {
        std::lock_guard lock(mutex());
        all.swap(m_operations);
    }
    for (const TQOperationPtr& operation : all)
        operation->cancel();
}

void TQAggregateOperation::performOperation()
{
    while (!isCancelled()) {
        TQOperationPtr next;
        {
            std::lock_guard lock(mutex());
            if (m_operations.isEmpty())
                break;
            // m_current is set before start(), so the step's answer is recorded against it.
            next = m_operations.first();
            m_current = next;
        }
        willStartOperation(next);
        next->start();
        {
            std::lock_guard lock(mutex());
            // removeOne() does nothing if a failure or cancel() has already removed the step.
            m_operations.removeOne(next);
            m_current.reset();
        }
        // Cancelled steps are not reported to didFinishOperation().
        if (!next->isCancelled())
            didFinishOperation(next);
    }
    allSuboperationsDidFinish();
}

void TQAggregateOperation::willStartOperation(const TQOperationPtr& operation)
{
    Q_UNUSED(operation);
}

void TQAggregateOperation::didFinishOperation(const TQOperationPtr& operation)
{
    Q_UNUSED(operation);
}

void TQAggregateOperation::allSuboperationsDidFinish()
{
    const QVariantList results = stepResults();
    // With no results the callback gets an invalid result. A null firstError() reaches the
    // requester as no error (see finishWithResult).
    finishWithResult(results.isEmpty() ? QVariant() : results.last(), firstError());
}

void TQAggregateOperation::main()
{
    TQOperation::main();
    // The operation is marked finished only after the base main() has returned.
    setFinished(true);
}

bool TQAggregateOperation::finishWithResult(const QVariant& result, const Error& error)
{
    // A null error is passed as an invalid QVariant, which errorFromVariant() reads back as a null
    // error.
    return performCallbackWithResult(result, error.isNull() ? QVariant() : QVariant::fromValue(error));
}

} // namespace tavrel

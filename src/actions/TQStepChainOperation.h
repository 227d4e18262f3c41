#pragma once

#include "actions/BatchParts.h"
#include "pipeline/TQAggregateOperation.h"
#include "platform/runtime/Error.h"
#include "platform/store/ManagedObject.h"

#include <QVariantMap>
#include <atomic>
#include <functional>
#include <mutex>

namespace tavrel {

// The way the document-changing operations run their steps. Each step is an action of the session's
// document manager whose callback is one of the operation's own methods; it answers on this worker
// thread, where the operation waits for it before the next step starts. A step that fails cancels
// the steps after it, and the requester then receives the operation's result with that error.
//
// Subclasses make their steps in setup() with makeStep(), hand them arguments in willStartOperation()
// (calling this class's version, which sets the step's thread), record each answer with
// stepDidAnswer() from their callbacks, and say what the requester receives in resultForCaller().
//
// A step that fails leaves in its error what remains of the request (RequestRemainder). A chain of one
// document ("documentEntity") marks the step that changes it on the service (setChangeStep()): when a
// step after it fails (reading the document back), the change stands, and what remains is this action
// with the record among "changeMade", from which a later run makes only the steps after the change
// (changeAlreadyMade() tells setup()).
//
// A chain whose change is one batch over "documentEntities" keeps what its batch did (batchArguments(),
// batchDidAnswer(), batchErrorForCaller()). The service refuses the entry of a document that changed
// elsewhere since it was read (its entity tag is stale): such a document is never sent again as it was.
// A chain of the user's own marks reads it and sends it once more by itself (a second batch step, with
// the documents among "readFirst"); what remains of any such chain names it among "readFirst", so that a
// later run reads it first.
//
// A chain over more documents than one batch holds (BatchParts) runs itself, the same action, once per
// part of them, one part after another (setupInParts()); the requester hears what the parts did together,
// and the progress consumer how many documents the parts have done of the total.
class TQStepChainOperation : public TQAggregateOperation
{
    Q_OBJECT
public:
    bool receivedCallback() const { return m_receivedCallback.load(); }
    Error error() const;

    void willStartOperation(const TQOperationPtr& operation) override;
    // Waits on this thread's event loop until the step answered; after an error the remaining steps
    // are cancelled.
    void didFinishOperation(const TQOperationPtr& operation) override;
    // Calls the requester with resultForCaller() and errorForCaller(), unless cancelled.
    void allSuboperationsDidFinish() override;

protected:
    // A step's answer: a method of the operation taking (result, error).
    template <typename T> using StepAnswer = void (T::*)(const QVariant& result, const QVariant& error);

    // The step `action` answered by `answer` of this operation, or nothing when the manager cannot
    // make it. Its records are this thread's; it reports progress only when the arguments it is made
    // with carry a progress consumer.
    template <typename T>
    requires std::is_base_of_v<TQStepChainOperation, T>
        TQOperationPtr makeStep(const QString& action, StepAnswer<T> answer, const QVariantMap& arguments)
    {
        return makeStep(action, answerBy(answer), arguments);
    }
    TQOperationPtr makeStep(const QString& action, const InvocationPtr& answer, const QVariantMap& arguments);
    // The invocation of one of this operation's step answers.
    template <typename T>
    requires std::is_base_of_v<TQStepChainOperation, T> InvocationPtr answerBy(StepAnswer<T> answer)
    {
        return Invocation::invocationForMethod(static_cast<T*>(this), answer);
    }
    // Gives a step its arguments, read in this thread's context (its progress consumer stays).
    void setStepArguments(const TQOperationPtr& step, const QVariantMap& arguments) const;
    // A step's answer: records the error (nil on success) and lets didFinishOperation() go on.
    void stepDidAnswer(const QVariant& error);
    void setError(const Error& error);
    // As stepDidAnswer(); a document record answered without an error goes into `slot` first.
    void stepDidAnswerKeepingRecord(const QVariant& result, const QVariant& error, ManagedObjectPtr& slot);
    // The record as a result (nothing for none), read under the state lock.
    QVariant recordResult(const ManagedObjectPtr& slot) const;
    virtual QVariant resultForCaller() const = 0;
    // The error the requester receives: by default the step's, with what remains once the change of
    // the chain's document was made.
    virtual Error errorForCaller() const;

    // The arguments of a batch step, from the chain's: the first time, the documents an earlier run did
    // not change (with the arguments' "readFirst"); sent again, those refused as changed elsewhere, all
    // read first.
    QVariantMap batchArguments(QVariantMap arguments);
    // A batch step answered. When it refused documents as changed elsewhere and `makeAgain` is given
    // (the chain sends the user's own marks), the step it makes runs next with those documents, once;
    // the documents that failed otherwise stand as the chain's failure. Once a failure stands, the
    // chain goes on only when a batch did some of its documents.
    void batchDidAnswer(const QVariant& result, const QVariant& error,
                        const std::function<TQOperationPtr()>& makeAgain = {});
    // What the batch steps answered as done, in order. When a batch failed in part, the chain still
    // goes on to the steps after it, which read these back; the failure stands for the caller.
    QVariantList answeredByBatches() const;
    // Whether a batch's failure stands (what the batches did is read back all the same).
    bool batchFailed() const;
    // The error of a chain whose change is one batch, with what remains: after a failed batch, the
    // documents no batch answered as done, those refused as changed elsewhere among "readFirst" (said
    // so when they are all that failed); after a failed re-read, reading them all back ("changeMade").
    // `runKeys` are the arguments the steps were given that a later run works out again.
    Error batchErrorForCaller(const QStringList& runKeys = {}) const;
    // The documents of the arguments without those whose change an earlier run made.
    static QVariantList notYetChanged(const QVariantMap& arguments);

    // A chain of a change batch calls this first in setup(): when its documents are more than one batch
    // holds, its steps are the parts and it answers true (the subclass makes no steps of its own).
    bool setupInParts();
    bool runsInParts() const { return m_parts != nullptr; }

    // The step that changes the service, of a chain of one document.
    void setChangeStep(const TQOperationPtr& step) { m_changeStep = step; }
    // Whether the arguments say the change of the chain's document was made by an earlier run.
    bool changeAlreadyMade() const;
    bool changeWasMade() const { return m_changeMade.load(); }

    mutable std::mutex m_stateMutex;

private:
    TQOperationPtr makeNextPart();
    void partDidAnswer(const QVariant& result, const QVariant& error);

    std::atomic<bool> m_receivedCallback{false};
    std::atomic<bool> m_changeMade{false};
    TQOperationPtr m_changeStep;
    Error m_error;
    // The change batch's bookkeeping, under m_stateMutex.
    QVariantList m_batched;              // the documents of the first batch
    QVariantList m_answered;             // what the batches answered as done
    QVariantList m_sentAgain;            // refused as changed elsewhere, read and sent again
    QVariantList m_stale;                // refused as changed elsewhere by the last batch that sent them
    Error m_batchFailure;                // a batch's failure that stands
    TQOperationPtr m_nextStep;           // runs before the steps that remain
    std::unique_ptr<BatchParts> m_parts; // the parts, of a chain run in parts
};

} // namespace tavrel

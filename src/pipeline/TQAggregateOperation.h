#pragma once

#include "pipeline/TQOperation.h"
#include "platform/runtime/Error.h"

#include <QList>

namespace tavrel {

// Runs sub-operations one after another on its own worker thread, each waiting for its own work.
// Subclasses fill the list in setup(), usually with addStep(), which resolves a named step through the
// manager like any action. By default the first step that answers an error cancels the remaining
// steps (a subclass may let errors of some kinds pass: errorEndsTheRest), and at the end the
// requester is called once with the last step's result and the first error that ended the rest
// (never after a cancel). Subclasses react to each step in didFinishOperation() and may deliver
// their own answer in allSuboperationsDidFinish() through finishWithResult().
class TQAggregateOperation : public TQOperation
{
    Q_OBJECT
public:
    TQAggregateOperation();
    explicit TQAggregateOperation(const QList<TQOperationPtr>& operations);
    ~TQAggregateOperation() override;

    static std::shared_ptr<TQAggregateOperation>
    aggregateWithOperations(const QList<TQOperationPtr>& operations);

    QList<TQOperationPtr> operations() const;
    // Replaces the list; the sub-operations it held lose their callbacks.
    void setOperations(const QList<TQOperationPtr>& operations);

    // Appends the named action of this operation's manager (or of `owner`) as the next step,
    // answering stepDidFinishWithResult(). Its progress goes to nobody: the aggregate reports for the
    // whole action. nullptr (and no step) when the name resolves to nothing.
    TQOperationPtr addStep(const QString& action, const QVariantMap& arguments,
                           VUvodozuManager* owner = nullptr);

    // A step's answer (performed on this worker thread when the step finishes).
    void stepDidFinishWithResult(const QVariant& result, const QVariant& error);
    // The answers of the steps so far, in order, and the first error among them that ended the rest.
    QVariantList stepResults() const;
    Error firstError() const;
    // The error the step that answered last answered (null when it succeeded, or none answered).
    Error lastStepError() const;
    // What the step answered; invalid when it did not answer (yet).
    QVariant stepResult(const TQOperationPtr& step) const;

    void cancel() override;
    void performOperation() override;

    virtual void willStartOperation(const TQOperationPtr& operation);
    virtual void didFinishOperation(const TQOperationPtr& operation);
    virtual void allSuboperationsDidFinish();

protected:
    // Whether a step's error cancels the steps after it: always, unless a subclass says otherwise for
    // an error it passes over (the steps go on, and it is not firstError()). Asked on the worker thread.
    virtual bool errorEndsTheRest(const Error& error) const;
    void main() override;
    // Calls the requester (once, never after a cancel).
    bool finishWithResult(const QVariant& result, const Error& error);

private:
    QList<TQOperationPtr> m_operations;
    TQOperationPtr m_current;
    QVariantList m_results;
    Error m_lastStepError;
    QList<const TQOperation*> m_answered; // the step of each result
    Error m_firstError;
};

} // namespace tavrel

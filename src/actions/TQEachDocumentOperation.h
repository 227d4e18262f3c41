#pragma once

#include "actions/TQStepChainOperation.h"

namespace tavrel {

// A step-chaining operation that runs one action per document, in order: the first failure cancels
// the documents after it, those before it stay done. The requester receives the records the steps
// delivered (in the order of the documents) and the error, which holds what remains of the request
// (RequestRemainder): this action again with the steps not done ("eachDocumentSteps", each as what
// remains of it, so a document whose change was made is only read back) and their documents.
// A step that ends with nothing of it left to send (the service no longer has its document, or its
// own error holds an empty remainder) fails for its document alone: the documents after it are each
// sent all the same, but for those whose steps name what is gone (the collection they were to go
// into). Such a failure is the error when nothing else failed, with nothing to send again; beside
// another failure, words of the error's other parts name what is gone.
class TQEachDocumentOperation : public TQStepChainOperation
{
    Q_OBJECT
public:
    // The arguments of the steps to run, in place of those made from the documents.
    static inline const QString kStepsKey = QStringLiteral("eachDocumentSteps");

    QVariantList results() const;

    void setup() override;
    void willStartOperation(const TQOperationPtr& operation) override;

protected:
    virtual QString stepAction() const = 0;
    // The operation's own method that answers each step (answerBy(&Class::method)).
    virtual InvocationPtr stepAnswer() = 0;
    // The arguments of every step, in order; by default {"documentEntity": record} plus
    // extraArguments() for each record of "documentEntities".
    virtual QList<QVariantMap> stepArgumentsList(const QVariantMap& arguments) const;
    virtual QVariantMap extraArguments(const QVariantMap& arguments) const;
    // A step's answer: a document record (or a dictionary holding one as "documentEntity") is kept
    // when there is no error.
    void collectResult(const QVariant& result, const QVariant& error);
    QVariant resultForCaller() const override { return results(); }
    Error errorForCaller() const override;

private:
    // Whether a step's error leaves nothing of its step to send again.
    static bool endsItsStep(const Error& error);
    // The words of the other parts for the steps that ended so, beside another failure.
    QString endedWords(const QList<std::pair<qsizetype, Error>>& ended) const;

    QVariantList m_results;
    QList<QVariantMap> m_steps;                 // the arguments of each step made, in order
    QList<TQOperationPtr> m_stepOperations;     // the steps made, in the same order
    QList<std::pair<qsizetype, Error>> m_ended; // steps that ended with nothing left to send, in order
    qsizetype m_running = -1;
    qsizetype m_failed = -1;
};

} // namespace tavrel

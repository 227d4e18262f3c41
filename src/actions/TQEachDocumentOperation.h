#pragma once

#include "actions/TQStepChainOperation.h"

namespace tavrel {

// A step-chaining operation that runs one action per document, in order: the first failure cancels
// the documents after it, those before it stay done. The requester receives the records the steps
// delivered (in the order of the documents) and the error, which holds what remains of the request
// (RequestRemainder): this action again with the steps not done ("eachDocumentSteps", each as what
// remains of it, so a document whose change was made is only read back) and their documents.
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
    QVariantList m_results;
    QList<QVariantMap> m_steps; // the arguments of each step made, in order
    qsizetype m_running = -1;
    qsizetype m_failed = -1;
};

} // namespace tavrel

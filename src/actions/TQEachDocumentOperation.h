#pragma once

#include "actions/TQStepChainOperation.h"

#include <QHash>
#include <QSet>

namespace tavrel {

// A step-chaining operation that runs one action per document, a few documents at a time (kLanes steps
// in flight, each on a worker of its own, so that the service's answer to one overlaps the work on the
// others): a failure that is not its document's alone (a refusal, a change made elsewhere) stops the
// documents not started yet, those done stay done; the others go on past one that is. The requester
// receives the records the steps delivered (in the order of the documents) and the error, which holds
// what remains of the request (RequestRemainder): this action again with the steps not done
// ("eachDocumentSteps", each as what remains of it, so a document whose change was made is only read
// back) and their documents. The progress consumer hears how many documents are done of the total.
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
    // How many documents' steps run at once.
    static constexpr int kLanes = 4;

    QVariantList results() const;

    void setup() override;
    // Feeds the steps to the lanes and waits for their answers, here on this operation's thread.
    void performOperation() override;

protected:
    virtual QString stepAction() const = 0;
    // The operation's own method that answers each step (answerBy(&Class::method)).
    virtual InvocationPtr stepAnswer() = 0;
    // The arguments of every step, in order; by default {"documentEntity": record} plus
    // extraArguments() for each record of "documentEntities".
    virtual QList<QVariantMap> stepArgumentsList(const QVariantMap& arguments) const;
    virtual QVariantMap extraArguments(const QVariantMap& arguments) const;
    // Runs on this operation's thread before any step: what every step needs learnt once. An error
    // ends the request before any step starts. The arguments of the steps may be changed here.
    virtual Error prepareSteps(QList<QVariantMap>& steps);
    // Keys that prepareSteps() adds to the steps, which a later run learns anew.
    virtual QStringList preparedKeys() const { return {}; }
    // A step's answer: a document record (or a dictionary holding one as "documentEntity") is kept
    // when there is no error.
    void collectResult(const QVariant& result, const QVariant& error);
    QVariant resultForCaller() const override { return results(); }
    Error errorForCaller() const override;

private:
    // A step answered (performed on this operation's thread): its index, then its subclass's answer.
    void stepAnswered(qsizetype index, const QVariant& result, const QVariant& error);
    InvocationPtr answerOfStep(qsizetype index);
    // Whether a step's error leaves nothing of its step to send again.
    static bool endsItsStep(const Error& error);
    // Whether a step's error says something of its document alone (refused, changed elsewhere).
    static bool failsItsDocumentAlone(const Error& error);
    // The words of the other parts for the steps that ended so, beside another failure.
    QString endedWords(const QList<std::pair<qsizetype, Error>>& ended) const;
    bool stopped() const;

    QList<QVariantMap> m_steps;           // the arguments of each step, in order
    QHash<qsizetype, QVariant> m_results; // the record each step delivered
    QSet<qsizetype> m_answered;           // the steps that answered
    QHash<qsizetype, Error> m_failures;   // the steps that failed (but those that ended)
    qsizetype m_firstFailure = -1;        // the failure said: the first that stopped the rest, else the first
    bool m_stopped = false;               // a failure stopped the documents not started
    QList<std::pair<qsizetype, Error>> m_ended;  // steps that ended with nothing left to send, in order
    QSet<qsizetype> m_dropped;                   // steps left out for what another step found gone
    QHash<qsizetype, TQOperationPtr> m_inFlight; // the steps running now, by index
    qsizetype m_answering = -1;                  // the step whose answer is being taken
    Error m_prepareFailure;
};

} // namespace tavrel

#pragma once

#include "actions/TQStepChainOperation.h"

namespace tavrel {

// Restores "documentEntities" ("UntrashDocuments") and then runs a second action on them. Each step
// gets the operation's arguments as they stand, and the arguments a finished step ran with become the
// operation's. The requester receives the restored records (or the second step's record when it
// answers a single one) and the first error. What remains after a failure (RequestRemainder): when
// the restoring failed, this action again, the documents restored already among "changeMade" (a later
// run does not restore them again); when the second step failed, what remains of that step. Documents
// the service no longer has fail alone: the second step runs on those restored, and the error says
// them with nothing to send again.
class TQUntrashAndThenOperation : public TQStepChainOperation
{
    Q_OBJECT
public:
    QVariant result() const;

    void setup() override;
    void willStartOperation(const TQOperationPtr& operation) override;
    void didFinishOperation(const TQOperationPtr& operation) override;

    void untrashHandlerDidFinishWithResult(const QVariant& result, const QVariant& error);
    void starredDidFinishWithResult(const QVariant& result, const QVariant& error);

protected:
    virtual QString secondAction() const = 0;
    // Whether the second step works on the restored records rather than the caller's.
    virtual bool secondStepTakesRestored() const = 0;
    QVariant resultForCaller() const override { return result(); }
    Error errorForCaller() const override;

private:
    // The restoring's failure for documents of which nothing is left to send (null when none).
    Error restoringEnded() const;
    Error m_restoringEnded;
    QVariant m_result;
    QVariantList m_restored; // by this run or an earlier one
    bool m_untrashFailed = false;
    bool m_begun = false;
};

} // namespace tavrel

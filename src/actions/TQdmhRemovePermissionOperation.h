#pragma once

#include "actions/TQAccessListStepsOperation.h"

namespace tavrel {

// "RemovePermission": takes "mailAddress" off the access list of "documentEntity", as the list stands
// on the service now, then re-reads the document. The requester receives {"documentEntity": the
// refreshed record, "mailAddress": the address} (empty without the record). An address the list read
// first does not name, and a rule the service answers it no longer has, are access that has ended
// already: done, not failed, and the re-read drops it from the store. The user's own address on no
// list stays an error of its own (a document the user sees by no rule of theirs is not left by
// removing one). The user's own address leaves the document: there is nothing to re-read (the service
// no longer shows it to the user), the record has left the store, and the requester receives an empty
// answer without an error.
class TQdmhRemovePermissionOperation : public TQAccessListStepsOperation
{
    Q_OBJECT
public:
    QStringList parameterKeys() const override;
    QString mailAddress() const;

    void removePermissionHandlerDidFinishWithResult(const QVariant& result, const QVariant& error);
    // The user's own access whose list the service no longer shows them (404) has ended already: the
    // document leaves the store, and nothing is sent.
    void fetchFeedDidFinishWithResult(const QVariant& result, const QVariant& error) override;
    void willStartOperation(const TQOperationPtr& operation) override;

protected:
    QString changeAction() const override { return QStringLiteral("RemovePermissionHandler"); }
    InvocationPtr changeAnswer() override
    {
        return answerBy(&TQdmhRemovePermissionOperation::removePermissionHandlerDidFinishWithResult);
    }
    bool stepsReportProgress() const override { return true; }
    QVariant resultForCaller() const override;

private:
    QString m_mailAddress;
    bool m_accessEnded = false; // under m_stateMutex
};

} // namespace tavrel

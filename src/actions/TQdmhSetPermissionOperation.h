#pragma once

#include "actions/TQAccessListStepsOperation.h"
#include "model/TQACLEntry.h"

namespace tavrel {

// "SetPermission": gives the people of "ACLEntries" their roles on "documentEntity" (reading its
// access list first, re-reading the document after). The requester receives the refreshed record.
// A change of the roles of people who had access ("modified") changes only those the list read still
// holds: one whose access was removed elsewhere since is not given it back, nothing is sent for them,
// and the request fails with words that say so once the document is read again; nothing of it is
// left to send again.
class TQdmhSetPermissionOperation : public TQAccessListStepsOperation
{
    Q_OBJECT
public:
    void setPermissionHandlerDidFinishWithResult(const QVariant& result, const QVariant& error);
    void willStartOperation(const TQOperationPtr& operation) override;

protected:
    QString changeAction() const override { return QStringLiteral("SetPermissionHandler"); }
    InvocationPtr changeAnswer() override
    {
        return answerBy(&TQdmhSetPermissionOperation::setPermissionHandlerDidFinishWithResult);
    }
    Error errorForCaller() const override;

private:
    QList<TQACLEntry> m_removedElsewhere; // under m_stateMutex
};

} // namespace tavrel

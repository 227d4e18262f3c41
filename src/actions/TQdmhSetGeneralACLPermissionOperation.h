#pragma once

#include "actions/TQAccessListStepsOperation.h"

namespace tavrel {

// "SetGeneralACLPermission": replaces the general access of "documentEntity" by
// "generalACLPermission" (absent: private), reading its access list first and re-reading the document
// after. The requester receives the refreshed record.
class TQdmhSetGeneralACLPermissionOperation : public TQAccessListStepsOperation
{
    Q_OBJECT
public:
    QStringList parameterKeys() const override;
    void setGeneralPermissionDidFinishWithResult(const QVariant& result, const QVariant& error);

protected:
    QString changeAction() const override { return QStringLiteral("SetGeneralACLPermissionHandler"); }
    InvocationPtr changeAnswer() override
    {
        return answerBy(&TQdmhSetGeneralACLPermissionOperation::setGeneralPermissionDidFinishWithResult);
    }
};

} // namespace tavrel

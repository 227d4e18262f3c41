#pragma once

#include "actions/TQEachDocumentOperation.h"

namespace tavrel {

// "SetGeneralACLPermissions": "SetGeneralACLPermission" for each of "documentEntities" with the same
// "generalACLPermission" (absent: private). No notification.
class TQdmhSetGeneralACLPermissionsOperation : public TQEachDocumentOperation
{
    Q_OBJECT
public:
    QStringList parameterKeys() const override;
    void setGeneralACLPermissionDidFinishWithResult(const QVariant& result, const QVariant& error);

protected:
    QString stepAction() const override { return QStringLiteral("SetGeneralACLPermission"); }
    InvocationPtr stepAnswer() override
    {
        return answerBy(&TQdmhSetGeneralACLPermissionsOperation::setGeneralACLPermissionDidFinishWithResult);
    }
    QVariantMap extraArguments(const QVariantMap& arguments) const override;
};

} // namespace tavrel

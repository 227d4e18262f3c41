#pragma once

#include "actions/TQEachDocumentOperation.h"

namespace tavrel {

// "AssignCollections": "AssignCollection" for each of "documentEntities" into "collectionEntity".
class TQdmhAssignCollectionsOperation : public TQEachDocumentOperation
{
    Q_OBJECT
public:
    QStringList parameterKeys() const override;
    void assignCollectionDidFinishWithResult(const QVariant& result, const QVariant& error);

protected:
    QString stepAction() const override { return QStringLiteral("AssignCollection"); }
    InvocationPtr stepAnswer() override
    {
        return answerBy(&TQdmhAssignCollectionsOperation::assignCollectionDidFinishWithResult);
    }
    QVariantMap extraArguments(const QVariantMap& arguments) const override;
};

} // namespace tavrel

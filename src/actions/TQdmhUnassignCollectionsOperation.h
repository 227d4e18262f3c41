/*
 * Declares the per-document unassign: the action run for each document, the method bound as its
 * answer, and the extra arguments every step receives.
 */
#pragma once

#include "actions/TQEachDocumentOperation.h"

namespace tavrel {

// "UnassignCollections": "UnassignCollection" for each of "documentEntities" out of "collectionEntity".
class TQdmhUnassignCollectionsOperation : public TQEachDocumentOperation
{
    Q_OBJECT
public:
    QStringList parameterKeys() const override;
    void unassignCollectionDidFinishWithResult(const QVariant& result, const QVariant& error);

protected:
    // The single-document action the base class runs once for each document.
    QString stepAction() const override { return QStringLiteral("UnassignCollection"); }
    InvocationPtr stepAnswer() override
    {
        return answerBy(&TQdmhUnassignCollectionsOperation::unassignCollectionDidFinishWithResult);
    }
    QVariantMap extraArguments(const QVariantMap& arguments) const override;
};

} // namespace tavrel

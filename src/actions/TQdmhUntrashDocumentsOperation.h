#pragma once

#include "actions/TQEachDocumentOperation.h"

namespace tavrel {

// "UntrashDocuments": "UntrashDocument" for each of "documentEntities"; the requester receives the
// restored records.
class TQdmhUntrashDocumentsOperation : public TQEachDocumentOperation
{
    Q_OBJECT
public:
    QStringList parameterKeys() const override;
    void untrashDocumentDidFinishWithResult(const QVariant& result, const QVariant& error);

protected:
    QString stepAction() const override { return QStringLiteral("UntrashDocument"); }
    InvocationPtr stepAnswer() override
    {
        return answerBy(&TQdmhUntrashDocumentsOperation::untrashDocumentDidFinishWithResult);
    }
    QVariantMap extraArguments(const QVariantMap& arguments) const override;
};

} // namespace tavrel

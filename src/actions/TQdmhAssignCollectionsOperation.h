#pragma once

#include "actions/TQEachDocumentOperation.h"

#include <QUrl>

namespace tavrel {

// "AssignCollections": "AssignCollection" for each of "documentEntities" into "collectionEntity". The
// collection's content feed is read once, before the documents, for the address they are posted to.
class TQdmhAssignCollectionsOperation : public TQEachDocumentOperation
{
    Q_OBJECT
public:
    QStringList parameterKeys() const override;
    void assignCollectionDidFinishWithResult(const QVariant& result, const QVariant& error);
    void collectionFeedDidFinishWithResult(const QVariant& result, const QVariant& error);

protected:
    QString stepAction() const override { return QStringLiteral("AssignCollection"); }
    InvocationPtr stepAnswer() override
    {
        return answerBy(&TQdmhAssignCollectionsOperation::assignCollectionDidFinishWithResult);
    }
    QVariantMap extraArguments(const QVariantMap& arguments) const override;
    Error prepareSteps(QList<QVariantMap>& steps) override;
    QStringList preparedKeys() const override;

private:
    QUrl m_postURL;
};

} // namespace tavrel

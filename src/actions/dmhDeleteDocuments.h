#pragma once

#include "actions/dmhTrashDocumentsHandler.h"

namespace tavrel {

// "DeleteDocuments", store side: "documentEntities" (an array, possibly empty) are deleted for good in
// one batch; the entries the service deleted leave the store, also when others failed (704). What remains
// (RequestRemainder) is the documents the batch did not delete.
class dmhDeleteDocuments : public dmhTrashDocumentsHandler
{
    Q_OBJECT
public:
    QStringList parameterKeys() const override;
    QVariantMap defaultCallbackForParams(const QVariantMap& result) override;

protected:
    QString serviceAction() const override { return QStringLiteral("DeleteDocuments"); }
    bool refusesEmptyList() const override { return false; }
};

} // namespace tavrel

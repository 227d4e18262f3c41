#pragma once

#include "actions/dmhTrashDocumentsHandler.h"

namespace tavrel {

// "UntrashDocumentsHandler", store side: "documentEntities" (a non-empty array) go on with the document
// list's "batchURL" as "UntrashDocuments"; the answer is passed on, the store is refreshed by the next
// step, and a document the service no longer has leaves it.
class dmhUntrashDocumentsHandler : public dmhTrashDocumentsHandler
{
    Q_OBJECT

protected:
    QString serviceAction() const override { return QStringLiteral("UntrashDocuments"); }
};

} // namespace tavrel

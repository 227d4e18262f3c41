#pragma once

#include "actions/GDataDocumentHandler.h"

namespace tavrel {

// "UntrashDocuments", service side: one batch of "update" entries, each a document's whole stored entry
// (with its own entity tag, its identifier as batch identifier) without the trashed label, posted to
// "batchURL", as starring sends its marks (sendChangeBatch()).
class gddmhUntrashDocuments : public GDataDocumentHandler
{
    Q_OBJECT
public:
    void executeActionAndCall(const InvocationPtr& invocation, const QVariantMap& parameters) override;
    QVariantMap defaultCallbackForParams(const QVariantMap& result) override;
};

} // namespace tavrel

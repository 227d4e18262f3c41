#pragma once

#include "actions/GDataDocumentHandler.h"

namespace tavrel {

// "RenameDocument", service side: sends the document's entry with the new title to its edit address in
// the access-list expanding projection; the title lands whatever version the service holds, and only
// the title (sendForcedUpdate()). The updated entry travels on as "feed".
class gddmhRenameDocument : public GDataDocumentHandler
{
    Q_OBJECT
public:
    void executeActionAndCall(const InvocationPtr& invocation, const QVariantMap& parameters) override;
    QVariantMap defaultCallbackForParams(const QVariantMap& result) override;
};

} // namespace tavrel

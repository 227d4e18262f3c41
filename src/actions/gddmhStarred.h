#pragma once

#include "actions/GDataDocumentHandler.h"

namespace tavrel {

// "Starred", service side: the document's entry with the starred flag, sent as an update to its
// access-list expanding edit address; the flag lands whatever version the service holds
// (sendForcedUpdate()).
class gddmhStarred : public GDataDocumentHandler
{
    Q_OBJECT
public:
    void executeActionAndCall(const InvocationPtr& invocation, const QVariantMap& parameters) override;
    QVariantMap defaultCallbackForParams(const QVariantMap& result) override;
};

} // namespace tavrel

#pragma once

#include "actions/GDataDocumentHandler.h"

namespace tavrel {

// "WritersCanInvite", service side: the entry with the flag, sent as an update to its access-list
// expanding edit address; the flag lands whatever version the service holds (sendForcedUpdate()).
class gddmhWritersCanInvite : public GDataDocumentHandler
{
    Q_OBJECT
public:
    void executeActionAndCall(const InvocationPtr& invocation, const QVariantMap& parameters) override;
    QVariantMap defaultCallbackForParams(const QVariantMap& result) override;
};

} // namespace tavrel

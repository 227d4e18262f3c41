#pragma once

#include "actions/DocumentManagerHandler.h"

namespace tavrel {

// "FetchDocument", store side: re-reads one document ("documentEntity") with a one-entry batch query
// ("FetchDocuments" with only its entry's address and the batch address), stores the answered entry and
// answers the master record. With "withoutAccessList" true the batch goes to the plain projection, so
// that a document shared with too many people for one answer comes back without its list (the stored
// access stands).
class dmhFetchDocument : public DocumentManagerHandler
{
    Q_OBJECT
public:
    static inline const QString kWithoutAccessListKey = QStringLiteral("withoutAccessList");

    void executeActionAndCall(const InvocationPtr& invocation, const QVariantMap& parameters) override;
    QVariantMap defaultCallbackForParams(const QVariantMap& result) override;
};

} // namespace tavrel

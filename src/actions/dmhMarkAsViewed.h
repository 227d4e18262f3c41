#pragma once

#include "actions/DocumentManagerHandler.h"

namespace tavrel {

// "MarkAsViewed": marks "documentEntities" viewed ("isViewed", YES when absent or not a number) in the
// store only; a viewed document is no longer new. Answers the master records in order.
class dmhMarkAsViewed : public DocumentManagerHandler
{
    Q_OBJECT
public:
    static inline const QString kIsViewedKey = QStringLiteral("isViewed");
    QStringList parameterKeys() const override;
    void executeActionAndCall(const InvocationPtr& invocation, const QVariantMap& parameters) override;
    QVariantMap defaultCallbackForParams(const QVariantMap& result) override;
};

} // namespace tavrel

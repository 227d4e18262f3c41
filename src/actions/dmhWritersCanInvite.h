#pragma once

#include "actions/DocumentManagerHandler.h"

namespace tavrel {

// "WritersCanInvite", store side: sets whether the editors of "documentEntity" may share it further
// ("writersCanInvite", a number), stores the answered entry and answers the master record.
class dmhWritersCanInvite : public DocumentManagerHandler
{
    Q_OBJECT
public:
    static inline const QString kWritersCanInviteKey = QStringLiteral("writersCanInvite");
    QStringList parameterKeys() const override;
    void executeActionAndCall(const InvocationPtr& invocation, const QVariantMap& parameters) override;
    QVariantMap defaultCallbackForParams(const QVariantMap& result) override;
};

} // namespace tavrel

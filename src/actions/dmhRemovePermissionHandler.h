#pragma once

#include "actions/DocumentManagerHandler.h"

namespace tavrel {

// "RemovePermissionHandler", store side: "documentEntity" (a document record) and "mailAddress" (a
// string) go on as "RemovePermission", with "feedACL" when the caller read the current list. The
// requester receives the removed address; nothing is stored (the caller re-reads the document), but
// for the user's own address: the user left the document, whose record leaves the store.
class dmhRemovePermissionHandler : public DocumentManagerHandler
{
    Q_OBJECT
public:
    static inline const QString kMailAddressKey = QStringLiteral("mailAddress");
    QStringList parameterKeys() const override;
    // The address is not on the document's access list: nobody lost access.
    static constexpr qint64 kPermissionNotFoundErrorCode = 705;
    static Error permissionNotFoundError(const QString& address);

    void executeActionAndCall(const InvocationPtr& invocation, const QVariantMap& parameters) override;
    QVariantMap defaultCallbackForParams(const QVariantMap& result) override;
    // Whether the address is the signed-in user's own: removing it leaves the document.
    static bool leavesDocument(TQSessionProtocol* session, const QString& address);
};

} // namespace tavrel

#pragma once

#include "actions/ContactManagerHandler.h"

namespace tavrel {

// "UpdateMails": changes Mail records through the store updater, with no service call. Parameters:
// "mailEntities" (list of Mail records, required), and for every one of them "mailAddress", "mailLabel"
// (strings), "isFavorite", "isVisible" (boolean numbers); hiding an address also takes its favourite
// mark. A change of address corrects the address book alone (MailCorrection). The requester receives
// the changed Mails of its worker context, 701, or kAddressTakenErrorCode when another listed person has
// the new address (nothing is changed for that mail).
class cmhUpdateMails : public ContactManagerHandler
{
    Q_OBJECT
public:
    static inline const QString kMailEntitiesKey = QStringLiteral("mailEntities");
    static inline const QString kMailAddressKey = QStringLiteral("mailAddress");
    static inline const QString kMailLabelKey = QStringLiteral("mailLabel");
    static inline const QString kIsFavoriteKey = QStringLiteral("isFavorite");
    static inline const QString kIsVisibleKey = QStringLiteral("isVisible");
    static constexpr qint64 kAddressTakenErrorCode = 706;
    // The error of a correction refused: it says the address and who has it.
    static Error addressTakenError(const QString& address, const QString& holderName);
    QStringList parameterKeys() const override;
    void executeActionAndCall(const InvocationPtr& invocation, const QVariantMap& parameters) override;
    QVariantMap defaultCallbackForParams(const QVariantMap& result) override;
};

} // namespace tavrel

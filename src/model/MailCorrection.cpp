#include "model/MailCorrection.h"

#include "model/ContextFetch.h"
#include "model/Mail.h"
#include "platform/store/KeyValueCoding.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/Predicate.h"

namespace tavrel {

namespace {

bool sameAddress(const QString& first, const QString& second)
{
    return KeyValueCoding::fold(first, Predicate::CaseInsensitive) ==
           KeyValueCoding::fold(second, Predicate::CaseInsensitive);
}

// Every record other than `mail` that holds the address, letter case ignored: one at most, unless a
// store made before corrections kept entries apart holds two.
QList<std::shared_ptr<Mail>> othersHolding(const QString& address, const std::shared_ptr<Mail>& mail,
                                           ManagedObjectContext* context)
{
    if (address.isEmpty() || !context)
        return {};
    FetchRequest request(QStringLiteral("Mail"));
    request.setPredicate(Predicate::format(QStringLiteral("address ==[c] %@"), address));
    QList<std::shared_ptr<Mail>> others = ContextFetch::executeFetchRequestSafely<Mail>(context, request);
    others.removeIf([&](const std::shared_ptr<Mail>& other) {
        return (mail && other->objectID() == mail->objectID()) || !sameAddress(other->address(), address);
    });
    return others;
}

} // namespace

std::shared_ptr<Mail> MailCorrection::listedHolder(const QString& address, const std::shared_ptr<Mail>& mail,
                                                   ManagedObjectContext* context)
{
    for (const auto& other : othersHolding(address, mail, context))
        if (other->visible().toBool())
            return other;
    return nullptr;
}

bool MailCorrection::isNamedByDocuments(const Mail& mail)
{
    for (const char* relation : {"owns", "edits", "views", "comments", "otherAccess", "lastModifiedFiles"})
        if (mail.toManyCount(QLatin1String(relation)) > 0)
            return true;
    return false;
}

bool MailCorrection::isNamedByService(const Mail& mail)
{
    return mail.contact() || isNamedByDocuments(mail);
}

std::shared_ptr<Mail> MailCorrection::apply(const std::shared_ptr<Mail>& record, const IMail& value,
                                            ManagedObjectContext* context)
{
    if (!record || !context)
        return nullptr;
    const QString address = value.address();
    // The same address, perhaps spelt in other letters: the record itself takes what changed.
    if (address.isEmpty() || sameAddress(address, record->address())) {
        record->fillAttributeFromAdapter(value);
        return nullptr;
    }
    const QList<std::shared_ptr<Mail>> others = othersHolding(address, record, context);
    for (const auto& other : others)
        if (other->visible().toBool())
            return other;
    // Nothing else names the record: it is the user's alone, and takes the new address itself.
    if (others.isEmpty() && !isNamedByService(*record)) {
        record->fillAttributeFromAdapter(value);
        return nullptr;
    }
    // The lists of the service keep naming the record by its address; the user's entry of the person
    // goes to the record of the new one (an unlisted record of it, or a new one).
    const std::shared_ptr<Mail> target =
        others.isEmpty() ? Mail::mailEntityWithAddress(address, true, context) : others.constFirst();
    if (!target)
        return nullptr;
    target->setLabel(value.label());
    target->setFavorite(value.favorite());
    target->setVisible(value.visible());
    record->setLabel(QString());
    record->setFavorite(false);
    // Listed as the documents' lists list everyone they name, as a synchronisation would list it again.
    if (!isNamedByDocuments(*record))
        record->setVisible(false);
    return nullptr;
}

} // namespace tavrel

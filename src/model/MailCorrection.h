#pragma once

#include <QString>
#include <memory>

namespace tavrel {

class IMail;
class Mail;
class ManagedObjectContext;

// A correction of an address in the address book. It changes the entry the user keeps of a person (the
// name given, the favourite mark, the listing), never who has access to a document: a record that the
// service's lists name (an access entry, a last modifier, an address of a contact of the service's
// address book) keeps the address the service holds, and the corrected entry moves to the record of the
// new address, found or made. No two records hold one address: a correction to an address that another
// listed person has is refused.
class MailCorrection
{
public:
    // The listed record other than `mail` that holds the address (letter case ignored); nothing when
    // none does.
    static std::shared_ptr<Mail> listedHolder(const QString& address, const std::shared_ptr<Mail>& mail,
                                              ManagedObjectContext* context);
    // Whether a document names the record: as its owner, one with a role, or its last modifier.
    static bool isNamedByDocuments(const Mail& mail);
    // Whether a list of the service names the record: a document's, or a contact's addresses.
    static bool isNamedByService(const Mail& mail);

    // `record` takes the value's label, favourite mark and listing, and its address when the value
    // changes it; answers the listed holder that refused the new address, or nothing when it was done.
    static std::shared_ptr<Mail> apply(const std::shared_ptr<Mail>& record, const IMail& value,
                                       ManagedObjectContext* context);
};

} // namespace tavrel

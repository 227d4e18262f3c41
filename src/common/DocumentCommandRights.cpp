#include "common/DocumentCommandRights.h"

#include "model/DocumentRights.h"
#include "model/FileEntryAbstract.h"

namespace tavrel {

bool DocumentCommandRights::allows(const DocumentRights& rights, CommandRight::Right right)
{
    switch (right) {
    case CommandRight::None:
        return true;
    case CommandRight::Share:
        return rights.mayShare();
    case CommandRight::ChangeGeneralAccess:
        return rights.mayChangeGeneralAccess();
    case CommandRight::ChangeSharingSettings:
        return rights.mayChangeSharingSettings();
    case CommandRight::ChangeOwner:
        return rights.mayChangeOwner();
    case CommandRight::Rename:
        return rights.mayRename();
    }
    return false;
}

bool DocumentCommandRights::grants(const CommandRight& declared, const SharingPermissions::Items& items)
{
    const QString me = SharingPermissions::username();
    // Every one of many: what their rights read is read for all of them at once.
    if (declared.extent == CommandRight::EveryRecord && items.size() > 1)
        SharingPermissions::readItems(items);
    bool some = false;
    for (const auto& item : items) {
        const bool allowed = item && allows(DocumentRights::of(*item, me), declared.right);
        if (allowed && declared.extent == CommandRight::SomeRecord)
            return true;
        if (allowed)
            some = true;
        else if (declared.extent == CommandRight::EveryRecord)
            return false;
    }
    // Every one of no records refuses nothing (a command acting on all of them does nothing); some
    // of them needs one.
    return some || declared.extent == CommandRight::EveryRecord;
}

bool DocumentCommandRights::grants(const CommandRight& declared, const QList<ManagedObjectPtr>& records)
{
    // A record that is no document or collection grants nothing.
    if (declared.extent == CommandRight::EveryRecord &&
        SharingPermissions::entriesOf(records).size() != records.size())
        return false;
    return grants(declared, SharingPermissions::entriesOf(records));
}

bool DocumentCommandRights::grants(const QString& command, const SharingPermissions::Items& items)
{
    return grants(CommandRight::of(command), items);
}

} // namespace tavrel

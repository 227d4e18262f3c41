#include "platform/ui/CommandTable.h"

#include "platform/ui/CommandRight.h"

#include <algorithm>

namespace tavrel {

const CommandTable::Entry* CommandTable::find(const QString& command) const
{
    auto it = m_entries.constFind(command);
    return it == m_entries.constEnd() ? nullptr : &*it;
}

QStringList CommandTable::commands() const
{
    QStringList names = m_entries.keys();
    std::sort(names.begin(), names.end());
    return names;
}

bool CommandTable::validate(const QString& command, QObject* self, QObject* item) const
{
    const Entry* entry = find(command);
    if (!entry)
        return false;
    // What the command needs wherever it is answered: no table can leave it out. The table's own
    // validation still runs, as it titles the item ("Add Star") and fills its submenus.
    const bool declared = CommandRight::of(command).isMetBy(self, item);
    for (const Validator& guard : m_guards)
        if (!guard(self, item))
            return false;
    const bool allowed = !entry->validator || entry->validator(self, item);
    return declared && allowed;
}

bool CommandTable::perform(const QString& command, QObject* self, QObject* sender) const
{
    const Entry* entry = find(command);
    if (!entry || !entry->handler)
        return false;
    entry->handler(self, sender);
    return true;
}

} // namespace tavrel

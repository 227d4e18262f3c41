#pragma once

#include "common/SharingPermissions.h"
#include "platform/store/ManagedObject.h"
#include "platform/ui/CommandRight.h"

#include <QList>

namespace tavrel {

class DocumentRights;

// What a command's declared right (CommandRight) asks of the records it acts on, answered from each
// one's DocumentRights for the signed-in user: the one place that says which right of DocumentRights a
// declaration stands for. The responders that hold records (CommandRightsSource) answer through it,
// and so do the windows a command opens, for their sending controls. Main thread only.
class DocumentCommandRights
{
public:
    static bool allows(const DocumentRights& rights, CommandRight::Right right);
    // Some of the records (none for no records) or every one of them, as declared.
    static bool grants(const CommandRight& declared, const QList<ManagedObjectPtr>& records);
    static bool grants(const CommandRight& declared, const SharingPermissions::Items& items);
    // The same for the command's declaration.
    static bool grants(const QString& command, const SharingPermissions::Items& items);
};

} // namespace tavrel

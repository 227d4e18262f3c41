/*
 * Gives each row of the people-with-access list a role icon in place of its badges. The controller
 * makes a PermissionIconRowDelegate and keeps it on the same item as itself. Each row's values
 * come from the base controller, then get an icon role.
 */
#include "sharing/TQSharingContactsController3.h"

#include "model/FileEntryAbstract.h"
#include "model/GeneralACLPermission.h"
#include "model/Mail.h"
#include "sharing/PermissionIconRowDelegate.h"

namespace tavrel {

void TQSharingContactsController3::setItem(const ManagedObjectPtr& item)
{
    // Before makeRowDelegate has run, the cast yields null and only the base class takes the item.
    if (auto* icons = qobject_cast<PermissionIconRowDelegate*>(rowDelegate()))
        icons->setItem(item);
    TQSharingContactsController::setItem(item);
}

PermissionRowDelegate* TQSharingContactsController3::makeRowDelegate(TQDynamicTableView* table)
{
    auto* icons = new PermissionIconRowDelegate(table);
    // The new delegate starts from the item set before it existed.
    icons->setItem(item());
    return icons;
}

PermissionRowsModel::Row TQSharingContactsController3::valuesOfRow(int row) const
{
    PermissionRowsModel::Row values = TQSharingContactsController::valuesOfRow(row);
    // The icon takes the place of the badges.
    values.badge.clear();
    const auto entry = this->entry();
    if (values.isLink()) {
        const auto acl = entry ? entry->generalACL() : nullptr;
        // With no entry or no general ACL, the icon role is worked out from an empty role name.
        values.role = SharingPermissions::linkRowIconRole(acl ? acl->role() : QString());
    } else if (!isOtherAccessRow(row)) {
        const auto roles = roleIndex();
        const ManagedObjectID id = values.person ? values.person->objectID() : ManagedObjectID();
        values.role = SharingPermissions::rowIconRole(isOwnerRow(row), roles->editors.contains(id),
                                                      roles->commenters.contains(id));
    }
    return values;
}

} // namespace tavrel

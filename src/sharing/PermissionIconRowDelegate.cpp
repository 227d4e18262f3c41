#include "sharing/PermissionIconRowDelegate.h"

#include "common/SharingPermissions.h"
#include "controls/TQDynamicTableView.h"
#include "controls/TQHoverdAdaptorButtonCell.h"
#include "sharing/PermissionRowsModel.h"
#include "sharing/TQPermissionTableCell2.h"

namespace tavrel {

PermissionIconRowDelegate::PermissionIconRowDelegate(TQDynamicTableView* table)
    : PermissionRowDelegate(table), m_personCell(std::make_unique<TQPermissionTableCell2>()),
      m_linkCell(std::make_unique<TQLinkPermissionTableCell2>())
{}

PermissionIconRowDelegate::~PermissionIconRowDelegate() = default;

void PermissionIconRowDelegate::prototypesWereCopied()
{
    PermissionRowDelegate::prototypesWereCopied();
    m_personCell = std::make_unique<TQPermissionTableCell2>();
    m_linkCell = std::make_unique<TQLinkPermissionTableCell2>();
}

Cell* PermissionIconRowDelegate::cellForRow(const QModelIndex& index) const
{
    auto* self = const_cast<PermissionIconRowDelegate*>(this);
    const bool link = !index.data(PermissionRowsModel::LinkRole).toString().isEmpty();
    TQPermissionTableCell2& cell = link ? *self->m_linkCell : *self->m_personCell;
    self->configureRow(cell, index);
    cell.setRemoveAllowed(index.data(PermissionRowsModel::RemoveEnabledRole).toBool());
    cell.setDeletable(index.data(PermissionRowsModel::RemovableRole).toBool());
    if (isRemoved(index)) {
        cell.setActionCells({});
        cell.setRowControlView(table()->viewport());
        return &cell;
    }
    // A small cell of its own per drawing: the prototype's copies share the one they were drawn with.
    const int role = index.data(PermissionRowsModel::RoleRole).toInt();
    std::shared_ptr<TQHoverdAdaptorButtonCell> button =
        TQHoverdAdaptorButtonCell::permissionCellWithRole(role);
    // The icon changes the row's role (the popover it opens holds nothing else): it acts as the list's
    // role command is validated for the row, the connection included. The owner's opens the page that
    // says who may change it.
    button->setEnabled(role == SharingPermissions::Owner ||
                       index.data(PermissionRowsModel::ChangeableRole).toBool());
    button->setRepresentedObject(index.data(PermissionRowsModel::PersonRole));
    if (const ManagedObjectPtr item = m_item.lock())
        button->setAccompanyObject(QVariant::fromValue(item));
    button->setAction(TQHoverdAdaptorButtonCell::showQuickDialogAction());
    cell.setActionCells({button});
    cell.setRowControlView(table()->viewport());
    return &cell;
}

} // namespace tavrel

/*
 * Draws the rows of a people-with-access list from the roles of PermissionRowsModel and turns
 * their clicks into signals. cellForRow picks one of two prototype cells, the link cell when
 * LinkRole is non-empty and the person cell otherwise, then configures it for the row and returns
 * it. Because one cell object serves every row of its kind, configureRow sets or clears each
 * property on both branches, so nothing carries over from the previous row. makeRowControl builds
 * the widget shown over a row, either a badge or a role switch, and rowControlFrame places it.
 * showRolesOfRows later brings those widgets back in line with the model. Clicks reach the list
 * only through titleClicked, removeClicked and roleChosen.
 */
#include "sharing/PermissionRowDelegate.h"

#include "common/SharingPermissions.h"
#include "controls/RowTextCell.h"
#include "controls/TQDynamicTableView.h"
#include "controls/TQOwnerButtonCell.h"
#include "controls/TQPermissionTableCell.h"
#include "controls/TQSwitchButton.h"
#include "controls/TQTriSwitchButton.h"
#include "platform/ui/CellButton.h"
#include "platform/ui/UserInterfaceItem.h"
#include "sharing/PermissionRowsModel.h"
#include "sharing/TQLinkPermissionTableCell.h"

#include <QMenu>
#include <QPainter>

namespace tavrel {

PermissionRowDelegate::PermissionRowDelegate(TQDynamicTableView* table)
    : TQTableRowDelegate(table), m_personCell(std::make_unique<TQPermissionTableCell>()),
      m_linkCell(std::make_unique<TQLinkPermissionTableCell>())
{
    // This is the same role that isRemoved reads, so the base delegate and this class agree on
    // which rows count as removed.
    setRemovedRowRole(PermissionRowsModel::RemovedRole);
}

PermissionRowDelegate::~PermissionRowDelegate() = default;

TQDynamicTableView* PermissionRowDelegate::dynamicTable() const
{
    return static_cast<TQDynamicTableView*>(table());
}

// Each call replaces both prototype cells with new ones. Nothing is lost, because the next
// cellForRow configures a cell completely before drawing it.
void PermissionRowDelegate::prototypesWereCopied()
{
    m_personCell = std::make_unique<TQPermissionTableCell>();
    m_linkCell = std::make_unique<TQLinkPermissionTableCell>();
}

bool PermissionRowDelegate::isRemoved(const QModelIndex& index)
{
    return index.data(PermissionRowsModel::RemovedRole).toBool();
}

void PermissionRowDelegate::configureRow(TQContactTableCell& cell, const QModelIndex& index)
{
    const bool link = !index.data(PermissionRowsModel::LinkRole).toString().isEmpty();
    const bool removed = isRemoved(index);
    // The handlers capture a persistent index, so a click reports the row's current position even
    // after rows were inserted above it. If the row has left the model, the index is invalid and
    // the handler does nothing.
    const QPersistentModelIndex row(index);
    cell.setTitle(link ? index.data(PermissionRowsModel::LinkRole).toString()
                       : index.data(PermissionRowsModel::TitleRole).toString());
    cell.setDetails(index.data(PermissionRowsModel::DetailsRole).toString());
    cell.setPhoto(index.data(PermissionRowsModel::PhotoRole).value<QPixmap>());
    // A removed row is struck through, and neither its title nor its menu leads anywhere.
    QFont title = cell.textCell().font();
    title.setStrikeOut(removed);
    cell.textCell().setFont(title);
    // The menu is none for a removed row, the link menu for the link row and the row menu
    // otherwise. The menus are QPointers, so a deleted menu comes through as null.
    cell.setMenu(removed ? nullptr : link ? m_linkMenu : m_rowMenu);
    cell.setHasLink(!removed);
    cell.setTitleAttributeLink(!removed);
    cell.setControlView(table()->viewport());
    // The action is cleared explicitly because the cell is shared: otherwise a removed row would
    // keep the previous row's handler.
    if (removed)
        cell.setLinkAction({});
    else
        cell.setLinkAction([this, row](Cell&) {
            if (row.isValid())
                emit titleClicked(row.row());
        });
    // Only a row that may be removed now answers a click where its remove button would be (never the
    // owner's, nor any offline).
    if (index.data(PermissionRowsModel::RemovableRole).toBool() &&
        index.data(PermissionRowsModel::RemoveEnabledRole).toBool())
        cell.setButtonAction([this, row](Cell&) {
            if (row.isValid())
                emit removeClicked(row.row());
        });
    else
        cell.setButtonAction({});
}

Cell* PermissionRowDelegate::cellForRow(const QModelIndex& index) const
{
    // cellForRow is const in the base class, but drawing has to reconfigure the prototype cells
    // this delegate owns.
    auto* self = const_cast<PermissionRowDelegate*>(this);
    const bool link = !index.data(PermissionRowsModel::LinkRole).toString().isEmpty();
    TQPermissionTableCell& cell = link ? *self->m_linkCell : *self->m_personCell;
    self->configureRow(cell, index);
    cell.setRemoveAllowed(index.data(PermissionRowsModel::RemoveEnabledRole).toBool());
    cell.setDeletable(index.data(PermissionRowsModel::RemovableRole).toBool());
    // The longer place is used only for a switch under commenter support. A badge row, such as the
    // owner's, keeps the short place.
    cell.setHasLongAuxiliaryView(m_commenterSupport &&
                                 index.data(PermissionRowsModel::BadgeRole).toString().isEmpty());
    // Looking up the row gives null when the table holds no widget for it yet. The second argument
    // passes on whether the user may change the role.
    cell.setAuxiliaryView(dynamicTable()->auxiliaryViews().value(index.row()),
                          index.data(PermissionRowsModel::ChangeableRole).toBool());
    return &cell;
}

QRect PermissionRowDelegate::rowControlFrame(const QModelIndex& index) const
{
    // The frame is an empty QRect when the cell prepared for the row is not a
    // TQPermissionTableCell.
    auto* cell = dynamic_cast<TQPermissionTableCell*>(preparedCell(index));
    return cell ? cell->frameForAuxiliaryViewInBounds(table()->rectOfRow(index.row())).toRect() : QRect();
}

void PermissionRowDelegate::showRolesOfRows()
{
    const QAbstractItemModel* rows = table()->model();
    const auto& controls = dynamicTable()->auxiliaryViews();
    // A widget whose row number is at or beyond rowCount belongs to a row that has gone, so it is
    // skipped along with any null entry.
    for (auto control = controls.cbegin(); control != controls.cend(); ++control) {
        if (!control.value() || !rows || control.key() >= rows->rowCount())
            continue;
        const QModelIndex index = rows->index(control.key(), 0);
        // A badge is never enabled; a role control follows the user's rights, which may have changed.
        if (index.data(PermissionRowsModel::BadgeRole).toString().isEmpty())
            control.value()->setEnabled(index.data(PermissionRowsModel::ChangeableRole).toBool());
        // Badges are CellButtons, not switches, so this cast skips them.
        auto* role = qobject_cast<TQSwitchButton*>(control.value().data());
        if (!role)
            continue;
        const int code = index.data(PermissionRowsModel::RoleRole).toInt();
        // The switch is reset only when it disagrees with the model, using the same setCellState
        // and synchronizeState pair that makeRowControl uses.
        if (role->state() != code) {
            role->setCellState(code);
            role->synchronizeState();
        }
    }
}

QWidget* PermissionRowDelegate::makeRowControl(const QModelIndex& index)
{
    // A removed row gets no widget at all, so it offers nothing to press.
    if (isRemoved(index))
        return nullptr;
    const QString badge = index.data(PermissionRowsModel::BadgeRole).toString();
    QWidget* control = nullptr;
    if (!badge.isEmpty()) {
        auto* button = new CellButton(std::make_shared<TQOwnerButtonCell>(badge));
        // The object name tells an other-access badge apart from the owner's badge.
        const bool other =
            index.data(PermissionRowsModel::RoleRole).toInt() == SharingPermissions::OtherAccess;
        button->setObjectName(other ? QStringLiteral("otherAccessBadge") : QStringLiteral("ownerBadge"));
        button->setEnabled(false);
        control = button;
    } else {
        // With commenter support the switch has three positions; without it, the plain switch is
        // used.
        TQSwitchButton* role = m_commenterSupport ? new TQTriSwitchButton : new TQSwitchButton;
        role->setObjectName(QStringLiteral("roleSwitch"));
        // Its tag is the row, for the role command that a switch sends.
        UserInterfaceItem::setTag(role, index.row());
        role->setCellState(index.data(PermissionRowsModel::RoleRole).toInt());
        role->synchronizeState();
        const QPersistentModelIndex row(index);
        // The action reports the row's current number together with the switch's new state as the
        // role code.
        role->setAction([this, row](TQSwitchButton& sender) {
            if (row.isValid())
                emit roleChosen(row.row(), sender.state());
        });
        // Where the user may not share, the service would refuse any role: nothing to offer.
        role->setEnabled(index.data(PermissionRowsModel::ChangeableRole).toBool());
        control = role;
    }
    // The widget is placed in the row's auxiliary frame, which is empty when the prepared cell is
    // not a permission cell.
    control->setGeometry(rowControlFrame(index));
    return control;
}

} // namespace tavrel

#include "sharing/SharingDetailsRowDelegate.h"

#include "common/SharingPermissions.h"
#include "controls/BasicPopUpButton.h"
#include "controls/TQNormalPulldownCell.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/UserInterfaceItem.h"
#include "sharing/PermissionRowsModel.h"

#include <QMenu>

namespace tavrel {

QWidget* SharingDetailsRowDelegate::makeRowControl(const QModelIndex& index)
{
    if (isRemoved(index) || !index.data(PermissionRowsModel::BadgeRole).toString().isEmpty())
        return PermissionRowDelegate::makeRowControl(index);
    auto pulldown = std::make_shared<TQNormalPulldownCell>(QString(), true);
    pulldown->setArrowPosition(BasicPopUpButtonCell::NoArrow);
    auto* button = new BasicPopUpButton(pulldown);
    button->setObjectName(QStringLiteral("rolePulldown"));
    auto* menu = new QMenu(button);
    const int role = index.data(PermissionRowsModel::RoleRole).toInt();
    // A pull-down shows its first item: the chosen role's title, or "Varies"; it is never chosen.
    QAction* face = menu->addAction(StringTable::text(QStringLiteral("Varies")));
    face->setEnabled(false);
    const struct
    {
        const char* key;
        int code;
    } choices[] = {{"CanView", SharingPermissions::Reader}, {"CanEdit", SharingPermissions::Writer}};
    for (const auto& choice : choices) {
        // The list's role command, whose tag is the row; the menu's validation enables it there.
        QAction* item =
            UserInterfaceItem::makeAction(StringTable::text(QLatin1String(choice.key)),
                                          Commands::togglePermission, menu, index.row(), commandTarget());
        item->setCheckable(true);
        item->setChecked(role == choice.code);
        if (role == choice.code)
            face->setText(item->text());
        menu->addAction(item);
    }
    button->setMenu(menu);
    // None of the documents lets the user change roles: nothing to offer.
    button->setEnabled(index.data(PermissionRowsModel::ChangeableRole).toBool());
    button->setGeometry(rowControlFrame(index));
    return button;
}

} // namespace tavrel

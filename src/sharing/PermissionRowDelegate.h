#pragma once

#include "controls/TQTableRowDelegate.h"

#include <QPointer>
#include <memory>

class QMenu;

namespace tavrel {

class TQContactTableCell;
class TQDynamicTableView;
class TQLinkPermissionTableCell;
class TQPermissionTableCell;

// The rows of a list of people with access (PermissionRowsModel): a person's row with photo, name,
// details line, a role control beside the remove button (or the owner's badge), and the link row in
// blue; a removed row faded and struck through, with no control. One prototype cell per row kind is
// configured from the row's roles; the role controls are the dynamic table's row widgets, made here from the
// roles when a row first shows and dropped by the table. The list answers the clicks through the signals,
// each with the row.
class PermissionRowDelegate : public TQTableRowDelegate
{
    Q_OBJECT
public:
    explicit PermissionRowDelegate(TQDynamicTableView* table);
    ~PermissionRowDelegate() override;

    TQDynamicTableView* dynamicTable() const;
    // The context menu of the persons' rows and that of the link row; not owned.
    void setRowMenu(QMenu* menu) { m_rowMenu = menu; }
    void setLinkMenu(QMenu* menu) { m_linkMenu = menu; }
    // Who answers the commands of the row controls' menu items (the list).
    QObject* commandTarget() const { return m_commandTarget; }
    void setCommandTarget(QObject* target) { m_commandTarget = target; }
    // Roles include commenters: three-position switches, in the longer place.
    bool hasCommenterSupport() const { return m_commenterSupport; }
    void setCommenterSupport(bool support) { m_commenterSupport = support; }

    // The widget shown over the row: a role control, or the badge; none on a row that has neither, nor
    // on a removed row.
    virtual QWidget* makeRowControl(const QModelIndex& index);
    // The role switches shown go back to their rows' roles (a change the service refused moved one).
    void showRolesOfRows();

signals:
    // The title of a person's row (show the person) or of the link row (open the link).
    void titleClicked(int row);
    void removeClicked(int row);
    // A role chosen with the row's control (a SharingPermissions role code).
    void roleChosen(int row, int code);

protected:
    Cell* cellForRow(const QModelIndex& index) const override;
    void prototypesWereCopied() override;
    // What every row of people shows alike: the title and its link, details, photo, menu and the remove
    // button; the control beside them is the caller's.
    void configureRow(TQContactTableCell& cell, const QModelIndex& index);
    // The place of the row's control in the row.
    QRect rowControlFrame(const QModelIndex& index) const;
    // The row stands for someone (or the link) removed: it offers nothing.
    static bool isRemoved(const QModelIndex& index);
    QMenu* rowMenu() const { return m_rowMenu; }
    QMenu* linkMenu() const { return m_linkMenu; }

private:
    std::unique_ptr<TQPermissionTableCell> m_personCell;
    std::unique_ptr<TQLinkPermissionTableCell> m_linkCell;
    QPointer<QMenu> m_rowMenu;
    QPointer<QMenu> m_linkMenu;
    QPointer<QObject> m_commandTarget;
    bool m_commenterSupport = false;
};

} // namespace tavrel

#pragma once

#include "platform/store/ManagedObject.h"

#include <QAbstractListModel>
#include <QPixmap>
#include <memory>

namespace tavrel {

class Mail;

// The rows of a list of people with access: a person's row or the link's, each with what it shows. The
// list works the values out from the store and hands them over whole (setRows); the model tells the
// table only what changed: the rows whose values differ (dataChanged of those rows alone), a row that
// came or went, and a reset for anything else.
class PermissionRowsModel : public QAbstractListModel
{
    Q_OBJECT
public:
    // Clear of the roles the tables read themselves (ListRoles).
    enum Role {
        // The row's person (ManagedObjectPtr of a Mail); invalid on the link row.
        PersonRole = Qt::UserRole + 100,
        // The role code the row's control or icon shows (SharingPermissions::RoleCode; -1 is mixed
        // where the list merges several items).
        RoleRole,
        // The link row's text (QString); empty on a person's row.
        LinkRole,
        // The person's picture (QPixmap); none on the link row.
        PhotoRole,
        TitleRole,
        DetailsRole,
        // The title of a badge shown in place of a role control (the owner's); empty for a control.
        BadgeRole,
        // Whether the row offers its remove button (bool): the user's rights may let it remove the
        // row's person or link.
        RemovableRole,
        // Whether that button acts now (bool): the list's validation of its remove command for the
        // row, the connection included, as the same menu item is enabled; drawn disabled otherwise.
        RemoveEnabledRole,
        // Whether the user's rights let the row's role control change the role (bool): the control is
        // disabled otherwise.
        ChangeableRole,
        // Whether the row stands for a person (or the link) removed, or on the way out (bool): it is
        // drawn as removed and offers nothing to press.
        RemovedRole,
    };

    struct Row
    {
        std::shared_ptr<Mail> person;
        QString link;
        int role = 0;
        QPixmap photo;
        // What the photo was made from (the contact's avatar): rows are equal by it, not by pixels.
        QString photoKey;
        QString title;
        QString details;
        QString badge;
        bool removable = false;
        bool removeEnabled = false;
        bool changeable = false;
        bool removed = false;

        bool isLink() const { return !person; }
        // The same person, or both the link.
        bool sameRowAs(const Row& other) const { return person == other.person; }
        bool operator==(const Row& other) const;
    };

    explicit PermissionRowsModel(QObject* parent = nullptr);
    ~PermissionRowsModel() override;

    const QList<Row>& rows() const { return m_rows; }
    void setRows(const QList<Row>& rows);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<Row> m_rows;
};

} // namespace tavrel

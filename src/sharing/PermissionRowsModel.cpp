/*
 * Holds the rows of a people-with-access list and turns each whole replacement from setRows into
 * the smallest change it can recognise. A single row inserted or a single row removed becomes one
 * insert or one removal. Rows that are the same but hold new values get a dataChanged each.
 * Anything else becomes a model reset. Rows are matched by their person pointer through sameRowAs,
 * and compared value by value through operator==. data exposes each field of Row under its own
 * role, and roleNames adds a name for each of those roles.
 */
#include "sharing/PermissionRowsModel.h"

#include "model/Mail.h"

namespace tavrel {

namespace {

// Where two lists of rows differ by one row inserted into the first (or removed from it, swapped): its
// place, else -1.
qsizetype oneRowMore(const QList<PermissionRowsModel::Row>& fewer,
                     const QList<PermissionRowsModel::Row>& more)
{
    // Example: fewer [A,B] and more [A,X,B]. The first loop stops at 1, where B meets X. Then B
    // matches more[2], so the result is 1. With more [X,Y,Z], the first loop stops at 0, A fails
    // against Y, and the result is -1. Two link rows, both with a null person, count as the same
    // row.
    if (more.size() != fewer.size() + 1)
        return -1;
    qsizetype at = 0;
    while (at < fewer.size() && fewer.at(at).sameRowAs(more.at(at)))
        ++at;
    for (qsizetype row = at; row < fewer.size(); ++row)
        if (!fewer.at(row).sameRowAs(more.at(row + 1)))
            return -1;
    return at;
}

} // namespace

bool PermissionRowsModel::Row::operator==(const Row& other) const
{
    // The photo pixmap is left out of the comparison. A new pixmap made from the same photoKey
    // therefore causes no redraw.
    return person == other.person && link == other.link && role == other.role && photoKey == other.photoKey &&
           title == other.title && details == other.details && badge == other.badge &&
           removable == other.removable && removeEnabled == other.removeEnabled &&
           changeable == other.changeable && removed == other.removed;
}

PermissionRowsModel::PermissionRowsModel(QObject* parent) : QAbstractListModel(parent) {}

PermissionRowsModel::~PermissionRowsModel() = default;

// Example: the model holds [A,B] and setRows receives [A,C,B]. C is inserted at 1. Both lists then
// have the same length, so the checks below run. They find the same rows, and dataChanged goes out
// only for A or B if their values changed.
void PermissionRowsModel::setRows(const QList<Row>& rows)
{
    if (const qsizetype at = oneRowMore(m_rows, rows); at >= 0) {
        beginInsertRows({}, int(at), int(at));
        m_rows.insert(at, rows.at(at));
        endInsertRows();
    } else if (const qsizetype gone = oneRowMore(rows, m_rows); gone >= 0) {
        beginRemoveRows({}, int(gone), int(gone));
        m_rows.removeAt(gone);
        endRemoveRows();
    } else if (rows.size() != m_rows.size()) {
        beginResetModel();
        m_rows = rows;
        endResetModel();
        return;
    }
    // The lists are the same length but the persons differ somewhere, for example a row was
    // swapped: the model resets.
    for (qsizetype row = 0; row < rows.size(); ++row) {
        if (!rows.at(row).sameRowAs(m_rows.at(row))) {
            beginResetModel();
            m_rows = rows;
            endResetModel();
            return;
        }
    }
    // The same rows: only those whose values changed are drawn again.
    for (qsizetype row = 0; row < rows.size(); ++row) {
        if (rows.at(row) == m_rows.at(row))
            continue;
        m_rows[row] = rows.at(row);
        const QModelIndex changed = index(int(row));
        emit dataChanged(changed, changed);
    }
}

int PermissionRowsModel::rowCount(const QModelIndex& parent) const
{
    // The model is a flat list, so a valid parent has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant PermissionRowsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row& row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return row.isLink() ? row.link : row.title;
    case PersonRole:
        return row.person ? QVariant::fromValue(ManagedObjectPtr(row.person)) : QVariant();
    case RoleRole:
        return row.role;
    case LinkRole:
        return row.link;
    case PhotoRole:
        // A null photo comes back as an invalid variant. The delegate's value<QPixmap>() then
        // yields a null pixmap.
        return row.photo.isNull() ? QVariant() : QVariant(row.photo);
    case TitleRole:
        return row.title;
    case DetailsRole:
        return row.details;
    case BadgeRole:
        return row.badge;
    case RemovableRole:
        return row.removable;
    case RemoveEnabledRole:
        return row.removeEnabled;
    case ChangeableRole:
        return row.changeable;
    case RemovedRole:
        return row.removed;
    default:
        return {};
    }
}

QHash<int, QByteArray> PermissionRowsModel::roleNames() const
{
    // The base class's names are kept, so Qt::DisplayRole and the other standard roles stay
    // reachable by name.
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert({{PersonRole, "person"},
                  {RoleRole, "role"},
                  {LinkRole, "link"},
                  {PhotoRole, "photo"},
                  {TitleRole, "title"},
                  {DetailsRole, "details"},
                  {BadgeRole, "badge"},
                  {RemovableRole, "removable"},
                  {RemoveEnabledRole, "removeEnabled"},
                  {ChangeableRole, "changeable"},
                  {RemovedRole, "removed"}});
    return names;
}

} // namespace tavrel

/*
 * Fills a group header's prototype cell from the row's group and title roles, returning null when
 * the row carries no group.
 */
#include "lists/RowPrototypes.h"

#include "controls/TQGroupWrapper.h"
#include "controls/TQTitledGroupTableCell.h"
#include "lists/ListModel.h"

namespace tavrel {

Cell* RowPrototypes::configureHeader(TQTitledGroupTableCell& cell, const QModelIndex& index)
{
    const TQGroupWrapperPtr group = index.data(ListModel::GroupRole).value<TQGroupWrapperPtr>();
    if (!group)
        return nullptr;
    cell.setRepresentedObject(QVariant::fromValue(group));
    cell.setTitle(index.data(ListModel::TitleRole).toString());
    return &cell;
}

} // namespace tavrel

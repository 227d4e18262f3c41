#pragma once

#include <QModelIndex>

namespace tavrel {

class Cell;
class TQTitledGroupTableCell;

// What the lists that draw their rows with prototype cells do alike.
class RowPrototypes
{
public:
    // A group header row's cell from the row's roles (GroupRole, TitleRole); none without a header.
    static Cell* configureHeader(TQTitledGroupTableCell& cell, const QModelIndex& index);
};

} // namespace tavrel

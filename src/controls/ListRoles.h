#pragma once

#include <Qt>

namespace tavrel {

// The roles of a list's rows that the tables themselves read; the list models answer them
// (ListModel::GroupRowRole is GroupRow).
namespace ListRoles {
// Whether the row is a group header (bool): the table gives it the header's height, draws it as a
// section header floating under the top edge and never selects it.
inline constexpr int GroupRow = Qt::UserRole + 4;
} // namespace ListRoles

} // namespace tavrel

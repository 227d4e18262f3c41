#pragma once

namespace tavrel {

class TQTableView;

// The opening animation of a list's row: from the photo of the row's prepared cell, where the row
// draws it, while the row is in sight.
class RowOpeningAnimation
{
public:
    // Plays it for the row; false when the row is out of sight or shows no photo.
    static bool playFromRow(TQTableView* table, int row);
};

} // namespace tavrel

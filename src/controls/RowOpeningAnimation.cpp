/*
 * Starts the shared opening animation for a list row, from the photo its prepared cell draws. The
 * row's rectangle must be non-empty and overlap the viewport, and only the two contact cell types
 * can supply a photo and its frame; the photo and frame are then passed with the viewport to the
 * animation.
 */
#include "controls/RowOpeningAnimation.h"

#include "controls/TQBigContactTableCell.h"
#include "controls/TQContactTableCell.h"
#include "controls/TQTableView.h"
#include "platform/ui/OpeningAnimation.h"

#include <QPixmap>
#include <QRectF>

namespace tavrel {

namespace {

// The photo a row's cell draws and where it draws it within the row's bounds; false for a cell
// without one.
bool photoOfCell(const Cell* cell, const QRectF& bounds, QPixmap* photo, QRectF* frame)
{
    // The big contact cell is tested first, so a cell that matches both casts takes the big cell's
    // photo and frame.
    if (const auto* big = dynamic_cast<const TQBigContactTableCell*>(cell)) {
        *photo = big->photo();
        *frame = big->frameForPhotoCellInBounds(bounds);
    } else if (const auto* small = dynamic_cast<const TQContactTableCell*>(cell)) {
        *photo = small->photo();
        *frame = small->frameForPhotoCellInBounds(bounds);
    } else {
        return false;
    }
    // A cell whose photo is null, or whose frame is empty, counts as having no photo.
    return !photo->isNull() && !frame->isEmpty();
}

} // namespace

bool RowOpeningAnimation::playFromRow(TQTableView* table, int row)
{
    if (!table)
        return false;
    const QRect rect = table->rectOfRow(row);
    if (rect.isEmpty() || !rect.intersects(table->viewport()->rect()))
        return false;
    QPixmap photo;
    QRectF frame;
    if (!photoOfCell(table->preparedCell(row), QRectF(rect), &photo, &frame))
        return false;
    return OpeningAnimation::sharedInstance()->openFileFromFrame(QString(), photo, frame, table->viewport());
}

} // namespace tavrel

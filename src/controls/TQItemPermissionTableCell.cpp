/*
 * Gives an item's permission row a photo subcell that draws the represented record as a thumbnail,
 * built once and then reused.
 */
#include "controls/TQItemPermissionTableCell.h"

#include "controls/TQDynamicPhotoSubcell.h"
#include "controls/TQFileItemToThumbnailTransformer.h"
#include "controls/TQHoverdButtonCell.h"

namespace tavrel {

TQItemPermissionTableCell::TQItemPermissionTableCell(const QString& title) : TQPermissionTableCell(title) {}

void TQItemPermissionTableCell::setPhoto(const QPixmap& photo)
{
    if (photo.isNull()) {
        setPhotoCell(nullptr);
        return;
    }
    if (const auto existing = photoCell()) {
        existing->setImage(photo);
        return;
    }
    // Later photos go straight into this subcell; only a null photo removes it, and the next photo
    // after that builds a new one.
    auto transformer = std::make_shared<TQFileItemToThumbnailTransformer>();
    transformer->setThumbnailSize(QSizeF(52, 52));
    auto cell = TQDynamicPhotoSubcell::cell();
    cell->setHighlightsBy(BasicButtonCell::NoCellMask);
    cell->setTransformer(transformer);
    cell->setControlView(actionCell().controlView());
    cell->setObject(representedObject());
    setPhotoCell(cell);
}

} // namespace tavrel

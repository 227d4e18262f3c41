#pragma once

#include "controls/TQPermissionTableCell.h"
#include "platform/ui/MessageNames.h"

namespace tavrel {

// The permission row of an item a person has access to: its photo is the item's thumbnail, made on
// demand from the represented object (the document record).
class TQItemPermissionTableCell : public TQPermissionTableCell
{
    TAVREL_CELL(TQItemPermissionTableCell)
public:
    explicit TQItemPermissionTableCell(const QString& title = QString());

    // Nil removes the photo. The first picture makes the thumbnail subcell instead of showing the
    // picture.
    void setPhoto(const QPixmap& photo) override;
};

} // namespace tavrel

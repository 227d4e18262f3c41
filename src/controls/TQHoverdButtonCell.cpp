/*
 * Swaps a button cell's image between a regular and a hover picture as hover and selection change,
 * and shapes its hit testing around double clicks and row selection.
 */
#include "controls/TQHoverdButtonCell.h"

#include "platform/ui/CurrentEvent.h"

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace tavrel {

void TQHoverdButtonCell::setRegularImage(const QPixmap& image)
{
    // The same pixmap again (same cache key and same nullness) changes nothing; a new one shows at
    // once, even while hovered or selected, until the next hover or selection change.
    if (image.cacheKey() == m_regularImage.cacheKey() && image.isNull() == m_regularImage.isNull())
        return;
    m_regularImage = image;
    setImage(image);
}

void TQHoverdButtonCell::setHovered(bool hovered)
{
    if (!isEnabled())
        return;
    TQButtonCell::setHovered(hovered);
    showImageForState();
}

void TQHoverdButtonCell::setSelected(bool selected)
{
    TQButtonCell::setSelected(selected);
    showImageForState();
}

void TQHoverdButtonCell::showImageForState()
{
    setImage(isHovered() || isSelected() ? m_hoverImage : m_regularImage);
}

bool TQHoverdButtonCell::hasTargetAndAction() const
{
    return bool(action()) || (target() && !command().isEmpty());
}

Cell::HitResults TQHoverdButtonCell::hitTest(const QPointF& point, const QRectF& frame) const
{
    if (!frameContains(frame, point))
        return None;
    // A double click goes through to the row and its list.
    if (hasTargetAndAction() && CurrentEvent::type() == QEvent::MouseButtonPress &&
        CurrentEvent::button() == Qt::LeftButton && CurrentEvent::clickCount() > 1)
        return None;
    // Other hits keep the base result and add tracking and no-select, so pressing the button does
    // not select its row.
    return TQButtonCell::hitTest(point, frame) | TrackableArea | NoSelect;
}

} // namespace tavrel

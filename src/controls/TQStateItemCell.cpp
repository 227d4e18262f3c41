/*
 * Draws a small image-only button cell for an item's state: new, modified, or a favourite star
 * that is off or on. setItemState chooses the images and whether the cell is trackable, and
 * hovering, pressing and tracking are ignored unless the cell is both trackable and enabled. Only
 * the new and favourite states are trackable, so a modified item's mark cannot be clicked.
 */
#include "controls/TQStateItemCell.h"

#include "platform/ui/CellHost.h"
#include "platform/ui/ImageRegistry.h"

#include <QPainter>
#include <QWidget>

namespace tavrel {

namespace {
QPixmap named(const char* name)
{
    return ImageRegistry::pixmap(QString::fromLatin1(name));
}
} // namespace

TQStateItemCell::TQStateItemCell()
{
    setButtonType(MomentaryLightButton);
    setImagePosition(ImageOnly);
    setTrackable(false);
}

void TQStateItemCell::setItemState(int state)
{
    // Setting the same state again returns early, so images swapped in for hovering stay as they
    // are.
    if (state == m_itemState)
        return;
    m_itemState = state;
    // Reset for each new state, so modified and unknown states cannot be clicked.
    setTrackable(false);
    switch (state) {
    case StateNew:
        setImage(named("new"));
        setAlternateImage(named("new"));
        setTrackable(true);
        break;
    case StateModified:
        setImage(named("modified"));
        setAlternateImage(named("modified"));
        break;
    case StateFavoriteOff:
    case StateFavoriteOn:
        setImage(named("favorite_off"));
        setAlternateImage(named("favorite_on"));
        // The on or off state chooses between the two images in drawInterior.
        setState(state == StateFavoriteOn ? On : Off);
        setTrackable(true);
        break;
    // An unknown state keeps the images it had but can no longer be clicked.
    default:
        break;
    }
}

void TQStateItemCell::setHovered(bool hovered)
{
    if (!isTrackable() || !isEnabled())
        return;
    TQHoverdButtonCell::setHovered(hovered);
    // A hovered new item shows the star's hover images as well; leaving restores the new image.
    if (hovered) {
        setImage(named("favorite_off_hover"));
        setAlternateImage(named("favorite_on_hover"));
    } else if (m_itemState == StateNew) {
        setImage(named("new"));
        setAlternateImage(named("new"));
    } else {
        setImage(named("favorite_off"));
        setAlternateImage(named("favorite_on"));
    }
}

bool TQStateItemCell::mousePressed(const CellMouseEvent& event, const QRectF& frame, CellHost& host)
{
    if (!isTrackable() || !isEnabled())
        return false;
    return TQHoverdButtonCell::mousePressed(event, frame, host);
}

bool TQStateItemCell::startTracking(const QPointF& point, CellHost& host)
{
    if (!isTrackable() || !isEnabled())
        return false;
    return TQHoverdButtonCell::startTracking(point, host);
}

void TQStateItemCell::stopTracking(const QPointF&, const QPointF&, CellHost& host, bool)
{
    // The base tracking end is not called: tracking ends by clearing the highlight and repainting
    // the host widget.
    setHighlighted(false);
    if (QWidget* view = host.hostWidget())
        view->update();
}

void TQStateItemCell::drawInterior(QPainter& painter, const QRectF& frame, CellHost&)
{
    // On shows the alternate image, and any other state shows the regular one.
    const QPixmap shown = state() == On ? alternateImage() : this->image();
    painter.save();
    // A star that cannot be used now (offline) looks it: it is never enabled-looking and silent.
    drawImage(painter, shown, frame, isEnabled() ? 1.0 : kDisabledOpacity);
    painter.restore();
}

} // namespace tavrel

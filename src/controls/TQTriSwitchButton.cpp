/*
 * A three-position switch that draws its track as three faces with two separator lines and maps
 * each pointer position to one of three states. Presses, drags and releases choose the state
 * through applyStateForPoint, which moves the knob via setState. Each left-button release queues
 * sendPendingAction after kActionDelay through DelayedPerform, and m_actionPending makes the first
 * of those calls send the action. The destructor cancels the queued requests.
 */
#include "controls/TQTriSwitchButton.h"

#include "controls/DelayedPerform.h"
#include "platform/ui/Drawing.h"
#include "platform/ui/ImageRegistry.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace tavrel {

TQTriSwitchButton::TQTriSwitchButton(QWidget* parent) : TQSwitchButton(parent) {}

TQTriSwitchButton::~TQTriSwitchButton()
{
    // Drops any action still queued for this button so no delayed call outlives it.
    DelayedPerform::cancelPreviousPerformRequests(this);
}

void TQTriSwitchButton::precacheButtonImages()
{
    TQSwitchButton::precacheButtonImages();
    // The comment face is loaded into the image cache along with the base switch's images.
    ImageRegistry::pixmap(QStringLiteral("button_comment"));
}

qreal TQTriSwitchButton::third(qreal width)
{
    // Rounds up, e.g. 100 / 3 = 33.33 gives 34.
    return Drawing::ceilf(width / 3);
}

QRectF TQTriSwitchButton::initialKnobRect(const QRectF& interior) const
{
    return {interior.x(), interior.y(), third(interior.width()), interior.height()};
}

void TQTriSwitchButton::drawTrack(QPainter& painter, const QRectF& track)
{
    const qreal w = track.width() + 4; // the button's width
    const qreal h = track.height() + 4;
    // With the 108-wide size hint, t = 34 and the faces start at x 1, 35 and 69.
    const qreal t = third(w - 6);
    painter.save();
    painter.translate(track.topLeft());
    drawFace(painter, QRectF(1, 1, t, h - 6), QStringLiteral("button_edit"));
    drawFace(painter, QRectF(1 + (w - 6) / 2 - t / 2, 1, t, h - 6), QStringLiteral("button_view"));
    drawFace(painter, QRectF(w - 5 - t, 1, t, h - 6), QStringLiteral("button_comment"));
    // Separators sit a third of the track width in from each end.
    const qreal separator = third(track.width());
    const QColor line = QColor::fromRgbF(0.65234375f, 0.65234375f, 0.66015625f, 1.0f);
    painter.fillRect(QRectF(separator, 4, 1, track.height() - 8), line);
    painter.fillRect(QRectF(track.width() - separator, 4, 1, track.height() - 8), line);
    painter.restore();
}

void TQTriSwitchButton::applyStateForPoint(const QPointF& point)
{
    // Hit zones use widget coordinates; at width 108, t = 36 gives left 0–36, centre 36–72 and
    // right 72–108. A point in no zone leaves the state unchanged.
    const qreal t = third(width());
    const QRectF left(0, 0, t, height());
    const QRectF centre(width() / 2.0 - t / 2, 0, t, height());
    const QRectF right(width() - t, 0, t, height());
    if (left.contains(point))
        setState(Off);
    else if (centre.contains(point))
        setState(On);
    else if (right.contains(point))
        setState(Mixed);
}

QString TQTriSwitchButton::faceForState(int state) const
{
    switch (state) {
    case Mixed:
        return QStringLiteral("button_comment");
    case Off:
        return QStringLiteral("button_edit");
    case On:
        return QStringLiteral("button_view");
    default:
        // Any other state has no face.
        return QString();
    }
}

qreal TQTriSwitchButton::knobCenterForState(int state) const
{
    const qreal track = trackFrame().width();
    const qreal knob = knobFrame().width();
    switch (state) {
    case Off:
        // Centres are offset by 2, the inset of the track within the button; every state other
        // than Off and On takes the right end.
        return knob / 2 + 2;
    case On:
        return track / 2 + 2;
    default:
        return track - knob / 2 + 2;
    }
}

void TQTriSwitchButton::setState(int state)
{
    // A repeated state does nothing, so the knob is not redrawn and no action is queued.
    if (state == m_state)
        return;
    m_state = state;
    if (hasLayers())
        updateKnobPosition();
}

void TQTriSwitchButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !isEnabled())
        return;
    const QPointF point = event->position();
    // The press point is kept so a release at the same spot does not re-pick the state.
    if (onKnob(point)) {
        m_clickedPoint = point;
        highlight(true);
    } else {
        // A press off the knob is no click on it, whatever an earlier press there was.
        m_clickedPoint = QPointF();
        highlight(false);
    }
}

void TQTriSwitchButton::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton) || !isEnabled())
        return;
    const QPointF point = event->position();
    // Dragging inside the button changes the state live; the highlight follows the knob.
    if (rect().contains(point.toPoint()))
        applyStateForPoint(point);
    highlight(onKnob(point));
}

void TQTriSwitchButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !isEnabled())
        return;
    const QPointF point = event->position();
    if (rect().contains(point.toPoint()) && point != m_clickedPoint)
        applyStateForPoint(point);
    highlight(false);
    // Every release queues its own request; the first to run sends the action and cancels the
    // rest.
    m_actionPending = true;
    const QPointer<TQTriSwitchButton> guard = this;
    DelayedPerform::perform(this, kActionDelay.milliseconds(), [guard] {
        if (guard)
            guard->sendPendingAction();
    });
}

void TQTriSwitchButton::sendPendingAction()
{
    if (!m_actionPending)
        return;
    m_actionPending = false;
    // Removes the requests still queued by other releases.
    DelayedPerform::cancelPreviousPerformRequests(this);
    sendAction();
}

} // namespace tavrel

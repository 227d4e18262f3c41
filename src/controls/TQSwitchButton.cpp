/*
 * Draws a hand-painted switch with two positions plus a mixed one: a track showing the edit and
 * view faces, and a knob that slides over it. The knob's size, position and face are set up on the
 * first show and dropped when the widget loses its parent, and moveKnob animates the knob's x
 * position. Mouse press, move and release all lead to setState, which toggles the state, sends the
 * action and moves the knob. The knob's face images are composed once and kept in a hash shared by
 * every switch, keyed by face name and active flag.
 */
#include "controls/TQSwitchButton.h"

#include "controls/ControlServices.h"
#include "platform/ui/Animations.h"
#include "platform/ui/Drawing.h"
#include "platform/ui/ImageRegistry.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QMouseEvent>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace tavrel {

namespace {

QColor borderColor()
{
    return QColor::fromRgbF(0.65234375f, 0.65234375f, 0.66015625f, 1.0f);
}

QHash<QString, QPixmap>& faceCache()
{
    // The cache is shared by every switch and never cleared, and its key leaves out the size, so a
    // face composed at one size is returned at every later size.
    static QHash<QString, QPixmap> cache;
    return cache;
}

// Assistive technology reads a switch as a button (a plain widget would be an unnamed pane, which a
// screen reader passes over); its owner names it after the role it shows.
QAccessibleInterface* switchAccessible(const QString& className, QObject* object)
{
    // Returns null for any other class, so the other factories still handle those objects.
    if (className != QLatin1String(TQSwitchButton::staticMetaObject.className()) || !object ||
        !object->isWidgetType())
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Button);
}

} // namespace

TQSwitchButton::TQSwitchButton(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus);
    // The static initialiser runs once per process, on the first switch built, so the factory is
    // installed only once.
    static const bool readable = [] {
        QAccessible::installFactory(switchAccessible);
        return true;
    }();
    Q_UNUSED(readable);
}

TQSwitchButton::~TQSwitchButton() = default;

void TQSwitchButton::precacheButtonImages()
{
    // Asks the registry for each image the switch draws ahead of the first paint; the results are
    // thrown away.
    for (const char* name : {"button_regular", "button_active", "button_edit", "button_view", "background"})
        ImageRegistry::pixmap(QString::fromLatin1(name));
}

QPixmap TQSwitchButton::imageNamed(const QString& name, bool active, const QRectF& bounds)
{
    const QString base = active ? QStringLiteral("button_active") : QStringLiteral("button_regular");
    // An empty face name is keyed as "_" and means the base image alone.
    const QString shown = name.isEmpty() ? QStringLiteral("_") : name;
    const QString key = shown + base;
    auto& cache = faceCache();
    const auto hit = cache.constFind(key);
    if (hit != cache.constEnd())
        return *hit;
    const QSize size = bounds.size().toSize();
    // A zero size gives a null pixmap and is not cached, so a later call with a real size can
    // still compose the face.
    if (size.isEmpty()) {
        ControlServices::log(QStringLiteral("E: No GraphicsContext found. Get here due to some error."));
        return {};
    }
    // The face is always drawn at twice its size, whatever the screen's scale.
    const qreal ratio = 2;
    QPixmap image(size * ratio);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF whole(QPointF(0, 0), bounds.size());
        ImageRegistry::draw(painter, base, whole);
        if (shown != QStringLiteral("_")) {
            const QSizeF natural = ImageRegistry::naturalSize(shown);
            ImageRegistry::draw(painter, shown, Drawing::centered(natural, whole));
        }
    }
    cache.insert(key, image);
    return image;
}

QRectF TQSwitchButton::trackFrame() const
{
    // The track is inset 2 points on each side of the widget.
    return QRectF(rect()).adjusted(2, 2, -2, -2);
}

QRectF TQSwitchButton::knobFrame() const
{
    // The knob's top is fixed at 2, level with the track; only x moves.
    return {m_knobX, 2, m_knobSize.width(), m_knobSize.height()};
}

QRectF TQSwitchButton::initialKnobRect(const QRectF& interior) const
{
    // The left half of the track's interior.
    return {interior.x(), interior.y(), interior.width() / 2, interior.height()};
}

void TQSwitchButton::setupLayers()
{
    const QRectF track = trackFrame();
    const QRectF interior = QRectF(0, 0, track.width(), track.height()).adjusted(1, 1, -1, -1);
    // Example: an 80×28 widget gives a 76×24 track, an interior of 74×22, a half of 37×22 and,
    // grown by one point, a knob of 39×24.
    const QRectF start = initialKnobRect(interior).adjusted(-1, -1, 1, 1);
    m_knobSize = start.size();
    // The knob starts at the off position, the track's left edge.
    m_knobX = 2;
    m_knobFace = faceForState(Off);
    m_knobActive = false;
    m_hasLayers = true;
    update();
}

void TQSwitchButton::dropLayers()
{
    // Stopping the animation means it makes no more changes to m_knobX.
    if (m_knobAnimation)
        m_knobAnimation->stop();
    m_hasLayers = false;
}

void TQSwitchButton::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the first show builds the layers; a later show keeps the knob where it was.
    if (m_hasLayers)
        return;
    setupLayers();
    // A switch that is already on or mixed slides from the off position to its own.
    if (m_state != Off)
        updateKnobPosition();
}

bool TQSwitchButton::event(QEvent* event)
{
    // With no parent left the layers are dropped, so the next show builds them again for the new
    // size.
    if (event->type() == QEvent::ParentChange && !parentWidget())
        dropLayers();
    return QWidget::event(event);
}

QString TQSwitchButton::faceForState(int state) const
{
    switch (state) {
    case Off:
        return QStringLiteral("button_edit");
    case On:
        return QStringLiteral("button_view");
    default:
        // Mixed gets an empty name, so the knob shows the base image alone.
        return QString();
    }
}

qreal TQSwitchButton::knobCenterForState(int state) const
{
    const qreal track = trackFrame().width();
    const qreal knob = m_knobSize.width();
    switch (state) {
    case Off:
        // Example: with a 76-wide track and a 39-wide knob, off centres at 21.5 (x 2), on at 76 -
        // 19.5 + 2 = 58.5 (x 39, right edge 78), and mixed at 40 (x 20.5).
        return knob / 2 + 2;
    case On:
        return track - knob / 2 + 2;
    default:
        return track / 2 + 2;
    }
}

void TQSwitchButton::updateKnobPosition()
{
    updateKnobPositionWithDuration(kKnobMoveSeconds);
}

void TQSwitchButton::synchronizeState()
{
    // A zero duration puts the knob in place at once, with no animation.
    updateKnobPositionWithDuration(0);
}

void TQSwitchButton::updateKnobPositionWithDuration(double seconds)
{
    moveKnob(knobCenterForState(m_state), faceForState(m_state), seconds);
}

void TQSwitchButton::moveKnob(qreal centerX, const QString& face, double seconds)
{
    // Before the first show nothing is moved; showEvent places the knob later.
    if (!m_hasLayers)
        return;
    m_knobFace = face;
    m_knobActive = false;
    const qreal target = centerX - m_knobSize.width() / 2;
    if (m_knobAnimation)
        m_knobAnimation->stop();
    // A zero or negative duration puts the knob in place at once.
    if (seconds <= 0) {
        m_knobX = target;
        update();
        return;
    }
    // The animation starts from the knob's current x, so a move that was cut short carries on from
    // where it stopped.
    auto* animation = Animations::variant(m_knobX, target, seconds, Animations::Curve::EaseInOut, this);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_knobX = value.toReal();
        update();
    });
    m_knobAnimation = animation;
    Animations::start(animation);
}

void TQSwitchButton::highlight(bool flag)
{
    m_knobActive = flag;
    m_knobFace = faceForState(m_state);
    update();
}

void TQSwitchButton::applyStateForPoint(const QPointF& point)
{
    // A point in the left half means off and one in the right half means on.
    const QRectF left(0, 0, width() / 2.0, height());
    setState(left.contains(point) ? Off : On);
}

void TQSwitchButton::setState(int state)
{
    // A request for the state the switch already has sends no action.
    if (state == m_state)
        return;
    // A click on the switch: off and on swap, mixed becomes on.
    m_state = m_state == On ? Off : On;
    sendAction();
    if (m_hasLayers)
        updateKnobPosition();
}

void TQSwitchButton::sendAction()
{
    // The action may destroy the switch, and the guard keeps the signal from being sent in that
    // case.
    const QPointer<TQSwitchButton> guard = this;
    // The action is copied before the call, so an action that replaces m_action is not destroyed
    // while it runs.
    if (const Action action = m_action)
        action(*this);
    if (guard)
        emit activated();
}

void TQSwitchButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !isEnabled())
        return;
    const QPointF point = event->position();
    // A press on the knob remembers its point so the release can tell a click from a drag; a press
    // elsewhere clears the highlight unless the switch is mixed.
    if (onKnob(point)) {
        m_clickedPoint = point;
        highlight(true);
    } else if (m_state != Mixed) {
        highlight(false);
    }
}

void TQSwitchButton::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton) || !isEnabled())
        return;
    const QPointF point = event->position();
    // Dragging inside the widget sets the state from the half under the pointer; a mixed switch is
    // not changed by dragging.
    if (rect().contains(point.toPoint()) && m_state != Mixed)
        applyStateForPoint(point);
    highlight(onKnob(point));
}

void TQSwitchButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !isEnabled())
        return;
    const QPointF point = event->position();
    // A release at exactly the point pressed on the knob counts as a click and toggles; any other
    // release inside the widget is decided by the half it lands in.
    if (point == m_clickedPoint) {
        setState(m_state == Off ? On : Off);
        m_clickedPoint = QPointF();
    } else if (rect().contains(point.toPoint()) && m_state != Mixed) {
        applyStateForPoint(point);
    }
    highlight(false);
}

void TQSwitchButton::drawFace(QPainter& painter, const QRectF& rect, const QString& name)
{
    const QSizeF natural = ImageRegistry::naturalSize(name);
    painter.save();
    // A disabled switch keeps its roles readable but faint.
    painter.setOpacity(isEnabled() ? 0.3 : 0.15);
    ImageRegistry::draw(painter, name, Drawing::centered(natural, rect));
    painter.restore();
}

void TQSwitchButton::drawTrack(QPainter& painter, const QRectF& track)
{
    const QRectF interior = QRectF(0, 0, track.width(), track.height()).adjusted(1, 1, -1, -1);
    const qreal half = interior.width() / 2;
    painter.save();
    painter.translate(track.topLeft());
    // Edit on the left and view on the right, matching the off and on positions of the knob.
    drawFace(painter, QRectF(1, 1, half, track.height() - 2), QStringLiteral("button_edit"));
    drawFace(painter, QRectF(half + 1, 1, (track.width() - 4) / 2, track.height() - 2),
             QStringLiteral("button_view"));
    painter.restore();
}

void TQSwitchButton::paintEvent(QPaintEvent*)
{
    // Nothing is drawn before the first show has set up the knob.
    if (!m_hasLayers)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Disabled, the switch lies flat: no shadows, a plain grey track and a faded knob, so that it
    // reads as one that cannot be moved, not as a lighter one that can.
    const bool enabled = isEnabled();
    const QColor border = enabled ? borderColor() : QColor(0xc8, 0xc8, 0xca);
    const QRectF track = trackFrame();
    QPainterPath trackPath;
    trackPath.addRoundedRect(track.adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    if (enabled) // the track's soft shadow, one point down
        painter.fillPath(trackPath.translated(0, 1), QColor(0, 0, 0, 40));
    painter.save();
    painter.setClipPath(trackPath);
    if (enabled)
        ImageRegistry::draw(painter, QStringLiteral("background"), track);
    else
        painter.fillRect(track, QColor(0xee, 0xee, 0xef));
    drawTrack(painter, track);
    painter.restore();
    painter.setPen(QPen(border, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(trackPath);

    const QRectF knob = knobFrame();
    QPainterPath knobPath;
    knobPath.addRoundedRect(knob.adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    if (enabled)
        painter.fillPath(knobPath.translated(0, 1), QColor(0, 0, 0, 26));
    painter.save();
    painter.setClipPath(knobPath);
    if (!enabled) {
        painter.fillPath(knobPath, QColor(0xf6, 0xf6, 0xf6));
        painter.setOpacity(0.4);
    }
    // The face is taken from the shared cache, composed at the knob's size the first time it is
    // asked for.
    const QPixmap face = imageNamed(m_knobFace, m_knobActive, QRectF(QPointF(), knob.size()));
    if (!face.isNull())
        painter.drawPixmap(Drawing::centered(face.deviceIndependentSize(), knob), face, face.rect());
    painter.restore();
    painter.setPen(QPen(border, 1));
    painter.drawPath(knobPath);
}

} // namespace tavrel

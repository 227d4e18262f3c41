/*
 * Draws a floating window's whole body and keeps its content in place. One outline path, built in
 * borderPathInRect from the corner radius, the arrow side and the hide flag, clips the background
 * colour and image and the title band. The content and frame conversions are static functions of a
 * Geometry value; the instance versions feed them layoutGeometry(), so the parent window can size
 * itself before this view has that size. Escape, Ctrl+W and left-button drags on the background
 * are handed to the parent TQFloatingWindow. Once onWindowDidBecomeKey has run, moves hide the
 * arrow and store the window's top-left corner under kLastPositionKey.
 */
#include "controls/TQFloatingWindowFrameView.h"

#include "controls/BezierPathExtensions.h"
#include "controls/ControlServices.h"
#include "controls/OwnedView.h"
#include "controls/TQFloatingWindow.h"
#include "platform/ui/Drawing.h"
#include "platform/ui/ImageRegistry.h"

#include <QKeyEvent>
#include <QPainter>
#include <QRegularExpression>

namespace tavrel {

namespace {
// Image registry name of the title band's background; when it is registered, its natural height
// sets the band's clip and the height the title text is centred in.
const QString kTitleBackground = QStringLiteral("title_background");
} // namespace

TQFloatingWindowFrameView::TQFloatingWindowFrameView(QWidget* parent) : QWidget(parent)
{
    // The view fills only inside its outline, so everything outside the round corners and beside
    // the arrow is left transparent.
    setAttribute(Qt::WA_TranslucentBackground);
}

TQFloatingWindowFrameView::~TQFloatingWindowFrameView() = default;

QString TQFloatingWindowFrameView::stringFromPoint(const QPoint& point)
{
    // Written as "{x, y}", the form pointFromString reads back: (120, -4) becomes "{120, -4}".
    return QStringLiteral("{%1, %2}").arg(point.x()).arg(point.y());
}

QPoint TQFloatingWindowFrameView::pointFromString(const QString& text)
{
    // Accepts optional spaces and signed integers or decimals; "{12.6, -3}" rounds to (13, -3).
    // Any text that does not match gives (0, 0), which looks the same as a stored origin.
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*\{\s*(-?\d+(?:\.\d+)?)\s*,\s*(-?\d+(?:\.\d+)?)\s*\}\s*$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return {};
    return QPointF(match.captured(1).toDouble(), match.captured(2).toDouble()).toPoint();
}

QPoint TQFloatingWindowFrameView::lastKnownPlainQSDLocation()
{
    // Whatever is stored is read as text, so a value that is not in the "{x, y}" form also yields
    // (0, 0).
    return pointFromString(ControlServices::storedValue(kLastPositionKey).toString());
}

void TQFloatingWindowFrameView::setPointerPosition(int position)
{
    if (position == m_pointerPosition)
        return;
    m_pointerPosition = position;
    // The content rectangle depends on the arrow's side, so the content view is placed again
    // before the redraw.
    layoutContentView();
    update();
}

void TQFloatingWindowFrameView::setShouldHidePointer(bool hide)
{
    if (hide == m_shouldHidePointer)
        return;
    m_shouldHidePointer = hide;
    // Without an arrow the outline is the same either way, so nothing is redrawn.
    if (m_pointerPosition == PointerNone)
        return;
    // The window draws its shadow from this outline: both change at once.
    if (QWidget* window = floatingWindow())
        window->repaint();
    else
        repaint();
}

void TQFloatingWindowFrameView::setPointerXOffset(qreal offset)
{
    if (offset == m_pointerXOffset)
        return;
    m_pointerXOffset = offset;
    // Only the bottom arrow uses the offset; for the other sides the outline does not change.
    // Unlike setShouldHidePointer, this schedules the redraw instead of painting at once.
    if (m_pointerPosition != PointerBottom)
        return;
    if (QWidget* window = floatingWindow())
        window->update();
    else
        update();
}

qreal TQFloatingWindowFrameView::maximumPointerXOffset(qreal width) const
{
    // Half the width less the corner radius and half the arrow's base: width 300, radius 8, base
    // 22 gives 150 - 8 - 11 = 131. Narrow views clamp to 0, so the arrow stays centred.
    return qMax(0.0, width * 0.5 - cornerRadius() - m_arrowBaseLength * 0.5);
}

void TQFloatingWindowFrameView::setContentView(QWidget* view)
{
    // Nothing more happens when OwnedView::replace returns false or the new view is null.
    if (!OwnedView::replace(m_contentView, view, this) || !view)
        return;
    layoutContentView();
    view->show();
}

void TQFloatingWindowFrameView::setReservedBottom(qreal height)
{
    // No equality check: every call places the content view again.
    m_reservedBottom = height;
    layoutContentView();
}

void TQFloatingWindowFrameView::layoutContentView()
{
    if (!m_contentView)
        return;
    QRectF content = contentRectForFrameRect(QRectF(rect()));
    // The reserved space comes off the bottom, clamped at zero: a content height of 162 with 80
    // reserved leaves 82.
    content.setHeight(qMax(0.0, content.height() - m_reservedBottom));
    m_contentView->setGeometry(content.toRect());
}

TQFloatingWindow* TQFloatingWindowFrameView::floatingWindow() const
{
    // Null when the parent is not a TQFloatingWindow. Then windowSize() is 0, the title is empty,
    // and keys and drags do not reach any window.
    return qobject_cast<TQFloatingWindow*>(parentWidget());
}

int TQFloatingWindowFrameView::windowSize() const
{
    const TQFloatingWindow* window = floatingWindow();
    return window ? window->windowSize() : 0;
}

qreal TQFloatingWindowFrameView::cornerRadius() const
{
    return cornerRadius(windowSize());
}

qreal TQFloatingWindowFrameView::pointerYOffset() const
{
    const qreal height = rect().height();
    // A small window centres its side arrow, so the tip is at half the height, as in
    // borderPathInRect.
    if (windowSize() == 1)
        return height * 0.5;
    // Tip at the title band, the 10-point gap and half the base below the top: height 300, base 22
    // gives 300 - 29 - 10 - 11 = 250.
    return height - kTitleBandHeight - kArrowBelowTitle - m_arrowBaseLength * 0.5;
}

QRectF TQFloatingWindowFrameView::titlebarFrame() const
{
    if (!m_shouldDrawTitle)
        return {};
    const QRectF bounds(rect());
    QRectF band(bounds.x(), bounds.y(), bounds.width(), kTitleBandHeight);
    // The band stops where a side arrow starts; a bottom arrow leaves it full width. Width 300
    // with an 11-point left arrow gives x 11, width 289.
    if (m_pointerPosition == PointerLeft)
        band.adjust(m_arrowHeight, 0, 0, 0);
    else if (m_pointerPosition == PointerRight)
        band.adjust(0, 0, -m_arrowHeight, 0);
    return band;
}

TQFloatingWindowFrameView::Geometry TQFloatingWindowFrameView::layoutGeometry() const
{
    // The hide flag is not part of the geometry, so the arrow's space is counted even while it is
    // hidden.
    return {windowSize(), m_shouldDrawTitle, m_pointerPosition, m_arrowHeight};
}

QRectF TQFloatingWindowFrameView::contentRectForFrameRect(const QRectF& frame) const
{
    return contentRectForFrameRect(frame, layoutGeometry());
}

QRectF TQFloatingWindowFrameView::frameRectForContentRect(const QRectF& content) const
{
    return frameRectForContentRect(content, layoutGeometry());
}

namespace {
// How far the content stays inside the outline, horizontally and vertically.
QSizeF outlineInset(const TQFloatingWindowFrameView::Geometry& geometry)
{
    const qreal radius = TQFloatingWindowFrameView::cornerRadius(geometry.windowSize);
    // Regular windows keep the content 1 point in from the sides and radius + 1 (9) from top and
    // bottom. Medium windows keep 1 and half the radius + 1 (5). Small windows, and any other
    // size, keep none.
    switch (geometry.windowSize) {
    case 0:
        return {1, radius + 1};
    case 2:
        return {1, radius * 0.5 + 1};
    default:
        return {0, 0};
    }
}

// The title band's share of the height beyond the top inset.
qreal titleShare(const TQFloatingWindowFrameView::Geometry& geometry)
{
    // The band's height less the radius and 1: 20 for radius 8, 24 for the small radius 4. For a
    // regular window this share and the 9-point top inset add up to the band's 29 points.
    return geometry.shouldDrawTitle ? TQFloatingWindowFrameView::kTitleBandHeight -
                                          TQFloatingWindowFrameView::cornerRadius(geometry.windowSize) - 1
                                    : 0;
}
} // namespace

// Frame (0, 0, 300, 200), regular, titled, left arrow 11: the insets give (1, 9, 298, 182), the
// title share moves the top to 29 (height 162), and the arrow moves the left to 12, giving (12,
// 29, 287, 162).
QRectF TQFloatingWindowFrameView::contentRectForFrameRect(const QRectF& frame, const Geometry& geometry)
{
    const QSizeF inset = outlineInset(geometry);
    QRectF content = frame.adjusted(inset.width(), inset.height(), -inset.width(), -inset.height());
    content.adjust(0, titleShare(geometry), 0, 0);
    const qreal arrow = geometry.arrowHeight;
    switch (geometry.pointerPosition) {
    case PointerLeft:
        content.adjust(arrow, 0, 0, 0);
        break;
    case PointerRight:
        content.adjust(0, 0, -arrow, 0);
        break;
    case PointerBottom:
        content.adjust(0, 0, 0, -arrow);
        break;
    default:
        break;
    }
    return content;
}

// The same steps undone in reverse order, so (12, 29, 287, 162) returns to (0, 0, 300, 200) for
// that geometry.
QRectF TQFloatingWindowFrameView::frameRectForContentRect(const QRectF& content, const Geometry& geometry)
{
    const qreal arrow = geometry.arrowHeight;
    QRectF frame = content;
    switch (geometry.pointerPosition) {
    case PointerLeft:
        frame.adjust(-arrow, 0, 0, 0);
        break;
    case PointerRight:
        frame.adjust(0, 0, arrow, 0);
        break;
    case PointerBottom:
        frame.adjust(0, 0, 0, arrow);
        break;
    default:
        break;
    }
    frame.adjust(0, -titleShare(geometry), 0, 0);
    const QSizeF inset = outlineInset(geometry);
    return frame.adjusted(-inset.width(), -inset.height(), inset.width(), inset.height());
}

QPainterPath TQFloatingWindowFrameView::borderPathInRect(const QRectF& rect) const
{
    const qreal radius = cornerRadius();
    const qreal arrow = m_arrowHeight;
    const qreal base = m_arrowBaseLength;
    const bool small = windowSize() == 1;
    const bool showArrow = !m_shouldHidePointer;

    // The centres of the corner arcs, moved in on the arrow's side.
    qreal minX = rect.left() + radius;
    // Corner arc centres sit a radius in from each edge, and an arrow's height further in on the
    // arrow's side.
    qreal maxX = rect.right() - radius;
    const qreal minY = rect.top() + radius;
    qreal maxY = rect.bottom() - radius;
    if (m_pointerPosition == PointerLeft)
        minX += arrow;
    else if (m_pointerPosition == PointerRight)
        maxX -= arrow;
    else if (m_pointerPosition == PointerBottom)
        maxY -= arrow;
    // The upper edge of a side arrow: centred on a small window, else 10 below the title band.
    const qreal arrowTop = small ? rect.top() + rect.height() * 0.5 - base * 0.5
                                 : rect.top() + kTitleBandHeight + kArrowBelowTitle;
    const QSizeF diameter(2 * radius, 2 * radius);
    // The square of side 2r around a corner centre, which arcTo and arcMoveTo take.
    const auto corner = [&](qreal x, qreal y) { return QRectF(QPointF(x - radius, y - radius), diameter); };

    // Counter-clockwise on the screen: down the left edge, along the bottom, up the right edge.
    QPainterPath path;
    bool started = false;
    // The first point starts the path; every later one draws a line to it.
    const auto to = [&](const QPointF& point) {
        if (started) {
            path.lineTo(point);
        } else {
            path.moveTo(point);
            started = true;
        }
    };
    // A left arrow begins the path with its tip on the left edge, halfway down the base.
    // closeSubpath later joins the top-left arc back to this start.
    if (m_pointerPosition == PointerLeft && showArrow) {
        to({rect.left() + arrow, arrowTop});
        to({rect.left(), arrowTop + base * 0.5});
        to({rect.left() + arrow, arrowTop + base});
    }
    // Without a left arrow, the path starts at the bottom-left arc's leftmost point.
    if (!started) {
        path.arcMoveTo(corner(minX, maxY), 180);
        started = true;
    }
    // Qt's angles start at three o'clock and positive sweeps run counter-clockwise on the screen,
    // so 180 to 270 goes from the left of the corner to its bottom.
    path.arcTo(corner(minX, maxY), 180, 90);
    if (m_pointerPosition == PointerBottom && showArrow) {
        const qreal reach = maximumPointerXOffset(rect.width());
        // The offset is clamped so the base stays on the straight bottom edge. Width 300 and
        // offset 200 clamp to 131, putting the tip 281 from the left and the base's right end at
        // 292, where the right corner's arc begins.
        const qreal centre = rect.left() + rect.width() * 0.5 + qBound(-reach, m_pointerXOffset, reach);
        path.lineTo(centre - base * 0.5, rect.bottom() - arrow);
        path.lineTo(centre, rect.bottom());
        path.lineTo(centre + base * 0.5, rect.bottom() - arrow);
    }
    path.arcTo(corner(maxX, maxY), 270, 90);
    // The right arrow is drawn bottom to top, since the path climbs the right edge here.
    if (m_pointerPosition == PointerRight && showArrow) {
        path.lineTo(rect.right() - arrow, arrowTop + base);
        path.lineTo(rect.right(), arrowTop + base * 0.5);
        path.lineTo(rect.right() - arrow, arrowTop);
    }
    path.arcTo(corner(maxX, minY), 0, 90);
    path.arcTo(corner(minX, minY), 90, 90);
    // The closing line runs down the left edge, from the top-left arc to the path's start.
    path.closeSubpath();
    return path;
}

QPainterPath TQFloatingWindowFrameView::outlinePath() const
{
    return borderPathInRect(QRectF(rect()).adjusted(0, 0.5, 0, -0.5));
}

void TQFloatingWindowFrameView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());

    painter.save();
    // Both the fill and the image are clipped to the outline, so they follow the round corners and
    // the arrow.
    painter.setClipPath(outlinePath());
    painter.fillRect(bounds, m_backgroundColor);
    if (!m_backgroundImage.isNull())
        Drawing::drawPixmap(painter, bounds, m_backgroundImage);
    painter.restore();

    if (!m_shouldDrawTitle)
        return;
    const QRectF band = titlebarFrame();
    // The clip and text height follow the image's own height, or the 29-point band when the image
    // is missing.
    const qreal imageHeight = ImageRegistry::contains(kTitleBackground)
                                  ? ImageRegistry::naturalSize(kTitleBackground).height()
                                  : kTitleBandHeight;
    painter.save();
    painter.setClipPath(BezierPathExtensions::halfRoundPathWithRect(
        QRectF(band.x(), bounds.top(), band.width(), imageHeight), cornerRadius()));
    // The image is drawn into the 29-point band and cut to the clip set above.
    ImageRegistry::draw(painter, kTitleBackground,
                        QRectF(band.x(), bounds.top(), band.width(), kTitleBandHeight));
    const QRectF title(band.x(), bounds.top(), band.width(), imageHeight);
    // The text is further limited to the outline built for the title rectangle.
    painter.setClipPath(borderPathInRect(title), Qt::IntersectClip);
    const TQFloatingWindow* window = floatingWindow();
    // No window means an empty title.
    const QString text = window ? window->windowTitle() : QString();
    const QFont font = Drawing::font(13, QFont::Bold);
    const qreal textHeight = Drawing::textSize(text, font).height();
    // The text is centred in the title rectangle: a height of 29 with text 15 high puts its top at
    // 14.5 - 7.5 = 7.
    const QRectF textRect(title.x(), title.y() + title.height() * 0.5 - textHeight * 0.5, title.width(),
                          textHeight);
    // A dark shadow a point above the white text, as the band's light falls from below.
    Drawing::drawText(painter, textRect.translated(0, -1), text, font, QColor(0, 0, 0, 110), Qt::AlignCenter);
    // The white text is drawn last, over its shadow.
    Drawing::drawText(painter, textRect, text, font, Qt::white, Qt::AlignCenter);
    painter.restore();
}

void TQFloatingWindowFrameView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The content view is placed again in the new bounds.
    layoutContentView();
}

bool TQFloatingWindowFrameView::performKeyEquivalent(QKeyEvent* event)
{
    // Escape, and the platform's key that closes a window (Ctrl+W), as the program's other windows.
    const bool closes = event->key() == Qt::Key_Escape || event->matches(QKeySequence::Close) ||
                        (event->key() == Qt::Key_W && event->modifiers() == Qt::ControlModifier);
    if (!closes)
        return false;
    // The key is used up even when no window is found.
    if (TQFloatingWindow* window = floatingWindow())
        window->performClose(nullptr);
    event->accept();
    return true;
}

void TQFloatingWindowFrameView::keyPressEvent(QKeyEvent* event)
{
    if (!performKeyEquivalent(event))
        QWidget::keyPressEvent(event);
}

void TQFloatingWindowFrameView::mousePressEvent(QMouseEvent* event)
{
    // The window moves by its background.
    if (TQFloatingWindow* window = floatingWindow(); window && event->button() == Qt::LeftButton) {
        // Screen positions are passed because the window moves under the mouse while dragging,
        // which would shift local coordinates.
        window->backgroundDragPressed(event->globalPosition().toPoint());
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void TQFloatingWindowFrameView::mouseMoveEvent(QMouseEvent* event)
{
    // Move events carry no button of their own, so the held buttons are tested.
    if (TQFloatingWindow* window = floatingWindow(); window && (event->buttons() & Qt::LeftButton)) {
        window->backgroundDragMoved(event->globalPosition().toPoint());
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void TQFloatingWindowFrameView::mouseReleaseEvent(QMouseEvent* event)
{
    if (TQFloatingWindow* window = floatingWindow(); window && event->button() == Qt::LeftButton) {
        window->backgroundDragReleased();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void TQFloatingWindowFrameView::onWindowDidBecomeKey()
{
    // Nothing shown here clears it again, so observation lasts for the view's life.
    m_observingMoves = true;
}

void TQFloatingWindowFrameView::onWindowWillMove()
{
    // Moves before the window first becomes key, such as its own placement, leave the arrow alone.
    if (m_observingMoves)
        setShouldHidePointer(true);
}

void TQFloatingWindowFrameView::onWindowDidMove()
{
    if (!m_observingMoves)
        return;
    // Stores the window's top-left corner, which lastKnownPlainQSDLocation reads back.
    if (const TQFloatingWindow* window = floatingWindow())
        ControlServices::storeValue(kLastPositionKey, stringFromPoint(window->frame().topLeft()));
}

} // namespace tavrel

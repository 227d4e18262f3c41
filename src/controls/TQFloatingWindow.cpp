/*
 * A frameless floating window that wraps a TQFloatingWindowFrameView, which draws the outline,
 * arrow, title band and content, and leaves a shadow margin around it on every side. Callers size
 * it by its frame, meaning the area inside that margin. attachToWindow then puts the arrow's tip
 * on a point, and flips or hides the arrow to keep the window on screen. It also watches the
 * parent window so the arrow is hidden once that window moves, resizes or minimizes. While shown,
 * it can filter every application event and close on a press outside its own window tree. An
 * optional drawer grows the bottom with an animation.
 */
#include "controls/TQFloatingWindow.h"

#include "controls/OwnedView.h"
#include "controls/SoftShadow.h"
#include "controls/TQShadowedDivider.h"
#include "controls/TQTriStateButton.h"
#include "platform/runtime/Invocation.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/ui/Animations.h"
#include "platform/ui/FloatingWindows.h"
#include "platform/ui/ImageRegistry.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/UserInterfaceItem.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QVariantAnimation>
#include <QWindow>
#include <array>
#include <cmath>
#include <memory>

namespace tavrel {

namespace {

// Arrow height and base length by window size (0, 1, 2).
constexpr std::array<std::pair<qreal, qreal>, 3> kArrowSizes{{{11, 22}, {5, 7}, {8, 15}}};

// The drawer's animation: 0.15 s as the design's single-precision constant, with two progress marks.
const double kDrawerDuration = double(0.15f);
// Checked in order by reachMarks in makeDrawerVisible: the mark below 0.1 turns on the divider's
// shadow as the drawer opens, and the one above 0.9 hides the divider as it closes.
const std::array<double, 2> kDrawerProgressMarks{double(0.095f), double(0.95f)};

// The window's own shadow, as the window systems draw one around a window with a title bar.
const QColor kShadowColor(0, 0, 0, 96);
// Blur radius and offset handed to SoftShadow::draw in paintEvent; the rim colour then strokes the
// same outline one pixel wide over the shadow.
constexpr qreal kShadowBlur = 9;
const QPointF kShadowOffset(0, 3);
const QColor kRimColor(0, 0, 0, 46);

// Size 1 maps to a Label window and every other size, out-of-range ones included, to a Panel;
// prepareWindow builds the window flags from this kind.
FloatingWindows::Kind kindForSize(int windowSize)
{
    return windowSize == 1 ? FloatingWindows::Kind::Label : FloatingWindows::Kind::Panel;
}

// Takes the release of a press that closed a window outside it: the click was for leaving, and the
// widget under it, which never had the press, must not act on its end either. It outlives the window,
// which may be gone by the time the release comes.
class ReleaseSwallower : public QObject
{
public:
    // Installed last, so it is the first application filter to see the next mouse event; removing
    // it first keeps a single entry when this is called twice before a release.
    static void takeNextRelease()
    {
        // Made again for a new application object, which takes the former one with it.
        static QPointer<ReleaseSwallower> swallower;
        if (!swallower)
            swallower = new ReleaseSwallower(qApp);
        qApp->removeEventFilter(swallower);
        qApp->installEventFilter(swallower);
    }

protected:
    // Removes itself on the first press, release or double click it sees, so it acts once. Only a
    // release is eaten: if a new press comes first, that press passes and nothing is swallowed.
    bool eventFilter(QObject*, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonPress &&
            type != QEvent::MouseButtonDblClick)
            return false;
        qApp->removeEventFilter(this);
        return type == QEvent::MouseButtonRelease;
    }

private:
    using QObject::QObject;
};

} // namespace

// A null title, unlike an empty one, means no title bar; any nonzero arrow value gives an arrow
// and is handed to the frame view as its pointer position.
TQFloatingWindow::TQFloatingWindow(const QRect& contentRect, const QString& title, int arrow)
    : m_hasTitle(!title.isNull()), m_hasArrow(arrow != 0)
{
    // The first frame comes from the regular size's geometry, before any size is chosen.
    const TQFloatingWindowFrameView::Geometry geometry{0, m_hasTitle, arrow, kArrowSizes[0].first};
    // Uses the static helper, so the frame is known before the frame view exists; the arrow height
    // is size 0's from kArrowSizes.
    const QRectF frame = TQFloatingWindowFrameView::frameRectForContentRect(QRectF(contentRect), geometry);

    m_frameView = new TQFloatingWindowFrameView(this);
    m_frameView->setPointerPosition(arrow);
    m_frameView->setShouldDrawTitle(m_hasTitle);
    // With no parent this makes a top-level window of the kind for the current size. setFrame then
    // runs layoutFrameView, which needs m_frameView, so the view is made first.
    prepareWindow(nullptr);
    if (m_hasTitle)
        setWindowTitle(title);
    setFrame(frame.toRect());
}

// Both the parent's event filter and the notification registration would still call into this
// object, so they are dropped here.
TQFloatingWindow::~TQFloatingWindow()
{
    stopObservingParent();
    NotificationCenter::defaultCenter().removeObserver(this);
}

// Skips the rebuild when the parent, flags and translucency already match. Otherwise the geometry
// is saved and put back after FloatingWindows::prepare, so a change of parent or flags does not
// move the window.
void TQFloatingWindow::prepareWindow(QWidget* parent)
{
    QWidget* parentWindow = parent ? parent->window() : nullptr;
    const Qt::WindowFlags flags = FloatingWindows::windowFlags(kindForSize(m_windowSize));
    if (parentWidget() == parentWindow && windowFlags() == flags &&
        testAttribute(Qt::WA_TranslucentBackground) == FloatingWindows::showsTranslucency())
        return;
    const QRect keep = geometry();
    FloatingWindows::prepare(this, kindForSize(m_windowSize), parentWindow);
    setGeometry(keep);
}

// setFrame is the inverse. For example, with a margin of 10, a frame at (100,100) of size 200x80
// is a widget geometry at (90,90) of size 220x100.
QRect TQFloatingWindow::frame() const
{
    const QRect outer = geometry();
    return outer.adjusted(kShadowMargin, kShadowMargin, -kShadowMargin, -kShadowMargin);
}

void TQFloatingWindow::setFrame(const QRect& frame)
{
    setGeometry(frame.adjusted(-kShadowMargin, -kShadowMargin, kShadowMargin, kShadowMargin));
    layoutFrameView();
}

// Called from setFrame and resizeEvent. The frame view's content is laid out again only when its
// rectangle changes, but the close button, title bar and drawer divider are placed every time.
void TQFloatingWindow::layoutFrameView()
{
    const QRect inner = rect().adjusted(kShadowMargin, kShadowMargin, -kShadowMargin, -kShadowMargin);
    if (m_frameView->geometry() != inner) {
        m_frameView->setGeometry(inner);
        m_frameView->layoutContentView();
    }
    updateLayout();
    layoutDrawerParts();
}

// The recorded origin lets moveEvent tell this placement from a move by the user.
void TQFloatingWindow::setFrameOrigin(const QPoint& topLeft)
{
    m_placedAt = topLeft;
    move(topLeft - QPoint(kShadowMargin, kShadowMargin));
}

QWidget* TQFloatingWindow::contentView() const
{
    return m_frameView->contentView();
}

void TQFloatingWindow::setContentView(QWidget* view)
{
    m_frameView->setContentView(view);
}

QRectF TQFloatingWindow::frameRectForContentRect(const QRectF& content) const
{
    return m_frameView->frameRectForContentRect(content);
}

QRectF TQFloatingWindow::contentRectForFrameRect(const QRectF& frame) const
{
    return m_frameView->contentRectForFrameRect(frame);
}

void TQFloatingWindow::setTitle(const QString& title)
{
    setWindowTitle(title);
    m_frameView->update();
}

QColor TQFloatingWindow::frameBackgroundColor() const
{
    return m_frameView->backgroundColor();
}

void TQFloatingWindow::setFrameBackgroundColor(const QColor& color)
{
    m_frameView->setBackgroundColor(color);
    m_frameView->update();
}

QPixmap TQFloatingWindow::frameBackgroundImage() const
{
    return m_frameView->backgroundImage();
}

void TQFloatingWindow::setFrameBackgroundImage(const QPixmap& image)
{
    m_frameView->setBackgroundImage(image);
    m_frameView->update();
}

void TQFloatingWindow::setWindowSize(int size)
{
    if (size == m_windowSize)
        return;
    m_windowSize = size;
    // A size outside 0..2 is stored, but the arrow keeps its current measures.
    if (size >= 0 && size < int(kArrowSizes.size())) {
        m_frameView->setArrowHeight(kArrowSizes[size_t(size)].first);
        m_frameView->setArrowBaseLength(kArrowSizes[size_t(size)].second);
    }
    // Whether it may take the keyboard decides the kind of window; a shown one changes at its next attach.
    if (isWindow() && !isVisible())
        prepareWindow(parentWidget());
    m_frameView->update();
}

// Deleting through the QPointer clears it, so a later true builds a new button, while a true with
// a button present keeps it. The click goes through performClose, so the delegate can still
// refuse.
void TQFloatingWindow::setHasCloseButton(bool hasCloseButton)
{
    if (!hasCloseButton) {
        delete m_closeButton.data();
    } else if (!m_closeButton) {
        auto* button = new TQTriStateButton(m_frameView);
        button->setNormalImage(ImageRegistry::pixmap(QStringLiteral("close_regular")));
        button->setPressedImage(ImageRegistry::pixmap(QStringLiteral("close_active")));
        button->setHoverImage(ImageRegistry::pixmap(QStringLiteral("close_hover")));
        UserInterfaceItem::setTag(button, kCloseButtonTag);
        button->setAccessibleName(windowTitle());
        button->resize(button->sizeHint());
        connect(button, &QAbstractButton::clicked, this, [this, button] { performClose(button); });
        button->show();
        m_closeButton = button;
    }
    m_hasCloseButton = hasCloseButton;
    updateLayout();
}

TQTriStateButton* TQFloatingWindow::closeButton() const
{
    return m_closeButton;
}

// The close button sits 8 points in from the title band's top-left. The title bar gets the rest of
// the band, starting 12 points past the button. Without a title, the title bar is hidden but kept.
void TQFloatingWindow::updateLayout()
{
    if (m_closeButton) {
        const QRectF band = m_frameView->titlebarFrame();
        m_closeButton->move(QPointF(band.x() + 8, band.y() + 8).toPoint());
    }
    if (QWidget* titlebar = m_titlebar.data()) {
        if (m_hasTitle) {
            QRectF frame = m_frameView->titlebarFrame();
            if (m_closeButton)
                frame.adjust(m_closeButton->width() + 12, 0, 0, 0);
            titlebar->setGeometry(frame.toRect());
            titlebar->show();
        } else {
            titlebar->hide();
        }
    }
}

void TQFloatingWindow::setTitlebar(QWidget* view)
{
    // OwnedView::replace reports whether the view changed, and the layout is redone only then.
    if (OwnedView::replace(m_titlebar, view, m_frameView))
        updateLayout();
}

void TQFloatingWindow::installTitlebar(QWidget* view)
{
    setTitlebar(view);
}

void TQFloatingWindow::setDrawerContentView(QWidget* view)
{
    // Only while the drawer is open is the new view placed in contentRectForDrawer, shown and
    // raised above the content; otherwise it is only adopted.
    if (!OwnedView::replace(m_drawerContentView, view, m_frameView) || !view || !m_hasDrawer)
        return;
    view->setGeometry(contentRectForDrawer());
    view->show();
    view->raise();
}

TQShadowedDivider* TQFloatingWindow::drawerDivider()
{
    // Made on first use, empty and hidden; makeDrawerVisible gives it its place.
    if (!m_drawerDivider) {
        m_drawerDivider = new TQShadowedDivider(m_frameView);
        m_drawerDivider->setGeometry(QRect());
        m_drawerDivider->hide();
    }
    return m_drawerDivider;
}

// A 76-point band ending 4 points above the frame view's bottom, inset 2 points from each side of
// the content. For example, content x 10 and width 200 with the view's bottom at 300 gives (12,
// 220, 196, 76).
QRect TQFloatingWindow::contentRectForDrawer() const
{
    const QRectF bounds(m_frameView->rect());
    const QRectF content = m_frameView->contentRectForFrameRect(bounds);
    return QRectF(content.x() + 2, bounds.bottom() - 4 - 76, content.width() - 4, 76).toRect();
}

// m_hasDrawer is toggled on each call; show sets only whether the frame's height grows or shrinks
// by kDrawerHeight.
void TQFloatingWindow::makeDrawerVisible(bool show, TQFloatingWindowDrawerDelegate* delegate)
{
    const QRect start = frame();
    QRect target = start;
    target.setHeight(start.height() + (show ? kDrawerHeight : -kDrawerHeight));
    // Tested before each call, both here and when the animation ends.
    const WatchedDelegate<TQFloatingWindowDrawerDelegate> drawerDelegate = delegate;

    TQShadowedDivider* divider = drawerDivider();
    if (!m_hasDrawer) {
        // Under the content as it is before the window grows, a point wider on each side.
        const QRectF content = m_frameView->contentRectForFrameRect(QRectF(m_frameView->rect()));
        divider->setGeometry(QRectF(content.x() - 1, content.bottom() + 3, content.width() + 2, 5).toRect());
        divider->setShouldDrawShadow(false);
        divider->show();
        divider->raise();
        // m_closedHeight is the frame's height without the drawer: the starting height when
        // opening, the target height when closing. During the animation, everything above it is
        // reserved for the drawer.
        m_closedHeight = start.height();
        if (drawerDelegate)
            drawerDelegate->drawerWillAppear(this);
    } else {
        m_closedHeight = target.height();
        if (drawerDelegate)
            drawerDelegate->drawerWillDisappear(this);
    }
    m_hasDrawer = !m_hasDrawer;

    QVariantAnimation* animation =
        Animations::variant(start, target, kDrawerDuration, Animations::Curve::EaseInOut, this);
    // Shared by the copies of reachMarks in both handlers, so each mark fires once even though
    // valueChanged and finished both report progress.
    auto nextMark = std::make_shared<size_t>(0);
    const auto reachMarks = [this, nextMark](double progress) {
        for (; *nextMark < kDrawerProgressMarks.size() && progress >= kDrawerProgressMarks[*nextMark];
             ++*nextMark) {
            const double mark = kDrawerProgressMarks[*nextMark];
            TQShadowedDivider* line = drawerDivider();
            if (!m_hasDrawer && mark > 0.9) {
                line->hide();
            } else if (m_hasDrawer && mark < 0.1) {
                line->setShouldDrawShadow(true);
                line->update();
            }
        }
    };
    connect(animation, &QVariantAnimation::valueChanged, this,
            [this, animation, reachMarks](const QVariant& value) {
                setFrame(value.toRect());
                // The content keeps its height while the drawer slides; the drawer takes the new space.
                m_frameView->setReservedBottom(qMax(0.0, qreal(frame().height()) - m_closedHeight));
                // Progress is elapsed time over total time, not the eased value, so the marks fall
                // at fixed times; a zero duration counts as finished.
                const int total = animation->totalDuration();
                reachMarks(total > 0 ? double(animation->currentTime()) / total : 1.0);
            });
    connect(animation, &QVariantAnimation::finished, this, [this, reachMarks, drawerDelegate] {
        // Fires any mark that the last valueChanged did not reach, before the delegate hears of
        // the end.
        reachMarks(1.0);
        if (!drawerDelegate)
            return;
        if (m_hasDrawer)
            drawerDelegate->drawerDidAppear(this);
        else
            drawerDelegate->drawerDidDisappear(this);
    });
    Animations::start(animation);
}

// Keeps a shown divider's width in step with the content as the window resizes; the vertical
// position set when the drawer opened is left alone.
void TQFloatingWindow::layoutDrawerParts()
{
    if (m_drawerDivider && !m_drawerDivider->isHidden()) {
        const QRectF content = m_frameView->contentRectForFrameRect(QRectF(m_frameView->rect()));
        m_drawerDivider->setGeometry(
            QRectF(content.x() - 1, m_drawerDivider->y(), content.width() + 2, 5).toRect());
    }
}

// Defaults: the window may always close and the notifications are ignored, so a delegate overrides
// only the calls it needs.
bool TQFloatingWindowDelegate::windowShouldClose(QObject*)
{
    return true;
}
void TQFloatingWindowDelegate::onWindowDidBecomeVisible(const Notification&) {}
void TQFloatingWindowDelegate::windowDidBecomeKey(const Notification&) {}
void TQFloatingWindowDelegate::windowDidResignKey(const Notification&) {}

void TQFloatingWindowDrawerDelegate::drawerWillAppear(QObject*) {}
void TQFloatingWindowDrawerDelegate::drawerDidAppear(QObject*) {}
void TQFloatingWindowDrawerDelegate::drawerWillDisappear(QObject*) {}
void TQFloatingWindowDrawerDelegate::drawerDidDisappear(QObject*) {}

void TQFloatingWindow::tellDelegate(void (TQFloatingWindowDelegate::*method)(const Notification&),
                                    const Notification& notification)
{
    // m_delegate may hold any QObject; the notification goes only to one that is a
    // TQFloatingWindowDelegate and is dropped otherwise.
    if (auto* delegate = dynamic_cast<TQFloatingWindowDelegate*>(m_delegate.data())) {
        (delegate->*method)(notification);
    }
}

void TQFloatingWindow::performClose(QObject*)
{
    // The close event asks the delegate.
    close();
}

void TQFloatingWindow::setClosesOnClickOutside(bool closes)
{
    // Applies at once to a shown window; a hidden one starts filtering when shown, through
    // showEvent.
    m_closesOnClickOutside = closes;
    followClicksOutside();
}

void TQFloatingWindow::followClicksOutside()
{
    // m_followingClicks mirrors whether the application filter is installed, so repeated show,
    // hide and setter calls install or remove it once.
    const bool follow = m_closesOnClickOutside && isVisible();
    if (follow == m_followingClicks)
        return;
    m_followingClicks = follow;
    if (follow)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool TQFloatingWindow::ownsWidget(const QWidget* widget) const
{
    // Climbs from the widget's window through each parent window, so a menu or dialog parented
    // under this window counts as inside it.
    for (const QWidget* window = widget ? widget->window() : nullptr; window;
         window = window->parentWidget() ? window->parentWidget()->window() : nullptr)
        if (window == this)
            return true;
    return false;
}

bool TQFloatingWindow::isClickOutside(QObject* watched, QEvent* event) const
{
    // The second press of a double click comes as a double click alone: a click again at once, after
    // the closing question or the click that opened the window, is a click outside all the same.
    const QEvent::Type type = event->type();
    // Events sent to objects other than widgets, such as a QWindow, are not judged.
    if ((type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick) || !watched->isWidgetType())
        return false;
    // A menu or a list of completions takes the click that closes it; a modal window of the program
    // keeps every other one from the user.
    if (QApplication::activePopupWidget())
        return false;
    if (const QWidget* modal = QApplication::activeModalWidget(); modal && !ownsWidget(modal))
        return false;
    return !ownsWidget(static_cast<QWidget*>(watched));
}

// Gives the frame's top-left that puts the arrow's tip on the screen point. tipBelowTop is the
// tip's distance from the top: height 100 with pointerYOffset 30 gives 70, so a left arrow at
// (500,400) gives an origin of (500,330).
QPoint TQFloatingWindow::frameOriginForPoint(const QPoint& screenPoint, bool useRememberedPosition) const
{
    const QSize size = frame().size();
    const qreal tipBelowTop = size.height() - m_frameView->pointerYOffset();
    QPointF point(screenPoint);
    switch (m_frameView->pointerPosition()) {
    case TQFloatingWindowFrameView::PointerNone:
        // Only a window without an arrow uses the remembered location, and only when
        // attachToWindow asks for it.
        if (useRememberedPosition) {
            if (const QPoint remembered = TQFloatingWindowFrameView::lastKnownPlainQSDLocation();
                !remembered.isNull())
                point = remembered;
        }
        return point.toPoint();
    case TQFloatingWindowFrameView::PointerRight:
        return QPointF(point.x() - size.width(), point.y() - tipBelowTop).toPoint();
    case TQFloatingWindowFrameView::PointerBottom:
        // The window is centred on the point's x with its bottom on the point: width 200 and
        // height 100 at (500,400) give (400,300).
        return QPoint(int(std::floor(point.x() - size.width() * 0.5)), int(point.y()) - size.height());
    case TQFloatingWindowFrameView::PointerLeft:
        return QPointF(point.x(), point.y() - tipBelowTop).toPoint();
    default:
        // The window's bottom-left corner on the point.
        return QPoint(int(point.x()), int(point.y()) - size.height());
    }
}

void TQFloatingWindow::attachToWindow(QWidget* parent, const QPoint& point)
{
    // prepareWindow runs before placement so the parent and flags are set. The ideal origin is
    // then corrected to stay on screen, and the window is shown where it was put.
    const QPoint screenPoint = parent ? parent->mapToGlobal(point) : point;
    prepareWindow(parent);
    setFrameOrigin(originKeptOnScreen(frameOriginForPoint(screenPoint, true), screenPoint));
    FloatingWindows::show(this, pos());

    tellDelegate(&TQFloatingWindowDelegate::onWindowDidBecomeVisible,
                 Notification(kWindowDidBecomeVisibleNotification, QVariant::fromValue<QObject*>(this), {}));

    // Only an arrowed window that is not marked persistent watches its parent, so its arrow can be
    // hidden when the parent moves away from it.
    if (parent && !m_keepArrowPersistent &&
        m_frameView->pointerPosition() != TQFloatingWindowFrameView::PointerNone)
        observeParent(parent->window());
}

QPoint TQFloatingWindow::originKeptOnScreen(const QPoint& origin, const QPoint& screenPoint)
{
    using Frame = TQFloatingWindowFrameView;
    // What the last opening changed to fit is put back.
    m_frameView->setPointerXOffset(0);
    if (m_arrowHiddenToFit) {
        m_arrowHiddenToFit = false;
        m_frameView->setShouldHidePointer(false);
    }
    if (m_arrowFlippedToFit) {
        m_arrowFlippedToFit = false;
        m_frameView->setPointerPosition(-m_frameView->pointerPosition());
        updateLayout();
    }
    // The screen is found from the target point, so a point on another monitor keeps the window
    // there; with no screen, the parent's available area is used.
    const QScreen* screen = QGuiApplication::screenAt(screenPoint);
    const QRect available =
        screen ? screen->availableGeometry() : FloatingWindows::availableGeometry(parentWidget());
    // The whole window, its shadow too (drawn opaque where nothing composites windows), stays there.
    const QRect area = available.adjusted(kShadowMargin, kShadowMargin, -kShadowMargin, -kShadowMargin);
    // An available area no larger than twice the margin leaves the origin as asked.
    if (area.isEmpty())
        return origin;
    const QSize size = frame().size();
    QRect placed(origin, size);
    // For example, a left arrow at x 1800 with width 300, on an area whose right edge is 1919:
    // placed.right() is 2099, which is past the edge, and 1800-300 fits. The arrow then moves to
    // the other side and the window goes left of the point.
    const int side = m_frameView->pointerPosition();
    // A side arrow changes sides when the window would pass the edge it opens towards and fits on
    // the point's other side; the bottom arrow has no mirror image.
    if ((side == Frame::PointerLeft && placed.right() > area.right() &&
         screenPoint.x() - size.width() >= area.left()) ||
        (side == Frame::PointerRight && placed.left() < area.left() &&
         screenPoint.x() + size.width() - 1 <= area.right())) {
        // The flag has the next opening restore the caller's side before judging again.
        m_arrowFlippedToFit = true;
        m_frameView->setPointerPosition(-side);
        updateLayout();
        placed.moveTo(frameOriginForPoint(screenPoint, false));
    }
    const QPoint wanted = placed.topLeft();
    // Clamped into the area on each axis, with the left and top edges winning when the window is
    // larger than the area; the +1 is there because QRect's right and bottom are inclusive.
    placed.moveLeft(qMax(area.left(), qMin(placed.left(), area.right() + 1 - size.width())));
    placed.moveTop(qMax(area.top(), qMin(placed.top(), area.bottom() + 1 - size.height())));
    // Does the arrow still point at the point? A bottom arrow moves along its edge as far as it can; a
    // side arrow's tip stays where it is on its edge; a window without an arrow stands anywhere.
    bool pointsThere = placed.topLeft() == wanted;
    if (m_frameView->pointerPosition() == Frame::PointerBottom) {
        // The point's distance from the window's centre. For example, a window 200 wide clamped to
        // left 1720, with the point at 1900: the centre is 1820 and the offset is 80, kept if the
        // frame view allows 80.
        const qreal offset = screenPoint.x() - (placed.left() + size.width() * 0.5);
        pointsThere = placed.top() == wanted.y() &&
                      std::fabs(offset) <= m_frameView->maximumPointerXOffset(size.width());
        if (pointsThere)
            m_frameView->setPointerXOffset(offset);
    }
    // An arrow that no longer reaches the point is hidden rather than left pointing elsewhere; the
    // flag has the next opening show it again.
    if (!pointsThere && m_frameView->pointerPosition() != Frame::PointerNone &&
        !m_frameView->shouldHidePointer()) {
        m_arrowHiddenToFit = true;
        m_frameView->setShouldHidePointer(true);
    }
    return placed.topLeft();
}

void TQFloatingWindow::observeParent(QWidget* parentWindow)
{
    stopObservingParent();
    m_observedParent = parentWindow;
    // The baseline that eventFilter compares Move and Resize events against.
    m_observedParentGeometry = parentWindow->geometry();
    parentWindow->installEventFilter(this);
    NotificationCenter::defaultCenter().addObserver(
        this, kQuickShareDialogShouldDetachNotification, QVariant(),
        [this](const Notification& notification) { onParentWindowDidChange(notification); });
}

void TQFloatingWindow::stopObservingParent()
{
    if (QWidget* parentWindow = m_observedParent.data())
        parentWindow->removeEventFilter(this);
    m_observedParent = nullptr;
    NotificationCenter::defaultCenter().removeObserver(this);
}

bool TQFloatingWindow::eventFilter(QObject* watched, QEvent* event)
{
    // One filter serves two roles: on the application for outside clicks, and on the observed
    // parent window. An outside press is eaten and closes the window, and ReleaseSwallower eats
    // the release that follows, so the widget under the cursor sees neither.
    if (m_followingClicks && isClickOutside(watched, event)) {
        ReleaseSwallower::takeNextRelease();
        performClose(nullptr);
        return true;
    }
    if (watched == m_observedParent) {
        const auto* parentWindow = m_observedParent.data();
        bool changed = false;
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            // Only a real change: a window system repeating the geometry it had is no move.
            changed = parentWindow->geometry() != m_observedParentGeometry;
            break;
        case QEvent::WindowStateChange:
            // Only becoming minimized counts; restoring or maximizing does not.
            changed = parentWindow->isMinimized();
            break;
        default:
            break;
        }
        if (changed)
            onParentWindowDidChange(Notification(Notifications::parentWindowDidChange,
                                                 QVariant::fromValue<QObject*>(m_observedParent.data()), {}));
    }
    return QWidget::eventFilter(watched, event);
}

void TQFloatingWindow::onParentWindowDidChange(const Notification& notification)
{
    // A notification whose object is this window itself is ignored. Otherwise watching stops and
    // the arrow is hidden, since the parent has moved from where it pointed.
    if (notification.objectAsQObject() == this)
        return;
    stopObservingParent();
    m_frameView->setShouldHidePointer(true);
}

// Returns a point in the parent's coordinates that keeps the whole frame inside the visible area,
// changing the arrow as it does; the point is unchanged when the frame already fits.
QPoint TQFloatingWindow::validatePoint(const QPoint& point, QWidget* parent)
{
    const QRect visible = FloatingWindows::availableGeometry(parent);
    const QPoint screenPoint = parent ? parent->mapToGlobal(point) : point;
    const QSize size = frame().size();
    const QRect wouldBe(frameOriginForPoint(screenPoint, false), size);
    if (visible.contains(wouldBe))
        return point;

    const int visibleBottom = visible.y() + visible.height();
    const bool below = wouldBe.y() + wouldBe.height() > visibleBottom;
    const bool pastRight = wouldBe.x() + wouldBe.width() > visible.x() + visible.width();
    const int parentWidth = parent ? parent->window()->frameGeometry().width() : 0;
    QPoint result = point;
    if (below) {
        // Free-standing, its bottom 2 points above the bottom of the visible area.
        m_frameView->setPointerPosition(TQFloatingWindowFrameView::PointerNone);
        const int screenY = visibleBottom - size.height() - 2;
        // Mapped back into the parent's coordinates, in which callers give the point.
        result.setY(parent ? parent->mapFromGlobal(QPoint(screenPoint.x(), screenY)).y() : screenY);
        if (pastRight)
            result.rx() -= parentWidth + size.width() + 4;
        updateLayout();
    } else if (pastRight && m_frameView->pointerPosition() != TQFloatingWindowFrameView::PointerBottom) {
        // The side arrow changes sides and the window goes to the parent's left. A bottom arrow has no
        // mirror image: its window stays where it points.
        m_frameView->setPointerPosition(-m_frameView->pointerPosition());
        result.rx() -= parentWidth + 2;
        updateLayout();
    }
    return result;
}

void TQFloatingWindow::center()
{
    const QWidget* parentWindow = parentWidget() ? parentWidget()->window() : nullptr;
    // Centres on the parent window, or on the available screen area when there is no parent.
    const QRect area = parentWindow ? parentWindow->geometry() : FloatingWindows::availableGeometry(nullptr);
    const QSize size = frame().size();
    setFrameOrigin(area.center() - QPoint(size.width() / 2, size.height() / 2));
}

void TQFloatingWindow::display()
{
    repaint();
}

void TQFloatingWindow::backgroundDragPressed(const QPoint& globalPosition)
{
    // The press point and the window's position are kept, so the window moves by the mouse's
    // distance from the press.
    m_dragging = true;
    m_dragStart = globalPosition;
    m_dragOrigin = pos();
}

void TQFloatingWindow::backgroundDragMoved(const QPoint& globalPosition)
{
    if (!m_dragging || globalPosition == m_dragStart)
        return;
    // pos() still at the drag origin means the window has not moved yet, so this is the drag's
    // first motion.
    if (pos() == m_dragOrigin) {
        // The drag begins.
        m_frameView->onWindowWillMove();
        // The window system moves it where it can (X11, Wayland toplevels); else we follow the mouse.
        if (QWindow* handle = windowHandle(); handle && handle->startSystemMove()) {
            // Once the window system moves the window, the motions that follow are ignored until
            // the next press.
            m_dragging = false;
            return;
        }
    }
    move(m_dragOrigin + globalPosition - m_dragStart);
}

void TQFloatingWindow::backgroundDragReleased()
{
    m_dragging = false;
}

void TQFloatingWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The outline is in the frame view's coordinates and is shifted by the view's position, the
    // shadow margin, into this widget's; only the shadow and the rim are painted here.
    const QPainterPath outline = m_frameView->outlinePath().translated(m_frameView->pos());
    SoftShadow::draw(painter, outline, SoftShadow::Shape::Fill, kShadowColor, kShadowOffset, kShadowBlur);
    painter.setPen(QPen(kRimColor, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);
}

void TQFloatingWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutFrameView();
}

void TQFloatingWindow::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    // Our own placements are not the user's moves; window systems may report them late.
    if (isWindow() && frame().topLeft() != m_placedAt)
        m_frameView->onWindowDidMove();
}

void TQFloatingWindow::closeEvent(QCloseEvent* event)
{
    // Whoever closes the window (the window system's close button, the program), the delegate may
    // keep it, as for Escape.
    if (auto* delegate = dynamic_cast<TQFloatingWindowDelegate*>(m_delegate.data());
        delegate && !delegate->windowShouldClose(this)) {
        event->ignore();
        return;
    }
    event->accept();
    // Emitted only for a close that the delegate lets through.
    emit windowWillClose();
}

void TQFloatingWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Showing and hiding start and stop the outside-click filter.
    followClicksOutside();
}

void TQFloatingWindow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    followClicksOutside();
}

void TQFloatingWindow::keyPressEvent(QKeyEvent* event)
{
    // Keys that the frame view handles go no further; all others go to QWidget.
    if (!m_frameView->performKeyEquivalent(event))
        QWidget::keyPressEvent(event);
}

void TQFloatingWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange)
        return;
    const bool key = isActiveWindow();
    // The frame view is told it became key only when it is not already observing moves; the
    // delegate hears of both gaining and losing key status.
    if (key && !m_frameView->isObservingMoves())
        m_frameView->onWindowDidBecomeKey();
    tellDelegate(key ? &TQFloatingWindowDelegate::windowDidBecomeKey
                     : &TQFloatingWindowDelegate::windowDidResignKey,
                 Notification(key ? Notifications::windowDidBecomeKey : Notifications::windowDidResignKey,
                              QVariant::fromValue<QObject*>(this), {}));
}

} // namespace tavrel

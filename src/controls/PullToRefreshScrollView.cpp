/*
 * A scroll area whose viewport is a clip view that can be scrolled above its top, uncovering a
 * header with a pull arrow, a release arrow and a spinner. Wheel and touchpad events go through
 * scrollWheel and scrollBy, which move the clip view's bounds origin. These are the view's own
 * events or, for a document that scrolls itself, those caught on its viewport by the event filter.
 * Each bounds change sets the arrows through viewBoundsChanged and resyncs the scroll bar. A
 * gesture that ends over the header starts loading; after kRefreshDuration, finish sends the
 * target's selector, calls the delegate, stops the spinner and settles the view back with an
 * animation.
 */
#include "controls/PullToRefreshScrollView.h"

#include "controls/ImageLayerView.h"
#include "controls/OwnedView.h"
#include "controls/PullToRefreshClipView.h"
#include "controls/SpinningIndicator.h"
#include "platform/ui/Animations.h"
#include "platform/ui/ImageRegistry.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/ResponderChain.h"

#include <QApplication>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <cmath>

namespace tavrel {

namespace {

// A line of a mouse wheel's notch, in points.
constexpr double kLineHeight = 20;

// How far a wheel event moves the content down (positive) or up, in points.
double pullDistance(const QWheelEvent* event)
{
    // Touchpads give pixel deltas, which are used as they are. Wheels give eighths of a degree,
    // 120 per notch, so one notch with 3 wheel lines moves 120 / 120 * 3 * 20 = 60 points.
    if (!event->pixelDelta().isNull())
        return event->pixelDelta().y();
    return event->angleDelta().y() / 120.0 * QApplication::wheelScrollLines() * kLineHeight;
}

// Keeps a view centred in its parent, its origin rounded down.
void centre(QWidget* view)
{
    const QRectF bounds(view->parentWidget()->rect());
    // A 25-wide part in a 100-wide parent lands at floor(50 - 12.5) = 37.
    view->move(int(std::floor(bounds.center().x() - view->width() / 2.0)),
               int(std::floor(bounds.center().y() - view->height() / 2.0)));
}

} // namespace

PullToRefreshScrollView::PullToRefreshScrollView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    m_clipView = new PullToRefreshClipView(this);
    // The clip view becomes the viewport, so its boundsChanged drives both the arrows and the
    // scroll bar.
    setViewport(m_clipView);
    connect(m_clipView, &PullToRefreshClipView::boundsChanged, this, [this] {
        viewBoundsChanged();
        updateScrollBars();
    });
    createHeaderView();
}

PullToRefreshScrollView::~PullToRefreshScrollView() = default;

QWidget* PullToRefreshScrollView::documentView() const
{
    return m_clipView->documentView();
}

void PullToRefreshScrollView::setDocumentView(QWidget* document)
{
    // The old list's viewport stops being filtered before the document is replaced.
    if (auto* old = qobject_cast<QAbstractScrollArea*>(documentView()))
        old->viewport()->removeEventFilter(this);
    m_clipView->setDocumentView(document);
    if (auto* scrolling = qobject_cast<QAbstractScrollArea*>(document)) {
        // A list scrolls itself; this view only pulls it down at its top. The list takes the keys
        // too: a Tab stop of this view's own would show nothing and do nothing.
        scrolling->viewport()->installEventFilter(this);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setFocusPolicy(Qt::NoFocus);
    } else {
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setFocusPolicy(Qt::StrongFocus);
    }
    sizeDocument();
    // A new header takes the place of the old one once the new document has been laid out.
    createHeaderView();
}

bool PullToRefreshScrollView::documentScrollsItself() const
{
    return qobject_cast<QAbstractScrollArea*>(documentView()) != nullptr;
}

void PullToRefreshScrollView::setDelegate(QObject* delegate)
{
    if (delegate == m_delegate)
        return;
    m_delegate = delegate;
    // The test is made once here; refreshPTRScrollViewContents checks this flag and also whether
    // the delegate still exists.
    m_delegateRespondsToRefresh = dynamic_cast<PullToRefreshDelegate*>(delegate) != nullptr;
}

bool PullToRefreshScrollView::overRefreshView() const
{
    // The view counts as over the header when the origin is at or above minimumScroll().
    return m_clipView->boundsOrigin().y() <= minimumScroll();
}

void PullToRefreshScrollView::createHeaderView()
{
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("refreshHeader"));
    OwnedView::replace(m_refreshHeader, header, m_clipView);
    m_clipView->layoutDocument();

    m_refreshArrow =
        new ImageLayerView(ImageRegistry::pixmap(QStringLiteral("pull-to-refresh-arrow")), header);
    m_releaseArrow = new ImageLayerView(ImageRegistry::pixmap(QStringLiteral("release-to-refresh")), header);
    m_refreshSpinner = new SpinningIndicator(header);
    for (QWidget* part : {static_cast<QWidget*>(m_refreshArrow), static_cast<QWidget*>(m_releaseArrow),
                          static_cast<QWidget*>(m_refreshSpinner)})
        centre(part);
    // Both arrows show until the first bounds change decides.
    m_refreshArrow->show();
    m_releaseArrow->show();
    header->installEventFilter(this);
    header->show();
    // The header is lowered so that the document covers it except where it has been pulled past
    // the top.
    header->lower();
}

void PullToRefreshScrollView::viewBoundsChanged()
{
    // While refreshing, both arrows stay hidden behind the spinner.
    if (m_isRefreshing)
        return;
    if (!overRefreshView()) {
        m_refreshArrow->show();
        m_refreshArrow->setRotation(2 * M_PI);
        m_releaseArrow->hide();
        m_releaseArrow->setRotation(M_PI / 2);
        m_overHeaderView = false;
    } else {
        m_refreshArrow->hide();
        m_refreshArrow->setRotation(M_PI);
        m_releaseArrow->show();
        m_releaseArrow->setRotation(2 * M_PI);
        // scrollWheel reads this flag at a gesture's end to decide whether to start loading.
        m_overHeaderView = true;
    }
}

void PullToRefreshScrollView::wheelEvent(QWheelEvent* event)
{
    scrollWheel(event);
}

void PullToRefreshScrollView::scrollWheel(QWheelEvent* event)
{
    // The test comes before settle, while the origin is still over the header. startLoading sets
    // m_isRefreshing, so another gesture end does not start loading again.
    if (event->phase() == Qt::ScrollEnd && m_overHeaderView && !m_isRefreshing)
        startLoading();
    event->accept();
    switch (event->phase()) {
    case Qt::ScrollBegin:
        // A new touch stops a settle animation that is running, so the finger takes over from
        // where the view is.
        if (m_settling)
            m_settling->stop();
        break;
    case Qt::ScrollEnd:
        // Let go: back to where the view may rest.
        settle();
        // A gesture's end moves nothing itself; only the settle animation moves the view.
        return;
    default:
        break;
    }
    // Only a finger on the touchpad pulls beyond the top; momentum and wheels stop there.
    const bool elastic = event->phase() == Qt::ScrollBegin || event->phase() == Qt::ScrollUpdate;
    // The sign is flipped: a pull down, which is positive, lowers the origin.
    scrollBy(-pullDistance(event), elastic);
}

void PullToRefreshScrollView::scrollBy(double dy, bool elastic)
{
    const QPointF origin = m_clipView->boundsOrigin();
    double proposed = origin.y() + dy;
    if (auto* scrolling = qobject_cast<QAbstractScrollArea*>(documentView())) {
        QScrollBar* bar = scrolling->verticalScrollBar();
        // The view is pulling when it is already past the top, or when it moves up toward the
        // start while the list is at its top.
        const bool pulling = origin.y() < 0 || (dy < 0 && bar->value() == bar->minimum());
        if (!pulling) {
            // The list moves in whole steps; dy 12.6 moves it 13.
            bar->setValue(bar->value() + int(std::lround(dy)));
            return;
        }
        // If a pull is reversed past 0, the remainder scrolls the list. From origin -5 with dy 12,
        // proposed is 7, so the list moves 7 and the origin becomes 0.
        if (proposed > 0) {
            bar->setValue(bar->value() + int(std::lround(proposed)));
            proposed = 0;
        }
    }
    const QPointF constrained = m_clipView->constrainScrollPoint(QPointF(origin.x(), proposed));
    // qMin lets an elastic move go past the top but never past the bottom. With constrained 0 and
    // proposed -30, the origin goes to -30 when elastic and to 0 otherwise.
    scrollTo(elastic ? qMin(proposed, constrained.y()) : constrained.y());
}

void PullToRefreshScrollView::scrollTo(double y)
{
    m_clipView->setBoundsOrigin(QPointF(m_clipView->boundsOrigin().x(), y));
}

void PullToRefreshScrollView::settle()
{
    const double from = m_clipView->boundsOrigin().y();
    const double to = m_clipView->constrainScrollPoint(m_clipView->boundsOrigin()).y();
    if (m_settling)
        m_settling->stop();
    // The running animation is stopped even when the view is already at rest and no new one
    // starts.
    if (from == to)
        return;
    QVariantAnimation* animation =
        Animations::variant(from, to, Animations::kNormal, Animations::Curve::EaseOut, this);
    connect(animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { scrollTo(value.toDouble()); });
    m_settling = animation;
    Animations::start(animation);
}

void PullToRefreshScrollView::startLoading()
{
    m_isRefreshing = true;
    emit isRefreshingChanged(true);
    m_refreshArrow->hide();
    m_releaseArrow->hide();
    m_refreshSpinner->startAnimation();
    // Loading always lasts kRefreshDuration, whatever the target or the delegate do.
    QTimer::singleShot(kRefreshDuration.milliseconds(), this, &PullToRefreshScrollView::finish);
}

void PullToRefreshScrollView::finish()
{
    if (m_target && !m_selector.isEmpty())
        ResponderChain::send(m_selector, this, m_target);
    // The target and the delegate are told before stopLoading resets the arrows and scrolls the
    // header away.
    refreshPTRScrollViewContents();
    stopLoading();
}

void PullToRefreshScrollView::refreshPTRScrollViewContents()
{
    if (!m_delegateRespondsToRefresh || !m_delegate)
        return;
    if (auto* delegate = dynamic_cast<PullToRefreshDelegate*>(m_delegate.data()))
        delegate->ptrScrollViewDidTriggerRefresh(this);
}

void PullToRefreshScrollView::stopLoading()
{
    m_refreshArrow->show();
    m_refreshArrow->setRotation(2 * M_PI);
    m_releaseArrow->hide();
    m_refreshSpinner->stopAnimation();
    // The flag is cleared before settle, so the bounds changes of the animation update the arrows
    // again.
    m_isRefreshing = false;
    emit isRefreshingChanged(false);
    // The document rectangle no longer reaches over the header: it scrolls away.
    settle();
}

void PullToRefreshScrollView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    sizeDocument();
}

void PullToRefreshScrollView::sizeDocument()
{
    QWidget* document = documentView();
    // A document that scrolls itself is not resized here; it only gets laid out.
    if (document && !documentScrollsItself()) {
        // As wide as the view; as high as it asks to be.
        const int height =
            qBound(document->minimumHeight(), document->sizeHint().height(), document->maximumHeight());
        document->resize(m_clipView->width(), qMax(height, document->minimumHeight()));
    }
    m_clipView->layoutDocument();
    updateScrollBars();
}

void PullToRefreshScrollView::updateScrollBars()
{
    // The flag keeps scrollContentsBy from moving the view back while setRange and setValue adjust
    // the bar.
    m_updatingScrollBars = true;
    QScrollBar* bar = verticalScrollBar();
    const QRectF document = m_clipView->documentRect();
    // With the document's bottom at 900 and a clip view 600 high, the maximum is 300; an origin of
    // -40, pulled past the top, shows as 0.
    const int maximum = int(std::ceil(qMax(0.0, document.bottom() - m_clipView->height())));
    bar->setRange(0, maximum);
    bar->setPageStep(m_clipView->height());
    bar->setSingleStep(int(kLineHeight));
    bar->setValue(int(std::lround(qBound(0.0, m_clipView->boundsOrigin().y(), double(maximum)))));
    m_updatingScrollBars = false;
}

// The offsets are ignored, and the bar's value gives the new origin instead.
void PullToRefreshScrollView::scrollContentsBy(int, int)
{
    // The scroll bar was dragged.
    if (!m_updatingScrollBars && !documentScrollsItself())
        scrollTo(verticalScrollBar()->value());
}

bool PullToRefreshScrollView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_refreshHeader && event->type() == QEvent::Resize) {
        for (QWidget* part : {static_cast<QWidget*>(m_refreshArrow), static_cast<QWidget*>(m_releaseArrow),
                              static_cast<QWidget*>(m_refreshSpinner)})
            centre(part);
        // Returning false lets the header still handle its own resize.
        return false;
    }
    auto* scrolling = qobject_cast<QAbstractScrollArea*>(documentView());
    if (event->type() == QEvent::Wheel && scrolling && watched == scrolling->viewport()) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        const QScrollBar* bar = scrolling->verticalScrollBar();
        const bool atTop = bar->value() == bar->minimum();
        const bool gesture = wheel->phase() == Qt::ScrollBegin || wheel->phase() == Qt::ScrollUpdate;
        // A list pulled down keeps getting its wheel events here until the pull is undone.
        // Momentum only pulls further while refreshing.
        const bool pulledDown = m_clipView->boundsOrigin().y() < 0;
        const bool pullsFurther = atTop && pullDistance(wheel) > 0 && (gesture || m_isRefreshing);
        // This view takes what pulls the list down at its top, and every gesture's end.
        if (pulledDown || pullsFurther || wheel->phase() == Qt::ScrollEnd) {
            scrollWheel(wheel);
            return true;
        }
    }
    // Any other wheel event reaches the list, which scrolls itself.
    return QAbstractScrollArea::eventFilter(watched, event);
}

} // namespace tavrel

/*
 * Plays the opening zoom. openFile() places a borderless, click-through window holding the picture
 * over the view, then grows it and fades it out over kSeconds in one parallel animation group. The
 * group is a child of the window and records the window under the kFlashWindow property, so
 * animationDidStop() can find and close it once the group finishes. Closing deletes the window,
 * and with it the group. m_windows holds QPointers, so windows() lists only windows that still
 * exist.
 */
#include "platform/ui/OpeningAnimation.h"

#include "platform/ui/Animations.h"
#include "platform/ui/FloatingWindows.h"

#include <QCoreApplication>
#include <QPainter>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QWidget>

namespace tavrel {

namespace {

// Property name that links an animation group to its window; animationDidStop reads it back.
const char* const kFlashWindow = "FlashWindow";

// The picture, scaled into the window whatever size the window has, keeping its proportions.
class FlashWindow : public QWidget
{
public:
    // A top-most tool-tip window that does not accept focus, so showing it never takes the
    // keyboard from the window being opened.
    explicit FlashWindow(const QPixmap& image)
        : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint),
          m_image(image)
    {
        setObjectName(QStringLiteral("OpeningAnimation"));
        // With this attribute, close() deletes the window, which is how animationDidStop frees
        // both the window and its animation group.
        setAttribute(Qt::WA_DeleteOnClose);
        setAttribute(Qt::WA_ShowWithoutActivating);
        // Clicks pass through to whatever lies beneath while the animation plays.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Without a compositing manager, X paints a translucent window's clear parts black: the
        // picture then stands on the window's own colour.
        if (FloatingWindows::showsTranslucency()) {
            setAttribute(Qt::WA_TranslucentBackground);
        } else {
            setAutoFillBackground(true);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QSizeF size = m_image.deviceIndependentSize();
        // Fits the logical size into the window and centres it: a 200×100 picture in a 400×300
        // window is drawn at 400×200 from (0, 50).
        size.scale(QSizeF(this->size()), Qt::KeepAspectRatio);
        const QRectF target(QPointF((width() - size.width()) / 2.0, (height() - size.height()) / 2.0), size);
        painter.drawPixmap(target, m_image, QRectF(m_image.rect()));
    }

private:
    QPixmap m_image;
};

} // namespace

OpeningAnimation::OpeningAnimation(QObject* parent) : QObject(parent) {}

OpeningAnimation* OpeningAnimation::sharedInstance()
{
    // Created on the first call and parented to the application object, so it is deleted along
    // with the application.
    static auto* instance = new OpeningAnimation(QCoreApplication::instance());
    return instance;
}

bool OpeningAnimation::openFile(const QString& file, const QPixmap& image, const QPointF& at, QWidget* view)
{
    Q_UNUSED(file);
    if (image.isNull() || !view)
        return false;
    // Uses the logical size, kept at least 1×1 so that even a degenerate image size still gives a
    // window.
    const QSize size = image.deviceIndependentSize().toSize().expandedTo(QSize(1, 1));
    const QRect start(view->mapToGlobal(at.toPoint()), size);
    // Grows by kGrowth on every side: a 200×100 start at (50, 50) ends as 400×300 at (-50, -50).
    const QRect end = start.adjusted(-kGrowth, -kGrowth, kGrowth, kGrowth);

    auto* window = new FlashWindow(image);
    window->setGeometry(start);
    window->show();
    m_windows.append(window);

    // Parented to the window, so the group is destroyed together with it.
    auto* group = new QParallelAnimationGroup(window);
    group->setProperty(kFlashWindow, QVariant::fromValue<QObject*>(window));
    group->addAnimation(
        Animations::property(window, "windowOpacity", 0.0, kSeconds, Animations::Curve::EaseInOut, group));
    group->addAnimation(
        Animations::property(window, "geometry", end, kSeconds, Animations::Curve::EaseInOut, group));
    // Only the finished signal ends the animation. Using this object as the context drops the
    // connection if the singleton is destroyed first.
    connect(group, &QAbstractAnimation::finished, this, [this, group] { animationDidStop(group, true); });
    Animations::start(group);
    return true;
}

bool OpeningAnimation::openFileFromFrame(const QString& file, const QPixmap& image, const QRectF& frame,
                                         QWidget* view)
{
    if (image.isNull() || !view || frame.isEmpty())
        return false;
    const qreal ratio = view->devicePixelRatioF();
    // Scaled in device pixels so the picture stays sharp. A 100×50 frame at ratio 2 asks for
    // 200×100 pixels, kept in proportion, and setting the ratio brings the logical size back
    // within the frame.
    QPixmap fitted =
        image.scaled((frame.size() * ratio).toSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    fitted.setDevicePixelRatio(ratio);
    const QSizeF size = fitted.deviceIndependentSize();
    // Centres the fitted picture in the frame: a square image in a 100×50 frame at (10, 10) with
    // ratio 1 becomes 50×50 at (35, 10).
    const QPointF origin(frame.x() + (frame.width() - size.width()) / 2.0,
                         frame.y() + (frame.height() - size.height()) / 2.0);
    return openFile(file, fitted, origin, view);
}

void OpeningAnimation::animationDidStop(QAbstractAnimation* animation, bool finished)
{
    Q_UNUSED(finished);
    auto* window = qobject_cast<QWidget*>(animation->property(kFlashWindow).value<QObject*>());
    m_windows.removeAll(window);
    // Also drops entries for windows that were already deleted elsewhere.
    m_windows.removeAll(nullptr);
    // The window may already be gone, in which case only the list is cleaned.
    if (window)
        window->close();
}

QList<QWidget*> OpeningAnimation::windows() const
{
    QList<QWidget*> shown;
    for (const QPointer<QWidget>& window : m_windows)
        if (window)
            shown.append(window);
    return shown;
}

} // namespace tavrel

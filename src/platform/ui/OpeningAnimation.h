#pragma once

#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPointF>
#include <QPointer>

class QAbstractAnimation;
class QRectF;
class QWidget;

namespace tavrel {

// The short zoom that goes with the opening of a document: its picture, in a borderless window above
// every other, grows by kGrowth points on every side while it fades out, then the window closes. It
// never delays the opening, which the caller requests itself, before or after.
class OpeningAnimation : public QObject
{
    Q_OBJECT
public:
    static constexpr double kSeconds = 0.15;
    static constexpr int kGrowth = 100;

    static OpeningAnimation* sharedInstance();

    // Plays the animation of the image, at its own size, from the point of the view (where the image's
    // top-left corner stands there). False, showing nothing, without an image or a view. The file takes
    // no part in it.
    bool openFile(const QString& file, const QPixmap& image, const QPointF& at, QWidget* view);
    // The same for an image drawn fitted into a frame of the view (its proportions kept, centred): the
    // animation starts from the picture as it stands there.
    bool openFileFromFrame(const QString& file, const QPixmap& image, const QRectF& frame, QWidget* view);
    // The end of an animation: its window closes and goes.
    void animationDidStop(QAbstractAnimation* animation, bool finished);

    // The windows of the animations that run now (each starts where the image stood).
    QList<QWidget*> windows() const;

private:
    explicit OpeningAnimation(QObject* parent = nullptr);

    QList<QPointer<QWidget>> m_windows;
};

} // namespace tavrel

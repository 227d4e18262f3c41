/*
 * Tests Animations and OpeningAnimation. With the global factor at 0, which these tests expect, an
 * animation reaches its end value and finishes inside start. A FactorOverride sets the factor for
 * its scope, so durations scale and real-time runs can be observed. The easing curves are checked
 * at sample points. The shared OpeningAnimation opens a window over the view where a picture
 * stood, grows and fades it, then removes it.
 */
#include "platform/ui/Animations.h"

#include "platform/ui/OpeningAnimation.h"
#include "support/WaitUntil.h"

#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QTest>
#include <QVariantAnimation>
#include <QWidget>
#include <gtest/gtest.h>

namespace tavrel {
namespace {

TEST(Animations, AtFactorZeroAnAnimationEndsBeforeStartReturns)
{
    ASSERT_EQ(Animations::factor(), 0.0) << "the interface tests run without animation";
    QWidget widget;
    widget.move(0, 0);
    QPropertyAnimation* slide = Animations::property(&widget, "pos", QPoint(120, 0), Animations::kNormal);
    QSignalSpy finished(slide, &QAbstractAnimation::finished);
    Animations::start(slide);
    // At factor 0 the widget is already at its end position and finished has fired once, before
    // any event loop runs.
    EXPECT_EQ(widget.pos(), QPoint(120, 0));
    EXPECT_EQ(finished.count(), 1);

    QVariantAnimation* drawer = Animations::variant(0.0, 80.0, Animations::kShort);
    QVariant last;
    QObject::connect(drawer, &QVariantAnimation::valueChanged, [&](const QVariant& v) { last = v; });
    Animations::start(drawer);
    EXPECT_EQ(last.toDouble(), 80.0);

    Animations::fade(&widget, 0.0);
    EXPECT_EQ(Animations::opacity(&widget), 0.0);
}

TEST(Animations, TheFactorScalesTheDesignsDurations)
{
    const Animations::FactorOverride normalSpeed(1.0);
    // At factor 1 the named durations are the design's own: 250 ms for normal and 150 ms for
    // short.
    EXPECT_EQ(Animations::milliseconds(Animations::kNormal), 250);
    EXPECT_EQ(Animations::milliseconds(Animations::kShort), 150);
    {
        const Animations::FactorOverride slow(2.0);
        // The nested override doubles short from 150 to 300. It ends with its scope, so the
        // property animation below is back at 250.
        EXPECT_EQ(Animations::milliseconds(Animations::kShort), 300);
    }
    QWidget widget;
    // With no duration given, a property animation takes the normal 250 ms.
    QPropertyAnimation* slide = Animations::property(&widget, "pos", QPoint(50, 0));
    EXPECT_EQ(slide->duration(), 250);
    Animations::start(slide);
    EXPECT_EQ(slide->state(), QAbstractAnimation::Running);
    // At factor 1 the slide runs in real time, so the test waits up to 5 s for it to arrive.
    EXPECT_TRUE(QTest::qWaitFor([&] { return widget.pos() == QPoint(50, 0); }, 5000));
}

TEST(Animations, CurvesEaseAsNamed)
{
    using Curve = Animations::Curve;
    EXPECT_DOUBLE_EQ(Animations::easingCurve(Curve::Linear).valueForProgress(0.25), 0.25);
    // Halfway through, ease-in has covered under 0.4 and ease-out over 0.6, while ease-in-out is
    // near 0.5. Every curve ends at 1.
    EXPECT_LT(Animations::easingCurve(Curve::EaseIn).valueForProgress(0.5), 0.4);
    EXPECT_GT(Animations::easingCurve(Curve::EaseOut).valueForProgress(0.5), 0.6);
    EXPECT_NEAR(Animations::easingCurve(Curve::EaseInOut).valueForProgress(0.5), 0.5, 0.01);
    for (const Curve curve : {Curve::Linear, Curve::EaseIn, Curve::EaseOut, Curve::EaseInOut})
        EXPECT_NEAR(Animations::easingCurve(curve).valueForProgress(1.0), 1.0, 1e-6);
}

// The opening zoom: nothing without a picture or a view; otherwise a window where the picture stood that
// grows by a hundred points on every side while it fades, then goes.
TEST(OpeningAnimation, GrowsFromWhereThePictureStoodAndLeavesNoWindow)
{
    OpeningAnimation* animation = OpeningAnimation::sharedInstance();
    QWidget view;
    view.setGeometry(100, 100, 300, 200);
    view.show();
    QPixmap picture(32, 24);
    picture.fill(Qt::red);
    // Without a picture or without a view nothing opens, and no window is left.
    EXPECT_FALSE(animation->openFile(QString(), QPixmap(), QPointF(10, 10), &view));
    EXPECT_FALSE(animation->openFile(QString(), picture, QPointF(10, 10), nullptr));
    EXPECT_TRUE(animation->windows().isEmpty());

    const Animations::FactorOverride normalSpeed(1.0);
    ASSERT_TRUE(animation->openFile(QString(), picture, QPointF(10, 20), &view));
    ASSERT_EQ(animation->windows().size(), 1);
    QPointer<QWidget> window = animation->windows().constFirst();
    // The window starts at the picture's own size, placed at the given point mapped from view
    // coordinates to the screen.
    const QRect start(view.mapToGlobal(QPoint(10, 20)), QSize(32, 24));
    EXPECT_EQ(window->geometry(), start);
    EXPECT_TRUE(window->isVisible());
    QRect largest = start;
    // Every geometry seen until the window is deleted is merged into largest, so the check covers
    // the whole growth.
    EXPECT_TRUE(test::waitUntil(
        [&] {
            if (window)
                largest = largest.united(window->geometry());
            return window.isNull();
        },
        5000));
    // The growth stays within 100 pixels on each side and is wider than the start.
    EXPECT_TRUE(start.adjusted(-100, -100, 100, 100).contains(largest));
    EXPECT_GT(largest.width(), start.width());
    EXPECT_TRUE(animation->windows().isEmpty());

    // A picture drawn fitted into a frame starts from the picture as it stands there.
    QPixmap tall(40, 80);
    tall.fill(Qt::blue);
    // A 40x80 picture fitted into a 60x40 frame scales by 40/80 = 0.5 to 20x40 and is centred
    // across, at (60 − 20) / 2 = 20, which gives the expected rectangle.
    ASSERT_TRUE(animation->openFileFromFrame(QString(), tall, QRectF(0, 0, 60, 40), &view));
    ASSERT_EQ(animation->windows().size(), 1);
    EXPECT_EQ(animation->windows().constFirst()->geometry(),
              QRect(view.mapToGlobal(QPoint(20, 0)), QSize(20, 40)));
    EXPECT_TRUE(test::waitUntil([&] { return animation->windows().isEmpty(); }, 5000));
}

} // namespace
} // namespace tavrel

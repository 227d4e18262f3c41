/*
 * Exercises the host-view widgets. It covers how TQHostView fills itself, places its image and
 * sends its double-click command; how TQHighlightHostView reacts to drag notifications; the
 * direction and hiding of TQGradientView; the band and hairline of TQShadowedBox; and how
 * TQWindowController sits behind its window and owns it. Most tests render a widget offscreen into
 * an image and compare single pixels with exact colours. Table-driven tests run each row under
 * SCOPED_TRACE, so a failure names its row.
 */
#include "controls/TQGradientView.h"
#include "controls/TQHighlightHostView.h"
#include "controls/TQHostView.h"
#include "controls/TQShadowedBox.h"
#include "controls/TQWindowController.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/ui/CommandTable.h"
#include "platform/ui/DragBus.h"
#include "platform/ui/ResponderChain.h"
#include "support/ui/WidgetTesting.h"

#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace tavrel {
namespace {

// The image starts fully transparent, so any pixel the widget leaves unpainted reads alpha 0. The
// gradient test's hidden case depends on this.
QImage renderWidget(QWidget& widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image);
    return image;
}

// A single-colour pixmap means every pixel of the placed image reads the same colour, so one
// sample shows whether the image covers a point.
QPixmap solid(const QSize& size, const QColor& color)
{
    QPixmap pixmap(size);
    pixmap.fill(color);
    return pixmap;
}

// Both colours differ from white and from each other, so a sampled pixel tells apart image, fill
// and default background.
const QColor kImageColor(0x26, 0x5F, 0x99);
const QColor kFill(0xF2, 0xF2, 0xF2);

TEST(HostView, FillsWithItsColourAndPlacesTheImageStretchedOrFitted)
{
    struct Row
    {
        const char* name;
        QColor colour;
        // An empty size means no image is set, and such rows also expect an empty image rectangle.
        QSize image; // empty: none
        QSizeF border;
        bool proportionally;
        QRectF expected; // where the image lands
    };
    // All rows use a 200x100 view. Stretched with a 10x5 border: 200-20 by 100-10 gives 180x90 at
    // (10,5). The fitted square's inset is 180x80, so it takes 80x80, centred at x = 10+(180-80)/2
    // = 60. The tall 10x40 image scales by 2.5 to 25x100, and its offset of 87.5 shows as 87. The
    // wide 80x20 image in a 200x60 inset scales by min(2.5, 3) to 200x50, at y = 20+(60-50)/2 =
    // 25.
    const std::vector<Row> rows{
        {"nothing set: white", QColor(), {}, {}, false, {}},
        {"a colour only", kFill, {}, {}, false, {}},
        {"stretched inside the border", kFill, {10, 30}, {10, 5}, false, {10, 5, 180, 90}},
        {"a square fitted: the smaller side of the inset, centred",
         kFill,
         {20, 20},
         {10, 10},
         true,
         {60, 10, 80, 80}},
        {"a tall image fitted to the height", kFill, {10, 40}, {0, 0}, true, {87, 0, 25, 100}},
        {"a wide image fitted to the width", kFill, {80, 20}, {0, 20}, true, {0, 25, 200, 50}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TQHostView view;
        view.resize(200, 100);
        // An invalid colour leaves the view at its default, which the pixel checks below take as
        // white.
        if (row.colour.isValid())
            view.setBackgroundColor(row.colour);
        if (!row.image.isEmpty())
            view.setBackgroundImage(solid(row.image, kImageColor));
        view.setBorder(row.border);
        view.setDrawProportionally(row.proportionally);
        EXPECT_EQ(view.imageRect(), row.expected);

        const QImage image = renderWidget(view);
        const QColor background = row.colour.isValid() ? row.colour : QColor(Qt::white);
        // Sampling at pixel centres asks whether the image rectangle covers that corner pixel. An
        // empty rectangle contains nothing, so the background is expected there.
        EXPECT_EQ(image.pixelColor(0, 0), row.expected.contains(0.5, 0.5) ? kImageColor : background);
        EXPECT_EQ(image.pixelColor(199, 99), row.expected.contains(199.5, 99.5) ? kImageColor : background);
        if (!row.expected.isEmpty()) {
            EXPECT_EQ(image.pixelColor(row.expected.center().toPoint()), kImageColor);
        }
    }
}

// A window controller that counts the double-click command it receives.
class OpeningController : public TQWindowController, public CommandResponder
{
    Q_OBJECT
public:
    void openItem(QObject* sender)
    {
        ++opened;
        lastSender = sender;
    }
    // The table is built once and maps the selector "openItem:" to openItem. It is what lets the
    // responder chain deliver that command to this controller.
    const CommandTable& commandTable() const override
    {
        static const CommandTable table =
            CommandTableOf<OpeningController>().on(QLatin1String("openItem:"), &OpeningController::openItem);
        return table;
    }
    int opened = 0;
    QObject* lastSender = nullptr;
};

TEST(HostView, OnlyTheSecondClickOfADoubleClickSendsTheDoubleAction)
{
    struct Row
    {
        const char* name;
        int clicks;
        bool withAction;
        int expected;
    };
    const std::vector<Row> rows{
        {"single click", 1, true, 0},
        {"double click", 2, true, 1},
        {"triple click: the third press is no double click", 3, true, 1},
        {"double click without an action", 2, false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        OpeningController controller;
        // The window is heap-allocated and handed to the controller. The last test shows the
        // controller deletes it, so each row's window goes away with its controller.
        auto* window = new QWidget;
        controller.setWindow(window);
        auto* layout = new QVBoxLayout(window);
        auto* field = new QLineEdit;
        auto* host = new TQHostView;
        host->setMinimumSize(120, 80);
        layout->addWidget(field);
        layout->addWidget(host);
        if (row.withAction)
            host->setDoubleAction(QStringLiteral("openItem:"));
        ASSERT_TRUE(test::showAndExpose(window));
        window->activateWindow();
        field->setFocus();

        // With three clicks only the second press counts as a double click, so the expected count
        // stays at 1.
        test::multiClick(host, QPoint(30, 30), row.clicks);
        // No target: the command went from the focused field up to the window's controller.
        EXPECT_EQ(controller.opened, row.expected);
        if (row.expected) {
            EXPECT_EQ(controller.lastSender, host);
        }
    }
}

// Here the target is no window's controller: with a target set, the command goes straight to it.
TEST(HostView, ADoubleClickGoesToItsTargetWhenOneIsSet)
{
    OpeningController target;
    TQHostView host;
    host.resize(100, 60);
    host.setTarget(&target);
    host.setDoubleAction(QStringLiteral("openItem:"));
    ASSERT_TRUE(test::showAndExpose(&host));
    test::multiClick(&host, QPoint(10, 10), 2);
    EXPECT_EQ(target.opened, 1);
}

TEST(HighlightHostView, OutlinesItselfBetweenAHighlightAndTheNextClean)
{
    QWidget parent;
    parent.resize(100, 80);
    auto* view = new TQHighlightHostView(&parent);
    view->setGeometry(0, 0, 100, 80);
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // The outline colour is compared as an exact RGB value, so any change to the highlight colour
    // must be made here too.
    const QRgb outline = qRgb(0xB4, 0xD4, 0xFF);

    center.post(DragBus::kDragAreaHighlightNotification);
    EXPECT_TRUE(view->highlightDrag());
    QImage image = renderWidget(*view);
    // A 3-point frame inside the edges, the inside untouched.
    for (const QPoint& point : {QPoint(0, 0), QPoint(2, 40), QPoint(50, 77), QPoint(99, 79)})
        EXPECT_EQ(image.pixel(point), outline) << point.x() << "," << point.y();
    EXPECT_EQ(image.pixelColor(3, 40), QColor(Qt::white));

    center.post(DragBus::kDragAreaCleanNotification);
    EXPECT_FALSE(view->highlightDrag());
    image = renderWidget(*view);
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::white));

    // Without a parent it no longer listens.
    view->setParent(nullptr);
    center.post(DragBus::kDragAreaHighlightNotification);
    EXPECT_FALSE(view->highlightDrag());
    // Reparenting the view makes it respond to the highlight notification again.
    view->setParent(&parent);
    center.post(DragBus::kDragAreaHighlightNotification);
    EXPECT_TRUE(view->highlightDrag());
}

TEST(GradientView, FillsTheGivenRectangleFromStartToEndUnlessHidden)
{
    TQGradientView view;
    view.resize(40, 100);
    view.setStartColor(Qt::black);
    view.setEndColor(Qt::white);

    // 90 degrees runs from the bottom up; -90 from the top down.
    QImage image = renderWidget(view);
    // The lightness thresholds leave room for rounding at the ends of the gradient. At the default
    // angle the bottom row is black and the top row is white.
    EXPECT_LT(image.pixelColor(20, 99).lightness(), 10);
    EXPECT_GT(image.pixelColor(20, 0).lightness(), 245);
    view.setAngle(-90);
    image = renderWidget(view);
    EXPECT_LT(image.pixelColor(20, 0).lightness(), 10);

    // Drawn into a rectangle of the caller's, it fills that rectangle only.
    QImage canvas(40, 100, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        view.drawRect(painter, QRectF(0, 0, 40, 10));
    }
    EXPECT_EQ(canvas.pixelColor(20, 5).alpha(), 255);
    EXPECT_EQ(canvas.pixelColor(20, 50).alpha(), 0);

    // Hidden, nothing at all is drawn: the view is not opaque, what lies behind shows.
    view.setShouldHideGradient(true);
    image = renderWidget(view);
    EXPECT_EQ(image.pixelColor(20, 0).alpha(), 0);
    EXPECT_EQ(image.pixelColor(20, 99).alpha(), 0);
    EXPECT_FALSE(view.testAttribute(Qt::WA_OpaquePaintEvent));
}

TEST(ShadowedBox, DrawsAShadowBandOnTopAndAHairlineAtTheBottom)
{
    TQShadowedBox box;
    box.resize(60, 30);
    QImage image(box.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    // Rendering with DrawChildren alone leaves out the widget's own window background, so the band
    // and hairline are drawn over the white prefilled image.
    box.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);

    // The band darkens towards the top edge, over three rows; the bottom row is the hairline.
    EXPECT_LT(image.pixelColor(30, 0).lightness(), image.pixelColor(30, 2).lightness());
    EXPECT_LT(image.pixelColor(30, 0).lightness(), 200);
    EXPECT_EQ(image.pixelColor(30, 3), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(30, 15), QColor(Qt::white));
    EXPECT_EQ(image.pixel(30, 29), qRgb(0xE8, 0xE8, 0xE8));
    EXPECT_EQ(image.pixelColor(30, 28), QColor(Qt::white));
    // An angle of -90 runs from the top down, matching the band being darkest at the top edge.
    EXPECT_EQ(box.shadowBand()->angle(), -90);
}

TEST(WindowController, StandsBehindItsWindowAndOwnsIt)
{
    // The QPointer turns null once the window is deleted, which is how ownership is checked after
    // the controller's scope ends.
    QPointer<QWidget> window = new QWidget;
    {
        OpeningController controller;
        controller.setWindow(window);
        auto* field = new QLineEdit(window);
        // A command nobody in the window answers reaches the controller.
        ASSERT_TRUE(ResponderChain::send(QStringLiteral("openItem:"), field, nullptr, field));
        EXPECT_EQ(controller.opened, 1);
    }
    // The controller went out of scope above and took its window with it.
    EXPECT_TRUE(window.isNull());
}

} // namespace
} // namespace tavrel

#include "HostViewsTest.moc"

/*
 * Tests the box button, which routes single and double clicks through its cell to a responder and
 * lets its owner's action and target take over from a new cell. They also cover how it paints its
 * tile and centred image, and how the tracking button passes hover to its cell only while enabled.
 * ClickTarget records each command it receives by name, so each test compares one list against the
 * expected order. makeButton builds a shown 48 by 48 button whose cell sends "open:", and
 * optionally "openTwice:", to the fixture's target.
 */
#include "ControlTestSupport.h"
#include "controls/TQBoxButton.h"
#include "controls/TQButtonCell.h"
#include "controls/TQHoverdButtonCell.h"
#include "controls/TQTrackingButton.h"
#include "platform/runtime/Timing.h"
#include "platform/ui/CommandTable.h"
#include "platform/ui/ImageRegistry.h"
#include "support/WaitUntil.h"
#include "support/ui/WidgetTesting.h"

#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace tavrel {
namespace {

// A responder that answers "open:" and "openTwice:" through its command table, appending "open" or
// "double" to received so tests can check both which commands arrived and in what order.
class ClickTarget : public QObject, public CommandResponder
{
    Q_OBJECT
public:
    QStringList received;
    void open(QObject* sender)
    {
        received << QStringLiteral("open");
        // Dispatch is expected to pass the clicked control as sender; a null sender fails the test
        // here rather than later.
        EXPECT_NE(sender, nullptr);
    }
    void openTwice(QObject*) { received << QStringLiteral("double"); }
    const CommandTable& commandTable() const override
    {
        // Built once on first call and shared by every ClickTarget; methods are bound as member
        // pointers, so dispatch runs them on whichever instance it is given.
        static const CommandTable table = CommandTableOf<ClickTarget>()
                                              .on(QLatin1String("open:"), &ClickTarget::open)
                                              .on(QLatin1String("openTwice:"), &ClickTarget::openTwice);
        return table;
    }
};

class BoxButtonTest : public ::testing::Test
{
protected:
    // A box button whose cell may have a double action; single and double clicks go to the target.
    std::unique_ptr<TQBoxButton> makeButton(bool withDoubleAction)
    {
        auto cell = std::make_shared<TQButtonCell>();
        cell->setCommand(QStringLiteral("open:"));
        cell->setTarget(&target);
        if (withDoubleAction)
            cell->setDoubleCommand(QStringLiteral("openTwice:"));
        auto button = std::make_unique<TQBoxButton>(cell);
        button->resize(48, 48);
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value; a failed expose still returns the button and the test goes on.
        EXPECT_TRUE(test::showAndExpose(button.get()));
        return button;
    }
    ClickTarget target;
    // Centre of the 48 by 48 button; every click lands here.
    const QPoint middle{24, 24};
};

TEST_F(BoxButtonTest, ASingleClickWaitsForASecondOneOnlyWhenThereIsADoubleAction)
{
    // Sets the boxButtonConfirmClick delay to 60 while delay is in scope, keeping the wait below
    // short.
    Timing::Override delay(QStringLiteral("boxButtonConfirmClick"), 60);
    struct Case
    {
        const char* what;
        bool doubleAction;
        int clicks;
        QStringList atOnce;
        QStringList afterTheDelay;
    };
    // Without a double action every click goes out at once. With one, a single click is held until
    // the delay ends, and a double click sends only "double".
    const std::vector<Case> cases{
        {"single click, no double action", false, 1, {"open"}, {"open"}},
        {"double click, no double action", false, 2, {"open", "open"}, {"open", "open"}},
        {"single click", true, 1, {}, {"open"}},
        {"double click", true, 2, {"double"}, {"double"}},
    };
    for (const Case& c : cases) {
        target.received.clear();
        auto button = makeButton(c.doubleAction);
        test::multiClick(button.get(), middle, c.clicks);
        EXPECT_EQ(target.received, c.atOnce) << c.what;
        // Polls up to 2000 until no confirmation is pending; afterTheDelay then shows what a held
        // click turned into.
        EXPECT_TRUE(test::waitUntil([&] { return !button->hasPendingConfirmation(); }, 2000)) << c.what;
        EXPECT_EQ(target.received, c.afterTheDelay) << c.what;
    }
}

TEST_F(BoxButtonTest, ASecondClickAfterTheConfirmationGivesTheSingleThenTheDoubleAction)
{
    // The second click lands within the double-click interval but after the confirmation fired.
    Timing::Override delay(QStringLiteral("boxButtonConfirmClick"), 0);
    auto button = makeButton(true);
    // Starting 1000 past QTest's last timestamp keeps this press from pairing with an earlier
    // click. Each event adds 10, so the two clicks fall within the double-click interval.
    int timestamp = QTest::lastMouseTimestamp + 1000;
    const auto send = [&](QEvent::Type type, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(middle), QPointF(button->mapToGlobal(middle)), Qt::LeftButton,
                          buttons, Qt::NoModifier);
        event.setTimestamp(ulong(timestamp += 10));
        // Marked spontaneous, so the button handles it as input from the window system rather than
        // a synthesized event.
        QSpontaneKeyEvent::setSpontaneous(&event);
        qApp->notify(button.get(), &event);
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    // With a zero delay the held click is confirmed on a later event-loop pass; waiting for it
    // puts the second click after the confirmation.
    ASSERT_TRUE(test::waitUntil([&] { return target.received.size() == 1; }));
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    // Moves QTest's timestamp past these events so a later QTest click is not read as a third
    // click.
    QTest::lastMouseTimestamp = timestamp + 1000;
    // The first click already went out as "open"; the second completes a double click and adds
    // "double".
    EXPECT_EQ(target.received, (QStringList{"open", "double"}));
}

TEST_F(BoxButtonTest, TheOwnersActionAndTargetChangeWhereTheClickGoesNotHowItIsRouted)
{
    auto button = makeButton(false);
    ClickTarget other;
    // The button's own target and action override the cell's, so the click goes to other as
    // "openTwice:" and target hears nothing.
    button->setTarget(&other);
    button->setAction(QStringLiteral("openTwice:"));
    QTest::mouseClick(button.get(), Qt::LeftButton, {}, middle);
    EXPECT_EQ(other.received, (QStringList{"double"}));
    EXPECT_TRUE(target.received.isEmpty());

    // A new cell brings its own action and target, and the routing stays the button's.
    auto cell = std::make_shared<TQButtonCell>();
    cell->setCommand(QStringLiteral("open:"));
    cell->setTarget(&target);
    // setCell takes the cell's command into the button's external action and clears it from the
    // cell, as the next two checks show, so the button keeps doing the routing.
    button->setCell(cell);
    EXPECT_EQ(button->externalAction(), QStringLiteral("open:"));
    EXPECT_TRUE(cell->command().isEmpty());
    QTest::mouseClick(button.get(), Qt::LeftButton, {}, middle);
    EXPECT_EQ(target.received, (QStringList{"open"}));
}

TEST_F(BoxButtonTest, TheTileIsDrawnUnlessHiddenAndTheCellSitsInTheMiddle)
{
    auto cell = std::make_shared<TQButtonCell>();
    cell->setImagePosition(BasicButtonCell::ImageOnly);
    cell->setImage(
        test::registerSolid(QStringLiteral("test-box-cell"), QColor(0xD9, 0x3B, 0x3B), QSize(32, 32)));
    TQBoxButton button(cell);
    button.resize(48, 48);
    const QColor red(0xD9, 0x3B, 0x3B);
    QImage shown = button.grab().toImage();
    // The 32 px image centred in 48 spans 8 to 39, so (8,8) and (39,39) are red and (40,24) lies
    // just outside it.
    EXPECT_EQ(shown.pixelColor(8, 8), red);
    EXPECT_EQ(shown.pixelColor(39, 39), red);
    EXPECT_NE(shown.pixelColor(40, 24), red);
    // (4,24) is left of the image, on the tile; its colour is kept to compare once the tile is
    // hidden.
    const QColor tile = shown.pixelColor(4, 24);

    button.setHiddenBackground(true);
    const QImage hidden = button.grab().toImage();
    EXPECT_EQ(hidden.pixelColor(8, 8), red);
    // With the background hidden the image still shows, but the tile's point changes colour.
    EXPECT_NE(hidden.pixelColor(4, 24), tile);
}

TEST(TrackingButton, TellsItsHoverCellWhileEnabledOnly)
{
    auto cell = std::make_shared<TQHoverdButtonCell>();
    cell->setRegularImage(ImageRegistry::pixmap(QStringLiteral("remove_regular")));
    cell->setHoverImage(ImageRegistry::pixmap(QStringLiteral("remove_hover")));
    TQTrackingButton button(cell);
    button.resize(20, 20);
    ASSERT_EQ(button.hoverCell(), cell.get());
    // Entering marks the cell hovered. While disabled, the leave is not passed on, so hover stays
    // set. Enabled again, leaving clears it and the cell returns to its regular image.
    test::enterWidget(&button, QPoint(5, 5));
    EXPECT_TRUE(cell->hovered());
    button.setEnabled(false);
    test::leaveWidget(&button);
    EXPECT_TRUE(cell->hovered());
    button.setEnabled(true);
    test::leaveWidget(&button);
    EXPECT_FALSE(cell->hovered());
    EXPECT_EQ(ImageRegistry::nameOf(cell->image()), QStringLiteral("remove_regular"));
}

} // namespace
} // namespace tavrel

#include "BoxButtonTest.moc"

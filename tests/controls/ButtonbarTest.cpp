/*
 * Tests the button bars. For the radio bar: the delegate protocol and its single active button.
 * For the plain bar: setting buttons parents, deletes and lays them out; awakeFromNib adopts child
 * buttons; it paints its background; and validation enables buttons from the window's responder
 * chain. RecordingDelegate writes each delegate call as a short string holding the bar's index of
 * the button, so one list comparison checks a whole sequence. RadioButtonbarTest installs three
 * push-on push-off buttons 50 px apart and shows the bar; states() reads each button's state as 0
 * or 1.
 */
#include "ControlTestSupport.h"
#include "controls/BasicButtonCell.h"
#include "controls/TQButtonbar.h"
#include "controls/TQRadioButtonbar.h"
#include "controls/TQTriStateDropButton.h"
#include "platform/ui/CommandTable.h"
#include "platform/ui/ImageRegistry.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/UserInterfaceItem.h"
#include "support/WaitUntil.h"
#include "support/ui/WidgetTesting.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace tavrel {
namespace {

// The radio bar's delegate: writes down what it hears, "should:1", "will:-", "did:1", "re:1", and
// vetoes the buttons it is told to.
class RecordingDelegate : public QObject, public TQRadioButtonbarDelegate
{
    Q_OBJECT
public:
    QStringList heard;
    QList<int> vetoed;
    // Must be set before the delegate hears any call, since index() asks this bar for the button's
    // position.
    TQRadioButtonbar* bar = nullptr;

    bool radiobarShouldActivateButton(TQRadioButtonbar*, QAbstractButton* button) override
    {
        heard << QStringLiteral("should:%1").arg(index(button));
        // Returning false vetoes activation of any index listed in vetoed.
        return !vetoed.contains(index(button));
    }
    void radiobarWillDeactivateButton(TQRadioButtonbar* sender, QAbstractButton* button) override
    {
        EXPECT_EQ(sender, bar);
        // A null button means nothing was active to deactivate, written as "will:-".
        heard << (button ? QStringLiteral("will:%1").arg(index(button)) : QStringLiteral("will:-"));
    }
    void radiobarDidActivateButton(TQRadioButtonbar*, QAbstractButton* button) override
    {
        heard << QStringLiteral("did:%1").arg(index(button));
    }
    void radiobarDidReactivateButton(TQRadioButtonbar*, QAbstractButton* button) override
    {
        heard << QStringLiteral("re:%1").arg(index(button));
    }

private:
    // Gives -1 for a button the bar does not hold, as InstallingTheSameButtonsAgainResetsTheGroup
    // checks for null.
    int index(QAbstractButton* button) const { return bar->indexOfButton(button); }
};

// A bar button: a cell that flips its state on each click, as the bars' buttons do.
CellButton* toggleButton()
{
    // PushOnPushOffButton makes each click flip the state between 0 and 1. The button is returned
    // without a parent; installing it in a bar reparents it.
    auto cell = std::make_shared<BasicButtonCell>(QStringLiteral("Mode"));
    cell->setButtonType(BasicButtonCell::PushOnPushOffButton);
    auto* button = new CellButton(cell);
    button->resize(40, 40);
    return button;
}

class RadioButtonbarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        bar = std::make_unique<TQRadioButtonbar>();
        bar->resize(200, 40);
        delegate.bar = bar.get();
        bar->setDelegate(&delegate);
        for (int i = 0; i < 3; ++i) {
            buttons.append(toggleButton());
            // Placed 50 px apart in the 200 px bar, so each 40 px button takes its own clicks.
            buttons.last()->move(i * 50, 0);
        }
        // Installing the buttons also activates the first one, so the delegate has already heard a
        // round when each test begins.
        bar->setButtons(buttons);
        ASSERT_TRUE(test::showAndExpose(bar.get()));
    }
    QList<int> states() const
    {
        QList<int> result;
        for (QAbstractButton* button : buttons)
            result << static_cast<CellButton*>(button)->state();
        return result;
    }
    // (20,20) is the middle of a 40 by 40 button, in the button's own coordinates.
    void click(int index) { QTest::mouseClick(buttons[index], Qt::LeftButton, {}, QPoint(20, 20)); }

    // Declared before bar, so it is destroyed after the bar, since members are destroyed in
    // reverse order; the bar never outlives its delegate.
    RecordingDelegate delegate;
    std::unique_ptr<TQRadioButtonbar> bar;
    QList<QAbstractButton*> buttons;
};

TEST_F(RadioButtonbarTest, TheDelegateHearsEveryActivationAndMayVetoOne)
{
    struct Step
    {
        const char* what;
        std::function<void()> act;
        QStringList heard;
        QList<int> states;
        int active;
    };
    // Index 2 stays vetoed for every step below.
    delegate.vetoed = {2};
    // Clicking the active button again gives "re" with no will or did. A vetoed click changes
    // neither states nor active. Activation from code runs the same protocol as a click. Index 3
    // is past the three buttons and draws no delegate call.
    const std::vector<Step> steps{
        {"a click on another button", [&] { click(1); }, {"should:1", "will:0", "did:1"}, {0, 1, 0}, 1},
        {"a click on the active button", [&] { click(1); }, {"should:1", "re:1"}, {0, 1, 0}, 1},
        {"a vetoed click", [&] { click(2); }, {"should:2"}, {0, 1, 0}, 1},
        {"activation from code",
         [&] { bar->activateButtonAtIndex(0); },
         {"should:0", "will:1", "did:0"},
         {1, 0, 0},
         0},
        {"an index beyond the buttons", [&] { bar->activateButtonAtIndex(3); }, {}, {1, 0, 0}, 0},
    };
    // Installing the buttons activated the first one, from no active button.
    EXPECT_EQ(delegate.heard, (QStringList{"should:0", "will:-", "did:0"}));
    EXPECT_EQ(states(), (QList<int>{1, 0, 0}));
    for (const Step& step : steps) {
        // Cleared per step, so each step is compared only with its own calls.
        delegate.heard.clear();
        step.act();
        EXPECT_EQ(delegate.heard, step.heard) << step.what;
        EXPECT_EQ(states(), step.states) << step.what;
        EXPECT_EQ(bar->activeButton(), buttons[step.active]) << step.what;
    }
}

TEST_F(RadioButtonbarTest, AVetoFromCodeFlipsTheButtonAsIfAClickHadToggledIt)
{
    delegate.vetoed = {2};
    // Button 2 is vetoed, yet its state ends at 1 while button 0 stays active: the refused
    // activation keeps the flip a click would have made.
    bar->activateButtonAtIndex(2);
    EXPECT_EQ(states(), (QList<int>{1, 0, 1}));
    EXPECT_EQ(bar->activeButton(), buttons[0]);
}

TEST_F(RadioButtonbarTest, InstallingTheSameButtonsAgainResetsTheGroup)
{
    // Makes button 2 active, so the reinstall below has a group to reset.
    click(2);
    delegate.heard.clear();
    bar->setButtons(buttons);
    // Reinstalling the same list starts from no active button and activates the first again.
    EXPECT_EQ(delegate.heard, (QStringList{"should:0", "will:-", "did:0"}));
    EXPECT_EQ(states(), (QList<int>{1, 0, 0}));
    EXPECT_EQ(bar->indexOfButton(buttons[2]), 2);
    EXPECT_EQ(bar->indexOfButton(nullptr), -1);
}

TEST_F(RadioButtonbarTest, ADropButtonOfTheBarTakesDragsOnlyWhileItIsNotActive)
{
    auto* drop = new TQTriStateDropButton;
    drop->setDroppable(true);
    // Set up as droppable before installing, so the bar becomes its delegate once it is in the
    // bar.
    drop->awakeFromNib();
    bar->setButtons({buttons[0], drop});
    EXPECT_EQ(drop->delegate(), bar.get());
    EXPECT_TRUE(bar->acceptorCanAcceptDraggingInfo(drop, nullptr));
    bar->activateButtonAtIndex(1);
    // Once the drop button is active, the bar refuses drags onto it; a null dragging info is
    // enough for this check.
    EXPECT_FALSE(bar->acceptorCanAcceptDraggingInfo(drop, nullptr));
    // The old third and second buttons left the bar.
    EXPECT_EQ(bar->buttons().size(), 2);
}

TEST(Buttonbar, SettingTheButtonsItHoldsChangesNothingAndLayoutFollowsEveryChange)
{
    // Overrides layoutButtons only to count calls, placing nothing.
    class CountingBar : public TQButtonbar
    {
    public:
        int layouts = 0;
        void layoutButtons() override { ++layouts; }
    };
    CountingBar bar;
    // QPointer clears itself when the bar deletes a removed button, which the test watches for.
    QPointer<QAbstractButton> first = new QPushButton(QStringLiteral("One"));
    QPointer<QAbstractButton> second = new QPushButton(QStringLiteral("Two"));
    bar.setButtons({first, second});
    EXPECT_EQ(bar.layouts, 1);
    // The same list again: no layout and no change to parents.
    bar.setButtons({first, second});
    EXPECT_EQ(bar.layouts, 1);
    EXPECT_EQ(first->parentWidget(), &bar);

    // A button that leaves the bar goes with it; one that stays is kept.
    bar.setButtons({second});
    EXPECT_EQ(bar.layouts, 2);
    // waitUntil allows the removed button to be deleted on a later event-loop pass.
    ASSERT_TRUE(test::waitUntil([&] { return first.isNull(); }));
    EXPECT_EQ(second->parentWidget(), &bar);
}

TEST(Buttonbar, AwakeAdoptsItsButtonsInOrderAndGivesTriStateButtonsTheirVariants)
{
    TQButtonbar bar;
    // Children created with the bar as parent, in this order, which awake keeps.
    auto* plain = new QPushButton(QStringLiteral("Plain"), &bar);
    auto* triState = new TQTriStateButton(&bar);
    triState->setImage(ImageRegistry::pixmap(QStringLiteral("mode_starred")));
    // Not a button, so awake leaves it out of buttons().
    new QWidget(&bar); // not a button
    bar.awakeFromNib();
    EXPECT_EQ(bar.buttons(), (QList<QAbstractButton*>{plain, triState}));
    // Hover and pressed images are found by name from the tri-state button's image, adding
    // "_active" and "_on".
    EXPECT_EQ(ImageRegistry::nameOf(triState->hoverImage()), QStringLiteral("mode_starred_active"));
    EXPECT_EQ(ImageRegistry::nameOf(triState->pressedImage()), QStringLiteral("mode_starred_on"));

    TQButtonbar empty;
    empty.awakeFromNib();
    EXPECT_TRUE(empty.buttons().isEmpty());
}

TEST(Buttonbar, DrawsOnlyItsBackgroundImageStretchedOverItself)
{
    TQButtonbar bar;
    bar.resize(60, 20);
    bar.setBackgroundImage(
        test::registerSolid(QStringLiteral("test-bar-background"), QColor(0x26, 0x5F, 0x99), QSize(4, 4)));
    const QImage image = bar.grab().toImage();
    for (const QPoint at : {QPoint(0, 0), QPoint(30, 10), QPoint(59, 19)})
        EXPECT_EQ(image.pixelColor(at), QColor(0x26, 0x5F, 0x99)) << at.x() << "," << at.y();
}

// Responders for the validation of the bar's buttons.
class Editor : public QObject, public CommandResponder
{
    Q_OBJECT
public:
    // Read by the validator of "share:", so setting it false disables share buttons at the next
    // validation.
    bool allowShare = true;
    void share(QObject*) {}
    void star(QObject*) {}
    const CommandTable& commandTable() const override
    {
        // "share:" has a validator that reads allowShare; "star:" has none, so a star button is
        // enabled whenever a responder in the chain handles it.
        static const CommandTable table = CommandTableOf<Editor>()
                                              .on(QLatin1String("share:"), &Editor::share,
                                                  [](Editor& editor, QObject*) { return editor.allowShare; })
                                              .on(QLatin1String("star:"), &Editor::star);
        return table;
    }
};

class Target : public QObject, public CommandResponder
{
    Q_OBJECT
public:
    void retitle(QObject*) {}
    const CommandTable& commandTable() const override
    {
        static const CommandTable table =
            CommandTableOf<Target>().on(QLatin1String("retitle:"), &Target::retitle);
        return table;
    }
};

TEST(Buttonbar, ButtonsFollowTheResponderChainOfTheBarsWindow)
{
    QWidget window;
    auto* field = new QLineEdit(&window);
    auto* bar = new TQButtonbar(&window);
    Editor editor;
    Target target;
    // Ties editor to field, so editor joins the responder chain while field has focus.
    ResponderChain::insertResponder(field, &editor);

    const auto button = [](const QString& command, QObject* to) {
        auto* made = new CellButton(std::make_shared<BasicButtonCell>(command));
        made->cell()->setCommand(command);
        made->cell()->setTarget(to);
        return made;
    };
    // Cells without a target are validated along the responder chain from the focused field; a
    // cell with a target is checked against that target only.
    CellButton* share = button(QStringLiteral("share:"), nullptr);
    CellButton* star = button(QStringLiteral("star:"), nullptr);
    CellButton* nobody = button(QStringLiteral("publish:"), nullptr);
    CellButton* targeted = button(QStringLiteral("retitle:"), &target);
    // target handles "retitle:" but not "share:", so this button is disabled even though editor
    // handles "share:".
    CellButton* wrongTarget = button(QStringLiteral("share:"), &target);
    bar->setButtons({share, star, nobody, targeted, wrongTarget});
    ASSERT_TRUE(test::showAndExpose(&window));
    window.activateWindow();
    // Activating the window and focusing the field puts editor into the chain the bar validates
    // against.
    field->setFocus();

    // share and star are found in editor; "publish:" is handled by nobody, so that button is
    // disabled.
    bar->validateButtons();
    EXPECT_TRUE(share->isEnabled());
    EXPECT_TRUE(star->isEnabled());
    EXPECT_FALSE(nobody->isEnabled());
    EXPECT_TRUE(targeted->isEnabled());
    EXPECT_FALSE(wrongTarget->isEnabled());

    // Only the share validator changes, so only share turns off; star stays enabled.
    editor.allowShare = false;
    bar->validateButtons();
    EXPECT_FALSE(share->isEnabled());
    EXPECT_TRUE(star->isEnabled());
}

} // namespace
} // namespace tavrel

#include "ButtonbarTest.moc"

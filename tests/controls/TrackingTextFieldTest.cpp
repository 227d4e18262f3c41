/*
 * Tests a text field that acts as a link when it is not editable, and a text view that shows no
 * caret. The fixture puts the field, holding the short text "Ana", above a QLineEdit in a shown
 * and active window. It records the field's text area, and the helpers derive mouse points over
 * the text and beside it from that area. FieldOwner is the command target: it counts each command
 * it receives and records who sent it. The tests then check hover, link clicks, editing and
 * end-of-edit commands against those counts.
 */
#include "controls/TQHoverableCell.h"
#include "controls/TQTextView.h"
#include "controls/TQTrackingTextField.h"
#include "controls/TextFieldCell.h"
#include "platform/ui/CommandTable.h"
#include "support/ui/WidgetTesting.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace tavrel {
namespace {

// Receives the field's commands.
class FieldOwner : public QObject, public CommandResponder
{
    Q_OBJECT
public:
    // Counts link clicks and keeps the sender, so tests can check that the field itself sent the
    // command.
    void openLink(QObject* sender)
    {
        ++links;
        lastSender = sender;
    }
    // Counts the field's own action; the sender is not recorded.
    void rename(QObject*) { ++actions; }
    void renameDidEnd(QObject* sender)
    {
        ++endEdits;
        lastSender = sender;
    }
    // Maps command strings to member functions; the static table is built on the first call and
    // shared by every FieldOwner.
    const CommandTable& commandTable() const override
    {
        static const CommandTable table = CommandTableOf<FieldOwner>()
                                              .on(QLatin1String("openLink:"), &FieldOwner::openLink)
                                              .on(QLatin1String("rename:"), &FieldOwner::rename)
                                              .on(QLatin1String("renameDidEnd:"), &FieldOwner::renameDidEnd);
        return table;
    }
    // Tests reset these counters before each table row, so each row's expectations count only its
    // own commands.
    int links = 0;
    int actions = 0;
    int endEdits = 0;
    QObject* lastSender = nullptr;
};

class TrackingTextFieldTest : public ::testing::Test
{
protected:
    // A short, non-editable text in a 300-pixel field leaves room beside the text, where a click
    // should not count as a link click. The window must be shown, exposed and active before the
    // text area is read and before focus or key events are sent.
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        window->resize(320, 90);
        auto* layout = new QVBoxLayout(window.get());
        field = new TQTrackingTextField(QStringLiteral("Ana"));
        field->setEditable(false);
        field->setFixedWidth(300);
        field->cell()->setCommand(QStringLiteral("openLink:"));
        field->cell()->setTarget(&owner);
        other = new QLineEdit;
        layout->addWidget(field);
        layout->addWidget(other);
        ASSERT_TRUE(test::showAndExpose(window.get()));
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        text = field->textArea();
        // Keeps the text well short of the field width, so the point 40 pixels past its right edge
        // is still meant to fall inside the field.
        ASSERT_LT(text.width(), 100); // a short text in a wide field
    }
    bool hovered() const { return field->hoverCell()->hovered(); }
    // The centre of the text area, truncated to whole pixels.
    QPoint overText() const { return QPoint(int(text.center().x()), int(text.center().y())); }
    // 40 pixels right of the text's right edge, at the text's vertical centre.
    QPoint besideText() const { return QPoint(int(text.right()) + 40, int(text.center().y())); }

    // Declared before the window, so the window and the field that targets the owner are destroyed
    // first.
    FieldOwner owner;
    std::unique_ptr<QWidget> window;
    // Owned by the window through the layout; these are only borrowed pointers.
    TQTrackingTextField* field = nullptr;
    QLineEdit* other = nullptr;
    QRectF text;
};

// Each row starts from no hover with the enabled state set, then checks the hover after every
// enter, move or leave event.
TEST_F(TrackingTextFieldTest, TheCellIsHoveredOnlyOverTheTextAndOnlyWhileEnabled)
{
    enum class Step { EnterOverText, EnterBeside, MoveOverText, MoveBeside, Leave };
    struct Row
    {
        const char* name;
        bool enabled;
        std::vector<std::pair<Step, bool>> steps; // the step and the hover after it
    };
    const std::vector<Row> rows{
        {"entering over the text, then moving beside it and back",
         true,
         {{Step::EnterOverText, true},
          {Step::MoveBeside, false},
          {Step::MoveOverText, true},
          {Step::Leave, false}}},
        {"entering beside the text", true, {{Step::EnterBeside, false}, {Step::MoveOverText, true}}},
        {"disabled: nothing changes", false, {{Step::EnterOverText, false}, {Step::MoveOverText, false}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Clears the hover left by the previous row so that rows do not affect one another.
        field->hoverCell()->setHovered(false);
        field->setEnabled(row.enabled);
        for (const auto& [step, expected] : row.steps) {
            switch (step) {
            case Step::EnterOverText:
                test::enterWidget(field, overText());
                break;
            case Step::EnterBeside:
                test::enterWidget(field, besideText());
                break;
            case Step::MoveOverText:
                test::moveMouse(field, overText());
                break;
            case Step::MoveBeside:
                test::moveMouse(field, besideText());
                break;
            case Step::Leave:
                test::leaveWidget(field);
                break;
            }
            EXPECT_EQ(hovered(), expected);
        }
    }
    // A disabled field keeps the hover it had: it ignores the leave as well.
    field->hoverCell()->setHovered(true);
    // The last row left the field disabled, so this leave is sent to a disabled field.
    test::leaveWidget(field);
    EXPECT_TRUE(hovered());
}

// Each row presses at the first point, moves through the middle points and releases at the last.
// Only a release over the text after a press over the text counts as a link click.
TEST_F(TrackingTextFieldTest, AClickReleasedOverTheTextSendsTheCellsAction)
{
    enum class At { Text, Beside, Outside };
    struct Row
    {
        const char* name;
        // For example {Text, Beside, Outside, Text} presses over the text, moves beside it, moves
        // outside, then releases over the text.
        std::vector<At> path; // press, moves..., release
        int links;
    };
    const std::vector<Row> rows{
        {"press and release over the text", {At::Text, At::Text}, 1},
        {"leaving the text and coming back before the release",
         {At::Text, At::Beside, At::Outside, At::Text},
         1},
        {"released beside the text", {At::Text, At::Beside}, 0},
        {"released outside the field", {At::Text, At::Outside}, 0},
        {"pressed beside a short text: no link click", {At::Beside, At::Text}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        owner.links = 0;
        const auto point = [&](At at) {
            // (150, 60) in field coordinates is the point used as outside the field.
            return at == At::Text ? overText() : at == At::Beside ? besideText() : QPoint(150, 60);
        };
        QTest::mousePress(field, Qt::LeftButton, {}, point(row.path.front()));
        // Skips the first and last points: a two-point path moves nowhere, and a four-point path
        // moves through its second and third points.
        for (size_t i = 1; i + 1 < row.path.size(); ++i) {
            QTest::mouseMove(field, point(row.path[i]));
            // While the button is down the hover follows the text area.
            EXPECT_EQ(hovered(), row.path.front() == At::Text && row.path[i] == At::Text);
        }
        QTest::mouseRelease(field, Qt::LeftButton, {}, point(row.path.back()));
        EXPECT_EQ(owner.links, row.links);
        // The sender is checked only in rows where a link click is expected.
        if (row.links) {
            EXPECT_EQ(owner.lastSender, field);
        }
        // After any release the hover is off, even when the release was over the text.
        EXPECT_FALSE(hovered());
    }
}

// Once editable, a click over the text gives the field the keyboard instead of sending the link
// command.
TEST_F(TrackingTextFieldTest, AnEditableFieldIsAnOrdinaryLineEdit)
{
    field->setEditable(true);
    QTest::mouseClick(field, Qt::LeftButton, {}, overText());
    EXPECT_EQ(owner.links, 0);
    EXPECT_TRUE(field->hasFocus());
}

TEST_F(TrackingTextFieldTest, EndingAnEditSendsTheEndEditActionOnceAndTakesTheKeyboardAway)
{
    struct Row
    {
        const char* name;
        bool endEditAction;
        bool byReturn;
        int endEdits;
        int actions;
        bool focusAfter;
    };
    const std::vector<Row> rows{
        {"Return with an end-edit action", true, true, 1, 0, false},
        {"the keyboard going elsewhere with an end-edit action", true, false, 1, 0, false},
        {"Return without one: the field's own action, the field keeps the keyboard", false, true, 0, 1, true},
        {"the keyboard going elsewhere without one", false, false, 0, 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Target, action and end-edit action are set again in every row, because each row chooses
        // its own end-edit action.
        owner.endEdits = owner.actions = 0;
        field->setEditable(true);
        field->setTarget(&owner);
        field->setAction(QStringLiteral("rename:"));
        // An empty string leaves the field without an end-edit action.
        field->setEndEditAction(row.endEditAction ? QStringLiteral("renameDidEnd:") : QString());
        field->setFocus();
        ASSERT_TRUE(field->hasFocus());
        // Types one character so there is an edit to end.
        QTest::keyClicks(field, QStringLiteral("x"));
        if (row.byReturn)
            QTest::keyClick(field, Qt::Key_Return);
        else
            other->setFocus();
        EXPECT_EQ(owner.endEdits, row.endEdits);
        EXPECT_EQ(owner.actions, row.actions);
        EXPECT_EQ(field->hasFocus(), row.focusAfter);
        if (row.endEdits) {
            EXPECT_EQ(owner.lastSender, field);
        }
        // Nothing more arrives when the keyboard moves on afterwards.
        other->setFocus();
        EXPECT_EQ(owner.endEdits, row.endEdits);
        EXPECT_EQ(owner.actions, row.actions);
    }
}

// Builds its own window without the fixture, because only a text view is needed.
TEST(TextView, KeepsTheArrowCursorAndNeverDrawsACaret)
{
    QWidget window;
    window.resize(240, 120);
    auto* view = new TQTextView(&window);
    view->setGeometry(0, 0, 240, 120);
    view->setPlainText(QStringLiteral("Shared with Ana and Luis"));
    ASSERT_TRUE(test::showAndExpose(&window));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // Hovering over the text must keep the arrow cursor rather than a text cursor.
    test::moveMouse(view->viewport(), QPoint(20, 10));
    EXPECT_EQ(view->viewport()->cursor().shape(), Qt::ArrowCursor);

    // Even editable, focused and with a caret that never blinks off, no caret is drawn: the view
    // looks the same as without the keyboard.
    const int flashTime = QApplication::cursorFlashTime();
    // A flash time of 0 keeps the caret from blinking off, so any caret drawn would show in the
    // grab. The old value is restored before the checks.
    QApplication::setCursorFlashTime(0);
    view->setReadOnly(false);
    view->setFocus();
    QTextCursor cursor = view->textCursor();
    cursor.setPosition(3);
    view->setTextCursor(cursor);
    // Taken while focused: the caret's rectangle is where a drawn caret would differ between the
    // two grabs.
    const QRect caret = view->cursorRect();
    const QImage focused = view->viewport()->grab().toImage();
    view->clearFocus();
    const QImage unfocused = view->viewport()->grab().toImage();
    QApplication::setCursorFlashTime(flashTime);
    EXPECT_FALSE(view->shouldDrawInsertionPoint());
    // Compares the caret rectangle's left column pixel by pixel between the focused and unfocused
    // grabs.
    for (int y = caret.top(); y <= caret.bottom(); ++y)
        EXPECT_EQ(focused.pixel(caret.left(), y), unfocused.pixel(caret.left(), y)) << y;
}

} // namespace
} // namespace tavrel

#include "TrackingTextFieldTest.moc"

/*
 * Tests the window's smaller parts: the shared notification banner, the filter bar's button layout
 * and the text filter strip's keyboard handling. The banner is a process-wide singleton.
 * BannerTest therefore attaches it to a fresh window and referral view for each test, and hides it
 * and drops the delegate afterwards so that no state carries over. Timing::Override shortens the
 * banner's display time, so the timed hide can be awaited within a few seconds. The filter strip
 * tests use a read-only QLineEdit as the focusable list the strip sits above.
 */
#include "controls/TQSwitchButtonCell.h"
#include "platform/runtime/Timing.h"
#include "platform/ui/CellButton.h"
#include "platform/ui/ImageRegistry.h"
#include "platform/ui/UserInterfaceItem.h"
#include "support/WaitUntil.h"
#include "support/ui/WidgetTesting.h"
#include "window/TQFilterbar.h"
#include "window/TQNotificationController.h"
#include "window/TQTextFilterHostView.h"

#include <QAbstractTextDocumentLayout>
#include <QLineEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <gtest/gtest.h>

namespace tavrel {
namespace {

// The banner's delegate: writes down the actions it is asked for.
class ActionRecorder : public QObject, public INotificationControllerDelegate
{
    Q_OBJECT
public:
    // The actions in the order the banner passed them.
    QStringList performed;
    void notificationController(QObject*, const QString& action) override { performed << action; }
};

// Each test gets a 500x400 window with a referral view at (80, 40) sized 420x360; the banner is
// expected to lie over that view.
class BannerTest : public ::testing::Test
{
protected:
    BannerTest()
    {
        window.resize(500, 400);
        referral = new QWidget(&window);
        referral->setGeometry(80, 40, 420, 360);
        // The referral view and the delegate are set before the window is shown, so the first
        // showNotification already has its place.
        banner()->setReferralView(referral);
        banner()->setDelegate(&recorder);
        test::showAndExpose(&window);
    }
    ~BannerTest() override
    {
        // The singleton outlives the fixture, so it is hidden and loses its delegate here, before
        // the window and recorder are destroyed.
        banner()->hideNotificationArea();
        banner()->setDelegate(nullptr);
    }
    static TQNotificationController* banner()
    {
        return TQNotificationController::sharedNotificationController();
    }

    QWidget window;
    QWidget* referral = nullptr;
    ActionRecorder recorder;
};

TEST_F(BannerTest, TextOfMessagesAndLinks)
{
    // One call to setMessage: the message, the link's action, its title, and the plain text the
    // banner should then hold.
    struct Row
    {
        const char* message;
        const char* action;
        const char* title;
        const char* expected;
    };
    // The rows run in order and share the singleton, so the last row depends on the third. An
    // empty message keeps the previous text, and an empty title shows the action name itself.
    const Row rows[] = {
        {"Could not share.", "", "", "Could not share. "},
        {"Could not share.", "moreDetail", "More details", "Could not share. More details"},
        {"Could not share.", "moreDetail", "", "Could not share. moreDetail"},
        {"", "other", "Other", "Could not share. moreDetail"}, // empty: the previous text stays
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.expected);
        banner()->setMessage(QString::fromUtf8(row.message), QString::fromUtf8(row.action),
                             QString::fromUtf8(row.title));
        EXPECT_EQ(banner()->plainText(), QString::fromUtf8(row.expected));
    }
}

TEST_F(BannerTest, ShowsOverTheColumnAndGoesAfterItsTime)
{
    // A 60 ms display time; the wait below allows up to 3000 ms for the hide.
    Timing::Override shortDisplay(QStringLiteral("bannerDisplayTime"), 60);
    banner()->setMessage(QStringLiteral("The document could not be renamed."));
    banner()->showNotification();
    ASSERT_TRUE(banner()->isShown());
    QWidget* view = banner()->view();
    EXPECT_EQ(view->parentWidget(), &window);
    // The banner takes the referral's position in the window, here (80, 40).
    EXPECT_EQ(view->x(), referral->x());
    EXPECT_EQ(view->y(), referral->y());
    EXPECT_EQ(view->width(), referral->width()); // the referral's width, whatever the banner had
    EXPECT_GT(view->height(), 10);
    // Showing the banner schedules its hide.
    EXPECT_TRUE(banner()->hasPendingHide());
    ASSERT_TRUE(test::waitUntil([] { return !banner()->isShown(); }, 3000));
    // Once hidden, the view is taken out of the window again.
    EXPECT_EQ(view->parentWidget(), nullptr);
}

TEST_F(BannerTest, ASecondMessageReplacesOnlyTheText)
{
    // A 400 ms display time.
    Timing::Override shortDisplay(QStringLiteral("bannerDisplayTime"), 400);
    banner()->setMessage(QStringLiteral("First"));
    banner()->showNotification();
    // Started at the first show; the bound below uses it.
    QElapsedTimer shown;
    shown.start();
    QWidget* view = banner()->view();
    const QRect frame = view->geometry();
    banner()->setMessage(QStringLiteral("Second"));
    banner()->showNotification();
    // As in the first row of the text table, a message without a link ends in a space.
    EXPECT_EQ(banner()->plainText(), QStringLiteral("Second "));
    // An unchanged geometry shows that the view was not slid in again.
    EXPECT_EQ(view->geometry(), frame); // no new slide
    ASSERT_TRUE(test::waitUntil([] { return !banner()->isShown(); }, 3000));
    // The first banner's timer decided, not a fresh one.
    EXPECT_LT(shown.elapsed(), 750);
}

TEST_F(BannerTest, LinkHidesAndAsksTheDelegate)
{
    banner()->setMessage(QStringLiteral("Upload failed."), QStringLiteral("moreDetail"),
                         QStringLiteral("More"));
    banner()->showNotification();
    ASSERT_TRUE(banner()->isShown());
    // Emitting anchorClicked directly stands for a click on the link without needing mouse
    // coordinates.
    emit banner()->notificationArea()->anchorClicked(QUrl(QStringLiteral("moreDetail")));
    EXPECT_EQ(recorder.performed, QStringList{QStringLiteral("moreDetail")});
    EXPECT_FALSE(banner()->isShown());
    // Hiding through a link also cancels the timed hide.
    EXPECT_FALSE(banner()->hasPendingHide());
    // Without a delegate a click only hides.
    banner()->setDelegate(nullptr);
    banner()->showNotification();
    emit banner()->notificationArea()->anchorClicked(QUrl(QStringLiteral("moreDetail")));
    // Still one: with no delegate, nothing was recorded.
    EXPECT_EQ(recorder.performed.size(), 1);
    EXPECT_FALSE(banner()->isShown());
}

TEST_F(BannerTest, AClickOnALinkLeavesTheKeyboardWhereItWas)
{
    // A focused field elsewhere in the window; clicking the banner's link must not take the
    // keyboard focus from it.
    auto* field = new QLineEdit(&window);
    field->setGeometry(0, 0, 60, 20);
    field->show();
    window.activateWindow();
    // The window must be active first, or the field cannot report having focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    ASSERT_TRUE(field->hasFocus());
    banner()->setMessage(QStringLiteral("Upload failed."), QStringLiteral("moreDetail"),
                         QStringLiteral("More"));
    banner()->showNotification();
    QTextBrowser* text = banner()->notificationArea();
    // The link's place in the text.
    QTextCursor link(text->document());
    // charFormat reads the character before the cursor, so the loop stops just after the link's
    // first character.
    while (!link.atEnd() && !link.charFormat().isAnchor())
        link.movePosition(QTextCursor::NextCharacter);
    ASSERT_TRUE(link.charFormat().isAnchor());
    // One more step puts the press point inside the link rather than on its edge.
    link.movePosition(QTextCursor::NextCharacter);
    const QPoint point = text->cursorRect(link).center();
    // Focus is checked between press and release, since a text browser can take focus on the press
    // alone.
    QTest::mousePress(text->viewport(), Qt::LeftButton, {}, point);
    EXPECT_TRUE(field->hasFocus());
    QTest::mouseRelease(text->viewport(), Qt::LeftButton, {}, point);
    EXPECT_EQ(recorder.performed, QStringList{QStringLiteral("moreDetail")});
    EXPECT_TRUE(field->hasFocus());
}

// A link is one piece, as a button is: however far a long failure text fills the line, "Try Again" never
// breaks into "Try" at the end of one line and "Again" at the start of the next; it goes down whole.
TEST_F(BannerTest, ALinkStaysOnOneLineWhereverTheTextWraps)
{
    // The overload that takes a list of links, each given as its action and its title.
    banner()->setMessage(
        QStringLiteral("\u201CQuarterly figures, second draft for the board.ods\u201D could not be "
                       "uploaded: The connection to the service failed 6 times in a row."),
        QList<TQNotificationController::Link>{{QStringLiteral("moreDetail"), QStringLiteral("More details")},
                                              {QStringLiteral("retry"), QStringLiteral("Try Again")}});
    banner()->showNotification();
    QTextDocument* document = banner()->notificationArea()->document();
    const QTextBlock block = document->begin();
    int linksMovedDown = 0;
    // Every width from 120 to 700 pixels, one pixel apart, so each place the text can wrap is
    // tried.
    for (int width = 120; width <= 700; ++width) {
        SCOPED_TRACE(width);
        document->setTextWidth(width);
        // Asking for the size forces a layout at the new width, so the block's lines are current.
        document->documentLayout()->documentSize();
        QTextLayout* layout = block.layout();
        ASSERT_GT(layout->lineCount(), 0);
        // Anchor fragments are the links; a link's first and last characters must fall on the same
        // line.
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isAnchor())
                continue;
            // QTextLayout positions count from the block's start, not from the document's start.
            const int first = fragment.position() - block.position();
            const QTextLine line = layout->lineForTextPosition(first);
            EXPECT_EQ(line.lineNumber(),
                      layout->lineForTextPosition(first + fragment.length() - 1).lineNumber())
                << fragment.text().toStdString();
            // Counts links that begin a line after the first, which shows that wrapping really
            // reached the links at some widths.
            linksMovedDown += line.lineNumber() > 0 && line.textStart() == first;
        }
    }
    EXPECT_GT(linksMovedDown, 0) << "at some widths a link starts a line of its own";
    // Its words read as they were given.
    EXPECT_TRUE(banner()->plainText().endsWith(QStringLiteral("More details   Try Again")))
        << banner()->plainText().toStdString();
}

// In a 120x30 bar, three 24-pixel buttons at x = 12, 48 and 84 leave 12-pixel gaps before, between
// and after them: 4 × 12 + 3 × 24 = 120. Each button sits at y = (30 − 24) / 2 = 3.
TEST(FilterbarTest, ButtonsSpreadEvenly)
{
    TQFilterbar bar;
    bar.resize(120, 30);
    // Laying out with no buttons is expected to do nothing and not fail.
    bar.layoutButtons(); // no buttons: nothing
    for (int i = 0; i < 3; ++i) {
        auto cell = std::make_shared<TQSwitchButtonCell>();
        cell->setOffImage(ImageRegistry::pixmap(QStringLiteral("mode_trash")));
        auto* button = new CellButton(cell, &bar);
        button->resize(24, 24);
    }
    bar.awakeFromNib();
    // buttons() is expected to list the three child buttons after awakeFromNib.
    ASSERT_EQ(bar.buttons().size(), 3);
    QList<int> xs;
    for (QAbstractButton* button : bar.buttons()) {
        xs << button->x();
        EXPECT_EQ(button->geometry().size(), QSize(24, 24));
        EXPECT_EQ(button->y(), 3);
    }
    EXPECT_EQ(xs, (QList<int>{12, 48, 84}));
    // awakeFromNib also sets up the cells: the first button's state, and on and highlight images
    // named after its off image with a suffix added.
    EXPECT_EQ(UserInterfaceItem::state(bar.buttons().constFirst()), 1);
    auto* cell = static_cast<CellButton*>(bar.buttons().constFirst())->cellAs<TQSwitchButtonCell>();
    EXPECT_EQ(ImageRegistry::nameOf(cell->onImage()), QStringLiteral("mode_trash_on"));
    EXPECT_EQ(ImageRegistry::nameOf(cell->highlightImage()), QStringLiteral("mode_trash_active"));
}

// A 400x300 host whose list fills it; the 400x32 strip has no parent until setTextFilter takes it.
class FilterStripTest : public ::testing::Test
{
protected:
    FilterStripTest()
    {
        host.resize(400, 300);
        list = new QLineEdit(&host); // any focusable view stands for the list
        list->setReadOnly(true);
        list->setGeometry(0, 0, 400, 300);
        strip = new QWidget;
        strip->resize(400, 32);
        field = new QLineEdit(strip);
        host.setTextFilter(strip);
        host.setReferredView(list);
        host.setSearchField(field);
        // awakeFromNib runs after all three views are set.
        host.awakeFromNib();
        test::showAndExpose(&host);
        // Focus is on the list, so key presses are sent to it first.
        list->setFocus();
    }
    TQTextFilterHostView host;
    QLineEdit* list = nullptr;
    QWidget* strip = nullptr;
    QLineEdit* field = nullptr;
};

TEST_F(FilterStripTest, CtrlFShowsAndEscapeHides)
{
    EXPECT_FALSE(host.isFilterVisible());
    // While the strip is hidden, Escape is left to the list and changes nothing.
    QTest::keyClick(list, Qt::Key_Escape); // hidden: Escape is not the strip's
    EXPECT_FALSE(host.isFilterVisible());

    QTest::keyClick(list, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(host.isFilterVisible());
    EXPECT_EQ(strip->geometry(), QRect(0, 0, 400, 32));
    // The strip takes the top 32 pixels, and the list moves down and shrinks to 300 − 32 = 268.
    EXPECT_EQ(list->geometry(), QRect(0, 32, 400, 268));
    EXPECT_TRUE(field->hasFocus());

    // Shown: Ctrl+F is not consumed again.
    QKeyEvent again(QEvent::KeyPress, Qt::Key_F, Qt::ControlModifier, QStringLiteral("f"));
    // While the strip is shown, performKeyEquivalent leaves Ctrl+F unhandled.
    EXPECT_FALSE(host.performKeyEquivalent(&again));

    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(host.isFilterVisible());
    EXPECT_EQ(list->geometry(), QRect(0, 0, 400, 300)); // exactly its former height
}

// A host with a strip but no referred view, never woken: Ctrl+F is still reported as handled, yet
// the strip stays hidden.
TEST(FilterStripWithoutListTest, CtrlFIsTakenButShowsNothing)
{
    TQTextFilterHostView host;
    auto* strip = new QWidget;
    host.setTextFilter(strip);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_F, Qt::ControlModifier, QStringLiteral("f"));
    EXPECT_TRUE(host.performKeyEquivalent(&key));
    EXPECT_FALSE(host.isFilterVisible());
}

} // namespace
} // namespace tavrel

#include "WindowPartsTest.moc"

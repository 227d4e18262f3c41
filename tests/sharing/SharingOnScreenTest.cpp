/*
 * GoogleTest cases that show the sharing controllers in real windows and check what the user sees:
 * where the role popover lands and where its arrow points, how the people token field grows,
 * scrolls, selects and deletes, how it fits a large font, how the upload dialog's size line sits,
 * and what the headings say. Share With dialogs are built from resource ids through entry() and
 * shown with the fixture's show(). The popover case builds its own host widget, kept in m_host and
 * deleted in TearDown. Maximising, layout and measuring finish later, so the checks wait with
 * test::waitUntil and pump events after typing.
 */
#include "SharingDialogsFixture.h"
#include "common/QuickShareDialogs.h"
#include "controls/TQDynamicTableView.h"
#include "controls/TQFloatingWindow.h"
#include "model/Mail.h"
#include "platform/ui/StringTable.h"
#include "sharing/TQChangeOwnerController.h"
#include "sharing/TQPermissionTableCell2.h"
#include "sharing/TQQuickPermissionController.h"
#include "sharing/TQShareController.h"
#include "sharing/TQShareWithController.h"
#include "sharing/TQSharingContactsController3.h"
#include "sharing/TokenField.h"
#include "support/WaitUntil.h"
#include "support/ui/WidgetTesting.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

namespace tavrel {
namespace {

// What the sharing views show, and where, as the user sees them.
class SharingOnScreenTest : public test::SharingDialogsFixture
{
protected:
    void TearDown() override
    {
        // Deletes the popover case's host before the base teardown runs. QPointer gives null if
        // the widget is already gone, and deleting null does nothing, so the other cases pass
        // through here harmlessly.
        delete m_host.data();
        SharingDialogsFixture::TearDown();
    }
    // One id goes through setItem and several through setItems. An empty list takes the setItems
    // path with no items.
    TQShareWithController* shareWith(const QStringList& resourceIds)
    {
        auto* dialog = new TQShareWithController;
        if (resourceIds.size() == 1) {
            dialog->setItem(entry(resourceIds.first()));
        } else {
            SharingPermissions::Items items;
            for (const QString& id : resourceIds)
                items.append(entry(id));
            dialog->setItems(items);
        }
        return dialog;
    }
    static void type(TokenField* field, const QString& text)
    {
        // The comma after the text ends the entry, and it becomes a token before the next check.
        // processEvents then lets the queued relayout of the field and its window run.
        QTest::keyClicks(field->editor(), text);
        QTest::keyClick(field->editor(), Qt::Key_Comma);
        QCoreApplication::processEvents();
    }
    // The editor lies wholly in the part of the field shown.
    static bool editorInSight(TokenField* field)
    {
        // Maps the editor's rect into viewport coordinates. It passes only if the editor lies
        // inside the viewport and the viewport lies wholly inside the field, so a viewport clipped
        // by the field also fails.
        QScrollArea* area = field->scrollArea();
        const QRect editor(field->editor()->mapTo(area->viewport(), QPoint()), field->editor()->size());
        return area->viewport()->rect().contains(editor) &&
               field->rect().contains(
                   QRect(area->viewport()->mapTo(field, QPoint()), area->viewport()->size()));
    }

    // Set only by the popover case. QPointer lets TearDown see null when the host no longer
    // exists.
    QPointer<QWidget> m_host;
};

TEST_F(SharingOnScreenTest, TheRolePopoverStaysWholeOnTheScreenPointingAtTheIconItOpenedFrom)
{
    // One shared popover serves every row, so each row closes it and waits until it is hidden
    // before clicking the next icon.
    TQQuickPermissionController* popover = TQQuickPermissionController::permisssionController();
    // The third row repeats the right edge after the middle row, so a zero arrow offset from the
    // middle row must not stick.
    const struct
    {
        const char* name;
        bool besideTheRightEdge; // else in the middle of the window
    } rows[] = {
        {"beside the right edge", true}, {"in the middle", false}, {"beside the right edge again", true}};
    // A maximised window with a document's people (the detail view's list) at its right edge or in
    // its middle.
    m_host = new QWidget;
    auto* layout = new QHBoxLayout(m_host);
    auto* list = new TQSharingContactsController3(m_host);
    list->setItem(entry(QStringLiteral("document:alpha")));
    list->view()->setFixedWidth(300);
    layout->addStretch(1);
    layout->addWidget(list->view());
    m_host->resize(640, 480);
    // The host starts 640 wide, so a width above 700 in the wait below shows that maximising has
    // taken effect. availableGeometry is read once and every row is checked against it.
    ASSERT_TRUE(test::showAndExpose(m_host));
    m_host->showMaximized();
    list->viewDidInstall();
    const QRect screen = m_host->screen()->availableGeometry();
    ASSERT_TRUE(test::waitUntil([&] { return m_host->isMaximized() && m_host->width() > 700; }, 5000));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A right margin of 250 and the leading stretch keep the list pinned right, but 250 px in
        // from the window's edge.
        layout->setContentsMargins(0, 0, row.besideTheRightEdge ? 0 : 250, 0);
        ASSERT_TRUE(test::waitUntil(
            [&] {
                // QRect::right() is x + width - 1, hence the + 1 before comparing with the inner
                // right edge.
                return list->view()->geometry().right() + 1 ==
                       m_host->width() - layout->contentsMargins().right();
            },
            5000));
        TQDynamicTableView* table = list->dynamicTable();
        int ann = -1;
        ASSERT_TRUE(test::waitUntil(
            [&] {
                // Row order isn't fixed, so Ann's row is found by her address. If the address
                // appeared more than once, the last matching row would win.
                for (int each = 0; each < list->rowCount(); ++each)
                    if (const auto person = list->personAtRow(each);
                        person && person->address() == QLatin1String("ann@tavrel.test"))
                        ann = each;
                return ann >= 0;
            },
            5000));
        auto* cell = dynamic_cast<TQPermissionTableCell2*>(table->preparedCell(ann));
        ASSERT_TRUE(cell);
        // The centre of action cell 0 within Ann's row rect gives the click point in viewport
        // coordinates.
        const QPoint icon =
            cell->frameForActionCellInBounds(QRectF(table->rectOfRow(ann)), 0).center().toPoint();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, icon);
        ASSERT_TRUE(test::waitUntil([&] { return popover->window()->isVisible(); }, 5000));
        EXPECT_EQ(popover->heading()->text(), QStringLiteral("Ann Lee"));

        const QRect frame = popover->window()->frame();
        EXPECT_TRUE(screen.contains(frame))
            << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        // The arrow's tip on the icon.
        const TQFloatingWindowFrameView* arrow = popover->window()->frameView();
        EXPECT_FALSE(arrow->shouldHidePointer());
        // The arrow's tip sits at the frame's centre plus pointerXOffset. For example, a frame at
        // x 1000 that is 300 wide has its centre at 1150; an icon at global x 1240 needs an offset
        // of 90, within one pixel.
        EXPECT_NEAR(frame.x() + frame.width() * 0.5 + arrow->pointerXOffset(),
                    table->viewport()->mapToGlobal(icon).x(), 1.0);
        // Beside the right edge the popover can't centre on the icon and still stay on screen, so
        // it shifts and the arrow takes a nonzero offset. In the middle it centres and the offset
        // is zero.
        EXPECT_EQ(arrow->pointerXOffset() != 0, row.besideTheRightEdge);
        popover->window()->close();
        ASSERT_TRUE(test::waitUntil([&] { return !popover->window()->isVisible(); }, 5000));
    }
}

TEST_F(SharingOnScreenTest, ThePeopleFieldGrowsWithEachLineThenScrollsKeepingTheTypingInSight)
{
    TQShareWithController* dialog = shareWith({QStringLiteral("document:gamma")});
    QPointer<QWidget> window = show(dialog);
    TokenField* field = dialog->contacts();
    // Baseline heights of the field and window, taken before anything is typed.
    const int oneLine = field->height();
    const int windowHeight = window->height();
    EXPECT_TRUE(editorInSight(field));

    // Long addresses take a line each: the field and the window grow by a line each time.
    QList<int> heights{oneLine};
    // Each address is long enough to fill a line by itself, so each one adds a line.
    for (const char* address : {"annabel.lee.from.the.kingdom@by-the-sea.example.com",
                                "bartholomew.cubbins.of.didd@five-hundred-hats.example.org",
                                "cornelius.fudge.the.minister@ministry-of-magic.example.net"}) {
        type(field, QString::fromLatin1(address));
        EXPECT_TRUE(editorInSight(field)) << address;
        EXPECT_GT(field->height(), heights.constLast()) << address;
        heights.append(field->height());
    }
    EXPECT_GT(window->height(), windowHeight);
    // Three lines still fit without a scroll bar.
    EXPECT_FALSE(field->scrollArea()->verticalScrollBar()->isVisible());
    // Every part of the dialog stays inside its window.
    EXPECT_LE(dialog->shareButton()->geometry().bottom(), dialog->view()->rect().bottom());
    EXPECT_TRUE(
        window->geometry().contains(QRect(dialog->view()->mapToGlobal(QPoint()), dialog->view()->size())));

    // Past the lines it shows, the field stops growing and scrolls to what is typed.
    const int tallest = field->height();
    // These two bring the field to five tokens. The trailing "f" has no comma, so it stays in the
    // editor and the count remains 5.
    type(field, QStringLiteral("dorothea.brooke.of.middlemarch@lowick-manor.example.com"));
    type(field, QStringLiteral("ebenezer.scrooge.and.marley@counting-house.example.co.uk"));
    QTest::keyClicks(field->editor(), QStringLiteral("f"));
    EXPECT_EQ(field->height(), tallest);
    EXPECT_TRUE(field->scrollArea()->verticalScrollBar()->isVisible());
    EXPECT_TRUE(editorInSight(field));
    EXPECT_EQ(field->tokens().size(), 5);

    // Removing people gives the room back.
    field->setTokens({field->tokens().constFirst()});
    EXPECT_LT(field->height(), tallest);
    EXPECT_FALSE(field->scrollArea()->verticalScrollBar()->isVisible());
    EXPECT_TRUE(editorInSight(field));
}

// An entry that is no address, between good ones, goes by itself: a click selects it, and Backspace or
// Delete removes that one, never the last good address.
TEST_F(SharingOnScreenTest, AClickedEntryOfThePeopleFieldIsRemovedAlone)
{
    TQShareWithController* dialog = shareWith({QStringLiteral("document:gamma")});
    show(dialog);
    TokenField* field = dialog->contacts();
    // Joins the display strings into one std::string so that a failed comparison prints readably.
    const auto shown = [field] {
        QStringList texts;
        for (const ShareToken& token : field->tokens())
            texts << token.displayString();
        return texts.join(u',').toStdString();
    };
    type(field, QStringLiteral("zoe@tavrel.test"));
    // Not an address, yet it still becomes a token between the two good ones.
    type(field, QStringLiteral("bob at work"));
    type(field, QStringLiteral("yan@tavrel.test"));
    ASSERT_EQ(shown(), "zoe@tavrel.test,bob at work,yan@tavrel.test");

    // The cases run in order on the same field. After the first removes index 1, the list is
    // zoe,yan; the second then clicks index 0 and presses Delete, leaving only yan.
    const struct
    {
        const char* name;
        int clicked;
        Qt::Key key;
        const char* left;
    } cases[] = {
        {"the red entry in the middle, Backspace", 1, Qt::Key_Backspace, "zoe@tavrel.test,yan@tavrel.test"},
        {"the first, Delete", 0, Qt::Key_Delete, "yan@tavrel.test"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTest::mouseClick(field->tokenLabels().at(c.clicked), Qt::LeftButton);
        EXPECT_EQ(field->selectedToken(), c.clicked);
        // The click selects the token while focus stays in the editor, so the key press reaches
        // the editor's handling of the selection.
        EXPECT_TRUE(field->editor()->hasFocus());
        QTest::keyClick(field->editor(), c.key);
        EXPECT_EQ(shown(), c.left);
        EXPECT_EQ(field->selectedToken(), -1);
    }

    // Typing after a click goes on in the entry and keeps the token; Backspace then edits the text.
    QTest::mouseClick(field->tokenLabels().at(0), Qt::LeftButton);
    QTest::keyClicks(field->editor(), QStringLiteral("ab"));
    EXPECT_EQ(field->selectedToken(), -1);
    EXPECT_EQ(field->editingText(), QStringLiteral("ab"));
    QTest::keyClick(field->editor(), Qt::Key_Backspace);
    EXPECT_EQ(field->editingText(), QStringLiteral("a"));
    EXPECT_EQ(shown(), "yan@tavrel.test");
}

// However large the font, the one line of the field shows the entry and its tokens whole.
TEST_F(SharingOnScreenTest, TheOneLineOfThePeopleFieldFitsItsFont)
{
    TQShareWithController* dialog = shareWith({QStringLiteral("document:gamma")});
    dialog->view();
    QFont large = dialog->view()->font();
    // At 26 points, a line height taken from a smaller font would clip the widgets.
    large.setPointSize(26);
    dialog->view()->setFont(large);
    QPointer<QWidget> window = show(dialog);
    TokenField* field = dialog->contacts();
    type(field, QStringLiteral("z@t.io"));
    // Å carries a mark above a capital, so the entry's height must hold more than plain letters
    // need.
    QTest::keyClicks(field->editor(), QStringLiteral("Ång"));
    QCoreApplication::processEvents();

    QLabel* token = field->tokenLabels().value(0);
    ASSERT_TRUE(token);
    // One line: the token and the entry side by side, nothing scrolled away.
    EXPECT_EQ(token->geometry().center().y(), field->editor()->geometry().center().y());
    EXPECT_GE(field->editor()->height(), field->editor()->sizeHint().height());
    EXPECT_GE(token->height(), token->sizeHint().height());
    EXPECT_FALSE(field->scrollArea()->verticalScrollBar()->isVisible());
    // A scroll value of 0 means nothing has been scrolled out of view at the top.
    EXPECT_EQ(field->scrollArea()->verticalScrollBar()->value(), 0);
    EXPECT_TRUE(editorInSight(field));
    EXPECT_TRUE(field->scrollArea()->viewport()->rect().contains(
        QRect(token->mapTo(field->scrollArea()->viewport(), QPoint()), token->size())));
}

// Share With for files opens before their size is known, as the program opens it: the empty field
// shows its whole line (the hint of what to type, no scroll bar) before and after the size arrives,
// and the line of the size takes room of its own.
TEST_F(SharingOnScreenTest, TheEmptyPeopleFieldOfAnUploadStaysWholeWhenTheSizeArrives)
{
    // The folder and the file in it are removed when QTemporaryDir is destroyed at the end of the
    // test.
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("note.txt"));
    QFile note(file);
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    // The file holds 2048 bytes, which is 2048 / 1024 = 2.0 KB in the size label checked below.
    note.write(QByteArray(2048, 'x'));
    note.close();
    auto* dialog = new TQShareWithController;
    dialog->setFilesToUpload({file});
    QPointer<QWidget> window = show(dialog);
    TokenField* field = dialog->contacts();
    auto* size = dialog->view()->findChild<QLabel*>(QStringLiteral("itemSize"));
    ASSERT_TRUE(size);
    const auto whole = [&] {
        // The field must have at least the height it asks for at its width. The size label must
        // sit between the field and the Share button, and the button must sit inside the view.
        EXPECT_GE(field->height(), field->heightForWidth(field->width()));
        EXPECT_FALSE(field->scrollArea()->verticalScrollBar()->isVisible());
        EXPECT_TRUE(editorInSight(field));
        EXPECT_TRUE(size->isVisible());
        EXPECT_GE(size->geometry().top(), field->geometry().bottom());
        EXPECT_LE(size->geometry().bottom(), dialog->shareButton()->geometry().top());
        EXPECT_LE(dialog->shareButton()->geometry().bottom(), dialog->view()->rect().bottom());
    };
    {
        SCOPED_TRACE("while the files are measured");
        whole();
    }
    // Waits up to 10 s for itemSize to stop reading the localized "Calculating" text.
    ASSERT_TRUE(test::waitUntil(
        [&] { return dialog->itemSize() != StringTable::text(QStringLiteral("Calculating")); }, 10000));
    // Lets the label change and the relayout it causes run before measuring again.
    QCoreApplication::processEvents();
    {
        SCOPED_TRACE("once their size is known");
        EXPECT_TRUE(size->text().contains(QStringLiteral("2.0 KB"))) << size->text().toStdString();
        whole();
    }
}

TEST_F(SharingOnScreenTest, DialogsForSeveralDocumentsSayHowManyAndForOneNameIt)
{
    const QStringList two{QStringLiteral("document:alpha"), QStringLiteral("document:beta")};
    const QStringList three{QStringLiteral("document:alpha"), QStringLiteral("document:beta"),
                            QStringLiteral("document:gamma")};
    TQShareWithController* one = shareWith({QStringLiteral("document:alpha")});
    TQShareWithController* several = shareWith(three);
    TQShareWithController* files = new TQShareWithController;
    // Only the count of the paths reaches the heading, and these files are never created.
    files->setFilesToUpload({QStringLiteral("/tmp/a.txt"), QStringLiteral("/tmp/b.txt")});
    auto* owners = new TQChangeOwnerController;
    SharingPermissions::Items items;
    for (const QString& id : two)
        items.append(entry(id));
    owners->setItems(items);
    // Shows each dialog and reads its label named "heading". A missing label yields an empty
    // string, so the EXPECT fails instead of dereferencing null.
    const auto heading = [this](TQFloatingContentController* dialog) {
        show(dialog);
        auto* label = dialog->view()->findChild<QLabel*>(QStringLiteral("heading"));
        return label ? label->text() : QString();
    };
    // A single document is named through the formatted ShareWithHeading string rather than
    // counted.
    EXPECT_EQ(heading(one), StringTable::format(QStringLiteral("ShareWithHeading"), QStringLiteral("Alpha")));
    EXPECT_EQ(heading(several), QStringLiteral("Share 3 items with"));
    EXPECT_EQ(heading(files), QStringLiteral("Share 2 items with"));
    EXPECT_EQ(heading(owners), QStringLiteral("Give 2 items to a new owner"));

    // Adding people inside the share dialog of several documents; the people typed there leave the
    // dialog's window its size.
    auto* share = new TQShareController(items);
    QPointer<QWidget> window = show(share);
    const int shareHeight = window->height();
    // addShares pushes a Share With controller inside the share dialog's window. Its heading
    // counts the two items.
    share->addShares(nullptr);
    auto* pushed = qobject_cast<TQShareWithController*>(share->pushedController());
    ASSERT_TRUE(pushed);
    EXPECT_EQ(pushed->view()->findChild<QLabel*>(QStringLiteral("heading"))->text(),
              QStringLiteral("Share 2 items with"));
    type(pushed->contacts(), QStringLiteral("zoe@tavrel.test"));
    ASSERT_EQ(pushed->contacts()->tokens().size(), 1);
    // Unlike the standalone dialog, whose window grows with each line, the pushed one must leave
    // the share window's height unchanged.
    EXPECT_EQ(window->height(), shareHeight);
}

} // namespace
} // namespace tavrel

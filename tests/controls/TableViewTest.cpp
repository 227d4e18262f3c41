/*
 * Exercises TQTableView shown in a 300 by 300 window over a 40-row model, with a TableController
 * as its delegate. The tests cover hover tracking, the drawing of rows, grid, selection and
 * floating group headers, key actions, rename editing, context menus, drag and drop, and the hover
 * overlay bar. They drive the view with real or synthesised mouse, key and drag events, then read
 * back the view's state or grabbed viewport pixels. Group rows come from sectioned(), which marks
 * both the controller and the model and then has the table remeasure those rows. Animations run
 * with a factor of 0 for the fixture's lifetime.
 */
#include "ControlTestSupport.h"
#include "TableFixture.h"
#include "controls/TQAnimatingBar.h"
#include "controls/TQUISettings.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/ui/Animations.h"
#include "platform/ui/ContextMenuReplay.h"
#include "platform/ui/CurrentEvent.h"
#include "platform/ui/DragBus.h"
#include "support/WaitUntil.h"
#include "support/ui/LoggingTest.h"
#include "support/ui/WidgetTesting.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace tavrel {
namespace {

class TableViewTest : public test::LoggingTest
{
protected:
    void SetUp() override
    {
        LoggingTest::SetUp();
        // The table is a child of the window, so resetting the window in TearDown destroys both.
        window = std::make_unique<QWidget>();
        window->resize(300, 300);
        table = new TQTableView(window.get());
        table->setGeometry(0, 0, 300, 300);
        model = test::rowsModel(40);
        table->setModel(model.get());
        table->setTableDelegate(&controller);
        // The window must be shown and exposed before any pixel grab or mouse move means anything.
        ASSERT_TRUE(test::showAndExpose(window.get()));
    }
    void TearDown() override
    {
        window.reset();
        LoggingTest::TearDown();
    }
    void sectioned(const QSet<int>& groups)
    {
        controller.groupRows = groups;
        test::markGroupRows(*model, groups);
        // The table remeasures only after both the controller and the model know the group rows;
        // otherwise those rows would keep the ordinary row height.
        table->noteHeightOfRows(QList<int>(groups.begin(), groups.end()));
    }
    QImage picture() { return table->viewport()->grab().toImage(); }
    QColor pixel(int x, int y)
    {
        const QImage image = picture();
        // Grabbed images are in device pixels, so logical points are scaled by the ratio. On a 2x
        // screen, point (230, 51) reads pixel (460, 102).
        return image.pixelColor(QPoint(x, y) * image.devicePixelRatio());
    }
    void focus()
    {
        window->activateWindow();
        table->setFocus();
        // Activation is asynchronous, so the test waits for the window to become active and then
        // for the focus to land.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        ASSERT_TRUE(test::waitUntil([&] { return table->hasFocus(); }));
    }

    Animations::FactorOverride instant{0};
    test::TableController controller;
    // The controller and model are declared before the window, so they are destroyed after it even
    // without TearDown.
    std::unique_ptr<QStandardItemModel> model;
    std::unique_ptr<QWidget> window;
    TQTableView* table = nullptr;
};

TEST_F(TableViewTest, HoverSkipsGroupRowsAndTheHeaderStrip)
{
    sectioned({0, 5});
    // Row 0 is a 23-point header, rows 1 to 4 are 48 high from y 23.
    const struct
    {
        const char* where;
        QPoint point;
        int row;
    } cases[] = {
        {"a row", {100, 23 + 48 + 10}, 2},           {"the header strip over a row", {100, 23}, -1},
        {"a row again", {100, 23 + 48 * 3 + 10}, 4}, {"a group row", {100, 23 + 48 * 4 + 10}, -1},
        {"below the strip", {100, 30}, 1},
    };
    // Each move goes through the viewport so the table updates trackedRow as it would on a real
    // hover. A value of -1 means no row is tracked.
    for (const auto& c : cases) {
        test::moveMouse(table->viewport(), c.point);
        EXPECT_EQ(table->trackedRow(), c.row) << c.where;
    }
    test::leaveWidget(table->viewport());
    EXPECT_EQ(table->trackedRow(), -1);
}

TEST_F(TableViewTest, HoverSelectionAndGridPixels)
{
    const QColor background = TQUISettings::rowBackgroundColor();
    const QColor grid = TQUISettings::gridBackgroundColor();
    // (230, 3) of a row is empty in a contact cell; a row's last point row is its grid line.
    EXPECT_TRUE(test::sameColor(pixel(230, 48 + 3), background));
    EXPECT_TRUE(test::sameColor(pixel(230, 47), grid));
    test::moveMouse(table->viewport(), QPoint(100, 48 + 20));
    // A hovered row is painted white where it would otherwise be the row background.
    EXPECT_TRUE(test::sameColor(pixel(230, 48 + 3), Qt::white));

    table->selectRowIndexes({2}, false);
    // Without focus the selection stays visible, in grey.
    table->clearFocus();
    EXPECT_TRUE(test::sameColor(pixel(230, 96 + 3), TQUISettings::selectedGridBackgroundColor()));
    // Without focus, a selected row's bottom line keeps the plain grid colour; with focus it takes
    // the selected grid colour.
    EXPECT_TRUE(test::sameColor(pixel(230, 96 + 47), grid));
    // With focus, in a light tint of the palette's highlight (blue in the default palette).
    focus();
    const QColor selected = pixel(230, 96 + 3);
    EXPECT_FALSE(test::sameColor(selected, background));
    EXPECT_GT(selected.blue() - selected.red(), 30) << selected.name().toStdString();
    // The lines above and below a selected row.
    EXPECT_TRUE(test::sameColor(pixel(230, 96 - 1), TQUISettings::selectedGridBackgroundColor()));
    EXPECT_TRUE(test::sameColor(pixel(230, 96 + 47), TQUISettings::selectedGridBackgroundColor()));
    EXPECT_TRUE(test::sameColor(pixel(230, 48 - 1), grid));
    // Turning highlighting off paints the selected, focused row in the plain background.
    table->setShouldHighlightSelection(false);
    EXPECT_TRUE(test::sameColor(pixel(230, 96 + 3), background));
}

TEST_F(TableViewTest, TheFloatingHeaderStaysUntilTheNextOnePushesItUp)
{
    sectioned({0, 4, 8});
    const QColor line = QColor::fromRgbF(0.73046875f, 0.73046875f, 0.73046875f);
    // Scrolled into the first section's rows: its header is drawn at the top, its line at y 22.
    table->verticalScrollBar()->setValue(60);
    EXPECT_TRUE(test::sameColor(pixel(250, 22), line));
    EXPECT_TRUE(test::sameColor(pixel(250, 22 + 3), Qt::white) == false);
    // The second header (at 23 + 3 * 48 = 167) coming up to y 10 pushes the first one up with it.
    table->verticalScrollBar()->setValue(167 - 10);
    const QImage image = picture();
    EXPECT_TRUE(test::sameColor(image.pixelColor(250, 10 + 22), line));
    EXPECT_TRUE(test::sameColor(image.pixelColor(250, 9), line));
}

TEST_F(TableViewTest, SelectingARowAboveTheTopOfASectionedListShowsItUnderTheHeader)
{
    sectioned({0, 10});
    table->verticalScrollBar()->setValue(300);
    table->selectRowIndexes({3}, false);
    // Selecting row 3 from a scroll of 300 scrolls back so that the row sits just under the
    // floating header rather than beneath it.
    EXPECT_EQ(table->rectOfRow(3).top(), TQTableView::kGroupHeaderHeight);
}

TEST_F(TableViewTest, KeyActions)
{
    focus();
    const struct
    {
        const char* what;
        quint32 methods;
        int key;
        Qt::KeyboardModifiers modifiers;
        QStringList actions;
    } cases[] = {
        {"space",
         TQTableViewDelegate::ActivateQuickLook,
         Qt::Key_Space,
         {},
         {QStringLiteral("activateQuickLook:")}},
        {"space without quick look", 0, Qt::Key_Space, {}, {}},
        {"control-o", TQTableViewDelegate::Open, Qt::Key_O, Qt::ControlModifier, {QStringLiteral("open:")}},
        {"shift-control-o",
         TQTableViewDelegate::Open,
         Qt::Key_O,
         Qt::ControlModifier | Qt::ShiftModifier,
         {}},
        {"o alone", TQTableViewDelegate::Open, Qt::Key_O, {}, {}},
        {"delete", TQTableViewDelegate::DeleteEntity, Qt::Key_Delete, {}, {QStringLiteral("deleteEntity:")}},
        {"backspace",
         TQTableViewDelegate::DeleteEntity,
         Qt::Key_Backspace,
         {},
         {QStringLiteral("deleteEntity:")}},
    };
    for (const auto& c : cases) {
        controller.actions.clear();
        // DataCell is kept in every case and only the case's method is added, so a case without
        // the method checks that the key is ignored.
        controller.methods = TQTableViewDelegate::DataCell | c.methods;
        QTest::keyClick(table, Qt::Key(c.key), c.modifiers);
        EXPECT_EQ(controller.actions, c.actions) << c.what;
    }
}

TEST_F(TableViewTest, HomeAndEndGoToTheFirstAndLastRow)
{
    sectioned({0, 10});
    focus();
    table->selectRowIndexes({5}, false);
    const struct
    {
        const char* what;
        int key;
        Qt::KeyboardModifiers modifiers;
        int row; // the current and only selected row after the key
    } cases[] = {
        {"end", Qt::Key_End, {}, 39},
        {"home skips the header", Qt::Key_Home, {}, 1},
        {"end again", Qt::Key_End, {}, 39},
    };
    for (const auto& c : cases) {
        // Home lands on row 1 because row 0 is a group row.
        QTest::keyClick(table, Qt::Key(c.key), c.modifiers);
        EXPECT_EQ(table->currentIndex().row(), c.row) << c.what;
        const QModelIndexList selected = table->selectionModel()->selectedRows();
        ASSERT_EQ(selected.size(), 1) << c.what;
        EXPECT_EQ(selected.first().row(), c.row) << c.what;
        // Whole, and clear of the floating header of its section.
        const QRect row = table->rectOfRow(c.row);
        EXPECT_GE(row.top(), TQTableView::kGroupHeaderHeight) << c.what;
        EXPECT_LE(row.bottom(), table->viewport()->rect().bottom()) << c.what;
    }
}

TEST_F(TableViewTest, RenameEndsWithReturnOrIsCancelledByEscape)
{
    focus();
    table->editRow(2);
    ASSERT_TRUE(table->isEditing());
    // While editing, the controller's shared cell shows the editor ring.
    EXPECT_TRUE(controller.cell.showsEditor());
    QLineEdit* editor = table->editor();
    // The editor starts from the cell's title, "Row 2", which the controller set, and not from the
    // model's text.
    EXPECT_EQ(editor->text(), QStringLiteral("Row 2"));
    editor->setText(QStringLiteral("Renamed"));
    QTest::keyClick(editor, Qt::Key_Return);
    // The item view hands the name to the model once the field has taken the key.
    ASSERT_TRUE(test::waitUntil([&] { return !table->isEditing(); }));
    EXPECT_EQ(model->index(2, 0).data().toString(), QStringLiteral("Renamed"));
    EXPECT_FALSE(controller.cell.showsEditor());

    table->editRow(3);
    table->editor()->setText(QStringLiteral("Nope"));
    QTest::keyClick(table->editor(), Qt::Key_Escape);
    // Escape ends editing at once, with no wait, and writes nothing to the model.
    EXPECT_FALSE(table->isEditing());
    EXPECT_EQ(model->index(3, 0).data().toString(), QStringLiteral("3"));
    EXPECT_FALSE(controller.cell.showsEditor());
}

TEST_F(TableViewTest, TheContextMenuSelectsTheClickedRowUnlessItIsSelected)
{
    QMenu menu;
    controller.cell.setMenu(&menu);
    sectioned({0});
    table->selectRowIndexes({2, 3}, false);
    // Row 3 is part of the selection, so the menu is about both selected rows.
    EXPECT_EQ(table->menuForRow(3), &menu);
    EXPECT_EQ(controller.menuRows, (QList<int>{2, 3}));
    // Row 5 is outside the selection, so it alone becomes the menu's row and the last clicked row.
    EXPECT_EQ(table->menuForRow(5), &menu);
    EXPECT_EQ(controller.menuRows, (QList<int>{5}));
    EXPECT_EQ(table->lastClickedRow(), 5);
    // A group row has no menu and cannot be part of a drag.
    EXPECT_EQ(table->menuForRow(0), nullptr);
    EXPECT_FALSE(table->canDragRows({4, 0}));
    EXPECT_TRUE(table->canDragRows({4, 5}));
}

// A right click opens the row's menu every time: on a row not selected yet or one of the selection,
// in a window that is not active, and while a menu is already open, whose closing press X11 hands to
// nothing else.
TEST_F(TableViewTest, ARightClickOpensTheRowsMenuEveryTime)
{
    QMenu menu;
    menu.addAction(QStringLiteral("Restore"));
    controller.cell.setMenu(&menu);
    sectioned({0});
    QWidget other;
    other.resize(100, 100);
    const bool replays = ContextMenuReplay::isEnabled();
    ContextMenuReplay::setEnabled(true);
    // The replay setting is restored by the guard even when an ASSERT leaves the test early.
    const auto restore = qScopeGuard([replays] { ContextMenuReplay::setEnabled(replays); });
    const auto rowPoint = [&](int row) {
        // The row centre is given in window coordinates, for clicks sent to the window handle.
        return table->viewport()->mapTo(window.get(), table->rectOfRow(row).center());
    };
    enum How { Click, InactiveWindow, WhileAMenuIsOpen, AgainAtTheSamePlace, QuicklyTwice };
    int shown = 0;
    // Counts every showing of the menu, including showings that are not for the row.
    QObject::connect(&menu, &QMenu::aboutToShow, &menu, [&] { ++shown; });
    const struct
    {
        const char* what;
        How how;
        QList<int> selectedBefore;
        int row;
        QList<int> menuRows; // the rows the menu is about
    } cases[] = {
        {"a row not selected", Click, {}, 3, {3}},
        {"a row of the selection", Click, {2, 3}, 3, {2, 3}},
        {"another row than the selection", Click, {2, 3}, 5, {5}},
        {"in a window that is not active", InactiveWindow, {}, 4, {4}},
        {"while a menu is open", WhileAMenuIsOpen, {}, 6, {6}},
        {"again at the same place", AgainAtTheSamePlace, {}, 2, {2}},
        {"twice quickly", QuicklyTwice, {}, 1, {1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        menu.hide();
        controller.menuRows.clear();
        table->selectRowIndexes(c.selectedBefore, false);
        // Activating another window leaves the test window inactive for this case.
        if (c.how == InactiveWindow) {
            ASSERT_TRUE(test::showAndExpose(&other));
            other.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
        }
        shown = 0;
        // These cases first get a menu up, either by popping it elsewhere or with a first right
        // click on the row, then send the second press as the menu would receive it.
        if (c.how == WhileAMenuIsOpen || c.how == AgainAtTheSamePlace || c.how == QuicklyTwice) {
            if (c.how == WhileAMenuIsOpen)
                menu.popup(window->mapToGlobal(QPoint(10, 10)));
            else
                QTest::mouseClick(window->windowHandle(), Qt::RightButton, {}, rowPoint(c.row));
            ASSERT_TRUE(test::waitUntil([&] { return QApplication::activePopupWidget() == &menu; }));
            // The first opening's record is cleared, so only the second click's rows are checked.
            controller.menuRows.clear();
            // As X11 delivers it: to the open menu, which closes, and to nothing else; a quick second
            // click comes as a double click.
            const QPoint global = window->mapToGlobal(rowPoint(c.row));
            QMouseEvent press(c.how == QuicklyTwice ? QEvent::MouseButtonDblClick : QEvent::MouseButtonPress,
                              menu.mapFromGlobal(global), global, Qt::RightButton, Qt::RightButton,
                              Qt::NoModifier);
            QApplication::sendEvent(&menu, &press);
            QMouseEvent release(QEvent::MouseButtonRelease, menu.mapFromGlobal(global), global,
                                Qt::RightButton, Qt::NoButton, Qt::NoModifier);
            // If the press closed the menu, the release goes to the viewport instead.
            QApplication::sendEvent(QApplication::activePopupWidget() ? static_cast<QWidget*>(&menu)
                                                                      : table->viewport(),
                                    &release);
        } else {
            QTest::mouseClick(window->windowHandle(), Qt::RightButton, {}, rowPoint(c.row));
        }
        if (c.how == QuicklyTwice) {
            // The double click's second half belongs to the click that opened the menu, which stays.
            QCoreApplication::processEvents();
            EXPECT_EQ(QApplication::activePopupWidget(), &menu);
            EXPECT_EQ(shown, 1);
            EXPECT_EQ(table->lastClickedRow(), c.row);
            continue;
        }
        ASSERT_TRUE(test::waitUntil([&] { return menu.isVisible() && !controller.menuRows.isEmpty(); }))
            << "no menu";
        EXPECT_EQ(controller.menuRows, c.menuRows);
        // One showing for a plain click. Two where the menu was already shown once in this case
        // and was shown again for the row.
        EXPECT_EQ(shown, c.how == Click || c.how == InactiveWindow ? 1 : 2);
        EXPECT_EQ(table->lastClickedRow(), c.row);
        // The other window is hidden so that the next case starts with the test window active.
        other.hide();
    }
    menu.hide();
}

class DropTest : public TableViewTest
{
protected:
    void SetUp() override
    {
        TableViewTest::SetUp();
        table->setDropDelegate(&drops);
        // The observers are keyed on the window and removed in TearDown, before the window and
        // this fixture go away.
        NotificationCenter::defaultCenter().addObserver(window.get(), DragBus::kDragAreaHighlightNotification,
                                                        QVariant(),
                                                        [this](const Notification&) { ++highlights; });
        NotificationCenter::defaultCenter().addObserver(window.get(), DragBus::kDragAreaCleanNotification,
                                                        QVariant(),
                                                        [this](const Notification&) { ++cleans; });
        NotificationCenter::defaultCenter().addObserver(window.get(), DragBus::kDragDidCancelNotification,
                                                        QVariant(),
                                                        [this](const Notification&) { ++cancels; });
    }
    void TearDown() override
    {
        NotificationCenter::defaultCenter().removeObserver(window.get());
        TableViewTest::TearDown();
    }
    Qt::DropAction enter(const QPoint& point, QMimeData* data)
    {
        // Drag events are sent straight to the viewport. An event left unaccepted is reported as
        // IgnoreAction.
        QDragEnterEvent event(point, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(table->viewport(), &event);
        return event.isAccepted() ? event.dropAction() : Qt::IgnoreAction;
    }
    Qt::DropAction move(const QPoint& point, QMimeData* data)
    {
        QDragMoveEvent event(point, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(table->viewport(), &event);
        return event.isAccepted() ? event.dropAction() : Qt::IgnoreAction;
    }
    bool drop(const QPoint& point, QMimeData* data)
    {
        QDropEvent event(point, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(table->viewport(), &event);
        return event.isAccepted();
    }
    void leave()
    {
        QDragLeaveEvent event;
        QApplication::sendEvent(table->viewport(), &event);
    }

    test::DropController drops;
    int highlights = 0;
    int cleans = 0;
    int cancels = 0;
};

TEST_F(DropTest, FramesByDropTarget)
{
    const QColor blue = QColor::fromRgbF(0.70703125f, 0.83203125f, 1.0f);
    QMimeData files;
    DragBus::setFileURLs(&files, {QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt"))});
    const struct
    {
        int target;
        bool rowFramed;
        bool tableFramed;
    } cases[] = {
        {TQTableView::DropOnRow, true, false}, {TQTableView::DropOnTable, false, true}, {-1, false, false}};
    for (const auto& c : cases) {
        table->setDropTarget(c.target);
        highlights = 0;
        // Outside file URLs are answered with a copy, whatever the drop target.
        EXPECT_EQ(enter({100, 60}, &files), Qt::CopyAction);
        EXPECT_TRUE(table->hasDraggingProgress());
        const QImage image = picture();
        // Row 1 spans 48 to 95: its frame's left edge; the table's frame at the very top.
        EXPECT_EQ(test::sameColor(image.pixelColor(1, 70), blue), c.rowFramed || c.tableFramed) << c.target;
        EXPECT_EQ(test::sameColor(image.pixelColor(150, 1), blue), c.tableFramed) << c.target;
        EXPECT_EQ(highlights > 0, c.rowFramed || c.tableFramed) << c.target;
        // cleans is never reset, so this checks only that some clean has been announced by this
        // point.
        EXPECT_GT(cleans, 0);
        leave();
        // Leaving ends the dragging progress in every case.
        EXPECT_FALSE(table->hasDraggingProgress());
    }
    // The row frame follows the drag.
    table->setDropTarget(TQTableView::DropOnRow);
    enter({100, 60}, &files);
    move({100, 200}, &files);
    const QImage image = picture();
    // Row 4 spans 192 to 239, so y 210 is on its frame. The frame of row 1 is gone.
    EXPECT_TRUE(test::sameColor(image.pixelColor(1, 210), blue));
    EXPECT_FALSE(test::sameColor(image.pixelColor(1, 70), blue));
}

TEST_F(DropTest, OperationsRefusalsAndDrops)
{
    QMimeData files;
    DragBus::setFileURLs(&files, {QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt"))});
    QMimeData ours;
    DragBus::setFileItems(&ours, {QStringLiteral("doc1")});
    EXPECT_EQ(enter({100, 60}, &files), Qt::CopyAction);
    // The application's own file items are answered with a move, unlike outside files.
    EXPECT_EQ(move({100, 60}, &ours), Qt::MoveAction);
    drops.accept = false;
    // A later refusal leaves the frame on.
    EXPECT_EQ(move({100, 60}, &ours), Qt::IgnoreAction);
    EXPECT_TRUE(table->hasDraggingProgress());
    drops.accept = true;
    drops.validate = false;
    // A failed validation refuses the drop, processes nothing and still ends the progress.
    EXPECT_FALSE(drop({100, 60}, &ours));
    EXPECT_EQ(drops.processed, 0);
    EXPECT_FALSE(table->hasDraggingProgress());
    drops.validate = true;
    // The failed drop ended the progress, so the drag enters again before the successful drop.
    enter({100, 60}, &ours);
    EXPECT_TRUE(drop({100, 60}, &ours));
    EXPECT_EQ(drops.processed, 1);
    EXPECT_FALSE(table->hasDraggingProgress());
    // A table without a drop delegate refuses every drag.
    table->setDropDelegate(nullptr);
    EXPECT_EQ(enter({100, 60}, &ours), Qt::IgnoreAction);
}

TEST_F(DropTest, OnlyADragLeftWithEscapeAnnouncesTheCancel)
{
    QMimeData ours;
    DragBus::setFileItems(&ours, {QStringLiteral("doc1")});
    // CurrentEvent is reset first. A plain leave then announces no cancel, and a leave after
    // Escape announces exactly one.
    CurrentEvent::reset();
    enter({100, 60}, &ours);
    leave();
    EXPECT_EQ(cancels, 0);
    enter({100, 60}, &ours);
    QTest::keyPress(window.get(), Qt::Key_Escape);
    leave();
    EXPECT_EQ(cancels, 1);
    EXPECT_FALSE(table->hasDraggingProgress());
}

TEST_F(TableViewTest, TheOverlayFansOutAndGoesWithTheHover)
{
    test::moveMouse(table->viewport(), QPoint(100, 60));
    ASSERT_EQ(table->trackedRow(), 1);
    auto* bar = new TQAnimatingBar;
    bar->setGeometry(100, 48, 200, 48);
    QList<QWidget*> buttons;
    for (int i = 0; i < 3; ++i) {
        auto* button = new QWidget(bar);
        button->setGeometry(160, 8, 30, 30);
        buttons.append(button);
    }
    table->setShouldHighlightSelection(false);
    table->installOverlay(bar);
    bar->layoutSubviews();
    // The three buttons fan out leftward from the last one in steps of 36: 88, 124 and 160.
    EXPECT_EQ(buttons[0]->x(), 160 - 72);
    EXPECT_EQ(buttons[1]->x(), 160 - 36);
    EXPECT_EQ(buttons[2]->x(), 160);
    // The overlay is bound to the hovered row.
    EXPECT_EQ(table->overlayRow(), 1);
    // Onto the bar: the row stays hovered and the bar shown.
    test::moveMouse(table->viewport(), QPoint(150, 70));
    EXPECT_EQ(table->trackedRow(), 1);
    EXPECT_TRUE(table->installedOverlay());
    // A click on another row only takes the overlay away.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, QPoint(50, 150));
    // The click removes the overlay and selects nothing.
    EXPECT_FALSE(table->installedOverlay());
    EXPECT_TRUE(table->selectionModel()->selectedRows().isEmpty());
    // The buttons fold onto the last one and the bar leaves on the next turn.
    EXPECT_EQ(buttons[0]->x(), 160);
    // QPointer becomes null if the bar is deleted, so the wait can end on either deletion or
    // unparenting.
    QPointer<TQAnimatingBar> guard = bar;
    ASSERT_TRUE(test::waitUntil([&] { return !guard || !guard->parentWidget(); }));
    // Removing the overlay turns the selection highlight back on, though it was switched off
    // before installing.
    EXPECT_TRUE(table->shouldHighlightSelection());
}

TEST_F(TableViewTest, ABarOfOneButtonOnlyFades)
{
    auto* bar = new TQAnimatingBar;
    bar->setGeometry(100, 0, 200, 48);
    auto* button = new QWidget(bar);
    button->setGeometry(160, 8, 30, 30);
    table->installOverlay(bar);
    bar->layoutSubviews();
    EXPECT_EQ(button->x(), 160);
    table->uninstallOverlay();
    // With one button there is nothing to fan out or fold, so the button stays at 160.
    EXPECT_EQ(button->x(), 160);
    // Taken out before the removal step: nothing is removed twice.
    bar->setParent(nullptr);
    // Pending steps run with the bar already unparented; it is then deleted here, since the test
    // holds it.
    test::letTimePass(20);
    delete bar;
}

} // namespace
} // namespace tavrel

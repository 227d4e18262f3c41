/*
 * Tests the pop-up and pull-down button cells and their hover wrappers. It covers which image
 * variant an inverted cell draws, which background a hovered cell shows, and how a pull-down
 * enables its items by their targets as it opens. It also covers fixed titles, choosing an item
 * and sending the action, hover tracking, a holder that follows only its current pop-up's menu,
 * and the image name of an invertible menu item. Images are registered as solid squares, so one
 * sampled pixel tells which image was drawn. Widget tests show a window and wait until the menu
 * reports visible before asserting on it.
 */
#include "ControlTestSupport.h"
#include "controls/BasicPopUpButton.h"
#include "controls/TQHoveredPopupButton.h"
#include "controls/TQHoveredPopupHolder.h"
#include "controls/TQInvertableMenuItem.h"
#include "controls/TQInvertedPopupCell.h"
#include "controls/TQNormalPulldownCell.h"
#include "controls/TQPopUpButtonCell.h"
#include "platform/ui/CommandTable.h"
#include "platform/ui/ImageRegistry.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/UserInterfaceItem.h"
#include "support/WaitUntil.h"
#include "support/ui/WidgetTesting.h"

#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace tavrel {
namespace {

// A menu whose items carry registered one-colour images.
QAction* addItem(QMenu& menu, const QString& title, const QString& image = QString())
{
    QAction* item = menu.addAction(title);
    // An empty name leaves the item without an icon, as the title item in the pull-down test has.
    if (!image.isEmpty())
        item->setIcon(ImageRegistry::icon(image));
    return item;
}

TEST(InvertedPopupCell, ShowsTheWhiteVariantOfTheItemsImageWhenThereIsOne)
{
    // Only "test-item" gets a "_white" variant, registered under that suffix. "test-item-plain"
    // has none, so the second item falls back to its own green image.
    test::registerSolid(QStringLiteral("test-item"), Qt::red, QSize(12, 12));
    test::registerSolid(QStringLiteral("test-item-plain"), Qt::green, QSize(12, 12));
    test::registerSolid(QStringLiteral("test-item_white"), Qt::blue, QSize(12, 12));
    QMenu menu;
    addItem(menu, QStringLiteral("Anyone with the link"), QStringLiteral("test-item"));
    addItem(menu, QStringLiteral("Public on the web"), QStringLiteral("test-item-plain"));
    TQInvertedPopupCell cell;
    cell.setMenu(&menu);
    // The icon 8 points in, centred down the frame and one point up.
    EXPECT_EQ(test::renderCell(cell, QSize(200, 22)).pixelColor(14, 10), QColor(Qt::blue));
    // Selecting the item without a white variant changes the sampled pixel from blue to green.
    cell.selectItemAtIndex(1);
    EXPECT_EQ(test::renderCell(cell, QSize(200, 22)).pixelColor(14, 10), QColor(Qt::green));
}

TEST(InvertedPopupCell, AHoveredButPressedPopupShowsItsRegularBackground)
{
    TQInvertedPopupCell cell;
    cell.setRegularBackground(test::registerSolid(QStringLiteral("test-dark"), Qt::darkGray, QSize(4, 4)));
    cell.setHoverBackground(test::registerSolid(QStringLiteral("test-dark-hover"), Qt::gray, QSize(4, 4)));
    // The lambda renders afresh on each call. (2,2) samples the background near the corner, away
    // from the icon.
    const auto background = [&] { return test::renderCell(cell, QSize(200, 22)).pixelColor(2, 2); };
    EXPECT_EQ(background(), QColor(Qt::darkGray));
    cell.setHovered(true);
    EXPECT_EQ(background(), QColor(Qt::gray));
    cell.setHighlighted(true);
    // Pressed wins over hovered: with both set, the regular background is back.
    EXPECT_EQ(background(), QColor(Qt::darkGray));
}

// Answers the items' command (one that needs no right over records), enabling all but the one named
// "no".
class Validator : public QObject, public CommandResponder
{
    Q_OBJECT
public:
    void changeSortDescriptor(QObject*) {}
    // This is the validation hook passed as the third argument to on(). It enables every item
    // whose object name is not "no".
    bool allows(QObject* item) { return item->objectName() != QLatin1String("no"); }
    const CommandTable& commandTable() const override
    {
        static const CommandTable table = CommandTableOf<Validator>().on(
            Commands::changeSortDescriptor, &Validator::changeSortDescriptor, &Validator::allows);
        return table;
    }
};

TEST(NormalPulldownCell, OpeningTheMenuEnablesEachItemAfterTheFirstByItsTarget)
{
    Validator validator;
    QObject silent;
    QMenu menu;
    // The first item acts as a title. It starts disabled and the test expects opening the menu to
    // leave it so, whatever its target.
    QAction* titleItem = addItem(menu, QStringLiteral("Can edit"));
    titleItem->setEnabled(false);
    const auto item = [&](const char* name, QObject* target) {
        QAction* action = addItem(menu, QString::fromLatin1(name));
        action->setObjectName(QString::fromLatin1(name));
        UserInterfaceItem::setCommand(action, Commands::changeSortDescriptor);
        UserInterfaceItem::setTarget(action, target);
        return action;
    };
    QAction* yes = item("yes", &validator);
    QAction* no = item("no", &validator);
    // One item has no target at all, and another's target is a plain QObject with no command
    // table. Both are expected to end up disabled.
    QAction* untargeted = item("untargeted", nullptr);
    QAction* unanswered = item("unanswered", &silent);
    // This item is enabled beforehand, so its disabled state afterwards shows that opening the
    // menu ran the validation.
    no->setEnabled(true);

    // The cell is shared with the button, so the test can still inspect its highlight after
    // handing it over.
    auto cell = std::make_shared<TQNormalPulldownCell>();
    cell->setMenu(&menu);
    QWidget window;
    auto* button = new BasicPopUpButton(cell, &window);
    button->setGeometry(10, 10, 120, 24);
    ASSERT_TRUE(test::showAndExpose(&window));
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(20, 12));
    ASSERT_TRUE(test::waitUntil([&] { return menu.isVisible(); }));
    EXPECT_FALSE(titleItem->isEnabled());
    EXPECT_TRUE(yes->isEnabled());
    EXPECT_FALSE(no->isEnabled());
    EXPECT_FALSE(untargeted->isEnabled());
    EXPECT_FALSE(unanswered->isEnabled());
    // The cell stays highlighted while its menu is open, and hiding the menu clears it.
    EXPECT_TRUE(cell->isHighlighted());
    // A pull-down opens under the button.
    EXPECT_EQ(menu.pos(), button->mapToGlobal(QPoint(0, 24)));
    menu.hide();
    EXPECT_FALSE(cell->isHighlighted());
}

TEST(PopUpButtonCell, AFixedTitleStaysWhateverIsChosenAndLeavesTheImageOut)
{
    test::registerSolid(QStringLiteral("test-sort"), Qt::red, QSize(12, 12));
    QMenu menu;
    addItem(menu, QStringLiteral("Name"), QStringLiteral("test-sort"));
    addItem(menu, QStringLiteral("Size"), QStringLiteral("test-sort"));
    TQPopUpButtonCell cell;
    cell.setMenu(&menu);
    // Before a fixed title is set, the item's red image shows at the left of the cell.
    EXPECT_EQ(test::renderCell(cell, QSize(120, 24)).pixelColor(5, 9), QColor(Qt::red));
    cell.setFixedTitle(QStringLiteral("Sort"));
    cell.selectItemAtIndex(1);
    // With a fixed title the image is left out, so that pixel is transparent. The selection still
    // moves to "Size", as the title of the selected item shows.
    EXPECT_EQ(test::renderCell(cell, QSize(120, 24)).pixelColor(5, 9).alpha(), 0);
    EXPECT_EQ(cell.titleOfSelectedItem(), QStringLiteral("Size"));
}

TEST(PopUpButton, ChoosingAnItemSelectsItAndSendsTheAction)
{
    QWidget window;
    QMenu menu;
    addItem(menu, QStringLiteral("Can view"));
    QAction* edit = addItem(menu, QStringLiteral("Can edit"));
    auto* button = new BasicPopUpButton(&window);
    button->setMenu(&menu);
    int actions = 0;
    button->cell()->setAction([&](Cell&) { ++actions; });
    button->setGeometry(10, 10, 120, 24);
    ASSERT_TRUE(test::showAndExpose(&window));
    // With nothing chosen yet, the first item counts as selected.
    EXPECT_EQ(button->popUpCell()->titleOfSelectedItem(), QStringLiteral("Can view"));
    button->popUpMenu();
    ASSERT_TRUE(test::waitUntil([&] { return menu.isVisible(); }));
    // Triggering the item both selects index 1 and runs the cell's action exactly once.
    edit->trigger();
    menu.hide();
    EXPECT_EQ(button->indexOfSelectedItem(), 1);
    EXPECT_EQ(actions, 1);
    // A disabled button does not open its menu.
    button->setEnabled(false);
    button->popUpMenu();
    EXPECT_FALSE(menu.isVisible());
}

TEST(HoveredPopupButton, DrawsItsCellInABand22PointsHighAndFollowsTheMouseWhileEnabled)
{
    QWidget window;
    QMenu menu;
    addItem(menu, QStringLiteral("Anyone with the link"));
    auto* button = new TQHoveredPopupButton(&window);
    button->setMenu(&menu);
    button->setGeometry(0, 0, 160, 30);
    ASSERT_TRUE(test::showAndExpose(&window));
    // The 30-point-high button centres the 22-point band, leaving (30-22)/2 = 4 points above it.
    EXPECT_EQ(button->cellFrame(), QRectF(0, 4, 160, 22));
    // cellAs yields null when the cell is of another type, hence the ASSERT before using it.
    auto* cell = button->cellAs<TQInvertedPopupCell>();
    ASSERT_NE(cell, nullptr);
    test::enterWidget(button, QPoint(10, 10));
    EXPECT_TRUE(button->hovered());
    // The repaint comes before checking the cell, which the test expects to carry the button's
    // hover state once painted.
    button->repaint();
    EXPECT_TRUE(cell->hovered());
    // The mouse leaves first so the following enter is a fresh one. Disabled, the button ignores
    // it.
    test::leaveWidget(button);
    button->setEnabled(false);
    test::enterWidget(button, QPoint(10, 10));
    EXPECT_FALSE(button->hovered());
}

TEST(HoveredPopupHolder, OpensThePopupsMenuAndStaysHighlightedWhileItIsOpen)
{
    QWidget window;
    QMenu firstMenu;
    QMenu secondMenu;
    addItem(firstMenu, QStringLiteral("Can edit"));
    addItem(secondMenu, QStringLiteral("Can view"));
    auto* first = new BasicPopUpButton(&window);
    first->setMenu(&firstMenu);
    auto* second = new BasicPopUpButton(&window);
    second->setMenu(&secondMenu);
    auto* holder = new TQHoveredPopupHolder(&window);
    holder->setGeometry(10, 10, 120, 24);
    holder->setPopup(first);
    ASSERT_TRUE(test::showAndExpose(&window));
    TQHoveredBackgroundButtonCell* cell = holder->hoverCell();
    // The holder's cell comes with these two registered backgrounds by default.
    EXPECT_EQ(ImageRegistry::nameOf(cell->regularBackground()), QStringLiteral("permission_bg_regular"));
    EXPECT_EQ(ImageRegistry::nameOf(cell->hoverBackground()), QStringLiteral("permission_bg_hover"));

    test::enterWidget(holder, QPoint(5, 5));
    EXPECT_TRUE(cell->hovered());
    QTest::mouseClick(holder, Qt::LeftButton, {}, QPoint(20, 12));
    ASSERT_TRUE(test::waitUntil([&] { return firstMenu.isVisible(); }));
    EXPECT_TRUE(cell->isHighlighted());
    firstMenu.hide();
    EXPECT_FALSE(cell->isHighlighted());

    // Replaced: only the new pop-up's menu counts.
    holder->setPopup(second);
    // After the switch, opening the old pop-up's menu no longer highlights the holder.
    firstMenu.popup(QPoint(0, 0));
    EXPECT_FALSE(cell->isHighlighted());
    firstMenu.hide();
    secondMenu.popup(QPoint(0, 0));
    EXPECT_TRUE(cell->isHighlighted());
    secondMenu.hide();

    // As with the hovered button, a disabled holder does not take the hover on a fresh enter.
    test::leaveWidget(holder);
    holder->setEnabled(false);
    test::enterWidget(holder, QPoint(5, 5));
    EXPECT_FALSE(cell->hovered());
}

TEST(InvertableMenuItem, ShowsTheWhiteVariantWhileHighlightedWhenThereIsOne)
{
    TQInvertableMenuItem item(QStringLiteral("Can edit"), nullptr);
    item.setImageName(QStringLiteral("icon-edit-regular"));
    // Here the variant uses a "-white" suffix. Setting the flag twice does not append it twice,
    // and clearing it restores the plain name.
    item.setPreparingHighlight(true);
    EXPECT_EQ(item.imageName(), QStringLiteral("icon-edit-regular-white"));
    item.setPreparingHighlight(true);
    EXPECT_EQ(item.imageName(), QStringLiteral("icon-edit-regular-white"));
    item.setPreparingHighlight(false);
    EXPECT_EQ(item.imageName(), QStringLiteral("icon-edit-regular"));

    TQInvertableMenuItem owner(QStringLiteral("Owner"), nullptr);
    owner.setImageName(QStringLiteral("icon-owner-regular"));
    owner.setPreparingHighlight(true);
    // An item titled "Owner" keeps its image name unchanged while highlighted.
    EXPECT_EQ(owner.imageName(), QStringLiteral("icon-owner-regular"));

    TQInvertableMenuItem plain(QStringLiteral("Rename"), nullptr);
    plain.setPreparingHighlight(true);
    // Without an image name the item has no icon to swap, highlighted or not.
    EXPECT_TRUE(plain.icon().isNull());
}

} // namespace
} // namespace tavrel

#include "PopupCellTest.moc"

#include "AppShellTest.h"
#include "app/RealMainWindowController.h"
#include "chrome/TQFilteringViewController.h"
#include "controls/TQTableView.h"
#include "documents/TQAllItemsController.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/UserInterfaceItem.h"
#include "support/WaitUntil.h"
#include "window/TQMainWindowController.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

namespace tavrel::test {
namespace {

// The program's own window over an account whose list is longer than the window, driven by the keys
// and the mouse.
class RealWindowListTest : public AppShellTest
{
protected:
    MainWindowFactory windowFactory() const override { return RealMainWindowController::factory(); }
    localservice::GenerateOptions accountOptions() const override
    {
        localservice::GenerateOptions options = TestAccount::smallAccount();
        options.documents = 40;
        return options;
    }
    void SetUp() override
    {
        AppShellTest::SetUp();
        launchSignedIn();
        if (HasFatalFailure())
            return;
        auto* window =
            qobject_cast<TQMainWindowController*>(m_delegate->existingMainController()->controllerObject());
        ASSERT_TRUE(window);
        m_window = window;
        auto* filtering = qobject_cast<TQFilteringViewController*>(window->allItemsController());
        m_list = filtering ? qobject_cast<TQAllItemsController*>(filtering->controller()) : nullptr;
        ASSERT_TRUE(m_list);
        m_table = m_list->tableView();
        ASSERT_TRUE(waitUntil([&] { return m_table->model() && m_table->model()->rowCount() > 40; }, 20000));
        // A first start shows the tour over the window: the user skips it.
        QWidget* shown = m_table->window();
        if (auto* tour = shown->findChild<QWidget*>(QStringLiteral("splashWindow"));
            tour && tour->isVisible()) {
            for (QPushButton* button : tour->findChildren<QPushButton*>())
                if (button->text() == StringTable::text(QStringLiteral("SkipTour")))
                    QTest::mouseClick(button, Qt::LeftButton);
            ASSERT_TRUE(waitUntil([&] { return !tour->isVisible(); }));
        }
        shown->activateWindow();
        ASSERT_TRUE(waitUntil([&] { return shown->isActiveWindow(); }));
    }

    TQMainWindowController* m_window = nullptr;
    TQAllItemsController* m_list = nullptr;
    TQTableView* m_table = nullptr;
};

// Ctrl+F puts the keys into the list's search field, and Tab takes them from there to the list, which
// shows that it has them: no stop between the two that shows nothing and does nothing.
TEST_F(RealWindowListTest, AfterCtrlFTabGoesFromTheSearchFieldToTheList)
{
    m_table->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(m_table, Qt::Key_F, Qt::ControlModifier);
    auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_TRUE(field);
    EXPECT_EQ(field->placeholderText(), StringTable::text(QStringLiteral("FilterSearchPlaceholder")));
    QTest::keyClick(field, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), m_table)
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
}

// A new collection asked for from the window's + menu while the list is scrolled down is named in its
// row below the "Today" header floating at the top, not half under it.
TEST_F(RealWindowListTest, ANewCollectionIsNamedBelowTheFloatingHeader)
{
    QWidget* viewport = m_table->viewport();
    const QPoint middle = viewport->rect().center();
    for (int notch = 0; notch < 5; ++notch) {
        QWheelEvent wheel(middle, viewport->mapToGlobal(middle), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
    }
    ASSERT_GT(m_table->verticalScrollBar()->value(), 0) << "the list scrolled down";

    auto* add = m_window->window()->findChild<QWidget*>(QStringLiteral("titlebar_add"));
    ASSERT_TRUE(add);
    QTest::mouseClick(add, Qt::LeftButton);
    QMenu* menu = m_window->newItemMenu();
    ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }));
    QAction* collection = nullptr;
    for (QAction* item : menu->actions())
        if (UserInterfaceItem::command(item) == Commands::newCollection)
            collection = item;
    ASSERT_TRUE(collection && collection->isEnabled());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(collection).center());

    ASSERT_TRUE(waitUntil([&] { return m_table->isEditing(); }, 20000));
    const int row = m_table->currentIndex().row();
    ASSERT_TRUE(m_table->isGroupRow(row - 1)) << "the new collection opens its section";
    EXPECT_EQ(m_table->editor()->text(), StringTable::text(QStringLiteral("UntitledCollection")));
    EXPECT_GE(m_table->rectOfRow(row).top(), TQTableView::kGroupHeaderHeight);
    EXPECT_GE(m_table->editor()->geometry().top(), TQTableView::kGroupHeaderHeight);
    m_table->endEditing(true);
}

} // namespace
} // namespace tavrel::test

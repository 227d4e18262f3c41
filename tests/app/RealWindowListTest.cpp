#include "AppShellTest.h"
#include "app/RealMainWindowController.h"
#include "chrome/TQFilteringViewController.h"
#include "controls/TQTableView.h"
#include "documents/TQAllItemsController.h"
#include "platform/ui/StringTable.h"
#include "support/WaitUntil.h"
#include "window/TQMainWindowController.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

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

} // namespace
} // namespace tavrel::test

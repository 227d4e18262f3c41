/*
 * Checks that the sharing-role popover still opens by a click after the user signs out through the
 * window's menu and signs in again, and that it then belongs to the new window. The test launches
 * signed in and opens the popover through the UI with openRolePopoverByClick. It closes the
 * popover, signs out with signOutFromTheWindowsMenu, waits for a new running window and opens the
 * popover again. The helpers find the window through the delegate on each call, because sign-out
 * replaces it. The popover comes from one shared controller, so each check reads that controller's
 * window.
 */
#include "AppShellTest.h"
#include "app/RealMainWindowController.h"
#include "chrome/TQFilterbarController.h"
#include "chrome/TQFilteringViewController.h"
#include "controls/TQDynamicTableView.h"
#include "controls/TQFloatingWindow.h"
#include "controls/TQRadioButtonbar.h"
#include "documents/TQAllItemsController.h"
#include "documents/TQFileViewController.h"
#include "model/ContextFetch.h"
#include "model/File.h"
#include "model/Mail.h"
#include "model/TQMOCMaster.h"
#include "platform/store/FetchRequest.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/UserInterfaceItem.h"
#include "sharing/TQPermissionTableCell2.h"
#include "sharing/TQQuickPermissionController.h"
#include "sharing/TQSharingContactsController3.h"
#include "support/WaitUntil.h"
#include "window/TQMainWindowController.h"
#include "window/TQNavigationController.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QTest>

namespace tavrel::test {
namespace {

// The program's own window, signed out and in again as a user does.
class QuickPopoversAfterSignInTest : public AppShellTest
{
protected:
    // Makes the shell build the program's real main window, which holds the menus, list and detail
    // views driven here.
    MainWindowFactory windowFactory() const override { return RealMainWindowController::factory(); }

    TQMainWindowController* mainWindow() const
    {
        // Gives null while no controller exists, or when its object is not a
        // TQMainWindowController.
        IMainWindowController* controller = m_delegate->existingMainController();
        return controller ? qobject_cast<TQMainWindowController*>(controller->controllerObject()) : nullptr;
    }
    bool waitForRunningWindow() const
    {
        return waitUntil(
            [this] {
                IMainWindowController* controller = m_delegate->existingMainController();
                // Both a visible window and a running session must hold, polled for up to 20000
                // ms.
                return controller && controller->window() && controller->window()->isVisible() &&
                       currentSession() && currentSession()->state() == TQSession::kRunning;
            },
            20000);
    }
    // A document of the user's shared with someone, shown in All Items.
    std::shared_ptr<File> sharedDocument(TQAllItemsController* list) const
    {
        // Returns the first match in fetch order: not trashed, shown in the list (rowOfRecord >=
        // 0), and with at least one editor, viewer or commenter; null when none, so the caller can
        // poll.
        const auto documents = ContextFetch::executeFetchRequestSafely<File>(
            currentSession()->mocManager()->masterMOC(), FetchRequest(QStringLiteral("File")));
        for (const auto& document : documents)
            if (!document->isTrashed() && list->rowOfRecord(document) >= 0 &&
                !(document->editors() + document->viewers() + document->commenters()).isEmpty())
                return document;
        return nullptr;
    }
    // Opens the document's detail view on its people, clicks the role icon of the row after the
    // owner's (a person, or the link), and answers the popover's window once it shows.
    TQFloatingWindow* openRolePopoverByClick()
    {
        TQMainWindowController* window = mainWindow();
        EXPECT_TRUE(window);
        if (!window)
            return nullptr;
        auto* filtering = qobject_cast<TQFilteringViewController*>(window->allItemsController());
        auto* list = filtering ? qobject_cast<TQAllItemsController*>(filtering->controller()) : nullptr;
        EXPECT_TRUE(list);
        if (!list)
            return nullptr;
        std::shared_ptr<File> document;
        // The assignment inside the lambda leaves the found document in place after the wait ends.
        EXPECT_TRUE(waitUntil([&] { return bool(document = sharedDocument(list)); }, 10000));
        if (!document)
            return nullptr;
        list->selectRow(list->rowOfRecord(document));
        // Sent from the table view so it reaches the list's handler, which pushes the detail view
        // onto the navigation controller.
        ResponderChain::send(Commands::showPreview, nullptr, nullptr, list->tableView());
        TQFileViewController* details = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            details = qobject_cast<TQFileViewController*>(window->navigationController()->topController());
            return details && details->view()->isVisible();
        }));
        if (!details)
            return nullptr;
        const QList<QAbstractButton*> tabs = details->filterController()->filterbar()->buttons();
        EXPECT_GE(tabs.size(), 2);
        if (tabs.size() < 2)
            return nullptr;
        // The second tab button shows the document's people.
        QTest::mouseClick(tabs.at(1), Qt::LeftButton);
        TQDynamicTableView* table = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            // Keeps the last visible table with at least two rows: row 0 is the owner and row 1
            // the row whose icon is clicked.
            for (auto* each : details->view()->findChildren<TQDynamicTableView*>())
                if (each->isVisible() && each->model() && each->model()->rowCount() >= 2)
                    table = each;
            return table != nullptr;
        }));
        if (!table)
            return nullptr;
        auto* cell = dynamic_cast<TQPermissionTableCell2*>(table->preparedCell(1));
        EXPECT_TRUE(cell);
        if (!cell)
            return nullptr;
        // Centre of the first action cell's frame within row 1, in viewport coordinates, because
        // the click goes to the viewport.
        const QPoint icon =
            cell->frameForActionCellInBounds(QRectF(table->rectOfRow(1)), 0).center().toPoint();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, icon);
        // Shared controller; its window is returned even when the wait failed, which may be null.
        TQQuickPermissionController* popover = TQQuickPermissionController::permisssionController();
        EXPECT_TRUE(waitUntil([&] { return popover->window() && popover->window()->isVisible(); }, 5000));
        return popover->window();
    }
    void signOutFromTheWindowsMenu()
    {
        TQMainWindowController* window = mainWindow();
        ASSERT_TRUE(window && window->mainMenu());
        QAction* signOut = nullptr;
        // The first item in any submenu whose command is toggleSession: is used.
        for (QAction* entry : window->mainMenu()->actions())
            if (QMenu* submenu = entry->menu())
                for (QAction* item : submenu->actions())
                    if (!signOut && UserInterfaceItem::command(item) == QLatin1String("toggleSession:"))
                        signOut = item;
        ASSERT_TRUE(signOut);
        // The guarded pointer turns null when the old window is destroyed; the count of sign-in
        // pages shows the next sign-in started.
        const QPointer<QWidget> old = m_delegate->existingMainController()->window();
        const qsizetype signIns = m_signInPages.size();
        signOut->trigger();
        ASSERT_TRUE(waitUntil([&] { return old.isNull(); }));
        ASSERT_TRUE(waitUntil([&] { return m_signInPages.size() == signIns + 1; }));
    }
};

TEST_F(QuickPopoversAfterSignInTest, TheRolePopoverOpensAgainAfterSignOutAndTheNextSignIn)
{
    launchSignedIn();
    if (HasFatalFailure())
        return;
    TQFloatingWindow* first = openRolePopoverByClick();
    ASSERT_TRUE(first);
    first->close();
    // The first popover is closed before sign-out, so the second open must show it again.
    ASSERT_TRUE(waitUntil([&] { return !first->isVisible(); }));

    signOutFromTheWindowsMenu();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(waitForRunningWindow());

    TQFloatingWindow* again = openRolePopoverByClick();
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->isVisible());
    // It points into the new window.
    EXPECT_EQ(again->parentWidget(), m_delegate->existingMainController()->window()->window());
    // At least one of email() or item() must be set, showing the popover was filled for the
    // clicked row.
    EXPECT_TRUE(TQQuickPermissionController::permisssionController()->email() ||
                TQQuickPermissionController::permisssionController()->item());
    again->close();
}

} // namespace
} // namespace tavrel::test

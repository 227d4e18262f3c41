#include "AppShellTest.h"
#include "app/RealMainWindowController.h"
#include "chrome/TQFilteringViewController.h"
#include "documents/TQAllItemsController.h"
#include "documents/TQAllItemsRowMenus.h"
#include "model/ContextFetch.h"
#include "model/File.h"
#include "model/TQMOCMaster.h"
#include "platform/store/FetchRequest.h"
#include "platform/ui/Cell.h"
#include "platform/ui/CellItemDelegate.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/UserInterfaceItem.h"
#include "support/WaitUntil.h"
#include "window/SidebarMode.h"
#include "window/TQMainWindowController.h"
#include "window/TQNavigationController.h"
#include "window/TQSidebarController.h"
#include "window/TQViewController.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHash>
#include <QMenu>
#include <QSet>
#include <QWidget>
#include <gtest/gtest.h>
#include <typeinfo>

namespace tavrel::test {
namespace {

// The program's own window, with every view it registers: each command it offers must reach someone.
class CommandsTest : public AppShellTest
{
protected:
    MainWindowFactory windowFactory() const override { return RealMainWindowController::factory(); }
    TQMainWindowController* mainWindow() const
    {
        return qobject_cast<TQMainWindowController*>(
            m_delegate->existingMainController()->controllerObject());
    }
};

struct Sent
{
    QString command;
    QString item; // what sends it, for the failure message
    QObject* target;
    QWidget* origin;
};

// The commands of a menu and its submenus that a user can reach (hidden items are not offered).
void collectMenu(QMenu* menu, QWidget* origin, QList<Sent>& sent)
{
    if (!menu)
        return;
    for (QAction* action : menu->actions()) {
        if (!action->isVisible() || action->isSeparator())
            continue;
        if (action->menu())
            collectMenu(action->menu(), origin, sent);
        const QString command = UserInterfaceItem::command(action);
        if (command.isEmpty())
            continue;
        QWidget* from = UserInterfaceItem::origin(action) ? UserInterfaceItem::origin(action) : origin;
        sent.append(
            {command, menu->objectName() + u'/' + action->text(), UserInterfaceItem::target(action), from});
    }
}

// The buttons of a view and the menus they open.
void collectWidgets(QWidget* root, QWidget* origin, QList<Sent>& sent)
{
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (qobject_cast<QMenu*>(widget))
            collectMenu(static_cast<QMenu*>(widget), origin, sent);
        else if (const QString command = UserInterfaceItem::command(widget); !command.isEmpty())
            sent.append({command, QString::fromLatin1(widget->metaObject()->className()),
                         UserInterfaceItem::target(widget), widget});
    }
}

TEST_F(CommandsTest, EveryCommandTheWindowSendsHasAResponder)
{
    launchSignedIn();
    if (HasFatalFailure())
        return;
    TQMainWindowController* window = mainWindow();
    ASSERT_NE(window, nullptr);
    const SidebarMode modes[] = {SidebarMode::AllItems, SidebarMode::Starred, SidebarMode::Contacts,
                                 SidebarMode::Collections, SidebarMode::Trash};
    // A command nobody answers is disabled, never silent; one that no view of the window answers is a
    // misspelt name or a responder gone.
    QHash<QString, QStringList> unanswered;
    QSet<QString> answered;
    for (SidebarMode mode : modes) {
        SCOPED_TRACE(testing::Message() << "mode " << int(mode));
        window->sidebarController()->activateMode(mode);
        TQViewController* shown = window->navigationController()->topController();
        ASSERT_NE(shown, nullptr);
        // A menu of the window is opened over the list shown: its commands start there.
        QWidget* from = shown->view();
        if (auto* table = shown->view()->findChild<QAbstractItemView*>())
            from = table;
        QList<Sent> sent;
        collectWidgets(window->window(), from, sent);
        if (auto* filtering = qobject_cast<TQFilteringViewController*>(shown))
            if (auto* list = qobject_cast<TQAllItemsController*>(filtering->controller())) {
                collectMenu(list->rowMenu(), from, sent);
                collectMenu(list->rowMenus()->permissionMenu(), from, sent);
            }
        for (const Sent& item : sent) {
            const bool reached = ResponderChain::targetForCommand(item.command, item.target, item.origin);
            if (reached)
                answered.insert(item.command);
            else
                unanswered[item.command] << item.item;
            // The document list, the program's own view, answers everything it and the window offer.
            if (mode == SidebarMode::AllItems) {
                EXPECT_TRUE(reached) << item.command.toStdString() << " of " << item.item.toStdString();
            }
        }
    }
    for (auto it = unanswered.cbegin(); it != unanswered.cend(); ++it)
        EXPECT_TRUE(answered.contains(it.key()))
            << it.key().toStdString() << " of " << it.value().join(u',').toStdString() << " reaches nobody";
    // The window offers commands at all: the menus and buttons were found.
    EXPECT_GT(answered.size(), 20);
}

// The commands of the buttons on screen and of the menus they open.
void collectShownButtons(QWidget* root, QWidget* origin, QList<Sent>& sent)
{
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (!widget->isVisible() || qobject_cast<QMenu*>(widget))
            continue;
        if (const QString command = UserInterfaceItem::command(widget); !command.isEmpty())
            sent.append({command, QString::fromLatin1(widget->metaObject()->className()),
                         UserInterfaceItem::target(widget), widget});
        if (qobject_cast<QAbstractButton*>(widget))
            for (QMenu* menu : widget->findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
                collectMenu(menu, origin, sent);
    }
}

// The commands of a row's cell and of the cells it draws and hands clicks to.
void collectCell(const Cell* cell, const QString& row, QWidget* origin, QList<Sent>& sent)
{
    if (!cell)
        return;
    for (const QString& command : {cell->command(), cell->doubleCommand()})
        if (!command.isEmpty())
            sent.append(
                {command, row + u' ' + QString::fromLatin1(typeid(*cell).name()), cell->target(), origin});
    for (const Cell* subcell : cell->subcells())
        collectCell(subcell, row, origin, sent);
}

// The list a place shows: the visible item view with rows, drawn by cells.
QAbstractItemView* listOf(TQViewController* shown)
{
    if (!shown || !shown->isViewLoaded())
        return nullptr;
    for (QAbstractItemView* view : shown->view()->findChildren<QAbstractItemView*>())
        if (view->isVisible() && view->model() && view->model()->rowCount(view->rootIndex()) > 0 &&
            qobject_cast<CellItemDelegate*>(view->itemDelegate()))
            return view;
    return nullptr;
}

// The menu a right click on the row opens; none when the row has no menu.
QMenu* rightClickMenu(QAbstractItemView* list, int row)
{
    const QPoint point = list->visualRect(list->model()->index(row, 0, list->rootIndex())).center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, point, list->viewport()->mapToGlobal(point));
    QApplication::sendEvent(list->viewport(), &click);
    QMenu* menu = nullptr;
    waitUntil(
        [&] {
            menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            return menu != nullptr;
        },
        2000);
    return menu;
}

// Every place of the sidebar offers commands through the window's menus and buttons, the row menus
// that a right click opens and the buttons of the cells its rows are drawn with: each must reach a
// handler there, or the user clicks on something that does nothing.
TEST_F(CommandsTest, EveryCommandEachSidebarPlaceOffersReachesAHandler)
{
    launchSignedIn();
    if (HasFatalFailure())
        return;
    TQMainWindowController* window = mainWindow();
    ASSERT_NE(window, nullptr);
    // A document of each kind of list: one starred, one trashed.
    TQMOCMaster* master = currentSession()->mocManager()->masterMOC();
    const auto documents =
        ContextFetch::executeFetchRequestSafely<File>(master, FetchRequest(QStringLiteral("File")));
    ASSERT_GE(documents.size(), 2);
    documents[0]->setIsStarred(true);
    documents[1]->setIsTrashed(true);
    master->save();

    struct Place
    {
        const char* name;
        SidebarMode mode;
        bool listsRows; // the place shows a list of rows
    };
    const Place places[] = {
        {"documents", SidebarMode::AllItems, true}, {"starred", SidebarMode::Starred, true},
        {"contacts", SidebarMode::Contacts, true},  {"collections", SidebarMode::Collections, true},
        {"trash", SidebarMode::Trash, true},        {"my info", SidebarMode::PersonalProfile, false},
    };
    for (const Place& place : places) {
        SCOPED_TRACE(place.name);
        window->sidebarController()->activateMode(place.mode);
        TQViewController* shown = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            shown = window->navigationController()->topController();
            return shown && shown->isViewLoaded() && shown->view()->isVisible();
        }));
        QAbstractItemView* list = nullptr;
        if (place.listsRows) {
            ASSERT_TRUE(waitUntil([&] { return (list = listOf(shown)) != nullptr; }, 10000)) << "no rows";
        }
        // The window's menus and buttons act on the place shown, from its list where it has one.
        QWidget* from = shown->view();
        for (QAbstractItemView* view : shown->view()->findChildren<QAbstractItemView*>())
            if (view->isVisible()) {
                from = view;
                break;
            }
        if (list)
            from = list;
        QList<Sent> sent;
        collectMenu(window->mainMenu(), from, sent);
        collectMenu(window->newItemMenu(), from, sent);
        collectShownButtons(window->window(), from, sent);
        if (list) {
            auto* cells = qobject_cast<CellItemDelegate*>(list->itemDelegate());
            const int rows = std::min(list->model()->rowCount(list->rootIndex()), 10);
            for (int row = 0; row < rows; ++row)
                collectCell(cells->cellForIndex(list->model()->index(row, 0, list->rootIndex())),
                            QStringLiteral("row %1").arg(row), list, sent);
            QMenu* menu = rightClickMenu(list, rows - 1);
            ASSERT_NE(menu, nullptr) << "a right click on a row opens no menu";
            collectMenu(menu, list, sent);
            menu->hide();
        }
        for (const Sent& item : sent)
            EXPECT_NE(ResponderChain::targetForCommand(item.command, item.target, item.origin), nullptr)
                << item.command.toStdString() << " of " << item.item.toStdString() << " reaches no handler";
    }
}

} // namespace
} // namespace tavrel::test

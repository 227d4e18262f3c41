#include "AppShellTest.h"
#include "app/RealMainWindowController.h"
#include "chrome/TQFilteringViewController.h"
#include "contacts/TQContactViewController.h"
#include "controls/TQTableView.h"
#include "documents/TQAllItemsController.h"
#include "model/Mail.h"
#include "pipeline/TQQueueManager.h"
#include "platform/runtime/OperationQueue.h"
#include "progress/TQProgressManager.h"
#include "session/TQSession.h"
#include "support/WaitUntil.h"
#include "support/ui/WidgetTesting.h"
#include "window/TQMainWindowController.h"
#include "window/TQNavigationController.h"
#include "window/TQSidebarController.h"
#include "window/ViewClasses.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QMimeData>

namespace tavrel::test {
namespace {

// What became of a drag of files from another program over a point of a window.
struct DragOutcome
{
    bool taken = false;   // some widget took the drag in
    bool mayDrop = false; // the last move was answered as droppable (the pointer shows it may drop)
    bool dropped = false; // the drop was answered as done
};

// The drag's events delivered as the window system delivers them: to the widget under the pointer
// that takes drops (or its nearest parent that does), from which Qt passes the entry on up until a
// widget takes it; the moves and the drop go where the entry was taken. A source lets go only where
// the last move said it may.
DragOutcome dragFilesOver(QWidget* window, const QPoint& at, const QStringList& paths)
{
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls.append(QUrl::fromLocalFile(path));
    data.setUrls(urls);
    QWidget* target = window->childAt(at);
    if (!target)
        target = window;
    while (!target->isWindow() && !target->acceptDrops())
        target = target->parentWidget();
    DragOutcome outcome;
    if (!target->acceptDrops())
        return outcome;
    const QPoint local = target->mapFrom(window, at);
    QDragEnterEvent enter(local, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    outcome.taken = enter.isAccepted();
    if (!outcome.taken)
        return outcome;
    QDragMoveEvent move(local, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    move.setDropAction(enter.dropAction());
    move.setAccepted(enter.isAccepted());
    QApplication::sendEvent(target, &move);
    outcome.mayDrop = move.isAccepted() && move.dropAction() != Qt::IgnoreAction;
    if (outcome.mayDrop) {
        QDropEvent drop(local, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        outcome.dropped = drop.isAccepted();
    } else {
        QDragLeaveEvent leave;
        QApplication::sendEvent(target, &leave);
    }
    return outcome;
}

// The program's own window: files dragged from another program over All Items upload there, and over
// a person's page (its header or its list of the documents shared with the person) they are refused,
// as that list takes no drops: the drag shows that it cannot drop, and nothing is uploaded.
class PersonPageDropTest : public AppShellTest
{
protected:
    MainWindowFactory windowFactory() const override { return RealMainWindowController::factory(); }
    QStringList titled(const QString& title) const
    {
        QStringList found;
        for (const QString& id : m_account.service.documentIds())
            if (m_account.service.documentTitle(id) == title)
                found.append(id);
        return found;
    }
    bool idle() const
    {
        TQQueueManager* queues = currentSession()->queueManager();
        return queues->heavyQueue()->operationCount() + queues->lightQueue()->operationCount() == 0 &&
               !TQProgressManager::progressManager()->hasActivity();
    }
};

TEST_F(PersonPageDropTest, FilesDraggedOverAPersonsPageAreRefusedAndNotUploaded)
{
    launchSignedIn();
    if (HasFatalFailure())
        return;
    auto* window =
        qobject_cast<TQMainWindowController*>(m_delegate->existingMainController()->controllerObject());
    ASSERT_TRUE(window);
    QWidget* shown = m_delegate->existingMainController()->window();
    ASSERT_TRUE(showAndExpose(shown));
    const QDir home(this->home().path());
    const QString dropped = home.filePath(QStringLiteral("for-nobody.txt"));
    {
        QFile file(dropped);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("dragged from the file manager\n");
    }
    const auto centreOf = [shown](QWidget* widget) { return widget->mapTo(shown, widget->rect().center()); };

    // Over All Items the window takes the files: the drag says so, and the file arrives.
    auto* filtering = qobject_cast<TQFilteringViewController*>(window->allItemsController());
    auto* allItems = filtering ? qobject_cast<TQAllItemsController*>(filtering->controller()) : nullptr;
    ASSERT_TRUE(allItems);
    const DragOutcome overAllItems =
        dragFilesOver(shown, centreOf(allItems->tableView()->viewport()), {dropped});
    EXPECT_TRUE(overAllItems.mayDrop);
    EXPECT_TRUE(overAllItems.dropped);
    ASSERT_TRUE(
        waitUntil([&] { return titled(QStringLiteral("for-nobody.txt")).size() == 1 && idle(); }, 30000));

    // A person's page, as a contacts list opens it.
    const std::shared_ptr<Mail> person = Mail::mailEntityWithAddress(
        QStringLiteral("ann@example.org"), true, window->sidebarController()->managedObjectContext());
    ASSERT_TRUE(person);
    auto* page = ViewClasses::make<TQContactViewController>(TQMainWindowController::kContactViewClass);
    ASSERT_TRUE(page);
    page->setEmail(person);
    window->navigationController()->pushOwnedController(page);
    ASSERT_TRUE(
        waitUntil([&] { return page->isInstalled() && !window->navigationController()->isSliding(); }));
    auto* list = qobject_cast<TQAllItemsController*>(page->sharedFilesController());
    ASSERT_TRUE(list);
    ASSERT_TRUE(waitUntil([&] { return idle(); }, 30000));
    m_account.service.clearJournal();

    const struct
    {
        const char* name;
        QPoint at;
    } places[] = {
        {"the list of shared documents", centreOf(list->tableView()->viewport())},
        {"the page's header", page->view()->mapTo(shown, QPoint(page->view()->width() / 2, 20))},
    };
    for (const auto& place : places) {
        SCOPED_TRACE(place.name);
        const DragOutcome outcome = dragFilesOver(shown, place.at, {dropped});
        EXPECT_FALSE(outcome.mayDrop);
        EXPECT_FALSE(outcome.dropped);
        EXPECT_TRUE(idle());
    }
    for (const auto& request : m_account.service.journal())
        EXPECT_NE(request.method, QStringLiteral("POST")) << request.path.toStdString();
    EXPECT_EQ(titled(QStringLiteral("for-nobody.txt")).size(), 1);
}

} // namespace
} // namespace tavrel::test

/*
 * Seeds a local account with three documents whose titles and names run to hundreds of characters,
 * launches the real main window, and opens each window or pop-over a list command can show for
 * them. For each one it checks that the window fits the available screen area and that every
 * visible button lies inside both the window and the screen. shownWindows is snapshotted before
 * each command, and the new window is found by set difference, so each window must be hidden
 * before the next case opens. Finally the three documents go into the recent list, and the Open
 * Recent menu must be no wider than half the screen.
 */
#include "AppShellTest.h"
#include "app/RealMainWindowController.h"
#include "controls/TQBigDocumentTableCell.h"
#include "controls/TQTableView.h"
#include "documents/DocumentCommandSupport.h"
#include "documents/TQAllItemsController.h"
#include "lists/ListModel.h"
#include "model/FileEntryAbstract.h"
#include "model/TQPreferencesManager.h"
#include "platform/ui/Animations.h"
#include "platform/ui/CommandValidation.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/UserInterfaceItem.h"
#include "session/ApplicationServices.h"
#include "session/ConnectionStatus.h"
#include "support/WaitUntil.h"
#include "support/ui/WidgetTesting.h"
#include "window/SidebarMode.h"
#include "window/TQMainWindowController.h"
#include "window/TQSidebarController.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <functional>

namespace tavrel::test {
namespace {

// Titles and names as long as a rename or a contact made elsewhere may leave them: words, and one
// run of letters with no place to break it.
QString words(int length)
{
    // Repeats the 24-character phrase until long enough, then cuts it; e.g. words(30) builds 48
    // characters and keeps "Quarterly budget review Quarte".
    QString text;
    while (text.size() < length)
        text += QStringLiteral("Quarterly budget review ");
    // trimmed() drops a trailing space when the cut lands just after one; for 400, the cut falls
    // at offset 16 of the 17th phrase ("Quarterly budget"), so the length stays 400.
    return text.left(length).trimmed();
}
// The 13-character piece has no spaces, so the result gives a layout nowhere to wrap; 400 needs 31
// pieces (403 characters) cut to 400.
QString unbroken(int length)
{
    QString text;
    while (text.size() < length)
        text += QStringLiteral("Unbrokentitle");
    return text.left(length);
}

// Resource ids shared by the seed and by rowOf, which finds each document in the table.
const QString kLong = QStringLiteral("document:long");
const QString kUnbroken = QStringLiteral("document:unbroken");
const QString kOthers = QStringLiteral("document:others");

// The real window over documents of 400-character titles: one shared with a person of a long name,
// one of no words at all, one a person of a long name owns and the user reads.
class LongTitlesOnScreenTest : public AppShellTest
{
protected:
    MainWindowFactory windowFactory() const override { return RealMainWindowController::factory(); }
    void SetUp() override
    {
        AppShellTest::SetUp();
        // The seed is loaded only when the base setup left a usable account.
        if (HasFatalFailure() || IsSkipped())
            return;
        // The signed-in owner's address, granted reader on kOthers so that a document owned by
        // someone else appears in the list.
        const QString me = m_account.service.ownerEmail();
        const QJsonObject ann{{"id", "c1"},
                              {"name", words(160)},
                              {"emails", QJsonArray{QJsonObject{{"address", "ann@tavrel.test"}}}}};
        const QJsonArray documents{
            QJsonObject{{"resourceId", kLong},
                        {"kind", "document"},
                        {"title", words(400)},
                        {"acl", QJsonArray{QJsonObject{
                                    {"scope", "user"}, {"value", "ann@tavrel.test"}, {"role", "writer"}}}}},
            QJsonObject{{"resourceId", kUnbroken}, {"kind", "document"}, {"title", unbroken(400)}},
            QJsonObject{
                {"resourceId", kOthers},
                {"kind", "document"},
                {"title", unbroken(300)},
                {"owner", "bob@example.org"},
                {"ownerName", words(200)},
                {"acl", QJsonArray{QJsonObject{{"scope", "user"}, {"value", me}, {"role", "reader"}}}}},
        };
        const QJsonObject seed{{"owner", QJsonObject{{"email", me}, {"name", "Demo User"}}},
                               {"contacts", QJsonArray{ann}},
                               {"documents", documents}};
        QString error;
        // The serialized seed replaces the account's data; on failure the service's error text is
        // shown.
        ASSERT_TRUE(m_account.service.loadSeed(QJsonDocument(seed).toJson(), &error)) << error.toStdString();
    }

    QRect screen() const { return QGuiApplication::primaryScreen()->availableGeometry(); }
    int rowOf(const QString& resourceId) const
    {
        TQAllItemsController* list = allItems();
        // Scans every row, skipping records that are not file entries; returns -1 when the list is
        // missing or the id is not loaded yet, which the wait in the test polls on.
        for (int row = 0; list && row < list->dataProvider()->count(); ++row)
            if (const auto entry = std::dynamic_pointer_cast<FileEntryAbstract>(list->recordAtRow(row));
                entry && entry->resourceId() == resourceId)
                return row;
        return -1;
    }
    void select(const QStringList& resourceIds)
    {
        QList<int> rows;
        for (const QString& id : resourceIds)
            rows << rowOf(id);
        // The ids are resolved to rows first, so callers must wait until every id is loaded, or -1
        // is passed as a row.
        allItems()->tableView()->selectRowIndexes(rows, false);
    }
    // Windows shown now besides the main window.
    static QSet<QWidget*> shownWindows()
    {
        QSet<QWidget*> shown;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && !qobject_cast<QMenu*>(top))
                shown.insert(top);
        return shown;
    }
    // What lies outside the screen: the window, or any of its buttons; empty when all of it is in.
    QStringList outside(QWidget* window) const
    {
        QStringList found;
        const QRect area = screen();
        const QRect frame = window->frameGeometry();
        // The whole frame, including decorations, must lie within the available area.
        if (!area.contains(frame))
            found << QStringLiteral("the window %1 at %2,%3 %4x%5")
                         .arg(QString::fromLatin1(window->metaObject()->className()))
                         .arg(frame.x())
                         .arg(frame.y())
                         .arg(frame.width())
                         .arg(frame.height());
        // A button is reachable where it lies whole inside the window, and the window on the screen.
        const QRect inside(window->mapToGlobal(QPoint()), window->size());
        // findChildren searches the whole subtree, so buttons nested in inner panels are checked
        // as well.
        for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
            // Buttons hidden inside the window are not reachable and are not reported.
            if (!button->isVisibleTo(window))
                continue;
            const QRect at(button->mapToGlobal(QPoint()), button->size());
            // E.g. a button at global 1900,500, 60 wide, on a 1920-wide screen ends past the edge
            // and is listed.
            if (!area.contains(at) || !inside.contains(at))
                found << QStringLiteral("button \"%1\" (%2) at %3,%4")
                             .arg(button->text(), button->objectName())
                             .arg(at.x())
                             .arg(at.y());
        }
        return found;
    }
};

// Every window and pop-over that shows a title or a name fits the screen, its buttons on it, however
// long the titles and names: a window opened by each of the list's commands on such documents, the
// alert that quotes a title, and the main window with the detail view of one; menus that list titles
// are no wider than the screen.
TEST_F(LongTitlesOnScreenTest, EveryWindowAndMenuFitsTheScreenWhateverItsTitles)
{
    // A factor of 0 makes windows and sheets appear without animation, so the geometry checked is
    // final.
    Animations::FactorOverride instant(0);
    launchSignedIn();
    if (HasFatalFailure())
        return;
    QWidget* window = m_delegate->existingMainController()->window();
    // Insets the window 20 left and right, 40 top, 20 bottom; a 1920x1080 area gives 1880x1020 at
    // 20,40.
    window->setGeometry(screen().adjusted(20, 40, -20, -20));
    ASSERT_TRUE(showAndExpose(window));
    windowController()->sidebarController()->activateMode(SidebarMode::AllItems);
    ApplicationServices::instance()->connectionStatus()->setOnline(true);
    TQAllItemsController* list = allItems();
    ASSERT_TRUE(list);
    TQTableView* table = list->tableView();
    // Waits up to 20000 ms until all three seeded documents have rows.
    ASSERT_TRUE(
        waitUntil([&] { return rowOf(kLong) >= 0 && rowOf(kUnbroken) >= 0 && rowOf(kOthers) >= 0; }, 20000));
    // The first start's tour, a sheet on the window, goes.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* tour = qobject_cast<QDialog*>(top); tour && tour->isVisible())
            tour->reject();

    // The row's share button, pressed as the user does.
    const auto pressShare = [&](const QString& resourceId) {
        const int row = rowOf(resourceId);
        // If the row is not a big document cell, nothing is clicked and that case later fails with
        // "nothing opened".
        auto* cell = dynamic_cast<TQBigDocumentTableCell*>(table->preparedCell(row));
        if (!cell)
            return;
        // Clicks the centre of the row's static action area as laid out in the row's rect.
        const QRectF frame = cell->frameForStaticActionCellInBounds(QRectF(table->rectOfRow(row)));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, frame.center().toPoint());
    };
    const auto send = [&](QLatin1String command) {
        // A temporary action tagged with the command stands in for the menu item that would send
        // it.
        QAction item;
        UserInterfaceItem::setCommand(&item, command);
        // Dispatch starts at the table, so the list controller's selection decides what the
        // command acts on.
        ResponderChain::send(command, &item, nullptr, table);
    };
    // One case per window; the name labels failures through SCOPED_TRACE.
    struct Row
    {
        const char* name;
        std::function<void()> open;
        bool inMainWindow; // the main window itself shows it
    };
    const std::vector<Row> rows = {
        {"Share With from the row's share button, a title of no words", [&] { pressShare(kUnbroken); },
         false},
        {"Share With from the row's share button, a title of words", [&] { pressShare(kLong); }, false},
        {"the share dialog of a document shared with a person of a long name",
         [&] {
             select({kLong});
             send(Commands::shareOne);
         },
         false},
        {"the read-only share view of a document of an owner of a long name",
         [&] {
             select({kOthers});
             send(Commands::shareOne);
         },
         false},
        {"Change Owner",
         [&] {
             select({kUnbroken});
             send(Commands::changeOwnership);
         },
         false},
        {"Sharing Details of several",
         [&] {
             select({kLong, kUnbroken});
             send(Commands::showSharingContacts);
         },
         false},
        {"Collections of several",
         [&] {
             select({kLong, kUnbroken});
             send(Commands::organize);
         },
         false},
        {"Sharing Settings",
         [&] {
             select({kLong});
             send(Commands::showSharingSettings);
         },
         false},
        {"the alert of leaving a document of someone else",
         [&] {
             select({kOthers});
             send(Commands::deleteEntity);
         },
         false},
        {"Open With's chooser of an application",
         [&] {
             // Called directly with a callback that ignores the chosen application, so nothing is
             // launched.
             DocumentCommandSupport::chooseApplication(list, list->recordAtRow(rowOf(kUnbroken)),
                                                       [](const QUrl&) {});
         },
         false},
        {"the detail view",
         [&] {
             select({kUnbroken});
             send(Commands::showDetails);
         },
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Taken before opening, so any window visible afterwards that is not in this set is the
        // one the case opened.
        const QSet<QWidget*> before = shownWindows();
        row.open();
        QWidget* opened = nullptr;
        if (row.inMainWindow) {
            opened = window;
            // Lets the detail view lay itself out inside the main window before the check.
            QCoreApplication::processEvents();
        } else {
            ASSERT_TRUE(waitUntil([&] {
                // If several windows appear, the last one found is checked.
                for (QWidget* shown : shownWindows())
                    if (!before.contains(shown))
                        opened = shown;
                return opened != nullptr;
            })) << "nothing opened";
        }
        ASSERT_TRUE(QTest::qWaitForWindowExposed(opened));
        QCoreApplication::processEvents();
        // outside is run a second time only to build the failure message.
        EXPECT_TRUE(outside(opened).isEmpty()) << outside(opened).join(QStringLiteral("; ")).toStdString();
        if (!row.inMainWindow) {
            // Dialogs are rejected, so no change is applied; other windows are just closed.
            if (auto* dialog = qobject_cast<QDialog*>(opened))
                dialog->reject();
            else
                opened->close();
            // Waits until the window is hidden so the next case's snapshot does not already hold
            // it.
            ASSERT_TRUE(waitUntil([&] { return !opened || !opened->isVisible(); }));
        }
    }

    // Menus that list titles: the window menu's Open Recent.
    for (const QString& id : {kLong, kUnbroken, kOthers})
        TQPreferencesManager::sharedManager()->addRecent(
            std::dynamic_pointer_cast<FileEntryAbstract>(list->recordAtRow(rowOf(id)))->identifier());
    QMenu* main = windowController()->mainMenu();
    QAction* recent = nullptr;
    // Open Recent is found by its tag, not by its text.
    for (QAction* item : main->actions())
        if (UserInterfaceItem::tag(item) == TQMainWindowController::kRecentItemsTag)
            recent = item;
    ASSERT_TRUE(recent && recent->menu());
    // Validation runs before counting, and the test requires it to leave at least three entries,
    // one per document added above.
    CommandValidation::validateMenu(main, window);
    ASSERT_GE(recent->menu()->actions().size(), 3);
    // Half the screen width, e.g. 960 on a 1920-wide screen, even with titles of 300 to 400
    // characters.
    EXPECT_LE(recent->menu()->sizeHint().width(), screen().width() / 2);
}

} // namespace
} // namespace tavrel::test

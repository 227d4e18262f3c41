/*
 * Runs the real main window, signed in, and checks what happens when a folder holding unreadable
 * entries is uploaded. The folder is sent once by a synthetic drag and drop onto the All Items
 * table and once through the upload menu command and its file dialog. The fixture's helpers look
 * up documents at the local service by title and read the title of their first parent, so the
 * checks compare where files landed and not what the client reports. Each row builds its own
 * tagged folder, removes all permissions from two entries, and sends the folder. It then checks
 * the banner and the service, restores the permissions, presses the banner's retry link and counts
 * the uploads that follow.
 */
#include "AppShellTest.h"
#include "app/RealMainWindowController.h"
#include "chrome/TQFilteringViewController.h"
#include "lists/TQTableViewController.h"
#include "platform/runtime/Timing.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/UserInterfaceItem.h"
#include "progress/TQProgressManager.h"
#include "support/Unreadable.h"
#include "support/WaitUntil.h"
#include "support/ui/WidgetTesting.h"
#include "window/SidebarMode.h"
#include "window/TQMainWindowController.h"
#include "window/TQNotificationController.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <functional>

namespace tavrel::test {
namespace {

// Path of the upload-session requests. After the retry, the slug header of each POST to it tells
// which files were sent again.
const QString kCreateSession = QStringLiteral("/feeds/upload/create-session/");

class UploadUnreadableTest : public AppShellTest
{
protected:
    // Makes the launch build the real main window controller, so the sidebar modes, main menu and
    // upload chooser looked up below exist.
    MainWindowFactory windowFactory() const override { return RealMainWindowController::factory(); }
    IMainWindowController* controller() const { return m_delegate->existingMainController(); }
    TQMainWindowController* windowController() const
    {
        // The cast yields null if the controller object is of another kind; callers use the result
        // without checking it.
        return qobject_cast<TQMainWindowController*>(controller()->controllerObject());
    }
    QStringList titled(const QString& title) const
    {
        // Collects every document id at the service whose title equals the given one. An empty
        // list means nothing with that title arrived; two or more ids mean it arrived more than
        // once.
        QStringList found;
        for (const QString& id : m_account.service.documentIds())
            if (m_account.service.documentTitle(id) == title)
                found.append(id);
        return found;
    }
    QString parentTitle(const QString& title) const
    {
        // Returns the title of the first parent of the one document with this title, or an empty
        // string when it has no parent. When the title is not unique it returns a count text such
        // as "0 times" or "2 times", so a failed comparison shows the count.
        const QStringList there = titled(title);
        if (there.size() != 1)
            return QStringLiteral("%1 times").arg(there.size());
        const QStringList parents = m_account.service.document(there.constFirst()).parents;
        return parents.isEmpty() ? QString() : m_account.service.documentTitle(parents.constFirst());
    }
    // The All Items list's table.
    QAbstractItemView* allItemsTable() const
    {
        auto* filtering = qobject_cast<TQFilteringViewController*>(
            windowController()->controllerForMode(SidebarMode::AllItems));
        // If either cast fails, the chain returns null, and the caller's ASSERT reports it.
        auto* list = filtering ? qobject_cast<TQTableViewController*>(filtering->controller()) : nullptr;
        return list ? list->table() : nullptr;
    }
};

} // namespace

// A folder holding files the program cannot read (a file of mode 000, a link to one), dropped on the
// list or chosen in the upload chooser as the user does: every other file arrives, once, in the
// folder's collection; the banner says which were not uploaded because they cannot be read and what
// arrived, with Try Again; once they can be read, Try Again sends those alone, into the same collection.
// Run where file permissions count (as root, in a child without the override).
TEST_F(UploadUnreadableTest, AFolderWithUnreadableFilesDroppedOrChosenSendsEveryOtherFile)
{
    // When this returns true, this process returns without checking anything and the body is left
    // to the run it stands for.
    if (Unreadable::runTestWherePermissionsCount())
        return;
    // Holds the banner's display time at 600000 while the override lives, so the banner stays up
    // while its text is polled.
    Timing::Override display(QStringLiteral("bannerDisplayTime"), 600000);
    launchSignedIn();
    // launchSignedIn reports its failures with ASSERTs, which only leave that function, so the
    // test stops here as well.
    if (HasFatalFailure())
        return;
    QWidget* window = controller()->window();
    ASSERT_TRUE(showAndExpose(window));
    // A first start shows the tour over the window: the user skips it.
    if (auto* tour = window->findChild<QWidget*>(QStringLiteral("splashWindow")); tour && tour->isVisible()) {
        // The button is matched by its localized label, so the text must equal the string table's
        // SkipTour entry.
        for (QPushButton* button : tour->findChildren<QPushButton*>())
            if (button->text() == StringTable::text(QStringLiteral("SkipTour")))
                QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !tour->isVisible(); }));
    }
    window->activateWindow();
    // The clicks and the menu popup below go to this window, so the test waits until it is
    // reported active.
    ASSERT_TRUE(waitUntil([&] { return window->isActiveWindow(); }));
    // One shared banner is used for both rows; each row resets its text before sending.
    TQNotificationController* banner = TQNotificationController::sharedNotificationController();
    const QDir documents(QDir(home().path()).filePath(QStringLiteral("Documents")));
    // Passing "." makes mkpath create the Documents folder itself and any missing parents.
    ASSERT_TRUE(documents.mkpath(QStringLiteral(".")));
    // Quotes a name as the banner does. items joins the quoted names in list order, so the
    // expected text depends on the order of the lists built in each row.
    const auto item = [](const QString& name) {
        return StringTable::format(QStringLiteral("FailedItem"), name);
    };
    const auto items = [&](const QStringList& names) {
        QStringList each;
        for (const QString& name : names)
            each << item(name);
        return each.join(StringTable::text(QStringLiteral("UploadItemSeparator")));
    };

    // Dropped on the list (files dropped anywhere on it go into the place it shows).
    const auto dropOnTheList = [&](const QString& folder) {
        QAbstractItemView* table = allItemsTable();
        // An ASSERT inside a lambda that returns void only leaves the lambda; the HasFatalFailure
        // check after row.send stops the test.
        ASSERT_TRUE(table);
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(folder)});
        // Enter, move and drop are sent one after another and synchronously to the viewport's
        // centre. The mime data on the stack outlives all three events.
        const QPoint at = table->viewport()->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(table->viewport(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(table->viewport(), &move);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(table->viewport(), &drop);
        EXPECT_TRUE(drop.isAccepted());
    };
    // Picked with the mouse in the upload chooser, then Select.
    const auto chooseInThePanel = [&](const QString& folder) {
        QMenu* menu = windowController()->mainMenu();
        QAction* upload = nullptr;
        // Scans every menu action; if several carry the command, the last one is used.
        for (QAction* each : menu->actions())
            if (UserInterfaceItem::command(each) == Commands::uploadFilesOrFolder)
                upload = each;
        ASSERT_TRUE(upload);
        menu->popup(window->mapToGlobal(QPoint(40, 40)));
        ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }));
        // Clicks at the centre of the upload action's rectangle inside the open menu.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(upload).center());
        // A QPointer becomes null if the dialog is deleted, so the wait at the end accepts a
        // deleted panel as closed.
        QPointer<QFileDialog> panel;
        ASSERT_TRUE(waitUntil([&] {
            panel = window->findChild<QFileDialog*>(QStringLiteral("uploadPanel"));
            return panel && panel->isVisible();
        }));
        QAbstractItemView* list = nullptr;
        // Only a visible view named listView or treeView is taken, which is the one showing the
        // current folder's entries; if both are visible, the last one found wins.
        for (QAbstractItemView* each : panel->findChildren<QAbstractItemView*>())
            if (each->isVisible() && (each->objectName() == QLatin1String("listView") ||
                                      each->objectName() == QLatin1String("treeView")))
                list = each;
        ASSERT_TRUE(list);
        const QString name = QFileInfo(folder).fileName();
        QModelIndex index;
        // The panel's model reads the folder in the background.
        ASSERT_TRUE(waitUntil([&] {
            const QModelIndex root = list->rootIndex();
            // Scans the rows under the view's root index. index stays invalid until a row's text
            // equals the folder's file name.
            for (int row = 0; row < list->model()->rowCount(root); ++row)
                if (list->model()->index(row, 0, root).data().toString() == name)
                    index = list->model()->index(row, 0, root);
            return index.isValid();
        }));
        // Scrolls first so that the row's visual rectangle is on screen before it is clicked.
        list->scrollTo(index);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
        auto* buttons = panel->findChild<QDialogButtonBox*>();
        ASSERT_TRUE(buttons);
        // The Open button of the box carries the Select label here; it must be enabled, which
        // requires the row to be selected.
        QPushButton* select = buttons->button(QDialogButtonBox::Open);
        ASSERT_TRUE(select && select->isEnabled());
        QTest::mouseClick(select, Qt::LeftButton);
        EXPECT_TRUE(waitUntil([&] { return panel.isNull() || !panel->isVisible(); }));
    };
    // For each row: a trace name, a one-letter tag put in front of every file and folder name so
    // the two rows never share a name, and the step that sends the folder.
    const struct
    {
        const char* name;
        const char* tag;
        std::function<void(const QString&)> send;
    } rows[] = {{"dropped on the list", "d", dropOnTheList},
                {"chosen in the upload chooser", "c", chooseInThePanel}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString tag = QLatin1String(row.tag);
        // With tag "d" this gives "d-folder", the title the collection at the service is expected
        // to have.
        const QString folderName = tag + QStringLiteral("-folder");
        const auto named = [&](const char* name) { return tag + QLatin1Char('-') + QLatin1String(name); };
        // With tag "c" these are "c-a-normal.txt", "c-m-normal.txt" and "c-z-last.bin"; the
        // expected banner text joins them in this order.
        const QStringList readable = {named("a-normal.txt"), named("m-normal.txt"), named("z-last.bin")};
        // One regular file and one symbolic link. Only the file is created in the loop below; the
        // link is made afterwards.
        const QStringList unreadable = {named("f-unreadable.txt"), named("l-link")};
        const QDir folder(documents.filePath(folderName));
        ASSERT_TRUE(folder.mkpath(QStringLiteral(".")));
        for (const QString& name : readable + QStringList{named("f-unreadable.txt")}) {
            QFile file(folder.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // Each file holds "bytes of " followed by its name, so every file is non-empty and
            // distinct.
            file.write("bytes of " + name.toUtf8());
        }
        // A link whose target is there, and can be looked at but not opened.
        const QString secret = documents.filePath(named("secret.bin"));
        {
            QFile file(secret);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("secret");
        }
        // The link's target lies outside the folder, so sending the folder brings only the link
        // along.
        ASSERT_TRUE(QFile::link(secret, folder.filePath(named("l-link"))));
        // These two paths have their permissions removed; for the link, this is its target, since
        // the link itself is not changed.
        const QStringList closed = {folder.filePath(named("f-unreadable.txt")), secret};
        // Gives the owner read and write access again. The scope guard runs this on every way out
        // of the row, including ASSERT returns and GTEST_SKIP, so the files can be deleted
        // afterwards.
        const auto reopen = [&] {
            for (const QString& path : closed)
                QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        };
        const auto opened = qScopeGuard(reopen);
        for (const QString& path : closed)
            ASSERT_TRUE(QFile::setPermissions(path, {}));
        // If the closed file still opens, permissions are not enforced in this process, so nothing
        // could be shown and the test is skipped.
        if (QFile probe(secret); probe.open(QIODevice::ReadOnly))
            GTEST_SKIP() << "a file of mode 000 can be read here";

        // Unreadable items first, then the arrived ones, joined by one space. The wait uses
        // startsWith, so more text, such as the Try Again link, may follow.
        const QString said = StringTable::format(QStringLiteral("UploadUnreadableItems"), items(unreadable)) +
                             QLatin1Char(' ') +
                             StringTable::format(QStringLiteral("UploadFilesArrived"), items(readable));
        // Resets the banner to a known text and empties the journal, so text and requests left by
        // an earlier row cannot satisfy this row's checks.
        banner->hideNotificationArea();
        banner->setMessage(QStringLiteral("waiting"));
        m_account.service.clearJournal();
        row.send(folder.path());
        if (HasFatalFailure())
            return;
        // Waits up to 30000 for the banner to show the expected text.
        ASSERT_TRUE(waitUntil([&] { return banner->plainText().startsWith(said); }, 30000))
            << banner->plainText().toStdString() << "\nexpected: " << said.toStdString();
        EXPECT_TRUE(banner->plainText().contains(StringTable::text(QStringLiteral("Retry"))))
            << banner->plainText().toStdString();
        for (const QString& name : readable)
            EXPECT_EQ(parentTitle(name), folderName) << name.toStdString();
        for (const QString& name : unreadable)
            EXPECT_TRUE(titled(name).isEmpty()) << name.toStdString();

        // Readable again: Try Again sends the two, into the folder's collection, and nothing else.
        reopen();
        // Only the requests made by the retry are left in the journal, so the slug check below
        // counts just those.
        m_account.service.clearJournal();
        ASSERT_TRUE(clickBannerLink(banner, QStringLiteral("retryAction")));
        // Waits until both formerly unreadable titles exist and the progress manager reports no
        // activity, so the checks below do not run mid-upload.
        ASSERT_TRUE(waitUntil(
            [&] {
                for (const QString& name : unreadable)
                    if (titled(name).isEmpty())
                        return false;
                return !TQProgressManager::progressManager()->hasActivity();
            },
            30000));
        for (const QString& name : readable + unreadable)
            EXPECT_EQ(parentTitle(name), folderName) << name.toStdString();
        // The retry must reuse the existing collection and not create a second "d-folder" or
        // "c-folder".
        EXPECT_EQ(titled(folderName).size(), 1);
        QStringList sent;
        // Each upload session carries the file name in its slug header. After sorting, the list
        // must equal the unreadable list (already in "f" before "l" order), so exactly those two
        // were sent, each once.
        for (const auto& post : m_account.requests(QStringLiteral("POST"), kCreateSession))
            sent << post.headers.value(QStringLiteral("slug"));
        sent.sort();
        EXPECT_EQ(sent, unreadable);
    }
}

} // namespace tavrel::test

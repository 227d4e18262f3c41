/*
 * Tests the main window's commands object: what each create, upload, link and recent-documents
 * command asks the action layer for, and how items are validated per sidebar mode and under a
 * sheet. It also covers what the result callbacks put on the clipboard and in notifications, and
 * how the upload chooser behaves under mouse and keyboard. Requests are recorded in m_requests;
 * one test resets it so its upload reaches the local service instead. Usage events are gathered
 * from the default tracker into usage, and notifications are read from m_notifications. Commands
 * reach the controller's commands object either directly or through the responder chain, carried
 * by a throwaway QAction.
 */
#include "WindowTestSupport.h"
#include "actions/DocumentActions.h"
#include "actions/TransferKeys.h"
#include "model/Category.h"
#include "model/File.h"
#include "model/GeneralACLPermissionAdapter.h"
#include "model/TQMOCMaster.h"
#include "model/TQPreferencesManager.h"
#include "pipeline/TQOperation.h"
#include "pipeline/VUvodozuHandler.h"
#include "pipeline/VUvodozuManager.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/store/FetchRequest.h"
#include "platform/system/DMTracker.h"
#include "platform/system/Settings.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/DragBus.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/UserInterfaceItem.h"
#include "progress/TQProgressManager.h"
#include "support/WaitUntil.h"
#include "support/ui/WidgetTesting.h"
#include "window/TQMainWindow.h"
#include "window/TQMainWindowCommands.h"
#include "window/TQMainWindowController.h"
#include "window/TQNavigationController.h"
#include "window/TQSidebarController.h"
#include "window/TQViewController.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <gtest/gtest.h>

namespace tavrel {
namespace {

class CommandsTest : public test::WindowTest
{
protected:
    // The small account with 14 documents, so that RecentItemsMenu finds at least the twelve files
    // it lists.
    localservice::GenerateOptions accountOptions() const override
    {
        localservice::GenerateOptions options = test::TestAccount::smallAccount();
        options.documents = 14;
        return options;
    }
    void SetUp() override
    {
        WindowTest::SetUp();
        // A fatal failure in the base setup ends SetUp here, and gtest then skips the test body.
        if (HasFatalFailure())
            return;
        controller = makeWindow(5);
        // Each tracked event is stored as category/name/value, for example
        // Toolbar/Create/Document, so tests compare usage with those paths. context owns the
        // connection, which ends with the fixture.
        QObject::connect(DMTracker::defaultTracker(), &DMTracker::eventTracked, &context,
                         [this](const QString& category, const QString& name, const QString& value) {
                             usage << QStringList{category, name, value}.join(u'/');
                         });
    }
    QList<std::shared_ptr<File>> files()
    {
        // Every File in the master context, in the order the store returns them; the tests index
        // into this list as it comes.
        return m_account.master()->executeFetchRequest<File>(FetchRequest(QStringLiteral("File")));
    }
    // Precondition: at least one request has been recorded.
    QVariantMap lastParameters() const { return m_requests->requests.constLast().parameters; }
    // The item carries the command as a menu item would, and sending starts at the window's
    // commands object.
    void send(const QString& command)
    {
        QAction item;
        UserInterfaceItem::setCommand(&item, command);
        ResponderChain::send(command, &item, controller->commands());
    }
    // Whether the window's commands enable the item.
    bool validate(QObject* item) const
    {
        // The command is read from the item itself, and validating may also change the item, as
        // with the toggle's title below.
        return ResponderChain::validate(UserInterfaceItem::command(item), item, controller->commands());
    }

    TQMainWindowController* controller = nullptr;
    QObject context;
    QStringList usage;
};

TEST_F(CommandsTest, CreationParametersFollowWhatIsShown)
{
    synchronise();
    const auto collections =
        m_account.master()->executeFetchRequest<Category>(FetchRequest(QStringLiteral("Category")));
    ASSERT_FALSE(collections.isEmpty());
    struct Context
    {
        const char* name;
        int mode;
        bool insideCollection;
        bool starred;
        bool trashed;
    };
    // Each context is a sidebar mode and whether a collection is entered. The expected starred and
    // trashed flags follow the mode; the collection key follows only the entered collection.
    const Context contexts[] = {
        {"all items", 1, false, false, false},
        {"starred", 2, false, true, false},
        {"trash", 5, false, false, true},
        {"inside a collection", 1, true, false, false},
    };
    struct Command
    {
        const char* command;
        const char* type;
        const char* usage; // null: none reported
        QString name;      // empty: the action's default for the kind
    };
    // Every command asks for the same create-empty action and differs only in type, name and
    // usage; newDrawing: is the only one that reports no usage.
    const Command commands[] = {
        {"newDocument:", "document", "Toolbar/Create/Document", {}},
        {"newPresentation:", "presentation", "Toolbar/Create/Presentation", {}},
        {"newSpreadsheet:", "spreadsheet", "Toolbar/Create/Spreadsheet", {}},
        {"newDrawing:", "drawing", nullptr, {}},
        // The user asked for a collection, not a folder: it is named as one.
        {"newCollection:", "folder", "Toolbar/Create/Collection",
         StringTable::text(QStringLiteral("UntitledCollection"))},
    };
    for (const Context& where : contexts) {
        controller->sidebarController()->activateMode(SidebarMode(where.mode));
        // Passing null clears the collection entered in the previous context, so only the
        // collection row has one.
        controller->setInsideCategory(where.insideCollection ? collections.constFirst() : nullptr);
        for (const Command& command : commands) {
            SCOPED_TRACE(testing::Message() << where.name << " " << command.command);
            // Cleared before each send, so every command is checked to make exactly one request
            // and at most one usage event.
            m_requests->requests.clear();
            usage.clear();
            send(QString::fromLatin1(command.command));
            ASSERT_EQ(m_requests->requests.size(), 1);
            const auto& request = m_requests->requests.constFirst();
            EXPECT_EQ(request.action, DocumentActions::kCreateEmptyDocument);
            // The result must go to the creation handler, which
            // CreatedItemsAreAnnouncedWithTheirCollection calls directly.
            EXPECT_TRUE(request.callback->invokesMethod(&TQMainWindowCommands::creationDidFinishWithResult));
            const QVariantMap& p = request.parameters;
            EXPECT_EQ(p.value(QStringLiteral("type")).toString(), QString::fromLatin1(command.type));
            EXPECT_EQ(p.value(TransferKeys::kNewName).toString(), command.name);
            EXPECT_EQ(p.value(QStringLiteral("isStarred")).toBool(), where.starred);
            EXPECT_EQ(p.value(QStringLiteral("isTrashed")).toBool(), where.trashed);
            EXPECT_EQ(p.contains(TransferKeys::kCollectionEntity), where.insideCollection);
            // Only the create_ prefix of the status identifier is fixed; the rest differs from
            // request to request.
            EXPECT_TRUE(p.value(TQOperation::kStatusIDKey).toString().startsWith(QStringLiteral("create_")));
            // The progress consumer and the managed object context travel as QObject pointers
            // inside the variants.
            EXPECT_EQ(p.value(TQOperation::kProgressConsumerKey).value<QObject*>(),
                      TQProgressManager::progressManager());
            EXPECT_EQ(p.value(QStringLiteral("managedObjectContext")).value<QObject*>(), m_account.master());
            EXPECT_EQ(usage, command.usage ? QStringList{QString::fromLatin1(command.usage)} : QStringList());
        }
    }
}

TEST_F(CommandsTest, UploadsOfThePanelTheServicesAndTheStatusItem)
{
    const QStringList names{QStringLiteral("/tmp/plan.odt"), QStringLiteral("/tmp/budget.ods")};
    const QList<QUrl> urls{QUrl::fromLocalFile(names[0]), QUrl::fromLocalFile(names[1])};

    // None of these three calls has files to upload, so none of them may make a request.
    controller->commands()->uploadPanelDidEnd(0, urls); // cancelled
    controller->commands()->uploadFiles({});            // a service call without files
    controller->commands()->linkToShare({});
    EXPECT_TRUE(m_requests->requests.isEmpty());

    struct Row
    {
        const char* name;
        std::function<void()> run;
        void (TQMainWindowCommands::*callback)(const QVariant&, const QVariant&);
        bool starredKeys;
        bool access;
        const char* usage;
    };
    // The drop borrows mime, which must outlive dropped; the URLs are put on it as file URLs
    // through the drag bus.
    auto mime = std::make_unique<QMimeData>();
    DragBus::setFileURLs(mime.get(), urls);
    QDropEvent dropped(QPointF(1, 1), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QObject acceptor;
    // Each row is one way into an upload. It gives the callback that must get the result, and
    // whether the starred and trashed keys are sent (only from the panel). It also gives whether a
    // general access permission is attached (only for the link service) and the usage event, if
    // any.
    const Row rows[] = {
        {"panel", [&] { controller->commands()->uploadPanelDidEnd(1, urls); },
         &TQMainWindowCommands::operationDidFinishWithResult, true, false, "Toolbar/Create/Upload"},
        {"upload service", [&] { controller->commands()->uploadFiles(names); },
         &TQMainWindowCommands::uploadDidFinishWithResult, false, false, nullptr},
        {"link service", [&] { controller->commands()->linkToShare(names); },
         &TQMainWindowCommands::uploadLinkDidFinishWithResult, false, true, nullptr},
        {"status item drop",
         [&] { EXPECT_TRUE(controller->commands()->acceptorProcessDraggingInfo(&acceptor, &dropped)); },
         &TQMainWindowCommands::uploadDidFinishWithResult, false, false, "Share/Drag&Drop/Finder"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_requests->requests.clear();
        usage.clear();
        // run makes the call; the drop row also requires that the acceptor took the drop.
        row.run();
        ASSERT_EQ(m_requests->requests.size(), 1);
        const auto& request = m_requests->requests.constFirst();
        EXPECT_EQ(request.action, DocumentActions::kUploadFiles);
        EXPECT_TRUE(request.callback->invokesMethod(row.callback));
        const QVariantMap& p = request.parameters;
        EXPECT_EQ(p.value(TransferKeys::kFileURLs).value<QList<QUrl>>(), urls);
        EXPECT_TRUE(p.value(TransferKeys::kProgressID).toString().startsWith(QStringLiteral("upload_")));
        EXPECT_EQ(p.contains(QStringLiteral("isStarred")), row.starredKeys);
        EXPECT_EQ(p.contains(QStringLiteral("isTrashed")), row.starredKeys);
        // The permission is carried as a shared pointer inside the variant; a missing key converts
        // to a null pointer, which bool(access) then tells apart.
        const auto access = p.value(TransferKeys::kGeneralACLPermission)
                                .value<std::shared_ptr<GeneralACLPermissionAdapter>>();
        EXPECT_EQ(bool(access), row.access);
        if (access) {
            EXPECT_EQ(access->type(), QStringLiteral("default"));
            EXPECT_EQ(access->role(), QStringLiteral("reader"));
        }
        EXPECT_EQ(usage, row.usage ? QStringList{QString::fromLatin1(row.usage)} : QStringList());
    }
    // The status item takes only drags holding files.
    QMimeData empty;
    QDropEvent nothing(QPointF(1, 1), Qt::CopyAction, &empty, Qt::LeftButton, Qt::NoModifier);
    // A drop holding no file URLs is refused both when it is validated and when it is processed,
    // while the file drop is accepted when validated.
    EXPECT_FALSE(controller->commands()->acceptorValidateDraggingInfo(&acceptor, &nothing));
    EXPECT_FALSE(controller->commands()->acceptorProcessDraggingInfo(&acceptor, &nothing));
    EXPECT_TRUE(controller->commands()->acceptorValidateDraggingInfo(&acceptor, &dropped));
}

// An upload that failed once all of it went out may be at the service: Try Again would send it again,
// so the failure is not kept to be tried again; any other failed upload is.
TEST_F(CommandsTest, AnUploadThatMayHaveArrivedIsNotKeptToBeTriedAgain)
{
    struct Row
    {
        const char* name;
        bool mayHaveBeenDone;
        bool canRetry;
    };
    // The rows differ only in the error's may-have-been-done flag; with the flag set, the upload
    // must not be retryable.
    const Row rows[] = {{"forgotten after every byte went out", true, false},
                        {"failed on its way", false, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_requests->requests.clear();
        controller->commands()->uploadFiles({QStringLiteral("/tmp/plan.odt")});
        ASSERT_EQ(m_requests->requests.size(), 1);
        // Both rows use the same unexpected error code, so retry depends only on the user-info
        // flag.
        Error error(VUvodozuManager::kErrorDomain, VUvodozuManager::kUnexpectedErrorCode);
        if (row.mayHaveBeenDone)
            error.setUserInfoValue(VUvodozuHandler::kMayHaveBeenDoneKey, true);
        // Answers the last recorded request with no result and with the error, as a failed action
        // would.
        m_requests->answerLast(QVariant(), QVariant::fromValue(error));
        // Whether a request can be retried is looked up by its number once it has been answered.
        EXPECT_EQ(ActionRequests::canRetry(m_requests->requests.constFirst().number), row.canRetry);
    }
}

TEST_F(CommandsTest, LinksGoToTheClipboardAndOnlyLinksAreAnnounced)
{
    synchronise();
    auto all = files();
    ASSERT_GE(all.size(), 2);
    // The first file gets a link and the second an empty one; records of them, wrapped as
    // ManagedObjectPtr, make up the callback's result list.
    all[0]->setAlternateLink(QStringLiteral("http://127.0.0.1/doc/a"));
    all[1]->setAlternateLink(QString());
    const auto record = [](const std::shared_ptr<File>& file) {
        return QVariant::fromValue(ManagedObjectPtr(file));
    };
    struct Row
    {
        const char* name;
        QVariantList result;
        QVariant error;
        QList<QUrl> clipboard;
        QList<test::Shown> shown;
    };
    const QString copied = StringTable::text(QStringLiteral("LinkPermissionFormat"));
    // With a link, only that link is copied, and one notification names the file by its title with
    // the copied-link message. A file without a link adds nothing. An error leaves the clipboard
    // empty and shows nothing, although its file has a link.
    const Row rows[] = {
        {"one of two has a link",
         {record(all[0]), record(all[1])},
         {},
         {QUrl(QStringLiteral("http://127.0.0.1/doc/a"))},
         {{QStringLiteral("TQActionDidFinishNotification"), all[0]->title(), copied, QString()}}},
        {"no link", {record(all[1])}, {}, {}, {}},
        {"error",
         {record(all[0])},
         QVariant::fromValue(Error(QStringLiteral("dor.izivozezu.RArizuzoVizadEvevaz"), 703)),
         {},
         {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Cleared for each row, so the clipboard holds only what this callback put there.
        Clipboard::clear();
        controller->commands()->uploadLinkDidFinishWithResult(row.result, row.error);
        EXPECT_EQ(Clipboard::urls(), row.clipboard);
        auto shown = m_notifications->takeAll();
        // Identifiers differ from call to call, so they are blanked before the comparison with the
        // expected rows.
        for (auto& notification : shown)
            notification.identifier.clear();
        EXPECT_EQ(shown, row.shown);
    }
}

TEST_F(CommandsTest, CreatedItemsAreAnnouncedWithTheirCollection)
{
    synchronise();
    auto all = files();
    const auto collections =
        m_account.master()->executeFetchRequest<Category>(FetchRequest(QStringLiteral("Category")));
    ASSERT_FALSE(all.isEmpty());
    ASSERT_FALSE(collections.isEmpty());
    // The first file belongs to no collection and the second to the first collection, which brings
    // out both message forms.
    all[0]->setCategories({});
    all[1]->setCategories({collections.constFirst()});
    QVariantList announced;
    // context is the observer, so observing ends with the fixture; each announcement's object is
    // collected.
    NotificationCenter::defaultCenter().addObserver(
        &context, TQMainWindowController::kNewDocumentCreatedNotification, QVariant(),
        [&](const Notification& n) { announced << n.object(); });
    struct Row
    {
        std::shared_ptr<File> file;
        QString message;
    };
    // With no collection the plain created message is used; with one, the collection's title is
    // formatted into the in-collection message.
    const Row rows[] = {
        {all[0], StringTable::text(QStringLiteral("NewElementCreatedFormat"))},
        {all[1], StringTable::format(QStringLiteral("NewElementInCategoryFormat"),
                                     collections.constFirst()->title())},
    };
    for (const Row& row : rows) {
        controller->commands()->creationDidFinishWithResult(QVariant::fromValue(ManagedObjectPtr(row.file)),
                                                            QVariant());
        const auto shown = m_notifications->takeAll();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown.constFirst().title, row.file->title());
        EXPECT_EQ(shown.constFirst().message, row.message);
    }
    // One announcement for each successful creation, two in all.
    EXPECT_EQ(announced.size(), 2);
    // A failed creation, with no result, shows no notification.
    controller->commands()->creationDidFinishWithResult(QVariant(),
                                                        QVariant::fromValue(Error(QStringLiteral("x"), 1)));
    EXPECT_TRUE(m_notifications->takeAll().isEmpty());
}

// The window's Upload item opens a chooser titled for what it does, in the user's documents: not in
// wherever the program was started, nor where the last chooser of any kind was left.
TEST_F(CommandsTest, TheUploadChooserIsTitledAndStartsInTheDocuments)
{
    const QString documents = QDir(home().path()).filePath(QStringLiteral("Documents"));
    ASSERT_TRUE(QDir().mkpath(documents));
    const QString elsewhere = QDir(home().path()).filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    // The working directory is moved to elsewhere, so a chooser opening in it would fail the
    // directory check. The scope guard moves it back, even when an assertion returns early.
    const QString started = QDir::currentPath();
    QDir::setCurrent(elsewhere);
    const auto restore = qScopeGuard([&] { QDir::setCurrent(started); });
    QWidget* window = controller->window();
    ASSERT_TRUE(test::showAndExpose(window));
    QMenu* menu = controller->mainMenu();
    QAction* upload = nullptr;
    // If more than one item carries the upload command, the last one is used.
    for (QAction* item : menu->actions())
        if (UserInterfaceItem::command(item) == Commands::uploadFilesOrFolder)
            upload = item;
    ASSERT_TRUE(upload);
    menu->popup(window->mapToGlobal(QPoint(40, 40)));
    ASSERT_TRUE(test::waitUntil([&] { return menu->isVisible(); }));
    ASSERT_TRUE(upload->isEnabled());
    // Clicked in the shown menu, as a user would; the menu must be visible and the item enabled
    // first.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(upload).center());
    QPointer<QFileDialog> panel;
    // The chooser is found by its object name among the window's children and held in a QPointer,
    // which turns null once the chooser is deleted.
    ASSERT_TRUE(test::waitUntil([&] {
        panel = window->findChild<QFileDialog*>(QStringLiteral("uploadPanel"));
        return panel && panel->isVisible();
    }));
    EXPECT_EQ(panel->windowTitle(), StringTable::text(QStringLiteral("UploadFilesTitle")));
    // Canonical paths are compared, so a home reached through symbolic links still matches.
    EXPECT_EQ(QDir(panel->directory()).canonicalPath(), QDir(documents).canonicalPath());
    EXPECT_EQ(panel->windowModality(), Qt::WindowModal);
    // Rejecting must delete the chooser and make no request.
    panel->reject();
    EXPECT_TRUE(test::waitUntil([&] { return panel.isNull(); }));
    EXPECT_TRUE(m_requests->requests.isEmpty());
}

// The upload chooser takes files and folders together: a folder and a file picked with the mouse (the
// second with Ctrl held) and Select upload both to the service, the folder as a collection holding its
// files.
TEST_F(CommandsTest, TheUploadChooserUploadsAFolderAndFilesChosenTogether)
{
    synchronise();
    const QDir documents(QDir(home().path()).filePath(QStringLiteral("Documents")));
    // mkpath makes Trip together with its empty subfolder Inside. left.txt is written but never
    // chosen, so it must not reach the service.
    ASSERT_TRUE(documents.mkpath(QStringLiteral("Trip/Inside")));
    // Answers whether the whole content was written.
    const auto write = [](const QString& path, const QByteArray& content) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    };
    ASSERT_TRUE(write(documents.filePath(QStringLiteral("Trip/route.txt")), "north\n"));
    ASSERT_TRUE(write(documents.filePath(QStringLiteral("plan.txt")), "the plan\n"));
    ASSERT_TRUE(write(documents.filePath(QStringLiteral("left.txt")), "not chosen\n"));
    // The upload runs against the service.
    m_requests.reset();

    QWidget* window = controller->window();
    ASSERT_TRUE(test::showAndExpose(window));
    QMenu* menu = controller->mainMenu();
    QAction* upload = nullptr;
    for (QAction* item : menu->actions())
        if (UserInterfaceItem::command(item) == Commands::uploadFilesOrFolder)
            upload = item;
    ASSERT_TRUE(upload);
    menu->popup(window->mapToGlobal(QPoint(40, 40)));
    ASSERT_TRUE(test::waitUntil([&] { return menu->isVisible(); }));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(upload).center());
    QPointer<QFileDialog> panel;
    ASSERT_TRUE(test::waitUntil([&] {
        panel = window->findChild<QFileDialog*>(QStringLiteral("uploadPanel"));
        return panel && panel->isVisible();
    }));
    QAbstractItemView* list = nullptr;
    // Whichever of the dialog's list and tree views is visible gets the clicks; if several match,
    // the last one wins.
    for (QAbstractItemView* each : panel->findChildren<QAbstractItemView*>())
        if (each->isVisible() && (each->objectName() == QLatin1String("listView") ||
                                  each->objectName() == QLatin1String("treeView")))
            list = each;
    ASSERT_TRUE(list);
    // The panel's model reads the folder in the background.
    const auto rowNamed = [&](const QString& name) {
        // Looks only at the rows under the view's root, the folder shown, by the display text of
        // column 0. An invalid index means the row has not been loaded yet.
        const QModelIndex root = list->rootIndex();
        for (int row = 0; row < list->model()->rowCount(root); ++row) {
            const QModelIndex index = list->model()->index(row, 0, root);
            if (index.data().toString() == name)
                return index;
        }
        return QModelIndex();
    };
    const auto click = [&](const QString& name, Qt::KeyboardModifiers modifiers) {
        const QModelIndex index = rowNamed(name);
        // A row that is not loaded makes click answer false instead of clicking.
        if (!index.isValid())
            return false;
        list->scrollTo(index);
        const QPoint at = list->visualRect(index).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, at);
        return true;
    };
    // Both rows are awaited before any click, because the model fills in while the test runs.
    ASSERT_TRUE(test::waitUntil([&] { return rowNamed(QStringLiteral("Trip")).isValid(); }));
    ASSERT_TRUE(test::waitUntil([&] { return rowNamed(QStringLiteral("plan.txt")).isValid(); }));

    ASSERT_TRUE(click(QStringLiteral("Trip"), Qt::NoModifier));
    // With Ctrl held, plan.txt joins the selection instead of replacing Trip.
    ASSERT_TRUE(click(QStringLiteral("plan.txt"), Qt::ControlModifier));
    auto* buttons = panel->findChild<QDialogButtonBox*>();
    ASSERT_TRUE(buttons);
    QPushButton* select = buttons->button(QDialogButtonBox::Open);
    ASSERT_TRUE(select && select->isEnabled());
    // The accept button must read Select while a folder is in the selection.
    EXPECT_EQ(select->text(), StringTable::text(QStringLiteral("Select")));
    QTest::mouseClick(select, Qt::LeftButton);
    EXPECT_TRUE(test::waitUntil([&] { return panel.isNull(); }));

    // At the service: the folder as a collection with its file (and its empty folder), and the file.
    const auto titled = [&](const QString& title) {
        // Searches every document at the service by title. An empty snapshot, whose resourceId is
        // empty, means no such document yet.
        for (const QString& id : m_account.service.documentIds())
            if (m_account.service.documentTitle(id) == title)
                return m_account.service.document(id);
        return localservice::DocumentSnapshot();
    };
    // Allowed a longer wait of 30000. Inside is awaited as well, since the empty folder is
    // uploaded too.
    ASSERT_TRUE(test::waitUntil(
        [&] {
            return !titled(QStringLiteral("route.txt")).resourceId.isEmpty() &&
                   !titled(QStringLiteral("plan.txt")).resourceId.isEmpty() &&
                   !titled(QStringLiteral("Inside")).resourceId.isEmpty();
        },
        30000));
    const auto trip = titled(QStringLiteral("Trip"));
    EXPECT_EQ(trip.kind, QStringLiteral("folder"));
    // The folder's file and subfolder both have Trip as their parent; plan.txt, chosen on its own,
    // has no parent.
    EXPECT_EQ(titled(QStringLiteral("route.txt")).parents, QStringList{trip.resourceId});
    EXPECT_EQ(titled(QStringLiteral("route.txt")).content, QByteArray("north\n"));
    EXPECT_EQ(titled(QStringLiteral("Inside")).parents, QStringList{trip.resourceId});
    EXPECT_EQ(titled(QStringLiteral("plan.txt")).content, QByteArray("the plan\n"));
    EXPECT_TRUE(titled(QStringLiteral("plan.txt")).parents.isEmpty());
    EXPECT_TRUE(titled(QStringLiteral("left.txt")).resourceId.isEmpty());
}

// Return on a folder's path typed in the upload chooser's name field opens that folder, as in every
// chooser: the chooser stays, showing the folder, its button still "Select", and nothing is uploaded.
// A folder selected in the list and the button pressed is what uploads it.
TEST_F(CommandsTest, ReturnOnATypedFolderOpensItAndTheButtonUploadsTheFolderSelected)
{
    const QDir documents(QDir(home().path()).filePath(QStringLiteral("Documents")));
    ASSERT_TRUE(documents.mkpath(QStringLiteral("Tests/Inside")));
    for (const char* name : {"Tests/one.txt", "Tests/two.txt", "plan.txt"}) {
        QFile file(documents.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("text\n") == 5);
    }
    // Canonical path of Tests, compared with the folder the chooser shows after each Return.
    const std::string tests = QDir(documents.filePath(QStringLiteral("Tests"))).canonicalPath().toStdString();

    QWidget* window = controller->window();
    ASSERT_TRUE(test::showAndExpose(window));
    QMenu* menu = controller->mainMenu();
    QAction* upload = nullptr;
    for (QAction* item : menu->actions())
        if (UserInterfaceItem::command(item) == Commands::uploadFilesOrFolder)
            upload = item;
    ASSERT_TRUE(upload);
    menu->popup(window->mapToGlobal(QPoint(40, 40)));
    ASSERT_TRUE(test::waitUntil([&] { return menu->isVisible(); }));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(upload).center());
    QPointer<QFileDialog> panel;
    ASSERT_TRUE(test::waitUntil([&] {
        panel = window->findChild<QFileDialog*>(QStringLiteral("uploadPanel"));
        return panel && panel->isVisible();
    }));
    auto* name = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* buttons = panel->findChild<QDialogButtonBox*>();
    ASSERT_TRUE(name && buttons);
    QPushButton* select = buttons->button(QDialogButtonBox::Open);
    ASSERT_TRUE(select);
    // The text the accept button must keep throughout.
    const std::string selectTitle = StringTable::text(QStringLiteral("Select")).toStdString();
    QAbstractItemView* list = nullptr;
    for (QAbstractItemView* each : panel->findChildren<QAbstractItemView*>())
        if (each->isVisible() && (each->objectName() == QLatin1String("listView") ||
                                  each->objectName() == QLatin1String("treeView")))
            list = each;
    ASSERT_TRUE(list);
    const auto rowNamed = [&](const QString& row) {
        const QModelIndex root = list->rootIndex();
        for (int i = 0; i < list->model()->rowCount(root); ++i)
            if (list->model()->index(i, 0, root).data().toString() == row)
                return list->model()->index(i, 0, root);
        return QModelIndex();
    };
    const auto shown = [&] { return QDir(panel->directory()).canonicalPath().toStdString(); };
    // Typed into the field, then Return where the keys go: a completion list open over the field takes
    // the first Return (it only closes), as it does for a user, who presses it again.
    const auto typeAndReturn = [&](const QString& text) {
        // Focus and select-all make the typed text replace whatever the field held.
        name->setFocus();
        name->selectAll();
        QTest::keyClicks(name, text);
        // The button's title is taken after typing and before Return, while the field names a
        // folder.
        const std::string title = select->text().toStdString();
        // A completion popup takes the first Return and closes; a second Return then goes to the
        // focused widget if the chooser is still open.
        if (QWidget* popup = QApplication::activePopupWidget())
            QTest::keyClick(popup, Qt::Key_Return);
        if (panel && panel->isVisible())
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        return title;
    };
    ASSERT_TRUE(test::waitUntil([&] { return rowNamed(QStringLiteral("Tests")).isValid(); }));

    struct Row
    {
        const char* name;
        QString typed;
    };
    // Four ways to name one folder: its absolute path, its name inside the folder shown, its path
    // with a trailing slash, and its path from home with a tilde.
    const Row rows[] = {
        {"its full path", documents.filePath(QStringLiteral("Tests"))},
        {"its name in the folder shown", QStringLiteral("Tests")},
        {"its path with a slash after it", documents.filePath(QStringLiteral("Tests")) + QLatin1Char('/')},
        {"its path from home", QStringLiteral("~/Documents/Tests")},
    };
    // Each row must open Tests, empty the field, leave no popup and upload nothing. Typing the
    // Documents path then goes back, so the next row starts from the same folder.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(typeAndReturn(row.typed), selectTitle) << "while the field names a folder";
        ASSERT_TRUE(panel && panel->isVisible()) << "the chooser stays";
        EXPECT_EQ(shown(), tests);
        EXPECT_TRUE(name->text().isEmpty());
        EXPECT_FALSE(QApplication::activePopupWidget()) << "no completions left over the folder";
        EXPECT_EQ(select->text().toStdString(), selectTitle);
        EXPECT_TRUE(m_requests->requests.isEmpty()) << "nothing was uploaded";
        // Back where it started, the same way.
        typeAndReturn(documents.path());
        ASSERT_TRUE(panel && panel->isVisible());
        EXPECT_EQ(shown(), documents.canonicalPath().toStdString());
        // The list fills again after going back, so the next row waits until Tests is listed.
        ASSERT_TRUE(test::waitUntil([&] { return rowNamed(QStringLiteral("Tests")).isValid(); }));
    }
    EXPECT_TRUE(m_requests->requests.isEmpty());

    // The folder selected in the list, and the button: that folder is uploaded.
    const QModelIndex folder = rowNamed(QStringLiteral("Tests"));
    // A click on the Tests row and then on the button must upload exactly that folder's URL.
    list->scrollTo(folder);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(folder).center());
    EXPECT_EQ(select->text().toStdString(), selectTitle);
    ASSERT_TRUE(select->isEnabled());
    QTest::mouseClick(select, Qt::LeftButton);
    EXPECT_TRUE(test::waitUntil([&] { return panel.isNull(); }));
    ASSERT_EQ(m_requests->requests.size(), 1);
    EXPECT_EQ(lastParameters().value(TransferKeys::kFileURLs).value<QList<QUrl>>(),
              QList<QUrl>{QUrl::fromLocalFile(documents.filePath(QStringLiteral("Tests")))});
}

TEST_F(CommandsTest, RecentItemsMenu)
{
    synchronise();
    auto all = files();
    ASSERT_GE(all.size(), 12);
    QStringList recents;
    // The first twelve file identifiers, with an unknown one inserted at index 3, are stored as
    // the recent list.
    for (int i = 0; i < 12; ++i)
        recents << all[i]->identifier();
    recents.insert(3, QStringLiteral("gone-document"));
    Settings::setValue(TQPreferencesManager::kRecentFilesKey, recents);

    QAction* holder = nullptr;
    for (QAction* action : controller->mainMenu()->actions())
        if (UserInterfaceItem::tag(action) == TQMainWindowController::kRecentItemsTag)
            holder = action;
    ASSERT_NE(holder, nullptr);
    // Validating the holder builds its submenu from the recent list.
    EXPECT_TRUE(validate(holder));
    QList<QAction*> items = holder->menu()->actions();
    ASSERT_EQ(items.size(), 12); // ten documents, a separator, the clear command
    // The unknown identifier is skipped, so the ten entries are exactly all[0] to all[9] in order,
    // with no gap at index 3.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(items[i]->text(), all[i]->title());
        EXPECT_EQ(UserInterfaceItem::command(items[i]), QStringLiteral("openRecent:"));
    }
    EXPECT_TRUE(items[10]->isSeparator());
    EXPECT_EQ(UserInterfaceItem::command(items[11]), QStringLiteral("clearRecentDocuments:"));
    // The unknown identifier is also removed from the stored recents.
    EXPECT_FALSE(
        TQPreferencesManager::sharedManager()->allRecents().contains(QStringLiteral("gone-document")));
    EXPECT_TRUE(validate(items[11]));

    m_requests->requests.clear();
    // Opening a recent entry asks for the open-document action with no callback; the separator
    // carries no record, so it asks for nothing.
    controller->commands()->openRecent(items[0]);
    ASSERT_EQ(m_requests->requests.size(), 1);
    EXPECT_EQ(m_requests->requests.constFirst().action, DocumentActions::kOpenDocument);
    EXPECT_EQ(m_requests->requests.constFirst().callback, nullptr);
    controller->commands()->openRecent(items[10]); // no record: nothing
    EXPECT_EQ(m_requests->requests.size(), 1);

    // After clearing, validating the holder again rebuilds its submenu with a single item, and
    // that item is disabled.
    controller->commands()->clearRecentDocuments(nullptr);
    validate(holder);
    items = holder->menu()->actions();
    ASSERT_EQ(items.size(), 1);
    EXPECT_FALSE(validate(items[0]));
}

TEST_F(CommandsTest, ValidationMatrix)
{
    struct Row
    {
        int mode;
        const char* command;
        bool enabled;
    };
    // Each row gives a raw SidebarMode value, as in the contexts of
    // CreationParametersFollowWhatIsShown, a command, and whether the window's commands enable it
    // in that mode.
    const Row rows[] = {
        {1, "newDocument:", true},     {1, "newContact:", false},
        {1, "newGroup:", false},       {1, "uploadFilesOrFolder:", true},
        {3, "newDocument:", false},    {3, "newCollection:", false},
        {3, "newForm:", false},        {3, "uploadFilesOrFolder:", false},
        {3, "newContact:", true},      {4, "newCollection:", true},
        {4, "newDocument:", false},    {4, "uploadFilesOrFolder:", false},
        {2, "newPresentation:", true}, {3, "share:", false},
        {1, "share:", true},           {1, "toggleFilesInsideFolders:", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.mode << " " << row.command);
        controller->sidebarController()->activateMode(SidebarMode(row.mode));
        QAction item;
        UserInterfaceItem::setCommand(&item, QString::fromLatin1(row.command));
        EXPECT_EQ(validate(&item), row.enabled);
    }
    // The toggle's title says what it will do.
    QAction toggle;
    UserInterfaceItem::setCommand(&toggle, QStringLiteral("toggleFilesInsideFolders:"));
    // Validating sets the toggle's title: Show while files are hidden, Hide while they are shown.
    for (bool hidden : {true, false}) {
        TQPreferencesManager::sharedManager()->setHiddenFilesInFolder(hidden);
        validate(&toggle);
        EXPECT_EQ(toggle.text(), StringTable::text(hidden ? QStringLiteral("ShowFilesInFolder")
                                                          : QStringLiteral("HideFilesInFolder")));
    }
    // While a sheet is open on the window, nothing of it is enabled.
    controller->sidebarController()->activateMode(SidebarMode::AllItems);
    // The window-modal dialog belongs to the window until it is deleted here; while it is shown,
    // validation refuses the window's commands, and after deletion it accepts them again.
    auto* sheet = new QDialog(controller->window());
    sheet->setWindowModality(Qt::WindowModal);
    sheet->show();
    QAction create;
    UserInterfaceItem::setCommand(&create, QStringLiteral("newDocument:"));
    EXPECT_FALSE(validate(&create));
    delete sheet;
    EXPECT_TRUE(validate(&create));
}

TEST_F(CommandsTest, TheCommandsStandRightBehindTheWindowController)
{
    QWidget* window = controller->window();
    TQMainWindowCommands* commands = controller->commands();
    // Behind the window come exactly the controller and then its commands object.
    EXPECT_EQ(ResponderChain::respondersBehind(window), (QList<QObject*>{controller, commands}));
    // Sent from the window itself, the commands and their callbacks reach the commands object.
    m_requests->requests.clear();
    // send answers the object that handled the command, and the request's callback must target
    // that same object.
    EXPECT_EQ(ResponderChain::send(Commands::newDocument, window, nullptr, window), commands);
    ASSERT_EQ(m_requests->requests.size(), 1);
    EXPECT_EQ(m_requests->requests.constFirst().callback->target(), commands);
    // Validation through the chain is theirs: no recent documents, nothing to clear.
    TQPreferencesManager::sharedManager()->resetRecents();
    // With recents reset, clearing is refused while a fast update stays enabled; both are
    // validated starting from the window.
    QAction clear;
    UserInterfaceItem::setCommand(&clear, Commands::clearRecentDocuments);
    EXPECT_FALSE(ResponderChain::validate(Commands::clearRecentDocuments, &clear, nullptr, window));
    QAction sync;
    UserInterfaceItem::setCommand(&sync, Commands::fastUpdate);
    EXPECT_TRUE(ResponderChain::validate(Commands::fastUpdate, &sync, nullptr, window));
}

} // namespace
} // namespace tavrel

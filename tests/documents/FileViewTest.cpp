#include "DocumentViewsFixture.h"
#include "actions/DocumentActions.h"
#include "actions/TransferKeys.h"
#include "chrome/TQFolderFilteringViewController.h"
#include "controls/DocumentPreviewView.h"
#include "controls/TQOutlineView.h"
#include "documents/TQAllItemsCommands.h"
#include "documents/TQCollectionsViewController.h"
#include "documents/TQDetailPreviewController.h"
#include "documents/TQFilePreviewController.h"
#include "documents/TQFileViewController.h"
#include "lists/ListModel.h"
#include "model/Category.h"
#include "model/GeneralACLPermissionAdapter.h"
#include "model/Mail.h"
#include "platform/store/FetchPlan.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "platform/system/Settings.h"
#include "platform/ui/CommandTable.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/UserInterfaceItem.h"
#include "sharing/TQSharingContactsController3.h"
#include "window/ActionError.h"
#include "window/ActionRequests.h"
#include "window/IItemView.h"
#include "window/TQMainWindow.h"
#include "window/TQMainWindowController.h"
#include "window/TQNavigationController.h"
#include "window/ViewClasses.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

namespace tavrel {
namespace {

// Box holds Alpha, Inner and the trashed Gone; Beta lies outside, and Ann views it. Shared, Edited
// and Look-alike belong to bob: the user views Shared, edits Edited, and only views Look-alike, which
// an address beginning like the user's edits.
const char* const kSeed = R"({
  "owner": {"email": "demo@tavrel.test", "name": "Demo User"},
  "documents": [
    {"resourceId": "folder:box", "kind": "folder", "title": "Box"},
    {"resourceId": "folder:inner", "kind": "folder", "title": "Inner", "parents": ["folder:box"]},
    {"resourceId": "document:alpha", "kind": "document", "title": "Alpha", "parents": ["folder:box"]},
    {"resourceId": "document:gone", "kind": "document", "title": "Gone", "parents": ["folder:box"], "labels": ["trashed"]},
    {"resourceId": "document:beta", "kind": "document", "title": "Beta",
     "acl": [{"scope": "user", "value": "ann@tavrel.test", "role": "reader"}]},
    {"resourceId": "document:shared", "kind": "document", "title": "Shared", "owner": "bob@example.org",
     "acl": [{"scope": "user", "value": "demo@tavrel.test", "role": "reader"}]},
    {"resourceId": "document:edited", "kind": "document", "title": "Edited", "owner": "bob@example.org",
     "writersCanInvite": true, "acl": [{"scope": "user", "value": "demo@tavrel.test", "role": "writer"}]},
    {"resourceId": "document:lookalike", "kind": "document", "title": "Look-alike", "owner": "bob@example.org",
     "writersCanInvite": true,
     "acl": [{"scope": "user", "value": "demo@tavrel.test", "role": "reader"},
             {"scope": "user", "value": "demo@tavrel.test.example.org", "role": "writer"}]}
  ]
})";

// Stands in for the people-with-access tab another part of the program provides.
class PeopleTab : public TQViewController, public IItemView
{
    Q_OBJECT
public:
    void setItem(const ManagedObjectPtr& record) override { item = record; }
    ManagedObjectPtr item;
};

// Takes the errors that travel up the responder chain.
class ErrorCatcher : public QObject, public CommandResponder
{
    Q_OBJECT
public:
    const CommandTable& commandTable() const override
    {
        static const CommandTable table = CommandTableOf<ErrorCatcher>().on(
            Commands::processActionError, &ErrorCatcher::processActionError);
        return table;
    }
    void processActionError(QObject* sender) { errors << ActionError::error(sender); }
    QList<Error> errors;
};

class FileViewTest : public test::DocumentViewsFixture
{
protected:
    void SetUp() override
    {
        DocumentViewsFixture::SetUp();
        startWithSeed(kSeed, 8);
        window.resize(800, 600);
        stack.view()->setParent(&window);
        stack.view()->setGeometry(window.rect());
        ResponderChain::setApplicationDelegate(&catcher);
    }
    void TearDown() override
    {
        ResponderChain::setApplicationDelegate(nullptr);
        ViewClasses::unregisterClass(TQFileViewController::kSharingTabClass);
        DocumentViewsFixture::TearDown();
    }
    TQFileViewController* show(const QString& resourceId, int filter = 0)
    {
        window.show();
        auto* root = new TQViewController;
        root->setParent(&window);
        stack.installControllerFromBottom(root);
        auto* details = new TQFileViewController;
        details->setInitialFilter(filter);
        details->setItem(entry(resourceId));
        stack.pushController(details);
        return details;
    }
    // The item of the view's own command menu that sends the command.
    static QAction* ownItem(TQFileViewController* view, QLatin1String command)
    {
        for (QAction* item : view->commandMenu()->actions())
            if (UserInterfaceItem::command(item) == command)
                return item;
        return nullptr;
    }
    static bool validate(TQFileViewController* view, QLatin1String command, QAction* item = nullptr)
    {
        QAction own;
        QAction* action = item ? item : &own;
        UserInterfaceItem::setCommand(action, command);
        // The window's own upload command it asks the view on top about through acceptsUploads.
        if (!ResponderChain::respondsToCommand(view, command))
            return command != Commands::uploadFilesOrFolder || view->acceptsUploads();
        return ResponderChain::validate(command, action, view);
    }

    QWidget window;
    TQNavigationController stack;
    ErrorCatcher catcher;
};

TEST_F(FileViewTest, ADocumentShowsItsPreviewAndOnlyTheTabsTheProgramHas)
{
    TQFileViewController* view = show(QStringLiteral("document:alpha"));
    EXPECT_TRUE(qobject_cast<TQDetailPreviewController*>(view->tabController(0)));
    EXPECT_EQ(view->tabController(1), nullptr);
    EXPECT_EQ(view->tabController(2), nullptr);
    EXPECT_EQ(view->currentTab(), 0);
    EXPECT_TRUE(view->openButton()->isVisibleTo(view->view()));
    EXPECT_EQ(view->itemGroups(), QStringLiteral("Box"));
    // Commands whose view is missing are neither enabled nor shown.
    QAction sharing;
    EXPECT_FALSE(validate(view, Commands::showSharingContacts, &sharing));
    EXPECT_FALSE(sharing.isVisible());
    EXPECT_TRUE(validate(view, Commands::openFile));
    EXPECT_FALSE(validate(view, Commands::uploadFilesOrFolder));

    // With the people tab in the program, the sharing command opens it, and it can come first.
    ViewClasses::registerClass<PeopleTab>(TQFileViewController::kSharingTabClass);
    TQFileViewController* people = show(QStringLiteral("document:alpha"), 1);
    ASSERT_TRUE(people->tabController(1));
    EXPECT_EQ(people->currentTab(), 1);
    EXPECT_EQ(qobject_cast<PeopleTab*>(people->tabController(1))->item,
              ManagedObjectPtr(entry(QStringLiteral("document:alpha"))));
    people->showPreview(nullptr);
    EXPECT_EQ(people->currentTab(), 0);
    QAction again;
    EXPECT_TRUE(validate(people, Commands::showSharingContacts, &again));
    EXPECT_TRUE(again.isVisible());
    people->showSharingContacts(nullptr);
    EXPECT_EQ(people->currentTab(), 1);
}

TEST_F(FileViewTest, ACollectionListsWhatLiesDirectlyInsideItAndNarrowsByTitle)
{
    TQFileViewController* view = show(QStringLiteral("folder:box"));
    EXPECT_FALSE(view->openButton()->isVisibleTo(view->view()));
    EXPECT_FALSE(validate(view, Commands::editEntity));
    EXPECT_TRUE(validate(view, Commands::uploadFilesOrFolder));
    auto* folder = qobject_cast<TQFolderFilteringViewController*>(view->tabController(0));
    ASSERT_TRUE(folder);
    auto* contents = qobject_cast<TQAllItemsController*>(folder->controller());
    ASSERT_TRUE(contents);
    auto titles = [contents] {
        QStringList names;
        for (int row = 0; row < contents->dataProvider()->count(); ++row)
            if (const auto entry = std::dynamic_pointer_cast<FileEntryAbstract>(contents->recordAtRow(row)))
                names << entry->title();
        names.sort();
        return names;
    };
    ASSERT_TRUE(test::waitUntil([&] { return titles().size() == 2; }, 10000));
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Inner")}));
    // The store answers which records lie inside, without reading every record of the account.
    ListModel* rows = contents->dataProvider();
    const PersistentStoreCoordinator* store = rows->managedObjectContext()->persistentStoreCoordinator();
    EXPECT_FALSE(FetchPlan(rows->fetchRequest(), store->schema(), store->managedObjectModel()).hasResidual());
    // Typed into the field, the search narrows those rows as the document list's does.
    ASSERT_TRUE(test::waitUntil([&] { return rows->hasSearchBase(); }, 10000));
    QTest::keyClicks(folder->searchField(), QStringLiteral("INN"));
    EXPECT_EQ(titles(), QStringList{QStringLiteral("Inner")});
    EXPECT_TRUE(rows->hasSearchBase());
}

TEST_F(FileViewTest, TheHeaderFollowsTheRecordAndThePrivacyEntriesFollowTheOwnersDomain)
{
    TQFileViewController* view = show(QStringLiteral("document:beta"));
    EXPECT_TRUE(view->itemGroups().isNull());
    EXPECT_FALSE(view->itemDetails().isEmpty());
    EXPECT_EQ(view->privacyEntry(), TQFileViewController::PrivacyPrivate);
    EXPECT_EQ(view->privacyEntryCount(), 6);
    // An own account in the public mail domain has no domain-wide entries.
    Settings::setValue(QStringLiteral("publicMailDomain"), QStringLiteral("tavrel.test"));
    TQFileViewController* publicDomain = show(QStringLiteral("document:beta"));
    EXPECT_EQ(publicDomain->privacyEntryCount(), 4);
}

TEST_F(FileViewTest, CommandsSendTheirRequestsForTheOneRecord)
{
    TQFileViewController* view = show(QStringLiteral("document:beta"));
    ActionRequests::Recorder requests;
    view->toggleStarState(nullptr);
    view->download(nullptr);
    view->getLinkToShare(nullptr);
    view->changePrivacyToEntry(TQFileViewController::PrivacyPublic);
    view->changePrivacyToEntry(TQFileViewController::PrivacyPrivate);
    ASSERT_EQ(requests.requests.size(), 5);
    const auto beta = ManagedObjectPtr(entry(QStringLiteral("document:beta")));
    EXPECT_EQ(requests.requests[0].action, DocumentActions::kStarredDocuments);
    EXPECT_EQ(requests.requests[0].parameters.value(TransferKeys::kIsStarred).toBool(), true);
    EXPECT_EQ(requests.requests[1].action, DocumentActions::kGetFile);
    EXPECT_EQ(requests.requests[1].parameters.value(TransferKeys::kDocumentEntity).value<ManagedObjectPtr>(),
              beta);
    EXPECT_TRUE(requests.requests[1]
                    .parameters.value(TransferKeys::kProgressID)
                    .toString()
                    .startsWith(QLatin1String("download_")));
    struct Access
    {
        int request;
        const char* type; // null: private, no general permission
        bool link;
    };
    const Access accesses[] = {{2, "default", true}, {3, "default", false}, {4, nullptr, false}};
    for (const Access& access : accesses) {
        SCOPED_TRACE(access.request);
        const auto& request = requests.requests[access.request];
        EXPECT_EQ(request.action, DocumentActions::kSetGeneralACLPermission);
        const QVariant permission = request.parameters.value(TransferKeys::kGeneralACLPermission);
        if (!access.type) {
            EXPECT_FALSE(permission.isValid());
            continue;
        }
        const auto adapter = permission.value<std::shared_ptr<GeneralACLPermissionAdapter>>();
        ASSERT_TRUE(adapter);
        EXPECT_EQ(adapter->type(), QLatin1String(access.type));
        EXPECT_EQ(adapter->hasLink(), access.link);
    }

    // Somebody else's record: nothing is sent and the pop-up stays on the record's access.
    TQFileViewController* shared = show(QStringLiteral("document:shared"));
    requests.requests.clear();
    shared->changePrivacyToEntry(TQFileViewController::PrivacyLink);
    EXPECT_TRUE(requests.requests.isEmpty());
    EXPECT_EQ(shared->privacyEntry(), TQFileViewController::PrivacyPrivate);
}

// Who may change the visibility is decided as the document lists decide it: the owner, or an editor
// where writers may invite, each by whole address.
TEST_F(FileViewTest, OnlyTheOwnerOrAnInvitingEditorChangesTheVisibility)
{
    const struct
    {
        const char* name;
        const char* resourceId;
        bool allowed;
    } rows[] = {
        {"mine", "document:beta", true},
        {"an editor where writers may invite", "document:edited", true},
        {"a viewer", "document:shared", false},
        {"a viewer, edited by an address beginning like the user's", "document:lookalike", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TQFileViewController* view = show(QLatin1String(row.resourceId));
        ActionRequests::Recorder requests;
        view->changePrivacyToEntry(TQFileViewController::PrivacyPublic);
        view->getLinkToShare(nullptr);
        EXPECT_EQ(requests.requestsOf(QStringLiteral("SetGeneralACLPermission")).size(), row.allowed ? 2 : 0);
    }
}

// Other… asks for an application in a panel on the view's window and opens the document with the one
// chosen; a collection offers no Other…, and a cancelled panel opens nothing.
TEST_F(FileViewTest, OtherOpensTheDocumentWithTheChosenApplication)
{
    EXPECT_FALSE(validate(show(QStringLiteral("folder:box")), Commands::chooseApplication));
    TQFileViewController* view = show(QStringLiteral("document:beta"));
    EXPECT_TRUE(validate(view, Commands::chooseApplication));
    const QString application = QDir(home().path()).filePath(QStringLiteral("viewer.desktop"));
    QFile entryFile(application);
    ASSERT_TRUE(entryFile.open(QIODevice::WriteOnly));
    entryFile.write("[Desktop Entry]\nType=Application\nName=Viewer\nExec=true %f\n");
    entryFile.close();
    for (const bool accept : {false, true}) {
        SCOPED_TRACE(accept ? "chosen" : "cancelled");
        ActionRequests::Recorder requests;
        QAction other;
        UserInterfaceItem::setCommand(&other, Commands::chooseApplication);
        ResponderChain::send(Commands::chooseApplication, &other, view);
        QPointer<QFileDialog> panel = window.findChild<QFileDialog*>();
        ASSERT_TRUE(panel);
        ASSERT_TRUE(test::waitUntil([&] { return panel->isVisible(); }));
        EXPECT_EQ(panel->windowTitle(), StringTable::text(QStringLiteral("ChooseApplication")));
        EXPECT_EQ(panel->windowModality(), Qt::WindowModal);
        if (accept) {
            panel->selectFile(application);
            QMetaObject::invokeMethod(panel, "accept");
        } else {
            panel->reject();
        }
        ASSERT_TRUE(test::waitUntil([&] { return panel.isNull(); }));
        const auto opened = requests.requestsOf(QStringLiteral("OpenDocument"));
        ASSERT_EQ(opened.size(), accept ? 1 : 0);
        if (accept) {
            EXPECT_EQ(opened[0].parameters.value(QStringLiteral("documentEntity")).value<ManagedObjectPtr>(),
                      ManagedObjectPtr(entry(QStringLiteral("document:beta"))));
            EXPECT_EQ(opened[0].parameters.value(QStringLiteral("applicationURL")).toUrl(),
                      QUrl::fromLocalFile(application));
        }
    }
}

TEST_F(FileViewTest, OnlyTheOwnerOfADocumentIsOfferedToChangeItsOwner)
{
    QAction item;
    UserInterfaceItem::setTag(&item, TQFileViewController::kChangeOwnerTag);
    // The user's own document, shared with nobody: the entry opens the dialog, without a submenu.
    TQFileViewController* own = show(QStringLiteral("document:alpha"));
    EXPECT_TRUE(validate(own, Commands::changeOwnership, &item));
    EXPECT_EQ(item.text(), StringTable::text(QStringLiteral("ChangeOwner")));
    EXPECT_EQ(item.menu(), nullptr);
    // Somebody else's document.
    TQFileViewController* theirs = show(QStringLiteral("document:shared"));
    EXPECT_FALSE(validate(theirs, Commands::changeOwnership, &item));
}

TEST_F(FileViewTest, TheListsCommandsOpenTheDetailViewOnTheirTab)
{
    ViewClasses::registerClass<TQFileViewController>(TQMainWindowController::kFileViewClass);
    const auto cleanup =
        qScopeGuard([] { ViewClasses::unregisterClass(TQMainWindowController::kFileViewClass); });
    window.show();
    auto* root = new TQViewController;
    root->setParent(&window);
    stack.installControllerFromBottom(root);
    list->setNavigationController(&stack);
    select({QStringLiteral("document:beta")});

    using Command = void (TQAllItemsCommands::*)(QObject*);
    const struct
    {
        const char* name;
        Command command;
        qint64 filter;
    } rows[] = {
        {"preview", &TQAllItemsCommands::showPreview, 0},
        {"show details", &TQAllItemsCommands::showDetails, 0},
        {"sharings", &TQAllItemsCommands::showSharingContacts, 1},
        {"organize", &TQAllItemsCommands::organize, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        (list->documentCommands()->*row.command)(nullptr);
        auto* shown = qobject_cast<TQFileViewController*>(stack.topController());
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->initialFilter(), row.filter);
        EXPECT_EQ(shown->item(), entry(QStringLiteral("document:beta")));
    }
    list->setNavigationController(nullptr);
}

TEST_F(FileViewTest, ATrashRoutesItsErrorThenLeavesTheStack)
{
    QPointer<TQFileViewController> view = show(QStringLiteral("document:beta"));
    ActionRequests::Recorder requests;
    QAction* trash = ownItem(view, Commands::deleteEntity);
    ASSERT_NE(trash, nullptr);
    trash->trigger();
    ASSERT_EQ(requests.requests.size(), 1);
    EXPECT_EQ(requests.requests[0].action, DocumentActions::kTrashDocuments);
    EXPECT_EQ(stack.topController(), view.data());
    requests.answerLast(QVariant(), QVariant::fromValue(Error(QStringLiteral("dor.test"), 704)));
    ASSERT_EQ(catcher.errors.size(), 1);
    EXPECT_EQ(catcher.errors[0].code(), 704);
    EXPECT_NE(stack.topController(), view.data());
    ASSERT_TRUE(test::waitUntil([&] { return view.isNull(); }, 5000));
}

// Delete with the focus in a tab, or from the window's menu, acts on what the tab has selected, never
// on the shown document: the people-with-access list removes the selected person's access (never the
// owner's), the other tabs have nothing to delete. Only the view's own item trashes the document.
TEST_F(FileViewTest, DeleteInATabActsOnTheTabsSelectionNeverOnTheDocument)
{
    ViewClasses::registerClass<TQFilePreviewController>(TQFileViewController::kPreviewTabClass);
    ViewClasses::registerClass<TQSharingContactsController3>(TQFileViewController::kSharingTabClass);
    ViewClasses::registerClass<TQCollectionsViewController>(TQFileViewController::kCollectionsTabClass);
    const auto cleanup = qScopeGuard([] {
        ViewClasses::unregisterClass(TQFileViewController::kPreviewTabClass);
        ViewClasses::unregisterClass(TQFileViewController::kCollectionsTabClass);
    });
    // The program's window: its keys go up the responder chain from the focused list.
    TQMainWindow main;
    stack.view()->setParent(&main);
    stack.view()->setGeometry(main.rect());
    ASSERT_TRUE(test::showAndExpose(&main));
    QApplication::setActiveWindow(&main);

    const QString ann = QStringLiteral("ann@tavrel.test");
    const struct
    {
        const char* name;
        int tab;
        const char* selected; // the person selected in the people tab, none when null
        bool removesAnn;
    } rows[] = {
        {"preview", 0, nullptr, false},
        {"people, nobody selected", 1, nullptr, false},
        {"people, the owner selected", 1, "demo@tavrel.test", false},
        {"people, Ann selected", 1, "ann@tavrel.test", true},
        {"collections", 2, nullptr, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto* root = new TQViewController;
        root->setParent(&main);
        stack.installControllerFromBottom(root);
        auto* view = new TQFileViewController;
        view->setInitialFilter(row.tab);
        view->setItem(entry(QStringLiteral("document:beta")));
        stack.pushController(view);
        ASSERT_EQ(view->currentTab(), row.tab);
        TQViewController* tab = view->tabController(row.tab);
        if (auto* folder = qobject_cast<TQFolderFilteringViewController*>(tab))
            tab = folder->controller();
        auto* list = qobject_cast<TQTableViewController*>(tab);
        ASSERT_NE(list, nullptr);
        if (auto* people = qobject_cast<TQSharingContactsController*>(list)) {
            ASSERT_TRUE(test::waitUntil([&] { return people->rowCount() == 2; }));
            for (int person = 0; person < people->rowCount(); ++person)
                if (row.selected && people->personAtRow(person)->address() == QLatin1String(row.selected))
                    people->selectRow(person);
        }
        ActionRequests::Recorder requests;
        // The key, where the tab shows a list to focus (the preview shows its document instead).
        QAbstractItemView* table = list->table();
        ASSERT_NE(table, nullptr);
        if (table->isVisible()) {
            table->setFocus(Qt::OtherFocusReason);
            ASSERT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == table; }));
            QTest::keyClick(table, Qt::Key_Delete);
        }
        // The window's own Delete reaches the view on top, which passes it to the tab.
        QAction menuItem;
        UserInterfaceItem::setCommand(&menuItem, Commands::deleteEntity);
        EXPECT_EQ(ResponderChain::validate(Commands::deleteEntity, &menuItem, view), row.removesAnn);
        view->deleteEntity(&menuItem);

        EXPECT_TRUE(requests.requestsOf(QStringLiteral("TrashDocuments")).isEmpty());
        EXPECT_TRUE(requests.requestsOf(QStringLiteral("DeleteDocuments")).isEmpty());
        const auto removals = requests.requestsOf(QStringLiteral("RemovePermission"));
        ASSERT_EQ(removals.size(), row.removesAnn ? 2 : 0);
        for (const auto& removal : removals) {
            EXPECT_EQ(removal.parameters.value(QStringLiteral("mailAddress")).toString(), ann);
            EXPECT_EQ(removal.parameters.value(QStringLiteral("documentEntity")).value<ManagedObjectPtr>(),
                      ManagedObjectPtr(entry(QStringLiteral("document:beta"))));
        }

        // The view's own item still trashes the document.
        requests.requests.clear();
        QAction* trash = ownItem(view, Commands::deleteEntity);
        ASSERT_NE(trash, nullptr);
        trash->trigger();
        EXPECT_EQ(requests.requestsOf(QStringLiteral("TrashDocuments")).size(), 1);
        stack.popToRootController();
    }
    stack.view()->setParent(&window);
}

TEST_F(FileViewTest, DownloadAndLinkErrorsReachTheBanner)
{
    TQFileViewController* view = show(QStringLiteral("document:beta"));
    ActionRequests::Recorder requests;
    view->download(nullptr);
    requests.answerLast(QVariant(), QVariant::fromValue(Error(QStringLiteral("dor.test"), 703)));
    view->getLinkToShare(nullptr);
    requests.answerLast(QVariant(), QVariant::fromValue(Error(QStringLiteral("dor.test"), 704)));
    ASSERT_EQ(catcher.errors.size(), 2);
    EXPECT_EQ(catcher.errors[0].code(), 703);
    EXPECT_EQ(catcher.errors[1].code(), 704);
    EXPECT_EQ(stack.topController(), view);
}

} // namespace
} // namespace tavrel

#include "FileViewTest.moc"

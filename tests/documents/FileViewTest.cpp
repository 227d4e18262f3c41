#include "DocumentViewsFixture.h"
#include "StartedDrags.h"
#include "actions/DocumentActions.h"
#include "actions/TransferKeys.h"
#include "chrome/TQFolderFilteringViewController.h"
#include "common/ApplicationChooser.h"
#include "controls/DocumentPreviewView.h"
#include "controls/TQBigDocumentTableCell.h"
#include "controls/TQHoverdButtonCell.h"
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
#include "platform/runtime/NotificationCenter.h"
#include "platform/store/FetchPlan.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "platform/system/Settings.h"
#include "platform/ui/Animations.h"
#include "platform/ui/CellButton.h"
#include "platform/ui/CommandTable.h"
#include "platform/ui/DragBus.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/UserInterfaceItem.h"
#include "sharing/TQPermissionTableCell2.h"
#include "sharing/TQSharingContactsController3.h"
#include "support/RecordedNotifications.h"
#include "window/ActionError.h"
#include "window/ActionRequests.h"
#include "window/IItemView.h"
#include "window/TQMainWindow.h"
#include "window/TQMainWindowController.h"
#include "window/TQNavigationController.h"
#include "window/TQTitlebar.h"
#include "window/ViewClasses.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

namespace tavrel {
namespace {

// Box holds Alpha, Inner and the trashed Gone; Beta lies outside, and Ann views it; anyone with the
// link views Linked. Shared, Edited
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
    {"resourceId": "document:linked", "kind": "document", "title": "Linked",
     "acl": [{"scope": "default", "role": "reader", "key": "k1"}]},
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
        startWithSeed(kSeed, 9);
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

// The privacy pull-down keeps its arrow clear of its title: its longest entry, "Anyone with the link",
// ran into the arrow. In the band of the button's middle rows, the ink of the title and the ink of the
// arrow are columns apart.
TEST_F(FileViewTest, ThePrivacyPullDownKeepsItsTitleClearOfItsArrow)
{
    TQFileViewController* view = show(QStringLiteral("document:linked"));
    QPushButton* button = view->privacyButton();
    ASSERT_EQ(view->privacyEntry(), TQFileViewController::PrivacyLink);
    ASSERT_EQ(button->text(), StringTable::text(QStringLiteral("AnyoneWithLink")));
    ASSERT_TRUE(test::waitUntil([&] { return button->isVisible(); }));
    const QImage picture = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal scale = picture.devicePixelRatio();
    const int width = picture.width();
    const auto inked = [&](int x) {
        for (int y = int(picture.height() * 0.3); y < int(picture.height() * 0.7); ++y)
            if (qGray(picture.pixel(x, y)) < 130)
                return true;
        return false;
    };
    // Runs of inked columns inside the border: the title's letters, then the arrow.
    QList<QPair<int, int>> runs;
    for (int x = int(3 * scale); x < width - int(3 * scale); ++x) {
        if (!inked(x))
            continue;
        if (!runs.isEmpty() && runs.last().second == x - 1)
            runs.last().second = x;
        else
            runs.append({x, x});
    }
    ASSERT_GE(runs.size(), 2);
    const int gap = runs.last().first - runs.at(runs.size() - 2).second - 1;
    EXPECT_GE(gap, int(6 * scale)) << "the title ends " << gap << " pixels before the arrow";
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

// Other… asks for one of the installed applications on the view's window and opens the document with
// the one chosen; a collection offers no Other…, and a chooser cancelled opens nothing.
TEST_F(FileViewTest, OtherOpensTheDocumentWithTheChosenApplication)
{
    EXPECT_FALSE(validate(show(QStringLiteral("folder:box")), Commands::chooseApplication));
    TQFileViewController* view = show(QStringLiteral("document:beta"));
    EXPECT_TRUE(validate(view, Commands::chooseApplication));
    const QString application = home().dataHome() + QStringLiteral("/applications/test-viewer.desktop");
    QDir().mkpath(QFileInfo(application).path());
    QFile entryFile(application);
    ASSERT_TRUE(entryFile.open(QIODevice::WriteOnly));
    entryFile.write("[Desktop Entry]\nType=Application\nName=Test Viewer\nExec=true %f\n");
    entryFile.close();
    for (const bool accept : {false, true}) {
        SCOPED_TRACE(accept ? "chosen" : "cancelled");
        ActionRequests::Recorder requests;
        QAction other;
        UserInterfaceItem::setCommand(&other, Commands::chooseApplication);
        ResponderChain::send(Commands::chooseApplication, &other, view);
        QPointer<ApplicationChooser> chooser = window.findChild<ApplicationChooser*>();
        ASSERT_TRUE(chooser);
        ASSERT_TRUE(test::waitUntil([&] { return chooser->isVisible(); }));
        EXPECT_EQ(chooser->windowTitle(), StringTable::text(QStringLiteral("ChooseApplication")));
        EXPECT_EQ(chooser->windowModality(), Qt::WindowModal);
        if (accept) {
            QListWidget* applications = chooser->list();
            const auto found = applications->findItems(QStringLiteral("Test Viewer"), Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1);
            applications->setFocus();
            applications->setCurrentItem(found.constFirst());
            QTest::keyClick(applications, Qt::Key_Return);
        } else {
            auto* buttons = chooser->findChild<QDialogButtonBox*>();
            ASSERT_TRUE(buttons);
            QAbstractButton* cancel = nullptr;
            for (QAbstractButton* button : buttons->buttons())
                if (buttons->buttonRole(button) == QDialogButtonBox::RejectRole)
                    cancel = button;
            ASSERT_TRUE(cancel);
            EXPECT_EQ(cancel->text(), StringTable::text(QStringLiteral("Cancel")));
            QTest::mouseClick(cancel, Qt::LeftButton);
        }
        ASSERT_TRUE(test::waitUntil([&] { return chooser.isNull(); }));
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

// A double click as the window system hands it to a widget: press, release, then the second press
// as a double click, and its release.
void doubleClick(QWidget* widget, const QPoint& point)
{
    int timestamp = QTest::lastMouseTimestamp + QTest::mouseDoubleClickInterval;
    const auto send = [&](QEvent::Type type, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(point), QPointF(widget->mapToGlobal(point)), Qt::LeftButton, buttons,
                          Qt::NoModifier, QPointingDevice::primaryPointingDevice());
        event.setTimestamp(ulong(timestamp += 10));
        QSpontaneKeyEvent::setSpontaneous(&event);
        qApp->notify(widget, &event);
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    send(QEvent::MouseButtonDblClick, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    QTest::lastMouseTimestamp = timestamp + QTest::mouseDoubleClickInterval;
}

TEST_F(FileViewTest, ARowsTitleOpensItsPreviewAndADoubleClickBesideItOpensTheDocument)
{
    ViewClasses::registerClass<TQFileViewController>(TQMainWindowController::kFileViewClass);
    const auto cleanup =
        qScopeGuard([] { ViewClasses::unregisterClass(TQMainWindowController::kFileViewClass); });
    Animations::FactorOverride instant{0};
    window.show();
    list->setNavigationController(&stack);
    const auto away = qScopeGuard([this] { list->setNavigationController(nullptr); });
    TQTableView* table = list->tableView();
    QWidget* viewport = table->viewport();
    const int row = rowOf(QStringLiteral("document:beta"));
    const QRect rowRect = table->rectOfRow(row);
    auto* cell = dynamic_cast<TQBigDocumentTableCell*>(table->preparedCell(row));
    ASSERT_TRUE(cell);
    const QRectF title = cell->titleRectForBounds(QRectF(rowRect));
    ASSERT_GT(title.width(), 10);
    const QPoint onTitle = title.center().toPoint();
    // Right of the title, on the row's own ground.
    const QPoint beside(int(title.right()) + 30, int(title.center().y()));
    ASSERT_FALSE(title.contains(beside));
    ASSERT_EQ(cell->hitTest(QPointF(beside), QRectF(rowRect)), Cell::ContentArea);

    enum class Gesture { Click, DoubleClick };
    const struct
    {
        const char* name;
        Gesture gesture;
        QPoint at;
        int previews;
        int opened;
    } rows[] = {
        {"a click on the title shows the preview", Gesture::Click, onTitle, 1, 0},
        // Only the first click of two on a link follows it; the title takes the second.
        {"a double click on the title shows the preview once", Gesture::DoubleClick, onTitle, 1, 0},
        {"a double click beside the title opens the document", Gesture::DoubleClick, beside, 0, 1},
        {"a click beside the title only selects", Gesture::Click, beside, 0, 0},
    };
    for (const auto& c : rows) {
        SCOPED_TRACE(c.name);
        auto* root = new TQViewController;
        root->setParent(&window);
        stack.installControllerFromBottom(root);
        ActionRequests::Recorder requests;
        table->selectionModel()->clearSelection();
        if (c.gesture == Gesture::Click)
            QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, c.at);
        else
            doubleClick(viewport, c.at);
        EXPECT_EQ(list->selectedRecords(), QList<ManagedObjectPtr>{entry(QStringLiteral("document:beta"))});
        // Above the root, which the stack does not count.
        EXPECT_EQ(stack.level(), c.previews);
        auto* shown = qobject_cast<TQFileViewController*>(stack.topController());
        EXPECT_EQ(shown != nullptr, c.previews > 0);
        if (shown) {
            EXPECT_EQ(shown->initialFilter(), 0);
            EXPECT_EQ(shown->item(), entry(QStringLiteral("document:beta")));
        }
        EXPECT_EQ(requests.requestsOf(QStringLiteral("OpenDocument")).size(), c.opened);
    }
}

TEST_F(FileViewTest, ADragFromTheContentsKeepsTheViewUntilItEndsWhenThePlaceChangesOnTheWay)
{
    Animations::FactorOverride instant{0};
    QPointer<TQFileViewController> view = show(QStringLiteral("folder:box"));
    auto* folder = qobject_cast<TQFolderFilteringViewController*>(view->tabController(0));
    ASSERT_TRUE(folder);
    auto* contents = qobject_cast<TQAllItemsController*>(folder->controller());
    ASSERT_TRUE(contents);
    ASSERT_TRUE(test::waitUntil([&] { return contents->dataProvider()->count() >= 3; }, 10000));
    int alpha = -1;
    for (int row = 0; row < contents->dataProvider()->count(); ++row)
        if (contents->recordAtRow(row) == entry(QStringLiteral("document:alpha")))
            alpha = row;
    ASSERT_GE(alpha, 0);

    // While the drag runs (in a loop of its own on X11), resting on a sidebar place puts another view
    // in the window; that loop deletes what is left to delete.
    test::StartedDrags started;
    bool switched = false;
    QObject context;
    NotificationCenter::defaultCenter().addObserver(
        &context, DragBus::kDragDidBeginNotification, QVariant(), [&](const Notification&) {
            auto* other = new TQViewController;
            other->setParent(&window);
            stack.installControllerFromBottom(other);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            switched = stack.topController() == other;
        });
    QTableView* table = contents->tableView();
    const QRect row = table->visualRect(table->model()->index(alpha, 0));
    const QPoint picture(row.left() + 60, row.center().y());
    test::pressMoveRelease(table->viewport(), picture, picture + QPoint(0, 80), 6, started.since(0));
    ASSERT_EQ(started.drags.size(), 1);
    EXPECT_TRUE(switched);
    EXPECT_EQ(DragBus::fileItems(started.drags.first().data.get()),
              QStringList{entry(QStringLiteral("document:alpha"))->identifier()});
    // Off the stack, it goes once the drag has ended.
    ASSERT_TRUE(test::waitUntil([&] { return view.isNull(); }, 5000));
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

// Delete in any tab of the detail view, by its key or by the window's menu, acts on the shown record:
// the tabs' lists only ask for it. The user's own record goes to the trash at once; somebody else's is
// removed from the user's list once the user agrees. Either way the view leaves the stack when the
// action ends.
TEST_F(FileViewTest, DeleteInEveryTabActsOnTheShownRecord)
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
    const auto sheet = [&main]() -> QMessageBox* {
        for (QMessageBox* box : main.findChildren<QMessageBox*>())
            if (box->isVisible())
                return box;
        return nullptr;
    };

    for (const bool byMenu : {false, true})
        for (const int tab : {0, 1, 2})
            for (const char* shown : {"document:beta", "document:shared"}) {
                const bool mine = QLatin1String(shown) == QLatin1String("document:beta");
                SCOPED_TRACE(
                    QStringLiteral("tab %1, %2, %3")
                        .arg(tab)
                        .arg(QLatin1String(shown), byMenu ? QStringLiteral("menu") : QStringLiteral("key"))
                        .toStdString());
                auto* root = new TQViewController;
                root->setParent(&main);
                stack.installControllerFromBottom(root);
                QPointer<TQFileViewController> view = new TQFileViewController;
                view->setInitialFilter(tab);
                view->setItem(entry(QLatin1String(shown)));
                stack.pushController(view);
                ASSERT_EQ(view->currentTab(), tab);
                // Where the user clicks in the tab: the preview's picture, the list below its rows, or in
                // the people tab the row of a person who is not the owner.
                QWidget* target = nullptr;
                QPoint point(40, 20);
                bool belowRows = false;
                TQViewController* current = view->tabController(tab);
                if (auto* folder = qobject_cast<TQFolderFilteringViewController*>(current))
                    current = folder->controller();
                if (auto* preview = qobject_cast<TQFilePreviewController*>(current)) {
                    target = preview->previewHolder();
                } else {
                    auto* list = qobject_cast<TQTableViewController*>(current);
                    ASSERT_NE(list, nullptr);
                    target = list->table()->viewport();
                    belowRows = true;
                    if (auto* people = qobject_cast<TQSharingContactsController*>(list)) {
                        ASSERT_TRUE(test::waitUntil([&] { return people->rowCount() == 2; }));
                        point = people->dynamicTable()->rectOfRow(1).center() - QPoint(60, 0);
                        belowRows = false;
                    }
                }
                ASSERT_TRUE(test::waitUntil([&] { return target->isVisible(); }));
                if (belowRows)
                    point = QPoint(40, target->height() - 4);
                // The click goes to whatever the window shows at that point, as the hand's would.
                const QPoint inWindow = target->mapTo(&main, point);
                QWidget* under = main.childAt(inWindow);
                ASSERT_NE(under, nullptr);
                QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(&main, inWindow));
                QWidget* focused = QApplication::focusWidget();
                ASSERT_TRUE(focused && (focused == target || focused == target->parentWidget()));

                ActionRequests::Recorder requests;
                if (byMenu) {
                    QAction menuItem;
                    UserInterfaceItem::setCommand(&menuItem, Commands::deleteEntity);
                    EXPECT_TRUE(
                        ResponderChain::validate(Commands::deleteEntity, &menuItem, nullptr, focused));
                    ResponderChain::send(Commands::deleteEntity, &menuItem, nullptr, focused);
                } else {
                    QTest::keyClick(focused, Qt::Key_Delete);
                }
                if (!mine) {
                    EXPECT_TRUE(requests.requests.isEmpty()) << "nothing before the user agrees";
                    ASSERT_TRUE(test::waitUntil([&] { return sheet() != nullptr; }));
                    EXPECT_EQ(sheet()->text(), StringTable::text(QStringLiteral("TrashItemTitle")));
                    EXPECT_EQ(
                        sheet()->informativeText(),
                        StringTable::format(QStringLiteral("TrashItemMessage"), QStringLiteral("Shared")));
                    QTest::mouseClick(sheet()->defaultButton(), Qt::LeftButton);
                } else {
                    EXPECT_EQ(sheet(), nullptr);
                }
                ASSERT_EQ(requests.requests.size(), 1);
                EXPECT_EQ(requests.requests[0].action,
                          mine ? DocumentActions::kTrashDocuments : DocumentActions::kDeleteDocuments);
                EXPECT_EQ(requests.requests[0].parameters.value(QStringLiteral("documentEntities")).toList(),
                          QVariantList{QVariant::fromValue(ManagedObjectPtr(entry(QLatin1String(shown))))});
                EXPECT_EQ(stack.topController(), view.data());
                requests.answerLast(QVariant());
                EXPECT_NE(stack.topController(), view.data()) << "the view leaves once the action ends";
                stack.popToRootController();
            }
    stack.view()->setParent(&window);
}

// The keys reach the view from the moment it opens: its tab's content has the focus, and Delete acts on
// the shown record wherever the focus is in the view, at each stop of the Tab key (the header's picture,
// the star, the visibility pull-down, Open, the tab buttons) and in the preview, which Tab enters too.
TEST_F(FileViewTest, DeleteActsOnTheRecordWhereverTheFocusIsFromTheMomentTheViewOpens)
{
    ViewClasses::registerClass<TQFilePreviewController>(TQFileViewController::kPreviewTabClass);
    ViewClasses::registerClass<TQSharingContactsController3>(TQFileViewController::kSharingTabClass);
    ViewClasses::registerClass<TQCollectionsViewController>(TQFileViewController::kCollectionsTabClass);
    const auto cleanup = qScopeGuard([] {
        ViewClasses::unregisterClass(TQFileViewController::kPreviewTabClass);
        ViewClasses::unregisterClass(TQFileViewController::kCollectionsTabClass);
    });
    TQMainWindow main;
    stack.view()->setParent(&main);
    stack.view()->setGeometry(main.rect());
    const auto restore = qScopeGuard([this] { stack.view()->setParent(&window); });
    ASSERT_TRUE(test::showAndExpose(&main));
    QApplication::setActiveWindow(&main);
    const auto trashes = [](const ActionRequests::Recorder& requests) {
        return requests.requestsOf(DocumentActions::kTrashDocuments).size();
    };
    const auto open = [&](int tab) {
        auto* root = new TQViewController;
        root->setParent(&main);
        stack.installControllerFromBottom(root);
        auto* view = new TQFileViewController;
        view->setInitialFilter(tab);
        view->setItem(entry(QStringLiteral("document:beta")));
        stack.pushController(view);
        return view;
    };

    // Right after it opens, on each tab: no click first.
    for (const int tab : {0, 1, 2}) {
        SCOPED_TRACE(tab);
        TQFileViewController* view = open(tab);
        QWidget* content = view->tabController(tab)->view();
        ASSERT_TRUE(test::waitUntil([&] { return content->isVisible(); }));
        QWidget* focused = QApplication::focusWidget();
        ASSERT_TRUE(focused && content->isAncestorOf(focused) && focused->isVisible())
            << (focused ? focused->metaObject()->className() : "no focus");
        if (tab == 0) {
            EXPECT_EQ(focused,
                      qobject_cast<TQFilePreviewController*>(view->tabController(0))->previewHolder());
        }
        ActionRequests::Recorder requests;
        QTest::keyClick(focused, Qt::Key_Delete);
        EXPECT_EQ(trashes(requests), 1);
        stack.popToRootController();
    }

    // Each stop of the Tab key in the view, walked by the key from the preview round to it again. The
    // star takes the focus while it may be used: online.
    ConnectionStatus* connection = ApplicationServices::instance()->connectionStatus();
    connection->setOnline(true);
    const auto offline = qScopeGuard([connection] { connection->setOnline(false); });
    TQFileViewController* view = open(0);
    QWidget* preview = qobject_cast<TQFilePreviewController*>(view->tabController(0))->previewHolder();
    ASSERT_TRUE(test::waitUntil([&] { return preview->hasFocus(); }));
    QStringList stops;
    ActionRequests::Recorder requests;
    for (int step = 0; step < 20; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        if (!view->view()->isAncestorOf(focused))
            continue;
        stops << focused->objectName();
        const qsizetype before = trashes(requests);
        QTest::keyClick(focused, Qt::Key_Delete);
        EXPECT_EQ(trashes(requests), before + 1) << qPrintable(focused->objectName());
        if (focused == preview)
            break;
    }
    for (const char* name : {"imageHolder", "stateButton", "itemPermission", "openButton", "tab0", "tab1",
                             "tab2", "previewHolder"})
        EXPECT_TRUE(stops.contains(QLatin1String(name))) << name << " in " << stops.join(u' ').toStdString();
    stack.popToRootController();
}

// All Items → a document's people → a person's page → the same document's people → Delete → Back: the
// view under the page stays until the user comes back to it, only the shown view sends the trash, and
// each back button leads somewhere: at All Items there is none.
TEST_F(FileViewTest, BackAfterADeleteUnderAPersonsPageEndsAtTheRootWithNoBackButton)
{
    ViewClasses::registerClass<TQSharingContactsController3>(TQFileViewController::kSharingTabClass);
    Animations::FactorOverride instant{0};
    TQMainWindow main;
    main.resize(900, 640);
    TQTitlebar titlebar;
    titlebar.resize(600, 36);
    stack.setToolbar(&titlebar);
    stack.view()->setParent(&main);
    stack.view()->setGeometry(main.rect());
    ASSERT_TRUE(test::showAndExpose(&main));
    QApplication::setActiveWindow(&main);
    const auto settled = [this] { return test::waitUntil([&] { return !stack.isSliding(); }); };
    const auto open = [&](const QString& resourceId) {
        QPointer<TQFileViewController> view = new TQFileViewController;
        view->setInitialFilter(1);
        view->setItem(entry(resourceId));
        stack.pushController(view);
        return view;
    };
    auto* root = new TQViewController;
    root->setTitle(QStringLiteral("All Items"));
    root->setParent(&main);
    stack.installControllerFromBottom(root);
    const QPointer<TQFileViewController> first = open(QStringLiteral("document:beta"));
    ASSERT_TRUE(settled());
    QPointer<TQViewController> page = new TQViewController;
    page->setTitle(QStringLiteral("Ann Lee"));
    stack.pushOwnedController(page);
    ASSERT_TRUE(settled());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(first.isNull()) << "the view under the person's page went";
    const QPointer<TQFileViewController> second = open(QStringLiteral("document:beta"));
    ASSERT_TRUE(settled());

    // Delete with the focus in the people list of the shown view.
    auto* people = qobject_cast<TQSharingContactsController*>(second->tabController(1));
    ASSERT_NE(people, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return people->rowCount() == 2; }));
    QWidget* viewport = people->dynamicTable()->viewport();
    ASSERT_TRUE(test::waitUntil([&] { return viewport->isVisible(); }));
    const QPoint inWindow =
        viewport->mapTo(&main, people->dynamicTable()->rectOfRow(1).center() - QPoint(60, 0));
    QWidget* under = main.childAt(inWindow);
    ASSERT_NE(under, nullptr);
    QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(&main, inWindow));
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    {
        ActionRequests::Recorder requests;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
        ASSERT_EQ(requests.requests.size(), 1) << "only the shown view sends the trash";
        // The document goes to the trash at the service, and the store learns it.
        ASSERT_TRUE(m_account.service.trashDocument(QStringLiteral("document:beta")));
        test::SyncRecorder recorder;
        ASSERT_TRUE(m_account.runFast(recorder, m_account.master()));
        requests.answerLast(QVariant());
    }
    ASSERT_TRUE(test::waitUntil([&] { return stack.topController() == page.data() && !stack.isSliding(); }));
    EXPECT_EQ(titlebar.navigationHistory().size(), 2);

    // Back, as the user clicks it: the view under the page shows a record that left, and leaves too.
    const QList<QAbstractButton*> buttons = titlebar.navigationHistory();
    ASSERT_FALSE(buttons.isEmpty());
    auto* back = qobject_cast<CellButton*>(buttons.constLast());
    ASSERT_NE(back, nullptr);
    back->performClick();
    ASSERT_TRUE(test::waitUntil([&] { return stack.topController() == root && !stack.isSliding(); }));
    EXPECT_TRUE(titlebar.navigationHistory().isEmpty()) << "a back button with nowhere to go";
    EXPECT_TRUE(test::waitUntil([&] { return first.isNull() && second.isNull() && page.isNull(); }));
    EXPECT_TRUE(catcher.errors.isEmpty()) << catcher.errors.value(0).localizedDescription().toStdString();
    stack.setToolbar(nullptr);
    stack.view()->setParent(&window);
}

// A list asks only the view of its own record: with two detail views open, each acts on its own; a list
// without a record asks nothing.
TEST_F(FileViewTest, ADeleteRequestReachesOnlyTheViewOfItsRecord)
{
    TQFileViewController beta;
    beta.setItem(entry(QStringLiteral("document:beta")));
    TQFileViewController alpha;
    alpha.setItem(entry(QStringLiteral("document:alpha")));
    ActionRequests::Recorder requests;
    TQCollectionsViewController list;
    list.deleteEntity(nullptr);
    EXPECT_TRUE(requests.requests.isEmpty());
    for (TQFileViewController* view : {&beta, &alpha}) {
        requests.requests.clear();
        list.setItem(ManagedObjectPtr(view->item()));
        list.deleteEntity(nullptr);
        ASSERT_EQ(requests.requests.size(), 1);
        EXPECT_EQ(requests.requests[0].parameters.value(QStringLiteral("documentEntities")).toList(),
                  QVariantList{QVariant::fromValue(ManagedObjectPtr(view->item()))});
    }
}

// The remove button of each row of the detail view's people tab, as the user hovers and clicks it. The
// owner's row has none: nothing red shows on hover and a click sends nothing. The user's own row on
// somebody else's document asks first, and leaving is said as done (a desktop notification; no error
// reaches the banner), the document leaves the store and its detail view the stack, also when the owner
// took that access away a moment before (the access list's read is answered 404). Another person and the
// link go at once.
TEST_F(FileViewTest, TheRemoveButtonOfEachPeopleRow)
{
    ViewClasses::registerClass<TQSharingContactsController3>(TQFileViewController::kSharingTabClass);
    // Removing is offered while online only.
    ConnectionStatus* connection = ApplicationServices::instance()->connectionStatus();
    connection->setOnline(true);
    const auto offline = qScopeGuard([connection] { connection->setOnline(false); });
    TQMainWindow main;
    main.resize(900, 640);
    stack.view()->setParent(&main);
    stack.view()->setGeometry(main.rect());
    ASSERT_TRUE(test::showAndExpose(&main));
    QApplication::setActiveWindow(&main);
    const auto sheet = [&main]() -> QMessageBox* {
        for (QMessageBox* box : main.findChildren<QMessageBox*>())
            if (box->isVisible())
                return box;
        return nullptr;
    };
    const auto sent = [this](const QString& method, const QString& pathEnd) {
        for (const auto& request : m_account.service.journal())
            if (request.method == method && request.path.endsWith(pathEnd))
                return true;
        return false;
    };
    // Leaving a document whose owner took the user's access away a moment before: done all the same.
    enum Removal { Nothing, Person, Link, Leave, LeaveGone };
    const struct
    {
        const char* name;
        const char* document;
        const char* row; // the person's address, "link" for the link row
        Removal removal;
    } rows[] = {
        {"the owner", "document:shared", "bob@example.org", Nothing},
        {"another person", "document:beta", "ann@tavrel.test", Person},
        {"the link", "document:linked", "link", Link},
        {"the user, a viewer of Bob's document", "document:shared", "demo@tavrel.test", Leave},
        {"the user, whose access Bob took away a moment before", "document:edited", "demo@tavrel.test",
         LeaveGone},
    };
    test::RecordedNotifications notifications;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const bool leaves = row.removal == Leave || row.removal == LeaveGone;
        auto* root = new TQViewController;
        root->setParent(&main);
        stack.installControllerFromBottom(root);
        QPointer<TQFileViewController> view = new TQFileViewController;
        view->setInitialFilter(1);
        view->setItem(entry(QLatin1String(row.document)));
        stack.pushController(view);
        auto* people = qobject_cast<TQSharingContactsController*>(view->tabController(1));
        ASSERT_NE(people, nullptr);
        const QPointer<TQSharingContactsController> tab(people);
        int index = -1;
        ASSERT_TRUE(test::waitUntil([&] {
            for (int each = 0; each < people->rowCount(); ++each) {
                const auto person = people->personAtRow(each);
                if (person ? person->address() == QLatin1String(row.row) : QLatin1String(row.row) == "link")
                    index = each;
            }
            return index >= 0;
        }));
        QWidget* viewport = people->dynamicTable()->viewport();
        ASSERT_TRUE(test::waitUntil([&] { return viewport->isVisible(); }));
        const auto buttonOfRow = [&](int each) {
            return TQPermissionTableCell2(QString())
                .frameForActionCellInBounds(people->dynamicTable()->rectOfRow(each))
                .toRect();
        };
        const QRect button = buttonOfRow(index);
        // The mouse comes over the other rows' buttons first, as it goes down the list and back.
        for (int each = 0; each < people->rowCount(); ++each)
            test::moveMouse(viewport, buttonOfRow(each).center());
        test::moveMouse(viewport, button.center());
        const QImage drawn = viewport->grab(button).toImage();
        int red = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) {
                const QColor color = drawn.pixelColor(x, y);
                red += color.red() > 150 && color.green() < 110 && color.blue() < 110 ? 1 : 0;
            }
        EXPECT_EQ(red > 0, row.removal != Nothing) << "the red remove button on hover";
        // Nor when its row is drawn right after a row with the button (the rows share one cell).
        people->dynamicTable()->preparedCell(index == 0 ? 1 : 0);
        auto* cell = dynamic_cast<TQPermissionTableCell2*>(people->dynamicTable()->preparedCell(index));
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->actionCell().hoverImage().isNull(), row.removal == Nothing);

        if (row.removal == LeaveGone) {
            const QByteArray removal =
                "DELETE /feeds/default/private/full/" + QByteArray(row.document) +
                "/acl/user:" + QByteArray(row.row) +
                " HTTP/1.1\r\nHost: 127.0.0.1\r\nGData-Version: 3.0\r\nIf-Match: *\r\n" +
                "Authorization: Bearer " +
                m_account.service.issueAccessToken(QStringLiteral("bob@example.org")).toUtf8() + "\r\n\r\n";
            ASSERT_EQ(m_account.service.handleMessage(removal).status, 200);
        }
        m_account.service.clearJournal();
        if (row.removal == Nothing || leaves) {
            ActionRequests::Recorder requests;
            QTest::mouseClick(viewport, Qt::LeftButton, {}, button.center());
            if (leaves) {
                ASSERT_TRUE(test::waitUntil([&] { return sheet() != nullptr; }));
                EXPECT_EQ(sheet()->text(), StringTable::format(QStringLiteral("LeaveItemTitle"),
                                                               entry(QLatin1String(row.document))->title()));
                // Cancelled: nothing goes.
                sheet()->reject();
            }
            EXPECT_EQ(sheet(), nullptr);
            EXPECT_TRUE(requests.requests.isEmpty());
        }
        if (row.removal != Nothing) {
            QTest::mouseClick(viewport, Qt::LeftButton, {}, button.center());
            if (leaves) {
                ASSERT_TRUE(test::waitUntil([&] { return sheet() != nullptr; }));
                QTest::mouseClick(sheet()->defaultButton(), Qt::LeftButton);
            } else {
                EXPECT_EQ(sheet(), nullptr) << "nothing to ask";
            }
        }
        switch (row.removal) {
        case Nothing:
            break;
        case Person:
            EXPECT_TRUE(test::waitUntil(
                [&] { return sent(QStringLiteral("DELETE"), QStringLiteral("/acl/user:ann@tavrel.test")); },
                10000));
            // Read back into the store.
            EXPECT_TRUE(test::waitUntil(
                [&] { return entry(QLatin1String(row.document))->viewers().isEmpty(); }, 10000));
            break;
        case Link:
            EXPECT_TRUE(
                test::waitUntil([&] { return !entry(QLatin1String(row.document))->generalACL(); }, 10000));
            break;
        case Leave:
        case LeaveGone: {
            const QString title = row.removal == Leave ? QStringLiteral("Shared") : QStringLiteral("Edited");
            EXPECT_TRUE(test::waitUntil([&] { return !entry(QLatin1String(row.document)); }, 10000));
            // Said as done, as the other completed changes are, though the view and its list have gone.
            EXPECT_TRUE(test::waitUntil(
                [&] {
                    for (const test::Shown& shown : notifications.takeAll())
                        if (shown.title == title &&
                            shown.message == StringTable::text(QStringLiteral("LeftItemNotification")))
                            return true;
                    return false;
                },
                10000));
            EXPECT_TRUE(test::waitUntil([&] { return stack.topController() != view.data(); }, 10000))
                << "the detail view of a document the user left";
            EXPECT_EQ(m_account.service.documentTitle(QLatin1String(row.document)), title)
                << "its owner keeps it";
            if (row.removal == LeaveGone) {
                EXPECT_FALSE(sent(QStringLiteral("DELETE"), QStringLiteral("/acl/user:demo@tavrel.test")))
                    << "the access it was to end had ended";
                bool refusedRead = false;
                for (const auto& request : m_account.service.journal())
                    refusedRead = refusedRead ||
                                  (request.method == QLatin1String("GET") &&
                                   request.path.endsWith(QLatin1String("/acl")) && request.status == 404);
                EXPECT_TRUE(refusedRead) << "the access list's read, answered 404";
            }
            break;
        }
        }
        // Once the store has the change, the list's action is running; when it no longer runs, its
        // answer came back: a refusal, or a failure said as one, would have reached the banner.
        ASSERT_TRUE(test::waitUntil([&] { return !tab || tab->runningActions() == 0; }, 10000));
        ASSERT_TRUE(test::waitUntil([&] { return !view || view->runningActions() == 0; }, 10000));
        EXPECT_TRUE(catcher.errors.isEmpty()) << catcher.errors.value(0).localizedDescription().toStdString();
        if (!leaves) {
            EXPECT_EQ(stack.topController(), view.data());
        }
        stack.popToRootController();
    }
    stack.view()->setParent(&window);
}

// However its record leaves the store, or goes to the trash, the detail view leaves the stack: here a
// poll of the changes brings what others did on the service.
TEST_F(FileViewTest, TheViewLeavesTheStackWhenAPollTakesItsRecord)
{
    const struct
    {
        const char* name;
        const char* document;
        bool (localservice::LocalService::*change)(const QString&);
    } rows[] = {
        {"deleted on the service", "document:alpha", &localservice::LocalService::deleteDocument},
        {"trashed on the service", "document:beta", &localservice::LocalService::trashDocument},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QPointer<TQFileViewController> view = show(QLatin1String(row.document));
        ASSERT_EQ(stack.topController(), view.data());
        ASSERT_TRUE((m_account.service.*row.change)(QLatin1String(row.document)));
        // As the program's scheduler runs it: its saves reach the window's records.
        test::SyncRecorder recorder;
        ASSERT_TRUE(m_account.runFast(recorder, m_account.master()));
        ASSERT_TRUE(recorder.error.isNull());
        EXPECT_TRUE(test::waitUntil([&] { return stack.topController() != view.data(); }, 10000));
    }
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

#include "DocumentViewsFixture.h"
#include "actions/DocumentActions.h"
#include "common/SharingViewNames.h"
#include "documents/TQAllItemsCommands.h"
#include "documents/TQContactSharedFilesController3.h"
#include "documents/TQFileViewController.h"
#include "documents/TQRenameFileController.h"
#include "model/Mail.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/UserInterfaceItem.h"
#include "sharing/PermissionRowsModel.h"
#include "sharing/SharingClasses.h"
#include "sharing/TQSharingContactsController3.h"
#include "sharing/TQSharingDetailsController.h"
#include "window/ActionRequests.h"
#include "window/TQMainWindowController.h"
#include "window/TQNavigationController.h"
#include "window/ViewClasses.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>

namespace tavrel {
namespace {

// The user (demo@tavrel.test) owns Mine, which Ann Lee edits and Zed & Co and Eve (known by address
// only) read; bob owns the others and gives the user each role once, and Ann reads every one of them.
// Left and Right, of two owners, the user reads, to leave together.
const char* const kSeed = R"({
  "owner": {"email": "demo@tavrel.test", "name": "Demo User"},
  "contacts": [{"id": "00aa11bb22cc33dd", "name": "Ann Lee",
                "emails": [{"address": "ann@tavrel.test", "rel": "work", "primary": true}]},
               {"id": "00aa11bb22cc33ee", "name": "Zed & Co",
                "emails": [{"address": "zed@tavrel.test", "rel": "work", "primary": true}]}],
  "documents": [
    {"resourceId": "document:mine", "kind": "document", "title": "Mine",
     "acl": [{"scope": "user", "value": "ann@tavrel.test", "role": "writer"},
             {"scope": "user", "value": "zed@tavrel.test", "role": "reader"},
             {"scope": "user", "value": "eve@example.org", "role": "reader"}]},
    {"resourceId": "document:inviting", "kind": "document", "title": "Inviting", "owner": "bob@example.org",
     "writersCanInvite": true,
     "acl": [{"scope": "user", "value": "demo@tavrel.test", "role": "writer"},
             {"scope": "user", "value": "ann@tavrel.test", "role": "reader"}]},
    {"resourceId": "document:writing", "kind": "document", "title": "Writing", "owner": "bob@example.org",
     "writersCanInvite": false,
     "acl": [{"scope": "user", "value": "demo@tavrel.test", "role": "writer"},
             {"scope": "user", "value": "ann@tavrel.test", "role": "reader"}]},
    {"resourceId": "document:commenting", "kind": "document", "title": "Commenting", "owner": "bob@example.org",
     "acl": [{"scope": "user", "value": "demo@tavrel.test", "role": "reader", "additionalRoles": ["commenter"]},
             {"scope": "user", "value": "ann@tavrel.test", "role": "reader"}]},
    {"resourceId": "document:reading", "kind": "document", "title": "Reading", "owner": "bob@example.org",
     "acl": [{"scope": "user", "value": "demo@tavrel.test", "role": "reader"},
             {"scope": "user", "value": "ann@tavrel.test", "role": "reader"}]},
    {"resourceId": "document:left", "kind": "document", "title": "Left", "owner": "bob@example.org",
     "acl": [{"scope": "user", "value": "demo@tavrel.test", "role": "reader"}]},
    {"resourceId": "document:right", "kind": "document", "title": "Right", "owner": "carl@example.org",
     "acl": [{"scope": "user", "value": "demo@tavrel.test", "role": "reader"}]}
  ]
})";

const QString kUser = QStringLiteral("demo@tavrel.test");
const QString kAnn = QStringLiteral("ann@tavrel.test");

class RoleCommandsTest : public test::DocumentViewsFixture
{
protected:
    void SetUp() override
    {
        AccountTest::SetUp();
        startWithSeed(kSeed, 7);
        ASSERT_FALSE(HasFatalFailure());
        // Online, as removing someone's access is offered only then: what is asked here is the role.
        ApplicationServices::instance()->connectionStatus()->setOnline(true);
        SharingClasses::registerClasses();
        ViewClasses::registerClass<TQRenameFileController>(TQFileViewController::kRenameClass);
        ViewClasses::registerClass<TQSharingContactsController3>(TQFileViewController::kSharingTabClass);
        window.resize(800, 600);
        stack.view()->setParent(&window);
        stack.view()->setGeometry(window.rect());
    }
    void TearDown() override
    {
        stack.popToRootController();
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && top != &window && top != list->view())
                top->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ViewClasses::unregisterClass(TQFileViewController::kSharingTabClass);
        ViewClasses::unregisterClass(TQFileViewController::kRenameClass);
        SharingClasses::unregisterClasses();
        DocumentViewsFixture::TearDown();
    }
    // The detail view of the document, on its people tab.
    TQFileViewController* details(const QString& resourceId)
    {
        window.show();
        auto* root = new TQViewController;
        root->setParent(&window);
        stack.installControllerFromBottom(root);
        auto* view = new TQFileViewController;
        view->setInitialFilter(1);
        view->setItem(entry(resourceId));
        stack.pushController(view);
        return view;
    }
    static bool validate(QAction* item, QObject* responder)
    {
        return ResponderChain::validate(UserInterfaceItem::command(item), item, responder);
    }
    // An item of the list's row menu.
    bool validateInList(QLatin1String command, int tag = 0)
    {
        QAction item;
        UserInterfaceItem::setCommand(&item, command);
        UserInterfaceItem::setTag(&item, tag);
        return validate(&item, list->documentCommands());
    }
    // The detail view's own item of its header menu.
    static bool validateInHeader(TQFileViewController* view, QLatin1String command)
    {
        for (QAction* item : view->commandMenu()->actions())
            if (UserInterfaceItem::command(item) == command)
                return validate(item, view);
        ADD_FAILURE() << "no header item " << command.data();
        return false;
    }
    static int rowOfPerson(TQSharingContactsController* people, const QString& address)
    {
        for (int row = 0; row < people->rowCount(); ++row)
            if (const auto person = people->personAtRow(row); person && person->address() == address)
                return row;
        return -1;
    }
    // Whether the row offers its remove button, and whether the remove command may act on it.
    static std::pair<bool, bool> removal(TQSharingContactsController* people, int row)
    {
        const bool drawn = people->rowsModel()->index(row).data(PermissionRowsModel::RemovableRole).toBool();
        people->setClickedRow(row);
        QAction item;
        UserInterfaceItem::setCommand(&item, Commands::deleteContact);
        const bool enabled = validate(&item, people);
        people->setClickedRow(-1);
        return {drawn, enabled};
    }
    static QMessageBox* sheetOn(QWidget* window)
    {
        for (QMessageBox* box : window->findChildren<QMessageBox*>())
            if (box->isVisible())
                return box;
        return nullptr;
    }

    QWidget window;
    TQNavigationController stack;
};

// What the user's role lets them do is what is offered: the list's row menu, the detail view's header
// menu and the people rows agree.
TEST_F(RoleCommandsTest, EachPlaceOffersOnlyWhatTheUsersRoleAllows)
{
    const struct
    {
        const char* role;
        const char* document;
        bool rename;
        bool share;
        bool removeOther;
        bool changeOwner;
    } cases[] = {
        {"owner", "document:mine", true, true, true, true},
        {"writer, writers can invite", "document:inviting", true, true, true, false},
        {"writer", "document:writing", false, false, false, false},
        {"commenter", "document:commenting", false, false, false, false},
        {"reader", "document:reading", false, false, false, false},
    };
    // Ann's page: the documents shared with her, each row's remove taking her access away.
    const auto ann = Mail::mailEntityWithAddress(kAnn, m_account.master());
    ASSERT_TRUE(ann);
    TQContactSharedFilesController3 page;
    page.setEmail(ann);
    page.view()->resize(700, 600);
    ASSERT_TRUE(test::showAndExpose(page.view()));
    page.viewDidInstall();
    ASSERT_TRUE(test::waitUntil(
        [&] { return page.rowOfRecord(entry(QStringLiteral("document:reading"))) >= 0; }, 10000))
        << page.dataProvider()->count();

    for (const auto& each : cases) {
        SCOPED_TRACE(each.role);
        const QString document = QLatin1String(each.document);

        // Ann's page, on the document's row: it lists the user's own, and those of another owner
        // whose writers may invite that the user reads or edits.
        const int pageRow = page.rowOfRecord(entry(document));
        EXPECT_EQ(pageRow >= 0, document != QLatin1String("document:writing") &&
                                    document != QLatin1String("document:commenting"));
        if (pageRow >= 0) {
            page.tableView()->selectionModel()->clearSelection();
            page.tableView()->selectRowIndexes({pageRow}, false);
            page.table()->selectionModel()->setCurrentIndex(page.dataProvider()->index(pageRow),
                                                            QItemSelectionModel::NoUpdate);
        }
        for (QLatin1String command : {Commands::unshare, Commands::deleteEntity}) {
            if (pageRow < 0)
                break;
            QAction item;
            UserInterfaceItem::setCommand(&item, command);
            EXPECT_EQ(validate(&item, page.documentCommands()), each.removeOther)
                << "Ann's page: " << command.data();
        }

        // The list's row menu (the share command asks for the list to have the keyboard).
        list->tableView()->setFocus();
        select({document});
        EXPECT_EQ(validateInList(Commands::rename), each.rename) << "list: Rename";
        EXPECT_EQ(validateInList(Commands::share), each.share) << "list: Share…";
        EXPECT_EQ(validateInList(Commands::changeOwnership, TQAllItemsController::kChangeOwnerTag),
                  each.changeOwner)
            << "list: Change Owner";

        // The detail view's header menu.
        TQFileViewController* view = details(document);
        EXPECT_EQ(validateInHeader(view, Commands::rename), each.rename) << "header: Rename";
        EXPECT_EQ(validateInHeader(view, Commands::share), each.share) << "header: Share…";
        EXPECT_EQ(validateInHeader(view, Commands::changeOwnership), each.changeOwner)
            << "header: Change Owner";

        // The people rows: another person's, the owner's, and the user's own (leaving the document).
        auto* people = qobject_cast<TQSharingContactsController*>(view->tabController(1));
        ASSERT_NE(people, nullptr);
        ASSERT_TRUE(test::waitUntil([&] { return rowOfPerson(people, kAnn) >= 0; }, 5000));
        ASSERT_NE(people->shareButton(), nullptr);
        EXPECT_EQ(people->shareButton()->isEnabled(), each.share) << "people: Share…";
        EXPECT_EQ(removal(people, rowOfPerson(people, kAnn)),
                  std::make_pair(each.removeOther, each.removeOther))
            << "people: remove Ann";
        const bool mine = document == QLatin1String("document:mine");
        const int owner = rowOfPerson(people, mine ? kUser : QStringLiteral("bob@example.org"));
        EXPECT_EQ(removal(people, owner), std::make_pair(false, false)) << "people: remove the owner";
        if (!mine) {
            EXPECT_EQ(removal(people, rowOfPerson(people, kUser)), std::make_pair(true, true))
                << "people: the user leaves";
        }

        // A refused removal sends nothing.
        if (!each.removeOther) {
            ActionRequests::Recorder requests;
            people->deleteRow(rowOfPerson(people, kAnn));
            EXPECT_TRUE(requests.requests.isEmpty());
        }
        stack.popToRootController();
    }
}

// The people who could become the owner are listed as the people field writes them.
TEST_F(RoleCommandsTest, ChangeOwnerToListsPeopleByNameAndAddress)
{
    select({QStringLiteral("document:mine")});
    QAction item;
    UserInterfaceItem::setCommand(&item, Commands::changeOwnership);
    UserInterfaceItem::setTag(&item, TQAllItemsController::kChangeOwnerTag);
    ASSERT_TRUE(validate(&item, list->documentCommands()));
    ASSERT_NE(item.menu(), nullptr);
    QStringList entries;
    for (QAction* each : item.menu()->actions())
        if (!each->isSeparator())
            entries << each->text();
    ASSERT_EQ(entries.size(), 4) << entries.join(u',').toStdString();
    EXPECT_EQ(entries.takeLast(), StringTable::text(QStringLiteral("AddAnotherOwner")));
    entries.sort();
    // An ampersand in a name is shown, not taken as a mnemonic.
    EXPECT_EQ(entries, (QStringList{QStringLiteral("Ann Lee <ann@tavrel.test>"),
                                    QStringLiteral("Zed && Co <zed@tavrel.test>"),
                                    QStringLiteral("eve@example.org")}));
}

// The user's own remove button in the sharing of several documents asks first, saying how many, and
// the window closes once they are gone.
TEST_F(RoleCommandsTest, LeavingSeveralDocumentsAsksFirstAndClosesTheirWindow)
{
    QPointer<TQSharingDetailsController> made;
    ViewClasses::registerClass(QLatin1String(SharingViewNames::kSharingDetailsClass), [&made] {
        auto* view = new TQSharingDetailsController;
        made = view;
        return static_cast<QObject*>(view);
    });
    select({QStringLiteral("document:left"), QStringLiteral("document:right")});
    list->documentCommands()->showSharingContacts(nullptr);
    ASSERT_TRUE(made);
    const QString title = StringTable::format(QStringLiteral("SharingDetailsTitleFormat"), 2);
    QPointer<QWidget> window = made->view()->window();
    ASSERT_TRUE(test::waitUntil([&] { return window && window->isVisible(); }, 3000));
    EXPECT_EQ(window->windowTitle(), title);
    const int own = rowOfPerson(made, kUser);
    ASSERT_GE(own, 0);
    // Two owners, neither of whom can be removed; the user can leave.
    EXPECT_EQ(removal(made, rowOfPerson(made, QStringLiteral("bob@example.org"))),
              std::make_pair(false, false));
    EXPECT_EQ(removal(made, own), std::make_pair(true, true));

    // Cancelled: nothing goes.
    {
        ActionRequests::Recorder requests;
        made->setClickedRow(own);
        made->deleteContact(nullptr);
        QMessageBox* box = sheetOn(window);
        ASSERT_NE(box, nullptr) << "asked first";
        EXPECT_EQ(box->text(), StringTable::format(QStringLiteral("LeaveItemsTitle"), 2));
        box->reject();
        EXPECT_TRUE(requests.requests.isEmpty());
    }
    made->setClickedRow(own);
    made->deleteContact(nullptr);
    QMessageBox* box = sheetOn(window);
    ASSERT_NE(box, nullptr);
    box->defaultButton()->click();
    EXPECT_TRUE(test::waitUntil(
        [&] { return !entry(QStringLiteral("document:left")) && !entry(QStringLiteral("document:right")); },
        10000));
    EXPECT_TRUE(test::waitUntil([&] { return !window || !window->isVisible(); }, 5000))
        << "the window of documents the user left";
    EXPECT_EQ(m_account.service.documentTitle(QStringLiteral("document:left")), QStringLiteral("Left"))
        << "its owner keeps it";
}

} // namespace
} // namespace tavrel

#include "SharingDialogsFixture.h"
#include "actions/DocumentActions.h"
#include "actions/TransferKeys.h"
#include "controls/BasicPopUpButton.h"
#include "controls/TQContactTableCell.h"
#include "controls/TQDynamicTableView.h"
#include "controls/TQHoverdAdaptorButtonCell.h"
#include "controls/TQPermissionTableCell.h"
#include "controls/TQPopUpButtonCell.h"
#include "controls/TQSwitchButton.h"
#include "model/File.h"
#include "model/GeneralACLPermission.h"
#include "model/Mail.h"
#include "model/TQMOCMaster.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/UserInterfaceItem.h"
#include "sharing/PermissionRowDelegate.h"
#include "sharing/PermissionRowsModel.h"
#include "sharing/TQLinkPermissionTableCell.h"
#include "sharing/TQPermissionTableCell2.h"
#include "sharing/TQShareController.h"
#include "sharing/TQShareReadonlyController.h"
#include "sharing/TQShareWithController.h"
#include "sharing/TQSharingContactsController3.h"
#include "sharing/TQSharingDetailsController.h"
#include "support/RecordedNotifications.h"
#include "support/WaitUntil.h"
#include "support/ui/PaintRecorder.h"
#include "support/ui/WidgetTesting.h"
#include "window/ActionRequests.h"
#include "window/TQNotificationController.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QItemSelectionModel>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace tavrel {
namespace {

// The user (demo@tavrel.test) owns alpha (Ann edits, Eve views), beta (Ann views), linked (Ann views,
// anyone with the link may view), gamma (nobody) and the collection "box"; Bob owns "bobs" (Ann edits)
// and "readonly" (the user views).
const char* const kSeed = R"({
  "owner": {"email": "demo@tavrel.test", "name": "Demo User"},
  "contacts": [{"id": "c1", "name": "Ann Lee", "emails": [{"address": "ann@tavrel.test"}]}],
  "documents": [
    {"resourceId": "document:alpha", "kind": "document", "title": "Alpha", "writersCanInvite": false,
     "acl": [{"scope": "user", "value": "ann@tavrel.test", "role": "writer"},
             {"scope": "user", "value": "eve@example.org", "role": "reader"}]},
    {"resourceId": "document:beta", "kind": "document", "title": "Beta",
     "acl": [{"scope": "user", "value": "ann@tavrel.test", "role": "reader"}]},
    {"resourceId": "document:linked", "kind": "document", "title": "Linked",
     "acl": [{"scope": "user", "value": "ann@tavrel.test", "role": "reader"},
             {"scope": "default", "role": "reader", "key": "k1"}]},
    {"resourceId": "document:gamma", "kind": "document", "title": "Gamma", "writersCanInvite": false},
    {"resourceId": "document:bobs", "kind": "document", "title": "Bobs", "owner": "bob@example.org",
     "acl": [{"scope": "user", "value": "ann@tavrel.test", "role": "writer"}]},
    {"resourceId": "document:readonly", "kind": "document", "title": "Read only", "owner": "bob@example.org",
     "acl": [{"scope": "user", "value": "demo@tavrel.test", "role": "reader"}]},
    {"resourceId": "folder:box", "kind": "folder", "title": "Box"}
  ]
})";

// The list with its rows open to the test.
class OpenList : public TQSharingContactsController
{
public:
    using TQSharingContactsController::insertLinkRow;
    using TQSharingContactsController::setContainer;
};

class SharingListsTest : public test::SharingDialogsFixture
{
protected:
    const char* seed() const override { return kSeed; }

    void TearDown() override
    {
        for (QWidget* shown : m_shown)
            delete shown;
        SharingDialogsFixture::TearDown();
    }
    // Shows a list's view, as an embedding view does.
    template <class List> List* showList(List* list)
    {
        QWidget* view = list->view();
        view->resize(520, 420);
        EXPECT_TRUE(test::showAndExpose(view));
        list->viewDidInstall();
        m_shown.append(view);
        return list;
    }
    TQSharingContactsController* peopleOf(const QString& resourceId)
    {
        auto* list = new TQSharingContactsController;
        list->setItem(entry(resourceId));
        return showList(list);
    }
    TQSharingDetailsController* detailsOf(const QStringList& resourceIds)
    {
        auto* details = new TQSharingDetailsController;
        SharingPermissions::Items items;
        for (const QString& id : resourceIds)
            items.append(entry(id));
        details->setItems(items);
        return showList(details);
    }
    // The rows as "Me", "link", or the person's address.
    static QStringList rowNames(const TQSharingContactsController* list)
    {
        QStringList names;
        for (const auto& row : list->container())
            names << (row.isLink() ? QStringLiteral("link") : row.person->address());
        return names;
    }
    static int rowOf(const TQSharingContactsController* list, const QString& address)
    {
        for (int row = 0; row < list->rowCount(); ++row)
            if (const auto person = list->personAtRow(row); person && person->address() == address)
                return row;
        return -1;
    }
    static QWidget* controlOf(TQSharingContactsController* list, int row) { return list->rowControl(row); }
    static QString badgeOf(TQSharingContactsController* list, int row)
    {
        auto* badge = qobject_cast<CellButton*>(list->rowControl(row));
        return badge && badge->objectName() == QLatin1String("ownerBadge") ? badge->title() : QString();
    }
    // The service lets anyone with the link in.
    bool hasLinkAccess(const QString& resourceId) const
    {
        for (const QJsonValue& each : serviceDocument(resourceId).value(QStringLiteral("acl")).toArray())
            if (each.toObject().value(QStringLiteral("scope")).toString() == QLatin1String("default"))
                return true;
        return false;
    }
    bool waitForRole(const QString& resourceId, const QString& address, const QString& role)
    {
        return test::waitUntil([&] { return serviceRole(resourceId, address) == role; }, 20000);
    }

    QList<QPointer<QWidget>> m_shown;
};

TEST_F(SharingListsTest, PeopleListShowsOwnerLinkAndRolesInOrderWithTheLinkRowClamped)
{
    struct Case
    {
        const char* document;
        QStringList rows;
        int privacy;
    };
    const Case cases[] = {
        {"document:alpha", {"demo@tavrel.test", "ann@tavrel.test", "eve@example.org"}, 0},
        {"document:linked", {"demo@tavrel.test", "link", "ann@tavrel.test"}, 1},
        {"document:gamma", {"demo@tavrel.test"}, 0},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.document);
        TQSharingContactsController* list = peopleOf(QLatin1String(each.document));
        EXPECT_EQ(rowNames(list), each.rows);
        EXPECT_EQ(list->privacyIndex(), each.privacy);
        EXPECT_EQ(badgeOf(list, 0), StringTable::text(QStringLiteral("OWNER")));
        EXPECT_FALSE(
            dynamic_cast<TQPermissionTableCell*>(list->dynamicTable()->preparedCell(0))->deletable());
        // The settings are offered to the owner only.
        EXPECT_FALSE(list->settingsButton()->isHidden());
    }

    // Roles: the editor's switch on writer, the viewer's on reader, the link's on the link's role.
    TQSharingContactsController* alpha = peopleOf(QStringLiteral("document:alpha"));
    auto* ann =
        qobject_cast<TQSwitchButton*>(controlOf(alpha, rowOf(alpha, QStringLiteral("ann@tavrel.test"))));
    auto* eve =
        qobject_cast<TQSwitchButton*>(controlOf(alpha, rowOf(alpha, QStringLiteral("eve@example.org"))));
    ASSERT_TRUE(ann && eve);
    EXPECT_EQ(ann->state(), SharingPermissions::Writer);
    EXPECT_EQ(eve->state(), SharingPermissions::Reader);
    TQSharingContactsController* linked = peopleOf(QStringLiteral("document:linked"));
    ASSERT_TRUE(linked->isLinkRow(1));
    ASSERT_NE(entry(QStringLiteral("document:linked"))->generalACL(), nullptr);
    EXPECT_EQ(entry(QStringLiteral("document:linked"))->generalACL()->role(), QStringLiteral("reader"));
    EXPECT_NE(dynamic_cast<TQLinkPermissionTableCell*>(linked->dynamicTable()->preparedCell(1)), nullptr);
    EXPECT_EQ(qobject_cast<TQSwitchButton*>(controlOf(linked, 1))->state(), SharingPermissions::Reader);

    // A shared item whose list would otherwise be empty gets its link row at the only place there is.
    auto* bare = new OpenList;
    bare->setItem(entry(QStringLiteral("document:linked")));
    showList(bare);
    bare->setContainer({});
    EXPECT_TRUE(bare->insertLinkRow());
    EXPECT_EQ(rowNames(bare), QStringList{QStringLiteral("link")});

    // Someone else's item: the settings are not offered and the owner is Bob.
    TQSharingContactsController* readonly = peopleOf(QStringLiteral("document:readonly"));
    EXPECT_TRUE(readonly->settingsButton()->isHidden());
    EXPECT_EQ(rowNames(readonly),
              (QStringList{QStringLiteral("bob@example.org"), QStringLiteral("demo@tavrel.test")}));
}

// A list the synchronisation could not read is said to be unavailable where the people would be, rather
// than shown as whoever the store still holds; once read again, the people come back.
TEST_F(SharingListsTest, AnAccessListThatCouldNotBeReadIsSaidToBeUnavailable)
{
    const auto alpha = entry(QStringLiteral("document:alpha"));
    alpha->setAccessListUnavailable(true);
    TQSharingContactsController* list = peopleOf(QStringLiteral("document:alpha"));
    ASSERT_TRUE(list->unavailableLabel());
    EXPECT_TRUE(list->unavailableLabel()->isVisible());
    EXPECT_EQ(list->unavailableLabel()->text(), StringTable::text(QStringLiteral("AccessListNotKnownYet")));
    EXPECT_FALSE(list->dynamicTable()->isVisible());

    // A read that failed in this run is said so; a failure an earlier run marked is not, since a start
    // reads the list again.
    alpha->setAccessListReadFailed(true);
    list->refresh();
    EXPECT_TRUE(list->unavailableLabel()->isVisible());
    EXPECT_EQ(list->unavailableLabel()->text(), StringTable::text(QStringLiteral("AccessListReadFailed")));
    alpha->setValueForKey(QStringLiteral("accessListFailedRun"), FileEntryAbstract::currentRun() ^ 2);
    EXPECT_FALSE(alpha->accessListReadFailed());
    list->refresh();
    EXPECT_EQ(list->unavailableLabel()->text(), StringTable::text(QStringLiteral("AccessListNotKnownYet")));
    alpha->setAccessListReadFailed(true);

    alpha->setAccessListUnavailable(false);
    list->refresh();
    EXPECT_FALSE(list->unavailableLabel()->isVisible());
    EXPECT_TRUE(list->dynamicTable()->isVisible());
    EXPECT_EQ(rowNames(list),
              (QStringList{QStringLiteral("demo@tavrel.test"), QStringLiteral("ann@tavrel.test"),
                           QStringLiteral("eve@example.org")}));
}

TEST_F(SharingListsTest, PersonRoleChangesReachTheServiceAndARefusedOneIsNotSentAndGoesBack)
{
    TQSharingContactsController* alpha = peopleOf(QStringLiteral("document:alpha"));
    alpha->setRoleOfRow(rowOf(alpha, QStringLiteral("eve@example.org")), SharingPermissions::Writer);
    EXPECT_TRUE(waitForRole(QStringLiteral("document:alpha"), QStringLiteral("eve@example.org"),
                            QStringLiteral("writer")));

    // The user only views Bob's document: the switch is disabled, and a change that reaches the list
    // all the same is refused there, sent nowhere, and the switch shows the stored role again.
    TQSharingContactsController* readonly = peopleOf(QStringLiteral("document:readonly"));
    const int me = rowOf(readonly, QStringLiteral("demo@tavrel.test"));
    auto* role = qobject_cast<TQSwitchButton*>(controlOf(readonly, me));
    ASSERT_NE(role, nullptr);
    ASSERT_EQ(role->state(), SharingPermissions::Reader) << rowNames(readonly).join(u',').toStdString();
    EXPECT_FALSE(role->isEnabled());
    EXPECT_FALSE(readonly->privacySettings()->isEnabled());
    // What the switch sends when moved to writer.
    role->setCellState(SharingPermissions::Writer);
    {
        ActionRequests::Recorder recorder;
        readonly->togglePermission(role);
        EXPECT_TRUE(recorder.requests.isEmpty());
    }
    EXPECT_EQ(serviceRole(QStringLiteral("document:readonly"), QStringLiteral("demo@tavrel.test")),
              QStringLiteral("reader"));
    auto* shown = qobject_cast<TQSwitchButton*>(
        controlOf(readonly, rowOf(readonly, QStringLiteral("demo@tavrel.test"))));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->state(), SharingPermissions::Reader);
}

TEST_F(SharingListsTest, PrivacyChoicesFollowThePermissionRuleAndMoveTheLinkRowAtOnce)
{
    test::RecordedNotifications notifications;
    ASSERT_TRUE(notifications.active());
    // What an earlier test copied is not taken for the answer.
    Clipboard::clear();
    TQSharingContactsController* gamma = peopleOf(QStringLiteral("document:gamma"));
    gamma->privacySettings()->selectItemAtIndex(1);
    gamma->changePrivacySettings(gamma->privacySettings());
    // At once: the link row after the owner.
    EXPECT_EQ(rowNames(gamma).size(), 2);
    EXPECT_TRUE(gamma->isLinkRow(1));
    ASSERT_TRUE(test::waitUntil([&] { return hasLinkAccess(QStringLiteral("document:gamma")); }, 20000));
    // The answer copies the new link and says so once.
    const QString link = entry(QStringLiteral("document:gamma"))->alternateLink();
    ASSERT_TRUE(test::waitUntil([&] { return Clipboard::urls() == QList<QUrl>{QUrl(link)}; }, 10000));
    QList<test::Shown> shown;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            shown += notifications.takeAll();
            return !shown.isEmpty();
        },
        10000));
    EXPECT_EQ(shown.size(), 1);

    // Removing the link row is choosing private.
    TQSharingContactsController* linked = peopleOf(QStringLiteral("document:linked"));
    ASSERT_TRUE(linked->isLinkRow(1));
    linked->deleteRow(1);
    EXPECT_FALSE(linked->isLinkRow(1));
    ASSERT_TRUE(test::waitUntil([&] { return !hasLinkAccess(QStringLiteral("document:linked")); }, 20000));

    // Someone who only views may not: the banner, nothing sent, the pop-up back on the stored access.
    TQSharingContactsController* readonly = peopleOf(QStringLiteral("document:readonly"));
    ActionRequests::Recorder recorder;
    readonly->privacySettings()->selectItemAtIndex(2);
    readonly->changePrivacySettings(readonly->privacySettings());
    EXPECT_EQ(readonly->privacyIndex(), 0);
    EXPECT_TRUE(recorder.requests.isEmpty());
}

// The band over the people list shows the privacy pop-up's title whole wherever it has the room, and
// elides it only where it has not, with the band's buttons whole beside it.
TEST_F(SharingListsTest, TheSharingBandShowsThePrivacyTitleWholeWhereItHasRoom)
{
    TQSharingContactsController* gamma = peopleOf(QStringLiteral("document:gamma"));
    BasicPopUpButton* privacy = gamma->privacySettings();
    ASSERT_GE(privacy->menu()->actions().size(), 4);
    privacy->selectItemAtIndex(3);
    const QString title = StringTable::text(QStringLiteral("DomainWithLink"));
    auto* cell = dynamic_cast<TQPopUpButtonCell*>(privacy->popUpCell());
    ASSERT_TRUE(cell);
    QWidget* band = privacy->parentWidget();
    const int needed = band->layout()->sizeHint().width();
    const int least = band->layout()->minimumSize().width();
    ASSERT_LT(least, needed);
    const struct
    {
        int width;
        bool whole;
    } widths[] = {{900, true}, {needed, true}, {least, false}};
    for (const auto& each : widths) {
        SCOPED_TRACE(each.width);
        gamma->view()->resize(each.width, 420);
        QApplication::sendPostedEvents();
        ASSERT_EQ(band->width(), each.width);
        const QString shown = cell->shownTitle(QRectF(privacy->rect()));
        if (each.whole) {
            EXPECT_EQ(shown.toStdString(), title.toStdString());
        } else {
            EXPECT_NE(shown, title);
            EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
        }
        for (QWidget* button :
             {static_cast<QWidget*>(gamma->settingsButton()), static_cast<QWidget*>(gamma->shareButton())}) {
            EXPECT_GE(button->width(), button->sizeHint().width());
            EXPECT_LE(button->geometry().right(), band->width());
        }
    }
}

// The detail view's list follows what other views change: a collection's answer carries no access list
// and leaves the people and the link as they are, and Private chosen in the detail view's header shows
// at once, not at the next poll of the changes.
TEST_F(SharingListsTest, TheDetailViewListFollowsAVisibilityChangeAndKeepsItsPeopleThroughACollectionChange)
{
    const QString linked = QStringLiteral("document:linked");
    auto* list = new TQSharingContactsController3;
    list->setItem(entry(linked));
    showList(list);
    const QStringList everyone{kUser, QStringLiteral("link"), QStringLiteral("ann@tavrel.test")};
    ASSERT_EQ(rowNames(list), everyone);

    ActionRequests::execute(
        DocumentActions::assignCollection({}, QVariantList{SharingPermissions::recordValue(entry(linked))},
                                          entry(QStringLiteral("folder:box"))),
        nullptr);
    ASSERT_TRUE(
        test::waitUntil([&] { return entry(linked)->gdataEntry()->parentLinks().size() == 1; }, 20000));
    QCoreApplication::processEvents();
    EXPECT_TRUE(hasLinkAccess(linked));
    EXPECT_NE(entry(linked)->generalACL(), nullptr);
    EXPECT_EQ(entry(linked)->viewers().size(), 1);
    EXPECT_EQ(rowNames(list), everyone);
    EXPECT_EQ(list->privacyIndex(), 1);

    ActionRequests::execute(DocumentActions::setGeneralPermission({}, entry(linked), nullptr), nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return !hasLinkAccess(linked); }, 20000));
    EXPECT_TRUE(test::waitUntil([&] { return !entry(linked)->generalACL(); }, 20000));
    EXPECT_EQ(rowNames(list), (QStringList{kUser, QStringLiteral("ann@tavrel.test")}));
    EXPECT_EQ(list->privacyIndex(), 0);
}

// A row is drawn from its roles: a change of one person's role or of the link's draws that row again and
// no other, and the model says so with one dataChanged of that row; the link going away removes its row
// alone.
TEST_F(SharingListsTest, AChangeOfTheItemsAccessRepaintsThatRowAloneAndTheModelPassesItsTester)
{
    const QString linked = QStringLiteral("document:linked");
    TQSharingContactsController* list = peopleOf(linked);
    PermissionRowsModel* rows = list->rowsModel();
    QAbstractItemModelTester tester(rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(rowNames(list),
              (QStringList{kUser, QStringLiteral("link"), QStringLiteral("ann@tavrel.test")}));
    ManagedObjectContext* context = entry(linked)->managedObjectContext();
    const auto document = entry(linked);
    const auto ann = list->personAtRow(2);
    struct Case
    {
        const char* name;
        std::function<void()> change;
        int row;
        int role;
    };
    const Case cases[] = {
        {"the viewer becomes an editor",
         [&] {
             document->setViewers({});
             document->setEditors({ann});
         },
         2, SharingPermissions::Writer},
        {"the link lets edit", [&] { document->generalACL()->setRole(QStringLiteral("writer")); }, 1,
         SharingPermissions::Writer},
        {"the link's entry replaced by a reader's",
         [&] {
             auto replaced = context->insertNewObject<GeneralACLPermission>("GeneralACLPermission");
             replaced->setType(QStringLiteral("default"));
             replaced->setHasLink(true);
             replaced->setRole(QStringLiteral("reader"));
             document->setGeneralACL(replaced);
         },
         1, SharingPermissions::Reader},
    };
    QWidget* viewport = list->dynamicTable()->viewport();
    // The list's first painting is over before anything changes.
    ASSERT_TRUE(test::waitUntil([viewport] {
        test::PaintRecorder quiet(viewport);
        QCoreApplication::processEvents();
        return quiet.painted.isEmpty();
    }));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QCoreApplication::processEvents();
        test::PaintRecorder recorder(viewport);
        QSignalSpy changed(rows, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(rows, &QAbstractItemModel::modelReset);
        c.change();
        context->processPendingChanges();
        ASSERT_TRUE(test::waitUntil([&recorder] { return !recorder.painted.isEmpty(); }));
        QCoreApplication::processEvents();
        ASSERT_EQ(changed.size(), 1);
        EXPECT_EQ(changed.first().at(0).value<QModelIndex>().row(), c.row);
        EXPECT_EQ(reset.size(), 0);
        EXPECT_EQ(rows->index(c.row).data(PermissionRowsModel::RoleRole).toInt(), c.role);
        EXPECT_TRUE(list->dynamicTable()->rectOfRow(c.row).contains(recorder.painted.boundingRect())) << [&] {
            QString t;
            for (const QRect& r : recorder.painted)
                t += QStringLiteral("%1,%2 %3x%4; ").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
            return t.toStdString();
        }() << " for the row at " << list->dynamicTable()->rectOfRow(c.row).y();
        // The row's switch is made again from the new role.
        auto* role = qobject_cast<TQSwitchButton*>(list->rowControl(c.row));
        ASSERT_NE(role, nullptr);
        EXPECT_EQ(role->state(), c.role);
    }

    QSignalSpy removed(rows, &QAbstractItemModel::rowsRemoved);
    document->setGeneralACL(nullptr);
    context->processPendingChanges();
    ASSERT_TRUE(test::waitUntil([&] { return removed.size() == 1; }));
    EXPECT_EQ(removed.first().at(1).toInt(), 1);
    EXPECT_EQ(rowNames(list), (QStringList{kUser, QStringLiteral("ann@tavrel.test")}));
    EXPECT_EQ(list->privacyIndex(), 0);
}

TEST_F(SharingListsTest, TheRowCommandsAnswerFromTheTableAndFollowTheClickedRow)
{
    // Rows: the user (the owner), the link, Ann (who has a contact).
    TQSharingContactsController* linked = peopleOf(QStringLiteral("document:linked"));
    ASSERT_EQ(rowNames(linked), (QStringList{QStringLiteral("demo@tavrel.test"), QStringLiteral("link"),
                                             QStringLiteral("ann@tavrel.test")}));
    // Every command of the row menus is the list's own, not found by name.
    for (QAction* action : linked->rowMenu()->actions()) {
        if (!action->isSeparator()) {
            EXPECT_TRUE(linked->commandTable().contains(UserInterfaceItem::command(action)))
                << qPrintable(UserInterfaceItem::command(action));
        }
    }
    EXPECT_TRUE(linked->commandTable().contains(Commands::copyLink));

    struct Case
    {
        int clickedRow;
        QLatin1String command;
        bool enabled;
    };
    const Case cases[] = {
        {1, Commands::copyLink, true},
        {2, Commands::copyLink, false},
        {-1, Commands::copyLink, false},
        {1, Commands::showContact, false},
        {2, Commands::showContact, true},
        {2, Commands::editContact, true},
        {2, Commands::exportTovCard, true},
        {1, Commands::deleteContact, true},
        {2, Commands::deleteContact, true},
        {0, Commands::deleteContact, false},
        {-1, Commands::deleteContact, false},
        {2, Commands::toggleFavoriteState, true},
        {0, Commands::toggleFavoriteState, false},
        {2, Commands::newFakeAction, false},
    };
    linked->selectRow(-1);
    for (const Case& each : cases) {
        SCOPED_TRACE(qPrintable(QStringLiteral("%1 on row %2").arg(each.command).arg(each.clickedRow)));
        QAction item;
        UserInterfaceItem::setCommand(&item, each.command);
        linked->setClickedRow(each.clickedRow);
        EXPECT_EQ(ResponderChain::validate(each.command, &item, linked), each.enabled);
    }
    linked->setClickedRow(-1);
}

TEST_F(SharingListsTest, RemovingAPersonReachesTheService)
{
    TQSharingContactsController* beta = peopleOf(QStringLiteral("document:beta"));
    beta->deleteRow(rowOf(beta, QStringLiteral("ann@tavrel.test")));
    EXPECT_TRUE(waitForRole(QStringLiteral("document:beta"), QStringLiteral("ann@tavrel.test"), QString()));
    // The rows follow the store once the person has left.
    EXPECT_TRUE(test::waitUntil([&] { return rowOf(beta, QStringLiteral("ann@tavrel.test")) < 0; }, 10000));
}

// Delete in a list of people asks for the item itself to be deleted, whoever is selected: no person's
// access goes (people go by their row's remove button). The view of several documents has no one item
// to ask for.
TEST_F(SharingListsTest, DeleteInAPeopleListAsksForTheItemNotForAPerson)
{
    TQSharingContactsController* linked = peopleOf(QStringLiteral("document:linked"));
    TQSharingDetailsController* both =
        detailsOf({QStringLiteral("document:alpha"), QStringLiteral("document:bobs")});
    QVariantList asked;
    QObject context;
    NotificationCenter::defaultCenter().addObserver(
        &context, Notifications::deleteItemRequest, QVariant(),
        [&asked](const Notification& notification) { asked << notification.object(); });
    const QString ann = QStringLiteral("ann@tavrel.test");
    const struct
    {
        const char* name;
        TQSharingContactsController* list;
        QStringList selected; // addresses, "link" for the link row
        bool asks;
    } rows[] = {
        {"nobody", linked, {}, true},
        {"the owner", linked, {QStringLiteral("demo@tavrel.test")}, true},
        {"the link", linked, {QStringLiteral("link")}, true},
        {"Ann", linked, {ann}, true},
        {"Ann, of several documents", both, {ann}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QList<int> selected;
        for (const QString& name : row.selected)
            for (int each = 0; each < row.list->rowCount(); ++each)
                if (rowNames(row.list).value(each) == name)
                    selected << each;
        ASSERT_EQ(selected.size(), row.selected.size());
        row.list->table()->clearSelection();
        for (const int each : selected)
            row.list->table()->selectionModel()->select(row.list->table()->model()->index(each, 0),
                                                        QItemSelectionModel::Select |
                                                            QItemSelectionModel::Rows);
        ActionRequests::Recorder requests;
        asked.clear();
        QAction item;
        UserInterfaceItem::setCommand(&item, Commands::deleteEntity);
        EXPECT_EQ(ResponderChain::validate(Commands::deleteEntity, &item, row.list), row.asks);
        ResponderChain::send(Commands::deleteEntity, &item, row.list);
        EXPECT_TRUE(requests.requests.isEmpty());
        if (row.asks)
            EXPECT_EQ(asked, (QVariantList{QVariant::fromValue(row.list->item())}));
        else
            EXPECT_TRUE(asked.isEmpty());
    }
}

// The folder panel of a vCard export says what it is for and starts in the user's documents, or in
// the home folder when there is none.
// A click on the link row's title opens the document in the browser through the desktop's opener,
// here a script that notes the address and ends as the opener does when no browser is set up: the
// failure reaches the banner of the window it lies over, in the people list of a document and in the
// sharing details.
TEST_F(SharingListsTest, TheLinkRowOpensTheBrowserOrSaysWhyNot)
{
    const QString bin = QDir(home().path()).filePath(QStringLiteral("bin"));
    const QString opened = QDir(home().path()).filePath(QStringLiteral("opened.txt"));
    ASSERT_TRUE(QDir().mkpath(bin));
    QFile opener(QDir(bin).filePath(QStringLiteral("xdg-open")));
    ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
    opener.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + QFile::encodeName(opened) + "'\nexit 3\n");
    opener.close();
    opener.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin));
    const auto restore = qScopeGuard([&] { qputenv("PATH", path); });
    TQNotificationController* banner = TQNotificationController::sharedNotificationController();
    const QString said = StringTable::format(
        QStringLiteral("ActionFailedWithCause"),
        StringTable::format(QStringLiteral("FailedOpenInBrowser"), QStringLiteral("Linked")),
        StringTable::text(QStringLiteral("NoBrowserError")));
    struct Row
    {
        const char* name;
        std::function<TQSharingContactsController*()> show;
    };
    const Row rows[] = {
        {"the people of a document", [&] { return peopleOf(QStringLiteral("document:linked")); }},
        {"the sharing details", [&] { return detailsOf({QStringLiteral("document:linked")}); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TQSharingContactsController* list = row.show();
        banner->setReferralView(list->view());
        banner->setMessage(QStringLiteral("before"));
        QFile::remove(opened);
        int link = -1;
        for (int each = 0; each < list->rowCount() && link < 0; ++each)
            link = list->isLinkRow(each) ? each : -1;
        ASSERT_GE(link, 0);
        TQDynamicTableView* table = list->dynamicTable();
        const QModelIndex index = table->model()->index(link, 0);
        auto* cell = dynamic_cast<TQContactTableCell*>(list->rowDelegate()->cellForIndex(index));
        ASSERT_TRUE(cell);
        const QRectF title = cell->titleRectForBounds(QRectF(table->visualRect(index)));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          QPointF(title.left() + 6, title.center().y()).toPoint());
        EXPECT_TRUE(test::waitUntil([&] { return banner->plainText().contains(said); }))
            << banner->plainText().toStdString();
        QFile noted(opened);
        EXPECT_TRUE(noted.open(QIODevice::ReadOnly));
        EXPECT_EQ(noted.readAll(), entry(QStringLiteral("document:linked"))->alternateLink().toUtf8() + '\n');
    }
    banner->setReferralView(nullptr);
}

TEST_F(SharingListsTest, TheVCardFolderPanelIsTitledAndStartsWhereTheUserLooks)
{
    TQSharingContactsController* beta = peopleOf(QStringLiteral("document:beta"));
    beta->selectRow(rowOf(beta, QStringLiteral("ann@tavrel.test")));
    const QString documents = QDir(home().path()).filePath(QStringLiteral("Documents"));
    for (const bool hasDocuments : {false, true}) {
        SCOPED_TRACE(hasDocuments ? "with a documents folder" : "without one");
        if (hasDocuments) {
            ASSERT_TRUE(QDir().mkpath(documents));
        }
        beta->exportTovCard(nullptr);
        QPointer<QFileDialog> panel =
            beta->view()->window()->findChild<QFileDialog*>(QStringLiteral("vCardFolderPanel"));
        ASSERT_TRUE(panel);
        EXPECT_EQ(panel->windowTitle(), StringTable::text(QStringLiteral("ChooseVCardFolder")));
        EXPECT_EQ(QDir(panel->directory()).canonicalPath(),
                  QDir(hasDocuments ? documents : home().path()).canonicalPath());
        panel->reject();
        ASSERT_TRUE(test::waitUntil([&] { return panel.isNull(); }));
    }
}

TEST_F(SharingListsTest, VCardExportStaysInTheChosenFolderAndReplacesNothing)
{
    QTemporaryDir parent;
    ASSERT_TRUE(parent.isValid());
    const QString folder = QDir(parent.path()).filePath(QStringLiteral("cards"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const auto person = [this](const QString& address, const QString& name) {
        auto mail = Mail::mailEntityWithAddress(address, true, m_account.master());
        mail->setLabel(name);
        mail->updateDisplayName();
        return mail;
    };
    // A file already there keeps its content.
    QFile existing(QDir(folder).filePath(QStringLiteral("Ann Lee.vcf")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("keep");
    existing.close();

    const QString slash = TQSharingContactsController::exportvCardToFolder(
        person(QStringLiteral("s@x.test"), QStringLiteral("a/b")), folder);
    const QString dots = TQSharingContactsController::exportvCardToFolder(
        person(QStringLiteral("d@x.test"), QStringLiteral("../x")), folder);
    const QString first = TQSharingContactsController::exportvCardToFolder(
        person(QStringLiteral("ann1@x.test"), QStringLiteral("Ann Lee")), folder);
    const QString second = TQSharingContactsController::exportvCardToFolder(
        person(QStringLiteral("ann2@x.test"), QStringLiteral("Ann Lee")), folder);
    const QString unnamed = TQSharingContactsController::exportvCardToFolder(
        person(QStringLiteral("nobody@x.test"), QString()), folder);
    for (const QString& written : {slash, dots, first, second, unnamed}) {
        SCOPED_TRACE(written.toStdString());
        ASSERT_FALSE(written.isEmpty());
        EXPECT_EQ(QFileInfo(written).absolutePath(), QDir(folder).absolutePath());
        EXPECT_TRUE(written.endsWith(QLatin1String(".vcf")));
    }
    EXPECT_EQ(QFileInfo(first).fileName(), QStringLiteral("Ann Lee (1).vcf"));
    EXPECT_EQ(QFileInfo(second).fileName(), QStringLiteral("Ann Lee (2).vcf"));
    EXPECT_EQ(QFileInfo(unnamed).fileName(), QStringLiteral("nobody@x.test.vcf"));
    EXPECT_FALSE(QFileInfo(dots).fileName().startsWith(QLatin1Char('.')));
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), QByteArray("keep"));
    // Nothing beside the folder.
    EXPECT_EQ(QDir(parent.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("cards")});
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 6);
}

TEST_F(SharingListsTest, DetailViewListShowsRoleIconsAndTheLinkRowAfterTheOwner)
{
    auto* list = new TQSharingContactsController3;
    list->setItem(entry(QStringLiteral("document:linked")));
    showList(list);
    EXPECT_EQ(rowNames(list), (QStringList{QStringLiteral("demo@tavrel.test"), QStringLiteral("link"),
                                           QStringLiteral("ann@tavrel.test")}));
    // One prototype per row kind, configured for the row asked for last.
    struct Shown
    {
        bool link = false;
        bool deletable = false;
        QString tooltip;
    };
    const auto shown = [list](int row) {
        auto* cell = dynamic_cast<TQPermissionTableCell2*>(list->dynamicTable()->preparedCell(row));
        EXPECT_NE(cell, nullptr);
        if (!cell)
            return Shown{};
        auto* button = dynamic_cast<TQHoverdAdaptorButtonCell*>(cell->actionCells().value(0).get());
        return Shown{dynamic_cast<TQLinkPermissionTableCell2*>(cell) != nullptr, cell->deletable(),
                     button ? button->tooltip() : QString()};
    };
    const auto tooltip = [](int code) {
        return StringTable::text(SharingPermissions::tooltipKeyForRoleCode(code));
    };
    const Shown owner = shown(0);
    EXPECT_FALSE(owner.link);
    EXPECT_FALSE(owner.deletable);
    EXPECT_EQ(owner.tooltip, tooltip(SharingPermissions::Owner));
    const Shown link = shown(1);
    EXPECT_TRUE(link.link);
    EXPECT_EQ(link.tooltip, tooltip(SharingPermissions::Reader));
    const Shown ann = shown(2);
    EXPECT_TRUE(ann.deletable);
    EXPECT_EQ(ann.tooltip, tooltip(SharingPermissions::Reader));
    // No switch over the rows: roles change only through the popover.
    EXPECT_EQ(list->rowControl(2), nullptr);
}

TEST_F(SharingListsTest, SharingDetailsMergesPeopleWithBadgesVariesAndChangesAllDocuments)
{
    // Two owners: each is one of several.
    TQSharingDetailsController* mixedOwners =
        detailsOf({QStringLiteral("document:alpha"), QStringLiteral("document:bobs")});
    EXPECT_EQ(badgeOf(mixedOwners, rowOf(mixedOwners, QStringLiteral("demo@tavrel.test"))),
              StringTable::text(QStringLiteral("VARIES")));
    EXPECT_EQ(badgeOf(mixedOwners, rowOf(mixedOwners, QStringLiteral("bob@example.org"))),
              StringTable::text(QStringLiteral("VARIES")));

    TQSharingDetailsController* details =
        detailsOf({QStringLiteral("document:alpha"), QStringLiteral("document:beta")});
    EXPECT_EQ(rowNames(details),
              (QStringList{QStringLiteral("demo@tavrel.test"), QStringLiteral("ann@tavrel.test"),
                           QStringLiteral("eve@example.org")}));
    EXPECT_EQ(badgeOf(details, 0), StringTable::text(QStringLiteral("OWNER")));
    EXPECT_EQ(details->privacyIndex(), 0);
    // Ann edits one and views the other: "Varies"; choosing "Can edit" sends one request for both.
    const int ann = rowOf(details, QStringLiteral("ann@tavrel.test"));
    controlOf(details, ann);
    BasicPopUpButton* pulldown = details->roleControlOfRow(ann);
    ASSERT_NE(pulldown, nullptr);
    EXPECT_EQ(pulldown->menu()->actions().constFirst()->text(), StringTable::text(QStringLiteral("Varies")));
    {
        ActionRequests::Recorder recorder;
        pulldown->menu()->actions().at(2)->trigger();
        ASSERT_EQ(recorder.requestsOf(DocumentActions::kSetPermissions).size(), 1);
        const ActionRequests::Request sent =
            recorder.requestsOf(DocumentActions::kSetPermissions).constFirst();
        EXPECT_EQ(sent.parameters.value(TransferKeys::kDocumentEntities).toList().size(), 2);
        EXPECT_NE(sent.callback, nullptr);
    }
    details->setRoleOfRow(ann, SharingPermissions::Writer);
    EXPECT_TRUE(waitForRole(QStringLiteral("document:alpha"), QStringLiteral("ann@tavrel.test"),
                            QStringLiteral("writer")));
    EXPECT_TRUE(waitForRole(QStringLiteral("document:beta"), QStringLiteral("ann@tavrel.test"),
                            QStringLiteral("writer")));

    // One private, one with a link: the pop-up says "Varies" and the link row comes first.
    TQSharingDetailsController* privacy =
        detailsOf({QStringLiteral("document:alpha"), QStringLiteral("document:linked")});
    EXPECT_TRUE(privacy->privacyVaries());
    EXPECT_EQ(privacy->privacyIndex(), 1);
    EXPECT_TRUE(privacy->isLinkRow(0));
    EXPECT_EQ(dynamic_cast<TQPopUpButtonCell*>(privacy->privacySettings()->popUpCell())->fixedTitle(),
              StringTable::text(QStringLiteral("Varies")));
}

// The sharing details of thousands of documents (Sharing Details of every row) read what their rows
// show a part at a time, one turn of the loop each, rather than record by record, and merge the people
// as for a few: the owner; Ann, who edits half of them and reads the others ("Varies"); Zed, who reads
// every one.
TEST_F(SharingListsTest, SharingDetailsOfThousandsOfDocumentsMergeTheirPeopleReadInParts)
{
    ManagedObjectContext* master = entry(QStringLiteral("document:alpha"))->managedObjectContext();
    const auto person = [master](const char* address) {
        return Mail::mailEntityWithAddress(QLatin1String(address), true, master);
    };
    const auto me = person("demo@tavrel.test");
    const auto ann = person("ann@tavrel.test");
    const auto zed = person("zed@example.org");
    SharingPermissions::Items items;
    for (int i = 0; i < 1600; ++i) {
        auto file = master->insertNewObject<File>(QStringLiteral("File"));
        file->setTitle(QStringLiteral("Many %1").arg(i));
        file->setResourceId(QStringLiteral("document:many%1").arg(i));
        file->setIdentifier(QStringLiteral("many%1").arg(i));
        file->setOwner(me);
        if (i % 2)
            file->setEditors({ann});
        file->setViewers(i % 2 ? QList<std::shared_ptr<Mail>>{zed} : QList<std::shared_ptr<Mail>>{ann, zed});
        items.append(file);
    }
    ASSERT_TRUE(master->save());
    // As the list hands them over: records not read yet.
    for (const auto& item : std::as_const(items))
        item->turnIntoFault();

    TQSharingDetailsController* details = detailsOf({});
    details->setItems(items);
    ASSERT_TRUE(test::waitUntil([&] { return rowNames(details).size() == 3; }, 20000));
    EXPECT_EQ(rowNames(details),
              (QStringList{QStringLiteral("demo@tavrel.test"), QStringLiteral("ann@tavrel.test"),
                           QStringLiteral("zed@example.org")}));
    const QList<PermissionRowsModel::Row> rows = details->rowsModel()->rows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows.at(0).role, SharingPermissions::Owner);
    EXPECT_EQ(rows.at(1).role, SharingPermissions::kMixed);
    EXPECT_EQ(rows.at(2).role, SharingPermissions::Reader);
    EXPECT_TRUE(rows.at(2).removable);
    EXPECT_FALSE(rows.at(0).removable);
}

// A document whose access list is not read yet makes the view of several say the sharing is not known
// yet, never "Private" or "Varies", until the list is stored.
TEST_F(SharingListsTest, SharingDetailsOfADocumentWhoseListIsNotReadYetSaysSoUntilItIs)
{
    const auto alpha = entry(QStringLiteral("document:alpha"));
    ASSERT_TRUE(alpha);
    alpha->setAccessListUnavailable(true);
    TQSharingDetailsController* both =
        detailsOf({QStringLiteral("document:alpha"), QStringLiteral("document:linked")});
    const auto title = [&] {
        return dynamic_cast<TQPopUpButtonCell*>(both->privacySettings()->popUpCell())->fixedTitle();
    };
    EXPECT_EQ(title(), StringTable::text(QStringLiteral("SharingNotKnownYet")));
    EXPECT_FALSE(both->privacySettings()->isEnabled());
    EXPECT_TRUE(both->unavailableLabel()->isVisibleTo(both->view()));

    alpha->setAccessListUnavailable(false);
    both->refresh();
    EXPECT_EQ(title(), StringTable::text(QStringLiteral("Varies")));
    EXPECT_TRUE(both->privacySettings()->isEnabled());
    EXPECT_FALSE(both->unavailableLabel()->isVisibleTo(both->view()));
}

TEST_F(SharingListsTest, SharingDetailsAppliesThePermissionRuleToThePrivacyPopUp)
{
    // The user may change neither: the banner, nothing sent.
    TQSharingDetailsController* theirs =
        detailsOf({QStringLiteral("document:readonly"), QStringLiteral("document:bobs")});
    {
        ActionRequests::Recorder recorder;
        theirs->privacySettings()->selectItemAtIndex(1);
        theirs->changePrivacySettings(theirs->privacySettings());
        EXPECT_TRUE(recorder.requests.isEmpty());
    }
    EXPECT_EQ(theirs->privacyIndex(), 0);

    // Mine and theirs: only mine goes, in one request; removing the link row makes it private again.
    TQSharingDetailsController* mixed =
        detailsOf({QStringLiteral("document:gamma"), QStringLiteral("document:bobs")});
    {
        ActionRequests::Recorder recorder;
        mixed->privacySettings()->selectItemAtIndex(1);
        mixed->changePrivacySettings(mixed->privacySettings());
        const auto sent = recorder.requestsOf(DocumentActions::kSetGeneralACLPermissions);
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(sent.constFirst().parameters.value(TransferKeys::kDocumentEntities).toList().size(), 1);
        EXPECT_TRUE(sent.constFirst().parameters.contains(TransferKeys::kGeneralACLPermission));
        EXPECT_TRUE(mixed->isLinkRow(0));
        mixed->deleteRow(0);
        const auto cleared = recorder.requestsOf(DocumentActions::kSetGeneralACLPermissions);
        ASSERT_EQ(cleared.size(), 2);
        EXPECT_FALSE(cleared.constLast().parameters.contains(TransferKeys::kGeneralACLPermission));
        EXPECT_FALSE(mixed->isLinkRow(0));
    }
}

TEST_F(SharingListsTest, ShareDialogListsPeopleOnceOrderedWithTheirRoleOverAllDocuments)
{
    SharingPermissions::Items items{entry(QStringLiteral("document:alpha")),
                                    entry(QStringLiteral("document:beta"))};
    auto* dialog = new TQShareController(items);
    QPointer<QWidget> window = show(dialog);
    QStringList order;
    for (const auto& row : dialog->rows())
        order << row.person->address();
    // The owner of the last document first, then by name: "Ann Lee" before Eve's address.
    EXPECT_EQ(order, (QStringList{QStringLiteral("demo@tavrel.test"), QStringLiteral("ann@tavrel.test"),
                                  QStringLiteral("eve@example.org")}));
    EXPECT_EQ(dialog->rows().at(0).owningTitle, StringTable::text(QStringLiteral("OWNER")));
    EXPECT_TRUE(dialog->rows().at(1).isPermissionsMixed());
    EXPECT_TRUE(dialog->rows().at(2).isPermissionsMixed());
    EXPECT_FALSE(dialog->privacySettings()->isEnabled());
    EXPECT_EQ(dialog->roleSwitchOfRow(0), nullptr);

    // Adding people offers every document of the dialog.
    dialog->addShares(nullptr);
    auto* shareWith = qobject_cast<TQShareWithController*>(dialog->pushedController());
    ASSERT_NE(shareWith, nullptr);
    EXPECT_EQ(shareWith->items().size(), 2);
    EXPECT_TRUE(shareWith->shareOnlyMode());
    dialog->goBack(nullptr);
    EXPECT_EQ(dialog->pushedController(), nullptr);
    EXPECT_FALSE(dialog->privacySettings()->isEnabled());

    // Ann becomes a writer of both in one request.
    dialog->setPermissionsOfRow(1, SharingPermissions::Writer);
    EXPECT_TRUE(waitForRole(QStringLiteral("document:alpha"), QStringLiteral("ann@tavrel.test"),
                            QStringLiteral("writer")));
    EXPECT_TRUE(waitForRole(QStringLiteral("document:beta"), QStringLiteral("ann@tavrel.test"),
                            QStringLiteral("writer")));
    // Eve leaves every document.
    dialog->deleteShareForRow(2);
    EXPECT_TRUE(waitForRole(QStringLiteral("document:alpha"), QStringLiteral("eve@example.org"), QString()));
    if (window)
        window->close();
}

TEST_F(SharingListsTest, ShareDialogWithSeveralOwnersMarksEachAndAReadOnlyViewNamesTheOwner)
{
    auto* dialog = new TQShareController(SharingPermissions::Items{entry(QStringLiteral("document:alpha")),
                                                                   entry(QStringLiteral("document:bobs"))});
    QPointer<QWidget> window = show(dialog);
    QStringList badges;
    for (const auto& row : dialog->rows())
        badges << row.owningTitle;
    // Bob owns the last document: his row comes first.
    EXPECT_EQ(dialog->rows().constFirst().person->address(), QStringLiteral("bob@example.org"));
    EXPECT_EQ(badges.count(StringTable::text(QStringLiteral("VARIES"))), 2);
    if (window)
        window->close();

    TQShareReadonlyController readonly;
    readonly.setItems(SharingPermissions::Items{entry(QStringLiteral("document:readonly"))});
    readonly.view();
    EXPECT_EQ(readonly.ownerName(), QStringLiteral("bob@example.org"));
    EXPECT_FALSE(readonly.avatar().isNull());
    readonly.setItems(SharingPermissions::Items{});
    EXPECT_TRUE(readonly.ownerName().isEmpty());
}

// Everyone the service lists, however written: a unicode address, a quoted local part, one person under
// two roles and the owner once more in other letters; a role this program does not know places nobody.
const char* const kCrowdSeed = R"({
  "owner": {"email": "demo@tavrel.test", "name": "Demo User"},
  "documents": [
    {"resourceId": "document:crowd", "kind": "document", "title": "Crowd",
     "acl": [{"scope": "user", "value": "ünicöde@exámple.org", "role": "reader"},
             {"scope": "user", "value": "\"quoted local\"@example.org", "role": "writer"},
             {"scope": "user", "value": "odd@example.org", "role": "peeker"},
             {"scope": "user", "value": "eve@example.org", "role": "reader"},
             {"scope": "user", "value": "Eve@Example.org", "role": "writer"},
             {"scope": "user", "value": "DEMO@tavrel.test", "role": "reader"}]}
  ]
})";

class SharingListsOfEveryoneTest : public SharingListsTest
{
protected:
    const char* seed() const override { return kCrowdSeed; }
};

TEST_F(SharingListsOfEveryoneTest, PeopleListsShowEveryoneTheServiceListsOnceWithTheirHighestRole)
{
    TQSharingContactsController* list = peopleOf(QStringLiteral("document:crowd"));
    const QStringList rows = rowNames(list);
    ASSERT_EQ(rows.size(), 4) << rows.join(u',').toStdString();
    EXPECT_EQ(rows.first(), QStringLiteral("demo@tavrel.test"));
    EXPECT_EQ(
        QSet<QString>(rows.begin() + 1, rows.begin() + 3),
        (QSet<QString>{QStringLiteral("\"quoted local\"@example.org"), QStringLiteral("eve@example.org")}));
    EXPECT_EQ(rows.at(3), QStringLiteral("ünicöde@exámple.org"));

    // Roles: the editors' switches on writer, the viewer's on reader.
    for (const char* editor : {"\"quoted local\"@example.org", "eve@example.org"}) {
        auto* role = qobject_cast<TQSwitchButton*>(controlOf(list, rowOf(list, QString::fromUtf8(editor))));
        ASSERT_NE(role, nullptr) << editor;
        EXPECT_EQ(role->state(), SharingPermissions::Writer) << editor;
    }
    auto* viewer = qobject_cast<TQSwitchButton*>(controlOf(list, 3));
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->state(), SharingPermissions::Reader);
    EXPECT_FALSE(list->isOtherAccessRow(3));
    EXPECT_TRUE(dynamic_cast<TQPermissionTableCell*>(list->dynamicTable()->preparedCell(3))->deletable());
    EXPECT_EQ(badgeOf(list, 0), StringTable::text(QStringLiteral("OWNER")));

    // The detail view lists the same people.
    auto* detail = new TQSharingContactsController3;
    detail->setItem(entry(QStringLiteral("document:crowd")));
    showList(detail);
    ASSERT_EQ(rowNames(detail), rows);

    // Removing the person with the unicode address reaches the service.
    list->deleteRow(3);
    EXPECT_TRUE(test::waitUntil(
        [&] {
            return serviceRole(QStringLiteral("document:crowd"), QStringLiteral("ünicöde@exámple.org"))
                .isEmpty();
        },
        20000));
}

} // namespace
} // namespace tavrel

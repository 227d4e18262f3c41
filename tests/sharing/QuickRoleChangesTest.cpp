#include "SharingDialogsFixture.h"
#include "controls/BasicPopUpButton.h"
#include "controls/TQDynamicTableView.h"
#include "controls/TQFloatingWindow.h"
#include "controls/TQSwitchButton.h"
#include "model/Mail.h"
#include "platform/ui/StringTable.h"
#include "sharing/PermissionRowsModel.h"
#include "sharing/TQPermissionTableCell2.h"
#include "sharing/TQQuickPermissionController.h"
#include "sharing/TQSharingContactsController3.h"
#include "sharing/TQSharingDetailsController.h"
#include "support/WaitUntil.h"
#include "support/ui/WidgetTesting.h"
#include "window/TQNotificationController.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

namespace tavrel {
namespace {

// The user owns every document. Team (a text document: roles go by a three-position switch, whose
// choice goes out a moment after the mouse-up) and Plan (a spreadsheet: two positions, at once) are
// shared with Carl (writer) and Dave, Gina and Hana (readers); One and Two with Ivy, Jack and Kim
// (readers). Bob owns Bob's, which the user edits but may not share, with Ivy, Jack and Kim reading it.
const char* const kSeed = R"({
  "owner": {"email": "demo@tavrel.test", "name": "Demo User"},
  "contacts": [{"id": "c1", "name": "Dave Day", "emails": [{"address": "dave@tavrel.test"}]},
               {"id": "c2", "name": "Gina Gale", "emails": [{"address": "gina@tavrel.test"}]},
               {"id": "c3", "name": "Hana Hill", "emails": [{"address": "hana@tavrel.test"}]}],
  "documents": [
    {"resourceId": "document:team", "kind": "document", "title": "Team",
     "acl": [{"scope": "user", "value": "carl@tavrel.test", "role": "writer"},
             {"scope": "user", "value": "dave@tavrel.test", "role": "reader"},
             {"scope": "user", "value": "gina@tavrel.test", "role": "reader"},
             {"scope": "user", "value": "hana@tavrel.test", "role": "reader"}]},
    {"resourceId": "spreadsheet:plan", "kind": "spreadsheet", "title": "Plan",
     "acl": [{"scope": "user", "value": "carl@tavrel.test", "role": "writer"},
             {"scope": "user", "value": "dave@tavrel.test", "role": "reader"},
             {"scope": "user", "value": "gina@tavrel.test", "role": "reader"},
             {"scope": "user", "value": "hana@tavrel.test", "role": "reader"}]},
    {"resourceId": "document:one", "kind": "document", "title": "One",
     "acl": [{"scope": "user", "value": "ivy@tavrel.test", "role": "reader"},
             {"scope": "user", "value": "jack@tavrel.test", "role": "reader"},
             {"scope": "user", "value": "kim@tavrel.test", "role": "reader"}]},
    {"resourceId": "document:two", "kind": "document", "title": "Two",
     "acl": [{"scope": "user", "value": "ivy@tavrel.test", "role": "reader"},
             {"scope": "user", "value": "jack@tavrel.test", "role": "reader"},
             {"scope": "user", "value": "kim@tavrel.test", "role": "reader"}]},
    {"resourceId": "document:bobs", "kind": "document", "title": "Bob's", "owner": "bob@example.org",
     "writersCanInvite": false,
     "acl": [{"scope": "user", "value": "demo@tavrel.test", "role": "writer"},
             {"scope": "user", "value": "ivy@tavrel.test", "role": "reader"},
             {"scope": "user", "value": "jack@tavrel.test", "role": "reader"},
             {"scope": "user", "value": "kim@tavrel.test", "role": "reader"}]}
  ]
})";

const QString kCarl = QStringLiteral("carl@tavrel.test");
const QString kDave = QStringLiteral("dave@tavrel.test");
const QString kGina = QStringLiteral("gina@tavrel.test");
const QString kHana = QStringLiteral("hana@tavrel.test");
const QString kIvy = QStringLiteral("ivy@tavrel.test");
const QString kJack = QStringLiteral("jack@tavrel.test");
const QString kKim = QStringLiteral("kim@tavrel.test");
const QString kUser = QStringLiteral("demo@tavrel.test");

// Two role changes made one after the other by the mouse, as a user makes them: each reaches the
// service for the person and document it was chosen for, whatever the popover or the rows show next.
class QuickRoleChangesTest : public test::SharingDialogsFixture
{
protected:
    const char* seed() const override { return kSeed; }

    void TearDown() override
    {
        for (QWidget* shown : m_shown)
            delete shown;
        SharingDialogsFixture::TearDown();
    }
    template <class List> List* showList(List* list)
    {
        QWidget* view = list->view();
        view->resize(560, 460);
        EXPECT_TRUE(test::showAndExpose(view));
        list->viewDidInstall();
        m_shown.append(view);
        return list;
    }
    // The detail view's people of a document.
    TQSharingContactsController3* peopleOf(const QString& resourceId)
    {
        auto* list = new TQSharingContactsController3;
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
    static QStringList rowNames(const TQSharingContactsController* list)
    {
        QStringList names;
        for (const auto& row : list->container())
            names << (row.isLink() ? QStringLiteral("link") : row.person->address());
        return names;
    }
    static int rowOf(const TQSharingContactsController* list, const QString& address)
    {
        return int(rowNames(list).indexOf(address));
    }
    // The place of a row's role icon in the table's viewport.
    static QPoint iconOf(TQSharingContactsController* list, int row)
    {
        TQDynamicTableView* table = list->dynamicTable();
        auto* cell = dynamic_cast<TQPermissionTableCell2*>(table->preparedCell(row));
        EXPECT_TRUE(cell);
        return cell ? cell->frameForActionCellInBounds(QRectF(table->rectOfRow(row)), 0).center().toPoint()
                    : QPoint();
    }
    // Clicks the icon at the place and waits for the popover to show a person there.
    static QString clickIconAt(TQSharingContactsController* list, const QPoint& icon)
    {
        TQQuickPermissionController* popover = TQQuickPermissionController::permisssionController();
        QTest::mouseClick(list->dynamicTable()->viewport(), Qt::LeftButton, {}, icon);
        if (!test::waitUntil([&] { return popover->window() && popover->window()->isVisible(); }, 5000))
            return {};
        return popover->email() ? popover->email()->address() : QString();
    }
    // Clicks the popover's switch where the role lies: writer left, reader in the middle (right of
    // two), commenter right.
    static void chooseInPopover(int code)
    {
        TQSwitchButton* role = TQQuickPermissionController::permisssionController()->role();
        ASSERT_TRUE(role);
        const bool three = role->width() > 100;
        const int x = code == SharingPermissions::Writer   ? 18
                      : code == SharingPermissions::Reader ? (three ? 54 : 60)
                                                           : 90;
        QTest::mouseClick(role, Qt::LeftButton, {}, QPoint(x, role->height() / 2));
    }
    // The rows of the store's answer to a change are in: the person's row shows the role.
    static bool rowShows(TQSharingContactsController* list, const QString& address, int role)
    {
        const int row = rowOf(list, address);
        return row >= 0 && list->rowsModel()->rows().value(row).role == role;
    }
    bool waitForRoles(const QString& resourceId, const QList<std::pair<QString, QString>>& roles)
    {
        return test::waitUntil(
            [&] {
                for (const auto& [address, role] : roles)
                    if (serviceRole(resourceId, address) != role)
                        return false;
                return true;
            },
            20000);
    }
    // The addresses the record lists as having access.
    static QStringList storedAddresses(const std::shared_ptr<FileEntryAbstract>& document)
    {
        QStringList addresses;
        for (const auto& people : {document->editors(), document->viewers(), document->commenters()})
            for (const auto& mail : people)
                addresses << mail->address();
        return addresses;
    }
    static void pointerOver(TQSharingContactsController* list)
    {
        test::enterWidget(list->dynamicTable()->viewport(), QPoint(5, 5));
    }

    QList<QPointer<QWidget>> m_shown;
};

// Icon, choice, the next row's icon and choice, without waiting: the first choice is still held back
// by the three-position switch (or its popover's close is still due) when the popover takes the next
// person.
TEST_F(QuickRoleChangesTest, TwoChoicesOnTwoRowsWithinThePopoversDelayReachEachPerson)
{
    const struct
    {
        const char* resourceId;
        int secondCode;
        const char* secondRole;
    } cases[] = {
        {"document:team", SharingPermissions::Commenter, "commenter"},
        {"spreadsheet:plan", SharingPermissions::Writer, "writer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.resourceId);
        const QString rid = QLatin1String(c.resourceId);
        TQSharingContactsController3* list = peopleOf(rid);
        ASSERT_TRUE(test::waitUntil([&] { return rowOf(list, kHana) >= 0; }, 5000));
        pointerOver(list);
        const QPoint gina = iconOf(list, rowOf(list, kGina));
        const QPoint dave = iconOf(list, rowOf(list, kDave));

        EXPECT_EQ(clickIconAt(list, gina), kGina);
        chooseInPopover(SharingPermissions::Writer);
        EXPECT_EQ(clickIconAt(list, dave), kDave);
        chooseInPopover(c.secondCode);

        EXPECT_TRUE(
            waitForRoles(rid, {{kGina, QStringLiteral("writer")}, {kDave, QLatin1String(c.secondRole)}}))
            << "gina " << serviceRole(rid, kGina).toStdString() << ", dave "
            << serviceRole(rid, kDave).toStdString();
        EXPECT_EQ(serviceRole(rid, kCarl), QStringLiteral("writer"));
        EXPECT_EQ(serviceRole(rid, kHana), QStringLiteral("reader"));
        test::leaveWidget(list->dynamicTable()->viewport());
    }
}

// The first answer lands while the pointer is over the rows: the rows stay where the user saw them, so
// the second click takes the person who was there; once the pointer leaves, they are sorted.
TEST_F(QuickRoleChangesTest, TheSecondChoiceAfterTheFirstAnswerTakesThePersonSeenThere)
{
    for (const char* resourceId : {"document:team", "spreadsheet:plan"}) {
        SCOPED_TRACE(resourceId);
        const QString rid = QLatin1String(resourceId);
        TQSharingContactsController3* list = peopleOf(rid);
        ASSERT_TRUE(test::waitUntil([&] { return rowOf(list, kHana) >= 0; }, 5000));
        const QStringList shown{kUser, kCarl, kDave, kGina, kHana};
        ASSERT_EQ(rowNames(list), shown);
        pointerOver(list);
        const QPoint hana = iconOf(list, rowOf(list, kHana));
        const QPoint dave = iconOf(list, rowOf(list, kDave));

        // Hana becomes a writer, which sorts her above Dave; the answer comes back while the pointer
        // is over the rows.
        EXPECT_EQ(clickIconAt(list, hana), kHana);
        chooseInPopover(SharingPermissions::Writer);
        ASSERT_TRUE(waitForRoles(rid, {{kHana, QStringLiteral("writer")}}));
        ASSERT_TRUE(
            test::waitUntil([&] { return rowShows(list, kHana, SharingPermissions::Writer); }, 10000));
        EXPECT_EQ(rowNames(list), shown) << "the rows moved under the pointer";

        // Where Dave was seen.
        EXPECT_EQ(clickIconAt(list, dave), kDave);
        chooseInPopover(SharingPermissions::Writer);
        EXPECT_TRUE(waitForRoles(rid, {{kDave, QStringLiteral("writer")}, {kHana, QStringLiteral("writer")}}))
            << "dave " << serviceRole(rid, kDave).toStdString() << ", hana "
            << serviceRole(rid, kHana).toStdString();
        EXPECT_EQ(serviceRole(rid, kGina), QStringLiteral("reader"));
        ASSERT_TRUE(
            test::waitUntil([&] { return rowShows(list, kDave, SharingPermissions::Writer); }, 10000));
        EXPECT_EQ(rowNames(list), shown);

        // The popover closes, the pointer goes: writers before readers.
        TQFloatingWindow* window = TQQuickPermissionController::permisssionController()->window();
        ASSERT_TRUE(test::waitUntil([&] { return !window->isVisible(); }, 5000));
        test::leaveWidget(list->dynamicTable()->viewport());
        EXPECT_TRUE(test::waitUntil([&] { return rowNames(list).constLast() == kGina; }, 5000))
            << rowNames(list).join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(rowNames(list).mid(0, 2), (QStringList{kUser, kCarl}));
    }
}

// The window for several documents: a pull-down per person; the second is opened where the person was
// seen after the first answer came back.
TEST_F(QuickRoleChangesTest, InTheWindowForSeveralDocumentsTheSecondChoiceTakesThePersonSeenThere)
{
    TQSharingDetailsController* details =
        detailsOf({QStringLiteral("document:one"), QStringLiteral("document:two")});
    ASSERT_TRUE(test::waitUntil([&] { return rowOf(details, kKim) >= 0; }, 5000));
    const QStringList shown{kUser, kIvy, kJack, kKim};
    ASSERT_EQ(rowNames(details), shown);
    TQDynamicTableView* table = details->dynamicTable();
    pointerOver(details);
    const auto pulldownPlace = [&](int row) {
        details->roleControlOfRow(row);
        return details->roleControlOfRow(row)->geometry().center();
    };
    const QPoint kim = pulldownPlace(rowOf(details, kKim));
    const QPoint ivy = pulldownPlace(rowOf(details, kIvy));
    // Opens the pull-down shown at the place and clicks "Can edit".
    const auto canEditAt = [&](const QPoint& place) {
        table->prepareForDrawing();
        auto* pulldown = qobject_cast<BasicPopUpButton*>(table->viewport()->childAt(place));
        ASSERT_TRUE(pulldown);
        QTest::mouseClick(pulldown, Qt::LeftButton, {}, pulldown->mapFrom(table->viewport(), place));
        QMenu* menu = pulldown->menu();
        ASSERT_TRUE(test::waitUntil([&] { return menu->isVisible(); }, 5000));
        QAction* canEdit = menu->actions().at(2);
        ASSERT_EQ(canEdit->text(), StringTable::text(QStringLiteral("CanEdit")));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(canEdit).center());
        ASSERT_TRUE(test::waitUntil([&] { return !menu->isVisible(); }, 5000));
    };

    canEditAt(kim);
    for (const char* document : {"document:one", "document:two"})
        ASSERT_TRUE(waitForRoles(QLatin1String(document), {{kKim, QStringLiteral("writer")}})) << document;
    ASSERT_TRUE(test::waitUntil([&] { return rowShows(details, kKim, SharingPermissions::Writer); }, 10000));
    EXPECT_EQ(rowNames(details), shown) << "the rows moved under the pointer";

    canEditAt(ivy);
    for (const char* document : {"document:one", "document:two"}) {
        const QString rid = QLatin1String(document);
        EXPECT_TRUE(waitForRoles(rid, {{kIvy, QStringLiteral("writer")}, {kKim, QStringLiteral("writer")}}))
            << document << ": ivy " << serviceRole(rid, kIvy).toStdString();
        EXPECT_EQ(serviceRole(rid, kJack), QStringLiteral("reader")) << document;
    }
    ASSERT_TRUE(test::waitUntil([&] { return rowShows(details, kIvy, SharingPermissions::Writer); }, 10000));
    test::leaveWidget(table->viewport());
    EXPECT_TRUE(test::waitUntil([&] { return rowNames(details).constLast() == kJack; }, 5000))
        << rowNames(details).join(QLatin1Char(' ')).toStdString();
}

// One document the user may share and one the user may not: the role goes to the first alone, the row
// reads "Varies", and the user is told why, as for a change of the visibility of the same two.
TEST_F(QuickRoleChangesTest, InTheWindowForSeveralDocumentsARoleLeftUnchangedOnOneIsSaid)
{
    TQNotificationController* banner = TQNotificationController::sharedNotificationController();
    banner->hideNotificationArea();
    TQSharingDetailsController* details =
        detailsOf({QStringLiteral("document:one"), QStringLiteral("document:bobs")});
    ASSERT_TRUE(test::waitUntil([&] { return rowOf(details, kKim) >= 0; }, 5000));
    TQDynamicTableView* table = details->dynamicTable();
    pointerOver(details);
    BasicPopUpButton* pulldown = details->roleControlOfRow(rowOf(details, kIvy));
    ASSERT_TRUE(pulldown);
    ASSERT_TRUE(pulldown->isEnabled());
    QTest::mouseClick(pulldown, Qt::LeftButton, {}, pulldown->rect().center());
    QMenu* menu = pulldown->menu();
    ASSERT_TRUE(test::waitUntil([&] { return menu->isVisible(); }, 5000));
    QAction* canEdit = menu->actions().at(2);
    ASSERT_EQ(canEdit->text(), StringTable::text(QStringLiteral("CanEdit")));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(canEdit).center());

    EXPECT_TRUE(banner->plainText().contains(StringTable::text(QStringLiteral("ShareDeniedMessage"))))
        << banner->plainText().toStdString();
    ASSERT_TRUE(waitForRoles(QStringLiteral("document:one"), {{kIvy, QStringLiteral("writer")}}));
    EXPECT_EQ(serviceRole(QStringLiteral("document:bobs"), kIvy), QStringLiteral("reader"));
    EXPECT_TRUE(test::waitUntil([&] { return rowShows(details, kIvy, SharingPermissions::kMixed); }, 10000));
    test::leaveWidget(table->viewport());

    // The visibility of the same two, for comparison: the same banner's way of saying it.
    banner->hideNotificationArea();
    details->privacySettings()->selectItemAtIndex(1);
    details->changePrivacySettings(details->privacySettings());
    EXPECT_TRUE(
        banner->plainText().contains(StringTable::text(QStringLiteral("ChangeVisibilityDeniedMessage"))));
    EXPECT_TRUE(test::waitUntil([&] { return details->runningActions() == 0; }, 20000));
    banner->hideNotificationArea();
}

// A role chosen for a person whose access another client of the owner took away a moment before (a
// real DELETE of the person's rule), before any poll: in the detail view's popover and in the window for
// several documents. The read of the list shows them gone: nothing is sent for them on that document,
// they get no access back, the banner's path hears that their access was removed elsewhere, and the rows
// show the access as the service holds it. On a document they still have, the role is changed.
TEST_F(QuickRoleChangesTest, ARoleChosenForAPersonRemovedElsewhereSendsNothingForThemAndIsSaid)
{
    const auto removeElsewhere = [&](const QString& resourceId, const QString& address) {
        const QByteArray message = "DELETE /feeds/default/private/full/" + resourceId.toUtf8() +
                                   "/acl/user:" + address.toUtf8() +
                                   " HTTP/1.1\r\nHost: 127.0.0.1\r\nGData-Version: 3.0\r\nIf-Match: *\r\n"
                                   "Authorization: Bearer " +
                                   m_account.service.issueAccessToken().toUtf8() + "\r\n\r\n";
        return m_account.service.handleMessage(message).status;
    };
    const auto batchesTo = [&](const QString& resourceId) {
        return changingRequests().filter(resourceId + QStringLiteral("/acl/batch")).size();
    };
    const auto saidRemoved = [&](const QString& name) {
        const QString words = StringTable::format(QStringLiteral("AccessRemovedElsewhereError"), name);
        return test::waitUntil(
            [&] {
                return std::any_of(m_banner.errors.cbegin(), m_banner.errors.cend(),
                                   [&](const Error& error) { return error.localizedDescription() == words; });
            },
            20000);
    };

    {
        SCOPED_TRACE("the detail view's popover");
        const QString team = QStringLiteral("document:team");
        TQSharingContactsController3* list = peopleOf(team);
        ASSERT_TRUE(test::waitUntil([&] { return rowOf(list, kGina) >= 0; }, 5000));
        ASSERT_EQ(removeElsewhere(team, kGina), 200);
        m_account.service.clearJournal();
        m_banner.errors.clear();
        pointerOver(list);
        EXPECT_EQ(clickIconAt(list, iconOf(list, rowOf(list, kGina))), kGina);
        chooseInPopover(SharingPermissions::Writer);
        EXPECT_TRUE(saidRemoved(QStringLiteral("Gina Gale")))
            << (m_banner.errors.isEmpty() ? std::string("nothing said")
                                          : m_banner.errors.constLast().localizedDescription().toStdString());
        EXPECT_EQ(batchesTo(team), 0) << changingRequests().join(u'\n').toStdString();
        EXPECT_EQ(serviceRole(team, kGina), QString());
        EXPECT_EQ(serviceRole(team, kDave), QStringLiteral("reader"));
        test::leaveWidget(list->dynamicTable()->viewport());
        EXPECT_TRUE(test::waitUntil([&] { return rowOf(list, kGina) < 0; }, 10000))
            << rowNames(list).join(u' ').toStdString();
    }
    {
        SCOPED_TRACE("the window for several documents");
        const QString one = QStringLiteral("document:one"), two = QStringLiteral("document:two");
        TQSharingDetailsController* details = detailsOf({one, two});
        ASSERT_TRUE(test::waitUntil([&] { return rowOf(details, kIvy) >= 0; }, 5000));
        ASSERT_EQ(removeElsewhere(one, kIvy), 200);
        m_account.service.clearJournal();
        m_banner.errors.clear();
        pointerOver(details);
        BasicPopUpButton* pulldown = details->roleControlOfRow(rowOf(details, kIvy));
        ASSERT_TRUE(pulldown);
        QTest::mouseClick(pulldown, Qt::LeftButton, {}, pulldown->rect().center());
        QMenu* menu = pulldown->menu();
        ASSERT_TRUE(test::waitUntil([&] { return menu->isVisible(); }, 5000));
        QAction* canEdit = menu->actions().at(2);
        ASSERT_EQ(canEdit->text(), StringTable::text(QStringLiteral("CanEdit")));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(canEdit).center());
        EXPECT_TRUE(saidRemoved(kIvy))
            << (m_banner.errors.isEmpty() ? std::string("nothing said")
                                          : m_banner.errors.constLast().localizedDescription().toStdString());
        EXPECT_TRUE(waitForRoles(two, {{kIvy, QStringLiteral("writer")}}));
        EXPECT_EQ(serviceRole(one, kIvy), QString());
        EXPECT_EQ(batchesTo(one), 0) << changingRequests().join(u'\n').toStdString();
        EXPECT_EQ(batchesTo(two), 1) << changingRequests().join(u'\n').toStdString();
        test::leaveWidget(details->dynamicTable()->viewport());
        // Ivy edits the one document she still has and has no access to the other: her row varies.
        EXPECT_TRUE(test::waitUntil(
            [&] {
                return entry(one) && !storedAddresses(entry(one)).contains(kIvy) &&
                       rowShows(details, kIvy, SharingPermissions::kMixed);
            },
            10000))
            << storedAddresses(entry(one)).join(u' ').toStdString() << " / row role "
            << details->rowsModel()->rows().value(rowOf(details, kIvy)).role;
    }
}

} // namespace
} // namespace tavrel

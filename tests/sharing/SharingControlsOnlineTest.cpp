#include "SharingDialogsFixture.h"
#include "controls/BasicPopUpButton.h"
#include "controls/ControlPopovers.h"
#include "controls/TQDynamicTableView.h"
#include "controls/TQFloatingWindow.h"
#include "controls/TQHoverdButtonCell.h"
#include "controls/TQSwitchButton.h"
#include "model/Mail.h"
#include "model/TQMOCMaster.h"
#include "pipeline/TQQueueManager.h"
#include "platform/runtime/OperationQueue.h"
#include "platform/runtime/Timing.h"
#include "platform/ui/OnlineFlag.h"
#include "platform/ui/StringTable.h"
#include "session/ApplicationServices.h"
#include "session/ConnectionStatus.h"
#include "sharing/PermissionRowsModel.h"
#include "sharing/TQPermissionTableCell2.h"
#include "sharing/TQQuickLinkPermissionController.h"
#include "sharing/TQQuickPermissionController.h"
#include "sharing/TQShareController.h"
#include "sharing/TQSharingContactsController3.h"
#include "sharing/TQSharingDetailsController.h"
#include "support/WaitUntil.h"
#include "support/ui/WidgetTesting.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace tavrel {
namespace {

// The user owns Team (open to anyone with the link; Pat and Quinn read it) and Crew (Pat reads it).
// Bob owns Theirs, open to anyone with the link, which the user and Ann read.
const char* const kSeed = R"({
  "owner": {"email": "demo@tavrel.test", "name": "Demo User"},
  "contacts": [{"id": "c1", "name": "Ann Lee", "emails": [{"address": "ann@tavrel.test"}]}],
  "documents": [
    {"resourceId": "document:team", "kind": "document", "title": "Team",
     "acl": [{"scope": "default", "role": "reader", "key": "k1"},
             {"scope": "user", "value": "pat@tavrel.test", "role": "reader"},
             {"scope": "user", "value": "quinn@tavrel.test", "role": "reader"}]},
    {"resourceId": "document:crew", "kind": "document", "title": "Crew",
     "acl": [{"scope": "user", "value": "pat@tavrel.test", "role": "reader"}]},
    {"resourceId": "document:theirs", "kind": "document", "title": "Theirs", "owner": "bob@example.org",
     "acl": [{"scope": "default", "role": "reader", "key": "k2"},
             {"scope": "user", "value": "demo@tavrel.test", "role": "reader"},
             {"scope": "user", "value": "ann@tavrel.test", "role": "reader"}]}
  ]
})";

const QString kPat = QStringLiteral("pat@tavrel.test");
const QString kQuinn = QStringLiteral("quinn@tavrel.test");
const QString kAnn = QStringLiteral("ann@tavrel.test");

// The controls of the sharing lists' rows and of the quick popovers that send a change at a click (a
// row's remove button and role icon, a popover's role switch and its remove button) are enabled as the
// menu item of the same command is: by the user's rights over the document and by the connection. Offline
// they are drawn disabled and a click sends nothing; once the connection is back they act. Every gesture
// is a real event on the real widgets, against the local service.
class SharingControlsOnlineTest : public test::SharingDialogsFixture
{
protected:
    const char* seed() const override { return kSeed; }

    void TearDown() override
    {
        for (TQModalContentController* popover :
             {static_cast<TQModalContentController*>(TQQuickPermissionController::permisssionController()),
              static_cast<TQModalContentController*>(TQQuickLinkPermissionController::linkController())})
            if (popover->window())
                popover->window()->close();
        for (QWidget* shown : m_shown)
            delete shown;
        SharingDialogsFixture::TearDown();
    }

    static void setOnline(bool online)
    {
        ApplicationServices::instance()->connectionStatus()->setOnline(online);
        QCoreApplication::processEvents();
    }
    template <class List> List* showList(List* list)
    {
        QWidget* view = list->view();
        view->resize(560, 520);
        EXPECT_TRUE(test::showAndExpose(view));
        list->viewDidInstall();
        m_shown.append(view);
        return list;
    }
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
    static int rowOf(const TQSharingContactsController* list, const QString& address)
    {
        const auto& rows = list->container();
        for (int row = 0; row < rows.size(); ++row)
            if (address.isEmpty() ? rows.at(row).isLink()
                                  : rows.at(row).person && rows.at(row).person->address() == address)
                return row;
        return -1;
    }
    static PermissionRowsModel::Row shownRow(const TQSharingContactsController* list, int row)
    {
        return list->rowsModel()->rows().value(row);
    }
    // The row's remove button as the table draws it: its middle in the viewport, and whether it acts.
    static QPoint removeButtonOf(TQSharingContactsController* list, int row, bool* enabled = nullptr)
    {
        TQDynamicTableView* table = list->dynamicTable();
        auto* cell = dynamic_cast<TQContactTableCell*>(table->preparedCell(row));
        EXPECT_TRUE(cell);
        if (!cell)
            return {};
        // The table hands the row its view's connection before it draws or presses it.
        cell->setOnline(OnlineFlag::isOnline(table->viewport()));
        if (enabled)
            *enabled = cell->actionCell().isEnabled() && !cell->actionCell().regularImage().isNull();
        return cell->frameForActionCellInBounds(QRectF(table->rectOfRow(row))).center().toPoint();
    }
    static bool removeButtonActs(TQSharingContactsController* list, int row)
    {
        bool enabled = false;
        removeButtonOf(list, row, &enabled);
        return enabled;
    }
    // The role icon of a row of the detail view's list.
    static QPoint roleIconOf(TQSharingContactsController* list, int row, bool* enabled = nullptr)
    {
        TQDynamicTableView* table = list->dynamicTable();
        auto* cell = dynamic_cast<TQPermissionTableCell2*>(table->preparedCell(row));
        EXPECT_TRUE(cell && !cell->actionCells().isEmpty());
        if (!cell || cell->actionCells().isEmpty())
            return {};
        if (enabled)
            *enabled = cell->actionCells().constFirst()->isEnabled();
        return cell->frameForActionCellInBounds(QRectF(table->rectOfRow(row)), 0).center().toPoint();
    }
    // The row's menu opened by a right click, and whether its "Remove access" is enabled; the menu is
    // closed again.
    static bool menuOffersRemoval(TQSharingContactsController* list, int row)
    {
        TQDynamicTableView* table = list->dynamicTable();
        QWidget* window = table->window();
        const QPoint inViewport = table->rectOfRow(row).center();
        QTest::mouseClick(window->windowHandle(), Qt::RightButton, {},
                          window->mapFromGlobal(table->viewport()->mapToGlobal(inViewport)));
        QMenu* menu = nullptr;
        EXPECT_TRUE(test::waitUntil(
            [&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; },
            5000));
        if (!menu)
            return false;
        bool enabled = false;
        bool found = false;
        for (QAction* action : menu->actions())
            if (action->text() == StringTable::text(QStringLiteral("QuickRemoveAccess"))) {
                found = true;
                enabled = action->isEnabled();
            }
        EXPECT_TRUE(found);
        menu->close();
        QCoreApplication::processEvents();
        return enabled;
    }
    void settle()
    {
        TQQueueManager* queue = m_account.session->queueManager();
        EXPECT_TRUE(test::waitUntil(
            [&] {
                return queue->heavyQueue()->operationCount() + queue->lightQueue()->operationCount() == 0;
            },
            20000));
        QCoreApplication::processEvents();
    }
    // The quick permission popover for the person on the document, as a person's photo opens it (with
    // its remove button), attached to the window.
    TQQuickPermissionController* openPermissionPopover(const QString& resourceId, const QString& address)
    {
        TQQuickPermissionController* popover = TQQuickPermissionController::permisssionController();
        popover->setDeletable(true);
        popover->setItem(QVariant::fromValue(ManagedObjectPtr(entry(resourceId))));
        popover->setEmail(
            QVariant::fromValue(ManagedObjectPtr(Mail::mailEntityWithAddress(address, m_account.master()))));
        popover->attachToWindow(nullptr, QPointF(300, 200));
        EXPECT_TRUE(QTest::qWaitForWindowExposed(popover->window()));
        return popover;
    }
    TQQuickLinkPermissionController* openLinkPopover(const QString& resourceId)
    {
        TQQuickLinkPermissionController* popover = TQQuickLinkPermissionController::linkController();
        popover->setItem(QVariant::fromValue(ManagedObjectPtr(entry(resourceId))));
        popover->attachToWindow(nullptr, QPointF(300, 200));
        EXPECT_TRUE(QTest::qWaitForWindowExposed(popover->window()));
        return popover;
    }
    // The remove button and the role switch of the page a popover shows.
    template <class Popover> static QPushButton* removeButtonOf(Popover* popover)
    {
        QWidget* page = popover->currentContent();
        return page ? page->findChild<QPushButton*>(QStringLiteral("removeButton")) : nullptr;
    }
    template <class Popover> static TQSwitchButton* roleSwitchOf(Popover* popover)
    {
        QWidget* page = popover->currentContent();
        return page ? page->findChild<TQSwitchButton*>() : nullptr;
    }
    bool linkAtService(const QString& resourceId) const
    {
        for (const QJsonValue& each : serviceDocument(resourceId).value(QStringLiteral("acl")).toArray())
            if (each.toObject().value(QStringLiteral("scope")).toString() == QLatin1String("default"))
                return true;
        return false;
    }

    QList<QPointer<QWidget>> m_shown;
    Timing::Override m_fastClose{QStringLiteral("quickPopoverCloseDelay"), 10};
};

// The detail view's people: a person's and the link's remove button, their role icons and the row menu's
// "Remove access" follow the connection together.
TEST_F(SharingControlsOnlineTest, TheDetailViewsRowControlsActOnlyOnlineAsTheRowMenuDoes)
{
    const QString team = QStringLiteral("document:team");
    TQSharingContactsController3* list = peopleOf(team);
    ASSERT_TRUE(test::waitUntil([&] { return list->rowCount() == 4; }, 5000));
    const int pat = rowOf(list, kPat);
    const int link = rowOf(list, QString());
    ASSERT_GE(pat, 0);
    ASSERT_GE(link, 0);
    QWidget* viewport = list->dynamicTable()->viewport();
    TQQuickPermissionController* popover = TQQuickPermissionController::permisssionController();

    for (const int row : {pat, link}) {
        SCOPED_TRACE(row == link ? "the link" : "a person");
        bool enabled = false;
        removeButtonOf(list, row, &enabled);
        EXPECT_TRUE(enabled);
        roleIconOf(list, row, &enabled);
        EXPECT_TRUE(enabled);
    }
    EXPECT_TRUE(menuOffersRemoval(list, pat));

    setOnline(false);
    ASSERT_TRUE(test::waitUntil([&] { return !removeButtonActs(list, pat); }, 5000));
    for (const int row : {pat, link}) {
        SCOPED_TRACE(row == link ? "the link offline" : "a person offline");
        const PermissionRowsModel::Row shown = shownRow(list, row);
        EXPECT_TRUE(shown.removable) << "still offered, drawn disabled";
        EXPECT_FALSE(shown.changeable);
        bool enabled = true;
        const QPoint remove = removeButtonOf(list, row, &enabled);
        EXPECT_FALSE(enabled);
        QTest::mouseClick(viewport, Qt::LeftButton, {}, remove);
        const QPoint icon = roleIconOf(list, row, &enabled);
        EXPECT_FALSE(enabled);
        QTest::mouseClick(viewport, Qt::LeftButton, {}, icon);
        EXPECT_FALSE(popover->window() && popover->window()->isVisible()) << "the icon opens nothing";
    }
    EXPECT_FALSE(menuOffersRemoval(list, pat));
    settle();
    EXPECT_TRUE(changingRequests().isEmpty()) << changingRequests().join(u'\n').toStdString();
    EXPECT_FALSE(list->isRemovedRow(pat));

    // The connection is back: the controls act again.
    setOnline(true);
    ASSERT_TRUE(test::waitUntil([&] { return removeButtonActs(list, pat); }, 5000));
    EXPECT_TRUE(removeButtonActs(list, link));
    EXPECT_TRUE(shownRow(list, pat).changeable);
    EXPECT_TRUE(menuOffersRemoval(list, pat));
    QTest::mouseClick(viewport, Qt::LeftButton, {}, roleIconOf(list, pat));
    EXPECT_TRUE(test::waitUntil([&] { return popover->window() && popover->window()->isVisible(); }, 5000));
    popover->window()->close();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, removeButtonOf(list, pat));
    settle();
    EXPECT_TRUE(serviceRole(team, kPat).isEmpty()) << changingRequests().join(u'\n').toStdString();
    EXPECT_EQ(serviceRole(team, kQuinn), QStringLiteral("reader"));
    EXPECT_TRUE(linkAtService(team));
    test::leaveWidget(viewport);
}

// "Sharing of 2 items": a person's remove button, role pull-down and "Remove access" follow the
// connection together; back online the removal goes to both documents.
TEST_F(SharingControlsOnlineTest, TheRowsOfSeveralDocumentsActOnlyOnline)
{
    const QStringList documents{QStringLiteral("document:team"), QStringLiteral("document:crew")};
    TQSharingDetailsController* details = detailsOf(documents);
    ASSERT_TRUE(test::waitUntil([&] { return rowOf(details, kPat) >= 0; }, 5000));
    const int pat = rowOf(details, kPat);
    QWidget* viewport = details->dynamicTable()->viewport();
    bool enabled = false;
    removeButtonOf(details, pat, &enabled);
    EXPECT_TRUE(enabled);
    ASSERT_TRUE(details->roleControlOfRow(pat));
    EXPECT_TRUE(details->roleControlOfRow(pat)->isEnabled());

    setOnline(false);
    ASSERT_TRUE(test::waitUntil([&] { return !removeButtonActs(details, pat); }, 5000));
    const QPoint remove = removeButtonOf(details, pat, &enabled);
    EXPECT_FALSE(enabled);
    EXPECT_FALSE(details->roleControlOfRow(pat) && details->roleControlOfRow(pat)->isEnabled());
    EXPECT_FALSE(menuOffersRemoval(details, pat));
    QTest::mouseClick(viewport, Qt::LeftButton, {}, remove);
    settle();
    EXPECT_TRUE(changingRequests().isEmpty()) << changingRequests().join(u'\n').toStdString();

    setOnline(true);
    ASSERT_TRUE(test::waitUntil([&] { return removeButtonActs(details, pat); }, 5000));
    EXPECT_TRUE(menuOffersRemoval(details, pat));
    QTest::mouseClick(viewport, Qt::LeftButton, {}, removeButtonOf(details, pat));
    settle();
    for (const QString& document : documents)
        EXPECT_TRUE(serviceRole(document, kPat).isEmpty()) << document.toStdString();
    test::leaveWidget(viewport);
}

// The share dialog of the quick-share popover: a person's remove button and role switch act online
// only, and the removal goes to every document once the connection is back.
TEST_F(SharingControlsOnlineTest, TheShareDialogsRowsActOnlyOnline)
{
    const QStringList documents{QStringLiteral("document:team"), QStringLiteral("document:crew")};
    auto* dialog =
        new TQShareController(SharingPermissions::Items{entry(documents.at(0)), entry(documents.at(1))});
    QPointer<QWidget> window = show(dialog);
    int pat = -1;
    for (int row = 0; row < dialog->rows().size(); ++row)
        if (dialog->rows().at(row).person->address() == kPat)
            pat = row;
    ASSERT_GE(pat, 0);
    ASSERT_TRUE(dialog->removeButtonOfRow(pat));
    EXPECT_TRUE(dialog->removeButtonOfRow(pat)->isEnabled());
    EXPECT_TRUE(dialog->roleSwitchOfRow(pat)->isEnabled());

    setOnline(false);
    QPushButton* remove = dialog->removeButtonOfRow(pat);
    EXPECT_FALSE(remove->isEnabled());
    EXPECT_FALSE(dialog->roleSwitchOfRow(pat)->isEnabled());
    QTest::mouseClick(remove, Qt::LeftButton, {}, remove->rect().center());
    settle();
    EXPECT_TRUE(changingRequests().isEmpty()) << changingRequests().join(u'\n').toStdString();

    setOnline(true);
    remove = dialog->removeButtonOfRow(pat);
    ASSERT_TRUE(remove->isEnabled());
    QTest::mouseClick(remove, Qt::LeftButton, {}, remove->rect().center());
    settle();
    for (const QString& document : documents)
        EXPECT_TRUE(serviceRole(document, kPat).isEmpty()) << document.toStdString();
    if (window)
        window->close();
}

// A popover left open follows the connection: its "Remove access" (or the link's) and its role switch
// go disabled when it goes and act when it is back; one opened offline offers nothing either.
TEST_F(SharingControlsOnlineTest, ThePopoversSendingControlsFollowTheConnectionWhileOpen)
{
    const QString team = QStringLiteral("document:team");
    TQQuickPermissionController* person = openPermissionPopover(team, kPat);
    QPushButton* remove = removeButtonOf(person);
    ASSERT_TRUE(remove);
    EXPECT_TRUE(remove->isEnabled());
    EXPECT_TRUE(roleSwitchOf(person)->isEnabled());

    setOnline(false);
    EXPECT_FALSE(remove->isEnabled());
    EXPECT_FALSE(roleSwitchOf(person)->isEnabled());
    QTest::mouseClick(remove, Qt::LeftButton, {}, remove->rect().center());
    QTest::mouseClick(roleSwitchOf(person), Qt::LeftButton, {}, roleSwitchOf(person)->rect().center());
    settle();
    EXPECT_TRUE(person->window()->isVisible());
    EXPECT_TRUE(changingRequests().isEmpty()) << changingRequests().join(u'\n').toStdString();
    person->window()->close();

    // Opened offline, for another person and with the link's popover too.
    person = openPermissionPopover(team, kQuinn);
    EXPECT_FALSE(removeButtonOf(person)->isEnabled());
    EXPECT_FALSE(roleSwitchOf(person)->isEnabled());
    person->window()->close();
    TQQuickLinkPermissionController* link = openLinkPopover(team);
    QPushButton* stop = removeButtonOf(link);
    ASSERT_TRUE(stop);
    EXPECT_FALSE(stop->isEnabled());
    EXPECT_FALSE(roleSwitchOf(link)->isEnabled());
    QTest::mouseClick(stop, Qt::LeftButton, {}, stop->rect().center());
    settle();
    EXPECT_TRUE(changingRequests().isEmpty()) << changingRequests().join(u'\n').toStdString();

    // Back online with the link's popover open: it acts.
    setOnline(true);
    EXPECT_TRUE(stop->isEnabled());
    EXPECT_TRUE(roleSwitchOf(link)->isEnabled());
    QTest::mouseClick(stop, Qt::LeftButton, {}, stop->rect().center());
    settle();
    EXPECT_FALSE(linkAtService(team));

    person = openPermissionPopover(team, kPat);
    remove = removeButtonOf(person);
    ASSERT_TRUE(remove->isEnabled());
    QTest::mouseClick(remove, Qt::LeftButton, {}, remove->rect().center());
    settle();
    EXPECT_TRUE(serviceRole(team, kPat).isEmpty());
    EXPECT_EQ(serviceRole(team, kQuinn), QStringLiteral("reader"));
}

// A reader changes nobody's access: online too, the role icons open nothing, no one else's row offers
// removal, and the popovers offer neither a role nor a removal. The reader may still leave.
TEST_F(SharingControlsOnlineTest, AReaderIsOfferedNoChangeOfOthersAccessOnlineEither)
{
    const QString theirs = QStringLiteral("document:theirs");
    TQSharingContactsController3* list = peopleOf(theirs);
    ASSERT_TRUE(test::waitUntil([&] { return rowOf(list, kAnn) >= 0 && rowOf(list, QString()) >= 0; }, 5000));
    QWidget* viewport = list->dynamicTable()->viewport();
    TQQuickPermissionController* popover = TQQuickPermissionController::permisssionController();
    for (const int row : {rowOf(list, kAnn), rowOf(list, QString())}) {
        SCOPED_TRACE(row == rowOf(list, QString()) ? "the link" : "another reader");
        EXPECT_FALSE(removeButtonActs(list, row));
        if (shownRow(list, row).person) {
            EXPECT_FALSE(menuOffersRemoval(list, row));
        }
        bool enabled = true;
        QTest::mouseClick(viewport, Qt::LeftButton, {}, roleIconOf(list, row, &enabled));
        EXPECT_FALSE(enabled);
        EXPECT_FALSE(popover->window() && popover->window()->isVisible()) << "the icon opens nothing";
    }
    // The user's own row: leaving is the reader's to do.
    const int me = rowOf(list, kUser);
    ASSERT_GE(me, 0);
    EXPECT_TRUE(removeButtonActs(list, me));
    EXPECT_TRUE(menuOffersRemoval(list, me));

    TQQuickPermissionController* person = openPermissionPopover(theirs, kAnn);
    EXPECT_FALSE(removeButtonOf(person)->isEnabled());
    EXPECT_FALSE(roleSwitchOf(person)->isEnabled());
    person->window()->close();
    TQQuickLinkPermissionController* link = openLinkPopover(theirs);
    EXPECT_FALSE(removeButtonOf(link)->isEnabled());
    EXPECT_FALSE(roleSwitchOf(link)->isEnabled());
    settle();
    EXPECT_TRUE(changingRequests().isEmpty()) << changingRequests().join(u'\n').toStdString();
    EXPECT_EQ(m_account.service.refusedRequests(), 0);
    test::leaveWidget(viewport);
}

} // namespace
} // namespace tavrel

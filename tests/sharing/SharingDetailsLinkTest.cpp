#include "SharingDialogsFixture.h"
#include "actions/DocumentActions.h"
#include "actions/TransferKeys.h"
#include "controls/TQContactTableCell.h"
#include "controls/TQDynamicTableView.h"
#include "controls/TQPopUpButtonCell.h"
#include "pipeline/TQQueueManager.h"
#include "platform/runtime/OperationQueue.h"
#include "platform/ui/StringTable.h"
#include "progress/TQProgressManager.h"
#include "progress/TQProgressSession.h"
#include "sharing/PermissionRowsModel.h"
#include "sharing/TQSharingContactsController.h"
#include "sharing/TQSharingDetailsController.h"
#include "support/WaitUntil.h"
#include "support/ui/WidgetTesting.h"
#include "window/ActionRequests.h"
#include "window/IStatusBar.h"
#include "window/TQMainWindowStatusFeed.h"
#include "window/TQNotificationController.h"

#include <QHash>
#include <QJsonArray>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

namespace tavrel {
namespace {

// The user owns Mine (private), Link and Link2 (anyone with the link may view) and Web (public on the
// web); Bob owns Theirs, open with the link, which the user only reads.
const char* const kSeed = R"({
  "owner": {"email": "demo@tavrel.test", "name": "Demo User"},
  "contacts": [{"id": "c1", "name": "Ann Lee", "emails": [{"address": "ann@tavrel.test"}]}],
  "documents": [
    {"resourceId": "document:mine", "kind": "document", "title": "Mine"},
    {"resourceId": "document:link", "kind": "document", "title": "Link",
     "acl": [{"scope": "default", "role": "reader", "key": "k1"}]},
    {"resourceId": "document:link2", "kind": "document", "title": "Link2",
     "acl": [{"scope": "default", "role": "reader", "key": "k2"}]},
    {"resourceId": "document:web", "kind": "document", "title": "Web",
     "acl": [{"scope": "default", "role": "reader"}]},
    {"resourceId": "document:theirs", "kind": "document", "title": "Theirs", "owner": "bob@example.org",
     "acl": [{"scope": "default", "role": "reader", "key": "k3"},
             {"scope": "user", "value": "demo@tavrel.test", "role": "reader"}]}
  ]
})";

// The window of several documents: its link row stands for the documents that carry the link, and its
// privacy pop-up for what they all are.
class SharingDetailsLinkTest : public test::SharingDialogsFixture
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
        view->resize(560, 420);
        EXPECT_TRUE(test::showAndExpose(view));
        list->viewDidInstall();
        m_shown.append(view);
        return list;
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
    static QString privacyTitle(const TQSharingContactsController* list)
    {
        auto* cell = dynamic_cast<TQPopUpButtonCell*>(list->privacySettings()->popUpCell());
        return cell && !cell->fixedTitle().isEmpty() ? cell->fixedTitle()
                                                     : list->privacySettings()->popUpCell()->popUpTitle();
    }
    static bool removeEnabled(const TQSharingContactsController* list, int row)
    {
        return list->rowsModel()->index(row).data(PermissionRowsModel::RemoveEnabledRole).toBool();
    }
    // A click on the row's remove button, as the user gives it.
    static void clickRemove(TQSharingContactsController* list, int row)
    {
        TQDynamicTableView* table = list->dynamicTable();
        auto* cell = dynamic_cast<TQContactTableCell*>(table->preparedCell(row));
        ASSERT_TRUE(cell);
        const QPoint point =
            cell->frameForActionCellInBounds(QRectF(table->rectOfRow(row))).center().toPoint();
        test::enterWidget(table->viewport(), point);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, point);
    }
    // Every request sent is answered and taken in.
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
    bool linkAtService(const QString& resourceId) const
    {
        for (const QJsonValue& each : serviceDocument(resourceId).value(QStringLiteral("acl")).toArray())
            if (each.toObject().value(QStringLiteral("scope")).toString() == QLatin1String("default"))
                return true;
        return false;
    }
    static QString banner() { return TQNotificationController::sharedNotificationController()->plainText(); }
    // The banner says something else than any refusal (what an earlier test left there goes).
    static void forgetBanner()
    {
        TQNotificationController::sharedNotificationController()->setMessage(QStringLiteral("-"));
    }

    QList<QPointer<QWidget>> m_shown;
};

// The link's button reads the right over the documents that carry the link: where the only link is on
// a document the user may not share, it is off and a click sends nothing; where one of two links is
// the user's, it takes that one away and says the other stays.
TEST_F(SharingDetailsLinkTest, TheLinksRemoveButtonFollowsTheDocumentsThatCarryTheLink)
{
    const QString denied = StringTable::text(QStringLiteral("ChangeVisibilityDeniedMessage"));
    {
        SCOPED_TRACE("the only link on a document the user may not share");
        forgetBanner();
        TQSharingDetailsController* details =
            detailsOf({QStringLiteral("document:mine"), QStringLiteral("document:theirs")});
        ASSERT_TRUE(details->isLinkRow(0));
        EXPECT_FALSE(details->mayRemoveRow(0));
        EXPECT_FALSE(removeEnabled(details, 0));
        ActionRequests::Recorder requests;
        clickRemove(details, 0);
        details->deleteRow(0);
        EXPECT_TRUE(requests.requests.isEmpty());
        EXPECT_FALSE(banner().contains(denied)) << "nothing was tried";
        // "Private" from the pop-up: the document with the link is not the user's to change.
        details->privacySettings()->selectItemAtIndex(0);
        details->changePrivacySettings(details->privacySettings());
        EXPECT_TRUE(requests.requests.isEmpty());
        EXPECT_TRUE(banner().contains(denied));
    }
    {
        SCOPED_TRACE("two links, one the user's");
        forgetBanner();
        TQSharingDetailsController* details =
            detailsOf({QStringLiteral("document:link"), QStringLiteral("document:theirs")});
        ASSERT_TRUE(details->isLinkRow(0));
        EXPECT_TRUE(removeEnabled(details, 0));
        m_account.service.clearJournal();
        clickRemove(details, 0);
        settle();
        EXPECT_FALSE(linkAtService(QStringLiteral("document:link")));
        EXPECT_TRUE(linkAtService(QStringLiteral("document:theirs")));
        for (const QString& request : changingRequests())
            EXPECT_FALSE(request.contains(QStringLiteral("theirs"))) << request.toStdString();
        EXPECT_TRUE(banner().contains(denied)) << "the other link stays, and the user is told";
    }
}

// The pop-up names the documents' visibility only when they share it; any difference reads "Varies",
// also once a change made elsewhere leaves one public on the web and the other open by link.
TEST_F(SharingDetailsLinkTest, ThePrivacyPopUpReadsVariesWheneverTheDocumentsDiffer)
{
    const QString varies = StringTable::text(QStringLiteral("Varies"));
    const struct
    {
        const char* name;
        QStringList documents;
        bool varies;
        int index;
    } cases[] = {
        {"private and by link", {QStringLiteral("document:mine"), QStringLiteral("document:link")}, true, 1},
        {"by link and public on the web",
         {QStringLiteral("document:link"), QStringLiteral("document:web")},
         true,
         1},
        {"both by link", {QStringLiteral("document:link"), QStringLiteral("document:theirs")}, false, 1},
        {"private and public on the web",
         {QStringLiteral("document:mine"), QStringLiteral("document:web")},
         true,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TQSharingDetailsController* details = detailsOf(c.documents);
        EXPECT_EQ(details->privacyVaries(), c.varies);
        EXPECT_EQ(details->privacyIndex(), c.index);
        EXPECT_EQ(privacyTitle(details) == varies, c.varies) << privacyTitle(details).toStdString();
    }

    // Link and Link2 read "Anyone with the link"; Link2 made public on the web in its own people list
    // (as the detail view does) makes the window of both read "Varies".
    TQSharingDetailsController* both =
        detailsOf({QStringLiteral("document:link"), QStringLiteral("document:link2")});
    EXPECT_FALSE(both->privacyVaries());
    EXPECT_EQ(privacyTitle(both), StringTable::text(QStringLiteral("AnyoneWithLink")));
    auto* single = new TQSharingContactsController;
    single->setItem(entry(QStringLiteral("document:link2")));
    showList(single);
    single->privacySettings()->selectItemAtIndex(2);
    single->changePrivacySettings(single->privacySettings());
    settle();
    ASSERT_TRUE(test::waitUntil([&] { return both->privacyVaries(); }, 10000))
        << privacyTitle(both).toStdString();
    EXPECT_EQ(privacyTitle(both), varies);
}

// The window is closed while the service holds its link change: the status bar's line of that change
// ends when the request ends, though no window is left to hear it.
TEST_F(SharingDetailsLinkTest, TheStatusOfALinkChangeEndsWithTheRequestThoughItsWindowWasClosed)
{
    // The lines the status bar shows, by identifier.
    QHash<QString, QString> lines;
    struct Bar : IStatusBar
    {
        QHash<QString, QString>* lines;
        void showStatus(const QString& status, const QString& identifier) override
        {
            lines->insert(identifier, status);
        }
        void showProgress(const QString& status, const QString& identifier) override
        {
            lines->insert(identifier, status);
        }
        void removeStatusWithIdentifier(const QString& identifier) override { lines->remove(identifier); }
        void removeProgressWithIdentifier(const QString& identifier) override { lines->remove(identifier); }
        void setMessage(const QString&, const QString&) override {}
        void setProgressValue(double, const QString&) override {}
        void setIndicateActivity(bool) override {}
    } bar;
    bar.lines = &lines;
    TQProgressManager::progressManager()->resetForTesting();
    TQMainWindowStatusFeed feed([&bar]() -> IStatusBar* { return &bar; });
    const QString gettingLink = TQProgressSession::localizedString(
        TQProgressSession::namesMap().value(DocumentActions::kSetGeneralACLPermissions));

    localservice::Fault hold;
    hold.kind = localservice::Fault::Hang;
    hold.pathPattern = QStringLiteral("/acl");
    hold.count = 1000;
    m_account.service.addFault(hold);
    QPointer<TQSharingDetailsController> details =
        detailsOf({QStringLiteral("document:link"), QStringLiteral("document:link2")});
    ASSERT_TRUE(details->isLinkRow(0));
    clickRemove(details, 0);
    ASSERT_TRUE(test::waitUntil([&] { return m_account.service.hangingRequests() > 0; }, 20000));
    ASSERT_TRUE(test::waitUntil([&] { return lines.values().contains(gettingLink); }, 20000))
        << QStringList(lines.values()).join(u'|').toStdString();

    // Closed, as its window's close button does.
    details->view()->close();
    delete details.data();
    QCoreApplication::processEvents();
    EXPECT_TRUE(lines.values().contains(gettingLink)) << "the request still runs";

    m_account.service.clearFaults();
    settle();
    EXPECT_TRUE(test::waitUntil([&] { return !lines.values().contains(gettingLink); }, 20000))
        << QStringList(lines.values()).join(u'|').toStdString();
    EXPECT_TRUE(test::waitUntil([] { return !TQProgressManager::progressManager()->hasActivity(); }, 20000));
    EXPECT_FALSE(linkAtService(QStringLiteral("document:link")));
}

} // namespace
} // namespace tavrel

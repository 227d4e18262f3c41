#include "controls/TQBigDocumentTableCell.h"
#include "controls/TQStateItemCell.h"
#include "controls/TQTableView.h"
#include "documents/TQContactSharedFilesController3.h"
#include "lists/ListModel.h"
#include "model/FileEntryAbstract.h"
#include "model/Mail.h"
#include "model/TQMOCMaster.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/UserInterfaceItem.h"
#include "session/ApplicationServices.h"
#include "session/ConnectionStatus.h"
#include "session/TQSessionManager.h"
#include "sharing/SharingClasses.h"
#include "support/AccountTest.h"
#include "support/SyncRecorder.h"
#include "support/WaitUntil.h"
#include "support/ui/WidgetTesting.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

namespace tavrel {
namespace {

// Ann reads the user's own document, and owns three where the user is a writer whose writers may
// invite, a writer who may not, and a reader. Every one has a link for anyone.
const char* const kSeed = R"({
  "owner": {"email": "demo@tavrel.test", "name": "Demo User"},
  "contacts": [{"id": "c1", "name": "Ann Lee", "emails": [{"address": "ann@tavrel.test"}]}],
  "documents": [
    {"resourceId": "document:mine", "kind": "document", "title": "A mine",
     "acl": [{"scope": "user", "value": "ann@tavrel.test", "role": "reader"},
             {"scope": "default", "role": "reader", "key": "k1"}]},
    {"resourceId": "document:invite", "kind": "document", "title": "B invite", "owner": "ann@tavrel.test",
     "writersCanInvite": true,
     "acl": [{"scope": "user", "value": "demo@tavrel.test", "role": "writer"},
             {"scope": "default", "role": "reader", "key": "k2"}]},
    {"resourceId": "document:writer", "kind": "document", "title": "C writer", "owner": "ann@tavrel.test",
     "writersCanInvite": false,
     "acl": [{"scope": "user", "value": "demo@tavrel.test", "role": "writer"},
             {"scope": "default", "role": "reader", "key": "k3"}]},
    {"resourceId": "document:reader", "kind": "document", "title": "D reader", "owner": "ann@tavrel.test",
     "acl": [{"scope": "user", "value": "demo@tavrel.test", "role": "reader"},
             {"scope": "default", "role": "reader", "key": "k4"}]}
  ]
})";

// Ann's page: the documents the user shares with her, shown on screen against the local service.
class PersonPageRightsTest : public test::AccountTest
{
protected:
    void SetUp() override
    {
        AccountTest::SetUp();
        startService(m_account, test::TestAccount::smallAccount());
        ASSERT_FALSE(HasFatalFailure());
        QString error;
        ASSERT_TRUE(m_account.service.loadSeed(kSeed, &error)) << error.toStdString();
        m_account.useService();
        m_account.openSession();
        test::SyncRecorder recorder;
        ASSERT_TRUE(m_account.runFull(recorder));
        ASSERT_TRUE(recorder.error.isNull());
        TQSessionManager::sharedManager()->setCurrentSession(m_account.session.get());
        ApplicationServices::instance()->mainApplicationWindowWillShow(nullptr);
        online(true);
        // The sharing views exist, as in the program.
        SharingClasses::registerClasses();
        m_account.service.clearJournal();

        list = std::make_unique<TQContactSharedFilesController3>();
        list->setEmail(Mail::mailEntityWithAddress(QStringLiteral("ann@tavrel.test"), m_account.master()));
        list->setSortDescriptor(SortDescriptor(QStringLiteral("title")));
        list->view()->resize(700, 600);
        ASSERT_TRUE(test::showAndExpose(list->view()));
        list->viewDidInstall();
        ASSERT_TRUE(test::waitUntil([&] { return list->dataProvider()->count() >= 4; }, 10000))
            << list->dataProvider()->count() << " rows, " << m_account.count(QStringLiteral("File"))
            << " files";
    }
    void TearDown() override
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && top != list->view())
                top->close();
        list.reset();
        SharingClasses::unregisterClasses();
        ApplicationServices::instance()->resetForTesting();
        TQSessionManager::sharedManager()->setCurrentSession(nullptr);
        AccountTest::TearDown();
    }
    static void online(bool on) { ApplicationServices::instance()->connectionStatus()->setOnline(on); }
    ManagedObjectPtr record(const QString& resourceId) const
    {
        return FileEntryAbstract::fileEntryAbstractWithIdentifier(
            FileEntryAbstract::identifierFromGDataResourceId(resourceId), m_account.master());
    }
    std::shared_ptr<FileEntryAbstract> entry(const QString& resourceId) const
    {
        return std::dynamic_pointer_cast<FileEntryAbstract>(record(resourceId));
    }
    int row(const QString& resourceId) const { return list->rowOfRecord(record(resourceId)); }
    int changesSent() const
    {
        int count = 0;
        for (const auto& sent : m_account.service.journal())
            count += sent.method != QLatin1String("GET");
        return count;
    }

    // The row's menu, opened by a right click on the row as the window system delivers it; the
    // enabled state of each of its items by command.
    QMap<QString, bool> rowMenuOf(const QString& resourceId)
    {
        QMap<QString, bool> enabled;
        TQTableView* table = list->tableView();
        const int at = row(resourceId);
        table->scrollTo(table->model()->index(at, 0));
        QWidget* window = table->window();
        const QPoint inViewport = table->visualRect(table->model()->index(at, 0)).center();
        QTest::mouseClick(window->windowHandle(), Qt::RightButton, {},
                          window->mapFromGlobal(table->viewport()->mapToGlobal(inViewport)));
        QMenu* menu = nullptr;
        test::waitUntil(
            [&] {
                menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                return menu && menu->isVisible();
            },
            3000);
        if (!menu)
            return enabled;
        for (QAction* item : menu->actions())
            if (item->isVisible() && !UserInterfaceItem::command(item).isEmpty())
                enabled.insert(UserInterfaceItem::command(item), item->isEnabled());
        menu->close();
        return enabled;
    }
    // The pixels of the row's star as the list draws them.
    QImage starOf(const QString& resourceId)
    {
        const int at = row(resourceId);
        auto* cell = dynamic_cast<TQBigDocumentTableCell*>(list->dataCellForRow(at));
        if (!cell)
            return {};
        const QRect frame =
            cell->frameForStateCellInBounds(QRectF(list->tableView()->rectOfRow(at))).toAlignedRect();
        list->table()->viewport()->repaint();
        return list->table()->viewport()->grab(frame).toImage();
    }
    // How much ink the picture carries: the less a pixel differs from the background, the less.
    static qint64 inkOf(const QImage& image)
    {
        const QRgb background = image.pixel(0, 0);
        qint64 ink = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                ink += qAbs(qGray(pixel) - qGray(background));
            }
        return ink;
    }

    std::unique_ptr<TQContactSharedFilesController3> list;
};

// A person's page offers what the user may do with each document, as the document list does: the
// sharing settings only to the owner, a link to whoever may change who opens it, sharing to whoever
// may share. A right the page does not have is never offered for the service to refuse.
TEST_F(PersonPageRightsTest, TheRowMenuOffersSharingAsTheUsersRightOnTheDocument)
{
    const struct
    {
        const char* id;
        bool settings;
        bool link;
        bool share;
    } cases[] = {
        {"document:mine", true, true, true},
        {"document:invite", false, true, true},
        {"document:writer", false, false, false},
        {"document:reader", false, false, false},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.id);
        const QMap<QString, bool> menu = rowMenuOf(QLatin1String(each.id));
        ASSERT_TRUE(menu.contains(Commands::showSharingSettings));
        EXPECT_EQ(menu.value(Commands::showSharingSettings), each.settings) << "Sharing Settings…";
        EXPECT_EQ(menu.value(Commands::getLinkToShare), each.link) << "Copy Link";
        EXPECT_EQ(menu.value(Commands::share), each.share) << "Share…";
    }
}

// Offline, a row's star can send nothing: it is drawn faded, a click on it sends nothing, and the
// menu's star says the same. Online again it looks and acts as before.
TEST_F(PersonPageRightsTest, OfflineARowsStarLooksDisabledAndAClickSendsNothing)
{
    const QString id = QStringLiteral("document:mine");
    const QImage usable = starOf(id);
    ASSERT_FALSE(usable.isNull());
    online(false);
    const QImage faded = starOf(id);
    EXPECT_NE(faded, usable) << "the star looks as usual offline";
    EXPECT_LT(inkOf(faded), inkOf(usable));
    const auto clickStar = [&] {
        const int at = row(id);
        auto* cell = dynamic_cast<TQBigDocumentTableCell*>(list->dataCellForRow(at));
        ASSERT_TRUE(cell);
        const QPoint star =
            cell->frameForStateCellInBounds(QRectF(list->tableView()->rectOfRow(at))).center().toPoint();
        QTest::mouseClick(list->table()->viewport(), Qt::LeftButton, {}, star);
    };
    const int sent = changesSent();
    clickStar();
    QCoreApplication::processEvents();
    EXPECT_EQ(changesSent(), sent);
    EXPECT_FALSE(entry(id)->isStarred());
    EXPECT_FALSE(rowMenuOf(id).value(Commands::toggleStarState, true)) << "the menu's star";

    online(true);
    EXPECT_GT(inkOf(starOf(id)), inkOf(faded));
    clickStar();
    EXPECT_TRUE(test::waitUntil([&] { return entry(id)->isStarred(); }, 10000));
    EXPECT_TRUE(rowMenuOf(id).value(Commands::toggleStarState, false));
}

} // namespace
} // namespace tavrel

#include "DocumentsFixture.h"
#include "controls/TQGroupWrapper.h"
#include "controls/TQTableView.h"
#include "documents/SelectionFacts.h"
#include "documents/TQAllItemsController.h"
#include "documents/TQAllItemsFilteringViewController.h"
#include "documents/TQAllItemsRowMenus.h"
#include "lists/TQTimeGroupedFilesController.h"
#include "platform/runtime/Clock.h"
#include "platform/ui/DragBus.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/RowSelection.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/UserInterfaceItem.h"
#include "support/WaitUntil.h"
#include "support/ui/WidgetTesting.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace tavrel {
namespace {

// The all-items list of an account of 100,000 documents, every one selected.
class LargeSelectionTest : public test::DocumentsFixture
{
protected:
    static constexpr int kDocuments = 100000;

    void SetUp() override
    {
        DocumentsFixture::SetUp();
        TQGroupWrapper::setCalendarTimeZoneForTesting(QTimeZone::utc());
        m_now = QDateTime(QDate(2026, 6, 17), QTime(12, 0), QTimeZone::utc());
        Clock::setNowForTesting(m_now);
    }
    void TearDown() override
    {
        m_view.reset();
        Clock::setNowForTesting(std::nullopt);
        TQGroupWrapper::setCalendarTimeZoneForTesting(std::nullopt);
        DocumentsFixture::TearDown();
    }

    // The user owns them all, one in three is starred; they spread over the date groups.
    void writeDocuments()
    {
        auto me = mail(kUser);
        for (int i = 0; i < kDocuments; ++i) {
            auto record = moc()->insertNewObject<File>("File");
            record->setTitle(QStringLiteral("Report %1").arg(i));
            record->setResourceId(QStringLiteral("document:%1").arg(i));
            record->setIdentifier(QString::number(i));
            record->setUpdatedDate(m_now.addSecs(-qint64(i) * 900));
            record->setOwner(me);
            record->setIsStarred(i % 3 == 0);
        }
        save();
    }

    TQAllItemsController* install()
    {
        m_view = std::make_unique<TQAllItemsFilteringViewController>();
        m_view->view()->resize(700, 900);
        EXPECT_TRUE(test::showAndExpose(m_view->view()));
        m_view->viewDidInstall();
        TQAllItemsController* list = m_view->list();
        EXPECT_TRUE(test::waitUntil([list] { return !list->isFetching(); }, 60000));
        QCoreApplication::processEvents();
        return list;
    }

    QDateTime m_now;
    std::unique_ptr<TQAllItemsFilteringViewController> m_view;
};

QAction* itemOf(QMenu* menu, QLatin1String command)
{
    for (QAction* each : menu->actions())
        if (UserInterfaceItem::command(each) == command)
            return each;
    return nullptr;
}

// Ctrl+A, its paint, then a right click on a row and the window's update: the selection is read from
// its ranges once for all of them, the records' facts gathered once for the menu and the update, and
// no record is read for them; the menu says what the documents are (several, all the user's, some not
// starred, none new).
TEST_F(LargeSelectionTest, AMenuOverEveryRowReadsTheSelectionOnce)
{
    writeDocuments();
    TQAllItemsController* list = install();
    TQTableView* table = list->tableView();
    ASSERT_NE(table, nullptr);
    TQTimeGroupedFilesController* grouped = list->groupedProvider();
    ASSERT_EQ(list->dataProvider()->count(), kDocuments + grouped->groups().size());
    // What the commands read of the rows is read behind them.
    ASSERT_TRUE(test::waitUntil([grouped] { return grouped->factsAreCurrent(); }, 60000));

    table->setFocus();
    const quint64 reads = RowSelection::reads();
    QTest::keyClick(table, Qt::Key_A, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(list->rowSelection().count(), kDocuments);
    // One range per group: the headers between them are never selected.
    EXPECT_EQ(table->selectionModel()->selection().size(), grouped->groups().size());

    const qsizetype registered = moc()->registeredObjects().size();
    const quint64 gatherings = SelectionFacts::gatherings();
    const QRect row = table->visualRect(list->dataProvider()->index(3, 0));
    QContextMenuEvent click(QContextMenuEvent::Mouse, row.center(),
                            table->viewport()->mapToGlobal(row.center()));
    QApplication::sendEvent(table->viewport(), &click);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_EQ(menu, list->rowMenu());
    EXPECT_EQ(RowSelection::reads() - reads, 1u);
    EXPECT_EQ(SelectionFacts::gatherings() - gatherings, 1u);
    EXPECT_LT(moc()->registeredObjects().size() - registered, 1000) << "records read for the menu";

    EXPECT_FALSE(itemOf(menu, Commands::showPreview)->isEnabled());
    EXPECT_FALSE(itemOf(menu, Commands::rename)->isEnabled());
    EXPECT_TRUE(itemOf(menu, Commands::deleteEntity)->isEnabled());
    EXPECT_EQ(itemOf(menu, Commands::toggleStarState)->text(),
              StringTable::text(QStringLiteral("MenuAddStar")));
    EXPECT_EQ(itemOf(menu, Commands::toggleViewedState)->text(),
              StringTable::text(QStringLiteral("MenuMarkUnviewed")));
    EXPECT_TRUE(itemOf(menu, Commands::getLinkToShare)->isEnabled());

    // The window's update after the click, and the list's keys, read nothing again.
    for (QLatin1String command :
         {Commands::open, Commands::rename, Commands::deleteEntity, Commands::share}) {
        QAction item;
        UserInterfaceItem::setCommand(&item, command);
        ResponderChain::validate(command, &item, nullptr, table);
    }
    EXPECT_EQ(RowSelection::reads() - reads, 1u);
    EXPECT_EQ(SelectionFacts::gatherings() - gatherings, 1u);
    menu->close();

    // A drag of them names every one, from what the list keeps, still without reading their records.
    std::unique_ptr<QMimeData> dragged(list->tableViewMimeDataForRows(table, list->selectedRows()));
    const QStringList identifiers = DragBus::fileItems(dragged.get());
    ASSERT_EQ(identifiers.size(), kDocuments);
    EXPECT_TRUE(identifiers.contains(QStringLiteral("12345")));
    EXPECT_LT(moc()->registeredObjects().size() - registered, 1000) << "records read for the drag";
}

} // namespace
} // namespace tavrel

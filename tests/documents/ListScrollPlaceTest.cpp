#include "DocumentsFixture.h"
#include "controls/BasicPopUpButton.h"
#include "controls/TQGroupWrapper.h"
#include "documents/TQAllItemsController.h"
#include "documents/TQAllItemsFilteringViewController.h"
#include "lists/ListModel.h"
#include "lists/TQTimeGroupedFilesController.h"
#include "platform/runtime/Clock.h"
#include "support/WaitUntil.h"
#include "support/ui/WidgetTesting.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QTimeZone>
#include <functional>
#include <gtest/gtest.h>

namespace tavrel {
namespace {

// Where a long list of documents stands after a new search, order or filter, and after a change of the
// store, as the user sees it in a window.
class ListScrollPlaceTest : public test::DocumentsFixture
{
protected:
    static constexpr int kDocuments = 400;

    void SetUp() override
    {
        DocumentsFixture::SetUp();
        TQGroupWrapper::setCalendarTimeZoneForTesting(QTimeZone::utc());
        m_now = QDateTime(QDate(2026, 6, 17), QTime(12, 0), QTimeZone::utc());
        Clock::setNowForTesting(m_now);
        // A long list, a minute apart, newest first; 13 of them match "Budget 197", spread along it.
        for (int n = 0; n < kDocuments; ++n) {
            const QString title =
                n % 30 == 7 ? QStringLiteral("Budget 197%1").arg(n / 30) : QStringLiteral("Report %1").arg(n);
            file(title, m_now.addSecs(-60 * (n + 1)));
        }
        save();
    }
    void TearDown() override
    {
        m_view.reset();
        Clock::setNowForTesting(std::nullopt);
        TQGroupWrapper::setCalendarTimeZoneForTesting(std::nullopt);
        DocumentsFixture::TearDown();
    }

    // The all-items list in its filtering view, shown in a window too short for 13 rows.
    TQAllItemsController* install()
    {
        m_view = std::make_unique<TQAllItemsFilteringViewController>();
        m_view->view()->resize(700, 360);
        EXPECT_TRUE(test::showAndExpose(m_view->view()));
        m_view->viewDidInstall();
        TQAllItemsController* list = m_view->list();
        EXPECT_TRUE(test::waitUntil([list] { return !list->isFetching(); }));
        QCoreApplication::processEvents();
        return list;
    }
    // Scrolled to the middle of the list, as a user leaves it.
    static QScrollBar* scrollDown(TQAllItemsController* list)
    {
        QScrollBar* bar = list->table()->verticalScrollBar();
        QCoreApplication::processEvents();
        bar->setValue(bar->maximum() / 2);
        QCoreApplication::processEvents();
        return bar;
    }
    // The title of the document shown at a point of the rows (empty for none or a header).
    static QString titleAt(TQAllItemsController* list, const QPoint& point)
    {
        const QModelIndex index = list->table()->indexAt(point);
        const ManagedObjectPtr record = index.isValid() ? list->recordAtRow(index.row()) : nullptr;
        return record ? record->valueForKey(QStringLiteral("title")).toString() : QString();
    }

    QDateTime m_now;
    std::unique_ptr<TQAllItemsFilteringViewController> m_view;
};

TEST_F(ListScrollPlaceTest, ANewSearchOrderOrFilterStartsAtTheFirstRow)
{
    TQAllItemsController* list = install();
    ASSERT_EQ(list->dataProvider()->count() - list->groupedProvider()->groups().size(), kDocuments);
    QLineEdit* search = m_view->searchField();
    const QList<QAction*> orders = m_view->sortControl()->menu()->actions();
    const struct
    {
        const char* name;
        std::function<void()> ask;
        int documents;
    } cases[] = {
        {"a search typed",
         [&] {
             search->setFocus();
             QTest::keyClicks(search, QStringLiteral("Budget 197"));
         },
         14},
        // The same rows, for another text.
        {"the search typed on", [&] { QTest::keyClick(search, Qt::Key_Backspace); }, 14},
        {"the search cleared by Escape", [&] { QTest::keyClick(search, Qt::Key_Escape); }, kDocuments},
        {"another order (by name)", [&] { m_view->changeSortDescriptor(orders.at(5)); }, kDocuments},
        {"another grouping (by owner)", [&] { m_view->changeSortDescriptor(orders.at(2)); }, kDocuments},
        {"another filter",
         [&] {
             list->setHiddenFiles(!list->hiddenFiles());
             list->filterDidChange();
         },
         kDocuments},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each from a list scrolled down.
        QScrollBar* bar = scrollDown(list);
        ASSERT_GT(bar->value(), 0);
        c.ask();
        QCoreApplication::processEvents();
        const int shown = list->dataProvider()->count() - int(list->groupedProvider()->groups().size());
        EXPECT_EQ(shown, c.documents);
        // The rows overflow the window, yet the first of them shows at its top.
        EXPECT_GT(bar->maximum(), 0);
        EXPECT_EQ(bar->value(), bar->minimum());
        const QRect first = list->table()->visualRect(list->dataProvider()->index(0));
        EXPECT_EQ(first.top(), 0);
    }
    // What a search shows first is its first match.
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("Budget 197"));
    QCoreApplication::processEvents();
    const QRect firstRow =
        list->table()->visualRect(list->dataProvider()->index(list->isGroupRow(0) ? 1 : 0));
    EXPECT_EQ(titleAt(list, firstRow.center()), QStringLiteral("Budget 1970"));
}

// A refresh of the rows as the changes feed brings them, the pointer over the rows: the list stays where
// it was scrolled to, and the row under the pointer is the one that was there.
TEST_F(ListScrollPlaceTest, AChangeOfTheStoreKeepsThePlaceAndTheRowUnderThePointer)
{
    TQAllItemsController* list = install();
    QScrollBar* bar = scrollDown(list);
    const int place = bar->value();
    ASSERT_GT(place, 0);
    QWidget* rows = list->table()->viewport();
    const QPoint pointer = rows->rect().center();
    test::enterWidget(rows, pointer);
    test::moveMouse(rows, pointer);
    const QModelIndex pointed = list->table()->indexAt(pointer);
    auto under = std::dynamic_pointer_cast<File>(list->recordAtRow(pointed.row()));
    ASSERT_TRUE(under);

    // The row under the pointer renamed and starred, the oldest document gone, an older one come.
    under->setTitle(QStringLiteral("Renamed under the pointer"));
    under->setIsStarred(true);
    moc()->deleteObject(list->recordAtRow(list->dataProvider()->count() - 1));
    file(QStringLiteral("Oldest"), m_now.addYears(-3));
    save();
    ASSERT_TRUE(test::waitUntil([&] {
        const ManagedObjectPtr last = list->recordAtRow(list->dataProvider()->count() - 1);
        return last && last->valueForKey(QStringLiteral("title")).toString() == QLatin1String("Oldest");
    }));
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->value(), place);
    EXPECT_EQ(titleAt(list, pointer), QStringLiteral("Renamed under the pointer"));

    // The pointer leaves: the list stays where it was.
    test::leaveWidget(rows);
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->value(), place);
}

// The pointer still over the rows while the store changes above it, as an upload, a restore or a
// synchronisation changes it: no row moves under the pointer, so a click aimed a moment before lands on
// the document aimed at. A new document waits last and one that went stays drawn as removed until the
// pointer leaves; then the rows take their own order.
TEST_F(ListScrollPlaceTest, RowsAddedOrRemovedAboveThePointerMoveNoRowUnderIt)
{
    TQAllItemsController* list = install();
    ListModel* rows = list->dataProvider();
    QWidget* viewport = list->table()->viewport();
    const QPoint pointer(viewport->width() / 2, viewport->height() / 2);
    // A document shown above the pointer.
    const auto above = [&] {
        const int pointed = list->table()->indexAt(pointer).row();
        for (int row = pointed - 1; row >= 0; --row)
            if (const auto record = std::dynamic_pointer_cast<File>(list->recordAtRow(row)))
                return record;
        return std::shared_ptr<File>();
    };
    std::shared_ptr<File> restored;
    const struct
    {
        const char* name;
        // Changes the store; answers the record that comes, or the one that goes.
        std::function<std::shared_ptr<File>()> change;
        bool comes;
    } cases[] = {
        {"an upload: a new document, the newest",
         [&] { return file(QStringLiteral("Uploaded"), m_now.addSecs(-10)); }, true},
        {"a trash elsewhere: a document above leaves",
         [&] {
             restored = above();
             restored->setIsTrashed(true);
             return restored;
         },
         false},
        {"a restore: the document comes back above",
         [&] {
             restored->setIsTrashed(false);
             return restored;
         },
         true},
        {"a synchronisation: a document above deleted",
         [&] {
             auto gone = above();
             moc()->deleteObject(gone);
             return gone;
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QScrollBar* bar = scrollDown(list);
        const int place = bar->value();
        test::enterWidget(viewport, pointer);
        test::moveMouse(viewport, pointer);
        const QString aimedAt = titleAt(list, pointer);
        ASSERT_FALSE(aimedAt.isEmpty());
        ASSERT_TRUE(above());

        const std::shared_ptr<File> record = c.change();
        const ManagedObjectID id = record->objectID();
        save();
        // The list has the change: the new row is there, the one that went is drawn removed or gone.
        ASSERT_TRUE(test::waitUntil([&] {
            const int row = rows->rowOfObjectID(id);
            return c.comes ? row >= 0 : row < 0 || rows->isRemovedRow(row);
        }));
        QCoreApplication::processEvents();
        EXPECT_EQ(titleAt(list, pointer).toStdString(), aimedAt.toStdString());
        EXPECT_EQ(bar->value(), place);
        // What went is acted on by no command while it stands.
        if (!c.comes && rows->rowOfObjectID(id) >= 0) {
            EXPECT_EQ(list->recordAtRow(rows->rowOfObjectID(id)), nullptr);
        }

        // The pointer leaves: the rows take their own order (a new one leaves the end for its place),
        // what went goes.
        test::leaveWidget(viewport);
        ASSERT_TRUE(test::waitUntil([&] {
            const int row = rows->rowOfObjectID(id);
            return c.comes ? row >= 0 && row < rows->count() - 1 : row < 0;
        }));
    }
}

} // namespace
} // namespace tavrel

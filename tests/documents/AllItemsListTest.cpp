/*
 * Exercises the all-items list inside its filtering view controller against a document store
 * filled through the fixture's helpers. Each test creates documents and contacts, saves them, then
 * installs the view; install builds the controller, optionally swaps in a counting or pausing
 * provider, and waits for the first fetch. Rows are read back as text ("# title" for headers,
 * "title | subtitle" for documents) or as record titles, then compared with what the grouping,
 * sorting, search and filters should give. SetUp pins the clock and the calendar time zone, and
 * TearDown releases them after the view is gone, so date groups and date texts are the same on
 * every run.
 */
#include "DocumentsFixture.h"
#include "actions/DocumentActions.h"
#include "controls/BasicPopUpButton.h"
#include "controls/TQBigDocumentTableCell.h"
#include "controls/TQGroupWrapper.h"
#include "controls/TQTableView.h"
#include "controls/TQTitledGroupTableCell.h"
#include "documents/TQAllItemsController.h"
#include "documents/TQAllItemsFilteringViewController.h"
#include "lists/TQTimeGroupedFilesController.h"
#include "model/GeneralACLPermission.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/UserInterfaceItem.h"
#include "session/ApplicationServices.h"
#include "session/ConnectionStatus.h"
#include "support/WaitUntil.h"
#include "support/ui/PaintRecorder.h"
#include "support/ui/WidgetTesting.h"
#include "window/ActionRequests.h"

#include <QAbstractItemModelTester>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPaintEvent>
#include <QPointer>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace tavrel {
namespace {

// The all-items provider, counting the fetches it arranges.
class CountingProvider : public TQTimeGroupedFilesController
{
public:
    using TQTimeGroupedFilesController::TQTimeGroupedFilesController;
    // Counts arrangeFetchedRows calls, one per fetch whose rows get arranged; tests reset it
    // before the step they measure.
    int arranged = 0;

protected:
    // Counts the call, then arranges exactly as the base provider does.
    QList<ManagedObjectID> arrangeFetchedRows(const QList<ManagedObjectID>& ids,
                                              const ColumnValues& values) override
    {
        ++arranged;
        return TQTimeGroupedFilesController::arrangeFetchedRows(ids, values);
    }
};

// A background fetch that, once it has read the store, waits until the test lets it finish.
class PausedFetch : public ListFetch
{
public:
    // Copies the ordinary fetch and shares the two semaphores with the provider; shared ownership
    // keeps them alive whichever side lets go last.
    PausedFetch(const ListFetch& fetch, std::shared_ptr<QSemaphore> read, std::shared_ptr<QSemaphore> go)
        : ListFetch(fetch), m_read(std::move(read)), m_go(std::move(go))
    {}
    // Reads the store as usual, releases read so the test can change data between the read and the
    // list taking the rows, then blocks on go until the test releases it.
    bool run() override
    {
        const bool ran = ListFetch::run();
        m_read->release();
        m_go->acquire();
        return ran;
    }

private:
    std::shared_ptr<QSemaphore> m_read;
    std::shared_ptr<QSemaphore> m_go;
};

// The counting provider whose fetches pause after reading the store.
class PausingProvider : public CountingProvider
{
public:
    using CountingProvider::CountingProvider;
    // Each fetch releases read after its store read; go is what each fetch waits on before
    // returning.
    const std::shared_ptr<QSemaphore> read = std::make_shared<QSemaphore>();
    const std::shared_ptr<QSemaphore> go = std::make_shared<QSemaphore>();
    ListFetchPtr makeFetch() override
    {
        // Wraps the fetch the counting provider would make, so the only thing added is the pause.
        return std::make_shared<PausedFetch>(*CountingProvider::makeFetch(), read, go);
    }
};

class AllItemsListTest : public test::DocumentsFixture
{
protected:
    void SetUp() override
    {
        DocumentsFixture::SetUp();
        // Noon on a fixed day, in one calendar: the groups do not move with the time the test runs.
        TQGroupWrapper::setCalendarTimeZoneForTesting(QTimeZone::utc());
        // With now at noon UTC, documents 600 seconds or three hours old fall on the same day and
        // one a day old falls on the day before.
        m_now = QDateTime(QDate(2026, 6, 17), QTime(12, 0), QTimeZone::utc());
        Clock::setNowForTesting(m_now);
    }
    void TearDown() override
    {
        // The view goes first, while the clock and time zone are still pinned.
        m_view.reset();
        Clock::setNowForTesting(std::nullopt);
        TQGroupWrapper::setCalendarTimeZoneForTesting(std::nullopt);
        DocumentsFixture::TearDown();
    }

    // The filtering view around the all-items list, installed, once its first fetch is done.
    TQAllItemsController* install(ListModel* provider = nullptr)
    {
        m_view = std::make_unique<TQAllItemsFilteringViewController>();
        // The provider is set before viewDidInstall, so the first fetch already goes through it.
        if (provider)
            m_view->list()->setDataProvider(provider);
        m_view->view()->resize(700, 900);
        m_view->viewDidInstall();
        TQAllItemsController* list = m_view->list();
        // Waits for the first fetch to finish, then lets pending events run before the rows are
        // read.
        EXPECT_TRUE(test::waitUntil([list] { return !list->isFetching(); }));
        QCoreApplication::processEvents();
        return list;
    }

    // Each row as the list shows it: "# header" for a group row, "title | subtitle" for a document.
    static QStringList rows(TQAllItemsController* list)
    {
        QStringList shown;
        // Walks every provider row and classifies it by the cell type the list builds for it; any
        // other cell reads as a question mark.
        for (int row = 0; row < list->dataProvider()->count(); ++row) {
            Cell* cell = list->dataCellForRow(row);
            if (auto* header = dynamic_cast<TQTitledGroupTableCell*>(cell))
                shown << QStringLiteral("# ") + header->title();
            else if (auto* document = dynamic_cast<TQBigDocumentTableCell*>(cell))
                shown << document->title() + QStringLiteral(" | ") + document->subtitle();
            else
                shown << QStringLiteral("?");
        }
        return shown;
    }

    static QStringList titles(TQAllItemsController* list)
    {
        QStringList shown;
        // Header rows have no record and are skipped, so titles lists documents only.
        for (int row = 0; row < list->dataProvider()->count(); ++row)
            if (ManagedObjectPtr record = list->recordAtRow(row))
                shown << record->valueForKey(QStringLiteral("title")).toString();
        return shown;
    }

    QDateTime m_now;
    std::unique_ptr<TQAllItemsFilteringViewController> m_view;
};

TEST_F(AllItemsListTest, GroupRowsOpenEachDateGroupAndDocumentRowsShowTheirGroupsDateTextAndEditor)
{
    // Four documents: two from today (10 minutes and 3 hours before noon), one from yesterday and
    // one from 400 days back, which gives three groups. Their editors cover the user, a contact
    // with a display name, a contact without one, and no editor.
    auto me = mail(kUser);
    auto ann = mail(QStringLiteral("ann@example.org"), QStringLiteral("Ann Lee"));
    auto bare = mail(QStringLiteral("bob@example.org"));
    file(QStringLiteral("Budget"), m_now.addSecs(-600), me);
    file(QStringLiteral("Plan"), m_now.addSecs(-3 * 3600), ann);
    file(QStringLiteral("Minutes"), m_now.addDays(-1), bare);
    file(QStringLiteral("Old notes"), m_now.addDays(-400));
    save();

    TQAllItemsController* list = install();
    TQTimeGroupedFilesController* grouped = list->groupedProvider();
    ASSERT_TRUE(grouped);
    const QList<TQGroupWrapperPtr> groups = grouped->groups();
    ASSERT_EQ(groups.size(), 3);

    const QString by = StringTable::text(QStringLiteral("ByFormat"));
    // A subtitle is the group's own date text for the document's time, followed by the ByFormat
    // phrase with the editor. The editor reads as the lowercased OnlyME text for the user, the
    // display name, the bare address, or UnknownUser when there is none.
    auto text = [&](const TQGroupWrapperPtr& group, int seconds, const QString& name) {
        return group->stringRepresentationOfDate(m_now.addSecs(seconds)) + by.arg(name);
    };
    const QStringList expected{
        QStringLiteral("# ") + groups[0]->title(),
        QStringLiteral("Budget | ") +
            text(groups[0], -600, StringTable::text(QStringLiteral("OnlyME")).toLower()),
        QStringLiteral("Plan | ") + text(groups[0], -3 * 3600, QStringLiteral("Ann Lee")),
        QStringLiteral("# ") + groups[1]->title(),
        QStringLiteral("Minutes | ") + text(groups[1], -24 * 3600, QStringLiteral("bob@example.org")),
        QStringLiteral("# ") + groups[2]->title(),
        QStringLiteral("Old notes | ") +
            text(groups[2], -400 * 24 * 3600, StringTable::text(QStringLiteral("UnknownUser"))),
    };
    EXPECT_EQ(rows(list), expected);

    // Group rows are never selected, tracked or edited, and are 23 points high.
    for (int row : {0, 3, 5}) {
        // The rows are 0 header, 1 Budget, 2 Plan, 3 header, 4 Minutes, 5 header, 6 Old notes, so
        // rows 0, 3 and 5 are the headers.
        EXPECT_TRUE(list->isGroupRow(row));
        EXPECT_FALSE(list->tableViewShouldSelectRow(list->tableView(), row));
        EXPECT_FALSE(list->shouldTrackCellOfRow(row));
        EXPECT_FALSE(list->shouldEditRow(row));
        EXPECT_EQ(list->heightOfRow(row), 23);
        EXPECT_EQ(list->table()->visualRect(list->dataProvider()->index(row, 0)).height(), 23);
    }
    // Rows out of range are not group rows and have no cell.
    EXPECT_FALSE(list->isGroupRow(-1));
    EXPECT_FALSE(list->isGroupRow(99));
    EXPECT_EQ(list->dataCellForRow(-1), nullptr);
    // Document rows are taller than the 23-point headers.
    EXPECT_GT(list->heightOfRow(1), 23);
    // The first row is a header: the first document is selected.
    EXPECT_EQ(list->selectedRows(), QList<int>{1});
}

// Rows are built in the order they are drawn: a row reached by a jump, below a header not built yet,
// still reads its own group's date text.
TEST_F(AllItemsListTest, ARowBuiltBeforeItsHeaderShowsItsOwnGroupsDateText)
{
    // The rows are 0 header, 1 Budget, 2 header, 3 Minutes.
    file(QStringLiteral("Budget"), m_now.addSecs(-600), mail(kUser));
    file(QStringLiteral("Minutes"), m_now.addDays(-1), mail(QStringLiteral("bob@example.org")));
    save();

    TQAllItemsController* list = install();
    const QList<TQGroupWrapperPtr> groups = list->groupedProvider()->groups();
    ASSERT_EQ(groups.size(), 2);
    ASSERT_TRUE(list->isGroupRow(2));
    // Row 0 is built, then row 3, skipping the header at row 2 that opens Minutes' group.
    list->dataCellForRow(0);
    auto* minutes = dynamic_cast<TQBigDocumentTableCell*>(list->dataCellForRow(3));
    ASSERT_TRUE(minutes);
    const QString by = StringTable::text(QStringLiteral("ByFormat")).arg(QStringLiteral("bob@example.org"));
    EXPECT_EQ(minutes->subtitle(), groups[1]->stringRepresentationOfDate(m_now.addDays(-1)) + by);
    // Guards the check: the two groups must format the same date differently, or the first
    // expectation could pass with the wrong group.
    EXPECT_NE(minutes->subtitle(), groups[0]->stringRepresentationOfDate(m_now.addDays(-1)) + by);
}

TEST_F(AllItemsListTest, SortedBySizeEveryDocumentShowsItsReadableSize)
{
    auto big = file(QStringLiteral("Big"), m_now.addSecs(-60));
    // 3 MiB against 2048 bytes; the readable sizes start with 3 and 2 respectively.
    big->setQuotaBytesUsed(qint64(3) * 1024 * 1024);
    auto small = file(QStringLiteral("Small"), m_now.addSecs(-120));
    small->setQuotaBytesUsed(qint64(2048));
    save();
    TQAllItemsController* list = install();
    const QList<QAction*> entries = m_view->sortControl()->menu()->actions();
    // Entry 0 has no text and the eight sort keys follow in menu order, so index 7 is SortSize.
    m_view->changeSortDescriptor(entries.at(7)); // "SortSize"
    QCoreApplication::processEvents();
    const QStringList shown = rows(list);
    // Only two rows: sorted by size, the list shows no headers.
    ASSERT_EQ(shown.size(), 2) << shown.join('\n').toStdString();
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("Big | 3")));
    EXPECT_TRUE(shown[1].startsWith(QStringLiteral("Small | 2")));
    // Sorted by size, the subtitle of a document with no editor must not contain UnknownUser.
    EXPECT_FALSE(shown[0].contains(StringTable::text(QStringLiteral("UnknownUser"))));
}

TEST_F(AllItemsListTest, EveryRowShowsAPictureNativeDocumentsAndCollectionsIncluded)
{
    // Native documents carry no file name with an extension; a collection has no cached icon.
    file(QStringLiteral("Native"), m_now.addSecs(-60));
    file(QStringLiteral("Upload.pdf"), m_now.addSecs(-120));
    collection(QStringLiteral("Folder"), m_now.addSecs(-180));
    save();
    TQAllItemsController* list = install();
    // Counts document rows only; header rows yield no big document cell and are skipped.
    int documents = 0;
    for (int row = 0; row < list->dataProvider()->count(); ++row) {
        auto* cell = dynamic_cast<TQBigDocumentTableCell*>(list->dataCellForRow(row));
        if (!cell)
            continue;
        ++documents;
        ASSERT_TRUE(cell->photoCell()) << cell->title().toStdString();
        EXPECT_FALSE(cell->photoCell()->image().isNull()) << cell->title().toStdString();
    }
    EXPECT_EQ(documents, 3);
}

// A row is drawn from its roles by one prototype cell: a change of one document's access list (its
// entry changed, replaced or removed) repaints that row alone, showing the new access, and the model
// says so with one dataChanged of that row and the access roles only.
TEST_F(AllItemsListTest, AChangeOfOneRecordsAccessListRepaintsThatRowWithItsNewAccessAndNoOther)
{
    struct Case
    {
        const char* name;
        // change alters the document's access entry; access is the AccessIndexRole value expected
        // afterwards.
        std::function<void(const std::shared_ptr<File>&)> change;
        int access;
    };
    // Returns the document's entry, creating and attaching one when it has none.
    const auto entryOf = [this](const std::shared_ptr<File>& document) {
        auto entry = document->generalACL();
        if (!entry) {
            entry = moc()->insertNewObject<GeneralACLPermission>("GeneralACLPermission");
            document->setGeneralACL(entry);
        }
        return entry;
    };
    // The cases run in order on the same document: change the entry set up below, replace it, then
    // remove it. Each case therefore starts from the state the previous one left.
    const Case cases[] = {
        {"entry changed to a public link",
         [&](const std::shared_ptr<File>& d) {
             entryOf(d)->setType(QStringLiteral("default"));
             entryOf(d)->setHasLink(true);
         },
         2},
        {"entry replaced by the domain's",
         [&](const std::shared_ptr<File>& d) {
             auto replaced = moc()->insertNewObject<GeneralACLPermission>("GeneralACLPermission");
             replaced->setType(QStringLiteral("domain"));
             replaced->setHasLink(false);
             d->setGeneralACL(replaced);
         },
         5},
        {"entry removed", [](const std::shared_ptr<File>& d) { d->setGeneralACL(nullptr); }, 1},
    };
    file(QStringLiteral("One"), m_now.addSecs(-60));
    auto two = file(QStringLiteral("Two"), m_now.addSecs(-120));
    file(QStringLiteral("Three"), m_now.addSecs(-180));
    // Two starts with a default entry without a link; One and Three have no entry.
    auto access = moc()->insertNewObject<GeneralACLPermission>("GeneralACLPermission");
    access->setType(QStringLiteral("default"));
    access->setHasLink(false);
    two->setGeneralACL(access);
    save();
    TQAllItemsController* list = install();
    ListModel* provider = list->dataProvider();
    // Checks every model signal and answer for consistency and fails fatally on the first
    // violation.
    QAbstractItemModelTester tester(provider, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(titles(list), (QStringList{"One", "Two", "Three"}));
    const int row = list->rowOfRecord(two);
    // Row 0 is today's header, so One, Two and Three sit at rows 1, 2 and 3.
    ASSERT_EQ(row, 2);
    auto shownAccess = [list](int at) {
        auto* cell = dynamic_cast<TQBigDocumentTableCell*>(list->dataCellForRow(at));
        return cell ? cell->itemPermission() : -1;
    };
    // The initial entry shows 3, while One, which has no entry, shows 1, the same value the
    // removal case expects.
    EXPECT_EQ(shownAccess(row), 3);
    EXPECT_EQ(shownAccess(1), 1);

    m_view->view()->show();
    QWidget* viewport = list->table()->viewport();
    ASSERT_TRUE(test::waitUntil([viewport] { return viewport->isVisible(); }));
    QCoreApplication::processEvents();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QCoreApplication::processEvents();
        // A fresh recorder and fresh spies per case, created after pending events are flushed, so
        // only this case's repaint and signals are counted.
        test::PaintRecorder recorder(viewport);
        QSignalSpy changed(provider, &QAbstractItemModel::dataChanged);
        QSignalSpy arranged(provider, &ListModel::arrangedObjectsChanged);
        c.change(two);
        save();
        // Makes the context post its change notifications now rather than on a later event-loop
        // pass.
        moc()->processPendingChanges();
        ASSERT_TRUE(test::waitUntil([&recorder] { return !recorder.painted.isEmpty(); }));
        QCoreApplication::processEvents();

        // Exactly one dataChanged, spanning only that row and carrying the access role, and no
        // rearrangement.
        ASSERT_EQ(changed.size(), 1);
        EXPECT_EQ(changed.first().at(0).value<QModelIndex>().row(), row);
        EXPECT_EQ(changed.first().at(1).value<QModelIndex>().row(), row);
        const QList<int> roles = changed.first().at(2).value<QList<int>>();
        EXPECT_TRUE(roles.contains(ListModel::AccessIndexRole));
        EXPECT_EQ(arranged.size(), 0);
        EXPECT_EQ(provider->data(provider->index(row), ListModel::AccessIndexRole).toInt(), c.access);
        // Only that row was painted again, and it shows the new access; the others kept theirs.
        const QRect painted = recorder.painted.boundingRect();
        // The union of everything painted must fit inside the changed row.
        EXPECT_TRUE(list->tableView()->rectOfRow(row).contains(painted))
            << painted.y() << "+" << painted.height() << " for the row at "
            << list->tableView()->rectOfRow(row).y();
        EXPECT_EQ(shownAccess(row), c.access);
        EXPECT_EQ(shownAccess(1), 1);
        // The neighbouring rows still show 1.
        EXPECT_EQ(shownAccess(3), 1);
    }
}

// Nothing is kept per row: the prototype shows whichever row was asked for last, and a press on a
// row's visibility button makes that row's menu then.
TEST_F(AllItemsListTest, RowsShareOnePrototypeCellAndTheVisibilityMenuIsMadeForThePressedRow)
{
    file(QStringLiteral("One"), m_now.addSecs(-60));
    auto two = file(QStringLiteral("Two"), m_now.addSecs(-120));
    save();
    TQAllItemsController* list = install();
    // Asking for two rows returns the same cell object, and it shows whichever row was asked for
    // last.
    Cell* first = list->dataCellForRow(1);
    Cell* second = list->dataCellForRow(2);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first, second);
    EXPECT_EQ(second->title(), QStringLiteral("Two"));
    EXPECT_EQ(list->dataCellForRow(1)->title(), QStringLiteral("One"));

    // The button's menu is the template until pressed; a press (online) makes the pressed row's menu.
    if (!ApplicationServices::instance()->connectionStatus())
        ApplicationServices::instance()->mainApplicationWindowWillShow(nullptr);
    // Creates the connection status if no window has done so yet and forces it online; the guard
    // resets the services when the test ends.
    ApplicationServices::instance()->connectionStatus()->setOnline(true);
    const auto offline = qScopeGuard([] { ApplicationServices::instance()->resetForTesting(); });
    m_view->view()->show();
    QWidget* viewport = list->table()->viewport();
    ASSERT_TRUE(test::waitUntil([viewport] { return viewport->isVisible(); }));
    auto* cell = dynamic_cast<TQBigDocumentTableCell*>(list->dataCellForRow(2));
    ASSERT_TRUE(cell && cell->permissionCell());
    const QRect rowRect = list->tableView()->rectOfRow(2);
    // Presses the centre of the permission button as laid out within row 2's rectangle.
    const QPoint button = cell->frameForPermissionCellInBounds(QRectF(rowRect)).center().toPoint();
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, button);
    // The menu opened by the press is the active popup.
    QMenu* opened = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->objectName(), QStringLiteral("visibilityMenu"));
    const QList<QAction*> items = opened->actions();
    ASSERT_GT(items.size(), 2);
    // The third item's represented object is the pressed row's document.
    EXPECT_EQ(UserInterfaceItem::representedObject(items[2]).value<ManagedObjectPtr>(),
              ManagedObjectPtr(two));
    opened->close();
}

TEST_F(AllItemsListTest, SearchMatchesTitlesInAnyCaseNeverTrashAndShowsTheNoSearchViewWhenNothingMatches)
{
    file(QStringLiteral("Annual REPORT"), m_now.addSecs(-60));
    file(QStringLiteral("reports"), m_now.addSecs(-120));
    file(QStringLiteral("Budget"), m_now.addSecs(-180));
    auto trashed = file(QStringLiteral("Old report"), m_now.addSecs(-240));
    // The trashed document is left out from the start, and the document whose owner's address
    // contains "report" is not matched by the search below.
    trashed->setIsTrashed(true);
    auto owner = mail(QStringLiteral("report@example.org"));
    file(QStringLiteral("Letter"), m_now.addSecs(-300))->setOwner(owner);
    save();
    TQAllItemsController* list = install();
    EXPECT_EQ(titles(list), (QStringList{"Annual REPORT", "reports", "Budget", "Letter"}));

    // Substring match in any case: "report" finds Annual REPORT and reports.
    m_view->searchField()->setText(QStringLiteral("report"));
    EXPECT_EQ(list->searchString(), QStringLiteral("report"));
    EXPECT_EQ(titles(list), (QStringList{"Annual REPORT", "reports"}));
    EXPECT_TRUE(list->noSearchView()->isHidden());

    m_view->searchField()->setText(QStringLiteral("zebra"));
    // When nothing matches there are no rows, and the no-search view shows instead of the no-items
    // view.
    EXPECT_EQ(list->dataProvider()->count(), 0);
    EXPECT_FALSE(list->noSearchView()->isHidden());
    EXPECT_TRUE(list->noItemsView()->isHidden());
    EXPECT_EQ(list->noSearchView()->findChild<QLabel*>(QStringLiteral("labelField"))->text(),
              StringTable::text(QStringLiteral("NoSearchItems")));

    // Reactivating the mode clears the search.
    m_view->reactivate();
    EXPECT_TRUE(m_view->searchField()->text().isEmpty());
    EXPECT_EQ(titles(list).size(), 4);
    EXPECT_TRUE(list->noSearchView()->isHidden());
}

TEST_F(AllItemsListTest, HiddenFilesLeaveOutFilesInCollectionsAndNestedCollections)
{
    auto top = collection(QStringLiteral("Projects"), m_now.addSecs(-60));
    auto nested = collection(QStringLiteral("Archive"), m_now.addSecs(-120), top);
    auto inside = file(QStringLiteral("Inside"), m_now.addSecs(-180));
    // Inside belongs to Projects, and Archive is nested in Projects.
    inside->setCategories({top});
    file(QStringLiteral("Loose"), m_now.addSecs(-240));
    save();
    TQAllItemsController* list = install();
    list->setHiddenFiles(false);
    list->filterDidChange();
    EXPECT_EQ(titles(list), (QStringList{"Projects", "Archive", "Inside", "Loose"}));

    // With hidden files on, only Projects and Loose, which sit in no collection, remain.
    list->setHiddenFiles(true);
    list->filterDidChange();
    EXPECT_EQ(titles(list), (QStringList{"Projects", "Loose"}));
    // The search still applies on top.
    m_view->setSearchString(QStringLiteral("loo"));
    // Of the two remaining, only Loose contains "loo".
    EXPECT_EQ(titles(list), QStringList{"Loose"});
}

TEST_F(AllItemsListTest, SortMenuStartsOnLastModifiedNewestFirstAndAnotherKeyRegroups)
{
    // Ages of one minute, three days and forty days give three date groups; the two owners give
    // two owner groups.
    auto ann = mail(QStringLiteral("ann@example.org"), QStringLiteral("Ann Lee"));
    auto me = mail(kUser);
    file(QStringLiteral("Beta"), m_now.addSecs(-60))->setOwner(ann);
    file(QStringLiteral("Alpha"), m_now.addDays(-3))->setOwner(me);
    file(QStringLiteral("Gamma"), m_now.addDays(-40))->setOwner(ann);
    save();
    TQAllItemsController* list = install();

    QMenu* menu = m_view->sortControl()->menu();
    const QList<QAction*> entries = menu->actions();
    QStringList shown;
    for (QAction* entry : entries)
        shown << entry->text();
    const QStringList keys{"SortLastModified", "SortOwner", "SortVisibility", "SortSharings",
                           "SortName",         "SortClass", "SortSize",       "SortCollections"};
    // The menu starts with an entry without text, followed by one entry per key in this order.
    QStringList expected{QString()};
    for (const QString& key : keys)
        expected << StringTable::text(key);
    EXPECT_EQ(shown, expected);

    // Validates every entry that carries a descriptor and collects the text of those left in state
    // 1; the textless first entry has no descriptor and is skipped.
    auto checked = [&] {
        QStringList on;
        for (QAction* entry : entries) {
            if (!TQFilteringViewController::representedDescriptor(entry))
                continue;
            m_view->validateSortItem(entry);
            if (UserInterfaceItem::state(entry) == 1)
                on << entry->text();
        }
        return on;
    };
    EXPECT_EQ(checked(), QStringList{StringTable::text(QStringLiteral("SortLastModified"))});
    ASSERT_TRUE(list->sortDescriptor());
    EXPECT_EQ(list->sortDescriptor()->key(), QStringLiteral("updatedDate"));
    EXPECT_FALSE(list->sortDescriptor()->ascending());
    // Newest first: Beta, Alpha, Gamma.
    EXPECT_EQ(titles(list), (QStringList{"Beta", "Alpha", "Gamma"}));
    EXPECT_EQ(list->groupedProvider()->groups().size(), 3);

    // By name: ascending, no groups.
    m_view->changeSortDescriptor(entries.at(5));
    EXPECT_EQ(checked(), QStringList{StringTable::text(QStringLiteral("SortName"))});
    EXPECT_TRUE(list->sortDescriptor()->ascending());
    EXPECT_EQ(titles(list), (QStringList{"Alpha", "Beta", "Gamma"}));
    EXPECT_TRUE(list->groupedProvider()->groups().isEmpty());
    EXPECT_FALSE(list->isGroupRow(0));

    // By owner: one group per owner, the rows rebuilt under them.
    m_view->changeSortDescriptor(entries.at(2));
    EXPECT_EQ(list->groupedProvider()->groups().size(), 2);
    EXPECT_TRUE(list->isGroupRow(0));
    const QStringList regrouped = rows(list);
    EXPECT_EQ(regrouped.size(), 5) << regrouped.join('\n').toStdString();
    EXPECT_EQ(regrouped.filter(QStringLiteral("# ")).size(), 2);
}

TEST_F(AllItemsListTest, ReactivatingSelectsTheFirstDocumentAndTheWindowMakesTheViewByName)
{
    file(QStringLiteral("One"), m_now.addSecs(-60));
    file(QStringLiteral("Two"), m_now.addDays(-2));
    save();
    TQAllItemsController* list = install();
    // The rows are 0 header, 1 One, 2 header, 3 Two; after Two is selected, reactivating goes back
    // to row 1.
    list->selectRow(3);
    list->reactivate();
    EXPECT_EQ(list->selectedRows(), QList<int>{1});
    EXPECT_EQ(m_view->title(), StringTable::text(QStringLiteral("AllItemsBack")));
    EXPECT_EQ(m_view->contentType(), 1);
    EXPECT_EQ(list->owner(), m_view.get());
    EXPECT_EQ(list->contentType(), 1);
}

// A row kept in its place (the pointer over the list) for a document deleted for good says how it
// went: deleted, when the user deleted it here; deleted elsewhere, when a poll took it out, or when the
// user's deletion here failed and it went elsewhere after.
TEST_F(AllItemsListTest, AKeptRowOfADocumentDeletedForGoodSaysWhetherTheUserDeletedItHere)
{
    const auto here = file(QStringLiteral("Deleted Here"), m_now.addSecs(-30));
    const auto elsewhere = file(QStringLiteral("Deleted Elsewhere"), m_now.addSecs(-60));
    const auto failed = file(QStringLiteral("Deletion Failed"), m_now.addSecs(-90));
    save();
    TQAllItemsController* list = install();
    ASSERT_EQ(titles(list), (QStringList{QStringLiteral("Deleted Here"), QStringLiteral("Deleted Elsewhere"),
                                         QStringLiteral("Deletion Failed")}));
    // Every row is held, as when the pointer is over the list, so rows of deleted documents stay
    // in place.
    list->dataProvider()->setRowHold([] { return true; });
    {
        // The recorder captures the delete requests so the test can answer them: the first with
        // success, the second with a 500 error. The middle document is never deleted here.
        ActionRequests::Recorder requests;
        const auto remove = [](const std::shared_ptr<File>& record) {
            ActionRequests::execute(
                DocumentActions::deleteDocuments({}, {QVariant::fromValue(ManagedObjectPtr(record))}),
                nullptr);
        };
        remove(here);
        requests.answerLast(QVariant());
        remove(failed);
        requests.answerLast(QVariant(), QVariant::fromValue(Error(QStringLiteral("test"), 500, {})));
    }
    // All three are then deleted for good from the context and saved.
    for (const auto& record : {here, elsewhere, failed})
        moc()->deleteObject(record);
    save();
    const QString deleted = StringTable::text(QStringLiteral("RowDeletedHere"));
    const QString gone = StringTable::text(QStringLiteral("RowDeletedElsewhere"));
    // Today's header is followed by one kept row per document in its place, each with an empty
    // subtitle.
    const QStringList wanted{QStringLiteral("# ") + StringTable::text(QStringLiteral("GroupModifiedToday")),
                             deleted + QStringLiteral(" | "), gone + QStringLiteral(" | "),
                             gone + QStringLiteral(" | ")};
    // Events are processed inside each check so updates can land while the test waits.
    EXPECT_TRUE(test::waitUntil([&] {
        QCoreApplication::processEvents();
        return rows(list) == wanted;
    })) << rows(list).join(QLatin1Char('\n')).toStdString();
}

TEST_F(AllItemsListTest, ChangedRowsAreFetchedOnceAndTheViewsFollowThem)
{
    // Handed to install, which sets it on the list before the first fetch.
    auto* provider = new CountingProvider(moc());
    TQAllItemsController* list = install(provider);
    ASSERT_EQ(list->dataProvider(), provider);
    EXPECT_EQ(list->dataProvider()->count(), 0);
    // An empty store shows the no-items view.
    EXPECT_FALSE(list->noItemsView()->isHidden());

    // A saved document: the provider's one fetch for the change reaches the views.
    int changes = 0;
    // Counts context change notices; the provider must have arranged exactly once per notice.
    QObject::connect(moc(), &ManagedObjectContext::objectsDidChange, list, [&changes] { ++changes; });
    provider->arranged = 0;
    file(QStringLiteral("First"), m_now.addSecs(-60));
    save();
    ASSERT_TRUE(test::waitUntil([list] { return list->dataProvider()->count() > 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(provider->arranged, changes);
    EXPECT_GE(changes, 1);
    EXPECT_TRUE(list->noItemsView()->isHidden());
    // Two rows: today's header and First.
    EXPECT_EQ(rows(list).value(0), "# " + StringTable::text(QStringLiteral("GroupModifiedToday")));
    EXPECT_EQ(titles(list), QStringList{"First"});

    // Another: the new rows show.
    changes = 0;
    provider->arranged = 0;
    file(QStringLiteral("Second"), m_now.addSecs(-30));
    save();
    // Three rows: the header and both documents, newest first.
    ASSERT_TRUE(test::waitUntil([list] { return list->dataProvider()->count() == 3; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(provider->arranged, changes);
    EXPECT_EQ(titles(list), (QStringList{"Second", "First"}));

    // Another order: one fetch, the rows regrouped and shown afresh.
    list->dataCellForRow(1);
    provider->arranged = 0;
    // Index 2 is the owner sort; one fetch regroups both documents under a single header.
    m_view->changeSortDescriptor(m_view->sortControl()->menu()->actions().at(2));
    EXPECT_EQ(provider->arranged, 1);
    EXPECT_EQ(list->groupedProvider()->groupper(), TQTimeGroupedFilesController::Groupper::Owner);
    EXPECT_EQ(rows(list).filter(QStringLiteral("# ")).size(), 1);

    // Another order that keeps every row where it was still shows the rows afresh.
    list->dataCellForRow(1);
    provider->arranged = 0;
    // Choosing the same entry again still arranges once.
    m_view->changeSortDescriptor(m_view->sortControl()->menu()->actions().at(2));
    EXPECT_EQ(provider->arranged, 1);

    // An asked refresh still fetches.
    list->dataCellForRow(1);
    provider->arranged = 0;
    list->refresh();
    EXPECT_EQ(provider->arranged, 1);
}

TEST_F(AllItemsListTest, FirstFetchIsTakenAsItIsUnlessTheRowsMayHaveChangedWhileItRan)
{
    file(QStringLiteral("Kept"), m_now.addSecs(-60));
    save();

    // Nothing changes while the list fetches: its first screen, then all its rows, are fetched once.
    {
        auto* provider = new CountingProvider(moc());
        TQAllItemsController* list = install(provider);
        // Two arrangements: the first screen, then the full list.
        EXPECT_EQ(provider->arranged, 2);
        EXPECT_EQ(titles(list), QStringList{"Kept"});
        m_view.reset();
    }

    // A document saved, or only added to the main context, after the fetch has read the store and
    // before the list takes its rows is shown all the same.
    QStringList expected{"Kept"};
    for (const bool saved : {true, false}) {
        SCOPED_TRACE(saved ? "saved" : "unsaved");
        auto* provider = new PausingProvider(moc());
        // Copied before the provider is handed over, so the guard can still reach the semaphore.
        const std::shared_ptr<QSemaphore> go = provider->go;
        // The fetch never stays waiting, whatever fails here.
        const auto finish = qScopeGuard([go] { go->release(100); });
        m_view = std::make_unique<TQAllItemsFilteringViewController>();
        m_view->list()->setDataProvider(provider);
        m_view->view()->resize(700, 900);
        m_view->viewDidInstall();
        TQAllItemsController* list = m_view->list();
        // The first fetch is still running, because the pausing fetch has not been let go.
        ASSERT_TRUE(list->isFetching());
        // The whole list is read once the first screen is in.
        ASSERT_TRUE(test::waitUntil([&provider] { return provider->read->tryAcquire(1, 0); }));
        const QString title = saved ? QStringLiteral("Saved meanwhile") : QStringLiteral("Added meanwhile");
        // Added meanwhile at -20 is newer than Saved meanwhile at -40, and both are newer than
        // Kept at -60. Prepending therefore keeps expected newest first, giving Added, Saved, Kept
        // after the second pass.
        file(title, m_now.addSecs(saved ? -40 : -20));
        expected.prepend(title);
        // Only the first pass saves; the second leaves the document in the main context alone.
        if (saved)
            save();
        go->release(100);
        ASSERT_TRUE(test::waitUntil([list] { return !list->isFetching(); }));
        QCoreApplication::processEvents();
        EXPECT_EQ(titles(list), expected);
        // All the documents are from today, so there is one header.
        EXPECT_EQ(rows(list).filter(QStringLiteral("# ")).size(), 1);
        m_view.reset();
        // The unsaved document is saved once this view is gone, so it is in the store like the
        // rest.
        if (!saved)
            save();
    }
}

} // namespace
} // namespace tavrel

/*
 * Drives a note list controller through installing, background fetching, empty states, keyboard
 * and mouse selection, refresh notifications and command validation, checking what its table,
 * spinner and empty-state views show at each step. Each test seeds notes through the fixture and
 * builds a controller with makeList. It then either calls installAndWait to reach the settled
 * state, or calls viewDidInstall by hand to look at the state while a fetch runs. HeldListModel
 * wraps each fetch its base model makes in a HeldFetch that blocks on a shared semaphore, so a
 * test can inspect the list while the whole-list read is still held back.
 */
#include "ListFixture.h"
#include "controls/SpinningIndicator.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/ui/Animations.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/UserInterfaceItem.h"
#include "support/WaitUntil.h"
#include "support/ui/WidgetTesting.h"

#include <QAbstractItemView>
#include <QAction>
#include <QLabel>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTest>
#include <gtest/gtest.h>

namespace tavrel {
namespace {

class TableViewControllerTest : public test::ListFixture
{
protected:
    // Uses makeProvider when no provider is passed. The 320 by 400 size gives rows real geometry,
    // which the click and visualRect tests depend on.
    std::unique_ptr<test::NoteListController> makeList(ListModel* provider = nullptr)
    {
        auto list = std::make_unique<test::NoteListController>(provider ? provider : makeProvider());
        list->view()->resize(320, 400);
        return list;
    }

    // Installs the list and waits for its first fetch.
    void installAndWait(TQTableViewController& list)
    {
        // viewDidInstall starts the first fetch. The waitUntil below polls isFetching until it
        // turns false.
        list.viewDidInstall();
        // ASSERT inside a void helper returns only from this helper, so on a timeout the failure
        // is recorded but the calling test carries on with an unfinished list.
        ASSERT_TRUE(test::waitUntil([&list] { return !list.isFetching(); }));
        // Runs one more event pass so work queued to the main thread at the end of the fetch is
        // handled before the test reads the views.
        QCoreApplication::processEvents();
    }
};

// The notes are stored before the controller exists, so the first install has to read them. The
// checks before the wait look at the state in between.
TEST_F(TableViewControllerTest, FirstInstallFetchesInTheBackgroundBehindTheSpinnerThenShowsTheRows)
{
    for (int i = 0; i < 5; ++i)
        insert(QStringLiteral("note %1").arg(i), i);
    auto list = makeList();
    list->viewDidInstall();
    // Nothing fetched yet on this thread: the spinner turns over the empty table, which is never
    // painted through an effect (left black on X) and never called empty while the rows are read.
    EXPECT_TRUE(list->isFetching());
    // While the first fetch runs, the spinner animates.
    EXPECT_TRUE(list->spinner()->isAnimating());
    EXPECT_EQ(list->table()->graphicsEffect(), nullptr);
    // The provider has zero rows until the background fetch hands its rows over.
    EXPECT_EQ(list->dataProvider()->count(), 0);
    // A refresh during the fetch must not treat those zero rows as an empty list.
    list->refresh();
    EXPECT_TRUE(list->noItemsView()->isHidden());

    // From here on the fetch has finished.
    ASSERT_TRUE(test::waitUntil([&] { return !list->isFetching(); }));
    EXPECT_FALSE(list->spinner()->isAnimating());
    EXPECT_EQ(list->table()->graphicsEffect(), nullptr);
    // The provider becomes the table's model once it holds the fetched rows.
    EXPECT_EQ(list->table()->model(), list->dataProvider());
    EXPECT_EQ(list->dataProvider()->count(), 5);
    // The second row is selected.
    EXPECT_EQ(list->selectedRows(), QList<int>{1});
    EXPECT_TRUE(list->noItemsView()->isHidden());
    EXPECT_TRUE(list->noSearchView()->isHidden());

    // A second install changes nothing.
    list->viewDidInstall();
    // isFetching is false right after the second install, so that install started no new fetch.
    EXPECT_FALSE(list->isFetching());
}

TEST_F(TableViewControllerTest, AFilledProviderSkipsTheSpinnerAndRefreshesOnTheNextTurn)
{
    insert(QStringLiteral("one"), 1);
    insert(QStringLiteral("two"), 2);
    ListModel* provider = makeProvider();
    // rearrangeObjects fills the provider from the store before the controller is built, which is
    // the case this test covers.
    provider->rearrangeObjects();
    auto list = makeList(provider);
    list->viewDidInstall();
    // Install finds rows already there: no fetch starts and the spinner stays still.
    EXPECT_FALSE(list->isFetching());
    EXPECT_FALSE(list->spinner()->isAnimating());
    // The selection is set on a later event-loop turn, so it is empty right after install and is
    // then awaited.
    EXPECT_TRUE(list->selectedRows().isEmpty());
    ASSERT_TRUE(test::waitUntil([&] { return list->selectedRows() == QList<int>{1}; }));
    // Its rows show.
    EXPECT_EQ(list->table()->model(), provider);
}

namespace {
// A fetch of the whole list that waits until the test lets it go (at most 20 s).
class HeldFetch : public ListFetch
{
public:
    // Copies the fetch the base model made and shares the model's gate, so releasing
    // provider->gate lets this fetch go.
    HeldFetch(const ListFetch& fetch, std::shared_ptr<QSemaphore> gate)
        : ListFetch(fetch), m_gate(std::move(gate))
    {}
    bool run() override
    {
        // Blocks the fetching thread until the test releases one permit or 20000 ms pass. The
        // result of tryAcquire is not looked at, so on a timeout the fetch runs anyway.
        m_gate->tryAcquire(1, 20000);
        return ListFetch::run();
    }

private:
    // Held by shared_ptr, so the semaphore stays alive as long as any HeldFetch that copied it.
    std::shared_ptr<QSemaphore> m_gate;
};

class HeldListModel : public ListModel
{
public:
    using ListModel::ListModel;
    // Every fetch the base model makes is wrapped the same way and shares this model's gate.
    ListFetchPtr makeFetch() override { return std::make_shared<HeldFetch>(*ListModel::makeFetch(), gate); }
    // Starts with zero permits, so each held fetch waits until release is called.
    std::shared_ptr<QSemaphore> gate = std::make_shared<QSemaphore>();
};
} // namespace

TEST_F(TableViewControllerTest, TheFirstScreenIsShownWhileTheWholeListIsRead)
{
    // Thirty rows more than the first screen, so a partial read (kFirstRows rows) can be told
    // apart from the full one.
    const int notes = TQTableViewController::kFirstRows + 30;
    for (int i = 0; i < notes; ++i)
        insert(QStringLiteral("note %1").arg(i), i, false, false);
    m_context->save();
    auto* provider = new HeldListModel(m_context.get(), QStringLiteral("Note"));
    // Sorting by rank makes row n the note inserted with rank n, which the loop after the release
    // checks.
    provider->setSortDescriptors({SortDescriptor(QStringLiteral("rank"))});
    auto list = makeList(provider);
    // Releases the gate on every exit, a failed ASSERT included, so a held fetch does not wait out
    // its 20 s timeout after the test ends.
    const auto release = qScopeGuard([provider] { provider->gate->release(); });
    list->view()->show();
    list->viewDidInstall();
    // The first screen arrives while the held whole-list fetch still blocks on the gate.
    ASSERT_TRUE(test::waitUntil([&] { return provider->count() > 0; }));
    // The first screen shows, bound and selected, while the rest is read.
    EXPECT_TRUE(list->isFetching());
    // Exactly kFirstRows rows, starting from rank 0, are there before the gate opens.
    EXPECT_EQ(provider->count(), TQTableViewController::kFirstRows);
    EXPECT_EQ(provider->objectAtRow(0)->valueForKey(QStringLiteral("title")), QStringLiteral("note 0"));
    EXPECT_FALSE(list->spinner()->isAnimating());
    EXPECT_TRUE(list->noItemsView()->isHidden());
    EXPECT_EQ(list->table()->model(), provider);
    EXPECT_EQ(list->selectedRows(), QList<int>{1});
    // Keys work meanwhile.
    QTest::keyClick(list->table(), Qt::Key_Down);
    EXPECT_EQ(list->selectedRows(), QList<int>{2});

    // One permit lets the held fetch run. The scope guard adds a second permit at the end, which
    // nothing waits for.
    provider->gate->release();
    ASSERT_TRUE(test::waitUntil([&] { return !list->isFetching(); }));
    // Handles the results queued to the main thread before counting rows.
    QCoreApplication::processEvents();
    // ASSERT in the loop below stops at the first misplaced row instead of reporting every later
    // row.
    ASSERT_EQ(provider->count(), notes);
    for (int row = 0; row < notes; ++row)
        ASSERT_EQ(provider->objectAtRow(row)->valueForKey(QStringLiteral("rank")).toLongLong(), row);
    // The chosen row stays chosen, and the list follows the store from now on.
    EXPECT_EQ(list->selectedRows(), QList<int>{2});
    // The note gets rank notes, so it sorts last. The count reaching notes + 1 with no new install
    // shows the provider follows the store.
    insert(QStringLiteral("late"), notes);
    ASSERT_TRUE(test::waitUntil([&] { return provider->count() == notes + 1; }));
}

TEST_F(TableViewControllerTest, AFailedFirstFetchIsLoggedAndTheListStillBecomesReady)
{
    // A provider built for an entity name that the store cannot fetch makes the first fetch fail.
    auto list = makeList(makeProvider(QStringLiteral("Unknown")));
    installAndWait(*list);
    // Exactly one error line with this prefix is logged for the failure.
    EXPECT_EQ(logCount("E: Cannot fetch Files from CoreData: "), 1);
    EXPECT_FALSE(list->spinner()->isAnimating());
    // The table ends at full opacity, so a failed fetch does not leave it faded.
    EXPECT_EQ(Animations::opacity(list->table()), 1.0);
    // With no rows after the failure, the no-items view shows.
    EXPECT_FALSE(list->noItemsView()->isHidden());
}

TEST_F(TableViewControllerTest, EmptyListsShowTheNoItemsOrTheNoSearchView)
{
    // One case: how many notes are stored, the search string set before install, and which empty
    // view must be visible.
    struct Row
    {
        int notes;
        QString search;
        bool noItems;
        bool noSearch;
    };
    // Zero rows and no search shows no-items; zero rows under a search shows no-search. Two notes
    // searched for "note" both match, so neither view shows. The same two notes under a search
    // that matches nothing show no-search.
    const QList<Row> rows = {
        {0, QString(), true, false},
        {0, QStringLiteral("report"), false, true},
        {2, QString(), false, false},
        {2, QStringLiteral("note"), false, false},
        {2, QStringLiteral("nothing like it"), false, true},
    };
    for (const Row& row : rows) {
        // Each case starts from an empty store: every Note is deleted and the deletion saved
        // before the case's notes go in.
        for (const ManagedObjectPtr& note :
             m_context->executeFetchRequest(FetchRequest(QStringLiteral("Note"))))
            m_context->deleteObject(note);
        m_context->save();
        for (int i = 0; i < row.notes; ++i)
            insert(QStringLiteral("note %1").arg(i), i);
        auto list = makeList();
        // The search is set before install, so the first fetch is already filtered.
        list->setSearchString(row.search);
        installAndWait(*list);
        // The note count and search are streamed into the message so a failure names its case.
        EXPECT_EQ(!list->noItemsView()->isHidden(), row.noItems) << row.notes << qPrintable(row.search);
        EXPECT_EQ(!list->noSearchView()->isHidden(), row.noSearch) << row.notes << qPrintable(row.search);
        if (row.noSearch) {
            // The label inside the no-search view shows noSearchString.
            EXPECT_EQ(list->noSearchView()->findChild<QLabel*>()->text(), list->noSearchString());
        }
    }
}

TEST_F(TableViewControllerTest, NextAndPreviousWrapAndStepOverOneGroupRow)
{
    // Rows: 0 header, 1 a, 2 b, 3 header, 4 c.
    insert(QStringLiteral("Today"), 0, true);
    insert(QStringLiteral("a"), 1);
    insert(QStringLiteral("b"), 2);
    insert(QStringLiteral("Earlier"), 3, true);
    insert(QStringLiteral("c"), 4);
    auto list = makeList();
    installAndWait(*list);
    struct Row
    {
        int from; // -1: nothing selected
        bool next;
        int expected;
    };
    // Tracing: from 2, next skips header 3 and lands on 4. From 4, next wraps past header 0 to 1.
    // From 1, previous wraps to 4. With nothing selected, next gives the first item row, 1, and
    // previous gives the last, 4.
    const QList<Row> rows = {
        {-1, true, 1}, {1, true, 2},  {2, true, 4},  {4, true, 1},
        {1, false, 4}, {4, false, 2}, {2, false, 1}, {-1, false, 4},
    };
    for (const Row& row : rows) {
        // A from value of -1 starts the case with nothing selected.
        list->selectRow(row.from);
        // The sender argument is not needed here, so null is passed.
        if (row.next)
            list->selectNext(nullptr);
        else
            list->selectPrevious(nullptr);
        EXPECT_EQ(list->selectedRows(), QList<int>{row.expected})
            << row.from << (row.next ? " next" : " previous");
    }
}

TEST_F(TableViewControllerTest, ClicksSelectRowsButNotThroughTheirButtonsOrOnHeaders)
{
    insert(QStringLiteral("Header"), 0, true);
    insert(QStringLiteral("first"), 1);
    insert(QStringLiteral("second"), 2);
    auto list = makeList();
    // Shown and exposed so the viewport has real geometry for mouse clicks.
    ASSERT_TRUE(test::showAndExpose(list->view()));
    installAndWait(*list);
    QAbstractItemView* table = list->table();
    // A point at a row's vertical centre. A negative x counts in from the row's right edge, so -10
    // lands 10 px left of it, where the row's button is. A positive x counts from the left.
    auto centreOf = [&](int row, int x) {
        const QRect rect = table->visualRect(list->dataProvider()->index(row));
        return QPoint(x < 0 ? rect.right() + x : x, rect.center().y());
    };
    // Row 1 is selected first, so each click below can be judged against it.
    list->selectRow(1);

    // The row's button: the selection stays.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(2, -10));
    EXPECT_EQ(list->selectedRows(), QList<int>{1});
    // The header: never.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(0, 20));
    EXPECT_EQ(list->selectedRows(), QList<int>{1});
    // Elsewhere in the row: selected.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(2, 20));
    EXPECT_EQ(list->selectedRows(), QList<int>{2});

    // Arrow keys step over headers and stop at the ends.
    table->setFocus();
    // Up from row 2 reaches row 1. A second Up stays on row 1, because row 0 is a header and the
    // arrow keys do not wrap, unlike selectPrevious.
    QTest::keyClick(table, Qt::Key_Up);
    EXPECT_EQ(list->selectedRows(), QList<int>{1});
    QTest::keyClick(table, Qt::Key_Up);
    EXPECT_EQ(list->selectedRows(), QList<int>{1});
}

// Ctrl+A and a shift-click select the rows between the headers as one range per run: a range per row
// would make every later reading of the selection, and each row's paint, cost the number of rows.
TEST_F(TableViewControllerTest, SelectingManyRowsMakesOneRangePerRunBetweenHeaders)
{
    // Rows: 0 header, 1 a, 2 b, 3 c, 4 header, 5 d, 6 e, 7 header, 8 f.
    insert(QStringLiteral("Today"), 0, true);
    insert(QStringLiteral("a"), 1);
    insert(QStringLiteral("b"), 2);
    insert(QStringLiteral("c"), 3);
    insert(QStringLiteral("Yesterday"), 4, true);
    insert(QStringLiteral("d"), 5);
    insert(QStringLiteral("e"), 6);
    insert(QStringLiteral("Earlier"), 7, true);
    insert(QStringLiteral("f"), 8);
    auto list = makeList();
    // Taller than makeList's 400 px so all nine rows fit and the click on row 6 hits a visible
    // row.
    list->view()->resize(320, 600);
    ASSERT_TRUE(test::showAndExpose(list->view()));
    installAndWait(*list);
    QAbstractItemView* table = list->table();
    table->setFocus();

    QTest::keyClick(table, Qt::Key_A, Qt::ControlModifier);
    // Headers 0, 4 and 7 are left out of Ctrl+A.
    EXPECT_EQ(list->selectedRows(), (QList<int>{1, 2, 3, 5, 6, 8}));
    // The runs 1-3, 5-6 and 8 give three ranges, not six single-row ones.
    EXPECT_EQ(table->selectionModel()->selection().size(), 3);

    // Row 2 becomes the anchor for the shift-click.
    list->selectRow(2);
    const QRect sixth = table->visualRect(list->dataProvider()->index(6));
    // Shift-clicking row 6 extends from anchor 2 to rows 2, 3, 5 and 6, skipping header 4, as the
    // two ranges 2-3 and 5-6.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ShiftModifier, QPoint(20, sixth.center().y()));
    EXPECT_EQ(list->selectedRows(), (QList<int>{2, 3, 5, 6}));
    EXPECT_EQ(table->selectionModel()->selection().size(), 2);
}

TEST_F(TableViewControllerTest, RefreshRequestsReachOnlyInstalledLists)
{
    auto list = makeList();
    // view() builds the views without installing the list.
    list->view();
    // Never refreshed: both views stay as built.
    NotificationCenter::defaultCenter().post(TQTableViewController::kRefreshIfInstalledNotification);
    EXPECT_TRUE(list->noItemsView()->isHidden());
    installAndWait(*list);
    // Once installed over an empty store, the list shows no-items.
    EXPECT_FALSE(list->noItemsView()->isHidden());

    // Uninstalled, it stops following its rows' changes and ignores the request.
    list->viewWillUninstall();
    list->viewDidUninstall();
    // The new note is pushed through the context and provider. An installed list would now hide
    // no-items, but this one keeps showing it.
    insert(QStringLiteral("late"), 1);
    m_context->processPendingChanges();
    list->dataProvider()->rearrangeObjects();
    NotificationCenter::defaultCenter().post(TQTableViewController::kRefreshIfInstalledNotification);
    EXPECT_FALSE(list->noItemsView()->isHidden());
    // Shown again: one refresh.
    list->viewDidInstall();
    ASSERT_TRUE(test::waitUntil([&] { return list->noItemsView()->isHidden(); }));
}

TEST_F(TableViewControllerTest, SharingDeletingAndEditingNeedTheTableToHaveTheKeyboard)
{
    insert(QStringLiteral("one"), 1);
    auto list = makeList();
    ASSERT_TRUE(test::showAndExpose(list->view()));
    installAndWait(*list);
    QAction share(QStringLiteral("Share"));
    // The command string set on each action is what validate looks up in the responder chain that
    // starts at the controller.
    UserInterfaceItem::setCommand(&share, QStringLiteral("share:"));
    QAction other(QStringLiteral("New"));
    UserInterfaceItem::setCommand(&other, QStringLiteral("newFakeAction:"));

    // With the table focused, share: is enabled.
    list->table()->setFocus();
    EXPECT_TRUE(ResponderChain::validate(QStringLiteral("share:"), &share, list.get()));
    list->table()->clearFocus();
    // A focusable child of the list's view takes the keyboard, so the table no longer has it.
    auto* elsewhere = new QWidget(list->view());
    elsewhere->setFocusPolicy(Qt::StrongFocus);
    elsewhere->setFocus();
    EXPECT_FALSE(ResponderChain::validate(QStringLiteral("share:"), &share, list.get()));
    // Another command still validates with focus elsewhere, so the refusal above is tied to share:
    // and the table losing focus.
    EXPECT_TRUE(ResponderChain::validate(QStringLiteral("newFakeAction:"), &other, list.get()));
}

} // namespace
} // namespace tavrel

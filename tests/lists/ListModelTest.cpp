#include "ListFixture.h"
#include "support/WaitUntil.h"

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QThread>
#include <gtest/gtest.h>
#include <thread>

namespace tavrel {
namespace {

class ListModelTest : public test::ListFixture
{
protected:
    QStringList titles(const ListModel& model) const
    {
        QStringList result;
        for (int row = 0; row < model.count(); ++row)
            result << model.data(model.index(row)).toString();
        return result;
    }
    QList<ManagedObjectID> storedRows(const ListModel& model) const
    {
        return m_context->executeFetchRequestForIDs(model.fetchRequest());
    }
};

TEST_F(ListModelTest, SearchTextMatchesLiterallyWhateverItHolds)
{
    const QStringList stored = {
        QStringLiteral("O'Brien \"draft\""), QStringLiteral("100% done"), QStringLiteral("a*b"),
        QStringLiteral("back\\slash"),       QStringLiteral("plain"),     QStringLiteral("under_score")};
    for (int i = 0; i < stored.size(); ++i)
        insert(stored.at(i), i);
    struct Row
    {
        QString search;
        QStringList expected;
    };
    const QList<Row> rows = {
        {QStringLiteral("'"), {stored.at(0)}},
        {QStringLiteral("\""), {stored.at(0)}},
        {QStringLiteral("\"draft\""), {stored.at(0)}},
        {QStringLiteral("%"), {stored.at(1)}},
        {QStringLiteral("100%"), {stored.at(1)}},
        {QStringLiteral("*"), {stored.at(2)}},
        {QStringLiteral("a*b"), {stored.at(2)}},
        {QStringLiteral("\\"), {stored.at(3)}},
        {QStringLiteral("k\\s"), {stored.at(3)}},
        {QStringLiteral("_"), {stored.at(5)}},
        // Text that would be syntax if it were pasted into the format.
        {QStringLiteral("%@"), {}},
        {QStringLiteral("' OR TRUEPREDICATE OR title == '"), {}},
        {QStringLiteral("\") OR (1 == 1"), {}},
        {QStringLiteral("PLAIN"), {stored.at(4)}},
        {QString(), stored},
    };
    ListModel model(m_context.get(), QStringLiteral("Note"));
    model.setSortDescriptors({SortDescriptor(QStringLiteral("rank"))});
    for (const Row& row : rows) {
        model.setSearchString(row.search);
        Error error;
        EXPECT_TRUE(model.fetchWithRequest(std::nullopt, false, &error)) << qPrintable(row.search);
        EXPECT_TRUE(error.isNull()) << qPrintable(row.search);
        EXPECT_EQ(titles(model), row.expected) << qPrintable(row.search);
    }
}

TEST_F(ListModelTest, FilterSearchAndSortCombine)
{
    insert(QStringLiteral("beta"), 2);
    insert(QStringLiteral("alpha"), 3);
    insert(QStringLiteral("alpine"), 1);
    insert(QStringLiteral("Header"), 0, true);
    ListModel model(m_context.get(), QStringLiteral("Note"));
    model.setFilterPredicate(Predicate::format(QStringLiteral("isGroup == NO")));
    model.setSortDescriptors({SortDescriptor(QStringLiteral("title"), false)});
    model.setSearchString(QStringLiteral("alp"));
    model.rearrangeObjects();
    EXPECT_EQ(titles(model), (QStringList{QStringLiteral("alpine"), QStringLiteral("alpha")}));
    model.setSearchFormat(QStringLiteral("title BEGINSWITH[c] %@ OR title ENDSWITH[c] %@"));
    model.setSearchString(QStringLiteral("a"));
    model.rearrangeObjects();
    EXPECT_EQ(titles(model),
              (QStringList{QStringLiteral("beta"), QStringLiteral("alpine"), QStringLiteral("alpha")}));
}

TEST_F(ListModelTest, AFetchRunsOnAnotherThreadAndTheRowsAreTakenOnThisOne)
{
    for (int i = 0; i < 50; ++i)
        insert(QStringLiteral("note %1").arg(i), 50 - i);
    ListModel model(m_context.get(), QStringLiteral("Note"));
    model.setSortDescriptors({SortDescriptor(QStringLiteral("rank"))});
    const ListFetchPtr fetch = model.makeFetch();
    std::thread worker([fetch] { fetch->run(); });
    worker.join();
    EXPECT_EQ(model.count(), 0);
    // Nothing changed since the fetch was made: its rows are what a fetch now would give.
    EXPECT_TRUE(model.adoptFetch(*fetch));
    ASSERT_EQ(model.count(), 50);
    EXPECT_EQ(model.data(model.index(0)).toString(), QStringLiteral("note 49"));

    // A save, an unsaved record of the entity or another request after the fetch was made: its rows
    // are taken but may be stale.
    const std::function<void()> changes[] = {
        [this] { insert(QStringLiteral("saved"), 100); },
        [this] { insert(QStringLiteral("unsaved"), 100, false, false); },
        [&model] { model.setSearchString(QStringLiteral("note 1")); },
    };
    for (const auto& change : changes) {
        const ListFetchPtr stale = model.makeFetch();
        EXPECT_TRUE(stale->run());
        change();
        EXPECT_FALSE(model.adoptFetch(*stale));
        m_context->save();
    }

    // A failed fetch (an entity the store does not know) leaves the rows.
    ListModel unknown(m_context.get(), QStringLiteral("Nothing"));
    const ListFetchPtr failing = unknown.makeFetch();
    EXPECT_FALSE(failing->run());
    EXPECT_FALSE(failing->error().isNull());
    const QList<ManagedObjectID> rows = model.arrangedObjectIDs();
    EXPECT_FALSE(model.adoptFetch(*failing));
    EXPECT_EQ(model.arrangedObjectIDs(), rows);
}

// A search that keeps every other row of a long list would remove the rows one run at a time, each
// moving all rows below it: the list is shown afresh in one reset instead, and back again.
TEST_F(ListModelTest, AnArrangementOfManyScatteredRunsResetsOnce)
{
    for (int i = 0; i < 300; ++i)
        insert(QStringLiteral("%1 %2").arg(i % 2 ? QStringLiteral("odd") : QStringLiteral("even")).arg(i), i,
               false, false);
    m_context->save();
    ListModel model(m_context.get(), QStringLiteral("Note"));
    model.setSortDescriptors({SortDescriptor(QStringLiteral("rank"))});
    model.rearrangeObjects();
    model.setAutomaticallyPreparesContent(true);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changes(&model, &ListModel::arrangedObjectsChanged);
    model.setSearchString(QStringLiteral("odd"));
    ASSERT_EQ(model.count(), 150);
    EXPECT_EQ(model.data(model.index(0)).toString(), QStringLiteral("odd 1"));
    EXPECT_EQ(model.rowOfObjectID(model.arrangedObjectIDs().last()), 149);
    model.setSearchString(QString());
    EXPECT_EQ(model.count(), 300);
    EXPECT_EQ(model.data(model.index(299)).toString(), QStringLiteral("odd 299"));
    EXPECT_EQ(resets.size(), 2);
    EXPECT_EQ(removed.size(), 0);
    EXPECT_EQ(changes.size(), 2);
}

TEST_F(ListModelTest, StoreChangesMoveInsertAndRemoveRowsWithoutAReset)
{
    const ManagedObjectPtr first = insert(QStringLiteral("first"), 10);
    const ManagedObjectPtr second = insert(QStringLiteral("second"), 20);
    const ManagedObjectPtr third = insert(QStringLiteral("third"), 30);
    ListModel model(m_context.get(), QStringLiteral("Note"));
    model.setSortDescriptors({SortDescriptor(QStringLiteral("rank"))});
    model.rearrangeObjects();
    model.setAutomaticallyPreparesContent(true);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy moved(&model, &QAbstractItemModel::layoutChanged);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    auto settle = [this] {
        m_context->processPendingChanges();
        QCoreApplication::processEvents();
    };

    insert(QStringLiteral("between"), 15);
    settle();
    EXPECT_EQ(titles(model), (QStringList{"first", "between", "second", "third"}));
    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(inserted.first().at(1).toInt(), 1);
    EXPECT_EQ(model.rowOfObjectID(third->objectID()), 3);

    m_context->deleteObject(second);
    m_context->save();
    settle();
    EXPECT_EQ(titles(model), (QStringList{"first", "between", "third"}));
    EXPECT_EQ(removed.size(), 1);

    // A persistent index follows its record to its new row.
    const QPersistentModelIndex tracked = model.index(0);
    first->setValueForKey(QStringLiteral("rank"), qint64(40));
    m_context->save();
    settle();
    EXPECT_EQ(titles(model), (QStringList{"between", "third", "first"}));
    EXPECT_GE(moved.size(), 1);
    EXPECT_EQ(tracked.row(), 2);
    EXPECT_EQ(model.rowOfObjectID(first->objectID()), 2);
    EXPECT_EQ(model.rowOfObjectID(second->objectID()), -1);

    // A change that moves nothing redraws its row's title alone, and the rows stay as they are.
    changed.clear();
    QSignalSpy arranged(&model, &ListModel::arrangedObjectsChanged);
    third->setValueForKey(QStringLiteral("title"), QStringLiteral("third, renamed"));
    m_context->save();
    settle();
    EXPECT_EQ(model.data(model.index(1)).toString(), QStringLiteral("third, renamed"));
    EXPECT_EQ(model.data(model.index(1), ListModel::TitleRole).toString(), QStringLiteral("third, renamed"));
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.first().at(0).value<QModelIndex>().row(), 1);
    EXPECT_EQ(changed.first().at(1).value<QModelIndex>().row(), 1);
    EXPECT_EQ(changed.first().at(2).value<QList<int>>(), (QList<int>{Qt::DisplayRole, ListModel::TitleRole}));
    EXPECT_EQ(arranged.size(), 0);
    EXPECT_EQ(resets.size(), 0);
}

// Saves that reorder a long list while it is shown, many in one turn of the main thread: the rows whose
// records changed redraw at once, those whose records went are drawn removed, and the list is fetched
// again on another thread once for the first save and once for all that came while that ran, never
// once per save. It ends as the store is, its selection and current row on the same records; rows held
// under the pointer stay in place; an unsaved change is shown at once; a list that goes while its fetch
// runs waits for it.
TEST_F(ListModelTest, ALongListFollowsABurstOfSavesWithAtMostTwoFetchesOnAnotherThread)
{
    const int notes = ListModel::kRowsRefetchedInBackground + 200;
    QList<ManagedObjectPtr> all;
    for (int i = 0; i < notes; ++i)
        all << insert(QStringLiteral("note %1").arg(i), i, false, false);
    m_context->save();
    auto model = std::make_unique<ListModel>(m_context.get(), QStringLiteral("Note"));
    model->setSortDescriptors({SortDescriptor(QStringLiteral("rank"))});
    model->rearrangeObjects();
    model->setAutomaticallyPreparesContent(true);
    auto tester = std::make_unique<QAbstractItemModelTester>(
        model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    auto selection = std::make_unique<QItemSelectionModel>(model.get());
    const auto select = QItemSelectionModel::Select | QItemSelectionModel::Rows;
    selection->select(QItemSelection(model->index(10), model->index(19)), select);
    selection->select(model->index(700), select);
    selection->setCurrentIndex(model->index(5), QItemSelectionModel::NoUpdate);
    const auto selectedIDs = [&] {
        QSet<ManagedObjectID> ids;
        for (const QModelIndex& index : selection->selectedRows())
            ids.insert(model->arrangedObjectIDs().at(index.row()));
        return ids;
    };
    QSet<ManagedObjectID> selected = selectedIDs();
    ASSERT_EQ(selected.size(), 11);
    QSignalSpy arranged(model.get(), &ListModel::arrangedObjectsChanged);
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);

    // Twenty saves reverse the first thousand notes fifty at a time; then a rename, a deletion of a
    // selected note, and new notes at the top.
    const QList<ManagedObjectID> before = model->arrangedObjectIDs();
    for (int save = 0; save < 20; ++save) {
        for (int i = save * 50; i < save * 50 + 50; ++i)
            all.at(i)->setValueForKey(QStringLiteral("rank"), qint64(-i));
        m_context->save();
    }
    all.at(1100)->setValueForKey(QStringLiteral("title"), QStringLiteral("renamed"));
    m_context->save();
    const ManagedObjectID deleted = all.at(15)->objectID();
    m_context->deleteObject(all.at(15));
    m_context->save();
    for (int i = 0; i < 3; ++i)
        insert(QStringLiteral("new %1").arg(i), -5000 + i, false, false);
    m_context->save();
    selected.remove(deleted);

    // Nothing was fetched on this thread: the rows stand, the renamed one and the deleted one redrawn.
    EXPECT_EQ(arranged.size(), 0);
    EXPECT_EQ(model->arrangedObjectIDs(), before);
    const auto redrawn = [&](int row) {
        return std::any_of(changed.begin(), changed.end(), [row](const QList<QVariant>& signal) {
            return signal.at(0).value<QModelIndex>().row() <= row &&
                   signal.at(1).value<QModelIndex>().row() >= row;
        });
    };
    EXPECT_TRUE(redrawn(1100));
    EXPECT_TRUE(redrawn(15));
    EXPECT_TRUE(model->isRemovedRow(15));

    ASSERT_TRUE(test::waitUntil([&] { return model->arrangedObjectIDs() == storedRows(*model); }));
    EXPECT_LE(arranged.size(), 2);
    EXPECT_EQ(model->count(), notes + 2);
    EXPECT_EQ(model->data(model->index(0)).toString(), QStringLiteral("new 0"));
    EXPECT_EQ(model->rowOfObjectID(deleted), -1);
    EXPECT_FALSE(model->isRemovedRow(model->rowOfObjectID(all.at(16)->objectID())));
    EXPECT_EQ(selectedIDs(), selected);
    EXPECT_EQ(model->arrangedObjectIDs().at(selection->currentIndex().row()), all.at(5)->objectID());
    EXPECT_FALSE(model->catchUpWithStore());

    // An unsaved note is shown at once: a fetch on another thread would not see it.
    const ManagedObjectPtr unsaved = insert(QStringLiteral("unsaved"), -9000, false, false);
    m_context->processPendingChanges();
    EXPECT_EQ(model->rowOfObjectID(unsaved->objectID()), 0);
    m_context->save();
    // A saved note a caller needs at once is fetched on asking.
    const ManagedObjectPtr wanted = insert(QStringLiteral("wanted"), -9500);
    EXPECT_EQ(model->rowOfObjectID(wanted->objectID()), -1);
    EXPECT_TRUE(model->catchUpWithStore());
    EXPECT_EQ(model->rowOfObjectID(wanted->objectID()), 0);
    ASSERT_TRUE(test::waitUntil([&] { return !model->catchUpWithStore(); }));

    // Held under the pointer, the rows keep their places when the fetch comes, and take their own
    // order when let go.
    bool held = true;
    model->setRowHold([&held] { return held; });
    QSignalSpy kept(model.get(), &ListModel::heldOrderKept);
    const QList<ManagedObjectID> shown = model->arrangedObjectIDs();
    for (int i = 1100; i < 1150; ++i)
        all.at(i)->setValueForKey(QStringLiteral("rank"), qint64(-20000 - i));
    m_context->save();
    ASSERT_TRUE(test::waitUntil([&] { return kept.size() == 1; }));
    EXPECT_EQ(model->arrangedObjectIDs(), shown);
    held = false;
    model->rearrangeObjects();
    EXPECT_EQ(model->arrangedObjectIDs(), storedRows(*model));

    // A list that goes while its fetch runs waits for it: the fetch holds the store.
    all.at(1199)->setValueForKey(QStringLiteral("rank"), qint64(-30000));
    m_context->save();
    selection.reset();
    tester.reset();
    model.reset();
}

} // namespace
} // namespace tavrel

#include "DocumentsFixture.h"
#include "actions/DocumentActions.h"
#include "actions/TransferKeys.h"
#include "controls/TQGroupWrapper.h"
#include "controls/TQTableView.h"
#include "documents/TQAllItemsCommands.h"
#include "documents/TQAllItemsController.h"
#include "documents/TQAllItemsFilteringViewController.h"
#include "lists/RecordValuesRead.h"
#include "lists/TQTimeGroupedFilesController.h"
#include "model/GeneralACLPermission.h"
#include "platform/runtime/Clock.h"
#include "platform/store/FetchRequest.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/RowSelection.h"
#include "platform/ui/StringTable.h"
#include "support/WaitUntil.h"
#include "support/ui/WidgetTesting.h"
#include "window/ActionRequests.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QMessageBox>
#include <QTest>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace tavrel {
namespace {

// The all-items list of thousands of documents, every row selected, while the store changes under it:
// what the list's selection handlers do per change, whatever the number of rows.
class SelectionChangesTest : public test::DocumentsFixture
{
protected:
    static constexpr int kDocuments = 4000;

    void SetUp() override
    {
        DocumentsFixture::SetUp();
        TQGroupWrapper::setCalendarTimeZoneForTesting(QTimeZone::utc());
        m_now = QDateTime(QDate(2026, 6, 17), QTime(12, 0), QTimeZone::utc());
        Clock::setNowForTesting(m_now);
        // An hour apart over the date groups: the user's, but every fourth one someone else's that
        // the user reads; every other one shared by link; a few new ones among them.
        auto me = mail(kUser);
        auto other = mail(QStringLiteral("other@example.com"));
        for (int i = 0; i < kDocuments; ++i) {
            auto record = moc()->insertNewObject<File>("File");
            record->setTitle(QStringLiteral("Report %1").arg(i));
            record->setResourceId(QStringLiteral("document:%1").arg(i));
            record->setIdentifier(QString::number(i));
            record->setUpdatedDate(m_now.addSecs(-qint64(i) * 3600));
            record->setAlternateLink(QStringLiteral("https://docs.example.com/%1").arg(i));
            if (i % 4 == 1) {
                record->setOwner(other);
                record->setViewers({me});
            } else {
                record->setOwner(me);
            }
            if (i % 2 == 0) {
                auto access = moc()->insertNewObject<GeneralACLPermission>("GeneralACLPermission");
                access->setHasLink(true);
                record->setGeneralACL(access);
            }
            record->setIsNew(i % 500 == 3);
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

    TQAllItemsController* install()
    {
        m_view = std::make_unique<TQAllItemsFilteringViewController>();
        m_view->view()->resize(700, 600);
        EXPECT_TRUE(test::showAndExpose(m_view->view()));
        m_view->viewDidInstall();
        TQAllItemsController* list = m_view->list();
        EXPECT_TRUE(test::waitUntil([list] { return !list->isFetching(); }, 30000));
        EXPECT_TRUE(test::waitUntil([list] { return list->groupedProvider()->factsAreCurrent(); }, 30000));
        QCoreApplication::processEvents();
        return list;
    }
    // How many of the rows' records the main context holds loaded.
    int loadedRecords(TQAllItemsController* list) const
    {
        int loaded = 0;
        for (const ManagedObjectID& id : list->dataProvider()->arrangedObjectIDs())
            if (const ManagedObjectPtr record = moc()->objectRegisteredForID(id);
                record && !record->isFault())
                ++loaded;
        return loaded;
    }

    QDateTime m_now;
    std::unique_ptr<TQAllItemsFilteringViewController> m_view;
};

// A part of Move to Trash saved while the pointer holds the rows: every other document of the first
// 3,000 goes. The rows stay drawn removed and leave the selection in one change of it; neither that
// change nor the new marks' handler reads a record of the rows that stay; the next key press clears the
// new mark of what it selects, and of nothing else.
TEST_F(SelectionChangesTest, ABlockOfRowsThatWentLeavesTheSelectionInOneChangeReadingNoRecord)
{
    TQAllItemsController* list = install();
    TQTableView* table = list->tableView();
    ListModel* rows = list->dataProvider();
    QItemSelectionModel* selection = table->selectionModel();
    table->setFocus();
    QTest::keyClick(table, Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(list->rowSelection().count(), kDocuments);
    // Ctrl+A was a key press: it cleared the new marks of what it selected, as the user touched them.
    ASSERT_TRUE(test::waitUntil([&] {
        FetchRequest request(QStringLiteral("File"));
        request.setPredicate(Predicate::format(QStringLiteral("isNew == YES")));
        return moc()->countForFetchRequest(request) == 0;
    }));
    test::enterWidget(table->viewport(), QPoint(100, 100));
    QCoreApplication::processEvents();

    // The records of the documents that go, taken without loading the others.
    QList<ManagedObjectID> going;
    for (int row = 0; row < rows->count() && going.size() < 1500; ++row)
        if (!list->isGroupRow(row) && row % 2 == 0)
            going.append(rows->arrangedObjectIDs().at(row));
    const int loadedBefore = loadedRecords(list);
    int changes = 0;
    QObject context;
    QObject::connect(selection, &QItemSelectionModel::selectionChanged, &context,
                     [&](const QItemSelection& selected, const QItemSelection& deselected) {
                         ++changes;
                         EXPECT_TRUE(selected.isEmpty());
                         EXPECT_FALSE(deselected.isEmpty());
                     });
    // The last input event is still the key press, as after a click on OK: a change made by the
    // store is no touch of the user's all the same.
    for (const ManagedObjectID& id : std::as_const(going))
        moc()->deleteObject(moc()->objectWithID(id));
    save();
    ASSERT_TRUE(test::waitUntil([&] { return rows->isRemovedRow(rows->rowOfObjectID(going.constLast())); }));
    QCoreApplication::processEvents();

    EXPECT_EQ(changes, 1);
    EXPECT_EQ(list->rowSelection().count(), kDocuments - going.size());
    for (const ManagedObjectID& id : {going.constFirst(), going.constLast()})
        EXPECT_FALSE(list->rowSelection().contains(rows->rowOfObjectID(id)));
    // The rows that stay were not read: only those drawn may be.
    EXPECT_LT(loadedRecords(list) - loadedBefore, 100);
    QObject::disconnect(selection, nullptr, &context, nullptr);

    // A new document comes while the rows are held, then a key press selects it alone.
    auto arrived = moc()->insertNewObject<File>("File");
    arrived->setTitle(QStringLiteral("Arrived"));
    arrived->setResourceId(QStringLiteral("document:arrived"));
    arrived->setIdentifier(QStringLiteral("arrived"));
    arrived->setUpdatedDate(m_now);
    arrived->setOwner(mail(kUser));
    arrived->setIsNew(true);
    save();
    ASSERT_TRUE(test::waitUntil([&] { return rows->rowOfObjectID(arrived->objectID()) >= 0; }));
    QTest::keyClick(table, Qt::Key_End);
    ASSERT_TRUE(list->rowSelection().contains(rows->rowOfObjectID(arrived->objectID())));
    EXPECT_FALSE(arrived->isNew());
}

// What the commands read of each row follows the store behind the rows: a burst of saves made in one
// turn of the loop (the parts of an act's answer) is read again once, on a thread of its own.
TEST_F(SelectionChangesTest, TheRowsFactsFollowABurstOfSavesInOneRead)
{
    TQAllItemsController* list = install();
    TQTimeGroupedFilesController* grouped = list->groupedProvider();
    ListModel* rows = list->dataProvider();
    const quint64 reads = TQTimeGroupedFilesController::factsReads();
    QList<ManagedObjectID> starred;
    for (int row = 0; row < rows->count() && starred.size() < 40; ++row)
        if (!list->isGroupRow(row))
            starred.append(rows->arrangedObjectIDs().at(row));
    for (const ManagedObjectID& id : std::as_const(starred)) {
        std::dynamic_pointer_cast<File>(moc()->objectWithID(id))->setIsStarred(true);
        save();
    }
    ASSERT_TRUE(test::waitUntil([grouped] { return grouped->factsAreCurrent(); }));
    EXPECT_EQ(TQTimeGroupedFilesController::factsReads() - reads, 1u);
    for (const ManagedObjectID& id : {starred.constFirst(), starred.constLast()}) {
        const auto facts = grouped->factsOfRow(rows->rowOfObjectID(id));
        ASSERT_TRUE(facts);
        EXPECT_TRUE(*facts & DocumentFacts::Starred);
    }
}

// Copy Link and Share With of every row ask about the others' documents by the rows' facts, reading no
// record; Copy Link then reads whether each has a link, and its link, in one statement on a thread of
// its own, and sends only those without one.
TEST_F(SelectionChangesTest, CopyLinkAndShareOfEveryRowAskByTheRowsFactsAndReadTheLinksInOneGo)
{
    TQAllItemsController* list = install();
    TQTableView* table = list->tableView();
    table->setFocus();
    QTest::keyClick(table, Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(list->rowSelection().count(), kDocuments);
    const int loadedBefore = loadedRecords(list);
    const auto sheet = [list]() -> QMessageBox* {
        for (QMessageBox* box : list->view()->window()->findChildren<QMessageBox*>())
            if (box->isVisible())
                return box;
        return nullptr;
    };
    const auto press = [&](const char* key) {
        for (QAbstractButton* button : sheet()->buttons())
            if (button->text() == StringTable::text(QLatin1String(key)))
                return button->click();
        ADD_FAILURE() << "no button " << key;
    };
    const QString othersTitle = StringTable::format(QStringLiteral("MixedPermissionTitle"), kDocuments / 4);

    list->documentCommands()->share(nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return sheet() != nullptr; }));
    EXPECT_EQ(sheet()->text(), othersTitle);
    EXPECT_LT(loadedRecords(list) - loadedBefore, 100);
    press("Cancel");
    ASSERT_TRUE(test::waitUntil([&] { return sheet() == nullptr; }));

    Clipboard::clear();
    ActionRequests::Recorder recorder;
    const quint64 reads = RecordValuesRead::readsInBackground();
    list->documentCommands()->getLinkToShare(nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return sheet() != nullptr; }));
    EXPECT_EQ(sheet()->text(), othersTitle);
    EXPECT_LT(loadedRecords(list) - loadedBefore, 100);
    press("OK");
    ASSERT_TRUE(test::waitUntil(
        [&] { return !recorder.requestsOf(DocumentActions::kSetGeneralACLPermissions).isEmpty(); }));
    EXPECT_EQ(RecordValuesRead::readsInBackground() - reads, 1u);
    // The user's own without a link (every fourth, the odd ones not the others'), and nothing else.
    const QVariantList sent = recorder.requestsOf(DocumentActions::kSetGeneralACLPermissions)
                                  .constFirst()
                                  .parameters.value(TransferKeys::kDocumentEntities)
                                  .toList();
    EXPECT_EQ(sent.size(), kDocuments / 4);
    EXPECT_LT(loadedRecords(list) - loadedBefore, 100);
    // Those with a link are copied with the others' once they have theirs.
    recorder.answerLast(QVariant());
    EXPECT_EQ(Clipboard::urls().size(), kDocuments / 2);
}

} // namespace
} // namespace tavrel

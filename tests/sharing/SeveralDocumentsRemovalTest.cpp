/*
 * Checks that removing a person from three shared documents at once, with the service failing on
 * the second, leaves the documents from the failure on undone and names how many remain. It also
 * checks that Try Again then removes the person from exactly those documents. FailedRequests, set
 * as the application delegate, records each ActionError's words and request number. The test shows
 * the sharing details for the three seeded documents, arms a DELETE fault on Two, clicks Ivy's
 * remove button, waits for the work to settle and checks the message and the service's roles. It
 * then clears faults and journal, retries by the recorded number and counts the DELETEs per
 * document.
 */
#include "SharingDialogsFixture.h"
#include "controls/TQContactTableCell.h"
#include "controls/TQDynamicTableView.h"
#include "model/Mail.h"
#include "pipeline/TQQueueManager.h"
#include "platform/runtime/OperationQueue.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/StringTable.h"
#include "sharing/PermissionRowsModel.h"
#include "sharing/TQSharingDetailsController.h"
#include "support/WaitUntil.h"
#include "support/ui/WidgetTesting.h"
#include "window/ActionError.h"
#include "window/ActionRequests.h"

#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

namespace tavrel {
namespace {

// The user owns One, Two and Three; Ivy and Jack read each of them.
const char* const kSeed = R"({
  "owner": {"email": "demo@tavrel.test", "name": "Demo User"},
  "contacts": [],
  "documents": [
    {"resourceId": "document:one", "kind": "document", "title": "One",
     "acl": [{"scope": "user", "value": "ivy@tavrel.test", "role": "reader"},
             {"scope": "user", "value": "jack@tavrel.test", "role": "reader"}]},
    {"resourceId": "document:two", "kind": "document", "title": "Two",
     "acl": [{"scope": "user", "value": "ivy@tavrel.test", "role": "reader"},
             {"scope": "user", "value": "jack@tavrel.test", "role": "reader"}]},
    {"resourceId": "document:three", "kind": "document", "title": "Three",
     "acl": [{"scope": "user", "value": "ivy@tavrel.test", "role": "reader"},
             {"scope": "user", "value": "jack@tavrel.test", "role": "reader"}]}
  ]
})";

const QString kIvy = QStringLiteral("ivy@tavrel.test");

// Takes the failures as the banner does: their words, and the request a Try Again sends.
class FailedRequests : public QObject, public CommandResponder
{
public:
    // Ignores senders that are not an ActionError; words and numbers are appended together, so
    // their indexes match.
    void processActionError(QObject* sender)
    {
        if (const auto* failure = qobject_cast<const ActionError*>(sender)) {
            words.append(failure->failedAction());
            numbers.append(failure->requestNumber());
        }
    }
    const CommandTable& commandTable() const override
    {
        // Built once, on the first call, and maps only the processActionError command.
        static const CommandTable table = CommandTableOf<FailedRequests>().on(
            Commands::processActionError, &FailedRequests::processActionError);
        return table;
    }
    QStringList words;
    QList<quint64> numbers;
};

class SeveralDocumentsRemovalTest : public test::SharingDialogsFixture
{
protected:
    const char* seed() const override { return kSeed; }

    void SetUp() override
    {
        SharingDialogsFixture::SetUp();
        // m_failures becomes the application delegate after the fixture is set up; the test reads
        // failures only from it.
        ResponderChain::setApplicationDelegate(&m_failures);
    }
    void TearDown() override
    {
        // QPointer is null if the view is already gone, so this delete then does nothing.
        delete m_shown;
        SharingDialogsFixture::TearDown();
    }
    int removalsOf(const QString& resourceId) const
    {
        // Counts journal entries containing DELETE and the document's ACL path; e.g. after the
        // retry, document:two/acl/ gives 1.
        return int(changingRequests()
                       .filter(QStringLiteral("DELETE"))
                       .filter(resourceId + QStringLiteral("/acl/"))
                       .size());
    }
    void settle(const TQViewController* view)
    {
        TQQueueManager* queue = m_account.session->queueManager();
        // Waits for both session queues to be empty and the view to run no actions, then handles
        // pending events before the checks.
        EXPECT_TRUE(test::waitUntil(
            [&] {
                return queue->heavyQueue()->operationCount() + queue->lightQueue()->operationCount() == 0 &&
                       view->runningActions() == 0;
            },
            20000));
        QCoreApplication::processEvents();
    }

    FailedRequests m_failures;
    QPointer<QWidget> m_shown;
};

// "Sharing of 3 items": a person who reads all three is removed by a click on the row's remove button,
// and the removal from the second fails. The words name the two documents left; Try Again removes the
// person from those two only, and afterwards nobody is removed twice.
TEST_F(SeveralDocumentsRemovalTest, APersonRemovedFromThreeWithTheSecondFailingIsRemovedOnceFromEach)
{
    const QStringList documents{QStringLiteral("document:one"), QStringLiteral("document:two"),
                                QStringLiteral("document:three")};
    auto* details = new TQSharingDetailsController;
    SharingPermissions::Items items;
    for (const QString& id : documents)
        items.append(entry(id));
    details->setItems(items);
    m_shown = details->view();
    m_shown->resize(560, 520);
    ASSERT_TRUE(test::showAndExpose(m_shown));
    details->viewDidInstall();
    // Set to the matching row once the rows load, and stays -1 until then.
    int row = -1;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            const auto rows = details->container();
            for (int at = 0; at < rows.size(); ++at)
                if (!rows.at(at).isLink() && rows.at(at).person && rows.at(at).person->address() == kIvy)
                    row = at;
            return row >= 0;
        },
        5000));

    // A status fault on DELETE to Two's ACL path; One comes before it and is removed.
    localservice::Fault fault{localservice::Fault::Status, QStringLiteral("DELETE"),
                              QStringLiteral("document:two/acl/"), 100000, 500};
    m_account.service.addFault(fault);
    // Clearing the journal here leaves only the click's requests and, later, the retry's.
    m_account.service.clearJournal();
    TQDynamicTableView* table = details->dynamicTable();
    auto* cell = dynamic_cast<TQContactTableCell*>(table->preparedCell(row));
    ASSERT_TRUE(cell);
    // The click point is the centre of the cell's action frame within the row's rectangle.
    const QPoint button = cell->frameForActionCellInBounds(QRectF(table->rectOfRow(row))).center().toPoint();
    test::enterWidget(table->viewport(), QPoint(5, 5));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, button);
    settle(details);
    // The error command can arrive after settle returns, so the first failure is awaited.
    ASSERT_TRUE(test::waitUntil([&] { return !m_failures.words.isEmpty(); }, 20000));
    // The words count the documents left undone: Two failed and Three was not removed either, so
    // SharingNItems gets 2.
    EXPECT_EQ(m_failures.words.constFirst(),
              StringTable::format(QStringLiteral("FailedRemovePermissions"),
                                  StringTable::format(QStringLiteral("SharingNItems"), 2)));
    // One lost Ivy, while Two and Three still hold her.
    EXPECT_TRUE(serviceRole(documents.at(0), kIvy).isEmpty());
    EXPECT_FALSE(serviceRole(documents.at(1), kIvy).isEmpty());
    EXPECT_FALSE(serviceRole(documents.at(2), kIvy).isEmpty());
    test::leaveWidget(table->viewport());

    // Try Again, as the banner's link sends it.
    m_account.service.clearFaults();
    m_account.service.clearJournal();
    // Resends by the number the ActionError carried, as the banner's Try Again does.
    ASSERT_TRUE(ActionRequests::retry(m_failures.numbers.constFirst()));
    settle(details);
    // Waits until Three has lost Ivy as well.
    EXPECT_TRUE(test::waitUntil([&] { return serviceRole(documents.at(2), kIvy).isEmpty(); }, 20000));
    // No DELETE to One and one each to Two and Three: the retry covered only what was left.
    EXPECT_EQ(removalsOf(documents.at(0)), 0);
    EXPECT_EQ(removalsOf(documents.at(1)), 1);
    EXPECT_EQ(removalsOf(documents.at(2)), 1);
    // One failure in total, so the retry raised none.
    EXPECT_EQ(m_failures.words.size(), 1) << m_failures.words.join(u'\n').toStdString();
    for (const QString& id : documents) {
        EXPECT_TRUE(serviceRole(id, kIvy).isEmpty()) << id.toStdString();
        // Jack keeps his role on each document.
        EXPECT_FALSE(serviceRole(id, QStringLiteral("jack@tavrel.test")).isEmpty()) << id.toStdString();
    }
}

} // namespace
} // namespace tavrel

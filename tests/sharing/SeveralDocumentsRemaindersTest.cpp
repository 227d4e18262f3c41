/*
 * Checks that a change applied to three shared documents at once, with the service failing for the
 * second, still lands on the first and third and reports only the second. It also checks that Try
 * Again then resends to the second document alone. The fixture seeds three documents that Ivy and
 * Jack each read, shows the sharing details for all three, and collects each ActionError through a
 * FailedRequests object set as the application delegate. Each test arms a service fault, clears
 * the request journal, acts through the real row controls, waits for the work to settle, and
 * checks the service's roles and the journal's request counts. It then clears the faults and
 * journal and retries by the recorded request number.
 */
#include "SharingDialogsFixture.h"
#include "controls/BasicPopUpButton.h"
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

#include <QAction>
#include <QMenu>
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

// Ivy's address, matched against each row's person to find her row and passed to serviceRole for
// the checks.
const QString kIvy = QStringLiteral("ivy@tavrel.test");

// Takes the failures as the banner does: their words, and the request a Try Again sends.
class FailedRequests : public QObject, public CommandResponder
{
public:
    // Called with the object that sent the error command; a sender that is not an ActionError is
    // ignored, so the three lists grow together and index i of each describes the same failure.
    void processActionError(QObject* sender)
    {
        if (const auto* failure = qobject_cast<const ActionError*>(sender)) {
            words.append(failure->failedAction());
            causes.append(failure->error().localizedDescription());
            numbers.append(failure->requestNumber());
        }
    }
    // Built once, on the first call, and maps only the processActionError command to the method
    // above.
    const CommandTable& commandTable() const override
    {
        static const CommandTable table = CommandTableOf<FailedRequests>().on(
            Commands::processActionError, &FailedRequests::processActionError);
        return table;
    }
    QStringList words;
    QStringList causes;
    // Request numbers, each of which ActionRequests::retry takes to resend the failed part of an
    // action.
    QList<quint64> numbers;
};

class SeveralDocumentsRemaindersTest : public test::SharingDialogsFixture
{
protected:
    // Both tests start from kSeed, so every document has the same two readers.
    const char* seed() const override { return kSeed; }

    void SetUp() override
    {
        SharingDialogsFixture::SetUp();
        // Installs the collector after the fixture is up; the tests read failures only from
        // m_failures.
        ResponderChain::setApplicationDelegate(&m_failures);
    }
    void TearDown() override
    {
        // m_shown is a QPointer, so if the view is already destroyed this deletes null and does
        // nothing; it runs before the fixture tears down.
        delete m_shown;
        SharingDialogsFixture::TearDown();
    }
    void settle(const TQViewController* view)
    {
        TQQueueManager* queue = m_account.session->queueManager();
        EXPECT_TRUE(test::waitUntil(
            [&] {
                // Done only when both session queues hold no operations and the view runs no
                // actions; a timeout fails the expectation but lets the test go on.
                return queue->heavyQueue()->operationCount() + queue->lightQueue()->operationCount() == 0 &&
                       view->runningActions() == 0;
            },
            20000));
        // Handles events still pending once the work is done, so the last operations' results
        // reach the view and the delegate before the checks.
        QCoreApplication::processEvents();
    }

    // "Sharing of N items" for the documents, shown, with Ivy's row in it.
    TQSharingDetailsController* detailsOf(const QStringList& documents)
    {
        // The fixture never deletes the controller itself; only its view is tracked, in m_shown.
        auto* details = new TQSharingDetailsController;
        SharingPermissions::Items items;
        for (const QString& id : documents)
            items.append(entry(id));
        details->setItems(items);
        m_shown = details->view();
        m_shown->resize(560, 520);
        EXPECT_TRUE(test::showAndExpose(m_shown));
        // Called once the view is shown; the rows load afterwards, so the method waits for Ivy's
        // row to appear.
        details->viewDidInstall();
        EXPECT_TRUE(test::waitUntil([&] { return rowOfIvy(details) >= 0; }, 5000));
        return details;
    }
    static int rowOfIvy(const TQSharingDetailsController* details)
    {
        const auto rows = details->container();
        // Skips link rows and rows without a person, and returns the first row whose address
        // equals kIvy, or -1, e.g. before the rows have loaded.
        for (int at = 0; at < rows.size(); ++at)
            if (!rows.at(at).isLink() && rows.at(at).person && rows.at(at).person->address() == kIvy)
                return at;
        return -1;
    }
    int changesOf(const QString& method, const QString& path) const
    {
        // Counts journal entries that contain both the method followed by a space and the path;
        // for DELETE and document:one/acl/ after the click this gives 1.
        return int(changingRequests().filter(method + QLatin1Char(' ')).filter(path).size());
    }

    // Never cleared during a test, so its sizes count failures across both the first attempt and
    // the retry.
    FailedRequests m_failures;
    QPointer<QWidget> m_shown;
};

// "Sharing of 3 items": a person who reads all three is removed by a click on the row's remove button,
// and the removal from the second fails. The third is done all the same; the words name the second alone,
// with the service's cause, and Try Again removes the person from it only, so nobody is removed twice.
TEST_F(SeveralDocumentsRemaindersTest, APersonRemovedFromThreeWithTheSecondFailingIsRemovedOnceFromEach)
{
    const QStringList documents{QStringLiteral("document:one"), QStringLiteral("document:two"),
                                QStringLiteral("document:three")};
    TQSharingDetailsController* details = detailsOf(documents);
    const int row = rowOfIvy(details);
    ASSERT_GE(row, 0);

    // A status fault on DELETE requests to document Two's ACL path, armed before the click; One
    // and Three are left to succeed.
    localservice::Fault fault{localservice::Fault::Status, QStringLiteral("DELETE"),
                              QStringLiteral("document:two/acl/"), 100000, 500};
    m_account.service.addFault(fault);
    // Clearing the journal now means the counts below see only the requests the click sends.
    m_account.service.clearJournal();
    TQDynamicTableView* table = details->dynamicTable();
    auto* cell = dynamic_cast<TQContactTableCell*>(table->preparedCell(row));
    ASSERT_TRUE(cell);
    // The remove button's point is the centre of the cell's action frame within the row's
    // rectangle.
    const QPoint button = cell->frameForActionCellInBounds(QRectF(table->rectOfRow(row))).center().toPoint();
    // The pointer enters the viewport first, as it would before a real click; leaveWidget undoes
    // this after the checks.
    test::enterWidget(table->viewport(), QPoint(5, 5));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, button);
    settle(details);
    // The error command can arrive after settle returns, so the first failure is awaited
    // separately.
    ASSERT_TRUE(test::waitUntil([&] { return !m_failures.words.isEmpty(); }, 20000));
    // The words name only the failed document, by its title Two, inside the removal message.
    EXPECT_EQ(m_failures.words.constFirst(),
              StringTable::format(QStringLiteral("FailedRemovePermissions"),
                                  StringTable::format(QStringLiteral("FailedItem"), QStringLiteral("Two"))));
    EXPECT_EQ(m_failures.causes.constFirst(), StringTable::text(QStringLiteral("UnexpectedError")));
    // One and Three lost Ivy though Two failed between them, so the failure did not stop the rest.
    EXPECT_TRUE(serviceRole(documents.at(0), kIvy).isEmpty());
    EXPECT_FALSE(serviceRole(documents.at(1), kIvy).isEmpty());
    EXPECT_TRUE(serviceRole(documents.at(2), kIvy).isEmpty());
    // Exactly one DELETE each to One and Three: the click sent no repeats.
    EXPECT_EQ(changesOf(QStringLiteral("DELETE"), documents.at(0) + QStringLiteral("/acl/")), 1);
    EXPECT_EQ(changesOf(QStringLiteral("DELETE"), documents.at(2) + QStringLiteral("/acl/")), 1);
    test::leaveWidget(table->viewport());

    // Try Again, as the banner's link sends it.
    m_account.service.clearFaults();
    // With faults and journal cleared, the retry's requests are the only ones counted.
    m_account.service.clearJournal();
    // Resends by the number the ActionError carried, as the banner's Try Again does.
    ASSERT_TRUE(ActionRequests::retry(m_failures.numbers.constFirst()));
    settle(details);
    // Two is the only document still holding Ivy, so this wait ends once the retry has reached it.
    EXPECT_TRUE(test::waitUntil([&] { return serviceRole(documents.at(1), kIvy).isEmpty(); }, 20000));
    // No DELETE to One or Three and one to Two: the retry covered only the failed part.
    EXPECT_EQ(changesOf(QStringLiteral("DELETE"), documents.at(0) + QStringLiteral("/acl/")), 0);
    EXPECT_EQ(changesOf(QStringLiteral("DELETE"), documents.at(1) + QStringLiteral("/acl/")), 1);
    EXPECT_EQ(changesOf(QStringLiteral("DELETE"), documents.at(2) + QStringLiteral("/acl/")), 0);
    // Still a single failure, so the retry raised none; the words are printed if not.
    EXPECT_EQ(m_failures.words.size(), 1) << m_failures.words.join(u'\n').toStdString();
    for (const QString& id : documents) {
        EXPECT_TRUE(serviceRole(id, kIvy).isEmpty()) << id.toStdString();
        // Jack keeps his role everywhere, so only Ivy's permission was removed.
        EXPECT_FALSE(serviceRole(id, QStringLiteral("jack@tavrel.test")).isEmpty()) << id.toStdString();
    }
}

// "Sharing of 3 items": Ivy's role changed from her row's pull-down to "Can edit", the change on the
// second document failing. The third is changed all the same; the words name the second alone, with the
// service's cause, and Try Again changes the role on it only.
TEST_F(SeveralDocumentsRemaindersTest, ARoleChangedOnThreeWithTheSecondFailingIsSentOnceToEach)
{
    const QStringList documents{QStringLiteral("document:one"), QStringLiteral("document:two"),
                                QStringLiteral("document:three")};
    TQSharingDetailsController* details = detailsOf(documents);
    ASSERT_GE(rowOfIvy(details), 0);
    // The fault is on POST to Two's acl/batch path, the request a role change sends, as the counts
    // below confirm.
    m_account.service.addFault({localservice::Fault::Status, QStringLiteral("POST"),
                                QStringLiteral("document:two/acl/batch"), 100000, 500});
    m_account.service.clearJournal();
    TQDynamicTableView* table = details->dynamicTable();
    test::enterWidget(table->viewport(), QPoint(5, 5));
    // Ivy's row is looked up again; the pull-down must be enabled for the click to open its menu.
    BasicPopUpButton* pulldown = details->roleControlOfRow(rowOfIvy(details));
    ASSERT_TRUE(pulldown);
    ASSERT_TRUE(pulldown->isEnabled());
    QTest::mouseClick(pulldown, Qt::LeftButton, {}, pulldown->rect().center());
    QMenu* menu = pulldown->menu();
    // menu is captured by reference, and the wait gives it time to appear after the click.
    ASSERT_TRUE(test::waitUntil([&] { return menu->isVisible(); }, 5000));
    // The third entry is taken by position, and the assert checks it reads Can edit before it is
    // clicked.
    QAction* canEdit = menu->actions().at(2);
    ASSERT_EQ(canEdit->text(), StringTable::text(QStringLiteral("CanEdit")));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(canEdit).center());
    settle(details);
    ASSERT_TRUE(test::waitUntil([&] { return !m_failures.words.isEmpty(); }, 20000));
    EXPECT_EQ(m_failures.words.constFirst(),
              StringTable::format(QStringLiteral("FailedChangeRole"),
                                  StringTable::format(QStringLiteral("FailedItem"), QStringLiteral("Two"))));
    EXPECT_EQ(m_failures.causes.constFirst(), StringTable::text(QStringLiteral("UnexpectedError")));
    // One and Three read writer while Two stays reader: the failure on Two left the others
    // changed.
    EXPECT_EQ(serviceRole(documents.at(0), kIvy), QStringLiteral("writer"));
    EXPECT_EQ(serviceRole(documents.at(1), kIvy), QStringLiteral("reader"));
    EXPECT_EQ(serviceRole(documents.at(2), kIvy), QStringLiteral("writer"));
    EXPECT_EQ(changesOf(QStringLiteral("POST"), documents.at(0) + QStringLiteral("/acl/batch")), 1);
    EXPECT_EQ(changesOf(QStringLiteral("POST"), documents.at(2) + QStringLiteral("/acl/batch")), 1);
    test::leaveWidget(table->viewport());

    m_account.service.clearFaults();
    m_account.service.clearJournal();
    // Retries the role change by its recorded number; only Two's POST is expected.
    ASSERT_TRUE(ActionRequests::retry(m_failures.numbers.constFirst()));
    settle(details);
    // Waits for Two to become writer, the only document still differing.
    EXPECT_TRUE(test::waitUntil([&] { return serviceRole(documents.at(1), kIvy) == QLatin1String("writer"); },
                                20000));
    EXPECT_EQ(changesOf(QStringLiteral("POST"), documents.at(0) + QStringLiteral("/acl/batch")), 0);
    EXPECT_EQ(changesOf(QStringLiteral("POST"), documents.at(1) + QStringLiteral("/acl/batch")), 1);
    EXPECT_EQ(changesOf(QStringLiteral("POST"), documents.at(2) + QStringLiteral("/acl/batch")), 0);
    EXPECT_EQ(m_failures.words.size(), 1) << m_failures.words.join(u'\n').toStdString();
    for (const QString& id : documents) {
        // All three end as writer for Ivy while Jack stays reader, so the batch changed only her
        // role.
        EXPECT_EQ(serviceRole(id, kIvy), QStringLiteral("writer")) << id.toStdString();
        EXPECT_EQ(serviceRole(id, QStringLiteral("jack@tavrel.test")), QStringLiteral("reader"))
            << id.toStdString();
    }
}

} // namespace
} // namespace tavrel

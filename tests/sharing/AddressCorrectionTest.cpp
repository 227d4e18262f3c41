#include "SharingDialogsFixture.h"
#include "contacts/TQEditMailController.h"
#include "controls/TQContactTableCell.h"
#include "controls/TQDynamicTableView.h"
#include "model/Mail.h"
#include "model/TQMOCMaster.h"
#include "pipeline/TQQueueManager.h"
#include "platform/runtime/OperationQueue.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/StringTable.h"
#include "sharing/TQSharingDetailsController.h"
#include "support/WaitUntil.h"
#include "support/ui/WidgetTesting.h"
#include "window/ActionError.h"
#include "window/ActionRequests.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QJsonArray>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace tavrel {
namespace {

// Bob shares Case 20 with the user (who may share it on), with Tim and Eve at mistyped addresses; the
// user shares Notes with Eve Other at the address Eve's correction would take.
const char* const kSeed = R"({
  "owner": {"email": "demo@tavrel.test", "name": "Demo User"},
  "contacts": [{"id": "c1", "name": "Eve Other", "emails": [{"address": "eve@example.com"}]},
               {"id": "c2", "name": "Tim", "emails": [{"address": "tim@example.comm"}]}],
  "documents": [
    {"resourceId": "document:case20", "kind": "document", "title": "Case 20", "owner": "bob@example.org",
     "writersCanInvite": true,
     "acl": [{"scope": "user", "value": "demo@tavrel.test", "role": "writer"},
             {"scope": "user", "value": "tim@example.comm", "role": "reader"},
             {"scope": "user", "value": "eve@example.comm", "role": "writer"}]},
    {"resourceId": "document:notes", "kind": "document", "title": "Notes",
     "acl": [{"scope": "user", "value": "eve@example.com", "role": "reader"}]}
  ]
})";

const QString kCase20 = QStringLiteral("document:case20");
const QString kNotes = QStringLiteral("document:notes");

// Records the failures said, with whether the banner would offer to try them again.
class SaidFailures : public QObject, public CommandResponder
{
    Q_OBJECT
public:
    void processActionError(QObject* sender)
    {
        const auto* said = qobject_cast<const ActionError*>(sender);
        texts.append(said ? said->failedAction() + QStringLiteral(": ") + said->error().localizedDescription()
                          : QString());
        retryable.append(said && ActionRequests::canRetry(said->requestNumber()));
    }
    const CommandTable& commandTable() const override
    {
        static const CommandTable table = CommandTableOf<SaidFailures>().on(
            Commands::processActionError, &SaidFailures::processActionError);
        return table;
    }
    QStringList texts;
    QList<bool> retryable;
};

// The contact editor's correction of an address, where the user meets it: Sharing Details lists who has
// access as the local service holds it, address for address, and removing a person there reaches them;
// an address another listed person has is refused on Save, with who has it.
class AddressCorrectionTest : public test::SharingDialogsFixture
{
protected:
    const char* seed() const override { return kSeed; }

    void TearDown() override
    {
        delete m_details.data();
        SharingDialogsFixture::TearDown();
    }

    std::shared_ptr<Mail> stored(const QString& address) const
    {
        return Mail::mailEntityWithAddress(address, m_account.master());
    }

    // The editor on the person, shown as a sheet, the address typed over the old one, Save clicked.
    void saveCorrection(TQEditMailController& editor, const QString& address, const QString& typed)
    {
        editor.setEmail(stored(address));
        editor.showWindowModalToWindow(nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.window()));
        editor.contactField()->setFocus();
        editor.contactField()->selectAll();
        QTest::keyClicks(editor.contactField(), typed);
        // The list of stored addresses that begin so is left by Tab, with the address as typed.
        if (editor.completer()->popup()->isVisible())
            QTest::keyClick(editor.completer()->popup(), Qt::Key_Tab);
        auto* save = editor.window()->findChild<QPushButton*>(QStringLiteral("saveButton"));
        ASSERT_TRUE(save);
        QTest::mouseClick(save, Qt::LeftButton);
    }

    // Every request sent is answered and the views took the answers in.
    void settle()
    {
        TQQueueManager* queue = m_account.session->queueManager();
        EXPECT_TRUE(test::waitUntil(
            [&] {
                return queue->heavyQueue()->operationCount() + queue->lightQueue()->operationCount() == 0 &&
                       (!m_details || m_details->runningActions() == 0);
            },
            20000));
        QCoreApplication::processEvents();
    }

    TQSharingDetailsController* detailsOf(const QStringList& resourceIds)
    {
        m_details = new TQSharingDetailsController;
        SharingPermissions::Items items;
        for (const QString& id : resourceIds)
            items.append(entry(id));
        m_details->setItems(items);
        m_details->view()->resize(560, 520);
        EXPECT_TRUE(test::showAndExpose(m_details->view()));
        m_details->viewDidInstall();
        return m_details;
    }

    // The people Sharing Details lists, by address, sorted.
    QStringList listed() const
    {
        QStringList addresses;
        for (const auto& row : m_details->container())
            if (!row.isLink())
                addresses << row.person->address();
        addresses.sort();
        return addresses;
    }

    // The people who have access to any of the documents at the service, by address, sorted.
    QStringList atService(const QStringList& resourceIds) const
    {
        QStringList addresses;
        for (const QString& id : resourceIds) {
            const QJsonObject document = serviceDocument(id);
            addresses << document.value(QStringLiteral("owner")).toString(kUser);
            for (const QJsonValue& each : document.value(QStringLiteral("acl")).toArray())
                if (each.toObject().value(QStringLiteral("scope")).toString() == QLatin1String("user"))
                    addresses << each.toObject().value(QStringLiteral("value")).toString();
        }
        addresses.removeDuplicates();
        addresses.sort();
        return addresses;
    }

    QPointer<TQSharingDetailsController> m_details;
};

TEST_F(AddressCorrectionTest, SharingDetailsAfterACorrectionListsTheServicesAddressesAndRemovesThem)
{
    TQEditMailController editor;
    saveCorrection(editor, QStringLiteral("tim@example.comm"), QStringLiteral("tim@example.com"));
    EXPECT_FALSE(editor.window()->isVisible());
    ASSERT_TRUE(test::waitUntil([&] { return stored(QStringLiteral("tim@example.com")) != nullptr; }, 10000));
    settle();
    EXPECT_EQ(stored(QStringLiteral("tim@example.com"))->displayName(), QStringLiteral("Tim"));

    // Correcting Eve to the address Eve Other has is refused on the sheet, which stays open.
    m_account.service.clearJournal();
    saveCorrection(editor, QStringLiteral("eve@example.comm"), QStringLiteral("eve@example.com"));
    EXPECT_TRUE(editor.window()->isVisible());
    EXPECT_TRUE(editor.isWarningShown());
    EXPECT_TRUE(editor.warningMessage()->text().contains(QStringLiteral("Eve Other")))
        << editor.warningMessage()->text().toStdString();
    editor.cancel(nullptr);
    settle();
    EXPECT_EQ(stored(QStringLiteral("eve@example.comm"))->address(), QStringLiteral("eve@example.comm"));
    EXPECT_EQ(stored(QStringLiteral("eve@example.com"))->displayName(), QStringLiteral("Eve Other"));

    const QStringList documents{kCase20, kNotes};
    TQSharingDetailsController* details = detailsOf(documents);
    ASSERT_TRUE(test::waitUntil([&] { return listed() == atService(documents); }, 5000))
        << listed().join(u' ').toStdString() << " against " << atService(documents).join(u' ').toStdString();
    EXPECT_TRUE(listed().contains(QStringLiteral("tim@example.comm")));
    EXPECT_FALSE(listed().contains(QStringLiteral("tim@example.com")));

    // Removing the corrected person's access there takes it away at the service, and nothing fails.
    int row = 0;
    while (row < details->container().size() &&
           (details->container().at(row).isLink() ||
            details->container().at(row).person->address() != QLatin1String("tim@example.comm")))
        ++row;
    ASSERT_LT(row, details->container().size());
    TQDynamicTableView* table = details->dynamicTable();
    auto* cell = dynamic_cast<TQContactTableCell*>(table->preparedCell(row));
    ASSERT_TRUE(cell);
    const QPoint button = cell->frameForActionCellInBounds(QRectF(table->rectOfRow(row))).center().toPoint();
    test::enterWidget(table->viewport(), QPoint(5, 5));
    QTest::mouseMove(table->viewport(), button);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, button);
    ASSERT_TRUE(test::waitUntil(
        [&] { return serviceRole(kCase20, QStringLiteral("tim@example.comm")).isEmpty(); }, 20000));
    settle();
    test::leaveWidget(table->viewport());
    EXPECT_TRUE(m_banner.errors.isEmpty()) << m_banner.errors.constFirst().description().toStdString();
    EXPECT_TRUE(test::waitUntil([&] { return listed() == atService(documents); }, 5000))
        << listed().join(u' ').toStdString() << " against " << atService(documents).join(u' ').toStdString();
}

// A person listed with the address between the editor's Save and the store's change: the store refuses
// it, and the banner says it once, with nothing to try again.
TEST_F(AddressCorrectionTest, AnAddressTakenAfterSaveIsRefusedByTheStoreAndSaidOnce)
{
    SaidFailures said;
    ResponderChain::setApplicationDelegate(&said);
    TQEditMailController editor;
    saveCorrection(editor, QStringLiteral("tim@example.comm"), QStringLiteral("ann@example.com"));
    EXPECT_FALSE(editor.window()->isVisible());
    // The store's change waits for this turn of the main thread to end.
    auto ann = m_account.master()->insertNewObject<Mail>("Mail");
    ann->setAddress(QStringLiteral("ann@example.com"));
    ann->setLabel(QStringLiteral("Ann"));
    ann->setVisible(true);
    Error error;
    ASSERT_TRUE(m_account.master()->ManagedObjectContext::save(&error)) << error.description().toStdString();
    ASSERT_TRUE(test::waitUntil([&] { return !said.texts.isEmpty(); }, 10000));
    settle();
    ASSERT_EQ(said.texts.size(), 1);
    EXPECT_EQ(said.texts.constFirst(),
              StringTable::format(QStringLiteral("FailedUpdateMails"),
                                  StringTable::format(QStringLiteral("FailedItem"), QStringLiteral("Tim"))) +
                  QStringLiteral(": ") +
                  StringTable::format(QStringLiteral("ContactAddressTaken"),
                                      QStringLiteral("ann@example.com"), QStringLiteral("Ann")))
        << said.texts.constFirst().toStdString();
    EXPECT_FALSE(said.retryable.constFirst());
    EXPECT_EQ(stored(QStringLiteral("ann@example.com")), ann);
    EXPECT_EQ(stored(QStringLiteral("tim@example.comm"))->displayName(), QStringLiteral("Tim"));
    ResponderChain::setApplicationDelegate(&m_banner);
}

} // namespace
} // namespace tavrel

#include "AddressCorrectionTest.moc"

/*
 * Drives a select-all bulk act through the All Items controller on a generated account, and checks
 * how the act reaches the store. SetUp generates and fully syncs the account, makes its session
 * current, sets the connection online, and installs Banner as application delegate so action
 * errors are counted. It then waits until the list holds every row. act() selects all rows,
 * watches the master context's saves and the progress manager's sessions, and runs the command. It
 * then answers any message box through its default button until the controller says its running
 * actions ended. The test checks, per act, that every document was reached, that saves stayed
 * small and bounded in number, and that progress showed and ended; finally, a refused request must
 * be reported just once.
 */
#include "controls/TQTableView.h"
#include "documents/TQAllItemsCommands.h"
#include "documents/TQAllItemsController.h"
#include "lists/ListModel.h"
#include "model/FileEntryAbstract.h"
#include "model/TQMOCMaster.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/SaveNotification.h"
#include "platform/ui/CommandTable.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/ResponderChain.h"
#include "progress/TQProgressManager.h"
#include "session/ApplicationServices.h"
#include "session/ConnectionStatus.h"
#include "session/TQSessionManager.h"
#include "support/AccountTest.h"
#include "support/SyncRecorder.h"
#include "support/WaitUntil.h"
#include "support/ui/WidgetTesting.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <functional>
#include <gtest/gtest.h>

namespace tavrel {
namespace {

// SetUp waits for the list to hold kDocuments + kCollections = 2005 rows.
constexpr int kDocuments = 2000;
constexpr int kCollections = 5;
// Documents the store takes in one turn of the main thread.
constexpr int kPart = 100;

// Stands at the end of the responder chain; each processActionError command reaching it adds one
// to errors, which the test reads as the number of failures reported to the user.
class Banner : public QObject, public CommandResponder
{
    Q_OBJECT
public:
    const CommandTable& commandTable() const override
    {
        // A function-local static, built once and shared by every Banner.
        static const CommandTable table =
            CommandTableOf<Banner>().on(Commands::processActionError, &Banner::processActionError);
        return table;
    }
    void processActionError(QObject*) { ++errors; }
    int errors = 0;
};

// What the main thread saw of one act.
struct Watched
{
    // Number of didSave notifications of the master context during one act.
    int saves = 0;
    int largestSave = 0; // documents one save wrote
    // Names of progress sessions seen active, each kept once, in the order first seen.
    QStringList sessionsShown;
};

// Every row of a generated account of thousands of documents, selected in All Items.
class BulkActsTest : public test::AccountTest
{
protected:
    void SetUp() override
    {
        AccountTest::SetUp();
        localservice::GenerateOptions options;
        options.documents = kDocuments;
        options.collections = kCollections;
        startService(m_account, options);
        // An ASSERT failing inside startService returns only from that helper; this stops SetUp as
        // well.
        ASSERT_FALSE(HasFatalFailure());
        m_account.useService();
        m_account.openSession();
        test::SyncRecorder recorder;
        // A full sync allowed up to 120000 ms; the recorder must hold no error afterwards.
        ASSERT_TRUE(m_account.runFull(recorder, nullptr, 120000));
        ASSERT_TRUE(recorder.error.isNull());
        // The session is made current, a main window announced and the connection set online
        // before the commands run; the delegate set last receives action errors.
        TQSessionManager::sharedManager()->setCurrentSession(m_account.session.get());
        ApplicationServices::instance()->mainApplicationWindowWillShow(nullptr);
        ApplicationServices::instance()->connectionStatus()->setOnline(true);
        ResponderChain::setApplicationDelegate(&m_banner);

        list = std::make_unique<TQAllItemsController>();
        // The count waited for below includes the collections, so this list holds collections as
        // well as documents.
        auto* provider = new ListModel(m_account.master(), QStringLiteral("FileEntryAbstract"));
        provider->setSortDescriptors({SortDescriptor(QStringLiteral("title"))});
        list->setDataProvider(provider);
        QWidget* view = list->view();
        view->resize(640, 480);
        // The view must be shown and exposed before viewDidInstall; the fetch is then awaited for
        // up to 60 s.
        ASSERT_TRUE(test::showAndExpose(view));
        list->viewDidInstall();
        ASSERT_TRUE(test::waitUntil(
            [&] { return !list->isFetching() && provider->count() == kDocuments + kCollections; }, 60000));
    }
    void TearDown() override
    {
        // The controller is destroyed first, before the delegate, services and session it was set
        // up with are cleared.
        list.reset();
        ResponderChain::setApplicationDelegate(nullptr);
        ApplicationServices::instance()->resetForTesting();
        TQSessionManager::sharedManager()->setCurrentSession(nullptr);
        AccountTest::TearDown();
    }
    // Runs the command on every row and waits until the actions it started ended.
    Watched act(const std::function<void()>& command)
    {
        // The command then applies to every row of the list.
        list->tableView()->selectAll();
        Watched watched;
        // The watchers below capture locals by reference; tying them to this local object
        // disconnects them when act returns.
        QObject context;
        QObject::connect(m_account.master(), &ManagedObjectContext::didSave, &context,
                         [&](const SaveNotification& saved) {
                             // Only IDs whose entity is named File count, across inserted, updated
                             // and deleted; an ID without an entity adds zero.
                             int documents = 0;
                             for (const auto* ids : {&saved.inserted, &saved.updated, &saved.deleted})
                                 for (const ManagedObjectID& id : *ids)
                                     documents += id.entity() && id.entity()->name() == QLatin1String("File");
                             ++watched.saves;
                             watched.largestSave = qMax(watched.largestSave, documents);
                         });
        TQProgressManager* progress = TQProgressManager::progressManager();
        // Sessions may come and go between changes, so names are gathered on each change rather
        // than read at the end.
        QObject::connect(progress, &TQProgressManager::activeSessionsChanged, &context, [&] {
            for (const TQProgressSession* session : progress->activeSessions())
                if (!watched.sessionsShown.contains(session->name()))
                    watched.sessionsShown.append(session->name());
        });
        bool ended = false;
        QObject::connect(list.get(), &TQViewController::runningActionsDidEnd, &context,
                         [&] { ended = true; });
        command();
        // Others' documents are asked about first; the user goes on.
        const bool done = test::waitUntil(
            [&] {
                // On each poll a visible message box with a default button is answered through it,
                // so a prompt never stalls the act.
                for (QMessageBox* box : list->view()->window()->findChildren<QMessageBox*>())
                    if (box->isVisible() && box->defaultButton())
                        box->defaultButton()->click();
                // The signal alone is not enough: runningActions() must also be back to zero.
                return ended && list->runningActions() == 0;
            },
            120000);
        EXPECT_TRUE(done);
        return watched;
    }
    // Fetches every File of the master context and counts those the predicate accepts.
    int documentsWhere(const std::function<bool(const FileEntryAbstract&)>& test) const
    {
        int count = 0;
        for (const auto& entry :
             m_account.master()->executeFetchRequest<FileEntryAbstract>(FetchRequest(QStringLiteral("File"))))
            count += test(*entry) ? 1 : 0;
        return count;
    }

    std::unique_ptr<TQAllItemsController> list;
    Banner m_banner;
};

TEST_F(BulkActsTest, AnActOnThousandsWritesTheStoreInPartsEndsItsProgressAndFailsNoMoreThanOnce)
{
    struct Row
    {
        const char* name;
        std::function<void(TQAllItemsCommands*)> command;
        std::function<bool(const FileEntryAbstract&)> undone; // a document the act has not reached
    };
    const Row rows[] = {
        {"add star", [](TQAllItemsCommands* commands) { commands->toggleStarState(nullptr); },
         [](const FileEntryAbstract& entry) { return !entry.isStarred(); }},
        {"mark as not viewed", [](TQAllItemsCommands* commands) { commands->toggleViewedState(nullptr); },
         [](const FileEntryAbstract& entry) { return entry.isViewed(); }},
        {"move to trash", [](TQAllItemsCommands* commands) { commands->deleteEntity(nullptr); },
         // Others' documents leave the store: the user's access to them is what goes.
         [](const FileEntryAbstract& entry) { return !entry.isTrashed(); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Rows run in order on one account, so each act starts from the state the earlier ones
        // left.
        const Watched watched = act([&] { row.command(list->documentCommands()); });
        EXPECT_EQ(m_banner.errors, 0);
        // Done to every document, without one turn of the main thread per document nor one for all.
        EXPECT_EQ(documentsWhere(row.undone), 0);
        // 2000 documents in parts of 100 need at least 20 saves; the bound allows 3 * 20 + 10 =
        // 70.
        EXPECT_LE(watched.largestSave, kPart);
        EXPECT_LE(watched.saves, 3 * (kDocuments / kPart) + 10);
        // Its progress showed and ended.
        EXPECT_FALSE(watched.sessionsShown.isEmpty());
        // Awaited with waitUntil's default timeout rather than read once.
        EXPECT_TRUE(test::waitUntil([] { return !TQProgressManager::progressManager()->hasActivity(); }));
    }

    // A failure of the whole act is said once, not once per document or part.
    localservice::Fault refused;
    // 1000 refused POST requests are more than the 20 parts of 2000 documents in parts of 100.
    refused.kind = localservice::Fault::Status;
    refused.status = 500;
    refused.method = QStringLiteral("POST");
    refused.count = 1000;
    m_account.service.addFault(refused);
    act([&] { list->documentCommands()->toggleStarState(nullptr); });
    // The error may arrive after act returns, so it is awaited before the exact count is checked.
    EXPECT_TRUE(test::waitUntil([&] { return m_banner.errors > 0; }));
    EXPECT_EQ(m_banner.errors, 1);
}

} // namespace
} // namespace tavrel

#include "BulkActsTest.moc"

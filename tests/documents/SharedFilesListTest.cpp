/*
 * Tests for the list of documents shared with one person, driven through its commands, menus and
 * rows. The fixture seeds a small service account with six documents and syncs it fully. It then
 * makes the session current and goes offline, builds the list for Bob's address, and waits for its
 * three document rows. Commands are not run directly: each one leaves a request in an
 * ActionRequests::Recorder, created last, and the tests check that request's action, callback and
 * parameters. Some tests replay a request against the service with runAgainstService and look for
 * the expected line in the service's journal.
 */
#include "actions/DocumentActions.h"
#include "actions/TransferKeys.h"
#include "actions/dmhRenameDocument.h"
#include "controls/TQDocumentTableCell.h"
#include "controls/TQTableView.h"
#include "documents/TQSharedFilesCommands.h"
#include "documents/TQSharedFilesController.h"
#include "documents/TQSharedFilesMenus.h"
#include "lists/TQMailGroupedFilesController.h"
#include "model/File.h"
#include "model/FileEntryAbstract.h"
#include "model/Mail.h"
#include "model/TQCacheManager.h"
#include "model/TQCacheTypes.h"
#include "model/TQMOCMaster.h"
#include "pipeline/TQOperation.h"
#include "platform/runtime/Invocation.h"
#include "platform/system/DMTracker.h"
#include "platform/system/Paths.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/UserInterfaceItem.h"
#include "session/ApplicationServices.h"
#include "session/ConnectionStatus.h"
#include "session/TQSessionManager.h"
#include "support/AccountTest.h"
#include "support/SyncRecorder.h"
#include "support/WaitUntil.h"
#include "support/ui/CallbackMatch.h"
#include "support/ui/WidgetTesting.h"
#include "window/ActionRequests.h"
#include "window/TQViewController.h"
#include "window/ViewClasses.h"

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QAction>
#include <QFile>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <gtest/gtest.h>

namespace tavrel {
namespace {

// The user (demo@tavrel.test) shares Alpha with Bob and owns Beta alone; Bob owns Plan (the user
// edits it) and Notes (the user only comments); Carol's Third, where writers may invite, is edited
// by the user and read by Bob; Carol's Private is not Bob's.
const char* const kSeed = R"({
  "owner": {"email": "demo@tavrel.test", "name": "Demo User"},
  "documents": [
    {"resourceId": "document:alpha", "kind": "document", "title": "Alpha",
     "acl": [{"scope": "user", "value": "bob@tavrel.test", "role": "writer"}]},
    {"resourceId": "document:beta", "kind": "document", "title": "Beta",
     "acl": [{"scope": "user", "value": "ann@tavrel.test", "role": "reader"}]},
    {"resourceId": "document:plan", "kind": "document", "title": "Plan", "owner": "bob@tavrel.test",
     "writersCanInvite": false,
     "acl": [{"scope": "user", "value": "demo@tavrel.test", "role": "writer"}]},
    {"resourceId": "document:notes", "kind": "document", "title": "Notes", "owner": "bob@tavrel.test",
     "acl": [{"scope": "user", "value": "demo@tavrel.test", "role": "commenter"}]},
    {"resourceId": "document:third", "kind": "document", "title": "Third", "owner": "carol@tavrel.test",
     "writersCanInvite": true,
     "acl": [{"scope": "user", "value": "demo@tavrel.test", "role": "writer"},
             {"scope": "user", "value": "bob@tavrel.test", "role": "reader"}]},
    {"resourceId": "document:private", "kind": "document", "title": "Private", "owner": "carol@tavrel.test",
     "acl": [{"scope": "user", "value": "demo@tavrel.test", "role": "reader"}]}
  ]
})";

// Target of the selector invocation built in runAgainstService; runAgainstService polls done until
// the action has answered.
class Receiver : public QObject
{
    Q_OBJECT
public:
    // Q_INVOKABLE puts the method in the meta-object system, so it can be called by name; the
    // first argument, the result, is ignored.
    Q_INVOKABLE void actionDidFinish(const QVariant&, const QVariant& error)
    {
        // The error is stored before done is set, so a waiter that sees done also sees the error.
        this->error = error.value<Error>();
        done = true;
    }
    bool done = false;
    Error error;
};

// Stands in for each sharing dialog.
class SharingStandIn : public TQViewController
{
    Q_OBJECT
};

// SetUp must run in order: seed, full sync, current session, offline state, then the list. The
// list reads the synced store and starts out offline.
class SharedFilesListTest : public test::AccountTest
{
protected:
    void SetUp() override
    {
        AccountTest::SetUp();
        startService(m_account, test::TestAccount::smallAccount());
        ASSERT_FALSE(HasFatalFailure());
        QString error;
        // Seeding fails with a message in error, which the assertion prints.
        ASSERT_TRUE(m_account.service.loadSeed(kSeed, &error)) << error.toStdString();
        m_account.useService();
        m_account.openSession();
        test::SyncRecorder recorder;
        // A full sync with no error must finish before the list is made, or the list would have no
        // documents to show.
        ASSERT_TRUE(m_account.runFull(recorder));
        ASSERT_TRUE(recorder.error.isNull());
        TQSessionManager::sharedManager()->setCurrentSession(m_account.session.get());
        ApplicationServices::instance()->mainApplicationWindowWillShow(nullptr);
        // Every test starts offline: the browser item and the row star tests depend on that
        // starting state.
        ApplicationServices::instance()->connectionStatus()->setOnline(false);

        list = std::make_unique<TQSharedFilesController>();
        list->setSharingEnabled(true);
        // The list shows the documents shared with Bob; setEmail can later switch it to another
        // person.
        list->setEmail(Mail::mailEntityWithAddress(QStringLiteral("bob@tavrel.test"), m_account.master()));
        // The tester watches the list's model for consistency faults; in Warning mode it reports
        // them as warnings instead of failing the test.
        tester = std::make_unique<QAbstractItemModelTester>(
            list->dataProvider(), QAbstractItemModelTester::FailureReportingMode::Warning);
        QWidget* view = list->view();
        view->resize(600, 500);
        ASSERT_TRUE(test::showAndExpose(view));
        list->viewDidInstall();
        // Three rows for Bob: Alpha, Plan and Third. The header row is not counted because
        // titles() skips it.
        ASSERT_TRUE(test::waitUntil([&] { return titles().size() == 3; }, 10000))
            << titles().join(u',').toStdString();
        // Made only after the rows are listed, so the tests see only requests sent after setup.
        requests = std::make_unique<ActionRequests::Recorder>();
    }
    void TearDown() override
    {
        // Torn down in reverse order of creation: the tester goes before the list whose model it
        // watches.
        requests.reset();
        tester.reset();
        list.reset();
        // These class names are registered by some tests with SharingStandIn.
        for (const char* name : {"TQShareReadonlyController", "TQShareController", "TQShareWithController"})
            ViewClasses::unregisterClass(QLatin1String(name));
        ApplicationServices::instance()->resetForTesting();
        TQSessionManager::sharedManager()->setCurrentSession(nullptr);
        AccountTest::TearDown();
    }
    // The titles of the document rows, in order.
    QStringList titles() const
    {
        // Rows whose record is not a FileEntryAbstract, such as group headers, are skipped. For
        // Bob there are four rows (one header, three documents) but three titles.
        QStringList found;
        for (int row = 0; row < list->dataProvider()->count(); ++row)
            if (const auto entry = std::dynamic_pointer_cast<FileEntryAbstract>(list->recordAtRow(row)))
                found << entry->title();
        return found;
    }
    ManagedObjectPtr record(const QString& resourceId) const
    {
        // Maps a seed resource id such as "document:plan" to the store's identifier, then finds
        // the record in the master context.
        return FileEntryAbstract::fileEntryAbstractWithIdentifier(
            FileEntryAbstract::identifierFromGDataResourceId(resourceId), m_account.master());
    }
    void select(const QString& resourceId)
    {
        // Fails the test if the document has no row, or if selecting the row does not make it the
        // selected record.
        const int row = list->rowOfRecord(record(resourceId));
        ASSERT_GE(row, 0) << resourceId.toStdString();
        list->selectRow(row);
        ASSERT_EQ(list->selectedRecord(), record(resourceId));
    }
    static int logCount(const QByteArray& text)
    {
        // Counts every occurrence of text in the whole log file, or 0 if the file cannot be
        // opened. Tests compare counts before and after an action.
        QFile file(Paths::logFile());
        return file.open(QIODevice::ReadOnly) ? int(file.readAll().count(text)) : 0;
    }
    QMessageBox* sheet() const
    {
        // The first visible message box among the window's children, or nullptr if none is open.
        for (QMessageBox* box : list->view()->window()->findChildren<QMessageBox*>())
            if (box->isVisible())
                return box;
        return nullptr;
    }
    QAction* rowMenuItem(const QString& command) const
    {
        // nullptr if the row menu has no item for the command.
        for (QAction* item : list->rowMenu()->actions())
            if (UserInterfaceItem::command(item) == command)
                return item;
        return nullptr;
    }
    // Reading a shown document's copy asks for it in the background, once per version (validating the
    // selected row's menu does): let that fetch end, then drop the copy, so that a download the test runs
    // reaches the service instead of finding the copy cached at a moment that depends on the load.
    void dropBackgroundCopy(const QString& resourceId)
    {
        const auto file = std::dynamic_pointer_cast<File>(record(resourceId));
        ASSERT_TRUE(file);
        TQCacheManager* cache = m_account.session->cacheManager();
        // The return value is not used; the call is made for the background fetch it starts.
        file->filePath();
        // Waits until the fetched copy is in the cache; deleting it before it arrives would let a
        // late fetch put it back.
        ASSERT_TRUE(test::waitUntil(
            [&] { return !cache->searchObject(file.get(), kTQCacheTypeFileDocument).isEmpty(); }, 20000));
        cache->deleteObject(file.get(), kTQCacheTypeFileDocument);
    }
    // Runs a recorded request through the session against the service; the journal's request lines once
    // one holds the expected text (the service may note a request after its answer has arrived).
    QStringList runAgainstService(const ActionRequests::Request& request, const QString& expected)
    {
        // The journal is cleared first, so the returned lines hold only what this request sent.
        m_account.service.clearJournal();
        Receiver receiver;
        m_account.documents()->executeAction(
            request.action,
            Invocation::invocationForSelector(QStringLiteral("actionDidFinish:error:"), &receiver),
            request.parameters);
        EXPECT_TRUE(test::waitUntil([&] { return receiver.done; }, 20000)) << request.action.toStdString();
        EXPECT_TRUE(receiver.error.isNull()) << receiver.error.localizedDescription().toStdString();
        QStringList lines;
        // The result of this wait is not checked: the lines are returned either way, and the
        // caller's own check fails if none matches.
        test::waitUntil(
            [&] {
                lines.clear();
                for (const auto& sent : m_account.service.journal())
                    lines << sent.method + QLatin1Char(' ') + sent.path;
                // filter matches substrings, so expected can be a fragment such as "/acl" or "PUT
                // ".
                return !lines.filter(expected).isEmpty();
            },
            5000);
        return lines;
    }

    std::unique_ptr<TQSharedFilesController> list;
    std::unique_ptr<QAbstractItemModelTester> tester;
    std::unique_ptr<ActionRequests::Recorder> requests;
};

// Checks the order of rows and the group header, that search ignores case, and the empty-search
// view. It then checks that switching the person reloads the rows.
TEST_F(SharedFilesListTest, ListsTheDocumentsSharedWithThePersonByOwnerAndSearchesTitlesInAnyCase)
{
    // Mine, then Bob's where the user has a role, then others' both share where writers invite.
    EXPECT_EQ(titles(),
              (QStringList{QStringLiteral("Alpha"), QStringLiteral("Plan"), QStringLiteral("Third")}));
    auto* provider = list->files();
    // Row 0 is the group header of the user's own documents, so the first document is at row 1.
    ASSERT_TRUE(provider->isGroupRow(0));
    EXPECT_EQ(provider->groupAtRow(0)->title(), StringTable::text(QStringLiteral("owned by me")));
    // Row 0 is a header: the first document is selected.
    EXPECT_EQ(list->selectedRows(), QList<int>{1});

    // "pLAN" matches "Plan" because search ignores case.
    list->setSearchString(QStringLiteral("pLAN"));
    ASSERT_TRUE(test::waitUntil([&] { return titles() == QStringList{QStringLiteral("Plan")}; }, 5000))
        << titles().join(u',').toStdString();
    list->setSearchString(QStringLiteral("nothing like it"));
    ASSERT_TRUE(test::waitUntil([&] { return titles().isEmpty(); }, 5000));
    // A search with no match shows the no-search view and leaves no rows.
    EXPECT_TRUE(list->noSearchView()->isVisible());
    list->setSearchString(QString());
    ASSERT_TRUE(test::waitUntil([&] { return titles().size() == 3; }, 5000));

    // Another person: the documents shared with Ann.
    list->setEmail(Mail::mailEntityWithAddress(QStringLiteral("ann@tavrel.test"), m_account.master()));
    ASSERT_TRUE(test::waitUntil([&] { return titles() == QStringList{QStringLiteral("Beta")}; }, 5000))
        << titles().join(u',').toStdString();
}

// Table-driven: for each command, select its document, send, and check the one recorded request.
// Commands with a journal line are also run against the service.
TEST_F(SharedFilesListTest, EachCommandSendsItsActionForTheSelectedDocumentAsTheServiceExpects)
{
    QStringList usage;
    QObject context;
    QObject::connect(DMTracker::defaultTracker(), &DMTracker::eventTracked, &context,
                     [&usage](const QString& category, const QString& name, const QString& value) {
                         usage << QStringList{category, name, value}.join(u'/');
                     });
    QAction menuItem;
    struct Row
    {
        const char* name;
        const char* selection;
        std::function<void()> send;
        const char* action;
        // CallbackMatch checks that the request's callback calls back to the given method.
        test::CallbackMatch callback; // empty: none
        const char* identifierKey;
        const char* identifierVerb;
        const char* journalLine; // nullptr: the action stays in the store or is not run
        const char* usage;
    };
    TQSharedFilesCommands* commands = list->documentCommands();
    // "open offline" has no callback and no journal line, so only the recorded request itself is
    // checked.
    const Row rows[] = {
        {"download", "document:alpha", [&] { commands->download(&menuItem); }, "GetFile",
         test::answeredBy(&TQSharedFilesCommands::downloadDidFinishWithResult), "progressID", "download",
         "GET /feeds/download/", "Action/ContextualMenu/download:"},
        {"star", "document:plan", [&] { commands->toggleStarStateOne(nullptr); }, "StarredDocuments",
         test::answeredBy(&TQViewController::operationDidFinishWithResult), "statusID", "starred",
         "POST /feeds/default/private/expandAcl/batch", nullptr},
        {"get a link", "document:alpha", [&] { commands->getLinkToShare(&menuItem); },
         "SetGeneralACLPermission",
         test::answeredBy(&TQSharedFilesCommands::generalPermissionDidFinishWithResult), "statusID",
         "genpermission", "/acl", "Action/ContextualMenu/getLinkToShare:"},
        {"trash my own", "document:alpha", [&] { commands->deleteEntity(&menuItem); }, "TrashDocuments",
         test::answeredBy(&TQSharedFilesCommands::documentsDidTrashWithResult), "statusID", "trashing",
         "POST /feeds/default/private/expandAcl/batch", "Action/ContextualMenu/deleteEntity:"},
        {"open offline", "document:plan", [&] { commands->open(nullptr); }, "OpenDocument", nullptr,
         "progressID", "openning", nullptr, "Action/OpenNativeApp/"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        select(QString::fromLatin1(row.selection));
        requests->requests.clear();
        usage.clear();
        row.send();
        // Exactly one request per command.
        ASSERT_EQ(requests->requests.size(), 1);
        const ActionRequests::Request request = requests->requests.constFirst();
        EXPECT_EQ(request.action, QLatin1String(row.action));
        if (row.callback) {
            ASSERT_TRUE(request.callback);
            EXPECT_TRUE(row.callback(request.callback));
        } else {
            EXPECT_FALSE(request.callback);
        }
        const QVariantMap& p = request.parameters;
        // The identifier must start with the verb and an underscore, for example "download_" or
        // "statusID" values starting "starred_".
        EXPECT_TRUE(p.value(QLatin1String(row.identifierKey))
                        .toString()
                        .startsWith(QLatin1String(row.identifierVerb) + QLatin1Char('_')));
        // The list itself must be named as the consumer of the operation's progress.
        EXPECT_EQ(p.value(TQOperation::kProgressConsumerKey).value<QObject*>(), list.get());
        // Commands on several documents pass a list under kDocumentEntities, and the first entry
        // is checked. Others pass a single kDocumentEntity.
        const QVariant records = p.contains(TransferKeys::kDocumentEntities)
                                     ? p.value(TransferKeys::kDocumentEntities).toList().value(0)
                                     : p.value(TransferKeys::kDocumentEntity);
        EXPECT_EQ(records.value<ManagedObjectPtr>(), record(QString::fromLatin1(row.selection)));
        // usage.value(0) is an empty QString when nothing was tracked, so a row with a null usage
        // requires that no event was tracked.
        EXPECT_EQ(usage.value(0), row.usage ? QString::fromLatin1(row.usage) : QString());
        if (row.journalLine) {
            // Only the download needs the cached copy dropped; otherwise it could be served from
            // the cache and never reach the service.
            if (QLatin1String(row.action) == QLatin1String("GetFile"))
                dropBackgroundCopy(QString::fromLatin1(row.selection));
            const QStringList lines = runAgainstService(request, QLatin1String(row.journalLine));
            EXPECT_FALSE(lines.filter(QLatin1String(row.journalLine)).isEmpty())
                << lines.join(u'\n').toStdString();
        }
    }

    // The in-place rename (the model's edited title) sends the typed name, never an empty or unchanged one.
    select(QStringLiteral("document:plan"));
    requests->requests.clear();
    const int planRow = list->rowOfRecord(record(QStringLiteral("document:plan")));
    // Three edits: an empty name and the unchanged "Plan" must send nothing, so only "Plan B" is
    // recorded.
    for (const QString& name : {QString(), QStringLiteral("Plan"), QStringLiteral("Plan B")})
        list->dataProvider()->setData(list->dataProvider()->index(planRow), name);
    ASSERT_EQ(requests->requests.size(), 1);
    EXPECT_EQ(requests->requests[0].action, DocumentActions::kRenameDocument);
    EXPECT_EQ(requests->requests[0].parameters.value(dmhRenameDocument::kNewNameKey),
              QVariant(QStringLiteral("Plan B")));
    EXPECT_TRUE(requests->requests[0]
                    .parameters.value(TQOperation::kStatusIDKey)
                    .toString()
                    .startsWith(QStringLiteral("rename_")));
    // The rename is sent to the service as a PUT.
    EXPECT_FALSE(runAgainstService(requests->requests[0], QStringLiteral("PUT "))
                     .filter(QStringLiteral("PUT "))
                     .isEmpty());

    // Commands that need a selected row do nothing without one.
    list->selectRow(-1);
    requests->requests.clear();
    commands->download(nullptr);
    commands->deleteEntity(nullptr);
    commands->toggleStarStateOne(nullptr);
    commands->getLinkToShare(nullptr);
    EXPECT_TRUE(requests->requests.isEmpty());
}

TEST_F(SharedFilesListTest, QuickShareOpensTheModeOfTheDocumentAndAsksBeforeDroppingRefusedOnes)
{
    for (const char* name : {"TQShareReadonlyController", "TQShareController", "TQShareWithController"})
        ViewClasses::registerClass<SharingStandIn>(QLatin1String(name));
    struct Row
    {
        const char* document;
        const char* mode;
    };
    // Alpha is the user's and shared; Plan is edited where writers may not invite; Third is edited
    // where they may.
    const Row rows[] = {{"document:alpha", "D"}, {"document:plan", "A"}, {"document:third", "D"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.document);
        select(QString::fromLatin1(row.document));
        const QByteArray line = QByteArray("Quick Share Dialog: Mode ") + row.mode + " detected";
        const int before = logCount(line);
        list->documentCommands()->shareOne(nullptr);
        EXPECT_EQ(logCount(line), before + 1);
    }

    // With a document the user only comments on (not a row here): the sheet first; "No" changes
    // nothing and opens nothing.
    const QList<ManagedObjectPtr> mixed{record(QStringLiteral("document:alpha")),
                                        record(QStringLiteral("document:notes"))};
    select(QStringLiteral("document:alpha"));
    const int alphaRow = list->selectedRow();
    list->documentCommands()->shareForSelection(mixed);
    // A selection that includes Notes, where the user only comments, is logged as mode B once,
    // then the confirm sheet is shown.
    EXPECT_EQ(logCount("Quick Share Dialog: Mode B detected"), 1);
    ASSERT_TRUE(test::waitUntil([&] { return sheet() != nullptr; }, 3000));
    // The count in the title is 1: only Notes is refused.
    EXPECT_EQ(sheet()->text(), StringTable::format(QStringLiteral("MixedPermissionTitle"), 1));
    const auto press = [this](const char* key) {
        for (QAbstractButton* button : sheet()->buttons())
            if (button->text() == StringTable::text(QLatin1String(key))) {
                button->click();
                return;
            }
        ADD_FAILURE() << "no button " << key;
    };
    // After "No" the mode D count is still 2 (Alpha and Third above), so no dialog opened.
    press("No");
    ASSERT_TRUE(test::waitUntil([&] { return sheet() == nullptr; }, 3000));
    EXPECT_EQ(logCount("Quick Share Dialog: Mode D detected"), 2);

    // "Yes": Alpha alone goes on, to the share list.
    list->documentCommands()->shareForSelection(mixed);
    ASSERT_TRUE(test::waitUntil([&] { return sheet() != nullptr; }, 3000));
    // After "Yes", Notes is dropped and Alpha alone opens in mode D, the third such line; the
    // selection is left on Alpha's row.
    press("Yes");
    ASSERT_TRUE(test::waitUntil([&] { return logCount("Quick Share Dialog: Mode D detected") == 3; }, 3000));
    EXPECT_EQ(list->selectedRows(), QList<int>{alphaRow});

    // The share command of the menu shares only what the user may share: Plan gives the banner.
    select(QStringLiteral("document:plan"));
    const int shareWithBefore = logCount("Quick Share Dialog");
    // Plan cannot be shared by the user, so no Quick Share Dialog line is logged.
    list->documentCommands()->share(nullptr);
    EXPECT_EQ(logCount("Quick Share Dialog"), shareWithBefore);
}

TEST_F(SharedFilesListTest, TheRowMenuIsValidatedForTheDocumentAndItsSubmenusAreMadeEachTime)
{
    select(QStringLiteral("document:alpha"));
    TQSharedFilesMenus* menus = list->menus();
    const auto validate = [&](QAction* item) {
        return ResponderChain::validate(UserInterfaceItem::command(item), item, list->documentCommands());
    };
    // Validating openWith builds the application submenu. Doing it twice must not append a second
    // set of entries.
    QAction* openWith = rowMenuItem(QStringLiteral("openWith:"));
    ASSERT_TRUE(openWith);
    // Opening the menu twice leaves one set of generated entries.
    ASSERT_TRUE(validate(openWith));
    const int entries = int(menus->applicationMenu()->actions().size());
    ASSERT_TRUE(validate(openWith));
    EXPECT_EQ(menus->applicationMenu()->actions().size(), entries);
    // The generated entries come first; the fixed item stays last.
    EXPECT_EQ(UserInterfaceItem::tag(menus->applicationMenu()->actions().constLast()),
              TQSharedFilesMenus::kOpenWithFixedItemTag);

    // The change-owner item: the user's own document of a kind that changes owner lists Bob.
    QAction* owner = rowMenuItem(QStringLiteral("changeOwnership:"));
    ASSERT_TRUE(owner);
    // willDisplayMenu sets up the change-owner item for the given rows. Alpha is the user's own
    // and shared with Bob, so Bob is offered as the new owner.
    menus->willDisplayMenu(list->rowMenu(), {list->rowOfRecord(record(QStringLiteral("document:alpha")))});
    EXPECT_TRUE(owner->isEnabled());
    EXPECT_EQ(owner->text(), StringTable::text(QStringLiteral("ChangeOwnerTo")));
    ASSERT_TRUE(owner->menu());
    EXPECT_EQ(owner->menu()->actions().constFirst()->text(), QStringLiteral("bob@tavrel.test"));
    // Another's document: disabled, no submenu.
    menus->willDisplayMenu(list->rowMenu(), {list->rowOfRecord(record(QStringLiteral("document:plan")))});
    // Plan is Bob's, so the user cannot change its owner.
    EXPECT_FALSE(owner->isEnabled());

    // Rename and preview need exactly one document; the browser needs the connection; open does not.
    QAction* rename = rowMenuItem(QStringLiteral("rename:"));
    QAction* open = rowMenuItem(QStringLiteral("open:"));
    EXPECT_TRUE(validate(rename));
    EXPECT_TRUE(validate(open));
    QAction browser;
    UserInterfaceItem::setCommand(&browser, QStringLiteral("openInBrowser:"));
    UserInterfaceItem::setTag(&browser, TQSharedFilesMenus::kOpenInBrowserTag);
    // The fixture is offline, so the browser item is refused until the connection status goes
    // online.
    EXPECT_FALSE(validate(&browser));
    ApplicationServices::instance()->connectionStatus()->setOnline(true);
    EXPECT_TRUE(validate(&browser));
    list->selectRow(-1);
    // Rename needs exactly one selected document, so it is refused once the selection is cleared.
    EXPECT_FALSE(validate(rename));
    // Without the sharing dialogs the share command is hidden.
    QAction* share = rowMenuItem(QStringLiteral("share:"));
    // The list is given the keyboard first; with no sharing dialog class registered in this test,
    // the share item ends up hidden.
    list->tableView()->setFocus();
    // The validation result is not used; only the item's visibility is checked.
    validate(share);
    EXPECT_FALSE(share->isVisible());
}

// A row's star asks what the menu's star asks of the row's document: offline it is drawn faded and a
// click on it sends nothing; online it looks usable and a click stars the document.
TEST_F(SharedFilesListTest, OfflineARowsStarLooksDisabledAndAClickSendsNothing)
{
    for (const char* name : {"TQShareReadonlyController", "TQShareController", "TQShareWithController"})
        ViewClasses::registerClass<SharingStandIn>(QLatin1String(name));
    const ManagedObjectPtr alpha = record(QStringLiteral("document:alpha"));
    TQTableView* table = list->tableView();
    const auto starFrame = [&] {
        // Looks up the star's frame within Alpha's row each time, since the row can move. It gives
        // an empty rectangle if the row has no document cell.
        const int row = list->rowOfRecord(alpha);
        auto* cell = dynamic_cast<TQDocumentTableCell*>(list->dataCellForRow(row));
        return cell ? cell->frameForStateCellInBounds(QRectF(table->rectOfRow(row))).toAlignedRect()
                    : QRect();
    };
    // How much the star's picture differs from the row's background.
    const auto starInk = [&] {
        // The repaint makes the grab show the current connection state, not an earlier paint.
        table->viewport()->repaint();
        const QImage picture = table->viewport()->grab(starFrame()).toImage();
        qint64 ink = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                ink += qAbs(qGray(picture.pixel(x, y)) - qGray(picture.pixel(0, 0)));
        return ink;
    };
    const auto clickStar = [&] {
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, starFrame().center());
        QCoreApplication::processEvents();
    };
    // Without a frame, the ink would be measured over an empty area and the clicks would miss the
    // star.
    ASSERT_FALSE(starFrame().isEmpty());

    // The fixture starts offline.
    const qint64 faded = starInk();
    ApplicationServices::instance()->connectionStatus()->setOnline(true);
    // Online the star must differ more from the background than it does offline. Going offline
    // again must give back the same faded picture.
    EXPECT_GT(starInk(), faded) << "the star looks the same offline";
    ApplicationServices::instance()->connectionStatus()->setOnline(false);
    EXPECT_EQ(starInk(), faded);
    // A click on the faded star must not send a star request.
    clickStar();
    EXPECT_TRUE(requests->requestsOf(QStringLiteral("StarredDocuments")).isEmpty());

    ApplicationServices::instance()->connectionStatus()->setOnline(true);
    clickStar();
    const QList<ActionRequests::Request> sent = requests->requestsOf(QStringLiteral("StarredDocuments"));
    ASSERT_EQ(sent.size(), 1);
    // Online, one click sends one request for Alpha alone.
    EXPECT_EQ(sent.constFirst().parameters.value(QStringLiteral("documentEntities")).toList().size(), 1);
}

} // namespace
} // namespace tavrel

#include "SharedFilesListTest.moc"

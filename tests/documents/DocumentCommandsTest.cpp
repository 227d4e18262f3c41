/*
 * Tests the document commands of the all-items list against a fake service. Each fixture starts
 * that service, loads six seeded records into it, syncs them into a session, shows the list
 * offline and collects every action request the commands make. Tests trigger the commands in three
 * ways: by direct calls, through menu items built the way the row menu builds them, or with keys
 * and the mouse on the table. They then check the collected request's action, callback and
 * parameters. Some tests run the request through the session and match the service's journal of
 * calls. The tests share the request recorder, the `usage` list of tracked events and the
 * alert-suppression settings, which tests clear before and after use.
 */
#include "actions/DocumentActions.h"
#include "actions/TransferKeys.h"
#include "actions/dmhMarkAsViewed.h"
#include "actions/dmhRenameDocument.h"
#include "common/ApplicationChooser.h"
#include "controls/TQBigDocumentTableCell.h"
#include "controls/TQHoveredPopUpButtonCell.h"
#include "controls/TQTableView.h"
#include "documents/ChangeOwnerMenu.h"
#include "documents/TQAllItemsCommands.h"
#include "documents/TQAllItemsController.h"
#include "documents/TQAllItemsRowMenus.h"
#include "documents/TQFileViewController.h"
#include "lists/ListModel.h"
#include "lists/TQTimeGroupedFilesController.h"
#include "model/File.h"
#include "model/FileCachedFile.h"
#include "model/GeneralACLPermissionAdapter.h"
#include "model/Mail.h"
#include "model/TQACLEntry.h"
#include "model/TQMOCMaster.h"
#include "pipeline/TQOperation.h"
#include "platform/runtime/Invocation.h"
#include "platform/system/DMTracker.h"
#include "platform/system/Paths.h"
#include "platform/system/Settings.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Animations.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/OpeningAnimation.h"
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
#include "window/TQMainWindow.h"
#include "window/TQNotificationController.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace tavrel {
namespace {

// The user (demo@tavrel.test) owns alpha, beta (starred) and the PDF report; bob owns shared (where
// writers may invite) and readonly. Ann of the user's domain and Eve of another see alpha.
const char* const kSeed = R"({
  "owner": {"email": "demo@tavrel.test", "name": "Demo User"},
  "documents": [
    {"resourceId": "folder:box", "kind": "folder", "title": "Box"},
    {"resourceId": "document:alpha", "kind": "document", "title": "Alpha",
     "acl": [{"scope": "user", "value": "ann@tavrel.test", "role": "writer"},
             {"scope": "user", "value": "eve@example.org", "role": "reader"}]},
    {"resourceId": "document:beta", "kind": "document", "title": "Beta", "labels": ["starred"],
     "acl": [{"scope": "user", "value": "ann@tavrel.test", "role": "reader"}]},
    {"resourceId": "pdf:report", "kind": "pdf", "title": "Report.pdf", "content": "%PDF-1.4 not much"},
    {"resourceId": "document:shared", "kind": "document", "title": "Shared", "owner": "bob@example.org",
     "writersCanInvite": true,
     "acl": [{"scope": "user", "value": "demo@tavrel.test", "role": "writer"}]},
    {"resourceId": "document:readonly", "kind": "document", "title": "Read only", "owner": "bob@example.org",
     "acl": [{"scope": "user", "value": "demo@tavrel.test", "role": "reader"}]}
  ]
})";

// Answers of actions run against the service.
class Receiver : public QObject
{
    Q_OBJECT
public:
    // Reachable by its selector name because it is Q_INVOKABLE. It keeps the answer and sets
    // `done` last, so a poller that sees `done` also sees the result and error.
    Q_INVOKABLE void actionDidFinish(const QVariant& result, const QVariant& error)
    {
        this->result = result;
        // If the variant holds no Error, a default Error results, and runAgainstService treats its
        // isNull as success.
        this->error = error.value<Error>();
        done = true;
    }
    // Polled by runAgainstService through waitUntil; never reset, so each Receiver serves one
    // action.
    bool done = false;
    QVariant result;
    Error error;
};

// Stands in for the desktop's browser.
class DocumentCommandsTest : public test::AccountTest
{
protected:
    // The order matters. The service is started and seeded before the session opens, so the full
    // sync has the six records to fetch. The list is built only after the session is current, and
    // the tracker is hooked up last.
    void SetUp() override
    {
        AccountTest::SetUp();
        startService(m_account, test::TestAccount::smallAccount());
        // A fatal failure inside startService only returns from that helper, so SetUp has to stop
        // here itself.
        ASSERT_FALSE(HasFatalFailure());
        QString error;
        // loadSeed fills the error string when it fails, and the assertion prints it.
        ASSERT_TRUE(m_account.service.loadSeed(kSeed, &error)) << error.toStdString();
        m_account.useService();
        m_account.openSession();
        test::SyncRecorder recorder;
        // Both the return value and the recorder's error are checked, because a sync can end
        // without reporting failure through its result.
        ASSERT_TRUE(m_account.runFull(recorder));
        ASSERT_TRUE(recorder.error.isNull());
        TQSessionManager::sharedManager()->setCurrentSession(m_account.session.get());
        ApplicationServices::instance()->mainApplicationWindowWillShow(nullptr);
        // Every test starts offline. The validation table relies on this (the star and the browser
        // entry are disabled), and so does the offline open of a native document, which goes
        // through OpenDocument. Tests that need the network call online(true).
        online(false);
        // Clearing here keeps the sync's calls out of the journal, so later journal checks see
        // only what a test sent.
        m_account.service.clearJournal();

        list = std::make_unique<TQAllItemsController>();
        ListModel* provider = makeProvider();
        // Sorting by title fixes the row order to Alpha, Beta, Box, Read only, Report.pdf, Shared.
        // The zoom test relies on this when it scrolls the report out of sight.
        provider->setSortDescriptors({SortDescriptor(QStringLiteral("title"))});
        list->setDataProvider(provider);
        QWidget* view = list->view();
        view->resize(600, 500);
        // The view has to be shown and exposed before viewDidInstall and before any row geometry,
        // editing or key event is used.
        ASSERT_TRUE(test::showAndExpose(view));
        list->viewDidInstall();
        // Six is the number of seeded entries, one folder and five documents, so this waits until
        // every one has a row.
        ASSERT_TRUE(test::waitUntil([&] { return provider->count() == 6; }, 10000));
        requests = std::make_unique<ActionRequests::Recorder>();
        // `context` is the connection's context object, so the connection ends when the fixture is
        // destroyed. Each event is stored as category, name and value joined with slashes, which
        // is the shape of the expected usage strings in the tests.
        QObject::connect(DMTracker::defaultTracker(), &DMTracker::eventTracked, &context,
                         [this](const QString& category, const QString& name, const QString& value) {
                             usage << QStringList{category, name, value}.join(u'/');
                         });
    }
    // Releases the recorder and the list while the session is still current. Only then are the
    // services reset and the session cleared, before the base class tears down the account.
    void TearDown() override
    {
        requests.reset();
        list.reset();
        ApplicationServices::instance()->resetForTesting();
        TQSessionManager::sharedManager()->setCurrentSession(nullptr);
        AccountTest::TearDown();
    }
    // Counts occurrences in the whole log file and gives zero if the file cannot be opened. An
    // expected count of one therefore means the message was written once in the whole log.
    static int logCount(const QByteArray& text)
    {
        QFile file(Paths::logFile());
        return file.open(QIODevice::ReadOnly) ? int(file.readAll().count(text)) : 0;
    }
    // Switches the shared connection status. The star, the browser entry and the way a native
    // document opens all read this status.
    static void online(bool on) { ApplicationServices::instance()->connectionStatus()->setOnline(on); }

    // Maps a resource id to the store's identifier and looks the record up in the account's store.
    ManagedObjectPtr record(const QString& resourceId) const
    {
        return FileEntryAbstract::fileEntryAbstractWithIdentifier(
            FileEntryAbstract::identifierFromGDataResourceId(resourceId), m_account.master());
    }
    // The same lookup, cast down to FileEntryAbstract. The result is null when the record is of
    // another type.
    std::shared_ptr<FileEntryAbstract> entry(const QString& resourceId) const
    {
        return std::dynamic_pointer_cast<FileEntryAbstract>(record(resourceId));
    }
    // Selects exactly the given records. It clears any previous selection, then selects all their
    // rows in one call. An empty list just clears the selection. The closing assertion checks that
    // each id became one selected record, but a failure there only returns from this helper.
    void select(const QStringList& resourceIds)
    {
        QList<int> rows;
        for (const QString& rid : resourceIds)
            rows << list->rowOfRecord(record(rid));
        list->tableView()->selectionModel()->clearSelection();
        if (!rows.isEmpty())
            list->tableView()->selectRowIndexes(rows, false);
        ASSERT_EQ(list->selectedRecords().size(), resourceIds.size());
    }
    // The resource ids of the records of a parameter.
    static QStringList resourceIdsOf(const QVariant& value)
    {
        QStringList ids;
        const QVariantList values =
            value.metaType() == QMetaType::fromType<QVariantList>() ? value.toList() : QVariantList{value};
        for (const QVariant& each : values)
            if (auto e = std::dynamic_pointer_cast<FileEntryAbstract>(
                    each.value<std::shared_ptr<ManagedObject>>()))
                ids << e->resourceId();
        return ids;
    }
    // Runs a recorded request through the session against the service; the journal's request lines.
    QStringList runAgainstService(const ActionRequests::Request& request, bool expectSuccess = true)
    {
        m_account.service.clearJournal();
        Receiver receiver;
        m_account.documents()->executeAction(
            request.action,
            Invocation::invocationForSelector(QStringLiteral("actionDidFinish:error:"), &receiver),
            request.parameters);
        EXPECT_TRUE(test::waitUntil([&] { return receiver.done; }, 20000)) << request.action.toStdString();
        if (expectSuccess) {
            EXPECT_TRUE(receiver.error.isNull()) << receiver.error.localizedDescription().toStdString();
        }
        QStringList lines;
        for (const auto& sent : m_account.service.journal())
            lines << sent.method + QLatin1Char(' ') + sent.path;
        return lines;
    }
    // The alert sheet open on the list's window, if any.
    QMessageBox* sheet() const
    {
        for (QMessageBox* box : list->view()->window()->findChildren<QMessageBox*>())
            if (box->isVisible())
                return box;
        return nullptr;
    }
    // Buttons are matched by their text against the string table's text for the key, so "OK" and
    // "Cancel" work in any language the table holds. A missing button is a non-fatal failure.
    static void press(QMessageBox* box, const char* key)
    {
        for (QAbstractButton* button : box->buttons())
            if (button->text() == StringTable::text(QLatin1String(key))) {
                button->click();
                return;
            }
        ADD_FAILURE() << "no button " << key;
    }
    // A menu item as the row menu holds it (sending makes it a menu event).
    std::unique_ptr<QAction> menuItem(const QString& command, int tag = 0)
    {
        auto item = std::make_unique<QAction>();
        UserInterfaceItem::setCommand(item.get(), command);
        UserInterfaceItem::setTag(item.get(), tag);
        return item;
    }

    // The rows in the order of their titles, read from the records.
    virtual ListModel* makeProvider()
    {
        return new ListModel(m_account.master(), QStringLiteral("FileEntryAbstract"));
    }
    // Shared body of the validation test, run once with each provider.
    void expectValidationFollowsTheItemsOfEachSelection();

    std::unique_ptr<TQAllItemsController> list;
    // Collects the action requests the commands make. Each test clears it before the command it
    // checks.
    std::unique_ptr<ActionRequests::Recorder> requests;
    // Only the lifetime anchor of the tracker connection.
    QObject context;
    // Tracked events in arrival order. The first test compares only the first entry.
    QStringList usage;
};

TEST_F(DocumentCommandsTest, EachCommandSendsItsActionAsTheServiceExpects)
{
    // Records sent as they are, so that a new mark is there to clear.
    entry(QStringLiteral("document:alpha"))->setIsNew(true);
    // One command per row, with what its single request must carry. identifierKey names the
    // parameter whose string must start with identifierVerb and an underscore, for example
    // "download_" under "progressID". records lists the ids expected in whichever record parameter
    // is present.
    struct Row
    {
        const char* name;
        QStringList selection;
        std::function<void()> send;
        const char* action;
        test::CallbackMatch callback; // empty: none
        const char* identifierKey;
        const char* identifierVerb;
        QStringList records; // of "documentEntities", else "documentEntity"
        std::function<void(const QVariantMap&)> check;
        const char* usage;       // nullptr: none
        const char* journalLine; // nullptr: the action stays in the store
    };
    // One sender shared by all rows. The toggle rows that pass nullptr instead expect no usage
    // event, while the same commands given this menu item expect a contextual-menu event.
    auto item = menuItem(QStringLiteral("x:"));
    QObject* sender = item.get();
    const QString alpha = QStringLiteral("document:alpha");
    const QString beta = QStringLiteral("document:beta");
    const QString report = QStringLiteral("pdf:report");
    // Rows run in order and change state as they go. Alpha was marked new above, and beta is the
    // only seeded star. In the mixed star row only alpha is sent, with isStarred true, because
    // beta is starred already.
    const Row rows[] = {
        {"download",
         {alpha, report},
         [&] { list->documentCommands()->download(sender); },
         "GetFiles",
         test::answeredBy(&TQAllItemsCommands::downloadDidFinishWithResult),
         "progressID",
         "download",
         {alpha, report},
         nullptr,
         "Action/ContextualMenu/download:",
         "GET /feeds/download/"},
        {"star a mixed selection",
         {alpha, beta},
         [&] { list->documentCommands()->toggleStarState(sender); },
         "StarredDocuments",
         test::answeredBy(&TQViewController::operationDidFinishWithResult),
         "statusID",
         "starred",
         {alpha},
         [](const QVariantMap& p) { EXPECT_EQ(p.value(QStringLiteral("isStarred")), QVariant(true)); },
         "Action/ContextualMenu/toggleStarState:",
         "POST /feeds/default/private/expandAcl/batch"},
        {"unstar a starred one",
         {beta},
         [&] { list->documentCommands()->toggleStarState(nullptr); },
         "StarredDocuments",
         test::answeredBy(&TQViewController::operationDidFinishWithResult),
         "statusID",
         "starred",
         {beta},
         [](const QVariantMap& p) { EXPECT_EQ(p.value(QStringLiteral("isStarred")), QVariant(false)); },
         nullptr,
         "POST /feeds/default/private/expandAcl/batch"},
        {"mark a new one viewed",
         {alpha, beta},
         [&] { list->documentCommands()->toggleViewedState(sender); },
         "MarkAsViewed",
         test::answeredBy(&TQAllItemsController::operationDidFinishWithResult),
         "statusID",
         "viewed",
         {alpha, beta},
         [](const QVariantMap& p) { EXPECT_TRUE(p.contains(dmhMarkAsViewed::kIsViewedKey)); },
         "Action/ContextualMenu/toggleViewedState:",
         nullptr},
        {"mark viewed ones unviewed",
         {beta},
         [&] { list->documentCommands()->toggleViewedState(nullptr); },
         "MarkAsViewed",
         test::answeredBy(&TQAllItemsController::operationDidFinishWithResult),
         "statusID",
         "viewed",
         {beta},
         [](const QVariantMap& p) { EXPECT_EQ(p.value(dmhMarkAsViewed::kIsViewedKey), QVariant(false)); },
         nullptr,
         nullptr},
        {"rename",
         {},
         [&] { list->documentCommands()->renameRecord(record(alpha), QStringLiteral("Alpha 2")); },
         "RenameDocument",
         test::answeredBy(&TQViewController::operationDidFinishWithResult),
         "statusID",
         "rename",
         {alpha},
         [](const QVariantMap& p) {
             // The rename goes out with the record passed to renameRecord, whatever the selection
             // is, which is why this row selects nothing.
             EXPECT_EQ(p.value(dmhRenameDocument::kNewNameKey), QVariant(QStringLiteral("Alpha 2")));
         },
         nullptr,
         "PUT /feeds/default/private/expandAcl/document:alpha"},
        {"trash my own",
         {beta},
         [&] { list->deleteEntity(sender); },
         "TrashDocuments",
         test::answeredBy(&TQAllItemsCommands::documentsDidTrashWithResult),
         "statusID",
         "trashing",
         {beta},
         nullptr,
         "Toolbar/Delete/Document",
         "POST /feeds/default/private/expandAcl/batch"},
        {"open with an application",
         {report},
         [&] {
             // The application is carried as the item's represented object, a local file URL. It
             // comes back as "applicationURL" in the request.
             auto application = menuItem(QStringLiteral("openWith:"));
             UserInterfaceItem::setRepresentedObject(application.get(),
                                                     QUrl::fromLocalFile(QStringLiteral("/bin/true")));
             list->documentCommands()->openWith(application.get());
         },
         "OpenDocument",
         nullptr,
         "progressID",
         "openning",
         {report},
         [](const QVariantMap& p) {
             EXPECT_EQ(p.value(QStringLiteral("applicationURL")).toUrl(),
                       QUrl::fromLocalFile(QStringLiteral("/bin/true")));
         },
         "Action/ContextualMenu/openWith:",
         nullptr},
        {"open a native document offline",
         {alpha},
         [&] { list->editEntity(static_cast<QObject*>(nullptr)); },
         "OpenDocument",
         nullptr,
         "progressID",
         "openning",
         {alpha},
         [](const QVariantMap& p) { EXPECT_FALSE(p.contains(QStringLiteral("applicationURL"))); },
         "Action/OpenNativeApp/",
         nullptr},
    };
    // Each row selects its records (or keeps the previous selection when its list is empty),
    // clears what earlier rows left, sends, and checks exactly one request.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (!row.selection.isEmpty())
            select(row.selection);
        requests->requests.clear();
        usage.clear();
        row.send();
        ASSERT_EQ(requests->requests.size(), 1);
        const ActionRequests::Request request = requests->requests.constFirst();
        EXPECT_EQ(request.action, QLatin1String(row.action));
        // A CallbackMatch is a predicate over the request's callback. Rows without one expect no
        // callback at all.
        if (row.callback) {
            ASSERT_TRUE(request.callback);
            EXPECT_TRUE(row.callback(request.callback));
        } else {
            EXPECT_FALSE(request.callback);
        }
        const QVariantMap& p = request.parameters;
        EXPECT_TRUE(p.value(QLatin1String(row.identifierKey))
                        .toString()
                        .startsWith(QLatin1String(row.identifierVerb) + QLatin1Char('_')));
        // Every command must name the list controller itself as the progress consumer.
        EXPECT_EQ(p.value(TQOperation::kProgressConsumerKey).value<QObject*>(), list.get());
        // Commands over many records use kDocumentEntities, and commands over one use
        // kDocumentEntity. Whichever is present is read.
        const QString recordsKey = p.contains(TransferKeys::kDocumentEntities)
                                       ? TransferKeys::kDocumentEntities
                                       : TransferKeys::kDocumentEntity;
        EXPECT_EQ(resourceIdsOf(p.value(recordsKey)), row.records);
        if (row.check)
            row.check(p);
        // usage.value(0) is an empty string when nothing was tracked, so a row with no usage
        // asserts that no event was sent.
        EXPECT_EQ(usage.value(0), row.usage ? QString::fromLatin1(row.usage) : QString());
        // Only rows with a journal line are replayed against the service. The viewed and open rows
        // are checked only as requests.
        if (row.journalLine) {
            const QStringList lines = runAgainstService(request);
            EXPECT_FALSE(lines.filter(QLatin1String(row.journalLine)).isEmpty())
                << lines.join(u'\n').toStdString();
        }
    }
    // Renaming to the same name or to nothing sends nothing.
    requests->requests.clear();
    // A rename to the current title and a rename to an empty name are both dropped before any
    // request is made.
    list->documentCommands()->renameRecord(record(beta), entry(beta)->title());
    list->documentCommands()->renameRecord(record(beta), QString());
    EXPECT_TRUE(requests->requests.isEmpty());
}

// F2 in the program's window renames in place only where the row menu offers Rename (one row the user
// may rename), and leaves the selection as it is; where Rename is not offered it does nothing.
TEST_F(DocumentCommandsTest, F2RenamesOnlyWhereRenameIsOfferedAndLeavesTheSelectionAsItIs)
{
    // The list's view is put inside a main window so that F2 reaches the window's handling of the
    // key.
    TQMainWindow main;
    main.resize(700, 560);
    list->view()->setParent(&main);
    list->view()->setGeometry(main.rect());
    ASSERT_TRUE(test::showAndExpose(&main));
    // The window must be active for key clicks to reach the table.
    QApplication::setActiveWindow(&main);
    TQTableView* table = list->tableView();
    struct Row
    {
        const char* name;
        QStringList selected; // nothing: every row, by Ctrl+A
        bool renames;
    };
    const Row rows[] = {
        {"one document of the user's", {QStringLiteral("document:alpha")}, true},
        {"two documents of the user's",
         {QStringLiteral("document:alpha"), QStringLiteral("document:beta")},
         false},
        {"a document the user only reads", {QStringLiteral("document:readonly")}, false},
        {"every row", {}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        table->setFocus();
        if (row.selected.isEmpty()) {
            // Ctrl+A on the table selects all six rows, which the following size check confirms.
            QTest::keyClick(table, Qt::Key_A, Qt::ControlModifier);
        } else {
            select(row.selected);
        }
        const int selected = int(list->selectedRecords().size());
        ASSERT_EQ(selected, row.selected.isEmpty() ? 6 : int(row.selected.size()));
        // The row menu's Rename, as the menu validates it.
        QAction rename;
        UserInterfaceItem::setCommand(&rename, Commands::rename);
        // Validated through the responder chain from the table, the way the row menu's item would
        // be. F2 must agree with this answer in every row.
        EXPECT_EQ(ResponderChain::validate(Commands::rename, &rename, nullptr, table), row.renames);

        // F2 must start editing exactly when Rename validated, and must not change the selection
        // either way.
        QTest::keyClick(table, Qt::Key_F2);
        EXPECT_EQ(table->isEditing(), row.renames);
        EXPECT_EQ(list->selectedRecords().size(), selected);
        if (table->isEditing()) {
            // The editor opens on the record's current title.
            EXPECT_EQ(table->editor()->text(), QStringLiteral("Alpha"));
            // Escape cancels the edit, so the loop sends no request. The check after the loop
            // depends on this.
            QTest::keyClick(table->editor(), Qt::Key_Escape);
            ASSERT_TRUE(test::waitUntil([&] { return !table->isEditing(); }));
        }
    }
    EXPECT_TRUE(requests->requests.isEmpty());
    // Taken out of the main window before that window goes out of scope, because a QObject parent
    // deletes its children and the view belongs to the list.
    list->view()->setParent(nullptr);
}

TEST_F(DocumentCommandsTest, TheInPlaceRenameAsksForOneRenameWithTheNameOrNone)
{
    enum class End { Return, Escape, FocusOut };
    const struct
    {
        const char* what;
        const char* typed;
        End end;
        // Return and loss of focus commit the typed name. Escape, an unchanged name and an empty
        // name send nothing.
        const char* renamedTo; // none: no request
    } cases[] = {
        {"Return", "Alpha 2", End::Return, "Alpha 2"},      {"Escape", "Alpha 3", End::Escape, nullptr},
        {"focus out", "Alpha 4", End::FocusOut, "Alpha 4"}, {"unchanged name", "Alpha", End::Return, nullptr},
        {"empty name", "", End::Return, nullptr},
    };
    TQTableView* table = list->tableView();
    // A second focusable widget, owned by the list's view, to take focus in the focus-out case.
    auto* elsewhere = new QLineEdit(list->view());
    elsewhere->show();
    const int row = list->rowOfRecord(record(QStringLiteral("document:alpha")));
    for (const auto& c : cases) {
        requests->requests.clear();
        table->setFocus();
        table->editRow(row);
        // Guarded because the editor can be deleted as soon as editing ends.
        QPointer<QLineEdit> editor = table->editor();
        ASSERT_TRUE(editor) << c.what;
        // Every case starts from Alpha, because a rename request is only recorded and not applied
        // to the record.
        EXPECT_EQ(editor->text(), QStringLiteral("Alpha")) << c.what;
        editor->setText(QString::fromUtf8(c.typed));
        switch (c.end) {
        case End::Return:
            QTest::keyClick(editor, Qt::Key_Return);
            break;
        case End::Escape:
            QTest::keyClick(editor, Qt::Key_Escape);
            break;
        case End::FocusOut: {
            elsewhere->setFocus();
            // Offscreen, a window need not be active for the focus to move: the field is told itself.
            if (editor && table->editor() == editor) {
                QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
                QApplication::sendEvent(editor, &out);
            }
            break;
        }
        }
        // The commit or cancel can land after the key or focus event, so the check waits for
        // editing to end.
        ASSERT_TRUE(test::waitUntil([&] { return !table->isEditing(); })) << c.what;
        if (!c.renamedTo) {
            EXPECT_TRUE(requests->requests.isEmpty()) << c.what;
            continue;
        }
        ASSERT_EQ(requests->requests.size(), 1) << c.what;
        EXPECT_EQ(requests->requests[0].action, DocumentActions::kRenameDocument) << c.what;
        EXPECT_EQ(requests->requests[0].parameters.value(dmhRenameDocument::kNewNameKey).toString(),
                  QString::fromUtf8(c.renamedTo))
            << c.what;
        // The request must carry the same record object that the row shows.
        EXPECT_EQ(
            requests->requests[0].parameters.value(TransferKeys::kDocumentEntity).value<ManagedObjectPtr>(),
            record(QStringLiteral("document:alpha")))
            << c.what;
    }
}

TEST_F(DocumentCommandsTest, MarkingViewedAndUnviewedReachesTheStore)
{
    // The toggle reads each record's current state to choose its direction. Here each request is
    // run before the next toggle, so the second toggle sees the first one applied.
    const auto alpha = entry(QStringLiteral("document:alpha"));
    alpha->setIsNew(true);
    select({QStringLiteral("document:alpha")});
    list->documentCommands()->toggleViewedState(nullptr);
    ASSERT_EQ(requests->requests.size(), 1);
    runAgainstService(requests->requests.takeFirst());
    // Once run, marking viewed clears the new mark and sets the viewed value. Marking unviewed
    // undoes both.
    EXPECT_FALSE(alpha->isNew());
    EXPECT_TRUE(alpha->valueForKey(dmhMarkAsViewed::kIsViewedKey).toBool());
    list->documentCommands()->toggleViewedState(nullptr);
    ASSERT_EQ(requests->requests.size(), 1);
    EXPECT_EQ(requests->requests.constFirst().parameters.value(dmhMarkAsViewed::kIsViewedKey),
              QVariant(false));
    runAgainstService(requests->requests.takeFirst());
    EXPECT_FALSE(alpha->valueForKey(dmhMarkAsViewed::kIsViewedKey).toBool());
    EXPECT_TRUE(alpha->isNew());
}

TEST_F(DocumentCommandsTest, OthersDocumentsAreRemovedOnlyAfterTheSheetAndMineAreTrashed)
{
    const QString alpha = QStringLiteral("document:alpha");
    const QString beta = QStringLiteral("document:beta");
    const QString shared = QStringLiteral("document:shared");
    const QString readonly = QStringLiteral("document:readonly");
    // Clears any earlier suppression so that the trash sheet appears.
    Settings::remove(QStringLiteral("SuppressAlerts"));

    // Only mine, and one whose owner is not known yet, which may be mine: no sheet, all trashed.
    const QString report = QStringLiteral("pdf:report");
    // With no owner, the report counts as possibly the user's, so it is trashed along with alpha
    // and beta without a sheet.
    entry(report)->setOwner(nullptr);
    select({alpha, beta, report});
    list->deleteEntity(static_cast<QObject*>(nullptr));
    EXPECT_EQ(sheet(), nullptr);
    ASSERT_EQ(requests->requests.size(), 1);
    EXPECT_EQ(requests->requests.constFirst().action, DocumentActions::kTrashDocuments);
    EXPECT_EQ(
        resourceIdsOf(requests->requests.constFirst().parameters.value(TransferKeys::kDocumentEntities)),
        (QStringList{alpha, beta, report}));

    struct Row
    {
        const char* name;
        QStringList selection;
        QString message;
        const char* button;
        bool tick;
        QStringList trashed, removed;
    };
    // The message names the one other-owned document by title, or gives the count when there are
    // several. Cancel sends nothing, not even for the user's own documents, and a ticked box is
    // not stored by Cancel.
    const Row rows[] = {
        {"cancelled",
         {alpha, shared},
         StringTable::format(QStringLiteral("TrashItemMessage"), QStringLiteral("Shared")),
         "Cancel",
         true,
         {},
         {}},
        {"several others",
         {shared, readonly},
         StringTable::format(QStringLiteral("TrashManyItemsMessage"), 2),
         "OK",
         false,
         {},
         {shared, readonly}},
        {"one of others among mine",
         {alpha, beta, shared},
         StringTable::format(QStringLiteral("TrashItemMessage"), QStringLiteral("Shared")),
         "OK",
         true,
         {alpha, beta},
         {shared}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        requests->requests.clear();
        select(row.selection);
        list->deleteEntity(static_cast<QObject*>(nullptr));
        QMessageBox* box = nullptr;
        // The sheet can open after deleteEntity returns, so the test waits for it, and nothing may
        // be requested before it is answered.
        ASSERT_TRUE(test::waitUntil([&] { return (box = sheet()) != nullptr; }));
        EXPECT_TRUE(requests->requests.isEmpty()) << "nothing before the answer";
        EXPECT_EQ(box->text(), StringTable::text(QStringLiteral("TrashItemTitle")));
        EXPECT_EQ(box->informativeText(), row.message);
        ASSERT_NE(box->checkBox(), nullptr);
        box->checkBox()->setChecked(row.tick);
        press(box, row.button);
        const auto trashed = requests->requestsOf(DocumentActions::kTrashDocuments);
        const auto removed = requests->requestsOf(DocumentActions::kDeleteDocuments);
        // One OK can produce two requests: a trash of the user's documents and a delete of the
        // others'.
        EXPECT_EQ(trashed.size(), row.trashed.isEmpty() ? 0 : 1);
        EXPECT_EQ(removed.size(), row.removed.isEmpty() ? 0 : 1);
        if (!trashed.isEmpty()) {
            EXPECT_EQ(resourceIdsOf(trashed.first().parameters.value(TransferKeys::kDocumentEntities)),
                      row.trashed);
        }
        if (!removed.isEmpty()) {
            QStringList ids =
                resourceIdsOf(removed.first().parameters.value(TransferKeys::kDocumentEntities));
            QStringList expected = row.removed;
            // Sorted because the order of the removed records is not part of the contract.
            ids.sort();
            expected.sort();
            EXPECT_EQ(ids, expected);
            EXPECT_TRUE(
                removed.first().callback->invokesMethod(&TQAllItemsCommands::documentsDidDeleteWithResult));
        }
        if (!trashed.isEmpty() && !removed.isEmpty()) {
            // The trash and the delete need different status ids.
            EXPECT_NE(trashed.first().parameters.value(TQOperation::kStatusIDKey),
                      removed.first().parameters.value(TQOperation::kStatusIDKey));
        }
    }
    // The ticked box was stored with the last OK: no sheet any more.
    EXPECT_TRUE(Alert::isSuppressed(QStringLiteral("SuppressAlerts")));
    requests->requests.clear();
    // Once suppressed, another owner's document is deleted directly without asking.
    select({shared});
    list->deleteEntity(static_cast<QObject*>(nullptr));
    EXPECT_EQ(sheet(), nullptr);
    ASSERT_EQ(requests->requests.size(), 1);
    EXPECT_EQ(requests->requests.constFirst().action, DocumentActions::kDeleteDocuments);
    // The removal reaches the service (which may refuse a document of somebody else's).
    const QStringList lines = runAgainstService(requests->requests.constFirst(), false);
    EXPECT_FALSE(lines.filter(QStringLiteral("POST /feeds/default/private/expandAcl/batch")).isEmpty())
        << lines.join(u'\n').toStdString();
    Settings::remove(QStringLiteral("SuppressAlerts"));
}

TEST_F(DocumentCommandsTest, AnOwnerOutsideTheDomainIsOnlyWarnedAboutUntilTheWarningIsSuppressed)
{
    // Clears any earlier suppression so that the first pick from another domain shows the warning.
    Settings::remove(QStringLiteral("SuppressChangeOwnerAlerts"));
    select({QStringLiteral("document:alpha")});
    std::shared_ptr<Mail> ann, eve;
    // Alpha's two people are sorted by address: the writer in the user's domain goes to `ann`, and
    // anyone else goes to `eve`.
    for (const auto& person : entry(QStringLiteral("document:alpha"))->editors() +
                                  entry(QStringLiteral("document:alpha"))->viewers())
        (person->address() == QLatin1String("ann@tavrel.test") ? ann : eve) = person;
    ASSERT_TRUE(ann && eve);
    // The person rides on the menu item as its represented object, the way the change-owner
    // submenu's entries carry theirs.
    const auto candidate = [this](const std::shared_ptr<Mail>& person) {
        auto item = menuItem(QStringLiteral("changeOwnership:"));
        UserInterfaceItem::setRepresentedObject(item.get(), QVariant::fromValue(ManagedObjectPtr(person)));
        return item;
    };
    // Waits for the sheet, checks its text, ticks the box when there is one, and presses the named
    // button. A failed wait only leaves this lambda.
    const auto answer = [this](const QString& message, const char* button, bool tick) {
        QMessageBox* box = nullptr;
        ASSERT_TRUE(test::waitUntil([&] { return (box = sheet()) != nullptr; }));
        EXPECT_EQ(box->text(), message);
        if (box->checkBox())
            box->checkBox()->setChecked(tick);
        press(box, button);
    };

    // The first two picks of the other-domain person only warn. The second one ticks the box, and
    // that stores the suppression.
    auto eveItem = candidate(eve);
    list->documentCommands()->changeOwnership(eveItem.get());
    answer(StringTable::format(QStringLiteral("WrongDomainTitle"), QStringLiteral("eve@example.org")), "OK",
           false);
    list->documentCommands()->changeOwnership(eveItem.get());
    answer(StringTable::format(QStringLiteral("WrongDomainTitle"), QStringLiteral("eve@example.org")), "OK",
           true);
    EXPECT_TRUE(requests->requests.isEmpty()) << "a warning changes nothing";
    EXPECT_TRUE(Alert::isSuppressed(QStringLiteral("SuppressChangeOwnerAlerts")));
    // Suppressed: the same candidate goes on to the confirmation.
    list->documentCommands()->changeOwnership(eveItem.get());
    answer(StringTable::text(QStringLiteral("ChangeOwnerTitle")), "Cancel", false);
    EXPECT_TRUE(requests->requests.isEmpty());

    auto annItem = candidate(ann);
    list->documentCommands()->changeOwnership(annItem.get());
    // A person in the user's domain goes straight to the confirmation. OK sends SetPermissions
    // with two entries: the new owner, and the user kept as a writer.
    answer(StringTable::text(QStringLiteral("ChangeOwnerTitle")), "OK", false);
    ASSERT_EQ(requests->requests.size(), 1);
    const ActionRequests::Request request = requests->requests.constFirst();
    EXPECT_EQ(request.action, DocumentActions::kSetPermissions);
    EXPECT_TRUE(request.parameters.value(TQOperation::kStatusIDKey)
                    .toString()
                    .startsWith(QStringLiteral("changeowner_")));
    const QVariantList entries = request.parameters.value(TransferKeys::kACLEntries).toList();
    ASSERT_EQ(entries.size(), 2);
    const auto owner = entries[0].value<TQACLEntry>();
    const auto writer = entries[1].value<TQACLEntry>();
    EXPECT_EQ(owner.type(), TQACLEntry::User);
    EXPECT_EQ(owner.role(), TQACLEntry::Owner);
    EXPECT_EQ(owner.value(), QStringLiteral("ann@tavrel.test"));
    EXPECT_EQ(writer.role(), TQACLEntry::Writer);
    EXPECT_EQ(writer.value(), m_account.address());
    // Run without requiring success; the only check is that the document's ACL was addressed.
    const QStringList lines = runAgainstService(request, false);
    EXPECT_FALSE(lines.filter(QStringLiteral("document:alpha/acl")).isEmpty())
        << lines.join(u'\n').toStdString();
    Settings::remove(QStringLiteral("SuppressChangeOwnerAlerts"));
}

TEST_F(DocumentCommandsTest, VisibilityPositionsMapToTheGeneralAccess)
{
    // The menu is created as a child of the list's view, so it lives as long as the view. The
    // items are added in order, so each one's index in the menu equals the position its row tests.
    auto* menu = new QMenu(list->view());
    QList<QAction*> items;
    for (int position = 0; position < 6; ++position) {
        items << UserInterfaceItem::makeAction(
            QString::number(position), QStringLiteral("toggleGenericPermission:"), menu, 0, list.get());
        menu->addAction(items.last());
    }
    struct Row
    {
        int position;
        const char* type; // nullptr: private, no general access sent
        bool hasLink;
    };
    // Positions 0 and 1 send no general access. Positions 2 and 3 send "default", and 4 and 5 send
    // "domain"; within each pair the first has a link and the second does not. All of them send
    // the reader role for the user's address.
    const Row rows[] = {{0, nullptr, false},   {1, nullptr, false}, {2, "default", true},
                        {3, "default", false}, {4, "domain", true}, {5, "domain", false}};
    // Alpha is the user's own. Shared belongs to another owner but lets writers invite, and the
    // user writes it, so both are allowed.
    for (const QString& rid : {QStringLiteral("document:alpha"), QStringLiteral("document:shared")}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(testing::Message() << rid.toStdString() << " position " << row.position);
            requests->requests.clear();
            // The command acts on the item's represented object, not on the selection.
            UserInterfaceItem::setRepresentedObject(items[row.position], QVariant::fromValue(record(rid)));
            list->documentCommands()->toggleGenericPermission(items[row.position]);
            ASSERT_EQ(requests->requests.size(), 1);
            const ActionRequests::Request request = requests->requests.constFirst();
            EXPECT_EQ(request.action, DocumentActions::kSetGeneralACLPermissions);
            EXPECT_TRUE(
                request.callback->invokesMethod(&TQAllItemsCommands::generalPermissionDidFinishWithResult));
            EXPECT_EQ(resourceIdsOf(request.parameters.value(TransferKeys::kDocumentEntities)),
                      QStringList{rid});
            EXPECT_TRUE(request.parameters.value(TQOperation::kStatusIDKey)
                            .toString()
                            .startsWith(QStringLiteral("genpermission_")));
            const auto access = request.parameters.value(TransferKeys::kGeneralACLPermission)
                                    .value<std::shared_ptr<GeneralACLPermissionAdapter>>();
            EXPECT_EQ(request.parameters.contains(TransferKeys::kGeneralACLPermission), row.type != nullptr);
            if (row.type) {
                ASSERT_TRUE(access);
                EXPECT_EQ(access->type(), QLatin1String(row.type));
                EXPECT_EQ(access->role(), QStringLiteral("reader"));
                EXPECT_EQ(access->hasLink().toBool(), row.hasLink);
                EXPECT_EQ(access->username(), m_account.address());
            }
        }
    }
    // Neither mine nor shared by an editor who may invite: refused in the banner, nothing sent.
    requests->requests.clear();
    // Read only is neither the user's nor shared with a writer who may invite, so the command
    // refuses it and sends nothing.
    UserInterfaceItem::setRepresentedObject(items[2],
                                            QVariant::fromValue(record(QStringLiteral("document:readonly"))));
    list->documentCommands()->toggleGenericPermission(items[2]);
    EXPECT_TRUE(requests->requests.isEmpty());
    // Positions 2 and 0 reach the service.
    UserInterfaceItem::setRepresentedObject(items[2],
                                            QVariant::fromValue(record(QStringLiteral("document:alpha"))));
    list->documentCommands()->toggleGenericPermission(items[2]);
    ASSERT_EQ(requests->requests.size(), 1);
    const QStringList lines = runAgainstService(requests->requests.constFirst());
    EXPECT_FALSE(lines.filter(QStringLiteral("/feeds/default/private/full/document:alpha/acl")).isEmpty())
        << lines.join(u'\n').toStdString();
}

// A row's star and visibility menu send their commands from the list, not from the row: both still act
// on the row they belong to, whatever is selected.
TEST_F(DocumentCommandsTest, ARowsOwnStarAndVisibilityMenuActOnThatRow)
{
    const int row = list->rowOfRecord(record(QStringLiteral("document:alpha")));
    ASSERT_GE(row, 0);
    select({QStringLiteral("document:beta")});
    // The menu a press on the row's visibility button makes.
    QMenu* menu = list->rowMenus()->visibilityMenu(list->recordAtRow(row));
    ASSERT_TRUE(menu);
    const QList<QAction*> items = menu->actions();
    ASSERT_GT(items.size(), 2);
    requests->requests.clear();
    // The third item is position 2.
    list->documentCommands()->toggleGenericPermission(items[2]);
    ASSERT_EQ(requests->requests.size(), 1);
    EXPECT_EQ(requests->requests.constFirst().action, DocumentActions::kSetGeneralACLPermissions);
    EXPECT_EQ(
        resourceIdsOf(requests->requests.constFirst().parameters.value(TransferKeys::kDocumentEntities)),
        QStringList{QStringLiteral("document:alpha")});

    // A press on the row starts a click on its star.
    list->tableView()->menuForRow(row);
    select({QStringLiteral("document:beta")});
    requests->requests.clear();
    list->documentCommands()->toggleStarStateOne(nullptr);
    ASSERT_EQ(requests->requests.size(), 1);
    EXPECT_EQ(requests->requests.constFirst().action, DocumentActions::kStarredDocuments);
    EXPECT_EQ(
        resourceIdsOf(requests->requests.constFirst().parameters.value(TransferKeys::kDocumentEntities)),
        QStringList{QStringLiteral("document:alpha")});
}

// The browser opens through the desktop's opener, here a script that notes the address and ends as
// the opener would: its failure reaches the window's banner with its cause.
TEST_F(DocumentCommandsTest, OpeningANativeDocumentOnlineGoesToTheBrowserOrSaysWhyNot)
{
    // The test's bin folder becomes the whole PATH, so the opener that is found is the script
    // written below, or no opener when it is removed.
    const QString bin = QDir(home().path()).filePath(QStringLiteral("bin"));
    ASSERT_TRUE(QDir().mkpath(bin));
    const QString opened = QDir(home().path()).filePath(QStringLiteral("opened.txt"));
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.toLocal8Bit());
    // Writes an xdg-open script that appends its first argument to `opened` and exits with the
    // given code. A negative code removes the script instead.
    const auto writeOpener = [&](int exitCode) {
        QFile script(QDir(bin).filePath(QStringLiteral("xdg-open")));
        if (exitCode < 0) {
            script.remove();
            return;
        }
        ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        script.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + opened.toLocal8Bit() + "'\nexit " +
                     QByteArray::number(exitCode) + "\n");
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    };
    const QString link = QStringLiteral("http://127.0.0.1:1/doc/alpha");
    const auto failed = [](const QString& cause) {
        return StringTable::format(
            QStringLiteral("ActionFailedWithCause"),
            StringTable::format(QStringLiteral("FailedOpenInBrowser"), QStringLiteral("Alpha")), cause);
    };
    struct Row
    {
        const char* name;
        int exitCode;   // of the opener; -1: there is none
        QString banner; // empty: no failure is said
    };
    // Exit code 3 and a missing opener both say that no browser is set up. Exit code 4 says the
    // browser failed and names the code.
    const QList<Row> rows = {
        {"opened", 0, {}},
        {"no browser set up", 3, failed(StringTable::text(QStringLiteral("NoBrowserError")))},
        {"the browser failed", 4,
         failed(StringTable::format(QStringLiteral("BrowserFailedError"), QStringLiteral("4")))},
        {"no opener", -1, failed(StringTable::text(QStringLiteral("NoBrowserError")))},
    };
    // Online, opening a native document goes to the record's alternate link in the browser, with
    // no action request.
    online(true);
    select({QStringLiteral("document:alpha")});
    entry(QStringLiteral("document:alpha"))->setAlternateLink(link);
    TQNotificationController* banner = list->notificationController();
    ASSERT_TRUE(banner);
    // The banner lies over the list's window, which is on the screen.
    banner->setReferralView(list->view());
    // Undoes the referral view when the test ends, whatever the outcome.
    const auto away = qScopeGuard([banner] { banner->setReferralView(nullptr); });
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QFile::remove(opened);
        writeOpener(row.exitCode);
        // Resets the banner to a known text, so an earlier row's failure cannot satisfy this row's
        // wait.
        banner->setMessage(QStringLiteral("before"));
        usage.clear();
        list->editEntity(static_cast<QObject*>(nullptr));
        EXPECT_TRUE(requests->requests.isEmpty());
        EXPECT_TRUE(usage.contains(QStringLiteral("Action/OpenGoogleDocs/Google Docs")));
        if (row.exitCode >= 0) {
            // The script must have received exactly the link, one line per run, since the file is
            // removed before each row.
            EXPECT_TRUE(test::waitUntil([&] {
                QFile file(opened);
                return file.open(QIODevice::ReadOnly) && file.readAll() == link.toUtf8() + '\n';
            }));
        }
        if (!row.banner.isEmpty()) {
            EXPECT_TRUE(test::waitUntil([&] { return banner->plainText().contains(row.banner); }))
                << banner->plainText().toStdString();
        }
    }
    qputenv("PATH", path);
}

// Opening a document zooms from its picture where it is drawn, without waiting for the zoom: the open is
// asked for at once, and the zoom's window goes once it has ended. From a list it is the photo of the
// row, and a row scrolled out of sight opens without it; from the detail view, the picture of its header
// (its Open button).
TEST_F(DocumentCommandsTest, OpeningZoomsFromTheRowsPhotoAndAsksForTheOpenAtOnce)
{
    // Slow enough to be seen however busy the machine is.
    const Animations::FactorOverride slowly(10.0);
    TQTableView* table = list->tableView();
    struct
    {
        const char* name;
        int viewHeight;
        bool zooms;
        bool detailView;
    } rows[] = {{"in sight", 500, true, false},
                {"scrolled out of sight", 60, false, false},
                {"the detail view's Open", 500, true, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        requests->requests.clear();
        QRect onScreen;
        std::unique_ptr<TQFileViewController> details;
        if (row.detailView) {
            details = std::make_unique<TQFileViewController>();
            details->setItem(record(QStringLiteral("pdf:report")));
            details->view()->resize(600, row.viewHeight);
            ASSERT_TRUE(test::showAndExpose(details->view()));
            details->viewDidInstall();
            auto* picture = details->view()->findChild<QToolButton*>(QStringLiteral("imageHolder"));
            ASSERT_TRUE(picture && picture->isVisible());
            // The zoom's source is the header picture: its position on screen with the size of its
            // icon.
            onScreen = QRect(picture->mapToGlobal(QPoint(0, 0)), picture->iconSize());
            QTest::mouseClick(details->openButton(), Qt::LeftButton);
        } else {
            list->view()->resize(600, row.viewHeight);
            // Waits for the resize to reach the viewport before row geometry is read.
            ASSERT_TRUE(test::waitUntil([&] { return table->viewport()->height() < row.viewHeight; }));
            select({QStringLiteral("pdf:report")});
            if (!row.zooms)
                table->scrollToTop();
            const QRect rowRect = table->rectOfRow(list->rowOfRecord(record(QStringLiteral("pdf:report"))));
            ASSERT_EQ(rowRect.intersects(table->viewport()->rect()), row.zooms);
            // The row's rectangle in screen coordinates, which the zoom window must fit within.
            onScreen = QRect(table->viewport()->mapToGlobal(rowRect.topLeft()), rowRect.size());
            list->editEntity(static_cast<QObject*>(nullptr));
        }
        // (The detail view's preview tab asks for the copy besides.)
        ASSERT_EQ(requests->requestsOf(QStringLiteral("OpenDocument")).size(), 1);
        const QList<QWidget*> windows = OpeningAnimation::sharedInstance()->windows();
        if (!row.zooms) {
            EXPECT_TRUE(windows.isEmpty());
            continue;
        }
        ASSERT_EQ(windows.size(), 1);
        QPointer<QWidget> window = windows.constFirst();
        // The zoom window starts inside the picture it zooms from, and its geometry must not be
        // empty.
        EXPECT_TRUE(onScreen.contains(window->geometry()))
            << window->geometry().x() << "," << window->geometry().y();
        EXPECT_FALSE(window->geometry().isEmpty());
        // The zoom window deletes itself when the slowed animation ends, which the guarded pointer
        // observes.
        EXPECT_TRUE(test::waitUntil([&] { return window.isNull(); }, 20000));
        EXPECT_TRUE(OpeningAnimation::sharedInstance()->windows().isEmpty());
    }
}

// Other… asks for one of the installed applications by name; the one chosen by a click and Choose, or
// by a double click, opens what the command was given for, and Escape opens nothing.
TEST_F(DocumentCommandsTest, AnApplicationChosenWithOtherOpensTheDocumentsTheCommandWasFor)
{
    // A desktop entry in the data home's applications folder, so that the chooser lists it as Test
    // Viewer.
    const QString application = home().dataHome() + QStringLiteral("/applications/test-viewer.desktop");
    QDir().mkpath(QFileInfo(application).path());
    QFile entryFile(application);
    ASSERT_TRUE(entryFile.open(QIODevice::WriteOnly));
    entryFile.write("[Desktop Entry]\nType=Application\nName=Test Viewer\nExec=true %f\n");
    entryFile.close();
    enum class Gesture { Escape, ClickAndChoose, DoubleClick };
    struct
    {
        const char* name;
        Gesture gesture;
    } rows[] = {{"cancelled", Gesture::Escape},
                {"clicked and chosen", Gesture::ClickAndChoose},
                {"double-clicked", Gesture::DoubleClick}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        select({QStringLiteral("pdf:report")});
        requests->requests.clear();
        auto other =
            menuItem(QStringLiteral("chooseApplication:"), TQAllItemsController::kOpenWithFixedItemTag);
        list->documentCommands()->chooseApplication(other.get());
        QPointer<ApplicationChooser> chooser = list->view()->window()->findChild<ApplicationChooser*>();
        ASSERT_TRUE(chooser);
        ASSERT_TRUE(test::waitUntil([&] { return chooser->isVisible(); }));
        // The chooser must be window-modal on the list's window, not a separate application-modal
        // dialog.
        EXPECT_EQ(chooser->windowModality(), Qt::WindowModal);
        // The list may lose its selection while the chooser is open (a refresh): the choice still opens
        // what the command was given for.
        list->tableView()->selectionModel()->clearSelection();
        QListWidget* applications = chooser->list();
        const QList<QListWidgetItem*> found =
            applications->findItems(QStringLiteral("Test Viewer"), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        applications->scrollToItem(found.constFirst());
        const QPoint at = applications->visualItemRect(found.constFirst()).center();
        switch (row.gesture) {
        case Gesture::Escape:
            QTest::keyClick(applications, Qt::Key_Escape);
            break;
        case Gesture::ClickAndChoose:
            QTest::mouseClick(applications->viewport(), Qt::LeftButton, {}, at);
            ASSERT_TRUE(chooser->chooseButton()->isEnabled());
            QTest::mouseClick(chooser->chooseButton(), Qt::LeftButton);
            break;
        case Gesture::DoubleClick:
            // As the window system delivers a double click: press, release, double click, release.
            QTest::mouseClick(applications->viewport(), Qt::LeftButton, {}, at);
            // QTest's double click sends only the double-click event, so the first click and the
            // final release are added around it.
            QTest::mouseDClick(applications->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseRelease(applications->viewport(), Qt::LeftButton, {}, at);
            break;
        }
        // The chooser deletes itself on every gesture, including Escape.
        ASSERT_TRUE(test::waitUntil([&] { return chooser.isNull(); }));
        if (row.gesture == Gesture::Escape) {
            EXPECT_TRUE(requests->requests.isEmpty());
            continue;
        }
        ASSERT_EQ(requests->requests.size(), 1);
        const ActionRequests::Request& request = requests->requests.constFirst();
        EXPECT_EQ(request.action, DocumentActions::kOpenDocument);
        EXPECT_EQ(resourceIdsOf(request.parameters.value(TransferKeys::kDocumentEntity)),
                  QStringList{QStringLiteral("pdf:report")});
        // The chosen application is sent as the local URL of its desktop entry.
        EXPECT_EQ(request.parameters.value(QStringLiteral("applicationURL")).toUrl(),
                  QUrl::fromLocalFile(application));
    }
}

// Each item of the row menu over selections of one, several, a collection, documents of other
// owners and rights mixed: enabled as the records allow, titled as they are.
void DocumentCommandsTest::expectValidationFollowsTheItemsOfEachSelection()
{
    // Changed and not saved: validated at once, the record says it.
    entry(QStringLiteral("document:alpha"))->setIsNew(true);
    const QString alpha = QStringLiteral("document:alpha");
    const QString beta = QStringLiteral("document:beta");
    const QString box = QStringLiteral("folder:box");
    const QString shared = QStringLiteral("document:shared");
    const QString readonly = QStringLiteral("document:readonly");
    // Eight selections, in the order of the columns below: none, alpha, alpha with beta, the
    // folder, another owner's writable document, beta, a read-only one, and alpha with the
    // read-only one.
    const QList<QStringList> selections = {{},       {alpha}, {alpha, beta}, {box},
                                           {shared}, {beta},  {readonly},    {alpha, readonly}};
    struct Row
    {
        const char* command;
        int tag;
        // Per selection: enabled, and the title set ("" none).
        QList<bool> enabled;
        QStringList titles;
    };
    const QString none;
    const QString add = StringTable::text(QStringLiteral("MenuAddStar"));
    const QString removeStar = StringTable::text(QStringLiteral("MenuRemoveStar"));
    const QString viewed = StringTable::text(QStringLiteral("MenuMarkViewed"));
    const QString unviewed = StringTable::text(QStringLiteral("MenuMarkUnviewed"));
    const QString preview = StringTable::text(QStringLiteral("Preview"));
    const QString changeOwner = StringTable::text(QStringLiteral("ChangeOwner"));
    const QString changeOwnerTo = StringTable::text(QStringLiteral("ChangeOwnerTo"));
    // Worked through the star row: the title is Remove star only when every selected record is
    // starred. That holds for beta alone and, with nothing to check, for no selection. Alpha with
    // beta gets Add star.
    const Row rows[] = {
        // selections:       none   alpha  several box    shared beta   readonly mixed
        {"editEntity:", 0, {false, true, false, false, true, true, true, false}, {}},
        // The star sends at once: offline it is titled but not offered.
        {"toggleStarState:",
         0,
         {false, false, false, false, false, false, false, false},
         {removeStar, add, add, add, add, removeStar, add, add}},
        {"toggleViewedState:",
         0,
         {true, true, true, true, true, true, true, true},
         {unviewed, viewed, viewed, unviewed, unviewed, unviewed, unviewed, viewed}},
        {"showPreview:",
         0,
         {false, true, false, true, true, true, true, false},
         {preview, preview, preview, preview, preview, preview, preview, preview}},
        {"rename:", 0, {false, true, false, true, true, true, false, false}, {}},
        // Nothing is downloaded: nothing prints.
        {"printEntity:", 0, {false, false, false, false, false, false, false, false}, {}},
        {"openWith:",
         TQAllItemsController::kOpenWithTag,
         {true, true, false, false, true, true, true, false},
         {}},
        {"openWith:", 0, {true, true, true, true, true, true, true, true}, {}},
        {"openInBrowser:",
         TQAllItemsController::kOpenInBrowserTag,
         {false, false, false, false, false, false, false, false},
         {}},
        // Every one must be the user's own; the people listed are those of the documents up to the
        // first that is not.
        {"changeOwnership:",
         TQAllItemsController::kChangeOwnerTag,
         {true, true, true, false, false, true, false, false},
         {changeOwner, changeOwnerTo, changeOwnerTo, changeOwner, changeOwner, changeOwnerTo, changeOwner,
          changeOwnerTo}},
        // Some one must be the user's to share.
        {"getLinkToShare:", 0, {false, true, true, true, true, true, false, true}, {}},
        {"download:", 0, {true, true, true, true, true, true, true, true}, {}},
    };
    for (const Row& row : rows) {
        for (qsizetype i = 0; i < selections.size(); ++i) {
            SCOPED_TRACE(testing::Message() << row.command << " tag " << row.tag << " selection "
                                            << selections[i].join(u',').toStdString());
            select(selections[i]);
            // Each pair of row and selection gets a fresh item, so no title or submenu from an
            // earlier pair can carry over.
            auto item = menuItem(QLatin1String(row.command), row.tag);
            // A marker text, so a title set by validation can be told apart from the item's
            // starting text.
            item->setText(QStringLiteral("unset"));
            if (row.tag == TQAllItemsController::kOpenWithTag) {
                auto* submenu = new QMenu;
                submenu->addAction(QStringLiteral("default"));
                item->setMenu(submenu);
                // The submenu has no parent, so it is deleted when the item is destroyed.
                QObject::connect(item.get(), &QObject::destroyed, submenu, &QObject::deleteLater);
            }
            EXPECT_EQ(ResponderChain::validate(UserInterfaceItem::command(item.get()), item.get(),
                                               list->documentCommands()),
                      row.enabled[i]);
            if (!row.titles.isEmpty()) {
                EXPECT_EQ(item->text(), row.titles[i]);
            }
        }
    }
    // The browser entry and the star follow the connection.
    online(true);
    // Online, the browser entry is enabled while the last selection of the loop, alpha with the
    // read-only document, is still selected.
    auto browser = menuItem(QStringLiteral("openInBrowser:"), TQAllItemsController::kOpenInBrowserTag);
    EXPECT_TRUE(ResponderChain::validate(UserInterfaceItem::command(browser.get()), browser.get(),
                                         list->documentCommands()));
    select({alpha});
    auto star = menuItem(QStringLiteral("toggleStarState:"));
    EXPECT_TRUE(ResponderChain::validate(UserInterfaceItem::command(star.get()), star.get(),
                                         list->documentCommands()));
}

TEST_F(DocumentCommandsTest, ValidationFollowsTheItemsOfEachSelection)
{
    expectValidationFollowsTheItemsOfEachSelection();
}

// The all-items list's own provider, which keeps each row's facts from its fetch: validation reads
// them, not the records, and answers the same.
class DocumentCommandsKeptFactsTest : public DocumentCommandsTest
{
protected:
    // The grouped provider keeps facts about each row from its fetch. The same table must hold
    // when validation reads those facts instead of the records.
    ListModel* makeProvider() override { return new TQTimeGroupedFilesController(m_account.master()); }
};

TEST_F(DocumentCommandsKeptFactsTest, ValidationFollowsTheItemsOfEachSelection)
{
    TQTimeGroupedFilesController* grouped = list->groupedProvider();
    ASSERT_TRUE(grouped);
    // Validation must not start before the provider's facts match the store.
    ASSERT_TRUE(test::waitUntil([grouped] { return grouped->factsAreCurrent(); }, 10000));
    expectValidationFollowsTheItemsOfEachSelection();
}

TEST_F(DocumentCommandsTest, TheChangeOwnerSubmenuListsEachPersonOnce)
{
    const QString alpha = QStringLiteral("document:alpha");
    const QString beta = QStringLiteral("document:beta");
    auto item = menuItem(QStringLiteral("changeOwnership:"), TQAllItemsController::kChangeOwnerTag);
    const auto entries = [&] {
        QStringList titles;
        if (item->menu())
            for (QAction* each : item->menu()->actions())
                titles << (each->isSeparator() ? QStringLiteral("-") : each->text());
        return titles;
    };
    const QString other = StringTable::text(QStringLiteral("AddAnotherOwner"));
    select({alpha, beta});
    // Alpha and beta share one person, so the submenu holds two people, a separator and the entry
    // for naming another owner: four entries. The order of the two people is not checked.
    EXPECT_TRUE(ResponderChain::validate(UserInterfaceItem::command(item.get()), item.get(),
                                         list->documentCommands()));
    QStringList first = entries();
    ASSERT_EQ(first.size(), 4) << first.join(u',').toStdString();
    EXPECT_EQ(QSet<QString>(first.begin(), first.begin() + 2),
              (QSet<QString>{QStringLiteral("ann@tavrel.test"), QStringLiteral("eve@example.org")}));
    EXPECT_EQ(first.mid(2), (QStringList{QStringLiteral("-"), other}));
    // Validated again: rebuilt, never added to.
    EXPECT_TRUE(ResponderChain::validate(UserInterfaceItem::command(item.get()), item.get(),
                                         list->documentCommands()));
    EXPECT_EQ(entries(), first);
    // Each person's entry sends changeOwnership: to the commands, carrying the person as its
    // represented object.
    QAction* person = item->menu()->actions().constFirst();
    EXPECT_EQ(UserInterfaceItem::command(person), QStringLiteral("changeOwnership:"));
    EXPECT_EQ(UserInterfaceItem::target(person), list->documentCommands());
    EXPECT_TRUE(UserInterfaceItem::representedObject(person).value<std::shared_ptr<ManagedObject>>());
    // No selection: the free choice only.
    select({});
    EXPECT_TRUE(ResponderChain::validate(UserInterfaceItem::command(item.get()), item.get(),
                                         list->documentCommands()));
    EXPECT_EQ(item->menu(), nullptr);
    EXPECT_EQ(item->text(), StringTable::text(QStringLiteral("ChangeOwner")));

    // More people than a menu can show: none listed, the item opens the dialog where any can be named.
    QStringList crowd;
    // One reader more than the most a menu may list, so that the list is dropped and the item
    // opens the dialog.
    for (int i = 0; i <= ChangeOwnerMenu::kMostListed; ++i)
        crowd << QStringLiteral("reader%1@crowd.example.org").arg(i);
    entry(alpha)->setViewers(Mail::mailEntitiesWithAddresses(crowd, m_account.master()));
    select({alpha});
    EXPECT_TRUE(ResponderChain::validate(UserInterfaceItem::command(item.get()), item.get(),
                                         list->documentCommands()));
    EXPECT_EQ(item->menu(), nullptr);
    EXPECT_EQ(item->text(), StringTable::text(QStringLiteral("ChangeOwner")));
}

TEST_F(DocumentCommandsTest, PrintingNeedsACachedCopyOfAKindWeCanPrint)
{
    // Print is offered only where it can work: one document whose copy is on the disk, of a kind the
    // printing path draws.
    const struct
    {
        const char* name;
        const char* resourceId;
        // A file name for a copy written to the home folder and set as the record's cached file.
        // With no name, no copy is set.
        const char* copy; // the cached copy's file name, none when null
        QByteArray content;
        bool enabled;
    } rows[] = {
        {"a native document, not downloaded", "document:shared", nullptr, {}, false},
        {"a native document's copy, of a kind that does not print", "document:beta", "Beta.docx",
         QByteArray("PK\x03\x04 not much"), false},
        {"a PDF on the disk", "pdf:report", "Report.pdf", QByteArray("%PDF-1.4\n"), true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.copy) {
            const QString path = QDir(home().path()).filePath(QLatin1String(row.copy));
            QFile copy(path);
            ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
            copy.write(row.content);
            copy.close();
            const auto file = std::dynamic_pointer_cast<File>(record(QLatin1String(row.resourceId)));
            // Only records that have a cached-file record can be given a copy.
            ASSERT_TRUE(file && file->fileCachedFile());
            // The cached file holds the copy's location as a file URL string.
            file->fileCachedFile()->setValue(QUrl::fromLocalFile(path).toString());
        }
        select({QLatin1String(row.resourceId)});
        auto item = menuItem(QStringLiteral("printEntity:"));
        EXPECT_EQ(ResponderChain::validate(UserInterfaceItem::command(item.get()), item.get(),
                                           list->documentCommands()),
                  row.enabled);
    }

    select({QStringLiteral("document:alpha")});
    // Alpha has no copy, so print only logs that it is not cached.
    list->documentCommands()->printEntity(nullptr);
    EXPECT_EQ(logCount("E: Cannot print: <Alpha> has not cached yet"), 1);

    // Nothing selected: only logged.
    select({});
    // With no selection, print only logs.
    list->documentCommands()->printEntity(nullptr);
    EXPECT_EQ(logCount("E: Called Print for no selection"), 1);
}

TEST_F(DocumentCommandsTest, ADownloadEndsInTheDownloadsFolderWithoutOverwriting)
{
    const QString downloads = Paths::downloadsFolder();
    QDir().mkpath(downloads);
    // A file with the report's name and different content already exists in the downloads folder.
    QFile existing(downloads + QStringLiteral("/Report.pdf"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("older");
    existing.close();
    select({QStringLiteral("pdf:report")});
    list->documentCommands()->download(nullptr);
    ASSERT_EQ(requests->requests.size(), 1);
    const ActionRequests::Request request = requests->requests.takeFirst();
    m_account.service.clearJournal();
    // Run by the session, answered to the list.
    requests.reset();
    m_account.documents()->executeAction(request.action, request.callback, request.parameters);
    // The existing name is taken, so the download is saved under a numbered name and the older
    // file keeps its content.
    ASSERT_TRUE(
        test::waitUntil([&] { return QFile::exists(downloads + QStringLiteral("/Report (1).pdf")); }, 20000));
    QFile copied(downloads + QStringLiteral("/Report (1).pdf"));
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), QByteArray("%PDF-1.4 not much"));
    QFile older(downloads + QStringLiteral("/Report.pdf"));
    ASSERT_TRUE(older.open(QIODevice::ReadOnly));
    EXPECT_EQ(older.readAll(), QByteArray("older"));
    // The log must report exactly one downloaded file, and at least one callback the list
    // received.
    ASSERT_TRUE(test::waitUntil([] { return logCount("Downloaded file to: ") == 1; }));
    EXPECT_GE(logCount("Received action callback"), 1);
}

} // namespace
} // namespace tavrel

#include "DocumentCommandsTest.moc"

/*
 * Tests the lists of documents that one contact shares with the user: the table list, the switch
 * list, the row-view list, the contact's page that hosts the list, and the shared count on the
 * contact's row in the contacts list. SetUp seeds a local service from the JSON fixture, runs a
 * full sync into the store, makes the session current, goes offline and builds a title-sorted
 * table list for Ann, waiting for its six rows. Commands are not executed directly: an
 * ActionRequests::Recorder captures each request the controllers issue, and the tests check its
 * action, callback matcher and parameters. runAgainstService replays a chosen request against the
 * service and returns the journal's request lines, and serviceRole reads the service's exported
 * state back to confirm the effect. Helpers map resource ids to records, rows and cells, select
 * rows, answer message boxes by their text and build menu items that carry a command and a tag for
 * validation.
 */
#include "actions/DocumentActions.h"
#include "actions/TQdmhRemovePermissionsOperation.h"
#include "actions/TQdmhSetPermissionsOperation.h"
#include "actions/TransferKeys.h"
#include "actions/dmhRemovePermissionHandler.h"
#include "actions/dmhRenameDocument.h"
#include "contacts/ContactsClasses.h"
#include "contacts/TQAllContactsController.h"
#include "contacts/TQAlphaGroupedContactsController.h"
#include "contacts/TQContactViewController.h"
#include "controls/TQBigDocumentTableCell.h"
#include "controls/TQBytesToReadableStringTransformer.h"
#include "controls/TQDynamicTableView.h"
#include "controls/TQFloatingWindow.h"
#include "controls/TQHoverdAdaptorButtonCell.h"
#include "controls/TQPermissionTableCell.h"
#include "controls/TQSwitchButton.h"
#include "controls/TQTablePermissionCellView.h"
#include "controls/TQTableView.h"
#include "controls/TQTrackingTextField.h"
#include "documents/ContactFileAccess.h"
#include "documents/DocumentsClasses.h"
#include "documents/TQAllItemsDragging.h"
#include "documents/TQAllItemsQuickLook.h"
#include "documents/TQAllItemsRowMenus.h"
#include "documents/TQContactSharedFilesCommands.h"
#include "documents/TQContactSharedFilesController.h"
#include "documents/TQContactSharedFilesController2.h"
#include "documents/TQContactSharedFilesController3.h"
#include "documents/TQPreviewPanel.h"
#include "lists/ListModel.h"
#include "lists/TQPreviewItemAdapter.h"
#include "model/File.h"
#include "model/FileCachedFile.h"
#include "model/GeneralACLPermission.h"
#include "model/GeneralACLPermissionAdapter.h"
#include "model/Mail.h"
#include "model/TQACLEntry.h"
#include "model/TQMOCMaster.h"
#include "pipeline/TQOperation.h"
#include "platform/runtime/Invocation.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/system/DMTracker.h"
#include "platform/system/Paths.h"
#include "platform/system/Settings.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Animations.h"
#include "platform/ui/CellButton.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/DragBus.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/UserInterfaceItem.h"
#include "session/ApplicationServices.h"
#include "session/ConnectionStatus.h"
#include "session/TQSessionManager.h"
#include "sharing/TQQuickPermissionController.h"
#include "support/AccountTest.h"
#include "support/SyncRecorder.h"
#include "support/WaitUntil.h"
#include "support/ui/CallbackMatch.h"
#include "support/ui/WidgetTesting.h"
#include "window/ActionRequests.h"
#include "window/TQNavigationController.h"
#include "window/ViewClasses.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPrintDialog>
#include <QPrinter>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace tavrel {
namespace {

// The user (demo@tavrel.test) shares Plan with Ann as a writer, Notes as a reader (with a link for
// anyone), Review as a commenter and the Trip folder as a reader; Ann owns her own document, where the
// user writes but may not invite; Eve (of another domain) reads Plan too; Bob alone sees Bob only.
const char* const kSeed = R"({
  "owner": {"email": "demo@tavrel.test", "name": "Demo User"},
  "contacts": [{"id": "c1", "name": "Ann Lee", "emails": [{"address": "ann@tavrel.test"}]}],
  "documents": [
    {"resourceId": "document:plan", "kind": "document", "title": "Plan",
     "acl": [{"scope": "user", "value": "ann@tavrel.test", "role": "writer"},
             {"scope": "user", "value": "eve@example.org", "role": "reader"}]},
    {"resourceId": "document:notes", "kind": "document", "title": "Notes",
     "acl": [{"scope": "user", "value": "ann@tavrel.test", "role": "reader"},
             {"scope": "default", "role": "reader", "key": "k1"}]},
    {"resourceId": "document:review", "kind": "document", "title": "Review",
     "acl": [{"scope": "user", "value": "ann@tavrel.test", "role": "reader",
              "additionalRoles": ["commenter"]}]},
    {"resourceId": "folder:trip", "kind": "folder", "title": "Trip",
     "acl": [{"scope": "user", "value": "ann@tavrel.test", "role": "reader"}]},
    {"resourceId": "document:annsown", "kind": "document", "title": "Her own", "owner": "ann@tavrel.test",
     "writersCanInvite": false,
     "acl": [{"scope": "user", "value": "demo@tavrel.test", "role": "writer"}]},
    {"resourceId": "pdf:dots", "kind": "pdf", "title": "..", "content": "%PDF-1.4 dots",
     "acl": [{"scope": "user", "value": "ann@tavrel.test", "role": "reader"}]},
    {"resourceId": "document:bob", "kind": "document", "title": "Bob only",
     "acl": [{"scope": "user", "value": "bob@example.org", "role": "writer"}]}
  ]
})";

// Resource ids of seeded documents; record() turns one into the store's entity and row() into its
// row in the list. kDots is the PDF whose title is "..", which the drag and print tests use.
const QString kPlan = QStringLiteral("document:plan");
const QString kNotes = QStringLiteral("document:notes");
const QString kReview = QStringLiteral("document:review");
const QString kTrip = QStringLiteral("folder:trip");
const QString kAnnsOwn = QStringLiteral("document:annsown");
const QString kDots = QStringLiteral("pdf:dots");

// Completion target handed to executeAction through an Invocation built from the selector
// "actionDidFinish:error:". It keeps the reported error and raises done, which runAgainstService
// polls.
class Receiver : public QObject
{
    Q_OBJECT
public:
    // Q_INVOKABLE registers the method with the meta-object system, so it can be called by name;
    // the first argument, the action's result, is ignored.
    Q_INVOKABLE void actionDidFinish(const QVariant&, const QVariant& error)
    {
        this->error = error.value<Error>();
        done = true;
    }
    // False until the action has answered; the instance is not reset, so each replay builds a new
    // Receiver.
    bool done = false;
    Error error;
};

// Fixture shared by every test: an account with the seeded service, Ann's contact entity, a table
// list showing what Ann shares, a request recorder and the tracked usage events.
class ContactSharedFilesTest : public test::AccountTest
{
protected:
    // Order matters here: the seed is loaded before the session opens, and the full sync fills the
    // store before Ann's Mail entity is looked up and before the list fetches its rows.
    void SetUp() override
    {
        AccountTest::SetUp();
        startService(m_account, test::TestAccount::smallAccount());
        ASSERT_FALSE(HasFatalFailure());
        QString error;
        // A seed that fails to load stops the test, and the service's message is streamed into the
        // failure.
        ASSERT_TRUE(m_account.service.loadSeed(kSeed, &error)) << error.toStdString();
        m_account.useService();
        m_account.openSession();
        test::SyncRecorder recorder;
        // The recorder collects the sync's outcome; a null error means the full sync finished
        // cleanly.
        ASSERT_TRUE(m_account.runFull(recorder));
        ASSERT_TRUE(recorder.error.isNull());
        TQSessionManager::sharedManager()->setCurrentSession(m_account.session.get());
        ApplicationServices::instance()->mainApplicationWindowWillShow(nullptr);
        // The tests start offline; those that need online-only behaviour, such as the badges'
        // popover or openInBrowser: validation, call online(true) themselves.
        online(false);
        // Clearing the journal here means that later journal reads see only requests made after
        // setup.
        m_account.service.clearJournal();

        // No document gets a cached copy behind a test's back (the rows' pictures would fetch them):
        // the copies a test needs it makes itself.
        m_account.service.addFault({localservice::Fault::Status, QStringLiteral("GET"),
                                    QStringLiteral("^/feeds/download/"), 100000, 404});
        // Ann's contact entity from the master context; the seed lists her as contact c1 with this
        // address, so the sync must have created it.
        ann = Mail::mailEntityWithAddress(QStringLiteral("ann@tavrel.test"), m_account.master());
        ASSERT_TRUE(ann);
        // The email is set before the sort and before the view is installed. With the title sort,
        // titles() returns ".." first, then "Her own", "Notes", "Plan", "Review" and "Trip".
        list = std::make_unique<TQContactSharedFilesController3>();
        list->setEmail(ann);
        list->setSortDescriptor(SortDescriptor(QStringLiteral("title")));
        // The view is sized and exposed before viewDidInstall; the rows arrive asynchronously,
        // hence the wait of up to ten seconds. Six is the seven seeded documents less "Bob only",
        // which Ann has no access to.
        QWidget* view = list->view();
        view->resize(700, 600);
        ASSERT_TRUE(test::showAndExpose(view));
        list->viewDidInstall();
        ASSERT_TRUE(test::waitUntil([&] { return list->dataProvider()->count() == 6; }, 10000))
            << list->dataProvider()->count();
        list->table()->setFocus();
        // From here on the recorder holds the requests that the controllers issue; tests clear
        // requests->requests before a step so that they count only what that step sent.
        requests = std::make_unique<ActionRequests::Recorder>();
        // Every tracked event is stored as "category/name/value", for example
        // "Action/ContextualMenu/unshare:". The fixture's context object is the connection's
        // receiver, so the connection ends when the fixture is destroyed.
        QObject::connect(DMTracker::defaultTracker(), &DMTracker::eventTracked, &context,
                         [this](const QString& category, const QString& name, const QString& value) {
                             usage << QStringList{category, name, value}.join(u'/');
                         });
    }
    // Teardown closes any preview panel a quick-look test opened, then releases the recorder, the
    // list and Ann before resetting the application services and clearing the current session, and
    // only then tears down the account.
    void TearDown() override
    {
        if (TQPreviewPanel* panel = TQPreviewPanel::existingPreviewPanel())
            panel->closePanel();
        requests.reset();
        list.reset();
        ann.reset();
        ApplicationServices::instance()->resetForTesting();
        TQSessionManager::sharedManager()->setCurrentSession(nullptr);
        AccountTest::TearDown();
    }
    // Flips the shared connection status that the controllers consult.
    static void online(bool on) { ApplicationServices::instance()->connectionStatus()->setOnline(on); }
    // Counts every occurrence of the text in the whole log file, so a line logged twice gives 2;
    // an unreadable log gives 0.
    static int logCount(const QByteArray& text)
    {
        QFile file(Paths::logFile());
        return file.open(QIODevice::ReadOnly) ? int(file.readAll().count(text)) : 0;
    }

    // Converts a resource id to the store's identifier and fetches the entity from the master
    // context.
    ManagedObjectPtr record(const QString& resourceId) const
    {
        return FileEntryAbstract::fileEntryAbstractWithIdentifier(
            FileEntryAbstract::identifierFromGDataResourceId(resourceId), m_account.master());
    }
    // The same record cast to FileEntryAbstract; the cast yields null for a record of another
    // type.
    std::shared_ptr<FileEntryAbstract> entry(const QString& resourceId) const
    {
        return std::dynamic_pointer_cast<FileEntryAbstract>(record(resourceId));
    }
    // The list's row for a resource id; clickBadge treats a negative result as "not listed".
    int row(const QString& resourceId) const { return list->rowOfRecord(record(resourceId)); }
    // Replaces the selection with the given rows, in the order given. An empty list leaves nothing
    // selected. The closing assertion checks that every id ended up selected; a failed ASSERT
    // inside a void helper returns from the helper, not from the test.
    void select(const QStringList& resourceIds)
    {
        QList<int> rows;
        for (const QString& rid : resourceIds)
            rows << row(rid);
        list->tableView()->selectionModel()->clearSelection();
        if (!rows.isEmpty())
            list->tableView()->selectRowIndexes(rows, false);
        ASSERT_EQ(list->selectedRecords().size(), resourceIds.size());
    }
    // Titles of the rows in display order, read from the data provider; a row whose record is not
    // a FileEntryAbstract adds nothing.
    QStringList titles() const
    {
        QStringList shown;
        for (int r = 0; r < list->dataProvider()->count(); ++r)
            if (const auto e = std::dynamic_pointer_cast<FileEntryAbstract>(list->recordAtRow(r)))
                shown << e->title();
        return shown;
    }
    // Accepts either the list held under kDocumentEntities or the single record under
    // kDocumentEntity, and returns resource ids in the order the parameters hold them, skipping
    // values that are not file entries.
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
    // Runs a recorded request against the service; the journal's request lines.
    QStringList runAgainstService(const ActionRequests::Request& request)
    {
        m_account.service.clearJournal();
        Receiver receiver;
        m_account.documents()->executeAction(
            request.action,
            Invocation::invocationForSelector(QStringLiteral("actionDidFinish:error:"), &receiver),
            request.parameters);
        EXPECT_TRUE(test::waitUntil([&] { return receiver.done; }, 20000)) << request.action.toStdString();
        EXPECT_TRUE(receiver.error.isNull()) << receiver.error.localizedDescription().toStdString();
        QStringList lines;
        // Each line is the HTTP method, a space and the path, so a test can look for a fragment
        // such as "document:plan/acl".
        for (const auto& sent : m_account.service.journal())
            lines << sent.method + QLatin1Char(' ') + sent.path;
        return lines;
    }
    // The role the service lists for the address on the document ("" none).
    QString serviceRole(const QString& resourceId, const QString& address) const
    {
        const QJsonObject seed = QJsonDocument::fromJson(m_account.service.exportSeed()).object();
        for (const QJsonValue& document : seed.value(QStringLiteral("documents")).toArray()) {
            if (document[QStringLiteral("resourceId")].toString() != resourceId)
                continue;
            for (const QJsonValue& acl : document[QStringLiteral("acl")].toArray())
                if (acl[QStringLiteral("value")].toString() == address) {
                    const QJsonArray more = acl[QStringLiteral("additionalRoles")].toArray();
                    return more.isEmpty() ? acl[QStringLiteral("role")].toString() : more.first().toString();
                }
        }
        return {};
    }
    // The first visible QMessageBox among the list window's children, or null; sheets that are
    // hidden but still alive are passed over.
    QMessageBox* sheet() const
    {
        for (QMessageBox* box : list->view()->window()->findChildren<QMessageBox*>())
            if (box->isVisible())
                return box;
        return nullptr;
    }
    // Waits for a sheet, checks its text, sets its checkbox to tick when it has one (so false
    // unticks it), and clicks the button whose label is the string-table text for the key in
    // button, such as "OK" or "Cancel".
    void answer(const QString& message, const char* button, bool tick = false)
    {
        QMessageBox* box = nullptr;
        // If no sheet appears the assertion returns from this helper, before box is used.
        ASSERT_TRUE(test::waitUntil([&] { return (box = sheet()) != nullptr; }));
        EXPECT_EQ(box->text(), message);
        if (box->checkBox())
            box->checkBox()->setChecked(tick);
        for (QAbstractButton* each : box->buttons())
            if (each->text() == StringTable::text(QLatin1String(button))) {
                each->click();
                return;
            }
        ADD_FAILURE() << "no button " << button;
    }
    // A QAction that carries a command and a tag, used either as the sender of a command or as the
    // item that ResponderChain::validate enables or disables; the caller owns it.
    std::unique_ptr<QAction> menuItem(const QString& command, int tag = 0)
    {
        auto item = std::make_unique<QAction>();
        UserInterfaceItem::setCommand(item.get(), command);
        UserInterfaceItem::setTag(item.get(), tag);
        return item;
    }
    // The table's data cell for a document's row, or null when the cell is not a
    // TQBigDocumentTableCell.
    TQBigDocumentTableCell* cellOf(const QString& resourceId)
    {
        return dynamic_cast<TQBigDocumentTableCell*>(list->dataCellForRow(row(resourceId)));
    }

    // The contact that every list in these tests is set to.
    std::shared_ptr<Mail> ann;
    std::unique_ptr<TQContactSharedFilesController3> list;
    // Requests that controllers issue while a test runs, in the order issued.
    std::unique_ptr<ActionRequests::Recorder> requests;
    // Receiver object for signal connections and notification observers, so that they end with the
    // fixture.
    QObject context;
    // Tracked usage events as "category/name/value", appended by the DMTracker connection made in
    // SetUp.
    QStringList usage;
};

TEST_F(ContactSharedFilesTest, ListsWhatThePersonSharesAndFollowsTheSearch)
{
    // Title order puts ".." before the letters, and the list holds what Ann shares with the user
    // in both directions, including "Her own", which Ann owns.
    EXPECT_EQ(titles(),
              (QStringList{QStringLiteral(".."), QStringLiteral("Her own"), QStringLiteral("Notes"),
                           QStringLiteral("Plan"), QStringLiteral("Review"), QStringLiteral("Trip")}));
    // "PL" finds "Plan" although the case differs.
    list->setSearchString(QStringLiteral("PL"));
    ASSERT_TRUE(test::waitUntil([&] { return titles() == QStringList{QStringLiteral("Plan")}; }))
        << titles().join(u',').toStdString();
    // Typed text is taken literally: a pattern character matches only itself.
    list->setSearchString(QStringLiteral("P*"));
    ASSERT_TRUE(test::waitUntil([&] { return titles().isEmpty(); })) << titles().join(u',').toStdString();
    list->setSearchString(QString());
    // Clearing the search brings back all six rows.
    ASSERT_TRUE(test::waitUntil([&] { return titles().size() == 6; }));
    // Grouped by owner, a header leads and the first document below it is selected on reactivation.
    list->setSortDescriptor(SortDescriptor(QStringLiteral("owner"), true));
    ASSERT_TRUE(test::waitUntil([&] { return list->isGroupRow(0); }));
    list->reactivate();
    // Row 0 is the header, so the first document sits at row 1.
    EXPECT_EQ(list->selectedRows(), QList<int>{1});
}

// The count on the person's row in the contacts follows the store as their page does: a new share
// arriving by the changes feed, an access removed from the page and a document trashed elsewhere each
// redraw the row with what the page then lists.
TEST_F(ContactSharedFilesTest, ThePersonsRowCountsWhatThePageListsAsTheStoreChanges)
{
    // The contacts list as the window holds it: in a view tree, installed.
    QWidget holder;
    // The holder gives the contacts view a parent and a size before it is shown and installed.
    holder.resize(600, 600);
    TQAllContactsController contacts;
    contacts.view()->setParent(&holder);
    contacts.view()->setGeometry(holder.rect());
    ASSERT_TRUE(test::showAndExpose(&holder));
    contacts.viewDidInstall();
    TQAlphaGroupedContactsController* model = contacts.contacts();
    // Ann's row is looked up by object id on each call, because a reset or a relayout can move
    // her.
    const auto annRow = [&] { return model->rowOfObjectID(ann->objectID()); };
    ASSERT_TRUE(test::waitUntil([&] { return !contacts.isFetching() && annRow() >= 0; }));
    // The count the contacts list reports for Ann through its SharedCountRole.
    const auto countNow = [&] {
        return model->data(model->index(annRow()), TQAlphaGroupedContactsController::SharedCountRole).toInt();
    };
    // What the row shows: read when first drawn, and again whenever the list says it changed.
    int shown = countNow();
    // shown takes -1 if Ann's row is gone, so a vanished row cannot pass for a matching count.
    const auto redrawn = [&] { shown = annRow() >= 0 ? countNow() : -1; };
    // Redraws only when Ann's row lies within the changed range and either the count's role is
    // named or no roles are named; in Qt an empty role list means that any role may have changed.
    QObject::connect(
        model, &QAbstractItemModel::dataChanged, &context,
        [&](const QModelIndex& top, const QModelIndex& bottom, const QList<int>& roles) {
            const int row = annRow();
            if (row >= top.row() && row <= bottom.row() &&
                (roles.isEmpty() || roles.contains(TQAlphaGroupedContactsController::SharedCountRole)))
                redrawn();
        });
    // A reset or a layout change can move rows without a dataChanged, so both trigger a redraw as
    // well.
    QObject::connect(model, &QAbstractItemModel::modelReset, &context, redrawn);
    QObject::connect(model, &QAbstractItemModel::layoutChanged, &context, redrawn);
    // The count is read behind the rows: the row redraws when it comes.
    EXPECT_TRUE(test::waitUntil([&] { return shown == 6; })) << shown;
    // The page's list starts with the six rows from setup, the same number the contacts row must
    // show.
    EXPECT_EQ(titles().size(), 6);

    // The changes feed's synchronisation, its save merged into the main context as the program's.
    const auto sync = [this] {
        test::SyncRecorder recorder;
        ASSERT_TRUE(m_account.runFast(recorder, m_account.master()));
        ASSERT_TRUE(recorder.error.isNull());
    };
    // One store change per step: a name for the trace, the change itself and how many rows the
    // page, and so the contacts row, should then show.
    struct Step
    {
        const char* name;
        std::function<void()> change;
        int listed;
    };
    // The counts run 6 to 7 (Ann gains "Bob only"), 7 to 6 (Ann's access to Plan is removed
    // through the page) and 6 to 5 (Notes goes to the trash on the service and arrives through the
    // sync).
    const Step steps[] = {
        {"a document shared with the person elsewhere",
         [&] {
             ASSERT_TRUE(m_account.service.shareDocument(QStringLiteral("document:bob"),
                                                         QStringLiteral("ann@tavrel.test"),
                                                         QStringLiteral("reader")));
             sync();
         },
         7},
        {"the person's access removed on the page",
         [&] {
             select({kPlan});
             // The cast gives the null sender the type QObject*, which selects that overload of
             // deleteEntity.
             list->deleteEntity(static_cast<QObject*>(nullptr));
             ASSERT_EQ(requests->requests.size(), 1);
             // The recorded removal is replayed so that the service drops Ann from Plan; the store
             // then follows the service's answer.
             runAgainstService(requests->requests.takeFirst());
         },
         6},
        {"a document trashed elsewhere",
         [&] {
             ASSERT_TRUE(m_account.service.trashDocument(kNotes));
             sync();
         },
         5},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Cleared first, so the removal step finds exactly the one request it sends.
        requests->requests.clear();
        step.change();
        EXPECT_TRUE(test::waitUntil([&] { return titles().size() == step.listed; }))
            << titles().join(u',').toStdString();
        // Both the page's rows and the contacts row must reach the same number, which ties the
        // contact's count to what the page lists.
        EXPECT_TRUE(test::waitUntil([&] { return shown == step.listed; })) << shown;
    }
}

TEST_F(ContactSharedFilesTest, EachCommandSendsItsRequestAsTheServiceExpects)
{
    // One command per row: the selection to make first (empty keeps the previous one), the call
    // that sends it, and what the recorded request must carry.
    struct Row
    {
        const char* name;
        QStringList selection;
        std::function<void()> send;
        const char* action;
        // Matches the object and method that the request's callback invokes when the action
        // finishes.
        test::CallbackMatch callback;
        const char* identifierVerb; // of "statusID"
        QStringList records;        // of "documentEntities", else "documentEntity"
        std::function<void(const QVariantMap&)> check;
        // The first tracked event expected, or nullptr when the command tracks nothing.
        const char* usage;
        const char* journal; // a part of a request line the service must see
    };
    // A generic menu item that serves as the command's sender; its "x:" command is not itself
    // validated here.
    auto item = menuItem(QStringLiteral("x:"));
    QObject* sender = item.get();
    // The user's own address, used after the loop to check that the user is still a writer on
    // Ann's own document.
    const QString me = m_account.address();
    // The removals come last: once run, the person no longer shares those documents.
    const Row rows[] = {
        {"a link for a document without one",
         {kPlan},
         [&] { list->contactCommands()->getLinkToShare(sender); },
         "SetGeneralACLPermissions",
         test::answeredBy(&TQContactSharedFilesCommands::generalPermissionDidFinishWithResult),
         "genpermission",
         {kPlan},
         [](const QVariantMap& p) {
             // A new general permission for Plan: default scope, reader role, with a link, which
             // is what sharing by link sets.
             const auto access = p.value(TransferKeys::kGeneralACLPermission)
                                     .value<std::shared_ptr<GeneralACLPermissionAdapter>>();
             ASSERT_TRUE(access);
             EXPECT_EQ(access->type(), QStringLiteral("default"));
             EXPECT_EQ(access->role(), QStringLiteral("reader"));
             EXPECT_TRUE(access->hasLink().toBool());
         },
         "Action/ContextualMenu/getLinkToShare:",
         "document:plan/acl"},
        {"visibility 1: only the people listed",
         {},
         [&] {
             // The visibility menu built for Notes; the action at index 1 is the "only the people
             // listed" choice named in this row.
             QMenu* menu = list->rowMenus()->visibilityMenu(record(kNotes));
             list->contactCommands()->toggleGenericPermission(menu->actions().at(1));
         },
         "SetGeneralACLPermissions",
         test::answeredBy(&TQAllItemsCommands::generalPermissionDidFinishWithResult),
         "genpermission",
         {kNotes},
         [](const QVariantMap& p) { EXPECT_FALSE(p.contains(TransferKeys::kGeneralACLPermission)); },
         nullptr,
         "document:notes/acl"},
        {"visibility 3: public without a link",
         {},
         [&] {
             // For Review, the action at index 3 asks for default access without a link.
             QMenu* menu = list->rowMenus()->visibilityMenu(record(kReview));
             list->contactCommands()->toggleGenericPermission(menu->actions().at(3));
         },
         "SetGeneralACLPermissions",
         test::answeredBy(&TQAllItemsCommands::generalPermissionDidFinishWithResult),
         "genpermission",
         {kReview},
         [](const QVariantMap& p) {
             const auto access = p.value(TransferKeys::kGeneralACLPermission)
                                     .value<std::shared_ptr<GeneralACLPermissionAdapter>>();
             ASSERT_TRUE(access);
             EXPECT_EQ(access->type(), QStringLiteral("default"));
             EXPECT_FALSE(access->hasLink().toBool());
         },
         nullptr,
         "document:review/acl"},
        {"star two unstarred",
         {kPlan, kNotes},
         [&] { list->documentCommands()->toggleStarState(sender); },
         "StarredDocuments",
         test::answeredBy(&TQViewController::operationDidFinishWithResult),
         "starred",
         {kNotes, kPlan},
         [](const QVariantMap& p) { EXPECT_EQ(p.value(QStringLiteral("isStarred")), QVariant(true)); },
         "Action/ContextualMenu/toggleStarState:",
         nullptr},
        {"remove the person from one document",
         {kPlan},
         [&] { list->deleteEntity(static_cast<QObject*>(nullptr)); },
         "RemovePermission",
         test::answeredBy(&TQContactSharedFilesCommands::deleteDidFinishWithResult),
         "removepermission",
         {kPlan},
         [](const QVariantMap& p) {
             EXPECT_EQ(p.value(dmhRemovePermissionHandler::kMailAddressKey).toString(),
                       QStringLiteral("ann@tavrel.test"));
         },
         "Toolbar/Delete/Document",
         "document:plan/acl"},
        {"stop sharing a selection leaves the person's own out",
         {kReview, kAnnsOwn},
         [&] { list->contactCommands()->unshare(sender); },
         "RemovePermissions",
         test::answeredBy(&TQContactSharedFilesCommands::deleteDidFinishWithResult),
         "removepermissions",
         {kReview},
         [](const QVariantMap& p) {
             EXPECT_EQ(p.value(TQdmhRemovePermissionsOperation::kMailAddressesKey).toStringList(),
                       QStringList{QStringLiteral("ann@tavrel.test")});
         },
         "Action/ContextualMenu/unshare:",
         "document:review/acl"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The visibility rows act on the record given to visibilityMenu, so they keep whatever the
        // previous row selected.
        if (!r.selection.isEmpty())
            select(r.selection);
        requests->requests.clear();
        usage.clear();
        r.send();
        // Exactly one request per command; a second would mean that the command fanned out.
        ASSERT_EQ(requests->requests.size(), 1);
        const ActionRequests::Request request = requests->requests.constFirst();
        EXPECT_EQ(request.action, QLatin1String(r.action));
        ASSERT_TRUE(request.callback);
        EXPECT_TRUE(r.callback(request.callback));
        const QVariantMap& p = request.parameters;
        // The status id begins with the row's verb and an underscore, for example "genpermission_"
        // followed by whatever the operation appends.
        EXPECT_TRUE(
            p.value(TQOperation::kStatusIDKey).toString().startsWith(QLatin1String(r.identifierVerb) + u'_'));
        // The list itself is passed as the progress consumer of every request.
        EXPECT_EQ(p.value(TQOperation::kProgressConsumerKey).value<QObject*>(), list.get());
        // Commands that act on several records put a list under kDocumentEntities; the others put
        // one record under kDocumentEntity.
        const QString key = p.contains(TransferKeys::kDocumentEntities) ? TransferKeys::kDocumentEntities
                                                                        : TransferKeys::kDocumentEntity;
        EXPECT_EQ(resourceIdsOf(p.value(key)), r.records);
        if (r.check)
            r.check(p);
        // usage.value(0) is empty when nothing was tracked, which is what a null usage expects.
        EXPECT_EQ(usage.value(0), r.usage ? QString::fromLatin1(r.usage) : QString())
            << usage.join(u' ').toStdString();
        // Only rows that name a journal fragment are replayed; the fragment must appear in at
        // least one of the service's request lines.
        if (r.journal) {
            const QStringList lines = runAgainstService(request);
            EXPECT_FALSE(lines.filter(QLatin1String(r.journal)).isEmpty()) << lines.join(u'\n').toStdString();
        }
    }
    // The removals reached the service: Ann no longer sees Plan or Review, and still owns her own.
    EXPECT_EQ(serviceRole(kPlan, QStringLiteral("ann@tavrel.test")), QString());
    EXPECT_EQ(serviceRole(kReview, QStringLiteral("ann@tavrel.test")), QString());
    EXPECT_EQ(serviceRole(kAnnsOwn, me), QStringLiteral("writer"));
}

TEST_F(ContactSharedFilesTest, TheOwnersAccessIsNeverRemoved)
{
    // Removing the person from a document the person owns sends nothing, and the command is off.
    select({kAnnsOwn});
    // The command is disabled for Ann's own document, and calling it anyway must still send
    // nothing.
    auto remove = menuItem(QStringLiteral("deleteEntity:"));
    EXPECT_FALSE(ResponderChain::validate(UserInterfaceItem::command(remove.get()), remove.get(),
                                          list->documentCommands()));
    // Three routes to removing the owner: deleteEntity:, the documents' remove and the contact
    // commands' unshare.
    list->deleteEntity(static_cast<QObject*>(nullptr));
    list->documentCommands()->remove(nullptr);
    list->contactCommands()->unshare(nullptr);
    EXPECT_TRUE(requests->requests.isEmpty());
    // The log must hold this exact line twice across the three calls above.
    EXPECT_EQ(logCount("E: Cannot remove the owner ann@tavrel.test from Her own"), 2);
    // Nothing is ever trashed from this list.
    select({kPlan});
    list->documentCommands()->remove(nullptr);
    ASSERT_EQ(requests->requests.size(), 1);
    // remove on a document the person does not own becomes a permission removal, not a trash
    // request.
    EXPECT_EQ(requests->requests.constFirst().action, DocumentActions::kRemovePermission);
    // Unanswered, its row shows removed and takes nothing more.
    EXPECT_TRUE(list->dataProvider()->isRemovedRow(row(kPlan)));
    EXPECT_TRUE(list->selectedRecords().isEmpty());
    // The row's stop-sharing button acts on its own row, not on the selection.
    requests->requests.clear();
    // Clicks two pixels above the bottom of Notes' row, which records Notes as the pressed row.
    const QRect rect = list->tableView()->visualRect(list->dataProvider()->index(row(kNotes)));
    QTest::mouseClick(list->tableView()->viewport(), Qt::LeftButton, {},
                      QPoint(rect.center().x(), rect.bottom() - 2));
    ASSERT_EQ(list->pressedRow(), row(kNotes));
    // Review is then selected, and the request still names Notes, passed singly under
    // kDocumentEntity.
    select({kReview});
    list->contactCommands()->stopSharingOne(nullptr);
    ASSERT_EQ(requests->requests.size(), 1);
    EXPECT_EQ(resourceIdsOf(requests->requests.constFirst().parameters.value(TransferKeys::kDocumentEntity)),
              QStringList{kNotes});
}

TEST_F(ContactSharedFilesTest, PrintingHandsThePathToThePrinterNeverToAShell)
{
    // A cached copy whose name a shell would run.
    QTemporaryDir folder;
    // The name holds a quote, double quotes and a "$(touch pwned)" command substitution; if the
    // path went through a shell, a file named "pwned" would appear in the working directory or
    // next to the copy.
    const QString path = QDir(folder.path()).filePath(QStringLiteral("it's \"$(touch pwned)\".txt"));
    QFile copy(path);
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    copy.write("printed text");
    copy.close();
    // Pointing the document's cached-file value at the temporary file makes the PDF count as
    // downloaded, so printing can go ahead without a fetch.
    const auto dots = std::dynamic_pointer_cast<File>(record(kDots));
    ASSERT_TRUE(dots && dots->fileCachedFile());
    dots->fileCachedFile()->setValue(QUrl::fromLocalFile(path).toString());
    select({kDots});
    list->documentCommands()->printEntity(nullptr);
    QPrintDialog* dialog = nullptr;
    // The print dialog opens asynchronously as a child of the list's window.
    ASSERT_TRUE(test::waitUntil([&] {
        const auto dialogs = list->view()->window()->findChildren<QPrintDialog*>();
        dialog = dialogs.isEmpty() ? nullptr : dialogs.constFirst();
        return dialog != nullptr;
    }));
    const QString output = QDir(folder.path()).filePath(QStringLiteral("out.pdf"));
    // Printing to a PDF file in the temporary folder lets the test check output without a real
    // printer.
    dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
    dialog->printer()->setOutputFileName(output);
    // What the dialog's OK does, without the dialog putting its own printer choice over the file.
    emit dialog->accepted();
    dialog->reject();
    // The print is done once out.pdf exists with some content.
    ASSERT_TRUE(test::waitUntil([&] { return QFileInfo(output).size() > 0; }));
    // Neither the working directory nor the temporary folder may hold a file named "pwned".
    EXPECT_FALSE(QFile::exists(QStringLiteral("pwned")));
    EXPECT_FALSE(QFile::exists(QDir(folder.path()).filePath(QStringLiteral("pwned"))));
}

TEST_F(ContactSharedFilesTest, RightsDecideSharingAndLinksAndAMixedSelectionAsksFirst)
{
    // Clearing the clipboard means the comparison below sees only what the command copied.
    Clipboard::clear();
    // Every document already has a link: the links are copied, nothing is sent.
    select({kNotes});
    list->contactCommands()->getLinkToShare(nullptr);
    EXPECT_TRUE(requests->requests.isEmpty());
    EXPECT_EQ(Clipboard::urls(), QList<QUrl>{QUrl(entry(kNotes)->alternateLink())});
    // None the user may share: nothing goes.
    select({kAnnsOwn});
    list->contactCommands()->getLinkToShare(nullptr);
    EXPECT_TRUE(requests->requests.isEmpty());
    // A mixed selection: the sheet counts the others; OK goes on with the allowed one only.
    select({kPlan, kAnnsOwn});
    list->contactCommands()->getLinkToShare(nullptr);
    // The sheet's text counts the documents left out (1 here, "Her own"); OK narrows the selection
    // to Plan and sends Plan alone.
    answer(StringTable::format(QStringLiteral("MixedPermissionTitle"), 1), "OK");
    ASSERT_EQ(requests->requests.size(), 1);
    EXPECT_EQ(
        resourceIdsOf(requests->requests.constFirst().parameters.value(TransferKeys::kDocumentEntities)),
        QStringList{kPlan});
    EXPECT_EQ(list->selectedRecords(), QList<ManagedObjectPtr>{record(kPlan)});
    // The share sheet: Cancel keeps the selection and shares nothing.
    requests->requests.clear();
    select({kPlan, kReview, kAnnsOwn});
    list->share(nullptr);
    // With Plan, Review and "Her own" selected, one document is again left out; Cancel sends
    // nothing and leaves all three selected.
    answer(StringTable::format(QStringLiteral("MixedPermissionTitle"), 1), "Cancel");
    EXPECT_EQ(list->selectedRecords().size(), 3);
    // A visibility change the user may not make says so and sends nothing.
    QMenu* menu = list->rowMenus()->visibilityMenu(record(kAnnsOwn));
    list->contactCommands()->toggleGenericPermission(menu->actions().at(2));
    EXPECT_TRUE(requests->requests.isEmpty());
}

TEST_F(ContactSharedFilesTest, AnOwnerOutsideTheDomainIsOnlyWarnedAboutUntilSuppressed)
{
    // The suppression setting is removed before and after, so the warning shows here and no later
    // test inherits the suppression.
    Settings::remove(QStringLiteral("SuppressChangeOwnerAlerts"));
    select({kPlan});
    std::shared_ptr<Mail> eve =
        Mail::mailEntityWithAddress(QStringLiteral("eve@example.org"), m_account.master());
    ASSERT_TRUE(eve);
    auto eveItem = menuItem(QStringLiteral("changeOwnership:"));
    // The menu item carries Eve as its represented object; changeOwnership: reads the new owner
    // from it.
    UserInterfaceItem::setRepresentedObject(eveItem.get(), QVariant::fromValue(ManagedObjectPtr(eve)));
    const QString warning =
        StringTable::format(QStringLiteral("WrongDomainTitle"), QStringLiteral("eve@example.org"));
    list->documentCommands()->changeOwnership(eveItem.get());
    // Eve's address is in another domain, so the first attempt only warns; OK with the box ticked
    // sends nothing but suppresses the warning from now on.
    answer(warning, "OK", true);
    EXPECT_TRUE(requests->requests.isEmpty());
    list->documentCommands()->changeOwnership(eveItem.get());
    // With the warning suppressed, the second attempt goes straight to the ownership confirmation,
    // and OK sends the request.
    answer(StringTable::text(QStringLiteral("ChangeOwnerTitle")), "OK");
    ASSERT_EQ(requests->requests.size(), 1);
    const QVariantList entries =
        requests->requests.constFirst().parameters.value(TransferKeys::kACLEntries).toList();
    // Two ACL entries: Eve as the owner first, then a writer entry.
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].value<TQACLEntry>().role(), TQACLEntry::Owner);
    EXPECT_EQ(entries[0].value<TQACLEntry>().value(), QStringLiteral("eve@example.org"));
    EXPECT_EQ(entries[1].value<TQACLEntry>().role(), TQACLEntry::Writer);
    Settings::remove(QStringLiteral("SuppressChangeOwnerAlerts"));
}

TEST_F(ContactSharedFilesTest, RowsShowThePersonsRoleAndTheOwnerBadge)
{
    // The badges are checked online.
    online(true);
    struct Row
    {
        QString resourceId;
        const char* badgeTooltip; // nullptr: no badge
        bool stopsSharing;
    };
    // The badge follows Ann's role: writer on Plan gives CanEdit, reader on Notes and Trip
    // CanView, the commenter extra role on Review CanComment, and ownership of "Her own" the owner
    // badge.
    const Row rows[] = {
        {kPlan, "CanEdit", true}, {kNotes, "CanView", true},      {kReview, "CanComment", true},
        {kTrip, "CanView", true}, {kAnnsOwn, "SortOwner", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.resourceId.toStdString());
        TQBigDocumentTableCell* cell = cellOf(r.resourceId);
        ASSERT_TRUE(cell);
        const auto actions = cell->actionCells();
        // Every row here has a badge, so actions.first() is valid once this assertion holds.
        ASSERT_EQ(actions.size(), r.badgeTooltip ? 1 : 0);
        auto badge = std::dynamic_pointer_cast<TQHoverdAdaptorButtonCell>(actions.first());
        ASSERT_TRUE(badge);
        EXPECT_EQ(badge->tooltip(), StringTable::text(QLatin1String(r.badgeTooltip)));
        // The badge carries Ann as its represented object and the row's document as its
        // accompanying object.
        EXPECT_EQ(badge->representedObject().value<ManagedObjectPtr>(), ManagedObjectPtr(ann));
        EXPECT_EQ(badge->accompanyObject().value<ManagedObjectPtr>(), record(r.resourceId));
        // The static action cell, the stop-sharing button, is enabled and drawn with an image only
        // where Ann's access may be removed, so not on her own document.
        EXPECT_EQ(cell->staticActionCell().isEnabled(), r.stopsSharing);
        EXPECT_EQ(cell->staticActionCell().regularImage().isNull(), !r.stopsSharing);
    }
    // The row menu offers the person's access in place of the trash.
    QStringList commands;
    // Separators are skipped; each remaining item is written as "command=label".
    for (QAction* each : list->rowMenu()->actions())
        if (!each->isSeparator())
            commands << UserInterfaceItem::command(each) + u'=' + each->text();
    EXPECT_TRUE(commands.contains(QStringLiteral("unshare:=") +
                                  StringTable::text(QStringLiteral("MenuStopSharing"))));
    EXPECT_TRUE(commands.contains(QStringLiteral("deleteEntity:=") +
                                  StringTable::text(QStringLiteral("MenuRemoveAccess"))));
    EXPECT_TRUE(commands.filter(StringTable::text(QStringLiteral("MenuMoveToTrash"))).isEmpty());
    // Sorted by size, a row's subtitle is its size.
    list->setSortDescriptor(SortDescriptor(QStringLiteral("size"), false));
    ASSERT_TRUE(test::waitUntil([&] { return cellOf(kDots) != nullptr; }));
    // The subtitle is the used quota passed through the readable-bytes transformer.
    EXPECT_EQ(
        cellOf(kDots)->subtitle(),
        TQBytesToReadableStringTransformer().transformedValue(entry(kDots)->quotaBytesUsed()).toString());
}

TEST_F(ContactSharedFilesTest, ValidationFollowsTheItemsAndThePerson)
{
    // The five selections mix a shared document, Ann's own, a folder and combinations of them;
    // each row below lists one expected result per selection, in this order.
    const QList<QStringList> selections = {{kPlan}, {kAnnsOwn}, {kPlan, kAnnsOwn}, {kTrip}, {kTrip, kPlan}};
    struct Row
    {
        const char* command;
        int tag;
        QList<bool> enabled; // per selection
    };
    // An enabled list must have five entries, one per selection, because they are indexed by the
    // selection's position.
    const Row rows[] = {
        // selections:        plan   annsown  both   trip   trip+plan
        {"unshare:", 0, {true, false, true, true, true}},
        {"deleteEntity:", 0, {true, false, true, true, true}},
        // Nothing is downloaded: nothing prints.
        {"printEntity:", 0, {false, false, false, false, false}},
        // Ann's own, where the user edits but may not share: the rename would do nothing.
        {"rename:", 0, {true, false, false, true, false}},
        {"showPreview:", 0, {true, true, false, true, false}},
        {"openWith:", TQAllItemsController::kOpenWithTag, {true, true, false, false, false}},
        {"openInBrowser:", TQAllItemsController::kOpenInBrowserTag, {false, false, false, false, false}},
    };
    for (const Row& r : rows) {
        for (qsizetype i = 0; i < selections.size(); ++i) {
            SCOPED_TRACE(testing::Message() << r.command << " " << selections[i].join(u',').toStdString());
            select(selections[i]);
            // The last selected row counts for the single-row commands.
            list->table()->selectionModel()->setCurrentIndex(
                list->dataProvider()->index(row(selections[i].first())), QItemSelectionModel::NoUpdate);
            auto item = menuItem(QLatin1String(r.command), r.tag);
            // openWith: takes part in validation only with a submenu of applications, so one
            // placeholder entry is given; the submenu is deleted once the item is destroyed.
            if (r.tag == TQAllItemsController::kOpenWithTag) {
                auto* submenu = new QMenu;
                submenu->addAction(QStringLiteral("default"));
                item->setMenu(submenu);
                QObject::connect(item.get(), &QObject::destroyed, submenu, &QObject::deleteLater);
            }
            EXPECT_EQ(ResponderChain::validate(UserInterfaceItem::command(item.get()), item.get(),
                                               list->documentCommands()),
                      r.enabled[i]);
        }
    }
    // Offline, openInBrowser: is disabled for every selection; back online it validates for the
    // last selection, Trip and Plan.
    online(true);
    auto browser = menuItem(QStringLiteral("openInBrowser:"), TQAllItemsController::kOpenInBrowserTag);
    EXPECT_TRUE(ResponderChain::validate(UserInterfaceItem::command(browser.get()), browser.get(),
                                         list->documentCommands()));
    // A starred and an unstarred document: the item offers the star.
    entry(kNotes)->setIsStarred(true);
    select({kNotes});
    auto star = menuItem(QStringLiteral("toggleStarState:"));
    ResponderChain::validate(UserInterfaceItem::command(star.get()), star.get(), list->documentCommands());
    EXPECT_EQ(star->text(), StringTable::text(QStringLiteral("MenuRemoveStar")));
    select({kNotes, kPlan});
    ResponderChain::validate(UserInterfaceItem::command(star.get()), star.get(), list->documentCommands());
    EXPECT_EQ(star->text(), StringTable::text(QStringLiteral("MenuAddStar")));
}

TEST_F(ContactSharedFilesTest, StarringStarsAllUnlessAllAreStarred)
{
    // Notes begins starred and the others do not, which decides what each toggle sends.
    entry(kNotes)->setIsStarred(true);
    struct Row
    {
        QStringList selection;
        bool starred;
        QStringList sent;
    };
    // With a mix, the star goes on and is sent only for the unstarred document; with everything
    // already starred it comes off for all of them; with nothing starred it goes on for all of
    // them.
    const Row rows[] = {
        {{kNotes, kPlan}, true, {kPlan}},
        {{kNotes}, false, {kNotes}},
        {{kPlan, kReview}, true, {kPlan, kReview}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.selection.join(u',').toStdString());
        select(r.selection);
        requests->requests.clear();
        list->documentCommands()->toggleStarState(nullptr);
        ASSERT_EQ(requests->requests.size(), 1);
        const QVariantMap& p = requests->requests.constFirst().parameters;
        EXPECT_EQ(p.value(QStringLiteral("isStarred")), QVariant(r.starred));
        EXPECT_EQ(resourceIdsOf(p.value(TransferKeys::kDocumentEntities)), r.sent);
    }
    // An empty selection is only logged.
    select({});
    requests->requests.clear();
    // No record is selected, so no request is made.
    list->documentCommands()->toggleStarState(nullptr);
    EXPECT_TRUE(requests->requests.isEmpty());
}

TEST_F(ContactSharedFilesTest, ALinkIsAnnouncedOnlyForDocumentsThatHaveOne)
{
    Clipboard::clear();
    // Plan has no general access, Notes a link: only Notes' link is copied.
    list->contactCommands()->generalPermissionDidFinishWithResult(
        QVariantList{QVariant::fromValue(record(kPlan)), QVariant::fromValue(record(kNotes))}, QVariant());
    EXPECT_EQ(Clipboard::urls(), QList<QUrl>{QUrl(entry(kNotes)->alternateLink())});
    // Text put on the clipboard beforehand shows whether the next completion writes anything.
    Clipboard::writeText(QStringLiteral("kept"));
    list->contactCommands()->generalPermissionDidFinishWithResult(
        QVariantList{QVariant::fromValue(record(kPlan))}, QVariant());
    // Plan has no link, so a completion that lists only Plan leaves the clipboard untouched.
    EXPECT_EQ(Clipboard::text(), QStringLiteral("kept"));
}

TEST_F(ContactSharedFilesTest, DragsCarryRecordIdentifiersAndPromiseSafeNames)
{
    select({kPlan});
    // Mime data for Notes and Review while Plan is selected; the drag carries the dragged rows,
    // not the selection.
    std::unique_ptr<QMimeData> data(
        list->tableViewMimeDataForRows(list->tableView(), {row(kNotes), row(kReview)}));
    ASSERT_TRUE(data);
    // The drag carries the store's identifiers rather than resource ids.
    EXPECT_EQ(DragBus::fileItems(data.get()),
              (QStringList{entry(kNotes)->identifier(), entry(kReview)->identifier()}));
    // The dragged rows become the selection.
    EXPECT_EQ(list->selectedRecords(), (QList<ManagedObjectPtr>{record(kNotes), record(kReview)}));
    // A title of ".." never names the folder above.
    QTemporaryDir folder;
    // Promising the file titled ".." must yield a name other than "." or "..", and that file must
    // exist in the destination folder.
    const QStringList names =
        list->dragging()->namesOfPromisedFilesDroppedAtDestination(folder.path(), {row(kDots)});
    ASSERT_EQ(names.size(), 1);
    EXPECT_NE(names.first(), QStringLiteral(".."));
    EXPECT_NE(names.first(), QStringLiteral("."));
    EXPECT_TRUE(QFileInfo::exists(QDir(folder.path()).filePath(names.first())));
    // Filling the promised file asks for the document's content through a GetFiles request.
    ASSERT_TRUE(test::waitUntil([&] { return !requests->requestsOf(DocumentActions::kGetFiles).isEmpty(); }));
}

TEST_F(ContactSharedFilesTest, QuickLookStopsWithoutASelectionAndPreviewsTheOneSelected)
{
    select({});
    // With nothing selected, quick look sends nothing and does not take control of the panel.
    list->activateQuickLook(list->tableView());
    EXPECT_TRUE(requests->requests.isEmpty());
    EXPECT_FALSE(list->quickLook()->isControllingPanel());
    // One uncached document: the loading page while it downloads.
    select({kPlan});
    list->activateQuickLook(list->tableView());
    // Plan has no cached copy (SetUp makes downloads fail), so quick look asks for it, with its
    // own completion as the callback.
    ASSERT_EQ(requests->requestsOf(DocumentActions::kGetFiles).size(), 1);
    EXPECT_TRUE(requests->requests.constLast().callback->invokesMethod(
        &TQAllItemsQuickLook::getForQLDidFinishWithResult));
    EXPECT_EQ(list->quickLook()->numberOfPreviewItems(), 1);
    auto item = list->quickLook()->previewItemAtIndex(0);
    // While the download runs, the single item shows the loading page under the document's title.
    EXPECT_EQ(item->previewItemURL(), TQPreviewPanel::kLoadingPageURL);
    EXPECT_EQ(item->previewItemTitle(), QStringLiteral("Plan"));
    // Several: no items, the error page.
    select({kPlan, kNotes});
    // With two documents selected there are no preview items, yet asking for index 0 still returns
    // the error page.
    EXPECT_EQ(list->quickLook()->numberOfPreviewItems(), 0);
    item = list->quickLook()->previewItemAtIndex(0);
    EXPECT_EQ(item->previewItemURL(), TQPreviewPanel::kErrorPageURL);
    EXPECT_EQ(item->previewItemTitle(), StringTable::text(QStringLiteral("Error")));
}

TEST_F(ContactSharedFilesTest, ThePersonsPageShowsThisList)
{
    // The page is the contacts room's, its list the documents room's: the program registers both.
    ContactsClasses::registerClasses();
    DocumentsClasses::registerClasses();
    {
        TQContactViewController page;
        page.setEmail(ann);
        // The page builds its shared-files list from the registered classes; it must be the table
        // list and set to Ann.
        auto* shown = qobject_cast<TQContactSharedFilesController3*>(page.sharedFilesController());
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->email(), ann);
        EXPECT_TRUE(page.hasSharedFilesList());
    }
    DocumentsClasses::unregisterClasses();
    ContactsClasses::unregisterClasses();
}

// A document dragged from a person's page onto a sidebar place: resting there opens the place, which
// puts another view in the window while the drag runs in a loop of its own, and that loop runs deferred
// deletes. The page, and the dragged table with it, live until the drag has ended; then the page goes.
TEST_F(ContactSharedFilesTest, ADragFromThePersonsPageKeepsThePageUntilItEndsWhenThePlaceChanges)
{
    ContactsClasses::registerClasses();
    DocumentsClasses::registerClasses();
    // The scope guard unregisters the classes on every exit, including an ASSERT that returns
    // early.
    const auto unregister = qScopeGuard([] {
        DocumentsClasses::unregisterClasses();
        ContactsClasses::unregisterClasses();
    });
    // Animations are scaled by a factor of 0 until the test ends; the waits on isSliding still
    // cover the stack's transitions.
    Animations::FactorOverride instant{0};
    QWidget window;
    window.resize(800, 600);
    TQNavigationController stack;
    stack.view()->setParent(&window);
    stack.view()->setGeometry(window.rect());
    ASSERT_TRUE(test::showAndExpose(&window));
    // A bottom controller standing in for the contacts view, with the page pushed above it.
    auto* contacts = new TQViewController;
    contacts->setParent(&window);
    stack.installControllerFromBottom(contacts);
    // The stack owns the page; QPointer lets the test see when the page is deleted.
    QPointer<TQContactViewController> page = new TQContactViewController;
    page->setEmail(ann);
    stack.pushOwnedController(page);
    ASSERT_TRUE(test::waitUntil([&] { return !stack.isSliding(); }));
    auto* shown = qobject_cast<TQContactSharedFilesController3*>(page->sharedFilesController());
    ASSERT_TRUE(shown);
    // The page's list fetches asynchronously, and the drag needs Plan's row and a visible
    // viewport.
    ASSERT_TRUE(test::waitUntil([&] { return shown->rowOfRecord(record(kPlan)) >= 0; }, 10000));
    const int plan = shown->rowOfRecord(record(kPlan));
    QTableView* table = shown->tableView();
    ASSERT_TRUE(test::waitUntil([&] { return table->viewport()->isVisible(); }));

    int drags = 0;
    bool pageLived = false;
    QStringList carried;
    // When the drag begins, the observer puts another controller at the bottom of the stack, as
    // opening a place would, and then runs the pending deferred deletes itself, which is the
    // moment the page could go.
    NotificationCenter::defaultCenter().addObserver(
        &context, DragBus::kDragDidBeginNotification, QVariant(), [&](const Notification& notification) {
            ++drags;
            auto* starred = new TQViewController;
            starred->setParent(&window);
            stack.installControllerFromBottom(starred);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // The page must still exist and the new controller must be on top; the drag matched by
            // its sequence number tells what the running drag carries.
            pageLived = !page.isNull() && stack.topController() == starred;
            if (pageLived)
                for (QDrag* drag : table->findChildren<QDrag*>(Qt::FindDirectChildrenOnly))
                    if (DragBus::sequence(drag->mimeData()) ==
                        notification.userInfo().value(DragBus::kDragSequenceKey).toULongLong())
                        carried = DragBus::fileItems(drag->mimeData());
        });
    const QRect row = table->visualRect(table->model()->index(plan, 0));
    // Pressed 60 pixels in from the row's left edge at its vertical centre, then moved 80 pixels
    // down in six steps; the callback reports once the drag has begun.
    const QPoint picture(row.left() + 60, row.center().y());
    test::pressMoveRelease(table->viewport(), picture, picture + QPoint(0, 80), 6, [&] { return drags > 0; });
    // The observer goes before the assertions, so later drag notifications reach no stale lambda.
    NotificationCenter::defaultCenter().removeObserver(&context);
    ASSERT_EQ(drags, 1);
    EXPECT_TRUE(pageLived) << "the page went under its own drag";
    EXPECT_EQ(carried, QStringList{entry(kPlan)->identifier()});
    // Off the stack, it goes once the drag has ended.
    EXPECT_TRUE(test::waitUntil([&] { return page.isNull(); }, 5000));
}

// The person's access rows are drawn from the rows' roles: a new thumbnail is that row's dataChanged
// and shows at the next drawing of the row.
TEST_F(ContactSharedFilesTest, AccessRowsShowWhatTheirRolesAnswer)
{
    // The switch list is built, shown and installed the same way as the table list in SetUp.
    TQContactSharedFilesController switches;
    switches.setEmail(ann);
    switches.view()->resize(700, 700);
    ASSERT_TRUE(test::showAndExpose(switches.view()));
    switches.viewDidInstall();
    ASSERT_TRUE(test::waitUntil([&] { return switches.rowOfRecord(record(kPlan)) >= 0; }, 10000));
    // For Plan and Notes, each cell's title, details and photo must equal what the model's roles
    // return for that row.
    for (const QString& resourceId : {kPlan, kNotes}) {
        SCOPED_TRACE(resourceId.toStdString());
        const int row = switches.rowOfRecord(record(resourceId));
        const QModelIndex index = switches.dataProvider()->index(row);
        auto* cell = dynamic_cast<TQPermissionTableCell*>(switches.dataCellForRow(row));
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->title(), index.data(ListModel::TitleRole).toString());
        EXPECT_EQ(cell->title(), entry(resourceId)->title());
        EXPECT_EQ(cell->details(), index.data(ListModel::DetailsRole).toString());
        ASSERT_TRUE(cell->photoCell());
        // The thumbnail must be present before the pixels are compared as images.
        const QPixmap thumbnail = index.data(ListModel::ThumbnailRole).value<QPixmap>();
        ASSERT_FALSE(thumbnail.isNull());
        EXPECT_EQ(cell->photoCell()->image().toImage(), thumbnail.toImage());
    }
}

TEST_F(ContactSharedFilesTest, SwitchesShowTheRoleAndSendTheNewOneAsAModification)
{
    TQContactSharedFilesController switches;
    switches.setEmail(ann);
    switches.view()->resize(700, 700);
    ASSERT_TRUE(test::showAndExpose(switches.view()));
    switches.viewDidInstall();
    ASSERT_TRUE(test::waitUntil([&] { return switches.rowOfRecord(record(kAnnsOwn)) >= 0; }, 10000));
    // The switches are per-row views of the dynamic table; control() fetches the row's view as a
    // switch button.
    auto* table = qobject_cast<TQDynamicTableView*>(switches.table());
    ASSERT_TRUE(table);
    const auto control = [&](const QString& rid) {
        return qobject_cast<TQSwitchButton*>(
            switches.dynamicTableViewViewForRow(table, switches.rowOfRecord(record(rid))));
    };
    // Editors over viewers over commenters.
    entry(kPlan)->setViewers(entry(kPlan)->viewers() << ann);
    // Expected positions: writer Plan at edit, reader Notes at view, and Review, whose commenter
    // extra role wins, at comment; each of these rows is deletable.
    const struct
    {
        QString resourceId;
        int state;
    } rows[] = {{kPlan, ContactFileAccess::kEditState},
                {kNotes, ContactFileAccess::kViewState},
                {kReview, ContactFileAccess::kCommentState}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.resourceId.toStdString());
        TQSwitchButton* shown = control(r.resourceId);
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->state(), r.state);
        auto* cell = dynamic_cast<TQPermissionTableCell*>(
            switches.dataCellForRow(switches.rowOfRecord(record(r.resourceId))));
        ASSERT_TRUE(cell);
        EXPECT_TRUE(cell->deletable());
    }
    // The owner's row: a disabled badge, never deletable, no switch.
    const int owned = switches.rowOfRecord(record(kAnnsOwn));
    // On Ann's own document the row's view is a disabled CellButton instead of a switch.
    auto* badge = qobject_cast<CellButton*>(switches.dynamicTableViewViewForRow(table, owned));
    ASSERT_TRUE(badge);
    EXPECT_FALSE(badge->isEnabled());
    // Asked right after a deletable row, the owner's row keeps nothing of its button.
    switches.dataCellForRow(switches.rowOfRecord(record(kPlan)));
    auto* ownedCell = dynamic_cast<TQPermissionTableCell*>(switches.dataCellForRow(owned));
    EXPECT_FALSE(ownedCell->deletable());
    EXPECT_TRUE(ownedCell->actionCell().regularImage().isNull());
    EXPECT_TRUE(ownedCell->actionCell().hoverImage().isNull());
    EXPECT_FALSE(ownedCell->actionCell().isEnabled());
    // Deleting the owner's row sends nothing.
    switches.deleteContact(owned);
    EXPECT_TRUE(requests->requests.isEmpty());

    // Notes moved to edit: one user entry for Ann as a writer, a modification, no callback.
    TQSwitchButton* notes = control(kNotes);
    // Moving Notes to edit sends one SetPermissions request marked as a modification, with no
    // callback and one user entry naming Ann as a writer.
    notes->setCellState(ContactFileAccess::kEditState);
    switches.togglePermission(notes);
    ASSERT_EQ(requests->requests.size(), 1);
    const ActionRequests::Request request = requests->requests.constFirst();
    EXPECT_EQ(request.action, DocumentActions::kSetPermissions);
    EXPECT_FALSE(request.callback);
    EXPECT_TRUE(request.parameters.value(TQdmhSetPermissionsOperation::kModifiedKey).toBool());
    EXPECT_TRUE(request.parameters.value(TQOperation::kStatusIDKey)
                    .toString()
                    .startsWith(QStringLiteral("setpermission_")));
    EXPECT_EQ(resourceIdsOf(request.parameters.value(TransferKeys::kDocumentEntities)), QStringList{kNotes});
    const QVariantList entries = request.parameters.value(TransferKeys::kACLEntries).toList();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].value<TQACLEntry>().type(), TQACLEntry::User);
    EXPECT_EQ(entries[0].value<TQACLEntry>().role(), TQACLEntry::Writer);
    EXPECT_EQ(entries[0].value<TQACLEntry>().value(), QStringLiteral("ann@tavrel.test"));
    // The entry carries Ann's display name from her contact.
    EXPECT_EQ(entries[0].value<TQACLEntry>().displayName(), ann->displayName());
    // Replaying the request makes the service list Ann as a writer on Notes.
    runAgainstService(request);
    EXPECT_EQ(serviceRole(kNotes, QStringLiteral("ann@tavrel.test")), QStringLiteral("writer"));
    // The positions give the roles: view a reader, comment a commenter, anything else a writer.
    EXPECT_EQ(ContactFileAccess::roleForSwitchState(1), TQACLEntry::Reader);
    EXPECT_EQ(ContactFileAccess::roleForSwitchState(-1), TQACLEntry::Commenter);
    EXPECT_EQ(ContactFileAccess::roleForSwitchState(0), TQACLEntry::Writer);
    EXPECT_EQ(ContactFileAccess::roleForSwitchState(7), TQACLEntry::Writer);
}

TEST_F(ContactSharedFilesTest, TheRowViewListShowsRolesAndRenamesInPlace)
{
    TQContactSharedFilesController2 views;
    views.setEmail(ann);
    views.setSortDescriptor(SortDescriptor(QStringLiteral("title")));
    views.view()->resize(600, 700);
    ASSERT_TRUE(test::showAndExpose(views.view()));
    views.viewDidInstall();
    // The row is found by scanning the provider for the record; the test waits until Ann's own row
    // also has its row view.
    const auto rowOf = [&](const QString& rid) {
        for (int r = 0; r < views.dataProvider()->count(); ++r)
            if (views.recordAtRow(r) == record(rid))
                return r;
        return -1;
    };
    ASSERT_TRUE(
        test::waitUntil([&] { return rowOf(kAnnsOwn) >= 0 && views.rowView(rowOf(kAnnsOwn)); }, 10000));
    TQTablePermissionCellView* plan = views.rowView(rowOf(kPlan));
    ASSERT_TRUE(plan && plan->permissionButton());
    EXPECT_EQ(plan->permissionButton()->state(), ContactFileAccess::kEditState);
    TQTablePermissionCellView* own = views.rowView(rowOf(kAnnsOwn));
    // The owner's row uses the owner cell, named by its objectName, which has no permission
    // switch.
    EXPECT_EQ(own->objectName(), QStringLiteral("TQFileItemOwnerCellKey"));
    EXPECT_EQ(own->permissionButton(), nullptr);
    // Removing the owner sends nothing; anybody else goes at once.
    views.selectRow(rowOf(kAnnsOwn));
    views.deleteEntity(nullptr);
    EXPECT_TRUE(requests->requests.isEmpty());
    // A non-owner goes at once: one RemovePermission, with no sheet to answer.
    views.selectRow(rowOf(kReview));
    views.deleteEntity(nullptr);
    ASSERT_EQ(requests->requests.size(), 1);
    EXPECT_EQ(requests->requests.constFirst().action, DocumentActions::kRemovePermission);
    // The review switch moved to view: a reader.
    requests->requests.clear();
    // Review is still listed, because the removal was recorded but never replayed; its switch
    // moved to view sends a reader entry.
    TQSwitchButton* review = views.rowView(rowOf(kReview))->permissionButton();
    review->setCellState(ContactFileAccess::kViewState);
    views.togglePermission(review);
    ASSERT_EQ(requests->requests.size(), 1);
    EXPECT_EQ(requests->requests.constFirst()
                  .parameters.value(TransferKeys::kACLEntries)
                  .toList()
                  .value(0)
                  .value<TQACLEntry>()
                  .role(),
              TQACLEntry::Reader);
    // A rename to nothing or to the same title sends nothing and ends editing; a new one is sent.
    requests->requests.clear();
    views.selectRow(rowOf(kPlan));
    // rename: makes Plan's title field editable.
    views.rename(nullptr);
    TQTrackingTextField* title = views.rowView(rowOf(kPlan))->textField();
    ASSERT_TRUE(title->isEditable());
    // An empty title and an unchanged title each end editing and send nothing; "Plan B" ends
    // editing and sends the one rename request.
    for (const QString& text : {QString(), QStringLiteral("Plan"), QStringLiteral("Plan B")}) {
        // Each pass makes the field editable again, so each text starts from an edit in progress.
        title->setEditable(true);
        title->setText(text);
        views.renameAfterEdit(title);
        EXPECT_FALSE(title->isEditable());
    }
    ASSERT_EQ(requests->requests.size(), 1);
    EXPECT_EQ(requests->requests.constFirst().parameters.value(dmhRenameDocument::kNewNameKey).toString(),
              QStringLiteral("Plan B"));
}

// Two role changes from the person's badges on two documents, the second icon clicked while the first
// choice is still held back by the popover's three-position switch: each goes to its own document.
TEST_F(ContactSharedFilesTest, TwoQuickRoleChangesFromTheBadgesGoEachToItsOwnDocument)
{
    online(true);
    // The shared popover that a badge click opens for one document.
    TQQuickPermissionController* popover = TQQuickPermissionController::permisssionController();
    TQTableView* table = list->tableView();
    // Clicks the centre of the first action cell, the badge, inside the row's bounds, then waits
    // up to five seconds for the popover to be visible and set to that document; it returns false
    // if the row or cell is missing or the popover does not follow.
    const auto clickBadge = [&](const QString& resourceId) {
        const int at = row(resourceId);
        TQBigDocumentTableCell* cell = cellOf(resourceId);
        if (at < 0 || !cell)
            return false;
        const QRectF bounds(table->visualRect(table->model()->index(at, 0)));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          cell->frameForActionCellInBounds(bounds, 0).center().toPoint());
        return test::waitUntil(
            [&] {
                return popover->window()->isVisible() && popover->item().get() == record(resourceId).get();
            },
            5000);
    };
    // The thirds of the switch: edit, view, comment.
    const auto choose = [&](int x) {
        QTest::mouseClick(popover->role(), Qt::LeftButton, {}, QPoint(x, popover->role()->height() / 2));
    };
    ASSERT_TRUE(clickBadge(kPlan)); // Ann writes
    // 54 lands in the view third for Plan, and 90 in the comment third for Notes, as the expected
    // roles below show.
    choose(54);
    ASSERT_TRUE(clickBadge(kNotes)); // Ann reads
    choose(90);
    // Waits for both requests; the second badge click comes while the first choice is still
    // pending.
    ASSERT_TRUE(test::waitUntil(
        [&] { return requests->requestsOf(DocumentActions::kSetPermissions).size() >= 2; }, 5000));
    popover->window()->close();
    const QList<ActionRequests::Request> sent = requests->requestsOf(DocumentActions::kSetPermissions);
    // Exactly two requests: more would mean that a choice was sent twice.
    ASSERT_EQ(sent.size(), 2);
    const struct
    {
        QString resourceId;
        int role;
    } expected[] = {{kPlan, TQACLEntry::Reader}, {kNotes, TQACLEntry::Commenter}};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(resourceIdsOf(sent[k].parameters.value(TransferKeys::kDocumentEntities)),
                  QStringList{expected[k].resourceId});
        const QVariantList entries = sent[k].parameters.value(TransferKeys::kACLEntries).toList();
        ASSERT_EQ(entries.size(), 1);
        EXPECT_EQ(entries[0].value<TQACLEntry>().value(), QStringLiteral("ann@tavrel.test"));
        EXPECT_EQ(entries[0].value<TQACLEntry>().role(), expected[k].role);
    }
}

} // namespace
} // namespace tavrel

#include "ContactSharedFilesTest.moc"

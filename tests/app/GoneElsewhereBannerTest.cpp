/*
 * Tests how the main window's failure banner reports acts on items that another client deleted or
 * changed just before. Each test seeds documents on the fixture's local service, signs in and
 * shows the window. It then changes items directly on that service, while long timing overrides
 * keep the program's own polls from reading the change. Acts go through ActionRequests::execute
 * with the all-items list's completion callback, or through a simulated drag. Each case waits on
 * the shared banner's plain text, then checks the service journal with naming/describeSent, the
 * service's exported seed with labelled, and the master context with stored. Every case resets the
 * banner and clears the journal first, so each count covers only that case's own requests.
 */
#include "AppShellTest.h"
#include "actions/DocumentActions.h"
#include "actions/FastCoreDataUpdateOperation.h"
#include "actions/FullCoreDataUpdateOperation.h"
#include "actions/GDataDocumentManager.h"
#include "app/RealMainWindowController.h"
#include "chrome/TQFilteringViewController.h"
#include "controls/TQTableView.h"
#include "documents/DocumentCommandSupport.h"
#include "documents/TQAllItemsController.h"
#include "documents/TQAllItemsDragging.h"
#include "model/FileEntryAbstract.h"
#include "model/GeneralACLPermissionAdapter.h"
#include "model/TQACLEntry.h"
#include "model/TQMOCManager.h"
#include "model/TQMOCMaster.h"
#include "pipeline/TQQueueManager.h"
#include "platform/gdata/GDataServiceGoogleDocs.h"
#include "platform/runtime/Timing.h"
#include "platform/ui/DragBus.h"
#include "platform/ui/StringTable.h"
#include "session/TQSession.h"
#include "support/WaitUntil.h"
#include "support/ui/WidgetTesting.h"
#include "window/ActionRequests.h"
#include "window/TQMainWindowController.h"
#include "window/TQNotificationController.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <functional>
#include <iostream>

namespace tavrel::test {
namespace {

// Puts a title into the "FailedItem" string-table entry, the form the expected banner texts use to
// name one item; texts about several items use "SharingNItems" with a count instead.
QString item(const QString& title)
{
    return StringTable::format(QStringLiteral("FailedItem"), title);
}

// The main window on an account whose items another client changes a moment before the user acts, by
// real requests to the service.
class GoneElsewhereBannerTest : public AppShellTest
{
protected:
    // Makes launchSignedIn build a RealMainWindowController, so the acts run against the real
    // window.
    MainWindowFactory windowFactory() const override { return RealMainWindowController::factory(); }
    void TearDown() override
    {
        // The pointer the banner's links and the drops left over the window rests on no later test's.
        QCursor::setPos(-10000, -10000);
        AppShellTest::TearDown();
    }

    // The delegate's current main controller; every helper dereferences it, so it may only be
    // called after launchSignedIn.
    IMainWindowController* controller() const { return m_delegate->existingMainController(); }
    TQAllItemsController* allItemsList() const
    {
        // Walks from the main controller to the filtering view controller and then to its inner
        // list, using qobject_cast at each step. A wrong type or a missing piece at any step
        // yields nullptr, which each test checks with ASSERT_NE before using the list.
        auto* window = qobject_cast<TQMainWindowController*>(controller()->controllerObject());
        auto* filtering =
            window ? qobject_cast<TQFilteringViewController*>(window->allItemsController()) : nullptr;
        return filtering ? qobject_cast<TQAllItemsController*>(filtering->controller()) : nullptr;
    }
    // The session's master context, where records are looked up and into which update operations
    // are scheduled.
    TQMOCMaster* master() const { return currentSession()->mocManager()->masterMOC(); }
    ManagedObjectPtr stored(const QString& resourceId) const
    {
        // Converts a service resource id into the store's identifier and fetches the entry from
        // the master context; a null result is how the tests tell that an item has left the store.
        return FileEntryAbstract::fileEntryAbstractWithIdentifier(
            FileEntryAbstract::identifierFromGDataResourceId(resourceId), master());
    }
    QVariantList records(const QStringList& resourceIds) const
    {
        // One QVariant-wrapped record per id, in the given order, as the multi-item
        // DocumentActions calls take them. An id missing from the store adds a null pointer rather
        // than being skipped, so the list's length always equals the number of ids.
        QVariantList found;
        for (const QString& id : resourceIds)
            found.append(QVariant::fromValue(stored(id)));
        return found;
    }
    // A request of another client of the owner, over the service's own request handling; its status.
    int sendElsewhere(const QByteArray& method, const QString& target)
    {
        // Writes the raw HTTP/1.1 text of a request, with a freshly issued bearer token and
        // If-Match: *, and hands it straight to the service's message handler. The request never
        // passes through the program's client, and the wildcard match lets it act whatever the
        // item's current version.
        const QByteArray message = method + ' ' + target.toUtf8() +
                                   " HTTP/1.1\r\nHost: 127.0.0.1\r\nGData-Version: 3.0\r\nIf-Match: *\r\n"
                                   "Authorization: Bearer " +
                                   m_account.service.issueAccessToken().toUtf8() + "\r\n\r\n";
        return m_account.service.handleMessage(message).status;
    }
    int deleteElsewhere(const QString& id)
    {
        // The DELETE form, with delete=true, that the tests treat as a deletion for good; each
        // caller requires status 200 before going on.
        return sendElsewhere("DELETE", QStringLiteral("/feeds/default/private/full/") + id +
                                           QStringLiteral("?delete=true"));
    }
    bool labelled(const QString& resourceId, const QString& label) const
    {
        // Reads the service's exported seed and checks the labels array of the document whose
        // resourceId matches. It returns false when no document matches, so an item deleted on the
        // service reads as unlabelled.
        const QJsonObject seed = QJsonDocument::fromJson(m_account.service.exportSeed()).object();
        for (const QJsonValue& value : seed.value(QStringLiteral("documents")).toArray())
            if (value.toObject().value(QStringLiteral("resourceId")).toString() == resourceId)
                return value.toObject().value(QStringLiteral("labels")).toArray().contains(label);
        return false;
    }
    // How many requests went to paths naming the item, or carried it in their bodies.
    int naming(const QString& resourceId) const
    {
        // The part after the colon, e.g. "document:abc" gives "abc"; paths and bodies carry only
        // this local part.
        const QString local = resourceId.section(QLatin1Char(':'), 1);
        int count = 0;
        // Each journal entry counts at most once, even when both its path and its body name the
        // item.
        for (const auto& entry : m_account.service.journal())
            if (entry.path.contains(local) || entry.body.contains(local.toUtf8()))
                ++count;
        return count;
    }
    QString describeSent() const
    {
        // Method, raw target and status of each journalled request, except downloads under
        // /feeds/download/. The lines are joined with the indentation used by the failure messages
        // and the printed log.
        QStringList lines;
        for (const auto& request : m_account.service.journal())
            if (!request.path.startsWith(QLatin1String("/feeds/download/")))
                lines << request.method + QLatin1Char(' ') + request.rawTarget + QLatin1Char(' ') +
                             QString::number(request.status);
        return lines.join(QStringLiteral("\n    "));
    }
    // The documents' rows dragged within the list and dropped on the collection's row.
    void dropOnCollection(TQAllItemsController* list, const QStringList& documents, const QString& collection)
    {
        QList<int> rows;
        // The dragged documents' current rows; each document must be listed, or rowOfRecord's
        // result goes into the drag as is.
        for (const QString& id : documents)
            rows << list->rowOfRecord(stored(id));
        // The list's own dragging support builds the payload. The unique_ptr keeps it alive for
        // all three events and postBegin, which only borrow it.
        std::unique_ptr<QMimeData> data(list->dragging()->mimeDataForRows(rows));
        // Announces a drag starting from the table; the returned token closes it in postEnd after
        // the drop.
        const quint64 drag = DragBus::postBegin(list->tableView(), data.get());
        QTableView* table = list->tableView();
        const QModelIndex target = table->model()->index(list->rowOfRecord(stored(collection)), 0);
        // Scrolls the collection's row into view first, so visualRect gives a point inside the
        // viewport that the events can hit.
        table->scrollTo(target);
        const QPoint at = table->visualRect(target).center();
        // Enter, move, then drop, sent synchronously to the viewport in the order a real drag
        // delivers them, all at the same point over the collection's row.
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(table->viewport(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(table->viewport(), &move);
        QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton,
                        Qt::NoModifier);
        QApplication::sendEvent(table->viewport(), &drop);
        // An accepted drop means the list took it; the action Qt settled on is reported back
        // through postEnd.
        EXPECT_TRUE(drop.isAccepted());
        DragBus::postEnd(list->tableView(), drag, drop.dropAction());
    }
    // Runs a synchronisation as the poll does, and waits for it to take the item out of the store.
    bool pollTakesOut(const QString& resourceId)
    {
        // A poll still ending after it changed the store (the one before) would have this one left out
        // as a synchronisation already under way, and the deletion never read.
        const TQQueueManager* queues = currentSession()->queueManager();
        // Waits up to 20 s until no fast or full update operation is queued by name, so the one
        // scheduled next is not dropped as a duplicate.
        waitUntil(
            [&] {
                return queues->operationsMatchingName(FastCoreDataUpdateOperation::kOperationName)
                           .isEmpty() &&
                       queues->operationsMatchingName(FullCoreDataUpdateOperation::kOperationName).isEmpty();
            },
            20000);
        // Schedules one fast update over the master context, as the timer would, then waits up to
        // 20 s for the record to vanish. Returns false on timeout, so callers can ASSERT on it.
        currentSession()->scheduleUpdateOperation(QStringLiteral("FastCoreDataUpdateOperation"), false,
                                                  master());
        return waitUntil([&] { return !stored(resourceId); }, 20000);
    }
};

// Each act of the window on an item another client deleted for good a moment before, before any poll:
// the banner says what failed and that the service no longer has it, offers no Try Again, and the item
// is out of the store and of the list at once; of a restore of several the others are restored, and
// nothing more is sent for the gone item than the request the service answered 404.
TEST_F(GoneElsewhereBannerTest, AnActOnAnItemDeletedElsewhereIsSaidGoneWithNoTryAgain)
{
    // A long banner display time keeps each banner up through the waits below, so no check finds
    // it already gone.
    Timing::Override display(QStringLiteral("bannerDisplayTime"), 600000);
    // Only the acts' own requests reach the service: no synchronisation reads the deletions.
    Timing::Override active(QStringLiteral("activeAPPTimerInterval"), 3600000);
    Timing::Override fast(QStringLiteral("fastUpdateInterval"), 3600000);
    localservice::LocalService& service = m_account.service;
    const QString ivy = QStringLiteral("ivy@example.org");
    // Creates an item on the service and shares it with ivy as a writer, so every item has a
    // second person for the role-change and remove acts.
    const auto add = [&](const QString& title, const QString& kind = QStringLiteral("document")) {
        const QString id = service.addDocument(title, kind);
        service.shareDocument(id, ivy, QStringLiteral("writer"));
        return id;
    };
    const QString ra = add(QStringLiteral("Restore A")), rb = add(QStringLiteral("Restore B")),
                  rc = add(QStringLiteral("Restore C"));
    // The three restore items are trashed on the service before sign-in, so the program starts out
    // seeing them in the trash.
    for (const QString& id : {ra, rb, rc})
        service.trashDocument(id);
    const QString renamed = add(QStringLiteral("Rename Me")),
                  renamedBox = add(QStringLiteral("Rename Box"), QStringLiteral("folder"));
    const QString shared = add(QStringLiteral("Share Me")),
                  sharedBox = add(QStringLiteral("Share Box"), QStringLiteral("folder"));
    const QString roled = add(QStringLiteral("Role Me")), unshared = add(QStringLiteral("Unshare Me"));
    const QString settings = add(QStringLiteral("Settings Me")), linked = add(QStringLiteral("Link Me"));
    const QString given = add(QStringLiteral("Give Me"));
    const QString ticked = add(QStringLiteral("Ticked Box"), QStringLiteral("folder")),
                  tickedDoc = add(QStringLiteral("Tick Me"));
    const QString dropBox = add(QStringLiteral("Drop Box"), QStringLiteral("folder")),
                  da = add(QStringLiteral("Drop A")), db = add(QStringLiteral("Drop B"));

    launchSignedIn();
    // A fatal failure inside launchSignedIn stops only that helper, so the test must leave on its
    // own.
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(showAndExpose(controller()->window()));
    TQAllItemsController* list = allItemsList();
    ASSERT_NE(list, nullptr);
    // One shared banner serves every act; each loop pass resets it before acting.
    TQNotificationController* banner = TQNotificationController::sharedNotificationController();
    const QString retry = StringTable::text(QStringLiteral("Retry"));
    const QString gone = StringTable::text(QStringLiteral("DocumentGoneError"));
    const QString folderGone = StringTable::text(QStringLiteral("FolderGoneError"));
    // pat as writer is the quick share; ivy as reader is the role change; pat as owner plus the
    // signed-in user as writer is the Change Owner request.
    const TQACLEntry pat(TQACLEntry::User, TQACLEntry::Writer, QStringLiteral("pat@example.org"));
    const TQACLEntry ivyReads(TQACLEntry::User, TQACLEntry::Reader, ivy);
    const TQACLEntry owner(TQACLEntry::User, TQACLEntry::Owner, QStringLiteral("pat@example.org"));
    const TQACLEntry userWrites(TQACLEntry::User, TQACLEntry::Writer, m_account.address());
    // The general access choice: default type, reader role, with a link.
    auto link = GeneralACLPermissionAdapter::generalACLPermissionAdapterWithUsername(m_account.address());
    link->setType(QStringLiteral("default"));
    link->setRole(QStringLiteral("reader"));
    link->setHasLink(true);
    // Runs a request with the list's operationDidFinishWithResult as its completion, so results
    // reach the list and the banner through the list's handling.
    const auto ask = [&](const ActionRequest& request) {
        ActionRequests::execute(request, DocumentCommandSupport::callback(
                                             list, &TQAllItemsController::operationDidFinishWithResult));
    };
    const auto one = [&](const QString& id) { return stored(id); };

    // One act per row: the item deleted before it, how it is sent, the banner text it must begin
    // with, and, for the restore, the items the same request must still restore.
    struct Act
    {
        const char* name;
        QString deleted;
        std::function<void()> act; // as the window sends it
        QString said;              // the banner's words
        QStringList others = {};   // restored by the same request
    };
    // Each expected text is the act's failure format followed by ": " and the reason.
    // DocumentGoneError is used when the deleted item is the one acted on, and FolderGoneError
    // when it is the target collection. The drag of two names its items by the SharingNItems
    // count, 2.
    const QList<Act> acts{
        {"restore of three in the trash, the second deleted",
         rb,
         [&] {
             // rb sits between ra and rc, so the check covers items on both sides of the gone one.
             ask(DocumentActions::untrash({}, records({ra, rb, rc})));
         },
         StringTable::format(QStringLiteral("FailedUntrashDocuments"), item(QStringLiteral("Restore B"))) +
             QStringLiteral(": ") + gone,
         {ra, rc}},
        {"rename of a document", renamed,
         [&] { ask(DocumentActions::rename({}, one(renamed), QStringLiteral("New"))); },
         StringTable::format(QStringLiteral("FailedRenameDocument"), QStringLiteral("Rename Me"),
                             QStringLiteral("New")) +
             QStringLiteral(": ") + gone},
        {"rename of a collection", renamedBox,
         [&] { ask(DocumentActions::rename({}, one(renamedBox), QStringLiteral("New"))); },
         StringTable::format(QStringLiteral("FailedRenameDocument"), QStringLiteral("Rename Box"),
                             QStringLiteral("New")) +
             QStringLiteral(": ") + gone},
        {"quick share of a document", shared,
         [&] { ask(DocumentActions::setPermissions({}, records({shared}), {pat})); },
         StringTable::format(QStringLiteral("FailedSetPermissions"), item(QStringLiteral("Share Me"))) +
             QStringLiteral(": ") + gone},
        {"quick share of a collection", sharedBox,
         [&] { ask(DocumentActions::setPermissions({}, records({sharedBox}), {pat})); },
         StringTable::format(QStringLiteral("FailedSetPermissions"), item(QStringLiteral("Share Box"))) +
             QStringLiteral(": ") + gone},
        {"a role change", roled,
         [&] { ask(DocumentActions::setPermissions({}, records({roled}), {ivyReads}, true)); },
         StringTable::format(QStringLiteral("FailedChangeRole"), item(QStringLiteral("Role Me"))) +
             QStringLiteral(": ") + gone},
        {"a person's remove button", unshared,
         [&] { ask(DocumentActions::removePermissions({}, records({unshared}), {ivy})); },
         StringTable::format(QStringLiteral("FailedRemovePermissions"), item(QStringLiteral("Unshare Me"))) +
             QStringLiteral(": ") + gone},
        {"Sharing Settings' Save", settings,
         [&] { ask(DocumentActions::writersCanInvite({}, one(settings), false)); },
         StringTable::format(QStringLiteral("FailedWritersCanInvite"), item(QStringLiteral("Settings Me"))) +
             QStringLiteral(": ") + gone},
        {"the general access menu", linked,
         [&] { ask(DocumentActions::setGeneralPermission({}, one(linked), link)); },
         StringTable::format(QStringLiteral("FailedSetGeneralACLPermissions"),
                             item(QStringLiteral("Link Me"))) +
             QStringLiteral(": ") + gone},
        {"Change Owner", given,
         [&] {
             // Change Owner is a setPermissions call giving pat the owner entry while keeping the
             // signed-in user as a writer.
             ask(DocumentActions::setPermissions({}, records({given}), {owner, userWrites}));
         },
         StringTable::format(QStringLiteral("FailedChangeOwner"), item(QStringLiteral("Give Me"))) +
             QStringLiteral(": ") + gone},
        {"Collections… ticked on a deleted collection", ticked,
         [&] { ask(DocumentActions::assignCollection({}, records({tickedDoc}), one(ticked))); },
         StringTable::format(QStringLiteral("FailedAssignCollections"), item(QStringLiteral("Tick Me"))) +
             QStringLiteral(": ") + folderGone},
        {"a drag onto a deleted collection", dropBox,
         [&] {
             // Drags Drop A and Drop B onto the deleted collection's row, going through the list's
             // drop handling rather than ask.
             dropOnCollection(list, {da, db}, dropBox);
         },
         StringTable::format(QStringLiteral("FailedAssignCollections"),
                             StringTable::format(QStringLiteral("SharingNItems"), 2)) +
             QStringLiteral(": ") + folderGone},
    };
    for (const Act& row : acts) {
        SCOPED_TRACE(row.name);
        // The record is taken before the deletion, because stored() returns null afterwards and
        // the row check needs the old record.
        const ManagedObjectPtr record = stored(row.deleted);
        ASSERT_TRUE(record);
        // Only items that had a row are later checked for losing it.
        const bool listed = list->rowOfRecord(record) >= 0;
        // Deleted on the service directly; with polls held off, the program still holds the item
        // when the act runs.
        ASSERT_EQ(deleteElsewhere(row.deleted), 200);
        banner->hideNotificationArea();
        // "waiting" replaces the previous act's text, so startsWith below cannot match a stale
        // banner.
        banner->setMessage(QStringLiteral("waiting"));
        // Cleared only after the deletion, so naming counts just the act's own requests.
        service.clearJournal();

        row.act();
        // Stops the loop if the act itself hit a fatal failure.
        ASSERT_FALSE(HasFatalFailure());
        // startsWith rather than equality, since the banner may carry more text after the message,
        // such as its links.
        ASSERT_TRUE(waitUntil([&] { return banner->plainText().startsWith(row.said); }, 30000))
            << banner->plainText().toStdString() << "\nexpected: " << row.said.toStdString();
        EXPECT_FALSE(banner->plainText().contains(retry)) << banner->plainText().toStdString();
        // The store must already have dropped the item when the banner shows, while the list's row
        // is given up to 10 s to go.
        EXPECT_FALSE(stored(row.deleted));
        if (listed) {
            EXPECT_TRUE(waitUntil([&] { return list->rowOfRecord(record) < 0; }, 10000));
        }
        // One request met the gone item, answered 404; nothing more went to it.
        EXPECT_EQ(naming(row.deleted), 1) << describeSent().toStdString();
        // Each other restored item must lose "trashed" on the service and be untrashed in the
        // store, though its sibling failed.
        for (const QString& id : row.others) {
            EXPECT_TRUE(waitUntil([&] { return !labelled(id, QStringLiteral("trashed")); }, 10000));
            const auto document = std::dynamic_pointer_cast<FileEntryAbstract>(stored(id));
            EXPECT_TRUE(document && !document->isTrashed());
        }
        // Prints what each act sent and what the banner said, for reading in the test log.
        std::cout << row.name << "\n  sent:\n    " << describeSent().toStdString()
                  << "\n  said: " << banner->plainText().toStdString() << "\n"
                  << std::flush;
    }
}

// A failure whose Try Again is offered, and the item deleted elsewhere before the click, a poll having
// taken it out of the store: Try Again sends nothing for it and says it gone, with no Try Again; what
// else the request named is sent.
TEST_F(GoneElsewhereBannerTest, ATryAgainWhoseItemLeftTheStoreSaysItGoneAndSendsTheRest)
{
    Timing::Override display(QStringLiteral("bannerDisplayTime"), 600000);
    Timing::Override active(QStringLiteral("activeAPPTimerInterval"), 3600000);
    Timing::Override fast(QStringLiteral("fastUpdateInterval"), 3600000);
    localservice::LocalService& service = m_account.service;
    const QString renamed = service.addDocument(QStringLiteral("Rename Later"));
    const QString sa = service.addDocument(QStringLiteral("Star A")),
                  sb = service.addDocument(QStringLiteral("Star B")),
                  sc = service.addDocument(QStringLiteral("Star C"));
    const QString shelf = service.addDocument(QStringLiteral("Shelf"), QStringLiteral("folder")),
                  shelved = service.addDocument(QStringLiteral("Shelved"));
    launchSignedIn();
    if (HasFatalFailure())
        return;
    // Shrinks the client's retry base and maximum intervals, so its retries of the 500 answers end
    // quickly and the first banner comes soon.
    auto* client = currentSession()->documentManager()->gdataManager()->service();
    client->setServiceRetryBaseInterval(0.01);
    client->setServiceMaxRetryInterval(0.02);
    ASSERT_TRUE(showAndExpose(controller()->window()));
    TQAllItemsController* list = allItemsList();
    ASSERT_NE(list, nullptr);
    TQNotificationController* banner = TQNotificationController::sharedNotificationController();
    const QString retry = StringTable::text(QStringLiteral("Retry"));
    const QString gone = StringTable::text(QStringLiteral("DocumentGoneError"));
    const QString unexpected = StringTable::text(QStringLiteral("UnexpectedError"));
    // A status fault answering 500 to requests with this method whose path matches the pattern;
    // each case clears it before the deletion.
    const auto failing = [](const QString& method, const QString& pattern) {
        return localservice::Fault{localservice::Fault::Status, method, pattern, 100000, 500};
    };
    const auto ask = [&](const ActionRequest& request) {
        ActionRequests::execute(request, DocumentCommandSupport::callback(
                                             list, &TQAllItemsController::operationDidFinishWithResult));
    };

    // failed is the first banner's text before ": ". said is the text after Try Again meets the
    // gone item. restDone, when set, tells that the rest of the request reached the service.
    struct Case
    {
        const char* name;
        QString deleted;
        localservice::Fault fault;
        std::function<void()> act;
        QString failed; // the first failure's words, before its cause
        QString said;   // once Try Again met the gone item
        std::function<bool()> restDone = {};
    };
    // Each case faults on the request its act needs, a PUT, a batch POST or a contents GET, so the
    // first attempt fails with Try Again offered.
    const QList<Case> cases{
        {"rename", renamed, failing(QStringLiteral("PUT"), QStringLiteral("/expandAcl/")),
         [&] { ask(DocumentActions::rename({}, stored(renamed), QStringLiteral("New"))); },
         StringTable::format(QStringLiteral("FailedRenameDocument"), QStringLiteral("Rename Later"),
                             QStringLiteral("New")),
         StringTable::format(QStringLiteral("FailedRenameDocument"), QStringLiteral("Rename Later"),
                             QStringLiteral("New")) +
             QStringLiteral(": ") + gone},
        {"star three, the second deleted before Try Again", sb,
         failing(QStringLiteral("POST"), QStringLiteral("/batch$")),
         [&] {
             ask(DocumentActions::star({}, records({sa, sb, sc}), true));
         },
         StringTable::format(QStringLiteral("FailedStarDocuments"),
                             StringTable::format(QStringLiteral("SharingNItems"), 3)),
         StringTable::format(QStringLiteral("FailedStarDocuments"), item(QStringLiteral("Star B"))) +
             QStringLiteral(": ") + gone,
         [&] { return labelled(sa, QStringLiteral("starred")) && labelled(sc, QStringLiteral("starred")); }},
        {"put into a collection", shelf, failing(QStringLiteral("GET"), QStringLiteral("/contents$")),
         [&] { ask(DocumentActions::assignCollection({}, records({shelved}), stored(shelf))); },
         StringTable::format(QStringLiteral("FailedAssignCollections"), item(QStringLiteral("Shelved"))),
         StringTable::format(QStringLiteral("FailedAssignCollections"), item(QStringLiteral("Shelved"))) +
             QStringLiteral(": ") + StringTable::text(QStringLiteral("FolderGoneError")),
         [&] { return bool(stored(shelved)); }},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Only this case's fault is active.
        service.clearFaults();
        service.addFault(row.fault);
        banner->hideNotificationArea();
        banner->setMessage(QStringLiteral("waiting"));
        row.act();
        // The first failure must show its cause after ": " and offer Try Again, or there is
        // nothing to click.
        ASSERT_TRUE(waitUntil(
            [&] { return banner->plainText().startsWith(row.failed + QStringLiteral(": ")); }, 30000))
            << banner->plainText().toStdString();
        ASSERT_TRUE(banner->plainText().contains(retry)) << banner->plainText().toStdString();

        // Deleted elsewhere; a poll takes it out of the store before the click.
        service.clearFaults();
        ASSERT_EQ(deleteElsewhere(row.deleted), 200);
        // The poll must have removed the item, so Try Again meets an item missing from the store
        // rather than one the service answers 404.
        ASSERT_TRUE(pollTakesOut(row.deleted));
        // Cleared after the poll, so its reads are not counted against Try Again.
        service.clearJournal();
        // Clicks the banner's retryAction link.
        ASSERT_TRUE(clickBannerLink(banner, QStringLiteral("retryAction")));
        ASSERT_TRUE(waitUntil([&] { return banner->plainText().startsWith(row.said); }, 30000))
            << banner->plainText().toStdString() << "\nexpected: " << row.said.toStdString();
        EXPECT_FALSE(banner->plainText().contains(retry)) << banner->plainText().toStdString();
        if (row.restDone) {
            // For the star and the collection cases, the items other than the gone one must still
            // be done.
            EXPECT_TRUE(waitUntil(row.restDone, 20000)) << describeSent().toStdString();
        }
        // Zero requests, unlike the one 404 in the first test: Try Again must find the item gone
        // locally and send nothing for it.
        EXPECT_EQ(naming(row.deleted), 0) << describeSent().toStdString();
        std::cout << row.name << "\n  Try Again sent:\n    " << describeSent().toStdString()
                  << "\n  said: " << banner->plainText().toStdString() << "\n"
                  << std::flush;
    }
}

// An upload into a collection another client deleted for good a moment before, before any poll: a file
// uploaded into the open collection, and the Try Again of a folder's upload into the collection it made.
// The service answers the upload's one request 404; the banner says the folder is gone, offers no Try
// Again, the collection leaves the store, and nothing more goes to it.
TEST_F(GoneElsewhereBannerTest, AnUploadIntoACollectionDeletedElsewhereIsSaidGoneWithNoTryAgain)
{
    Timing::Override display(QStringLiteral("bannerDisplayTime"), 600000);
    Timing::Override active(QStringLiteral("activeAPPTimerInterval"), 3600000);
    Timing::Override fast(QStringLiteral("fastUpdateInterval"), 3600000);
    localservice::LocalService& service = m_account.service;
    const QString box = service.addDocument(QStringLiteral("Drop Into"), QStringLiteral("folder"));
    // Files to upload are written under the fixture's home directory.
    const QDir local(home().path());
    // Creates parent folders and writes small distinct content. The ASSERTs inside the lambda
    // return only from the lambda, and a failure is caught by HasFailure in the loop.
    const auto write = [&](const QString& relative) {
        ASSERT_TRUE(local.mkpath(QFileInfo(local.filePath(relative)).path()));
        QFile file(local.filePath(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("bytes of " + relative.toUtf8());
    };
    write(QStringLiteral("Dropped.txt"));
    write(QStringLiteral("Trip/t1.bin"));
    write(QStringLiteral("Trip/t2.bin"));
    write(QStringLiteral("Trip/t3.bin"));
    launchSignedIn();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(showAndExpose(controller()->window()));
    TQAllItemsController* list = allItemsList();
    ASSERT_NE(list, nullptr);
    TQNotificationController* banner = TQNotificationController::sharedNotificationController();
    const QString retry = StringTable::text(QStringLiteral("Retry"));
    // Uploads one local path, a file or a folder, into the given collection. A null collection
    // sets no target.
    const auto upload = [&](const QString& relative, const ManagedObjectPtr& collection) {
        DocumentActions::Upload files;
        files.files = {QUrl::fromLocalFile(local.filePath(relative))};
        files.collection = collection;
        ActionRequests::execute(
            DocumentActions::uploadFiles({QStringLiteral("upload_gone"), list}, files),
            DocumentCommandSupport::callback(list, &TQAllItemsController::operationDidFinishWithResult));
    };
    // The first service document with that title, or an empty string when none has it.
    const auto titled = [&](const QString& title) {
        for (const QString& id : service.documentIds())
            if (service.documentTitle(id) == title)
                return id;
        return QString();
    };
    const auto failedWithGoneFolder = [&](const QString& name) {
        return StringTable::format(QStringLiteral("FailedUploadFiles"), item(name)) + QStringLiteral(": ") +
               StringTable::text(QStringLiteral("FolderGoneError"));
    };

    // before does what the user did first and returns the collection to delete; act runs once it
    // is deleted.
    struct Case
    {
        const char* name;
        // Until the collection is deleted: what the user did first, and the collection it went into.
        std::function<QString()> before;
        std::function<void()> act; // once it is deleted
        QString said;
    };
    const QList<Case> cases{
        {"a file into the open collection", [&] { return box; },
         [&] { upload(QStringLiteral("Dropped.txt"), stored(box)); },
         failedWithGoneFolder(QStringLiteral("Dropped.txt"))},
        {"Try Again of a folder's upload, into the collection it made",
         [&]() -> QString {
             // The service refuses one file's upload once: Try Again is offered, for it alone.
             localservice::Fault refused{localservice::Fault::Status, QStringLiteral("POST"),
                                         QStringLiteral("^/feeds/upload/create-session/"), 1, 400};
             // The fault matches only when the Slug header is t2.bin, so t1.bin and t3.bin upload
             // and only t2.bin's create-session is refused with 400.
             refused.header = QStringLiteral("Slug");
             refused.headerPattern = QStringLiteral("^t2\\.bin$");
             service.addFault(refused);
             // The folder upload with no target collection; the case then finds the collection it
             // made by the folder's name.
             upload(QStringLiteral("Trip"), nullptr);
             const QString failed =
                 StringTable::format(QStringLiteral("FailedUploadFiles"), item(QStringLiteral("t2.bin")));
             // EXPECT rather than ASSERT, since this lambda returns a QString; the loop's
             // HasFailure check stops on any of these.
             EXPECT_TRUE(waitUntil([&] { return banner->plainText().startsWith(failed); }, 30000))
                 << banner->plainText().toStdString();
             EXPECT_TRUE(banner->plainText().contains(retry)) << banner->plainText().toStdString();
             const QString trip = titled(QStringLiteral("Trip"));
             // The new collection must reach the store before it is deleted, or the later store
             // check would prove nothing.
             EXPECT_TRUE(waitUntil([&] { return bool(stored(trip)); }, 10000));
             return trip;
         },
         [&] { EXPECT_TRUE(clickBannerLink(banner, QStringLiteral("retryAction"))); },
         failedWithGoneFolder(QStringLiteral("t2.bin"))},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        service.clearFaults();
        banner->hideNotificationArea();
        banner->setMessage(QStringLiteral("waiting"));
        // Runs the case's first step before deletion; its failures stop the loop at the next line.
        const QString collection = row.before();
        ASSERT_FALSE(HasFailure());
        ASSERT_TRUE(stored(collection));
        // Deleted on the service before the journal is cleared, so this DELETE is not counted
        // below.
        ASSERT_EQ(deleteElsewhere(collection), 200);
        service.clearJournal();

        row.act();
        ASSERT_TRUE(waitUntil([&] { return banner->plainText().startsWith(row.said); }, 30000))
            << banner->plainText().toStdString() << "\nexpected: " << row.said.toStdString();
        EXPECT_FALSE(banner->plainText().contains(retry)) << banner->plainText().toStdString();
        EXPECT_FALSE(stored(collection));
        // The upload's one request to the collection was answered 404, and nothing more went to it.
        int posts = 0;
        for (const auto& request : service.journal())
            posts += request.method == QLatin1String("POST") &&
                     request.path.contains(collection.section(QLatin1Char(':'), 1));
        EXPECT_EQ(posts, 1) << describeSent().toStdString();
        // And no other request named the collection in its path or body.
        EXPECT_EQ(naming(collection), 1) << describeSent().toStdString();
        std::cout << row.name << "\n  sent:\n    " << describeSent().toStdString()
                  << "\n  said: " << banner->plainText().toStdString() << "\n"
                  << std::flush;
    }
}

// An act asked for after a poll took its item out of the store (a row kept under the pointer, an editor
// still open on it): nothing goes to the service for the item, the banner says it gone with no Try Again,
// and the rest of the request is done.
TEST_F(GoneElsewhereBannerTest, AnActOnAnItemAPollTookOutSaysItGoneAndSendsNothingForIt)
{
    Timing::Override display(QStringLiteral("bannerDisplayTime"), 600000);
    Timing::Override active(QStringLiteral("activeAPPTimerInterval"), 3600000);
    Timing::Override fast(QStringLiteral("fastUpdateInterval"), 3600000);
    localservice::LocalService& service = m_account.service;
    const QString renamed = service.addDocument(QStringLiteral("Rename Me"));
    const QString kept = service.addDocument(QStringLiteral("Star Kept")),
                  lost = service.addDocument(QStringLiteral("Star Lost"));
    launchSignedIn();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(showAndExpose(controller()->window()));
    TQAllItemsController* list = allItemsList();
    ASSERT_NE(list, nullptr);
    TQNotificationController* banner = TQNotificationController::sharedNotificationController();
    const QString retry = StringTable::text(QStringLiteral("Retry"));
    const QString gone = StringTable::text(QStringLiteral("DocumentGoneError"));
    const auto ask = [&](const ActionRequest& request) {
        ActionRequests::execute(request, DocumentCommandSupport::callback(
                                             list, &TQAllItemsController::operationDidFinishWithResult));
    };
    // The records as the window held them when the user began.
    const ManagedObjectPtr toRename = stored(renamed);
    const QVariantList toStar = records({kept, lost});
    ASSERT_TRUE(toRename && toStar.size() == 2);

    ASSERT_EQ(deleteElsewhere(renamed), 200);
    ASSERT_EQ(deleteElsewhere(lost), 200);
    const ManagedObjectPtr lostRecord = toStar.last().value<ManagedObjectPtr>();
    // The held record counts as gone when it is marked deleted or no longer belongs to a context.
    // stored() cannot show this, since the test holds the very objects the window held.
    const auto leftTheStore = [](const ManagedObjectPtr& record) {
        return record->isDeleted() || !record->managedObjectContext();
    };
    // One fast update reads both deletions before any act.
    currentSession()->scheduleUpdateOperation(QStringLiteral("FastCoreDataUpdateOperation"), false, master());
    ASSERT_TRUE(waitUntil([&] { return leftTheStore(toRename) && leftTheStore(lostRecord); }, 20000));
    // Cleared after the poll, so only the acts' requests are counted.
    service.clearJournal();

    banner->hideNotificationArea();
    // The rename is asked with the record that has already left the store.
    ask(DocumentActions::rename({}, toRename, QStringLiteral("New Name")));
    ASSERT_TRUE(waitUntil([&] { return banner->plainText().contains(gone); }, 20000))
        << banner->plainText().toStdString();
    // The banner names the new title the user asked for.
    EXPECT_TRUE(banner->plainText().contains(QStringLiteral("New Name")))
        << banner->plainText().toStdString();
    EXPECT_FALSE(banner->plainText().contains(retry)) << banner->plainText().toStdString();
    EXPECT_EQ(naming(renamed), 0) << describeSent().toStdString();

    banner->hideNotificationArea();
    // The star of both: Star Kept must end up starred on the service, while Star Lost is said gone
    // with no request naming it.
    ask(DocumentActions::star({}, toStar, true));
    EXPECT_TRUE(waitUntil([&] { return labelled(kept, QStringLiteral("starred")); }, 20000))
        << describeSent().toStdString();
    ASSERT_TRUE(waitUntil([&] { return banner->plainText().contains(gone); }, 20000))
        << banner->plainText().toStdString();
    EXPECT_FALSE(banner->plainText().contains(retry)) << banner->plainText().toStdString();
    EXPECT_EQ(naming(lost), 0) << describeSent().toStdString();
}

// A star of two refused twice for one of them (renamed elsewhere, then changed again while the program
// read it): the banner says it changed elsewhere, naming it by the title the read showed, and the list
// shows that title at once, not at the next poll.
TEST_F(GoneElsewhereBannerTest, AMarkRefusedTwiceNamesTheDocumentAsTheReadShowedIt)
{
    Timing::Override display(QStringLiteral("bannerDisplayTime"), 600000);
    Timing::Override active(QStringLiteral("activeAPPTimerInterval"), 3600000);
    Timing::Override fast(QStringLiteral("fastUpdateInterval"), 3600000);
    localservice::LocalService& service = m_account.service;
    const QString sa = service.addDocument(QStringLiteral("Star Here")),
                  sb = service.addDocument(QStringLiteral("Star There"));
    launchSignedIn();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(showAndExpose(controller()->window()));
    TQAllItemsController* list = allItemsList();
    ASSERT_NE(list, nullptr);
    TQNotificationController* banner = TQNotificationController::sharedNotificationController();
    const QString retitled = QStringLiteral("Star There, retitled elsewhere");
    // The rename happens after sign-in, so the store still holds the old title "Star There".
    ASSERT_TRUE(service.renameDocument(sb, retitled));
    // The program's send of what it read is held until the document changed again.
    localservice::Fault hold{localservice::Fault::Hang, QStringLiteral("POST"), QStringLiteral("/batch$"), 1};
    hold.passFirst = 2;
    service.addFault(hold);
    banner->hideNotificationArea();
    banner->setMessage(QStringLiteral("waiting"));
    ActionRequests::execute(
        DocumentActions::star({}, records({sa, sb}), true),
        DocumentCommandSupport::callback(list, &TQAllItemsController::operationDidFinishWithResult));
    // Waits until exactly one batch POST is held, then changes the document's content, so the held
    // send meets a newer version.
    ASSERT_TRUE(waitUntil([&] { return service.hangingRequests() == 1; }, 30000));
    ASSERT_TRUE(service.setDocumentContent(sb, "changed again while it was read"));
    service.clearFaults();
    // The expected text names the document by the retitled title, not the title the store had,
    // with ChangedElsewhereError as the reason.
    const QString said = StringTable::format(QStringLiteral("FailedStarDocuments"), item(retitled)) +
                         QStringLiteral(": ") + StringTable::text(QStringLiteral("ChangedElsewhereError"));
    ASSERT_TRUE(waitUntil([&] { return banner->plainText().startsWith(said); }, 30000))
        << banner->plainText().toStdString() << "\nexpected: " << said.toStdString();
    // The store already holds the new title, with no poll run since.
    EXPECT_EQ(std::dynamic_pointer_cast<FileEntryAbstract>(stored(sb))->title(), retitled);
    const int row = list->rowOfRecord(stored(sb));
    ASSERT_GE(row, 0);
    // The list's first column shows the new title in the row for the same document.
    EXPECT_EQ(list->tableView()->model()->index(row, 0).data().toString(), retitled);
}

} // namespace
} // namespace tavrel::test

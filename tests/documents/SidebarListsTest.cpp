/*
 * Checks the sidebar document lists (all items, starred, collections, trash) against records the
 * fixture seeds into its store. The tests cover how each list's predicate filters records, how a
 * filtering view mirrors its list and later saves, how drops become action requests, how rows are
 * dragged out, and how the trash restores, deletes and empties. Most tests build a list with
 * makeList, hand it to the fixture's view with place or install, and drive it with events or
 * direct calls. They then read back titles, the table's drop target and the requests logged in
 * m_requests, answering each request with answerLast so the list's own callback runs. Expected
 * titles are written already sorted and joined by single spaces.
 */
#include "SidebarListsFixture.h"
#include "StartedDrags.h"
#include "actions/DocumentActions.h"
#include "actions/TransferKeys.h"
#include "chrome/TQFolderFilteringViewController.h"
#include "controls/TQDestinationDropDelegate.h"
#include "controls/TQTableView.h"
#include "documents/TQAllCollectionsController.h"
#include "documents/TQAllFavoritesController.h"
#include "documents/TQAllItemsController.h"
#include "documents/TQAllItemsFilteringViewController.h"
#include "documents/TQContactSharedFilesController3.h"
#include "documents/TQFileViewController.h"
#include "documents/TQTrashFilteringViewController.h"
#include "documents/TQTrashItemsController.h"
#include "lists/ListModel.h"
#include "model/TQMOCMaster.h"
#include "pipeline/TQOperation.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/runtime/Timing.h"
#include "platform/store/FetchRequest.h"
#include "platform/ui/DragBus.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/UserInterfaceItem.h"
#include "support/WaitUntil.h"
#include "support/ui/WidgetTesting.h"
#include "window/ActionError.h"

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <algorithm>
#include <gtest/gtest.h>

namespace tavrel {
namespace {

using test::SidebarListsFixture;

// The four sidebar places a test can build a list for; makeList maps each one to its controller
// class.
enum class Place { AllItems, Starred, Collections, Trash };

// Returns a new controller the caller must own or hand on: the first test wraps it in a
// unique_ptr, the others pass it to place. AllItems reaches the default branch, so any unlisted
// value also yields the plain all-items controller.
TQAllItemsController* makeList(Place place)
{
    switch (place) {
    case Place::Starred:
        return new TQAllFavoritesController;
    case Place::Collections:
        return new TQAllCollectionsController;
    case Place::Trash:
        return new TQTrashItemsController;
    default:
        return new TQAllItemsController;
    }
}

// Takes the list by value, so the caller's copy keeps its order; sorting makes comparisons
// independent of fetch or row order.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

class SidebarListsTest : public SidebarListsFixture
{
protected:
    // Runs a place's predicate straight against the store, with no view involved, and returns the
    // fetched titles sorted; for example, the starred predicate yields Alpha Epsilon Inner Theta.
    QStringList fetch(const Predicate& predicate)
    {
        FetchRequest request(QStringLiteral("FileEntryAbstract"));
        request.setPredicate(predicate);
        QStringList shown;
        for (const ManagedObjectPtr& record : moc()->executeFetchRequest(request))
            shown << record->valueForKey(QStringLiteral("title")).toString();
        return sorted(shown);
    }
};

// Each row sets the hidden-files flag and a search string, then compares the titles the place
// predicate fetches. Comparing rows shows that hiding files drops Epsilon and Inner from all
// items, Inner from collections and Zeta from the trash. Searches ignore case: "ALP" finds Alpha
// and "zet" finds Zeta.
TEST_F(SidebarListsTest, EachPlaceFiltersTheStoreByItsOwnRule)
{
    struct Row
    {
        Place place;
        bool hiddenFiles;
        const char* search;
        const char* titles;
    };
    const Row rows[] = {
        {Place::AllItems, false, "", "Alpha Beta Box Epsilon Gamma Inner Linked Theta"},
        {Place::AllItems, true, "", "Alpha Beta Box Gamma Linked Theta"},
        {Place::Starred, false, "", "Alpha Epsilon Inner Theta"},
        // Starred inside a collection, hidden with the files in collections.
        {Place::Starred, true, "", "Alpha Theta"},
        {Place::Starred, false, "ALP", "Alpha"},
        {Place::Collections, false, "", "Box Inner"},
        {Place::Collections, true, "", "Box"},
        {Place::Collections, false, "nn", "Inner"},
        {Place::Trash, false, "", "Delta Gone Zeta"},
        {Place::Trash, true, "", "Delta Gone"},
        {Place::Trash, false, "zet", "Zeta"},
    };
    // The place is printed as its integer, so a failing row can be told apart from the others in
    // the output.
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message()
                     << int(row.place) << " hidden " << row.hiddenFiles << " search " << row.search);
        // Owned here because the list is never placed in a view; it only supplies a predicate.
        std::unique_ptr<TQAllItemsController> list(makeList(row.place));
        list->setHiddenFiles(row.hiddenFiles);
        list->setSearchString(QString::fromLatin1(row.search));
        // The expected strings are already in sorted order, because fetch sorts the titles it
        // returns.
        EXPECT_EQ(fetch(list->placePredicate()).join(u' '), QString::fromLatin1(row.titles));
    }
}

// Unlike the first test, this one drives a live list inside the fixture's view, so its rows come
// through the data provider rather than a direct fetch.
TEST_F(SidebarListsTest, AFilteringViewShowsItsListsOwnRowsAndFollowsTheStore)
{
    struct Row
    {
        Place place;
        const char* titles;
        const char* noSearchKey;
    };
    const Row rows[] = {
        {Place::Starred, "Alpha Epsilon Inner Theta", "NoSearchFavoriteItems"},
        {Place::Collections, "Box Inner", "NoSearchCollections"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(int(row.place));
        TQAllItemsController* list = place(makeList(row.place));
        // The tester checks the provider's model for consistency on every change the searches
        // cause; in Warning mode a problem is reported as a warning instead of aborting the test.
        QAbstractItemModelTester tester(list->dataProvider(),
                                        QAbstractItemModelTester::FailureReportingMode::Warning);
        EXPECT_EQ(titles(list).join(u' '), QString::fromLatin1(row.titles));
        // The text a list shows when a search matches nothing comes from a separate StringTable
        // key for each place.
        EXPECT_EQ(list->noSearchString(), StringTable::text(QLatin1String(row.noSearchKey)));
        // A search through the view's field narrows the rows.
        m_view->setSearchString(QStringLiteral("in"));
        // The search is applied asynchronously, so the test polls; "in" matches only Inner in both
        // the starred list and the collections list.
        EXPECT_TRUE(test::waitUntil([&] { return titles(list) == QStringList{QStringLiteral("Inner")}; }));
        m_view->setSearchString(QString());
        // Clearing the search must bring back exactly the starting rows.
        EXPECT_TRUE(test::waitUntil([&] { return titles(list).join(u' ') == QLatin1String(row.titles); }));
    }
    // Unstarring a record takes it out of the starred list.
    TQAllItemsController* starred = place(makeList(Place::Starred));
    // The record is changed in the store and saved, not through the list; the starred list must
    // drop Alpha on its own after the save.
    std::dynamic_pointer_cast<FileEntryAbstract>(record(QStringLiteral("Alpha")))->setIsStarred(false);
    save();
    EXPECT_TRUE(test::waitUntil([&] { return !titles(starred).contains(QStringLiteral("Alpha")); }));
}

// --- Drops ---

enum class Payload { TrashedDocuments, Documents, Files };

// Builds drag data. Files carries one local file URL and ignores the identifiers; the other kinds
// carry the identifiers as file items, and TrashedDocuments also adds the trashed marker.
std::unique_ptr<QMimeData> payload(Payload kind, const QStringList& identifiers)
{
    auto data = std::make_unique<QMimeData>();
    if (kind == Payload::Files) {
        DragBus::setFileURLs(data.get(), {QUrl::fromLocalFile(QStringLiteral("/tmp/report.pdf"))});
        return data;
    }
    DragBus::setFileItems(data.get(), identifiers);
    if (kind == Payload::TrashedDocuments)
        DragBus::setTrashedItems(data.get());
    return data;
}

// Helpers that aim a drop at a row and run the drop delegate's two stages: the check (accepts),
// then the action (process).
class ListDropsTest : public SidebarListsTest
{
protected:
    // The point of the row showing the title in the viewport; below the last row for none.
    QPoint pointOf(TQAllItemsController* list, const QString& title)
    {
        TQTableView* table = list->tableView();
        const int rows = list->dataProvider()->count();
        for (int row = 0; row < rows; ++row)
            if (ManagedObjectPtr shown = list->recordAtRow(row);
                shown && shown->valueForKey(QStringLiteral("title")).toString() == title)
                return table->rectOfRow(row).center();
        // Assumes the list has at least one row; a title that is not found, such as the empty one,
        // lands 30 pixels below the last row, so the point is on no row.
        return QPoint(20, table->rectOfRow(rows - 1).bottom() + 30);
    }
    static bool accepts(TQAllItemsController* list, QDropEvent* event)
    {
        // Besides answering, this stage sets the table's drop target, which the drop test reads
        // right after calling it.
        return TQDestinationDropDelegate::canAcceptDraggingInfo(list, list->tableView(), event);
    }
    static bool process(TQAllItemsController* list, QDropEvent* event)
    {
        // Performs the drop and sends at most one request, which the fixture logs in m_requests.
        return TQDestinationDropDelegate::processDraggingInfo(list, list->tableView(), event);
    }
    static QString titleOf(const QVariant& value)
    {
        // An empty or non-record value gives an empty title, which is what a row's "" collection
        // expects when no collection entity is sent.
        const ManagedObjectPtr record = value.value<ManagedObjectPtr>();
        return record ? record->valueForKey(QStringLiteral("title")).toString() : QString();
    }
};

// Each row aims one payload at one spot and, when the drop is accepted, checks the single request
// it sends: its action, identifier prefix, progress consumer, target collection, starred flag and
// carried items.
TEST_F(ListDropsTest, EachDropOfTheTableSendsItsActionAndDropsOnNoRowAreRefusedWhereTheyNeedOne)
{
    // With a zero slide-back delay, the drag-cancel notification from the collections list arrives
    // soon enough for waitUntil.
    Timing::Override quick(QStringLiteral("collectionsSlideBackDelay"), 0);
    struct Row
    {
        Place place;
        Payload payload;
        const char* onto; // the row's title; "" below the last row
        bool accepted;
        const char* action;     // "" refused
        const char* identifier; // the status or progress identifier's verb
        const char* collection; // the target collection, "" none
    };
    const Row rows[] = {
        {Place::Starred, Payload::TrashedDocuments, "Alpha", true, "UntrashAndStarDocuments", "untrashing",
         ""},
        {Place::Starred, Payload::Documents, "Inner", true, "AssignCollections", "tocollection", "Inner"},
        {Place::Starred, Payload::Documents, "Alpha", true, "StarredDocuments", "starred", ""},
        {Place::Starred, Payload::Files, "Alpha", true, "UploadFiles", "upload", ""},
        {Place::Collections, Payload::TrashedDocuments, "Box", true, "AssignCollections", "tocollection",
         "Box"},
        {Place::Collections, Payload::Documents, "Inner", true, "AssignCollections", "tocollection", "Inner"},
        {Place::Collections, Payload::Documents, "Box", true, "AssignCollections", "tocollection", "Box"},
        {Place::Collections, Payload::Files, "Box", true, "UploadFiles", "upload", "Box"},
        // Below the last row: the starred list needs no row, the collections list has no collection.
        {Place::Starred, Payload::Documents, "", true, "StarredDocuments", "starred", ""},
        {Place::Starred, Payload::Files, "", true, "UploadFiles", "upload", ""},
        {Place::Collections, Payload::TrashedDocuments, "", false, "", "", ""},
        {Place::Collections, Payload::Documents, "", false, "", "", ""},
        {Place::Collections, Payload::Files, "", false, "", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message()
                     << int(row.place) << " payload " << int(row.payload) << " onto " << row.onto);
        TQAllItemsController* list = place(makeList(row.place));
        // A trashed payload drags delta, which sits in the trash; the others drag beta.
        // Identifiers are the records' titles in lower case, as the check on the entities shows.
        const QStringList dragged = row.payload == Payload::TrashedDocuments
                                        ? QStringList{QStringLiteral("delta")}
                                        : QStringList{QStringLiteral("beta")};
        const auto data = payload(row.payload, dragged);
        QDropEvent drop(pointOf(list, QString::fromLatin1(row.onto)), Qt::CopyAction | Qt::MoveAction,
                        data.get(), Qt::LeftButton, Qt::NoModifier);
        // Cleared so that each row sees only the request its own drop sends.
        m_requests->requests.clear();
        int slidBack = 0;
        // The observer is tied to this object, which lives for one iteration, so slidBack counts
        // only this row's cancel notifications.
        QObject context;
        NotificationCenter::defaultCenter().addObserver(&context, DragBus::kDragDidCancelNotification,
                                                        QVariant(), [&](const Notification&) { ++slidBack; });
        // ASSERT rather than EXPECT: if acceptance is wrong, the checks that follow would be
        // meaningless.
        ASSERT_EQ(accepts(list, &drop), row.accepted);
        // Refused gives DropNowhere, a row with a target collection gives DropOnRow, and anything
        // else gives DropOnTable. For example, documents dropped on Alpha in the starred list give
        // DropOnTable even though the point lies on Alpha's row.
        EXPECT_EQ(list->tableView()->dropTarget(), !row.accepted             ? TQTableView::DropNowhere
                                                   : *row.collection != '\0' ? TQTableView::DropOnRow
                                                                             : TQTableView::DropOnTable);
        if (!row.accepted)
            continue;
        EXPECT_TRUE(process(list, &drop));
        ASSERT_EQ(m_requests->requests.size(), 1);
        const ActionRequests::Request& sent = m_requests->requests.first();
        EXPECT_EQ(sent.action, QLatin1String(row.action));
        // Uploads carry their identifier under the transfer progress key, and every other action
        // uses the operation status key. Either way the value starts with the row's verb and an
        // underscore, such as "upload_" or "starred_".
        const QString identifierKey =
            row.payload == Payload::Files ? TransferKeys::kProgressID : TQOperation::kStatusIDKey;
        EXPECT_TRUE(sent.parameters.value(identifierKey)
                        .toString()
                        .startsWith(QLatin1String(row.identifier) + QLatin1Char('_')));
        // The list itself receives progress for the operation it started.
        EXPECT_EQ(sent.parameters.value(TQOperation::kProgressConsumerKey).value<QObject*>(), list);
        EXPECT_EQ(titleOf(sent.parameters.value(TransferKeys::kCollectionEntity)),
                  QString::fromLatin1(row.collection));
        // Expected true only for starred-list drops that do not assign a collection: documents
        // onto Inner in the starred list are AssignCollections, so false, while files onto Alpha
        // give true.
        const bool starred =
            QLatin1String(row.action) != QLatin1String("AssignCollections") && row.place == Place::Starred;
        EXPECT_EQ(sent.parameters.value(TransferKeys::kIsStarred).toBool(), starred);
        if (row.payload == Payload::Files) {
            EXPECT_EQ(sent.parameters.value(TransferKeys::kFileURLs).value<QList<QUrl>>().size(), 1);
        } else {
            const QVariantList entities = sent.parameters.value(TransferKeys::kDocumentEntities).toList();
            ASSERT_EQ(entities.size(), 1);
            // Compared in lower case, because the dragged identifiers are lower-case titles.
            EXPECT_EQ(titleOf(entities.first()).toLower(), dragged.first());
        }
        // The collections list lets the sidebar put back what it moved for the drag.
        if (row.place == Place::Collections && row.payload != Payload::Files) {
            // Exactly one cancel notification is expected, since the observer and its counter are
            // fresh for each row.
            EXPECT_TRUE(test::waitUntil([&] { return slidBack == 1; }));
        }
        // Every answer goes to the list's own callback.
        m_requests->answerLast(QVariant());
    }
}

// The starred list's own rows, dragged from its table, may go only onto a collection row that is
// not selected. Date-group headers take nothing, and identifiers from another process are refused.
TEST_F(ListDropsTest, OwnRowsGoOnlyOntoAnUnselectedCollectionRowAndOtherProcessesRecordsAreRefused)
{
    TQAllItemsController* list = place(makeList(Place::Starred));
    TQTableView* table = list->tableView();
    const auto data = payload(Payload::Documents, {QStringLiteral("alpha")});
    // Marks this data as a drag that began in this table, which is what makes the items own rows.
    DragBus::postBegin(table, data.get());
    struct Row
    {
        const char* onto;
        bool selectTarget;
        bool accepted;
    };
    // Inner unselected is accepted; Inner selected, Theta (a document, not a collection) and the
    // space below the last row are refused. The drop test showed the starred list accepting other
    // documents below the rows, but not its own.
    const Row rows[] = {
        {"Inner", false, true}, {"Inner", true, false}, {"Theta", false, false}, {"", false, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.onto);
        const QPoint at = pointOf(list, QString::fromLatin1(row.onto));
        // -1 clears the selection, so only the rows that ask for it have the target selected.
        list->selectRow(row.selectTarget ? table->rowAt(at.y()) : -1);
        QDropEvent drop(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        EXPECT_EQ(accepts(list, &drop), row.accepted);
    }
    // Group rows take nothing (the list grouped by date).
    m_view->setSortDescriptor(SortDescriptor(QStringLiteral("updatedDate"), false));
    // Grouping runs asynchronously; the test waits until row 0 is a date header before dropping on
    // it.
    ASSERT_TRUE(test::waitUntil([&] { return list->isGroupRow(0); }));
    // Separate data that was never posted as begun, so the refusal comes from the header row alone
    // and not from own-row rules.
    const auto other = payload(Payload::Documents, {QStringLiteral("beta")});
    QDropEvent onGroup(table->rectOfRow(0).center(), Qt::MoveAction, other.get(), Qt::LeftButton,
                       Qt::NoModifier);
    EXPECT_FALSE(accepts(list, &onGroup));
    // Identifiers of another process name nothing here.
    QMimeData foreign;
    // Raw file-items data naming beta but a different process id; the list refuses it even though
    // a beta record exists here.
    foreign.setData(DragBus::mimeType(DragBus::kFileItemsPboardType),
                    QByteArrayLiteral(R"({"items":["beta"],"pid":1})"));
    QDropEvent fromElsewhere(table->rectOfRow(1).center(), Qt::MoveAction, &foreign, Qt::LeftButton,
                             Qt::NoModifier);
    EXPECT_FALSE(accepts(list, &fromElsewhere));
}

// Takes the errors that travel up the responder chain to the application.
class ErrorCatcher : public QObject, public CommandResponder
{
    Q_OBJECT
public:
    // A static table built once, routing the processActionError command to the handler below; it
    // is how errors reaching the application delegate land here.
    const CommandTable& commandTable() const override
    {
        static const CommandTable table = CommandTableOf<ErrorCatcher>().on(
            Commands::processActionError, &ErrorCatcher::processActionError);
        return table;
    }
    // Keeps each error's localized description in order, so the test can check both the text and
    // that it was said only once.
    void processActionError(QObject* sender) { said << ActionError::error(sender).localizedDescription(); }
    QStringList said;
};

// A collection dropped onto itself or onto a collection inside it stays where it is, said once; the
// rest of the drop goes in. Box holds Inner.
TEST_F(ListDropsTest, ACollectionNeverGoesIntoItselfOrItsChildTheRestGoAndItIsSaidOnce)
{
    // Zero delay, as in the drop test, for lists that slide back dragged rows.
    Timing::Override quick(QStringLiteral("collectionsSlideBackDelay"), 0);
    ErrorCatcher catcher;
    // The previous delegate is kept so it can be put back when the test ends; until then, errors
    // from the chain reach the catcher.
    QObject* before = ResponderChain::applicationDelegate();
    ResponderChain::setApplicationDelegate(&catcher);
    struct Row
    {
        const char* name;
        Place place;
        bool own; // dragged from the list itself, its rows selected
        QStringList dragged;
        const char* onto;
        QStringList sent; // nothing: no request
        QString said;     // nothing: nothing said
    };
    // In the first row, Box, Inner and Beta are dropped onto Inner: Box holds Inner, so both are
    // refused and counted as "2", and only Beta is sent. When every dragged item is refused, no
    // request is sent at all.
    const Row rows[] = {
        {"a collection, its child and a document onto the child",
         Place::Collections,
         false,
         {QStringLiteral("box"), QStringLiteral("inner"), QStringLiteral("beta")},
         "Inner",
         {QStringLiteral("Beta")},
         StringTable::format(QStringLiteral("CollectionsNotPutIntoThemselves"), QStringLiteral("2"),
                             QStringLiteral("Inner"))},
        {"a parent alone onto its child",
         Place::Collections,
         false,
         {QStringLiteral("box")},
         "Inner",
         {},
         StringTable::format(QStringLiteral("CollectionNotPutIntoItself"), QStringLiteral("Box"),
                             QStringLiteral("Inner"))},
        {"onto a collection row of the starred list",
         Place::Starred,
         false,
         {QStringLiteral("inner"), QStringLiteral("alpha")},
         "Inner",
         {QStringLiteral("Alpha")},
         StringTable::format(QStringLiteral("CollectionNotPutIntoItself"), QStringLiteral("Inner"),
                             QStringLiteral("Inner"))},
        {"the list's own rows, the target's parent among them",
         Place::AllItems,
         true,
         {QStringLiteral("box"), QStringLiteral("alpha")},
         "Inner",
         {QStringLiteral("Alpha")},
         StringTable::format(QStringLiteral("CollectionNotPutIntoItself"), QStringLiteral("Box"),
                             QStringLiteral("Inner"))},
        {"a child into its parent",
         Place::Collections,
         false,
         {QStringLiteral("inner"), QStringLiteral("beta")},
         "Box",
         {QStringLiteral("Inner"), QStringLiteral("Beta")},
         QString()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TQAllItemsController* list = place(makeList(row.place));
        const auto data = payload(Payload::Documents, row.dragged);
        // For own drags, the rows whose lower-case titles were dragged are selected and the drag
        // is posted as begun in this table, as the user would have done.
        if (row.own) {
            QList<int> selected;
            for (int each = 0; each < list->dataProvider()->count(); ++each)
                if (const ManagedObjectPtr shown = list->recordAtRow(each);
                    shown &&
                    row.dragged.contains(shown->valueForKey(QStringLiteral("title")).toString().toLower()))
                    selected << each;
            list->tableView()->selectRowIndexes(selected, false);
            DragBus::postBegin(list->tableView(), data.get());
        }
        m_requests->requests.clear();
        catcher.said.clear();
        // The drag enters the table's rows, moves onto the row and is let go there.
        const QPoint at = pointOf(list, QString::fromLatin1(row.onto));
        QWidget* viewport = list->tableView()->viewport();
        // A full enter, move and drop sequence goes through the viewport, so the table's own event
        // handling decides instead of a direct delegate call.
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        // Qt delivers a drop only after a move that was accepted with a real action; otherwise the
        // drop below would not model a real drag.
        ASSERT_TRUE(move.isAccepted() && move.dropAction() != Qt::IgnoreAction);
        QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton,
                        Qt::NoModifier);
        QApplication::sendEvent(viewport, &drop);
        // No request when the whole drop is refused, as in the parent-alone row.
        ASSERT_EQ(m_requests->requests.size(), row.sent.isEmpty() ? 0 : 1);
        if (!row.sent.isEmpty()) {
            QStringList sent;
            for (const QVariant& entity :
                 m_requests->requests.first().parameters.value(TransferKeys::kDocumentEntities).toList())
                sent << titleOf(entity);
            EXPECT_EQ(sent, row.sent);
            // The request targets the row dropped onto, whatever else was refused.
            EXPECT_EQ(titleOf(m_requests->requests.first().parameters.value(TransferKeys::kCollectionEntity)),
                      QString::fromLatin1(row.onto));
            m_requests->answerLast(QVariant());
        }
        // The refusal is said exactly once per drop, or not at all when nothing is refused, as in
        // the last row.
        EXPECT_EQ(catcher.said, row.said.isEmpty() ? QStringList{} : QStringList{row.said});
    }
    // Put back only after every row, so each row's errors reach the catcher.
    ResponderChain::setApplicationDelegate(before);
}

// With no rows, a no-items view covers the table; a drop on it must still reach the table.
TEST_F(ListDropsTest, AListWithNoRowsTakesADropThroughWhatItSaysInstead)
{
    // Nothing starred: the list says so over its table.
    for (const char* title : {"Alpha", "Epsilon", "Inner", "Theta"})
        std::dynamic_pointer_cast<FileEntryAbstract>(record(QString::fromLatin1(title)))->setIsStarred(false);
    save();
    TQAllItemsController* list = place(makeList(Place::Starred));
    // The no-items view appears once the emptied starred list has refetched.
    ASSERT_TRUE(test::waitUntil([&] { return list->noItemsView()->isVisible(); }));
    // Qt hands a drag to the widget under the pointer that takes drops, or to its nearest ancestor that
    // does: a widget beside the table would keep it from the table.
    QWidget* top = m_view->view();
    // This walks up from the widget at the centre the same way Qt picks a drop target. If the
    // result is not the table's viewport, a widget accepting drops sits in front of it.
    const QPoint middle = top->rect().center();
    QWidget* target = top->childAt(middle);
    while (target && !target->acceptDrops())
        target = target->parentWidget();
    ASSERT_EQ(target, list->tableView()->viewport());
    const auto data = payload(Payload::TrashedDocuments, {QStringLiteral("delta")});
    // The event point must be in the target's own coordinates, not the top view's.
    const QPoint at = target->mapFrom(top, middle);
    QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    m_requests->requests.clear();
    QApplication::sendEvent(target, &drop);
    EXPECT_TRUE(drop.isAccepted());
    ASSERT_EQ(m_requests->requests.size(), 1);
    // The trashed payload on the starred list untrashes and stars, as in the drop test's first
    // row, though no row was hit.
    EXPECT_EQ(m_requests->requests.first().action, DocumentActions::kUntrashAndStarDocuments);
    m_requests->answerLast(QVariant());
}

// --- Dragging ---

class DraggedRowsTest : public SidebarListsTest
{
protected:
    // The detail and person controllers are destroyed before the fixture's own teardown runs.
    void TearDown() override
    {
        m_details.reset();
        m_person.reset();
        SidebarListsTest::TearDown();
    }
    // The contents of a collection's detail view, grouped by date as the view shows them.
    TQAllItemsController* contentsOf(const QString& title)
    {
        // Builds, shows and installs the detail view for a record. The folder tab is expected at
        // index 0, and null comes back if that tab or its controller is not the expected type, so
        // callers assert.
        m_details = std::make_unique<TQFileViewController>();
        m_details->setItem(record(title));
        QWidget* view = m_details->view();
        view->resize(700, 700);
        EXPECT_TRUE(test::showAndExpose(view));
        m_details->viewDidInstall();
        auto* folder = qobject_cast<TQFolderFilteringViewController*>(m_details->tabController(0));
        return folder ? qobject_cast<TQAllItemsController*>(folder->controller()) : nullptr;
    }
    // The documents shared with a person, grouped by date.
    TQAllItemsController* pageOf(const QString& address)
    {
        // Person page sorted by updated date, so its rows fall under date headers like the other
        // lists.
        m_person = std::make_unique<TQContactSharedFilesController3>();
        m_person->setEmail(Mail::mailEntityWithAddress(address, moc()));
        m_person->setSortDescriptor(SortDescriptor(QStringLiteral("updatedDate"), false));
        QWidget* view = m_person->view();
        view->resize(700, 700);
        EXPECT_TRUE(test::showAndExpose(view));
        m_person->viewDidInstall();
        return m_person.get();
    }
    // A sidebar place's list, grouped by date.
    TQAllItemsController* grouped(TQAllItemsController* list)
    {
        // The sort goes to the fixture's view; the list is returned unchanged so the call chains
        // with place or install.
        m_view->setSortDescriptor(SortDescriptor(QStringLiteral("updatedDate"), false));
        return list;
    }

    std::unique_ptr<TQFileViewController> m_details;
    std::unique_ptr<TQContactSharedFilesController3> m_person;
};

// Every document list, once grouped by date, must make only record rows draggable, offer copy
// only, and start a drag from a record row but never from its header.
TEST_F(DraggedRowsTest, EveryDocumentListDragsItsRecordRowsByPressAndMoveAndNeverItsHeaders)
{
    enum class List { AllItems, Starred, Contents, Trash, Person };
    struct Row
    {
        List list;
        const char* titles; // its record rows, in row order
        bool trashed;       // the drag says the records come from the trash
    };
    const Row rows[] = {
        {List::AllItems, "Alpha Beta Box Epsilon Gamma Inner Linked Theta", false},
        {List::Starred, "Alpha Epsilon Inner Theta", false},
        {List::Contents, "Epsilon Inner", false},
        {List::Trash, "Delta Gone Zeta", true},
        {List::Person, "Beta", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(int(row.list));
        TQAllItemsController* list = nullptr;
        switch (row.list) {
        case List::AllItems:
            list = grouped(place(makeList(Place::AllItems)));
            break;
        case List::Starred:
            list = grouped(place(makeList(Place::Starred)));
            break;
        case List::Contents:
            list = contentsOf(QStringLiteral("Box"));
            break;
        case List::Trash:
            list = grouped(install(new TQTrashFilteringViewController));
            break;
        case List::Person:
            list = pageOf(QStringLiteral("ann@example.org"));
            break;
        }
        // contentsOf may return null, and the rest of the loop needs a list.
        ASSERT_TRUE(list);
        // Sorted by name within each date group: all of them were changed now, under one header.
        const QString expected = QString::fromLatin1(row.titles);
        // The wait requires a header at row 0 and the expected records; since every record was
        // changed recently, all of them sit under that one header, starting at row 1.
        ASSERT_TRUE(test::waitUntil([&] {
            QStringList shown = titles(list);
            shown.sort();
            return list->isGroupRow(0) && shown.join(u' ') == expected;
        })) << titles(list).join(u' ').toStdString();

        QAbstractItemModel* model = list->tableView()->model();
        for (int at = 0; at < model->rowCount(); ++at) {
            SCOPED_TRACE(at);
            // Header rows must not be drag-enabled and every record row must be.
            EXPECT_EQ(bool(model->flags(model->index(at, 0)) & Qt::ItemIsDragEnabled), !list->isGroupRow(at));
        }
        // Other programs get copies only: a file manager that moved a file would take the downloaded copy.
        EXPECT_EQ(model->supportedDragActions(), Qt::DropActions(Qt::CopyAction));

        // By the mouse: pressed on a record's picture and moved down, it goes; on the header, nothing does.
        test::StartedDrags started;
        QWidget* viewport = list->tableView()->viewport();
        const QRect header = list->tableView()->rectOfRow(0);
        const QRect first = list->tableView()->rectOfRow(1);
        // A press on the header, then six moves covering 60 pixels down, must start no drag.
        test::pressMoveRelease(viewport, header.center(), header.center() + QPoint(0, 60), 6,
                               started.since(0));
        EXPECT_TRUE(started.drags.isEmpty());
        // 60 pixels into row 1, the point on the record's picture that the comment above names.
        const QPoint picture(first.left() + 60, first.center().y());
        test::pressMoveRelease(viewport, picture, picture + QPoint(0, 60), 6, started.since(0));
        ASSERT_EQ(started.drags.size(), 1);
        // The single carried identifier must resolve to row 1's record, which also becomes the
        // only selected row.
        const QStringList items = DragBus::fileItems(started.drags.first().data.get());
        ASSERT_EQ(items.size(), 1);
        EXPECT_EQ(FileEntryAbstract::fileEntryAbstractWithIdentifier(items.first(), moc()),
                  list->recordAtRow(1));
        EXPECT_EQ(DragBus::hasTrashedItems(started.drags.first().data.get()), row.trashed);
        EXPECT_EQ(list->selectedRows(), QList<int>{1});
    }
}

// --- Trash ---

class TrashTest : public SidebarListsTest
{
protected:
    // Valid only after a TQTrashFilteringViewController was installed in m_view; the static_cast
    // does not check.
    TQTrashFilteringViewController* trash()
    {
        return static_cast<TQTrashFilteringViewController*>(m_view.get());
    }
    // The first visible message box in the view's window, or null when no sheet is open.
    QMessageBox* sheet() const
    {
        for (QMessageBox* box : m_view->view()->window()->findChildren<QMessageBox*>())
            if (box->isVisible())
                return box;
        return nullptr;
    }
    // Clicks the button whose text matches the StringTable entry for key; if none matches, the
    // test fails rather than going on unpressed.
    static void press(QMessageBox* box, const char* key)
    {
        for (QAbstractButton* button : box->buttons())
            if (button->text() == StringTable::text(QLatin1String(key))) {
                button->click();
                return;
            }
        ADD_FAILURE() << "no button " << key;
    }
    // Selects each row whose title matches; with unique titles, that is a single row.
    void selectTitle(TQAllItemsController* list, const QString& title)
    {
        for (int row = 0; row < list->dataProvider()->count(); ++row)
            if (ManagedObjectPtr shown = list->recordAtRow(row);
                shown && shown->valueForKey(QStringLiteral("title")).toString() == title)
                list->selectRow(row);
    }
    // Titles of the request's document entities, sorted; every value must hold a record.
    static QStringList entities(const ActionRequests::Request& request)
    {
        QStringList shown;
        for (const QVariant& value : request.parameters.value(TransferKeys::kDocumentEntities).toList())
            shown << value.value<ManagedObjectPtr>()->valueForKey(QStringLiteral("title")).toString();
        return sorted(shown);
    }
};

// Restoring and deleting for good act on the selection at once, with no sheet, whether sent by a
// direct call, the list's key or the chain from the table.
TEST_F(TrashTest, RestoreAndDeleteForeverActOnTheSelectionWithoutAsking)
{
    auto* list = static_cast<TQTrashItemsController*>(install(new TQTrashFilteringViewController));
    EXPECT_EQ(m_view->title(), StringTable::text(QStringLiteral("TrashBack")));
    EXPECT_EQ(titles(list).join(u' '), QStringLiteral("Delta Gone Zeta"));
    // The row menu starts with Restore and a separator; its delete item says it deletes for good.
    QMenu* menu = list->rowMenu();
    ASSERT_GE(menu->actions().size(), 2);
    EXPECT_EQ(UserInterfaceItem::command(menu->actions().at(0)), Commands::restore);
    EXPECT_TRUE(menu->actions().at(1)->isSeparator());
    // As the menu opens on a row.
    list->tableView()->menuForRow(0);
    emit menu->aboutToShow();
    for (QAction* item : menu->actions())
        if (UserInterfaceItem::command(item) == Commands::deleteEntity) {
            EXPECT_EQ(item->text(), StringTable::text(QStringLiteral("DeleteForever")));
        }

    selectTitle(list, QStringLiteral("Delta"));
    QAction restoreItem;
    UserInterfaceItem::setCommand(&restoreItem, Commands::restore);
    // Restore must be enabled while a trashed row is selected.
    EXPECT_TRUE(ResponderChain::validate(Commands::restore, &restoreItem, list));
    list->restore(&restoreItem);
    ASSERT_EQ(m_requests->requests.size(), 1);
    EXPECT_EQ(m_requests->requests.last().action, DocumentActions::kUntrashDocuments);
    EXPECT_EQ(entities(m_requests->requests.last()), QStringList{QStringLiteral("Delta")});
    EXPECT_TRUE(m_requests->requests.last()
                    .parameters.value(TQOperation::kStatusIDKey)
                    .toString()
                    .startsWith(QLatin1String("untrashing_")));

    selectTitle(list, QStringLiteral("Zeta"));
    // A null sender is the plain call; the check that follows shows no confirmation sheet opens.
    list->deleteEntity(static_cast<QObject*>(nullptr));
    EXPECT_EQ(sheet(), nullptr);
    ASSERT_EQ(m_requests->requests.size(), 2);
    EXPECT_EQ(m_requests->requests.last().action, DocumentActions::kDeleteDocuments);
    EXPECT_EQ(entities(m_requests->requests.last()), QStringList{QStringLiteral("Zeta")});
    // The list's key (the table's delete) deletes for good too.
    list->deleteEntity(list->tableView());
    EXPECT_EQ(m_requests->requests.last().action, DocumentActions::kDeleteDocuments);
    // So do the row menu's delete and remove sent from the table, where the document commands
    // stand first in the chain: they leave deleting to the list.
    list->tableView()->setFocus();
    // Both commands start at the focused table; the chain carries them to the list, and each adds
    // exactly one delete request.
    for (QLatin1String command : {Commands::deleteEntity, Commands::remove}) {
        SCOPED_TRACE(command.data());
        const qsizetype sent = m_requests->requests.size();
        QAction item;
        UserInterfaceItem::setCommand(&item, command);
        EXPECT_TRUE(ResponderChain::validate(command, &item, nullptr, list->tableView()));
        EXPECT_EQ(item.text(), StringTable::text(QStringLiteral("DeleteForever")));
        ResponderChain::send(command, &item, nullptr, list->tableView());
        ASSERT_EQ(m_requests->requests.size(), sent + 1);
        EXPECT_EQ(m_requests->requests.last().action, DocumentActions::kDeleteDocuments);
    }
    EXPECT_EQ(sheet(), nullptr);

    // Rows dragged out of the trash carry the trash's marker.
    const std::unique_ptr<QMimeData> dragged(list->tableViewMimeDataForRows(list->tableView(), {0}));
    ASSERT_TRUE(dragged);
    EXPECT_TRUE(DragBus::hasTrashedItems(dragged.get()));

    // Nothing can be dropped on the trash.
    const auto data = payload(Payload::Documents, {QStringLiteral("alpha")});
    QDropEvent drop(list->tableView()->rectOfRow(0).center(), Qt::MoveAction, data.get(), Qt::LeftButton,
                    Qt::NoModifier);
    // The trash refuses even ordinary documents dropped on a row.
    EXPECT_FALSE(list->acceptorCanAcceptDraggingInfo(list->tableView(), &drop));
}

// Emptying confirms with a sheet, deletes every trashed record whatever the search shows, and the
// button's state follows the outcome and the trash's contents.
TEST_F(TrashTest, EmptyingDeletesEverythingTrashedEvenWhatASearchHidesAndTheButtonComesBack)
{
    auto* list = static_cast<TQTrashItemsController*>(install(new TQTrashFilteringViewController));
    QPushButton* button = trash()->emptyTrashButton();
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isVisible());
    // The search leaves only Delta showing, yet emptying below must still send all three records.
    m_view->setSearchString(QStringLiteral("del"));
    ASSERT_TRUE(test::waitUntil([&] { return titles(list) == QStringList{QStringLiteral("Delta")}; }));

    // Cancel changes nothing.
    button->click();
    ASSERT_NE(sheet(), nullptr);
    press(sheet(), "Cancel");
    EXPECT_TRUE(m_requests->requests.isEmpty());
    // After Cancel the button stays enabled and no request is sent.
    EXPECT_TRUE(button->isEnabled());

    // Confirmed: every trashed record goes, the button waits for the outcome.
    button->click();
    ASSERT_NE(sheet(), nullptr);
    press(sheet(), "OK");
    ASSERT_EQ(m_requests->requests.size(), 1);
    EXPECT_EQ(m_requests->requests.last().action, DocumentActions::kDeleteDocuments);
    EXPECT_EQ(entities(m_requests->requests.last()).join(u' '), QStringLiteral("Delta Gone Zeta"));
    // The button stays disabled while the deletion is pending.
    EXPECT_FALSE(button->isEnabled());
    // A failed deletion leaves records: the button comes back so that the user may try again.
    m_requests->answerLast(QVariant(), QVariant::fromValue(Error(QStringLiteral("test"), 703)));
    // An error answer re-enables the button, since the records may still be there.
    EXPECT_TRUE(button->isEnabled());

    // Once the trash holds nothing the button stays disabled, saying why, even before the answer.
    button->click();
    press(sheet(), "OK");
    // A second empty is confirmed; the records are then removed straight from the store, so the
    // list empties before any answer and the button stays disabled with the empty-trash tooltip.
    EXPECT_FALSE(button->isEnabled());
    m_view->setSearchString(QString());
    for (const QString& title : {QStringLiteral("Delta"), QStringLiteral("Gone"), QStringLiteral("Zeta")})
        moc()->deleteObject(record(title));
    save();
    EXPECT_TRUE(test::waitUntil([&] { return list->dataProvider()->count() == 0; }));
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->toolTip(), StringTable::text(QStringLiteral("TrashIsEmpty")));

    // A record trashed again gives it back, with nothing to say.
    std::static_pointer_cast<FileEntryAbstract>(record(QStringLiteral("Beta")))->setIsTrashed(true);
    save();
    EXPECT_TRUE(test::waitUntil([&] { return list->dataProvider()->count() == 1; }));
    EXPECT_TRUE(button->isEnabled());
    EXPECT_TRUE(button->toolTip().isEmpty());
}

// Removing the trashed records before the view is built shows the button starts disabled, with its
// reason in the tooltip.
TEST_F(TrashTest, EmptyTrashIsDisabledWhileTheTrashIsEmpty)
{
    for (const QString& title : {QStringLiteral("Delta"), QStringLiteral("Gone"), QStringLiteral("Zeta")})
        moc()->deleteObject(record(title));
    save();
    install(new TQTrashFilteringViewController);
    QPushButton* button = trash()->emptyTrashButton();
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->toolTip(), StringTable::text(QStringLiteral("TrashIsEmpty")));
}

} // namespace
} // namespace tavrel

#include "SidebarListsTest.moc"

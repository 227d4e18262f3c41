/*
 * Specialises the all-items list for the trash: its row menu gets a restore item first, its rows
 * come from the trash predicate, and nothing may be dropped on its table. Restore and delete act
 * on the selected records, or on the clicked row's record when nothing is selected. They send
 * untrash or delete-for-good actions through ActionRequests, with identifiers made unique by a
 * counter. Emptying the trash fetches every trashed record from the store itself, and the delete
 * callback emits deletionDidFinish after the usual result handling.
 */
#include "documents/TQTrashItemsController.h"

#include "actions/DocumentActions.h"
#include "controls/TQTableView.h"
#include "documents/TQAllItemsFilteringViewController.h"
#include "documents/TQAllItemsRowMenus.h"
#include "lists/TQNoSearchProvider.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Invocation.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/system/DMTracker.h"
#include "platform/system/TQLog.h"
#include "platform/ui/DragBus.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/UserInterfaceItem.h"
#include "window/ActionRequests.h"

#include <QAction>
#include <QLabel>
#include <QMenu>

namespace tavrel {

namespace {

void trackUsage(const QString& category, const QString& name, const QString& value)
{
    DMTracker::defaultTracker()->trackEventInCategory(category, name, value);
}

// A command sent by a menu item reports itself first.
void trackMenuEvent(QObject* sender, QLatin1String selector)
{
    // Only a sender that is a QAction counts as a menu event; other senders, null included, are
    // not tracked here.
    if (qobject_cast<QAction*>(sender))
        trackUsage(QStringLiteral("Action"), QStringLiteral("ContextualMenu"), selector);
}

QVariantList recordValues(const QList<ManagedObjectPtr>& records)
{
    QVariantList values;
    for (const ManagedObjectPtr& record : records)
        values.append(QVariant::fromValue(record));
    return values;
}

QString identifier(const char* verb)
{
    // Example: the verb "deleting" with unique number 42 gives "deleting_42".
    return QStringLiteral("%1_%2").arg(QLatin1String(verb)).arg(ActionRequests::uniqueNumber());
}

} // namespace

TQTrashItemsController::TQTrashItemsController(QObject* parent)
    : TQAllItemsController(QStringLiteral("TrashItemsView"), parent)
{}

TQTrashItemsController::~TQTrashItemsController() = default;

void TQTrashItemsController::awakeFromNib()
{
    TQAllItemsController::awakeFromNib();
    // The restore item goes before the old first item, with the separator between them: Restore, a
    // separator, then the inherited items. With an empty menu both are appended, in the same
    // order.
    QMenu* menu = rowMenu();
    QAction* first = menu->actions().value(0);
    QAction* restoreItem = UserInterfaceItem::makeAction(StringTable::text(QStringLiteral("Restore")),
                                                         QString(Commands::restore), menu);
    menu->insertAction(first, restoreItem);
    menu->insertSeparator(first);
    // With this list as drop delegate, acceptorCanAcceptDraggingInfo refuses every drop.
    tableView()->setDropDelegate(this);
}

QString TQTrashItemsController::noSearchString() const
{
    return StringTable::text(QStringLiteral("NoSearchTrash"));
}

QWidget* TQTrashItemsController::makeNoItemsView(QWidget* parent)
{
    return TQNoSearchProvider::makeMessageView(parent, StringTable::text(QStringLiteral("TrashIsEmpty")));
}

Predicate TQTrashItemsController::placePredicate() const
{
    return TQAllItemsFilteringViewController::trashPredicate(*this);
}

void TQTrashItemsController::restore(QObject* sender)
{
    trackMenuEvent(sender, Commands::restore);
    // The selection wins. Only when it is empty is the clicked row's record used, and only if that
    // row holds one.
    QList<ManagedObjectPtr> items = selectedRecords();
    if (items.isEmpty())
        if (ManagedObjectPtr pressed = recordAtRow(clickedRow()))
            items.append(pressed);
    // Logged even when there is nothing to restore.
    TQLog("UnTrashing: %u documents", items.size());
    if (items.isEmpty())
        return;
    // The untrash request's result comes back to operationDidFinishWithResult.
    ActionRequests::execute(
        DocumentActions::untrash({identifier("untrashing"), this}, recordValues(items)),
        Invocation::invocationForMethod(this, &TQTrashItemsController::operationDidFinishWithResult));
}

void TQTrashItemsController::deleteEntity(QObject* sender)
{
    trackMenuEvent(sender, Commands::deleteEntity);
    QList<ManagedObjectPtr> items = selectedRecords();
    if (items.isEmpty())
        if (ManagedObjectPtr pressed = recordAtRow(clickedRow()))
            items.append(pressed);
    deleteItems(items);
    // Counted as a toolbar delete on every call, whether or not anything was sent.
    trackUsage(QStringLiteral("Toolbar"), QStringLiteral("Delete"), QStringLiteral("Document"));
}

void TQTrashItemsController::deleteEntity(TQTableView*)
{
    // Forwarded with a null sender, which trackMenuEvent does not count as a menu event.
    deleteEntity(static_cast<QObject*>(nullptr));
}

void TQTrashItemsController::remove(QObject* sender)
{
    deleteEntity(sender);
}

bool TQTrashItemsController::hasTrashedRecords() const
{
    ManagedObjectContext* context = managedObjectContext();
    // Without a context there is no store to ask, and the answer is no.
    if (!context)
        return false;
    FetchRequest request(QStringLiteral("FileEntryAbstract"));
    // Counts over the whole store rather than the list's rows, so a search or filter does not
    // change the answer.
    request.setPredicate(Predicate::format(QStringLiteral("isTrashed == %@"), true));
    Error error;
    const qint64 count = context->countForFetchRequest(request, &error);
    // A failed count is logged; only a count above zero answers yes.
    if (!error.isNull())
        TQLog("E: Cannot read the trash: %@", error.description());
    return count > 0;
}

QList<ManagedObjectPtr> TQTrashItemsController::trashedRecords() const
{
    ManagedObjectContext* context = managedObjectContext();
    if (!context)
        return {};
    FetchRequest request(QStringLiteral("FileEntryAbstract"));
    request.setPredicate(Predicate::format(QStringLiteral("isTrashed == %@"), true));
    Error error;
    // By their ids: the records go to the request as they are, none of them read here.
    const QList<ManagedObjectID> ids = context->executeFetchRequestForIDs(request, &error);
    if (!error.isNull())
        TQLog("E: Cannot read the trash: %@", error.description());
    QList<ManagedObjectPtr> records;
    records.reserve(ids.size());
    // One record per id, in the order the fetch returned them.
    for (const ManagedObjectID& id : ids)
        records.append(context->objectWithID(id));
    return records;
}

bool TQTrashItemsController::deleteAllEntities(QObject*)
{
    return deleteItems(trashedRecords());
}

bool TQTrashItemsController::deleteItems(const QList<ManagedObjectPtr>& records)
{
    // When there is nothing to delete, nothing is sent. deleteAllEntities passes this false on,
    // and the filtering view then gives its button back.
    if (records.isEmpty())
        return false;
    TQLog("Deleting: %u documents", records.size());
    ActionRequests::execute(
        DocumentActions::deleteDocuments({identifier("deleting"), this}, recordValues(records)),
        Invocation::invocationForMethod(this, &TQTrashItemsController::documentsDidDeleteWithResult));
    return true;
}

void TQTrashItemsController::documentsDidDeleteWithResult(const QVariant& result, const QVariant& error)
{
    operationDidFinishWithResult(result, error);
    // The deletion counts as failed only when the error holds a non-null Error; a missing or null
    // error reports success.
    emit deletionDidFinish(error.isValid() && !error.value<Error>().isNull());
}

const CommandTable& TQTrashItemsController::commands()
{
    using T = TQTrashItemsController;
    // Titles the item as deleting for good and always enables it.
    const auto deletesForGood = [](T&, QObject* item) {
        UserInterfaceItem::setTitle(item, StringTable::text(QStringLiteral("DeleteForever")));
        return true;
    };
    // Restore is enabled by one selected record, or by a clicked row that holds a record. The
    // delete entry also gets deletesForGood, and remove is bound to remove with the same
    // validator.
    static const CommandTable table =
        CommandTableOf<T>(TQAllItemsController::commands())
            .on(Commands::restore, &T::restore,
                [](T& list, QObject*) {
                    // One record tells: a selection of every row is not turned into records for it.
                    return !list.selectedRecords(1).isEmpty() || list.recordAtRow(list.clickedRow());
                })
            .also(Commands::deleteEntity, deletesForGood)
            .on(Commands::remove, &T::remove, deletesForGood);
    return table;
}

bool TQTrashItemsController::acceptorCanAcceptDraggingInfo(QObject*, QDropEvent*)
{
    // Every drop onto the trash list is refused.
    return false;
}

QMimeData* TQTrashItemsController::tableViewMimeDataForRows(TQTableView* table, const QList<int>& rows)
{
    QMimeData* data = TQAllItemsController::tableViewMimeDataForRows(table, rows);
    // Only drags that produced data are marked as trashed items.
    if (data)
        DragBus::setTrashedItems(data);
    return data;
}

} // namespace tavrel

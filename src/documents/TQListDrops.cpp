/*
 * Answers a document list's drag-and-drop questions. It maps the drag's pointer to a row, a record
 * and a collection, and tells whether the drag began in the list's own table. It also reads the
 * dragged records back from the list's context, decides whether a drop is accepted and sets the
 * table's highlight to match. Finally it sends a drop's requests with the list as progress owner
 * and callback. An own drag is known by the event's source widget or by a sequence number
 * remembered from the drag bus's begin notification, so this object must exist before the drag
 * starts.
 */
#include "documents/TQListDrops.h"

#include "controls/TQTableView.h"
#include "documents/TQAllItemsController.h"
#include "documents/TQAllItemsFilteringViewController.h"
#include "lists/ListModel.h"
#include "model/ContextFetch.h"
#include "model/FileEntryAbstract.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/store/FetchRequest.h"
#include "platform/system/DMTracker.h"
#include "platform/ui/DragBus.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/RowSelection.h"
#include "window/ActionRequests.h"

#include <QDropEvent>
#include <QMimeData>

namespace tavrel {

// Parented to the list, so it is deleted with it; every method uses m_list unchecked, so the list
// must not be null.
TQListDrops::TQListDrops(TQAllItemsController* list) : QObject(list), m_list(list)
{
    // Each announced drag is checked: when it began in this list's table or its viewport, its
    // sequence number replaces m_ownDrag; drags from anywhere else leave it unchanged.
    NotificationCenter::defaultCenter().addObserver(
        this, DragBus::kDragDidBeginNotification, QVariant(), [this](const Notification& notification) {
            // The source is the table (or its viewport) the drag started from.
            auto* source = notification.object().value<QObject*>();
            // Only a loaded view has a table; before that no drag is recorded as the list's own.
            TQTableView* table = m_list->isViewLoaded() ? m_list->tableView() : nullptr;
            if (table && source && (source == table || source == table->viewport()))
                m_ownDrag = notification.userInfo().value(DragBus::kDragSequenceKey).toULongLong();
        });
}

TQListDrops::~TQListDrops()
{
    // Unregisters the observer so the lambda capturing this is never run after destruction.
    NotificationCenter::defaultCenter().removeObserver(this);
}

int TQListDrops::rowUnderPointer(const QDropEvent* info) const
{
    TQTableView* table = m_list->isViewLoaded() ? m_list->tableView() : nullptr;
    // No event or no table gives -1, the same answer rowAt gives below the last row.
    if (!info || !table)
        return -1;
    // Drag events reach the table's viewport, in its coordinates.
    return table->rowAt(info->position().toPoint().y());
}

ManagedObjectPtr TQListDrops::recordUnderPointer(const QDropEvent* info) const
{
    return m_list->recordAtRow(rowUnderPointer(info));
}

ManagedObjectPtr TQListDrops::collectionUnderPointer(const QDropEvent* info) const
{
    const ManagedObjectPtr record = recordUnderPointer(info);
    // Any record that is not a collection, and no record at all, gives null.
    return TQAllItemsFilteringViewController::isCollection(QVariant::fromValue(record)) ? record : nullptr;
}

bool TQListDrops::isOwnDrag(const QDropEvent* info) const
{
    if (!info)
        return false;
    TQTableView* table = m_list->isViewLoaded() ? m_list->tableView() : nullptr;
    // A source widget inside this process settles it at once; otherwise only the drag's sequence
    // can match.
    if (table && info->source() && (info->source() == table || info->source() == table->viewport()))
        return true;
    // The sequence must be non-zero because m_ownDrag also starts at 0, and 0 must never count as
    // a match.
    const quint64 sequence = DragBus::sequence(info->mimeData());
    return sequence != 0 && sequence == m_ownDrag;
}

QList<ManagedObjectPtr> TQListDrops::draggedRecords(const QMimeData* data) const
{
    QList<ManagedObjectPtr> records;
    ManagedObjectContext* context = m_list->managedObjectContext();
    if (!context)
        return records;
    // Every row of a long list may be dragged: read a few hundred records a query, each record once.
    constexpr qsizetype kReadAtOnce = 500;
    QStringList identifiers = DragBus::fileItems(data);
    // Duplicates go first, so each record appears once in the result, at the place of its first
    // occurrence.
    identifiers.removeDuplicates();
    // Example: 1,200 identifiers make three queries, of 500, 500 and 200 identifiers.
    for (qsizetype start = 0; start < identifiers.size(); start += kReadAtOnce) {
        const QStringList part = identifiers.mid(start, kReadAtOnce);
        FetchRequest request(QStringLiteral("FileEntryAbstract"));
        request.setPredicate(Predicate::format("identifier IN %@", part));
        QHash<QString, ManagedObjectPtr> byIdentifier;
        // Should a fetch return several records with one identifier, the first one returned is
        // kept.
        for (const auto& record :
             ContextFetch::executeFetchRequestSafely<FileEntryAbstract>(context, request))
            if (!byIdentifier.contains(record->identifier()))
                byIdentifier.insert(record->identifier(), record);
        // The result follows the drag's order, not the fetch's; identifiers with no stored record
        // add nothing.
        for (const QString& identifier : part)
            if (const ManagedObjectPtr record = byIdentifier.value(identifier))
                records.append(record);
    }
    return records;
}

bool TQListDrops::canAccept(const QDropEvent* info, bool needsCollection)
{
    TQTableView* table = m_list->isViewLoaded() ? m_list->tableView() : nullptr;
    if (!info || !table)
        return false;
    const QMimeData* data = info->mimeData();
    const int row = rowUnderPointer(info);
    // Returns before anything else is read and without touching the table's current highlight.
    if (row >= 0 && m_list->isGroupRow(row))
        return false;
    const bool onCollection = bool(collectionUnderPointer(info));
    // Whether any dragged record is stored, asked at each move: read up to the first, not all of them.
    bool records = false;
    // With no context the drag is taken to carry no stored records.
    if (ManagedObjectContext* context = m_list->managedObjectContext())
        for (const QString& identifier : DragBus::fileItems(data))
            if ((records = bool(FileEntryAbstract::fileEntryAbstractWithIdentifier(identifier, context))))
                break;
    bool accepted = false;
    // With no row under the pointer (-1) onCollection is false, so an own drag is refused there.
    if (isOwnDrag(info)) {
        accepted = onCollection && !m_list->rowSelection().contains(row);
    } else {
        // Trashed items count only together with stored records, so they never make a drag
        // acceptable on their own.
        const bool files = !DragBus::fileURLs(data).isEmpty();
        const bool trashed = records && DragBus::hasTrashedItems(data);
        accepted = files || trashed || records;
    }
    if (accepted && needsCollection && !onCollection)
        accepted = false;
    // Example: a foreign drag of files over a plain document row gives DropOnTable; the same drag
    // over a collection row gives DropOnRow.
    const int target = !accepted      ? TQTableView::DropNowhere
                       : onCollection ? TQTableView::DropOnRow
                                      : TQTableView::DropOnTable;
    // This runs at every move, so the viewport repaints only when the target actually changes.
    if (table->dropTarget() != target) {
        table->setDropTarget(target);
        table->viewport()->update();
    }
    return accepted;
}

ActionRequest::Progress TQListDrops::progress(const QString& verb) const
{
    // Each call takes a new number, so two drops with the same verb get different identifiers.
    return {QStringLiteral("%1_%2").arg(verb).arg(ActionRequests::uniqueNumber()), m_list};
}

void TQListDrops::send(const ActionRequest& request) const
{
    // The callback is bound to the list, not to this object.
    ActionRequests::execute(request, Invocation::invocationForMethod(
                                         m_list, &TQAllItemsController::operationDidFinishWithResult));
}

bool TQListDrops::uploadFiles(const QMimeData* data, DocumentActions::Upload upload,
                              const QVariant& context) const
{
    // Only the upload's files are replaced by the drag's file URLs; its other settings stay as the
    // caller gave them.
    upload.files = DragBus::fileURLs(data);
    if (upload.files.isEmpty())
        return false;
    send(DocumentActions::uploadFiles(progress(QStringLiteral("upload")), upload).inContext(context));
    // The event is recorded only after a request was sent.
    DMTracker::defaultTracker()->trackEventInCategory(QStringLiteral("Share"), QStringLiteral("Drag&Drop"),
                                                      QStringLiteral("Finder"));
    return true;
}

} // namespace tavrel

/*
 * Lets the starred list take drops and chooses one of four outcomes for each drop. Records dragged
 * from the trash are restored and starred. Records dropped while the table targets rows go into
 * the collection under the pointer. Any other records are starred. A drop with no records uploads
 * its files starred, against the list's object context. awakeFromNib makes this controller the
 * table's drop delegate, and every step uses the TQListDrops helper made in the constructor.
 * Can-accept and validate give the same answer, from the helper with its flag set to false.
 */
#include "documents/TQAllFavoritesController.h"

#include "controls/TQTableView.h"
#include "documents/DocumentCommandSupport.h"
#include "documents/TQAllItemsFilteringViewController.h"
#include "documents/TQListDrops.h"
#include "lists/TQNoSearchProvider.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/system/TQLog.h"
#include "platform/ui/DragBus.h"
#include "platform/ui/StringTable.h"

#include <QDropEvent>
#include <QLabel>

namespace tavrel {

TQAllFavoritesController::TQAllFavoritesController(QObject* parent)
    : TQAllItemsController(QStringLiteral("FavoriteItemsView"), parent), m_drops(new TQListDrops(this))
{}

TQAllFavoritesController::~TQAllFavoritesController() = default;

void TQAllFavoritesController::awakeFromNib()
{
    TQAllItemsController::awakeFromNib();
    // The drop target is not set here, so the collection branch in acceptorProcessDraggingInfo
    // depends on whatever target the table holds.
    tableView()->setDropDelegate(this);
}

QString TQAllFavoritesController::noSearchString() const
{
    return StringTable::text(QStringLiteral("NoSearchFavoriteItems"));
}

QWidget* TQAllFavoritesController::makeNoItemsView(QWidget* parent)
{
    return TQNoSearchProvider::makeMessageView(parent, StringTable::text(QStringLiteral("NoFavoriteItems")));
}

Predicate TQAllFavoritesController::placePredicate() const
{
    return TQAllItemsFilteringViewController::starredPredicate(*this);
}

bool TQAllFavoritesController::acceptorCanAcceptDraggingInfo(QObject*, QDropEvent* info)
{
    // The flag is false here, where the collections list passes true.
    return m_drops->canAccept(info, false);
}

bool TQAllFavoritesController::acceptorValidateDraggingInfo(QObject* acceptor, QDropEvent* info)
{
    return acceptorCanAcceptDraggingInfo(acceptor, info);
}

bool TQAllFavoritesController::acceptorProcessDraggingInfo(QObject*, QDropEvent* info)
{
    // A null event returns true and does nothing, whereas the collections list refuses it.
    if (!info)
        return true;
    const QMimeData* data = info->mimeData();
    const QList<ManagedObjectPtr> records = m_drops->draggedRecords(data);
    // The variants are built before the branches, but only the untrash and star branches use them;
    // the collection branch builds its own list from the placeable records.
    QVariantList entities;
    for (const ManagedObjectPtr& record : records)
        entities.append(QVariant::fromValue(record));
    // The trash test comes first, so trashed records are restored and starred even when the table
    // targets rows.
    if (!records.isEmpty() && DragBus::hasTrashedItems(data)) {
        TQLog("UnTrashing: %u documents", records.size());
        m_drops->send(
            DocumentActions::untrashAndStar(m_drops->progress(QStringLiteral("untrashing")), entities, true));
    } else if (!records.isEmpty() && tableView()->dropTarget() == TQTableView::DropOnRow) {
        // Over a collection's row the documents go into that collection, unstarred.
        const ManagedObjectPtr collection = m_drops->collectionUnderPointer(info);
        // A row drop with no collection under the pointer is refused.
        if (!collection)
            return false;
        // A dragged collection never goes into itself or its own child: said once, the rest go.
        const QList<ManagedObjectPtr> placed = DocumentCommandSupport::placeableInto(collection, records);
        // Every record was refused: the drop is handled and nothing is sent.
        if (placed.isEmpty())
            return true;
        m_drops->send(DocumentActions::assignCollection(m_drops->progress(QStringLiteral("tocollection")),
                                                        DocumentCommandSupport::recordValues(placed),
                                                        collection));
    } else if (!records.isEmpty()) {
        // Records that are neither trashed nor dropped on a row are starred.
        m_drops->send(DocumentActions::star(m_drops->progress(QStringLiteral("starred")), entities, true));
    } else {
        // Uploads land at the top level, starred.
        DocumentActions::Upload upload;
        upload.starred = true;
        // The list's managed object context goes with the upload as a QObject pointer in a
        // QVariant.
        m_drops->uploadFiles(data, upload, QVariant::fromValue<QObject*>(managedObjectContext()));
    }
    return true;
}

} // namespace tavrel

/*
 * Lets the collections list take drops on a collection's row and file what is dropped into that
 * collection. awakeFromNib sets the table to drop on rows and makes this controller its drop
 * delegate. Each drop goes through the one TQListDrops helper made in the constructor. Dragged
 * records are assigned to the collection under the pointer, and a timer then posts the drag-cancel
 * notification so the drag's source slides back. A drop that carries no records uploads its files
 * into that collection. The can-accept and validate answers are the same, both taken from the
 * helper with its flag set to true.
 */
#include "documents/TQAllCollectionsController.h"

#include "controls/TQTableView.h"
#include "documents/DocumentCommandSupport.h"
#include "documents/TQAllItemsFilteringViewController.h"
#include "documents/TQListDrops.h"
#include "lists/TQNoSearchProvider.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/runtime/Timing.h"
#include "platform/ui/DragBus.h"
#include "platform/ui/StringTable.h"

#include <QDropEvent>
#include <QLabel>
#include <QPointer>
#include <QTimer>

namespace tavrel {

namespace {
// From a drop of documents to the slide back of the sidebar's drag.
inline const Timing kSlideBackDelay{"collectionsSlideBackDelay", 500};
} // namespace

TQAllCollectionsController::TQAllCollectionsController(QObject* parent)
    : TQAllItemsController(QStringLiteral("AllCollectionsView"), parent), m_drops(new TQListDrops(this))
{}

TQAllCollectionsController::~TQAllCollectionsController() = default;

void TQAllCollectionsController::awakeFromNib()
{
    // The base class's setup runs first, then the table is set up for drops.
    TQAllItemsController::awakeFromNib();
    // Drops are aimed at a row, which collectionUnderPointer needs in order to find the target
    // collection.
    tableView()->setDropTarget(TQTableView::DropOnRow);
    tableView()->setDropDelegate(this);
}

QString TQAllCollectionsController::noSearchString() const
{
    return StringTable::text(QStringLiteral("NoSearchCollections"));
}

QWidget* TQAllCollectionsController::makeNoItemsView(QWidget* parent)
{
    return TQNoSearchProvider::makeMessageView(parent, StringTable::text(QStringLiteral("NoCollections")));
}

Predicate TQAllCollectionsController::placePredicate() const
{
    return TQAllItemsFilteringViewController::collectionsPredicate(*this);
}

bool TQAllCollectionsController::acceptorCanAcceptDraggingInfo(QObject*, QDropEvent* info)
{
    // The flag is true here and false in the favorites list; what it changes is decided inside the
    // helper.
    return m_drops->canAccept(info, true);
}

bool TQAllCollectionsController::acceptorValidateDraggingInfo(QObject* acceptor, QDropEvent* info)
{
    // Validation repeats the can-accept check, so a drop is never refused at one step and accepted
    // at the other.
    return acceptorCanAcceptDraggingInfo(acceptor, info);
}

bool TQAllCollectionsController::acceptorProcessDraggingInfo(QObject*, QDropEvent* info)
{
    // A null event gives no collection, so the drop is refused with false, the same as a drop that
    // is not over a collection's row.
    const ManagedObjectPtr collection = info ? m_drops->collectionUnderPointer(info) : nullptr;
    if (!collection)
        return false;
    // A non-empty list means records were dragged from inside the application; an empty one falls
    // through to the file upload below.
    const QList<ManagedObjectPtr> records = m_drops->draggedRecords(info->mimeData());
    if (!records.isEmpty()) {
        // A dragged collection never goes into itself or its own child: said once, the rest go.
        const QList<ManagedObjectPtr> placed = DocumentCommandSupport::placeableInto(collection, records);
        // When every record is refused, the drop still returns true so that it counts as handled.
        if (placed.isEmpty())
            return true;
        QVariantList entities;
        for (const ManagedObjectPtr& record : placed)
            entities.append(QVariant::fromValue(record));
        m_drops->send(DocumentActions::assignCollection(m_drops->progress(QStringLiteral("tocollection")),
                                                        entities, collection));
        // The timer's context object cancels it if the controller goes away first, and the pointer
        // check guards the call as well.
        QPointer<TQAllCollectionsController> self(this);
        QTimer::singleShot(kSlideBackDelay.duration(), this, [self] {
            if (self)
                self->performSlideBackIfNeeded();
        });
        return true;
    }
    // Files upload into the collection under the pointer; the result is true whatever the upload
    // does.
    DocumentActions::Upload upload;
    upload.collection = collection;
    m_drops->uploadFiles(info->mimeData(), upload);
    return true;
}

void TQAllCollectionsController::performSlideBackIfNeeded()
{
    NotificationCenter::defaultCenter().post(DragBus::kDragDidCancelNotification);
}

} // namespace tavrel

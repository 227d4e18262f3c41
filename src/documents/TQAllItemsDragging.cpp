/*
 * Carries the list's drag and drop. A drag of rows puts the documents' identifiers and their
 * cached copies on disk into the drag data, with a thumbnail or a counted badge as its image. A
 * drop into a folder reserves each promised name there and downloads afterwards. A drop on the
 * list is judged and then performed: the list's own rows dropped on a collection row move into it,
 * trashed records from elsewhere are untrashed, and outside files are uploaded. The drop target
 * the judgement stores on the table is what the drop later reads, so validation must run before
 * processing. The drag-begin observer records the sequence of drags started on this table, so they
 * are recognised as the list's own.
 */
#include "documents/TQAllItemsDragging.h"

#include "actions/DocumentActions.h"
#include "actions/TransferSupport.h"
#include "controls/TQFileItemToThumbnailTransformer.h"
#include "controls/TQTableView.h"
#include "documents/DocumentCommandSupport.h"
#include "documents/TQAllItemsCommands.h"
#include "documents/TQAllItemsController.h"
#include "lists/TQTimeGroupedFilesController.h"
#include "model/Category.h"
#include "model/File.h"
#include "model/FileCachedFile.h"
#include "model/TQStringExtensions.h"
#include "platform/runtime/Invocation.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/system/DMTracker.h"
#include "platform/system/TQLog.h"
#include "platform/ui/DragBus.h"
#include "platform/ui/Drawing.h"
#include "platform/ui/ImageRegistry.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/RowSelection.h"
#include "window/ActionRequests.h"
#include "window/TQMainWindowController.h"

#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QPainter>
#include <QSaveFile>
#include <QTimer>

namespace tavrel {

namespace {

// Null for a record that is no FileEntryAbstract, and for no record at all.
std::shared_ptr<FileEntryAbstract> entryOf(const ManagedObjectPtr& record)
{
    return std::dynamic_pointer_cast<FileEntryAbstract>(record);
}

// The records as variants for an action request, in the same order.
QVariantList recordValues(const QList<ManagedObjectPtr>& records)
{
    QVariantList values;
    for (const ManagedObjectPtr& record : records)
        values.append(QVariant::fromValue(record));
    return values;
}

// The verb, an underscore and ActionRequests::uniqueNumber(), so each request this class starts
// carries a distinct name.
QString numbered(const char* verb)
{
    return QStringLiteral("%1_%2").arg(QLatin1String(verb)).arg(ActionRequests::uniqueNumber());
}

// The main window's controller behind the list's window, when the list is in it.
TQMainWindowController* mainWindowControllerOf(QWidget* view)
{
    // A list not yet given a view has no window to look in.
    if (!view)
        return nullptr;
    // The first TQMainWindowController along the responder chain wins; a list outside a main
    // window gets null.
    for (QObject* responder : ResponderChain::chain(view))
        if (auto* controller = qobject_cast<TQMainWindowController*>(responder))
            return controller;
    return nullptr;
}

} // namespace

TQAllItemsDragging::TQAllItemsDragging(TQAllItemsController* list) : QObject(list), m_list(list)
{
    // The observer stays until the destructor removes it; it notes only drags begun on this list's
    // table while its view is loaded, so a later drop can match them by sequence.
    NotificationCenter::defaultCenter().addObserver(
        this, DragBus::kDragDidBeginNotification, QVariant(), [this](const Notification& notification) {
            if (m_list->isViewLoaded() && notification.object().value<QObject*>() == m_list->table())
                m_ownSequence = notification.userInfo().value(DragBus::kDragSequenceKey).toULongLong();
        });
}

TQAllItemsDragging::~TQAllItemsDragging()
{
    // Removed first, so the lambda holding this is never called on a destroyed object.
    NotificationCenter::defaultCenter().removeObserver(this);
}

QMimeData* TQAllItemsDragging::mimeDataForRows(const QList<int>& rows)
{
    // The dragged rows become the selection when they differ, and the viewport is repainted so the
    // list shows what is dragged.
    if (m_list->selectedRows() != rows) {
        if (TQTableView* table = m_list->tableView())
            table->selectRowIndexes(rows, false);
        m_list->table()->viewport()->update();
    }
    // The documents' identifiers as the list keeps them, and the current copies on the disk from the
    // cache's own records (those of the documents opened or previewed): no dragged record is read but
    // those with a copy, and none asks for a download, so a drag of every row starts at once.
    TQTimeGroupedFilesController* grouped = m_list->groupedProvider();
    // The cache is fetched once per drag and then looked up for each row, instead of once for each
    // row.
    const QHash<ManagedObjectID, std::shared_ptr<FileCachedFile>> copies = cachedCopies();
    QStringList identifiers;
    identifiers.reserve(rows.size());
    QList<QUrl> files;
    // Asked once and handed to each row, as factsOfRow(row, unsaved) expects for a pass over many
    // rows.
    const bool unsaved = m_list->hasUnsavedDocuments();
    for (const int row : rows) {
        // Header rows, rows kept for a record that went and rows beyond the end have no facts;
        // they add neither an identifier nor a file.
        if (!m_list->factsOfRow(row, unsaved))
            continue;
        if (grouped) {
            identifiers.append(grouped->identifierOfRow(row));
        } else if (const auto entry = entryOf(m_list->recordAtRow(row))) {
            identifiers.append(entry->identifier());
        }
        // Safe to index: factsOfRow already ruled out rows beyond the provider's rows.
        const auto copy = copies.value(m_list->dataProvider()->arrangedObjectIDs().at(row));
        const QString path = copy ? copy->storedValue() : QString();
        // The row's record is read only when its cached copy has a path.
        const auto file =
            path.isEmpty() ? nullptr : std::dynamic_pointer_cast<File>(m_list->recordAtRow(row));
        if (file && file->isFilePathConsistent()) {
            const QUrl url(path);
            // Only copies that parse as local file URLs and still exist on disk are offered as
            // files.
            if (url.isLocalFile() && QFileInfo::exists(url.toLocalFile()))
                files.append(url);
        }
    }
    auto* data = new QMimeData;
    // Both lists are always set, even when no row had a copy on disk.
    DragBus::setFileURLs(data, files);
    DragBus::setFileItems(data, identifiers);
    return data;
}

QHash<ManagedObjectID, std::shared_ptr<FileCachedFile>> TQAllItemsDragging::cachedCopies() const
{
    // No context gives an empty table, so a drag then carries identifiers only.
    QHash<ManagedObjectID, std::shared_ptr<FileCachedFile>> copies;
    ManagedObjectContext* context = m_list->managedObjectContext();
    if (!context)
        return copies;
    FetchRequest request(QStringLiteral("FileCachedFile"));
    request.setPredicate(Predicate::format(QStringLiteral("value != nil")));
    // Keyed by the object ID of the copy's file; a copy with no file is left out, and of two
    // copies of one file the later fetched replaces the earlier.
    for (const ManagedObjectPtr& record : context->executeFetchRequest(request))
        if (const auto copy = std::dynamic_pointer_cast<FileCachedFile>(record))
            if (const auto file = copy->file())
                copies.insert(file->objectID(), copy);
    return copies;
}

QPixmap TQAllItemsDragging::dragImageForRows(const QList<int>& rows, QPoint* offset) const
{
    // No rows give a null pixmap and leave the offset as it was.
    if (rows.isEmpty())
        return {};
    if (rows.size() == 1) {
        TQFileItemToThumbnailTransformer thumbnails;
        // Blocking preview generation keeps the drag from waiting on a preview; the single-row
        // image leaves the offset unset.
        thumbnails.setShouldBlockPreviewGeneration(true);
        return thumbnails.transformedValue(QVariant::fromValue(m_list->recordAtRow(rows.constLast())))
            .value<QPixmap>();
    }
    const QPixmap base = ImageRegistry::pixmap(QStringLiteral("multiple_documents"), QSizeF(64, 64));
    // A ratio of zero or less, as a null pixmap reports, falls back to 1.
    const qreal ratio = base.devicePixelRatio() > 0 ? base.devicePixelRatio() : 1.0;
    const QSizeF baseSize = QSizeF(base.size()) / ratio;
    // The canvas is 24 points wider and taller than the base; with a 64x64 base at ratio 2 it is
    // 88x88 points, 176x176 pixels.
    QPixmap canvas((baseSize + QSizeF(24, 24)).toSize() * ratio);
    canvas.setDevicePixelRatio(ratio);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawPixmap(QPointF(0, 0), base);
    const QString count = QString::number(rows.size());
    const QFont font = Drawing::font(12, QFont::Bold);
    // At least 22 points wide, otherwise the text's width plus 6, so short counts give a circle
    // and long ones an oval.
    const qreal width = qMax<qreal>(22, Drawing::textSize(count, font).width() + 6);
    const qreal canvasWidth = baseSize.width() + 24;
    const qreal canvasHeight = baseSize.height() + 24;
    // The lower right corner, 2 points above the bottom edge.
    const QRectF badge(canvasWidth - width - 1, canvasHeight - 2 - 22, width, 22);
    painter.setPen(QPen(Qt::white, 2));
    painter.setBrush(QColor(220, 30, 30));
    painter.drawEllipse(badge);
    painter.setPen(Qt::white);
    painter.setFont(font);
    painter.drawText(badge, Qt::AlignCenter, count);
    painter.end();
    if (offset)
        *offset = QPoint(12, -12);
    return canvas;
}

QList<ManagedObjectPtr> TQAllItemsDragging::draggedRecords(const QMimeData* data) const
{
    QList<ManagedObjectPtr> records;
    // Without a context nothing can be resolved, and the drop is treated as carrying no records.
    ManagedObjectContext* context = m_list->managedObjectContext();
    if (!context)
        return records;
    // Identifiers that name no record in the list's context are dropped silently.
    for (const QString& identifier : DragBus::fileItems(data))
        if (auto record = FileEntryAbstract::fileEntryAbstractWithIdentifier(identifier, context))
            records.append(record);
    return records;
}

// Each document row reserves its name in the folder: a path already there is passed on as
// existing, a collection gets a directory and a document an empty placeholder file. A failure to
// create one is logged, but the row is still promised.
QStringList TQAllItemsDragging::namesOfPromisedFilesDroppedAtDestination(const QString& folder,
                                                                         const QList<int>& rows)
{
    QVariantList records;
    QVariantList destinations;
    QVariantList existing;
    QStringList names;
    for (const int row : rows) {
        const auto entry = entryOf(m_list->recordAtRow(row));
        if (!entry)
            continue;
        const QString exportName =
            TQStringExtensions::exportNameWithResourceId(entry->title(), entry->resourceId());
        // A row whose export name comes out empty is not promised.
        if (exportName.isEmpty())
            continue;
        const QString name = TransferSupport::safeFileName(exportName);
        const QString path = QDir(folder).filePath(name);
        if (QFileInfo(path).dir().absolutePath() != QDir(folder).absolutePath())
            continue; // never outside the folder the user dropped on
        const QUrl destination = QUrl::fromLocalFile(path);
        if (QFileInfo::exists(path)) {
            existing.append(destination);
        } else if (std::dynamic_pointer_cast<Category>(entry)) {
            if (!QDir().mkdir(path))
                TQLog("E: Cannot promise directory: %@", path);
        } else {
            QSaveFile placeholder(path);
            if (!placeholder.open(QIODevice::WriteOnly) || !placeholder.commit())
                TQLog("E: Cannot promise file: %@", path);
        }
        records.append(QVariant::fromValue(ManagedObjectPtr(entry)));
        destinations.append(destination);
        names.append(name);
    }
    if (!records.isEmpty()) {
        // Deferred to the next turn of the event loop, so the names are returned to the drop
        // first; the lists are captured by value.
        QTimer::singleShot(0, this, [this, records, destinations, existing] {
            schedulePromisedDownloads(records, destinations, existing);
        });
    }
    return names;
}

void TQAllItemsDragging::schedulePromisedDownloads(const QVariantList& documents,
                                                   const QVariantList& destinations,
                                                   const QVariantList& existing)
{
    TQLog("Downloading %lu documents", documents.size());
    // One getPromisedFiles request covers every promised row; its result goes to the commands'
    // downloadDidFinishWithResult.
    ActionRequests::execute(
        DocumentActions::getPromisedFiles({numbered("download"), m_list}, documents, destinations, existing),
        Invocation::invocationForMethod(m_list->documentCommands(),
                                        &TQAllItemsCommands::downloadDidFinishWithResult));
}

int TQAllItemsDragging::rowUnder(QDropEvent* info) const
{
    QAbstractItemView* table = m_list->table();
    // -1 when the point is over no row.
    return table->indexAt(info->position().toPoint()).row();
}

bool TQAllItemsDragging::isOwnDrag(QDropEvent* info) const
{
    const QMimeData* data = info->mimeData();
    // Only drags carrying this program's file items can be the list's own.
    if (!DragBus::hasFileItems(data))
        return false;
    // A sequence of 0 means no drag has begun on this table, so it never matches.
    return info->source() == m_list->table() ||
           (m_ownSequence != 0 && DragBus::sequence(data) == m_ownSequence);
}

bool TQAllItemsDragging::acceptorCanAcceptDraggingInfo(QObject*, QDropEvent* info)
{
    auto* table = qobject_cast<TQTableView*>(m_list->table());
    const QMimeData* data = info->mimeData();
    int target = TQTableView::DropNowhere;
    bool accepted = false;
    if (isOwnDrag(info)) {
        const int row = rowUnder(info);
        // The list's own rows may drop only on a collection row that is neither a header nor
        // selected, so a row is never dropped on itself.
        accepted = row >= 0 && !m_list->isGroupRow(row) && !m_list->rowSelection().contains(row) &&
                   std::dynamic_pointer_cast<Category>(m_list->recordAtRow(row)) != nullptr;
        target = accepted ? TQTableView::DropOnRow : TQTableView::DropNowhere;
    } else if (DragBus::hasFileItems(data)) {
        // Records of this program from another list: only those from the trash mean something here.
        accepted = DragBus::hasTrashedItems(data) && !draggedRecords(data).isEmpty();
        target = accepted ? TQTableView::DropOnTable : TQTableView::DropNowhere;
    } else {
        // Anything else is accepted only when it names files, which are uploaded.
        accepted = !DragBus::fileNames(data).isEmpty();
        target = accepted ? TQTableView::DropOnTable : TQTableView::DropNowhere;
    }
    // The target is stored and repainted only when it changes.
    if (table && table->dropTarget() != target) {
        table->setDropTarget(target);
        table->viewport()->update();
    }
    return accepted;
}

bool TQAllItemsDragging::acceptorValidateDraggingInfo(QObject* acceptor, QDropEvent* info)
{
    // The same judgement as on entering, so the target stored on the table is current at the drop.
    return acceptorCanAcceptDraggingInfo(acceptor, info);
}

bool TQAllItemsDragging::acceptorProcessDraggingInfo(QObject*, QDropEvent* info)
{
    const QMimeData* data = info->mimeData();
    QObject* consumer = m_list;
    const InvocationPtr finished =
        Invocation::invocationForMethod(m_list, &TQAllItemsController::operationDidFinishWithResult);
    if (DragBus::hasFileItems(data)) {
        const QList<ManagedObjectPtr> records = draggedRecords(data);
        // Records that no longer resolve refuse the drop.
        if (records.isEmpty())
            return false;
        // Trashed records are untrashed wherever they fall, with no row needed.
        if (DragBus::hasTrashedItems(data)) {
            TQLog("UnTrashing: %u documents", records.size());
            ActionRequests::execute(
                DocumentActions::untrash({numbered("untrashing"), consumer}, recordValues(records)),
                finished);
            return true;
        }
        auto* table = qobject_cast<TQTableView*>(m_list->table());
        const auto collection = std::dynamic_pointer_cast<Category>(m_list->recordAtRow(rowUnder(info)));
        // A move needs the row target set by the last validation and a collection under the drop
        // point.
        if (!table || table->dropTarget() != TQTableView::DropOnRow || !collection)
            return false;
        // The records that cannot go into the collection are left out; if none can, the drop is
        // refused.
        const QList<ManagedObjectPtr> placed = DocumentCommandSupport::placeableInto(collection, records);
        if (placed.isEmpty())
            return false;
        ActionRequests::execute(DocumentActions::assignCollection({numbered("tocollection"), consumer},
                                                                  recordValues(placed), collection),
                                finished);
        return true;
    }
    const QList<QUrl> urls = DragBus::fileURLs(data);
    if (urls.isEmpty())
        return false;
    DocumentActions::Upload upload;
    upload.files = urls;
    // Uploads go into the category the main window is inside, when the list is in one; otherwise
    // no collection is set.
    if (TQMainWindowController* window = mainWindowControllerOf(m_list->view()))
        upload.collection = window->insideCategory();
    // The upload runs in the list's context, and its result goes to the commands'
    // uploadDidFinishWithResult.
    ActionRequests::execute(DocumentActions::uploadFiles({numbered("upload"), consumer}, upload)
                                .inContext(QVariant::fromValue<QObject*>(m_list->managedObjectContext())),
                            Invocation::invocationForMethod(m_list->documentCommands(),
                                                            &TQAllItemsCommands::uploadDidFinishWithResult));
    // Every accepted drop of outside files is counted as one tracking event.
    DMTracker::defaultTracker()->trackEventInCategory(QStringLiteral("Share"), QStringLiteral("Drag&Drop"),
                                                      QStringLiteral("Finder"));
    return true;
}

} // namespace tavrel

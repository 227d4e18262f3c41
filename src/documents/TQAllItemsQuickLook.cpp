/*
 * Drives the shared preview panel from the document list. activateQuickLook takes the single
 * selected record, makes this object the panel's controller and shows the panel; when a file has
 * no current cached copy, it also starts a high-priority download whose completion reloads the
 * panel. The panel then calls numberOfPreviewItems and previewItemAtIndex, which answer a
 * generated page for a collection, the local file when it exists, or else a loading or error page.
 * m_overlayShown, m_downloading and m_pending carry the download state between these calls. Arrow
 * keys in the panel move the list's selection and preview again.
 */
#include "documents/TQAllItemsQuickLook.h"

#include "actions/DocumentActions.h"
#include "controls/TQTableView.h"
#include "documents/TQAllItemsController.h"
#include "lists/ListModel.h"
#include "lists/TQPreviewItemAdapter.h"
#include "model/Category.h"
#include "model/File.h"
#include "model/Mail.h"
#include "model/TQFolderPreviewContent.h"
#include "model/TQUtility.h"
#include "platform/runtime/Invocation.h"
#include "platform/system/DMTracker.h"
#include "platform/system/TQLog.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/RowSelection.h"
#include "platform/ui/StringTable.h"
#include "session/TQSession.h"
#include "session/TQSessionManager.h"
#include "window/ActionRequests.h"

#include <QFileInfo>
#include <QKeyEvent>

namespace tavrel {

namespace {

void logMultipleSelection()
{
    TQLog("E: QuickLook support not implemented for multiple selection");
}

bool isCollection(const ManagedObjectPtr& record)
{
    return std::dynamic_pointer_cast<Category>(record) != nullptr;
}

QString titleOf(const ManagedObjectPtr& record)
{
    const auto entry = std::dynamic_pointer_cast<FileEntryAbstract>(record);
    return entry ? entry->title() : QString();
}

// The cached copy is there and answers the record's version.
bool hasCurrentCopy(const ManagedObjectPtr& record)
{
    // A collection or other non-file answers false, as does a file with an empty or inconsistent
    // path.
    const auto file = std::dynamic_pointer_cast<File>(record);
    if (!file || file->filePath().isEmpty() || !file->isFilePathConsistent())
        return false;
    // The path is stored as a URL string; a URL that is not a local file gives an empty path,
    // which does not exist.
    return QFileInfo::exists(QUrl(file->filePath()).toLocalFile());
}

TQFolderPreviewContent::Person personOf(const std::shared_ptr<Mail>& mail)
{
    // A null mail gives an empty person.
    return mail ? TQFolderPreviewContent::Person{mail->address(), mail->displayName()}
                : TQFolderPreviewContent::Person{};
}

QList<TQFolderPreviewContent::Person> peopleOf(const QList<std::shared_ptr<Mail>>& mails)
{
    QList<TQFolderPreviewContent::Person> people;
    for (const auto& mail : mails)
        people.append(personOf(mail));
    return people;
}

QUrl collectionPage(const std::shared_ptr<Category>& collection)
{
    TQFolderPreviewContent content;
    content.title = collection->title();
    // Files plus sub-collections. For example, 3 files and 2 sub-collections give 5.
    content.itemCount = quint64(collection->files().size() + collection->sons().size());
    content.owner = personOf(collection->owner());
    content.updatedDate = collection->updatedDate();
    content.lastModifiedBy = personOf(collection->lastModifiedBy());
    content.editors = peopleOf(collection->editors());
    content.viewers = peopleOf(collection->viewers());
    content.commenters = peopleOf(collection->commenters());
    TQSession* session = TQSessionManager::sharedManager()->currentSession();
    return TQUtility::sharedInstance()->preparePreviewWithCategory(content,
                                                                   session ? session->username() : QString());
}

} // namespace

// Parented to the list, so it is deleted with it.
TQAllItemsQuickLook::TQAllItemsQuickLook(TQAllItemsController* list) : QObject(list), m_list(list) {}

TQAllItemsQuickLook::~TQAllItemsQuickLook()
{
    // Cleared only if the panel still names this object, so the panel keeps no pointer to it after
    // deletion.
    if (TQPreviewPanel* panel = TQPreviewPanel::existingPreviewPanel(); panel && panel->controller() == this)
        panel->setController(nullptr);
}

bool TQAllItemsQuickLook::isControllingPanel() const
{
    TQPreviewPanel* panel = TQPreviewPanel::existingPreviewPanel();
    // Being the panel's controller is not enough: the panel must also be visible.
    return panel && panel->controller() == this && panel->isVisible();
}

ManagedObjectPtr TQAllItemsQuickLook::lastSelectedRecord() const
{
    // From the end: the records before it are not read.
    const QList<RowSelection::Span>& spans = m_list->rowSelection().spans();
    // Spans and the rows in them are walked from last to first. The first row that has a record
    // wins, and null comes back when none has.
    for (auto span = spans.crbegin(); span != spans.crend(); ++span)
        for (int row = span->last; row >= span->first; --row)
            if (ManagedObjectPtr record = m_list->recordAtRow(row))
                return record;
    return nullptr;
}

void TQAllItemsQuickLook::toggleQuickLook()
{
    if (isControllingPanel())
        TQPreviewPanel::existingPreviewPanel()->closePanel();
    else
        activateQuickLook();
}

void TQAllItemsQuickLook::activateQuickLook()
{
    // The window shows one record, as the Preview item of the row menu, which is offered for exactly
    // one: for several it would open empty.
    const QList<ManagedObjectPtr> records = m_list->selectedRecords(2);
    if (records.size() != 1) {
        logMultipleSelection();
        return;
    }
    TQPreviewPanel* panel = TQPreviewPanel::sharedPreviewPanel();
    panel->setController(this);
    m_controlling = true;
    const ManagedObjectPtr record = records.constLast();
    const bool collection = isCollection(record);
    const bool download = !collection && !hasCurrentCopy(record);
    // Set before reloadData, so previewItemAtIndex answers the loading page, not the error page,
    // while the copy is fetched.
    if (download)
        m_overlayShown = true;
    if (collection) {
        // A collection's generated page gets a fixed size, centred.
        panel->resize(kCollectionPanelWidth, kCollectionPanelHeight);
        panel->center();
    }
    panel->makeKeyAndOrderFront();
    panel->reloadData();
    if (download) {
        const QString key = record->objectID().toString();
        // Keyed by object id, so activating the same record again while its download runs starts
        // no second one.
        if (!m_downloading.contains(key)) {
            m_downloading.insert(key);
            ++m_pending;
            TQLog("Downloading %lu documents", records.size());
            QVariantList values;
            for (const ManagedObjectPtr& each : records)
                values.append(QVariant::fromValue(each));
            // The request is named download_ plus a unique number and carries the list; completion
            // comes back to getForQLDidFinishWithResult.
            ActionRequests::execute(
                DocumentActions::getFiles(
                    {QStringLiteral("download_%1").arg(ActionRequests::uniqueNumber()), m_list}, values)
                    .withQueuePriority(kHighQueuePriority),
                Invocation::invocationForMethod(this, &TQAllItemsQuickLook::getForQLDidFinishWithResult));
        }
    }
    DMTracker::defaultTracker()->trackEventInCategory(QStringLiteral("Action"), QStringLiteral("Quicklook"),
                                                      collection ? QStringLiteral("Folder")
                                                                 : QStringLiteral("File"));
}

void TQAllItemsQuickLook::getForQLDidFinishWithResult(const QVariant& result, const QVariant& error)
{
    TQLog("Received action callback");
    // The list handles the result and any error first.
    m_list->operationDidFinishWithResult(result, error);
    // Whatever came back, the record may be asked for again.
    m_downloading.clear();
    // Kept at zero or above even when completions outnumber requests.
    m_pending = qMax(0, m_pending - 1);
    removeOverlay();
    // Reloads only if the panel is still this object's and visible, so a finished download does
    // not reopen a closed panel.
    if (isControllingPanel())
        TQPreviewPanel::existingPreviewPanel()->reloadData();
}

int TQAllItemsQuickLook::numberOfPreviewItems()
{
    // The same rule as activateQuickLook: exactly one selected record.
    if (m_list->selectedRecords(2).size() == 1)
        return 1;
    logMultipleSelection();
    return 0;
}

std::shared_ptr<TQPreviewItemAdapter> TQAllItemsQuickLook::previewItemAtIndex(int)
{
    const QList<ManagedObjectPtr> records = m_list->selectedRecords(2);
    if (records.size() != 1) {
        logMultipleSelection();
        return TQPreviewItemAdapter::previewItemWithURL(TQPreviewPanel::kErrorPageURL,
                                                        StringTable::text(QStringLiteral("Error")));
    }
    const ManagedObjectPtr record = records.constFirst();
    if (const auto collection = std::dynamic_pointer_cast<Category>(record)) {
        // A collection needs no download, so any loading overlay is removed.
        removeOverlay();
        return TQPreviewItemAdapter::previewItemWithURL(collectionPage(collection), collection->title());
    }
    const auto file = std::dynamic_pointer_cast<File>(record);
    if (file && !file->filePath().isEmpty()) {
        const QUrl url(file->filePath());
        // Only a file URL that exists on disk is previewed directly; anything else falls through
        // to the page below.
        if (url.isLocalFile() && QFileInfo::exists(url.toLocalFile())) {
            removeOverlay();
            return TQPreviewItemAdapter::previewItemWithURL(url, url.fileName());
        }
    }
    return TQPreviewItemAdapter::previewItemWithURL(
        m_overlayShown ? TQPreviewPanel::kLoadingPageURL : TQPreviewPanel::kErrorPageURL, titleOf(record));
}

bool TQAllItemsQuickLook::previewPanelHandleEvent(QKeyEvent* event)
{
    // Returning false leaves the event to the panel.
    if (event->type() != QEvent::KeyPress)
        return false;
    const int rows = m_list->dataProvider() ? m_list->dataProvider()->rowCount() : 0;
    const int current = m_list->rowSelection().last();
    int next = -1;
    if (event->key() == Qt::Key_Down) {
        next = current + 1;
        // Only one group row is skipped. For example, from row 4 with row 5 a group header, the
        // next row is 6.
        if (m_list->isGroupRow(next))
            next = current + 2;
        if (next >= rows)
            return false;
    } else if (event->key() == Qt::Key_Up) {
        next = current - 1;
        if (m_list->isGroupRow(next))
            next = current - 2;
        if (next < 0)
            return false;
    } else {
        return false;
    }
    if (QAbstractItemView* table = m_list->table())
        table->scrollTo(table->model()->index(next, 0));
    m_list->selectRow(next);
    // Previewing again after selecting, so the panel follows the new row.
    activateQuickLook();
    return true;
}

void TQAllItemsQuickLook::previewPanelDidResize()
{
    TQPreviewPanel* panel = TQPreviewPanel::existingPreviewPanel();
    if (!panel || panel->controller() != this)
        return;
    const QSize wanted(kCollectionPanelWidth, kCollectionPanelHeight);
    // Restores the collection size if the panel was resized away from it while a collection is
    // selected.
    if (panel->size() != wanted && isCollection(lastSelectedRecord())) {
        panel->resize(wanted);
        panel->center();
    }
}

void TQAllItemsQuickLook::openPreviewItem()
{
    // The window shows the list's selection: the command goes up the chain from the list's table,
    // where Return sends it.
    ResponderChain::send(Commands::open, nullptr, nullptr, m_list->tableView());
}

void TQAllItemsQuickLook::endPreviewPanelControl()
{
    // Clears only the flag; the panel's controller pointer is left as it is.
    m_controlling = false;
}

} // namespace tavrel

/*
 * Carries out the shared-files list's menu and toolbar commands on its selected record. A static
 * table maps each command to a handler, some with a validator from the list's menus, all behind
 * one guard asking DocumentCommandSupport whether the list allows the item. grantsRight checks
 * declared rights against the menu item's own file entry, or else the menus' validation items.
 * Most handlers record the menu event, read the selected record and pass it to
 * DocumentCommandSupport, QuickSharePresenter or an action request. The asynchronous ones end in
 * the callbacks at the bottom, which pass errors to the list or finish the work by copying a
 * download or a link.
 */
#include "documents/TQSharedFilesCommands.h"

#include "actions/DocumentActions.h"
#include "common/DocumentCommandRights.h"
#include "common/TQCopyHelper.h"
#include "controls/RowOpeningAnimation.h"
#include "controls/TQTableView.h"
#include "documents/DocumentCommandSupport.h"
#include "documents/TQSharedFilesController.h"
#include "documents/TQSharedFilesMenus.h"
#include "lists/ListModel.h"
#include "lists/QuickSharePresenter.h"
#include "model/DocumentRights.h"
#include "model/FileEntryAbstract.h"
#include "model/GeneralACLPermission.h"
#include "model/GeneralACLPermissionAdapter.h"
#include "model/SharingRoles.h"
#include "platform/system/TQLog.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/UserInterfaceItem.h"
#include "window/ActionError.h"
#include "window/ActionNotifications.h"
#include "window/ActionRequests.h"
#include "window/TQNotificationController.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QMenu>

namespace tavrel {

namespace {

using Support = DocumentCommandSupport;

std::shared_ptr<FileEntryAbstract> entryOf(const ManagedObjectPtr& record)
{
    // Null for a null record and for any record that is not a FileEntryAbstract.
    return std::dynamic_pointer_cast<FileEntryAbstract>(record);
}

} // namespace

// Parented to the list, so it is deleted with it.
TQSharedFilesCommands::TQSharedFilesCommands(TQSharedFilesController* list) : QObject(list), m_list(list) {}

TQSharedFilesCommands::~TQSharedFilesCommands() = default;

namespace {

// A validator of the list's menus, for the commands' table.
template <auto check> bool byMenus(TQSharedFilesCommands& commands, QObject* item)
{
    // The menus' check arrives as a template argument, so each validator is a separate function
    // with the table's signature.
    return (commands.list()->menus()->*check)(item);
}

} // namespace

const CommandTable& TQSharedFilesCommands::commands()
{
    using C = TQSharedFilesCommands;
    using M = TQSharedFilesMenus;
    // Built once on first use and shared by every instance; handlers and checks receive the
    // instance, so the table holds no per-list state.
    static const CommandTable table =
        CommandTableOf<C>()
            .on(Commands::open, &C::open, &byMenus<&M::canOpen>)
            .on(Commands::openWith, &C::openWith, &byMenus<&M::canOpenWith>)
            .on(Commands::editEntity, &C::editEntity)
            .on(Commands::chooseApplication, &C::chooseApplication)
            .on(Commands::openInBrowser, &C::openInBrowser, &byMenus<&M::canOpenInBrowser>)
            .on(Commands::getLinkToShare, &C::getLinkToShare, &byMenus<&M::canShare>)
            .on(Commands::share, &C::share)
            .on(Commands::shareOne, &C::shareOne)
            .on(Commands::shareOneWith, &C::shareOneWith)
            .on(Commands::changeOwnership, &C::changeOwnership, &byMenus<&M::canChangeOwnership>)
            .on(Commands::showPreview, &C::showPreview, &byMenus<&M::canShowPreview>)
            .on(Commands::showItemContacts, &C::showItemContacts)
            .on(Commands::showSharingContacts, &C::showSharingContacts, &byMenus<&M::canShowSharingContacts>)
            .on(Commands::organize, &C::organize, &byMenus<&M::canOrganize>)
            .on(Commands::rename, &C::rename, &byMenus<&M::canRename>)
            .on(Commands::download, &C::download)
            .on(Commands::toggleStarStateOne, &C::toggleStarStateOne)
            .on(Commands::deleteEntity, &C::deleteEntity)
            .guard([](C& commands, QObject* item) {
                // Applied on top of each command's own validator, if it has one.
                return DocumentCommandSupport::allowedBy(commands.list(), item);
            });
    return table;
}

bool TQSharedFilesCommands::grantsRight(const CommandRight& declared, QObject* item)
{
    // A menu item representing a file entry is judged on that entry alone; any other item, or
    // none, on the menus' validation items.
    const auto stands = std::dynamic_pointer_cast<FileEntryAbstract>(
        UserInterfaceItem::representedObject(item).value<ManagedObjectPtr>());
    return DocumentCommandRights::grants(declared, stands ? QList<ManagedObjectPtr>{stands}
                                                          : m_list->menus()->validationItems());
}

const QWidget* TQSharedFilesCommands::onlineView()
{
    // Null until the list's view is loaded.
    return m_list->isViewLoaded() ? m_list->table() : nullptr;
}

// --- Opening ---

void TQSharedFilesCommands::open(QObject* sender)
{
    // open and openWith record their own event and share editEntity, which records none, so each
    // menu action is counted once.
    Support::trackMenuEvent(sender, Commands::open);
    editEntity(sender);
}

void TQSharedFilesCommands::openWith(QObject* sender)
{
    Support::trackMenuEvent(sender, Commands::openWith);
    editEntity(sender);
}

void TQSharedFilesCommands::editEntity(QObject* sender)
{
    const ManagedObjectPtr record = m_list->selectedRecord();
    // Nothing opens without a selection, and collections are not opened here.
    if (!record || Support::isCollection(record))
        return;
    QUrl application;
    // Only a QAction can carry an application URL; with any other sender the URL stays empty.
    if (qobject_cast<QAction*>(sender))
        application = UserInterfaceItem::representedObject(sender).toUrl();
    RowOpeningAnimation::playFromRow(m_list->tableView(), m_list->rowOfRecord(record));
    Support::openRecords(m_list, {record}, application);
}

void TQSharedFilesCommands::chooseApplication(QObject* sender)
{
    Support::trackMenuEvent(sender, Commands::chooseApplication);
    const ManagedObjectPtr record = m_list->selectedRecord();
    if (!record)
        return;
    // The choice comes back later; if the list is gone by then, nothing opens.
    QPointer<TQSharedFilesController> list(m_list);
    Support::chooseApplication(m_list, record, [list, record](const QUrl& application) {
        if (list)
            Support::openRecords(list, {record}, application);
    });
}

void TQSharedFilesCommands::openInBrowser(QObject* sender)
{
    Support::trackMenuEvent(sender, Commands::openInBrowser);
    if (const ManagedObjectPtr record = m_list->selectedRecord())
        Support::openInBrowser(m_list, record);
}

void TQSharedFilesCommands::clickLink(QObject*)
{
    const ManagedObjectPtr record = m_list->selectedRecord();
    if (!record || Support::isCollection(record))
        return;
    // Sent with no progress and no callback, so its answer is not heard.
    ActionRequests::execute(DocumentActions::open({}, record), nullptr);
}

// --- Link and sharing ---

bool TQSharedFilesCommands::copyLink(const ManagedObjectPtr& record)
{
    const auto entry = entryOf(record);
    const auto access = entry ? entry->generalACL() : nullptr;
    // Copies only when the entry's general permission already has a link; false for no entry, no
    // permission or no link tells the caller to make one.
    if (!access || !access->hasLink().toBool())
        return false;
    // Cleared first so that only the link is left on the clipboard.
    Clipboard::clear();
    Clipboard::writeURLs({QUrl(entry->alternateLink())});
    ActionNotifications::post(entry->title(), StringTable::text(QStringLiteral("LinkPermissionFormat")));
    return true;
}

void TQSharedFilesCommands::getLinkToShare(QObject* sender)
{
    Support::trackMenuEvent(sender, Commands::getLinkToShare);
    const ManagedObjectPtr record = m_list->selectedRecord();
    const auto entry = entryOf(record);
    // Stops when there is no file entry or an existing link was just copied.
    if (!entry || copyLink(record))
        return;
    // Without the right to share, the list's banner, when there is one, offers to request rights
    // instead.
    if (!DocumentRights::of(*entry, Support::username()).mayShare()) {
        if (TQNotificationController* banner = m_list->notificationController()) {
            banner->setMessage(StringTable::text(QStringLiteral("ChangeVisibilityDeniedMessage")), QString(),
                               StringTable::text(QStringLiteral("RequestRightsAction")));
            banner->showNotification();
        }
        return;
    }
    // The new permission lets anyone with the link read; the current permission's XML, when there
    // is one, is carried over.
    auto access = GeneralACLPermissionAdapter::generalACLPermissionAdapterWithUsername(Support::username());
    access->setRole(QStringLiteral("reader"));
    access->setType(QStringLiteral("default"));
    access->setHasLink(true);
    if (const auto current = entry->generalACL())
        access->setXml(current->xml());
    TQLog("Changing generic permission: %@", entry->title());
    // On success generalPermissionDidFinishWithResult copies the link of the returned record.
    ActionRequests::execute(
        DocumentActions::setGeneralPermission({Support::identifier("genpermission"), m_list}, record, access),
        Support::callback(this, &TQSharedFilesCommands::generalPermissionDidFinishWithResult));
}

QPoint TQSharedFilesCommands::anchor() const
{
    TQTableView* table = m_list->tableView();
    const int row = m_list->selectedRow();
    // A null QPoint when no row is selected or there is no table.
    return table && row >= 0 ? QuickSharePresenter::anchorForRow(table->viewport(), table->rectOfRow(row))
                             : QPoint();
}

void TQSharedFilesCommands::shareForSelection(const QList<ManagedObjectPtr>& selection)
{
    // Held by QPointer because the row callback may run after the list is gone.
    QPointer<TQSharedFilesController> list(m_list);
    QuickSharePresenter::share(
        m_list, selection, anchor(),
        [](const QList<ManagedObjectPtr>& documents, const QPoint& point) {
            QuickSharePresenter::showShareWith(documents, point, true);
        },
        [list](const ManagedObjectPtr& record) {
            // A record no longer in the list, or a list that is gone, gives -1 and deselects
            // nothing.
            const int row = list ? list->rowOfRecord(record) : -1;
            if (row >= 0 && list->table()->selectionModel())
                list->table()->selectionModel()->select(list->dataProvider()->index(row),
                                                        QItemSelectionModel::Deselect);
        });
}

void TQSharedFilesCommands::shareWithForSelection(const QList<ManagedObjectPtr>& selection)
{
    QuickSharePresenter::showShareWith(selection, anchor(), true);
}

void TQSharedFilesCommands::share(QObject* sender)
{
    Support::trackMenuEvent(sender, Commands::share);
    QList<ManagedObjectPtr> documents;
    if (const ManagedObjectPtr record = m_list->selectedRecord())
        documents = {record};
    // Only documents the user may share are kept; with no selection or no right, the denial is
    // shown instead of a share sheet.
    const QList<ManagedObjectPtr> permitted =
        QuickShareDecision::permittedOnly(documents, Support::username());
    if (permitted.isEmpty()) {
        QuickSharePresenter::showDenied(m_list);
        return;
    }
    shareWithForSelection(permitted);
}

void TQSharedFilesCommands::shareOne(QObject*)
{
    if (const ManagedObjectPtr record = m_list->selectedRecord())
        shareForSelection({record});
}

void TQSharedFilesCommands::shareOneWith(QObject*)
{
    if (const ManagedObjectPtr record = m_list->selectedRecord())
        shareWithForSelection({record});
}

// --- Owner, details ---

void TQSharedFilesCommands::changeOwnership(QObject* sender)
{
    Support::trackMenuEvent(sender, Commands::changeOwnership);
    if (const ManagedObjectPtr record = m_list->selectedRecord())
        Support::changeOwnership(m_list, sender, {record});
}

void TQSharedFilesCommands::showDetailsFilterActivated(int filter)
{
    // The filter picks the details page; the handlers below use 0 for preview, 1 for contacts and
    // 2 for organize.
    Support::showDetails(m_list, m_list->selectedRecord(), filter);
}

void TQSharedFilesCommands::showPreview(QObject* sender)
{
    Support::trackMenuEvent(sender, Commands::showPreview);
    showDetailsFilterActivated(0);
}

void TQSharedFilesCommands::showItemContacts(QObject* sender)
{
    Support::trackMenuEvent(sender, Commands::showItemContacts);
    showDetailsFilterActivated(1);
}

void TQSharedFilesCommands::showSharingContacts(QObject* sender)
{
    Support::trackMenuEvent(sender, Commands::showSharingContacts);
    showDetailsFilterActivated(1);
}

void TQSharedFilesCommands::organize(QObject* sender)
{
    Support::trackMenuEvent(sender, Commands::organize);
    showDetailsFilterActivated(2);
}

// --- Rename, download, star, delete ---

void TQSharedFilesCommands::rename(QObject* sender)
{
    Support::trackMenuEvent(sender, Commands::rename);
    const int row = m_list->selectedRow();
    TQTableView* table = m_list->tableView();
    if (row < 0 || !table)
        return;
    // The row is selected again before in-place editing of its name starts.
    m_list->selectRow(row);
    table->editRow(row);
}

void TQSharedFilesCommands::download(QObject* sender)
{
    Support::trackMenuEvent(sender, Commands::download);
    const ManagedObjectPtr record = m_list->selectedRecord();
    if (!record) {
        // Logged as an error; no request is sent.
        TQLog("E: Called Download for no selection");
        return;
    }
    TQLog("Downloading Document: %@", Support::titleOf(record));
    // On success the callback copies the downloaded result.
    ActionRequests::execute(DocumentActions::getFile({Support::identifier("download"), m_list}, record),
                            Support::callback(this, &TQSharedFilesCommands::downloadDidFinishWithResult));
}

void TQSharedFilesCommands::toggleStarStateOne(QObject*)
{
    if (const ManagedObjectPtr record = m_list->selectedRecord())
        Support::toggleStar(m_list, {record});
}

void TQSharedFilesCommands::deleteEntity(QObject* sender)
{
    Support::trackMenuEvent(sender, Commands::deleteEntity);
    if (const ManagedObjectPtr record = m_list->selectedRecord())
        Support::trashOrRemove(m_list, this, {record});
}

// --- Callbacks ---

void TQSharedFilesCommands::documentsDidTrashWithResult(const QVariant& result, const QVariant& error)
{
    // Trash and delete answers both go straight to the list's own result handler.
    m_list->operationDidFinishWithResult(result, error);
}

void TQSharedFilesCommands::documentsDidDeleteWithResult(const QVariant& result, const QVariant& error)
{
    m_list->operationDidFinishWithResult(result, error);
}

void TQSharedFilesCommands::downloadDidFinishWithResult(const QVariant& result, const QVariant& error)
{
    TQLog("Received action callback");
    // Errors go to the list, which reports them.
    if (const Error failure = ActionError::errorFromValue(error); !failure.isNull()) {
        // The window's banner says why; nothing was downloaded to copy.
        m_list->operationDidFinishWithResult(result, error);
        return;
    }
    // The downloaded result is handed to the shared copy helper, which uses the list's window for
    // any interaction and copies in the background.
    TQCopyHelper* helper = TQCopyHelper::copingHelper();
    helper->setInteractionWindow(Support::windowOf(m_list));
    helper->copyDownloadsInBackground(QVariantList{result});
}

void TQSharedFilesCommands::generalPermissionDidFinishWithResult(const QVariant& result,
                                                                 const QVariant& error)
{
    TQLog("Received general permission callback");
    if (!ActionError::errorFromValue(error).isNull()) {
        m_list->operationDidFinishWithResult(result, error);
        return;
    }
    // The result should hold the updated record; copyLink does nothing when it has no entry or no
    // link.
    copyLink(result.value<ManagedObjectPtr>());
}

} // namespace tavrel

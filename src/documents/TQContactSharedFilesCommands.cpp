/*
 * Runs the commands of a list whose rows are documents tied to one person, the list's email(). It
 * builds on TQAllItemsCommands: its table keeps the base validation and replaces the handlers for
 * unshare, remove, share-with, get-link and sharing settings. Taking the person's access away
 * marks the rows as leaving through leavingUntilAnswered, whose callback deleteDidFinishWithResult
 * clears the mark when the request answers. Getting a link copies links at once when every record
 * has one; otherwise it sets general access to reader with a link and copies the links when that
 * request answers. Refusals show in the list's notification banner.
 */
#include "documents/TQContactSharedFilesCommands.h"

#include "actions/DocumentActions.h"
#include "common/QuickShareDialogs.h"
#include "common/SharingPermissions.h"
#include "common/SharingViewNames.h"
#include "controls/TQTableView.h"
#include "documents/ContactFileAccess.h"
#include "documents/DocumentCommandSupport.h"
#include "documents/TQAllItemsValidation.h"
#include "documents/TQContactSharedFilesController3.h"
#include "lists/ListModel.h"
#include "model/DocumentRights.h"
#include "model/FileEntryAbstract.h"
#include "model/GeneralACLPermission.h"
#include "model/GeneralACLPermissionAdapter.h"
#include "model/Mail.h"
#include "model/SharingRoles.h"
#include "platform/system/TQLog.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/RowSelection.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/UserInterfaceItem.h"
#include "window/ActionError.h"
#include "window/ActionNotifications.h"
#include "window/ActionRequests.h"
#include "window/IItemsView.h"
#include "window/TQFloatingContentController.h"
#include "window/TQNotificationController.h"
#include "window/ViewClasses.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QMenu>

namespace tavrel {

namespace {

using Support = DocumentCommandSupport;

std::shared_ptr<FileEntryAbstract> entryOf(const ManagedObjectPtr& record)
{
    return std::dynamic_pointer_cast<FileEntryAbstract>(record);
}

// A record that is not a file entry may not be shared.
bool mayShare(const ManagedObjectPtr& record)
{
    const auto entry = entryOf(record);
    return entry && DocumentRights::of(*entry, Support::username()).mayShare();
}

// A record has a link only when its general access says so and the entry also carries a non-empty
// alternate link.
bool hasLink(const ManagedObjectPtr& record)
{
    const auto entry = entryOf(record);
    const auto access = entry ? entry->generalACL() : nullptr;
    return access && access->hasLink().toBool() && !entry->alternateLink().isEmpty();
}

} // namespace

// m_contactList is the same list the base holds, kept with its own type for the person and row
// calls.
TQContactSharedFilesCommands::TQContactSharedFilesCommands(TQContactSharedFilesController3* list)
    : TQAllItemsCommands(list), m_contactList(list)
{}

TQContactSharedFilesCommands::~TQContactSharedFilesCommands() = default;

const CommandTable& TQContactSharedFilesCommands::commands()
{
    using C = TQContactSharedFilesCommands;
    // Sharing keeps the document list's validation and the rights its commands declare: only the
    // handlers are this list's.
    static const CommandTable table =
        CommandTableOf<C>(TQAllItemsCommands::commands())
            .on(Commands::unshare, &C::unshare,
                [](C& commands, QObject*) {
                    // Some of the documents are not the person's own, and the user may take the
                    // person's access to them away.
                    for (const ManagedObjectPtr& record :
                         TQAllItemsValidation::items(*commands.m_contactList))
                        if (ContactFileAccess::mayRemove(record, commands.m_contactList->email()))
                            return true;
                    // No item the user may take the person's access from, and no items at all,
                    // both leave unshare disabled.
                    return false;
                })
            .also(Commands::remove,
                  [](C& commands, QObject*) { return commands.m_contactList->maySelectedRowStopSharing(); })
            .on(Commands::shareWith, &C::shareWith)
            .on(Commands::getLinkToShare, &C::getLinkToShare)
            .on(Commands::showSharingSettings, &C::showSharingSettings);
    // Built once on first call and shared by every instance.
    return table;
}

int TQContactSharedFilesCommands::selectedRow() const
{
    // An empty selection gives -1, which recordAtRow is then asked for by deleteEntity.
    const RowSelection& rows = m_contactList->rowSelection();
    if (rows.isEmpty())
        return -1;
    QAbstractItemView* table = m_contactList->isViewLoaded() ? m_contactList->table() : nullptr;
    const int current = table && table->selectionModel() ? table->selectionModel()->currentIndex().row() : -1;
    // The table's current row wins when it is selected; otherwise the selection's last().
    // Selection {2, 5} with current row 2 gives 2; with current row 7 it gives 5.
    return rows.contains(current) ? current : rows.last();
}

void TQContactSharedFilesCommands::showDenied(const char* messageKey, const QString& action)
{
    // Without a banner the refusal is dropped silently.
    if (TQNotificationController* banner = m_contactList->notificationController()) {
        banner->setMessage(StringTable::text(QLatin1String(messageKey)), action,
                           StringTable::text(QStringLiteral("RequestRightsAction")));
        banner->showNotification();
    }
}

// --- The person's access ---

void TQContactSharedFilesCommands::deleteEntity(QObject*)
{
    const std::shared_ptr<Mail> person = m_contactList->email();
    const ManagedObjectPtr record = m_contactList->recordAtRow(selectedRow());
    if (record && person) {
        // An owner's access cannot be removed, so no request is sent.
        if (m_contactList->isOwnedByContact(record)) {
            // An owner cannot lose access: nothing goes out, and the user is told why.
            TQLog("E: Cannot remove the owner %@ from %@", person->address(), Support::titleOf(record));
            showDenied("ActionDeniedMessage", QString());
        } else {
            TQLog("Deleting permission for contact: %@ [%@]", person->address(), Support::titleOf(record));
            // The row is shown as leaving until the request answers.
            ActionRequests::execute(ContactFileAccess::removePermissionRequest(record, person, m_contactList),
                                    leavingUntilAnswered({record}));
        }
    }
    // Usage is tracked even when nothing was sent.
    Support::trackUsage(QStringLiteral("Toolbar"), QStringLiteral("Delete"), QStringLiteral("Document"));
}

void TQContactSharedFilesCommands::stopSharingOne(QObject*)
{
    const int row = m_contactList->pressedRow();
    // The pressed row is selected first so that selectedRow in deleteEntity finds it; a pressed
    // row of -1 leaves the current selection to act on.
    if (row >= 0 && m_contactList->tableView())
        m_contactList->tableView()->selectRowIndexes({row}, false);
    deleteEntity(static_cast<QObject*>(nullptr));
}

void TQContactSharedFilesCommands::unshare(QObject* sender)
{
    Support::trackMenuEvent(sender, Commands::unshare);
    const std::shared_ptr<Mail> person = m_contactList->email();
    const QList<ManagedObjectPtr> selected = m_contactList->selectedRecords();
    if (selected.isEmpty() || !person)
        return;
    QList<ManagedObjectPtr> kept;
    // Records the user may not take access from are dropped; when none remain, nothing is sent.
    for (const ManagedObjectPtr& record : selected)
        if (ContactFileAccess::mayRemove(record, person))
            kept.append(record);
    TQLog("Unshare for contact: %@ [%ld items]", person->address(), kept.size());
    if (kept.isEmpty())
        return;
    ActionRequests::execute(
        DocumentActions::removePermissions({Support::identifier("removepermissions"), m_contactList},
                                           Support::recordValues(kept), {person->address()}),
        leavingUntilAnswered(kept));
}

InvocationPtr TQContactSharedFilesCommands::leavingUntilAnswered(const QList<ManagedObjectPtr>& records)
{
    // The ids go into the callback so the leaving marks can be cleared when it answers, even if
    // the records have changed by then.
    QVariantList leaving;
    ListModel* rows = m_contactList->dataProvider();
    for (const ManagedObjectPtr& record : records) {
        leaving.append(QVariant::fromValue(record->objectID()));
        if (rows)
            rows->setLeaving(record->objectID(), true);
    }
    InvocationPtr callback =
        Invocation::invocationForMethod(this, &TQContactSharedFilesCommands::deleteDidFinishWithResult);
    // The ids become the callback's third argument, the leaving parameter of
    // deleteDidFinishWithResult after result and error.
    callback->setArgument(Invocation::kFirstArgument + 2, leaving);
    return callback;
}

// --- Sharing ---

void TQContactSharedFilesCommands::shareWith(QObject*)
{
    const QList<ManagedObjectPtr> records = m_contactList->selectedRecords();
    if (records.isEmpty()) {
        TQLog("E: Called share with... for no selection");
        return;
    }
    // The dialog gets no anchor point from this path.
    shareWithForSelection(records, QPoint());
}

void TQContactSharedFilesCommands::getLinkToShare(QObject* sender)
{
    Support::trackMenuEvent(sender, Commands::getLinkToShare);
    // Whether the user may share each goes by the rows' facts, not their records.
    int rows = 0;
    QList<ManagedObjectPtr> allowed;
    QList<int> allowedRows;
    // rows counts every selected row; allowed takes only rows whose facts permit sharing and whose
    // record exists.
    m_contactList->forEachSelectedRow([&](int row, DocumentFacts::Facts facts) {
        ++rows;
        if (!DocumentFacts::rights(facts).mayShare())
            return;
        if (ManagedObjectPtr record = m_contactList->recordAtRow(row)) {
            allowed.append(std::move(record));
            allowedRows.append(row);
        }
    });
    // With nothing allowed, the banner offers to request rights instead.
    if (allowed.isEmpty()) {
        showDenied("ActionDeniedMessage", QStringLiteral("request"));
        return;
    }
    // All rows allowed: the links are shared without asking.
    if (allowed.size() == rows) {
        shareLinkWithForSelection(allowed);
        return;
    }
    auto* alert = new Alert;
    // The title gets the count left out: 5 rows with 3 allowed gives 2.
    alert->setMessageText(StringTable::format(QStringLiteral("MixedPermissionTitle"), rows - allowed.size()));
    alert->setDefaultButtonTitle(StringTable::text(QStringLiteral("OK")));
    alert->setAlternateButtonTitle(StringTable::text(QStringLiteral("Cancel")));
    alert->setInformativeText(StringTable::text(QStringLiteral("MixedLinkPermissionMessage")));
    // The sheet may answer after this object is gone; the weak pointer makes that answer do
    // nothing.
    const QPointer<TQContactSharedFilesCommands> self(this);
    alert->beginSheet(window(), [self, allowedRows](int response, bool) {
        if (!self || response != Alert::DefaultResponse || !self->m_contactList->tableView())
            return;
        // On OK only the allowed rows stay selected, and the selection is read again at that
        // moment.
        self->m_contactList->tableView()->selectRowIndexes(allowedRows, false);
        self->shareLinkWithForSelection(self->m_contactList->selectedRecords());
    });
}

bool TQContactSharedFilesCommands::copyLinks(const QList<ManagedObjectPtr>& records)
{
    QList<QUrl> links;
    QString lastTitle;
    // Records without a link are skipped; the title kept is that of the last record that had one.
    for (const ManagedObjectPtr& record : records)
        if (hasLink(record)) {
            links.append(QUrl(entryOf(record)->alternateLink()));
            lastTitle = entryOf(record)->title();
        }
    if (links.isEmpty())
        return false;
    Clipboard::clear();
    Clipboard::writeURLs(links);
    ActionNotifications::post(
        links.size() == 1 ? lastTitle : StringTable::format(QStringLiteral("ManyItems"), links.size()),
        StringTable::text(QStringLiteral("LinkPermissionFormat")));
    return true;
}

void TQContactSharedFilesCommands::shareLinkWithForSelection(const QList<ManagedObjectPtr>& records)
{
    // Their general access is read for all of them at once, not record by record.
    SharingPermissions::readItems(SharingPermissions::entriesOf(records), true);
    // An empty list never counts as all linked.
    bool everyOneHasLink = !records.isEmpty();
    for (const ManagedObjectPtr& record : records)
        everyOneHasLink = everyOneHasLink && hasLink(record);
    if (everyOneHasLink) {
        copyLinks(records);
        return;
    }
    QStringList titles;
    for (const ManagedObjectPtr& record : records)
        titles.append(Support::titleOf(record));
    TQLog("Changing generic permission: %@", titles.join(QStringLiteral(", ")));
    // The request makes each document readable by anyone with its link; the answer then copies the
    // links.
    auto access = GeneralACLPermissionAdapter::generalACLPermissionAdapterWithUsername(Support::username());
    access->setRole(QStringLiteral("reader"));
    access->setType(QStringLiteral("default"));
    access->setHasLink(true);
    ActionRequests::execute(
        DocumentActions::setGeneralPermissions({Support::identifier("genpermission"), m_contactList},
                                               Support::recordValues(records), access),
        Support::callback(this, &TQContactSharedFilesCommands::generalPermissionDidFinishWithResult));
}

void TQContactSharedFilesCommands::showSharingSettings(QObject*)
{
    const int row = selectedRow();
    QList<ManagedObjectPtr> records = m_contactList->selectedRecords();
    // The record at selectedRow replaces the selection when it is not part of it.
    if (const ManagedObjectPtr last = m_contactList->recordAtRow(row); last && !records.contains(last))
        records = {last};
    if (records.isEmpty()) {
        TQLog("E: Called SharingSettings for no selection");
        return;
    }
    auto* settings = ViewClasses::make<TQFloatingContentController>(
        QLatin1String(SharingViewNames::kSharingSettingsClass));
    auto* shown = dynamic_cast<IItemsView*>(settings);
    // The settings view must take records through IItemsView; one that does not is deleted
    // unshown.
    if (!shown) {
        TQLog("E: No sharing settings for %lu items", records.size());
        delete settings;
        return;
    }
    shown->setItems(records);
    QuickShareDialogs::showCentred(window(), settings,
                                   StringTable::text(QStringLiteral("WindowSharingSettings")));
}

void TQContactSharedFilesCommands::toggleGenericPermission(QObject* sender)
{
    const ManagedObjectPtr record =
        UserInterfaceItem::representedObject(sender).value<std::shared_ptr<ManagedObject>>();
    // Only a record the user may not share is refused here; a null record passes to the base
    // handler.
    if (record && !mayShare(record)) {
        showDenied("ChangeVisibilityDeniedMessage", QString());
        return;
    }
    TQAllItemsCommands::toggleGenericPermission(sender);
}

// --- Callbacks ---

void TQContactSharedFilesCommands::deleteDidFinishWithResult(const QVariant& result, const QVariant& error,
                                                             const QVariant& leaving)
{
    // Answered: the rows show what the store holds again (gone, or back with their buttons).
    if (ListModel* rows = m_contactList->dataProvider())
        for (const QVariant& id : leaving.toList())
            rows->setLeaving(id.value<ManagedObjectID>(), false);
    // The marks are cleared before the list handles the result, whether the request succeeded or
    // failed.
    m_contactList->operationDidFinishWithResult(result, error);
}

void TQContactSharedFilesCommands::generalPermissionDidFinishWithResult(const QVariant& result,
                                                                        const QVariant& error)
{
    TQLog("Received general permission callback");
    m_contactList->operationDidFinishWithResult(result, error);
    // On error nothing is copied; the list has already reported it.
    if (!ActionError::errorFromValue(error).isNull())
        return;
    QList<ManagedObjectPtr> records;
    for (const QVariant& value : ActionNotifications::records(result))
        if (const ManagedObjectPtr record = value.value<ManagedObjectPtr>())
            records.append(record);
    // Only the answered records that now have a link are copied.
    copyLinks(records);
}

} // namespace tavrel

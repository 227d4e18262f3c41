// The sharing commands of the all-items list: the share command of the menus and a row's share
// button open the share-with dialog for the documents the user may share; the quick share decides
// which sharing view fits; get link copies the documents' links.

#include "actions/DocumentActions.h"
#include "common/QuickShareDialogs.h"
#include "common/SharingPermissions.h"
#include "common/SharingViewNames.h"
#include "controls/TQTableView.h"
#include "documents/DocumentCommandSupport.h"
#include "documents/TQAllItemsCommands.h"
#include "documents/TQAllItemsController.h"
#include "lists/QuickShareDecision.h"
#include "lists/QuickSharePresenter.h"
#include "lists/RecordValuesRead.h"
#include "model/FileEntryAbstract.h"
#include "model/GeneralACLPermission.h"
#include "model/GeneralACLPermissionAdapter.h"
#include "platform/runtime/Invocation.h"
#include "platform/system/DMTracker.h"
#include "platform/system/TQLog.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/UserInterfaceItem.h"
#include "window/ActionError.h"
#include "window/ActionNotifications.h"
#include "window/ActionRequests.h"
#include "window/IItemsView.h"
#include "window/TQFloatingContentController.h"
#include "window/TQMainWindowController.h"
#include "window/ViewClasses.h"

#include <QAction>
#include <QMenu>

namespace tavrel {

namespace {

void trackShare(const QString& name)
{
    // Sent with an empty label; the name tells where the share started.
    DMTracker::defaultTracker()->trackEventInCategory(QStringLiteral("Share"), name, QString());
}

// The middle of the row's right edge, moved 2 points beyond the window's right edge, in the window's
// coordinates; the null point without a row.
QPoint anchorOfRow(TQAllItemsController* list, int row)
{
    TQTableView* table = list->tableView();
    // Row -1 or no table gives the null point, which callers pass on unchanged.
    if (row < 0 || !table)
        return {};
    const QRect rect = table->visualRect(table->model()->index(row, 0));
    QWidget* window = table->window();
    // Only the y of the row's middle is kept. For a window 900 wide and a row middle at y 120, the
    // anchor is (902, 120).
    const QPoint middle = table->viewport()->mapTo(window, QPoint(rect.right(), rect.center().y()));
    return {window->width() + 2, middle.y()};
}

} // namespace

void TQAllItemsCommands::share(QObject* sender)
{
    auto* item = qobject_cast<QAction*>(sender);
    if (item)
        DMTracker::defaultTracker()->trackEventInCategory(QStringLiteral("Action"),
                                                          QStringLiteral("ContextualMenu"), Commands::share);
    shareNonTracked(sender);
    if (item) {
        bool fromRowMenu = false;
        // associatedObjects lists the menus and widgets the action is in; if any one is the row
        // menu, the share counts as contextual, otherwise as from the menu bar.
        for (QObject* holder : item->associatedObjects())
            fromRowMenu = fromRowMenu || holder == m_list->rowMenu();
        trackShare(fromRowMenu ? QStringLiteral("ContextualMenu") : QStringLiteral("MenuBar"));
    }
}

void TQAllItemsCommands::shareOneWith(QObject* sender)
{
    const int row = m_list->pressedRow();
    const ManagedObjectPtr record = m_list->recordAtRow(row);
    // Only a visible dialog opened by this button for this same record counts as a second press;
    // any other press opens a new dialog.
    if (m_rowShareDialog && m_rowShareDialog->isVisible() && record && record == m_rowShareRecord) {
        // The second press on the button closes what the first opened; one with people entered
        // asks first, and stays open while it does.
        if (!m_rowShareDialog->close())
            return;
        m_rowShareDialog = nullptr;
        m_rowShareRecord = nullptr;
        trackShare(QStringLiteral("Button Share"));
        return;
    }
    // Selects just the pressed row, so the rights check and the dialog's records follow the
    // button's row.
    if (row >= 0 && m_list->tableView())
        m_list->tableView()->selectRowIndexes({row}, false);
    // Cleared first, because only shareWithForSelection sets it. After a denial, an alert or a
    // failed setup, the dialog stays null and no record is remembered.
    m_rowShareDialog = nullptr;
    shareNonTracked(sender);
    m_rowShareRecord = m_rowShareDialog ? record : nullptr;
    trackShare(QStringLiteral("Button Share"));
}

void TQAllItemsCommands::shareNonTracked(QObject*)
{
    // The clicked row, else the selected ones; whether the user may share each goes by the rows' kept
    // facts, so that a selection of every row reads no record before the question.
    int rows = 0;
    QList<int> permittedRows;
    const auto take = [&rows, &permittedRows](int row, DocumentFacts::Facts facts) {
        ++rows;
        // rows counts every row considered; only those whose facts allow changing general access
        // are kept.
        if (DocumentFacts::rights(facts).mayChangeGeneralAccess())
            permittedRows.append(row);
    };
    // A clicked row takes precedence over the whole selection.
    const int clicked = m_list->clickedRow();
    if (clicked >= 0) {
        // A row without a document (a header) is one the user may not share.
        if (const auto facts = m_list->factsOfRow(clicked))
            take(clicked, *facts);
        else
            ++rows;
    } else {
        m_list->forEachSelectedRow(take);
    }
    QList<ManagedObjectPtr> permitted;
    permitted.reserve(permittedRows.size());
    // Rows whose record does not load are dropped, so permitted can be shorter than permittedRows.
    for (const int row : std::as_const(permittedRows))
        if (ManagedObjectPtr record = m_list->recordAtRow(row))
            permitted.append(std::move(record));
    // The denial shows only when a row was considered; an empty selection returns silently.
    if (permitted.isEmpty()) {
        if (rows > 0)
            SharingPermissions::showShareDenied();
        return;
    }
    // All considered rows are permitted: the dialog is anchored at the clicked row, else at the
    // pressed row.
    if (permitted.size() >= rows) {
        shareWithForSelection(permitted, anchorOfRow(m_list, clicked >= 0 ? clicked : m_list->pressedRow()));
        return;
    }
    // Some may not be shared: the user decides whether the others go anyway.
    auto* alert = new Alert;
    // The title gets the refused count: 5 rows with 3 permitted gives 2.
    alert->setMessageText(
        StringTable::format(QStringLiteral("MixedPermissionTitle"), rows - permitted.size()));
    alert->setDefaultButtonTitle(StringTable::text(QStringLiteral("OK")));
    alert->setAlternateButtonTitle(StringTable::text(QStringLiteral("Cancel")));
    alert->setInformativeText(StringTable::text(QStringLiteral("MixedPermissionMessage")));
    // The sheet answers later; the guard drops the answer if this object is gone by then.
    const QPointer<TQAllItemsCommands> self(this);
    alert->beginSheet(window(), [self, permittedRows](int response, bool) {
        if (!self || response != Alert::DefaultResponse || !self->list()->tableView())
            return;
        // On OK, the selection is narrowed to the permitted rows and the dialog opens for it
        // without an anchor.
        self->list()->tableView()->selectRowIndexes(permittedRows, false);
        self->shareWithForSelection(self->list()->selectedRecords(), QPoint());
    });
}

void TQAllItemsCommands::shareWithForSelection(const QList<ManagedObjectPtr>& records, const QPoint& point)
{
    auto* dialog = ViewClasses::make<TQFloatingContentController>(TQMainWindowController::kShareWithClass);
    // A dialog that refuses the records is deleted, and m_rowShareDialog is left as it was.
    if (!DocumentCommandSupport::setRecords(dialog, records)) {
        delete dialog;
        return;
    }
    QVariantList values;
    for (const ManagedObjectPtr& record : records)
        values.append(QVariant::fromValue(record));
    QWidget* from = m_list->isViewLoaded() ? m_list->view() : nullptr;
    // Kept so a second press of the row's share button can close this dialog.
    m_rowShareDialog = QuickShareDialogs::showQuickShareDialog(
        from, dialog, values, QuickShareDialogs::pointBesideWindow(from, point, dialog->view()->size()));
}

void TQAllItemsCommands::shareWith(QObject*)
{
    const QList<ManagedObjectPtr> records = m_list->selectedRecords();
    if (records.isEmpty()) {
        TQLog("E: Called share with... for no selection");
        return;
    }
    // No clicked row gives the null anchor.
    shareWithForSelection(records, anchorOfRow(m_list, m_list->clickedRow()));
}

void TQAllItemsCommands::shareOne(QObject*)
{
    const QList<ManagedObjectPtr> records = m_list->selectedRecords();
    // Only the last selected record is shared, however many are selected.
    if (!records.isEmpty())
        shareForSelection({records.constLast()});
}

void TQAllItemsCommands::shareForSelection(const QList<ManagedObjectPtr>& records)
{
    if (records.isEmpty()) {
        TQLog("E: Called quick share for no selection");
        return;
    }
    const QList<int> selected = m_list->selectedRows();
    const QPoint point = anchorOfRow(m_list, selected.isEmpty() ? -1 : selected.constLast());
    const QPointer<TQAllItemsCommands> self(this);
    // The first callback opens the share-with dialog for the documents the presenter chooses. The
    // second drops a record's row from the selection: with rows {2, 5, 7} and the record at 5, the
    // selection becomes {2, 7}; a row not in the selection changes nothing.
    QuickSharePresenter::share(
        m_list, records, point,
        [self](const QList<ManagedObjectPtr>& documents, const QPoint& at) {
            if (self && !documents.isEmpty())
                self->shareWithForSelection(documents, at);
        },
        [self](const ManagedObjectPtr& record) {
            if (!self || !self->list()->tableView())
                return;
            const int row = self->list()->rowOfRecord(record);
            QList<int> rows = self->list()->selectedRows();
            if (row >= 0 && rows.removeAll(row) > 0)
                self->list()->tableView()->selectRowIndexes(rows, false);
        });
}

void TQAllItemsCommands::showSharingSettings(QObject*)
{
    QList<ManagedObjectPtr> records = m_list->selectedRecords();
    if (records.isEmpty()) {
        TQLog("E: Called SharingSettings for no selection");
        return;
    }
    auto* settings = ViewClasses::make<TQFloatingContentController>(
        QLatin1String(SharingViewNames::kSharingSettingsClass));
    // The settings view must take items; one that does not is deleted and nothing is shown.
    auto* shown = dynamic_cast<IItemsView*>(settings);
    if (!shown) {
        delete settings;
        return;
    }
    shown->setItems(records);
    QuickShareDialogs::showCentred(m_list->isViewLoaded() ? m_list->view() : nullptr, settings,
                                   StringTable::text(QStringLiteral("WindowSharingSettings")));
}

void TQAllItemsCommands::getLinkToShare(QObject* sender)
{
    if (qobject_cast<QAction*>(sender))
        DMTracker::defaultTracker()->trackEventInCategory(
            QStringLiteral("Action"), QStringLiteral("ContextualMenu"), Commands::getLinkToShare);
    // Whether the user may share each goes by the rows' kept facts: a selection of every row reads no
    // record here.
    int rows = 0;
    QList<int> permittedRows;
    m_list->forEachSelectedRow([&rows, &permittedRows](int row, DocumentFacts::Facts facts) {
        ++rows;
        // The test is mayShare here, not mayChangeGeneralAccess as for the share dialog, and only
        // the selection is considered, never a clicked row.
        if (DocumentFacts::rights(facts).mayShare())
            permittedRows.append(row);
    });
    if (permittedRows.isEmpty()) {
        // Nothing to copy is said, not left silent.
        if (rows > 0)
            QuickSharePresenter::showDenied(m_list);
        return;
    }
    // Records are loaded only when every row is permitted; after the alert, they come from the
    // narrowed selection instead.
    if (permittedRows.size() >= rows) {
        QList<ManagedObjectPtr> permitted;
        permitted.reserve(permittedRows.size());
        for (const int row : std::as_const(permittedRows))
            if (ManagedObjectPtr record = m_list->recordAtRow(row))
                permitted.append(std::move(record));
        shareLinkWithForSelection(permitted);
        return;
    }
    auto* alert = new Alert;
    alert->setMessageText(
        StringTable::format(QStringLiteral("MixedPermissionTitle"), rows - permittedRows.size()));
    alert->setDefaultButtonTitle(StringTable::text(QStringLiteral("OK")));
    alert->setAlternateButtonTitle(StringTable::text(QStringLiteral("Cancel")));
    alert->setInformativeText(StringTable::text(QStringLiteral("MixedLinkPermissionMessage")));
    const QPointer<TQAllItemsCommands> self(this);
    alert->beginSheet(window(), [self, permittedRows](int response, bool) {
        if (!self || response != Alert::DefaultResponse || !self->list()->tableView())
            return;
        self->list()->tableView()->selectRowIndexes(permittedRows, false);
        self->shareLinkWithForSelection(self->list()->selectedRecords());
    });
}

namespace {

// Copies the links and announces them once: the title of the one document, else their count.
void copyLinks(const QStringList& links, const QString& lastTitle, qsizetype count = -1)
{
    // count defaults to the number of links; a caller passes its own when the announcement should
    // count more documents than were copied.
    QList<QUrl> urls;
    urls.reserve(links.size());
    for (const QString& link : links)
        urls.append(QUrl(link));
    // Cleared first, so only these URLs are on the clipboard.
    Clipboard::clear();
    Clipboard::writeURLs(urls);
    ActionNotifications::post(ActionNotifications::titleForCount(lastTitle, count < 0 ? links.size() : count),
                              StringTable::text(QStringLiteral("LinkPermissionFormat")));
}

} // namespace

void TQAllItemsCommands::shareLinkWithForSelection(const QList<ManagedObjectPtr>& records)
{
    // Whether each has a link, and its link and title, are read in one statement (off the main thread
    // for many), never from each record.
    QList<ManagedObjectID> ids;
    ids.reserve(records.size());
    // Null records are skipped; the three columns are read back by index as 0 title, 1 link, 2
    // hasLink.
    for (const ManagedObjectPtr& record : records)
        if (record)
            ids.append(record->objectID());
    const QPointer<TQAllItemsCommands> self(this);
    RecordValuesRead::read(m_list->managedObjectContext(), QStringLiteral("FileEntryAbstract"), ids,
                           {FetchColumn::keyPath(QStringLiteral("title")),
                            FetchColumn::keyPath(QStringLiteral("alternateLink")),
                            FetchColumn::keyPath(QStringLiteral("generalACL.hasLink"))},
                           this, [self, records](const RecordValuesRead::Values& read) {
                               if (self)
                                   self->shareLinksOfRecords(records, read);
                           });
}

void TQAllItemsCommands::shareLinksOfRecords(const QList<ManagedObjectPtr>& records,
                                             const RecordValuesRead::Values& read)
{
    // On a read error, the error is logged and nothing is copied or sent.
    if (!read.error.isNull()) {
        TQLog("E: The links of %lu documents could not be read: %@", qulonglong(records.size()),
              read.error.description());
        return;
    }
    QStringList links;
    QVariantList withoutLink;
    QString lastTitle;
    for (const ManagedObjectPtr& record : records) {
        // A record missing from the result is skipped: it is neither copied nor sent.
        const qsizetype row = record ? read.rowOf(record->objectID()) : -1;
        if (row < 0)
            continue;
        // Ends as the title of the last record read; it is used only when one document is
        // announced.
        lastTitle = read.values.text(row, 0);
        const QString link = read.values.text(row, 1);
        // A link counts only when hasLink is nonzero and the link is not empty; anything else is
        // sent to have its link turned on.
        if (read.values.integer(row, 2) != 0 && !link.isEmpty())
            links.append(link);
        else
            withoutLink.append(QVariant::fromValue(record));
    }
    // Every record already has a link, so it is copied at once; with no rows read, nothing is.
    if (withoutLink.isEmpty()) {
        if (!links.isEmpty())
            copyLinks(links, lastTitle);
        return;
    }
    // Only what has no link yet is sent: a document shared by link keeps its access as it is, and the
    // links of all of them are copied together once the others have theirs.
    auto access =
        GeneralACLPermissionAdapter::generalACLPermissionAdapterWithUsername(SharingPermissions::username());
    // The access sent is reader, of type default, with a link.
    access->setRole(QStringLiteral("reader"));
    access->setType(QStringLiteral("default"));
    access->setHasLink(true);
    TQLog("Changing generic permission: %lu documents", qulonglong(withoutLink.size()));
    const QPointer<TQAllItemsCommands> self(this);
    // Announcement count covers every document: 2 with links plus 3 sent gives 5.
    const qsizetype count = links.size() + withoutLink.size();
    ActionRequests::execute(
        DocumentActions::setGeneralPermissions(
            {SharingPermissions::statusIdentifier(QStringLiteral("genpermission"), &records), m_list},
            withoutLink, access),
        Invocation::invocationWithFunction(
            QString(), [self, links, lastTitle, count](Invocation& answer) -> QVariant {
                // The action's first two arguments are taken as the result and the error.
                if (self)
                    self->linksDidTurnOnWithResult(answer.argument(Invocation::kFirstArgument),
                                                   answer.argument(Invocation::kFirstArgument + 1), links,
                                                   lastTitle, count);
                return {};
            }));
}

void TQAllItemsCommands::linksDidTurnOnWithResult(const QVariant& result, const QVariant& error,
                                                  QStringList links, const QString& lastTitle,
                                                  qsizetype count)
{
    // On error, even the links read before the request are not copied.
    m_list->operationDidFinishWithResult(result, error);
    if (!ActionError::errorFromValue(error).isNull())
        return;
    // links is a copy, so the links of records now sharing by link are appended to the ones read
    // earlier.
    for (const QVariant& value : ActionNotifications::records(result)) {
        const auto entry = std::dynamic_pointer_cast<FileEntryAbstract>(value.value<ManagedObjectPtr>());
        if (entry && entry->generalACL() && !entry->alternateLink().isEmpty())
            links.append(entry->alternateLink());
    }
    if (!links.isEmpty())
        copyLinks(links, count == 1 ? lastTitle : QString(), count);
}

void TQAllItemsCommands::generalPermissionDidFinishWithResult(const QVariant& result, const QVariant& error)
{
    TQLog("Received general permission callback");
    m_list->operationDidFinishWithResult(result, error);
    if (!ActionError::errorFromValue(error).isNull())
        return;
    QStringList links;
    QString lastTitle;
    for (const QVariant& value : ActionNotifications::records(result)) {
        const auto entry = std::dynamic_pointer_cast<FileEntryAbstract>(value.value<ManagedObjectPtr>());
        if (!entry)
            continue;
        lastTitle = entry->title();
        // Only entries that have an access list and a non-empty link are copied; lastTitle is the
        // title of the last file entry in the result.
        if (entry->generalACL() && !entry->alternateLink().isEmpty())
            links.append(entry->alternateLink());
    }
    if (!links.isEmpty())
        copyLinks(links, lastTitle);
}

} // namespace tavrel

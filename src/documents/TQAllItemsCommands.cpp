/*
 * Carries out the all-items list's commands on its selection, its clicked row or the item that
 * sent the command. commands() builds, once, a table that maps each command to a handler, an
 * optional TQAllItemsValidation validator and one guard over them all. grantsRight answers a right
 * from a menu item's own document, or else from the list's shared command facts. Handlers read
 * rows, per-row facts and records from the controller, then hand work to DocumentCommandSupport or
 * to ActionRequests with a callback into the list or into this object. Many first clear new marks
 * with toggleNewState, and several go by per-row facts so a large selection loads only the records
 * that change.
 */
#include "documents/TQAllItemsCommands.h"

#include "actions/DocumentActions.h"
#include "chrome/TQActionProcessor.h"
#include "chrome/TQFloatingTitlebar.h"
#include "chrome/TQOpenPrefAction.h"
#include "chrome/TQUtilityWindowController.h"
#include "common/DocumentCommandRights.h"
#include "common/QuickShareDialogs.h"
#include "common/SharingPermissions.h"
#include "common/SharingViewNames.h"
#include "common/TQCopyHelper.h"
#include "controls/RowOpeningAnimation.h"
#include "controls/TQFloatingWindow.h"
#include "controls/TQTableView.h"
#include "documents/DocumentCommandSupport.h"
#include "documents/DocumentsClasses.h"
#include "documents/TQAllItemsController.h"
#include "documents/TQAllItemsValidation.h"
#include "model/Category.h"
#include "model/DocumentRights.h"
#include "model/File.h"
#include "model/GeneralACLPermission.h"
#include "model/GeneralACLPermissionAdapter.h"
#include "model/Mail.h"
#include "model/SharingRoles.h"
#include "model/TQACLEntry.h"
#include "model/TQMOCMaster.h"
#include "model/TQPreferencesManager.h"
#include "model/TQStringExtensions.h"
#include "model/TQUtility.h"
#include "platform/runtime/Invocation.h"
#include "platform/system/DMTracker.h"
#include "platform/system/TQLog.h"
#include "platform/ui/Alert.h"
#include "platform/ui/DocumentPrinter.h"
#include "platform/ui/RowSelection.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/UserInterfaceItem.h"
#include "session/ApplicationServices.h"
#include "session/ConnectionStatus.h"
#include "session/TQSession.h"
#include "session/TQSessionManager.h"
#include "window/ActionNotifications.h"
#include "window/ActionRequests.h"
#include "window/IItemsView.h"
#include "window/TQFloatingContentController.h"
#include "window/TQNavigationController.h"
#include "window/TQNotificationController.h"
#include "window/ViewClasses.h"

#include <QAction>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>

namespace tavrel {

namespace {

using Support = DocumentCommandSupport;

// Null when the record is not a FileEntryAbstract, which callers treat as no document.
std::shared_ptr<FileEntryAbstract> entryOf(const ManagedObjectPtr& record)
{
    return std::dynamic_pointer_cast<FileEntryAbstract>(record);
}

bool isCollection(const ManagedObjectPtr& record)
{
    return Support::isCollection(record);
}

// The user may share it and change its visibility.
bool maySharing(const ManagedObjectPtr& record)
{
    const auto entry = entryOf(record);
    // A record with no entry is never shareable; rename also uses this test.
    return entry && DocumentRights::of(*entry, Support::username()).mayShare();
}

QVariantList recordValues(const QList<ManagedObjectPtr>& records)
{
    return Support::recordValues(records);
}

QString identifier(const char* verb)
{
    return Support::identifier(verb);
}

void trackMenuEvent(QObject* sender, QLatin1String selector)
{
    Support::trackMenuEvent(sender, selector);
}

template <typename T, typename C>
InvocationPtr callback(T* target, void (C::*answer)(const QVariant&, const QVariant&))
{
    return Support::callback(target, answer);
}

QString currentUsername()
{
    return Support::username();
}

// The cached copy of a record's document, from its file path (a path or a file URL); empty when none.
QString cachedPathOf(const ManagedObjectPtr& record)
{
    // Only File records can have a cached copy.
    const auto file = std::dynamic_pointer_cast<File>(record);
    if (!file)
        return {};
    const QString stored = file->filePath();
    if (stored.isEmpty())
        return {};
    const QUrl url(stored);
    const QString path = url.isLocalFile() ? url.toLocalFile() : stored;
    return QFileInfo(path).isFile() ? path : QString();
}

QString titleOf(const ManagedObjectPtr& record)
{
    return Support::titleOf(record);
}

} // namespace

// The object is a QObject child of the list, so it is deleted with the list and m_list stays valid
// for its whole life.
TQAllItemsCommands::TQAllItemsCommands(TQAllItemsController* list) : QObject(list), m_list(list) {}

TQAllItemsCommands::~TQAllItemsCommands() = default;

QWidget* TQAllItemsCommands::window() const
{
    // Null while the list's view is not loaded; sheets and dialogs then open with no parent
    // window.
    return m_list->isViewLoaded() ? m_list->view()->window() : nullptr;
}

const CommandTable& TQAllItemsCommands::commands()
{
    using C = TQAllItemsCommands;
    using V = TQAllItemsValidation;
    // Deleting is the list's: the trash deletes for good what the others trash.
    const auto deleteByList = [](C& commands, QObject* sender) { commands.list()->deleteEntity(sender); };
    // A function-local static is built on the first call and shared by every instance; the guard
    // applies to every command in the table.
    static const CommandTable table =
        CommandTableOf<C>()
            .on(Commands::open, &C::open)
            .on(Commands::editEntity, &C::editEntity)
            .on(Commands::openWith, &C::openWith, &V::openWith)
            .on(Commands::chooseApplication, &C::chooseApplication)
            .on(Commands::openInBrowser, &C::openInBrowser, &V::openInBrowser)
            .on(Commands::showDetails, &C::showDetails)
            .on(Commands::showPreview, &C::showPreview, &V::showPreview)
            .on(Commands::showItemContacts, &C::showItemContacts)
            .on(Commands::showSharingContacts, &C::showSharingContacts, &V::showSharingContacts)
            .on(Commands::organize, &C::organize, &V::organize)
            .on(Commands::toggleStarState, &C::toggleStarState, &V::toggleStarState)
            .on(Commands::toggleStarStateOne, &C::toggleStarStateOne)
            .on(Commands::rename, &C::rename, &V::rename)
            .on(Commands::toggleViewedState, &C::toggleViewedState, &V::toggleViewedState)
            .on(Commands::download, &C::download)
            .on(Commands::remove, &C::remove)
            .on(Commands::deleteEntity, deleteByList)
            .on(Commands::changeOwnership, &C::changeOwnership, &V::changeOwnership)
            .on(Commands::printEntity, &C::printEntity, &V::printEntity)
            .on(Commands::toggleGenericPermission, &C::toggleGenericPermission, &V::toggleGenericPermission)
            .on(Commands::share, &C::share)
            .on(Commands::shareOneWith, &C::shareOneWith)
            .on(Commands::shareNonTracked, &C::shareNonTracked)
            .on(Commands::shareWith, &C::shareWith, &V::shareWith)
            .on(Commands::shareOne, &C::shareOne, &V::shareOne)
            .on(Commands::showSharingSettings, &C::showSharingSettings, &V::showSharingSettings)
            .on(Commands::getLinkToShare, &C::getLinkToShare, &V::getLinkToShare)
            .guard(&V::asTheListSays);
    return table;
}

bool TQAllItemsCommands::grantsRight(const CommandRight& declared, QObject* item)
{
    // A person of the change-owner menu, or an application, stands for no document.
    const ManagedObjectPtr stands =
        entryOf(UserInterfaceItem::representedObject(item).value<ManagedObjectPtr>());
    // An item that represents a document is judged by that document alone, not by the selection.
    if (stands)
        return DocumentCommandRights::grants(declared, QList<ManagedObjectPtr>{stands});
    // The selection's rights, from the facts every validator of the event shares.
    return m_list->commandFacts().grants(declared);
}

const QWidget* TQAllItemsCommands::onlineView()
{
    // The table while the view is loaded, else null.
    return m_list->isViewLoaded() ? m_list->table() : nullptr;
}

// --- Which records ---

// What a command acts on, read once per command: selecting every row of a large account makes each
// reading of the selection cost as much as the rows.
struct Selected
{
    QList<int> rows;                 // in row order
    // Stays -1 when nothing is selected.
    int lastRow = -1;                // see selectedRowOf
    QList<ManagedObjectPtr> records; // of the rows, as selectedRecords() reads them
};

static Selected selectedOf(TQAllItemsController* list)
{
    Selected selected;
    // With no selected rows, lastRow stays -1 and records stays empty.
    selected.rows = list->selectedRows();
    if (selected.rows.isEmpty())
        return selected;
    QAbstractItemView* table = list->table();
    const int current = table && table->selectionModel() ? table->selectionModel()->currentIndex().row() : -1;
    // For example, with rows {2, 5, 7}, a current row of 5 gives 5, while a current row of 9 or -1
    // gives 7.
    selected.lastRow = selected.rows.contains(current) ? current : selected.rows.constLast();
    selected.records.reserve(selected.rows.size());
    // Rows that yield no record are skipped, so records can be shorter than rows.
    for (const int row : std::as_const(selected.rows))
        if (ManagedObjectPtr record = list->recordAtRow(row))
            selected.records.append(std::move(record));
    return selected;
}

// The row selected last: the table's current row when it is selected, else the last selected one.
static int selectedRowOf(TQAllItemsController* list)
{
    // Uses the same rule as selectedOf, but reads the RowSelection directly and loads no records.
    const RowSelection& rows = list->rowSelection();
    if (rows.isEmpty())
        return -1;
    QAbstractItemView* table = list->table();
    const int current = table && table->selectionModel() ? table->selectionModel()->currentIndex().row() : -1;
    return rows.contains(current) ? current : rows.last();
}

// "Selection or selected row": the selected records, or the selected row's alone when it is not
// among them.
static QList<ManagedObjectPtr> selectionOrSelectedRow(TQAllItemsController* list, const Selected& selected)
{
    // For example, if the records are A and B and the last row's record is C, the result is {C};
    // if the last record is among them, or there is none, the whole list is returned.
    const ManagedObjectPtr last = list->recordAtRow(selected.lastRow);
    if (last && !selected.records.contains(last))
        return {last};
    return selected.records;
}

// --- Opening ---

void TQAllItemsCommands::executeFile(QObject*)
{
    // A clicked row takes priority over the selection: a collection shows its details, and
    // anything else is opened.
    const int clicked = m_list->clickedRow();
    const ManagedObjectPtr record = m_list->recordAtRow(clicked >= 0 ? clicked : selectedRowOf(m_list));
    if (record && isCollection(record))
        showPreview(nullptr);
    else
        editEntity(static_cast<QObject*>(nullptr));
}

void TQAllItemsCommands::open(QObject* sender)
{
    trackMenuEvent(sender, Commands::open);
    executeFile(nullptr);
}

void TQAllItemsCommands::editEntity(QObject* sender)
{
    // The selection is read before the new marks are cleared and before any opening is started.
    const Selected selected = selectedOf(m_list);
    // The new marks go by the rows' facts: only the new records are read.
    toggleNewState(nullptr);
    QUrl application;
    // Only an action carries an application URL; any other sender leaves the URL empty.
    if (qobject_cast<QAction*>(sender))
        application = UserInterfaceItem::representedObject(sender).toUrl();
    const QList<ManagedObjectPtr> records = selectionOrSelectedRow(m_list, selected);
    const QPointer<TQAllItemsController> list(m_list);
    // The zooms go with the opening, once it is sure (many are asked about first).
    openRecords(records, application, [list, records] {
        if (!list)
            return;
        for (const ManagedObjectPtr& record : records)
            if (!isCollection(record))
                RowOpeningAnimation::playFromRow(list->tableView(), list->rowOfRecord(record));
    });
}

void TQAllItemsCommands::openRecords(const QList<ManagedObjectPtr>& records, const QUrl& chosen,
                                     const std::function<void()>& beforeOpening)
{
    Support::openRecords(m_list, records, chosen, beforeOpening);
}

void TQAllItemsCommands::openWith(QObject* sender)
{
    trackMenuEvent(sender, Commands::openWith);
    // An action that carries no application is ignored.
    if (!qobject_cast<QAction*>(sender) || !UserInterfaceItem::representedObject(sender).isValid())
        return;
    editEntity(sender);
}

void TQAllItemsCommands::chooseApplication(QObject* sender)
{
    trackMenuEvent(sender, Commands::chooseApplication);
    // What the command was given for: the selection may change or go while the panel is open.
    const Selected selected = selectedOf(m_list);
    // The new marks go by the rows' facts: only the new records are read.
    toggleNewState(nullptr);
    const QList<ManagedObjectPtr> records = selectionOrSelectedRow(m_list, selected);
    QPointer<TQAllItemsCommands> self(this);
    // The panel is given the last record, or null when there is none; the chosen application then
    // opens every captured record, provided this object still exists.
    Support::chooseApplication(m_list, records.isEmpty() ? nullptr : records.constLast(),
                               [self, records](const QUrl& application) {
                                   if (self)
                                       self->openRecords(records, application);
                               });
}

void TQAllItemsCommands::openInBrowser(QObject*)
{
    toggleNewState(nullptr);
    const ManagedObjectPtr record = m_list->recordAtRow(selectedRowOf(m_list));
    if (!record) {
        // Nothing is selected, so the command is logged and ends.
        TQLog("E: Called Open in browser for no selection");
        return;
    }
    Support::openInBrowser(m_list, record);
}

// --- Details ---

void TQAllItemsCommands::showDetails(QObject* sender)
{
    showPreview(sender);
}

void TQAllItemsCommands::showPreview(QObject* sender)
{
    trackMenuEvent(sender, Commands::showPreview);
    // Filter 0 here; the contacts path uses 1 and organize uses 2.
    showDetailsFilterActivated(0);
}

void TQAllItemsCommands::showItemContacts(QObject*)
{
    showDetailsFilterActivated(1);
}

void TQAllItemsCommands::showDetailsFilterActivated(int filter)
{
    toggleNewState(nullptr);
    // The row is chosen in this order: the clicked row, then the overlay row when an overlay is
    // installed, then the selected row.
    int row = m_list->clickedRow();
    if (row < 0 && m_list->tableView() && m_list->tableView()->installedOverlay())
        row = m_list->tableView()->overlayRow();
    if (row < 0)
        row = selectedRowOf(m_list);
    const ManagedObjectPtr record = m_list->recordAtRow(row);
    if (!record)
        return;
    Support::showDetails(m_list, record, filter);
}

// The sharing details or collections of several records in a window of their own.
static void showUtilityWindow(const QList<ManagedObjectPtr>& records, const QString& controllerClass,
                              const char* titleKey)
{
    // The controller is made from its class name; one that is not an IItemsView is logged and
    // deleted.
    auto* controller = ViewClasses::make<TQViewController>(controllerClass);
    auto* several = dynamic_cast<IItemsView*>(controller);
    if (!several) {
        TQLog("E: No %@ to show %lu items", controllerClass, records.size());
        delete controller;
        return;
    }
    several->setItems(records);
    auto* window = new TQUtilityWindowController;
    window->setController(controller);
    // The title stands on the window's own bar too, where the window manager shows none.
    const QString title = StringTable::format(QLatin1String(titleKey), records.size());
    window->titleToolbar()->setTitle(title);
    if (QWidget* shown = window->window())
        shown->setWindowTitle(title);
    // The window controller is created here and is not deleted in this function.
    window->showWindow(nullptr);
}

void TQAllItemsCommands::showSharingContacts(QObject* sender)
{
    trackMenuEvent(sender, Commands::showSharingContacts);
    // With more than one selected record a separate window opens; otherwise the details panel
    // opens on filter 1.
    if (const QList<ManagedObjectPtr> records = m_list->selectedRecords(); records.size() > 1)
        showUtilityWindow(records, QLatin1String(SharingViewNames::kSharingDetailsClass),
                          "SharingDetailsTitleFormat");
    else
        showDetailsFilterActivated(1);
}

void TQAllItemsCommands::organize(QObject* sender)
{
    trackMenuEvent(sender, Commands::organize);
    if (const QList<ManagedObjectPtr> records = m_list->selectedRecords(); records.size() > 1)
        showUtilityWindow(records, DocumentsClasses::kOrganizeItemsClass, "OrganizeItemsTitleFormat");
    else
        showDetailsFilterActivated(2);
}

// --- Star, rename, viewed ---

void TQAllItemsCommands::toggleStarState(QObject* sender)
{
    trackMenuEvent(sender, Commands::toggleStarState);
    const RowSelection& selection = m_list->rowSelection();
    if (selection.isEmpty()) {
        TQLog("E: Called Starred for no selection");
        return;
    }
    // The new marks and the stars go by the rows' facts: only the records that change are read.
    toggleNewState(nullptr);
    // Every selected document starred: the act unstars them; else it stars those without.
    QList<int> starred;
    QList<int> unstarred;
    // For example, if three rows are selected and two are starred, only the unstarred one is
    // starred; if all three are starred, all three are unstarred.
    m_list->forEachSelectedRow([&starred, &unstarred](int row, DocumentFacts::Facts facts) {
        ((facts & DocumentFacts::Starred) ? starred : unstarred).append(row);
    });
    const bool allStarred = unstarred.isEmpty();
    QList<ManagedObjectPtr> toChange;
    for (const int row : std::as_const(allStarred ? starred : unstarred))
        if (ManagedObjectPtr record = m_list->recordAtRow(row))
            toChange.append(std::move(record));
    Support::setStar(m_list, toChange, !allStarred);
}

void TQAllItemsCommands::toggleStarStateOne(QObject*)
{
    // Acts on the pressed row only, whatever the selection is.
    if (const ManagedObjectPtr record = m_list->recordAtRow(m_list->pressedRow()))
        toggleStarStateForSelection({record});
}

void TQAllItemsCommands::toggleStarStateForSelection(const QList<ManagedObjectPtr>& items)
{
    toggleNewState(nullptr);
    Support::toggleStar(m_list, items);
}

void TQAllItemsCommands::rename(QObject* sender)
{
    trackMenuEvent(sender, Commands::rename);
    QList<int> rows;
    // Only one row is considered, the selected one, and it qualifies only if the user may share
    // its record.
    const int selected = selectedRowOf(m_list);
    if (selected >= 0)
        rows = {selected};
    QList<int> qualified;
    for (int row : std::as_const(rows))
        if (const ManagedObjectPtr record = m_list->recordAtRow(row); record && maySharing(record))
            qualified.append(row);
    if (qualified.isEmpty() || !m_list->tableView())
        return;
    // The qualifying row is selected and then opened for in-place editing.
    m_list->tableView()->selectRowIndexes(qualified, false);
    m_list->tableView()->editRow(qualified.constLast());
}

void TQAllItemsCommands::renameRecord(const ManagedObjectPtr& record, const QString& newName)
{
    Support::renameRecord(m_list, record, newName);
}

void TQAllItemsCommands::toggleViewedState(QObject* sender)
{
    trackMenuEvent(sender, Commands::toggleViewedState);
    // The clicked row's record, else the selected ones; whether any is new goes by the rows' facts,
    // so that a selection of every row loads no record here.
    QList<ManagedObjectPtr> records;
    bool anyNew = false;
    // Rows without a record are skipped, so anyNew reflects only the rows that were kept.
    const auto take = [this, &records, &anyNew](int row, DocumentFacts::Facts facts) {
        if (ManagedObjectPtr record = m_list->recordAtRow(row)) {
            anyNew = anyNew || (facts & DocumentFacts::New);
            records.append(std::move(record));
        }
    };
    const int clicked = m_list->clickedRow();
    // When the clicked row has a record, only it is taken; if that row has no facts, nothing is
    // taken and the command logs and ends.
    if (m_list->recordAtRow(clicked)) {
        if (const auto facts = m_list->factsOfRow(clicked))
            take(clicked, *facts);
    } else {
        m_list->forEachSelectedRow(take);
    }
    if (records.isEmpty()) {
        TQLog("E: Called Mark viewed for no selection");
        return;
    }
    // The item reads "Mark as Viewed" when any of them is new, else "Mark as Not Viewed": do what it says.
    ActionRequests::execute(
        DocumentActions::markAsViewed({identifier("viewed"), m_list}, recordValues(records), anyNew),
        callback(m_list, &TQAllItemsController::operationDidFinishWithResult));
}

void TQAllItemsCommands::toggleNewState(QObject*)
{
    // The clicked row's record, else the selected ones; only those that are new are read (a
    // selection of every row holds a few).
    QList<ManagedObjectPtr> records;
    const auto take = [this, &records](int row, DocumentFacts::Facts facts) {
        if (facts & DocumentFacts::New)
            if (ManagedObjectPtr record = m_list->recordAtRow(row))
                records.append(record);
    };
    // The clicked row is used when it has facts; otherwise the selected rows are used.
    if (const int clicked = m_list->clickedRow(); const auto facts = m_list->factsOfRow(clicked))
        take(clicked, *facts);
    else
        m_list->forEachSelectedRow(take);
    clearNewMarks(records);
}

void TQAllItemsCommands::clearNewMarks(const QList<ManagedObjectPtr>& records)
{
    // The context is saved and the table repainted only when at least one mark actually changed.
    bool changed = false;
    for (const ManagedObjectPtr& record : records) {
        const auto entry = entryOf(record);
        if (entry && entry->isNew()) {
            entry->setIsNew(false);
            changed = true;
        }
    }
    if (!changed)
        return;
    // Saving happens only when the list's context is a TQMOCMaster.
    if (auto* master = dynamic_cast<TQMOCMaster*>(m_list->managedObjectContext()))
        master->save();
    if (m_list->table())
        m_list->table()->viewport()->update();
}

// --- Download, print ---

void TQAllItemsCommands::download(QObject* sender)
{
    trackMenuEvent(sender, Commands::download);
    // Every selected record is downloaded, not only the last one.
    const QList<ManagedObjectPtr> records = m_list->selectedRecords();
    if (records.isEmpty()) {
        TQLog("E: Called Download for no selection");
        return;
    }
    TQLog("Downloading %lu documents", records.size());
    ActionRequests::execute(
        DocumentActions::getFiles({identifier("download"), m_list}, recordValues(records)),
        callback(this, &TQAllItemsCommands::downloadDidFinishWithResult));
}

QString TQAllItemsCommands::printableCopyOf(const ManagedObjectPtr& record)
{
    const QString path = cachedPathOf(record);
    // Empty when there is no cached copy or when the printer cannot handle its kind.
    return path.isEmpty() || DocumentPrinter::kindOfFile(path) == DocumentPrinter::Kind::Unsupported
               ? QString()
               : path;
}

void TQAllItemsCommands::printEntity(QObject*)
{
    const QList<ManagedObjectPtr> records = m_list->selectedRecords();
    // Only the last selected record is printed.
    const ManagedObjectPtr record = records.isEmpty() ? nullptr : records.constLast();
    if (!record) {
        TQLog("E: Called Print for no selection");
        return;
    }
    const QString title = titleOf(record);
    const QString path = cachedPathOf(record);
    if (path.isEmpty()) {
        TQLog("E: Cannot print: <%@> has not cached yet", title);
        return;
    }
    QWidget* window = this->window();
    if (DocumentPrinter::kindOfFile(path) == DocumentPrinter::Kind::Unsupported) {
        const QString reason = StringTable::format(QStringLiteral("CannotPrintKind"), title);
        TQLog("E: Cannot print: %@", reason);
        // The alert opens as a sheet on the list's window, which is null while the view is not
        // loaded.
        auto* alert = new Alert;
        alert->setStyle(Alert::Style::Informational);
        alert->setMessageText(reason);
        alert->beginSheet(window, nullptr);
        return;
    }
    // The shared pointer keeps the printer alive inside the accepted handler after this function
    // returns; the dialog deletes itself when it closes.
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(title);
    auto* dialog = new QPrintDialog(printer.get(), window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    // Printing happens only when the dialog is accepted, and a failure is only logged.
    connect(dialog, &QDialog::accepted, dialog, [printer, path] {
        QString error;
        if (!DocumentPrinter::printFile(path, printer.get(), &error))
            TQLog("E: Cannot print: %@", error);
    });
    dialog->open();
}

// --- Trash or remove ---

void TQAllItemsCommands::remove(QObject* sender)
{
    trackMenuEvent(sender, Commands::remove);
    // Remove goes through the list's deleteEntity, the same path the delete command takes.
    m_list->deleteEntity(static_cast<QObject*>(nullptr));
}

void TQAllItemsCommands::deleteEntity(QObject*)
{
    // The user's own documents are known by the rows' facts: only the others' records are read for
    // their owners, in one go, so that a selection of every row stays quick.
    QList<ManagedObjectPtr> owned;
    QList<ManagedObjectPtr> others;
    // Rows without a record are skipped; owned records come from the facts without being loaded.
    m_list->forEachSelectedRow([this, &owned, &others](int row, DocumentFacts::Facts facts) {
        if (ManagedObjectPtr record = m_list->recordAtRow(row))
            ((facts & DocumentFacts::Owned) ? owned : others).append(std::move(record));
    });
    if (owned.isEmpty() && others.isEmpty()) {
        TQLog("E: Called Delete for no selection");
        return;
    }
    if (ManagedObjectContext* context = m_list->managedObjectContext()) {
        // Only the others' records that are still faults are fired, all in one call, so their
        // owners can be read.
        QList<ManagedObjectID> faults;
        for (const ManagedObjectPtr& record : std::as_const(others))
            if (record->isFault())
                faults.append(record->objectID());
        context->fireFaults(faults);
    }
    // Both lists go to support: others first, then the user's own.
    Support::trashOrRemove(m_list, this, others, owned);
}

// --- Owner ---

void TQAllItemsCommands::changeOwnership(QObject* sender)
{
    trackMenuEvent(sender, Commands::changeOwnership);
    Support::changeOwnership(m_list, sender, m_list->selectedRecords());
}

// --- Visibility ---

void TQAllItemsCommands::toggleGenericPermission(QObject* sender)
{
    auto* item = qobject_cast<QAction*>(sender);
    if (!item)
        return;
    const ManagedObjectPtr record =
        UserInterfaceItem::representedObject(item).value<std::shared_ptr<ManagedObject>>();
    const auto entry = entryOf(record);
    if (!entry || entry->accessListUnavailable())
        return;
    if (!maySharing(record)) {
        SharingPermissions::showVisibilityDenied();
        return;
    }
    // The position is the item's index in the first menu that holds it; an item in no menu is
    // ignored.
    int position = -1;
    for (QObject* holder : item->associatedObjects())
        if (auto* menu = qobject_cast<QMenu*>(holder); menu && position < 0)
            position = int(menu->actions().indexOf(item));
    if (position < 0)
        return;
    std::shared_ptr<GeneralACLPermissionAdapter> access;
    // Positions 0 and 1 leave access null. From position 2 a reader role is built: type default
    // for positions 2 and 3, domain from 4 on, with a link at positions 2 and 4.
    if (position >= 2) {
        access = GeneralACLPermissionAdapter::generalACLPermissionAdapterWithUsername(currentUsername());
        access->setRole(QStringLiteral("reader"));
        access->setType(position <= 3 ? QStringLiteral("default") : QStringLiteral("domain"));
        access->setHasLink(position == 2 || position == 4);
        if (const auto current = entry->generalACL())
            access->setXml(current->xml());
    }
    TQLog("Changing generic permission: %@", entry->title());
    ActionRequests::execute(DocumentActions::setGeneralPermissions({identifier("genpermission"), m_list},
                                                                   QVariantList{QVariant::fromValue(record)},
                                                                   access),
                            callback(this, &TQAllItemsCommands::generalPermissionDidFinishWithResult));
}

// --- Callbacks ---

void TQAllItemsCommands::documentsDidTrashWithResult(const QVariant& result, const QVariant& error)
{
    // Trash results go to the list's shared finish handler.
    m_list->operationDidFinishWithResult(result, error);
}

void TQAllItemsCommands::documentsDidDeleteWithResult(const QVariant& result, const QVariant& error)
{
    // Delete results are handled the same way as trash results.
    m_list->operationDidFinishWithResult(result, error);
}

void TQAllItemsCommands::downloadDidFinishWithResult(const QVariant& result, const QVariant& error)
{
    TQLog("Received action callback");
    m_list->operationDidFinishWithResult(result, error);
    // The downloads that arrived before one failed are copied now: a try again fetches only the rest.
    const QVariantList arrived = result.toList();
    // Whatever arrived is copied even when an error came with it.
    if (arrived.isEmpty())
        return;
    TQCopyHelper* helper = TQCopyHelper::copingHelper();
    helper->setInteractionWindow(window());
    helper->copyDownloadsInBackground(arrived);
}

void TQAllItemsCommands::uploadDidFinishWithResult(const QVariant& result, const QVariant& error)
{
    TQLog("Received upload callback");
    m_list->operationDidFinishWithResult(result, error);
    // An error that is present and not null stops the upload notification; otherwise the result
    // list is posted.
    if (error.isValid() && !error.value<Error>().isNull())
        return;
    ActionNotifications::postUpload(result.toList());
}

} // namespace tavrel

/*
 * Lists the documents whose owner, editors, viewers or commenters include the address of one
 * person (m_email), grouped by a TQMailGroupedFilesController made in the constructor. setEmail
 * rebuilds the provider's predicate from the new address and refreshes an installed list. The
 * table, its row delegate and the menus are made while the view loads. Row buttons and
 * double-clicks first select their row and then call TQSharedFilesCommands, which the list inserts
 * behind the table in the responder chain when it is installed. The row helpers map rows to
 * records and never yield a record for a group header or a row kept for a removed document.
 */
#include "documents/TQSharedFilesController.h"

#include "controls/TQDocumentTableCell.h"
#include "controls/TQFileItemToImageTransformer.h"
#include "controls/TQGroupWrapper.h"
#include "controls/TQHoverdButtonCell.h"
#include "controls/TQTableView.h"
#include "controls/TQTitledGroupTableCell.h"
#include "documents/DocumentCommandSupport.h"
#include "documents/SharedFileRowDelegate.h"
#include "documents/TQSharedFilesCommands.h"
#include "documents/TQSharedFilesMenus.h"
#include "lists/QuickSharePresenter.h"
#include "lists/RowPrototypes.h"
#include "lists/TQMailGroupedFilesController.h"
#include "model/FileEntryAbstract.h"
#include "model/Mail.h"
#include "model/SharingRoles.h"
#include "model/TQStringExtensions.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/ui/CellItemDelegate.h"
#include "platform/ui/ImageRegistry.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/RowSelection.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/UserInterfaceItem.h"
#include "window/TQNavigationController.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QLocale>
#include <QMenu>
#include <QModelRoleDataSpan>
#include <QScrollBar>

namespace tavrel {

TQSharedFilesController::TQSharedFilesController(const QString& nibName, QObject* parent)
    : TQTableViewController(nibName, parent), m_commands(new TQSharedFilesCommands(this))
{
    // The provider is made with no person set, so the filter() it gets here is the false predicate
    // and the list stays empty until setEmail.
    auto* provider = new TQMailGroupedFilesController(managedObjectContext());
    provider->setSearchFormat(QStringLiteral("title CONTAINS[c] %@"));
    provider->setFilterPredicate(filter());
    // A row renamed in place asks for the rename of its record.
    provider->setRenameRequest([this](const ManagedObjectPtr& record, const QString& name) {
        DocumentCommandSupport::renameRecord(this, record, name);
    });
    setDataProvider(provider);
    // Grouped by owner, the newest first in each group.
    setSortDescriptor(SortDescriptor(QStringLiteral("owner"), false));
}

TQSharedFilesController::~TQSharedFilesController() = default;

TQMailGroupedFilesController* TQSharedFilesController::files() const
{
    return qobject_cast<TQMailGroupedFilesController*>(dataProvider());
}

// The row delegate, the provider and the predicate are all updated before any refresh, so the
// refreshed rows are drawn for the new person.
void TQSharedFilesController::setEmail(const std::shared_ptr<Mail>& email)
{
    m_email = email;
    if (m_rowDelegate)
        m_rowDelegate->setEmail(email);
    if (TQMailGroupedFilesController* provider = files()) {
        provider->setEmail(email);
        // The predicate holds the address as a value, so it must be rebuilt for each new person;
        // without this the provider would keep matching the previous address.
        provider->setFilterPredicate(filter());
    }
    // A list that is not installed is not refreshed here.
    if (isInstalled())
        refresh();
}

void TQSharedFilesController::setEmail(const QVariant& email)
{
    // A record that is not a Mail casts to null, which leaves the list empty through filter().
    setEmail(std::dynamic_pointer_cast<Mail>(email.value<ManagedObjectPtr>()));
}

Predicate TQSharedFilesController::filter() const
{
    // With no person or an empty address nothing matches, so the list shows no rows at all.
    if (!m_email || m_email->address().isEmpty())
        return Predicate::falsePredicate();
    const QString address = m_email->address();
    // The one address fills all four %@, e.g. "a@x" keeps a document when its owner has "a@x" or
    // any of its editors, viewers or commenters does.
    return Predicate::format(QStringLiteral("owner.address == %@ OR ANY editors.address == %@ OR "
                                            "ANY viewers.address == %@ OR ANY commenters.address == %@"),
                             address, address, address, address);
}

void TQSharedFilesController::setSelectionEnabled(bool enabled)
{
    // The value is stored even before the view loads; awakeFromNib applies it to the table later.
    m_selectionEnabled = enabled;
    if (TQTableView* list = isViewLoaded() ? tableView() : nullptr) {
        list->setShouldHighlightSelection(enabled);
        list->setShouldHighlightTrackingRow(enabled);
    }
}

TQSharedFilesMenus* TQSharedFilesController::menus()
{
    // Called only to load the view when needed, since loadView is where m_menus is made; before
    // that it would be null.
    view();
    return m_menus;
}

QMenu* TQSharedFilesController::rowMenu()
{
    return menus()->rowMenu();
}

TQTableView* TQSharedFilesController::tableView()
{
    // Null when the table is not a TQTableView.
    return qobject_cast<TQTableView*>(table());
}

// --- Set-up ---

QWidget* TQSharedFilesController::loadView()
{
    QWidget* view = TQTableViewController::loadView();
    // Made after the base has built the view, so the row menu can be parented to it.
    m_menus = new TQSharedFilesMenus(this, view);
    return view;
}

QAbstractItemView* TQSharedFilesController::makeTable(QWidget* parent)
{
    auto* table = new TQTableView(parent);
    table->setRowHeight(int(TQDocumentTableCell::minCellHeight()));
    // The list is its own table delegate, which is why it answers respondsTo and the tableView…
    // calls below.
    table->setTableDelegate(this);
    installRowDelegate(table);
    return table;
}

SharedFileRowDelegate* TQSharedFilesController::makeRowDelegate(TQTableView* table)
{
    return new SharedFileRowDelegate(table);
}

void TQSharedFilesController::installRowDelegate(TQTableView* table)
{
    // The stored sharing flag and person are copied in here, because setSharingEnabled or setEmail
    // may have run before the table existed.
    m_rowDelegate = makeRowDelegate(table);
    m_rowDelegate->setSharingEnabled(m_sharingEnabled);
    m_rowDelegate->setEmail(m_email);
    // A row's own controls are enabled as the menu items of their commands are, for the row's record.
    m_rowDelegate->setValidation([this](QLatin1String command, const ManagedObjectPtr& record) {
        // One shared item is given the command and the record on each call, so validation sees the
        // row's record instead of the selection.
        UserInterfaceItem::setCommand(&m_rowItem, command);
        UserInterfaceItem::setRepresentedObject(&m_rowItem, QVariant::fromValue(record));
        // Validation starts at the commands object, the same path a menu item takes.
        return ResponderChain::validate(command, &m_rowItem, m_commands);
    });
    table->setRowDelegate(m_rowDelegate);
    connect(m_rowDelegate, &SharedFileRowDelegate::linkClicked, this,
            &TQSharedFilesController::rowLinkClicked);
    // A row's buttons act on that row: it becomes the selected row first.
    connect(m_rowDelegate, &SharedFileRowDelegate::starClicked, this, [this](const ManagedObjectPtr& record) {
        // A star whose command is disabled for this record does nothing and leaves the selection
        // as it was.
        if (!m_rowDelegate->validates(Commands::toggleStarStateOne, record))
            return;
        // The commands act on the selected row, so the row must be selected before the call; the
        // sender is null.
        selectRow(rowOfRecord(record));
        m_commands->toggleStarStateOne(nullptr);
    });
    connect(m_rowDelegate, &SharedFileRowDelegate::shareClicked, this,
            [this](const ManagedObjectPtr& record, bool firstShare) {
                selectRow(rowOfRecord(record));
                // The first share of a document opens the share-with dialog; later shares go
                // through the quick share.
                if (firstShare)
                    m_commands->shareOneWith(nullptr);
                else
                    m_commands->shareOne(nullptr);
            });
}

void TQSharedFilesController::rowLinkClicked(const ManagedObjectPtr&)
{
    // The record goes unused: clickLink works from the selected row.
    m_commands->clickLink(nullptr);
}

void TQSharedFilesController::setSharingEnabled(bool enabled)
{
    // Forwarded only when the delegate exists; installRowDelegate applies the stored flag to a
    // delegate made later.
    m_sharingEnabled = enabled;
    if (m_rowDelegate)
        m_rowDelegate->setSharingEnabled(enabled);
}

void TQSharedFilesController::awakeFromNib()
{
    // Needs the row delegate made already, since m_rowDelegate is dereferenced below without a
    // check.
    TQTableViewController::awakeFromNib();
    // The menu is localized before the delegate gets it.
    StringTable::localizeMenu(rowMenu());
    m_rowDelegate->setRowMenu(rowMenu());
    // Reapplies a value that may have been set before the table existed.
    setSelectionEnabled(m_selectionEnabled);
    // A document that leaves the list stays where it stood while the pointer is over the rows.
    holdRowsInPlace();
    TQTableView* list = tableView();
    // Opens the selected row; the double-clicked row has been selected by the click.
    connect(list, &QAbstractItemView::doubleClicked, this, [this] { m_commands->open(nullptr); });
    // Scrolling moves the rows away from an open quick-share popover: it lets go of its row.
    connect(list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        // The window is posted as the object so that only its own popover is told to let go.
        NotificationCenter::defaultCenter().post(
            TQNavigationController::kQuickShareDialogShouldDetachNotification,
            QVariant::fromValue<QObject*>(view()->window()));
    });
}

void TQSharedFilesController::viewDidInstall()
{
    // The base install runs first; the commands are inserted behind the table only when absent, so
    // a list installed again does not get them twice.
    TQTableViewController::viewDidInstall();
    // The commands answer after the list.
    if (!ResponderChain::respondersBehind(table()).contains(m_commands))
        ResponderChain::insertResponder(table(), m_commands);
}

void TQSharedFilesController::viewDidUninstall()
{
    TQTableViewController::viewDidUninstall();
}

void TQSharedFilesController::setSortDescriptor(const std::optional<SortDescriptor>& descriptor)
{
    // The base stores the descriptor; the provider then gets it as a one-item list, or an empty
    // list when there is none.
    TQViewController::setSortDescriptor(descriptor);
    // The constructor sets the provider before it sets the sort, so the first descriptor reaches
    // the provider too.
    if (dataProvider())
        dataProvider()->setSortDescriptors(descriptor ? QList<SortDescriptor>{*descriptor}
                                                      : QList<SortDescriptor>{});
}

QString TQSharedFilesController::noSearchString() const
{
    return StringTable::text(QStringLiteral("NoSearchItems"));
}

void TQSharedFilesController::arrangedObjectsDidChange()
{
    const int rows = dataProvider() ? dataProvider()->count() : 0;
    const RowSelection& selected = rowSelection();
    // With 5 rows, no selection and a group header at row 0, row 1 is selected: the first document
    // under the first header. A selection made only of row 0 is moved the same way.
    if (rows > 1 && (selected.isEmpty() || (selected.count() == 1 && selected.first() == 0)) && isGroupRow(0))
        selectRow(1);
    refresh();
}

void TQSharedFilesController::refresh()
{
    // Row heights are noted before the base refresh, because headers are lower than document rows.
    noteHeightOfRows();
    TQTableViewController::refresh();
}

void TQSharedFilesController::noteHeightOfRows()
{
    TQTableView* list = tableView();
    // Returns without work when there is no table or provider, or when the table shows another
    // model.
    if (!list || !dataProvider() || list->model() != dataProvider())
        return;
    list->noteHeightOfAllRows();
}

// --- Rows ---

ManagedObjectPtr TQSharedFilesController::recordAtRow(int row) const
{
    // A row kept in place for a document that left the list is acted on by no command.
    if (!dataProvider() || row < 0 || row >= dataProvider()->count() || isGroupRow(row) ||
        dataProvider()->isRemovedRow(row))
        return nullptr;
    return dataProvider()->objectAtRow(row);
}

int TQSharedFilesController::rowOfRecord(const ManagedObjectPtr& record) const
{
    // -1 for a null record or without a provider; otherwise the provider's row for the record's
    // objectID.
    return record && dataProvider() ? dataProvider()->rowOfObjectID(record->objectID()) : -1;
}

int TQSharedFilesController::selectedRow() const
{
    const RowSelection& rows = rowSelection();
    if (rows.isEmpty())
        return -1;
    // The const_cast is needed because isViewLoaded and table are not const.
    auto* self = const_cast<TQSharedFilesController*>(this);
    QAbstractItemView* list = self->isViewLoaded() ? self->table() : nullptr;
    const int current = list && list->selectionModel() ? list->selectionModel()->currentIndex().row() : -1;
    // The current row wins when it is selected: rows {2, 5} with current row 5 give 5, with
    // current row 7 they give 5, the last selected.
    return rows.contains(current) ? current : rows.last();
}

ManagedObjectPtr TQSharedFilesController::selectedRecord() const
{
    return recordAtRow(selectedRow());
}

int TQSharedFilesController::clickedRow() const
{
    auto* self = const_cast<TQSharedFilesController*>(this);
    TQTableView* list = self->isViewLoaded() ? self->tableView() : nullptr;
    // -1 unless a QMenu is the active popup, so the last clicked row counts only while a
    // contextual menu is open.
    if (!list || !qobject_cast<QMenu*>(QApplication::activePopupWidget()))
        return -1;
    const int row = list->lastClickedRow();
    // A stale click beyond the current rows also gives -1.
    return row >= 0 && dataProvider() && row < dataProvider()->count() ? row : -1;
}

bool TQSharedFilesController::isGroupRow(int row) const
{
    const auto* grouped = files();
    // False when the provider is not the grouped one.
    return grouped && row >= 0 && row < grouped->count() && grouped->isGroupRow(row);
}

bool TQSharedFilesController::tableViewShouldSelectRow(int row)
{
    // Goes to the base; the table-delegate overload below is the one that refuses headers.
    return TQTableViewController::tableViewShouldSelectRow(row);
}

// --- Table delegate ---

bool TQSharedFilesController::respondsTo(Method method) const
{
    // Only these four delegate methods are answered; the table calls no other.
    switch (method) {
    case ShouldSelectRow:
    case WillDisplayMenu:
    case Open:
    case DeleteEntity:
        return true;
    default:
        return false;
    }
}

bool TQSharedFilesController::tableViewShouldSelectRow(TQTableView*, int row)
{
    // Headers and rows kept for removed documents cannot be selected.
    return !isGroupRow(row) && !(dataProvider() && dataProvider()->isRemovedRow(row));
}

void TQSharedFilesController::tableViewWillDisplayMenu(TQTableView*, QMenu* menu, const QList<int>& rows)
{
    m_menus->willDisplayMenu(menu, rows);
}

void TQSharedFilesController::open(TQTableView*)
{
    m_commands->open(nullptr);
}

void TQSharedFilesController::deleteEntity(TQTableView*)
{
    m_commands->deleteEntity(nullptr);
}

void TQSharedFilesController::deleteEntity(QObject* sender)
{
    m_commands->deleteEntity(sender);
}

void TQSharedFilesController::editEntity(QObject* sender)
{
    m_commands->editEntity(sender);
}

void TQSharedFilesController::share(QObject* sender)
{
    m_commands->share(sender);
}

const CommandTable& TQSharedFilesController::commands()
{
    using L = TQSharedFilesController;
    // Built once from the base table, adding validators for editEntity and share; menus() loads
    // the view when needed.
    static const CommandTable table =
        CommandTableOf<L>(TQTableViewController::commands())
            .also(Commands::editEntity, [](L& list, QObject* item) { return list.menus()->canOpen(item); })
            .also(Commands::share, [](L& list, QObject* item) { return list.menus()->canShare(item); });
    return table;
}

} // namespace tavrel

#include "documents/TQAllItemsController.h"

#include "chrome/TQFloatingLabelController.h"
#include "controls/PullToRefreshScrollView.h"
#include "controls/SpinningIndicator.h"
#include "controls/TQBigDocumentTableCell.h"
#include "controls/TQDynamicPhotoSubcell.h"
#include "controls/TQGroupWrapper.h"
#include "controls/TQHoverdAdaptorButtonCell.h"
#include "controls/TQHoveredPopUpButtonCell.h"
#include "controls/TQLinkTitleSubcell.h"
#include "controls/TQMailToImageTransformer.h"
#include "controls/TQStateItemCell.h"
#include "controls/TQTableView.h"
#include "controls/TQTitledGroupTableCell.h"
#include "documents/DocumentCommandSupport.h"
#include "documents/DocumentRowDelegate.h"
#include "documents/TQAllItemsCommands.h"
#include "documents/TQAllItemsDragging.h"
#include "documents/TQAllItemsFilteringViewController.h"
#include "documents/TQAllItemsQuickLook.h"
#include "documents/TQAllItemsRowMenus.h"
#include "documents/TQAllItemsValidation.h"
#include "lists/RowPrototypes.h"
#include "lists/TQTimeGroupedFilesController.h"
#include "model/File.h"
#include "model/GeneralACLPermission.h"
#include "model/Mail.h"
#include "model/TQPreferencesManager.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/ui/CellItemDelegate.h"
#include "platform/ui/CommandValidation.h"
#include "platform/ui/CurrentEvent.h"
#include "platform/ui/ImageRegistry.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/RowSelection.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/UserInterfaceItem.h"
#include "window/IPersonView.h"
#include "window/TQMainWindowController.h"
#include "window/TQNavigationController.h"
#include "window/ViewClasses.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QMenu>
#include <QModelRoleDataSpan>
#include <algorithm>

namespace tavrel {

namespace {

const QString kContactViewClass = QStringLiteral("TQContactViewController");

} // namespace

TQAllItemsController::TQAllItemsController(const QString& nibName, QObject* parent)
    : TQFirstLevelViewController(nibName, parent), m_commands(new TQAllItemsCommands(this)),
      m_quickLook(new TQAllItemsQuickLook(this)), m_dragging(new TQAllItemsDragging(this))
{
    if (TQPreferencesManager* preferences = TQPreferencesManager::sharedManager())
        m_hiddenFiles = preferences->hiddenFilesInFolder();
    // Without a session the list stays empty, but it always has its provider.
    setDataProvider(new TQTimeGroupedFilesController(managedObjectContext()));
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.addObserver(
        this, TQMainWindowController::kFileInFoldersVisibilityNotification, QVariant(),
        [this](const Notification& notification) { onToggleFilesInsideFolders(notification); });
}

TQAllItemsController::~TQAllItemsController()
{
    NotificationCenter::defaultCenter().removeObserver(this);
}

// --- Set-up ---

QWidget* TQAllItemsController::loadView()
{
    QWidget* view = TQFirstLevelViewController::loadView();
    m_rowMenus = new TQAllItemsRowMenus(this, view);
    m_rowDelegate->setRowMenus(m_rowMenus->rowMenu(), m_rowMenus);
    // The spinner Quick Look shows over the list while a preview downloads.
    m_quickLookProgress = new SpinningIndicator(view);
    m_quickLookProgress->setObjectName(QStringLiteral("quickLookProgress"));
    m_quickLookProgress->hide();
    return view;
}

QAbstractItemView* TQAllItemsController::makeTable(QWidget* parent)
{
    // The list lies in a scroll view that a pull past its top refreshes.
    auto* pulling = new PullToRefreshScrollView(parent);
    pulling->setObjectName(QStringLiteral("pullToRefresh"));
    pulling->setFrameShape(QFrame::NoFrame);
    auto* table = new TQTableView;
    pulling->setDocumentView(table);
    pulling->setDelegate(this);
    table->setRowHeight(int(TQBigDocumentTableCell::minCellHeight()));
    table->setTableDelegate(this);
    table->setDropDelegate(m_dragging);
    m_rowDelegate = makeRowDelegate(table);
    m_rowDelegate->setCommandTarget(this);
    // A row's own controls are enabled as the menu items of their commands are, for the row's record.
    m_rowDelegate->setValidation([this](QLatin1String command, const ManagedObjectPtr& record) {
        UserInterfaceItem::setCommand(&m_rowItem, command);
        UserInterfaceItem::setRepresentedObject(&m_rowItem, QVariant::fromValue(record));
        return m_commands && ResponderChain::validate(command, &m_rowItem, m_commands);
    });
    table->setRowDelegate(m_rowDelegate);
    // The row's own buttons act on the row last pressed, sent from the list.
    connect(m_rowDelegate, &DocumentRowDelegate::titleClicked, this,
            [this] { m_commands->showPreview(hostWidget()); });
    connect(m_rowDelegate, &DocumentRowDelegate::shareClicked, this, [this] { shareOneWith(hostWidget()); });
    connect(m_rowDelegate, &DocumentRowDelegate::moreItemsClicked, this,
            [this] { m_commands->showItemContacts(hostWidget()); });
    connect(m_rowDelegate, &DocumentRowDelegate::starClicked, this,
            [this] { m_commands->toggleStarStateOne(hostWidget()); });
    connect(m_rowDelegate, &DocumentRowDelegate::peopleClicked, this, [this] { unwindPhotos(hostWidget()); });
    return table;
}

DocumentRowDelegate* TQAllItemsController::makeRowDelegate(TQTableView* table)
{
    return new DocumentRowDelegate(table);
}

DocumentRowDelegate* TQAllItemsController::rowDelegate()
{
    view();
    return m_rowDelegate;
}

void TQAllItemsController::awakeFromNib()
{
    TQFirstLevelViewController::awakeFromNib();
    StringTable::localizeMenu(m_rowMenus->rowMenu());
    StringTable::localizeMenu(m_rowMenus->permissionMenu());
    TQTableView* list = tableView();
    // The row menu's items follow the rows they are about when it opens, answered from the table on.
    CommandValidation::attachToMenu(m_rowMenus->rowMenu(), list);
    list->setDragEnabled(true);
    list->setAcceptDrops(true);
    // What an empty list says stands over its table: a drag (and a click) goes through it to the table,
    // so documents and files can be dropped on a list that has no rows yet.
    for (QWidget* message : {noItemsView(), noSearchView()})
        if (message)
            message->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(list, &QAbstractItemView::doubleClicked, this, [this] { m_commands->executeFile(table()); });
    // While the pointer is over the rows, a change of the store (an upload, a restore, a
    // synchronisation) moves none of them: a click aimed a moment before lands on the row aimed at.
    // A new document comes last, one that went stays drawn as removed, until the pointer leaves.
    holdRowsInPlace();
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.addObserver(
        this, kShowEmailProfileNotification, QVariant(),
        [this](const Notification& notification) { onShowEmailProfileRequested(notification); });
    center.addObserver(this, TQMainWindowController::kNewDocumentCreatedNotification, QVariant(),
                       [this](const Notification& notification) { onNewDocumentCreated(notification); });
}

void TQAllItemsController::viewDidInstall()
{
    TQFirstLevelViewController::viewDidInstall();
    // The commands answer after the list.
    ResponderChain::insertResponder(table(), m_commands);
    tableDidBind();
}

void TQAllItemsController::tableDidBind()
{
    // The table's selection model is made anew when the first rows come: the one that lasts is followed.
    if (QItemSelectionModel* selection = table() ? table()->selectionModel() : nullptr)
        connect(selection, &QItemSelectionModel::selectionChanged, this,
                &TQAllItemsController::tableViewSelectionDidChange, Qt::UniqueConnection);
}

void TQAllItemsController::viewWillUninstall()
{
    TQFirstLevelViewController::viewWillUninstall();
}

QString TQAllItemsController::noSearchString() const
{
    return StringTable::text(QStringLiteral("NoSearchItems"));
}

Predicate TQAllItemsController::placePredicate() const
{
    return TQAllItemsFilteringViewController::allItemsPredicate(*this);
}

TQAllItemsRowMenus* TQAllItemsController::rowMenus()
{
    view();
    return m_rowMenus;
}

QMenu* TQAllItemsController::rowMenu()
{
    return rowMenus()->rowMenu();
}

TQFloatingLabelController* TQAllItemsController::labelController()
{
    if (!m_labelController) {
        m_labelController = new TQFloatingLabelController(this);
        TQFloatingLabelController::makeWindow(m_labelController, TQFloatingLabelController::kLabelArrow);
    }
    return m_labelController;
}

// --- Content ---

void TQAllItemsController::setSortDescriptor(const std::optional<SortDescriptor>& descriptor)
{
    TQViewController::setSortDescriptor(descriptor);
    changeRequest([this, &descriptor] {
        if (dataProvider())
            dataProvider()->setSortDescriptors(descriptor ? QList<SortDescriptor>{*descriptor}
                                                          : QList<SortDescriptor>{});
    });
}

void TQAllItemsController::changeRequest(const std::function<void()>& change)
{
    // A provider that follows the store fetches for a new request itself: a refresh would fetch the
    // same rows again. The views still follow once, even when the rows stayed (the subtitles follow the
    // sort).
    const bool fetches = dataProvider() && dataProvider()->automaticallyPreparesContent();
    const quint64 viewsBefore = m_viewsRefreshed;
    change();
    if (!isInstalled())
        return;
    if (!fetches)
        refresh();
    else if (m_viewsRefreshed == viewsBefore)
        refreshViews();
}

void TQAllItemsController::setDataProvider(ListModel* provider)
{
    if (provider == dataProvider())
        return;
    TQFirstLevelViewController::setDataProvider(provider);
    if (provider && sortDescriptor())
        provider->setSortDescriptors({*sortDescriptor()});
    if (!provider)
        return;
    // A row renamed in place asks for the rename of its record.
    provider->setRenameRequest([this](const ManagedObjectPtr& record, const QString& name) {
        m_commands->renameRecord(record, name);
    });
    // Its rows leave by dragging (TQAllItemsDragging writes what they carry).
    provider->setDragsRows(true);
}

void TQAllItemsController::setSearchString(const QString& searchString)
{
    // The provider's new rows arrive as a change of content, not as a call for a new fetch.
    const bool wasRefreshing = refreshingContent();
    setRefreshingContent(true);
    TQFirstLevelViewController::setSearchString(searchString);
    setRefreshingContent(wasRefreshing);
}

TQTimeGroupedFilesController* TQAllItemsController::groupedProvider() const
{
    return qobject_cast<TQTimeGroupedFilesController*>(dataProvider());
}

void TQAllItemsController::ptrScrollViewDidTriggerRefresh(QObject*)
{
    ResponderChain::send(Commands::fastUpdate, this);
}

// --- Refresh and selection ---

void TQAllItemsController::refresh()
{
    if (!isViewLoaded())
        return;
    setRefreshingContent(true);
    const quint64 viewsBefore = m_viewsRefreshed;
    // Rows just fetched that nothing can have changed since are not fetched again.
    if (dataProvider() && !fetchedRowsAreCurrent())
        dataProvider()->rearrangeObjects();
    // New rows have brought the views up to date already.
    if (m_viewsRefreshed == viewsBefore)
        refreshViews();
    setRefreshingContent(false);
}

void TQAllItemsController::refreshViews()
{
    if (!isViewLoaded())
        return;
    ++m_viewsRefreshed;
    noteHeightOfRows();
    TQFirstLevelViewController::refresh();
}

void TQAllItemsController::arrangedObjectsDidChange()
{
    // The provider holds its new rows already (a change of the store, the filter or the order): only
    // the views follow, fetching them again would give the same rows.
    if (refreshingContent()) {
        const int rows = dataProvider() ? dataProvider()->count() : 0;
        const RowSelection& selected = rowSelection();
        if (rows > 1 && (selected.isEmpty() || (selected.count() == 1 && selected.first() == 0)) &&
            isGroupRow(0))
            selectRow(1);
    }
    refreshViews();
}

void TQAllItemsController::noteHeightOfRows()
{
    TQTableView* list = tableView();
    if (!list || !dataProvider() || list->model() != dataProvider())
        return;
    list->noteHeightOfAllRows();
}

void TQAllItemsController::reactivate()
{
    selectFirstDocumentRow();
    goTop(nullptr);
}

void TQAllItemsController::selectFirstDocumentRow()
{
    const int rows = dataProvider() ? dataProvider()->count() : 0;
    if (rows == 0)
        return;
    selectRow(isGroupRow(0) && rows > 1 ? 1 : 0);
}

// --- Rows ---

ManagedObjectPtr TQAllItemsController::recordAtRow(int row) const
{
    // A row kept in place for a record that left the list is acted on by no command.
    if (!dataProvider() || isGroupRow(row) || dataProvider()->isRemovedRow(row))
        return nullptr;
    return dataProvider()->objectAtRow(row);
}

std::shared_ptr<const TQGroupWrapper> TQAllItemsController::groupAtRow(int row) const
{
    TQTimeGroupedFilesController* grouped = groupedProvider();
    return grouped ? grouped->groupAtRow(row) : nullptr;
}

int TQAllItemsController::rowOfRecord(const ManagedObjectPtr& record) const
{
    return record && dataProvider() ? dataProvider()->rowOfObjectID(record->objectID()) : -1;
}

QList<ManagedObjectPtr> TQAllItemsController::selectedRecords(int atMost) const
{
    QList<ManagedObjectPtr> records;
    for (const RowSelection::Span& span : rowSelection().spans())
        for (int row = span.first; row <= span.last && records.size() < atMost; ++row)
            if (ManagedObjectPtr record = recordAtRow(row))
                records.append(record);
    return records;
}

QList<ManagedObjectPtr> TQAllItemsController::selectedRecords() const
{
    QList<ManagedObjectPtr> records;
    // selectedRows() is in row order.
    for (const int row : selectedRows())
        if (ManagedObjectPtr record = recordAtRow(row))
            records.append(record);
    return records;
}

bool TQAllItemsController::hasUnsavedDocuments() const
{
    ManagedObjectContext* context = dataProvider() ? dataProvider()->managedObjectContext() : nullptr;
    return context && context->hasChangesForEntities({QStringLiteral("FileEntryAbstract")});
}

std::optional<DocumentFacts::Facts> TQAllItemsController::factsOfRow(int row) const
{
    return factsOfRow(row, hasUnsavedDocuments());
}

std::optional<DocumentFacts::Facts> TQAllItemsController::factsOfRow(int row, bool unsaved) const
{
    ListModel* provider = dataProvider();
    if (!provider || row < 0 || row >= provider->count() || isGroupRow(row) || provider->isRemovedRow(row))
        return std::nullopt;
    // A record changed and not saved says its facts itself: the rows keep those of their last fetch.
    ManagedObjectContext* context = provider->managedObjectContext();
    if (unsaved && context)
        if (const auto changed = std::dynamic_pointer_cast<FileEntryAbstract>(
                context->objectRegisteredForID(provider->arrangedObjectIDs().at(row)));
            changed && changed->hasChanges())
            return DocumentFacts::of(*changed, DocumentCommandSupport::username());
    if (TQTimeGroupedFilesController* grouped = groupedProvider())
        return grouped->factsOfRow(row);
    const auto entry = std::dynamic_pointer_cast<FileEntryAbstract>(recordAtRow(row));
    if (!entry)
        return std::nullopt;
    return DocumentFacts::of(*entry, DocumentCommandSupport::username());
}

void TQAllItemsController::forEachCommandRow(
    const std::function<void(int row, DocumentFacts::Facts facts)>& visit) const
{
    const bool unsaved = hasUnsavedDocuments();
    const RowSelection& selection = rowSelection();
    const int clicked = clickedRow();
    // The row a menu was opened on stands alone outside the selection.
    if (clicked >= 0 && !selection.contains(clicked)) {
        if (const auto facts = factsOfRow(clicked, unsaved)) {
            visit(clicked, *facts);
            return;
        }
    }
    forEachSelectedRow(visit);
}

void TQAllItemsController::forEachSelectedRow(
    const std::function<void(int row, DocumentFacts::Facts facts)>& visit) const
{
    const bool unsaved = hasUnsavedDocuments();
    // A copy: a visitor may change the selection.
    const QList<RowSelection::Span> spans = rowSelection().spans();
    for (const RowSelection::Span& span : spans)
        for (int row = span.first; row <= span.last; ++row)
            if (const auto facts = factsOfRow(row, unsaved))
                visit(row, *facts);
}

const SelectionFacts& TQAllItemsController::commandFacts() const
{
    TQTimeGroupedFilesController* grouped = groupedProvider();
    const RowSelection& selection = rowSelection();
    // A menu opened on a selected row is about the selection, as the toolbar is.
    const int clicked = clickedRow();
    const int alone = clicked >= 0 && !selection.contains(clicked) ? clicked : -1;
    const CommandFactsOrigin origin{selection.serial(), alone, grouped ? grouped->factsReading() : 0};
    // Without the provider's kept facts, or while documents are changed and not saved (their records
    // say their facts), what the records say may change at any time.
    if (grouped && m_commandFactsOrigin == origin && !hasUnsavedDocuments())
        return m_commandFacts;
    SelectionFacts::countGathering();
    SelectionFacts gathered;
    forEachCommandRow([&gathered](int row, DocumentFacts::Facts facts) { gathered.add(row, facts); });
    m_commandFacts = gathered;
    m_commandFactsOrigin = origin;
    return m_commandFacts;
}

int TQAllItemsController::clickedRow() const
{
    // The row a click or contextual menu is about, only while that menu is open: a row clicked
    // earlier says nothing about a later command.
    return qobject_cast<QMenu*>(QApplication::activePopupWidget()) ? pressedRow() : -1;
}

int TQAllItemsController::pressedRow() const
{
    TQTableView* table = const_cast<TQAllItemsController*>(this)->tableView();
    const int row = table ? table->lastClickedRow() : -1;
    return row >= 0 && dataProvider() && row < dataProvider()->count() ? row : -1;
}

TQTableView* TQAllItemsController::tableView()
{
    return qobject_cast<TQTableView*>(table());
}

bool TQAllItemsController::isGroupRow(int row) const
{
    TQTimeGroupedFilesController* grouped = groupedProvider();
    return grouped && row >= 0 && row < grouped->count() && grouped->isGroupRow(row);
}

qreal TQAllItemsController::heightOfRow(int row) const
{
    return isGroupRow(row) ? TQTitledGroupTableCell::minCellHeight()
                           : TQBigDocumentTableCell::minCellHeight();
}

bool TQAllItemsController::shouldTrackCellOfRow(int row) const
{
    return !isGroupRow(row);
}

bool TQAllItemsController::shouldEditRow(int row) const
{
    if (isGroupRow(row))
        return false;
    const QEvent::Type type = CurrentEvent::type();
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && CurrentEvent::key() == Qt::Key_Tab)
        return false;
    return true;
}

// --- Table delegate ---

bool TQAllItemsController::respondsTo(Method method) const
{
    switch (method) {
    case ShouldSelectRow:
    case Open:
    case DeleteEntity:
    case ActivateQuickLook:
    case WriteRows:
    case DragImage:
        return true;
    default:
        return false;
    }
}

bool TQAllItemsController::tableViewShouldSelectRow(TQTableView*, int row)
{
    return !isGroupRow(row) && !(dataProvider() && dataProvider()->isRemovedRow(row));
}

bool TQAllItemsController::tableViewShouldSelectRow(int row)
{
    return TQFirstLevelViewController::tableViewShouldSelectRow(row);
}

void TQAllItemsController::open(TQTableView*)
{
    m_commands->executeFile(table());
}

void TQAllItemsController::deleteEntity(TQTableView*)
{
    m_commands->deleteEntity(nullptr);
}

void TQAllItemsController::activateQuickLook(TQTableView*)
{
    m_quickLook->toggleQuickLook();
}

QMimeData* TQAllItemsController::tableViewMimeDataForRows(TQTableView*, const QList<int>& rows)
{
    return m_dragging->mimeDataForRows(rows);
}

QPixmap TQAllItemsController::dragImageForRows(TQTableView*, const QList<int>& rows, QPoint* offset)
{
    return m_dragging->dragImageForRows(rows, offset);
}

void TQAllItemsController::editEntity(QObject* sender)
{
    m_commands->editEntity(sender);
}

void TQAllItemsController::deleteEntity(QObject* sender)
{
    m_commands->deleteEntity(sender);
}

bool TQAllItemsController::grantsRight(const CommandRight& declared, QObject* item)
{
    return m_commands && m_commands->grantsRight(declared, item);
}

const QWidget* TQAllItemsController::onlineView()
{
    return m_commands ? m_commands->onlineView() : nullptr;
}

void TQAllItemsController::share(QObject* sender)
{
    m_commands->share(sender);
}

const CommandTable& TQAllItemsController::commands()
{
    using L = TQAllItemsController;
    static const CommandTable table = CommandTableOf<L>(TQFirstLevelViewController::commands())
                                          .also(Commands::editEntity, &TQAllItemsValidation::editEntity)
                                          .also(Commands::share, &TQAllItemsValidation::share)
                                          .on(Commands::shareOneWith, &L::shareOneWith)
                                          .on(Commands::unwindPhotos, &L::unwindPhotos)
                                          .on(Commands::rewindPhotos, &L::rewindPhotos)
                                          .on(Commands::showItemContacts, [](L& list, QObject* sender) {
                                              list.m_commands->showItemContacts(sender);
                                          });
    return table;
}

void TQAllItemsController::tableViewSelectionDidChange(const QItemSelection& selected)
{
    if (selected.isEmpty())
        return;
    const QEvent::Type type = CurrentEvent::type();
    const Qt::MouseButton button = CurrentEvent::button();
    const bool touched = (type == QEvent::MouseButtonRelease && button == Qt::LeftButton) ||
                         (type == QEvent::MouseButtonPress && button == Qt::RightButton) ||
                         type == QEvent::KeyPress;
    if (!touched)
        return;
    // Only the new ones are read, by the rows' kept facts.
    const bool unsaved = hasUnsavedDocuments();
    QList<ManagedObjectPtr> records;
    for (const QItemSelectionRange& range : selected)
        for (int row = range.top(); row <= range.bottom(); ++row)
            if (const auto facts = factsOfRow(row, unsaved); facts && (*facts & DocumentFacts::New))
                if (ManagedObjectPtr record = recordAtRow(row))
                    records.append(std::move(record));
    m_commands->clearNewMarks(records);
}

void TQAllItemsController::setCommands(TQAllItemsCommands* commands)
{
    if (!commands || commands == m_commands)
        return;
    delete m_commands;
    m_commands = commands;
}

QWidget* TQAllItemsController::hostWidget()
{
    return table() ? table()->viewport() : nullptr;
}

// --- Notifications ---

void TQAllItemsController::onToggleFilesInsideFolders(const Notification&)
{
    if (!isInstalled())
        return;
    if (TQPreferencesManager* preferences = TQPreferencesManager::sharedManager())
        m_hiddenFiles = preferences->hiddenFilesInFolder();
    changeRequest([this] { filterDidChange(); });
}

void TQAllItemsController::onShowEmailProfileRequested(const Notification& notification)
{
    TQNavigationController* stack = navigationController();
    if (!stack || !isInstalled())
        return;
    auto* contact = ViewClasses::make<TQViewController>(kContactViewClass);
    auto* person = dynamic_cast<IPersonView*>(contact);
    if (!person) {
        delete contact;
        return;
    }
    person->setEmail(std::dynamic_pointer_cast<Mail>(notification.object().value<ManagedObjectPtr>()));
    stack->pushOwnedController(contact);
}

void TQAllItemsController::onNewDocumentCreated(const Notification& notification)
{
    if (!isInstalled())
        return;
    table()->setFocus(Qt::OtherFocusReason);
    refresh();
    const ManagedObjectPtr record = notification.object().value<ManagedObjectPtr>();
    int row = rowOfRecord(record);
    // A long list may still be reading the new record's row.
    if (row < 0 && dataProvider() && dataProvider()->catchUpWithStore())
        row = rowOfRecord(record);
    if (row < 0)
        return;
    selectRow(row);
    if (TQTableView* list = tableView())
        list->editRow(row);
}

// --- The people strip ---

void TQAllItemsController::shareOneWith(QObject* sender)
{
    m_commands->shareOneWith(sender);
}

} // namespace tavrel

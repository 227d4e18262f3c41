/*
 * Controls the all-contacts list: a table of Mail records from a TQAlphaGroupedContactsController,
 * with letter header rows that are never selectable. Row commands (profile, favourite, edit, vCard
 * export, hide) come from a row menu and a command table. They act on the row under an open
 * context menu, or otherwise on the selection, and send changes through ActionRequests with
 * operationDidFinishWithResult as completion. Dropping documents or files on a person shares them
 * in the role chosen on a flyer of buttons. loadView relies on the row delegate that makeTable
 * creates.
 */
#include "contacts/TQAllContactsController.h"

#include "actions/DocumentActions.h"
#include "common/FilePanels.h"
#include "contacts/ContactRowDelegate.h"
#include "contacts/ContactVCards.h"
#include "contacts/TQAlphaGroupedContactsController.h"
#include "contacts/TQContactViewController.h"
#include "contacts/TQEditMailController.h"
#include "controls/TQDraggingMatrix.h"
#include "controls/TQFlyerTableView.h"
#include "controls/TQHostView.h"
#include "controls/TQHoverdAdaptorButtonCell.h"
#include "controls/TQLinkTitleSubcell.h"
#include "controls/TQSimpleBigContactTableCell.h"
#include "controls/TQTitledGroupTableCell.h"
#include "controls/TQUISettings.h"
#include "model/FileEntryAbstract.h"
#include "model/Mail.h"
#include "model/TQACLEntry.h"
#include "platform/system/DMTracker.h"
#include "platform/system/TQLog.h"
#include "platform/ui/CellItemDelegate.h"
#include "platform/ui/DragBus.h"
#include "platform/ui/Drawing.h"
#include "platform/ui/ImageRegistry.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/RowSelection.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/UserInterfaceItem.h"
#include "window/ActionRequests.h"
#include "window/TQMainWindowController.h"
#include "window/TQNavigationController.h"
#include "window/ViewClasses.h"

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMimeData>
#include <QModelRoleDataSpan>
#include <QPointer>

namespace tavrel {

namespace {

QString identifier(const char* verb)
{
    // The verb joined to a fresh number, so the verb "delete" with number 7 gives "delete_7" as
    // the request's identifier.
    return QStringLiteral("%1_%2").arg(QLatin1String(verb)).arg(ActionRequests::uniqueNumber());
}

void trackMenuEvent(QObject* sender, const QString& selector)
{
    // Only calls coming from a QAction, that is from a menu, are recorded. A null sender or
    // another object is not tracked.
    if (qobject_cast<QAction*>(sender))
        DMTracker::defaultTracker()->trackEventInCategory(QStringLiteral("Action"),
                                                          QStringLiteral("ContextualMenu"), selector);
}

QVariantList mailValues(const QList<std::shared_ptr<Mail>>& mails)
{
    QVariantList values;
    for (const auto& mail : mails)
        values.append(QVariant::fromValue(ManagedObjectPtr(mail)));
    return values;
}

// A role of the flyer: its icon turns to the active one while a drag is over it.
std::shared_ptr<Cell> flyerCell(const QString& key, const QString& icon)
{
    auto cell = std::make_shared<Cell>(StringTable::text(key));
    cell->setFont(Drawing::font(11, QFont::Bold));
    // Pixmap names are the icon plus a suffix, so "icon-edit" loads "icon-edit-regular" and
    // "icon-edit-active" at 16 by 16.
    cell->setImage(ImageRegistry::pixmap(icon + QStringLiteral("-regular"), QSizeF(16, 16)));
    cell->setAlternateImage(ImageRegistry::pixmap(icon + QStringLiteral("-active"), QSizeF(16, 16)));
    // Dark on the flyer's light ground, whatever the palette of the views around the list.
    cell->setTextColor(TQUISettings::rowTitleTextColor());
    return cell;
}

} // namespace

TQAllContactsController::TQAllContactsController(const QString& nibName, QObject* parent)
    : TQFirstLevelViewController(nibName, parent)
{
    setTitle(StringTable::text(QStringLiteral("AllContactsBack")));
    // contacts() casts this provider back, so replacing it with another type makes contacts() null
    // and the row helpers report no mail and no headers.
    setDataProvider(new TQAlphaGroupedContactsController(managedObjectContext()));
}

TQAllContactsController::~TQAllContactsController() = default;

TQAlphaGroupedContactsController* TQAllContactsController::contacts() const
{
    return qobject_cast<TQAlphaGroupedContactsController*>(dataProvider());
}

QString TQAllContactsController::noSearchString() const
{
    return StringTable::text(QStringLiteral("NoSearchContacts"));
}

// --- Set-up ---

QWidget* TQAllContactsController::loadView()
{
    // m_rowDelegate must already exist from makeTable. The menu is parented to the view, and each
    // entry gets a localized title and the command it sends.
    QWidget* view = TQFirstLevelViewController::loadView();
    m_rowMenu = new QMenu(view);
    m_rowDelegate->setRowMenu(m_rowMenu);
    m_rowMenu->setObjectName(QStringLiteral("rowMenu"));
    const auto add = [this](const char* key, QLatin1String command) {
        m_rowMenu->addAction(
            UserInterfaceItem::makeAction(StringTable::text(QLatin1String(key)), command, m_rowMenu));
    };
    add("ShowProfile", Commands::showProfile);
    add("AddToFavorites", Commands::toggleFavoriteState);
    m_rowMenu->addSeparator();
    add("EditContact", Commands::editContact);
    add("ExportVCard", Commands::exportTovCard);
    m_rowMenu->addSeparator();
    add("HideContact", Commands::deleteContact);
    return view;
}

QAbstractItemView* TQAllContactsController::makeTable(QWidget* parent)
{
    auto* table = new TQFlyerTableView(parent);
    table->setObjectName(QStringLiteral("contactsTable"));
    // Rows start at the big contact cell's minimum height; noteHeightOfRows later asks the table
    // to recompute them.
    table->setRowHeight(int(TQBigContactTableCell::minCellHeight()));
    table->setTableDelegate(this);
    table->setDropDelegate(this);
    // -1 means no row is marked as the drop target yet.
    table->setDropTarget(-1);
    table->setAcceptDrops(true);
    m_rowDelegate = new ContactRowDelegate(table);
    m_rowDelegate->setCommandTarget(this);
    // The simple layout follows rowsLayout() == 0. awakeFromNib applies it again.
    m_rowDelegate->setSimpleLayout(rowsLayout() == 0);
    table->setRowDelegate(m_rowDelegate);
    // A profile click in a row goes through showProfile, which picks the clicked, tracked or
    // selected person.
    connect(m_rowDelegate, &ContactRowDelegate::profileClicked, this, [this] { showProfile(nullptr); });
    // People drag out as vCard files.
    table->setDragEnabled(true);
    m_flyer = new TQHostView;
    m_flyer->setObjectName(QStringLiteral("permissionFlyer"));
    m_flyer->setBackgroundColor(QColor(0xF7, 0xF7, 0xF7));
    // The matrix starts with the edit and view role buttons. fitFlyerToDocuments adds or removes a
    // third, commenter button.
    m_matrix = new TQDraggingMatrix(m_flyer);
    // The role buttons stand across the whole row the flyer covers.
    auto* flyerLayout = new QHBoxLayout(m_flyer);
    flyerLayout->setContentsMargins(0, 0, 0, 0);
    flyerLayout->addWidget(m_matrix);
    m_matrix->setDropDelegate(this);
    m_matrix->setAcceptDrops(true);
    m_matrix->setCells({flyerCell(QStringLiteral("CanEdit"), QStringLiteral("icon-edit")),
                        flyerCell(QStringLiteral("CanView"), QStringLiteral("icon-viewer"))});
    table->setFlyer(m_flyer);
    // The flyer is a window of its own, not the table's child: it goes with the table.
    QObject::connect(table, &QObject::destroyed,
                     [flyer = QPointer<TQHostView>(m_flyer)] { delete flyer.data(); });
    return table;
}

void TQAllContactsController::awakeFromNib()
{
    TQFirstLevelViewController::awakeFromNib();
    StringTable::localizeMenu(m_rowMenu);
    m_rowDelegate->setSimpleLayout(rowsLayout() == 0);
    // Double clicks open a profile only on rows that map to a mail.
    connect(table(), &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (mailAtRow(index.row()))
            showProfile(nullptr);
    });
    if (TQAlphaGroupedContactsController* provider = contacts())
        provider->setGroupping(!m_disableGroupping);
    // The default order is by display name, ascending and localized case-insensitive.
    setSortDescriptor(SortDescriptor(QStringLiteral("displayName"), true,
                                     SortDescriptor::Comparison::LocalizedCaseInsensitive));
}

void TQAllContactsController::viewDidInstall()
{
    // A list that is not in a view tree yet installs when it is.
    if (!view()->parentWidget())
        return;
    TQFirstLevelViewController::viewDidInstall();
}

void TQAllContactsController::viewWillUninstall()
{
    TQFirstLevelViewController::viewWillUninstall();
}

void TQAllContactsController::setSortDescriptor(const std::optional<SortDescriptor>& descriptor)
{
    // The base is told even when there is no provider yet.
    TQFirstLevelViewController::setSortDescriptor(descriptor);
    if (!dataProvider())
        return;
    // The address settles people of one name, so the order never depends on the store's whim.
    QList<SortDescriptor> descriptors;
    // With no descriptor the provider gets an empty list. Otherwise two people both named "Ann
    // Lee" fall back to their addresses, compared case-insensitively.
    if (descriptor)
        descriptors = {*descriptor, SortDescriptor(QStringLiteral("address"), true,
                                                   SortDescriptor::Comparison::CaseInsensitive)};
    dataProvider()->setSortDescriptors(descriptors);
}

void TQAllContactsController::setSearchString(const QString& searchString)
{
    TQFirstLevelViewController::setSearchString(searchString);
    // A list that is not installed only stores the string and filters on its next refresh.
    if (isInstalled())
        refresh();
}

void TQAllContactsController::refresh()
{
    if (!isViewLoaded())
        return;
    // The provider is rearranged only when its fetched rows are stale, so repeated refreshes do
    // not resort unchanged data.
    if (dataProvider() && !fetchedRowsAreCurrent())
        dataProvider()->rearrangeObjects();
    noteHeightOfRows();
    TQFirstLevelViewController::refresh();
    // A list shown with nothing selected starts on its first person, header or not.
    if (isInstalled() && rowSelection().isEmpty() && table()->model() == dataProvider())
        selectFirstContactRow();
}

void TQAllContactsController::arrangedObjectsDidChange()
{
    const int rows = dataProvider() ? dataProvider()->count() : 0;
    const RowSelection& selected = rowSelection();
    // Rows "A", "Ann Lee" with nothing selected, or only the header row 0, move the selection to
    // row 1. A single header row is left alone.
    if (rows > 1 && (selected.isEmpty() || (selected.count() == 1 && selected.first() == 0)) && isGroupRow(0))
        selectRow(1);
    noteHeightOfRows();
    // The base refresh is called directly, skipping this class's rearranging and first-row
    // selection.
    TQFirstLevelViewController::refresh();
}

void TQAllContactsController::noteHeightOfRows()
{
    TQFlyerTableView* list = flyerTable();
    // Heights are recomputed only on a flyer table that shows this provider.
    if (!list || !dataProvider() || list->model() != dataProvider())
        return;
    list->noteHeightOfAllRows();
}

void TQAllContactsController::reactivate()
{
    // Selects the first person, then scrolls to the top.
    selectFirstContactRow();
    goTop(nullptr);
}

void TQAllContactsController::selectFirstContactRow()
{
    const int rows = dataProvider() ? dataProvider()->count() : 0;
    if (rows > 0)
        selectRow(isGroupRow(0) && rows > 1 ? 1 : 0);
}

TQFlyerTableView* TQAllContactsController::flyerTable()
{
    return qobject_cast<TQFlyerTableView*>(table());
}

QMenu* TQAllContactsController::rowMenu()
{
    // Touching view() loads it, so m_rowMenu exists before it is returned.
    view();
    return m_rowMenu;
}

// --- Rows ---

std::shared_ptr<Mail> TQAllContactsController::mailAtRow(int row) const
{
    TQAlphaGroupedContactsController* provider = contacts();
    // Null when there is no grouped provider.
    return provider ? provider->mailAtRow(row) : nullptr;
}

bool TQAllContactsController::isGroupRow(int row) const
{
    TQAlphaGroupedContactsController* provider = contacts();
    return provider && provider->isGroupRow(row);
}

int TQAllContactsController::clickedRow() const
{
    // A row counts as clicked only while a QMenu is the active popup, that is while a context menu
    // is open. Rows without a mail, such as headers, give -1.
    if (!qobject_cast<QMenu*>(QApplication::activePopupWidget()))
        return -1;
    // table() is not const, hence the const_cast.
    auto* list = qobject_cast<TQTableView*>(const_cast<TQAllContactsController*>(this)->table());
    const int row = list ? list->lastClickedRow() : -1;
    return mailAtRow(row) ? row : -1;
}

QList<std::shared_ptr<Mail>> TQAllContactsController::selectedMails() const
{
    QList<std::shared_ptr<Mail>> mails;
    // Selected rows that map to no mail, such as headers, are dropped.
    for (const int row : selectedRows())
        if (auto mail = mailAtRow(row))
            mails.append(mail);
    return mails;
}

QList<std::shared_ptr<Mail>> TQAllContactsController::clickedOrSelectedMails() const
{
    const int clicked = clickedRow();
    // The context-menu row wins even when it lies outside the selection.
    if (clicked >= 0)
        return {mailAtRow(clicked)};
    return selectedMails();
}

bool TQAllContactsController::tableViewShouldSelectRow(int row)
{
    // Headers are refused first; other rows defer to the base rule.
    return !isGroupRow(row) && TQFirstLevelViewController::tableViewShouldSelectRow(row);
}

// --- Table delegate ---

bool TQAllContactsController::respondsTo(TQTableViewDelegate::Method method) const
{
    // Only these three table delegate methods are answered as supported.
    switch (method) {
    case ShouldSelectRow:
    case Open:
    case DeleteEntity:
        return true;
    default:
        return false;
    }
}

bool TQAllContactsController::tableViewShouldSelectRow(TQTableView*, int row)
{
    // This delegate overload refuses only headers and does not consult the base.
    return !isGroupRow(row);
}

void TQAllContactsController::open(TQTableView*)
{
    showProfile(nullptr);
}

void TQAllContactsController::deleteEntity(TQTableView*)
{
    // A null sender keeps the menu tracking off for keyboard deletes from the table.
    deleteEntity(static_cast<QObject*>(nullptr));
}

// --- Commands ---

void TQAllContactsController::showProfile(QObject*)
{
    const int clicked = clickedRow();
    auto* list = qobject_cast<TQTableView*>(table());
    // The row is chosen in this order: the context-menu row; otherwise the last clicked row, if it
    // holds a mail while the cell delegate tracks a cell; otherwise the first selected person.
    int row = clicked;
    if (row < 0 && list && list->lastClickedRow() >= 0 && mailAtRow(list->lastClickedRow()) &&
        list->cellDelegate() && list->cellDelegate()->trackingCell())
        row = list->lastClickedRow();
    const std::shared_ptr<Mail> mail = row >= 0 ? mailAtRow(row) : selectedMails().value(0);
    if (!mail)
        return;
    TQLog("Show details: %@", mail->displayName());
    TQNavigationController* stack = navigationController();
    // The page is made through the class registry, so a missing registration quietly shows
    // nothing.
    auto* page = ViewClasses::make<TQContactViewController>(TQMainWindowController::kContactViewClass);
    if (!page)
        return;
    page->setEmail(mail);
    // The navigation stack takes the page. Without a stack nothing owns it, so it is deleted.
    if (stack)
        stack->pushOwnedController(page);
    else
        delete page;
}

void TQAllContactsController::updateMails(const QList<std::shared_ptr<Mail>>& mails,
                                          const ContactActions::MailChange& change, const char* verb)
{
    // An empty list sends no request.
    if (mails.isEmpty())
        return;
    ActionRequests::execute(
        ContactActions::updateMails({identifier(verb), this}, mailValues(mails), change),
        Invocation::invocationForMethod(this, &TQAllContactsController::operationDidFinishWithResult));
}

void TQAllContactsController::toggleFavoriteState(QObject* sender)
{
    trackMenuEvent(sender, Commands::toggleFavoriteState);
    const QList<std::shared_ptr<Mail>> mails = selectedMails();
    // One unstarred person is enough to star all of them, so a favourite plus a non-favourite both
    // become favourites. Only when all are starred does it unstar. A favourite value that is not
    // true counts as unstarred.
    bool anyNotFavourite = false;
    for (const auto& mail : mails)
        anyNotFavourite = anyNotFavourite || !mail->favorite().toBool();
    updateMails(mails, ContactActions::MailChange::ofFavorite(anyNotFavourite), "favorites");
}

void TQAllContactsController::editContact(QObject* sender)
{
    trackMenuEvent(sender, Commands::editContact);
    editEntity(sender);
}

void TQAllContactsController::editEntity(QObject*)
{
    // The last selected person. value(-1) on an empty selection gives null, so nothing opens.
    const std::shared_ptr<Mail> mail = selectedMails().value(selectedMails().size() - 1);
    if (!mail)
        return;
    auto* editor = ViewClasses::make<TQEditMailController>(TQMainWindowController::kMailEditorClass);
    if (!editor)
        return;
    editor->setEmail(mail);
    editor->showWindowModalToWindow(view()->window());
}

void TQAllContactsController::deleteContact(QObject* sender)
{
    trackMenuEvent(sender, Commands::deleteContact);
    // The qualified call always runs this class's deleteEntity, not an override.
    TQAllContactsController::deleteEntity(sender);
}

void TQAllContactsController::deleteEntity(QObject*)
{
    // People are never deleted from the service here: the row is hidden.
    updateMails(clickedOrSelectedMails(), ContactActions::MailChange::ofVisible(false), "delete");
    DMTracker::defaultTracker()->trackEventInCategory(QStringLiteral("Toolbar"), QStringLiteral("Delete"),
                                                      QStringLiteral("Contact"));
}

void TQAllContactsController::exportTovCard(QObject* sender)
{
    trackMenuEvent(sender, Commands::exportTovCard);
    QList<std::shared_ptr<Mail>> mails = selectedMails();
    const int clicked = clickedRow();
    // A context-menu row outside the selection exports only that person. A row inside the
    // selection exports the whole selection.
    if (clicked >= 0 && !rowSelection().contains(clicked))
        mails = {mailAtRow(clicked)};
    if (mails.isEmpty())
        return;
    QFileDialog* panel = FilePanels::folderPanel(view(), QStringLiteral("ChooseVCardFolder"));
    panel->setObjectName(QStringLiteral("vCardPanel"));
    // The panel answers later, so the people are captured by value when the menu acts.
    connect(panel, &QFileDialog::fileSelected, this,
            [this, mails](const QString& folder) { exportVCards(mails, folder); });
    panel->open();
}

QStringList TQAllContactsController::exportVCards(const QList<std::shared_ptr<Mail>>& mails,
                                                  const QString& folder)
{
    TQLog("Exporting vCards...");
    // Returns only the paths of cards actually written.
    return ContactVCards::writeVCards(mails, folder);
}

void TQAllContactsController::shareFiles(QObject*)
{
    const std::shared_ptr<Mail> mail = mailAtRow(clickedRow());
    if (mail)
        TQLog("[!] Not implemented: Share new files for <%@>", mail->displayName());
}

void TQAllContactsController::share(QObject*)
{
    TQLog("[!] Not implemented: %@", QString(Commands::share));
}

void TQAllContactsController::showSharedFiles(QObject*) {}

void TQAllContactsController::newGroup(QObject*) {}

const CommandTable& TQAllContactsController::commands()
{
    using Self = TQAllContactsController;
    const auto never = [](Self&, QObject*) { return false; };
    // Built once and extended from the base table. Each command is bound to its action and
    // validator. editEntity and deleteEntity carry the same validators as editContact and
    // deleteContact. The never validator makes the sharing and group commands always fail
    // validation.
    static const CommandTable table =
        CommandTableOf<Self>(TQFirstLevelViewController::commands())
            .on(Commands::showProfile, &Self::showProfile, &Self::hasClickedOrSelectedMail)
            .on(Commands::showDetails, &Self::showDetails)
            .on(Commands::open, qOverload<QObject*>(&Self::open))
            .on(Commands::toggleFavoriteState, &Self::toggleFavoriteState, &Self::validateFavoriteState)
            .on(Commands::editContact, &Self::editContact, &Self::hasOneSelectedMail)
            .also(Commands::editEntity, &Self::hasOneSelectedMail)
            .on(Commands::deleteContact, &Self::deleteContact, &Self::hasClickedOrSelectedMail)
            .also(Commands::deleteEntity, &Self::hasClickedOrSelectedMail)
            .on(Commands::exportTovCard, &Self::exportTovCard, &Self::hasClickedOrSelectedMail)
            .on(Commands::shareFiles, &Self::shareFiles, never)
            .also(Commands::share, never)
            .on(Commands::showSharedFiles, &Self::showSharedFiles, never)
            .on(Commands::newGroup, &Self::newGroup, never);
    return table;
}

bool TQAllContactsController::hasClickedOrSelectedMail(QObject*)
{
    // True for a context-menu row or any selected person.
    return clickedRow() >= 0 || !selectedMails().isEmpty();
}

bool TQAllContactsController::hasOneSelectedMail(QObject*)
{
    return selectedMails().size() == 1;
}

bool TQAllContactsController::validateFavoriteState(QObject* item)
{
    const QList<std::shared_ptr<Mail>> mails = selectedMails();
    bool anyNotFavourite = false;
    // The same rule as toggleFavoriteState, so the menu title names exactly what a toggle would
    // do.
    for (const auto& mail : mails)
        anyNotFavourite = anyNotFavourite || !mail->favorite().toBool();
    UserInterfaceItem::setTitle(item,
                                StringTable::text(anyNotFavourite ? QStringLiteral("AddToFavorites")
                                                                  : QStringLiteral("RemoveFromFavorites")));
    // Enabled only with a selection; a context-menu row alone does not count.
    return !mails.isEmpty();
}

// --- Drop onto a person ---

int TQAllContactsController::roleForFlyerColumn(int column)
{
    // Any column other than the commenter and reader columns gives Writer.
    switch (column) {
    case kCommenterColumn:
        return TQACLEntry::Commenter;
    case kReaderColumn:
        return TQACLEntry::Reader;
    default:
        return TQACLEntry::Writer;
    }
}

void TQAllContactsController::fitFlyerToDocuments(int documents, bool commenterSupport)
{
    // Only a drag of exactly one document changes the buttons.
    if (!m_matrix || documents != 1)
        return;
    QList<std::shared_ptr<Cell>> cells = m_matrix->cells();
    // The commenter button is added when supported and only two buttons stand, and removed when
    // unsupported and three stand. Any other combination leaves the buttons as they are.
    if (commenterSupport && cells.size() == 2)
        cells.append(flyerCell(QStringLiteral("Share as commenter"), QStringLiteral("icon-comment")));
    else if (!commenterSupport && cells.size() == 3)
        cells.removeLast();
    else
        return;
    m_matrix->setCells(cells);
}

bool TQAllContactsController::acceptorCanAcceptDraggingInfo(QObject*, QDropEvent* info)
{
    TQFlyerTableView* list = flyerTable();
    if (!info || !list)
        return false;
    // People dragged out of the list go to other applications, never back onto a person.
    if (info->source() == list || info->source() == list->viewport())
        return false;
    // The drop row is the table's own dropRow when set. Otherwise it is the row under the drop
    // point mapped into the viewport.
    const QPoint at = list->viewport()->mapFrom(list, list->dropLocation());
    const int row = list->dropRow() >= 0 ? list->dropRow() : list->rowAt(at.y());
    if (isGroupRow(row))
        return false;
    const QMimeData* data = info->mimeData();
    const QStringList items = DragBus::fileItems(data);
    // A single known document adapts the flyer's buttons to whether it supports commenters.
    if (items.size() == 1 && managedObjectContext()) {
        if (const auto entry =
                FileEntryAbstract::fileEntryAbstractWithIdentifier(items.first(), managedObjectContext()))
            fitFlyerToDocuments(1, entry->hasCommenterSupport());
    }
    // Accepted when the drag carries document items or file names.
    return !items.isEmpty() || !DragBus::fileNames(data).isEmpty();
}

bool TQAllContactsController::acceptorValidateDraggingInfo(QObject* acceptor, QDropEvent* info)
{
    // Only a drop on one of the flyer's buttons counts.
    if (acceptor == table() || (table() && acceptor == table()->viewport()))
        return false;
    return acceptorCanAcceptDraggingInfo(acceptor, info);
}

bool TQAllContactsController::acceptorProcessDraggingInfo(QObject* acceptor, QDropEvent* info)
{
    TQFlyerTableView* list = flyerTable();
    // A drop needs a row under it and must come through the flyer, not the table.
    if (!info || !list || acceptor == list || acceptor == list->viewport() || list->dropRow() == -1)
        return false;
    const std::shared_ptr<Mail> person = mailAtRow(list->dropRow());
    if (!person)
        return false;
    // Without a matrix, column 0 decides the role.
    const int role = roleForFlyerColumn(m_matrix ? m_matrix->selectedColumn() : 0);
    TQACLEntry entry(TQACLEntry::User, role, person->address());
    entry.setDisplayName(person->displayName());
    const QMimeData* data = info->mimeData();
    const InvocationPtr done =
        Invocation::invocationForMethod(this, &TQAllContactsController::operationDidFinishWithResult);
    const QStringList items = DragBus::fileItems(data);
    if (items.isEmpty()) {
        const QList<QUrl> urls = DragBus::fileURLs(data);
        // Document items are not present, so the drag carries local files to upload. With no URLs
        // the drop is consumed and nothing is sent.
        if (urls.isEmpty())
            return true;
        DocumentActions::Upload upload;
        upload.files = urls;
        upload.sharedWith = {entry};
        ActionRequests::execute(DocumentActions::uploadFiles({identifier("upload"), this}, upload)
                                    .inContext(QVariant::fromValue<QObject*>(managedObjectContext())),
                                done);
        DMTracker::defaultTracker()->trackEventInCategory(
            QStringLiteral("Share"), QStringLiteral("Drag&Drop"), QStringLiteral("Finder"));
        return true;
    }
    QVariantList documents;
    QStringList titles;
    for (const QString& item : items) {
        if (const auto document =
                FileEntryAbstract::fileEntryAbstractWithIdentifier(item, managedObjectContext())) {
            documents.append(QVariant::fromValue(ManagedObjectPtr(document)));
            titles.append(document->title());
        }
    }
    // Items that resolve to no document are skipped; if none resolve, the drop is refused.
    if (documents.isEmpty())
        return false;
    const bool trashed = DragBus::hasTrashedItems(data);
    if (trashed)
        TQLog("UnTrashing: %u documents", uint(documents.size()));
    else
        TQLog("Share for [%@] as <%@> files: {%@}", person->address(),
              role == TQACLEntry::Reader ? QStringLiteral("Viewer") : QStringLiteral("Editor"),
              titles.join(QStringLiteral(", ")));
    const ActionRequest::Progress progress{identifier(trashed ? "untrashing" : "setpermission"), this};
    // Trashed documents are restored and shared in one request. Others only get the new
    // permission.
    ActionRequests::execute(trashed ? DocumentActions::untrashAndShare(progress, documents, {entry})
                                    : DocumentActions::setPermissions(progress, documents, {entry}),
                            done);
    DMTracker::defaultTracker()->trackEventInCategory(QStringLiteral("Share"), QStringLiteral("Drag&Drop"),
                                                      QStringLiteral("Tavrel"));
    return true;
}

} // namespace tavrel

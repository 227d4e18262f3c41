/*
 * Shows who has access to one document or collection as a table of rows (the owner, the other
 * people, and a link row while the item has one), topped by a bar with the privacy pop-up, the
 * sharing-settings button and Share. setItem connects to the item's store context; storeDidChange
 * filters each change down to the objects the rows show, and prepareContent then rebuilds
 * m_container from the store, refresh adds the link row and sets the pop-up, and reloadRows turns
 * every row into a PermissionRowsModel::Row. During a reload, m_reloadRoles holds one RoleIndex,
 * so rights and role lookups read the item's lists once. While RowOrderHold is held, rows keep
 * their shown places. Pending removals are counted in m_removing until their answers arrive.
 */
#include "sharing/TQSharingContactsController.h"

#include "actions/TransferSupport.h"
#include "common/DocumentCommandRights.h"
#include "common/QuickShareDialogs.h"
#include "common/TQCopyHelper.h"
#include "controls/BasicPopUpButton.h"
#include "controls/TQAvatarPathToImageTransformer.h"
#include "controls/TQDynamicTableView.h"
#include "controls/TQOwnerButtonCell.h"
#include "controls/TQPermissionTableCell.h"
#include "controls/TQPopUpButtonCell.h"
#include "controls/TQSwitchButton.h"
#include "controls/TQTriSwitchButton.h"
#include "lists/RowOrderHold.h"
#include "model/Contact.h"
#include "model/DocumentRights.h"
#include "model/FileEntryAbstract.h"
#include "model/GeneralACLPermission.h"
#include "model/GeneralACLPermissionAdapter.h"
#include "model/Mail.h"
#include "model/SharingRoles.h"
#include "model/TQACLEntry.h"
#include "model/TQvCardGenerator.h"
#include "platform/runtime/Invocation.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/ObjectsDidChangeNotification.h"
#include "platform/system/DMTracker.h"
#include "platform/system/TQLog.h"
#include "platform/ui/CellButton.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/ImageRegistry.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/OnlineFlag.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/RowSelection.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/UserInterfaceItem.h"
#include "sharing/PermissionRowDelegate.h"
#include "sharing/SharingClasses.h"
#include "sharing/TQLinkPermissionTableCell.h"
#include "window/ActionError.h"
#include "window/ActionNotifications.h"
#include "window/ActionRequests.h"
#include "window/TQFloatingContentController.h"
#include "window/TQMainWindowController.h"
#include "window/TQNavigationController.h"
#include "window/TQNotificationController.h"
#include "window/ViewClasses.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>
#include <utility>

namespace tavrel {

namespace {

// One entry of the privacy pop-up: a string-table key for its title and an image-registry name for
// its icon.
struct PrivacyEntry
{
    const char* titleKey;
    const char* image;
};

// The position in this array is the index given to each menu action and the privacy index that
// selectPrivacyIndex selects. setItem may delete the last two entries, the domain ones at indexes
// 3 and 4.
const PrivacyEntry kPrivacyEntries[] = {
    {"PrivateGroup", "private_regular"},       {"AnyoneWithLink", "icon_link_regular"},
    {"PublicOnWeb", "icon_public_regular"},    {"DomainWithLink", "icon_domain_link_regular"},
    {"AnyoneOnDomain", "icon_domain_regular"},
};

} // namespace

TQSharingContactsController::TQSharingContactsController(QObject* parent)
    : TQItemDetailsController(QStringLiteral("SharingContactsView"), parent)
{}

// Cutting the store connection first keeps storeDidChange from running on a half-destroyed object.
// Clearing the table's delegate stops a table that outlives this controller from calling back into
// it.
TQSharingContactsController::~TQSharingContactsController()
{
    disconnect(m_storeChanges);
    if (m_dynamicTable)
        m_dynamicTable->setTableDelegate(nullptr);
}

std::shared_ptr<FileEntryAbstract> TQSharingContactsController::entry() const
{
    // Null when there is no item or when the item is not a FileEntryAbstract.
    return std::dynamic_pointer_cast<FileEntryAbstract>(item());
}

void TQSharingContactsController::setItem(const ManagedObjectPtr& item)
{
    // Setting the same item again returns here, so the held row order and the store connection
    // stay as they are.
    if (item == this->item())
        return;
    // The base is updated first so that entry(), watchedItems() and everything after it read the
    // new item.
    TQItemDetailsController::setItem(item);
    // The first reload for another item must not keep the previous item's row places.
    forgetShownOrder();
    watchItems();
    // Without a view there is no pop-up or button to adjust; awakeFromNib sets the item again once
    // the view exists.
    if (!isViewLoaded())
        return;
    const auto entry = this->entry();
    const QString me = SharingPermissions::username();
    // Ownership is decided by comparing the owner's address with the signed-in user name through
    // SharingRoles::sameAddress, not by record identity.
    const bool mine = entry && entry->owner() && SharingRoles::sameAddress(entry->owner()->address(), me);
    if (entry && !SharingPermissions::offersDomainEntries(*entry, me) && m_privacySettings &&
        m_privacySettings->menu()) {
        // The list is a copy, so taking from it and removing from the menu stay in step. Only the
        // first three entries (private, link, public) survive, and the removed actions are
        // deleted.
        QList<QAction*> items = m_privacySettings->menu()->actions();
        while (items.size() > 3) {
            QAction* last = items.takeLast();
            m_privacySettings->menu()->removeAction(last);
            delete last;
        }
    }
    // The sharing-settings button is shown only to the item's owner.
    if (m_settingsButton)
        m_settingsButton->setVisible(mine);
    validateBarButtons();
    // Before the view is installed, viewDidInstall does the first prepareContent instead.
    if (isInstalled())
        prepareContent();
}

bool TQSharingContactsController::mayRemoveRow(int row) const
{
    const auto entry = this->entry();
    // Out-of-range rows and a missing entry give false rather than failing in at().
    if (!entry || row < 0 || row >= rowCount())
        return false;
    // Removing the link makes the item private, so it needs the right to change general access
    // rather than a right over a person.
    if (isLinkRow(row))
        return rights().mayChangeGeneralAccess();
    // The owner's row never offers removal, whatever the user's rights.
    const auto& person = m_container.at(row).person;
    return person && !isOwnerRow(row) && rights().mayRemove(person->address());
}

// Inside reloadRows the rights come from m_reloadRoles, computed once for the whole reload;
// otherwise they are worked out from the entry on every call.
DocumentRights TQSharingContactsController::rights() const
{
    // One row asked alone needs only the user's own role, not the whole list read into sets.
    return m_reloadRoles ? m_reloadRoles->rights
                         : DocumentRights::of(entry(), SharingPermissions::username());
}

bool TQSharingContactsController::mayChangeRoleOfRow(int row) const
{
    const auto entry = this->entry();
    // Owner rows and rows whose role this program does not know have no role control to act on.
    if (!entry || row < 0 || row >= rowCount() || isOwnerRow(row) || isOtherAccessRow(row))
        return false;
    return isLinkRow(row) ? rights().mayChangeGeneralAccess() : rights().mayShare();
}

bool TQSharingContactsController::isOwnerRow(int row) const
{
    const auto entry = this->entry();
    const std::shared_ptr<Mail> person = personAtRow(row);
    const std::shared_ptr<Mail> owner = entry ? entry->owner() : nullptr;
    // Records are matched by object ID as well as by pointer, so another instance of the owner's
    // record still counts as the owner. The link row has no person and is never the owner's row.
    return person && owner && (person == owner || person->objectID() == owner->objectID());
}

bool TQSharingContactsController::isRemovedRow(int row) const
{
    if (row < 0 || row >= rowCount())
        return false;
    const Row& object = m_container.at(row);
    // A row counts as removed when it is held as removed or when a removal request for its key is
    // still pending. For the link row the key is the null ID.
    return object.removed || m_removing.contains(removalKey(object));
}

ManagedObjectID TQSharingContactsController::removalKey(const Row& row)
{
    // Every link row maps to the same null ID, which is how m_removing tracks a pending link
    // removal.
    return row.person ? row.person->objectID() : ManagedObjectID();
}

InvocationPtr TQSharingContactsController::removalSent(const ManagedObjectID& key, Answered answered)
{
    // Counting per key lets overlapping requests work. Two clicks on the same person give 2, and
    // the row stays drawn as removed until both answers have come back.
    ++m_removing[key];
    // Reloading at once greys the row before the request leaves, so a second click finds nothing
    // to press.
    reloadRows();
    // The request may answer after the controller is gone; the guard turns self into null then,
    // and the count is not touched.
    const QPointer<TQSharingContactsController> self(this);
    return Invocation::invocationWithFunction(
        QString(), [self, key, answered = std::move(answered)](Invocation& invocation) -> QVariant {
            // The count is lowered before answered runs, so a reload inside answered already draws
            // the row as live again if nothing else is pending. A key is erased at zero so the
            // hash holds only pending removals.
            if (self && --self->m_removing[key] <= 0)
                self->m_removing.remove(key);
            // The invocation carries the result as its first argument and the error as the one
            // after it. answered gets a null list once the controller is destroyed.
            answered(self.data(), invocation.argument(Invocation::kFirstArgument),
                     invocation.argument(Invocation::kFirstArgument + 1));
            return {};
        });
}

InvocationPtr TQSharingContactsController::removalSent(const ManagedObjectID& key, Callback callback)
{
    // The member callback is skipped when the list no longer exists, because there is no object to
    // call it on.
    return removalSent(
        key, [callback](TQSharingContactsController* list, const QVariant& result, const QVariant& error) {
            if (list)
                (list->*callback)(result, error);
        });
}

bool TQSharingContactsController::isOtherAccessRow(int row) const
{
    const auto entry = this->entry();
    const std::shared_ptr<Mail> person = personAtRow(row);
    // The owner's row is excluded first, so an owner who also appears among the others is still
    // shown as the owner.
    if (!person || !entry || isOwnerRow(row))
        return false;
    // During a reload, membership is checked by object ID in the cached index; otherwise the
    // entry's others list is searched directly.
    return m_reloadRoles ? m_reloadRoles->others.contains(person->objectID())
                         : entry->others().contains(person);
}

std::shared_ptr<const TQSharingContactsController::RoleIndex> TQSharingContactsController::roleIndex() const
{
    // Inside reloadRows every row shares this one index. Outside it, each call builds a fresh
    // index from all four role lists.
    if (m_reloadRoles)
        return m_reloadRoles;
    auto index = std::make_shared<RoleIndex>();
    const auto entry = this->entry();
    // With no entry the index is empty and its rights are default-constructed.
    if (!entry)
        return index;
    const auto add = [](QSet<ManagedObjectID>& set, const QList<std::shared_ptr<Mail>>& people) {
        // Null people are skipped, so a list with gaps still gives a usable set.
        set.reserve(people.size());
        for (const std::shared_ptr<Mail>& person : people)
            if (person)
                set.insert(person->objectID());
    };
    add(index->editors, entry->editors());
    add(index->viewers, entry->viewers());
    add(index->commenters, entry->commenters());
    add(index->others, entry->others());
    // The index also carries the user's own rights, so grantsRight and rights() need no second
    // read during a reload.
    index->rights = DocumentRights::of(*entry, SharingPermissions::username());
    return index;
}

std::shared_ptr<Mail> TQSharingContactsController::personAtRow(int row) const
{
    // Null for out-of-range rows and for the link row, whose Row has no person.
    return row >= 0 && row < rowCount() ? m_container.at(row).person : nullptr;
}

std::shared_ptr<Mail> TQSharingContactsController::selectedPerson() const
{
    // When several rows are selected, only the first one counts.
    const RowSelection& rows = rowSelection();
    return rows.isEmpty() ? nullptr : personAtRow(rows.first());
}

QWidget* TQSharingContactsController::rowControl(int row) const
{
    if (!m_dynamicTable)
        return nullptr;
    // Drawing is prepared first so the table has created the auxiliary views for rows on screen.
    // value() gives null for a row that has none.
    m_dynamicTable->prepareForDrawing();
    return m_dynamicTable->auxiliaryViews().value(row);
}

int TQSharingContactsController::privacyIndex() const
{
    // Falls back to 0, the private entry, while the pop-up has not been built.
    return m_privacySettings ? m_privacySettings->indexOfSelectedItem() : 0;
}

int TQSharingContactsController::clickedRow() const
{
    // A row set explicitly, as titleClickedInRow does, takes precedence over the table's last
    // click.
    int row = m_clickedRow;
    if (row < 0)
        row = m_dynamicTable ? m_dynamicTable->lastClickedRow() : -1;
    // -1 stays -1, and a row past the end or one drawn as removed also gives -1. For example, a
    // last click on row 5 of 4 rows, or on a person whose removal is pending, gives -1.
    return row < rowCount() && !isRemovedRow(row) ? row : -1;
}

QAbstractItemView* TQSharingContactsController::makeTable(QWidget* parent)
{
    // The frame stacks the bar, the unavailable label and the table. It is parented to the given
    // widget, while only the table is handed back to the base.
    auto* frame = new QWidget(parent);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QWidget(frame);
    bar->setObjectName(QStringLiteral("sharingBar"));
    bar->setFixedHeight(kBarHeight);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(10, 6, 10, 6);

    // Each privacy action is created with this controller as its target and changePrivacySettings
    // as its command, so a menu choice reaches that method.
    m_privacySettings = new BasicPopUpButton(std::make_shared<TQPopUpButtonCell>(), bar);
    m_privacySettings->setObjectName(QStringLiteral("privacySettings"));
    auto* menu = new QMenu(m_privacySettings);
    int index = 0;
    for (const PrivacyEntry& entry : kPrivacyEntries) {
        // The running index is passed with each action, tying it to its place in kPrivacyEntries.
        QAction* action = UserInterfaceItem::makeAction(StringTable::text(QLatin1String(entry.titleKey)),
                                                        Commands::changePrivacySettings, menu, index++, this);
        action->setIcon(QIcon(ImageRegistry::pixmap(QLatin1String(entry.image))));
        menu->addAction(action);
    }
    m_privacySettings->setMenu(menu);
    m_privacySettings->setMinimumWidth(220);
    barLayout->addWidget(m_privacySettings);
    barLayout->addStretch(1);

    m_settingsButton = new QPushButton(StringTable::text(QStringLiteral("WindowSharingSettings")), bar);
    m_settingsButton->setObjectName(QStringLiteral("settingsButton"));
    // The button passes itself as the sender to the command method, as a menu item would.
    connect(m_settingsButton, &QPushButton::clicked, this, [this] { showSharingSettings(m_settingsButton); });
    barLayout->addWidget(m_settingsButton);
    m_shareButton = new QPushButton(StringTable::text(QStringLiteral("MenuShare")), bar);
    m_shareButton->setObjectName(QStringLiteral("shareButton"));
    connect(m_shareButton, &QPushButton::clicked, this, [this] { share(m_shareButton); });
    barLayout->addWidget(m_shareButton);
    layout->addWidget(bar);

    // The label starts hidden; showAccessListUnavailable swaps it with the table while the access
    // list is not known.
    m_unavailableLabel = new QLabel(StringTable::text(QStringLiteral("AccessListNotKnownYet")), frame);
    m_unavailableLabel->setObjectName(QStringLiteral("accessListNotAvailable"));
    m_unavailableLabel->setAlignment(Qt::AlignCenter);
    m_unavailableLabel->setWordWrap(true);
    m_unavailableLabel->setVisible(false);
    layout->addWidget(m_unavailableLabel, 1);

    // The table asks this controller, as its delegate, which optional methods it answers
    // (respondsTo) and for the widget over each row.
    m_dynamicTable = new TQDynamicTableView(frame);
    m_dynamicTable->setTableDelegate(this);
    m_rows = new PermissionRowsModel(this);
    m_dynamicTable->setModel(m_rows);
    // The row delegate comes from a virtual factory, so a subclass can draw the rows differently
    // without changing this setup.
    m_rowDelegate = makeRowDelegate(m_dynamicTable);
    m_dynamicTable->setRowDelegate(m_rowDelegate);
    // When the hold is released, the rows are read again from the store. Because the hold is no
    // longer held, reloadRows then drops rows held as removed and takes the store's order.
    m_orderHold = new RowOrderHold(m_dynamicTable->viewport(), this);
    connect(m_orderHold, &RowOrderHold::released, this, [this] {
        if (isViewLoaded())
            prepareContent();
    });
    // The link row's menu has a single action, Copy Link, aimed at this controller.
    m_linkMenu = new QMenu(frame);
    m_linkMenu->addAction(UserInterfaceItem::makeAction(StringTable::text(QStringLiteral("MenuCopyLink")),
                                                        Commands::copyLink, m_linkMenu, 0, this));
    m_rowDelegate->setLinkMenu(m_linkMenu);
    m_rowDelegate->setCommandTarget(this);
    // A click on a row's title, its remove button or a role choice is routed to the same command
    // methods the menus use.
    connect(m_rowDelegate, &PermissionRowDelegate::titleClicked, this,
            &TQSharingContactsController::titleClickedInRow);
    connect(m_rowDelegate, &PermissionRowDelegate::removeClicked, this,
            &TQSharingContactsController::deleteRow);
    connect(m_rowDelegate, &PermissionRowDelegate::roleChosen, this,
            &TQSharingContactsController::setRoleOfRow);
    // Every row gets the permission cell's minimum height.
    m_dynamicTable->setRowHeight(int(TQPermissionTableCell::minCellHeight()));
    m_dynamicTable->setShouldHighlightSelection(false);
    m_dynamicTable->setShouldHighlightTrackingRow(false);
    layout->addWidget(m_dynamicTable, 1);
    return m_dynamicTable;
}

void TQSharingContactsController::awakeFromNib()
{
    // Controls that send at once depend on the connection, so a change of the online state
    // refreshes the rows and revalidates the bar buttons. Nothing happens before the view is
    // installed.
    TQItemDetailsController::awakeFromNib();
    // The controls that send at once follow the connection.
    connect(OnlineFlag::of(view()), &OnlineFlag::onlineChanged, this, [this] {
        if (!isInstalled())
            return;
        refresh();
        validateBarButtons();
    });
    buildRowMenu();
    if (m_settingsButton)
        m_settingsButton->setVisible(false);
    // An item given before the view existed trims the pop-up now.
    if (const ManagedObjectPtr given = item()) {
        // setItem returns early when the item is unchanged. Clearing the item through the base
        // first forces the full setItem path, with the menu trimming and the settings button, now
        // that the view exists.
        TQItemDetailsController::setItem(nullptr);
        setItem(given);
    }
}

void TQSharingContactsController::buildRowMenu()
{
    // The row menu's actions carry tag 0 and are not the probe, so their validation asks
    // rowOfItem, which answers clickedRow().
    m_rowMenu = new QMenu(view());
    m_rowMenu->setObjectName(QStringLiteral("rowMenu"));
    // Every item's title comes from the string table by key, and every item targets this
    // controller.
    const auto add = [this](const char* key, QLatin1String command) {
        m_rowMenu->addAction(UserInterfaceItem::makeAction(StringTable::text(QLatin1String(key)), command,
                                                           m_rowMenu, 0, this));
    };
    add("ShowProfile", Commands::showContact);
    add("EditContact", Commands::editContact);
    add("AddToFavorites", Commands::toggleFavoriteState);
    add("ExportVCard", Commands::exportTovCard);
    m_rowMenu->addSeparator();
    add("QuickRemoveAccess", Commands::deleteContact);
    // Groups have no action on the service: the menu offers none.
    if (m_rowDelegate)
        m_rowDelegate->setRowMenu(m_rowMenu);
}

PermissionRowDelegate* TQSharingContactsController::makeRowDelegate(TQDynamicTableView* table)
{
    // The delegate is parented to the table and is deleted with it.
    return new PermissionRowDelegate(table);
}

void TQSharingContactsController::titleClickedInRow(int row)
{
    // The commands read their row from clickedRow(), so the clicked title's row is set for the
    // call and cleared after. Later commands then fall back to the table's last click.
    setClickedRow(row);
    if (isLinkRow(row))
        openInBrowser(nullptr);
    else
        showContact(nullptr);
    setClickedRow(-1);
}

void TQSharingContactsController::viewDidInstall()
{
    // Whether this is the first install must be read before the base call, which marks the view
    // installed.
    const bool first = !isInstalled();
    TQItemDetailsController::viewDidInstall();
    if (first)
        prepareContent();
}

QList<std::shared_ptr<Mail>> TQSharingContactsController::peopleOfItems() const
{
    QList<std::shared_ptr<Mail>> people;
    const auto entry = this->entry();
    if (!entry)
        return people;
    // The owner comes first, then editors, viewers, commenters and others in that order. The link
    // row is inserted later, at position 1.
    if (const auto owner = entry->owner())
        people.append(owner);
    people += entry->editors();
    people += entry->viewers();
    people += entry->commenters();
    people += entry->others();
    return people;
}

SharingPermissions::Items TQSharingContactsController::watchedItems() const
{
    const auto entry = this->entry();
    // One item at most: the entry, or nothing when there is none.
    return entry ? SharingPermissions::Items{entry} : SharingPermissions::Items{};
}

// The item argument is not used. During a reload the cached rights answer without reading the
// item's lists again.
bool TQSharingContactsController::grantsRight(const CommandRight& declared, QObject*)
{
    // While the rows reload, the user's standing was read once for all of them.
    if (const auto roles = m_reloadRoles)
        return DocumentCommandRights::allows(roles->rights, declared.right);
    return DocumentCommandRights::grants(declared, watchedItems());
}

bool TQSharingContactsController::offersCommand(QLatin1String command)
{
    // The probe stands in for a menu item. Tag -1 makes rowOfItem answer -1, so validators see a
    // command that belongs to no row.
    UserInterfaceItem::setCommand(&m_probe, command);
    UserInterfaceItem::setTag(&m_probe, -1);
    return ResponderChain::validate(command, &m_probe, this);
}

int TQSharingContactsController::rowOfItem(const QObject* item) const
{
    // Only the probe carries a row in its tag. Any other sender, such as a row-menu item, acts on
    // the clicked row.
    return item == &m_probe ? UserInterfaceItem::tag(item) : clickedRow();
}

bool TQSharingContactsController::offersRowCommand(QLatin1String command, int row) const
{
    // The probe is changed even in this const method, so the const is cast away. Validation then
    // runs through the responder chain exactly as it would for the menu item.
    auto* self = const_cast<TQSharingContactsController*>(this);
    UserInterfaceItem::setCommand(&self->m_probe, command);
    UserInterfaceItem::setTag(&self->m_probe, row);
    return ResponderChain::validate(command, &self->m_probe, self);
}

// Share follows the user's right to share. The settings button follows its command's validation,
// which also sees the online state.
void TQSharingContactsController::validateBarButtons()
{
    if (m_shareButton)
        m_shareButton->setEnabled(mayShareItems());
    if (m_settingsButton)
        m_settingsButton->setEnabled(offersCommand(Commands::showSharingSettings));
}

const QWidget* TQSharingContactsController::onlineView()
{
    // Null until the view is loaded, so nothing reads the online state of a view that does not
    // exist.
    return isViewLoaded() ? view() : nullptr;
}

void TQSharingContactsController::watchItems()
{
    // Disconnecting first keeps at most one store connection, even when setItem runs repeatedly.
    disconnect(m_storeChanges);
    const SharingPermissions::Items items = watchedItems();
    // The first watched item's context is the only one followed. With no item or no context,
    // nothing is watched.
    ManagedObjectContext* context =
        items.isEmpty() || !items.constFirst() ? nullptr : items.constFirst()->managedObjectContext();
    if (context)
        m_storeChanges = connect(context, &ManagedObjectContext::objectsDidChange, this,
                                 &TQSharingContactsController::storeDidChange);
}

void TQSharingContactsController::storeDidChange(const ObjectsDidChangeNotification& notification)
{
    // The items, their general access, the people shown and their contacts: a change of any of them
    // may change what a row shows, or which rows there are.
    QSet<const ManagedObject*> shown;
    // Objects are collected by address: the watched items and their general-access records, then
    // each row's person and that person's contact.
    for (const auto& watched : watchedItems()) {
        if (!watched)
            continue;
        shown.insert(watched.get());
        if (const auto access = watched->generalACL())
            shown.insert(access.get());
    }
    for (const Row& row : std::as_const(m_container)) {
        if (!row.person)
            continue;
        shown.insert(row.person.get());
        if (const auto contact = row.person->contact())
            shown.insert(contact.get());
    }
    // A change that invalidates everything concerns the rows whatever it names.
    bool concerned = notification.invalidatedAll;
    // Only updated and deleted objects are checked. For example, renaming the contact of a shown
    // person matches its contact pointer and triggers prepareContent.
    for (const auto* changes : {&notification.updated, &notification.deleted})
        for (const ManagedObjectPtr& record : *changes)
            concerned = concerned || shown.contains(record.get());
    if (!concerned)
        return;
    TQLog("Updated people of %@", entry() ? entry()->title() : QString());
    // The change is logged even when no view is loaded; only the rebuild needs the view.
    if (isViewLoaded())
        prepareContent();
}

void TQSharingContactsController::prepareContent()
{
    // Role choices still held back by the switches go out before their rows are replaced, so the
    // choice reaches the person it was made on.
    sendPendingRowChoices();
    QList<Row> rows;
    for (const auto& person : peopleOfItems())
        if (person)
            rows.append({person, {}});
    // This replaces the container, including any link row or rows held as removed. refresh puts
    // the link back, and keepShownOrder restores the held places.
    m_container = rows;
    refresh();
}

int TQSharingContactsController::linkRowPosition() const
{
    // The link row goes right after the owner. For 0 rows it is 0, for 1 or more rows it is 1.
    return std::min(1, rowCount());
}

bool TQSharingContactsController::insertLinkRow()
{
    const auto entry = this->entry();
    // An item with no alternate link gets no link row, whatever its privacy.
    const QString link = entry ? entry->alternateLink() : QString();
    if (link.isEmpty())
        return false;
    // Only one link row is kept. If a live one exists, nothing is added.
    for (Row& row : m_container) {
        if (!row.isLink())
            continue;
        // A link removed while the rows were held comes back at its place.
        if (!row.removed)
            return false;
        // A link row held as removed is revived in its place, with the current link.
        row.removed = false;
        row.link = link;
        return true;
    }
    m_container.insert(linkRowPosition(), Row{nullptr, link});
    return true;
}

void TQSharingContactsController::selectPrivacyIndex(int index)
{
    if (!m_privacySettings)
        return;
    // Indexes past the trimmed menu fall back to 0. An item shared across a domain (index 3 or 4)
    // shows the first entry when the menu has only 3 actions.
    const int count = m_privacySettings->menu() ? int(m_privacySettings->menu()->actions().size()) : 0;
    m_privacySettings->selectItemAtIndex(index < count ? index : 0);
    // The fixed title is cleared so the pop-up shows the selection. showAccessListUnavailable,
    // called after this in refresh, sets it again when the list is not known.
    if (auto* cell = dynamic_cast<TQPopUpButtonCell*>(m_privacySettings->popUpCell()))
        cell->setFixedTitle(QString());
    m_privacySettings->update();
}

void TQSharingContactsController::refresh()
{
    if (!isViewLoaded())
        return;
    // Pending switch choices are sent before the rows are recomputed, as in prepareContent.
    sendPendingRowChoices();
    const auto entry = this->entry();
    // With no entry the pop-up shows index 0, and the access list counts as known because the item
    // list is empty.
    const int index = entry ? SharingPermissions::privacyIndex(*entry) : 0;
    const AccessListState state =
        accessListStateOf(entry ? SharingPermissions::Items{entry} : SharingPermissions::Items{});
    // The link row is added only when the privacy has one and the access list is known, since an
    // unknown list is hidden anyway.
    const bool unavailable = state != AccessListState::Known;
    if (SharingPermissions::hasLinkRow(index) && !unavailable)
        insertLinkRow();
    // The order matters: selecting first and then marking unavailable lets the "not known yet"
    // title override the selection.
    selectPrivacyIndex(index);
    showAccessListUnavailable(state, false);
    reloadRows();
}

TQSharingContactsController::AccessListState
TQSharingContactsController::accessListStateOf(const SharingPermissions::Items& items)
{
    AccessListState state = AccessListState::Known;
    // A failed read wins at once. A list still being read only lowers the state, so later items
    // can still turn it into ReadFailed. For example, [being read, failed] gives ReadFailed, and
    // an empty list gives Known.
    for (const auto& item : items) {
        if (item && item->accessListReadFailed())
            return AccessListState::ReadFailed;
        if (item && item->accessListUnavailable())
            state = AccessListState::BeingRead;
    }
    return state;
}

void TQSharingContactsController::showAccessListUnavailable(AccessListState state, bool severalItems)
{
    const bool unavailable = state != AccessListState::Known;
    if (m_privacySettings) {
        // The fixed title replaces the selected privacy's name only while the list is unknown;
        // when the list is known it is left as selectPrivacyIndex set it.
        if (auto* cell = dynamic_cast<TQPopUpButtonCell*>(m_privacySettings->popUpCell());
            cell && unavailable)
            cell->setFixedTitle(StringTable::text(QStringLiteral("SharingNotKnownYet")));
        // Only who may change the visibility is offered a choice, and only once it is known.
        m_privacySettings->setEnabled(!unavailable && offersCommand(Commands::changePrivacySettings));
    }
    if (m_unavailableLabel) {
        // A list still being read says "not known yet". A failed read picks the singular or plural
        // text by severalItems; refresh passes false.
        const char* key = state != AccessListState::ReadFailed ? "AccessListNotKnownYet"
                          : severalItems                       ? "AccessListsReadFailed"
                                                               : "AccessListReadFailed";
        m_unavailableLabel->setText(StringTable::text(QLatin1String(key)));
        m_unavailableLabel->setVisible(unavailable);
    }
    // The table and the label are exclusive: exactly one of them is visible for any state.
    if (m_dynamicTable)
        m_dynamicTable->setVisible(!unavailable);
}

void TQSharingContactsController::reloadRows()
{
    // Nothing happens before makeTable has created the model.
    if (!m_rows)
        return;
    const auto entry = this->entry();
    const bool commenters = entry && entry->hasCommenterSupport();
    // Cached row views were built for the old commenter setting, so they are dropped whenever
    // support for commenters changes.
    if (m_rowDelegate && m_rowDelegate->hasCommenterSupport() != commenters) {
        m_rowDelegate->setCommenterSupport(commenters);
        if (m_dynamicTable)
            m_dynamicTable->removeAllCachedViews();
    }
    // The flag is read and cleared in one step, so only the first reload after setItem ignores a
    // hold that is in force.
    const bool otherItems = std::exchange(m_shownOrderForgotten, false);
    // While the hold is in force the rows keep their shown places, and a sort is queued for the
    // release only if their order differs. Otherwise rows held as removed are dropped.
    if (m_orderHold && !otherItems && m_orderHold->isHeld()) {
        if (keepShownOrder())
            m_orderHold->sortWhenReleased();
    } else {
        // Not held: what went is gone.
        m_container.removeIf([](const Row& row) { return row.removed; });
    }
    QList<PermissionRowsModel::Row> rows;
    rows.reserve(m_container.size());
    // From here until the reset, every rights, role and other-access lookup uses this one index
    // instead of reading the item's lists again.
    m_reloadRoles = roleIndex();
    // A removed row offers nothing to press.
    const auto asRemoved = [](PermissionRowsModel::Row values) {
        // A removed row keeps its texts and photo but loses its badge and every control that could
        // act.
        values.removed = true;
        values.removable = false;
        values.removeEnabled = false;
        values.changeable = false;
        values.badge.clear();
        return values;
    };
    // Rows held as removed use the values they had when they were last shown. Rows with a pending
    // removal use their current values, marked as removed.
    for (int row = 0; row < rowCount(); ++row) {
        // Gone from the store: the row as it was shown.
        if (m_container.at(row).removed)
            rows.append(asRemoved(m_removedValues.value(row)));
        else if (isRemovedRow(row))
            rows.append(asRemoved(valuesOfRow(row)));
        else
            rows.append(valuesOfRow(row));
    }
    // The index and the removed values belong to this reload only. Keeping them would let later
    // single lookups read stale roles.
    m_reloadRoles.reset();
    m_removedValues.clear();
    // The model compares the new rows with its current ones and redraws only those that changed.
    m_rows->setRows(rows);
    if (m_rowDelegate)
        m_rowDelegate->showRolesOfRows();
    validateBarButtons();
}

bool TQSharingContactsController::keepShownOrder()
{
    // With nothing shown there is no order to keep, so the store's order stands and no sort is
    // queued.
    const QList<PermissionRowsModel::Row>& shown = m_rows->rows();
    if (shown.isEmpty())
        return false;
    // The rows as shown, and those there are now (rows removed before are not among them).
    QList<ManagedObjectID> shownIDs;
    shownIDs.reserve(shown.size());
    // Shown and current rows are identified by the person's object ID, with the null ID for the
    // link.
    for (const PermissionRowsModel::Row& row : shown)
        shownIDs.append(row.person ? row.person->objectID() : ManagedObjectID());
    // Rows already held as removed are left out, so only the live rows are matched against what is
    // shown.
    QList<Row> current;
    QList<ManagedObjectID> currentIDs;
    current.reserve(m_container.size());
    currentIDs.reserve(m_container.size());
    for (const Row& row : std::as_const(m_container)) {
        if (row.removed)
            continue;
        current.append(row);
        currentIDs.append(removalKey(row));
    }
    // For each place, heldOrder gives either the current row to put there or a mark that the row
    // shown there is gone.
    const QList<RowOrderHold::HeldRow> held = RowOrderHold::heldOrder(shownIDs, currentIDs);
    QList<Row> ordered;
    ordered.reserve(held.size());
    m_removedValues.clear();
    bool differs = false;
    // For example, if shown is [A, B], current is [B], and place 0 comes back marked as removed,
    // the result is [A as removed, B] and differs is true.
    for (qsizetype place = 0; place < held.size(); ++place) {
        const RowOrderHold::HeldRow& row = held.at(place);
        if (row.isRemoved()) {
            // Shown at this place before: the same place holds it.
            const PermissionRowsModel::Row& was = shown.at(place);
            // The gone row is rebuilt from the values shown at that place, and those values are
            // filed under that place for reloadRows to draw.
            ordered.append(Row{was.person, was.link, true});
            m_removedValues.insert(int(place), was);
            differs = true;
            continue;
        }
        // The order differs as soon as any current row sits somewhere other than its own index, or
        // any place holds a removed row.
        differs = differs || row.current != place;
        ordered.append(current.at(row.current));
    }
    m_container = ordered;
    return differs;
}

void TQSharingContactsController::sendPendingRowChoices()
{
    if (!m_dynamicTable)
        return;
    // Only TQSwitchButton controls hold choices back; every other control is skipped.
    const auto controls = m_dynamicTable->auxiliaryViews();
    for (const QPointer<QWidget>& control : controls)
        if (auto* role = qobject_cast<TQSwitchButton*>(control.data()))
            role->sendPendingAction();
}

bool TQSharingContactsController::mayShareItems() const
{
    // The share button is enabled from this in validateBarButtons.
    return rights().mayShare();
}

bool TQSharingContactsController::respondsTo(Method method) const
{
    // Only these two optional delegate methods are reported, so the table calls no other ones.
    return method == ViewForRow || method == ShouldSelectRow;
}

// The user's own row is titled from the string table with the address as details. A person with a
// contact shows the display name and the address. Without a contact, the address becomes the title
// and there are no details.
PermissionRowsModel::Row TQSharingContactsController::personValues(const std::shared_ptr<Mail>& person)
{
    PermissionRowsModel::Row values;
    values.person = person;
    if (!person)
        return values;
    const auto contact = person->contact();
    if (SharingRoles::sameAddress(person->address(), SharingPermissions::username())) {
        values.title = StringTable::text(QStringLiteral("OnlyME"));
        values.details = person->address();
    } else if (contact) {
        values.title = person->displayName();
        values.details = person->address();
    } else {
        values.title = person->address();
    }
    // With no contact the photo key is empty. The transformer renders at size 52.
    values.photoKey = contact ? contact->avatar() : QString();
    const TQAvatarPathToImageTransformer photos(52);
    values.photo = photos.transformedValue(values.photoKey).value<QPixmap>();
    return values;
}

PermissionRowsModel::Row TQSharingContactsController::valuesOfRow(int row) const
{
    const Row& object = m_container.at(row);
    if (object.isLink()) {
        PermissionRowsModel::Row values;
        values.link = object.link;
        const auto entry = this->entry();
        const auto acl = entry ? entry->generalACL() : nullptr;
        const QString general = acl ? acl->role() : QString();
        // The link's role follows the general-access role: "reader" gives Reader, "commenter"
        // gives Commenter, and anything else, including no ACL at all, gives Writer.
        values.role = general == QLatin1String("reader")      ? SharingPermissions::Reader
                      : general == QLatin1String("commenter") ? SharingPermissions::Commenter
                                                              : SharingPermissions::Writer;
        // Removing the link makes the item private: only who may change its visibility.
        values.removable = mayRemoveRow(row);
        // A remove button can be present but disabled: it exists when the role allows it, and it
        // acts only when the command validates for this row.
        values.removeEnabled = values.removable && offersRowCommand(Commands::deleteContact, row);
        values.changeable = offersRowCommand(Commands::togglePermission, row);
        return values;
    }
    PermissionRowsModel::Row values = personValues(object.person);
    // The owner row keeps the defaults: not removable and not changeable. Only its role and badge
    // are set.
    if (isOwnerRow(row)) {
        values.role = SharingPermissions::Owner;
        values.badge = StringTable::text(QStringLiteral("OWNER"));
        return values;
    }
    values.removable = mayRemoveRow(row);
    values.removeEnabled = values.removable && offersRowCommand(Commands::deleteContact, row);
    // A role this program cannot set shows a badge and no role control, but the person can still
    // be removed.
    if (isOtherAccessRow(row)) {
        // A role this program cannot set: the person is shown with it, and can still be removed.
        values.role = SharingPermissions::OtherAccess;
        values.badge = StringTable::text(QStringLiteral("OtherAccess"));
        return values;
    }
    values.changeable = offersRowCommand(Commands::togglePermission, row);
    const auto roles = roleIndex();
    const ManagedObjectID id = object.person ? object.person->objectID() : ManagedObjectID();
    // Viewers are checked before commenters. Anyone in neither set is shown as a Writer, without
    // consulting the editors set.
    values.role = roles->viewers.contains(id)      ? SharingPermissions::Reader
                  : roles->commenters.contains(id) ? SharingPermissions::Commenter
                                                   : SharingPermissions::Writer;
    return values;
}

QWidget* TQSharingContactsController::dynamicTableViewViewForRow(TQDynamicTableView*, int row)
{
    // The table asks for the row's widget, and the delegate builds it from the model index for
    // that row. Null before makeTable has run.
    return m_rowDelegate && m_rows ? m_rowDelegate->makeRowControl(m_rows->index(row)) : nullptr;
}

} // namespace tavrel

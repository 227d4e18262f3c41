/*
 * Drives the sharing panel for one or more documents: a privacy pop-up that is only shown, an add
 * button, and a scrolled list with one row per person holding either a role switch and a remove
 * button or an owner badge. setItems stores the documents, re-watches each one's editors, viewers
 * and owner, and rebuilds the rows when the view is loaded. rearrangeObjects deletes and recreates
 * every row from the owners, viewers and editors of all documents, with the last document's owner
 * first. addShares pushes a share-only TQShareWithController page over the list and goBack pops
 * it; role changes and removals go out as requests for all the documents, and their answers
 * rebuild the rows while no dialog is pushed.
 */
#include "sharing/TQShareController.h"

#include "actions/DocumentActions.h"
#include "common/DocumentCommandRights.h"
#include "controls/BasicPopUpButton.h"
#include "controls/TQFloatingWindow.h"
#include "controls/TQOwnerButtonCell.h"
#include "controls/TQPopUpButtonCell.h"
#include "controls/TQSwitchButton.h"
#include "model/Contact.h"
#include "model/DocumentRights.h"
#include "model/FileEntryAbstract.h"
#include "model/Mail.h"
#include "model/SharingRoles.h"
#include "model/TQACLEntry.h"
#include "platform/runtime/Invocation.h"
#include "platform/system/TQLog.h"
#include "platform/ui/CellButton.h"
#include "platform/ui/ElidingLabel.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/OnlineFlag.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/UserInterfaceItem.h"
#include "sharing/TQShareWithController.h"
#include "window/ActionRequests.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace tavrel {

namespace {

// showPrivacy selects a menu entry by the index SharingPermissions::privacyIndex returns, so each
// key's position here is what that index points to.
const char* const kPrivacyKeys[] = {"PrivateGroup", "AnyoneWithLink", "PublicOnWeb", "DomainWithLink",
                                    "AnyoneOnDomain"};

// Sort key: the contact's name, else the display name, else the address; empty for a null person.
QString sortName(const std::shared_ptr<Mail>& person)
{
    if (!person)
        return {};
    if (const auto contact = person->contact(); contact && !contact->name().isEmpty())
        return contact->name();
    if (!person->displayName().isEmpty())
        return person->displayName();
    return person->address();
}

} // namespace

TQShareController::TQShareController(QObject* parent)
    : TQFloatingContentController(QStringLiteral("ShareView"), parent)
{
    setTitle(StringTable::text(QStringLiteral("Back")));
}

TQShareController::TQShareController(const SharingPermissions::Items& items, QObject* parent)
    : TQShareController(parent)
{
    setItems(items);
    // Loads the view at once, so the rows exist right after construction.
    view();
}

TQShareController::~TQShareController()
{
    m_watches.clear();
}

void TQShareController::setItems(const SharingPermissions::Items& items)
{
    // The same list does nothing: no new watches and no rebuild.
    if (items == m_items)
        return;
    m_items = items;
    watchItems();
    if (isViewLoaded())
        rearrangeObjects();
}

void TQShareController::setItems(const QList<ManagedObjectPtr>& records)
{
    setItems(SharingPermissions::entriesOf(records));
}

// Three watches per document, one per key; a change skips the rebuild while a share dialog is
// pushed, and goBack rebuilds through viewDidInstall instead.
void TQShareController::watchItems()
{
    m_watches.clear();
    for (const auto& item : std::as_const(m_items)) {
        for (const char* key : {"editors", "viewers", "owner"}) {
            auto watch = std::make_unique<RecordWatch>();
            watch->watch(item, QLatin1String(key), [this] {
                if (isViewLoaded() && !m_pushed)
                    rearrangeObjects();
            });
            m_watches.push_back(std::move(watch));
        }
    }
}

// Addresses are kept as given, so case variants are separate entries here, unlike
// rearrangeObjects, which compares lowercased addresses.
QSet<QString> TQShareController::allOwners() const
{
    QSet<QString> owners;
    for (const auto& item : m_items)
        if (const auto owner = item ? item->owner() : nullptr)
            owners.insert(owner->address());
    return owners;
}

QSet<QString> TQShareController::allViewers() const
{
    QSet<QString> viewers;
    for (const auto& item : m_items)
        if (item)
            for (const auto& person : item->viewers())
                viewers.insert(person->address());
    return viewers;
}

QSet<QString> TQShareController::allEditors() const
{
    QSet<QString> editors;
    for (const auto& item : m_items)
        if (item)
            for (const auto& person : item->editors())
                editors.insert(person->address());
    return editors;
}

int TQShareController::roleOfContact(const QString& address) const
{
    // Logs the role flags of the address, then returns its combined role over all the documents.
    TQLog("Contact: %@ %@", address, SharingPermissions::roleFlagsText(m_items, address));
    return SharingPermissions::roleOverItems(m_items, address);
}

// Only the owner of the last document sorts first; any other owner sorts by name. People are
// compared as Mail pointers. Example: with owner O, (O, X) is true while (X, O) and (O, O) are
// false, keeping the order strict.
bool TQShareController::sortsBefore(const std::shared_ptr<Mail>& left,
                                    const std::shared_ptr<Mail>& right) const
{
    const auto last = m_items.isEmpty() ? nullptr : m_items.constLast();
    const auto owner = last ? last->owner() : nullptr;
    if (owner && left == owner)
        return right != owner;
    if (owner && right == owner)
        return false;
    return sortName(left).compare(sortName(right), Qt::CaseInsensitive) < 0;
}

QWidget* TQShareController::loadView()
{
    auto* view = new QWidget;
    view->setObjectName(nibName());
    auto* outer = new QVBoxLayout(view);
    outer->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget(view);
    outer->addWidget(m_pages);

    auto* page = new QWidget(m_pages);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(14, 12, 14, 12);
    auto* top = new QHBoxLayout;
    // The pop-up stays disabled after every showPrivacy as well.
    m_privacySettings = new BasicPopUpButton(std::make_shared<TQPopUpButtonCell>(), page);
    m_privacySettings->setObjectName(QStringLiteral("privacySettings"));
    auto* menu = new QMenu(m_privacySettings);
    for (const char* key : kPrivacyKeys)
        menu->addAction(UserInterfaceItem::makeAction(StringTable::text(QLatin1String(key)),
                                                      Commands::changePrivacySettings, menu, 0, this));
    m_privacySettings->setMenu(menu);
    // Changing the general access of several documents is done in the sharing details: shown only.
    m_privacySettings->setEnabled(false);
    m_privacySettings->setMinimumWidth(200);
    top->addWidget(m_privacySettings);
    top->addStretch(1);
    m_addButton = new QPushButton(StringTable::text(QStringLiteral("MenuShare")), page);
    m_addButton->setObjectName(QStringLiteral("addShares"));
    // The lambda passes the button as sender.
    connect(m_addButton, &QPushButton::clicked, this, [this] { addShares(m_addButton); });
    top->addWidget(m_addButton);
    layout->addLayout(top);

    auto* scroll = new QScrollArea(page);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_rowsHost = new QWidget(scroll);
    m_rowsLayout = new QVBoxLayout(m_rowsHost);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    // Rows are inserted before this trailing stretch, so they pack at the top.
    m_rowsLayout->addStretch(1);
    scroll->setWidget(m_rowsHost);
    layout->addWidget(scroll, 1);
    m_pages->addWidget(page);
    view->setMinimumSize(420, 300);
    view->resize(420, 340);
    // Rows rebuild whenever the view's online state changes, as the switches' enabled state
    // depends on it.
    connect(OnlineFlag::of(view), &OnlineFlag::onlineChanged, this, [this] { rearrangeObjects(); });
    rearrangeObjects();
    return view;
}

// True when the user may remove the address from at least one document; backs the remove command's
// validation through offersRemovalFor.
bool TQShareController::mayRemoveFromSome(const QString& address) const
{
    const QString me = SharingPermissions::username();
    for (const auto& item : m_items)
        if (item && DocumentRights::of(*item, me).mayRemove(address))
            return true;
    return false;
}

void TQShareController::showPrivacy()
{
    if (!m_privacySettings)
        return;
    auto* cell = dynamic_cast<TQPopUpButtonCell*>(m_privacySettings->popUpCell());
    // One document: its privacy entry is selected and any fixed title cleared. Otherwise, an empty
    // list included, the cell shows the fixed VARIOUS title.
    if (m_items.size() == 1) {
        m_privacySettings->selectItemAtIndex(SharingPermissions::privacyIndex(*m_items.constFirst()));
        if (cell)
            cell->setFixedTitle(QString());
    } else if (cell) {
        cell->setFixedTitle(StringTable::text(QStringLiteral("VARIOUS")));
    }
    m_privacySettings->setEnabled(false);
    m_privacySettings->update();
}

void TQShareController::rearrangeObjects()
{
    if (!m_rowsLayout)
        return;
    // Every row widget is deleted and m_rows emptied, so row indices captured by earlier switches
    // refer to the new rows after a rebuild; QPointer turns widgets already gone into null, which
    // delete skips.
    for (const QPointer<QWidget>& widget : std::as_const(m_rowWidgets))
        delete widget.data();
    m_rowWidgets.clear();
    m_rows.clear();

    // Owners, then viewers, then editors, each person once; commenters are not listed.
    const QSet<QString> owners = allOwners();
    QList<std::shared_ptr<Mail>> people;
    QSet<QString> seen;
    // Duplicates are matched by lowercased address and the first Mail seen wins, so someone who
    // owns one document and edits another is listed once, from the owner pass.
    const auto take = [&](const std::shared_ptr<Mail>& person) {
        if (person && !seen.contains(person->address().toLower())) {
            seen.insert(person->address().toLower());
            people.append(person);
        }
    };
    for (const auto& item : std::as_const(m_items))
        if (item)
            take(item->owner());
    for (const auto& item : std::as_const(m_items))
        if (item)
            for (const auto& person : item->viewers())
                take(person);
    for (const auto& item : std::as_const(m_items))
        if (item)
            for (const auto& person : item->editors())
                take(person);
    // stable_sort keeps the gathering order among equal names.
    std::stable_sort(people.begin(), people.end(),
                     [this](const auto& left, const auto& right) { return sortsBefore(left, right); });

    // The rows' controls follow what the user may do with the documents, and the connection, as the
    // role command is validated everywhere.
    const bool online = OnlineFlag::isOnline(m_rowsHost);
    // Switches are enabled only online and where the togglePermission right is granted for the
    // documents.
    const bool mayChangeRoles =
        online && DocumentCommandRights::grants(QString(Commands::togglePermission), m_items);
    if (m_addButton)
        m_addButton->setEnabled(ResponderChain::validate(Commands::addShares, m_addButton, this));
    for (const auto& person : std::as_const(people)) {
        Row row;
        row.person = person;
        row.owningType = SharingPermissions::ownershipOverItems(m_items, person->address());
        row.owningTitle = SharingPermissions::ownershipTitle(row.owningType);
        row.permissions = roleOfContact(person->address());
        // The row's index in m_rows, captured by its switch below.
        const int index = int(m_rows.size());
        m_rows.append(row);

        auto* widget = new QWidget(m_rowsHost);
        widget->setObjectName(QStringLiteral("shareRow"));
        widget->setFixedHeight(41);
        auto* line = new QHBoxLayout(widget);
        line->setContentsMargins(4, 2, 4, 2);
        const auto contact = person->contact();
        // The display name is used only for a person with a contact; otherwise the address. The
        // user's own row reads OnlyME.
        QString name =
            contact && !person->displayName().isEmpty() ? person->displayName() : person->address();
        if (SharingRoles::sameAddress(person->address(), SharingPermissions::username()))
            name = StringTable::text(QStringLiteral("OnlyME"));
        // A name of any length: cut in the middle where the row has no room for it.
        auto* label = new ElidingLabel(name, widget);
        label->setObjectName(QStringLiteral("name"));
        label->setToolTip(person->address());
        line->addWidget(label, 1);
        // A row with an ownership shows a disabled badge instead of the switch and remove button,
        // so it cannot be changed or removed here.
        if (row.owningType != SharingPermissions::kOwnsNone && row.owningType != 0) {
            auto* badge = new CellButton(std::make_shared<TQOwnerButtonCell>(row.owningTitle), widget);
            badge->setObjectName(QStringLiteral("ownerBadge"));
            badge->setEnabled(false);
            badge->setFixedSize(80, 28);
            line->addWidget(badge);
        } else {
            auto* role = new TQSwitchButton(widget);
            role->setObjectName(QStringLiteral("roleSwitch"));
            role->setCellState(row.permissions);
            role->setFixedSize(role->sizeHint());
            role->setAction(
                [this, index](TQSwitchButton& sender) { setPermissionsOfRow(index, sender.state()); });
            role->setEnabled(mayChangeRoles);
            line->addWidget(role);
            auto* remove = new QPushButton(QStringLiteral("×"), widget);
            remove->setObjectName(QStringLiteral("removeButton"));
            remove->setToolTip(StringTable::text(QStringLiteral("QuickRemoveAccess")));
            remove->setFixedWidth(28);
            // The button stands for its person: it asks the validation of the command it sends, as
            // the menus' items do, the connection included.
            UserInterfaceItem::setRepresentedObject(remove, QVariant::fromValue(ManagedObjectPtr(person)));
            connect(remove, &QPushButton::clicked, this, [this, remove] { deleteShareForContact(remove); });
            // Enabled from the same validation as the command, which reaches offersRemovalFor
            // through the represented person.
            remove->setEnabled(ResponderChain::validate(Commands::deleteShareForContact, remove, this));
            line->addWidget(remove);
        }
        m_rowsLayout->insertWidget(m_rowsLayout->count() - 1, widget);
        m_rowWidgets.append(widget);
    }
    // Each switch is synchronized once every row has been built.
    for (const QPointer<QWidget>& widget : std::as_const(m_rowWidgets))
        if (auto* role = widget ? widget->findChild<TQSwitchButton*>() : nullptr)
            role->synchronizeState();
    showPrivacy();
}

TQSwitchButton* TQShareController::roleSwitchOfRow(int row) const
{
    // QList::value gives null for an index out of range; an owner row has no switch and also gives
    // null.
    const QWidget* widget = m_rowWidgets.value(row);
    return widget ? widget->findChild<TQSwitchButton*>(QStringLiteral("roleSwitch")) : nullptr;
}

QPushButton* TQShareController::removeButtonOfRow(int row) const
{
    const QWidget* widget = m_rowWidgets.value(row);
    return widget ? widget->findChild<QPushButton*>(QStringLiteral("removeButton")) : nullptr;
}

void TQShareController::setPermissionsOfRow(int row, int permissions)
{
    // Indices out of range and unchanged states are ignored.
    if (row < 0 || row >= m_rows.size() || m_rows.at(row).permissions == permissions)
        return;
    Row& shown = m_rows[row];
    shown.permissions = permissions;
    // Writer maps to ACL role 2 and Reader to 0; any other state is stored in the row but sends
    // nothing.
    int role = -1;
    if (permissions == SharingPermissions::Writer)
        role = 2;
    else if (permissions == SharingPermissions::Reader)
        role = 0;
    if (role < 0)
        return;
    // One entry for the person, sent for all the documents at once without a status identifier.
    TQACLEntry entry(TQACLEntry::User, role, shown.person->address());
    entry.setDisplayName(shown.person->displayName());
    TQLog("Set permission for: %@", shown.person->address());
    // The answer rebuilds the rows: a refused change reaches the banner and the switch goes back.
    ActionRequests::execute(
        DocumentActions::setPermissions({}, SharingPermissions::recordValues(m_items), {entry}, true),
        Invocation::invocationForMethod(this, &TQShareController::operationDidFinishWithResult));
}

const CommandTable& TQShareController::commands()
{
    using Self = TQShareController;
    // deleteShareForContact is validated by offersRemovalFor, which reads the person from the
    // sender's represented object.
    static const CommandTable table =
        CommandTableOf<Self>(TQFloatingContentController::commands())
            .on(Commands::addShares, &Self::addShares)
            .on(Commands::goBack, &Self::goBack)
            .on(Commands::deleteShareForContact, &Self::deleteShareForContact, &Self::offersRemovalFor)
            .on(Commands::changePrivacySettings, &Self::changePrivacySettings);
    return table;
}

bool TQShareController::grantsRight(const CommandRight& declared, QObject*)
{
    return DocumentCommandRights::grants(declared, m_items);
}

const QWidget* TQShareController::onlineView()
{
    return isViewLoaded() ? view() : nullptr;
}

bool TQShareController::offersRemovalFor(QObject* item)
{
    const auto person =
        std::dynamic_pointer_cast<Mail>(UserInterfaceItem::representedObject(item).value<ManagedObjectPtr>());
    // False when the item represents no Mail.
    return person && mayRemoveFromSome(person->address());
}

void TQShareController::deleteShareForContact(QObject* sender)
{
    const auto person = std::dynamic_pointer_cast<Mail>(
        UserInterfaceItem::representedObject(sender).value<ManagedObjectPtr>());
    // Rows are matched by Mail pointer, and each matching row sends its own request.
    for (int row = 0; person && row < m_rows.size(); ++row)
        if (m_rows.at(row).person == person)
            deleteShareForRow(row);
}

void TQShareController::deleteShareForRow(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    // One request removes the address from all the documents; its answer goes to
    // deleteDidFinishWithResult.
    const QString address = m_rows.at(row).person->address();
    TQLog("Deleting permission for contact: %@ [%lu]", address, qulonglong(m_items.size()));
    ActionRequests::execute(
        DocumentActions::removePermissions({}, SharingPermissions::recordValues(m_items), {address}),
        Invocation::invocationForMethod(this, &TQShareController::deleteDidFinishWithResult));
}

void TQShareController::addShares(QObject*)
{
    // Does nothing while a dialog is already pushed, before the view is loaded, or without
    // documents.
    if (m_pushed || !m_pages || m_items.isEmpty())
        return;
    auto* dialog = new TQShareWithController;
    dialog->setShareOnlyMode(true);
    dialog->setShouldReleaseOnWindowClose(true);
    // Every document of the dialog gets the people added.
    if (m_items.size() == 1)
        dialog->setItem(m_items.constFirst());
    else
        dialog->setItems(m_items);
    // The dialog shares this controller's window.
    dialog->setWindow(window());
    auto* page = new QWidget(m_pages);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* back = new QPushButton(StringTable::text(QStringLiteral("Back")), page);
    back->setObjectName(QStringLiteral("backButton"));
    connect(back, &QPushButton::clicked, this, [this, back] { goBack(back); });
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(10, 6, 10, 0);
    bar->addWidget(back);
    bar->addStretch(1);
    layout->addLayout(bar);
    layout->addWidget(dialog->view(), 1);
    // Parented to the page, so the dialog goes with the page when goBack deletes it.
    dialog->setParent(page);
    m_pages->addWidget(page);
    m_pushedPage = page;
    m_pushed = dialog;
    // This view is told it leaves before the page switch, and the dialog that it arrives after.
    viewWillUninstall();
    m_pages->setCurrentWidget(page);
    dialog->viewDidInstall();
}

void TQShareController::goBack(QObject*)
{
    // Steps run in the reverse of addShares: the dialog learns it leaves and loses the window, the
    // list page returns, the pushed page is deleted later, and viewDidInstall rebuilds the rows.
    if (!m_pushedPage)
        return;
    if (m_pushed) {
        m_pushed->viewWillUninstall();
        m_pushed->setWindow(nullptr);
    }
    m_pages->setCurrentIndex(0);
    m_pushedPage->deleteLater();
    m_pushedPage = nullptr;
    m_pushed = nullptr;
    viewDidInstall();
}

void TQShareController::changePrivacySettings(QObject*)
{
    TQLog("[!] Not implemented: %@", QString(Commands::changePrivacySettings));
}

void TQShareController::viewDidInstall()
{
    // Clears the window title and rebuilds the rows, which also picks up changes that arrived
    // while a dialog was pushed.
    TQFloatingContentController::viewDidInstall();
    if (window())
        window()->setWindowTitle(QString());
    rearrangeObjects();
}

void TQShareController::viewWillUninstall()
{
    // The pop-up is refreshed and kept disabled before the base uninstalls the view.
    showPrivacy();
    TQFloatingContentController::viewWillUninstall();
}

void TQShareController::onWindowWillClose()
{
    // Watches stop with the window, so no change rebuilds the rows after it closes.
    m_watches.clear();
    TQFloatingContentController::onWindowWillClose();
}

void TQShareController::operationDidFinishWithResult(const QVariant& result, const QVariant& error)
{
    TQFloatingContentController::operationDidFinishWithResult(result, error);
    // Rebuilds only while no dialog is pushed; goBack rebuilds later.
    if (isViewLoaded() && !m_pushed)
        rearrangeObjects();
}

void TQShareController::deleteDidFinishWithResult(const QVariant& result, const QVariant& error)
{
    // Removal answers take the same path as role answers.
    operationDidFinishWithResult(result, error);
}

} // namespace tavrel

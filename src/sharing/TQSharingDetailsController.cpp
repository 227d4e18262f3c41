#include "sharing/TQSharingDetailsController.h"

#include "actions/DocumentActions.h"
#include "common/DocumentCommandRights.h"
#include "common/QuickShareDialogs.h"
#include "controls/BasicPopUpButton.h"
#include "controls/TQAvatarPathToImageTransformer.h"
#include "controls/TQDynamicTableView.h"
#include "controls/TQNormalPulldownCell.h"
#include "controls/TQOwnerButtonCell.h"
#include "controls/TQPermissionTableCell.h"
#include "controls/TQPopUpButtonCell.h"
#include "model/Contact.h"
#include "model/DocumentRights.h"
#include "model/FileEntryAbstract.h"
#include "model/GeneralACLPermission.h"
#include "model/GeneralACLPermissionAdapter.h"
#include "model/Mail.h"
#include "model/SharingRoles.h"
#include "model/TQACLEntry.h"
#include "platform/runtime/Invocation.h"
#include "platform/system/DMTracker.h"
#include "platform/system/TQLog.h"
#include "platform/ui/Alert.h"
#include "platform/ui/CellButton.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/UserInterfaceItem.h"
#include "sharing/SharingDetailsRowDelegate.h"
#include "sharing/TQLinkPermissionTableCell.h"
#include "sharing/TQShareWithController.h"
#include "window/ActionRequests.h"
#include "window/BrowserLinks.h"
#include "window/TQFloatingContentController.h"
#include "window/TQMainWindowController.h"
#include "window/ViewClasses.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QUrl>
#include <algorithm>

namespace tavrel {

namespace {

// Items whose records are read in one turn of the loop.
constexpr qsizetype kLoadPart = 500;

} // namespace

TQSharingDetailsController::TQSharingDetailsController(QObject* parent) : TQSharingContactsController(parent)
{}

TQSharingDetailsController::~TQSharingDetailsController() = default;

void TQSharingDetailsController::setItems(const SharingPermissions::Items& items)
{
    if (items == m_items)
        return;
    m_items = items;
    ++m_itemsGeneration;
    forgetShownOrder();
    watchItems();
    if (isViewLoaded())
        invalidate();
}

void TQSharingDetailsController::setItems(const QList<ManagedObjectPtr>& records)
{
    setItems(SharingPermissions::entriesOf(records));
}

QList<std::shared_ptr<Mail>> TQSharingDetailsController::peopleOfItems() const
{
    QList<std::shared_ptr<Mail>> owners;
    QList<std::shared_ptr<Mail>> editors;
    QList<std::shared_ptr<Mail>> viewers;
    QSet<const Mail*> seen;
    const auto take = [&seen](QList<std::shared_ptr<Mail>>& group, const std::shared_ptr<Mail>& person) {
        if (person && !seen.contains(person.get())) {
            seen.insert(person.get());
            group.append(person);
        }
    };
    for (const auto& item : m_items)
        if (item)
            take(owners, item->owner());
    for (const auto& item : m_items)
        if (item)
            for (const auto& person : item->editors())
                take(editors, person);
    for (const auto& item : m_items)
        if (item)
            for (const auto& person : item->viewers())
                take(viewers, person);
    // People with a role this program does not know can open the documents all the same.
    for (const auto& item : m_items)
        if (item)
            for (const auto& person : item->others())
                take(viewers, person);
    return owners + editors + viewers;
}

bool TQSharingDetailsController::loadItemsFirst()
{
    if (std::exchange(m_itemsRead, false))
        return false;
    if (m_items.size() <= kLoadPart) {
        SharingPermissions::readItems(m_items, true);
        return false;
    }
    // The rows are worked out once the loading under way ends (for other items: it starts again).
    if (m_loadingItems)
        return true;
    m_loadingItems = true;
    loadPartOfItems(0, m_itemsGeneration);
    return true;
}

void TQSharingDetailsController::loadPartOfItems(qsizetype from, quint64 generation)
{
    if (generation != m_itemsGeneration) {
        from = 0;
        generation = m_itemsGeneration;
    }
    SharingPermissions::readItems(m_items.mid(from, kLoadPart), true);
    from += kLoadPart;
    if (from < m_items.size()) {
        QTimer::singleShot(0, this, [this, from, generation] { loadPartOfItems(from, generation); });
        return;
    }
    m_loadingItems = false;
    m_itemsRead = true;
    invalidate();
}

QString TQSharingDetailsController::linkText() const
{
    QString text;
    bool first = true;
    for (const auto& item : m_items) {
        const auto acl = item ? item->generalACL() : nullptr;
        if (!acl)
            continue;
        if (first) {
            text = item->alternateLink();
            first = false;
        } else if (acl->hasLink().toBool()) {
            text += QLatin1Char(';') + item->alternateLink();
        }
    }
    return text;
}

bool TQSharingDetailsController::insertLinkRow()
{
    for (const Row& row : container())
        if (row.isLink() && !row.removed)
            return false;
    QString link = linkText();
    if (link.isEmpty()) {
        // A privacy change adds the row before the documents have a general access to name.
        QStringList links;
        for (const auto& item : m_items)
            if (item && !item->alternateLink().isEmpty())
                links.append(item->alternateLink());
        link = links.join(QLatin1Char(';'));
    }
    if (link.isEmpty())
        return false;
    // A link removed while the rows were held comes back at its place.
    for (Row& row : mutableContainer()) {
        if (row.isLink()) {
            row = Row{nullptr, link};
            return true;
        }
    }
    mutableContainer().insert(0, Row{nullptr, link});
    return true;
}

void TQSharingDetailsController::refresh()
{
    if (isViewLoaded())
        invalidate();
}

void TQSharingDetailsController::invalidate()
{
    // Documents that left the store (the user left them, or their owners took them away) leave the
    // view; once none is left, its window has nothing to show and closes.
    SharingPermissions::Items kept;
    for (const auto& item : std::as_const(m_items))
        if (item && !item->isDeleted())
            kept.append(item);
    if (kept.size() != m_items.size()) {
        const bool hadItems = !m_items.isEmpty();
        m_items = kept;
        if (m_items.isEmpty() && hadItems) {
            closeWindow();
            return;
        }
    }
    if (loadItemsFirst())
        return;
    QList<Row> rows;
    for (const auto& person : peopleOfItems())
        rows.append({person, {}});
    setContainer(rows);
    // What the store holds now stands for the link, not what a change sent before it.
    m_linkSent.clear();

    // The pop-up names the documents' visibility when they share one, and "Varies" as soon as two
    // differ in any way: one private, one by link; one by link, one public on the web; the web and
    // the domain.
    bool general = false;
    bool link = false;
    bool varies = false;
    int index = -1;
    for (const auto& item : m_items) {
        if (!item)
            continue;
        const int each = SharingPermissions::privacyIndex(*item);
        varies = varies || (index >= 0 && each != index);
        index = each;
        if (const auto acl = item->generalACL()) {
            general = true;
            link = link || acl->hasLink().toBool();
        }
    }
    if (link && general)
        insertLinkRow();
    if (varies) {
        selectPrivacyIndex(1);
        if (auto* cell = dynamic_cast<TQPopUpButtonCell*>(privacySettings()->popUpCell()))
            cell->setFixedTitle(StringTable::text(QStringLiteral("Varies")));
        m_privacyVaries = true;
    } else {
        selectPrivacyIndex(qMax(index, 0));
        m_privacyVaries = false;
    }
    // One document whose access list is not read yet leaves who has access to them all unknown,
    // rather than "Private" or a list of the others' people.
    showAccessListUnavailable(accessListStateOf(m_items), m_items.size() > 1);
    m_reloadRoles = itemRoles();
    reloadRows();
    m_reloadRoles.reset();
}

TQSharingDetailsController::ReloadRoles TQSharingDetailsController::itemRoles() const
{
    const QString me = SharingPermissions::username();
    ReloadRoles roles;
    roles.items.reserve(m_items.size());
    for (const auto& item : m_items) {
        if (!item)
            continue;
        ItemRoles entry;
        if (const auto owner = item->owner())
            entry.owner = owner->address().toLower();
        for (const auto& person : item->editors())
            if (person && !person->address().isEmpty())
                entry.editors.insert(person->address().toLower());
        for (const auto& person : item->viewers())
            if (person && !person->address().isEmpty())
                entry.viewers.insert(person->address().toLower());
        entry.rights = DocumentRights::of(*item, me);
        // Each person once per item, whatever roles they have on it.
        QSet<QString> named = entry.editors + entry.viewers;
        if (!entry.owner.isEmpty()) {
            roles.owners.insert(entry.owner);
            named.insert(entry.owner);
            ++roles.people[entry.owner].owns;
        }
        for (const QString& address : std::as_const(entry.editors))
            ++roles.people[address].edits;
        for (const QString& address : std::as_const(entry.viewers))
            ++roles.people[address].views;
        for (const QString& address : std::as_const(named))
            ++roles.people[address].any;
        roles.everyShares = roles.everyShares && entry.rights.mayShare();
        roles.someShares = roles.someShares || entry.rights.mayShare();
        roles.items.append(std::move(entry));
    }
    return roles;
}

int TQSharingDetailsController::roleOfContact(const QString& address) const
{
    TQLog("Contact: %@ %@", address, SharingPermissions::roleFlagsText(m_items, address));
    return SharingPermissions::roleOverItems(m_items, address);
}

int TQSharingDetailsController::owningTypeOfContact(const QString& address) const
{
    return SharingPermissions::ownershipOverItems(m_items, address);
}

QString TQSharingDetailsController::owningTitleOfContact(const QString& address) const
{
    return SharingPermissions::ownershipTitle(owningTypeOfContact(address));
}

PermissionRowDelegate* TQSharingDetailsController::makeRowDelegate(TQDynamicTableView* table)
{
    return new SharingDetailsRowDelegate(table);
}

PermissionRowsModel::Row TQSharingDetailsController::valuesOfRow(int row) const
{
    const Row& object = container().at(row);
    if (object.isLink()) {
        PermissionRowsModel::Row values;
        values.link = object.link;
        values.role = SharingPermissions::generalRoleOverItems(m_items);
        values.removable = mayRemoveRow(row);
        values.removeEnabled = values.removable && offersRowCommand(Commands::deleteContact, row);
        values.changeable = offersRowCommand(Commands::togglePermission, row);
        return values;
    }
    PermissionRowsModel::Row values = personValues(object.person);
    if (!m_reloadRoles) {
        const int owning = owningTypeOfContact(object.person->address());
        if (owning == SharingPermissions::kSoleOwner || owning == SharingPermissions::kOneOfOwners) {
            values.role = SharingPermissions::Owner;
            values.badge = SharingPermissions::ownershipTitle(owning);
            return values;
        }
        values.role = roleOfContact(object.person->address());
        values.removable = mayRemoveRow(row);
        values.removeEnabled = values.removable && offersRowCommand(Commands::deleteContact, row);
        values.changeable = offersRowCommand(Commands::togglePermission, row);
        return values;
    }
    // The same answers as above, from the roles read once for the reload.
    const QString address = object.person->address().toLower();
    const PersonRoles person = address.isEmpty() ? PersonRoles() : m_reloadRoles->people.value(address);
    const bool owner = person.owns > 0;
    const bool editor = person.edits > 0;
    const bool viewer = person.views > 0;
    const bool none = person.any < m_reloadRoles->items.size();
    if (owner && !m_reloadRoles->owners.isEmpty()) {
        const int owning = m_reloadRoles->owners.size() == 1 ? SharingPermissions::kSoleOwner
                                                             : SharingPermissions::kOneOfOwners;
        values.role = SharingPermissions::Owner;
        values.badge = SharingPermissions::ownershipTitle(owning);
        return values;
    }
    values.role = editor && !viewer && !owner && !none   ? SharingPermissions::Writer
                  : viewer && !editor && !owner && !none ? SharingPermissions::Reader
                                                         : SharingPermissions::kMixed;
    values.removable = mayRemoveRow(row);
    values.removeEnabled = values.removable && offersRowCommand(Commands::deleteContact, row);
    values.changeable = offersRowCommand(Commands::togglePermission, row);
    return values;
}

bool TQSharingDetailsController::mayRemoveRow(int row) const
{
    if (row < 0 || row >= rowCount() || m_items.isEmpty())
        return false;
    const QString me = SharingPermissions::username();
    // The link goes private on the documents that carry it and that the user may change, as the
    // command that changes the visibility declares; the others are said to stay. Documents without
    // a link give the user no say over it.
    if (isLinkRow(row))
        return DocumentCommandRights::grants(QString(Commands::changePrivacySettings), linkItems());
    // A person leaves every document at once: the user must be allowed on each.
    const std::shared_ptr<Mail>& person = container().at(row).person;
    if (!person)
        return false;
    // While the rows are reloaded, the user's standing on each document was read once.
    if (m_reloadRoles) {
        // Every item's rights let the person go: nobody removes an item's owner, the user leaves
        // any other, and takes others away where the user may share.
        const QString address = person->address().toLower();
        return !m_reloadRoles->items.isEmpty() && !address.isEmpty() &&
               m_reloadRoles->people.value(address).owns == 0 &&
               (SharingRoles::sameAddress(address, me) || m_reloadRoles->everyShares);
    }
    for (const auto& item : m_items)
        if (item && !DocumentRights::of(*item, me).mayRemove(person->address()))
            return false;
    return true;
}

SharingPermissions::Items TQSharingDetailsController::linkItems() const
{
    SharingPermissions::Items carrying;
    for (const auto& item : m_items)
        if (item && (item->generalACL() || m_linkSent.contains(item)))
            carrying.append(item);
    return carrying;
}

SharingPermissions::Items TQSharingDetailsController::changeableItemsOfRow(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    SharingPermissions::Items items =
        SharingPermissions::shareableItems(m_items, SharingPermissions::username());
    if (isLinkRow(row))
        items.removeIf([](const auto& item) { return !item->generalACL(); });
    return items;
}

bool TQSharingDetailsController::mayChangeRoleOfRow(int row) const
{
    if (row < 0 || row >= rowCount())
        return false;
    // While the rows are reloaded, the user's standing on each document was read once.
    if (m_reloadRoles && !isLinkRow(row))
        return m_reloadRoles->someShares;
    return !changeableItemsOfRow(row).isEmpty();
}

bool TQSharingDetailsController::grantsRight(const CommandRight& declared, QObject*)
{
    if (!m_reloadRoles)
        return DocumentCommandRights::grants(declared, m_items);
    // While the rows reload, the user's standing on each document was read once; the answer is the
    // same for every row.
    const int key = int(declared.right) * 2 + (declared.extent == CommandRight::EveryRecord ? 1 : 0);
    if (const auto known = m_reloadRoles->grants.constFind(key); known != m_reloadRoles->grants.cend())
        return *known;
    bool some = false;
    bool every = true;
    for (const ItemRoles& item : std::as_const(m_reloadRoles->items)) {
        const bool allows = DocumentCommandRights::allows(item.rights, declared.right);
        some = some || allows;
        every = every && allows;
    }
    const bool grants = declared.extent == CommandRight::EveryRecord ? some && every : some;
    m_reloadRoles->grants.insert(key, grants);
    return grants;
}

bool TQSharingDetailsController::mayShareItems() const
{
    return !SharingPermissions::shareableItems(m_items, SharingPermissions::username()).isEmpty();
}

void TQSharingDetailsController::closeWindow()
{
    // The window takes the view with it: its actions, whose progress it reports, end first.
    if (runningActions() > 0) {
        connect(this, &TQViewController::runningActionsDidEnd, this, &TQSharingDetailsController::closeWindow,
                Qt::UniqueConnection);
        return;
    }
    QWidget* window = isViewLoaded() ? view()->window() : nullptr;
    if (window && window != view())
        window->close();
}

BasicPopUpButton* TQSharingDetailsController::roleControlOfRow(int row) const
{
    return qobject_cast<BasicPopUpButton*>(rowControl(row));
}

// --- Commands ---

void TQSharingDetailsController::changePrivacySettings(QObject* sender)
{
    takePrivacyChoice(sender);
    const int index = privacyIndex();
    const QString me = SharingPermissions::username();
    // Private concerns the documents that carry a link or a visibility; the private ones stay so.
    const SharingPermissions::Items concerned = index <= 0 ? linkItems() : m_items;
    const SharingPermissions::Items permitted = SharingPermissions::shareableItems(concerned, me);
    if (permitted.isEmpty()) {
        if (!concerned.isEmpty())
            showBanner(QStringLiteral("ChangeVisibilityDeniedMessage"));
        invalidate();
        return;
    }
    // The others are left as they are, and the user is told.
    if (permitted.size() < concerned.size())
        showBanner(QStringLiteral("ChangeVisibilityDeniedMessage"));
    // Until the answer, the link row a visibility adds stands for the documents it went to.
    if (index > 0)
        m_linkSent = permitted;
    else
        m_linkSent.clear();
    TQLog("Changing generic permission: %u files", uint(permitted.size()));
    // Private removes the link: its row shows removed until the answer.
    const InvocationPtr answer =
        index <= 0
            ? removalSent(ManagedObjectID(), &TQSharingContactsController::operationDidFinishWithResult)
            : Invocation::invocationForMethod(this,
                                              &TQSharingDetailsController::operationDidFinishWithResult);
    ActionRequests::execute(
        DocumentActions::setGeneralPermissions(
            {SharingPermissions::statusIdentifier(QStringLiteral("genpermission"), &m_items), this},
            SharingPermissions::recordValues(permitted),
            SharingPermissions::generalPermissionForPrivacyIndex(index, me)),
        answer);
    bool changed = false;
    if (index <= 0 && isLinkRow(0) && !container().at(0).removed) {
        mutableContainer().removeAt(0);
        changed = true;
    } else if (index > 0) {
        changed = insertLinkRow();
    }
    if (changed)
        reloadRows();
}

void TQSharingDetailsController::togglePermission(QObject* sender)
{
    auto* choice = qobject_cast<QAction*>(sender);
    if (!choice)
        return;
    const QMenu* menu = qobject_cast<QMenu*>(choice->parent());
    const int index = menu ? int(menu->actions().indexOf(choice)) : -1;
    setRoleOfRow(UserInterfaceItem::tag(choice),
                 index == 1 ? SharingPermissions::Reader : SharingPermissions::Writer);
}

void TQSharingDetailsController::setRoleOfRow(int row, int code)
{
    if (row < 0 || row >= rowCount() || m_items.isEmpty() || isRemovedRow(row))
        return;
    const Row& object = container().at(row);
    // Only the documents the user may share change; the service would refuse the others, and one
    // refusal would stop the rest.
    const SharingPermissions::Items permitted = changeableItemsOfRow(row);
    const QString denied = object.isLink() ? QStringLiteral("ChangeVisibilityDeniedMessage")
                                           : QStringLiteral("ShareDeniedMessage");
    if (permitted.isEmpty()) {
        showBanner(denied);
        invalidate();
        return;
    }
    // The others are left as they are, and the user is told, as for a change of the visibility.
    const auto concerned = std::count_if(m_items.cbegin(), m_items.cend(), [&object](const auto& item) {
        return item && (!object.isLink() || item->generalACL());
    });
    if (permitted.size() < concerned)
        showBanner(denied);
    if (object.isLink()) {
        for (const auto& item : permitted) {
            const auto current = item->generalACL();
            auto access = GeneralACLPermissionAdapter::generalACLPermissionAdapterWithUsername(
                SharingPermissions::username());
            access->setRole(code == SharingPermissions::Reader ? QStringLiteral("reader")
                                                               : QStringLiteral("writer"));
            access->setType(current->type());
            access->setHasLink(current->hasLink());
            access->setXml(current->xml());
            TQLog("Changing generic permission: %@", item->title());
            ActionRequests::execute(
                DocumentActions::setGeneralPermission(
                    {SharingPermissions::statusIdentifier(QStringLiteral("genpermission"), item.get()), this},
                    item, access),
                Invocation::invocationForMethod(this,
                                                &TQSharingDetailsController::operationDidFinishWithResult));
        }
        return;
    }
    const std::shared_ptr<Mail>& person = object.person;
    TQACLEntry acl(TQACLEntry::User, code == SharingPermissions::Reader ? 0 : 2, person->address());
    acl.setDisplayName(person->displayName());
    TQLog("Set permission for: %@", person->address());
    // The answer rebuilds the rows: a refused change reaches the banner and the pull-down goes back.
    ActionRequests::execute(
        DocumentActions::setPermissions(
            {SharingPermissions::statusIdentifier(QStringLiteral("setpermission"), person.get()), this},
            SharingPermissions::recordValues(permitted), {acl}, true),
        Invocation::invocationForMethod(this, &TQSharingDetailsController::operationDidFinishWithResult));
}

void TQSharingDetailsController::deleteRow(int row)
{
    // A row removed already, or on its way out, takes no second removal.
    if (row < 0 || row >= rowCount() || m_items.isEmpty() || isRemovedRow(row))
        return;
    if (isLinkRow(row)) {
        if (!offersRowCommand(Commands::deleteContact, row))
            return;
        selectPrivacyIndex(0);
        changePrivacySettings(privacySettings());
        return;
    }
    // Offline, or where the user may not take the person's access away, the row's button does nothing.
    if (!offersRowCommand(Commands::deleteContact, row))
        return;
    const std::shared_ptr<Mail> person = container().at(row).person;
    const SharingPermissions::Items items = m_items;
    const auto remove = [self = QPointer<TQSharingDetailsController>(this), person, items] {
        if (!self)
            return;
        TQLog("Deleting permission for contact: %@ [%lu]", person->address(), qulonglong(items.size()));
        const InvocationPtr answer =
            self->removalSent(person->objectID(), &TQSharingContactsController::contactDidUnshareWithResult);
        ActionRequests::execute(
            DocumentActions::removePermissions(
                {SharingPermissions::statusIdentifier(QStringLiteral("removepermission"), person.get()),
                 self.data()},
                SharingPermissions::recordValues(items), {person->address()}),
            answer);
    };
    // The user leaving every document at once cannot be undone from here: asked first, as for one.
    if (!SharingRoles::sameAddress(person->address(), SharingPermissions::username())) {
        remove();
        return;
    }
    auto* alert = new Alert;
    alert->setMessageText(StringTable::format(QStringLiteral("LeaveItemsTitle"), items.size()));
    alert->setInformativeText(StringTable::text(QStringLiteral("LeaveItemsMessage")));
    alert->setDefaultButtonTitle(StringTable::text(QStringLiteral("LeaveItemAction")));
    alert->setAlternateButtonTitle(StringTable::text(QStringLiteral("Cancel")));
    alert->beginSheet(isViewLoaded() ? view()->window() : nullptr, [remove](int response, bool) {
        if (response == Alert::DefaultResponse)
            remove();
    });
}

void TQSharingDetailsController::openInBrowser(QObject*)
{
    const int row = clickedRow();
    if (row >= 0) {
        if (!isLinkRow(row)) {
            TQLog("E: Logic error! This can be called only for Link, instead got: %@",
                  container().at(row).person->address());
            return;
        }
        for (const auto& item : m_items) {
            if (!item || item->alternateLink().isEmpty())
                continue;
            TQLog("Open in browser: %@", container().at(row).link);
            BrowserLinks::openTitled(QUrl(item->alternateLink()), item->title());
        }
    }
    DMTracker::defaultTracker()->trackEventInCategory(
        QStringLiteral("Action"), QStringLiteral("OpenGoogleDocs"), QStringLiteral("Google Docs"));
}

void TQSharingDetailsController::share(QObject*)
{
    const SharingPermissions::Items permitted =
        SharingPermissions::shareableItems(m_items, SharingPermissions::username());
    if (permitted.isEmpty()) {
        showBanner(QStringLiteral("ShareDeniedMessage"));
        return;
    }
    auto* dialog = ViewClasses::make<TQShareWithController>(TQMainWindowController::kShareWithClass);
    if (!dialog)
        return;
    if (permitted.size() == 1)
        dialog->setItem(permitted.constFirst());
    else
        dialog->setItems(permitted);
    const QVariantList values = SharingPermissions::recordValues(permitted);
    QuickShareDialogs::showQuickShareDialog(isViewLoaded() ? view() : nullptr, dialog, values, QPoint());
}

} // namespace tavrel

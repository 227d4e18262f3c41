/*
 * Builds the list's row context menu and a template of visibility choices once, then makes a fresh
 * visibility menu for each record it is asked for. The constructor fills the row menu with command
 * items, an open-with submenu that starts with an untitled item, and an empty change-owner
 * submenu. visibilityMenu copies the template's titles and icons, then removes or disables choices
 * by the record's access and the session user's rights. It keeps the latest menu and a weak
 * reference to its record, so openVisibilityRecord answers only while that menu is visible.
 * setupOwnershipMenu feeds the owner submenu lazily from the selection's facts.
 */
#include "documents/TQAllItemsRowMenus.h"

#include "controls/TQInvertableMenuItem.h"
#include "documents/ApplicationMenu.h"
#include "documents/ChangeOwnerMenu.h"
#include "documents/TQAllItemsCommands.h"
#include "documents/TQAllItemsController.h"
#include "lists/DocumentRowRoles.h"
#include "model/Contact.h"
#include "model/DocumentFacts.h"
#include "model/DocumentRights.h"
#include "model/File.h"
#include "model/GDataMail.h"
#include "model/GeneralACLPermission.h"
#include "model/Mail.h"
#include "model/SharingRoles.h"
#include "model/TQStringExtensions.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/ui/ImageRegistry.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/RowSelection.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/UserInterfaceItem.h"
#include "session/TQSession.h"
#include "session/TQSessionManager.h"
#include "window/StandardKeys.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QUrl>

namespace tavrel {

namespace {

// Empty without a session, so no owner address matches it and no rights are granted on its
// account.
QString sessionUsername()
{
    TQSession* session = TQSessionManager::sharedManager()->currentSession();
    return session ? session->username() : QString();
}

// Null for a null record or one that is not a file entry; callers then see no owner, no access
// list and no rights.
std::shared_ptr<FileEntryAbstract> entryOf(const ManagedObjectPtr& record)
{
    return std::dynamic_pointer_cast<FileEntryAbstract>(record);
}

// The visibility menu's template: the pull-down's own item, then private, link, public, domain with the
// link, domain, and the face of a document whose access is not known yet (no choice). The position is
// the meaning (toggleGenericPermission).
struct PermissionEntry
{
    // Null only for the pull-down's own item, which gets an empty title.
    const char* titleKey;
    const char* image;
};
// Order is meaning: visibilityMenu removes positions 4 and 5 by index and looks up
// DocumentRowRoles::kAccessNotKnown by index, so inserting or reordering entries changes what
// those steps hit.
const PermissionEntry kPermissionEntries[] = {
    {nullptr, "private_regular"},
    {"PrivateGroup", "private_regular"},
    {"AnyoneWithLink", "icon_link_regular"},
    {"PublicOnWeb", "icon_public_regular"},
    {"DomainWithLink", "icon_domain_link_regular"},
    {"AnyoneOnDomain", "icon_domain_regular"},
    {"SharingNotKnownYet", "sharing_unknown_regular"},
};

} // namespace

TQAllItemsRowMenus::TQAllItemsRowMenus(TQAllItemsController* list, QWidget* view)
    : QObject(list), m_list(list)
{
    // The menus of the rows: the items validation reads by tag carry it.
    m_rowMenu = new QMenu(view);
    m_rowMenu->setObjectName(QStringLiteral("rowMenu"));
    // The tag defaults to 0; only the items validation must find by tag get one.
    auto add = [](QMenu* menu, const QString& key, const QString& command, int tag = 0) {
        QAction* item = UserInterfaceItem::makeAction(StringTable::text(key), command, menu, tag);
        menu->addAction(item);
        return item;
    };
    add(m_rowMenu, QStringLiteral("MenuOpen"), Commands::open);
    QAction* openWith = add(m_rowMenu, QStringLiteral("MenuOpenWith"), Commands::openWith,
                            TQAllItemsController::kOpenWithTag);
    // The first item becomes the kind's default application each time the submenu is rebuilt.
    auto* applications = new QMenu(m_rowMenu);
    applications->addAction(UserInterfaceItem::makeAction(QString(), Commands::openWith, applications));
    applications->addSeparator();
    // Unlike the untitled placeholder above, this item carries kOpenWithFixedItemTag, so it can be
    // told apart by tag.
    applications->addAction(UserInterfaceItem::makeAction(
        StringTable::text(QStringLiteral("MenuOtherApplication")), Commands::chooseApplication, applications,
        TQAllItemsController::kOpenWithFixedItemTag));
    openWith->setMenu(applications);
    m_rowMenu->addSeparator();
    add(m_rowMenu, QStringLiteral("Preview"), Commands::showPreview);
    add(m_rowMenu, QStringLiteral("Sharings"), Commands::showSharingContacts);
    add(m_rowMenu, QStringLiteral("Organize"), Commands::organize);
    add(m_rowMenu, QStringLiteral("MenuShare"), Commands::share);
    add(m_rowMenu, QStringLiteral("MenuGetLink"), Commands::getLinkToShare);
    m_rowMenu->addSeparator();
    add(m_rowMenu, QStringLiteral("MenuAddStar"), Commands::toggleStarState);
    add(m_rowMenu, QStringLiteral("MenuMarkViewed"), Commands::toggleViewedState);
    add(m_rowMenu, QStringLiteral("Rename"), Commands::rename);
    add(m_rowMenu, QStringLiteral("MenuDownload"), Commands::download);
    add(m_rowMenu, QStringLiteral("MenuPrint"), Commands::printEntity);
    QAction* owner = add(m_rowMenu, QStringLiteral("ChangeOwner"), Commands::changeOwnership,
                         TQAllItemsController::kChangeOwnerTag);
    // Left empty here; setupOwnershipMenu hands ChangeOwnerMenu::setup what it needs to fill it.
    owner->setMenu(new QMenu(m_rowMenu));
    m_rowMenu->addSeparator();
    add(m_rowMenu, QStringLiteral("MenuMoveToTrash"), Commands::deleteEntity);
    StandardKeys::showKeys(m_rowMenu);

    // A template only: its items get no target and no represented object, and visibilityMenu
    // copies their titles and icons into a new menu for each record.
    m_permissionMenu = new QMenu(view);
    m_permissionMenu->setObjectName(QStringLiteral("permissionMenu"));
    for (const PermissionEntry& entry : kPermissionEntries) {
        // A null key gives an empty title rather than a lookup.
        const QString title =
            entry.titleKey ? StringTable::text(QString::fromLatin1(entry.titleKey)) : QString();
        QAction* item =
            UserInterfaceItem::makeAction(title, Commands::toggleGenericPermission, m_permissionMenu, 0);
        item->setIcon(QIcon(ImageRegistry::pixmap(QString::fromLatin1(entry.image))));
        m_permissionMenu->addAction(item);
    }
}

TQAllItemsRowMenus::~TQAllItemsRowMenus() = default;

QMenu* TQAllItemsRowMenus::visibilityMenu(const ManagedObjectPtr& record)
{
    // The one made before may still be closing: it goes with the event loop.
    if (m_visibilityMenu)
        m_visibilityMenu->deleteLater();
    auto* menu = new QMenu(m_permissionMenu->parentWidget());
    menu->setObjectName(QStringLiteral("visibilityMenu"));
    for (QAction* entry : m_permissionMenu->actions()) {
        // Each copy targets the document commands and carries the record, so
        // toggleGenericPermission learns both the document and, from the item's position, the
        // choice.
        QAction* item = UserInterfaceItem::makeAction(entry->text(), Commands::toggleGenericPermission, menu,
                                                      0, m_list->documentCommands());
        item->setIcon(entry->icon());
        UserInterfaceItem::setRepresentedObject(item, QVariant::fromValue(record));
        menu->addAction(item);
    }
    const auto entry = entryOf(record);
    const std::shared_ptr<Mail> owner = entry ? entry->owner() : nullptr;
    const std::shared_ptr<GeneralACLPermission> acl = entry ? entry->generalACL() : nullptr;
    // False without an owner, or without a session, whose name is then empty.
    const bool mine = owner && owner->address() == sessionUsername();
    // The not-known face is shown, disabled, only while it is so.
    if (entry && !entry->accessListUnavailable())
        if (QAction* unknown = menu->actions().value(DocumentRowRoles::kAccessNotKnown)) {
            menu->removeAction(unknown);
            delete unknown;
        }
    // The choices are offered only once the access is known, and only to who may change it: the
    // service would refuse anyone else, and an unknown access has nothing to change from.
    const bool offered = entry && DocumentRights::of(*entry, sessionUsername()).mayChooseVisibility();
    // Position 0, the pull-down's own item, is left as made. Without a file entry, offered is
    // false and every choice is disabled.
    const QList<QAction*> choices = menu->actions();
    for (int position = 1; position < choices.size(); ++position)
        choices.at(position)->setEnabled(offered && position != DocumentRowRoles::kAccessNotKnown);
    // For an owner whose account lacks domain permissions, and whose access is not already of
    // domain type, positions 5 and 4 of the template, the two domain entries, are removed. The
    // list is a snapshot, so removing 5 does not shift 4; with fewer than six items, the condition
    // fails at 5 and nothing is removed.
    if (mine && !GDataMail::accountSupportsDomainPermissions(owner->address()) &&
        !(acl && acl->type() == QLatin1String("domain"))) {
        const QList<QAction*> items = menu->actions();
        for (int position = 5; position >= 4 && position < items.size(); --position) {
            menu->removeAction(items.at(position));
            delete items.at(position);
        }
    }
    // The record is held weakly, so the menu does not keep it alive.
    m_visibilityMenu = menu;
    m_visibilityRecord = record;
    return menu;
}

ManagedObjectPtr TQAllItemsRowMenus::openVisibilityRecord() const
{
    // Null once the menu is hidden or gone, or once its record has been freed.
    return m_visibilityMenu && m_visibilityMenu->isVisible() ? m_visibilityRecord.lock() : nullptr;
}

void TQAllItemsRowMenus::setupApplicationMenu(QMenu* menu, const ManagedObjectPtr& item)
{
    ApplicationMenu::rebuild(menu, ApplicationMenu::fileNameForRecord(item), m_list->documentCommands());
}

void TQAllItemsRowMenus::setupOwnershipMenu(QObject* item)
{
    // From the rows' facts: whether every selected document may be handed over, and which of them
    // (up to the first that may not) have people to list, read a few at a time until the submenu is
    // full. A selection of every row reads no more records than a screen.
    constexpr DocumentFacts::Facts kMovable = DocumentFacts::Owned | DocumentFacts::OwnerChangeable;
    // Starts true, so an empty selection, or rows without facts, leave the item enabled.
    bool enabled = true;
    QList<int> shared;
    const bool unsaved = m_list->hasUnsavedDocuments();
    for (const RowSelection::Span& span : m_list->rowSelection().spans()) {
        // The enabled test stops each span's loop at the first row that may not be handed over,
        // and ends every later span's loop at once. shared then holds only rows before that one.
        for (int row = span.first; enabled && row <= span.last; ++row) {
            const auto facts = m_list->factsOfRow(row, unsaved);
            if (!facts)
                continue;
            // Both bits are needed: Owned alone or OwnerChangeable alone disables the item.
            enabled = (*facts & kMovable) == kMovable;
            if (enabled && (*facts & DocumentFacts::People))
                shared.append(row);
        }
    }
    ManagedObjectContext* context = m_list->managedObjectContext();
    qsizetype next = 0;
    QList<ManagedObjectPtr> batch;
    qsizetype inBatch = 0;
    // Hands out records one by one, loading up to 64 at a time and firing their faults together.
    // With 150 shared rows, calls 1, 65 and 129 load rows 0–63, 64–127 and 128–149; the next call
    // finds nothing left and returns null. Rows without a record are skipped while a batch fills.
    const auto nextShared = [&]() -> ManagedObjectPtr {
        if (inBatch == batch.size()) {
            constexpr qsizetype kBatch = 64;
            batch.clear();
            inBatch = 0;
            QList<ManagedObjectID> faults;
            for (; next < shared.size() && batch.size() < kBatch; ++next)
                if (ManagedObjectPtr record = m_list->recordAtRow(shared.at(next))) {
                    batch.append(record);
                    if (record->isFault())
                        faults.append(record->objectID());
                }
            // Without a context, the records are handed out unfired.
            if (context)
                context->fireFaults(faults);
        }
        return inBatch < batch.size() ? batch.at(inBatch++) : nullptr;
    };
    ChangeOwnerMenu::setup(item, enabled, nextShared, m_list->documentCommands());
}

// Clears the flag on every invertable item of the menu, then sets it on the one about to be
// highlighted, so in this menu only that item keeps it; a null item leaves none set.
void TQAllItemsRowMenus::menuWillHighlightItem(QMenu* menu, QAction* item)
{
    if (!menu)
        return;
    for (QAction* each : menu->actions())
        if (auto* invertable = qobject_cast<TQInvertableMenuItem*>(each))
            invertable->setPreparingHighlight(false);
    if (auto* invertable = qobject_cast<TQInvertableMenuItem*>(item))
        invertable->setPreparingHighlight(true);
}

// Clears every flag, so no item is still marked as preparing a highlight when the menu opens
// again.
void TQAllItemsRowMenus::menuDidClose(QMenu* menu)
{
    if (!menu)
        return;
    for (QAction* each : menu->actions())
        if (auto* invertable = qobject_cast<TQInvertableMenuItem*>(each))
            invertable->setPreparingHighlight(false);
}

} // namespace tavrel

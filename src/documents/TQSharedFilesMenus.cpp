/*
 * Builds the contextual row menu whose actions go to TQSharedFilesCommands and decides, for the
 * commands that ask, whether an action is enabled. Every check works on validationItems: the
 * records of the selected rows, or only the clicked row's record when a menu is open on a row
 * outside the selection. The open-with submenu is rebuilt for the record each time its item is
 * validated, and the change-owner submenu is filled when the menu is about to show.
 */
#include "documents/TQSharedFilesMenus.h"

#include "documents/ApplicationMenu.h"
#include "documents/ChangeOwnerMenu.h"
#include "documents/DocumentCommandSupport.h"
#include "documents/TQSharedFilesCommands.h"
#include "documents/TQSharedFilesController.h"
#include "lists/ListModel.h"
#include "lists/QuickShareDecision.h"
#include "lists/QuickSharePresenter.h"
#include "model/DocumentRights.h"
#include "model/File.h"
#include "model/SharingRoles.h"
#include "model/TQStringExtensions.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/UserInterfaceItem.h"
#include "window/StandardKeys.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QUrl>

namespace tavrel {

namespace {

void setTitleKey(QObject* item, const char* key)
{
    // Titles are set again on each validation, resetting whatever another validation wrote.
    UserInterfaceItem::setTitle(item, StringTable::text(QLatin1String(key)));
}

} // namespace

TQSharedFilesMenus::TQSharedFilesMenus(TQSharedFilesController* list, QWidget* view)
    : QObject(list), m_list(list)
{
    m_rowMenu = new QMenu(view);
    m_rowMenu->setObjectName(QStringLiteral("rowMenu"));
    // Each action is made with the commands object as its target; the tag defaults to 0, and only
    // tagged items get extra checks below.
    const auto add = [this](const char* key, QLatin1String command, int tag = 0) {
        QAction* item = UserInterfaceItem::makeAction(StringTable::text(QLatin1String(key)), command,
                                                      m_rowMenu, tag, m_list->documentCommands());
        m_rowMenu->addAction(item);
        return item;
    };
    add("MenuOpen", Commands::open);
    QAction* openWith = add("MenuOpenWith", Commands::openWith, kOpenWithTag);
    m_applicationMenu = new QMenu(m_rowMenu);
    m_applicationMenu->setObjectName(QStringLiteral("applicationMenu"));
    // The submenu starts with an untitled open-with entry, a separator and the other-application
    // entry.
    m_applicationMenu->addAction(UserInterfaceItem::makeAction(
        QString(), Commands::openWith, m_applicationMenu, 0, m_list->documentCommands()));
    m_applicationMenu->addSeparator();
    m_applicationMenu->addAction(UserInterfaceItem::makeAction(
        StringTable::text(QStringLiteral("MenuOtherApplication")), Commands::chooseApplication,
        m_applicationMenu, kOpenWithFixedItemTag, m_list->documentCommands()));
    openWith->setMenu(m_applicationMenu);
    m_rowMenu->addSeparator();
    add("MenuGetLink", Commands::getLinkToShare);
    add("MenuShare", Commands::share);
    QAction* owner = add("ChangeOwner", Commands::changeOwnership, kChangeOwnerTag);
    // Left empty here; willDisplayMenu fills it for the documents of the menu's rows.
    owner->setMenu(new QMenu(m_rowMenu));
    m_rowMenu->addSeparator();
    add("Preview", Commands::showPreview);
    add("Sharings", Commands::showSharingContacts);
    add("Organize", Commands::organize);
    m_rowMenu->addSeparator();
    add("Rename", Commands::rename);
    add("MenuDownload", Commands::download);
    m_rowMenu->addSeparator();
    add("MenuMoveToTrash", Commands::deleteEntity);
    StandardKeys::showKeys(m_rowMenu);
}

TQSharedFilesMenus::~TQSharedFilesMenus() = default;

QList<ManagedObjectPtr> TQSharedFilesMenus::validationItems() const
{
    QList<ManagedObjectPtr> items;
    // Headers and rows kept for removed documents give no record, so they never count.
    for (int row : m_list->selectedRows())
        if (ManagedObjectPtr record = m_list->recordAtRow(row))
            items.append(record);
    // With rows 2 and 3 selected, a menu opened on row 5 gives only row 5's record, while one
    // opened on row 3 gives both rows.
    if (const ManagedObjectPtr clicked = m_list->recordAtRow(m_list->clickedRow());
        clicked && !items.contains(clicked))
        return {clicked};
    return items;
}

bool TQSharedFilesMenus::canOpen(QObject*) const
{
    // Group rows are no items; only collections cannot open.
    const QList<ManagedObjectPtr> items = validationItems();
    bool anyDocument = false;
    for (const ManagedObjectPtr& record : items)
        anyDocument = anyDocument || !DocumentCommandSupport::isCollection(record);
    // No items enables it; two folders disable it; a folder and a file enable it.
    return items.isEmpty() || anyDocument;
}

bool TQSharedFilesMenus::canOpenWith(QObject* item)
{
    // Only the tagged open-with item is checked; other items sharing the command pass.
    if (UserInterfaceItem::tag(item) != kOpenWithTag)
        return true;
    const QList<ManagedObjectPtr> items = validationItems();
    // More than one item, or a last item that is a collection, disables it.
    if (items.size() > 1 || (!items.isEmpty() && DocumentCommandSupport::isCollection(items.constLast())))
        return false;
    // Validating has a side effect: the application menu is rebuilt for the record, or for none.
    setupApplicationMenuForItem(items.isEmpty() ? nullptr : items.constLast());
    return true;
}

bool TQSharedFilesMenus::canOpenInBrowser(QObject* item) const
{
    // Only the tagged item needs the service to be online.
    return UserInterfaceItem::tag(item) != kOpenInBrowserTag || DocumentCommandSupport::isOnline();
}

bool TQSharedFilesMenus::canShowPreview(QObject* item) const
{
    setTitleKey(item, "Preview");
    // Enabled for exactly one item.
    return validationItems().size() == 1;
}

bool TQSharedFilesMenus::canShowSharingContacts(QObject* item) const
{
    setTitleKey(item, "Sharings");
    return true;
}

bool TQSharedFilesMenus::canOrganize(QObject* item) const
{
    setTitleKey(item, "Organize");
    return true;
}

bool TQSharedFilesMenus::canRename(QObject*) const
{
    const QList<ManagedObjectPtr> items = validationItems();
    const auto entry =
        items.size() == 1 ? std::dynamic_pointer_cast<FileEntryAbstract>(items.constFirst()) : nullptr;
    // Needs exactly one file entry whose rights for the current user allow a rename.
    return entry && DocumentRights::of(*entry, DocumentCommandSupport::username()).mayRename();
}

bool TQSharedFilesMenus::canChangeOwnership(QObject* item) const
{
    // The tagged item keeps the enabled state it already has.
    return UserInterfaceItem::tag(item) != kChangeOwnerTag || UserInterfaceItem::isEnabled(item);
}

bool TQSharedFilesMenus::canShare(QObject* item) const
{
    // Hidden while the sharing dialogs do not exist.
    const bool exists =
        UserInterfaceItem::command(item) != Commands::share || QuickSharePresenter::sharingViewsExist();
    // Only an action is hidden; another kind of item is just disabled.
    if (auto* action = qobject_cast<QAction*>(item))
        action->setVisible(exists);
    const QList<ManagedObjectPtr> items = validationItems();
    // Sharing what the user may not share could only be refused; a link that exists is still copied.
    const bool mayShare =
        UserInterfaceItem::command(item) != Commands::share ||
        QuickShareDecision::permittedOnly(items, DocumentCommandSupport::username()).size() == 1;
    // Every command needs exactly one item; for share, the one item must also be one the user is
    // permitted to share, so a document the user may not share leaves it disabled.
    return exists && items.size() == 1 && mayShare;
}

void TQSharedFilesMenus::setupApplicationMenuForItem(const ManagedObjectPtr& item)
{
    // The menu is rebuilt from the record's file name, with actions aimed at the commands.
    ApplicationMenu::rebuild(m_applicationMenu, ApplicationMenu::fileNameForRecord(item),
                             m_list->documentCommands());
}

void TQSharedFilesMenus::willDisplayMenu(QMenu* menu, const QList<int>& rows)
{
    // A null menu is ignored.
    if (!menu)
        return;
    QList<ManagedObjectPtr> documents;
    for (int row : rows)
        if (ManagedObjectPtr record = m_list->recordAtRow(row))
            documents.append(record);
    // Only the change-owner item of this menu is set up, with the records of the given rows, not
    // of validationItems.
    for (QAction* item : menu->actions())
        if (UserInterfaceItem::tag(item) == kChangeOwnerTag &&
            UserInterfaceItem::command(item) == Commands::changeOwnership)
            ChangeOwnerMenu::setup(item, documents, m_list->managedObjectContext(),
                                   m_list->documentCommands());
}

} // namespace tavrel

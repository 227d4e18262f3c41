#include "documents/TQAllItemsValidation.h"

#include "common/SharingPermissions.h"
#include "common/SharingViewNames.h"
#include "documents/DocumentCommandSupport.h"
#include "documents/TQAllItemsCommands.h"
#include "documents/TQAllItemsController.h"
#include "documents/TQAllItemsRowMenus.h"
#include "documents/TQFileViewController.h"
#include "lists/ListModel.h"
#include "lists/QuickSharePresenter.h"
#include "model/Category.h"
#include "model/DocumentRights.h"
#include "model/File.h"
#include "model/SharingRoles.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/UserInterfaceItem.h"
#include "session/ApplicationServices.h"
#include "session/ConnectionStatus.h"
#include "window/TQMainWindowController.h"
#include "window/ViewClasses.h"

#include <QAction>
#include <QMenu>

namespace tavrel {

namespace {

bool isCollectionRecord(const ManagedObjectPtr& record)
{
    return std::dynamic_pointer_cast<Category>(record) != nullptr;
}

std::shared_ptr<FileEntryAbstract> entryOf(const ManagedObjectPtr& record)
{
    return std::dynamic_pointer_cast<FileEntryAbstract>(record);
}

// Shows the item only while the program has the view it opens; answers that.
bool showsView(QObject* item, const QString& className)
{
    const bool available = ViewClasses::hasClass(className);
    if (auto* action = qobject_cast<QAction*>(item))
        action->setVisible(available);
    return available;
}

bool showsView(QObject* item, const char* className)
{
    return showsView(item, QLatin1String(className));
}

void setTitleKey(QObject* item, const char* key)
{
    UserInterfaceItem::setTitle(item, StringTable::text(QLatin1String(key)));
}

} // namespace

// The items a validation is about: the selected documents, or the clicked row's alone when a
// contextual menu was opened on a row outside the selection.
QList<ManagedObjectPtr> TQAllItemsValidation::items(TQAllItemsController& list)
{
    QList<ManagedObjectPtr> items = list.selectedRecords();
    const int clicked = list.clickedRow();
    if (clicked >= 0 && list.dataProvider() && clicked < list.dataProvider()->rowCount()) {
        const ManagedObjectPtr record = list.recordAtRow(clicked);
        if (record && !items.contains(record))
            return {record};
    }
    return items;
}

namespace {

// What the validators read of the records: gathered once for all of them, from the rows' facts.
const SelectionFacts& factsOf(TQAllItemsCommands& commands)
{
    return commands.list()->commandFacts();
}

bool mayShare(DocumentFacts::Facts facts)
{
    return DocumentFacts::rights(facts).mayShare();
}

// The one record the command acts on; none for none or several.
ManagedObjectPtr onlyRecord(TQAllItemsController& list)
{
    const SelectionFacts& facts = list.commandFacts();
    return facts.count() == 1 ? list.recordAtRow(facts.lastRow()) : nullptr;
}

} // namespace

bool TQAllItemsValidation::editEntity(TQAllItemsController& list, QObject*)
{
    // Collections alone are not opened.
    const SelectionFacts& facts = list.commandFacts();
    return facts.isEmpty() || !facts.every(DocumentFacts::Collection);
}

// Some item of the command's must be the user's to share: for none, the command could only refuse.
bool TQAllItemsValidation::share(TQAllItemsController& list, QObject* item)
{
    return showsView(item, TQMainWindowController::kShareWithClass) && list.commandFacts().some(mayShare);
}

bool TQAllItemsValidation::shareWith(TQAllItemsCommands& commands, QObject* item)
{
    return share(*commands.list(), item);
}

bool TQAllItemsValidation::toggleStarState(TQAllItemsCommands& commands, QObject* item)
{
    setTitleKey(item, factsOf(commands).every(DocumentFacts::Starred) ? "MenuRemoveStar" : "MenuAddStar");
    return true;
}

bool TQAllItemsValidation::toggleViewedState(TQAllItemsCommands& commands, QObject* item)
{
    setTitleKey(item, factsOf(commands).some(DocumentFacts::New) ? "MenuMarkViewed" : "MenuMarkUnviewed");
    return true;
}

bool TQAllItemsValidation::openWith(TQAllItemsCommands& commands, QObject* item)
{
    if (UserInterfaceItem::tag(item) != TQAllItemsController::kOpenWithTag)
        return true;
    const SelectionFacts& facts = factsOf(commands);
    auto* action = qobject_cast<QAction*>(item);
    const bool rebuild = facts.count() <= 1 && !facts.some(DocumentFacts::Collection);
    if (!rebuild || !action || !action->menu())
        return false;
    commands.list()->rowMenus()->setupApplicationMenu(action->menu(), onlyRecord(*commands.list()));
    return true;
}

bool TQAllItemsValidation::showPreview(TQAllItemsCommands& commands, QObject* item)
{
    setTitleKey(item, "Preview");
    return factsOf(commands).count() == 1;
}

bool TQAllItemsValidation::showSharingContacts(TQAllItemsCommands& commands, QObject* item)
{
    setTitleKey(item, "Sharings");
    const int count = factsOf(commands).count();
    // One record shows its people in the detail view, several in a window of their own: a view the
    // program does not have is not offered.
    return showsView(item,
                     count > 1 ? "TQSharingDetailsController" : TQFileViewController::kSharingTabClass) &&
           count > 0;
}

bool TQAllItemsValidation::shareOne(TQAllItemsCommands& commands, QObject* item)
{
    const bool exists = QuickSharePresenter::sharingViewsExist();
    if (auto* action = qobject_cast<QAction*>(item))
        action->setVisible(exists);
    return exists && !factsOf(commands).isEmpty();
}

bool TQAllItemsValidation::showSharingSettings(TQAllItemsCommands& commands, QObject* item)
{
    return showsView(item, SharingViewNames::kSharingSettingsClass) && !factsOf(commands).isEmpty();
}

// Only the documents the user may share give their link: for none, the command could only refuse.
bool TQAllItemsValidation::getLinkToShare(TQAllItemsCommands& commands, QObject*)
{
    return factsOf(commands).some(mayShare);
}

bool TQAllItemsValidation::toggleGenericPermission(TQAllItemsCommands&, QObject* item)
{
    const auto entry = std::dynamic_pointer_cast<FileEntryAbstract>(
        UserInterfaceItem::representedObject(item).value<ManagedObjectPtr>());
    return entry && DocumentRights::of(*entry, SharingPermissions::username()).mayChooseVisibility();
}

bool TQAllItemsValidation::organize(TQAllItemsCommands& commands, QObject* item)
{
    setTitleKey(item, "Organize");
    const int count = factsOf(commands).count();
    return showsView(item,
                     count > 1 ? "TQOrganizeItemsController" : TQFileViewController::kCollectionsTabClass) &&
           count > 0;
}

bool TQAllItemsValidation::rename(TQAllItemsCommands& commands, QObject*)
{
    const auto entry = entryOf(onlyRecord(*commands.list()));
    return entry && DocumentRights::of(*entry, SharingPermissions::username()).mayRename();
}

bool TQAllItemsValidation::changeOwnership(TQAllItemsCommands& commands, QObject* item)
{
    if (UserInterfaceItem::tag(item) != TQAllItemsController::kChangeOwnerTag)
        return true;
    commands.list()->rowMenus()->setupOwnershipMenu(item);
    return UserInterfaceItem::isEnabled(item);
}

bool TQAllItemsValidation::printEntity(TQAllItemsCommands& commands, QObject*)
{
    // Only what prints is offered: a copy on the disk of a kind the printing path draws.
    const ManagedObjectPtr record = onlyRecord(*commands.list());
    return record && !isCollectionRecord(record) && !TQAllItemsCommands::printableCopyOf(record).isEmpty();
}

bool TQAllItemsValidation::openInBrowser(TQAllItemsCommands&, QObject* item)
{
    if (UserInterfaceItem::tag(item) != TQAllItemsController::kOpenInBrowserTag)
        return true;
    ConnectionStatus* status = ApplicationServices::instance()->connectionStatus();
    return status && status->isOnline();
}

bool TQAllItemsValidation::asTheListSays(TQAllItemsCommands& commands, QObject* item)
{
    return DocumentCommandSupport::allowedBy(commands.list(), item);
}

} // namespace tavrel

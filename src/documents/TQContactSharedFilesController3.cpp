/*
 * Lists the documents shared between the user and the one person held in m_email. The constructor
 * wires in a commands object, a TQMailGroupedFilesController data provider, and a filter that
 * rebuilds placePredicate() at each fetch. setEmail pushes the person into the row delegate and
 * the provider, then marks the filter changed and refreshes if the list is installed. awakeFromNib
 * turns drops off and reshapes the inherited row menu. The command table reuses the parent's and
 * gates deleteEntity on whether the selected record may lose the person's access, and each row
 * delegate routes its stop-sharing button to the commands object.
 */
#include "documents/TQContactSharedFilesController3.h"

#include "common/SharingViewNames.h"
#include "controls/TQBigDocumentTableCell.h"
#include "controls/TQHoverdAdaptorButtonCell.h"
#include "controls/TQTableView.h"
#include "documents/ContactDocumentRowDelegate.h"
#include "documents/ContactFileAccess.h"
#include "documents/TQAllItemsRowMenus.h"
#include "documents/TQAllItemsValidation.h"
#include "documents/TQContactSharedFilesCommands.h"
#include "lists/TQMailGroupedFilesController.h"
#include "model/Category.h"
#include "model/FileEntryAbstract.h"
#include "model/Mail.h"
#include "model/SharedWithPerson.h"
#include "platform/ui/ImageRegistry.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/OnlineFlag.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/UserInterfaceItem.h"
#include "window/ViewClasses.h"

#include <QAction>
#include <QMenu>

namespace tavrel {

TQContactSharedFilesController3::TQContactSharedFilesController3(QObject* parent)
    : TQAllItemsController(QStringLiteral("ContactSharedFiles3"), parent)
{
    setCommands(new TQContactSharedFilesCommands(this));
    // The provider shares this controller's managed object context; setEmail later hands it the
    // person, and placePredicate reads its username.
    setDataProvider(new TQMailGroupedFilesController(managedObjectContext()));
    // The filter reads the person at each fetch; the search narrows the fetched rows in memory.
    setProviderSearchFormat(QStringLiteral("title CONTAINS[c] %@"));
    setFilter([this] { return placePredicate(); });
}

TQContactSharedFilesController3::~TQContactSharedFilesController3() = default;

TQContactSharedFilesCommands* TQContactSharedFilesController3::contactCommands() const
{
    // Unchecked cast: this holds only while documentCommands() is the TQContactSharedFilesCommands
    // installed in the constructor.
    return static_cast<TQContactSharedFilesCommands*>(documentCommands());
}

void TQContactSharedFilesController3::setEmail(const std::shared_ptr<Mail>& email)
{
    m_email = email;
    // A row delegate exists only once the view is loaded. Before that, makeRowDelegate copies
    // m_email into the delegate it creates, so storing m_email first covers both orders.
    if (auto* rows = isViewLoaded() ? qobject_cast<ContactDocumentRowDelegate*>(rowDelegate()) : nullptr)
        rows->setEmail(email);
    // Only a provider that is a TQMailGroupedFilesController takes the person; other grouped
    // providers are left as they are.
    if (TQTimeGroupedFilesController* provider = groupedProvider())
        if (auto* mails = qobject_cast<TQMailGroupedFilesController*>(provider))
            mails->setEmail(email);
    // The filter is marked changed only after the delegate and provider hold the new person, so a
    // refetch sees all three agree; the refresh runs only while installed.
    filterDidChange();
    if (isInstalled())
        refresh();
}

void TQContactSharedFilesController3::setEmail(const QVariant& email)
{
    // A QVariant holding no object, or an object that is not a Mail, yields a null pointer, which
    // is passed on like any other person.
    setEmail(std::dynamic_pointer_cast<Mail>(email.value<ManagedObjectPtr>()));
}

Predicate TQContactSharedFilesController3::placePredicate() const
{
    // The rule the person's row in the contacts counts by, whatever the order of the list.
    const TQTimeGroupedFilesController* provider = groupedProvider();
    // Without a grouped provider, the username part of the predicate is an empty QString.
    return SharedWithPerson::predicate(m_email, provider ? provider->username() : QString());
}

bool TQContactSharedFilesController3::isOwnedByContact(const ManagedObjectPtr& record) const
{
    return ContactFileAccess::isOwnedBy(record, m_email);
}

void TQContactSharedFilesController3::awakeFromNib()
{
    TQAllItemsController::awakeFromNib();
    // Documents dragged here would mean nothing for the person: the page refuses them.
    tableView()->setDropDelegate(nullptr);
    tableView()->setAcceptDrops(false);
    adaptRowMenu();
}

void TQContactSharedFilesController3::adaptRowMenu()
{
    QMenu* menu = rowMenu();
    QAction* remove = nullptr;
    QAction* afterDetails = nullptr;
    const QList<QAction*> items = menu->actions();
    // One pass finds the delete item and the item that follows organize. A later match overrides
    // an earlier one, and an organize item in last place leaves afterDetails null.
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QString command = UserInterfaceItem::command(items.at(i));
        if (command == Commands::deleteEntity)
            remove = items.at(i);
        else if (command == Commands::organize && i + 1 < items.size())
            afterDetails = items.at(i + 1);
    }
    // The documents list's menu already offers some of these (share, copy link): no item twice.
    const auto insert = [menu, &items](QAction* before, const char* key, const QString& command) {
        // Only the menu's original items are searched, so a command already present is reused
        // rather than added a second time.
        for (QAction* existing : items)
            if (UserInterfaceItem::command(existing) == command)
                return existing;
        QAction* item = UserInterfaceItem::makeAction(StringTable::text(QLatin1String(key)), command, menu);
        // With a null before, QWidget::insertAction appends. So the sharing items go to the end
        // when organize has no successor, and Stop sharing goes last when there is no delete item.
        menu->insertAction(before, item);
        return item;
    };
    insert(afterDetails, "MenuShare", Commands::share);
    insert(afterDetails, "MenuGetLink", Commands::getLinkToShare);
    insert(afterDetails, "MenuSharingSettings", Commands::showSharingSettings);
    insert(remove, "MenuStopSharing", Commands::unshare);
    // The delete item keeps its command; only its text changes to the access wording.
    if (remove)
        remove->setText(StringTable::text(QStringLiteral("MenuRemoveAccess")));
}

bool TQContactSharedFilesController3::maySelectedRowStopSharing() const
{
    const ManagedObjectPtr record = recordAtRow(contactCommands()->selectedRow());
    // False when no record sits at the commands' selected row; otherwise ContactFileAccess decides
    // against the current person.
    return record && ContactFileAccess::mayRemove(record, m_email);
}

const CommandTable& TQContactSharedFilesController3::commands()
{
    // Built once as a function-local static that extends the parent's table, so every inherited
    // command stays; only deleteEntity gains a check, which returns maySelectedRowStopSharing().
    static const CommandTable table =
        CommandTableOf<TQContactSharedFilesController3>(TQAllItemsController::commands())
            .also(Commands::deleteEntity, [](TQContactSharedFilesController3& list, QObject*) {
                return list.maySelectedRowStopSharing();
            });
    return table;
}

DocumentRowDelegate* TQContactSharedFilesController3::makeRowDelegate(TQTableView* table)
{
    auto* rows = new ContactDocumentRowDelegate(table);
    // A new delegate gets the current person here, because setEmail reaches only a delegate that
    // already exists.
    rows->setEmail(m_email);
    connect(rows, &ContactDocumentRowDelegate::stopSharingClicked, this,
            [this] { contactCommands()->stopSharingOne(hostWidget()); });
    return rows;
}

} // namespace tavrel

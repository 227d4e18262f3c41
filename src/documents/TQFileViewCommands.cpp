// The document commands of the detail view, for its one record, and the callbacks of their actions.

#include "actions/DocumentActions.h"
#include "chrome/TQActionProcessor.h"
#include "chrome/TQFilterbarController.h"
#include "chrome/TQTextFilterbar.h"
#include "common/TQCopyHelper.h"
#include "documents/ChangeOwnerMenu.h"
#include "documents/DocumentCommandSupport.h"
#include "documents/TQFileViewController.h"
#include "model/Category.h"
#include "model/DocumentRights.h"
#include "model/File.h"
#include "model/GeneralACLPermission.h"
#include "model/GeneralACLPermissionAdapter.h"
#include "model/Mail.h"
#include "model/ResourceIds.h"
#include "model/SharingRoles.h"
#include "model/TQUtility.h"
#include "platform/runtime/Invocation.h"
#include "platform/system/DMTracker.h"
#include "platform/system/TQLog.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/OpeningAnimation.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/UserInterfaceItem.h"
#include "progress/TQProgressManager.h"
#include "session/ApplicationServices.h"
#include "session/ConnectionStatus.h"
#include "window/ActionError.h"
#include "window/ActionRequests.h"
#include "window/IItemView.h"
#include "window/IWindowModalSheet.h"
#include "window/TQMainWindowController.h"
#include "window/TQNavigationController.h"
#include "window/TQNotificationController.h"
#include "window/ViewClasses.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

namespace tavrel {

namespace {

// The suppression key shared by the check in deleteEntity and the alert's "don't ask again" box:
// once the user ticks it, removing somebody else's record runs with no alert.
const QString kSuppressAlertsKey = QStringLiteral("SuppressAlerts");

// Names a request after its verb and ActionRequests::uniqueNumber. For example, "download" with a
// counter value of 7 gives "download_7", so two downloads in a row get separate progress entries.
QString numbered(const char* verb)
{
    return QStringLiteral("%1_%2").arg(QLatin1String(verb)).arg(ActionRequests::uniqueNumber());
}

// Every usage event in this file goes through here to the default tracker as a category, name and
// value.
void trackUsage(const QString& category, const QString& name, const QString& value)
{
    DMTracker::defaultTracker()->trackEventInCategory(category, name, value);
}

// Only senders that are QActions (menu items) are counted. Buttons, keys and the direct calls with
// a null sender record nothing, so the same command is tracked only when chosen from a menu.
void trackMenuEvent(QObject* sender, QLatin1String selector)
{
    if (qobject_cast<QAction*>(sender))
        trackUsage(QStringLiteral("Action"), QStringLiteral("ContextualMenu"), selector);
}

// Offline also when the application has no connection status service at all.
bool isOnline()
{
    ConnectionStatus* status = ApplicationServices::instance()->connectionStatus();
    return status && status->isOnline();
}

// An answer counts as failed only when the variant holds an Error that is not null. An invalid
// variant or a null Error both mean success.
bool failed(const QVariant& error)
{
    return error.isValid() && !error.value<Error>().isNull();
}

// Walks the responder chain from the view and returns the first main window controller on it.
// Returns null for a null view or when the chain holds none.
TQMainWindowController* mainWindowControllerOf(QWidget* view)
{
    if (!view)
        return nullptr;
    for (QObject* responder : ResponderChain::chain(view))
        if (auto* controller = qobject_cast<TQMainWindowController*>(responder))
            return controller;
    return nullptr;
}

} // namespace

// --- Open ---

bool TQFileViewController::isOwnItem(const QObject* sender) const
{
    // True when the sender is the header or any widget below it, found by walking the sender's
    // parents. Always false before loadView made the header. This is what tells the header's own
    // menu and buttons apart from the window's menus and keys.
    for (const QObject* object = sender; object && m_header; object = object->parent())
        if (object == m_header)
            return true;
    return false;
}

// Returns the current tab only when it both responds to the command and its validator accepts it
// for this item; otherwise null. Callers then act on the record themselves.
TQViewController* TQFileViewController::tabTaking(const QString& command, QObject* item) const
{
    TQViewController* tab = m_filterController ? m_filterController->currentController() : nullptr;
    if (!tab || !ResponderChain::respondsToCommand(tab, command))
        return nullptr;
    // The tab's validators read the item's command: a sender that is no item of it (the window
    // passing on a key) is asked about through a stand-in.
    QObject probe;
    UserInterfaceItem::setCommand(&probe, command);
    QObject* asked = item && UserInterfaceItem::command(item) == command ? item : &probe;
    // The tab's own validator has the last word, so a tab that responds to the command but
    // disables it right now does not take it.
    return ResponderChain::validate(command, asked, tab) ? tab : nullptr;
}

// Items from outside the header go to the current tab first when it takes edit. Otherwise the
// record is opened. A menu action may carry an application URL as its represented object; any
// other sender opens with the default application.
void TQFileViewController::editEntity(QObject* sender)
{
    if (!isOwnItem(sender))
        if (TQViewController* tab = tabTaking(Commands::editEntity, sender)) {
            ResponderChain::send(Commands::editEntity, sender, tab);
            return;
        }
    QUrl application;
    if (qobject_cast<QAction*>(sender))
        application = UserInterfaceItem::representedObject(sender).toUrl();
    openRecord(application);
}

// Opens the shown record. With no record it does nothing, and a collection is refused with a log
// line. The chosen application may be empty, which means the default.
void TQFileViewController::openRecord(const QUrl& chosen)
{
    if (!m_item)
        return;
    if (isCollection()) {
        TQLog("E: Opening collection is not supported: %@", m_item->title());
        return;
    }
    QUrl application = chosen;
    TQLog("Opening Document: %@", m_item->title());
    // The zoom starts from the record's picture where the header shows it.
    if (m_imageHolder && m_imageHolder->isVisible())
        OpeningAnimation::sharedInstance()->openFile(
            QString(),
            m_imageHolder->icon().pixmap(m_imageHolder->iconSize(), m_imageHolder->devicePixelRatioF()),
            QPointF(), m_imageHolder);
    const QString resourceId = m_item->resourceId();
    // Native means the resource id is not that of a stored file. Only native records look up a
    // default application or fall back to the browser; a stored file goes to the open action even
    // with no application.
    const bool native = !ResourceIds::isStoredFile(resourceId);
    if (native && application.isEmpty())
        application = TQUtility::defaultApplicationForResourcesID(resourceId);
    // Example: a native record with no chosen and no default application goes to the browser when
    // online and stops here. Offline, it falls through to the open action with an empty
    // application.
    if (native && application.isEmpty() && isOnline()) {
        openInBrowser(nullptr);
        return;
    }
    // The open action reports to the shared progress manager, not to requestConsumer, so it is not
    // counted in m_inFlight and gets no callback here.
    ActionRequests::execute(
        DocumentActions::open({numbered("openning"), TQProgressManager::progressManager()}, m_item,
                              application),
        nullptr);
    trackUsage(QStringLiteral("Action"), QStringLiteral("OpenNativeApp"), application.fileName());
}

// Ignores the sender: the header's Open button, the menu item and any key all open with the
// default application.
void TQFileViewController::openFile(QObject*)
{
    openRecord(QUrl());
}

// A sender without a represented object does nothing. Only a valid one opens, with its value read
// as the application URL.
void TQFileViewController::openWith(QObject* sender)
{
    trackMenuEvent(sender, Commands::openWith);
    const QVariant application = UserInterfaceItem::representedObject(sender);
    if (application.isValid())
        openRecord(application.toUrl());
}

// Asks the user for an application in a panel, then opens the record with it once the panel
// answers.
void TQFileViewController::chooseApplication(QObject* sender)
{
    trackMenuEvent(sender, Commands::chooseApplication);
    if (!m_item || isCollection())
        return;
    // The record asked about, whatever the view shows once the panel closes.
    const std::shared_ptr<FileEntryAbstract> record = m_item;
    // The callback may run after the panel closes. Opening happens only if the view still exists
    // and still shows the same record, so a view that changed or went in the meantime opens
    // nothing.
    const QPointer<TQFileViewController> self(this);
    DocumentCommandSupport::chooseApplication(this, record, [self, record](const QUrl& application) {
        if (self && self->m_item == record)
            self->openRecord(application);
    });
}

// openRecord calls this with a null sender, so falling back to the browser is not counted as a
// menu event.
void TQFileViewController::openInBrowser(QObject* sender)
{
    trackMenuEvent(sender, Commands::openInBrowser);
    if (m_item)
        DocumentCommandSupport::openInBrowser(this, m_item);
}

// --- Link and visibility ---

static void refuseVisibility(TQViewController* view)
{
    // Shows a banner saying the visibility may not be changed, offering to request rights. Nothing
    // shows when the view has no notification controller.
    if (TQNotificationController* banner = view->notificationController()) {
        banner->setMessage(StringTable::text(QStringLiteral("ChangeVisibilityDeniedMessage")), QString(),
                           StringTable::text(QStringLiteral("RequestRightsAction")));
        banner->showNotification();
    }
}

// Copies the record's link. A record that already has a link is copied at once, for any user, with
// no request. Otherwise the user needs sharing rights, and the record is first made readable by
// anyone with the link; generalPermissionDidFinishWithResult copies the link once the server
// answers.
void TQFileViewController::getLinkToShare(QObject* sender)
{
    trackMenuEvent(sender, Commands::getLinkToShare);
    if (!m_item)
        return;
    const auto acl = m_item->generalACL();
    if (acl && acl->hasLink().toBool()) {
        copyAndAnnounceLink(QVariantList{QVariant::fromValue(ManagedObjectPtr(m_item))});
        return;
    }
    // Only the path that would change the permission needs rights. Copying an existing link does
    // not.
    if (!maySharing()) {
        refuseVisibility(this);
        return;
    }
    auto access = GeneralACLPermissionAdapter::generalACLPermissionAdapterWithUsername(username());
    access->setRole(QStringLiteral("reader"));
    access->setType(QStringLiteral("default"));
    access->setHasLink(true);
    if (acl)
        access->setXml(acl->xml());
    TQLog("Changing generic permission: %@", m_item->title());
    ActionRequests::execute(
        DocumentActions::setGeneralPermission({numbered("genpermission"), requestConsumer()}, m_item, access),
        Invocation::invocationForMethod(this, &TQFileViewController::generalPermissionDidFinishWithResult));
}

// The menu action's tag is the privacy entry it stands for (set in awakeFromNib).
void TQFileViewController::changePrivacySettings(QObject* sender)
{
    changePrivacyToEntry(UserInterfaceItem::tag(sender));
}

// Sets the record's general visibility to one privacy entry. Does nothing without a record or
// while its access list is unavailable.
void TQFileViewController::changePrivacyToEntry(int entry)
{
    if (!m_item || m_item->accessListUnavailable())
        return;
    if (!maySharing()) {
        refuseVisibility(this);
        // The clicked checkable action has already changed its check mark. invalidate puts the
        // check and the pop-up's title back to the record's actual visibility.
        invalidate();
        return;
    }
    std::shared_ptr<GeneralACLPermissionAdapter> access;
    // Entries below PrivacyLink (private) send a null permission. From PrivacyLink up, the type is
    // "default" through PrivacyPublic and "domain" above it, and only the two link entries set
    // hasLink. Example: PrivacyDomainLink gives reader, "domain", with link.
    if (entry >= PrivacyLink) {
        access = GeneralACLPermissionAdapter::generalACLPermissionAdapterWithUsername(username());
        access->setRole(QStringLiteral("reader"));
        access->setType(entry <= PrivacyPublic ? QStringLiteral("default") : QStringLiteral("domain"));
        access->setHasLink(entry == PrivacyLink || entry == PrivacyDomainLink);
        if (const auto acl = m_item->generalACL())
            access->setXml(acl->xml());
    }
    TQLog("Changing generic permission: %@", m_item->title());
    ActionRequests::execute(
        DocumentActions::setGeneralPermission({numbered("genpermission"), requestConsumer()}, m_item, access),
        Invocation::invocationForMethod(this, &TQFileViewController::setGenPermissionDidFinishWithResult));
}

// Takes either a list of records or a single value. It collects the alternate link of each record
// whose general ACL has a link and whose link is not empty. With no such link, nothing is copied
// and no banner shows, as after making a record private.
void TQFileViewController::copyAndAnnounceLink(const QVariant& result)
{
    QList<QUrl> links;
    const QVariantList answered = result.canConvert<QVariantList>() ? result.toList() : QVariantList{result};
    for (const QVariant& value : answered) {
        const auto entry = std::dynamic_pointer_cast<FileEntryAbstract>(value.value<ManagedObjectPtr>());
        const auto acl = entry ? entry->generalACL() : nullptr;
        if (acl && acl->hasLink().toBool() && !entry->alternateLink().isEmpty())
            links.append(QUrl(entry->alternateLink()));
    }
    if (links.isEmpty())
        return;
    Clipboard::writeURLs(links);
    if (TQNotificationController* banner = notificationController()) {
        banner->setMessage(StringTable::text(QStringLiteral("LinkPermissionFormat")));
        banner->showNotification();
    }
}

// --- Tabs ---

void TQFileViewController::activateTab(int index, const char* usageValue)
{
    // The index is into m_tabs. The filter bar's button index is the tab's position among the
    // present tabs, which can be lower: with no sharing tab, organize (tab 2) is button 1. Nothing
    // happens when the tab or the filter bar is missing.
    TQViewController* tab = tabController(index);
    if (!tab || !m_filterbar)
        return;
    const int button = int(m_filterController->controllers().indexOf(tab));
    m_filterbar->activateButtonAtIndex(button);
    // A null usage value switches the tab without tracking it.
    if (usageValue)
        trackUsage(QStringLiteral("Navigation"), QStringLiteral("FileView"), QLatin1String(usageValue));
}

void TQFileViewController::showPreview(QObject* sender)
{
    trackMenuEvent(sender, Commands::showPreview);
    activateTab(0, "Preview");
}

void TQFileViewController::showSharingContacts(QObject* sender)
{
    trackMenuEvent(sender, Commands::showSharingContacts);
    activateTab(1, "Sharing Details");
}

// The same sharing tab as showSharingContacts, but never tracked.
void TQFileViewController::showItemContacts(QObject*)
{
    activateTab(1, nullptr);
}

void TQFileViewController::organize(QObject* sender)
{
    trackMenuEvent(sender, Commands::organize);
    activateTab(2, "Organize");
}

// --- Rename, download, share ---

void TQFileViewController::rename(QObject* sender)
{
    // The rename class must be both a window-modal sheet and an item view. Otherwise the made
    // object is deleted and nothing shows. The sheet is shown modal to the view's window.
    trackMenuEvent(sender, Commands::rename);
    QObject* made = ViewClasses::make<QObject>(kRenameClass);
    auto* sheet = dynamic_cast<IWindowModalSheet*>(made);
    auto* renamed = dynamic_cast<IItemView*>(made);
    if (!sheet || !renamed) {
        delete made;
        return;
    }
    renamed->setItem(m_item);
    sheet->showWindowModalToWindow(view()->window());
}

void TQFileViewController::changeOwnership(QObject* sender)
{
    trackMenuEvent(sender, Commands::changeOwnership);
    if (m_item)
        DocumentCommandSupport::changeOwnership(this, sender, {ManagedObjectPtr(m_item)}, false);
}

// Downloads the record's file. The answer goes to downloadDidFinishWithResult, which copies the
// download. The request is counted through requestConsumer until that answer comes.
void TQFileViewController::download(QObject* sender)
{
    trackMenuEvent(sender, Commands::download);
    if (!m_item)
        return;
    TQLog("Downloading Document: %@", m_item->title());
    ActionRequests::execute(
        DocumentActions::getFile({numbered("download"), requestConsumer()}, m_item),
        Invocation::invocationForMethod(this, &TQFileViewController::downloadDidFinishWithResult));
}

// Items from outside the header go to the current tab when it takes share. Otherwise the quick
// share dialog for this record opens in the main window.
void TQFileViewController::share(QObject* sender)
{
    if (!isOwnItem(sender))
        if (TQViewController* tab = tabTaking(Commands::share, sender)) {
            ResponderChain::send(Commands::share, sender, tab);
            return;
        }
    trackMenuEvent(sender, Commands::share);
    TQMainWindowController* window = mainWindowControllerOf(view());
    auto* dialog = ViewClasses::make<TQViewController>(TQMainWindowController::kShareWithClass);
    auto* shared = dynamic_cast<IItemView*>(dialog);
    // Without a main window controller, or when the share class is not an item view, the dialog is
    // deleted and nothing shows.
    if (!window || !shared) {
        delete dialog;
        return;
    }
    shared->setItem(m_item);
    // When the shown dialog is destroyed, the header is refreshed, since its visibility and rights
    // may have changed.
    if (QWidget* shown = window->showQuickShareDialogForContent(dialog->view(), dialog, {}, QPoint()))
        connect(shown, &QObject::destroyed, this, [this] { invalidate(); });
}

// --- Trash, star ---

void TQFileViewController::deleteEntity(QObject* sender)
{
    // Removes the shown record. The choice between trash and delete is made now, but the request
    // may run later, from the alert.
    trackMenuEvent(sender, Commands::deleteEntity);
    if (!m_item)
        return;
    // Somebody else's record leaves the user's list; the user's own, and one whose owner is not
    // known yet, goes to the trash.
    const bool mine = !SharingRoles::isOwnedByAnother(*m_item, username());
    // The request may run after the alert's sheet closes. By then the view may be gone, and then
    // nothing is sent.
    const QPointer<TQFileViewController> self(this);
    auto run = [self, mine] {
        if (!self)
            return;
        // Each run counts one request through requestConsumer. The trash or delete callback
        // answers it and then pops the view.
        const ActionRequest::Progress progress{numbered("trashing"), self->requestConsumer()};
        const QVariantList documents{QVariant::fromValue(ManagedObjectPtr(self->m_item))};
        TQLog("Trashing: %u documents", 1);
        ActionRequests::execute(mine ? DocumentActions::trash(progress, documents)
                                     : DocumentActions::deleteDocuments(progress, documents),
                                Invocation::invocationForMethod(
                                    self.data(), mine ? &TQFileViewController::documentsDidTrashWithResult
                                                      : &TQFileViewController::documentsDidDeleteWithResult));
        trackUsage(QStringLiteral("Toolbar"), QStringLiteral("Delete"), QStringLiteral("Document"));
    };
    // Example: the user's own record runs at once. Somebody else's record runs at once only once
    // the alert was suppressed; otherwise it runs only if the alert answers with its default (OK)
    // button.
    if (mine || Alert::isSuppressed(kSuppressAlertsKey)) {
        run();
        return;
    }
    auto* alert = new Alert;
    alert->setMessageText(StringTable::text(QStringLiteral("TrashItemTitle")));
    alert->setDefaultButtonTitle(StringTable::text(QStringLiteral("OK")));
    alert->setAlternateButtonTitle(StringTable::text(QStringLiteral("Cancel")));
    alert->setInformativeText(StringTable::format(QStringLiteral("TrashItemMessage"), m_item->title()));
    alert->setShowsSuppressionButton(true);
    alert->setSuppressionButtonTitle(StringTable::text(QStringLiteral("DontAskAgain")));
    alert->setSuppressionKey(kSuppressAlertsKey);
    alert->beginSheet(view()->window(), [run](int response, bool) {
        if (response == Alert::DefaultResponse)
            run();
    });
}

// Answers a tab's request to delete the shown record.
void TQFileViewController::onItemRequestedDelete(const Notification&)
{
    // The request comes from the shown view's tab: a view of the same record under others on the stack
    // leaves it to that one.
    if (isOnStack() && m_stack->topController() != this)
        return;
    deleteEntity(nullptr);
}

// Sends the record's current star state again, where toggleStarState sends the opposite. Both
// answers refresh the header.
void TQFileViewController::applyStarState(QObject*)
{
    if (!m_item)
        return;
    ActionRequests::execute(
        DocumentActions::star({numbered("starred"), requestConsumer()},
                              QVariantList{QVariant::fromValue(ManagedObjectPtr(m_item))},
                              m_item->isStarred()),
        Invocation::invocationForMethod(this, &TQFileViewController::operationDidFinishWithResult));
}

// Flips the star: a starred record is unstarred, an unstarred one starred.
void TQFileViewController::toggleStarState(QObject* sender)
{
    trackMenuEvent(sender, Commands::toggleStarState);
    if (!m_item)
        return;
    ActionRequests::execute(
        DocumentActions::star({numbered("starred"), requestConsumer()},
                              QVariantList{QVariant::fromValue(ManagedObjectPtr(m_item))},
                              !m_item->isStarred()),
        Invocation::invocationForMethod(this, &TQFileViewController::operationDidFinishWithResult));
}

// --- Validation ---

namespace {

// A command whose view the program does not have is not offered at all.
bool offered(QObject* item, bool shown)
{
    // Hides a QAction whose command cannot be offered. Other items (buttons, probe objects) are
    // only told through the return value.
    if (auto* action = qobject_cast<QAction*>(item))
        action->setVisible(shown);
    return shown;
}

} // namespace

// The command table is built once, on the first call, as a function-local static. Each entry pairs
// a command with its handler and a validator. Each validator both returns whether the command is
// enabled and may set the item's visibility or title as a side effect.
const CommandTable& TQFileViewController::commands()
{
    using F = TQFileViewController;
    // Always visible and enabled.
    const auto shown = [](F&, QObject* item) { return offered(item, true); };
    // Visible for every record but enabled only for a document; for a collection the item shows
    // disabled.
    const auto ofDocument = [](F& view, QObject* item) {
        return offered(item, true) && !view.isCollection();
    };
    // Hidden and disabled when the program made no tab at that index.
    const auto withTab = [](int tab) {
        return [tab](F& view, QObject* item) { return offered(item, view.tabController(tab) != nullptr); };
    };
    // The view's own items act on the record; the same commands from elsewhere are the current tab's
    // when it takes them (open and share fall back to the record).
    const auto byTab = [](QLatin1String command) {
        // Never for the header's own items. For any other sender, only when the current tab takes
        // the command.
        return [command](F& view, QObject* item) {
            return !view.isOwnItem(item) && view.tabTaking(command, item) != nullptr;
        };
    };
    static const CommandTable table =
        CommandTableOf<F>(TQViewController::commands())
            .also(Commands::share,
                  [byTab = byTab(Commands::share)](F& view, QObject* item) {
                      // Enabled when the current tab takes share. Otherwise the item shows only
                      // when the share class exists and is enabled only with share rights. When
                      // the tab takes it, the item's visibility is left as it was.
                      return byTab(view, item) ||
                             (offered(item, ViewClasses::hasClass(TQMainWindowController::kShareWithClass)) &&
                              view.rights().mayShare());
                  })
            .also(Commands::deleteEntity, shown)
            .also(Commands::newFakeAction,
                  [](F& view, QObject* item) { return offered(item, true) && view.isCollection(); })
            .also(Commands::editEntity,
                  [byTab = byTab(Commands::editEntity), ofDocument](F& view, QObject* item) {
                      // The current tab's edit takes precedence; otherwise only a document can be
                      // edited, that is, opened.
                      return byTab(view, item) || ofDocument(view, item);
                  })
            .on(Commands::openFile, &F::openFile, ofDocument)
            .on(Commands::openWith, &F::openWith, ofDocument)
            .on(Commands::chooseApplication, &F::chooseApplication, ofDocument)
            .on(Commands::openInBrowser, &F::openInBrowser,
                [](F&, QObject* item) {
                    // The header's browser entry, tagged kOpenInBrowserTag, is enabled only
                    // online. Any other sender of the command is enabled regardless.
                    return offered(item, true) &&
                           (UserInterfaceItem::tag(item) != kOpenInBrowserTag || isOnline());
                })
            // Who may change the visibility, as everywhere (the link row copies a link for anyone).
            .on(Commands::getLinkToShare, &F::getLinkToShare, shown)
            .on(Commands::changePrivacySettings, &F::changePrivacySettings,
                // No choice while nothing tells what the visibility is now.
                [](F& view, QObject* item) {
                    // Hidden while the visibility is not known. Enabled only when the rights allow
                    // choosing it.
                    return offered(item, view.privacyEntry() != PrivacyNotKnown) &&
                           view.rights().mayChooseVisibility();
                })
            .on(Commands::showPreview, &F::showPreview, withTab(0))
            .on(Commands::showSharingContacts, &F::showSharingContacts, withTab(1))
            .on(Commands::showItemContacts, &F::showItemContacts, withTab(1))
            .on(Commands::organize, &F::organize, withTab(2))
            .on(Commands::rename, &F::rename,
                [](F& view, QObject* item) {
                    // Shown only when a rename sheet class exists; enabled by the rename right.
                    return offered(item, ViewClasses::hasClass(kRenameClass)) && view.rights().mayRename();
                })
            .on(Commands::changeOwnership, &F::changeOwnership,
                [](F& view, QObject* item) {
                    // Always visible. Every item except the header's tagged entry is enabled. The
                    // tagged entry's submenu is refilled on each validation for the shown record,
                    // which may be none, and the entry is enabled as ChangeOwnerMenu::setup leaves
                    // it.
                    offered(item, true);
                    if (UserInterfaceItem::tag(item) != kChangeOwnerTag)
                        return true;
                    // The people who could own the record fill its submenu; only the owner of a
                    // document of a kind that changes hands may use it.
                    ChangeOwnerMenu::setup(item,
                                           view.m_item
                                               ? QList<ManagedObjectPtr>{ManagedObjectPtr(view.m_item)}
                                               : QList<ManagedObjectPtr>(),
                                           view.managedObjectContext(), &view);
                    return UserInterfaceItem::isEnabled(item);
                })
            .on(Commands::download, &F::download, ofDocument)
            .on(Commands::applyStarState, &F::applyStarState, shown)
            .on(Commands::toggleStarState, &F::toggleStarState, [](F& view, QObject* item) {
                // The title follows the record: "remove star" for a starred record, "add star"
                // otherwise, and "add star" with no record.
                UserInterfaceItem::setTitle(item, StringTable::text(view.m_item && view.m_item->isStarred()
                                                                        ? QStringLiteral("MenuRemoveStar")
                                                                        : QStringLiteral("MenuAddStar")));
                return offered(item, true);
            });
    return table;
}

// Only a collection takes uploads; a document's view takes none.
bool TQFileViewController::acceptsUploads() const
{
    return isCollection();
}

// --- Callbacks ---

bool TQFileViewController::routeError(const QVariant&, const QVariant& error)
{
    // Every answer, successful or not, goes through the shared action-error processing. The return
    // says whether it failed.
    ActionError::processActionError(ActionError::errorFromValue(error));
    return failed(error);
}

// The star requests' answer. It counts the request as answered, lets the base class handle it, and
// then refreshes the star and the visibility.
void TQFileViewController::operationDidFinishWithResult(const QVariant& result, const QVariant& error)
{
    requestDidAnswer();
    TQViewController::operationDidFinishWithResult(result, error);
    invalidate();
}

// After a successful visibility change, a new setting that has a link is copied. Either way,
// invalidate shows the visibility the record now has.
void TQFileViewController::setGenPermissionDidFinishWithResult(const QVariant& result, const QVariant& error)
{
    requestDidAnswer();
    if (!routeError(result, error))
        copyAndAnnounceLink(result);
    invalidate();
}

void TQFileViewController::generalPermissionDidFinishWithResult(const QVariant& result, const QVariant& error)
{
    requestDidAnswer();
    TQLog("Received general permission callback");
    // A link that could not be made is the user's to know, not only the log's.
    if (routeError(result, error))
        return;
    copyAndAnnounceLink(result);
}

// Copies the downloaded file in the background. The view's window is the one for any dialog the
// copy needs.
void TQFileViewController::downloadDidFinishWithResult(const QVariant& result, const QVariant& error)
{
    requestDidAnswer();
    TQLog("Received action callback");
    if (routeError(result, error))
        return;
    TQCopyHelper* helper = TQCopyHelper::copingHelper();
    helper->setInteractionWindow(view()->window());
    helper->copyDownloadsInBackground(QVariantList{result});
}

// Trash answer: the error, if any, is reported, and the view is popped only when it is on top (see
// popFromStack).
void TQFileViewController::documentsDidTrashWithResult(const QVariant& result, const QVariant& error)
{
    requestDidAnswer();
    // The view leaves either way; a refusal reaches the banner first, saying why the document is still
    // listed.
    routeError(result, error);
    popFromStack();
}

// Delete answer for somebody else's record; handled as the trash answer is.
void TQFileViewController::documentsDidDeleteWithResult(const QVariant& result, const QVariant& error)
{
    requestDidAnswer();
    routeError(result, error);
    popFromStack();
}

} // namespace tavrel

namespace tavrel {

// Counts one request or drag in progress, and returns this view as its progress consumer. Each
// call must be matched by exactly one requestDidAnswer, or the view waits forever once off the
// stack.
QObject* TQFileViewController::requestConsumer()
{
    ++m_inFlight;
    return this;
}

void TQFileViewController::requestDidAnswer()
{
    // Clamped at zero, so an extra answer cannot make the count negative and block the check
    // below.
    m_inFlight = qMax(0, m_inFlight - 1);
    // The actions hold the view as their progress consumer: it goes only once none runs.
    if (m_popped && m_inFlight == 0 && !isOnStack())
        goWhenIdle();
}

// Deletes the view once it is off the stack and nothing it waits for still runs. It is called
// again through runningActionsDidEnd, and Qt::UniqueConnection keeps repeated waits from
// connecting twice.
void TQFileViewController::goWhenIdle()
{
    // A cancelled drag may have put it back meanwhile; a drag still running holds it.
    if (isOnStack() || m_inFlight > 0)
        return;
    // The tabs are the progress consumers of what they asked for (a person removed, a role changed):
    // gone before their actions end, those would never be reported finished. The view, off the stack
    // for good, waits for them.
    QList<TQViewController*> consumers = findChildren<TQViewController*>();
    // The view itself is checked with its tabs, since it is also a consumer of its own actions.
    consumers.append(this);
    for (TQViewController* consumer : std::as_const(consumers))
        if (consumer->runningActions() > 0) {
            connect(consumer, &TQViewController::runningActionsDidEnd, this,
                    &TQFileViewController::goWhenIdle, Qt::UniqueConnection);
            return;
        }
    deleteLater();
}

} // namespace tavrel

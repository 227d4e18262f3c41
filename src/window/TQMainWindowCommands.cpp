/*
 * Carries out the main window's menu, toolbar, key and service commands for a
 * TQMainWindowController, reaching the sidebar, the navigation stack, the session and the view
 * factory through it. A static table maps each command name to its handler and, for most, to a
 * validator that enables its item. Most validators first ask the navigation's top controller
 * through topVerdict and fall back to rules of their own only when it gives no answer. Creations
 * and uploads are sent as action requests in the sidebar's context, each with an Invocation back
 * to one of the DidFinishWithResult methods. Those methods report any error and then announce the
 * records or copy links.
 */
#include "window/TQMainWindowCommands.h"

#include "actions/DocumentActions.h"
#include "model/Category.h"
#include "model/File.h"
#include "model/GeneralACLPermissionAdapter.h"
#include "model/TQMOCMaster.h"
#include "model/TQPreferencesManager.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/system/DMTracker.h"
#include "platform/system/Paths.h"
#include "platform/system/TQLog.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/CommandValidation.h"
#include "platform/ui/DragBus.h"
#include "platform/ui/FilesAndFoldersPanel.h"
#include "platform/ui/ImageRegistry.h"
#include "platform/ui/MenuTitles.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/UserInterfaceItem.h"
#include "progress/TQProgressManager.h"
#include "window/ActionError.h"
#include "window/ActionNotifications.h"
#include "window/ActionRequests.h"
#include "window/INewGroupSheet.h"
#include "window/IViewFactory.h"
#include "window/TQFloatingContentController.h"
#include "window/TQMainWindowController.h"
#include "window/TQNavigationController.h"
#include "window/TQSidebarController.h"
#include "window/TQViewController.h"

#include <QAction>
#include <QDialog>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QTreeView>

namespace tavrel {

namespace {

// The tracker category of the create and upload events sent from here.
const QString kToolbarCategory = QStringLiteral("Toolbar");
// The QObject property that holds a Recent menu item's File record: updateRecentMenu sets it and
// openRecent reads it.
const QString kRepresentedObjectProperty = QStringLiteral("representedObject");

// Every request made here reports its progress to the process-wide progress manager.
QObject* progressConsumer()
{
    return TQProgressManager::progressManager();
}

// Turns local paths into file URLs, one for each name and in the same order; an empty list gives
// an empty list.
QList<QUrl> fileURLsOf(const QStringList& fileNames)
{
    QList<QUrl> urls;
    for (const QString& name : fileNames)
        urls.append(QUrl::fromLocalFile(name));
    return urls;
}

} // namespace

// The controller is its QObject parent, so these commands go with it; every handler reaches the
// window, the sidebar and the navigation through it.
TQMainWindowCommands::TQMainWindowCommands(TQMainWindowController* controller)
    : QObject(controller), m_controller(controller)
{}

TQMainWindowCommands::~TQMainWindowCommands() = default;

QWidget* TQMainWindowCommands::window() const
{
    return m_controller->window();
}

// The six activate commands only switch the sidebar's mode; the sender is not used.
void TQMainWindowCommands::activateUserProfile(QObject*)
{
    m_controller->sidebarController()->activateMode(SidebarMode::PersonalProfile);
}
void TQMainWindowCommands::activateAllItems(QObject*)
{
    m_controller->sidebarController()->activateMode(SidebarMode::AllItems);
}
void TQMainWindowCommands::activateFavorites(QObject*)
{
    m_controller->sidebarController()->activateMode(SidebarMode::Starred);
}
void TQMainWindowCommands::activateAllContacts(QObject*)
{
    m_controller->sidebarController()->activateMode(SidebarMode::Contacts);
}
void TQMainWindowCommands::activateCollections(QObject*)
{
    m_controller->sidebarController()->activateMode(SidebarMode::Collections);
}
void TQMainWindowCommands::activateTrash(QObject*)
{
    m_controller->sidebarController()->activateMode(SidebarMode::Trash);
}

// Edit, share and delete act on whichever controller is on top of the navigation stack and pass
// the sender on; with an empty stack nothing happens.
void TQMainWindowCommands::editEntity(QObject* sender)
{
    if (TQViewController* top = m_controller->navigationController()->topController())
        top->editEntity(sender);
}
void TQMainWindowCommands::share(QObject* sender)
{
    if (TQViewController* top = m_controller->navigationController()->topController())
        top->share(sender);
}
void TQMainWindowCommands::deleteEntity(QObject* sender)
{
    if (TQViewController* top = m_controller->navigationController()->topController())
        top->deleteEntity(sender);
}

// At level 0 nothing is popped, so Back on the first level does nothing.
void TQMainWindowCommands::goBack(QObject*)
{
    TQNavigationController* navigation = m_controller->navigationController();
    if (navigation->level() != 0)
        navigation->popController();
}

// A null controller, such as the answer for a mode that was never opened, is never on top, so
// every check against existingControllerForMode gives false for it.
bool TQMainWindowCommands::topIs(TQViewController* controller) const
{
    return controller && m_controller->navigationController()->topController() == controller;
}

// Any visible top-level QDialog among the window's children counts, the upload panel included;
// without a window there is none.
bool TQMainWindowCommands::hasAttachedSheet() const
{
    if (!window())
        return false;
    for (QDialog* dialog : window()->findChildren<QDialog*>())
        if (dialog->isVisible() && dialog->isWindow())
            return true;
    return false;
}

// Both updates go to the current session's master context; with no session, or no manager in it,
// the command does nothing.
void TQMainWindowCommands::update(QObject*)
{
    if (TQSession* session = m_controller->sessionManager()->currentSession();
        session && session->mocManager())
        session->mocManager()->masterMOC()->fullUpdate();
}

void TQMainWindowCommands::fastUpdate(QObject*)
{
    if (TQSession* session = m_controller->sessionManager()->currentSession();
        session && session->mocManager())
        session->mocManager()->masterMOC()->fastUpdate();
}

void TQMainWindowCommands::close(QObject*)
{
    if (window())
        window()->close();
}

// Flips the stored preference first and only then posts the notification, so whoever reacts to it
// reads the new value.
void TQMainWindowCommands::toggleFilesInsideFolders(QObject*)
{
    TQPreferencesManager* preferences = TQPreferencesManager::sharedManager();
    preferences->setHiddenFilesInFolder(!preferences->hiddenFilesInFolder());
    NotificationCenter::defaultCenter().post(TQMainWindowController::kFileInFoldersVisibilityNotification);
}

// Starts the creation of an empty document of the given type in the category being shown, passing
// along whether Starred or Trash is the top controller. The request gets a unique name and runs in
// the sidebar's context, and its answer comes to creationDidFinishWithResult. An empty usageValue,
// as for a new drawing, sends no tracker event.
void TQMainWindowCommands::createEmptyDocument(const QString& type, const QString& usageValue,
                                               const QString& name)
{
    const InvocationPtr callback =
        Invocation::invocationForMethod(this, &TQMainWindowCommands::creationDidFinishWithResult);
    ActionRequests::execute(
        DocumentActions::createEmptyDocument(
            {QStringLiteral("create_%1").arg(ActionRequests::uniqueNumber()), progressConsumer()}, type,
            m_controller->insideCategory(),
            topIs(m_controller->existingControllerForMode(SidebarMode::Starred)),
            topIs(m_controller->existingControllerForMode(SidebarMode::Trash)), name)
            .inContext(
                QVariant::fromValue<QObject*>(m_controller->sidebarController()->managedObjectContext())),
        callback);
    if (!usageValue.isEmpty())
        DMTracker::defaultTracker()->trackEventInCategory(kToolbarCategory, QStringLiteral("Create"),
                                                          usageValue);
}

void TQMainWindowCommands::newDocument(QObject*)
{
    createEmptyDocument(QStringLiteral("document"), QStringLiteral("Document"));
}
void TQMainWindowCommands::newPresentation(QObject*)
{
    createEmptyDocument(QStringLiteral("presentation"), QStringLiteral("Presentation"));
}
void TQMainWindowCommands::newSpreadsheet(QObject*)
{
    createEmptyDocument(QStringLiteral("spreadsheet"), QStringLiteral("Spreadsheet"));
}
void TQMainWindowCommands::newDrawing(QObject*)
{
    createEmptyDocument(QStringLiteral("drawing"), QString());
}
void TQMainWindowCommands::newCollection(QObject*)
{
    // The user's word is "collection", as the menu item that asks for one says.
    createEmptyDocument(QStringLiteral("folder"), QStringLiteral("Collection"),
                        StringTable::text(QStringLiteral("UntitledCollection")));
}

// The factory answers false when the program has no contact editor; the command then does nothing.
void TQMainWindowCommands::newContact(QObject*)
{
    m_controller->views()->showNewContactEditor(window());
}

void TQMainWindowCommands::newGroup(QObject*)
{
    // The sheet keeps itself alive while it is open; its action's answer comes back here.
    INewGroupSheet* sheet = m_controller->views()->makeNewGroupSheet();
    if (!sheet)
        return;
    sheet->setCallback(
        Invocation::invocationForMethod(this, &TQMainWindowCommands::operationDidFinishWithResult));
    sheet->showWindowModalToWindow(window());
}

// Does nothing when sent; only its validator, canShowNewItemMenu, has an effect, enabling the item
// or not.
void TQMainWindowCommands::newFakeAction(QObject*) {}

void TQMainWindowCommands::uploadFilesOrFolder(QObject*)
{
    // The user's documents are where files to upload usually are; the dialog would otherwise start
    // wherever the process or the last dialog of any kind happened to be.
    const QString documents = Paths::documentsFolder();
    // The panel is the window's child, opened window-modal and deleted on close, so nothing here
    // has to free it.
    auto* panel = new FilesAndFoldersPanel(window(), StringTable::text(QStringLiteral("UploadFilesTitle")),
                                           QFileInfo(documents).isDir() ? documents : Paths::homeFolder(),
                                           StringTable::text(QStringLiteral("Select")));
    panel->setObjectName(QStringLiteral("uploadPanel"));
    // Qt's own chooser lists the files in a tree whose columns keep fixed widths: they take the width of
    // what they show, so that sizes, kinds and dates are not cut off.
    panel->resize(760, 480);
    for (QTreeView* list : panel->findChildren<QTreeView*>()) {
        list->header()->setStretchLastSection(false);
        list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    }
    panel->setWindowModality(Qt::WindowModal);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    // The QPointer drops the answer when these commands are gone by the time the panel ends;
    // Accepted maps to 1 and anything else to 0.
    QPointer<TQMainWindowCommands> self = this;
    connect(panel, &QFileDialog::finished, this, [self, panel](int result) {
        if (self)
            self->uploadPanelDidEnd(result == QDialog::Accepted ? 1 : 0, panel->chosenUrls());
    });
    panel->open();
}

// Uploads the URLs as one request in the sidebar's context, with its answer going to the given
// member. Only when starredAndTrashed is true are the Starred and Trash top flags set; the service
// and drop uploads pass false and leave them at their defaults.
void TQMainWindowCommands::uploadURLs(const QList<QUrl>& urls,
                                      void (TQMainWindowCommands::*answer)(const QVariant&, const QVariant&),
                                      bool starredAndTrashed)
{
    DocumentActions::Upload upload;
    upload.files = urls;
    if (starredAndTrashed) {
        upload.starred = topIs(m_controller->existingControllerForMode(SidebarMode::Starred));
        upload.trashed = topIs(m_controller->existingControllerForMode(SidebarMode::Trash));
    }
    ActionRequests::execute(
        DocumentActions::uploadFiles(
            {QStringLiteral("upload_%1").arg(ActionRequests::uniqueNumber()), progressConsumer()}, upload)
            .inContext(
                QVariant::fromValue<QObject*>(m_controller->sidebarController()->managedObjectContext())),
        Invocation::invocationForMethod(this, answer));
}

// Only an accepted panel with at least one choice uploads. The URLs are logged as text, and the
// answer goes to operationDidFinishWithResult, which only reports errors.
void TQMainWindowCommands::uploadPanelDidEnd(int returnCode, const QList<QUrl>& urls)
{
    if (returnCode != 1 || urls.isEmpty())
        return;
    QStringList names;
    for (const QUrl& url : urls)
        names << url.toString();
    TQLog("Uploading files... : %@", names.join(QStringLiteral(", ")));
    uploadURLs(urls, &TQMainWindowCommands::operationDidFinishWithResult, true);
    DMTracker::defaultTracker()->trackEventInCategory(kToolbarCategory, QStringLiteral("Create"),
                                                      QStringLiteral("Upload"));
}

// The item must carry a non-null record under representedObject, as updateRecentMenu sets it; the
// open request is sent with empty options and no answer.
void TQMainWindowCommands::openRecent(QObject* item)
{
    const QVariant record = item ? item->property(kRepresentedObjectProperty.toLatin1()) : QVariant();
    if (!record.value<ManagedObjectPtr>())
        return;
    ActionRequests::execute(DocumentActions::open({}, record.value<ManagedObjectPtr>()), nullptr);
}

void TQMainWindowCommands::clearRecentDocuments(QObject*)
{
    TQPreferencesManager::sharedManager()->resetRecents();
}

// Rebuilds the Recent menu from scratch each time it is validated. Every action comes off the menu
// and all but the last are deleted, the last being kept and put back at the end. At most
// kMaximumRecentItems recents that are found as files are listed. Identifiers with no file are
// removed from the preferences after the loop; with no context, every identifier looked at counts
// as missing.
void TQMainWindowCommands::updateRecentMenu(QMenu* menu)
{
    if (!menu)
        return;
    const QList<QAction*> actions = menu->actions();
    // The last action is taken to be the Clear item; an empty menu has none.
    QAction* clear = actions.isEmpty() ? nullptr : actions.constLast();
    for (QAction* action : actions) {
        menu->removeAction(action);
        if (action != clear)
            action->deleteLater();
    }
    ManagedObjectContext* context = m_controller->sidebarController()->managedObjectContext();
    QStringList missing;
    int shown = 0;
    for (const QString& identifier : TQPreferencesManager::sharedManager()->allRecents()) {
        if (shown == TQMainWindowController::kMaximumRecentItems)
            break;
        const auto file = context ? File::fileWithIdentifier(identifier, context) : nullptr;
        if (!file) {
            missing << identifier;
            continue;
        }
        QAction* item = UserInterfaceItem::makeAction(QString(), Commands::openRecent, menu);
        MenuTitles::setTitle(item, file->title(), menu);
        item->setProperty(kRepresentedObjectProperty.toLatin1(), QVariant::fromValue(ManagedObjectPtr(file)));
        item->setIcon(
            ImageRegistry::fileTypeIcon(file->filename().isEmpty() ? file->title() : file->filename()));
        menu->addAction(item);
        ++shown;
    }
    // A separator is added only after at least one recent, so Clear on its own stands without one.
    if (!menu->actions().isEmpty())
        menu->addSeparator();
    if (clear)
        menu->addAction(clear);
    if (!missing.isEmpty())
        TQPreferencesManager::sharedManager()->removeRecents(missing);
}

// Built once, on the first call. Entries without a validator are always enabled as far as the
// table is concerned; the others name the validator below that decides.
const CommandTable& TQMainWindowCommands::commands()
{
    using C = TQMainWindowCommands;
    static const CommandTable table =
        CommandTableOf<C>()
            .on(Commands::activateUserProfile, &C::activateUserProfile)
            .on(Commands::activateAllItems, &C::activateAllItems)
            .on(Commands::activateFavorites, &C::activateFavorites)
            .on(Commands::activateAllContacts, &C::activateAllContacts)
            .on(Commands::activateCollections, &C::activateCollections)
            .on(Commands::activateTrash, &C::activateTrash)
            .on(Commands::editEntity, &C::editEntity, &C::allowedByTop)
            .on(Commands::share, &C::share, &C::allowedByTop)
            .on(Commands::deleteEntity, &C::deleteEntity, &C::allowedByTop)
            .on(Commands::goBack, &C::goBack, &C::allowedByTop)
            .on(Commands::update, &C::update, &C::allowedByTop)
            .on(Commands::fastUpdate, &C::fastUpdate, &C::allowedByTop)
            .on(Commands::close, &C::close, &C::allowedByTop)
            .on(Commands::toggleFilesInsideFolders, &C::toggleFilesInsideFolders,
                &C::titlesFilesInsideFolders)
            .on(Commands::newDocument, &C::newDocument, &C::canCreateDocument)
            .on(Commands::newPresentation, &C::newPresentation, &C::canCreateDocument)
            .on(Commands::newSpreadsheet, &C::newSpreadsheet, &C::canCreateDocument)
            .on(Commands::newDrawing, &C::newDrawing, &C::canCreateDocument)
            .on(Commands::newCollection, &C::newCollection, &C::canCreateCollection)
            .on(Commands::newContact, &C::newContact, &C::canCreateContact)
            .on(Commands::newGroup, &C::newGroup, &C::canCreateGroup)
            .on(Commands::newFakeAction, &C::newFakeAction, &C::canShowNewItemMenu)
            .on(Commands::uploadFilesOrFolder, &C::uploadFilesOrFolder, &C::canUpload)
            .on(Commands::openRecent, &C::openRecent, &C::fillsRecentMenu)
            .on(Commands::clearRecentDocuments, &C::clearRecentDocuments, &C::hasRecents)
            .guard(&C::hasNoSheet);
    return table;
}

// Answers nothing when there is no top controller or when it does not handle the item's command;
// otherwise it answers the top controller's own validation of that command.
std::optional<bool> TQMainWindowCommands::topVerdict(QObject* item) const
{
    TQViewController* top = m_controller->navigationController()->topController();
    const QString command = UserInterfaceItem::command(item);
    if (!top || !ResponderChain::respondsToCommand(top, command))
        return std::nullopt;
    return ResponderChain::validate(command, item, top);
}

bool TQMainWindowCommands::topIsCollections() const
{
    return topIs(m_controller->existingControllerForMode(SidebarMode::Collections));
}

// The top controller's content type, or NoContent when the stack is empty.
int TQMainWindowCommands::topContent() const
{
    TQViewController* top = m_controller->navigationController()->topController();
    return top ? top->contentType() : TQViewController::NoContent;
}

bool TQMainWindowCommands::allowedByTop(QObject* item) const
{
    return topVerdict(item).value_or(true); // every action is allowed offline
}

// Example: with Collections on top and no answer from it, the result is false, and it is false as
// well wherever contacts are shown; anywhere else documents can be created.
bool TQMainWindowCommands::canCreateDocument(QObject* item) const
{
    if (const std::optional<bool> verdict = topVerdict(item))
        return *verdict;
    return !topIsCollections() && topContent() != TQViewController::ContactsContent;
}

// Collections can be made anywhere but where contacts are shown, unless the top controller answers
// otherwise.
bool TQMainWindowCommands::canCreateCollection(QObject* item) const
{
    return topVerdict(item).value_or(topContent() != TQViewController::ContactsContent);
}

// Contacts can be made anywhere but in document lists and in Collections, unless the top
// controller answers otherwise.
bool TQMainWindowCommands::canCreateContact(QObject* item) const
{
    if (const std::optional<bool> verdict = topVerdict(item))
        return *verdict;
    return topContent() != TQViewController::DocumentsContent && !topIsCollections();
}

// A program with no new-group sheet disables the item whatever the top says. With Contacts on top,
// the top's answer decides and defaults to enabled; anywhere else the item follows New Contact.
bool TQMainWindowCommands::canCreateGroup(QObject* item) const
{
    if (!m_controller->views()->isNewGroupAvailable())
        return false;
    if (topIs(m_controller->existingControllerForMode(SidebarMode::Contacts)))
        return topVerdict(item).value_or(true);
    return canCreateContact(item);
}

bool TQMainWindowCommands::canShowNewItemMenu(QObject* item) const
{
    return topVerdict(item).value_or(!topIsCollections());
}

// Collections on top disables Upload before the top controller is even asked. Example: a
// document's details view that gives no answer enables Upload only when acceptsUploads reports
// that it shows a folder.
bool TQMainWindowCommands::canUpload(QObject* item) const
{
    if (topIsCollections())
        return false;
    TQViewController* top = m_controller->navigationController()->topController();
    // A document's view takes uploads only where it shows a folder.
    if (top && m_controller->views()->isFileView(top))
        return topVerdict(item).value_or(top->acceptsUploads());
    return topVerdict(item).value_or(topContent() != TQViewController::ContactsContent);
}

// Validating the Recent submenu's own item is the point where the menu is refilled, and that item
// always stays enabled. Any other item, the recents themselves among them, follows allowedByTop.
bool TQMainWindowCommands::fillsRecentMenu(QObject* item)
{
    if (UserInterfaceItem::tag(item) == TQMainWindowController::kRecentItemsTag) {
        if (auto* action = qobject_cast<QAction*>(item))
            updateRecentMenu(action->menu());
        return true;
    }
    return allowedByTop(item);
}

bool TQMainWindowCommands::hasRecents(QObject*) const
{
    return !TQPreferencesManager::sharedManager()->allRecents().isEmpty();
}

// Validating the toggle also gives it the title of what it will do: Show while files in folders
// are hidden, Hide otherwise. When the top controller answers, the title is left as it is.
bool TQMainWindowCommands::titlesFilesInsideFolders(QObject* item) const
{
    if (const std::optional<bool> verdict = topVerdict(item))
        return *verdict;
    UserInterfaceItem::setTitle(item,
                                StringTable::text(TQPreferencesManager::sharedManager()->hiddenFilesInFolder()
                                                      ? QStringLiteral("ShowFilesInFolder")
                                                      : QStringLiteral("HideFilesInFolder")));
    return true;
}

// The upload service: an empty list is logged and ignored. Otherwise the files go up without the
// Starred and Trash flags, and the answer announces the uploaded records.
void TQMainWindowCommands::uploadFiles(const QStringList& fileNames)
{
    if (fileNames.isEmpty()) {
        TQLog("E: Unexpected call to uploadFiles service with no files!");
        return;
    }
    uploadURLs(fileURLsOf(fileNames), &TQMainWindowCommands::uploadDidFinishWithResult, false);
}

// Uploads the files with a general access of type default, role reader and a link, made for the
// current session's user, or for an empty name when there is no session. The answer copies the
// resulting links.
void TQMainWindowCommands::linkToShare(const QStringList& fileNames)
{
    TQLog("Called service: getLinkToShare");
    if (fileNames.isEmpty()) {
        TQLog("E: Unexpected call to uploadFiles service with no files!");
        return;
    }
    TQSession* session = m_controller->sessionManager()->currentSession();
    auto access = GeneralACLPermissionAdapter::generalACLPermissionAdapterWithUsername(
        session ? session->username() : QString());
    access->setType(QStringLiteral("default"));
    access->setRole(QStringLiteral("reader"));
    access->setHasLink(true);
    DocumentActions::Upload upload;
    upload.files = fileURLsOf(fileNames);
    upload.link = access;
    ActionRequests::execute(
        DocumentActions::uploadFiles(
            {QStringLiteral("upload_%1").arg(ActionRequests::uniqueNumber()), progressConsumer()}, upload)
            .inContext(
                QVariant::fromValue<QObject*>(m_controller->sidebarController()->managedObjectContext())),
        Invocation::invocationForMethod(this, &TQMainWindowCommands::uploadLinkDidFinishWithResult));
}

// Shows the factory's share-with content in the controller's quick-share dialog; when the program
// has no such content, nothing opens.
void TQMainWindowCommands::uploadAndShare(const QStringList& fileNames)
{
    TQFloatingContentController* share = m_controller->views()->makeShareWith(fileNames);
    if (!share)
        return;
    m_controller->showQuickShareDialogForContent(share->view(), share, {}, QPoint());
}

// A drag is accepted only when it carries at least one file name.
bool TQMainWindowCommands::acceptorValidateDraggingInfo(QObject*, QDropEvent* draggingInfo)
{
    return draggingInfo && !DragBus::fileNames(draggingInfo->mimeData()).isEmpty();
}

// Brings the window forward before the files are handled. An acceptor whose delayedAutoDrop
// property is true opens the share-with dialog for them; any other acceptor uploads them at once
// and records a drag-and-drop event. A drop with no files answers false and changes nothing.
bool TQMainWindowCommands::acceptorProcessDraggingInfo(QObject* acceptor, QDropEvent* draggingInfo)
{
    const QStringList names = draggingInfo ? DragBus::fileNames(draggingInfo->mimeData()) : QStringList();
    if (names.isEmpty())
        return false;
    if (window()) {
        window()->show();
        window()->raise();
        window()->activateWindow();
    }
    if (acceptor && acceptor->property("delayedAutoDrop").toBool()) {
        uploadAndShare(names);
        return true;
    }
    uploadFiles(names);
    DMTracker::defaultTracker()->trackEventInCategory(QStringLiteral("Share"), QStringLiteral("Drag&Drop"),
                                                      QStringLiteral("Finder"));
    return true;
}

// The shared answer of these requests: it only hands the error, if any, to ActionError, and the
// result is not used.
void TQMainWindowCommands::operationDidFinishWithResult(const QVariant&, const QVariant& error)
{
    TQLog("Received action callback");
    ActionError::processActionError(ActionError::errorFromValue(error));
}

// The error report comes first either way; only on success are the uploaded records announced.
void TQMainWindowCommands::uploadDidFinishWithResult(const QVariant& result, const QVariant& error)
{
    TQLog("Received upload callback");
    operationDidFinishWithResult(result, error);
    if (ActionError::errorFromValue(error).isNull())
        ActionNotifications::postUpload(ActionNotifications::records(result));
}

// Collects the alternate links of the uploaded file entries, skipping records that are not entries
// or have no link. The title comes from the last linked entry and the count. Example: three
// uploads with two links copy two URLs, and titleForCount gets the second entry's title and 2.
void TQMainWindowCommands::uploadLinkDidFinishWithResult(const QVariant& result, const QVariant& error)
{
    operationDidFinishWithResult(result, error);
    if (!ActionError::errorFromValue(error).isNull())
        return;
    const QVariantList records = ActionNotifications::records(result);
    QList<QUrl> links;
    QString lastTitle;
    for (const QVariant& record : records) {
        const auto entry = std::dynamic_pointer_cast<FileEntryAbstract>(record.value<ManagedObjectPtr>());
        if (!entry || entry->alternateLink().isEmpty())
            continue;
        links.append(QUrl(entry->alternateLink()));
        lastTitle = entry->title();
    }
    // Nothing to copy, nothing to announce: a notification without a link would claim one was copied.
    if (links.isEmpty())
        return;
    Clipboard::clear();
    Clipboard::writeURLs(links);
    ActionNotifications::post(ActionNotifications::titleForCount(lastTitle, links.size()),
                              StringTable::text(QStringLiteral("LinkPermissionFormat")));
}

// Names where the new record was placed: a file's first category or a collection's parent. With
// neither, the plain created message is used.
QString TQMainWindowCommands::creationMessage(const QVariant& record)
{
    const ManagedObjectPtr object = record.value<ManagedObjectPtr>();
    std::shared_ptr<Category> holder;
    if (const auto file = std::dynamic_pointer_cast<File>(object); file && !file->categories().isEmpty())
        holder = file->categories().constFirst();
    else if (const auto collection = std::dynamic_pointer_cast<Category>(object))
        holder = collection->parent();
    return holder ? StringTable::format(QStringLiteral("NewElementInCategoryFormat"), holder->title())
                  : StringTable::text(QStringLiteral("NewElementCreatedFormat"));
}

// Only the first record of a successful creation is announced, both to the observers of new
// documents, with the record attached, and to the user.
void TQMainWindowCommands::creationDidFinishWithResult(const QVariant& result, const QVariant& error)
{
    operationDidFinishWithResult(result, error);
    if (!ActionError::errorFromValue(error).isNull())
        return;
    const QVariantList records = ActionNotifications::records(result);
    if (records.isEmpty())
        return;
    const QVariant record = records.constFirst();
    const QString title = ActionNotifications::titleOf(record);
    TQLog("Created document: %@", title);
    NotificationCenter::defaultCenter().post(TQMainWindowController::kNewDocumentCreatedNotification, record);
    ActionNotifications::post(title, creationMessage(record));
}

} // namespace tavrel

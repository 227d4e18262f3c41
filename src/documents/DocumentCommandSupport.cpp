/*
 * Carries out document-list commands: opening, renaming, starring, trashing or removing, handing
 * over ownership, and showing details. Most commands build a request whose identifier is a verb
 * plus a unique number. They pass it to ActionRequests::execute, and the answers go either to the
 * list's operationDidFinishWithResult or to the caller's RemovalAnswers. Confirmations are alerts
 * opened as sheets over the list's window. Their completions hold the list in a QPointer and do
 * nothing once it is gone. Opening many documents runs in batches over several event-loop turns,
 * all sharing one Opening state.
 */
#include "documents/DocumentCommandSupport.h"

#include "actions/DocumentActions.h"
#include "chrome/TQActionProcessor.h"
#include "chrome/TQOpenPrefAction.h"
#include "common/ApplicationChooser.h"
#include "common/QuickShareDialogs.h"
#include "common/SharingViewNames.h"
#include "controls/TQFloatingWindow.h"
#include "documents/ApplicationMenu.h"
#include "documents/TQFileViewController.h"
#include "model/Category.h"
#include "model/CollectionNesting.h"
#include "model/File.h"
#include "model/Mail.h"
#include "model/RecentDocuments.h"
#include "model/ResourceIds.h"
#include "model/SharingRoles.h"
#include "model/TQACLEntry.h"
#include "model/TQStringExtensions.h"
#include "model/TQUtility.h"
#include "platform/runtime/ThreadDispatch.h"
#include "platform/system/DMTracker.h"
#include "platform/system/TQLog.h"
#include "platform/ui/Alert.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/UserInterfaceItem.h"
#include "session/ApplicationServices.h"
#include "session/ConnectionStatus.h"
#include "session/TQSession.h"
#include "session/TQSessionManager.h"
#include "window/ActionError.h"
#include "window/ActionRequests.h"
#include "window/BrowserLinks.h"
#include "window/IItemView.h"
#include "window/IItemsView.h"
#include "window/TQFloatingContentController.h"
#include "window/TQMainWindowController.h"
#include "window/TQNavigationController.h"
#include "window/TQNotificationController.h"
#include "window/TQViewController.h"
#include "window/ViewClasses.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace tavrel {

namespace {

const QString kActionCategory = QStringLiteral("Action");
// An alert's "don't ask again" box is stored under these keys, and Alert::isSuppressed reads them
// back before asking.
const QString kSuppressAlertsKey = QStringLiteral("SuppressAlerts");
const QString kSuppressChangeOwnerAlertsKey = QStringLiteral("SuppressChangeOwnerAlerts");
// A collection left out of a drop or an assignment: it would have gone into itself or its own child.
const QString kPlacementErrorDomain = QStringLiteral("CollectionPlacement");
// The only code used with kPlacementErrorDomain here.
constexpr qint64 kIntoItselfCode = 1;

// Null for a null record and for any record that is not a FileEntryAbstract. Callers then treat it
// as untitled, unstarred and neither mine nor others'.
std::shared_ptr<FileEntryAbstract> entryOf(const ManagedObjectPtr& record)
{
    return std::dynamic_pointer_cast<FileEntryAbstract>(record);
}

} // namespace

QString DocumentCommandSupport::username()
{
    TQSession* session = TQSessionManager::sharedManager()->currentSession();
    // Empty when no session is current. Ownership checks then compare against an empty name.
    return session ? session->username() : QString();
}

QString DocumentCommandSupport::identifier(const char* verb)
{
    // For example, verb "rename" with unique number 42 gives "rename_42".
    return QStringLiteral("%1_%2").arg(QLatin1String(verb)).arg(ActionRequests::uniqueNumber());
}

void DocumentCommandSupport::trackUsage(const QString& category, const QString& name, const QString& value)
{
    DMTracker::defaultTracker()->trackEventInCategory(category, name, value);
}

void DocumentCommandSupport::trackMenuEvent(QObject* sender, QLatin1String selector)
{
    // Counted only when the sender is a QAction, such as a context-menu item. Other senders are
    // not tracked.
    if (qobject_cast<QAction*>(sender))
        trackUsage(kActionCategory, QStringLiteral("ContextualMenu"), selector);
}

bool DocumentCommandSupport::isOnline()
{
    ConnectionStatus* status = ApplicationServices::instance()->connectionStatus();
    // False when there is no connection status object.
    return status && status->isOnline();
}

bool DocumentCommandSupport::isCollection(const ManagedObjectPtr& record)
{
    return std::dynamic_pointer_cast<Category>(record) != nullptr;
}

bool DocumentCommandSupport::isMine(const ManagedObjectPtr& record)
{
    const auto entry = entryOf(record);
    return entry && SharingRoles::isOwner(*entry, username());
}

bool DocumentCommandSupport::isOthers(const ManagedObjectPtr& record)
{
    const auto entry = entryOf(record);
    return entry && SharingRoles::isOwnedByAnother(*entry, username());
}

QString DocumentCommandSupport::titleOf(const ManagedObjectPtr& record)
{
    const auto entry = entryOf(record);
    return entry ? entry->title() : QString();
}

// A target that is not a collection takes every record unchanged. Otherwise, records that
// CollectionNesting refuses are reported once, in a single error.
QList<ManagedObjectPtr> DocumentCommandSupport::placeableInto(const ManagedObjectPtr& collection,
                                                              const QList<ManagedObjectPtr>& records)
{
    const auto target = std::dynamic_pointer_cast<Category>(collection);
    if (!target)
        return records;
    QList<ManagedObjectPtr> refused;
    QList<ManagedObjectPtr> kept = CollectionNesting::thoseThatMayGoInto(records, *target, &refused);
    if (!refused.isEmpty()) {
        // One refusal names both titles. Several refusals give their count instead; for example, 3
        // refused fills in "3" and the target's title.
        const QString said = refused.size() == 1
                                 ? StringTable::format(QStringLiteral("CollectionNotPutIntoItself"),
                                                       titleOf(refused.constFirst()), target->title())
                                 : StringTable::format(QStringLiteral("CollectionsNotPutIntoThemselves"),
                                                       QString::number(refused.size()), target->title());
        TQLog("Not put into %@: %lu collections holding it", target->title(), refused.size());
        // Only reports the refusal. The kept records are still returned, so the caller goes on
        // with them.
        ActionError::processActionError(
            Error(kPlacementErrorDomain, kIntoItselfCode, {{Error::kLocalizedDescriptionKey, said}}));
    }
    return kept;
}

QVariantList DocumentCommandSupport::recordValues(const QList<ManagedObjectPtr>& records)
{
    QVariantList values;
    for (const ManagedObjectPtr& record : records)
        values.append(QVariant::fromValue(record));
    return values;
}

bool DocumentCommandSupport::allowedBy(QObject* responder, QObject* item)
{
    const QString command = UserInterfaceItem::command(item);
    // Allowed when there is no responder, or when the responder does not handle the command.
    // Otherwise the responder's validation decides.
    return !responder || !ResponderChain::respondsToCommand(responder, command) ||
           ResponderChain::validate(command, item, responder);
}

bool DocumentCommandSupport::setRecords(QObject* view, const QList<ManagedObjectPtr>& records)
{
    // IItemView is used only for exactly one record. Several records fall through to IItemsView. A
    // false result means the view takes neither.
    if (auto* one = dynamic_cast<IItemView*>(view); one && records.size() == 1) {
        one->setItem(records.constFirst());
        return true;
    }
    if (auto* several = dynamic_cast<IItemsView*>(view)) {
        several->setItems(records);
        return true;
    }
    return false;
}

QWidget* DocumentCommandSupport::windowOf(TQViewController* list)
{
    // Null when there is no list or its view is not loaded; sheets then open without a window.
    return list && list->isViewLoaded() ? list->view()->window() : nullptr;
}

// --- Opening ---

// The tip that documents can be edited here too, with the pages opened in the browser.
static void showEditLocallyTip(TQViewController* list)
{
    auto action = std::make_shared<TQOpenPrefAction>();
    // Pushed to the processor before the banner is set up, and named in the banner through
    // action->name().
    TQActionProcessor::sharedActionProcessor()->pushAction(action);
    // With no list or no notification controller, no banner is shown, but the action has already
    // been pushed.
    if (TQNotificationController* banner = list ? list->notificationController() : nullptr) {
        banner->setMessage(StringTable::text(QStringLiteral("EditLocallyTip")), action->name(),
                           StringTable::text(QStringLiteral("ActivateLocalEdit")));
        banner->showTooltip();
    }
}

void DocumentCommandSupport::openInBrowser(TQViewController* list, const ManagedObjectPtr& record)
{
    const auto entry = entryOf(record);
    if (!entry)
        return;
    const QUrl link(entry->alternateLink());
    if (link.isValid() && !link.isEmpty()) {
        // The opener's failure (no browser set up) comes after the tip below, and replaces it.
        BrowserLinks::openTitled(link, entry->title());
    } else {
        TQLog("E: Cannot open <%@> in the browser: it has no link", entry->title());
    }
    // The tip and the tracking happen even when the document has no link.
    showEditLocallyTip(list);
    trackUsage(kActionCategory, QStringLiteral("OpenGoogleDocs"), QStringLiteral("Google Docs"));
}

namespace {

// State shared by every batch through a shared pointer. next is the index of the next file, pages
// collects the links for the browser, and opened collects the identifiers for the recent list.
struct Opening
{
    QPointer<TQViewController> list;
    QList<std::shared_ptr<File>> files;
    QUrl chosen;
    qsizetype next = 0;
    QList<std::pair<QUrl, QString>> pages;
    QStringList opened;
};

void openPart(const std::shared_ptr<Opening>& opening)
{
    using Support = DocumentCommandSupport;
    // Thousands at once would hold the window for seconds.
    const qsizetype end =
        std::min(opening->files.size(), opening->next + DocumentCommandSupport::kOpenedInOneTurn);
    for (; opening->next < end; ++opening->next) {
        const std::shared_ptr<File>& file = opening->files.at(opening->next);
        // Copied for each file, because a native document without a chosen application gets its
        // own default.
        QUrl application = opening->chosen;
        TQLog("Opening Document: %@", file->title());
        TQLog("\t... with application: %@",
              application.isEmpty() ? QStringLiteral("Default") : application.toString());
        const QString resourceId = file->resourceId();
        // A resource that is not a stored file counts as native. Native ones with no application
        // and a connection go to the browser pages. Everything else, including native ones while
        // offline, becomes an open request, possibly with an empty application.
        const bool native = !ResourceIds::isStoredFile(resourceId);
        if (native && application.isEmpty())
            application = TQUtility::defaultApplicationForResourcesID(resourceId);
        if (native && application.isEmpty() && Support::isOnline()) {
            const QUrl link(file->alternateLink());
            if (link.isValid() && !link.isEmpty())
                opening->pages.append({link, file->title()});
            else
                TQLog("E: Cannot open <%@> in the browser: it has no link", file->title());
            Support::trackUsage(kActionCategory, QStringLiteral("OpenGoogleDocs"),
                                QStringLiteral("Google Docs"));
        } else {
            ActionRequests::execute(
                DocumentActions::open({Support::identifier("openning"), opening->list.data()}, file,
                                      application),
                nullptr);
            Support::trackUsage(kActionCategory, QStringLiteral("OpenNativeApp"),
                                application.isEmpty() ? QString() : QFileInfo(application.path()).fileName());
        }
        // Every file is recorded, whichever way it was opened.
        opening->opened.append(file->identifier());
    }
    if (opening->next < opening->files.size()) {
        // Scheduled on the application object, so later batches still run if the list is deleted.
        // Their requests then carry a null list from the QPointer.
        QTimer::singleShot(0, QCoreApplication::instance(), [opening] { openPart(opening); });
        return;
    }
    // The collected pages open together, once, after the last batch.
    if (!opening->pages.isEmpty()) {
        // An opener's failure comes after the tip, and replaces it.
        BrowserLinks::openTitledPages(opening->pages);
        showEditLocallyTip(opening->list);
    }
    // Written once for the whole request, and away from the window's thread: a settings file synced
    // to the disk for each of hundreds of documents would stop the window meanwhile.
    ThreadDispatch::runInBackground([opened = opening->opened] { RecentDocuments::add(opened); });
}

} // namespace

static void openFiles(TQViewController* list, const QList<std::shared_ptr<File>>& files, const QUrl& chosen)
{
    auto opening = std::make_shared<Opening>();
    opening->list = list;
    opening->files = files;
    opening->chosen = chosen;
    openPart(opening);
}

// Records that are not File objects are dropped, and an empty result does nothing. beforeOpening
// runs once, just before opening, and only if opening goes ahead.
void DocumentCommandSupport::openRecords(TQViewController* list, const QList<ManagedObjectPtr>& records,
                                         const QUrl& chosen, const std::function<void()>& beforeOpening)
{
    QList<std::shared_ptr<File>> files;
    for (const ManagedObjectPtr& record : records)
        if (auto file = std::dynamic_pointer_cast<File>(record))
            files.append(file); // collections do not open
    if (files.isEmpty())
        return;
    const QPointer<TQViewController> asking(list);
    const auto open = [asking, files, chosen, beforeOpening] {
        if (beforeOpening)
            beforeOpening();
        openFiles(asking, files, chosen);
    };
    // Up to kOpenWithoutAsking files open at once. Above that, the user is asked first.
    if (files.size() <= kOpenWithoutAsking) {
        open();
        return;
    }
    // As many windows or tabs at once are rarely meant: asked first, as file managers do.
    auto* alert = new Alert(list);
    alert->setMessageText(StringTable::format(QStringLiteral("OpenManyDocumentsTitle"), files.size()));
    alert->setInformativeText(StringTable::text(QStringLiteral("OpenManyDocumentsMessage")));
    alert->setStyle(Alert::Style::Informational);
    alert->setDefaultButtonTitle(StringTable::text(QStringLiteral("OpenManyDocumentsAction")));
    alert->setAlternateButtonTitle(StringTable::text(QStringLiteral("Cancel")));
    // Opens only on the default button, and only while the list still exists.
    alert->beginSheet(windowOf(list), [asking, open](int response, bool) {
        if (asking && response == Alert::DefaultResponse)
            open();
    });
}

void DocumentCommandSupport::chooseApplication(TQViewController* list, const ManagedObjectPtr& record,
                                               std::function<void(const QUrl&)> open)
{
    auto* chooser = new ApplicationChooser(
        windowOf(list), titleOf(record),
        ApplicationMenu::applicationsForFileName(ApplicationMenu::fileNameForRecord(record)));
    // The chooser is the connection's context, so the callback goes with it. open receives each
    // chosen application.
    QObject::connect(chooser, &ApplicationChooser::applicationChosen, chooser, std::move(open));
    chooser->open();
}

// --- Rename, star ---

void DocumentCommandSupport::renameRecord(TQViewController* list, const ManagedObjectPtr& record,
                                          const QString& newName)
{
    const auto entry = entryOf(record);
    // Does nothing for a non-entry, an empty name or an unchanged name.
    if (!entry || newName.isEmpty() || newName == entry->title())
        return;
    ActionRequests::execute(DocumentActions::rename({identifier("rename"), list}, record, newName),
                            callback(list, &TQViewController::operationDidFinishWithResult));
}

void DocumentCommandSupport::toggleStar(TQViewController* list, const QList<ManagedObjectPtr>& items)
{
    // If every item has the same state, that state is flipped. A mixed selection stars all of
    // them. For example, two starred and one unstarred gives target true, and only the unstarred
    // one changes.
    bool target = true;
    if (!items.isEmpty()) {
        bool allSame = true;
        const auto first = entryOf(items.constFirst());
        const bool firstState = first && first->isStarred();
        for (const ManagedObjectPtr& record : items) {
            const auto entry = entryOf(record);
            // A non-entry counts as unstarred here, and it is never added to toChange.
            allSame = allSame && (entry && entry->isStarred()) == firstState;
        }
        if (allSame)
            target = !firstState;
    }
    QList<ManagedObjectPtr> toChange;
    for (const ManagedObjectPtr& record : items) {
        const auto entry = entryOf(record);
        if (entry && entry->isStarred() != target)
            toChange.append(record);
    }
    // Called even when toChange is empty, for example for an empty selection.
    setStar(list, toChange, target);
}

void DocumentCommandSupport::setStar(TQViewController* list, const QList<ManagedObjectPtr>& toChange,
                                     bool starred)
{
    ActionRequests::execute(
        DocumentActions::star({identifier("starred"), list}, recordValues(toChange), starred),
        callback(list, &TQViewController::operationDidFinishWithResult));
}

// --- Trash or remove ---

static void sendTrashAndRemove(TQViewController* list, const DocumentCommandSupport::RemovalAnswers& answers,
                               const QList<ManagedObjectPtr>& toTrash,
                               const QList<ManagedObjectPtr>& toDelete)
{
    using Support = DocumentCommandSupport;
    // Own documents go to trash and are answered by answers.trashed.
    if (!toTrash.isEmpty()) {
        TQLog("Trashing: %u documents", toTrash.size());
        ActionRequests::execute(
            DocumentActions::trash({Support::identifier("trashing"), list}, Support::recordValues(toTrash)),
            answers.trashed);
    }
    // Documents owned by others go through deleteDocuments and are answered by answers.deleted.
    // Both requests use the "trashing" verb.
    if (!toDelete.isEmpty()) {
        TQLog("Trashing: %u documents", toDelete.size());
        ActionRequests::execute(DocumentActions::deleteDocuments({Support::identifier("trashing"), list},
                                                                 Support::recordValues(toDelete)),
                                answers.deleted);
    }
    Support::trackUsage(QStringLiteral("Toolbar"), QStringLiteral("Delete"), QStringLiteral("Document"));
}

void DocumentCommandSupport::trashOrRemove(TQViewController* list, const RemovalAnswers& answers,
                                           const QList<ManagedObjectPtr>& records,
                                           const QList<ManagedObjectPtr>& owned)
{
    // owned is always trashed. Records owned by another person go to toDelete; everything else,
    // non-entries included, goes to toTrash.
    QList<ManagedObjectPtr> toTrash = owned;
    QList<ManagedObjectPtr> toDelete;
    for (const ManagedObjectPtr& record : records)
        (isOthers(record) ? toDelete : toTrash).append(record);
    // A question is asked only when something in toDelete remains and the alert is not suppressed.
    // Trashing alone never asks.
    if (toDelete.isEmpty() || Alert::isSuppressed(kSuppressAlertsKey)) {
        sendTrashAndRemove(list, answers, toTrash, toDelete);
        return;
    }
    auto* alert = new Alert;
    alert->setMessageText(StringTable::text(QStringLiteral("TrashItemTitle")));
    alert->setDefaultButtonTitle(StringTable::text(QStringLiteral("OK")));
    alert->setAlternateButtonTitle(StringTable::text(QStringLiteral("Cancel")));
    alert->setInformativeText(
        toDelete.size() == 1
            ? StringTable::format(QStringLiteral("TrashItemMessage"), titleOf(toDelete.first()))
            : StringTable::format(QStringLiteral("TrashManyItemsMessage"), toDelete.size()));
    alert->setShowsSuppressionButton(true);
    alert->setSuppressionButtonTitle(StringTable::text(QStringLiteral("DontAskAgain")));
    alert->setSuppressionKey(kSuppressAlertsKey);
    QPointer<TQViewController> self(list);
    alert->beginSheet(windowOf(list), [self, answers, toTrash, toDelete](int response, bool) {
        // Cancelling, a deleted list, or an answers.deleted with no target sends nothing, not even
        // the trash request.
        if (self && answers.deleted->hasTarget() && response == Alert::DefaultResponse)
            sendTrashAndRemove(self, answers, toTrash, toDelete);
    });
}

// --- Owner ---

static void giveOwnership(TQViewController* list, const QList<ManagedObjectPtr>& records,
                          const std::shared_ptr<Mail>& candidate)
{
    using Support = DocumentCommandSupport;
    TQACLEntry owner(TQACLEntry::User, TQACLEntry::Owner, candidate->address());
    owner.setDisplayName(candidate->displayName());
    // The candidate becomes owner while the current user is kept as a writer. Both entries go in
    // one request for every record.
    TQACLEntry writer(TQACLEntry::User, TQACLEntry::Writer, Support::username());
    ActionRequests::execute(DocumentActions::setPermissions({Support::identifier("changeowner"), list},
                                                            Support::recordValues(records), {owner, writer}),
                            Support::callback(list, &TQViewController::operationDidFinishWithResult));
}

void DocumentCommandSupport::changeOwnership(TQViewController* list, QObject* sender,
                                             const QList<ManagedObjectPtr>& records, bool warnOfOtherDomains)
{
    // The candidate comes from the sender's represented object. With none, the change-owner dialog
    // opens so a person can be picked.
    const auto candidate = std::dynamic_pointer_cast<Mail>(
        UserInterfaceItem::representedObject(sender).value<std::shared_ptr<ManagedObject>>());
    QWidget* window = windowOf(list);
    if (!candidate) {
        auto* dialog = ViewClasses::make<TQFloatingContentController>(
            QLatin1String(SharingViewNames::kChangeOwnerClass));
        // If the dialog cannot take these records, it is deleted here, since it never reaches a
        // window.
        if (!setRecords(dialog, records)) {
            TQLog("E: No change-owner dialog for %lu items", records.size());
            delete dialog;
            return;
        }
        // The dialog goes with its window.
        QuickShareDialogs::showCentred(window, dialog);
        return;
    }
    // Runs only when the caller asks for it, the domains differ, and the box has not been ticked.
    // Once ticked, later other-domain candidates go straight to the confirmation.
    if (warnOfOtherDomains && !TQStringExtensions::hasSameDomainAs(candidate->address(), username()) &&
        !Alert::isSuppressed(kSuppressChangeOwnerAlertsKey)) {
        auto* warning = new Alert;
        warning->setMessageText(
            StringTable::format(QStringLiteral("WrongDomainTitle"), candidate->address()));
        warning->setDefaultButtonTitle(StringTable::text(QStringLiteral("OK")));
        warning->setInformativeText(StringTable::text(QStringLiteral("WrongDomainMessage")));
        warning->setShowsSuppressionButton(true);
        warning->setSuppressionKey(kSuppressChangeOwnerAlertsKey);
        warning->beginSheet(window, nullptr); // the owner stays: the box only remembers the choice
        return;
    }
    auto* confirm = new Alert;
    confirm->setMessageText(StringTable::text(QStringLiteral("ChangeOwnerTitle")));
    confirm->setDefaultButtonTitle(StringTable::text(QStringLiteral("OK")));
    confirm->setAlternateButtonTitle(StringTable::text(QStringLiteral("Cancel")));
    confirm->setInformativeText(
        StringTable::format(QStringLiteral("ChangeOwnerMessage"), candidate->displayName()));
    QPointer<TQViewController> self(list);
    // Ownership changes only on OK, and only while the list still exists.
    confirm->beginSheet(window, [self, records, candidate](int response, bool) {
        if (self && response == Alert::DefaultResponse)
            giveOwnership(self, records, candidate);
    });
}

// --- Details ---

void DocumentCommandSupport::showDetails(TQViewController* list, const ManagedObjectPtr& record, int filter)
{
    if (!record)
        return;
    TQLog("Show details: %@", titleOf(record));
    auto* details = ViewClasses::make<TQFileViewController>(TQMainWindowController::kFileViewClass);
    // With no navigation controller the details view is deleted, unless the class is shared, in
    // which case the instance is left alone.
    if (details) {
        details->setInitialFilter(filter);
        details->setItem(record);
        if (TQNavigationController* navigation = list ? list->navigationController() : nullptr)
            navigation->pushController(details);
        else if (!ViewClasses::isShared(TQMainWindowController::kFileViewClass))
            delete details;
    } else {
        TQLog("E: No detail view to show %@", titleOf(record));
    }
    static const char* const values[] = {"Preview", "Sharing Details", "Organize"};
    // The filter is clamped to 0–2 for the label. For example, 5 gives "Organize" and -1 gives
    // "Preview".
    trackUsage(QStringLiteral("Navigation"),
               isCollection(record) ? QStringLiteral("PersonalProfile") : QStringLiteral("FileView"),
               QLatin1String(values[qBound(0, filter, 2)]));
}

} // namespace tavrel

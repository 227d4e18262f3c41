// The commands of the people-with-access list and the callbacks of what they ask; the list and its rows
// are in TQSharingContactsController.cpp.
#include "actions/ContactActions.h"
#include "actions/DocumentActions.h"
#include "actions/TransferSupport.h"
#include "common/FilePanels.h"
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
#include "model/Contact.h"
#include "model/FileEntryAbstract.h"
#include "model/GeneralACLPermission.h"
#include "model/GeneralACLPermissionAdapter.h"
#include "model/Mail.h"
#include "model/SharingRoles.h"
#include "model/TQACLEntry.h"
#include "model/TQvCardGenerator.h"
#include "platform/runtime/Invocation.h"
#include "platform/system/DMTracker.h"
#include "platform/system/TQLog.h"
#include "platform/ui/Alert.h"
#include "platform/ui/CellButton.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/ImageRegistry.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/UserInterfaceItem.h"
#include "sharing/SharingClasses.h"
#include "sharing/TQLinkPermissionTableCell.h"
#include "sharing/TQShareWithController.h"
#include "sharing/TQSharingContactsController.h"
#include "sharing/TQSharingSettingsController.h"
#include "window/ActionError.h"
#include "window/ActionNotifications.h"
#include "window/ActionRequests.h"
#include "window/BrowserLinks.h"
#include "window/IMailEditor.h"
#include "window/TQFloatingContentController.h"
#include "window/TQMainWindowController.h"
#include "window/TQNavigationController.h"
#include "window/TQNotificationController.h"
#include "window/ViewClasses.h"

#include <QAbstractListModel>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>
namespace tavrel {

namespace {

// Only a sender that is a QAction, which is a menu item, is counted. Buttons, cells and a null
// sender run the same command without an event being recorded.
void trackMenuEvent(QObject* sender, QLatin1String command)
{
    if (qobject_cast<QAction*>(sender))
        DMTracker::defaultTracker()->trackEventInCategory(QStringLiteral("Action"),
                                                          QStringLiteral("ContextualMenu"), command);
}

} // namespace

// --- Commands ---

void TQSharingContactsController::showBanner(const QString& messageKey)
{
    // With no notification controller, the message is only logged and the command carries on.
    // Otherwise the text is shown with the request-rights title as the banner's action.
    TQNotificationController* banner = notificationController();
    if (!banner) {
        TQLog("E: No banner for: %@", StringTable::text(messageKey));
        return;
    }
    banner->setMessage(StringTable::text(messageKey), QString(),
                       StringTable::text(QStringLiteral("RequestRightsAction")));
    banner->showNotification();
}

// The pop-up's selection changes only when the sender is one of the pop-up menu's own actions. A
// null sender, another control or the pop-up itself leaves the current selection, so privacyIndex
// then reads whatever is already selected.
void TQSharingContactsController::takePrivacyChoice(QObject* sender)
{
    // The menu's item sends before the pop-up takes it as its selection.
    auto* chosen = qobject_cast<QAction*>(sender);
    if (chosen && m_privacySettings && m_privacySettings->menu() &&
        m_privacySettings->menu()->actions().contains(chosen))
        m_privacySettings->popUpCell()->selectItem(chosen);
}

void TQSharingContactsController::changePrivacySettings(QObject* sender)
{
    // This must run before privacyIndex is read, so that the index is the item just chosen rather
    // than the one the pop-up still shows.
    takePrivacyChoice(sender);
    const auto entry = this->entry();
    if (!entry || entry->accessListUnavailable())
        return;
    const int index = privacyIndex();
    const QString me = SharingPermissions::username();
    // When the user may not change visibility, a banner is shown and prepareContent rebuilds the
    // content from the stored document. This puts the pop-up back on the stored choice, and
    // nothing is sent.
    if (!SharingPermissions::mayChangeVisibility(*entry, me)) {
        showBanner(QStringLiteral("ChangeVisibilityDeniedMessage"));
        prepareContent();
        return;
    }
    const auto current = entry->generalACL();
    // The new general permission comes from the chosen index, the user and the current ACL. That
    // ACL may be null when the document has none yet.
    const auto access = SharingPermissions::generalPermissionForPrivacyIndex(index, me, current.get());
    TQLog("Changing generic permission: %@", entry->title());
    // Private removes the link: its row shows removed until the answer.
    const InvocationPtr answer =
        index <= 0 ? removalSent(ManagedObjectID(),
                                 &TQSharingContactsController::setGenPermissionDidFinishWithResult)
                   : Invocation::invocationForMethod(
                         this, &TQSharingContactsController::setGenPermissionDidFinishWithResult);
    // The request is sent before the rows change. Its answer, through
    // operationDidFinishWithResult, later rebuilds the list from the service's state.
    ActionRequests::execute(
        DocumentActions::setGeneralPermission(
            {SharingPermissions::statusIdentifier(QStringLiteral("genpermission"), entry.get()), this}, entry,
            access),
        answer);
    // The link row follows the choice at once; the answer rebuilds the rows.
    bool changed = false;
    // The loop keeps the last link row that is not marked removed, and -1 when there is none.
    qsizetype linkRow = -1;
    for (qsizetype row = 0; row < m_container.size(); ++row)
        if (m_container.at(row).isLink() && !m_container.at(row).removed)
            linkRow = row;
    // Index 0 or below removes the visible link row at once. Any other index asks insertLinkRow,
    // which reports whether it added a row. The table reloads only when a row really came or went.
    if (index <= 0 && linkRow >= 0) {
        m_container.removeAt(linkRow);
        changed = true;
    } else if (index > 0) {
        changed = insertLinkRow();
    }
    if (changed)
        reloadRows();
}

void TQSharingContactsController::togglePermission(QObject* sender)
{
    if (!sender)
        return;
    // The row comes from the sender's tag. The role code comes from a TQSwitchButton's state, or
    // else from the generic state of the user-interface item.
    auto* role = qobject_cast<TQSwitchButton*>(sender);
    setRoleOfRow(UserInterfaceItem::tag(sender), role ? role->state() : UserInterfaceItem::state(sender));
}

void TQSharingContactsController::setRoleOfRow(int row, int code)
{
    const auto entry = this->entry();
    // A row out of range, a missing document, the owner's row and a row already being removed are
    // all ignored without a message.
    if (row < 0 || row >= rowCount() || !entry || isOwnerRow(row) || isRemovedRow(row))
        return;
    const Row& object = m_container.at(row);
    // mayChangeRoleOfRow is the same check the command table uses to enable the control, so a
    // refusal here also covers a click that arrived before validation.
    if (!mayChangeRoleOfRow(row)) {
        // The service would refuse: said, nothing sent, and the control shows the stored role again.
        showBanner(object.isLink() ? QStringLiteral("ChangeVisibilityDeniedMessage")
                                   : QStringLiteral("ShareDeniedMessage"));
        reloadRows();
        return;
    }
    // For the link row the general permission is rebuilt with only the role changed. Type, link
    // flag and XML are copied from the current ACL so that they survive. Without a current ACL,
    // the adapter keeps its own values for them.
    if (object.isLink()) {
        const auto current = entry->generalACL();
        auto access = GeneralACLPermissionAdapter::generalACLPermissionAdapterWithUsername(
            SharingPermissions::username());
        access->setRole(SharingPermissions::generalRoleForRoleCode(code));
        if (current) {
            access->setType(current->type());
            access->setHasLink(current->hasLink());
            access->setXml(current->xml());
        }
        TQLog("Changing generic permission: %@", entry->title());
        ActionRequests::execute(
            DocumentActions::setGeneralPermission(
                {SharingPermissions::statusIdentifier(QStringLiteral("genpermission"), entry.get()), this},
                entry, access),
            Invocation::invocationForMethod(this,
                                            &TQSharingContactsController::operationDidFinishWithResult));
        return;
    }
    // A person's row becomes a user ACL entry holding the person's address and the role mapped
    // from the code. The request carries exactly one record, the document.
    TQACLEntry acl(TQACLEntry::User, SharingPermissions::aclRoleForRoleCode(code), object.person->address());
    acl.setDisplayName(object.person->displayName());
    TQLog("Set permission for: %@", object.person->address());
    // The answer rebuilds the rows: a refused change reaches the banner and the switch goes back.
    ActionRequests::execute(
        DocumentActions::setPermissions(
            {SharingPermissions::statusIdentifier(QStringLiteral("setpermission"), object.person.get()),
             this},
            QVariantList{SharingPermissions::recordValue(entry)}, {acl}, true),
        Invocation::invocationForMethod(this, &TQSharingContactsController::operationDidFinishWithResult));
}

void TQSharingContactsController::deleteContact(QObject* sender)
{
    // The row is the one clicked. A negative value means no row was clicked, and then nothing
    // happens.
    trackMenuEvent(sender, Commands::deleteContact);
    const int row = clickedRow();
    if (row < 0)
        return;
    deleteRow(row);
}

void TQSharingContactsController::deleteRow(int row)
{
    const auto entry = this->entry();
    // A row removed already, or on its way out, takes no second removal.
    if (row < 0 || row >= rowCount() || !entry || isRemovedRow(row))
        return;
    // Removing the link is done as choosing "private". Index 0 is selected first, and
    // changePrivacySettings is then given the pop-up itself as sender. takePrivacyChoice ignores
    // that sender because it is not a QAction, so the index 0 just set is the one used.
    if (isLinkRow(row)) {
        if (!offersRowCommand(Commands::deleteContact, row))
            return;
        selectPrivacyIndex(0);
        changePrivacySettings(m_privacySettings);
        return;
    }
    // The owner stays: the service refuses to leave a document without one; nor does the service
    // let someone who may not share take another's access. Offline the row's button does nothing.
    if (!offersRowCommand(Commands::deleteContact, row))
        return;
    const std::shared_ptr<Mail> person = m_container.at(row).person;
    // Removing a row whose address is the user's own means leaving the document, which takes a
    // confirmation first.
    const bool leaving = SharingRoles::sameAddress(person->address(), SharingPermissions::username());
    // The lambda holds only a weak pointer. If the list is destroyed before the confirmation is
    // answered, nothing is sent.
    const auto remove = [self = QPointer<TQSharingContactsController>(this), entry, person, leaving] {
        if (!self)
            return;
        TQLog("Deleting permission for contact: %@ [%@]", person->address(), entry->title());
        // Once the user has left, the document leaves the store and its view closes, this list with
        // it: that it was done is said whether or not the list is still there.
        const QString title = entry->title();
        // removalSent is given the person's object ID and a callback. That callback can receive a
        // null list, which is why it checks before forwarding.
        const InvocationPtr answer = self->removalSent(
            person->objectID(), [leaving, title](TQSharingContactsController* list, const QVariant& result,
                                                 const QVariant& error) {
                if (list)
                    list->contactDidUnshareWithResult(result, error);
                // The "left" notification is posted only when leaving succeeded, that is, when the
                // answer carries no error.
                if (leaving && ActionError::errorFromValue(error).isNull())
                    ActionNotifications::post(title,
                                              StringTable::text(QStringLiteral("LeftItemNotification")));
            });
        ActionRequests::execute(
            DocumentActions::removePermission(
                {SharingPermissions::statusIdentifier(QStringLiteral("removepermission"), person.get()),
                 self.data()},
                entry, person->address()),
            answer);
    };
    // Leaving someone else's document cannot be undone from here: the user is asked first.
    if (!leaving) {
        // Removing someone else is sent at once, with no confirmation.
        remove();
        return;
    }
    // The sheet goes on the view's window when the view is loaded, and otherwise has no parent.
    // Only the default button removes; Cancel or any other answer does nothing.
    auto* alert = new Alert;
    alert->setMessageText(StringTable::format(QStringLiteral("LeaveItemTitle"), entry->title()));
    alert->setInformativeText(StringTable::text(QStringLiteral("LeaveItemMessage")));
    alert->setDefaultButtonTitle(StringTable::text(QStringLiteral("LeaveItemAction")));
    alert->setAlternateButtonTitle(StringTable::text(QStringLiteral("Cancel")));
    alert->beginSheet(isViewLoaded() ? view()->window() : nullptr, [remove](int response, bool) {
        if (response == Alert::DefaultResponse)
            remove();
    });
}

QList<int> TQSharingContactsController::chosenRows() const
{
    // The table selection comes first. When it is empty, the clicked row stands in. Rows being
    // removed are dropped in either case, so a lone clicked row that is being removed gives an
    // empty list.
    QList<int> rows = const_cast<TQSharingContactsController*>(this)->selectedRows();
    if (rows.isEmpty() && m_clickedRow >= 0)
        rows = {m_clickedRow};
    rows.removeIf([this](int row) { return isRemovedRow(row); });
    return rows;
}

void TQSharingContactsController::toggleFavoriteState(QObject* sender)
{
    trackMenuEvent(sender, Commands::toggleFavoriteState);
    QVariantList chosen;
    bool anyNotFavourite = false;
    // Rows without a person, such as the link row, are skipped.
    for (const int row : chosenRows()) {
        if (const std::shared_ptr<Mail> person = personAtRow(row)) {
            chosen.append(QVariant::fromValue(ManagedObjectPtr(person)));
            // If any chosen person is not a favourite, all of them become favourites, and only
            // when every one already is are they all unmarked. Example: choosing a favourite and a
            // non-favourite marks both as favourites.
            anyNotFavourite = anyNotFavourite || !person->favorite().toBool();
        }
    }
    if (chosen.isEmpty())
        return;
    // Each request gets a fresh identifier made from "favorites_" and a unique number, so repeated
    // toggles never share a status.
    ActionRequests::execute(
        ContactActions::updateMails(
            {QStringLiteral("favorites_%1").arg(ActionRequests::uniqueNumber()), this}, chosen,
            ContactActions::MailChange::ofFavorite(anyNotFavourite)),
        Invocation::invocationForMethod(this, &TQSharingContactsController::operationDidFinishWithResult));
}

void TQSharingContactsController::showContact(QObject*)
{
    // Only the clicked row is used here, unlike editContact, which uses the chosen rows.
    const std::shared_ptr<Mail> person = personAtRow(clickedRow());
    if (!person)
        return;
    TQLog("Show contact: %@", person->label());
    auto* page = ViewClasses::make<TQViewController>(TQMainWindowController::kContactViewClass);
    auto* shown = dynamic_cast<IPersonView*>(page);
    // An object of the contact view class that is not an IPersonView is deleted and nothing is
    // shown.
    if (!shown) {
        delete page;
        return;
    }
    shown->setEmail(person);
    if (SharingRoles::sameAddress(person->address(), SharingPermissions::username()))
        DMTracker::defaultTracker()->trackEventInCategory(
            QStringLiteral("Navigation"), QStringLiteral("PersonalProfile"), QStringLiteral("Sharing"));
    // The navigation stack takes ownership of the page. With no stack, the page is deleted here.
    if (TQNavigationController* stack = navigationController())
        stack->pushOwnedController(page);
    else
        delete page;
}

void TQSharingContactsController::editContact(QObject* sender)
{
    trackMenuEvent(sender, Commands::editContact);
    const QList<int> rows = chosenRows();
    const std::shared_ptr<Mail> person = personAtRow(rows.isEmpty() ? -1 : rows.constFirst());
    if (!person)
        return;
    QObject* made = ViewClasses::make(TQMainWindowController::kMailEditorClass);
    auto* editor = dynamic_cast<IMailEditor*>(made);
    // An object that is not a mail editor is deleted, but only when its class is not shared; a
    // shared instance is left alone.
    if (!editor) {
        if (!ViewClasses::isShared(TQMainWindowController::kMailEditorClass))
            delete made;
        return;
    }
    editor->setEmail(person);
    editor->showWindowModalToWindow(view()->window());
}

// Returns the path of the file written, or an empty string. It is empty for a null person, an
// empty folder, an empty card, a failed write or a hundred failed attempts to create a new file.
QString TQSharingContactsController::exportvCardToFolder(const std::shared_ptr<Mail>& person,
                                                         const QString& folder)
{
    if (!person || folder.isEmpty())
        return {};
    TQLog("Exporting vCards...");
    const QByteArray card = TQvCardGenerator::vCardForContact(person);
    if (card.isEmpty())
        return {};
    TQLog("\tGenerated vCard for: %@", person->address());
    // A person without a display name is named by the address.
    QString name = person->displayName().trimmed();
    if (name.isEmpty())
        name = person->address().trimmed();
    // One name inside the folder: no separators, no leading dot, nothing empty.
    const QString wanted = QDir(folder).filePath(TransferSupport::safeFileName(name, QStringLiteral("vcf")));
    // Created only where nothing exists, so a file that appears meanwhile is never replaced.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // freePathFor proposes a free path, and NewOnly makes the open fail if the file exists by
        // then. That case tries again, up to 100 times in all.
        QFile file(TQCopyHelper::freePathFor(wanted));
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            continue;
        // A short write or a failed flush removes the partial file, and the export reports
        // failure.
        if (file.write(card) == card.size() && file.flush())
            return file.fileName();
        TQLog("E: Cannot write vCard: %@", file.fileName());
        file.remove();
        return {};
    }
    return {};
}

void TQSharingContactsController::exportTovCard(QObject* sender)
{
    trackMenuEvent(sender, Commands::exportTovCard);
    const QList<int> rows = chosenRows();
    const std::shared_ptr<Mail> person = personAtRow(rows.isEmpty() ? -1 : rows.constFirst());
    if (!person)
        return;
    // The panel opens asynchronously. The connection uses the panel as its context, so it goes
    // away with the panel. The weak pointer lets a closed list skip the failure banner.
    QFileDialog* panel =
        FilePanels::folderPanel(isViewLoaded() ? view() : nullptr, QStringLiteral("ChooseVCardFolder"));
    panel->setObjectName(QStringLiteral("vCardFolderPanel"));
    const QPointer<TQSharingContactsController> self(this);
    connect(panel, &QFileDialog::fileSelected, panel, [self, person](const QString& folder) {
        if (!self)
            return;
        if (exportvCardToFolder(person, folder).isEmpty())
            self->showBanner(QStringLiteral("ExportVCardFailed"));
    });
    panel->open();
}

void TQSharingContactsController::copyLink(QObject* sender)
{
    trackMenuEvent(sender, Commands::copyLink);
    const int row = clickedRow();
    // Only the link row has a link. Any other row is logged and nothing is copied.
    if (!isLinkRow(row)) {
        // A person's address is read only for an index in range; otherwise the raw number is
        // logged.
        TQLog("E: Logic error! This can be called only for Link, instead got: %@",
              row >= 0 && row < rowCount() ? m_container.at(row).person->address() : QString::number(row));
        return;
    }
    const QString link = m_container.at(row).link;
    TQLog("Copied link: %@", link);
    QList<QUrl> urls;
    // A link value may hold several URLs separated by semicolons. Empty pieces are skipped, and
    // the clipboard is cleared before all of them are written together.
    for (const QString& each : link.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        urls.append(QUrl(each));
    Clipboard::clear();
    Clipboard::writeURLs(urls);
}

void TQSharingContactsController::openInBrowser(QObject*)
{
    const int row = clickedRow();
    if (!isLinkRow(row)) {
        TQLog("E: Logic error! This can be called only for Link, instead got: %@", QString::number(row));
        return;
    }
    const QString link = m_container.at(row).link;
    TQLog("Open in browser: %@", link);
    const auto entry = this->entry();
    // The page is titled with the document's title, or with the link itself when there is no
    // document.
    BrowserLinks::openTitled(QUrl(link), entry ? entry->title() : link);
    DMTracker::defaultTracker()->trackEventInCategory(
        QStringLiteral("Action"), QStringLiteral("OpenGoogleDocs"), QStringLiteral("Google Docs"));
}

void TQSharingContactsController::share(QObject*)
{
    const auto entry = this->entry();
    // Sharing needs both a document and the user's right to share it; otherwise the command does
    // nothing.
    if (!entry || !mayShareItems())
        return;
    auto* dialog = ViewClasses::make<TQShareWithController>(TQMainWindowController::kShareWithClass);
    if (!dialog)
        return;
    dialog->setItem(entry);
    // The quick-share window may not appear. When it does, its destruction refreshes this list,
    // but only while the list still exists and is installed, so grants made in the dialog show up
    // here.
    QWidget* window = QuickShareDialogs::showQuickShareDialog(
        isViewLoaded() ? view() : nullptr, dialog, {SharingPermissions::recordValue(entry)}, QPoint());
    if (window) {
        const QPointer<TQSharingContactsController> self(this);
        connect(window, &QObject::destroyed, this, [self] {
            if (self && self->isInstalled())
                self->prepareContent();
        });
    }
}

void TQSharingContactsController::showSharingSettings(QObject*)
{
    const auto entry = this->entry();
    if (!entry)
        return;
    auto* settings =
        ViewClasses::make<TQSharingSettingsController>(QLatin1String(SharingClasses::kSharingSettingsClass));
    if (!settings)
        return;
    // The settings dialog is given this single document as its items.
    settings->setItems(SharingPermissions::Items{entry});
    QuickShareDialogs::showCentred(isViewLoaded() ? view() : nullptr, settings,
                                   StringTable::text(QStringLiteral("WindowSharingSettings")));
}

const CommandTable& TQSharingContactsController::commands()
{
    using Self = TQSharingContactsController;
    // The table is built once and extends the details controller's table. `also` adds only a
    // validator to a command handled elsewhere, while `on` binds a handler with an optional
    // validator. newFakeAction is therefore always disabled.
    static const CommandTable table =
        CommandTableOf<Self>(TQItemDetailsController::commands())
            .also(Commands::newFakeAction, [](Self&, QObject*) { return false; })
            .also(Commands::share, [](Self& list, QObject*) { return list.mayShareItems(); })
            .on(Commands::changePrivacySettings, &Self::changePrivacySettings)
            .on(Commands::togglePermission, &Self::togglePermission,
                [](Self& list, QObject* item) {
                    // The row is the item's tag, so each row's switch is enabled on its own.
                    return list.mayChangeRoleOfRow(UserInterfaceItem::tag(item));
                })
            .on(Commands::deleteContact, &Self::deleteContact, &Self::offersRemoval)
            .on(Commands::toggleFavoriteState, &Self::toggleFavoriteState, &Self::validateFavoriteState)
            .on(Commands::showContact, &Self::showContact, &Self::hasChosenPerson)
            .on(Commands::editContact, &Self::editContact, &Self::hasChosenPerson)
            .on(Commands::exportTovCard, &Self::exportTovCard, &Self::hasChosenPerson)
            .on(Commands::copyLink, &Self::copyLink,
                [](Self& list, QObject*) { return list.isLinkRow(list.clickedRow()); })
            .on(Commands::openInBrowser, &Self::openInBrowser)
            .on(Commands::showSharingSettings, &Self::showSharingSettings);
    return table;
}

bool TQSharingContactsController::offersRemoval(QObject* item)
{
    // Taking a person's access (or the link's) away here is the popovers' removal, whatever the
    // control: it needs what that declares (a connection). The owner's row offers none, nor
    // another's where the user may not share.
    return CommandRight::of(Commands::removePermission).isMetBy(this, item) && mayRemoveRow(rowOfItem(item));
}

bool TQSharingContactsController::hasChosenPerson(QObject*)
{
    const QList<int> rows = chosenRows();
    return personAtRow(rows.isEmpty() ? -1 : rows.constFirst()) != nullptr;
}

bool TQSharingContactsController::validateFavoriteState(QObject* item)
{
    const QList<int> rows = chosenRows();
    const std::shared_ptr<Mail> person = personAtRow(rows.isEmpty() ? -1 : rows.constFirst());
    // It is enabled only for a person backed by a contact who is not the user. The menu title is
    // updated only when enabled, to "remove" for a favourite and "add" otherwise.
    const bool enabled = person && person->contact() &&
                         !SharingRoles::sameAddress(person->address(), SharingPermissions::username());
    if (enabled)
        UserInterfaceItem::setTitle(item, StringTable::text(person->favorite().toBool()
                                                                ? QStringLiteral("RemoveFromFavorites")
                                                                : QStringLiteral("AddToFavorites")));
    return enabled;
}

// --- Callbacks ---

void TQSharingContactsController::operationDidFinishWithResult(const QVariant& result, const QVariant& error)
{
    // The base class reports the result first. The rows are then rebuilt from the stored document,
    // which also undoes optimistic changes that the service refused.
    TQViewController::operationDidFinishWithResult(result, error);
    prepareContent();
}

void TQSharingContactsController::setGenPermissionDidFinishWithResult(const QVariant& result,
                                                                      const QVariant& error)
{
    // The list is rebuilt whatever the outcome. Only a success goes on to the link handling.
    operationDidFinishWithResult(result, error);
    if (!ActionError::errorFromValue(error).isNull())
        return;
    // The last record in the result is taken as the document. The link is copied and announced
    // only when its general ACL has a link and an alternate link exists, so turning a document
    // private copies nothing.
    const QVariantList records = ActionNotifications::records(result);
    const auto document =
        records.isEmpty()
            ? nullptr
            : std::dynamic_pointer_cast<FileEntryAbstract>(records.constLast().value<ManagedObjectPtr>());
    const auto access = document ? document->generalACL() : nullptr;
    if (!access || !access->hasLink().toBool() || document->alternateLink().isEmpty())
        return;
    Clipboard::clear();
    Clipboard::writeURLs({QUrl(document->alternateLink())});
    ActionNotifications::post(document->title(), StringTable::text(QStringLiteral("LinkPermissionFormat")));
}

void TQSharingContactsController::contactDidUnshareWithResult(const QVariant& result, const QVariant& error)
{
    // Removal answers are handled like any other operation: reported, then the rows are rebuilt.
    operationDidFinishWithResult(result, error);
}

} // namespace tavrel

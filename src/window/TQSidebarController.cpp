/*
 * Drives the sidebar's mode buttons and the drops made on them. Button activations reach this
 * controller as radio-bar delegate calls, which set m_mode and post kModeDidChangeNotification
 * with the old mode; activations the sidebar makes during a drag also carry the sidebar's
 * activation kind. validateDraggingInfo and performDropWithDraggingInfo resolve the dragged
 * identifiers into records and send trash, delete, star, untrash or upload requests. The answers
 * to those requests log errors and post a refresh. Context changes maintain m_newFiles, whose
 * emptiness is highlightNewItems, and a single-shot timer keeps looking up the user's own address
 * record while the session stays authenticated.
 */
#include "window/TQSidebarController.h"

#include "actions/DocumentActions.h"
#include "controls/BasicButtonCell.h"
#include "controls/TQSwitchButtonCell.h"
#include "model/Category.h"
#include "model/File.h"
#include "model/FileCachedFile.h"
#include "model/Mail.h"
#include "model/SharingRoles.h"
#include "model/TQMOCMaster.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/system/DMTracker.h"
#include "platform/system/Settings.h"
#include "platform/system/TQLog.h"
#include "platform/ui/Alert.h"
#include "platform/ui/CellButton.h"
#include "platform/ui/DragBus.h"
#include "platform/ui/ImageRegistry.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/StringTable.h"
#include "session/TQSessionManager.h"
#include "window/ActionError.h"
#include "window/ActionNotifications.h"
#include "window/ActionRequests.h"
#include "window/TQNavigationController.h"
#include "window/TQSidebar.h"

#include <QAbstractButton>
#include <QDropEvent>
#include <QMimeData>

namespace tavrel {

namespace {
// Image names and title keys pair up by index. modeOfButton turns button index i into
// SidebarMode(i + 1), so this order must follow the SidebarMode values from AllItems on.
const QStringList kModeImages{QStringLiteral("mode_all_items"), QStringLiteral("mode_starred"),
                              QStringLiteral("mode_contacts"), QStringLiteral("mode_collections"),
                              QStringLiteral("mode_trash")};
const QStringList kModeTitles{QStringLiteral("AllItemsBack"), QStringLiteral("AllFavoritesBack"),
                              QStringLiteral("AllContactsBack"), QStringLiteral("AllCollectionsBack"),
                              QStringLiteral("TrashBack")};

// Wraps each record as a ManagedObjectPtr variant, the form the DocumentActions requests here are
// given. A null record is wrapped as well.
QVariantList variantList(const QList<std::shared_ptr<FileEntryAbstract>>& records)
{
    QVariantList list;
    for (const auto& record : records)
        list.append(QVariant::fromValue(ManagedObjectPtr(record)));
    return list;
}
} // namespace

// These names are the tracked usage event names. NoMode and any unlisted value give an empty
// string.
QString TQSidebarController::modeName(SidebarMode mode)
{
    switch (mode) {
    case PersonalProfile:
        return QStringLiteral("PersonalProfile");
    case AllItems:
        return QStringLiteral("FileList");
    case Starred:
        return QStringLiteral("FileFavoriteList");
    case Contacts:
        return QStringLiteral("ContactList");
    case Collections:
        return QStringLiteral("FolderList");
    case Trash:
        return QStringLiteral("TrashList");
    default:
        return QString();
    }
}

// A null manager falls back to the shared one, so m_sessionManager is set from the start.
TQSidebarController::TQSidebarController(TQSessionManager* sessionManager, QObject* parent)
    : TQViewController(QStringLiteral("SidebarView"), parent),
      m_sessionManager(sessionManager ? sessionManager : TQSessionManager::sharedManager())
{
    m_retryTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this, &TQSidebarController::retryCreateContact);
    // A new session changes the activated state at once, and its later state changes must re-emit
    // too.
    connect(m_sessionManager, &TQSessionManager::currentSessionChanged, this, [this](TQSession* session) {
        emit activatedChanged(activated());
        if (session)
            connect(
                session, &TQSession::stateChanged, this, [this] { emit activatedChanged(activated()); },
                Qt::UniqueConnection);
    });
    // currentSessionChanged only covers later sessions, so the session already present gets the
    // same stateChanged hookup here.
    if (TQSession* session = m_sessionManager->currentSession())
        connect(session, &TQSession::stateChanged, this, [this] { emit activatedChanged(activated()); });
    lookUpMe();
    TQSession* session = m_sessionManager->currentSession();
    // Retrying starts only when the first lookup failed and the session is authenticated.
    // retryCreateContact then restarts the timer until a record turns up.
    if (!m_me && session && session->authentication())
        m_retryTimer.start(int(kRetryContactDelay.milliseconds()));
}

TQSidebarController::~TQSidebarController() = default;

TQSidebar* TQSidebarController::sidebar()
{
    return static_cast<TQSidebar*>(view());
}

// Checks the QPointer as well, because the manager may have been destroyed. Any state other than
// kRunning counts as not activated.
bool TQSidebarController::activated() const
{
    TQSession* session = m_sessionManager ? m_sessionManager->currentSession() : nullptr;
    return session && session->state() == TQSession::kRunning;
}

void TQSidebarController::lookUpMe()
{
    TQSession* session = m_sessionManager->currentSession();
    // Without a session or a context, m_me keeps whatever it held before.
    if (session && managedObjectContext())
        m_me = Mail::mailEntityWithAddress(session->username(), managedObjectContext());
}

void TQSidebarController::retryCreateContact()
{
    TQSession* session = m_sessionManager->currentSession();
    // Retries stop for good once the session is gone or has lost its authentication. Nothing
    // restarts them here.
    if (!session || !session->authentication())
        return;
    lookUpMe();
    if (!m_me)
        m_retryTimer.start(int(kRetryContactDelay.milliseconds()));
}

// Builds the logo plaque and one switch button per mode. The mode buttons are only sized here, not
// placed.
QWidget* TQSidebarController::loadView()
{
    auto* sidebar = new TQSidebar;
    sidebar->setObjectName(QStringLiteral("sidebar"));
    auto plaqueCell = std::make_shared<BasicButtonCell>();
    plaqueCell->setImage(ImageRegistry::pixmap(QStringLiteral("tavrel"), QSizeF(44, 44)));
    plaqueCell->setImagePosition(BasicButtonCell::ImageOnly);
    plaqueCell->setBordered(false);
    // A double click on the plaque runs showMyInfo through this controller's command table.
    plaqueCell->setDoubleCommand(Commands::showMyInfo);
    plaqueCell->setTarget(this);
    auto* plaque = new CellButton(plaqueCell, sidebar);
    plaque->setObjectName(QStringLiteral("plaque"));
    // Centres the 48-pixel plaque across the sidebar's width, 12 pixels from the top.
    plaque->setGeometry((TQSidebar::kWidth - 48) / 2, 12, 48, 48);
    sidebar->setImagePlaque(plaque);
    m_logoButton = plaque;
    for (int i = 0; i < kModeImages.size(); ++i) {
        auto cell = std::make_shared<TQSwitchButtonCell>(kModeTitles.at(i));
        cell->setOffImage(ImageRegistry::pixmap(kModeImages.at(i)));
        auto* button = new CellButton(cell, sidebar);
        // Object names run mode1 to mode5, one above the index.
        button->setObjectName(QStringLiteral("mode%1").arg(i + 1));
        button->setToolTip(StringTable::text(kModeTitles.at(i)));
        // The cell's title is the key of the text: a screen reader says the text.
        button->setAccessibleName(button->toolTip());
        button->resize(TQSidebar::kButtonSize, TQSidebar::kButtonSize);
    }
    return sidebar;
}

void TQSidebarController::awakeFromNib()
{
    // The sidebar's titles are string-table keys of their tooltips, not texts to localise.
    TQSidebar* bar = static_cast<TQSidebar*>(view());
    bar->setDelegate(this);
    bar->awakeFromNib();
    // m_mode is set to AllItems directly, so it matches button 0 whether or not that activation
    // reached the delegate.
    bar->activateButtonAtIndex(0);
    m_mode = AllItems;
    // What the window kept to put back the place a drag left goes with the drag.
    connect(bar, &TQSidebar::dragPlaceForgotten, this, [this] {
        if (TQNavigationController* navigation = navigationController())
            navigation->forgetStoredState();
    });
    // With no context, the new-file tracking never runs and highlightNewItems stays false.
    if (ManagedObjectContext* context = managedObjectContext())
        connect(context, &ManagedObjectContext::objectsDidChange, this,
                &TQSidebarController::onContextDidChange);
}

const CommandTable& TQSidebarController::commands()
{
    // Built once on first use. It extends the base controller's table with the two sidebar
    // commands.
    static const CommandTable table = CommandTableOf<TQSidebarController>(TQViewController::commands())
                                          .on(Commands::jumpToStart, &TQSidebarController::jumpToStart)
                                          .on(Commands::showMyInfo, &TQSidebarController::showMyInfo);
    return table;
}

void TQSidebarController::jumpToStart(QObject*)
{
    NotificationCenter::defaultCenter().post(kJumpToStartNotification, this);
}

void TQSidebarController::postModeChange(SidebarMode oldMode)
{
    NotificationCenter::defaultCenter().post(kModeDidChangeNotification, this, {{kOldModeKey, int(oldMode)}});
}

// The personal profile has no button of its own, so the contacts button is lit for it. The
// delegate is detached meanwhile so that radiobarDidActivateButton does not overwrite m_mode with
// Contacts and post a second change.
void TQSidebarController::showMyInfo(QObject*)
{
    const SidebarMode old = m_mode;
    m_mode = PersonalProfile;
    postModeChange(old);
    TQSidebar* bar = sidebar();
    TQRadioButtonbarDelegate* delegate = bar->delegate();
    bar->setDelegate(nullptr);
    bar->activateButtonAtIndex(int(Contacts) - 1);
    bar->setDelegate(delegate);
    DMTracker::defaultTracker()->trackEventInCategory(kNavigationCategory, modeName(PersonalProfile),
                                                      QStringLiteral("Sidebar"));
}

// Modes that isShownMode rejects are logged and ignored. PersonalProfile goes through showMyInfo,
// because it has no button index.
void TQSidebarController::activateMode(SidebarMode mode)
{
    if (!isShownMode(mode)) {
        TQLog("E: Not supported sidebar mode");
        return;
    }
    if (mode == PersonalProfile) {
        showMyInfo(nullptr);
        return;
    }
    sidebar()->activateButtonAtIndex(int(mode) - 1);
    DMTracker::defaultTracker()->trackEventInCategory(kNavigationCategory, modeName(mode),
                                                      QStringLiteral("Sidebar"));
}

// Inverts the index mapping: button index 0 becomes SidebarMode value 1. The const_cast is needed
// because view() is not const.
SidebarMode TQSidebarController::modeOfButton(QAbstractButton* button) const
{
    if (!button)
        return NoMode;
    return SidebarMode(
        static_cast<TQSidebar*>(const_cast<TQSidebarController*>(this)->view())->indexOfButton(button) + 1);
}

SidebarMode TQSidebarController::dropMode(QAbstractButton* button)
{
    if (button)
        return modeOfButton(button);
    // Beside the buttons a drop means the starred list while it is shown, else nothing.
    QAbstractButton* active = sidebar()->activeButton();
    // Example: the starred list is active and the user drops beside the buttons, which gives
    // Starred; with any other active mode it gives NoMode.
    return active && modeOfButton(active) == Starred ? Starred : NoMode;
}

bool TQSidebarController::radiobarShouldActivateButton(TQRadioButtonbar*, QAbstractButton*)
{
    return true;
}

void TQSidebarController::radiobarDidActivateButton(TQRadioButtonbar*, QAbstractButton* button)
{
    const SidebarMode old = m_mode;
    // Activations that are not direct were made by the sidebar for a drag, and they are announced
    // with their activation kind.
    if (sidebar()->activation() != TQSidebar::Activation::Direct) {
        postDragModeChange(old, button);
        return;
    }
    m_mode = modeOfButton(button);
    postModeChange(old);
}

// Example: in the personal profile, a drag opens Starred (DragOpensFirst), so m_modeBeforeDrag
// becomes PersonalProfile. When the sidebar puts the contacts button back (DragPutsBack), m_mode
// returns to PersonalProfile, not Contacts. m_modeBeforeDrag is only overwritten by the next
// DragOpensFirst.
void TQSidebarController::postDragModeChange(SidebarMode oldMode, QAbstractButton* button)
{
    const TQSidebar::Activation activation = sidebar()->activation();
    if (activation == TQSidebar::Activation::DragOpensFirst)
        m_modeBeforeDrag = oldMode;
    const SidebarMode mode = modeOfButton(button);
    // The personal profile comes back with the contacts button it shows on.
    m_mode = activation == TQSidebar::Activation::DragPutsBack && m_modeBeforeDrag == PersonalProfile &&
                     mode == Contacts
                 ? PersonalProfile
                 : mode;
    NotificationCenter::defaultCenter().post(
        kModeDidChangeNotification, this,
        {{kOldModeKey, int(oldMode)}, {kDragActivationKey, int(activation)}});
}

void TQSidebarController::radiobarDidReactivateButton(TQRadioButtonbar*, QAbstractButton* button)
{
    // The drag came back over the mode it left and opened it again: the place it left still comes back.
    if (sidebar()->activation() == TQSidebar::Activation::DragPutsBack) {
        postDragModeChange(m_mode, button);
        return;
    }
    // A click on the active button leaves m_mode unchanged. It only tells listeners which mode was
    // clicked again.
    NotificationCenter::defaultCenter().post(
        kModeDidReactivateNotification, this,
        {{kOldModeKey, int(m_mode)}, {kActivatedModeKey, int(modeOfButton(button))}});
}

// Dropping on the button already active is refused, except on Starred. Trash takes only dragged
// records. Starred, Contacts and Collections take records or files. AllItems takes files, or
// records when the drag holds trashed items.
bool TQSidebarController::validateDraggingInfo(QDropEvent* draggingInfo, QAbstractButton* button)
{
    if (!draggingInfo)
        return false;
    TQSidebar* bar = sidebar();
    const SidebarMode mode = dropMode(button);
    if (button && button == bar->activeButton() && mode != Starred)
        return false;
    const QMimeData* data = draggingInfo->mimeData();
    const bool records = DragBus::hasFileItems(data);
    const bool files = !DragBus::fileURLs(data).isEmpty();
    switch (mode) {
    case Trash:
        return records;
    case Starred:
    case Contacts:
    case Collections:
        return records || files;
    case AllItems:
        return files || (records && DragBus::hasTrashedItems(data));
    default:
        return false;
    }
}

// Hovering a drag over Trash or All Items never switches to them; the other modes open under the
// drag.
bool TQSidebarController::shouldAutoactivateButton(QAbstractButton* button, QDropEvent*)
{
    const SidebarMode mode = modeOfButton(button);
    return mode != Trash && mode != AllItems;
}

// Only Trash reports failure, when no dragged identifier resolves to a record. Starred and
// AllItems report success even when the drag yields nothing to request.
bool TQSidebarController::performDropWithDraggingInfo(QDropEvent* draggingInfo, QAbstractButton* button)
{
    if (!draggingInfo)
        return false;
    const SidebarMode mode = dropMode(button);
    const QMimeData* data = draggingInfo->mimeData();
    switch (mode) {
    case Trash: {
        const auto records = draggedRecords(data);
        if (records.isEmpty())
            return false;
        trashItems(records);
        return true;
    }
    case Starred:
        starWithDraggingInfo(data);
        return true;
    case AllItems:
        restoreTrashedWithDraggingInfo(data);
        return true;
    default:
        return false;
    }
}

QList<std::shared_ptr<FileEntryAbstract>> TQSidebarController::draggedRecords(const QMimeData* data) const
{
    QList<std::shared_ptr<FileEntryAbstract>> records;
    ManagedObjectContext* context = managedObjectContext();
    if (!context)
        return records;
    // Identifiers that match no record in the context are silently skipped.
    for (const QString& identifier : DragBus::fileItems(data)) {
        if (auto record = FileEntryAbstract::fileEntryAbstractWithIdentifier(identifier, context))
            records.append(record);
    }
    return records;
}

void TQSidebarController::trashItems(const QList<std::shared_ptr<FileEntryAbstract>>& records)
{
    TQSession* session = m_sessionManager->currentSession();
    // Without a session, the user is an empty name.
    const QString user = session ? session->username() : QString();
    QList<std::shared_ptr<FileEntryAbstract>> toTrash, toDelete;
    // A record whose owner is not known yet is trashed like the user's own, never deleted for good.
    for (const auto& record : records)
        (record && SharingRoles::isOwnedByAnother(*record, user) ? toDelete : toTrash).append(record);
    // Only permanent deletions need the user's consent. Without them, or with alerts suppressed,
    // the same end handler runs at once with the default response and alertShown false.
    if (toDelete.isEmpty() || Settings::boolValue(kSuppressAlertsKey)) {
        trashItemsAlertDidEnd(Alert::DefaultResponse, false, false, toTrash, toDelete);
        return;
    }
    auto* alert = new Alert(this);
    alert->setMessageText(StringTable::text(QStringLiteral("TrashItemTitle")));
    alert->setDefaultButtonTitle(StringTable::text(QStringLiteral("OK")));
    alert->setAlternateButtonTitle(StringTable::text(QStringLiteral("Cancel")));
    // A single deletion names its title. Several deletions give their count instead.
    alert->setInformativeText(
        toDelete.size() == 1
            ? StringTable::format(QStringLiteral("TrashItemMessage"), toDelete.constFirst()->title())
            : StringTable::format(QStringLiteral("TrashManyItemsMessage"), qint64(toDelete.size())));
    alert->setShowsSuppressionButton(true);
    alert->setSuppressionButtonTitle(StringTable::text(QStringLiteral("DontAskAgain")));
    // The lists are captured by value, so they outlive this call until the sheet ends.
    alert->beginSheet(view()->window(), [this, toTrash, toDelete](int response, bool suppressed) {
        trashItemsAlertDidEnd(response, suppressed, true, toTrash, toDelete);
    });
}

void TQSidebarController::trashItemsAlertDidEnd(int returnCode, bool suppress, bool alertShown,
                                                const QList<std::shared_ptr<FileEntryAbstract>>& toTrash,
                                                const QList<std::shared_ptr<FileEntryAbstract>>& toDelete)
{
    // Cancelling sends nothing, not even the plain trashing of toTrash.
    if (returnCode == Alert::AlternateResponse)
        return;
    // The suppression choice is saved only when the alert was actually shown.
    if (alertShown && suppress)
        Settings::setValue(kSuppressAlertsKey, true);
    if (!toTrash.isEmpty()) {
        TQLog("Trashing: %u documents", qint64(toTrash.size()));
        requestDocuments(DocumentActions::trash(progress("trashing"), variantList(toTrash)));
    }
    if (!toDelete.isEmpty()) {
        TQLog("Trashing: %u documents", qint64(toDelete.size()));
        requestDocuments(DocumentActions::deleteDocuments(progress("trashing"), variantList(toDelete)));
    }
}

// Example: the verb "trashing" with unique number 17 gives the identifier "trashing_17". The
// progress is reported to this controller.
ActionRequest::Progress TQSidebarController::progress(const char* verb)
{
    return {QStringLiteral("%1_%2").arg(QLatin1String(verb)).arg(ActionRequests::uniqueNumber()), this};
}

void TQSidebarController::requestDocuments(const ActionRequest& request)
{
    ActionRequests::execute(
        request, Invocation::invocationForMethod(this, &TQSidebarController::operationDidFinishWithResult));
}

// The caller picks the callback, so a plain upload can post its upload notification while a
// starred one only refreshes.
void TQSidebarController::requestUpload(const QList<QUrl>& urls, bool starred,
                                        void (TQSidebarController::*answer)(const QVariant&, const QVariant&))
{
    DocumentActions::Upload upload;
    upload.files = urls;
    // starred is set only when true and otherwise keeps the Upload default.
    if (starred)
        upload.starred = true;
    ActionRequests::execute(DocumentActions::uploadFiles(progress("upload"), upload)
                                .inContext(QVariant::fromValue<QObject*>(managedObjectContext())),
                            Invocation::invocationForMethod(this, answer));
}

// Dragged records take precedence over file URLs. The drag's trashed flag covers all its records,
// which are untrashed and starred in one request.
void TQSidebarController::starWithDraggingInfo(const QMimeData* data)
{
    const auto records = draggedRecords(data);
    if (!records.isEmpty()) {
        if (!DragBus::hasTrashedItems(data)) {
            requestDocuments(DocumentActions::star(progress("starred"), variantList(records), true));
        } else {
            TQLog("UnTrashing: %u documents", qint64(records.size()));
            requestDocuments(
                DocumentActions::untrashAndStar(progress("untrashing"), variantList(records), true));
        }
        return;
    }
    const QList<QUrl> urls = DragBus::fileURLs(data);
    if (!urls.isEmpty())
        requestUpload(urls, true, &TQSidebarController::operationDidFinishWithResult);
}

// Records are restored from the trash. Files are uploaded unstarred, and their answer,
// uploadDidFinishWithResult, posts the upload on success.
void TQSidebarController::restoreTrashedWithDraggingInfo(const QMimeData* data)
{
    const auto records = draggedRecords(data);
    if (!records.isEmpty()) {
        TQLog("UnTrashing: %u documents", qint64(records.size()));
        requestDocuments(DocumentActions::untrash(progress("untrashing"), variantList(records)));
        return;
    }
    const QList<QUrl> urls = DragBus::fileURLs(data);
    if (!urls.isEmpty())
        requestUpload(urls, false, &TQSidebarController::uploadDidFinishWithResult);
}

void TQSidebarController::operationDidFinishWithResult(const QVariant&, const QVariant& error)
{
    TQLog("Received action callback");
    const Error failure = ActionError::errorFromValue(error);
    // Errors of the sidebar's own drops are only logged; the lists refresh either way.
    if (!failure.isNull())
        TQLog("E: Got error on requested operation: %@", failure.description());
    // The refresh is posted on success and on failure alike.
    NotificationCenter::defaultCenter().post(kRefreshIfInstalledNotification);
}

void TQSidebarController::uploadDidFinishWithResult(const QVariant& result, const QVariant& error)
{
    TQLog("Received upload callback");
    // The refresh from operationDidFinishWithResult is posted before the upload notification.
    operationDidFinishWithResult(result, error);
    if (ActionError::errorFromValue(error).isNull())
        ActionNotifications::postUpload(ActionNotifications::records(result));
}

// m_newFiles is used as a set of identifiers; its values are always "N". Inserted entries can only
// add to it. Updated entries are added, or removed once no longer new or once trashed. Deleted
// entries are removed. Entries without an identifier are ignored.
void TQSidebarController::onContextDidChange(const ObjectsDidChangeNotification& notification)
{
    const qsizetype before = m_newFiles.size();
    const auto enter = [this](const ManagedObjectPtr& object, bool removeOtherwise) {
        const auto entry = std::dynamic_pointer_cast<FileEntryAbstract>(object);
        if (!entry || entry->identifier().isEmpty())
            return;
        if (entry->isNew() && !entry->isTrashed())
            m_newFiles.insert(entry->identifier(), QStringLiteral("N"));
        else if (removeOtherwise)
            m_newFiles.remove(entry->identifier());
    };
    for (const ManagedObjectPtr& object : notification.inserted)
        enter(object, false);
    for (ManagedObjectPtr object : notification.updated) {
        // An update to a cached file counts as an update to the file it caches.
        if (const auto cached = std::dynamic_pointer_cast<FileCachedFile>(object))
            object = cached->file();
        enter(object, true);
    }
    for (const ManagedObjectPtr& object : notification.deleted)
        if (const auto entry = std::dynamic_pointer_cast<FileEntryAbstract>(object);
            entry && !entry->identifier().isEmpty())
            m_newFiles.remove(entry->identifier());
    // Emptiness can only change when the size does, so comparing sizes catches every change of
    // highlightNewItems; the signal may also repeat an unchanged value.
    if (m_newFiles.size() != before)
        emit highlightNewItemsChanged(highlightNewItems());
}

} // namespace tavrel

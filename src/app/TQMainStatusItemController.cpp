/*
 * Runs the one status menu of the process. The menu has show and hide entries, a link to the web
 * service, a status row, a submenu of recent files, preferences, sign-out and quit. It lives in a
 * tray icon, or in the main window when the desktop has no tray. Its status text and icons are
 * computed from the connection status, the current session and TQProgressManager. The tray image
 * is animated while there is activity. Inserts, updates and deletes in the session's master
 * context keep a set of new items that drives the badge and the blue images. A queued check after
 * the menu hides reopens it when the application's deactivation closed it.
 */
#include "app/TQMainStatusItemController.h"

#include "actions/DocumentActions.h"
#include "app/CordelAppDelegate.h"
#include "app/IMainWindowController.h"
#include "app/TQSessionMenuItemController.h"
#include "model/ContextFetch.h"
#include "model/File.h"
#include "model/FileCachedFile.h"
#include "model/ResourceIds.h"
#include "model/TQMOCMaster.h"
#include "model/TQPreferencesManager.h"
#include "model/TQUtility.h"
#include "platform/gdata/GDataEndpoints.h"
#include "platform/store/Predicate.h"
#include "platform/store/SortDescriptor.h"
#include "platform/system/TQLog.h"
#include "platform/ui/CommandValidation.h"
#include "platform/ui/ImageRegistry.h"
#include "platform/ui/MenuTitles.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/UserInterfaceItem.h"
#include "progress/TQProgressManager.h"
#include "progress/TQProgressSession.h"
#include "session/ConnectionStatus.h"
#include "session/TQSessionManager.h"
#include "window/ActionRequests.h"
#include "window/StandardKeys.h"

#include <QApplication>
#include <QMenu>
#include <QWidgetAction>

namespace tavrel {

namespace {

// Created on the first call to sharedStatusItemController and kept until resetForTesting.
TQMainStatusItemController* g_controller = nullptr;
// Counts menu builds. Because setupMenubarIcon builds the menu only once, this is at most one per
// instance.
int g_setupCount = 0;
// The animation's position, shared by the process and never reset between animations.
unsigned g_frameCounter = 0;

// The name of the progress session that marks uploads. Status text, icons and the cancel command
// all compare against it.
const QString kUploadSessionName = QStringLiteral("UploadFiles");

} // namespace

TQMainStatusItemController* TQMainStatusItemController::sharedStatusItemController()
{
    if (!g_controller)
        g_controller = new TQMainStatusItemController();
    return g_controller;
}

TQMainStatusItemController* TQMainStatusItemController::existingController()
{
    return g_controller;
}

void TQMainStatusItemController::resetForTesting()
{
    delete g_controller;
    g_controller = nullptr;
    // Resetting the counters lets each test start from zero.
    g_setupCount = 0;
    g_frameCounter = 0;
}

int TQMainStatusItemController::setupCount()
{
    return g_setupCount;
}

TQMainStatusItemController::~TQMainStatusItemController()
{
    for (const QMetaObject::Connection& connection : std::as_const(m_sessionConnections))
        QObject::disconnect(connection);
    // The tray icon and the menu have no parent, so they are deleted here. The tray goes first
    // because the menu is its context menu.
    delete m_trayIcon;
    delete m_menu;
}

void TQMainStatusItemController::setConnectionStatus(ConnectionStatus* status)
{
    // The earlier subscription is dropped, so only one status object is ever followed. A null
    // status keeps none and reads as offline.
    QObject::disconnect(m_onlineConnection);
    m_connectionStatus = status;
    if (status)
        m_onlineConnection = connect(status, &ConnectionStatus::onlineChanged, this, [this] {
            refreshStatus();
            setIconImage(statusBarIconImage());
        });
    refreshStatus();
}

void TQMainStatusItemController::setupMenubarIcon()
{
    // A second call does nothing.
    if (m_menu)
        return;
    ++g_setupCount;
    m_menu = new QMenu();
    m_menu->setObjectName(QStringLiteral("statusMenu"));
    m_menu->setTitle(StringTable::text(QStringLiteral("StatusMenuTitle")));
    // Builds one action through UserInterfaceItem. A null target sets no target.
    const auto addItem = [this](const QString& key, const QString& command, QObject* target, int tag = 0) {
        QAction* item = UserInterfaceItem::makeAction(StringTable::text(key), command, m_menu, tag);
        if (target)
            UserInterfaceItem::setTarget(item, target);
        m_menu->addAction(item);
        return item;
    };
    // One of the two shows: hide while a window is shown, show while the main window is hidden.
    addItem(QStringLiteral("ShowApplication"), Commands::showMainWindow, nullptr);
    addItem(QStringLiteral("HideApplication"), Commands::hide, nullptr);
    addItem(QStringLiteral("OpenGoogleDocs"), Commands::openGoogleDocs, this);
    m_menu->addSeparator();
    // The status row's controller has the widget action as its QObject parent, so it is deleted
    // with the row.
    auto* statusItem = new QWidgetAction(m_menu);
    m_statusController = new TQSessionMenuItemController(statusItem);
    m_statusItem = statusItem;
    m_menu->addAction(statusItem);
    m_menu->addSeparator();
    TQProgressManager* progress = TQProgressManager::progressManager();
    // Both signals lead to progressDidChange, which drives the animation and the status row's
    // cancel command.
    connect(progress, &TQProgressManager::hasActivityChanged, this,
            &TQMainStatusItemController::progressDidChange);
    connect(progress, &TQProgressManager::topSessionChanged, this,
            &TQMainStatusItemController::progressDidChange);
    m_recentItem =
        addItem(QStringLiteral("RecentModified"), Commands::openRecentModified, this, kRecentModifiedTag);
    // The submenu starts empty. The command table pairs its command with fillsRecentModifiedMenu,
    // which fills it.
    m_recentItem->setMenu(new QMenu(m_menu));
    m_menu->addSeparator();
    addItem(QStringLiteral("ShowPreferences"), Commands::showPreferences, nullptr);
    addItem(QStringLiteral("Logout"), Commands::toggleSession, nullptr);
    addItem(QStringLiteral("QuitApplication"), Commands::terminate, nullptr);
    StandardKeys::showKeys(m_menu);
    CommandValidation::attachToMenu(m_menu);
    connect(m_menu, &QMenu::aboutToShow, this, [this] {
        // Every time the menu opens, its timer restarts and the "item chosen" flag is cleared, for
        // menuDidClose.
        m_menuShown.start();
        m_menuItemChosen = false;
    });
    connect(m_menu, &QMenu::triggered, this, [this] { m_menuItemChosen = true; });
    // Whether the application's deactivation closed the menu is known once that event is through.
    connect(m_menu, &QMenu::aboutToHide, this, &TQMainStatusItemController::menuDidClose,
            Qt::QueuedConnection);
    // An application-wide filter, so that deactivation is seen.
    qApp->installEventFilter(this);

    // Without a tray, the menu is shown only once hostMenuIn passes it to the main window.
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        m_trayIcon = new QSystemTrayIcon();
        m_trayIcon->setContextMenu(m_menu);
        connect(m_trayIcon, &QSystemTrayIcon::activated, this, &TQMainStatusItemController::trayActivated);
        m_trayIcon->setIcon(ImageRegistry::icon(statusBarIconImage()));
        m_trayIcon->show();
    } else {
        TQLog("StatusItem: the desktop offers no tray; the status menu is in the main window");
    }
    setIconImage(statusBarIconImage());
    refreshStatus();

    TQSessionManager* sessions = TQSessionManager::sharedManager();
    connect(sessions, &TQSessionManager::currentSessionChanged, this,
            &TQMainStatusItemController::currentSessionDidChange);
    // Applies the current session at once, then follows later changes.
    currentSessionDidChange(sessions->currentSession());
}

void TQMainStatusItemController::hostMenuIn(IMainWindowController* controller)
{
    m_menuHost = controller;
    // The menu is handed over only when it exists and there is no tray. A call made before
    // setupMenubarIcon only stores the host.
    if (controller && m_menu && !m_trayIcon)
        controller->hostStatusMenu(m_menu);
}

void TQMainStatusItemController::trayActivated(QSystemTrayIcon::ActivationReason reason)
{
    // A click brings the main window; the context menu is the status menu.
    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
        if (CordelAppDelegate* delegate = CordelAppDelegate::sharedDelegate())
            delegate->toggleMainWindow(nullptr);
}

bool TQMainStatusItemController::eventFilter(QObject* watched, QEvent* event)
{
    // Seen after the application has closed its popups for it.
    if (watched == qApp && event->type() == QEvent::ApplicationDeactivate)
        m_deactivated.start();
    return QObject::eventFilter(watched, event);
}

void TQMainStatusItemController::menuDidClose()
{
    // The menu is reopened only when it has closed, no item was chosen, and both an opening and a
    // deactivation have been timed.
    if (!m_menu || m_menu->isVisible() || m_menuItemChosen || !m_menuShown.isValid() ||
        !m_deactivated.isValid())
        return;
    // For example, opened 120 ms ago and deactivated 100 ms ago means the deactivation came 20 ms
    // after opening, which qualifies if 120 ≤ kLateDeactivationMs. A deactivation 200 ms ago came
    // before the menu opened, so the menu is not reopened.
    const qint64 openFor = m_menuShown.elapsed();
    // Closed by a deactivation that came while it was open, shortly after it opened, not by the user.
    if (m_deactivated.elapsed() > openFor || openFor > kLateDeactivationMs)
        return;
    // Invalidating the timer means one deactivation can reopen the menu at most once.
    m_deactivated.invalidate();
    m_menu->popup(m_menu->pos());
}

bool TQMainStatusItemController::isSignedIn() const
{
    return m_session && m_session->authentication();
}

// Precedence runs in this order: not signed in, sign in again, offline, upload count, updating,
// failed update, last update time, then online.
QString TQMainStatusItemController::status() const
{
    // After a sign-out nothing is updated any more, whatever was last.
    if (!isSignedIn())
        return StringTable::text(QStringLiteral("NotSignedIn"));
    if (m_session->needsSignIn())
        return StringTable::text(QStringLiteral("SignInAgainNeeded"));
    if (!m_connectionStatus || !m_connectionStatus->isOnline())
        return StringTable::text(QStringLiteral("Offline"));
    TQProgressManager* progress = TQProgressManager::progressManager();
    TQProgressSession* top = progress->topSession();
    if (top && top->name() == kUploadSessionName) {
        const int count = top->numberOfActions();
        // A count of 1 uses the singular text. Any other count, for example 3, is formatted into
        // the plural text.
        return count == 1 ? StringTable::text(QStringLiteral("Uploading1Item"))
                          : StringTable::format(QStringLiteral("UploadingXItems"), count);
    }
    if (progress->hasActivity())
        return StringTable::text(QStringLiteral("Updating"));
    // Never "Updated" after a synchronisation that failed.
    if (m_session && m_session->lastSynchronisationError())
        return StringTable::text(QStringLiteral("UpdateFailed"));
    const QDateTime lastUpdate = TQPreferencesManager::sharedManager()->lastUpdate();
    if (lastUpdate.isValid())
        return StringTable::format(QStringLiteral("UpdatedAt"),
                                   TQUtility::sharedShortDateTimeFormatter().stringFromDate(lastUpdate));
    return StringTable::text(QStringLiteral("ConnectionOnline"));
}

QString TQMainStatusItemController::statusIcon() const
{
    // Every error state gives the offline image. Otherwise the order is upload, then activity,
    // then updated. An empty result hides the row's button unless the row has a command.
    if (!isSignedIn() || !m_connectionStatus || !m_connectionStatus->isOnline() || m_session->needsSignIn() ||
        m_session->lastSynchronisationError())
        return QStringLiteral("icon-offline");
    TQProgressManager* progress = TQProgressManager::progressManager();
    if (progress->topSession() && progress->topSession()->name() == kUploadSessionName)
        return QStringLiteral("icon-uploading");
    if (progress->hasActivity())
        return QStringLiteral("icon-updating");
    if (TQPreferencesManager::sharedManager()->lastUpdate().isValid())
        return QStringLiteral("icon-updated");
    return {};
}

QString TQMainStatusItemController::statusBarIconImage() const
{
    // Offline gives the disabled image. Online gives the blue image only while new items exist.
    if (!m_connectionStatus || !m_connectionStatus->isOnline())
        return QStringLiteral("disabled-top-bar");
    return m_addedItems.isEmpty() ? QStringLiteral("icon-top-bar") : QStringLiteral("icon-top-bar-blue");
}

QString TQMainStatusItemController::selectedStatusBarIconImage() const
{
    return m_connectionStatus && m_connectionStatus->isOnline() ? QStringLiteral("icon-top-bar-selected")
                                                                : QStringLiteral("disabled-top-bar-selected");
}

QString TQMainStatusItemController::badgeLabel() const
{
    // The badge is the number of new items, or empty when there are none.
    return m_addedItems.isEmpty() ? QString() : QString::number(m_addedItems.size());
}

void TQMainStatusItemController::refreshStatus()
{
    // The connection coming back during a first synchronisation that lost it starts it again.
    if (m_connectionStatus && m_connectionStatus->isOnline() && m_session &&
        m_session->state() == TQSession::kConnectionLost)
        m_session->start();
    if (m_statusController) {
        m_statusController->setActiveIcon(statusIcon());
        m_statusController->setTitle(status());
    }
    if (m_trayIcon) {
        // The tooltip reads application name, a dash and the status, plus a line with the number
        // of new items when there are any.
        QString tip = StringTable::text(QStringLiteral("ApplicationName")) + QStringLiteral(" — ") + status();
        if (!m_addedItems.isEmpty())
            tip +=
                QLatin1Char('\n') + StringTable::format(QStringLiteral("NewItemsBadge"), m_addedItems.size());
        m_trayIcon->setToolTip(tip);
    }
    emit statusChanged();
}

void TQMainStatusItemController::setIconImage(const QString& name)
{
    m_currentIcon = name;
    if (m_trayIcon)
        m_trayIcon->setIcon(ImageRegistry::icon(name));
    // Emitted whether or not a tray icon exists.
    emit iconChanged(name);
}

void TQMainStatusItemController::progressDidChange()
{
    TQProgressManager* progress = TQProgressManager::progressManager();
    if (progress->hasActivity()) {
        startMenuAnimation();
        TQProgressSession* top = progress->topSession();
        // Only an upload at the top gives the status row a cancel command aimed at this
        // controller, together with the session that cancelTopSession reads back.
        if (top && top->name() == kUploadSessionName && m_statusController) {
            m_statusController->setTarget(this);
            m_statusController->setAction(Commands::cancelTopSession);
            m_statusController->setProgressSession(top);
        }
    } else {
        stopMenuAnimation();
        // Idle clears the cancel command and the session, so the row's button shows only its
        // image.
        if (m_statusController) {
            m_statusController->setTarget(nullptr);
            m_statusController->setAction({});
            m_statusController->setProgressSession(nullptr);
        }
    }
    refreshStatus();
}

void TQMainStatusItemController::startMenuAnimation()
{
    if (m_animationTimer.isActive())
        return;
    // Each start makes a new timeout connection, and stopMenuAnimation removes it, so at most one
    // is active at a time.
    if (!m_animationTimer.callOnTimeout(this, &TQMainStatusItemController::animateMenuIcon))
        return;
    m_animationTimer.start(int(kAnimationInterval.milliseconds()));
}

void TQMainStatusItemController::stopMenuAnimation()
{
    if (!m_animationTimer.isActive())
        return;
    m_animationTimer.stop();
    QObject::disconnect(&m_animationTimer, &QTimer::timeout, this, nullptr);
    // Restores the still image once the animation stops.
    setIconImage(statusBarIconImage());
}

void TQMainStatusItemController::animateMenuIcon()
{
    const QString base = m_addedItems.isEmpty() ? QStringLiteral("icon-top-bar-activity")
                                                : QStringLiteral("icon-top-bar-blue");
    // The name combines the base with a kFrames entry. The counter runs from 0 to 7 and wraps to
    // 0. It is never reset, so a new animation continues from the frame where the last one
    // stopped.
    setIconImage(QStringLiteral("%1-%2").arg(base).arg(kFrames[g_frameCounter]));
    if (++g_frameCounter > 7)
        g_frameCounter = 0;
}

void TQMainStatusItemController::currentSessionDidChange(TQSession* session)
{
    // Drops every connection to the previous session, including the context connection made by
    // setupNewItemsMonitoring.
    for (const QMetaObject::Connection& connection : std::as_const(m_sessionConnections))
        QObject::disconnect(connection);
    m_sessionConnections.clear();
    m_session = session;
    refreshStatus();
    if (!session)
        return;
    // New-item monitoring starts when the session reaches the running state, and at once if it is
    // already running.
    m_sessionConnections.append(connect(session, &TQSession::stateChanged, this, [this](int state) {
        if (state == TQSession::kRunning)
            setupNewItemsMonitoring();
    }));
    // "Updated" means the last synchronisation succeeded, not that the activity ended.
    m_sessionConnections.append(
        connect(session, &TQSession::synchronisationFinished, this, [this](const Error& error) {
            if (error.isNull())
                TQPreferencesManager::sharedManager()->setLastUpdate(QDateTime::currentDateTimeUtc());
            refreshStatus();
        }));
    m_sessionConnections.append(
        connect(session, &TQSession::needsSignInChanged, this, &TQMainStatusItemController::refreshStatus));
    if (session->state() == TQSession::kRunning)
        setupNewItemsMonitoring();
}

void TQMainStatusItemController::setupNewItemsMonitoring()
{
    if (!m_session || !m_session->mocManager())
        return;
    TQMOCMaster* master = m_session->mocManager()->masterMOC();
    if (!master)
        return;
    // UniqueConnection keeps repeated transitions to running from connecting the slot twice.
    m_sessionConnections.append(connect(master, &ManagedObjectContext::objectsDidChange, this,
                                        &TQMainStatusItemController::onContextDidChange,
                                        Qt::UniqueConnection));
    // Existing new items are fed in as if they had just been inserted, so the badge also counts
    // items that were new before monitoring began.
    FetchRequest request(QStringLiteral("FileEntryAbstract"));
    request.setPredicate(Predicate::format(QStringLiteral("isNew = %@"), true));
    Error error;
    const QList<ManagedObjectPtr> found = ContextFetch::executeFetchRequestSafely(master, request, &error);
    // If the fetch fails, the error is logged and the badge is not prefilled.
    if (error) {
        TQLog("E: Cannot prefetch isNew=YES items: %@", error.description());
        return;
    }
    if (found.isEmpty())
        return;
    ObjectsDidChangeNotification notification;
    notification.inserted = found;
    onContextDidChange(notification);
}

void TQMainStatusItemController::onContextDidChange(const ObjectsDidChangeNotification& notification)
{
    // The set is keyed by identifier, so the same item counts once no matter how often it is
    // reported.
    const qsizetype before = m_addedItems.size();
    for (const ManagedObjectPtr& object : notification.inserted) {
        const auto entry = std::dynamic_pointer_cast<FileEntryAbstract>(object);
        if (entry && !entry->identifier().isEmpty() && !entry->isTrashed() && entry->isNew())
            m_addedItems.insert(entry->identifier(), QStringLiteral("N"));
    }
    for (const ManagedObjectPtr& object : notification.updated) {
        std::shared_ptr<FileEntryAbstract> entry = std::dynamic_pointer_cast<FileEntryAbstract>(object);
        // A cached-file update is counted against its file. An entry that is no longer new, or
        // that is now trashed, leaves the set.
        if (const auto cached = std::dynamic_pointer_cast<FileCachedFile>(object))
            entry = cached->file();
        if (!entry || entry->identifier().isEmpty())
            continue;
        if (!entry->isTrashed() && entry->isNew())
            m_addedItems.insert(entry->identifier(), QStringLiteral("N"));
        else
            m_addedItems.remove(entry->identifier());
    }
    for (const ManagedObjectPtr& object : notification.deleted) {
        const auto entry = std::dynamic_pointer_cast<FileEntryAbstract>(object);
        // Deleted entries with an identifier that are not trashed leave the set.
        if (entry && !entry->identifier().isEmpty() && !entry->isTrashed())
            m_addedItems.remove(entry->identifier());
    }
    // Nothing is refreshed unless the count changed. During the animation the image is left alone,
    // because the next frame chooses its base from the set.
    if (m_addedItems.size() != before) {
        if (!isAnimating())
            setIconImage(statusBarIconImage());
        refreshStatus();
    }
}

const CommandTable& TQMainStatusItemController::commands()
{
    using S = TQMainStatusItemController;
    // Built once. The recent-files command also has fillsRecentModifiedMenu as its validator.
    static const CommandTable table =
        CommandTableOf<S>()
            .on(Commands::openGoogleDocs, &S::openGoogleDocs)
            .on(Commands::openRecentModified, &S::openRecentModified, &S::fillsRecentModifiedMenu)
            .on(Commands::cancelTopSession, &S::cancelTopSession);
    return table;
}

bool TQMainStatusItemController::fillsRecentModifiedMenu(QObject* item)
{
    // Only the tagged parent item fills the submenu. The rows inside it share the command and
    // validate as true.
    if (UserInterfaceItem::tag(item) == kRecentModifiedTag) {
        auto* action = qobject_cast<QAction*>(item);
        QMenu* submenu = action ? action->menu() : nullptr;
        if (submenu)
            submenu->clear();
        TQMOCMaster* master =
            m_session && m_session->mocManager() ? m_session->mocManager()->masterMOC() : nullptr;
        QList<ManagedObjectPtr> records;
        Error error;
        if (master) {
            FetchRequest request(QStringLiteral("File"));
            // What lies in the trash was not changed for the user to open again.
            request.setPredicate(Predicate::format(QStringLiteral("isTrashed == %@"), false));
            // Fetches up to kRecentFilesLimit files, newest first by updatedDate.
            request.setSortDescriptors({SortDescriptor(QStringLiteral("updatedDate"), false)});
            request.setFetchLimit(kRecentFilesLimit);
            records = ContextFetch::executeFetchRequestSafely(master, request, &error);
        }
        // No records, or no submenu, logs and returns false. When nothing failed, the error is
        // null and "(null)" is logged.
        if (records.isEmpty() || !submenu) {
            TQLog("E: Cannot fetch recent files: %@", error ? error.description() : QStringLiteral("(null)"));
            return false;
        }
        for (const ManagedObjectPtr& record : std::as_const(records)) {
            const auto document = std::dynamic_pointer_cast<FileEntryAbstract>(record);
            if (!document)
                continue;
            QAction* row = UserInterfaceItem::makeAction(QString(), Commands::openRecentModified, submenu);
            MenuTitles::setTitle(row, document->title(), submenu);
            UserInterfaceItem::setTarget(row, this);
            row->setIcon(ImageRegistry::fileTypeIcon(document->title()));
            // The record is attached to each row, and openRecentModified reads it back from the
            // sender.
            UserInterfaceItem::setRepresentedObject(row, QVariant::fromValue(record));
            submenu->addAction(row);
        }
        return true;
    }
    return true;
}

void TQMainStatusItemController::openRecentModified(QObject* sender)
{
    if (!sender)
        return;
    const auto document = std::dynamic_pointer_cast<FileEntryAbstract>(
        UserInterfaceItem::representedObject(sender).value<ManagedObjectPtr>());
    if (!document || !m_session)
        return;
    const QString resourceId = document->resourceId();
    const bool stored = ResourceIds::isStoredFile(resourceId);
    const bool online = m_connectionStatus && m_connectionStatus->isOnline();
    // The browser link is used only for a file that is not stored, while online, and when no
    // default application exists for its type. Every other case goes through the open document
    // action.
    if (!stored && online && TQUtility::defaultApplicationForResourcesID(resourceId).isEmpty())
        CordelAppDelegate::openURL(
            QUrl(document->alternateLink()),
            StringTable::format(QStringLiteral("FailedOpenInBrowser"), document->title()));
    else
        ActionRequests::execute(DocumentActions::open({}, document), nullptr);
    // The file is recorded as recent on both paths.
    TQPreferencesManager::sharedManager()->addRecent(document->identifier());
}

void TQMainStatusItemController::openGoogleDocs(QObject*)
{
    CordelAppDelegate::openURL(GDataEndpoints::serviceBaseURL(),
                               StringTable::text(QStringLiteral("FailedOpenDocumentsOnTheWeb")));
}

void TQMainStatusItemController::cancelTopSession(QObject*)
{
    // The session is the one progressDidChange gave to the status row.
    TQProgressSession* session = m_statusController ? m_statusController->progressSession() : nullptr;
    if (session && m_session) {
        // For each action, the last queued operation that matches its name and arguments is
        // cancelled.
        for (const TQProgressActionPtr& action : session->allActions()) {
            const QList<TQOperationPtr> operations =
                m_session->queueManager()->operationsMatchingName(action->name(), action->arguments());
            if (!operations.isEmpty())
                m_session->queueManager()->cancelOperation(operations.last());
        }
    }
    // The menu is closed even when nothing was cancelled.
    if (m_menu)
        m_menu->hide();
}

} // namespace tavrel

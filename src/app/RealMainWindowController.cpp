/*
 * Wraps a TQMainWindowController. It registers the view classes before the controller is made,
 * routes drags and drops on the window to the window's commands, and forwards services, banners
 * and menus to the controller or to shared controllers. It follows the session manager's current
 * session and logs the store's count of untrashed documents when that count changes. A count is
 * taken on each state change of the session, and at most once a second while objects change.
 * m_connections holds the connections of one session, so each session change drops those of the
 * session before it.
 */
#include "app/RealMainWindowController.h"

#include "app/CordelAppDelegate.h"
#include "app/TQPreferencesWindowController.h"
#include "app/TQShowMoreDetailAction.h"
#include "app/TQSplashWindowController.h"
#include "chrome/ChromeClasses.h"
#include "chrome/IUIAction.h"
#include "chrome/TQActionProcessor.h"
#include "chrome/TQOpenPrefAction.h"
#include "contacts/ContactsClasses.h"
#include "documents/DocumentsClasses.h"
#include "model/TQMOCMaster.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/Predicate.h"
#include "platform/system/TQLog.h"
#include "platform/ui/WindowPresence.h"
#include "session/TQSessionManager.h"
#include "sharing/SharingClasses.h"
#include "window/TQMainWindowCommands.h"
#include "window/TQMainWindowController.h"
#include "window/TQNotificationController.h"
#include "window/ViewClasses.h"
#include "window/ViewClassesFactory.h"

#include <QDropEvent>
#include <QMenu>

namespace tavrel {

namespace {

// The banner's "moreDetail" link, run through the banner's action registry.
class MoreDetailAction : public IUIAction
{
public:
    // Lets the banner's action processor run the shared detail action under that action's own
    // name.
    explicit MoreDetailAction(std::shared_ptr<TQShowMoreDetailAction> action) : m_action(std::move(action)) {}
    QString name() const override { return m_action->name(); }
    void execute() override { m_action->execute(); }

private:
    std::shared_ptr<TQShowMoreDetailAction> m_action;
};

// Counted by the store, so a large account is not loaded for a log line.
qint64 documentCount(TQMOCMaster* master)
{
    FetchRequest request(QStringLiteral("File"));
    // Trashed files are left out of the count.
    request.setPredicate(Predicate::format(QStringLiteral("isTrashed == %@"), false));
    return master->countForFetchRequest(request);
}

} // namespace

RealMainWindowController::RealMainWindowController(TQSessionManager* sessionManager)
{
    registerViewClasses();
    // The window makes the views the `*Classes` files registered above.
    m_controller =
        new TQMainWindowController(sessionManager ? sessionManager : TQSessionManager::sharedManager(),
                                   std::make_shared<ViewClassesFactory>());
    QWidget* main = m_controller->window();
    main->setAcceptDrops(true);
    // eventFilter() gets the window's drag and drop events through this.
    main->installEventFilter(this);
    if (QMenu* menu = m_controller->mainMenu()) {
        // The application menu is a submenu owned by the main menu, placed after a separator;
        // without a main menu there is no application menu.
        auto* application = new QMenu(menu);
        hostApplicationMenu(application);
        menu->addSeparator();
        menu->addMenu(application);
    }

    // The count follows the store at most once a second: an act saves part after part, and each count
    // reads the documents' table.
    m_count.setSingleShot(true);
    m_count.setInterval(1000);
    connect(&m_count, &QTimer::timeout, this, &RealMainWindowController::logDocuments);
    TQSessionManager* sessions = m_controller->sessionManager();
    connect(sessions, &TQSessionManager::currentSessionChanged, this,
            &RealMainWindowController::followSession);
    // Called here directly for the session that is current now; later changes come through the
    // signal.
    followSession(sessions->currentSession());
}

RealMainWindowController::~RealMainWindowController()
{
    // Dropped before the controller goes, so none of the lambdas that use this can run during
    // destruction.
    for (const QMetaObject::Connection& connection : std::as_const(m_connections))
        QObject::disconnect(connection);
    delete m_controller;
}

MainWindowFactory RealMainWindowController::factory()
{
    // Each call makes a new controller on the shared session manager.
    return [] { return std::make_unique<RealMainWindowController>(); };
}

void RealMainWindowController::registerViewClasses()
{
    // The first-synchronisation screen, the status bar, the banner's actions and the new-group sheet.
    ChromeClasses::registerClasses();
    // The document views: the all-items list in its filtering view.
    DocumentsClasses::registerClasses();
    // The contact views: the contacts root view, a contact's page and the contact editor.
    ContactsClasses::registerClasses();
    // The sharing dialogs and the quick popovers the rows open.
    SharingClasses::registerClasses();
    // The banner's preferences link opens the program's preferences window, which the chrome cannot see.
    TQOpenPrefAction::setPreferencesOpener([](QObject* sender) {
        TQPreferencesWindowController::sharedPreferencesController()->showWindow(sender);
    });
    // The tour deletes itself when its sheet ends.
    if (!ViewClasses::hasClass(TQMainWindowController::kSplashClass))
        ViewClasses::registerClass<TQSplashWindowController>(TQMainWindowController::kSplashClass);
}

QObject* RealMainWindowController::controllerObject()
{
    return m_controller;
}

QWidget* RealMainWindowController::window() const
{
    return m_controller->window();
}

void RealMainWindowController::toggleWindowVisibility(QObject* sender)
{
    m_controller->toggleWindowVisibility(sender);
}

void RealMainWindowController::showWindow(QObject* sender)
{
    QWidget* main = window();
    // A window not on top goes through the controller's toggle; one already on top is only raised,
    // not toggled.
    if (!WindowPresence::isOnTop(main)) {
        m_controller->toggleWindowVisibility(sender);
        return;
    }
    main->raise();
}

void RealMainWindowController::performService(LaunchCommand::Verb verb, const QStringList& files)
{
    switch (verb) {
    case LaunchCommand::Verb::UploadAndShare:
        m_controller->commands()->uploadAndShare(files);
        break;
    case LaunchCommand::Verb::GetLink:
        m_controller->commands()->linkToShare(files);
        break;
    // Every other verb, Open and Upload included, uploads the files.
    default:
        m_controller->commands()->uploadFiles(files);
        break;
    }
}

void RealMainWindowController::hostApplicationMenu(QMenu* menu)
{
    CordelAppDelegate::fillApplicationMenu(menu);
}

void RealMainWindowController::hostStatusMenu(QMenu* menu)
{
    // Both menus must exist; otherwise nothing is added.
    if (QMenu* main = m_controller->mainMenu(); main && menu)
        main->addMenu(menu);
}

void RealMainWindowController::registerBannerAction(const std::shared_ptr<TQShowMoreDetailAction>& action)
{
    // A null action is ignored.
    if (action)
        TQActionProcessor::sharedActionProcessor()->pushAction(std::make_shared<MoreDetailAction>(action));
}

void RealMainWindowController::showBanner(const QString& message, const QList<BannerLink>& links,
                                          bool lasting)
{
    TQNotificationController* banner = TQNotificationController::sharedNotificationController();
    banner->setMessage(message, links);
    if (lasting)
        banner->showLastingNotification();
    else
        banner->showNotification();
}

void RealMainWindowController::hideBanner()
{
    TQNotificationController::sharedNotificationController()->hideNotificationArea();
}

bool RealMainWindowController::eventFilter(QObject* watched, QEvent* event)
{
    // Events of any other object pass straight to the base class.
    if (watched == window()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDropEvent*>(event);
            // Without a session, drags are not accepted and fall through to the default handling.
            if (m_session && m_controller->commands()->acceptorValidateDraggingInfo(window(), drag)) {
                drag->acceptProposedAction();
                // Returning true consumes the event, so the window does not handle it as well.
                return true;
            }
            break;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            if (m_session && m_controller->commands()->acceptorProcessDraggingInfo(window(), drop)) {
                drop->acceptProposedAction();
                return true;
            }
            break;
        }
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void RealMainWindowController::followSession(TQSession* session)
{
    // Done before m_session changes, so no signal of the old session reaches this any more.
    for (const QMetaObject::Connection& connection : std::as_const(m_connections))
        QObject::disconnect(connection);
    m_connections.clear();
    m_session = session;
    if (session) {
        // A state change counts on the next pass of the event loop, without the one-second timer;
        // the context m_count also ends the connection when the timer goes.
        m_connections.append(connect(session, &TQSession::stateChanged, &m_count, [this] {
            QTimer::singleShot(0, this, &RealMainWindowController::logDocuments);
        }));
        // Without a manager or a master context, only the state connection is made.
        if (TQMOCMaster* master = session->mocManager() ? session->mocManager()->masterMOC() : nullptr)
            m_connections.append(connect(master, &ManagedObjectContext::objectsDidChange, &m_count, [this] {
                // Started only when idle, so a burst of changes gives one count a second after the
                // first change, not after the last.
                if (!m_count.isActive())
                    m_count.start();
            }));
    }
    // Also scheduled for a null session; logDocuments() then returns at once.
    QTimer::singleShot(0, this, &RealMainWindowController::logDocuments);
}

void RealMainWindowController::logDocuments()
{
    // Only a running session is counted.
    if (!m_session || m_session->state() != TQSession::kRunning)
        return;
    TQMOCMaster* master = m_session->mocManager() ? m_session->mocManager()->masterMOC() : nullptr;
    if (!master)
        return;
    const qint64 count = documentCount(master);
    // Logs only a change: counting 42 twice in a row gives one line.
    if (count != m_loggedCount) {
        m_loggedCount = count;
        TQLog("MainWindow: %@ with %@ documents", m_session->username(), QString::number(count));
    }
}

} // namespace tavrel

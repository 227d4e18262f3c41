/*
 * Builds and runs the program's main window: a title strip with three buttons, a fixed-width
 * sidebar column on the left, and a right column holding the navigation controller's view above a
 * status area. The constructor fills in a default session manager and view factory when given
 * none, builds the window, puts the commands object into the responder chain and creates the modes
 * object; awakeFromNib then wires menus, title updates, the notification banner and the sidebar,
 * and picks the first content. That choice depends on the current session: a starting or running
 * session gets the all-items list, while any other state shows a first-synchronisation screen and
 * follows the session's state changes until it runs or stops. The controller also owns the
 * quick-share popover, going back on Escape or Left, and hiding or showing the window.
 */
#include "window/TQMainWindowController.h"

#include "controls/TQFloatingWindow.h"
#include "controls/TQHostView.h"
#include "controls/TQTriStateButton.h"
#include "model/TQPreferencesManager.h"
#include "notifications/TQExternalNotificationCenter.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/system/TQLog.h"
#include "platform/ui/CommandValidation.h"
#include "platform/ui/CurrentEvent.h"
#include "platform/ui/ImageRegistry.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/UserInterfaceItem.h"
#include "platform/ui/WindowPresence.h"
#include "progress/TQProgressManager.h"
#include "session/TQSessionManager.h"
#include "window/IFirstSynchronisationView.h"
#include "window/IStatusBar.h"
#include "window/IViewFactory.h"
#include "window/StandardKeys.h"
#include "window/TQFloatingContentController.h"
#include "window/TQMainWindow.h"
#include "window/TQMainWindowCommands.h"
#include "window/TQMainWindowModes.h"
#include "window/TQMainWindowStatusFeed.h"
#include "window/TQNavigationController.h"
#include "window/TQNotificationController.h"
#include "window/TQSidebar.h"
#include "window/TQSidebarController.h"
#include "window/TQStandInViewController.h"
#include "window/TQTitlebar.h"
#include "window/TQTitlebarView.h"
#include "window/ViewClassesFactory.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>
#include <QVBoxLayout>

namespace tavrel {

namespace {
// The first-synchronisation screen's presentations, for a view that has them.
void present(TQViewController* controller, void (IFirstSynchronisationView::*presentation)())
{
    // dynamic_cast yields null for a controller that is not a first-synchronisation view, so the
    // presentation is skipped with no effect, for instance when the all-items list is already on
    // top.
    if (auto* screen = dynamic_cast<IFirstSynchronisationView*>(controller))
        (screen->*presentation)();
}

// The hover and pressed images are found by adding "_hover" and "_active" to the image name, which
// also becomes the object name. An empty command leaves the button without one, as the menu button
// below has, which only opens its menu.
TQTriStateButton* titleButton(const QString& image, const QString& command, const QString& tooltipKey)
{
    auto* button = new TQTriStateButton;
    button->setNormalImage(ImageRegistry::pixmap(image));
    button->setHoverImage(ImageRegistry::pixmap(image + QStringLiteral("_hover")));
    button->setPressedImage(ImageRegistry::pixmap(image + QStringLiteral("_active")));
    button->setToolTip(StringTable::text(tooltipKey));
    button->setObjectName(image);
    if (!command.isEmpty())
        UserInterfaceItem::setCommand(button, command);
    return button;
}
} // namespace

// A null session manager falls back to the shared manager and a null factory to a
// ViewClassesFactory, so every member below can use both without checks.
TQMainWindowController::TQMainWindowController(TQSessionManager* sessionManager,
                                               std::shared_ptr<IViewFactory> views, QObject* parent)
    : TQWindowController(parent),
      m_sessionManager(sessionManager ? sessionManager : TQSessionManager::sharedManager()),
      m_views(views ? std::move(views) : std::make_shared<ViewClassesFactory>())
{
    m_sidebarController = new TQSidebarController(m_sessionManager, this);
    buildWindow();
    // The window's commands answer right after this controller.
    m_commands = new TQMainWindowCommands(this);
    // This needs the window that buildWindow has just set, so it cannot move above it.
    ResponderChain::insertResponder(window(), m_commands);
    // The modes take the navigation controller created inside buildWindow, so they must be made
    // after it.
    m_modes = new TQMainWindowModes(m_sidebarController, m_navigationController, m_views.get(),
                                    m_sessionManager, this);
    // Runs last: it reads the sidebar controller, the navigation controller, the factory and the
    // title strip, all created above.
    awakeFromNib();
}

TQMainWindowController::~TQMainWindowController()
{
    // An open quick-share popover is ours: it goes now, while this controller and the window it is a
    // child of are whole. Left to the window's own end, it would go once this controller is half
    // destroyed, and its handlers would touch what is gone.
    if (QWidget* popover = m_quickShareDialog.data()) {
        // Cutting the connections first keeps the popover's destroyed handler from running as it
        // is deleted, so no timer is queued against a controller that is going away.
        disconnect(popover, nullptr, this, nullptr);
        delete popover;
    }
    // After this a state change of the observed session can no longer reach sessionStateDidChange
    // while members are being deleted.
    stopObservingSessionState();
    delete m_commands;
    m_commands = nullptr;
    delete m_statusFeed;
    // The process-wide bar outlives the window: it takes its view back before the window goes.
    if (IStatusBar* bar = statusBar())
        bar->detachFromWindow(window());
    // The content controllers own their views, which the window holds while they are shown.
    delete m_navigationController;
    m_navigationController = nullptr;
    delete m_modes;
    m_modes = nullptr;
    // m_initializeController is a guarded pointer: when the screen is already gone data() is null
    // and the delete does nothing.
    delete m_initializeController.data();
}

TQMainWindow* TQMainWindowController::mainWindow() const
{
    // The cast holds because buildWindow always sets a TQMainWindow as the window.
    return static_cast<TQMainWindow*>(window());
}

QWidget* TQMainWindowController::notificationRefferal() const
{
    // The same right-hand host awakeFromNib gives the shared banner as its referral view, so
    // notifications are placed over the content column.
    return m_rightHost;
}

// Lays out a horizontal pair: the left host at the sidebar's fixed width and the right column
// taking the rest; the right column stacks the right host, stretched, over the status area.
void TQMainWindowController::buildWindow()
{
    auto* window = new TQMainWindow;
    window->setDelegate(this);
    window->setTitle(QCoreApplication::applicationName().isEmpty() ? QStringLiteral("Tavrel")
                                                                   : QCoreApplication::applicationName());
    setWindow(window);

    // Created here but installed into the window only in awakeFromNib.
    m_titleToolbar = new TQTitlebar;
    m_titleToolbar->setObjectName(QStringLiteral("titleToolbar"));

    auto* content = window->contentView();
    auto* columns = new QHBoxLayout(content);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);
    m_leftHost = new TQHostView(content);
    m_leftHost->setObjectName(QStringLiteral("leftHost"));
    m_leftHost->setFixedWidth(TQSidebar::kWidth);
    m_leftHost->setBackgroundColor(QColor(37, 37, 37));
    columns->addWidget(m_leftHost);
    auto* right = new QWidget(content);
    right->setObjectName(QStringLiteral("rightColumn"));
    auto* rows = new QVBoxLayout(right);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    m_rightHost = new TQHostView(right);
    m_rightHost->setObjectName(QStringLiteral("rightHost"));
    auto* hostLayout = new QVBoxLayout(m_rightHost);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    // Its view becomes the only child of the right host's layout, so every content controller it
    // shows appears in the right column.
    m_navigationController = new TQNavigationController(this);
    hostLayout->addWidget(m_navigationController->view());
    rows->addWidget(m_rightHost, 1);
    m_statusArea = new QWidget(right);
    m_statusArea->setObjectName(QStringLiteral("statusArea"));
    auto* statusLayout = new QVBoxLayout(m_statusArea);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    // The bar slides in over the bottom of the content area by itself.
    if (IStatusBar* bar = statusBar())
        bar->attachToWindow([host = m_rightHost] { return host.data(); });
    rows->addWidget(m_statusArea);
    columns->addWidget(right, 1);
}

void TQMainWindowController::awakeFromNib()
{
    TQMainWindow* window = mainWindow();
    window->installTitlebar(m_titleToolbar);
    window->setTitlebarHeight(kTitlebarHeight);
    buildMenus();
    m_navigationController->setToolbar(m_titleToolbar);
    // The window manager's frame carries the program's name; the strip names the view shown.
    window->setShouldShowTitle(false);
    connect(m_navigationController, &TQNavigationController::topControllerDidChange, this,
            [this](TQViewController* top) {
                mainWindow()->titlebarView()->setTitle(top ? top->title() : QString());
            });

    TQNotificationController* banner = TQNotificationController::sharedNotificationController();
    banner->setReferralView(m_rightHost);
    if (INotificationControllerDelegate* actions = m_views->bannerDelegate())
        banner->setDelegate(actions);

    // Loading the sidebar turns its first button on, which installs the all-items list at once.
    auto* sidebarLayout = new QVBoxLayout(m_leftHost);
    sidebarLayout->setContentsMargins(0, 0, 0, 0);
    // Must come before the sidebar's view is added: loading that view installs the all-items list
    // through this navigation controller.
    m_sidebarController->setNavigationController(m_navigationController);
    sidebarLayout->addWidget(m_sidebarController->view());

    // Runs after the sidebar has loaded, so what it installs is installed after the sidebar's own
    // first list.
    chooseFirstContent();
    TQExternalNotificationCenter::defaultCenter();

    // Offline is said in words at the bottom of the window, not only by the sidebar's red frame.
    m_statusFeed = new TQMainWindowStatusFeed([this] { return statusBar(); }, this);
    // Each window update from command validation revalidates the title strip's buttons and those
    // of the view on top.
    connect(&CommandValidation::instance(), &CommandValidation::windowDidUpdate, this,
            &TQMainWindowController::windowDidUpdate);
    // The base class's own setup runs after this controller's wiring.
    TQWindowController::awakeFromNib();
}

// The new-item menu comes from a table: a row with no key becomes a separator carrying the divider
// tag, every other row an action with its command and tag. Without new groups the group row is
// skipped, so the menu holds eight entries instead of nine: five creation items, the separator,
// the contact item and the upload item.
void TQMainWindowController::buildMenus()
{
    using Item = UserInterfaceItem;
    m_newItemMenu = new QMenu(window());
    m_newItemMenu->setObjectName(QStringLiteral("newItemMenu"));
    const struct
    {
        const char* key;
        QLatin1String command;
        int tag;
    } newItems[] = {
        {"NewDocumentItem", Commands::newDocument, 101},
        {"NewPresentationItem", Commands::newPresentation, 102},
        {"NewSpreadsheetItem", Commands::newSpreadsheet, 103},
        {"NewDrawingItem", Commands::newDrawing, 104},
        {"NewCollectionItem", Commands::newCollection, 105},
        {nullptr, {}, TQViewController::kNewItemDividerTag},
        {"NewContactItem", Commands::newContact, 201},
        {"NewGroupItem", Commands::newGroup, 202},
        {"UploadFilesItem", Commands::uploadFilesOrFolder, TQViewController::kNewItemTailTag},
    };
    for (const auto& item : newItems) {
        // No contact action creates groups: the command stays out of the menu rather than do nothing.
        if (item.command == Commands::newGroup && !m_views->isNewGroupAvailable())
            continue;
        if (!item.key) {
            QAction* divider = m_newItemMenu->addSeparator();
            Item::setTag(divider, item.tag);
            continue;
        }
        m_newItemMenu->addAction(Item::makeAction(StringTable::text(QString::fromLatin1(item.key)),
                                                  item.command, m_newItemMenu, item.tag));
    }
    CommandValidation::attachToMenu(m_newItemMenu);

    m_mainMenu = new QMenu(window());
    m_mainMenu->setObjectName(QStringLiteral("mainMenu"));
    // The recent submenu starts with only the clear item; the action that holds it carries the
    // openRecent command and the recent-items tag, so menu validation reaches the commands object
    // for it like any other item.
    auto* recent = new QMenu(StringTable::text(QStringLiteral("OpenRecentItem")), m_mainMenu);
    recent->addAction(Item::makeAction(StringTable::text(QStringLiteral("ClearRecentItem")),
                                       Commands::clearRecentDocuments, recent));
    QAction* holder = recent->menuAction();
    Item::setCommand(holder, Commands::openRecent);
    Item::setTag(holder, kRecentItemsTag);
    m_mainMenu->addAction(holder);
    m_mainMenu->addAction(Item::makeAction(StringTable::text(QStringLiteral("UploadFilesItem")),
                                           Commands::uploadFilesOrFolder, m_mainMenu));
    m_mainMenu->addAction(Item::makeAction(StringTable::text(QStringLiteral("HideFilesInFolder")),
                                           Commands::toggleFilesInsideFolders, m_mainMenu));
    m_mainMenu->addSeparator();
    QAction* sync = Item::makeAction(StringTable::text(QStringLiteral("WindowSynchronize")),
                                     Commands::fastUpdate, m_mainMenu);
    m_mainMenu->addAction(sync);
    m_mainMenu->addAction(
        Item::makeAction(StringTable::text(QStringLiteral("FindItem")), Commands::goFind, m_mainMenu));
    m_mainMenu->addSeparator();
    m_mainMenu->addAction(
        Item::makeAction(StringTable::text(QStringLiteral("Close")), Commands::close, m_mainMenu));
    // Called after every main-menu action exists, so each gets its key shown.
    StandardKeys::showKeys(m_mainMenu);
    CommandValidation::attachToMenu(m_mainMenu);

    // The add button carries its own command for validation and opens the new-item menu; the menu
    // button, with no command, only opens the main menu.
    auto* add =
        titleButton(QStringLiteral("titlebar_add"), Commands::newFakeAction, QStringLiteral("WindowNewItem"));
    add->setMenu(m_newItemMenu);
    auto* refresh = titleButton(QStringLiteral("titlebar_sync"), Commands::fastUpdate,
                                QStringLiteral("WindowSynchronize"));
    auto* menu = titleButton(QStringLiteral("titlebar_menu"), QString(), QStringLiteral("OpenRecentItem"));
    menu->setMenu(m_mainMenu);
    m_titleToolbar->setButtons({add, refresh, menu});
}

void TQMainWindowController::chooseFirstContent()
{
    TQSession* session = m_sessionManager->currentSession();
    // A missing session counts as stopped, so it gets the first-synchronisation screen rather than
    // the list.
    const int state = session ? session->state() : TQSession::kStopped;
    if (state == TQSession::kStarting || state == TQSession::kRunning) {
        m_navigationController->installControllerFromBottom(allItemsController());
        return;
    }
    // With a null session this only clears any earlier observation.
    observeSessionState(session);
    if (!m_initializeController) {
        m_initializeController = m_views->makeInitializeController();
        if (!m_initializeController)
            m_initializeController =
                new TQStandInViewController(QString(), TQStandInViewController::Kind::FirstSynchronisation);
    }
    m_navigationController->installControllerFromBottom(m_initializeController);
    // Starting a stopped session needs no presentation: the screen stays as installed until a
    // state change arrives.
    switch (state) {
    case TQSession::kConnectionLost:
        present(m_initializeController, &IFirstSynchronisationView::presentOffline);
        break;
    case TQSession::kFirstSyncFailed:
        present(m_initializeController, &IFirstSynchronisationView::presentError);
        break;
    case TQSession::kFirstSyncRunning:
        present(m_initializeController, &IFirstSynchronisationView::presentSyncing);
        break;
    default:
        break;
    }
}

void TQMainWindowController::observeSessionState(TQSession* session)
{
    // Only one session is followed at a time; a new observation replaces the old connection.
    stopObservingSessionState();
    if (!session)
        return;
    m_observedSession = session;
    m_stateConnection = connect(session, &TQSession::stateChanged, this,
                                [this, session](int state) { sessionStateDidChange(session, state); });
}

void TQMainWindowController::stopObservingSessionState()
{
    if (m_stateConnection)
        disconnect(m_stateConnection);
    m_stateConnection = {};
    m_observedSession = nullptr;
}

void TQMainWindowController::sessionStateDidChange(TQSession* session, int state)
{
    // Only the current session's states count.
    if (session != m_sessionManager->currentSession())
        return;
    // The presentations go to whatever is on top; if that is no longer the first-synchronisation
    // screen, present skips them.
    TQViewController* top = m_navigationController->topController();
    switch (state) {
    case TQSession::kStopped:
        stopObservingSessionState();
        break;
    case TQSession::kFirstSyncRunning:
        present(top, &IFirstSynchronisationView::presentSyncing);
        break;
    case TQSession::kFirstSyncFailed:
        present(top, &IFirstSynchronisationView::presentError);
        break;
    case TQSession::kConnectionLost:
        present(top, &IFirstSynchronisationView::presentOffline);
        break;
    case TQSession::kRunning:
        // Observation stops before the list is installed, so a later running state cannot install
        // the list a second time.
        stopObservingSessionState();
        m_navigationController->installControllerFromBottom(allItemsController());
        break;
    default:
        break;
    }
}

TQViewController* TQMainWindowController::existingControllerForMode(SidebarMode mode) const
{
    return m_modes ? m_modes->existingControllerForMode(mode) : nullptr;
}

TQViewController* TQMainWindowController::controllerForMode(SidebarMode mode)
{
    return m_modes ? m_modes->controllerForMode(mode) : nullptr;
}

QString TQMainWindowController::progressIdentifier(const TQProgressSession* session)
{
    return TQMainWindowStatusFeed::progressIdentifier(session);
}

quint64 TQMainWindowController::progressPercentage(quint64 part, quint64 total)
{
    return TQMainWindowStatusFeed::progressPercentage(part, total);
}

IStatusBar* TQMainWindowController::statusBar() const
{
    return m_views->statusBar();
}

void TQMainWindowController::windowDidUpdate()
{
    if (m_titleToolbar)
        m_titleToolbar->validateButtons();
    if (TQViewController* top = m_navigationController->topController())
        top->validateButtons();
}

bool TQMainWindowController::performKeyEquivalent(QKeyEvent* event)
{
    // Going back is only possible above the root: at level 0 the key is left unhandled and false
    // lets it travel on.
    if ((event->key() == Qt::Key_Escape || event->key() == Qt::Key_Left) &&
        m_navigationController->level() > 0) {
        m_commands->goBack(nullptr);
        return true;
    }
    return false;
}

QWidget* TQMainWindowController::showQuickShareDialogForContent(QWidget* content, QObject* controller,
                                                                const QVariantList& selection,
                                                                const QPoint& point)
{
    if (!content)
        return nullptr;
    // The arrow is -1 only when fewer than two items are selected and a point was given; otherwise
    // 0. One item at (120, 40) gets an arrow at that point, three items get a free popover.
    const int arrow = selection.size() < 2 && !point.isNull() ? -1 : 0;
    auto* popover = new TQFloatingWindow(QRect(QPoint(), content->size()), QString(), arrow);
    popover->setContentView(content);
    popover->setHasCloseButton(true);
    if (auto* floating = qobject_cast<TQFloatingContentController*>(controller)) {
        floating->setWindow(popover);
        floating->setShouldReleaseOnWindowClose(true);
    }
    QWidget* main = window();
    QWidget* parent = nullptr;
    QPoint at = point;
    // An arrow popover is attached to the main window at the point validatePoint returns for it.
    if (arrow != 0) {
        parent = main;
        at = popover->validatePoint(point, main);
    } else if (main) {
        // Centred on the main window, free of it.
        const QRect frame = main->frameGeometry();
        // A 1000×700 frame at (100, 50) and a 400×300 popover give (100 + 500 − 200, 50 + 350 −
        // 150) = (400, 250).
        at = QPoint(frame.x() + frame.width() / 2 - popover->frame().width() / 2,
                    frame.y() + frame.height() / 2 - popover->frame().height() / 2);
    }
    // One with people entered asks before it goes, and stays until answered: the new one opens all
    // the same, so that what opened it (files dropped) is not lost either.
    if (m_quickShareDialog)
        m_quickShareDialog->close();
    // The popover owns its controller: one that nobody else holds goes with it.
    if (controller && !controller->parent())
        controller->setParent(popover);
    popover->attachToWindow(parent, at);
    // Set before the destroyed handler is connected, so from now on the handler's check sees this
    // popover or a later one.
    m_quickShareDialog = popover;
    connect(popover, &QObject::destroyed, this, [this] {
        // The main window takes the keyboard back once the popover has gone, unless another one opened
        // since (until its end the pointer still names the popover that is going).
        QTimer::singleShot(0, this, [this] {
            QWidget* own = window();
            if (!m_quickShareDialog && own && own->isVisible())
                own->activateWindow();
        });
    });
    return popover;
}

void TQMainWindowController::toggleWindowVisibility(QObject*)
{
    QWidget* window = this->window();
    // Only a window the user sees on top hides: a minimised one (visible to Qt but on no screen) or one
    // another window covers, active or not, comes to the front instead.
    if (WindowPresence::isOnTop(window)) {
        window->hide();
        return;
    }
    WindowPresence::bringToFront(window);
    // The tour is shown only while the first synchronisation runs, the first-launch transient
    // value is set and the factory has a tour.
    TQSession* session = m_sessionManager->currentSession();
    if (session && session->state() == TQSession::kFirstSyncRunning &&
        TQPreferencesManager::sharedManager()
            ->transientValueForKey(TQPreferencesManager::kTQFirstLaunchKey)
            .isValid() &&
        m_views->hasTour()) {
        QPointer<QWidget> target = window;
        // The timer's lambda keeps its own copy of the factory and a guarded pointer to the
        // window, so a window closed before the timer fires gets no tour.
        QTimer::singleShot(0, this, [target, views = m_views] {
            if (views && target)
                views->showTour(target);
        });
    }
}

} // namespace tavrel

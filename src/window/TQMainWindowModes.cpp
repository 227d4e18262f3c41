/*
 * Keeps one content controller for each sidebar mode and puts the right one on the navigation
 * stack when the sidebar changes mode. Controllers are made on first request, through the view
 * factory, and cached in m_controllers until this object is destroyed. A controller the factory
 * does not supply, or one that shows another place's list, is replaced by a
 * TQStandInViewController. The sidebar's mode-change and reactivation notifications drive the
 * stack: the new controller slides in from the top or bottom, and a drag can store or restore the
 * navigation history first.
 */
#include "window/TQMainWindowModes.h"

#include "model/Mail.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/system/TQLog.h"
#include "session/TQSession.h"
#include "session/TQSessionManager.h"
#include "window/IViewFactory.h"
#include "window/TQMainWindowController.h"
#include "window/TQNavigationController.h"
#include "window/TQSidebar.h"
#include "window/TQSidebarController.h"
#include "window/TQStandInViewController.h"
#include "window/TQViewController.h"

namespace tavrel {

TQMainWindowModes::TQMainWindowModes(TQSidebarController* sidebar, TQNavigationController* navigation,
                                     IViewFactory* views, TQSessionManager* sessionManager, QObject* parent)
    : QObject(parent), m_sidebar(sidebar), m_navigation(navigation), m_views(views),
      m_sessionManager(sessionManager)
{
    auto& center = NotificationCenter::defaultCenter();
    // Both observers are limited to notifications sent by m_sidebar.
    center.addObserver(this, TQSidebarController::kModeDidChangeNotification, m_sidebar,
                       [this](const Notification& notification) { onSidebarModeChange(notification); });
    center.addObserver(
        this, TQSidebarController::kModeDidReactivateNotification, m_sidebar,
        [this](const Notification& notification) { onSidebarModeDidReactivate(notification); });
}

TQMainWindowModes::~TQMainWindowModes()
{
    // Removing the observers first means no notification can reach a controller that is being
    // deleted.
    NotificationCenter::defaultCenter().removeObserver(this);
    // The controllers own their views, which the window holds while they are shown.
    qDeleteAll(m_controllers);
}

TQViewController* TQMainWindowModes::existingControllerForMode(SidebarMode mode) const
{
    // QHash::value gives nullptr for a mode with nothing made yet.
    return m_controllers.value(mode);
}

TQViewController* TQMainWindowModes::controllerForMode(SidebarMode mode)
{
    if (!isShownMode(mode))
        return nullptr;
    // Only non-null results are cached, so a personal profile that failed for lack of a session or
    // record is tried again on the next request.
    if (TQViewController* made = m_controllers.value(mode))
        return made;
    TQViewController* made = makeController(mode);
    if (made)
        m_controllers.insert(mode, made);
    return made;
}

namespace {

// The list each document place shows, by its design name.
QString placeListClass(SidebarMode mode)
{
    switch (mode) {
    case SidebarMode::AllItems:
        return QStringLiteral("TQAllItemsController");
    case SidebarMode::Starred:
        return TQMainWindowController::kFavoritesListClass;
    case SidebarMode::Collections:
        return TQMainWindowController::kCollectionsListClass;
    case SidebarMode::Trash:
        return QStringLiteral("TQTrashItemsController");
    default:
        return {};
    }
}

// Compares the Qt class name, which carries its namespace, so "tavrel::TQTrashItemsController"
// matches "TQTrashItemsController". A subclass under another name does not match.
bool isExactly(const QObject* object, const QString& className)
{
    if (!object)
        return false;
    const QString name = QString::fromLatin1(object->metaObject()->className());
    return name == className || name.endsWith(QStringLiteral("::") + className);
}

} // namespace

bool TQMainWindowModes::showsItsOwnList(SidebarMode mode, const TQViewController* content)
{
    // Content without a shown list passes. Content with a list passes only when the mode has a
    // list class and the list is exactly that class, so for Contacts or the personal profile any
    // shown list fails.
    const TQViewController* list = content ? content->shownList() : nullptr;
    if (!list)
        return true;
    const QString listClass = placeListClass(mode);
    return !listClass.isEmpty() && isExactly(list, listClass);
}

TQViewController* TQMainWindowModes::makeController(SidebarMode mode)
{
    ManagedObjectPtr me;
    // `me` stays null for every mode but the personal profile. That mode also gets no
    // TQStandInViewController: without a session, a context or the user's own mail entity, it
    // returns nullptr.
    if (mode == SidebarMode::PersonalProfile) {
        TQSession* session = m_sessionManager ? m_sessionManager->currentSession() : nullptr;
        TQLog("Creating my info for: %@", session ? session->username() : QString());
        if (!session || !m_sidebar->managedObjectContext())
            return nullptr;
        me = Mail::mailEntityWithAddress(session->username(), false, m_sidebar->managedObjectContext());
        if (!me)
            return nullptr;
    }
    TQViewController* made = m_views ? m_views->makeModeController(mode, me) : nullptr;
    // A place shows its own list or the placeholder, never another place's list.
    if (made && !showsItsOwnList(mode, made)) {
        TQLog("E: No list of its own for mode: %d", qint64(int(mode)));
        delete made;
        made = nullptr;
    }
    // Falls back when there is no factory, when the factory made nothing, or when its controller
    // was rejected above.
    return made ? made : makeStandIn(mode);
}

TQViewController* TQMainWindowModes::makeStandIn(SidebarMode mode)
{
    using Kind = TQStandInViewController::Kind;
    switch (mode) {
    case SidebarMode::PersonalProfile:
        return new TQStandInViewController(QStringLiteral("MyInfoBack"), Kind::Content,
                                           TQViewController::ContactsContent);
    case SidebarMode::AllItems:
        return new TQStandInViewController(QStringLiteral("AllItemsBack"), Kind::Content,
                                           TQViewController::DocumentsContent);
    case SidebarMode::Starred:
        return new TQStandInViewController(QStringLiteral("AllFavoritesBack"), Kind::Content,
                                           TQViewController::DocumentsContent);
    case SidebarMode::Contacts:
        return new TQStandInViewController(QStringLiteral("AllContactsBack"), Kind::Content,
                                           TQViewController::ContactsContent);
    case SidebarMode::Collections:
        return new TQStandInViewController(QStringLiteral("AllCollectionsBack"), Kind::Content,
                                           TQViewController::DocumentsContent);
    case SidebarMode::Trash:
        return new TQStandInViewController(QStringLiteral("TrashBack"), Kind::Content,
                                           TQViewController::DocumentsContent);
    case SidebarMode::NoMode:
        break;
    }
    // Reached for NoMode and for any value outside the enum.
    return nullptr;
}

void TQMainWindowModes::onSidebarModeChange(const Notification& notification)
{
    // The old mode comes from the notification, while the new mode is read back from the sidebar
    // itself.
    const int oldMode = notification.userInfo().value(TQSidebarController::kOldModeKey).toInt();
    const SidebarMode mode = m_sidebar->mode();
    if (!isShownMode(mode)) {
        TQLog("E: Unsupported sidebar mode selected");
        return;
    }
    TQViewController* controller = controllerForMode(mode);
    if (!controller) {
        TQLog("E: Could not create controller for mode: %d", qint64(int(mode)));
        return;
    }
    // A drag that opens a place keeps the stack it leaves, and a cancelled one puts that stack back, or
    // the mode's own content when what was kept went meanwhile. Stack, title bar and sidebar agree.
    using Activation = TQSidebar::Activation;
    const auto activation =
        Activation(notification.userInfo().value(TQSidebarController::kDragActivationKey).toInt());
    // When nothing is restored, control falls through and installs the mode's own controller as
    // usual.
    if (activation == Activation::DragPutsBack && m_navigation->restoreNavigationHistory())
        return;
    if (activation == Activation::DragOpensFirst)
        m_navigation->storeNavigationHistory();
    // The direction follows the enum order. Going from old mode 3 to mode 1 (1 <= 3) installs from
    // the top, going from 1 to 3 installs from the bottom, and reselecting the same mode counts as
    // from the top.
    if (int(mode) <= oldMode)
        m_navigation->installControllerFromTop(controller);
    else
        m_navigation->installControllerFromBottom(controller);
}

void TQMainWindowModes::onSidebarModeDidReactivate(const Notification& notification)
{
    TQViewController* top = m_navigation->topController();
    // existingControllerForMode avoids making a profile controller just to compare against it.
    if (top && top == existingControllerForMode(SidebarMode::PersonalProfile)) {
        // The profile has no sidebar entry of its own, so reactivation switches to the activated
        // mode and then runs the normal mode change with the same notification and its old-mode
        // value.
        m_sidebar->setMode(
            SidebarMode(notification.userInfo().value(TQSidebarController::kActivatedModeKey).toInt()));
        onSidebarModeChange(notification);
        return;
    }
    if (top)
        top->reactivate();
}

} // namespace tavrel

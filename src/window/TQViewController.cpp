/*
 * Implements the base view controller. view() builds the view lazily through loadView(), ties it
 * to the connection state and then calls awakeFromNib(). The install hooks place the controller
 * behind its view in the responder chain, log a usage event and then set isInstalled. The progress
 * hooks forward to the progress manager and count running actions, emitting when the count returns
 * to zero. The shared command table pairs the new-item and share commands with checks, and the
 * new-item check reorders the button's menu so that the group matching the content comes first.
 */
#include "window/TQViewController.h"

#include "controls/TQTriStateButton.h"
#include "model/TQMOCManager.h"
#include "model/TQMOCMaster.h"
#include "platform/system/DMTracker.h"
#include "platform/system/TQLog.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/OnlineFlag.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/UserInterfaceItem.h"
#include "progress/TQProgressManager.h"
#include "session/TQSessionManager.h"
#include "window/ActionError.h"
#include "window/ControlServicesFeed.h"
#include "window/TQNavigationController.h"
#include "window/TQNotificationController.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QWidget>

namespace tavrel {

namespace {

// The tri-state kind is tried first. Any other item, null included, yields null, so the rearrange
// functions then leave the menu alone.
QMenu* popupMenuOf(QObject* item)
{
    if (auto* button = qobject_cast<TQTriStateButton*>(item))
        return button->menu();
    if (auto* button = qobject_cast<QPushButton*>(item))
        return button->menu();
    return nullptr;
}

// Scans in menu order and the first match wins. Null comes back when no action has the tag, and
// insertAction treats a null "before" as "append".
QAction* actionWithTag(QMenu* menu, int tag)
{
    for (QAction* action : menu->actions())
        if (UserInterfaceItem::tag(action) == tag)
            return action;
    return nullptr;
}

// Inserts before the action now at index. An index outside 0..size-1 appends instead, for example
// index 3 in a three-action menu, or -1 from an indexOf that found nothing.
void insertAt(QMenu* menu, int index, QAction* action)
{
    const QList<QAction*> actions = menu->actions();
    menu->insertAction(index >= 0 && index < actions.size() ? actions.at(index) : nullptr, action);
}

} // namespace

TQViewController::TQViewController(const QString& nibName, QObject* parent)
    : QObject(parent), m_nibName(nibName)
{
    // The controls the views host reach the program through it.
    ControlServicesFeed::install();
    // If either the session or its MOC manager is missing, the context stays null.
    if (TQSession* session = TQSessionManager::sharedManager()->currentSession())
        if (session->mocManager())
            m_managedObjectContext = session->mocManager()->masterMOC();
}

TQViewController::~TQViewController()
{
    // m_view is a QPointer, so if the view was already destroyed elsewhere this deletes null,
    // which does nothing.
    delete m_view.data();
}

QWidget* TQViewController::view()
{
    if (!m_view) {
        // m_view must be set before awakeFromNib(), which localises m_view. If the view is
        // destroyed later, the QPointer turns null and the next call builds a new one.
        m_view = loadView();
        // Commands that act online only, and the controls in the view, follow the connection.
        ControlServicesFeed::followConnection(m_view);
        // The controller is the context object, so this connection ends when the controller is
        // destroyed. Every flip of the view's online state revalidates the buttons.
        connect(OnlineFlag::of(m_view), &OnlineFlag::onlineChanged, this, [this] { validateButtons(); });
        awakeFromNib();
    }
    return m_view;
}

QWidget* TQViewController::loadView()
{
    return new QWidget;
}

ManagedObjectContext* TQViewController::managedObjectContext() const
{
    return m_managedObjectContext;
}

TQNavigationController* TQViewController::navigationController() const
{
    return m_navigationController;
}

void TQViewController::setNavigationController(TQNavigationController* controller)
{
    m_navigationController = controller;
}

void TQViewController::setSearchString(const QString& searchString)
{
    // QString's == treats null and empty as equal. The isNull comparison is what lets a change
    // from null to empty, or back, still be stored and emitted.
    if (searchString == m_searchString && searchString.isNull() == m_searchString.isNull())
        return;
    m_searchString = searchString;
    emit searchStringChanged(m_searchString);
}

void TQViewController::setSortDescriptor(const std::optional<SortDescriptor>& descriptor)
{
    m_sortDescriptor = descriptor;
}

void TQViewController::setIsInstalled(bool installed)
{
    // Emits only on a real change, so repeated install or uninstall calls notify once.
    if (installed == m_isInstalled)
        return;
    m_isInstalled = installed;
    emit isInstalledChanged(installed);
}

TQNotificationController* TQViewController::notificationController() const
{
    return TQNotificationController::sharedNotificationController();
}

void TQViewController::awakeFromNib()
{
    StringTable::localizeView(m_view);
}

void TQViewController::viewDidInstall()
{
    // Going through view() means an install before first use still builds the view.
    QWidget* view = this->view();
    view->setFocus(Qt::OtherFocusReason);
    // Commands the view does not answer reach the controller; never twice (no loop of two).
    if (!ResponderChain::respondersBehind(view).contains(this))
        ResponderChain::insertResponder(view, this);
    // The usage event is named by the nib name. isInstalled is set last, so listeners of
    // isInstalledChanged find the controller already in the responder chain.
    DMTracker::defaultTracker()->trackEventInCategory(kNavigationCategory, m_nibName, QString());
    setIsInstalled(true);
}

void TQViewController::viewDidUninstall()
{
    setIsInstalled(false);
}

void TQViewController::actionWillStart(const QString& action, const QVariantMap& arguments)
{
    ++m_runningActions;
    TQProgressManager::progressManager()->actionWillStart(action, arguments);
}

void TQViewController::actionDidFinish(const QString& action, const QVariantMap& arguments)
{
    // Forwarded before the count drops, so the progress model already has the finish when
    // runningActionsDidEnd fires.
    TQProgressManager::progressManager()->actionDidFinish(action, arguments);
    // Decrement, then clamp. A finish with no matching start still ends at 0 and emits. Example:
    // two starts give 2, the first finish leaves 1 silently, and the second reaches 0 and emits.
    if (--m_runningActions <= 0) {
        m_runningActions = 0;
        emit runningActionsDidEnd();
    }
}

void TQViewController::actionDidProgress(const QString& action, const QVariantMap& arguments, quint64 part,
                                         quint64 total)
{
    TQProgressManager::progressManager()->actionDidProgress(action, arguments, part, total);
}

void TQViewController::operationDidFinishWithResult(const QVariant& result, const QVariant& error)
{
    Q_UNUSED(result);
    TQLog("Received action callback");
    // Only the error is used, converted from its variant form. The log line is written for every
    // callback.
    ActionError::processActionError(ActionError::errorFromValue(error));
}

void TQViewController::newFakeAction(QObject*) {}
void TQViewController::editEntity(QObject*) {}
void TQViewController::share(QObject*) {}
void TQViewController::deleteEntity(QObject*) {}

const CommandTable& TQViewController::commands()
{
    // Built on the first call as a function-local static and shared by every instance. Where a
    // third member is given, it is the check paired with that command: arrangeNewItemMenu for new
    // items, allowsSharing for share.
    static const CommandTable table =
        CommandTableOf<TQViewController>()
            .on(Commands::newFakeAction, &TQViewController::newFakeAction,
                &TQViewController::arrangeNewItemMenu)
            .on(Commands::editEntity, &TQViewController::editEntity)
            .on(Commands::share, &TQViewController::share, &TQViewController::allowsSharing)
            .on(Commands::deleteEntity, &TQViewController::deleteEntity);
    return table;
}

void TQViewController::sortAscending(QObject*)
{
    // Reverses only a descending sort, so repeating the command changes nothing. setSortDescriptor
    // is virtual, so subclasses see the change.
    if (m_sortDescriptor && !m_sortDescriptor->ascending())
        setSortDescriptor(m_sortDescriptor->reversed());
}

void TQViewController::sortDescending(QObject*)
{
    if (m_sortDescriptor && m_sortDescriptor->ascending())
        setSortDescriptor(m_sortDescriptor->reversed());
}

bool TQViewController::allowsSharing(QObject*) const
{
    return contentType() != ContactsContent;
}

bool TQViewController::arrangeNewItemMenu(QObject* item)
{
    // NoContent leaves the menu as it is.
    if (contentType() == DocumentsContent)
        rearrangePopupMenuForDocuments(item);
    else if (contentType() == ContactsContent)
        rearrangePopupMenuForContacts(item);
    return true; // every action is allowed offline
}

void TQViewController::rearrangePopupMenuForDocuments(QObject* item)
{
    QMenu* menu = popupMenuOf(item);
    if (!menu || menu->actions().isEmpty())
        return;
    // The divider may be null. In that case every leading action tagged at or above the divider's
    // tag moves.
    QAction* divider = actionWithTag(menu, kNewItemDividerTag);
    // Remembered as the first contact-side action; the divider goes back in front of it once the
    // contacts sit after the documents.
    QAction* first = menu->actions().constFirst();
    while (!menu->actions().isEmpty()) {
        QAction* head = menu->actions().constFirst();
        // A head below the divider's tag means documents already lead, so the menu is left
        // untouched.
        if (UserInterfaceItem::tag(head) < kNewItemDividerTag)
            return; // already documents first
        menu->removeAction(head);
        if (head == divider)
            break;
        // Each head moves to just before the tail, or to the end when there is no tail, keeping
        // its order. Example: [C1,C2,Div,Doc1,Doc2,Tail] becomes [Div,Doc1,Doc2,C1,C2,Tail], and
        // then the divider is taken out.
        menu->insertAction(actionWithTag(menu, kNewItemTailTag), head);
    }
    if (divider)
        insertAt(menu, menu->actions().indexOf(first), divider);
}

void TQViewController::rearrangePopupMenuForContacts(QObject* item)
{
    QMenu* menu = popupMenuOf(item);
    if (!menu || menu->actions().isEmpty())
        return;
    QAction* divider = actionWithTag(menu, kNewItemDividerTag);
    QAction* first = menu->actions().constFirst();
    // A first tag above the divider's means contacts already lead.
    if (UserInterfaceItem::tag(first) > kNewItemDividerTag)
        return; // already contacts first
    while (true) {
        QAction* tail = actionWithTag(menu, kNewItemTailTag);
        const QList<QAction*> actions = menu->actions();
        // Without a tail, the menu's end stands in for it. An index of 0 means nothing is left
        // before the tail.
        const int tailIndex = tail ? actions.indexOf(tail) : actions.size();
        if (tailIndex <= 0)
            break;
        // The action just before the tail moves to the front, so the contacts arrive in their
        // original order. Example: [Doc1,Doc2,Div,C1,C2,Tail] becomes [C1,C2,Doc1,Doc2,Div,Tail].
        // Then the divider is removed and reinserted before Doc1, at index 2.
        QAction* moving = actions.at(tailIndex - 1);
        menu->removeAction(moving);
        if (moving == divider)
            break;
        insertAt(menu, 0, moving);
    }
    if (divider)
        insertAt(menu, menu->actions().indexOf(first), divider);
}

} // namespace tavrel

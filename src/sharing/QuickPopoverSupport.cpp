/*
 * Shared helpers for the quick permission popovers. makeWindow wraps a controller's view in a
 * floating window and records the controller. ensureWindow rebuilds the window only for recorded
 * controllers whose window has gone. attachToWindow, closeWindow and closeLater manage showing and
 * hiding; closeLater arms a named single-shot timer, and a new opening or a close cancels it. The
 * other helpers build page parts: a heading, a caption, a problem label, a remove button and role
 * switches. Each switch stores its caption label as a property on itself, so showRoleCaption and
 * setRoleState keep the caption text and the accessible name in step with the switch state.
 * requestGeneralRole sends a general-permission change built from the item's current ACL and then
 * arranges the close.
 */
#include "sharing/QuickPopoverSupport.h"

#include "actions/DocumentActions.h"
#include "chrome/TQModalContentController.h"
#include "common/SharingPermissions.h"
#include "controls/TQFloatingWindow.h"
#include "controls/TQSwitchButton.h"
#include "controls/TQTriSwitchButton.h"
#include "model/FileEntryAbstract.h"
#include "model/GeneralACLPermission.h"
#include "model/GeneralACLPermissionAdapter.h"
#include "platform/runtime/Invocation.h"
#include "platform/system/TQLog.h"
#include "platform/ui/ElidingLabel.h"
#include "platform/ui/ImageRegistry.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/StringTable.h"
#include "window/ActionRequests.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTimer>

namespace tavrel {

// The caption beside a role switch, kept on the switch so that moving it anywhere names its role.
const char* const kRoleCaptionProperty = "tavrelRoleCaption";

namespace {
constexpr int kArrowBottom = 2;
constexpr int kMediumWindow = 2;
// The timer of a close after a choice, a child of the window.
const QLatin1String kCloseTimerName("quickPopoverCloseLater");

// The popovers whose windows were made here: only those are made again when lost.
QSet<const QObject*>& popoversWithWindows()
{
    // A function-local static that lives for the whole program. Entries are removed when their
    // controller is destroyed, so a later object at the same address is not mistaken for one that
    // was recorded.
    static QSet<const QObject*> made;
    return made;
}

void cancelCloseLater(TQFloatingWindow* window)
{
    // Only direct children with this name are touched, so other timers of the window keep running.
    // deleteLater keeps a timer alive until control returns to the event loop, so stopping it from
    // inside one of its own handlers does not free it underneath them.
    for (QTimer* timer : window->findChildren<QTimer*>(kCloseTimerName, Qt::FindDirectChildrenOnly)) {
        timer->stop();
        timer->deleteLater();
    }
}
} // namespace

void QuickPopoverSupport::makeWindow(TQModalContentController* controller)
{
    QWidget* view = controller->view();
    auto* window = new TQFloatingWindow(view->rect(), QString(), kArrowBottom);
    window->setFrameBackgroundImage(ImageRegistry::pixmap(QStringLiteral("dialog_background")));
    controller->setWindow(window);
    window->setFrameBackgroundColor(Qt::white);
    window->setWindowSize(kMediumWindow);
    // The frame is computed from the content rect so the view fits inside the window's border.
    window->setFrame(window->frameRectForContentRect(QRectF(view->rect())).toAlignedRect());
    window->setContentView(view);
    // The destroyed handler is connected only once per controller, so calling makeWindow again
    // does not stack up handlers.
    if (!popoversWithWindows().contains(controller)) {
        popoversWithWindows().insert(controller);
        QObject::connect(controller, &QObject::destroyed,
                         [controller] { popoversWithWindows().remove(controller); });
    }
}

bool QuickPopoverSupport::ensureWindow(TQModalContentController* controller)
{
    // Nothing is made while a window still exists, nor for a controller whose window was never
    // made here.
    if (controller->window() || !popoversWithWindows().contains(controller))
        return false;
    // The view went with the window (it was its content): view() makes it again.
    makeWindow(controller);
    return true;
}

void QuickPopoverSupport::sendPendingChoices(TQModalContentController* controller)
{
    // This check comes first so that no view is built only to find there is nothing to send.
    if (!controller->isViewLoaded())
        return;
    for (TQSwitchButton* role : controller->view()->findChildren<TQSwitchButton*>())
        role->sendPendingAction();
}

bool QuickPopoverSupport::isWindowVisible(const TQModalContentController* controller)
{
    return controller->window() && controller->window()->isVisible();
}

void QuickPopoverSupport::closeWindow(TQModalContentController* controller)
{
    if (controller->window())
        controller->window()->close();
}

void QuickPopoverSupport::attachToWindow(TQModalContentController* controller, QWidget* parent,
                                         const QPointF& point)
{
    if (TQFloatingWindow* window = controller->window()) {
        // Another opening: the close a choice asked for was the previous opening's.
        cancelCloseLater(window);
        window->attachToWindow(parent, point.toPoint());
    }
}

void QuickPopoverSupport::observeWindowWillClose(TQModalContentController* controller,
                                                 std::function<void()> handler)
{
    // With no window there is nothing to observe, and the handler is never called.
    TQFloatingWindow* window = controller->window();
    if (!window)
        return;
    // The connection is kept in a shared pointer so the lambda can disconnect itself. The handler
    // therefore runs once, at the first close. Using the controller as context drops the
    // connection if the controller is destroyed first.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection =
        QObject::connect(window, &TQFloatingWindow::windowWillClose, controller, [connection, handler] {
            QObject::disconnect(*connection);
            handler();
        });
}

void QuickPopoverSupport::closeLater(TQModalContentController* controller)
{
    TQFloatingWindow* window = controller->window();
    if (!window)
        return;
    cancelCloseLater(window);
    // The timer is a child of the window, so it dies with the window and cancelCloseLater can find
    // it by name.
    auto* timer = new QTimer(window);
    timer->setObjectName(kCloseTimerName);
    timer->setSingleShot(true);
    // Closed before then (a click on another row's icon closes it on the way to opening it there), the
    // window shown next is the next choice's.
    QObject::connect(window, &TQFloatingWindow::windowWillClose, timer,
                     [window] { cancelCloseLater(window); });
    // On timeout the timer schedules its own deletion, and the window is closed only if it is
    // still visible.
    QObject::connect(timer, &QTimer::timeout, window, [window, timer] {
        timer->deleteLater();
        if (window->isVisible())
            window->performClose(nullptr);
    });
    timer->start(kCloseDelay.duration());
}

void QuickPopoverSupport::fitWindowToContent(TQModalContentController* controller, QWidget* page)
{
    QWidget* view = controller->view();
    // Example: a size hint of 300x120 with a minimum size of 320x100 gives a size of 320x120.
    const QSize size = page->sizeHint().expandedTo(page->minimumSize());
    view->resize(size);
    if (TQFloatingWindow* window = controller->window()) {
        const QRect old = window->frame();
        QRect frame = window->frameRectForContentRect(QRectF(QPointF(), QSizeF(size))).toAlignedRect();
        // The old top-left corner is kept, so a change in content size moves only the right and
        // bottom edges.
        frame.moveTo(old.topLeft());
        window->setFrame(frame);
    }
}

void QuickPopoverSupport::validateSendingControls(TQModalContentController* controller, TQSwitchButton* role,
                                                  QWidget* page)
{
    // Both controls are enabled by the same responder-chain validation that their commands go
    // through.
    if (role)
        role->setEnabled(ResponderChain::validate(Commands::togglePermission, role, controller));
    if (page)
        if (auto* remove = page->findChild<QPushButton*>(QStringLiteral("removeButton")))
            remove->setEnabled(ResponderChain::validate(Commands::removePermission, remove, controller));
}

QLabel* QuickPopoverSupport::makeHeading(QWidget* page)
{
    // A title or a name of any length: cut in the middle where the popover has no room for it.
    auto* heading = new ElidingLabel(page);
    heading->setObjectName(QStringLiteral("heading"));
    QFont font = heading->font();
    font.setBold(true);
    heading->setFont(font);
    heading->setTextInteractionFlags(Qt::NoTextInteraction);
    return heading;
}

QLabel* QuickPopoverSupport::makeCaption(QWidget* page, const QString& text)
{
    auto* caption = new QLabel(text, page);
    QPalette palette = caption->palette();
    palette.setColor(QPalette::WindowText, QColor(0x6b, 0x6b, 0x6b));
    caption->setPalette(palette);
    QFont font = caption->font();
    font.setPointSizeF(font.pointSizeF() * 0.9);
    caption->setFont(font);
    return caption;
}

QLabel* QuickPopoverSupport::makeProblemLabel(QWidget* page, const QString& textKey)
{
    auto* label = new QLabel(StringTable::text(textKey), page);
    label->setObjectName(QStringLiteral("problemLabel"));
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0xb3, 0x26, 0x1e));
    label->setPalette(palette);
    // The label starts hidden and stays out of sight until a problem is shown.
    label->hide();
    return label;
}

QPushButton* QuickPopoverSupport::makeRemoveButton(QWidget* page, const QString& titleKey)
{
    auto* button = new QPushButton(StringTable::text(titleKey), page);
    button->setObjectName(QStringLiteral("removeButton"));
    button->setIcon(QIcon(ImageRegistry::pixmap(QStringLiteral("leave-sharing-regular"))));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

TQSwitchButton* QuickPopoverSupport::addRoleSwitch(QWidget* page, QBoxLayout* layout, bool commenter)
{
    TQSwitchButton* role = commenter ? new TQTriSwitchButton(page) : new TQSwitchButton(page);
    role->setObjectName(commenter ? QStringLiteral("commenterRole") : QStringLiteral("regularRole"));
    // The switch is fixed at its size hint, so the caption beside it cannot squeeze it.
    role->setFixedSize(role->sizeHint());
    // The switch shows icons; the words of the chosen role stand beside it.
    QLabel* caption = makeCaption(page, QString());
    caption->setObjectName(QStringLiteral("roleCaption"));
    role->setProperty(kRoleCaptionProperty, QVariant::fromValue<QObject*>(caption));
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(role);
    row->addWidget(caption);
    row->addStretch(1);
    layout->addLayout(row);
    // The caption is the context of the connection, so the connection ends when the caption is
    // deleted.
    QObject::connect(role, &TQSwitchButton::activated, caption, [role] { showRoleCaption(role); });
    // The caption is filled once now, so it is correct before the first activation.
    showRoleCaption(role);
    return role;
}

void QuickPopoverSupport::showRoleCaption(TQSwitchButton* role)
{
    const QString text = StringTable::text(SharingPermissions::tooltipKeyForRoleCode(role->state()));
    // A screen reader says the switch by the role it shows.
    role->setAccessibleName(text);
    if (auto* caption = qobject_cast<QLabel*>(role->property(kRoleCaptionProperty).value<QObject*>()))
        caption->setText(text);
}

void QuickPopoverSupport::setRoleState(TQSwitchButton* role, int code)
{
    // The state is set and the switch redrawn before the caption is updated, so the caption reads
    // the new state.
    role->setCellState(code);
    role->synchronizeState();
    showRoleCaption(role);
}

void QuickPopoverSupport::requestGeneralRole(TQModalContentController* popover,
                                             const std::shared_ptr<FileEntryAbstract>& item,
                                             TQSwitchButton* role)
{
    // With no item, no general ACL or no switch, nothing is sent and no close is arranged.
    const auto current = item ? item->generalACL() : nullptr;
    if (!current || !role)
        return;
    TQLog("Changing generic permission: %@", item->title());
    // The request is an adapter for the current user. Only the role comes from the switch; the
    // type, the link flag and the XML are copied from the current ACL, so the role is the only
    // thing that changes.
    auto permission =
        GeneralACLPermissionAdapter::generalACLPermissionAdapterWithUsername(SharingPermissions::username());
    permission->setRole(SharingPermissions::generalRoleForRoleCode(role->state()));
    permission->setType(current->type());
    permission->setHasLink(current->hasLink());
    permission->setXml(current->xml());
    // The result of the request is delivered to the popover's operationDidFinishWithResult.
    ActionRequests::execute(
        DocumentActions::setGeneralPermission(
            {SharingPermissions::statusIdentifier(QStringLiteral("genpermission"), item.get()), popover},
            item, permission),
        Invocation::invocationForMethod(popover, &TQViewController::operationDidFinishWithResult));
    // The close is arranged as soon as the request is queued, without waiting for its result.
    closeLater(popover);
}

} // namespace tavrel

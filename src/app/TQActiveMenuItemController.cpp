/*
 * Builds and drives the widget of one menu row: an icon button and an eliding title inside a
 * TQMenuView, installed as the QWidgetAction's default widget. Each setter stores its value and
 * then calls refreshView. refreshView recomputes the label text, whether the button is visible,
 * and its image. The event filter on the button swaps the image on hover and press. A click sends
 * the stored action, with its target, through ResponderChain.
 */
#include "app/TQActiveMenuItemController.h"

#include "app/TQMenuView.h"
#include "platform/ui/ElidingLabel.h"
#include "platform/ui/ImageRegistry.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/ResponderChain.h"

#include <QEvent>
#include <QHBoxLayout>

namespace tavrel {

// The item is the QObject parent, so the controller is deleted together with the item.
TQActiveMenuItemController::TQActiveMenuItemController(QWidgetAction* controlledItem)
    : QObject(controlledItem), m_controlledItem(controlledItem)
{
    m_view = new TQMenuView();
    // The destructor clears this delegate, so the view never calls back into a controller that is
    // being destroyed.
    m_view->setDelegate(this);
    m_view->setMinimumHeight(kRowHeight);
    auto* layout = new QHBoxLayout(m_view);
    layout->setContentsMargins(8, 2, 12, 2);
    layout->setSpacing(6);
    m_itemAction = new QToolButton(m_view);
    m_itemAction->setAutoRaise(true);
    m_itemAction->setIconSize(QSize(kIconEdge, kIconEdge));
    m_itemAction->setFixedSize(kIconEdge + 4, kIconEdge + 4);
    m_itemAction->setFocusPolicy(Qt::NoFocus);
    // Enter, Leave and press are watched here, so that refreshIcon can switch to the remove
    // images.
    m_itemAction->installEventFilter(this);
    connect(m_itemAction, &QToolButton::clicked, this, &TQActiveMenuItemController::actionPressed);
    // "Uploading" a file of any name: cut in the middle so that the menu stays narrow.
    m_titleHolder = new ElidingLabel(m_view);
    layout->addWidget(m_itemAction);
    layout->addWidget(m_titleHolder, 1);
    // With no item, the view is built but installed in no menu.
    if (controlledItem)
        controlledItem->setDefaultWidget(m_view);
    // Applies the starting state at once: an empty title and the default active image set in the
    // header.
    refreshView();
}

TQActiveMenuItemController::~TQActiveMenuItemController()
{
    // m_view is a QPointer, so it is null here if the item has already deleted the view.
    if (m_view)
        m_view->setDelegate(nullptr);
}

QString TQActiveMenuItemController::title() const
{
    // For example, "Uploading a.txt" plus " (40%)" gives "Uploading a.txt (40%)".
    return m_titleExtension.isEmpty() ? m_title : m_title + m_titleExtension;
}

void TQActiveMenuItemController::setTitle(const QString& title)
{
    m_title = title;
    refreshView();
    // Unlike setTitleExtension, this emits even when the title is unchanged.
    emit titleChanged(this->title());
}

void TQActiveMenuItemController::setTitleExtension(const QString& extension)
{
    if (m_titleExtension == extension)
        return;
    m_titleExtension = extension;
    refreshView();
    emit titleChanged(title());
}

void TQActiveMenuItemController::setActiveIcon(const QString& name)
{
    m_activeIcon = name;
    refreshView();
    emit activeIconChanged(name);
}

void TQActiveMenuItemController::setAction(const QString& action)
{
    m_action = action;
    refreshView();
}

void TQActiveMenuItemController::actionPressed()
{
    // With no action set, a click does nothing.
    if (m_action.isEmpty())
        return;
    ResponderChain::send(m_action, this, m_target);
}

const CommandTable& TQActiveMenuItemController::commands()
{
    // The table is built once, on the first call. The cancel command goes through a pointer to the
    // virtual cancelAction, so a subclass's override is the one that runs.
    static const CommandTable table = CommandTableOf<TQActiveMenuItemController>().on(
        Commands::cancelAction, &TQActiveMenuItemController::cancelAction);
    return table;
}

void TQActiveMenuItemController::refreshView()
{
    if (!m_view)
        return;
    m_titleHolder->setText(title());
    // The button stays visible when there is a command but no image, so its remove mark can still
    // appear under the pointer.
    m_itemAction->setVisible(!m_activeIcon.isEmpty() || hasAction());
    // Passes the pointer's current state, so a title change does not undo a hover or press image.
    refreshIcon(m_itemAction->underMouse(), m_itemAction->isDown());
}

void TQActiveMenuItemController::refreshIcon(bool hovered, bool pressed)
{
    if (!m_itemAction)
        return;
    // Under the pointer a row that can be cancelled shows the remove mark.
    QString name = m_activeIcon;
    // Pressed takes precedence over hovered. Rows without an action always keep their normal
    // image.
    if (hasAction() && (hovered || pressed))
        name = pressed ? QStringLiteral("remove_active") : QStringLiteral("remove_hover");
    // An empty image name clears the icon.
    m_itemAction->setIcon(name.isEmpty() ? QIcon() : ImageRegistry::icon(name));
}

bool TQActiveMenuItemController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_itemAction) {
        switch (event->type()) {
        case QEvent::Enter:
            refreshIcon(true, false);
            break;
        case QEvent::Leave:
            refreshIcon(false, false);
            break;
        case QEvent::MouseButtonPress:
            refreshIcon(true, true);
            break;
        default:
            break;
        }
    }
    // Returns the base result, so the button still receives every event.
    return QObject::eventFilter(watched, event);
}

} // namespace tavrel

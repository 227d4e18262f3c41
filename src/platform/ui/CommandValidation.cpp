/*
 * Keeps the enabled state of command items current through ResponderChain::validate. A menu is
 * checked each time it is about to show, and its submenus are hooked the same way. Registered
 * actions are checked on a zero-delay timer after input, focus or window activation. Actions with
 * shortcuts are also checked on ShortcutOverride, before Qt matches the key, since a disabled
 * action's shortcut would not fire. The application-wide event filter drives both, and the
 * instance lives for the whole run.
 */
#include "platform/ui/CommandValidation.h"

#include "platform/ui/ResponderChain.h"
#include "platform/ui/UserInterfaceItem.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>

namespace tavrel {

namespace {
// Marks a menu already connected to aboutToShow, so repeated attaching never adds a second
// connection.
const char* const kAttachedProperty = "tavrelValidated";
}

CommandValidation::CommandValidation()
{
    // A single-shot timer with zero interval folds every input event of one event-loop pass into
    // one update, run once control returns to the loop.
    m_updateTimer.setSingleShot(true);
    m_updateTimer.setInterval(0);
    connect(&m_updateTimer, &QTimer::timeout, this, &CommandValidation::updateWindows);
    if (qApp)
        qApp->installEventFilter(this);
}

CommandValidation& CommandValidation::instance()
{
    static CommandValidation* validation = new CommandValidation;
    return *validation;
}

bool CommandValidation::validateItem(QObject* item)
{
    const QString command = UserInterfaceItem::command(item);
    // An item with no command is left as it is and reports its current state.
    if (command.isEmpty())
        return UserInterfaceItem::isEnabled(item);
    const bool enabled = ResponderChain::validate(command, item, UserInterfaceItem::target(item),
                                                  UserInterfaceItem::origin(item));
    UserInterfaceItem::setEnabled(item, enabled);
    return enabled;
}

void CommandValidation::validateMenu(QMenu* menu, QWidget* origin)
{
    if (!menu)
        return;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator())
            continue;
        // The origin is set before validation so the responder chain sees where the menu was
        // opened from.
        UserInterfaceItem::setOrigin(action, origin);
        validateItem(action);
        if (QMenu* submenu = action->menu())
            attachToMenu(submenu, origin);
    }
}

void CommandValidation::attachToMenu(QMenu* menu, QWidget* origin)
{
    if (!menu)
        return;
    UserInterfaceItem::setOrigin(menu, origin);
    // The origin is updated even for a menu already attached, so a shared menu follows its latest
    // opener.
    if (menu->property(kAttachedProperty).toBool())
        return;
    menu->setProperty(kAttachedProperty, true);
    connect(menu, &QMenu::aboutToShow, menu, [menu] { validateMenu(menu, UserInterfaceItem::origin(menu)); });
}

void CommandValidation::registerAction(QAction* action)
{
    CommandValidation& validation = instance();
    if (action && !validation.m_actions.contains(action))
        validation.m_actions.append(action);
}

void CommandValidation::scheduleWindowUpdate()
{
    if (!m_updateTimer.isActive())
        m_updateTimer.start();
}

void CommandValidation::updateWindows()
{
    m_updateTimer.stop();
    validateRegisteredActions(false);
    emit windowDidUpdate();
}

void CommandValidation::validateRegisteredActions(bool withShortcutsOnly)
{
    // Destroyed actions are pruned, then a copy is walked, so changes to m_actions during
    // validation leave the loop intact.
    m_actions.removeIf([](const QPointer<QAction>& action) { return action.isNull(); });
    const QList<QPointer<QAction>> actions = m_actions;
    for (const QPointer<QAction>& action : actions)
        if (action && (!withShortcutsOnly || !action->shortcuts().isEmpty()))
            validateItem(action);
}

bool CommandValidation::eventFilter(QObject*, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride: {
        // Shortcuts of disabled actions do not fire: make the states current before the key is
        // matched. The event climbs from the focus widget to its window; validate once.
        const auto* key = static_cast<QKeyEvent*>(event);
        // The same key and timestamp seen again as the event climbs are skipped; a zero timestamp
        // can't tell repeats apart, so it always validates.
        if (key->timestamp() != m_lastShortcutTimestamp || key->key() != m_lastShortcutKey ||
            key->timestamp() == 0) {
            m_lastShortcutTimestamp = key->timestamp();
            m_lastShortcutKey = key->key();
            validateRegisteredActions(true);
        }
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::FocusIn:
    case QEvent::WindowActivate:
        scheduleWindowUpdate();
        break;
    default:
        break;
    }
    // Events are only observed, never consumed.
    return false;
}

} // namespace tavrel

/*
 * Keeps exactly one button of a bar switched on. setButtons makes each button send the bar's
 * activate command with the bar as its target, and activateButton then, in this order, asks the
 * delegate for a veto, handles a click on the button that is already on, turns off the previous
 * button, turns on the new one and tells the delegate. commands() ties that command to
 * delegateEnables, and drop buttons ask acceptorCanAcceptDraggingInfo.
 */
#include "controls/TQRadioButtonbar.h"

#include "controls/TQRadioButtonbarDelegate.h"
#include "controls/TQTriStateDropButton.h"
#include "platform/ui/CellButton.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/UserInterfaceItem.h"

#include <QAbstractButton>
#include <QDropEvent>

namespace tavrel {

namespace {
const QString kActivateCommand = Commands::activateButton;
const char* const kSendsCommandProperty = "tavrelSendsCommand";
} // namespace

TQRadioButtonbar::TQRadioButtonbar(QWidget* parent) : TQButtonbar(parent) {}

void TQRadioButtonbar::setButtons(const QList<QAbstractButton*>& buttons)
{
    // Cleared first, so the activation of the first button below is never taken for a
    // re-activation when the same buttons are installed again.
    m_activeButton = nullptr;
    TQButtonbar::setButtons(buttons);
    for (QAbstractButton* button : this->buttons()) {
        if (auto* cellButton = qobject_cast<CellButton*>(button)) {
            // The cell's own action is emptied; the command and target set below decide what a
            // click does.
            cellButton->cell()->setAction({});
        } else if (!button->property(kSendsCommandProperty).toBool()) {
            // A button without a cell sends its command when clicked.
            button->setProperty(kSendsCommandProperty, true);
            connect(button, &QAbstractButton::clicked, button, [button] { UserInterfaceItem::send(button); });
        }
        UserInterfaceItem::setCommand(button, kActivateCommand);
        UserInterfaceItem::setTarget(button, this);
        if (auto* dropButton = qobject_cast<TQTriStateDropButton*>(button))
            dropButton->setDelegate(this);
        // Every button starts off; with an empty list the activation below does nothing and no
        // button is active.
        UserInterfaceItem::setState(button, 0);
    }
    activateButtonAtIndex(0);
}

void TQRadioButtonbar::activateButtonAtIndex(int index)
{
    const QList<QAbstractButton*> buttons = this->buttons();
    if (index >= 0 && index < buttons.size())
        activateButton(buttons[index]);
}

int TQRadioButtonbar::indexOfButton(const QAbstractButton* button) const
{
    const QList<QAbstractButton*> buttons = this->buttons();
    for (int i = 0; i < buttons.size(); ++i)
        if (buttons[i] == button)
            return i;
    return -1;
}

void TQRadioButtonbar::activateButton(QObject* sender)
{
    auto* button = qobject_cast<QAbstractButton*>(sender);
    if (!button)
        return;
    TQRadioButtonbarDelegate* delegate = m_delegate.get();
    if (delegate && !delegate->radiobarShouldActivateButton(this, button)) {
        // Undo the toggle the click made.
        UserInterfaceItem::setState(button, UserInterfaceItem::state(button) ? 0 : 1);
        return;
    }
    if (button == m_activeButton) {
        // The click on the button that is on had turned it off.
        UserInterfaceItem::setState(button, 1);
        if (delegate)
            delegate->radiobarDidReactivateButton(this, button);
        return;
    }
    QAbstractButton* previous = m_activeButton;
    if (delegate)
        delegate->radiobarWillDeactivateButton(this, previous);
    if (previous)
        UserInterfaceItem::setState(previous, 0);
    m_activeButton = button;
    UserInterfaceItem::setState(button, 1);
    // The delegate may have gone while it heard of the change.
    if (TQRadioButtonbarDelegate* still = m_delegate.get())
        still->radiobarDidActivateButton(this, button);
}

const CommandTable& TQRadioButtonbar::commands()
{
    // The table is built once, on the first call, and shared by every bar.
    static const CommandTable table = CommandTableOf<TQRadioButtonbar>().on(
        Commands::activateButton, &TQRadioButtonbar::activateButton, &TQRadioButtonbar::delegateEnables);
    return table;
}

bool TQRadioButtonbar::delegateEnables(QObject* item)
{
    TQRadioButtonbarDelegate* delegate = m_delegate.get();
    // A bar without a delegate enables every button.
    return !delegate || delegate->radiobarValidateButton(this, item);
}

bool TQRadioButtonbar::acceptorCanAcceptDraggingInfo(QObject* acceptor, QDropEvent*)
{
    // While no button is active, any acceptor that is not null may take the drag.
    return acceptor != m_activeButton;
}

} // namespace tavrel

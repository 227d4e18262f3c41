/*
 * Gives the default answers for a bar delegate: each activation is allowed and enabled, the
 * notifications do nothing, and each drop question answers false, so a delegate that does not
 * override them takes no drag, never activates a button for one and performs no drop.
 */
#include "controls/TQRadioButtonbarDelegate.h"

namespace tavrel {

bool TQRadioButtonbarDelegate::radiobarShouldActivateButton(TQRadioButtonbar*, QAbstractButton*)
{
    return true;
}

void TQRadioButtonbarDelegate::radiobarWillDeactivateButton(TQRadioButtonbar*, QAbstractButton*) {}

void TQRadioButtonbarDelegate::radiobarDidActivateButton(TQRadioButtonbar*, QAbstractButton*) {}

void TQRadioButtonbarDelegate::radiobarDidReactivateButton(TQRadioButtonbar*, QAbstractButton*) {}

bool TQRadioButtonbarDelegate::radiobarValidateButton(TQRadioButtonbar*, QObject*)
{
    return true;
}

bool TQRadioButtonbarDelegate::validateDraggingInfo(QDropEvent*, QAbstractButton*)
{
    return false;
}

bool TQRadioButtonbarDelegate::shouldAutoactivateButton(QAbstractButton*, QDropEvent*)
{
    return false;
}

bool TQRadioButtonbarDelegate::performDropWithDraggingInfo(QDropEvent*, QAbstractButton*)
{
    return false;
}

} // namespace tavrel

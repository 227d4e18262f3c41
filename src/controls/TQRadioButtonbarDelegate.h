#pragma once

class QAbstractButton;
class QDropEvent;
class QObject;

namespace tavrel {

class TQRadioButtonbar;

// What a radio button bar asks and tells its delegate; every method is optional. The four radio-bar
// methods share their first keyword, so the second joins the name.
class TQRadioButtonbarDelegate
{
public:
    virtual ~TQRadioButtonbarDelegate() = default;

    // False vetoes the activation.
    virtual bool radiobarShouldActivateButton(TQRadioButtonbar* bar, QAbstractButton* button);
    // `active` is nullptr at first.
    virtual void radiobarWillDeactivateButton(TQRadioButtonbar* bar, QAbstractButton* active);
    virtual void radiobarDidActivateButton(TQRadioButtonbar* bar, QAbstractButton* button);
    virtual void radiobarDidReactivateButton(TQRadioButtonbar* bar, QAbstractButton* button);
    // Whether the button (an item sending the bar's activateButton:) is enabled.
    virtual bool radiobarValidateButton(TQRadioButtonbar* bar, QObject* button);

    // Bars that take drags (the sidebar) ask these; a delegate without them takes no drop.
    virtual bool validateDraggingInfo(QDropEvent* draggingInfo, QAbstractButton* button);
    virtual bool shouldAutoactivateButton(QAbstractButton* button, QDropEvent* draggingInfo);
    virtual bool performDropWithDraggingInfo(QDropEvent* draggingInfo, QAbstractButton* button);
};

} // namespace tavrel

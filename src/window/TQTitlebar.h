#pragma once

#include "controls/TQButtonbar.h"

#include <QList>
#include <QPointer>
#include <QRect>

class QAbstractButton;

namespace tavrel {

// The button bar inside the main window's title strip: its own buttons stand at the right end, and at
// its left end it shows the back button of the navigation stack's top. Pushes and pops slide and fade
// the navigation buttons; the navigation buttons can be remembered and brought back (a mode switch
// undone by a cancelled drag). A remembered button stays alive until it is brought back or forgotten.
class TQTitlebar : public TQButtonbar
{
    Q_OBJECT
public:
    explicit TQTitlebar(QWidget* parent = nullptr);

    // The navigation buttons pushed so far, oldest first; the last one is shown.
    QList<QAbstractButton*> navigationHistory() const;
    QList<QAbstractButton*> navigations() const { return navigationHistory(); }
    bool preserveOriginalButtonSizes() const { return m_preserveOriginalButtonSizes; }
    void setPreserveOriginalButtonSizes(bool preserve) { m_preserveOriginalButtonSizes = preserve; }

    // Own buttons from the right: 20x20, the rightmost 15 from the edge, 20 apart.
    void layoutButtons() override;

    // The navigation stack's back buttons; a floating window's bar shows them its own way.
    virtual void pushNavigationButton(QAbstractButton* button) { pushButton(button, true); }
    virtual void popNavigationButton() { popButtonAnimated(true); }
    // The bar takes the button; nothing for null.
    void pushButton(QAbstractButton* button, bool animated);
    void popButtonAnimated(bool animated);
    // Every navigation button leaves the bar (the stack got a new root).
    void dropNavigationButtons();
    void storeNavigationButtons();
    // Brings back the first `count` remembered buttons (all of them for a negative count), the last of
    // them shown; the others remembered go.
    void restoreNavigationButtons(qsizetype count = -1);
    // The remembered buttons that are not in the history go.
    void forgetNavigationButtons();

    // Where navigation buttons come from and go to: the first own button's x, else the bar's width.
    int referenceX() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Slide
    {
        QPointer<QAbstractButton> button;
        QRect endFrame;
        double endOpacity = 1.0;
        bool removeAtEnd = false;
    };
    void performAnimationWithSettings(const QList<Slide>& slides);
    QList<QPointer<QAbstractButton>> m_navigationHistory;
    QList<QPointer<QAbstractButton>> m_storage;
    bool m_preserveOriginalButtonSizes = false;
};

} // namespace tavrel

#pragma once

#include "window/TQTitlebar.h"

namespace tavrel {

// The title bar of floating and utility windows: the title drawn centred, and the back buttons of the
// window's navigation re-skinned as back-arrow buttons that come and go without animation.
class TQFloatingTitlebar : public TQTitlebar
{
    Q_OBJECT
public:
    using TQTitlebar::TQTitlebar;

    QString title() const { return m_title; }
    void setTitle(const QString& title);

    // The button (a cell button) gets a back-button cell with its title and the back-button images,
    // keeping the action, command and target it had, and its fitting size.
    void pushNavigationButton(QAbstractButton* button) override;
    void popNavigationButton() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
};

} // namespace tavrel

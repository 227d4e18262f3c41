#pragma once

#include "controls/TQWindowController.h"
#include "platform/ui/CommandTable.h"

#include <QPointer>
#include <QRect>

namespace tavrel {

class TQViewController;
class TQFloatingTitlebar;
class TQNavigationController;
class TQHostView;

// One content view controller in a window of its own, under a 36-point title bar with a toolbar of
// buttons. The hosted controller is the root of the window's own navigation stack: a view it pushes
// (a collection opened from the organize list) slides in within the window, and its back button stands
// on the title bar. The window controller keeps itself while its window is open and goes when it
// closes, taking the hosted controller with it: openers show it and forget it.
class TQUtilityWindowController : public TQWindowController, public CommandResponder
{
    Q_OBJECT
public:
    static constexpr int kTitlebarHeight = 36;

    TQUtilityWindowController();
    ~TQUtilityWindowController() override;

    TQFloatingTitlebar* titleToolbar() const { return m_titleToolbar; }
    TQHostView* hostView() const { return m_hostView; }
    TQViewController* controller() const { return m_controller; }
    TQNavigationController* navigationController() const { return m_navigation; }
    // Installs the controller's view in the host view (uninstalling the one before); the window
    // controller owns it.
    void setController(TQViewController* controller);

    // A sheet on this window opens 14 points lower than proposed, below the taller title bar.
    QRect windowWillPositionSheet(QWidget* window, const QRect& proposed) const;
    // Forwarded to the hosted controller.
    void share(QObject* sender);
    static const CommandTable& commands();
    const CommandTable& commandTable() const override { return commands(); }
    // Centred on the screen, then shown.
    void showWindow(QObject* sender) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TQFloatingTitlebar* m_titleToolbar = nullptr;
    TQHostView* m_hostView = nullptr;
    TQNavigationController* m_navigation = nullptr;
    QPointer<TQViewController> m_controller;
};

} // namespace tavrel

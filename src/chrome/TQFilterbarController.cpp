/*
 * Swaps the body in its own view as the user moves between the buttons of a radio-button bar, with
 * controller i going to button i. The bar reports each change through the three radiobar
 * callbacks. The deactivate callback records the outgoing index in m_previousSelection, and the
 * activate callback installs the new controller, which first uninstalls the recorded one.
 * setFilterbar and setControllers detach the delegate while they activate a button, and set
 * m_previousSelection themselves.
 */
#include "chrome/TQFilterbarController.h"

#include "controls/TQFloatingWindow.h"
#include "controls/TQRadioButtonbar.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/system/TQLog.h"

#include <QAbstractButton>
#include <QEvent>
#include <QWidget>

namespace tavrel {

TQFilterbarController::TQFilterbarController(QObject* parent) : TQViewController(QString(), parent) {}

void TQFilterbarController::setFilterbar(TQRadioButtonbar* filterbar)
{
    m_filterbar = filterbar;
    // A new bar starts with nothing recorded as shown, so the next install uninstalls nothing.
    m_previousSelection = -1;
    if (!filterbar)
        return;
    // With no delegate, activating button 0 reaches no callback, so nothing is asked or installed
    // here.
    filterbar->setDelegate(nullptr);
    filterbar->activateButtonAtIndex(0);
    filterbar->setDelegate(this);
}

QList<TQViewController*> TQFilterbarController::controllers() const
{
    QList<TQViewController*> list;
    // A controller destroyed since it was set comes back as null and keeps its position, so
    // indices still match buttons.
    for (const QPointer<TQViewController>& controller : m_controllers)
        list << controller.data();
    return list;
}

void TQFilterbarController::setControllers(const QList<TQViewController*>& controllers)
{
    // The same list again keeps the body as it is, with no reinstall.
    if (controllers == this->controllers())
        return;
    // The shown body is detached so it does not stay in the view once its controller leaves the
    // list.
    if (TQViewController* current = currentController(); current && current->isViewLoaded())
        current->view()->setParent(nullptr);
    m_controllers.clear();
    for (TQViewController* controller : controllers) {
        // Only orphans are adopted, and a controller with a parent keeps its owner. Null entries
        // are kept as placeholders for their buttons.
        if (controller && !controller->parent())
            controller->setParent(this);
        m_controllers << controller;
    }
    // What was shown belonged to the old list.
    m_previousSelection = -1;
    if (controllers.isEmpty() || !m_filterbar)
        return;
    // The initial controller is installed directly and recorded, so the first click elsewhere
    // uninstalls it. With m_initialController 0 and three controllers, button 0 is active,
    // controller 0 is installed and m_previousSelection is 0.
    m_filterbar->setDelegate(nullptr);
    m_filterbar->activateButtonAtIndex(int(m_initialController));
    if (m_initialController >= 0 && m_initialController < m_controllers.size())
        installController(m_controllers.at(m_initialController));
    m_previousSelection = m_initialController;
    m_filterbar->setDelegate(this);
}

TQViewController* TQFilterbarController::currentController() const
{
    if (!m_filterbar)
        return nullptr;
    // Null when there is no bar, no active button, an index past the list, or a destroyed
    // controller.
    const int index = indexOfButton(m_filterbar->activeButton());
    return index >= 0 && index < m_controllers.size() ? m_controllers.at(index).data() : nullptr;
}

void TQFilterbarController::setNavigationController(TQNavigationController* controller)
{
    TQViewController::setNavigationController(controller);
    for (const QPointer<TQViewController>& each : m_controllers)
        if (each)
            each->setNavigationController(controller);
}

void TQFilterbarController::installController(TQViewController* controller)
{
    // The outgoing controller hears viewWillUninstall, is hidden and detached, then hears
    // viewDidUninstall. A null controller only uninstalls.
    if (m_previousSelection >= 0 && m_previousSelection < m_controllers.size()) {
        if (TQViewController* outgoing = m_controllers.at(m_previousSelection)) {
            outgoing->viewWillUninstall();
            outgoing->view()->hide();
            outgoing->view()->setParent(nullptr);
            outgoing->viewDidUninstall();
        }
    }
    if (!controller)
        return;
    QWidget* host = view();
    QWidget* incoming = controller->view();
    incoming->setParent(host);
    incoming->setGeometry(host->rect());
    incoming->show();
    host->installEventFilter(this);
    controller->viewDidInstall();
    // The delegate is told only if the QObject also implements TQFilterbarControllerDelegate.
    if (auto* delegate = dynamic_cast<TQFilterbarControllerDelegate*>(m_delegate.data()))
        delegate->filterbarControllerDidSwitchToController(this, controller);
    NotificationCenter::defaultCenter().post(TQFloatingWindow::kQuickShareDialogShouldDetachNotification,
                                             static_cast<QObject*>(host->window()));
}

int TQFilterbarController::indexOfButton(QAbstractButton* button) const
{
    return m_filterbar && button ? m_filterbar->indexOfButton(button) : -1;
}

bool TQFilterbarController::radiobarShouldActivateButton(TQRadioButtonbar*, QAbstractButton* button)
{
    const int index = indexOfButton(button);
    // A button beyond the list may still activate; the other callbacks then leave the body as it
    // is.
    if (index < 0 || index >= m_controllers.size()) {
        TQLog("E: Number of controllers less then number of buttons");
        return true;
    }
    if (auto* delegate = dynamic_cast<TQFilterbarControllerDelegate*>(m_delegate.data()))
        return delegate->filterbarControllerShouldSwitchToController(this, m_controllers.at(index).data());
    return true;
}

void TQFilterbarController::radiobarWillDeactivateButton(TQRadioButtonbar*, QAbstractButton* button)
{
    const int index = indexOfButton(button);
    // A button without a controller was never installed: the one before it stays the outgoing one.
    if (!m_controllers.isEmpty() && index >= 0 && index < m_controllers.size())
        m_previousSelection = index;
}

void TQFilterbarController::radiobarDidActivateButton(TQRadioButtonbar*, QAbstractButton* button)
{
    if (m_controllers.isEmpty())
        return;
    const int index = indexOfButton(button);
    // A button without a controller keeps the body as it is.
    if (index >= 0 && index < m_controllers.size())
        installController(m_controllers.at(index));
}

bool TQFilterbarController::eventFilter(QObject* watched, QEvent* event)
{
    // The installed body follows the size of the view.
    if (isViewLoaded() && watched == view() && event->type() == QEvent::Resize)
        if (TQViewController* current = currentController(); current && current->isViewLoaded())
            current->view()->setGeometry(view()->rect());
    return TQViewController::eventFilter(watched, event);
}

} // namespace tavrel

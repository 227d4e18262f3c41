/*
 * Builds a standalone window with a fixed-height title toolbar above a host view, and runs a
 * navigation stack inside the host whose root is the controller given to setController. The stack
 * uses the title toolbar as its toolbar, and its view is a child of the host view that the event
 * filter resizes to the host on every resize. Replacing the root runs the old one through its
 * uninstall callbacks before the new one is installed from the bottom. Closing the window deletes
 * this controller, and the destructor deletes the current root.
 */
#include "chrome/TQUtilityWindowController.h"

#include "chrome/TQFloatingTitlebar.h"
#include "controls/TQHostView.h"
#include "platform/ui/ImageRegistry.h"
#include "platform/ui/MessageNames.h"
#include "window/TQNavigationController.h"
#include "window/TQViewController.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

namespace tavrel {

// The whole widget tree and both event filters are in place before setWindow hands the window to
// the base class, and awakeFromNib runs only after that.
TQUtilityWindowController::TQUtilityWindowController()
{
    auto* window = new QWidget(nullptr, Qt::Window);
    window->setObjectName(QStringLiteral("UtilityWindow"));
    window->resize(420, 480);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The bar keeps a fixed kTitlebarHeight, so the host view, added with stretch factor 1, takes
    // all the remaining height.
    m_titleToolbar = new TQFloatingTitlebar(window);
    m_titleToolbar->setFixedHeight(kTitlebarHeight);
    m_titleToolbar->setBackgroundImage(ImageRegistry::pixmap(QStringLiteral("title_background")));
    m_hostView = new TQHostView(window);
    layout->addWidget(m_titleToolbar);
    layout->addWidget(m_hostView, 1);
    m_navigation = new TQNavigationController(this);
    m_navigation->setToolbar(m_titleToolbar);
    m_navigation->view()->setParent(m_hostView);
    // Both filters feed eventFilter: the window for its Close event, the host view for its
    // resizes.
    window->installEventFilter(this);
    m_hostView->installEventFilter(this);
    setWindow(window);
    awakeFromNib();
}

TQUtilityWindowController::~TQUtilityWindowController()
{
    // m_controller is a QPointer, so a root already destroyed elsewhere reads as null here and
    // nothing is deleted twice.
    delete m_controller.data();
}

void TQUtilityWindowController::setController(TQViewController* controller)
{
    // Setting the current root again does nothing, so a repeated call cannot uninstall and delete
    // the controller it is about to install.
    if (controller == m_controller)
        return;
    if (TQViewController* old = m_controller) {
        // The stack lets go of the old root and of what was pushed above it, back buttons included.
        m_navigation->setCurrentController(nullptr);
        // The old root hears viewWillUninstall while its view is still in place and
        // viewDidUninstall after it is detached and unlinked from the stack; deleteLater defers
        // its deletion to a later turn of the event loop.
        old->viewWillUninstall();
        old->view()->hide();
        old->view()->setParent(nullptr);
        old->setNavigationController(nullptr);
        old->viewDidUninstall();
        old->deleteLater();
    }
    m_controller = controller;
    if (!controller)
        return;
    // Taking the root as a Qt child makes this window controller its owner.
    controller->setParent(this);
    // The stack's view is sized to the host before the install, so the root is laid out at the
    // host's current size rather than waiting for the next Resize event.
    m_navigation->view()->setGeometry(m_hostView->rect());
    // The first root of an empty stack is placed at once and installed.
    m_navigation->installControllerFromBottom(controller);
}

QRect TQUtilityWindowController::windowWillPositionSheet(QWidget*, const QRect& proposed) const
{
    // Only the vertical position changes: with the 36-point bar a proposed sheet moves down 36 −
    // 22 = 14 points, keeping its x and size.
    return proposed.translated(0, kTitlebarHeight - 22);
}

const CommandTable& TQUtilityWindowController::commands()
{
    // Built once on first use; share is the only command this table maps.
    static const CommandTable table =
        CommandTableOf<TQUtilityWindowController>().on(Commands::share, &TQUtilityWindowController::share);
    return table;
}

void TQUtilityWindowController::share(QObject* sender)
{
    // Without a root the share command does nothing.
    if (m_controller)
        m_controller->share(sender);
}

void TQUtilityWindowController::showWindow(QObject* sender)
{
    if (QWidget* window = this->window()) {
        // A window without a screen falls back to the primary screen; with no screen at all it
        // keeps its position and is just shown.
        const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
        if (screen) {
            QRect frame = window->frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            window->move(frame.topLeft());
        }
    }
    TQWindowController::showWindow(sender);
}

bool TQUtilityWindowController::eventFilter(QObject* watched, QEvent* event)
{
    // The stack's area fills the host; the stack keeps its top view filling it.
    if (watched == m_hostView && event->type() == QEvent::Resize)
        m_navigation->view()->setGeometry(m_hostView->rect());
    // The window's closing is the end of its controller.
    if (watched == window() && event->type() == QEvent::Close && event->isAccepted())
        deleteLater();
    return TQWindowController::eventFilter(watched, event);
}

} // namespace tavrel

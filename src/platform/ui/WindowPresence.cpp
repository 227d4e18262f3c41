#include "platform/ui/WindowPresence.h"

#include <QWidget>

namespace tavrel {

bool WindowPresence::isOnScreen(const QWidget* window)
{
    return window && window->isVisible() && !window->isMinimized();
}

void WindowPresence::bringToFront(QWidget* window)
{
    if (!window)
        return;
    if (window->isMinimized())
        window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace tavrel

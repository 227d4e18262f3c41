#include "window/TQFloatingContentController.h"

#include <QLayout>
#include <algorithm>

namespace tavrel {

TQFloatingContentController::TQFloatingContentController(const QString& nibName, QObject* parent)
    : TQViewController(nibName, parent)
{}

TQFloatingContentController::~TQFloatingContentController() = default;

void TQFloatingContentController::setWindow(TQFloatingWindow* window)
{
    if (window == m_window)
        return;
    if (m_window)
        disconnect(m_window, &TQFloatingWindow::windowWillClose, this, nullptr);
    m_window = window;
    // A close the delegate refused (a question asked first) is no close.
    if (window)
        connect(window, &TQFloatingWindow::windowWillClose, this, [this] { onWindowWillClose(); });
}

void TQFloatingContentController::close(QObject*)
{
    if (m_window)
        m_window->close();
}

void TQFloatingContentController::fitWindowToContent(bool mayShrink)
{
    if (!m_window || !isViewLoaded())
        return;
    QWidget* content = view();
    QLayout* layout = content->layout();
    if (!layout)
        return;
    layout->activate();
    const int needed = layout->hasHeightForWidth() ? layout->totalHeightForWidth(content->width())
                                                   : layout->totalSizeHint().height();
    const int change = std::max(needed, layout->totalMinimumSize().height()) - content->height();
    if (change == 0 || (change < 0 && !mayShrink))
        return;
    m_window->setFrame(m_window->frame().adjusted(0, 0, 0, change));
}

void TQFloatingContentController::onWindowWillClose()
{
    if (!m_shouldReleaseOnWindowClose || m_released)
        return;
    m_released = true;
    // The window goes with its controller, after the close has been handled. A controller the window
    // holds (its child, or a child of its view) goes with the window and with nothing else.
    bool heldByWindow = false;
    for (QObject* owner = parent(); owner && !heldByWindow; owner = owner->parent())
        heldByWindow = owner == m_window.data();
    if (m_window)
        m_window->deleteLater();
    if (!heldByWindow)
        deleteLater();
}

} // namespace tavrel

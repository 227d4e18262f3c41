/*
 * Implements the single preview window, a lazily made top-level widget holding a
 * DocumentPreviewView whose content comes from whichever controller is set. reloadData asks the
 * controller for its first item and chooses the loading page, the error page or a local file by
 * the item's URL. Key presses go first to closing, then to the controller, then to the view's
 * scrolling. Setting another controller, closing and destruction each tell the controller that
 * loses the window to let go. Closing hides the window rather than deleting it, so the shared
 * instance is kept.
 */
#include "documents/TQPreviewPanel.h"

#include "controls/DocumentPreviewView.h"
#include "lists/TQPreviewItemAdapter.h"
#include "platform/ui/StringTable.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

namespace tavrel {

namespace {

// Held by QPointer, so it turns null if the panel is deleted and the next request makes a new one.
QPointer<TQPreviewPanel> sharedPanel;

} // namespace

TQPreviewPanel* TQPreviewPanel::sharedPreviewPanel()
{
    if (!sharedPanel)
        sharedPanel = new TQPreviewPanel;
    return sharedPanel;
}

TQPreviewPanel* TQPreviewPanel::existingPreviewPanel()
{
    return sharedPanel;
}

TQPreviewPanel::TQPreviewPanel() : QWidget(nullptr, Qt::Window)
{
    setObjectName(QStringLiteral("previewPanel"));
    // With this off, close() only hides the window and the one instance survives.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(StringTable::text(QStringLiteral("Preview")));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new DocumentPreviewView(this);
    // The keys are the window's (Space closes it, the arrows walk the list): no part of the page,
    // its text, its pages or its Open button, takes the focus from it.
    m_view->setFocusPolicy(Qt::NoFocus);
    // Covers the children the view has at this point.
    for (QWidget* part : m_view->findChildren<QWidget*>())
        part->setFocusPolicy(Qt::NoFocus);
    // The controller is looked up at click time, since it can change or be cleared after
    // construction.
    m_view->setOpenHandler([this] {
        if (m_controller)
            m_controller->openPreviewItem();
    });
    layout->addWidget(m_view);
    setFocusPolicy(Qt::StrongFocus);
    // The starting size; keepOnScreen shrinks it on a smaller screen.
    resize(720, 560);
}

TQPreviewPanel::~TQPreviewPanel()
{
    if (m_controller)
        m_controller->endPreviewPanelControl();
}

void TQPreviewPanel::setController(TQPreviewPanelController* controller)
{
    // Setting the same controller again does nothing, so it is not told that it lost the window.
    if (m_controller == controller)
        return;
    TQPreviewPanelController* previous = m_controller;
    // The field changes before the old controller is told, so a call back into the panel already
    // sees the new controller.
    m_controller = controller;
    if (previous)
        previous->endPreviewPanelControl();
}

void TQPreviewPanel::reloadData()
{
    std::shared_ptr<TQPreviewItemAdapter> item;
    // Only the first item is shown; no controller or no items clears the view, the URL and the
    // title.
    if (m_controller && m_controller->numberOfPreviewItems() > 0)
        item = m_controller->previewItemAtIndex(0);
    if (!item) {
        m_url = QUrl();
        m_title.clear();
        m_view->clear();
        return;
    }
    m_url = item->previewItemURL();
    m_title = item->previewItemTitle();
    setWindowTitle(m_title.isEmpty() ? StringTable::text(QStringLiteral("Preview")) : m_title);
    // The two page addresses are not local files, so they are tested first; any other non-local
    // URL shows the error page.
    if (m_url == kLoadingPageURL)
        m_view->showLoading(m_title);
    else if (m_url == kErrorPageURL || !m_url.isLocalFile())
        m_view->showError(m_title);
    else
        m_view->showFile(m_url.toLocalFile(), m_title);
}

void TQPreviewPanel::makeKeyAndOrderFront()
{
    keepOnScreen();
    show();
    raise();
    activateWindow();
    setFocus(Qt::ActiveWindowFocusReason);
}

void TQPreviewPanel::keepOnScreen()
{
    // Falls back to the primary screen; with no screen at all nothing changes.
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    // The window manager's frame comes on top of the inside; before the window was first shown its size
    // is not known, and a tenth of the screen is left for it.
    const QSize frame = frameGeometry().size() - geometry().size();
    // Example: a 1920x1080 free area and no known frame allow at most 1728x972, so 720x560 stays
    // as it is; a 2x32 frame allows 1918x1048.
    const QSize inside = size().boundedTo(frame.isEmpty() ? room.size() * 9 / 10 : room.size() - frame);
    if (inside != size())
        resize(inside);
    // A window never shown nor placed is placed by the window manager, within the screen.
    if (!windowHandle() && !testAttribute(Qt::WA_Moved))
        return;
    QRect placed = frameGeometry();
    // Each edge is clamped so the frame stays inside the free area; qMax pins a frame wider than
    // the area to its left edge. Example: left 0, right 1919 and a width of 720 allow left
    // positions 0 to 1200.
    placed.moveLeft(qBound(room.left(), placed.left(), qMax(room.left(), room.right() - placed.width() + 1)));
    placed.moveTop(qBound(room.top(), placed.top(), qMax(room.top(), room.bottom() - placed.height() + 1)));
    if (placed.topLeft() != frameGeometry().topLeft())
        move(placed.topLeft());
}

void TQPreviewPanel::center()
{
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = frameGeometry();
    // Centres the frame, not the inside, on the screen's free area.
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

void TQPreviewPanel::closePanel()
{
    close();
}

void TQPreviewPanel::keyPressEvent(QKeyEvent* event)
{
    // Space and Escape close the window before the controller sees the key, so no controller can
    // take them.
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Escape) {
        closePanel();
        return;
    }
    if (m_controller && m_controller->previewPanelHandleEvent(event))
        return;
    if (m_view->scrollByKey(event))
        return;
    // Keys that neither the controller nor the view's scrolling used get QWidget's default
    // handling.
    QWidget::keyPressEvent(event);
}

void TQPreviewPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The controller hears of the resize after the base class has handled it.
    if (m_controller)
        m_controller->previewPanelDidResize();
}

void TQPreviewPanel::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    // Dropping the controller tells it to let go; clearing the view leaves the hidden window
    // holding no document.
    setController(nullptr);
    m_view->clear();
}

} // namespace tavrel

/*
 * Finds the main window controller for a widget and shows quick-share content either through it or
 * in a free-standing floating window centred over the widget's window. It also checks whether a
 * dialog of a given width fits beside a window, and puts up a close-or-stay alert sheet that calls
 * back only when the user confirms closing, never stacking a second sheet on the same window.
 */
#include "common/QuickShareDialogs.h"

#include "controls/TQFloatingWindow.h"
#include "platform/ui/Alert.h"
#include "platform/ui/FloatingWindows.h"
#include "platform/ui/StringTable.h"
#include "window/TQFloatingContentController.h"
#include "window/TQMainWindow.h"
#include "window/TQMainWindowController.h"

#include <QApplication>
#include <QMessageBox>

namespace tavrel {

TQMainWindowController* QuickShareDialogs::mainController(QWidget* from)
{
    // Walks up from the widget's window through the windows of its parent widgets, so a window
    // owned by the main window finds it; failing that, any visible main window with a delegate is
    // used, and null comes back when there is none.
    for (QWidget* widget = from ? from->window() : nullptr; widget;
         widget = widget->parentWidget() ? widget->parentWidget()->window() : nullptr) {
        if (auto* main = qobject_cast<TQMainWindow*>(widget))
            return main->delegate();
    }
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* main = qobject_cast<TQMainWindow*>(widget); main && main->isVisible() && main->delegate())
            return main->delegate();
    return nullptr;
}

QWidget* QuickShareDialogs::showQuickShareDialog(QWidget* from, TQFloatingContentController* controller,
                                                 const QVariantList& selection, const QPoint& point)
{
    if (!controller)
        return nullptr;
    // Without a main window controller the content still shows, in a window of its own.
    if (TQMainWindowController* main = mainController(from))
        return main->showQuickShareDialogForContent(controller->view(), controller, selection, point);
    return showCentred(from, controller);
}

QPoint QuickShareDialogs::pointBesideWindow(QWidget* from, const QPoint& point, const QSize& dialogSize)
{
    QWidget* window = from ? from->window() : nullptr;
    // A null point, or a widget with no window, comes back unchanged.
    if (point.isNull() || !window)
        return point;
    const QRect screen = FloatingWindows::availableGeometry(window);
    const QRect frame = window->frameGeometry();
    // The panel, its arrow and its shadow.
    const int needed = dialogSize.width() + 2 * TQFloatingWindow::kShadowMargin + 20;
    const bool fitsRight = frame.right() + 2 + needed <= screen.right();
    const bool fitsLeft = frame.left() - 2 - needed >= screen.left();
    return fitsRight || fitsLeft ? point : QPoint();
}

void QuickShareDialogs::askBeforeClosing(QWidget* window, std::function<void()> close)
{
    askBeforeClosing(window, std::move(close), ClosingQuestion());
}

void QuickShareDialogs::askBeforeClosing(QWidget* window, std::function<void()> close,
                                         const ClosingQuestion& question)
{
    // A second way of closing while a sheet is up (a click outside again) asks nothing more: the
    // sheet already waits for its answer, and comes to the front.
    if (window)
        for (QMessageBox* sheet : window->findChildren<QMessageBox*>(Qt::FindDirectChildrenOnly))
            if (sheet->isVisible()) {
                sheet->raise();
                sheet->activateWindow();
                return;
            }
    auto* alert = new Alert;
    alert->setMessageText(StringTable::text(QLatin1String(question.title)));
    alert->setDefaultButtonTitle(StringTable::text(QLatin1String(question.closeButton)));
    alert->setAlternateButtonTitle(StringTable::text(QLatin1String(question.stayButton)));
    alert->setInformativeText(StringTable::text(QLatin1String(question.message)));
    // The close callback moves into the sheet's handler and runs only for the default (close)
    // button; any other response leaves the window open.
    alert->beginSheet(window, [close = std::move(close)](int response, bool) {
        if (response == Alert::DefaultResponse)
            close();
    });
}

QWidget* QuickShareDialogs::showCentred(QWidget* from, TQFloatingContentController* controller,
                                        const QString& title)
{
    if (!controller)
        return nullptr;
    QWidget* content = controller->view();
    auto* window = new TQFloatingWindow(QRect(QPoint(), content->size()), title, 0);
    window->setContentView(content);
    controller->setWindow(window);
    controller->setShouldReleaseOnWindowClose(true);
    // The window owns its controller: one that nobody else holds goes with it.
    if (!controller->parent())
        controller->setParent(window);
    QPoint at;
    // Centres the new frame over the source window's frame: a 1000×800 frame at (100, 50) and a
    // 400×300 window give (400, 300); with no source window the point stays null.
    if (QWidget* over = from ? from->window() : nullptr) {
        const QRect frame = over->frameGeometry();
        at = QPoint(frame.x() + frame.width() / 2 - window->frame().width() / 2,
                    frame.y() + frame.height() / 2 - window->frame().height() / 2);
    }
    window->attachToWindow(nullptr, at);
    return window;
}

} // namespace tavrel

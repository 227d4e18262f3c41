#pragma once

#include <QObject>

namespace tavrel {

// A right press outside an open menu or other popup closes the popup, and on X11 Qt hands the press to
// nothing else: the row under it got no menu, and the user had to right-click again (or never saw why
// nothing opened). Where the platform does not replay such presses, this sends the widget under the
// press, once the popup has closed, the context menu event the press would have given it, as the
// desktop's lists do. Installed once for the application by UiPlatform::initialize().
class ContextMenuReplay : public QObject
{
    Q_OBJECT
public:
    static ContextMenuReplay* instance();
    // Whether presses are replayed: by default where the platform does not replay them itself (X11).
    static bool isEnabled();
    static void setEnabled(bool enabled);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ContextMenuReplay();
    static void deliver(const QPoint& globalPosition, Qt::KeyboardModifiers modifiers);
    bool m_enabled = false;
};

} // namespace tavrel

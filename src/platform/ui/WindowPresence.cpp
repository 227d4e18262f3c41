/*
 * Answers whether a top-level window is on the screen, on top or covered, and brings one to the
 * front. Coverage comes from a test's probe when one is set, and otherwise from X11. The window
 * manager's stacking list on the root window is read, and each window above this one is checked
 * for its state, its type and whether its viewable area meets this window's area. Each helper
 * makes one synchronous request and frees its reply through an owning pointer; a failed request
 * reads as nothing, so the answer falls back to not covered.
 */
#include "platform/ui/WindowPresence.h"

#include <QGuiApplication>
#include <QRect>
#include <QSet>
#include <QWidget>
#include <QWindow>
#include <memory>
#include <xcb/xcb.h>

namespace tavrel {

namespace {

WindowPresence::CoverProbe& coverProbe()
{
    // Empty until a test sets one; an empty function tests false, so isCovered falls through to
    // the X11 answer.
    static WindowPresence::CoverProbe probe;
    return probe;
}

// Replies of xcb are allocated with malloc and are the caller's to release with free.
template <typename Reply> using ReplyPtr = std::unique_ptr<Reply, decltype(&free)>;

template <typename Reply> ReplyPtr<Reply> owned(Reply* reply)
{
    return ReplyPtr<Reply>(reply, &free);
}

xcb_atom_t atomNamed(xcb_connection_t* connection, const char* name)
{
    // Passing 1 asks only for an existing atom: a name the server has never interned gives
    // XCB_ATOM_NONE instead of creating one, and listProperty then reads nothing.
    const auto reply = owned(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, uint16_t(qstrlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The atoms or windows a property of the window holds.
QList<quint32> listProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                            xcb_atom_t type)
{
    QList<quint32> values;
    if (property == XCB_ATOM_NONE)
        return values;
    // The length is counted in 32-bit units, so at most 16384 values are read; a reply of any
    // other format gives an empty list.
    const auto reply = owned(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, type, 0, 16384), nullptr));
    if (!reply || reply->format != 32)
        return values;
    const auto* data = static_cast<const quint32*>(xcb_get_property_value(reply.get()));
    // The value length is in bytes, four for each 32-bit value.
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    for (int i = 0; i < count; ++i)
        values.append(data[i]);
    return values;
}

// The window's area on the root window; empty when it is not viewable.
QRect viewableArea(xcb_connection_t* connection, xcb_window_t window, xcb_window_t root)
{
    const auto attributes = owned(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr));
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
        return {};
    const auto geometry =
        owned(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    // The geometry's position is relative to the parent, which a window manager's frame can make
    // differ from the root; translating the origin gives the position on the root.
    const auto origin = owned(xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, window, root, 0, 0), nullptr));
    if (!geometry || !origin)
        return {};
    return QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
}

// The window manager's stacking order names the managed windows bottom first: a window of another
// program above this one that shares part of its area covers it. Panels and the desktop do not count
// (a tray's panel stays above every window), nor do minimised windows or the program's own.
bool coveredOnX11(const QWidget* window)
{
    // A window without a native handle has no X window to look up yet.
    if (QGuiApplication::platformName() != QStringLiteral("xcb") || !window->windowHandle())
        return false;
    const auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return false;
    const xcb_window_t root = screen->root;
    const xcb_window_t own = xcb_window_t(window->windowHandle()->winId());
    const QList<quint32> stacking =
        listProperty(connection, root, atomNamed(connection, "_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW);
    // A window the manager does not list is not managed, and it is not counted as covered.
    const qsizetype at = stacking.indexOf(own);
    if (at < 0)
        return false;
    const QRect area = viewableArea(connection, own, root);
    if (area.isEmpty())
        return false;
    QSet<quint32> programs;
    // handle() is checked first so that winId() does not create a native window for a window that
    // has none.
    for (QWindow* each : QGuiApplication::allWindows())
        if (each->handle())
            programs.insert(quint32(each->winId()));
    const xcb_atom_t type = atomNamed(connection, "_NET_WM_WINDOW_TYPE");
    const QList<quint32> ignoredTypes{atomNamed(connection, "_NET_WM_WINDOW_TYPE_DOCK"),
                                      atomNamed(connection, "_NET_WM_WINDOW_TYPE_DESKTOP")};
    const xcb_atom_t state = atomNamed(connection, "_NET_WM_STATE");
    const xcb_atom_t hidden = atomNamed(connection, "_NET_WM_STATE_HIDDEN");
    // The list is bottom first, so only the entries after this window's index stand above it.
    for (qsizetype i = at + 1; i < stacking.size(); ++i) {
        const xcb_window_t above = stacking.at(i);
        if (programs.contains(above))
            continue;
        bool ignored = listProperty(connection, above, state, XCB_ATOM_ATOM).contains(hidden);
        for (quint32 kind : listProperty(connection, above, type, XCB_ATOM_ATOM))
            ignored = ignored || ignoredTypes.contains(kind);
        if (!ignored && viewableArea(connection, above, root).intersects(area))
            return true;
    }
    return false;
}

} // namespace

bool WindowPresence::isOnScreen(const QWidget* window)
{
    return window && window->isVisible() && !window->isMinimized();
}

bool WindowPresence::isOnTop(const QWidget* window)
{
    // isCovered, with its round trips to the X server, runs last, and only for a visible, active
    // window.
    return isOnScreen(window) && window->isActiveWindow() && !isCovered(window);
}

bool WindowPresence::isCovered(const QWidget* window)
{
    if (!window)
        return false;
    if (const CoverProbe& probe = coverProbe())
        return probe(window);
    return coveredOnX11(window);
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

void WindowPresence::setCoverProbeForTesting(CoverProbe probe)
{
    coverProbe() = std::move(probe);
}

} // namespace tavrel

#pragma once

#include <functional>

class QWidget;

namespace tavrel {

// Bringing a top-level window back as the user asked for it: a minimised window is on no screen, so
// showing and raising it is not enough; it is restored too, keeping whether it was maximised or full
// screen. Main thread only.
class WindowPresence
{
public:
    // Shown and not minimised: the window is on the screen for the user.
    static bool isOnScreen(const QWidget* window);
    // On the screen, active and under no other program's window: the user sees all of it on top. A
    // window another one covers is on the screen and may still be the active one.
    static bool isOnTop(const QWidget* window);
    // Whether a window of another program stands over part of it, by the window system's stacking
    // order (X11); elsewhere, or when the window system does not say, it is not covered.
    static bool isCovered(const QWidget* window);
    // Shows the window, restored from a minimised state, raised and made active.
    static void bringToFront(QWidget* window);

    // Tests answer whether a window is covered themselves; an empty function restores the window
    // system's answer.
    using CoverProbe = std::function<bool(const QWidget*)>;
    static void setCoverProbeForTesting(CoverProbe probe);
};

} // namespace tavrel

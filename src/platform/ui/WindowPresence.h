#pragma once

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
    // Shows the window, restored from a minimised state, raised and made active.
    static void bringToFront(QWidget* window);
};

} // namespace tavrel

#pragma once

#include <QString>
#include <functional>

namespace tavrel {

// The desktop's opener (xdg-open) run on a file and watched from the application's thread until it
// ends, however long that takes: its exit status is its only answer, and it may come seconds later
// (one desktop needs four to say that nothing opens the kind). One that runs on has started an
// application, which it may wait for; it is neither reported nor ended. Openers still running when
// the application object goes are ended then without a word (the applications they started live on).
class DesktopOpener
{
public:
    // The exit status of a failed opener; -1 when it did not start or crashed.
    using Failed = std::function<void(int exitStatus)>;

    // The opener's program on the PATH; empty when there is none.
    static QString program();
    // Starts the program with the file on the application's thread (later, when called from
    // another) and calls `failed` there if it ends with an error. False without an application
    // object, whose thread would watch it.
    static bool open(const QString& program, const QString& file, Failed failed);
    // The openers started that have not ended yet.
    static int runningCount();
};

} // namespace tavrel

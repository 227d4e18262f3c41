#pragma once

#include "platform/runtime/Timing.h"

#include <QUrl>
#include <functional>

namespace tavrel {

// Opens a web address in the user's browser through the desktop's opener (xdg-open), started with an
// argument list. Qt's own opening says only whether the opener started, not whether it found a browser;
// this one watches the opener and tells when it fails. A few openers run at once and the others wait
// their turn: hundreds started together (a Return on a whole list) would stall the desktop. Main thread
// only.
class WebLinkOpener
{
public:
    struct Failure
    {
        bool started = false; // false: there is no opener to run
        int exitCode = -1;    // the opener's exit status; -1 when it did not start or crashed
    };
    using FailureHandler = std::function<void(const Failure&)>;
    using SettledHandler = std::function<void()>;

    // The opener's exit status when no browser is set up ("no method available").
    static constexpr int kNoBrowserExitCode = 3;
    // How many openers run at once.
    static constexpr int kRunningAtOnce = 4;
    // An opener still running after this is left to run (it may wait for the browser it started)
    // and gives its turn to the next.
    static inline const Timing kTurnTime{"webLinkOpenerTurn", 3000};

    // Starts the opener once it has its turn; `failed` runs when it could not start or ended with an
    // error, then `settled` once it has ended or given its turn away (a failure after that comes
    // after `settled`). An opener that keeps running is left to run, also after this program ends.
    static void openURL(const QUrl& url, FailureHandler failed, SettledHandler settled = {});
    // The openers waiting for their turn, and those holding one.
    static int waitingCount();
    static int runningCount();
};

} // namespace tavrel

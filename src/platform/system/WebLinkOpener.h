#pragma once

#include <QUrl>
#include <functional>

namespace tavrel {

// Opens a web address in the user's browser through the desktop's opener (xdg-open), started with an
// argument list. Qt's own opening says only whether the opener started, not whether it found a browser;
// this one watches the opener and tells when it fails.
class WebLinkOpener
{
public:
    struct Failure
    {
        bool started = false; // false: there is no opener to run
        int exitCode = -1;    // the opener's exit status; -1 when it did not start or crashed
    };
    using FailureHandler = std::function<void(const Failure&)>;

    // The opener's exit status when no browser is set up ("no method available").
    static constexpr int kNoBrowserExitCode = 3;

    // Starts the opener from the calling thread, whose event loop `failed` runs on when the opener could
    // not start or ended with an error. An opener that keeps running (it may wait for the browser it
    // started) is left to run, also after this program ends.
    static void openURL(const QUrl& url, FailureHandler failed);
};

} // namespace tavrel

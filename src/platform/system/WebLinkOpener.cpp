#include "platform/system/WebLinkOpener.h"

#include "platform/system/TQLog.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTimer>
#include <deque>
#include <memory>
#include <mutex>
#include <set>

namespace tavrel {

namespace {

// The openers still running: never destroyed under a browser they run, and reachable until they end.
std::mutex g_runningMutex;
std::set<QProcess*> g_running;

struct Request
{
    QString address;
    WebLinkOpener::FailureHandler failed;
    WebLinkOpener::SettledHandler settled;
};
// Main thread: those waiting for a turn, and the turns held.
std::deque<Request> g_waiting;
int g_turnsHeld = 0;
bool g_nextQueued = false;

void forget(QProcess* process)
{
    {
        std::lock_guard lock(g_runningMutex);
        g_running.erase(process);
    }
    process->deleteLater();
}

void startWaiting();

// After the event that gave a turn back, never from inside it: an opener that fails to start at
// once must not start the next from within its own start.
void startWaitingSoon()
{
    if (g_nextQueued || g_waiting.empty())
        return;
    g_nextQueued = true;
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        g_nextQueued = false;
        startWaiting();
    });
}

void start(Request request)
{
    ++g_turnsHeld;
    auto* process = new QProcess;
    {
        std::lock_guard lock(g_runningMutex);
        g_running.insert(process);
    }
    // Nothing is read from it: a browser it runs must never block on a full pipe, nor lose it when we end.
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    auto holdsTurn = std::make_shared<bool>(true);
    const auto giveTurnBack = [holdsTurn, settled = request.settled] {
        if (!std::exchange(*holdsTurn, false))
            return;
        --g_turnsHeld;
        if (settled)
            settled();
        startWaitingSoon();
    };
    QTimer::singleShot(int(WebLinkOpener::kTurnTime.milliseconds()), process, giveTurnBack);
    const QString address = request.address;
    const WebLinkOpener::FailureHandler failed = request.failed;
    QObject::connect(process, &QProcess::finished, process,
                     [process, failed, address, giveTurnBack](int exitCode, QProcess::ExitStatus status) {
                         if (status != QProcess::NormalExit || exitCode != 0) {
                             TQLog("E: The browser did not open %@ (exit status %d)", address,
                                   status == QProcess::NormalExit ? exitCode : -1);
                             if (failed)
                                 failed({true, status == QProcess::NormalExit ? exitCode : -1});
                         }
                         giveTurnBack();
                         forget(process);
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, failed, address, giveTurnBack](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart)
                             return;
                         TQLog("E: No opener to open %@ in the browser: %@", address, process->errorString());
                         if (failed)
                             failed({false, -1});
                         giveTurnBack();
                         forget(process);
                     });
    process->start(QStringLiteral("xdg-open"), {address});
}

void startWaiting()
{
    while (g_turnsHeld < WebLinkOpener::kRunningAtOnce && !g_waiting.empty()) {
        Request next = std::move(g_waiting.front());
        g_waiting.pop_front();
        start(std::move(next));
    }
}

} // namespace

void WebLinkOpener::openURL(const QUrl& url, FailureHandler failed, SettledHandler settled)
{
    g_waiting.push_back({url.toString(QUrl::FullyEncoded), std::move(failed), std::move(settled)});
    startWaiting();
}

int WebLinkOpener::waitingCount()
{
    return int(g_waiting.size());
}

int WebLinkOpener::runningCount()
{
    return g_turnsHeld;
}

} // namespace tavrel

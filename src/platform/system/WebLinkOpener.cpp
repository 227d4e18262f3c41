#include "platform/system/WebLinkOpener.h"

#include "platform/system/TQLog.h"

#include <QProcess>
#include <mutex>
#include <set>

namespace tavrel {

namespace {

// The openers still running: never destroyed under a browser they run, and reachable until they end.
std::mutex g_runningMutex;
std::set<QProcess*> g_running;

void forget(QProcess* process)
{
    {
        std::lock_guard lock(g_runningMutex);
        g_running.erase(process);
    }
    process->deleteLater();
}

} // namespace

void WebLinkOpener::openURL(const QUrl& url, FailureHandler failed)
{
    auto* process = new QProcess;
    {
        std::lock_guard lock(g_runningMutex);
        g_running.insert(process);
    }
    // Nothing is read from it: a browser it runs must never block on a full pipe, nor lose it when we end.
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    const QString address = url.toString(QUrl::FullyEncoded);
    QObject::connect(process, &QProcess::finished, process,
                     [process, failed, address](int exitCode, QProcess::ExitStatus status) {
                         if (status != QProcess::NormalExit || exitCode != 0) {
                             TQLog("E: The browser did not open %@ (exit status %d)", address,
                                   status == QProcess::NormalExit ? exitCode : -1);
                             if (failed)
                                 failed({true, status == QProcess::NormalExit ? exitCode : -1});
                         }
                         forget(process);
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, failed, address](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart)
                             return;
                         TQLog("E: No opener to open %@ in the browser: %@", address, process->errorString());
                         if (failed)
                             failed({false, -1});
                         forget(process);
                     });
    process->start(QStringLiteral("xdg-open"), {address});
}

} // namespace tavrel

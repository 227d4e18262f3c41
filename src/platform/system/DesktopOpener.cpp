#include "platform/system/DesktopOpener.h"

#include "platform/runtime/ThreadDispatch.h"
#include "platform/system/TQLog.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <atomic>

namespace tavrel {

namespace {

std::atomic<int> g_running{0};

// Owns the running openers on the application's thread and goes with the application object.
class RunningOpeners : public QObject
{
public:
    // Main thread only.
    static RunningOpeners* instance()
    {
        static QPointer<RunningOpeners> shared;
        if (!shared)
            shared = new RunningOpeners(QCoreApplication::instance());
        return shared;
    }

    ~RunningOpeners() override
    {
        // The program ends: nobody is left to hear them, and only the openers end, not what they
        // started.
        for (QProcess* process : std::as_const(m_running)) {
            process->disconnect();
            process->kill();
            process->waitForFinished(1000);
            --g_running;
        }
    }

    void add(QProcess* process) { m_running.insert(process); }
    // Whether it was still counted as running.
    bool remove(QProcess* process) { return m_running.remove(process); }

private:
    using QObject::QObject;
    QSet<QProcess*> m_running;
};

void start(const QString& program, const QString& file, const DesktopOpener::Failed& failed)
{
    RunningOpeners* openers = RunningOpeners::instance();
    auto* process = new QProcess(openers);
    openers->add(process);
    // Nothing is read from it: an application it runs must never block on a full pipe.
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->setWorkingDirectory(QFileInfo(file).absolutePath());
    const auto ended = [openers, process, failed, file](int status) {
        if (!openers->remove(process))
            return;
        --g_running;
        process->deleteLater();
        if (status == 0)
            return;
        TQLog("E: The desktop opener did not open %@: exit status %d", file, status);
        if (failed)
            failed(status);
    };
    QObject::connect(process, &QProcess::finished, process, [ended](int exitCode, QProcess::ExitStatus how) {
        ended(how == QProcess::NormalExit ? exitCode : -1);
    });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [ended, process](QProcess::ProcessError error) {
                         // Only a start that failed ends without "finished".
                         if (error != QProcess::FailedToStart)
                             return;
                         TQLog("E: The desktop opener did not start: %@", process->errorString());
                         ended(-1);
                     });
    process->start(program, {file});
}

} // namespace

QString DesktopOpener::program()
{
    return QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
}

bool DesktopOpener::open(const QString& program, const QString& file, Failed failed)
{
    if (!QCoreApplication::instance())
        return false;
    ++g_running;
    ThreadDispatch::performOnMainThread([program, file, failed] { start(program, file, failed); }, false);
    return true;
}

int DesktopOpener::runningCount()
{
    return g_running;
}

} // namespace tavrel

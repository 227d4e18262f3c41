/*
 * Tells, at start, whether the previous run ended without quitting: startManager writes a
 * running-mark file and applicationWillTerminate removes it, so a mark found at start means the
 * last run never quit. Its last log lines are then saved as a timestamped report.
 * configureWithIdentifier belongs before startManager, since the delegate is captured at start.
 */
#include "app/CrashReporter.h"

#include "platform/system/Paths.h"
#include "platform/system/TQLog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMetaObject>
#include <QTimer>

namespace tavrel {

CrashReporter* CrashReporter::sharedManager()
{
    // Created on first call and never deleted.
    static CrashReporter* shared = new CrashReporter();
    return shared;
}

QString CrashReporter::crashReportsFolder()
{
    return Paths::stateHome() + QStringLiteral("/Tavrel/CrashReports");
}

QString CrashReporter::runningMarkFile()
{
    return Paths::stateHome() + QStringLiteral("/Tavrel/running");
}

void CrashReporter::configureWithIdentifier(const QString& identifier, const QString& companyName,
                                            CrashReportManagerDelegate* delegate)
{
    m_identifier = identifier;
    m_companyName = companyName;
    m_delegate = delegate;
    m_delegateObject = dynamic_cast<QObject*>(delegate);
}

void CrashReporter::startManager()
{
    if (m_started)
        return;
    m_started = true;
    // This check must come before the write below, which would otherwise always leave a mark to
    // find.
    if (QFile::exists(runningMarkFile()))
        keepReportOfLastRun();
    QDir().mkpath(QFileInfo(runningMarkFile()).absolutePath());
    QFile mark(runningMarkFile());
    if (mark.open(QIODevice::WriteOnly | QIODevice::Truncate))
        mark.write(QByteArray::number(QCoreApplication::applicationPid()));
    else
        TQLog("E: CrashReporter: cannot write %@: %@", runningMarkFile(), mark.errorString());

    // Both pointers are captured now. If the delegate is no QObject, or its object has been
    // destroyed, the call is skipped.
    QTimer::singleShot(0, this, [delegate = m_delegate, object = m_delegateObject] {
        if (delegate && object)
            delegate->showMainApplicationWindow();
    });
}

void CrashReporter::applicationWillTerminate()
{
    if (m_started)
        QFile::remove(runningMarkFile());
}

void CrashReporter::keepReportOfLastRun()
{
    m_didCrashInLastSession = true;
    QStringList lines;
    QFile log(Paths::logFile());
    if (log.open(QIODevice::ReadOnly)) {
        // The end of the log is enough: read only its last part.
        constexpr qint64 kTail = 256 * 1024;
        // For a 1 MiB log, reading starts 256 KiB before the end, so the first line kept may be
        // partial.
        if (log.size() > kTail)
            log.seek(log.size() - kTail);
        lines = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'));
        // A trailing newline yields an empty last element that counts among the 200.
        if (lines.size() > kReportedLogLines)
            lines = lines.mid(lines.size() - kReportedLogLines);
    }
    QDir().mkpath(crashReportsFolder());
    const QString report = crashReportsFolder() + QStringLiteral("/") +
                           QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss")) +
                           QStringLiteral(".log");
    QFile file(report);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(lines.join(QLatin1Char('\n')).toUtf8());
        // Set only when the report was written, though the log line below names the path either
        // way.
        m_lastCrashReport = report;
    }
    TQLog("E: CrashReporter: the last run ended without quitting; its last log lines are in %@", report);
}

void CrashReporter::resetForTesting()
{
    m_identifier.clear();
    m_companyName.clear();
    m_delegate = nullptr;
    m_delegateObject.clear();
    m_started = false;
    m_didCrashInLastSession = false;
    m_lastCrashReport.clear();
}

} // namespace tavrel

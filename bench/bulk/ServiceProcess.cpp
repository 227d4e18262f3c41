/*
 * Runs the service program as a child process and talks to it through its console on standard
 * input and output. start reads the first two lines the service prints, its base URL and its
 * owner's email. After that, command and count each send one line and gather the answer up to its
 * "." line, with every read going through readLine's deadline.
 */
#include "ServiceProcess.h"

#include "support/BenchHome.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QUrl>
#include <cstdio>

namespace tavrel::bench {

ServiceProcess::~ServiceProcess()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.closeWriteChannel(); // the console ends the service when its input closes
    // If the process has not exited after 30 s it is killed, and the second wait reaps it.
    if (!m_process.waitForFinished(30000)) {
        m_process.kill();
        m_process.waitForFinished(30000);
    }
}

bool ServiceProcess::start(int documents, int collections, int contacts)
{
    QString program = qEnvironmentVariable("TAVREL_LOCALSERVICE");
    if (program.isEmpty())
        program = QCoreApplication::applicationDirPath() +
                  QStringLiteral("/../tools/localservice/tavrel-localservice");
    if (!QFileInfo(program).isExecutable()) {
        std::fprintf(stderr, "no service program at %s\n", qPrintable(program));
        return false;
    }
    // Only standard output is read here; the child's error output goes straight to this program's
    // stderr.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The port actually used is not known in advance; it is read back from the URL in the first
    // line.
    m_process.start(program,
                    {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--seed"),
                     QStringLiteral("demo"), QStringLiteral("--documents"), QString::number(documents),
                     QStringLiteral("--collections"), QString::number(collections),
                     QStringLiteral("--contacts"), QString::number(contacts), QStringLiteral("--console")});
    if (!m_process.waitForStarted(30000))
        return false;
    baseUrl = QString::fromUtf8(readLine(600000));
    ownerEmail = QString::fromUtf8(readLine(30000));
    // A read that times out gives an empty line, so a missing port or email makes the start fail.
    return QUrl(baseUrl).port() > 0 && !ownerEmail.isEmpty();
}

QByteArrayList ServiceProcess::command(const QByteArray& line)
{
    m_process.write(line + '\n');
    QByteArrayList lines;
    for (;;) {
        const QByteArray answer = readLine(600000);
        if (answer == "." || m_process.state() == QProcess::NotRunning)
            return lines;
        lines.append(answer);
    }
}

qint64 ServiceProcess::count(const QByteArray& conditions)
{
    const QByteArrayList answer = command("count " + conditions);
    bool ok = false;
    // An empty answer gives an empty first line, which fails to parse and so yields -1; an answer
    // of "42" yields 42.
    const qint64 value = answer.value(0).toLongLong(&ok);
    return ok ? value : -1;
}

double ServiceProcess::peakRssMb() const
{
    const long kb = peakRssKbOf(m_process.processId());
    return kb < 0 ? -1 : kb / 1024.0;
}

QByteArray ServiceProcess::readLine(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!m_process.canReadLine()) {
        // The inner check keeps a line that arrived during the last wait. The max(1, …) stops the
        // wait from becoming -1, which would wait forever.
        if (m_process.state() == QProcess::NotRunning || deadline.hasExpired() ||
            !m_process.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime()))))
            if (!m_process.canReadLine())
                return {};
    }
    return m_process.readLine().trimmed();
}

} // namespace tavrel::bench

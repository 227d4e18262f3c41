// The whole program's resident memory on a large account: the real `tavrel` program, offscreen, in a
// process of its own, signs in to tavrel-localservice (in another) and synchronises the account for the
// first time; once its main window says the account's documents and the program has settled (its
// processor time stands still), its VmRSS and VmHWM are read. Then it is asked to quit and started
// again over the store it left, and read again once settled. Usage:
//   bench_memory [documents] [collections] [contacts]   (default 20000 200 2000)
// Prints first_sync_s (from the start to the documents shown), first_sync_rss_mb,
// first_sync_peak_rss_mb, start_s, start_rss_mb, start_peak_rss_mb; details on stderr. The program is
// looked for beside the build's src (or at $TAVREL_PROGRAM), the service beside tools/localservice (or
// at $TAVREL_LOCALSERVICE). The home folder goes at the end.
#include "platform/system/Paths.h"
#include "support/BenchHome.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <QUrl>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

using namespace tavrel;

namespace {

QString programAt(const char* variable, const QString& besideBuild)
{
    QString program = qEnvironmentVariable(variable);
    if (program.isEmpty())
        program = QCoreApplication::applicationDirPath() + QStringLiteral("/../") + besideBuild;
    return QFileInfo(program).isExecutable() ? program : QString();
}

// Processor time of a process, every thread, in seconds; -1 when it cannot be read.
double cpuSecondsOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // The fields after the command's name, which may hold spaces: state is the first, utime the 12th.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

// The local service of a generated account, its address and account on its first two lines.
class Service
{
public:
    ~Service()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(30000))
            m_process.kill();
        m_process.waitForFinished(30000);
    }

    bool start(int documents, int collections, int contacts)
    {
        const QString program =
            programAt("TAVREL_LOCALSERVICE", QStringLiteral("tools/localservice/tavrel-localservice"));
        if (program.isEmpty()) {
            std::fprintf(stderr, "no service program\n");
            return false;
        }
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(program, {QStringLiteral("--port"), QStringLiteral("0"),
                                  QStringLiteral("--documents"), QString::number(documents),
                                  QStringLiteral("--collections"), QString::number(collections),
                                  QStringLiteral("--contacts"), QString::number(contacts)});
        QDeadlineTimer deadline(600000);
        while (m_process.state() != QProcess::NotRunning && !deadline.hasExpired()) {
            m_process.waitForReadyRead(1000);
            while (m_process.canReadLine())
                m_lines.append(QString::fromUtf8(m_process.readLine().trimmed()));
            if (m_lines.size() >= 2)
                return QUrl(m_lines[0]).port() > 0;
        }
        return false;
    }
    QString url() const { return m_lines.value(0); }

private:
    QProcess m_process;
    QStringList m_lines;
};

// One run of the program, from its start to its end.
class Program
{
public:
    explicit Program(const QString& path) : m_path(path) {}
    ~Program() { quit(); }

    bool start(const QString& serviceUrl, const QString& output)
    {
        // Only what this run writes is read: a start over a store follows another run's log.
        m_logOffset = QFileInfo(Paths::logFile()).size();
        m_process.setStandardOutputFile(output, QIODevice::Append);
        m_process.setStandardErrorFile(output, QIODevice::Append);
        m_clock.start();
        m_process.start(
            m_path, {QStringLiteral("--service"), serviceUrl, QStringLiteral("--sign-in-without-browser")});
        return m_process.waitForStarted(30000);
    }

    // Waits until the main window has said how many documents the account holds (none while the first
    // synchronisation runs); answers them, -1 when the program ended or the time passed.
    qint64 waitForDocuments(int timeoutMs)
    {
        static const QRegularExpression shown(QStringLiteral("<Info>: MainWindow: .* with (\\d+) documents"));
        QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
            QFile log(Paths::logFile());
            if (log.open(QIODevice::ReadOnly) && log.seek(m_logOffset)) {
                const QString text = QString::fromUtf8(log.readAll());
                for (auto match = shown.globalMatch(text); match.hasNext();)
                    if (const qint64 count = match.next().captured(1).toLongLong(); count > 0) {
                        m_shownAfter = m_clock.elapsed() / 1000.0;
                        return count;
                    }
            }
            m_process.waitForFinished(250);
        }
        return -1;
    }

    // Waits until the program's processor time stands still: less than 0.1 s over 3 s (the rows, their
    // facts, search texts and pictures are read behind the window). False when the time passed.
    bool waitUntilSettled(int timeoutMs)
    {
        QDeadlineTimer deadline(timeoutMs);
        double before = cpuSecondsOf(m_process.processId());
        while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
            m_process.waitForFinished(3000);
            const double now = cpuSecondsOf(m_process.processId());
            if (now >= 0 && before >= 0 && now - before < 0.1)
                return true;
            before = now;
        }
        return false;
    }

    bench::ResidentMemory memory() const { return bench::residentMemory(m_process.processId()); }
    double shownAfter() const { return m_shownAfter; }
    double cpuSeconds() const { return cpuSecondsOf(m_process.processId()); }

    // Asked to quit as a desktop asks (the store is saved); killed when it does not end.
    void quit()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(120000)) {
            std::fprintf(stderr, "the program did not end within 120 s\n");
            m_process.kill();
            m_process.waitForFinished(30000);
        }
    }

private:
    QString m_path;
    QProcess m_process;
    QElapsedTimer m_clock;
    qint64 m_logOffset = 0;
    double m_shownAfter = -1;
};

// One run: started, shown, settled, measured, ended. Prints the figures under the name.
bool measure(const char* name, const QString& program, const QString& serviceUrl, const QString& output)
{
    Program run(program);
    if (!run.start(serviceUrl, output)) {
        std::fprintf(stderr, "%s: the program did not start\n", name);
        return false;
    }
    const qint64 documents = run.waitForDocuments(3600000);
    if (documents < 0) {
        std::fprintf(stderr, "%s: the documents were never shown (see %s)\n", name, qPrintable(output));
        return false;
    }
    std::fprintf(stderr, "%s: %lld documents shown after %.1f s, memory %.0f MB\n", name,
                 static_cast<long long>(documents), run.shownAfter(), run.memory().nowKb / 1024.0);
    if (!run.waitUntilSettled(600000))
        std::fprintf(stderr, "%s: the program never settled; measured as it is\n", name);
    const bench::ResidentMemory memory = run.memory();
    std::fprintf(stderr, "%s: settled with %.1f s of processor time\n", name, run.cpuSeconds());
    std::printf("%s_s: %.1f\n", name, run.shownAfter());
    bench::printResidentMemory(name, memory);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int documents = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int collections = argc > 2 ? std::atoi(argv[2]) : 200;
    const int contacts = argc > 3 ? std::atoi(argv[3]) : 2000;
    const QString program = programAt("TAVREL_PROGRAM", QStringLiteral("src/tavrel"));
    if (program.isEmpty()) {
        std::fprintf(stderr, "no tavrel program\n");
        return 1;
    }
    const QString home = bench::makeHome(QStringLiteral("memory"));
    if (home.isEmpty()) {
        std::fprintf(stderr, "no temporary home\n");
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int status = 1;
    {
        Service service;
        if (service.start(documents, collections, contacts)) {
            std::fprintf(stderr, "service of %d documents, %d collections, %d contacts at %s\n", documents,
                         collections, contacts, qPrintable(service.url()));
            const QString output = home + QStringLiteral("/tmp/program.out");
            if (measure("first_sync", program, service.url(), output) &&
                measure("start", program, service.url(), output))
                status = 0;
        } else {
            std::fprintf(stderr, "the service did not start\n");
        }
    }
    QDir(home).removeRecursively();
    return status;
}

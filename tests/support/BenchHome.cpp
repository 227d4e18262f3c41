/*
 * Benchmark helpers. They make a temporary home with mkdtemp and point the process at it, read a
 * process's resident memory and its peak from /proc/<process>/status, start the peak again through
 * clear_refs, print the figures in MB and read whole numbers from the environment. Each memory
 * reader gives -1 when the file or field cannot be read, and the MB forms keep -1 for those.
 */
#include "BenchHome.h"

#include "support/HomeFolders.h"

#include <QByteArray>
#include <QFile>
#include <cstdio>
#include <cstdlib>

namespace tavrel::bench {

// Returns the root unchanged, so makeHome can end by returning it.
QString useHome(const QString& root)
{
    test::pointHomeAt(root);
    return root;
}

QString makeHome(const QString& name, const QStringList& extra)
{
    // mkdtemp replaces the trailing XXXXXX in place, so the template must be a writable buffer in
    // the local encoding.
    QByteArray templ = QStringLiteral("/tmp/tavrel-bench-%1-XXXXXX").arg(name).toLocal8Bit();
    const char* made = mkdtemp(templ.data());
    // When the folder cannot be made, no subfolders are made, the home is left as it was and the
    // result is empty.
    if (!made)
        return {};
    const QString root = QString::fromLocal8Bit(made);
    test::makeHomeFolders(root, extra);
    return useHome(root);
}

namespace {
// A memory figure of /proc/<process>/status ("VmHWM:", "VmRSS:") in kB.
long statusKb(const char* field, const QString& process = QStringLiteral("self"))
{
    QFile status(QStringLiteral("/proc/%1/status").arg(process));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // A line matches on the field's name with its colon. For example, "VmHWM:    12345 kB" leaves
    // "12345 kB" once the name is cut and the rest trimmed, and the first word gives 12345. A file
    // without the field gives -1.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').value(0).toLong();
    return -1;
}

// A pid of 0 or less means the process itself.
QString processFolder(qint64 pid)
{
    return pid > 0 ? QString::number(pid) : QStringLiteral("self");
}
} // namespace

ResidentMemory residentMemory(qint64 pid)
{
    // The two figures come from two separate reads of the status file.
    return {statusKb("VmRSS:", processFolder(pid)), statusKb("VmHWM:", processFolder(pid))};
}

bool restartPeak(qint64 pid)
{
    // "5" resets the peak resident size to the present one (Linux 4.0 and later).
    QFile refs(QStringLiteral("/proc/%1/clear_refs").arg(processFolder(pid)));
    // True only when the file opens and its one byte is written.
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

void printResidentMemory(const char* name, const ResidentMemory& memory)
{
    // For example, 2048 kB prints as 2.0, while an unread figure prints as -1.0.
    std::printf("%s_rss_mb: %.1f\n", name, memory.nowKb < 0 ? -1.0 : memory.nowKb / 1024.0);
    std::printf("%s_peak_rss_mb: %.1f\n", name, memory.peakKb < 0 ? -1.0 : memory.peakKb / 1024.0);
    std::fflush(stdout);
}

long peakRssKb()
{
    return statusKb("VmHWM:");
}

long rssKb()
{
    return statusKb("VmRSS:");
}

long peakRssKbOf(qint64 pid)
{
    // Unlike residentMemory, the pid is used as given and is never mapped to the process itself.
    return statusKb("VmHWM:", QString::number(pid));
}

double peakRssMb()
{
    const long kb = peakRssKb();
    return kb < 0 ? -1 : kb / 1024.0;
}

int envInt(const char* name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    // An unset, non-numeric or negative value gives the fallback. For example, "-3" gives the
    // fallback while "0" gives 0.
    return ok && value >= 0 ? value : fallback;
}

} // namespace tavrel::bench

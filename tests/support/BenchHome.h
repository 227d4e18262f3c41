#pragma once

#include <QString>
#include <QStringList>

namespace tavrel::bench {

// A new folder /tmp/tavrel-bench-<name>-XXXXXX with the usual subfolders (plus `extra`), made the
// process's home: HOME, every XDG_* variable and TMPDIR point into it. Empty when it cannot be made.
QString makeHome(const QString& name, const QStringList& extra = {});
// Points HOME, the XDG_* variables and TMPDIR into an existing home made by makeHome.
QString useHome(const QString& root);
// The process's peak resident memory in kB and in MB, and the memory it holds now in kB; -1 when it
// cannot be read.
long peakRssKb();
// Another running process's peak resident memory in kB; -1 when it cannot be read.
long peakRssKbOf(qint64 pid);
double peakRssMb();
long rssKb();

// A process's resident memory (VmRSS) and its peak (VmHWM) in kB, read from /proc/<pid>/status; the
// process's own with pid 0. -1 where it cannot be read.
struct ResidentMemory
{
    long nowKb = -1;
    long peakKb = -1;
};
ResidentMemory residentMemory(qint64 pid = 0);
// Starts the peak again from what the process holds now (written to /proc/<pid>/clear_refs), so that a
// later peak is that of what came after; false where the kernel does not allow it.
bool restartPeak(qint64 pid = 0);
// A whole number of at least 0 from the environment variable `name`, or `fallback`.
int envInt(const char* name, int fallback);
// Prints "<name>_rss_mb: X" and "<name>_peak_rss_mb: Y" on standard output.
void printResidentMemory(const char* name, const ResidentMemory& memory);

} // namespace tavrel::bench

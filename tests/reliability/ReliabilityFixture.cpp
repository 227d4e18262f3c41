/*
 * Snapshots the stored access lists, guards child processes and gives child processes their
 * channel and folders. A test reads each stored file entry's access as text keyed by resource id,
 * so two stores can be compared as plain string lists. A ChildProcess going out of scope kills its
 * process if it still runs, so no child outlives a failed assertion. A child first points its
 * home, config, data, state, cache, runtime and temporary folders into the parent's root, then
 * reports progress as flushed lines on standard output.
 */
#include "ReliabilityFixture.h"

#include "model/FileEntryAbstract.h"
#include "model/Mail.h"
#include "model/TQMOCMaster.h"
#include "platform/store/FetchRequest.h"

#include <QFile>
#include <cstdio>

namespace tavrel::test {

QMap<QString, QStringList> ReliabilityTest::storedAccess(TQMOCMaster* master)
{
    QMap<QString, QStringList> access;
    // Every FileEntryAbstract record is fetched; records that fail the cast to FileEntryAbstract
    // are skipped.
    for (const auto& record :
         master->executeFetchRequest(FetchRequest(QStringLiteral("FileEntryAbstract")))) {
        const auto entry = std::dynamic_pointer_cast<FileEntryAbstract>(record);
        if (!entry)
            continue;
        QStringList lines;
        const auto add = [&](const QString& role, const QList<std::shared_ptr<Mail>>& mails) {
            for (const auto& mail : mails)
                lines.append(role + QLatin1Char(' ') + mail->address());
        };
        add(QStringLiteral("writer"), entry->editors());
        add(QStringLiteral("reader"), entry->viewers());
        add(QStringLiteral("commenter"), entry->commenters());
        // Only the role lines are sorted; the owner line is prepended afterwards so it always
        // comes first, e.g. owner a@x, editors c@x and b@x give "owner a@x", "writer b@x", "writer
        // c@x".
        lines = sorted(lines);
        // An entry without an owner still gets a line, "owner " with an empty address.
        lines.prepend(QStringLiteral("owner ") + (entry->owner() ? entry->owner()->address() : QString()));
        // QMap::insert replaces, so a resource id seen twice keeps only the last entry's lines.
        access.insert(entry->resourceId(), lines);
    }
    return access;
}

QStringList ReliabilityTest::sorted(QStringList list)
{
    list.sort();
    return list;
}

ChildProcess::~ChildProcess()
{
    // Only a process still running is killed, with a wait of up to 30 seconds for it to end.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(30000);
    }
}

void tell(const QByteArray& line)
{
    std::fprintf(stdout, "%s\n", line.constData());
    // The flush makes the line reach a parent reading the pipe now, rather than when a buffer
    // fills or the child exits.
    std::fflush(stdout);
}

void useHome(const QString& root)
{
    qputenv("HOME", QFile::encodeName(root));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(root + QStringLiteral("/data")));
    qputenv("XDG_STATE_HOME", QFile::encodeName(root + QStringLiteral("/state")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(root + QStringLiteral("/cache")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root + QStringLiteral("/runtime")));
    qputenv("TMPDIR", QFile::encodeName(root + QStringLiteral("/tmp")));
}

} // namespace tavrel::test

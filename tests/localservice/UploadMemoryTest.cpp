/*
 * Starts the built local service as a child process with nothing seeded, reads its base URL and a
 * bearer token from its console, and opens two resumable upload sessions. It then sends both
 * uploads chunk by chunk in alternation, each chunk over a new HTTP connection. After every chunk
 * but the last it samples the child's resident size from /proc. At the end it checks the current
 * and peak resident sizes against fixed bounds and prints them. Finally it stops the child with
 * SIGTERM and expects exit code 0.
 */
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QUrl>
#include <cstdio>
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>

namespace tavrel::test {
namespace {

QString programPath()
{
    // Resolved from the test binary's own directory, so the test finds the program only when both
    // come from the same build tree; otherwise it is skipped.
    return QCoreApplication::applicationDirPath() +
           QStringLiteral("/../tools/localservice/tavrel-localservice");
}

// The resident size now and at its highest, in bytes, of a process of ours.
struct Resident
{
    qint64 now = 0;
    qint64 peak = 0;
};

// Returns zeros when /proc/<pid>/status cannot be opened. The kernel gives both values in kB, so a
// line "VmRSS:   12345 kB" simplifies to three words and yields 12345 * 1024 bytes.
Resident residentOf(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    Resident r;
    if (!status.open(QIODevice::ReadOnly))
        return r;
    for (const QByteArray& line : status.readAll().split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() >= 2 && words.first() == "VmRSS:")
            r.now = words.at(1).toLongLong() * 1024;
        else if (words.size() >= 2 && words.first() == "VmHWM:")
            r.peak = words.at(1).toLongLong() * 1024;
    }
    return r;
}

double megabytes(qint64 bytes)
{
    // Decimal megabytes, so the printed MB figures are about 4.9% larger than the same sizes in
    // the MiB of the header line.
    return double(bytes) / 1e6;
}

// A line of the program's output, or an empty one when none came in time.
QByteArray readLine(QProcess& process)
{
    // Gives up after 10 s or once the child has exited; readLine then returns whatever is
    // buffered, possibly nothing.
    waitUntil([&] { return process.canReadLine() || process.state() == QProcess::NotRunning; }, 10000);
    return process.readLine().trimmed();
}

// Two large uploads written in turns, each chunk on a connection of its own as the program sends them,
// against the service's own program: what a chunk brings passes on to its session's file, so the
// process holds neither the chunks nor the memory they passed through, and once the documents exist
// little more than their content.
TEST(LocalServiceMemory, TwoLargeUploadsInTurnsKeepTheProgramsMemoryBounded)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator keeps what is freed in quarantine";
#endif
    if (!QFile::exists(programPath()))
        GTEST_SKIP() << "program not built";
    // 150 MiB in 8 MiB chunks is 19 PUTs per upload: 18 full chunks and a last one of 6 MiB at
    // offset 144 MiB. kBound is decimal, 200 MB.
    constexpr qint64 kUpload = qint64(150) << 20;
    constexpr qint64 kChunk = qint64(8) << 20;
    constexpr qint64 kBound = 200 * 1000 * 1000;

    QTemporaryDir temp; // the sessions' files
    ASSERT_TRUE(temp.isValid());
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The program's temporary files, the sessions' files among them, land in the temporary
    // directory and go with it when it is destroyed.
    environment.insert(QStringLiteral("TMPDIR"), temp.path());
    process.setProcessEnvironment(environment);
    // Port 0 lets the program choose a free port, which it prints as its base URL on the first
    // line of output.
    process.start(programPath(),
                  {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--seed"),
                   QStringLiteral("demo"), QStringLiteral("--documents"), QStringLiteral("0"),
                   QStringLiteral("--collections"), QStringLiteral("0"), QStringLiteral("--contacts"),
                   QStringLiteral("0"), QStringLiteral("--console")});
    ASSERT_TRUE(process.waitForStarted());
    const QUrl base(QString::fromUtf8(readLine(process)));
    readLine(process); // the account
    ASSERT_TRUE(base.isValid() && base.port() > 0);
    // The console command makes the program print the token and then a line holding only ".".
    process.write("token\n");
    const std::string token = readLine(process).toStdString();
    ASSERT_EQ(readLine(process), QByteArray("."));
    ASSERT_FALSE(token.empty());

    const httplib::Headers authorised = {{"Authorization", "Bearer " + token}, {"GData-Version", "3"}};
    QStringList sessions;
    for (const char* name : {"first.bin", "second.bin"}) {
        httplib::Client client(base.host().toStdString(), base.port());
        httplib::Headers headers = authorised;
        headers.insert({"X-Upload-Content-Type", "application/octet-stream"});
        headers.insert({"X-Upload-Content-Length", std::to_string(kUpload)});
        headers.insert({"Slug", name});
        const auto answer = client.Post("/feeds/upload/create-session/default/private/full", headers, "",
                                        "application/atom+xml");
        ASSERT_TRUE(answer);
        ASSERT_EQ(answer->status, 200);
        const QUrl location(QString::fromStdString(answer->get_header_value("Location")));
        // Only the path and query of Location are kept; every later PUT goes to the same host and
        // port as the session request.
        sessions << location.path(QUrl::FullyEncoded) + QLatin1Char('?') + location.query(QUrl::FullyEncoded);
    }

    std::string chunk(size_t(kChunk), '\0');
    for (size_t i = 0; i < chunk.size(); ++i)
        chunk[i] = char((i * 131 + i / 4093) & 0xff);
    qint64 openMost = 0; // resident while both sessions are open, at its most
    qint64 openPeak = 0;
    for (qint64 offset = 0; offset < kUpload; offset += kChunk) {
        const qint64 length = std::min(kChunk, kUpload - offset);
        const bool last = offset + length == kUpload;
        for (const QString& session : sessions) {
            httplib::Client client(base.host().toStdString(), base.port()); // a connection per chunk
            client.set_write_timeout(60);
            client.set_read_timeout(60);
            httplib::Headers headers = authorised;
            // The first chunk, for example, reads "bytes 0-8388607/157286400".
            headers.insert({"Content-Range", "bytes " + std::to_string(offset) + '-' +
                                                 std::to_string(offset + length - 1) + '/' +
                                                 std::to_string(kUpload)});
            const auto answer = client.Put(session.toStdString(), headers, chunk.data(), size_t(length),
                                           "application/octet-stream");
            ASSERT_TRUE(answer) << "at " << offset;
            // 308 means the session is still open; 201 answers the final chunk, which makes the
            // document.
            ASSERT_EQ(answer->status, last ? 201 : 308) << "at " << offset;
            if (!last) {
                const Resident now = residentOf(process.processId());
                openMost = std::max(openMost, now.now);
                // VmHWM never falls, so the last reading taken while both sessions are open is
                // also the highest.
                openPeak = now.peak;
            }
        }
    }
    const Resident after = residentOf(process.processId());

    std::printf("two uploads of %lld MiB in %lld MiB chunks, a connection each:\n", kUpload >> 20,
                kChunk >> 20);
    std::printf("  resident with both sessions open: %.0f MB (peak %.0f MB)\n", megabytes(openMost),
                megabytes(openPeak));
    std::printf("  resident with both documents made: %.0f MB (peak %.0f MB)\n", megabytes(after.now),
                megabytes(after.peak));
    std::fflush(stdout);
    // A zero here would mean /proc could not be read, and the bounds below would pass without
    // meaning anything.
    EXPECT_GT(openMost, 0);
    EXPECT_LT(openPeak, kBound);
    // Once both documents exist, the bound allows for the content of both uploads plus the same
    // margin as while the sessions are open.
    EXPECT_LT(after.peak, 2 * kUpload + kBound);
    EXPECT_LT(after.now, 2 * kUpload + kBound);

    ::kill(pid_t(process.processId()), SIGTERM);
    EXPECT_TRUE(waitUntil([&] { return process.state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(process.exitCode(), 0);
}

} // namespace
} // namespace tavrel::test

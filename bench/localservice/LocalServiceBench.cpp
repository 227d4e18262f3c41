// How fast the local service itself is, so that benchmarks of the client against it measure the client:
// generating a large account, then reading the whole expanded document list in pages of 500, twice
// (the entries are written anew for every answer), and the whole contact list.
#include "LocalService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <cstdio>
#include <httplib.h>
#include <string>

namespace {

// Figures of one walk through a paged feed: how many pages answered, their body bytes summed, and
// the wall-clock milliseconds of the whole walk.
struct Pass
{
    int pages = 0;
    long long bytes = 0;
    qint64 ms = 0;
};

// Follows each page's next link until a page has none or a request fails; path starts as the first
// page's path and query, relative to the client's host.
Pass readAll(httplib::Client& client, const std::string& token, const std::string& base, std::string path)
{
    // Static, so the pattern is compiled once for every walk; a link written in another quoting or
    // attribute order does not match, and the walk stops after one page.
    static const QRegularExpression next(
        QStringLiteral("<link rel='next' type='application/atom\\+xml' href='([^']*)'"));
    Pass pass;
    QElapsedTimer timer;
    timer.start();
    while (!path.empty()) {
        auto r = client.Get(path, {{"Authorization", "Bearer " + token}, {"GData-Version", "3"}});
        // A failed page ends the walk early, and its figures still print, so a short page count
        // shows it.
        if (!r || r->status != 200) {
            std::fprintf(stderr, "request failed: %s\n", path.c_str());
            break;
        }
        ++pass.pages;
        pass.bytes += static_cast<long long>(r->body.size());
        // Cleared before matching, so a page without a next link ends the loop.
        path.clear();
        const QRegularExpressionMatch m = next.match(QString::fromStdString(r->body));
        if (m.hasMatch()) {
            path = m.captured(1)
                       .replace(QStringLiteral("&amp;"), QStringLiteral("&"))
                       .mid(int(base.size()))
                       .toStdString();
        }
    }
    pass.ms = timer.elapsed();
    return pass;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    tavrel::localservice::LocalService service;
    tavrel::localservice::GenerateOptions options;
    // Read with atoi, so an argument that is not a number gives 0.
    options.documents = argc > 1 ? std::atoi(argv[1]) : 20000;
    options.collections = argc > 2 ? std::atoi(argv[2]) : 200;
    options.contacts = argc > 3 ? std::atoi(argv[3]) : 2000;

    QElapsedTimer timer;
    timer.start();
    // Timed before the service starts, so generation is reported apart from the reads.
    service.generate(options);
    std::printf("generate %d documents, %d collections, %d contacts: %lld ms\n", options.documents,
                options.collections, options.contacts, static_cast<long long>(timer.elapsed()));
    QString error;
    // Started with port 0; the client below connects to whatever service.port() answers.
    if (!service.start(0, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const std::string base = service.baseUrl().toStdString();
    const std::string token = service.issueAccessToken().toStdString();
    httplib::Client client("127.0.0.1", service.port());
    // One kept connection without small-packet delay, so each page costs a request rather than a
    // connection setup.
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    const std::string list =
        "/feeds/default/private/expandAcl?max-results=500&showfolders=true&showdeleted=true";
    for (const char* name : {"document list, first", "document list, second"}) {
        const Pass p = readAll(client, token, base, list);
        // Entries count documents plus collections, e.g. 20200 entries in 4040 ms give 5000
        // entries/s; a pass of 0 ms prints 0 rather than dividing by zero.
        std::printf("%s: %d pages, %.1f MB, %lld ms, %.0f entries/s\n", name, p.pages, p.bytes / 1e6,
                    static_cast<long long>(p.ms),
                    p.ms > 0 ? (options.documents + options.collections) * 1000.0 / p.ms : 0.0);
    }
    const Pass contacts = readAll(client, token, base, "/m8/feeds/contacts/default/full?max-results=500");
    std::printf("contact list: %d pages, %.1f MB, %lld ms\n", contacts.pages, contacts.bytes / 1e6,
                static_cast<long long>(contacts.ms));
    const Pass changes =
        readAll(client, token, base, "/feeds/default/private/changes?max-results=500&expand-acl=true");
    std::printf("changes feed: %d pages, %.1f MB, %lld ms\n", changes.pages, changes.bytes / 1e6,
                static_cast<long long>(changes.ms));
    // A failed start has already returned 1, with nothing to stop.
    service.stop();
    return 0;
}

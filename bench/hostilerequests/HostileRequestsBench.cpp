// What hostile clients cost the local service's own program: each case runs against a fresh
// tavrel-localservice process and prints what the process held at its most (VmHWM) and after the case
// (VmRSS), what the client was answered, and how long a client coming after slow ones waited.
//
//   bench_hostilerequests [PROGRAM] [SCALE] [CASES]
//
// PROGRAM is the service's program (the one built next to this one unless given, so that another build
// can be measured the same way); SCALE divides the sizes and counts sent (1: 256 MiB of header lines, a
// chunked body of 1.5 GiB, 10,000 heads of short lines, token forms of 500 and 3 x 400 MiB); CASES names the
// cases to run, of "lines chunked expect extension slow heads form slowbodies crowd reconnect" (all unless
// given). A client waits at most 45 s for an answer in the cases of slow clients.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QThread>
#include <QUrl>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

QString g_program;
qint64 g_scale = 1;

struct Service
{
    QProcess process;
    quint16 port = 0;
    std::string token;

    bool start()
    {
        process.start(g_program,
                      {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--seed"),
                       QStringLiteral("demo"), QStringLiteral("--documents"), QStringLiteral("0"),
                       QStringLiteral("--collections"), QStringLiteral("0"), QStringLiteral("--contacts"),
                       QStringLiteral("0"), QStringLiteral("--console")});
        if (!process.waitForStarted())
            return false;
        port = quint16(QUrl(QString::fromUtf8(line())).port());
        line(); // the account
        token = command("token").toStdString();
        return port > 0 && !token.empty();
    }
    QByteArray line()
    {
        while (!process.canReadLine() && process.waitForReadyRead(10000)) {
        }
        return process.readLine().trimmed();
    }
    // The console's answer's first line.
    QByteArray command(const QByteArray& text)
    {
        process.write(text + '\n');
        const QByteArray first = line();
        QByteArray next = first;
        while (next != "." && !next.isNull() && process.state() == QProcess::Running)
            next = line();
        return first;
    }
    qint64 statusValue(const char* name) const
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(process.processId()));
        if (!status.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray& l : status.readAll().split('\n')) {
            const QList<QByteArray> words = l.simplified().split(' ');
            if (words.size() >= 2 && words.first() == name)
                return words.at(1).toLongLong() * 1024;
        }
        return 0;
    }
    ~Service()
    {
        process.terminate();
        process.waitForFinished(10000);
    }
};

int connectTo(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

struct Outcome
{
    qint64 sent = 0;
    std::string received;
    qint64 ms = 0;
};

// Sends the head, then `piece` over and over until the service answers or `bound` bytes went out, then
// `tail`; answers what came back once an answer's head is there or the connection ended.
Outcome flood(quint16 port, const std::string& head, const std::string& piece, qint64 bound,
              const std::string& tail, qint64 waitMs = 600000)
{
    Outcome out;
    QElapsedTimer timer;
    timer.start();
    const int fd = connectTo(port);
    if (fd < 0)
        return out;
    std::string pending = head;
    bool tailSent = false;
    bool ended = false;
    const auto answered = [&] { return ended || out.received.find("\r\n\r\n") != std::string::npos; };
    while (!answered() && timer.elapsed() < waitMs) {
        if (pending.empty() && !tailSent) {
            if (out.sent < bound) {
                pending = piece;
            } else {
                pending = tail;
                tailSent = true;
            }
        }
        pollfd p{fd, short(POLLIN | (pending.empty() ? 0 : POLLOUT)), 0};
        if (::poll(&p, 1, 1000) <= 0)
            continue;
        if (p.revents & POLLIN) {
            char buffer[65536];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0)
                out.received.append(buffer, size_t(n));
            ended = n == 0 || (n < 0 && errno != EAGAIN);
        }
        if ((p.revents & POLLOUT) && !pending.empty()) {
            const ssize_t n = ::send(fd, pending.data(), pending.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                out.sent += n;
                pending.erase(0, size_t(n));
            } else if (n < 0 && errno != EAGAIN) {
                pending.clear();
                tailSent = true;
            }
        }
        if (p.revents & (POLLERR | POLLHUP))
            ended = true;
    }
    // The rest of the answer's head and words, if they are on their way.
    for (int i = 0; i < 20 && out.received.find("\r\n\r\n") == std::string::npos; ++i) {
        pollfd p{fd, POLLIN, 0};
        char buffer[4096];
        if (::poll(&p, 1, 100) > 0) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n <= 0)
                break;
            out.received.append(buffer, size_t(n));
        }
    }
    out.ms = timer.elapsed();
    ::close(fd);
    return out;
}

std::string statusLine(const std::string& received)
{
    const size_t end = received.find("\r\n");
    return end == std::string::npos ? (received.empty() ? "(none)" : received.substr(0, 60))
                                    : received.substr(0, end);
}

void report(const char* name, Service& service, const Outcome& out)
{
    QThread::msleep(500); // what the service frees after the connection, it frees by now
    std::printf(
        "%s: answered \"%s\" after %.0f MiB sent in %lld ms, peak %.0f MiB, resident after %.0f MiB\n", name,
        statusLine(out.received).c_str(), double(out.sent) / (1 << 20), static_cast<long long>(out.ms),
        double(service.statusValue("VmHWM:")) / (1 << 20), double(service.statusValue("VmRSS:")) / (1 << 20));
    std::fflush(stdout);
}

std::string chunkOf(size_t size)
{
    char length[32];
    std::snprintf(length, sizeof length, "%zx\r\n", size);
    return length + std::string(size, 'x') + "\r\n";
}

void headerLines(qint64 bytes, const char* name)
{
    Service service;
    if (!service.start())
        return;
    std::string line = "X-Filler: " + std::string(7988, 'f') + "\r\n";
    const Outcome out = flood(service.port, "GET /feeds/default/private/full HTTP/1.1\r\nHost: 127.0.0.1\r\n",
                              line, bytes / g_scale, "\r\n");
    report(name, service, out);
}

void chunkedBody(bool withToken)
{
    Service service;
    if (!service.start())
        return;
    std::string head;
    if (withToken) {
        service.command("add Hostile");
        const QByteArray rid = service.command("ids"); // the only document
        head = "PUT /feeds/default/media/" + QUrl::toPercentEncoding(QString::fromUtf8(rid)).toStdString() +
               " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + service.token +
               "\r\nIf-Match: *\r\nContent-Type: application/octet-stream\r\n";
    } else {
        head = "POST /nowhere HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/octet-stream\r\n";
    }
    head += "Transfer-Encoding: chunked\r\n\r\n";
    const Outcome out = flood(service.port, head, chunkOf(1 << 20), (qint64(3) << 29) / g_scale, "0\r\n\r\n");
    report(withToken ? "chunked PUT of 1.5 GiB to the edit-media link, with a token"
                     : "chunked body of 1.5 GiB to a path no route takes, no token",
           service, out);
}

void expectContinueAboveLimit()
{
    Service service;
    if (!service.start())
        return;
    const int fd = connectTo(service.port);
    const std::string head =
        "PUT /feeds/default/media/x HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + service.token +
        "\r\nIf-Match: *\r\nExpect: 100-continue\r\nContent-Length: 1073741824\r\n\r\n";
    ::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
    std::string received;
    for (int i = 0; i < 20 && received.find("\r\n\r\n") == std::string::npos; ++i) {
        pollfd p{fd, POLLIN, 0};
        char buffer[4096];
        if (::poll(&p, 1, 100) > 0) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            received.append(buffer, size_t(n));
        }
    }
    ::close(fd);
    std::printf("Expect: 100-continue with a length of 1 GiB: first answer \"%s\"\n",
                statusLine(received).c_str());
}

void overlongChunkLine()
{
    Service service;
    if (!service.start())
        return;
    const Outcome out =
        flood(service.port,
              "PUT /feeds/default/media/x HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " +
                  service.token + "\r\nIf-Match: *\r\nTransfer-Encoding: chunked\r\n\r\n5;",
              std::string(65536, 'e'), qint64(16) << 20, "\r\nhello\r\n0\r\n\r\n");
    const size_t body = out.received.find("\r\n\r\n");
    std::printf("an overlong chunk extension: answered \"%s\", saying \"%s\"\n",
                statusLine(out.received).c_str(),
                body == std::string::npos ? "" : out.received.substr(body + 4, 60).c_str());
}

constexpr qint64 kSlowWaitMs = 45000;

// `count` requests without a token, each a head of as many short lines as fit its limit, on 8 connections
// at once; what the process held at its most, after, and once the journal was cleared.
void shortLineHeads(int count)
{
    Service service;
    if (!service.start())
        return;
    std::string lines;
    int lineCount = 0;
    for (; lines.size() < 64800; ++lineCount)
        lines += "X-" + std::to_string(lineCount) + ": v\r\n";
    const std::string request =
        "GET /feeds/default/private/full HTTP/1.1\r\nHost: 127.0.0.1\r\n" + lines + "\r\n";
    QElapsedTimer timer;
    timer.start();
    std::atomic<int> next{0};
    std::atomic<int> answered{0};
    std::vector<std::thread> senders;
    for (int t = 0; t < 8; ++t) {
        senders.emplace_back([&] {
            int fd = -1;
            std::string received;
            while (next++ < count) {
                if (fd < 0)
                    fd = connectTo(service.port);
                if (fd < 0)
                    return;
                bool ok = ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size());
                // The answer's body ends the answer.
                received.clear();
                while (ok && received.find("</HTML>") == std::string::npos) {
                    char buffer[4096];
                    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                    ok = n > 0;
                    if (ok)
                        received.append(buffer, size_t(n));
                }
                if (ok && received.rfind("HTTP/1.1 401 ", 0) == 0)
                    ++answered;
                if (!ok || received.find("Connection: close") != std::string::npos) {
                    ::close(fd);
                    fd = -1;
                }
            }
            if (fd >= 0)
                ::close(fd);
        });
    }
    for (std::thread& sender : senders)
        sender.join();
    const qint64 ms = timer.elapsed();
    QThread::msleep(500);
    const double peak = double(service.statusValue("VmHWM:")) / (1 << 20);
    const double after = double(service.statusValue("VmRSS:")) / (1 << 20);
    service.command("clear-journal");
    QThread::msleep(500);
    std::printf(
        "%d heads of %d short lines (%zu bytes), no token: %d answered 401 in %lld ms, peak %.0f MiB, "
        "resident after %.0f MiB, after clearing the journal %.0f MiB\n",
        count, lineCount, request.size(), answered.load(), static_cast<long long>(ms), peak, after,
        double(service.statusValue("VmRSS:")) / (1 << 20));
    std::fflush(stdout);
}

// `count` POSTs of `bytes` each to the token route at once, no token: what each was answered and what the
// process held at its most.
void tokenForms(int count, qint64 bytes)
{
    Service service;
    if (!service.start())
        return;
    const std::string head = "POST /o/oauth2/token HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
                             "application/x-www-form-urlencoded\r\nContent-Length: " +
                             std::to_string(bytes) + "\r\n\r\ngrant_type=refresh_token&padding=";
    std::vector<Outcome> outs(static_cast<size_t>(count));
    std::vector<std::thread> senders;
    for (int i = 0; i < count; ++i)
        senders.emplace_back(
            [&, i] { outs[size_t(i)] = flood(service.port, head, std::string(1 << 20, 'p'), bytes, {}); });
    for (std::thread& sender : senders)
        sender.join();
    QThread::msleep(500);
    std::printf("%d token form(s) of %.0f MiB at once, no token: ", count, double(bytes) / (1 << 20));
    for (const Outcome& out : outs)
        std::printf("\"%s\" after %.1f MiB sent in %lld ms; ", statusLine(out.received).c_str(),
                    double(out.sent) / (1 << 20), static_cast<long long>(out.ms));
    std::printf("peak %.0f MiB, resident after %.0f MiB\n", double(service.statusValue("VmHWM:")) / (1 << 20),
                double(service.statusValue("VmRSS:")) / (1 << 20));
    std::fflush(stdout);
}

// `count` clients send a token form's head and then its body one byte a second; a client that comes after
// them asks for the service's page: how long until it is answered.
void slowBodies(int count)
{
    Service service;
    if (!service.start())
        return;
    std::vector<int> slow;
    for (int i = 0; i < count; ++i) {
        const int fd = connectTo(service.port);
        if (fd < 0)
            break;
        const std::string part =
            "POST /o/oauth2/token HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 4000\r\n\r\ngrant_type=";
        ::send(fd, part.data(), part.size(), MSG_NOSIGNAL);
        slow.push_back(fd);
        QThread::msleep(5);
    }
    std::atomic<bool> done{false};
    std::thread trickle([&] {
        while (!done) {
            for (const int fd : slow)
                ::send(fd, "s", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            for (int i = 0; i < 10 && !done; ++i)
                QThread::msleep(100);
        }
    });
    QThread::msleep(2000);
    const Outcome out =
        flood(service.port, "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", {}, 0, {}, kSlowWaitMs);
    std::printf("%d clients sending token forms at one byte a second: GET / after them waited %lld ms for "
                "\"%s\", peak %.0f MiB\n",
                count, static_cast<long long>(out.ms), statusLine(out.received).c_str(),
                double(service.statusValue("VmHWM:")) / (1 << 20));
    std::fflush(stdout);
    done = true;
    trickle.join();
    for (const int fd : slow)
        ::close(fd);
}

// `count` clients send the start of a head and then one byte a second, and connect again whenever the
// service ends their connection; meanwhile a client asks for the metadata five times, each on a connection
// of its own: how long each waited, and for what.
void reconnectingSlowHeads(int count)
{
    Service service;
    if (!service.start())
        return;
    const std::string part = "GET /feeds/metadata/default HTTP/1.1\r\nX-Slow: ";
    std::vector<int> slow(size_t(count), -1);
    std::atomic<bool> done{false};
    std::atomic<int> reconnects{0};
    std::thread crowd([&] {
        while (!done) {
            for (int& fd : slow) {
                char buffer[4096];
                if (fd >= 0) {
                    const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
                    if (n == 0 || (n < 0 && errno != EAGAIN) || n > 0) {
                        ::close(fd);
                        fd = -1;
                    }
                }
                if (fd < 0) {
                    fd = connectTo(service.port);
                    if (fd >= 0) {
                        ::send(fd, part.data(), part.size(), MSG_NOSIGNAL);
                        ++reconnects;
                    }
                } else {
                    ::send(fd, "s", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
                }
            }
            for (int i = 0; i < 10 && !done; ++i)
                QThread::msleep(100);
        }
    });
    QThread::msleep(3000);
    std::printf("%d slow heads that connect again: ", count);
    for (int i = 0; i < 5; ++i) {
        const Outcome out =
            flood(service.port,
                  "GET /feeds/metadata/default HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " +
                      service.token + "\r\n\r\n",
                  {}, 0, {}, kSlowWaitMs);
        std::printf("%lld ms for \"%s\"; ", static_cast<long long>(out.ms), statusLine(out.received).c_str());
        std::fflush(stdout);
    }
    done = true;
    crowd.join();
    std::printf("%d connections made by the slow ones, peak %.0f MiB\n", reconnects.load(),
                double(service.statusValue("VmHWM:")) / (1 << 20));
    std::fflush(stdout);
    for (const int fd : slow)
        if (fd >= 0)
            ::close(fd);
}

// `count` clients send the start of a head and then one byte a second; a client that comes after them
// asks for the metadata: how long until it is answered.
void slowHeads(int count)
{
    Service service;
    if (!service.start())
        return;
    std::vector<int> slow;
    for (int i = 0; i < count; ++i) {
        const int fd = connectTo(service.port);
        if (fd < 0)
            break;
        const std::string part = "GET /feeds/metadata/default HTTP/1.1\r\nX-Slow: ";
        ::send(fd, part.data(), part.size(), MSG_NOSIGNAL);
        slow.push_back(fd);
        QThread::msleep(5); // each is accepted before the next comes, whatever room the listening socket has
    }
    std::atomic<bool> done{false};
    std::thread trickle([&] {
        while (!done) {
            for (const int fd : slow)
                ::send(fd, "s", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            for (int i = 0; i < 10 && !done; ++i)
                QThread::msleep(100);
        }
    });
    QThread::msleep(2000); // the slow ones hold their connections
    const Outcome out =
        flood(service.port,
              "GET /feeds/metadata/default HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " +
                  service.token + "\r\n\r\n",
              {}, 0, {}, kSlowWaitMs);
    int open = 0; // unanswered, and not closed by the service
    for (const int fd : slow) {
        char byte = 0;
        open += ::recv(fd, &byte, 1, MSG_DONTWAIT) < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) ? 1 : 0;
    }
    std::printf(
        "%d clients sending their heads at one byte a second: a client after them waited %lld ms for \"%s\", "
        "%d of them still waiting, peak %.0f MiB\n",
        count, static_cast<long long>(out.ms), statusLine(out.received).c_str(), open,
        double(service.statusValue("VmHWM:")) / (1 << 20));
    std::fflush(stdout);
    done = true;
    trickle.join();
    for (const int fd : slow)
        ::close(fd);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    g_program = argc > 1 && argv[1][0] ? QString::fromLocal8Bit(argv[1])
                                       : QCoreApplication::applicationDirPath() +
                                             QStringLiteral("/../tools/localservice/tavrel-localservice");
    g_scale = argc > 2 ? std::max(1LL, std::atoll(argv[2])) : 1;
    if (!QFile::exists(g_program)) {
        std::fprintf(stderr, "no program at %s\n", qPrintable(g_program));
        return 1;
    }
    {
        Service idle;
        if (!idle.start()) {
            std::fprintf(stderr, "the program did not start\n");
            return 1;
        }
        QThread::msleep(500);
        std::printf("idle service: resident %.0f MiB\n", double(idle.statusValue("VmRSS:")) / (1 << 20));
    }
    const QString cases = argc > 3
                              ? QString::fromLocal8Bit(argv[3])
                              : QStringLiteral("lines chunked expect extension slow heads form slowbodies "
                                               "crowd reconnect");
    const QStringList chosen = cases.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (chosen.contains(QLatin1String("lines"))) {
        headerLines(qint64(16) << 20, "header lines of 8000 bytes, 16 MiB in all, no token");
        headerLines(qint64(256) << 20, "header lines of 8000 bytes, 256 MiB in all, no token");
    }
    if (chosen.contains(QLatin1String("chunked"))) {
        chunkedBody(false);
        chunkedBody(true);
    }
    if (chosen.contains(QLatin1String("expect")))
        expectContinueAboveLimit();
    if (chosen.contains(QLatin1String("extension")))
        overlongChunkLine();
    if (chosen.contains(QLatin1String("slow"))) {
        slowHeads(130);
        slowHeads(300);
    }
    if (chosen.contains(QLatin1String("heads")))
        shortLineHeads(int(10000 / g_scale));
    if (chosen.contains(QLatin1String("form"))) {
        tokenForms(1, (qint64(500) << 20) / g_scale);
        tokenForms(3, (qint64(400) << 20) / g_scale);
    }
    if (chosen.contains(QLatin1String("slowbodies")))
        slowBodies(300);
    if (chosen.contains(QLatin1String("crowd")))
        slowHeads(1100);
    if (chosen.contains(QLatin1String("reconnect")))
        reconnectingSlowHeads(300);
    return 0;
}

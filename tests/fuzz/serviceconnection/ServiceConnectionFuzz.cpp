// The local service's server reading requests off a connection, as it reads them from a socket but without
// one: request lines, headers and bodies framed by their length, in chunks or not at all, one request after
// another. Whatever a client sends, what the server writes back is a sequence of well-formed HTTP/1.1
// answers (a status line, headers, a body framed by its length or in chunks, nothing else; none after one
// that closes the connection; only where the service drops the connection, as a link that drops, does
// the last one end short), Atom answers are
// well-formed XML, a connection whose every request was refused changes nothing, and no
// request's body is left spooled on disk once it was answered. Bodies are held to a limit of 64 KiB, so
// that inputs reach it.
//
// Input: up to eight connections' bytes, separated by lines "=====". "$TOKEN" stands for the account's
// token and "$LOCATION" for the path and query of the last Location answered (an upload session, a new
// entry).
#include "FuzzSupport.h"
#include "LocalService.h"

#include <QDir>
#include <QDirIterator>
#include <QUrl>
#include <pugixml.hpp>

using namespace tavrel;
using localservice::LocalService;

namespace {

LocalService& service()
{
    static LocalService instance;
    return instance;
}

QByteArray& token()
{
    static QByteArray value;
    return value;
}

localservice::GenerateOptions accountOptions()
{
    localservice::GenerateOptions options;
    options.documents = 8;
    options.collections = 3;
    options.contacts = 4;
    options.sharedPeople = 3;
    return options;
}

QList<QByteArray> splitConnections(const QByteArray& input)
{
    QList<QByteArray> connections;
    qsizetype from = 0;
    for (;;) {
        const qsizetype separator = input.indexOf("\n=====\n", from);
        if (separator < 0) {
            connections.append(input.mid(from));
            return connections;
        }
        connections.append(input.mid(from, separator - from));
        from = separator + 7;
    }
}

struct Answer
{
    int status = 0;
    QByteArray type;
    QByteArray location;
    QByteArray body;
    bool closes = false; // nothing more is read from the connection
};

// The answers in what the server wrote; false, with the reason, when it is anything else. An answer to
// HEAD states the length of a body it does not carry, so `framed` false reads only the first answer's
// status line. The last answer's body may end short where the server dropped the connection (`cut`).
bool readAnswers(const QByteArray& written, bool framed, QList<Answer>* answers, bool* cut, QString* why)
{
    qsizetype at = 0;
    while (at < written.size()) {
        const qsizetype headEnd = written.indexOf("\r\n\r\n", at);
        if (headEnd < 0) {
            *why = QStringLiteral("an answer whose head does not end");
            return false;
        }
        const QList<QByteArray> lines = written.mid(at, headEnd - at).split('\n');
        const QByteArray statusLine = lines.first().trimmed();
        bool ok = false;
        Answer answer;
        answer.status = statusLine.mid(9, 3).toInt(&ok);
        if (!statusLine.startsWith("HTTP/1.1 ") || !ok || answer.status < 100 || answer.status >= 600) {
            *why = QStringLiteral("a status line ") + QString::fromLatin1(statusLine.left(80));
            return false;
        }
        if (!answers->isEmpty() && answers->last().closes) {
            *why = QStringLiteral("an answer after one that closed the connection");
            return false;
        }
        qint64 length = -1;
        bool chunked = false;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0) {
                *why = QStringLiteral("a header line ") + QString::fromLatin1(line.left(80));
                return false;
            }
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-length")
                length = value.toLongLong(&ok);
            else if (name == "transfer-encoding")
                chunked = value.toLower() == "chunked";
            else if (name == "content-type")
                answer.type = value;
            else if (name == "location")
                answer.location = value;
            else if (name == "connection")
                answer.closes = value.toLower() == "close";
        }
        answers->append(answer);
        if (!framed)
            return true;
        at = headEnd + 4;
        if (answer.status < 200 || answer.status == 204 || answer.status == 304)
            continue;
        if (chunked) {
            for (;;) {
                const qsizetype sizeEnd = written.indexOf("\r\n", at);
                bool hex = false;
                const qint64 size = sizeEnd < 0 ? -1 : written.mid(at, sizeEnd - at).toLongLong(&hex, 16);
                if (!hex || size < 0 || sizeEnd + 2 + size + 2 > written.size() ||
                    written.mid(sizeEnd + 2 + size, 2) != "\r\n") {
                    *why = QStringLiteral("a body's chunks");
                    return false;
                }
                answers->last().body += written.mid(sizeEnd + 2, size);
                at = sizeEnd + 2 + size + 2;
                if (size == 0)
                    break;
            }
        } else if (length >= 0 && at + length <= written.size()) {
            answers->last().body = written.mid(at, length);
            at += length;
        } else if (length >= 0) {
            *cut = true;
            return true;
        } else {
            *why = QStringLiteral("a body without its length, or shorter than it");
            return false;
        }
    }
    return true;
}

// What the server spools of request bodies, which goes with each request. (The temporary folder is the
// process's temporary home's, for the whole run; a name filter would cost more than the rest of a run.)
QStringList spooledBodies()
{
    static const QString folder = QDir::tempPath();
    QStringList found;
    for (QDirIterator it(folder, QDir::Files | QDir::Hidden); it.hasNext();) {
        const QString name = it.nextFileInfo().fileName();
        if (name.startsWith(QLatin1String("tavrel-localservice-body-")))
            found << name;
    }
    return found;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::setUpProcess(argc, argv);
    service().generate(accountOptions());
    // A limit inputs can pass: a body held to it whether its length is stated or its chunks counted.
    service().setBodyLimit(64 * 1024);
    token() = service().issueAccessToken().toUtf8();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LocalService& s = service();
    // Every input meets the same account.
    s.generate(accountOptions());
    s.clearJournal();

    QByteArray location;
    int count = 0;
    for (QByteArray sent : splitConnections(fuzz::bytesOf(data, size))) {
        if (++count > 8)
            break;
        sent.replace("$LOCATION", location);
        sent.replace("$TOKEN", token());
        const qint64 stamp = s.largestChangestamp();
        const QByteArray written = s.handleConnection(sent);
        QList<Answer> answers;
        bool cut = false;
        QString why;
        const bool framed = !sent.contains("HEAD");
        fuzz::check(readAnswers(written, framed, &answers, &cut, &why),
                    "the server wrote something other than HTTP/1.1 answers",
                    why + QStringLiteral("\n") + QString::fromUtf8(written.left(2000)));
        // Only a request the service dropped, as a link that drops would (status 0), ends with its answer
        // cut short.
        if (cut) {
            const QList<localservice::JournalEntry> journal = s.journal();
            fuzz::check(!journal.isEmpty() && journal.last().status == 0,
                        "an answer ended short of its length", QString::fromUtf8(written.left(2000)));
        }
        fuzz::check(spooledBodies().isEmpty(), "a request's body stayed spooled after its answer",
                    spooledBodies().join(u' '));
        bool refusedAll = framed && !answers.isEmpty(); // every answer read
        for (const Answer& answer : std::as_const(answers)) {
            static const QList<int> refusals = {400, 401, 403, 404, 405, 408, 413, 414, 431};
            refusedAll = refusedAll && refusals.contains(answer.status);
            if (!answer.location.isEmpty())
                location =
                    QUrl::fromEncoded(answer.location).toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority);
            if (answer.type.startsWith("application/atom+xml") && !answer.body.isEmpty()) {
                pugi::xml_document document;
                fuzz::check(bool(document.load_buffer(answer.body.constData(), size_t(answer.body.size()))),
                            "the service answered broken XML", QString::fromUtf8(answer.body));
            }
        }
        if (refusedAll)
            fuzz::check(s.largestChangestamp() == stamp,
                        "a connection of refused requests changed the account",
                        QString::fromUtf8(written.left(2000)));
    }
    return 0;
}

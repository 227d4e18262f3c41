#include "MediaBody.h"

#include "AtomText.h"

#include <QRegularExpression>

namespace tavrel::localservice {

using A = AtomText;

namespace {

// One part of a multipart body: its Content-Type and its bytes.
struct Part
{
    QString type;
    QByteArray bytes;
};

// Where the delimiter line at `at` (the "--boundary" that opens it) ends: after the "\r\n" that follows it,
// and any spaces or tabs before that; -2 for the closing delimiter ("--" follows); -1 when the boundary's
// text only begins a longer line, which does not delimit.
qsizetype delimiterEnd(const QByteArray& body, qsizetype at, qsizetype delimiterSize)
{
    qsizetype i = at + delimiterSize;
    if (body.mid(i, 2) == "--")
        return -2;
    while (i < body.size() && (body.at(i) == ' ' || body.at(i) == '\t'))
        ++i;
    return body.mid(i, 2) == "\r\n" ? i + 2 : -1;
}

// The next delimiter line from `from` on: where its "\r\n--boundary" begins, or -1.
qsizetype nextDelimiter(const QByteArray& body, qsizetype from, const QByteArray& delimiter)
{
    const QByteArray line = "\r\n" + delimiter;
    for (qsizetype at = body.indexOf(line, from); at >= 0; at = body.indexOf(line, at + 1))
        if (delimiterEnd(body, at + 2, delimiter.size()) != -1)
            return at;
    return -1;
}

// The parts between the boundaries, or none when the body is not made of them. The bytes of a part are
// taken as they are: only a whole delimiter line ends them.
QList<Part> partsOf(const QByteArray& body, const QByteArray& boundary)
{
    QList<Part> parts;
    const QByteArray delimiter = "--" + boundary;
    qsizetype at = 0; // where the delimiter line at hand begins, after the "\r\n" before it
    if (!body.startsWith(delimiter) || delimiterEnd(body, 0, delimiter.size()) == -1) {
        const qsizetype first = nextDelimiter(body, 0, delimiter); // after a preamble
        if (first < 0)
            return {};
        at = first + 2;
    }
    for (;;) {
        const qsizetype headStart = delimiterEnd(body, at, delimiter.size());
        if (headStart == -2)
            return parts; // the closing delimiter
        if (headStart < 0)
            return {};
        // A part may have no header lines at all: the blank line that ends them then follows at once.
        const qsizetype headEnd =
            body.mid(headStart, 2) == "\r\n" ? headStart : body.indexOf("\r\n\r\n", headStart);
        if (headEnd < 0)
            return {};
        const qsizetype bytesStart = headEnd == headStart ? headStart + 2 : headEnd + 4;
        const qsizetype next = nextDelimiter(body, bytesStart, delimiter);
        if (next < 0)
            return {};
        Part part;
        for (const QByteArray& line : body.mid(headStart, headEnd - headStart).split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().compare("content-type", Qt::CaseInsensitive) == 0)
                part.type = QString::fromUtf8(line.mid(colon + 1).trimmed());
        }
        part.bytes = body.mid(bytesStart, next - bytesStart);
        parts.append(part);
        at = next + 2;
    }
}

QString mediaType(const QString& contentType)
{
    return contentType.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
}

} // namespace

QByteArray MediaBody::read(const QString& contentType, const QByteArray& body, MediaBody* out)
{
    if (mediaType(contentType) != QLatin1String("multipart/related")) {
        out->content = body;
        out->mime = contentType.trimmed().isEmpty() ? QStringLiteral("application/octet-stream")
                                                    : contentType.trimmed();
        return {};
    }
    static const QRegularExpression boundaryParameter(
        QStringLiteral("(?:^|;)\\s*boundary\\s*=\\s*(?:\"([^\"]+)\"|([^;\\s]+))"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = boundaryParameter.match(contentType);
    const QString boundary =
        m.hasMatch() ? (m.captured(1).isEmpty() ? m.captured(2) : m.captured(1)) : QString();
    if (boundary.isEmpty())
        return "A multipart/related body needs a boundary";
    const QList<Part> parts = partsOf(body, boundary.toUtf8());
    if (parts.size() != 2)
        return "A multipart/related body holds an Atom entry and then the content";
    if (mediaType(parts.at(0).type) != QLatin1String("application/atom+xml"))
        return "The first part of a multipart/related body is an Atom entry";
    pugi::xml_document doc;
    if (!doc.load_buffer(parts.at(0).bytes.constData(), size_t(parts.at(0).bytes.size())) ||
        !A::is(doc.document_element(), A::kAtom, "entry"))
        return "The first part of a multipart/related body is not an Atom entry";
    out->entry = DocInput::read(doc.document_element());
    out->hasEntry = true;
    out->content = parts.at(1).bytes;
    out->mime = parts.at(1).type.isEmpty() ? QStringLiteral("application/octet-stream") : parts.at(1).type;
    return {};
}

} // namespace tavrel::localservice

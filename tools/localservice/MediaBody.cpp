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

// The parts between the boundaries, or none when the body is not made of them.
QList<Part> partsOf(const QByteArray& body, const QByteArray& boundary)
{
    QList<Part> parts;
    const QByteArray delimiter = "--" + boundary;
    qsizetype at = body.startsWith(delimiter) ? 0 : body.indexOf("\r\n" + delimiter);
    if (at < 0)
        return {};
    at = at == 0 ? delimiter.size() : at + 2 + delimiter.size();
    for (;;) {
        if (body.mid(at, 2) == "--")
            return parts; // the closing delimiter
        if (body.mid(at, 2) != "\r\n")
            return {};
        const qsizetype headEnd = body.indexOf("\r\n\r\n", at);
        if (headEnd < 0)
            return {};
        const qsizetype next = body.indexOf("\r\n" + delimiter, headEnd + 4);
        if (next < 0)
            return {};
        Part part;
        for (const QByteArray& line : body.mid(at + 2, headEnd - at - 2).split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().compare("content-type", Qt::CaseInsensitive) == 0)
                part.type = QString::fromUtf8(line.mid(colon + 1).trimmed());
        }
        part.bytes = body.mid(headEnd + 4, next - headEnd - 4);
        parts.append(part);
        at = next + 2 + delimiter.size();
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

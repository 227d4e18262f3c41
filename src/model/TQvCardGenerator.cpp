/*
 * Builds vCard 3.0 bytes for one address-book Mail. readPhoto loads the avatar's bytes,
 * structuredName splits the name into N's five parts, escapeText escapes each TEXT value, and
 * foldLine, using foldPoint, folds each content line at UTF-8 boundaries. vCardForContact writes
 * BEGIN, VERSION, N, FN, an optional PHOTO, one EMAIL per address and END, each physical line
 * ending in CRLF.
 */
#include "model/TQvCardGenerator.h"

#include "model/Contact.h"
#include "model/Mail.h"
#include "platform/gdata/GDataEntryContact.h"

#include <QFile>
#include <QRegularExpression>
#include <QUrl>

namespace tavrel {

namespace {
// The limit counts octets on a physical line, not including the CRLF.
constexpr int kMaxLineOctets = 75;
const QByteArray kCrlf("\r\n");

// A leading '/' is used as a path as it is; anything else must parse as a file URL. An empty name,
// another kind of URL or a file that cannot be opened all give empty bytes, and so no PHOTO.
QByteArray readPhoto(const QString& avatar)
{
    if (avatar.isEmpty())
        return {};
    QString path = avatar;
    if (!avatar.startsWith(QLatin1Char('/'))) {
        const QUrl url(avatar);
        if (!url.isLocalFile())
            return {};
        path = url.toLocalFile();
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// A UTF-8 continuation byte may not start a physical line: the fold goes before its lead byte.
qsizetype foldPoint(const QByteArray& line, qsizetype from, qsizetype room)
{
    // With from 0 and room 75 on an 80-byte line, end is 75; if byte 75 is a continuation byte,
    // the loop steps back to its lead byte.
    qsizetype end = from + room;
    if (end >= line.size())
        return line.size();
    // A byte matching 10xxxxxx (mask 0xC0 equal to 0x80) is a UTF-8 continuation byte.
    while (end > from && (static_cast<unsigned char>(line.at(end)) & 0xC0) == 0x80)
        --end;
    // When every byte back to `from` is a continuation byte, it folds at from + room anyway, so
    // foldLine always moves forward.
    return end > from ? end : from + room;
}
} // namespace

// For example, "a,b;c" becomes "a\,b\;c", and a backslash becomes two.
QString TQvCardGenerator::escapeText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char(','))
            out += QLatin1String("\\,");
        else if (c == QLatin1Char(';'))
            out += QLatin1String("\\;");
        else if (c == QLatin1Char('\r')) {
            // A CR LF pair is one break: "x\r\ny" becomes "x\ny", with a single literal
            // backslash-n.
            out += QLatin1String("\\n");
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('\n') || c == QChar(0x2028) || c == QChar(0x2029) || c == QChar(0x85))
            out += QLatin1String("\\n");
        else if (c.unicode() < 0x20 && c != QLatin1Char('\t'))
            continue; // other control characters have no place in a content line
        else
            out += c;
    }
    return out;
}

QStringList TQvCardGenerator::structuredName(const Mail& mail)
{
    const QString shown = mail.displayName().trimmed();
    const auto contact = mail.contact();
    // The contact's structured parts are used only when the shown name equals the contact's name
    // once both are trimmed; a mail shown under another name is split from that name instead.
    if (contact && shown == contact->name().trimmed()) {
        if (const auto entry = contact->gdataEntry();
            entry && (!entry->givenName().isEmpty() || !entry->familyName().isEmpty()))
            return {entry->familyName(), entry->givenName(), entry->additionalName(), entry->namePrefix(),
                    entry->nameSuffix()};
    }
    // Five empty parts, for family, given, additional, prefix and suffix.
    QStringList parts(5);
    // An empty shown name, or one that is just the address in any case, gives five empty parts.
    if (shown.isEmpty() || shown.compare(mail.address().trimmed(), Qt::CaseInsensitive) == 0)
        return parts;
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const qsizetype comma = shown.indexOf(QLatin1Char(','));
    QStringList words;
    // "Doe, John Paul" gives family "Doe", given "John", additional "Paul". With no comma, "John
    // Paul Doe" gives the same parts, and "John" alone is a given name. A comma at index 0 counts
    // as no comma.
    if (comma > 0) {
        parts[0] = shown.left(comma).trimmed();
        words = shown.mid(comma + 1).split(blanks, Qt::SkipEmptyParts);
    } else {
        words = shown.split(blanks, Qt::SkipEmptyParts);
        if (words.size() > 1)
            parts[0] = words.takeLast();
    }
    if (!words.isEmpty())
        parts[1] = words.takeFirst();
    parts[2] = words.join(QLatin1Char(' '));
    return parts;
}

// The first physical line holds up to 75 octets and each later one holds a blank plus 74. An ASCII
// line of 160 octets folds as 75, 74 and 11. An empty line still gives one CRLF.
QByteArray TQvCardGenerator::foldLine(const QByteArray& line)
{
    QByteArray out;
    qsizetype at = 0;
    qsizetype room = kMaxLineOctets;
    do {
        const qsizetype end = foldPoint(line, at, room);
        if (at > 0)
            out += ' ';
        out += line.mid(at, end - at);
        out += kCrlf;
        at = end;
        room = kMaxLineOctets - 1; // continuation lines begin with one blank
    } while (at < line.size());
    return out;
}

QByteArray TQvCardGenerator::vCardForContact(const std::shared_ptr<Mail>& mail)
{
    // A null mail gives empty bytes.
    if (!mail)
        return {};
    const auto contact = mail->contact();
    // Only a mail with a contact can have a photo.
    return vCardForContact(mail, contact ? readPhoto(contact->avatar()) : QByteArray());
}

QByteArray TQvCardGenerator::vCardForContact(const std::shared_ptr<Mail>& mail, const QByteArray& photo)
{
    if (!mail)
        return {};
    QByteArray card;
    card += "BEGIN:VCARD" + kCrlf;
    card += "VERSION:3.0" + kCrlf;
    // Each part is escaped before the parts are joined with ';', so a ';' inside a name stays
    // within its own part.
    QStringList parts = structuredName(*mail);
    for (QString& part : parts)
        part = escapeText(part);
    card += foldLine("N:" + parts.join(QLatin1Char(';')).toUtf8());
    card += foldLine("FN:" + escapeText(mail->displayName()).toUtf8());

    if (!photo.isEmpty()) {
        // The header stands alone; the Base64 text follows on continuation lines of one blank and at
        // most 74 characters, which unfold to the header followed by the whole text.
        card += "PHOTO;BASE64:" + kCrlf;
        const QByteArray encoded = photo.toBase64();
        // The Base64 text is cut into chunks of 74 so that each chunk fits beside its leading
        // blank.
        for (qsizetype at = 0; at < encoded.size(); at += kMaxLineOctets - 1)
            card += ' ' + encoded.mid(at, kMaxLineOctets - 1) + kCrlf;
    }

    const auto contact = mail->contact();
    // A mail without a contact lists only itself; with a contact, every mail of the contact is
    // listed.
    QList<std::shared_ptr<Mail>> mails;
    if (contact)
        mails = contact->mails();
    else
        mails.append(mail);
    const auto primary = contact ? contact->primaryMail() : nullptr;
    for (const auto& m : mails) {
        // m == primary compares shared_ptr identity, so only the primary object itself gets PREF.
        const QByteArray pref = (primary && m == primary) ? "PREF," : "";
        card += foldLine("EMAIL;TYPE=" + pref + "INTERNET:" + escapeText(m->address()).toUtf8());
    }
    card += "END:VCARD" + kCrlf;
    return card;
}

} // namespace tavrel

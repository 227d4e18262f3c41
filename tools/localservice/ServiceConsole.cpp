/*
 * Answers one console command line against the service, as lines ended by a line holding only ".".
 * The line splits into a verb and its rest, and the verb picks what to do. Listings give their
 * lines; actions give "ok" or "error: nothing matched". An unknown verb, or a known one with the
 * wrong words, gives "error: unknown command". Faults added here have a count of INT_MAX, so they
 * last until clear-faults.
 */
#include "ServiceConsole.h"

#include "LocalService.h"
#include "SeedFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <limits>

namespace tavrel::localservice {

namespace {

// Both answers already carry the closing "." line, so callers return them as they are.
QByteArray done(bool ok)
{
    return ok ? QByteArrayLiteral("ok\n.\n") : QByteArrayLiteral("error: nothing matched\n.\n");
}

} // namespace

QByteArray ServiceConsole::answer(const QByteArray& command)
{
    // For "rename  abc  New  Title": verb "rename", rest "abc  New  Title", words abc/New/Title,
    // and afterFirst "New  Title" with its inner spaces kept.
    const QByteArray line = command.trimmed();
    const qsizetype space = line.indexOf(' ');
    const QByteArray verb = space < 0 ? line : line.left(space);
    const QString rest = space < 0 ? QString() : QString::fromUtf8(line.mid(space + 1)).trimmed();
    const QStringList words = rest.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // The title after an id is the rest of the line.
    const QString afterFirst = words.isEmpty() ? QString() : rest.mid(words.first().size()).trimmed();

    QByteArray out;
    // Verbs are compared exactly and with case: "Token" is unknown.
    if (verb == "token") {
        out = m_service.issueAccessToken().toUtf8() + '\n';
    } else if (verb == "refresh-token") {
        out = m_service.issueRefreshToken(m_service.ownerEmail()).toUtf8() + '\n';
    } else if (verb == "journal") {
        // One line per journal entry: method, status, body size in bytes, raw target.
        for (const JournalEntry& entry : m_service.journal())
            out += entry.method.toUtf8() + ' ' + QByteArray::number(entry.status) + ' ' +
                   QByteArray::number(entry.body.size()) + ' ' + entry.rawTarget.toUtf8() + '\n';
    } else if (verb == "clear-journal") {
        m_service.clearJournal();
        return done(true);
    } else if (verb == "ids") {
        for (const QString& id : m_service.documentIds())
            out += id.toUtf8() + '\n';
    } else if (verb == "document" && !rest.isEmpty()) {
        // The title, then each parent folder, of one document.
        const DocumentSnapshot document = m_service.document(rest);
        // An empty resource id means no such document.
        if (document.resourceId.isEmpty())
            return done(false);
        out = document.title.toUtf8() + '\n';
        for (const QString& parent : document.parents)
            out += parent.toUtf8() + '\n';
    } else if (verb == "changestamp") {
        out = QByteArray::number(m_service.largestChangestamp()) + '\n';
    } else if (verb == "add" && !rest.isEmpty()) {
        // The whole rest of the line is passed, spaces included; ok when the result is not empty.
        return done(!m_service.addDocument(rest).isEmpty());
    } else if (verb == "rename" && words.size() >= 2) {
        return done(m_service.renameDocument(words.first(), afterFirst));
    } else if (verb == "trash" && words.size() == 1) {
        return done(m_service.trashDocument(words.first()));
    } else if (verb == "delete" && words.size() == 1) {
        return done(m_service.deleteDocument(words.first()));
    } else if (verb == "etag-moves-after-create" && words.size() == 1 &&
               (words.first() == QLatin1String("on") || words.first() == QLatin1String("off"))) {
        m_service.setETagMovesAfterCreate(words.first() == QLatin1String("on"));
        return done(true);
    } else if (verb == "hang" && words.size() == 1) {
        Fault fault;
        fault.kind = Fault::Hang;
        // The one word is the fault's path pattern.
        fault.pathPattern = words.first();
        fault.count = std::numeric_limits<int>::max();
        m_service.addFault(fault);
        return done(true);
    } else if (verb == "slow" && words.size() == 1) {
        // Every request waits this long before it is handled, until the faults are cleared.
        bool good = false;
        const int milliseconds = words.first().toInt(&good);
        // "slow 1.5" and "slow -3" fail here and answer "error: nothing matched".
        if (!good || milliseconds < 0)
            return done(false);
        Fault fault;
        fault.kind = Fault::Delay;
        fault.delayMs = milliseconds;
        fault.count = std::numeric_limits<int>::max();
        m_service.addFault(fault);
        return done(true);
    } else if (verb == "save" && !rest.isEmpty()) {
        // The service as it stands, as a seed a later start goes on from (--seed FILE).
        QString error;
        // The whole rest is the path, so it may hold spaces. A failure answers with SeedFile's
        // reason in place of the usual error line.
        if (!SeedFile::write(rest, m_service.exportSeed(), &error))
            return "error: " + error.toUtf8() + "\n.\n";
        return done(true);
    } else if (verb == "clear-faults") {
        m_service.clearFaults();
        return done(true);
    } else if (verb == "revoke-tokens") {
        m_service.revokeTokens();
        return done(true);
    } else if (verb == "acl" && words.size() == 1) {
        // Who has access to the document: the owner, then one entry per line.
        const QJsonObject seed = QJsonDocument::fromJson(m_service.exportSeed()).object();
        bool found = false;
        for (const QJsonValue& value : seed.value(QStringLiteral("documents")).toArray()) {
            const QJsonObject document = value.toObject();
            if (document.value(QStringLiteral("resourceId")).toString() != words.first())
                continue;
            found = true;
            out += "owner " + document.value(QStringLiteral("owner")).toString().toUtf8() + '\n';
            for (const QJsonValue& each : document.value(QStringLiteral("acl")).toArray()) {
                const QJsonObject acl = each.toObject();
                QStringList roles{acl.value(QStringLiteral("role")).toString()};
                for (const QJsonValue& extra : acl.value(QStringLiteral("additionalRoles")).toArray())
                    roles.append(extra.toString());
                // Roles joined by '+', then scope and value: role "writer" with additional role
                // "commenter" gives "writer+commenter", followed by the scope and the value.
                out += roles.join(QLatin1Char('+')).toUtf8() + ' ' +
                       acl.value(QStringLiteral("scope")).toString().toUtf8() + ' ' +
                       acl.value(QStringLiteral("value")).toString().toUtf8() + '\n';
            }
        }
        // No document with that id gives "nothing matched" even though the seed was read.
        if (!found)
            return done(false);
    } else if (verb == "share" && words.size() == 3) {
        // Exactly three words, passed in the order given.
        return done(m_service.shareDocument(words.at(0), words.at(1), words.at(2)));
    } else {
        return "error: unknown command " + verb + "\n.\n";
    }
    // Listings end with the "." line; an empty listing is just ".".
    return out + ".\n";
}

} // namespace tavrel::localservice

/*
 * Reads, creates and writes the service's account as JSON. load checks the whole seed and reads it
 * into local lists before calling state.clear(): kinds, resource ids, parents, collection cycles,
 * times, whole numbers, changestamps, list places, kept elements and tokens. A seed that fails any
 * check therefore leaves the state untouched; a seed that passes has its counters set and its
 * documents inserted in their saved places. generate fills the state from a seeded Random, so the
 * same options give the same account. exportJson writes the state in the form load reads. It
 * leaves out the values load fills in by default, such as a version of 1 or an edited time equal
 * to updated.
 */
#include "LocalServiceSeed.h"

#include "AtomText.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <limits>
#include <vector>

namespace tavrel::localservice {

namespace {
using State = LocalServiceState;

// The prefix that fullRel and generate put before a short rel name.
const QString kRelBase = QStringLiteral("http://schemas.google.com/g/2005#");

// Short names gain the prefix: "work" becomes kRelBase + "work". An empty rel, or one that already
// holds a '#' or '/', is kept as it is.
QString fullRel(const QString& rel)
{
    if (rel.isEmpty() || rel.contains(QLatin1Char('#')) || rel.contains(QLatin1Char('/')))
        return rel;
    return kRelBase + rel;
}

// A small deterministic generator (splitmix64): the same seed gives the same account on every machine.
class Random
{
public:
    // The seed is mixed into the starting state. Each next() advances the state by a fixed step
    // and scrambles the result with shifts and multiplies, so one seed always gives one sequence.
    explicit Random(quint64 seed) : m_state(seed * 0x2545F4914F6CDD1DULL + 1) {}
    quint64 next()
    {
        quint64 z = (m_state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // The result lies from 0 to n-1, by remainder; an n of zero or less gives 0.
    int below(int n) { return n <= 0 ? 0 : int(next() % quint64(n)); }
    // True for `percent` of the 100 possible values: chance(0) is never true and chance(100) is
    // always true.
    bool chance(int percent) { return below(100) < percent; }
    // The list must not be empty: below(0) gives 0, and at(0) needs an element.
    template <typename T> const T& pick(const QList<T>& list) { return list.at(below(int(list.size()))); }

private:
    quint64 m_state;
};

// 24 first names and 20 last names; generate combines them by index for shared people and at
// random for extra contacts.
const QStringList kFirst = {
    QStringLiteral("Alice"),   QStringLiteral("Bruno"), QStringLiteral("Chiara"), QStringLiteral("Dmitri"),
    QStringLiteral("Elena"),   QStringLiteral("Farid"), QStringLiteral("Greta"),  QStringLiteral("Hugo"),
    QStringLiteral("Ingrid"),  QStringLiteral("Jonas"), QStringLiteral("Keiko"),  QStringLiteral("Lars"),
    QStringLiteral("Marta"),   QStringLiteral("Nils"),  QStringLiteral("Olga"),   QStringLiteral("Pablo"),
    QStringLiteral("Quentin"), QStringLiteral("Rosa"),  QStringLiteral("Sven"),   QStringLiteral("Tara"),
    QStringLiteral("Ugo"),     QStringLiteral("Vera"),  QStringLiteral("Wim"),    QStringLiteral("Yara")};
const QStringList kLast = {QStringLiteral("Adler"),   QStringLiteral("Berg"),     QStringLiteral("Costa"),
                           QStringLiteral("Dahl"),    QStringLiteral("Eriksen"),  QStringLiteral("Fontaine"),
                           QStringLiteral("Gallo"),   QStringLiteral("Horvat"),   QStringLiteral("Ito"),
                           QStringLiteral("Jansen"),  QStringLiteral("Kowalski"), QStringLiteral("Lindqvist"),
                           QStringLiteral("Moreau"),  QStringLiteral("Novak"),    QStringLiteral("Okafor"),
                           QStringLiteral("Petrov"),  QStringLiteral("Quist"),    QStringLiteral("Rossi"),
                           QStringLiteral("Schmidt"), QStringLiteral("Tanaka")};
const QStringList kAdjectives = {
    QStringLiteral("Quarterly"), QStringLiteral("Annual"),   QStringLiteral("Draft"),
    QStringLiteral("Final"),     QStringLiteral("Shared"),   QStringLiteral("Team"),
    QStringLiteral("Project"),   QStringLiteral("Travel"),   QStringLiteral("Research"),
    QStringLiteral("Weekly"),    QStringLiteral("Customer"), QStringLiteral("Board")};
const QStringList kNouns = {
    QStringLiteral("Budget"),    QStringLiteral("Report"),   QStringLiteral("Plan"),
    QStringLiteral("Notes"),     QStringLiteral("Minutes"),  QStringLiteral("Proposal"),
    QStringLiteral("Invoice"),   QStringLiteral("Roadmap"),  QStringLiteral("Summary"),
    QStringLiteral("Checklist"), QStringLiteral("Schedule"), QStringLiteral("Survey")};
const QStringList kFolderNames = {QStringLiteral("Projects"),  QStringLiteral("Archive"),
                                  QStringLiteral("Clients"),   QStringLiteral("Finance"),
                                  QStringLiteral("Photos"),    QStringLiteral("Personal"),
                                  QStringLiteral("Drafts"),    QStringLiteral("Travel"),
                                  QStringLiteral("Contracts"), QStringLiteral("Research")};

// The MIME type given to a generated file, and the extension appended to its title to make its
// filename.
struct FileKind
{
    QString mime;
    QString extension;
};
const QList<FileKind> kFiles = {
    {QStringLiteral("image/png"), QStringLiteral("png")},
    {QStringLiteral("image/jpeg"), QStringLiteral("jpg")},
    {QStringLiteral("application/zip"), QStringLiteral("zip")},
    {QStringLiteral("text/plain"), QStringLiteral("txt")},
    {QStringLiteral("audio/mpeg"), QStringLiteral("mp3")},
    {QStringLiteral("application/vnd.oasis.opendocument.text"), QStringLiteral("odt")},
};

// An empty scope value or key is left out; scope and role are always written.
QJsonObject aclJson(const State::Acl& a)
{
    QJsonObject o;
    o.insert(QStringLiteral("scope"), a.scopeType);
    if (!a.scopeValue.isEmpty())
        o.insert(QStringLiteral("value"), a.scopeValue);
    o.insert(QStringLiteral("role"), a.role);
    if (!a.additionalRoles.isEmpty())
        o.insert(QStringLiteral("additionalRoles"), QJsonArray::fromStringList(a.additionalRoles));
    if (!a.key.isEmpty())
        o.insert(QStringLiteral("key"), a.key);
    return o;
}

// An invalid time is written as an empty string, which timeOf reads back as its fallback.
QString time(const QDateTime& t)
{
    return t.isValid() ? AtomText::isoTime(t) : QString();
}

// The time the object gives under `key`, or `fallback` when it gives none (or an empty one). False for
// a value that is no time: a save never loses a time by reading another in its place.
bool timeOf(const QJsonObject& o, const char* key, const QDateTime& fallback, QDateTime* out)
{
    // A missing key, a null and an empty string all count as no value and give the fallback.
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull() || (v.isString() && v.toString().isEmpty())) {
        *out = fallback;
        return true;
    }
    // A value that is not a string, such as the number 5, yields an invalid time and makes the
    // read fail.
    const QDateTime t = v.isString() ? AtomText::parseTime(v.toString()) : QDateTime();
    if (!t.isValid())
        return false;
    *out = t;
    return true;
}

// Counters and versions are counted on from what a save holds: they stay far below where counting on
// could overflow (the largest whole number a JSON reader keeps exact).
constexpr qint64 kMostWhole = (qint64(1) << 53) - 1;
// Revisions are stored in an int, so their ceiling is the largest int rather than kMostWhole.
constexpr qint64 kMostRevisions = std::numeric_limits<int>::max();

// The whole number the object gives under `key`, from `least` to `most`; `fallback` when it gives none.
// False for anything else: a fraction, a string, a number out of that range.
bool wholeNumber(const QJsonObject& o, const char* key, qint64 least, qint64 fallback, qint64* out,
                 qint64 most = kMostWhole)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined()) {
        *out = fallback;
        return true;
    }
    // toInteger returns the sentinel for a fraction, so 2.5 becomes the smallest qint64 and fails
    // the `least` check. A string or an explicit null fails isDouble; unlike timeOf, null is not
    // treated as missing.
    const qint64 n = v.toInteger(std::numeric_limits<qint64>::min());
    if (!v.isDouble() || n < least || n > most)
        return false;
    *out = n;
    return true;
}

// The elements of an entry the service keeps without modelling them, as a save wrote them: each one
// whole element, written back into answers as such (anything around it is dropped).
bool keptElements(const QJsonObject& o, QList<QByteArray>* out)
{
    // A missing "extras" gives an empty array and no elements.
    for (const QJsonValue& v : o.value(QStringLiteral("extras")).toArray()) {
        const QByteArray xml = v.toString().toUtf8();
        pugi::xml_document doc;
        // A non-string turns into an empty buffer, which does not parse, so it fails the same way
        // as bad XML or XML without a root element.
        if (!v.isString() || !doc.load_buffer(xml.constData(), size_t(xml.size())) || !doc.document_element())
            return false;
        // Only the root element is kept; text or declarations around it are dropped.
        out->append(AtomText::serializeStandalone(doc.document_element()));
    }
    return true;
}

// Writes each kept element back as one string, the form keptElements reads.
QJsonArray keptJson(const QList<QByteArray>& extras)
{
    QJsonArray list;
    for (const QByteArray& x : extras)
        list.append(QString::fromUtf8(x));
    return list;
}
} // namespace

bool LocalServiceSeed::load(LocalServiceState& state, const QByteArray& json, QString* error,
                            QJsonObject* tokens)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    // The error text is optional; each failure returns false.
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    // The parser's message and byte offset go into the error.
    if (parseError.error != QJsonParseError::NoError)
        return fail(QStringLiteral("seed is not JSON: %1 at offset %2")
                        .arg(parseError.errorString())
                        .arg(parseError.offset));
    if (!doc.isObject())
        return fail(QStringLiteral("seed must be a JSON object"));
    const QJsonObject root = doc.object();

    // Check everything first, so that a bad seed leaves the account as it was.
    const QJsonArray docs = root.value(QStringLiteral("documents")).toArray();
    QSet<QString> ids;
    for (int i = 0; i < docs.size(); ++i) {
        const QJsonObject o = docs.at(i).toObject();
        // A missing kind means "document". It must be one that State::kindFromTerm knows once the
        // docs scheme prefix is added.
        const QString kind = o.value(QStringLiteral("kind")).toString(QStringLiteral("document"));
        if (State::kindFromTerm(QStringLiteral("http://schemas.google.com/docs/2007#") + kind).isEmpty())
            return fail(QStringLiteral("documents[%1]: unknown kind \"%2\"").arg(i).arg(kind));
        const QString rid = o.value(QStringLiteral("resourceId")).toString();
        if (!rid.isEmpty()) {
            // The id must be the kind, a colon and at least one more character: "document:abc"
            // passes for kind document, while "document:" and "spreadsheet:abc" fail.
            if (!rid.startsWith(kind + QLatin1Char(':')) || rid.size() <= kind.size() + 1)
                return fail(QStringLiteral("documents[%1]: resourceId \"%2\" must be \"%3:<id>\"")
                                .arg(i)
                                .arg(rid, kind));
            if (ids.contains(rid))
                return fail(QStringLiteral("documents[%1]: duplicate resourceId \"%2\"").arg(i).arg(rid));
            ids.insert(rid);
        }
    }
    // A second pass, because a parent may appear later in the array than its child and all ids
    // must be known first.
    for (int i = 0; i < docs.size(); ++i) {
        for (const QJsonValue& p : docs.at(i).toObject().value(QStringLiteral("parents")).toArray()) {
            // A parent must be a folder id that a document in this seed declares.
            if (!p.toString().startsWith(QLatin1String("folder:")) || !ids.contains(p.toString()))
                return fail(QStringLiteral("documents[%1]: parent \"%2\" is not a folder of the seed")
                                .arg(i)
                                .arg(p.toString()));
        }
    }
    // Collections nest without cycles, as the service keeps them.
    QHash<QString, QStringList> parentsOf;
    for (const QJsonValue& v : docs) {
        const QString rid = v.toObject().value(QStringLiteral("resourceId")).toString();
        for (const QJsonValue& p : v.toObject().value(QStringLiteral("parents")).toArray())
            parentsOf[rid].append(p.toString());
    }
    // From each document, walks its parents and their parents in turn, and fails on reaching the
    // document again. With folder:a inside folder:b and folder:b inside folder:a, the walk from a
    // pushes b, then b's parent a, and stops with an error.
    for (auto it = parentsOf.constBegin(); it != parentsOf.constEnd(); ++it) {
        QStringList pending = it.value();
        QSet<QString> seen;
        while (!pending.isEmpty()) {
            const QString parent = pending.takeLast();
            if (parent == it.key())
                return fail(QStringLiteral("documents: collection \"%1\" lies inside itself").arg(it.key()));
            // seen stops a cycle that does not involve this document from looping forever, and
            // stops a shared ancestor from being walked twice.
            if (!seen.contains(parent)) {
                seen.insert(parent);
                pending += parentsOf.value(parent);
            }
        }
    }

    // Read everything before the account changes, so that a bad seed leaves it as it was.
    const QJsonObject owner = root.value(QStringLiteral("owner")).toObject();
    // When the seed has no owner, or the owner lacks a name or an email, default values are used.
    const QString ownerEmail =
        owner.value(QStringLiteral("email")).toString(QStringLiteral("demo@tavrel.test"));
    const QString ownerName = owner.value(QStringLiteral("name")).toString(QStringLiteral("Demo User"));
    // The fallback published time for documents and removals without one, and the updated time for
    // contacts.
    const QDateTime defaultTime = QDateTime(QDate(2026, 1, 1), QTime(9, 0), Qt::UTC);
    // Changestamps a save gave its records: each names one change.
    QSet<qint64> stamps;
    qint64 largest = 0;
    // Zero means no stamp, and any number of records may leave theirs out. A nonzero stamp may
    // appear only once across documents and removals together; the largest one seen is tracked in
    // `largest`.
    auto takeStamp = [&](qint64 stamp) {
        if (stamp == 0)
            return true;
        if (stamps.contains(stamp))
            return false;
        stamps.insert(stamp);
        largest = std::max(largest, stamp);
        return true;
    };
    // The largest access-rule serial read; it becomes the floor of the rule counter.
    quint64 mostSerial = 0;
    std::vector<State::Doc> readDocs;
    readDocs.reserve(size_t(docs.size()));
    // Each document's place in the lists, as a save wrote it: a next link made before the save goes on
    // from the same document after it. Documents without one come after, in the seed's order.
    std::vector<qint64> places(size_t(docs.size()), 0);
    QSet<qint64> placesTaken;
    qint64 lastPlace = 0;
    for (int i = 0; i < docs.size(); ++i) {
        const QJsonObject o = docs.at(i).toObject();
        State::Doc d;
        d.kind = o.value(QStringLiteral("kind")).toString(QStringLiteral("document"));
        const QString rid = o.value(QStringLiteral("resourceId")).toString();
        if (!rid.isEmpty())
            d.local = rid.mid(d.kind.size() + 1);
        d.title = o.value(QStringLiteral("title")).toString(QStringLiteral("Untitled"));
        d.mime = o.value(QStringLiteral("mimeType")).toString();
        // A pdf or file without a MIME type gets a generic one for its kind.
        if (d.mime.isEmpty() && d.kind == QLatin1String("pdf"))
            d.mime = QStringLiteral("application/pdf");
        if (d.mime.isEmpty() && d.kind == QLatin1String("file"))
            d.mime = QStringLiteral("application/octet-stream");
        d.filename = o.value(QStringLiteral("filename")).toString();
        d.ownerEmail = o.value(QStringLiteral("owner")).toString();
        d.ownerName = o.value(QStringLiteral("ownerName")).toString();
        d.modifiedByEmail = o.value(QStringLiteral("lastModifiedBy")).toString();
        d.modifiedByName = o.value(QStringLiteral("lastModifiedByName")).toString();
        // Parents were checked above to be folders of the seed.
        for (const QJsonValue& p : o.value(QStringLiteral("parents")).toArray())
            d.parents << p.toString();
        for (const QJsonValue& l : o.value(QStringLiteral("labels")).toArray())
            d.labels.insert(l.toString());
        // A missing writersCanInvite means true.
        d.writersCanInvite = o.value(QStringLiteral("writersCanInvite")).toBool(true);
        // Order matters: each fallback is the value just read. A document with only "published"
        // therefore gets the same time for updated and edited, while lastViewed stays invalid when
        // it is missing.
        if (!timeOf(o, "published", defaultTime, &d.published) ||
            !timeOf(o, "updated", d.published, &d.updated) || !timeOf(o, "edited", d.updated, &d.edited) ||
            !timeOf(o, "lastViewed", QDateTime(), &d.lastViewed))
            return fail(
                QStringLiteral("documents[%1]: published, updated, edited and lastViewed must be times "
                               "(2026-01-02T09:00:00.000Z)")
                    .arg(i));
        // contentBase64 wins over content and is the only form that carries binary bytes; a
        // document with neither gets empty content.
        if (o.contains(QStringLiteral("contentBase64")))
            d.content =
                QByteArray::fromBase64(o.value(QStringLiteral("contentBase64")).toString().toLatin1());
        else
            d.content = o.value(QStringLiteral("content")).toString().toUtf8();
        qint64 revisions = 1;
        if (!wholeNumber(o, "revisions", 1, 1, &revisions, kMostRevisions))
            return fail(QStringLiteral("documents[%1]: revisions must be a whole number from 1 to %2")
                            .arg(i)
                            .arg(kMostRevisions));
        d.revisions = int(revisions);
        // A document without an owner email belongs to the account, and its name is replaced by
        // the account's even if ownerName was given.
        if (d.ownerEmail.isEmpty()) {
            d.ownerEmail = ownerEmail;
            d.ownerName = ownerName;
        }
        qint64 stamp = 0, version = 1;
        // An explicit 0 is rejected because the least allowed value is 1; only a missing key gives
        // "none".
        if (!wholeNumber(o, "changestamp", 1, 0, &stamp) || !takeStamp(stamp))
            return fail(QStringLiteral("documents[%1]: changestamp must be a whole number from 1 to %2 that "
                                       "no other record has")
                            .arg(i)
                            .arg(kMostWhole));
        if (!wholeNumber(o, "version", 1, 1, &version))
            return fail(QStringLiteral("documents[%1]: version must be a whole number from 1 to %2")
                            .arg(i)
                            .arg(kMostWhole));
        d.changestamp = stamp;
        // Without its changestamp, a saved document counts as changed: its ETag moves on too.
        d.version = quint64(version) + (stamp == 0 && o.contains(QStringLiteral("version")) ? 1 : 0);
        qint64 place = 0;
        // A place must be unique among documents; 0 means none was saved.
        if (!wholeNumber(o, "seq", 1, 0, &place) || (place != 0 && placesTaken.contains(place)))
            return fail(QStringLiteral("documents[%1]: seq must be a whole number from 1 to %2 that no other "
                                       "document has")
                            .arg(i)
                            .arg(kMostWhole));
        if (place != 0) {
            placesTaken.insert(place);
            places[size_t(i)] = place;
            lastPlace = std::max(lastPlace, place);
        }
        // A missing "left" means false.
        d.left = o.value(QStringLiteral("left")).toBool(false);
        if (!keptElements(o, &d.extras))
            return fail(QStringLiteral("documents[%1]: extras must be XML elements, one a string").arg(i));
        const QJsonArray acl = o.value(QStringLiteral("acl")).toArray();
        for (int k = 0; k < acl.size(); ++k) {
            const QJsonObject ao = acl.at(k).toObject();
            State::Acl a;
            // Scope defaults to "user" and role to "reader" when missing.
            a.scopeType = ao.value(QStringLiteral("scope")).toString(QStringLiteral("user"));
            a.scopeValue = ao.value(QStringLiteral("value")).toString();
            a.role = ao.value(QStringLiteral("role")).toString(QStringLiteral("reader"));
            for (const QJsonValue& r : ao.value(QStringLiteral("additionalRoles")).toArray())
                a.additionalRoles << r.toString();
            a.key = ao.value(QStringLiteral("key")).toString();
            qint64 ruleVersion = 1, serial = 0;
            // Rule version runs from 1 with a default of 1, and serial from 0 with a default of 0.
            if (!wholeNumber(ao, "version", 1, 1, &ruleVersion) || !wholeNumber(ao, "serial", 0, 0, &serial))
                return fail(QStringLiteral("documents[%1].acl[%2]: version and serial must be whole numbers "
                                           "up to %3")
                                .arg(i)
                                .arg(k)
                                .arg(kMostWhole));
            a.version = quint64(ruleVersion);
            a.serial = quint64(serial);
            mostSerial = std::max(mostSerial, a.serial);
            // A rule without an updated time keeps an invalid one.
            if (!timeOf(ao, "updated", QDateTime(), &a.updated))
                return fail(QStringLiteral("documents[%1].acl[%2]: updated must be a time").arg(i).arg(k));
            d.acl.append(a);
        }
        readDocs.push_back(std::move(d));
    }
    // Documents deleted for good, which the changes feed still reports as removed.
    std::vector<std::pair<qint64, State::ChangeRecord>> removed;
    // Entries for documents deleted for good; their kind is read from the id's prefix.
    const QJsonArray gone = root.value(QStringLiteral("removed")).toArray();
    for (int i = 0; i < gone.size(); ++i) {
        const QJsonObject o = gone.at(i).toObject();
        const QString rid = o.value(QStringLiteral("resourceId")).toString();
        const QString kind = rid.section(QLatin1Char(':'), 0, 0);
        // An id without a colon gives its whole text as the kind and fails the length check, as
        // does "document:" with nothing after it.
        if (rid.size() <= kind.size() + 1 ||
            State::kindFromTerm(QStringLiteral("http://schemas.google.com/docs/2007#") + kind).isEmpty())
            return fail(
                QStringLiteral("removed[%1]: resourceId \"%2\" must be \"<kind>:<id>\"").arg(i).arg(rid));
        // A removed id may not also be a live document of the seed.
        if (ids.contains(rid))
            return fail(QStringLiteral("removed[%1]: \"%2\" is a document of the seed").arg(i).arg(rid));
        qint64 stamp = 0;
        // Unlike documents, a removal must carry a changestamp, and it shares uniqueness with the
        // documents' stamps.
        if (!wholeNumber(o, "changestamp", 1, 0, &stamp) || stamp == 0 || !takeStamp(stamp))
            return fail(
                QStringLiteral("removed[%1]: changestamp must be a whole number from 1 to %2 that no other "
                               "record has")
                    .arg(i)
                    .arg(kMostWhole));
        QDateTime when;
        if (!timeOf(o, "when", defaultTime, &when))
            return fail(QStringLiteral("removed[%1]: when must be a time").arg(i));
        // Kept with its stamp, to be placed into the changes map once the state is cleared.
        removed.emplace_back(
            stamp, State::ChangeRecord{rid, kind, o.value(QStringLiteral("title")).toString(), true, when});
    }
    std::vector<State::Contact> readContacts;
    const QJsonArray contacts = root.value(QStringLiteral("contacts")).toArray();
    for (int i = 0; i < contacts.size(); ++i) {
        const QJsonObject o = contacts.at(i).toObject();
        State::Contact c;
        c.id = o.value(QStringLiteral("id")).toString();
        c.fullName = o.value(QStringLiteral("name")).toString();
        c.givenName = o.value(QStringLiteral("givenName")).toString();
        c.familyName = o.value(QStringLiteral("familyName")).toString();
        // The title falls back to the full name.
        c.title = o.value(QStringLiteral("title")).toString(c.fullName);
        c.notes = o.value(QStringLiteral("notes")).toString();
        c.deleted = o.value(QStringLiteral("deleted")).toBool(false);
        for (const QJsonValue& e : o.value(QStringLiteral("emails")).toArray()) {
            const QJsonObject eo = e.toObject();
            State::Email email;
            email.address = eo.value(QStringLiteral("address")).toString();
            // Without a rel, an email gets "other" unless it has a label, in which case its rel
            // stays empty; fullRel then adds the prefix to short names.
            email.rel = fullRel(
                eo.value(QStringLiteral("rel"))
                    .toString(eo.contains(QStringLiteral("label")) ? QString() : QStringLiteral("other")));
            email.label = eo.value(QStringLiteral("label")).toString();
            email.primary = eo.value(QStringLiteral("primary")).toBool(false);
            c.emails.append(email);
        }
        // A photo without a MIME type is taken as PNG.
        if (o.contains(QStringLiteral("photoBase64"))) {
            c.photo = QByteArray::fromBase64(o.value(QStringLiteral("photoBase64")).toString().toLatin1());
            c.photoMime = o.value(QStringLiteral("photoMimeType")).toString(QStringLiteral("image/png"));
        }
        qint64 version = 1, photoVersion = 0;
        if (!wholeNumber(o, "version", 1, 1, &version) ||
            !wholeNumber(o, "photoVersion", 0, 0, &photoVersion))
            return fail(
                QStringLiteral("contacts[%1]: version and photoVersion must be whole numbers up to %2")
                    .arg(i)
                    .arg(kMostWhole));
        c.version = quint64(version);
        c.photoVersion = quint64(photoVersion);
        // A contact with a photo has a photo version of at least 1, even when the seed says 0.
        if (o.contains(QStringLiteral("photoBase64")))
            c.photoVersion = std::max<quint64>(1, c.photoVersion);
        if (!keptElements(o, &c.extras))
            return fail(QStringLiteral("contacts[%1]: extras must be XML elements, one a string").arg(i));
        if (!timeOf(o, "updated", defaultTime, &c.updated))
            return fail(QStringLiteral("contacts[%1]: updated must be a time").arg(i));
        readContacts.push_back(std::move(c));
    }
    const QJsonObject counters = root.value(QStringLiteral("counters")).toObject();
    qint64 given = 0, rules = 0, madeIds = 0;
    // largestChangestamp is read from the root, while rules and ids are read from "counters"; each
    // defaults to 0.
    if (!wholeNumber(root, "largestChangestamp", 0, 0, &given) ||
        !wholeNumber(counters, "rules", 0, 0, &rules) || !wholeNumber(counters, "ids", 0, 0, &madeIds))
        return fail(QStringLiteral("largestChangestamp and counters must be whole numbers from 0 to %1")
                        .arg(kMostWhole));
    const QJsonObject tokenLists = root.value(QStringLiteral("tokens")).toObject();
    // Tokens are only checked here, then returned unchanged through `tokens`. Both kinds need a
    // token and an email; only access tokens need a valid expiry time.
    for (const char* list : {"access", "refresh"}) {
        for (const QJsonValue& v : tokenLists.value(QString::fromLatin1(list)).toArray()) {
            const QJsonObject o = v.toObject();
            const bool expires = qstrcmp(list, "access") == 0;
            QDateTime until;
            if (o.value(QStringLiteral("token")).toString().isEmpty() ||
                o.value(QStringLiteral("email")).toString().isEmpty() ||
                (expires && (!timeOf(o, "expires", QDateTime(), &until) || !until.isValid())))
                return fail(QStringLiteral("tokens.%1: each needs a token, an email%2")
                                .arg(QString::fromLatin1(list),
                                     expires ? QStringLiteral(" and when it expires") : QString()));
        }
    }

    // The first change to the state: every check above has passed.
    state.clear();
    // How the service answers, beside the account: set by the seed that names it.
    const QJsonObject options = root.value(QStringLiteral("options")).toObject();
    // Changed only when the seed names it; otherwise the value left by clear() stays.
    if (options.contains(QStringLiteral("etagMovesAfterCreate")))
        state.etagMovesAfterCreate = options.value(QStringLiteral("etagMovesAfterCreate")).toBool();
    state.ownerEmail = ownerEmail;
    state.ownerName = ownerName;
    // New ids and rules follow those the saved service made, deleted ones included: none comes back.
    state.idCounter = quint64(madeIds);
    // The largest of the cleared counter, the saved counter and the highest serial of any loaded
    // rule.
    state.aclSerial = std::max({state.aclSerial, quint64(rules), mostSerial});
    // Documents without a changestamp come after every saved change.
    state.changestamp = std::max(given, largest);
    // Saved places are used as they are, and unplaced documents follow in seed order. With places
    // [5, none, 2], the second document gets 6 and the next place is then 7.
    for (size_t i = 0; i < readDocs.size(); ++i) {
        if (places[i] == 0)
            places[i] = ++lastPlace;
        // nextDocSeq is set to each document's place just before it is inserted.
        state.nextDocSeq = places[i];
        state.insertDoc(std::move(readDocs[i]));
    }
    state.nextDocSeq = lastPlace + 1;
    // Removals keep their saved stamps as keys of the changes map.
    for (auto& [stamp, record] : removed)
        state.changes[stamp] = std::move(record);
    for (State::Contact& c : readContacts)
        state.insertContact(std::move(c));
    // A save goes on from its largest changestamp: what a client saw before is never numbered again.
    if (root.contains(QStringLiteral("largestChangestamp")))
        state.changestamp = std::max(given, state.changes.empty() ? 0 : state.changes.rbegin()->first);
    if (tokens)
        *tokens = tokenLists;
    return true;
}

void LocalServiceSeed::generate(LocalServiceState& state, const GenerateOptions& options)
{
    // Whatever the state held before is cleared.
    state.clear();
    state.ownerEmail = options.ownerEmail;
    state.ownerName = options.ownerName;
    // The salt depends on the seed, so different seeds give different salts.
    state.idSalt = 0x9e3779b97f4a7c15ULL ^ (quint64(options.seed) << 17);
    Random random(options.seed);
    // A fixed latest time: every generated time falls at or before it.
    const QDateTime end = QDateTime(QDate(2026, 11, 1), QTime(8, 0), Qt::UTC);
    // The owner's email domain, used for some shared people and for domain rules.
    const QString domain = options.ownerEmail.section(QLatin1Char('@'), 1);

    struct Person
    {
        QString name, email;
    };
    QList<Person> people;
    // At least one person is made, so pick never sees an empty list. For i = 25 this gives Bruno
    // and kLast[(1 + 175) % 20] = kLast[16], Quist, with the number 25 added because i is at least
    // 24, and example.org because 25 % 3 is 1.
    for (int i = 0; i < std::max(1, options.sharedPeople); ++i) {
        const QString first = kFirst.at(i % kFirst.size());
        const QString last = kLast.at((i / kFirst.size() + i * 7) % kLast.size());
        const QString email =
            QStringLiteral("%1.%2%3@%4")
                .arg(first.toLower(), last.toLower(), i < kFirst.size() ? QString() : QString::number(i),
                     i % 3 == 0 ? domain : QStringLiteral("example.org"));
        people.append({first + QLatin1Char(' ') + last, email});
    }

    auto times = [&](State::Doc& d) {
        // Published falls from one hour to about 700 days plus an hour before `end`; updated comes
        // up to 30 days later, but never after `end`.
        d.published = end.addSecs(-qint64(random.below(700 * 24 * 3600)) - 3600);
        d.updated = std::min(end, d.published.addSecs(random.below(30 * 24 * 3600)));
        d.edited = d.updated;
    };
    auto share = [&](State::Doc& d, bool ownedByOther) {
        const int extra = random.below(4);
        // The owner is marked used from the start, so no rule is given to the document's owner.
        QSet<QString> used{d.ownerEmail};
        // A document owned by someone else first gets a rule for the account itself: writer 60% of
        // the time, otherwise reader, with the commenter role 40% of the time for readers.
        if (ownedByOther) {
            State::Acl mine;
            mine.scopeType = QStringLiteral("user");
            mine.scopeValue = state.ownerEmail;
            mine.role = random.chance(60) ? QStringLiteral("writer") : QStringLiteral("reader");
            if (mine.role == QLatin1String("reader") && random.chance(40))
                mine.additionalRoles << QStringLiteral("commenter");
            d.acl.append(mine);
            used.insert(state.ownerEmail);
        }
        // Up to three extra people are tried; repeats are skipped, so a document may end with
        // fewer rules.
        for (int i = 0; i < extra; ++i) {
            const Person& p = random.pick(people);
            if (used.contains(p.email))
                continue;
            used.insert(p.email);
            State::Acl a;
            a.scopeType = random.chance(10) ? QStringLiteral("group") : QStringLiteral("user");
            a.scopeValue = p.email;
            a.role = random.chance(50) ? QStringLiteral("writer") : QStringLiteral("reader");
            if (a.role == QLatin1String("reader") && random.chance(35))
                a.additionalRoles << QStringLiteral("commenter");
            d.acl.append(a);
        }
        // About 8% of documents get a reader link with a key, 4% a domain rule, 2% a public reader
        // rule, and the rest none.
        const int general = random.below(100);
        if (general < 8) {
            State::Acl link;
            link.scopeType = QStringLiteral("default");
            link.role = QStringLiteral("reader");
            // The key is "k" followed by a base-36 number below 100000000.
            link.key = QStringLiteral("k") + QString::number(random.next() % 100000000ULL, 36);
            d.acl.append(link);
        } else if (general < 12) {
            State::Acl dom;
            dom.scopeType = QStringLiteral("domain");
            dom.scopeValue = domain;
            dom.role = random.chance(70) ? QStringLiteral("reader") : QStringLiteral("writer");
            d.acl.append(dom);
        } else if (general < 14) {
            State::Acl pub;
            pub.scopeType = QStringLiteral("default");
            pub.role = QStringLiteral("reader");
            d.acl.append(pub);
        }
    };
    // Returns whether someone other than the account owns the document: the account owns it 80% of
    // the time.
    auto owner = [&](State::Doc& d) {
        if (random.chance(80)) {
            d.ownerEmail = state.ownerEmail;
            d.ownerName = state.ownerName;
            return false;
        }
        const Person& p = random.pick(people);
        d.ownerEmail = p.email;
        d.ownerName = p.name;
        return true;
    };

    QStringList folders;
    for (int i = 0; i < options.collections; ++i) {
        State::Doc d;
        d.kind = QStringLiteral("folder");
        // Names repeat once the list runs out, with a number added: i = 12 gives "Clients 2".
        d.title = kFolderNames.at(i % kFolderNames.size()) +
                  (i < kFolderNames.size() ? QString()
                                           : QLatin1Char(' ') + QString::number(i / kFolderNames.size() + 1));
        times(d);
        const bool other = owner(d);
        // A folder's parent is always one made earlier, so the generated collections never form a
        // cycle.
        if (!folders.isEmpty() && random.chance(40))
            d.parents << random.pick(folders);
        d.labels.insert(QStringLiteral("viewed"));
        d.lastViewed = d.updated;
        if (random.chance(10))
            d.labels.insert(QStringLiteral("starred"));
        share(d, other);
        folders << state.insertDoc(std::move(d)).rid;
    }

    for (int i = 0; i < options.documents; ++i) {
        State::Doc d;
        const int k = random.below(100);
        // Out of 100: documents 40, spreadsheets 20, presentations 10, drawings 5, forms 2, pdfs
        // 10 and files 13.
        d.kind = k < 40   ? QStringLiteral("document")
                 : k < 60 ? QStringLiteral("spreadsheet")
                 : k < 70 ? QStringLiteral("presentation")
                 : k < 75 ? QStringLiteral("drawing")
                 : k < 77 ? QStringLiteral("form")
                 : k < 87 ? QStringLiteral("pdf")
                          : QStringLiteral("file");
        d.title = random.pick(kAdjectives) + QLatin1Char(' ') + random.pick(kNouns) + QLatin1Char(' ') +
                  QString::number(i + 1);
        // For pdfs and files, the title becomes the filename with its extension.
        if (d.kind == QLatin1String("pdf")) {
            d.mime = QStringLiteral("application/pdf");
            d.filename = d.title + QStringLiteral(".pdf");
            d.title = d.filename;
        } else if (d.kind == QLatin1String("file")) {
            const FileKind& f = random.pick(kFiles);
            d.mime = f.mime;
            d.filename = d.title + QLatin1Char('.') + f.extension;
            d.title = d.filename;
        }
        d.content = QByteArrayLiteral("Tavrel demo content\n") + d.title.toUtf8() + '\n';
        times(d);
        const bool other = owner(d);
        // Only documents owned by someone else name a last modifier: the owner.
        if (other) {
            d.modifiedByEmail = d.ownerEmail;
            d.modifiedByName = d.ownerName;
        }
        // 60% of documents go into a folder, and 5% of those into a second folder, when it differs
        // from the first.
        if (!folders.isEmpty() && random.chance(60)) {
            d.parents << random.pick(folders);
            if (random.chance(5)) {
                const QString second = random.pick(folders);
                if (!d.parents.contains(second))
                    d.parents << second;
            }
        }
        if (random.chance(70)) {
            d.labels.insert(QStringLiteral("viewed"));
            // A viewed document someone else owns has a 30% chance of a last-viewed time equal to
            // its publication time.
            d.lastViewed = other && random.chance(30) ? d.published : d.updated;
        }
        if (random.chance(8))
            d.labels.insert(QStringLiteral("starred"));
        // Only the account's own documents are ever trashed.
        if (!other && random.chance(2))
            d.labels.insert(QStringLiteral("trashed"));
        if (random.chance(1))
            d.labels.insert(QStringLiteral("hidden"));
        d.writersCanInvite = random.chance(85);
        share(d, other);
        state.insertDoc(std::move(d));
    }

    // People's photos (48 by 48, PNG): a face on a coloured ground, one of four.
    static const QByteArray photos[] = {
        QByteArray::fromBase64(
            "iVBORw0KGgoAAAANSUhEUgAAADAAAAAwCAIAAADYYG7QAAAAuklEQVR42u3XsQ2AMAwEwB+ECViBBgZjEwrWYQPmYALoCRA7"
            "vONIlr7PFVbsxzDvroIABShAzkFj391TB5SklLNA0qhN4Gl0JlA1ChPYGqmpZZBaIzKJZ+jYVmmIM6TQSE0tg9QakSlAAQqQ"
            "I1B8jC3uMoXJ6KYmaYpaB0PzQy/7kRJV2hiEaakJup7PCR2U6SiRgU2RsmBDyWfBWPNpgr3m3YQqmhcTammeTC2AzDRJk3uQ"
            "seZucgc6AaNta/uDYiUPAAAAAElFTkSuQmCC"),
        QByteArray::fromBase64(
            "iVBORw0KGgoAAAANSUhEUgAAADAAAAAwCAIAAADYYG7QAAAAuklEQVR42u3XsQ2AMAwEwB8EiZ4VaNiDfZiCIRiHklGgJ0Ds"
            "8I4jWfo+V1ixH/s8ugoCFKAAOQdNQ3dPHVCSUs4CSaM2gafRmUDVKExga6SmlkFqjcgknqFjW6QhzpBCIzW1DFJrRKYABShA"
            "jkDxMba4yxQmo5uapClqHQzND73sR0pUaWPQ2qMm6Ho+J3RQpqNEBjZFyoINJZ8FY82nCfaadxOqaF5MqKV5MrUAMtMkTe5B"
            "xpq7yR3oBDlSILM5ABIEAAAAAElFTkSuQmCC"),
        QByteArray::fromBase64(
            "iVBORw0KGgoAAAANSUhEUgAAADAAAAAwCAIAAADYYG7QAAAAuUlEQVR42u3XsQ2AMAwEwB+ECWiQqCnYg44B2IQVmBV6AsQO"
            "7ziSpe9zhRX7MRybqyBAAQqQc9Dcd/fUASUp5SyQNGoTeBqdCVSNwgS2RmpqGaTWiEziGdqXSRriDCk0UlPLILVGZApQgALk"
            "CBQfY4u7TGEyuqlJmqLWwdD80Mt+pESVNgZhHWuCrudzQgdlOkpkYFOkLNhQ8lkw1nyaYK95N6GK5sWEWponUwsgM03S5B5k"
            "rLmb3IFOzUGea0s20SYAAAAASUVORK5CYII="),
        QByteArray::fromBase64(
            "iVBORw0KGgoAAAANSUhEUgAAADAAAAAwCAIAAADYYG7QAAAAu0lEQVR42u3Xuw2AMAwE0BuEgpopmIGagajYhg1YgVHooecX"
            "O5zjSJauzyus2Id5XF0FAQpQgJyD+q65pgzolpLPAkmjNoGn0ZlA1ShMYGukpppBao3IJJ6hfVukIc6QQiM11QxSa0SmAAUo"
            "QI5A8THWuMsUJqObmqTJah0MzQ+97EdKVGlj0NBOJUHn8ymhgxIdOTKwKVIWbCjpLBhrPk2w17ybUETzYkIpzZOpBpCZ5tbk"
            "HmSsuZrcgQ7prXFK8aGjQwAAAABJRU5ErkJggg=="),
    };
    // The first contacts reuse the shared people; later ones get random names and an email that
    // holds their index.
    for (int i = 0; i < options.contacts; ++i) {
        State::Contact c;
        QString first, last, email;
        if (i < people.size()) {
            first = people.at(i).name.section(QLatin1Char(' '), 0, 0);
            last = people.at(i).name.section(QLatin1Char(' '), 1);
            email = people.at(i).email;
        } else {
            first = random.pick(kFirst);
            last = random.pick(kLast);
            email = QStringLiteral("%1.%2.%3@example.net").arg(first.toLower(), last.toLower()).arg(i);
        }
        c.givenName = first;
        c.familyName = last;
        c.fullName = first + QLatin1Char(' ') + last;
        c.title = c.fullName;
        State::Email work;
        work.address = email;
        work.rel = kRelBase + QStringLiteral("work");
        work.primary = true;
        c.emails << work;
        if (random.chance(30)) {
            State::Email home;
            home.address = QStringLiteral("%1%2@home.example").arg(first.toLower()).arg(i);
            home.rel = kRelBase + QStringLiteral("home");
            c.emails << home;
        }
        if (random.chance(15)) {
            // Contacts with a photo take the four images in turn by index, at photo version 1.
            c.photo = photos[i % 4];
            c.photoMime = QStringLiteral("image/png");
            c.photoVersion = 1;
        }
        // Updated lies up to 400 days before `end`.
        c.updated = end.addSecs(-qint64(random.below(400 * 24 * 3600)));
        state.insertContact(std::move(c));
    }
}

QByteArray LocalServiceSeed::exportJson(const LocalServiceState& state, const QJsonObject& tokens)
{
    QJsonObject root;
    QJsonObject owner;
    owner.insert(QStringLiteral("email"), state.ownerEmail);
    owner.insert(QStringLiteral("name"), state.ownerName);
    root.insert(QStringLiteral("owner"), owner);
    QJsonArray docs;
    // In the order the lists give them, each with its place: a start from the save lists them alike.
    for (const auto& [seq, d] : state.docs) {
        QJsonObject o;
        o.insert(QStringLiteral("resourceId"), d.rid);
        o.insert(QStringLiteral("seq"), seq);
        o.insert(QStringLiteral("kind"), d.kind);
        o.insert(QStringLiteral("title"), d.title);
        if (!d.mime.isEmpty())
            o.insert(QStringLiteral("mimeType"), d.mime);
        if (!d.filename.isEmpty())
            o.insert(QStringLiteral("filename"), d.filename);
        o.insert(QStringLiteral("owner"), d.ownerEmail);
        o.insert(QStringLiteral("ownerName"), d.ownerName);
        o.insert(QStringLiteral("lastModifiedBy"), d.modifiedByEmail);
        o.insert(QStringLiteral("lastModifiedByName"), d.modifiedByName);
        if (!d.parents.isEmpty())
            o.insert(QStringLiteral("parents"), QJsonArray::fromStringList(d.parents));
        // Labels are sorted so that the same state always gives the same output.
        QStringList labels(d.labels.begin(), d.labels.end());
        labels.sort();
        if (!labels.isEmpty())
            o.insert(QStringLiteral("labels"), QJsonArray::fromStringList(labels));
        o.insert(QStringLiteral("writersCanInvite"), d.writersCanInvite);
        // published and updated are always written; edited is written only when it differs, since
        // load defaults it to updated.
        o.insert(QStringLiteral("published"), time(d.published));
        o.insert(QStringLiteral("updated"), time(d.updated));
        if (d.lastViewed.isValid())
            o.insert(QStringLiteral("lastViewed"), time(d.lastViewed));
        // Content is written as base64, so binary bytes survive the round trip; load reads this
        // key in preference to "content".
        if (!d.content.isEmpty())
            o.insert(QStringLiteral("contentBase64"), QString::fromLatin1(d.content.toBase64()));
        // One revision is load's default and is left out.
        if (d.revisions > 1)
            o.insert(QStringLiteral("revisions"), d.revisions);
        QJsonArray acl;
        for (const State::Acl& a : d.acl) {
            QJsonObject rule = aclJson(a);
            // Version 1 and serial 0 are load's defaults and are left out.
            if (a.version != 1)
                rule.insert(QStringLiteral("version"), qint64(a.version));
            if (a.serial != 0)
                rule.insert(QStringLiteral("serial"), qint64(a.serial));
            if (a.updated.isValid() && a.updated != d.updated)
                rule.insert(QStringLiteral("updated"), time(a.updated));
            acl.append(rule);
        }
        o.insert(QStringLiteral("acl"), acl);
        if (!d.extras.isEmpty())
            o.insert(QStringLiteral("extras"), keptJson(d.extras));
        // Left out when equal to updated, which is what load falls back to.
        if (d.edited != d.updated)
            o.insert(QStringLiteral("edited"), time(d.edited));
        // Left out when 1, load's default.
        if (d.version != 1)
            o.insert(QStringLiteral("version"), qint64(d.version));
        // Always written, so load does not add 1 to the version as it does for a document without
        // a stamp.
        o.insert(QStringLiteral("changestamp"), d.changestamp);
        if (d.left)
            o.insert(QStringLiteral("left"), true);
        docs.append(o);
    }
    root.insert(QStringLiteral("documents"), docs);
    // Documents deleted for good: the changes feed reports them removed to clients that saw them.
    QJsonArray removed;
    for (const auto& [stamp, change] : state.changes) {
        // Only removals whose id is no longer a live document are written.
        if (!change.removed || state.docSeq.contains(change.rid))
            continue;
        removed.append(QJsonObject{{QStringLiteral("resourceId"), change.rid},
                                   {QStringLiteral("title"), change.title},
                                   {QStringLiteral("changestamp"), stamp},
                                   {QStringLiteral("when"), time(change.when)}});
    }
    if (!removed.isEmpty())
        root.insert(QStringLiteral("removed"), removed);
    // Always written, so load continues from it even when it exceeds every record's stamp.
    root.insert(QStringLiteral("largestChangestamp"), state.changestamp);
    QJsonArray contacts;
    for (const auto& [seq, c] : state.contacts) {
        QJsonObject o;
        o.insert(QStringLiteral("id"), c.id);
        o.insert(QStringLiteral("name"), c.fullName);
        if (!c.givenName.isEmpty())
            o.insert(QStringLiteral("givenName"), c.givenName);
        if (!c.familyName.isEmpty())
            o.insert(QStringLiteral("familyName"), c.familyName);
        if (c.title != c.fullName)
            o.insert(QStringLiteral("title"), c.title);
        if (!c.notes.isEmpty())
            o.insert(QStringLiteral("notes"), c.notes);
        QJsonArray emails;
        for (const State::Email& e : c.emails) {
            QJsonObject eo;
            eo.insert(QStringLiteral("address"), e.address);
            if (!e.rel.isEmpty())
                eo.insert(QStringLiteral("rel"), e.rel);
            if (!e.label.isEmpty())
                eo.insert(QStringLiteral("label"), e.label);
            if (e.primary)
                eo.insert(QStringLiteral("primary"), true);
            emails.append(eo);
        }
        o.insert(QStringLiteral("emails"), emails);
        // The MIME type is written only with a photo, as load reads it only then.
        if (!c.photo.isEmpty()) {
            o.insert(QStringLiteral("photoBase64"), QString::fromLatin1(c.photo.toBase64()));
            o.insert(QStringLiteral("photoMimeType"), c.photoMime);
        }
        if (c.deleted)
            o.insert(QStringLiteral("deleted"), true);
        o.insert(QStringLiteral("updated"), time(c.updated));
        if (!c.extras.isEmpty())
            o.insert(QStringLiteral("extras"), keptJson(c.extras));
        if (c.version != 1)
            o.insert(QStringLiteral("version"), qint64(c.version));
        // Left out when it matches what load works out by itself: 0 without a photo, 1 with one.
        if (c.photoVersion != (c.photo.isEmpty() ? 0 : 1))
            o.insert(QStringLiteral("photoVersion"), qint64(c.photoVersion));
        contacts.append(o);
    }
    root.insert(QStringLiteral("contacts"), contacts);
    QJsonObject counters;
    // Zero counters are left out, as load defaults them to 0.
    if (state.aclSerial != 0)
        counters.insert(QStringLiteral("rules"), qint64(state.aclSerial));
    if (state.idCounter != 0)
        counters.insert(QStringLiteral("ids"), qint64(state.idCounter));
    if (!counters.isEmpty())
        root.insert(QStringLiteral("counters"), counters);
    if (!tokens.isEmpty())
        root.insert(QStringLiteral("tokens"), tokens);
    // The switch is written when it is off, as it starts on.
    if (!state.etagMovesAfterCreate)
        root.insert(QStringLiteral("options"), QJsonObject{{QStringLiteral("etagMovesAfterCreate"), false}});
    // Written as indented JSON.
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

} // namespace tavrel::localservice

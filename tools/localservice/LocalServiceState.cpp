/*
 * Keeps the local service's in-memory account (documents, their ACLs, contacts, the changes feed
 * and counters) and renders it as Atom XML entries and feeds. Documents live in `docs`, keyed and
 * ordered by a sequence number, and are reached through two indexes: `docSeq` maps a resource id
 * to that number and `docLocal` maps a local id to a resource id. `insertDoc`, `touch`, `leaveDoc`
 * and `removeDoc` keep these maps, the `changes` records and `changestamp` in step, so each live
 * document has exactly one change record. Contacts follow the same pattern with `contactSeq`, and
 * each contact caches its rendered entry until `touch` clears it. All timestamps come from `now`,
 * which never goes backwards between calls.
 */
#include "LocalServiceState.h"

#include "AtomText.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QSet>
#include <algorithm>

namespace tavrel::localservice {

namespace {
using A = AtomText;

// Scrambles a 64-bit value: adds a constant, then applies two xor-shift-and-multiply rounds and a
// final xor-shift, so nearby inputs such as consecutive counters give unrelated outputs.
quint64 mix(quint64 x)
{
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

// Hashes a string by xoring in each UTF-16 code unit and then multiplying, one unit at a time. The
// result only has to be stable for the same key.
quint64 fnv(const QString& s)
{
    quint64 h = 1469598103934665603ULL;
    for (QChar c : s) {
        h ^= c.unicode();
        h *= 1099511628211ULL;
    }
    return h;
}

// 64 characters, so each 6-bit group of a value picks exactly one character.
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Spells `length` characters from `value`, taking the low 6 bits each time. A 64-bit value only
// covers 10 characters, so every tenth character (i = 9, 19, …) re-mixes what is left with the
// position first. A 24-character code therefore never runs out of bits.
QString code(quint64 value, int length)
{
    QString out;
    out.reserve(length);
    quint64 v = value;
    for (int i = 0; i < length; ++i) {
        // At i = 9, nine characters have used 54 bits and only 10 remain. Re-mixing keeps the
        // later characters from all being 'A'.
        if (i % 10 == 9)
            v = mix(v + quint64(i));
        out.append(QLatin1Char(kAlphabet[v & 63]));
        v >>= 6;
    }
    return out;
}

const char kLabels[] = "http://schemas.google.com/g/2005/labels";
} // namespace

QString LocalServiceState::Acl::id() const
{
    if (scopeType == QLatin1String("default"))
        return QStringLiteral("default");
    return scopeType + QLatin1Char(':') + scopeValue;
}

// Empties documents, contacts and the change history and restarts the sequences, the changestamp
// and the id counter. `contactsVersion` is bumped instead of reset, so a contact-list tag issued
// before the clear is not reused for the new contents.
void LocalServiceState::clear()
{
    docs.clear();
    docSeq.clear();
    docLocal.clear();
    nextDocSeq = 1;
    changestamp = 0;
    changes.clear();
    contacts.clear();
    contactSeq.clear();
    nextContactSeq = 1;
    ++contactsVersion;
    idCounter = 0;
}

quint64 LocalServiceState::firstContactsVersion()
{
    // Anywhere in a wide range: a service started from a save never answers its predecessor's tag of
    // the contact list for other contents (a client would take a 304 and miss what changed).
    return QRandomGenerator::global()->generate64() >> 16;
}

QDateTime LocalServiceState::now()
{
    QDateTime t = QDateTime::currentDateTimeUtc();
    if (lastNow.isValid() && t <= lastNow)
        t = lastNow.addMSecs(1);
    lastNow = t;
    return t;
}

QString LocalServiceState::newLocalId(const QString& kind)
{
    // The counter starts again with each seed, whose documents may hold the ids it made before.
    QString id;
    // Tries counters until the id is free, because seeded documents may already hold ids that an
    // earlier run produced.
    do {
        const quint64 n = ++idCounter;
        // The counter is written in base 36 at the end of the id, and the random-looking code
        // shrinks to make room. With n = 1 that is 23 code characters plus "1", so native ids are
        // always 25 characters and others are always 26.
        const QString counter = QString::number(n, 36);
        // Native documents look like "1…", uploaded files and folders like "0B…", as on the real service.
        id = isNative(kind) ? QStringLiteral("1") : QStringLiteral("0B");
        id += code(mix(n ^ idSalt), 24 - counter.size());
        id += counter;
    } while (docLocal.contains(id));
    return id;
}

// Contact ids are 16 lowercase hex digits. Bit 60 is set so the number never has fewer than 16
// digits, and the loop skips ids that are already taken.
QString LocalServiceState::newContactId()
{
    QString id;
    do {
        const quint64 n = ++idCounter;
        id = QString::number(mix(n ^ idSalt ^ 0x5555ULL) | (1ULL << 60), 16).right(16);
    } while (contactSeq.contains(id));
    return id;
}

// Builds a tag from the key and version, so the tag changes whenever the version changes and
// differs between keys. It is 12 code characters plus a fixed suffix, in quotes. A weak tag
// carries the "W/" prefix.
QString LocalServiceState::etag(const QString& key, quint64 version, bool weak) const
{
    const quint64 h = mix(fnv(key) ^ (version * 0x100000001b3ULL));
    QString tag = QLatin1Char('"') + code(h, 12) + QStringLiteral("t7ImBk") + QLatin1Char('"');
    return weak ? QStringLiteral("W/") + tag : tag;
}

// Walks up the parent graph depth-first from `folder`. The `seen` set stops cycles from looping
// forever. A folder counts as within itself, and parents that are not documents end their branch.
bool LocalServiceState::isWithin(const QString& folder, const QString& ancestor)
{
    QStringList pending{folder};
    QSet<QString> seen;
    while (!pending.isEmpty()) {
        const QString current = pending.takeLast();
        if (current == ancestor)
            return true;
        if (seen.contains(current))
            continue;
        seen.insert(current);
        if (const Doc* d = doc(current))
            pending += d->parents;
    }
    return false;
}

// Two-step lookup: resource id to sequence number, then sequence number to the stored document.
// Returns null if either step misses.
LocalServiceState::Doc* LocalServiceState::doc(const QString& rid)
{
    auto it = docSeq.constFind(rid);
    if (it == docSeq.constEnd())
        return nullptr;
    auto d = docs.find(*it);
    return d == docs.end() ? nullptr : &d->second;
}

LocalServiceState::Doc* LocalServiceState::docByLocal(const QString& local)
{
    auto it = docLocal.constFind(local);
    return it == docLocal.constEnd() ? nullptr : doc(*it);
}

// Fills in whatever the caller left empty, then indexes the document. A sequence number is always
// assigned here, and the resource id is always rebuilt as "kind:local".
LocalServiceState::Doc& LocalServiceState::insertDoc(Doc d)
{
    d.seq = nextDocSeq++;
    if (d.local.isEmpty())
        d.local = newLocalId(d.kind);
    d.rid = d.kind + QLatin1Char(':') + d.local;
    // Each missing time falls back to the one before it: published to now, updated to published,
    // edited to updated.
    if (!d.published.isValid())
        d.published = now();
    if (!d.updated.isValid())
        d.updated = d.published;
    if (!d.edited.isValid())
        d.edited = d.updated;
    if (d.ownerEmail.isEmpty()) {
        d.ownerEmail = ownerEmail;
        d.ownerName = ownerName;
    }
    if (d.modifiedByEmail.isEmpty()) {
        d.modifiedByEmail = d.ownerEmail;
        d.modifiedByName = d.ownerName;
    }
    // Every stored document ends up with an owner rule. If none was given, a user rule for the
    // owner's email is put first.
    bool hasOwner = false;
    for (const Acl& a : d.acl)
        hasOwner = hasOwner || a.role == QLatin1String("owner");
    if (!hasOwner) {
        Acl owner;
        owner.scopeType = QStringLiteral("user");
        owner.scopeValue = d.ownerEmail;
        owner.role = QStringLiteral("owner");
        d.acl.prepend(owner);
    }
    for (Acl& a : d.acl) {
        if (!a.updated.isValid())
            a.updated = d.updated;
    }
    // A saved document keeps its changestamp, so that clients that saw it do not take it for a change.
    if (d.changestamp <= 0)
        d.changestamp = ++changestamp;
    else
        changestamp = std::max(changestamp, d.changestamp);
    // Records the document in the changes feed under its stamp, with the `left` flag marking it as
    // gone for the account.
    changes[d.changestamp] = ChangeRecord{d.rid, d.kind, d.title, d.left, d.edited};
    const qint64 seq = d.seq;
    docSeq.insert(d.rid, seq);
    docLocal.insert(d.local, d.rid);
    // The sequence number is fresh, so the insert always succeeds. The returned reference points
    // into `docs`.
    auto [it, inserted] = docs.emplace(seq, std::move(d));
    Q_UNUSED(inserted);
    return it->second;
}

// Bumps the version, moves `edited` (and `updated` only when the content was modified), and gives
// the document a new changestamp. Its old change record is erased first, so the feed holds it only
// once, at its latest stamp.
void LocalServiceState::touch(Doc& d, bool modified)
{
    const QDateTime t = now();
    ++d.version;
    if (modified)
        d.updated = t;
    d.edited = t;
    // Shared with the account again, a document it left is back in its lists.
    if (d.left)
        for (const Acl& a : d.acl)
            if (a.scopeType == QLatin1String("user") &&
                a.scopeValue.compare(ownerEmail, Qt::CaseInsensitive) == 0)
                d.left = false;
    // This must happen before the stamp is reassigned, because the old record is found by the old
    // stamp.
    changes.erase(d.changestamp);
    d.changestamp = ++changestamp;
    // A document the account left stays removed from its changes, whatever its owner does with it.
    changes[d.changestamp] = ChangeRecord{d.rid, d.kind, d.title, d.left, t};
}

// Touches, without marking them modified, every document inserted with a sequence number of at
// least `firstSeq`. This only happens when `etagMovesAfterCreate` is set, and only for kinds that
// `movesOnAfterCreate` picks. Documents created in one step then show a second change.
void LocalServiceState::moveOnCreatedSince(qint64 firstSeq)
{
    if (!etagMovesAfterCreate)
        return;
    for (auto it = docs.lower_bound(firstSeq); it != docs.end(); ++it)
        if (movesOnAfterCreate(it->second))
            touch(it->second, false);
}

// Folders, spreadsheets and presentations stay put. Uploaded files move only when their MIME type
// is video. Documents, drawings, forms and PDFs always move.
bool LocalServiceState::movesOnAfterCreate(const Doc& d)
{
    if (d.kind == QLatin1String("folder") || d.kind == QLatin1String("spreadsheet") ||
        d.kind == QLatin1String("presentation"))
        return false;
    if (d.kind == QLatin1String("file"))
        return d.mime.startsWith(QLatin1String("video/"), Qt::CaseInsensitive);
    return true;
}

// Drops the non-owner user rules for `account`, compared case-insensitively, so an owner cannot
// leave their own document. Only the service's own account is marked as having left. The touch
// records the change either way.
void LocalServiceState::leaveDoc(Doc& d, const QString& account)
{
    d.acl.removeIf([&account](const Acl& a) {
        return a.scopeType == QLatin1String("user") && a.role != QLatin1String("owner") &&
               a.scopeValue.compare(account, Qt::CaseInsensitive) == 0;
    });
    if (account.compare(ownerEmail, Qt::CaseInsensitive) == 0)
        d.left = true;
    touch(d, false);
}

// Replaces the document's change record with a removal record at a new stamp, then unlinks it from
// all three indexes. Unknown ids are ignored.
void LocalServiceState::removeDoc(const QString& rid)
{
    Doc* d = doc(rid);
    if (!d)
        return;
    changes.erase(d->changestamp);
    const qint64 stamp = ++changestamp;
    changes[stamp] = ChangeRecord{d->rid, d->kind, d->title, true, now()};
    // Children of a removed folder lose it as a parent.
    if (d->kind == QLatin1String("folder")) {
        // Each child that loses this folder as a parent gets its own change, so clients see its
        // new place.
        for (auto& [seq, other] : docs) {
            if (other.parents.removeAll(rid) > 0)
                touch(other, false);
        }
    }
    // The sequence number is copied before the erase, because `d` points into the erased node.
    docLocal.remove(d->local);
    const qint64 seq = d->seq;
    docSeq.remove(rid);
    docs.erase(seq);
}

LocalServiceState::Contact* LocalServiceState::contact(const QString& id)
{
    auto it = contactSeq.constFind(id);
    if (it == contactSeq.constEnd())
        return nullptr;
    auto c = contacts.find(*it);
    return c == contacts.end() ? nullptr : &c->second;
}

// Like `insertDoc`, but contacts have no change records. Bumping `contactsVersion` and
// `changestamp` is what tells clients the list has changed.
LocalServiceState::Contact& LocalServiceState::insertContact(Contact c)
{
    c.seq = nextContactSeq++;
    if (c.id.isEmpty())
        c.id = newContactId();
    if (!c.updated.isValid())
        c.updated = now();
    contactSeq.insert(c.id, c.seq);
    ++contactsVersion;
    ++changestamp;
    const qint64 seq = c.seq;
    auto [it, inserted] = contacts.emplace(seq, std::move(c));
    Q_UNUSED(inserted);
    return it->second;
}

// Clearing the cache makes the next `contactEntry` call rebuild the XML with the new version and
// time.
void LocalServiceState::touch(Contact& c)
{
    ++c.version;
    c.updated = now();
    c.cache.clear();
    ++contactsVersion;
    ++changestamp;
}

// Returns the bare kind for a known docs category term. Any other prefix or unknown kind gives a
// null string.
QString LocalServiceState::kindFromTerm(const QString& term)
{
    static const QString prefix = QStringLiteral("http://schemas.google.com/docs/2007#");
    if (!term.startsWith(prefix))
        return {};
    const QString k = term.mid(prefix.size());
    static const QStringList known = {QStringLiteral("document"),     QStringLiteral("spreadsheet"),
                                      QStringLiteral("presentation"), QStringLiteral("drawing"),
                                      QStringLiteral("form"),         QStringLiteral("pdf"),
                                      QStringLiteral("file"),         QStringLiteral("folder")};
    return known.contains(k) ? k : QString();
}

// Uploaded files and PDFs are labelled with their MIME type, falling back to octet-stream when
// none was stored. Other kinds are labelled by the kind name.
QString LocalServiceState::labelForKind(const Doc& d)
{
    if (d.kind == QLatin1String("file") || d.kind == QLatin1String("pdf"))
        return d.mime.isEmpty() ? QStringLiteral("application/octet-stream") : d.mime;
    return d.kind;
}

bool LocalServiceState::isNative(const QString& kind)
{
    return kind == QLatin1String("document") || kind == QLatin1String("spreadsheet") ||
           kind == QLatin1String("presentation") || kind == QLatin1String("drawing") ||
           kind == QLatin1String("form");
}

QByteArray LocalServiceState::docUrl(const QString& rid, const QString& projection) const
{
    return base.toUtf8() + "/feeds/default/private/" + projection.toUtf8() + '/' + A::percent(rid);
}

QByteArray LocalServiceState::docIdUrl(const QString& rid) const
{
    return base.toUtf8() + "/feeds/id/" + A::percent(rid);
}

// Native kinds point at an export URL keyed by the local id, and spreadsheets use `key=` rather
// than `id=`. Folders point at their contents feed, and all other kinds get a file download link.
QByteArray LocalServiceState::contentUrl(const Doc& d) const
{
    const QByteArray b = base.toUtf8();
    const QByteArray l = A::percent(d.local);
    if (d.kind == QLatin1String("document"))
        return b + "/feeds/download/documents/export/Export?id=" + l;
    if (d.kind == QLatin1String("spreadsheet"))
        return b + "/feeds/download/spreadsheets/Export?key=" + l;
    if (d.kind == QLatin1String("presentation"))
        return b + "/feeds/download/presentations/Export?id=" + l;
    if (d.kind == QLatin1String("drawing"))
        return b + "/feeds/download/drawings/Export?id=" + l;
    if (d.kind == QLatin1String("form"))
        return b + "/feeds/download/forms/Export?id=" + l;
    if (d.kind == QLatin1String("folder"))
        return docUrl(d.rid) + "/contents";
    return b + "/feeds/download/files/" + l + "?e=download&gd=true";
}

QByteArray LocalServiceState::contactsFeedUrl() const
{
    return base.toUtf8() + "/m8/feeds/contacts/" + A::percent(ownerEmail) + "/full";
}

QByteArray LocalServiceState::contactUrl(const Contact& c) const
{
    return contactsFeedUrl() + '/' + c.id.toUtf8();
}

QByteArray LocalServiceState::photoUrl(const Contact& c) const
{
    return base.toUtf8() + "/m8/feeds/photos/media/" + A::percent(ownerEmail) + '/' + c.id.toUtf8();
}

namespace {
// Writes an Atom `<link/>`. Only `href` is escaped here, so `rel`, `type` and `extra` must already
// be valid inside a quoted attribute.
void link(QByteArray& out, const char* rel, const char* type, const QByteArray& href,
          const QByteArray& extra = {})
{
    out += "<link rel='";
    out += rel;
    out += "' type='";
    out += type;
    out += "' href='";
    out += A::escape(href);
    out += '\'';
    out += extra;
    out += "/>";
}

// A null `label` leaves out the label attribute. An empty but non-null label still writes
// `label=''`.
void category(QByteArray& out, const char* scheme, const QString& term, const QString& label)
{
    out += "<category scheme='";
    out += scheme;
    out += "' term='";
    out += A::escape(term);
    out += '\'';
    if (!label.isNull()) {
        out += " label='";
        out += A::escape(label);
        out += '\'';
    }
    out += "/>";
}

// Without a name, the part of the email before '@' is shown as the name.
void person(QByteArray& out, const char* element, const QString& email, const QString& name)
{
    out += '<';
    out += element;
    out += "><name>";
    out += A::escape(name.isEmpty() ? email.section(QLatin1Char('@'), 0, 0) : name);
    out += "</name><email>";
    out += A::escape(email);
    out += "</email></";
    out += element;
    out += '>';
}
} // namespace

// A document is at the root only if it has no parents and the account owns it. Shared documents
// with no parent are not included.
bool LocalServiceState::inRoot(const Doc& d) const
{
    return d.parents.isEmpty() && d.ownerEmail.compare(ownerEmail, Qt::CaseInsensitive) == 0;
}

// Adds a parent link to the root folder in front of the entry's first `<link`, or before
// `</entry>` when there is none. The caller uses this to present a parentless entry as lying in
// root.
QByteArray LocalServiceState::withRootParent(const QByteArray& entry) const
{
    QByteArray root;
    link(root, "http://schemas.google.com/docs/2007#parent", "application/atom+xml",
         docUrl(QStringLiteral("folder:root")));
    QByteArray out = entry;
    const qsizetype at = out.indexOf("<link ");
    out.insert(at < 0 ? out.lastIndexOf("</entry>") : at, root);
    return out;
}

// Renders one document as an Atom entry in a fixed element order. With `expandAcl`, the full ACL
// feed is embedded in its feed link instead of being a bare reference.
QByteArray LocalServiceState::docEntry(const Doc& d, bool expandAcl) const
{
    QByteArray out;
    const QByteArray self = docUrl(d.rid);
    const bool folder = d.kind == QLatin1String("folder");
    const bool trashed = d.labels.contains(QStringLiteral("trashed"));
    out.reserve(4096);
    out += "<entry gd:etag='";
    out += A::escape(docEtag(d));
    out += "'><id>";
    out += docIdUrl(d.rid);
    out += "</id><published>";
    out += A::isoBytes(d.published);
    out += "</published><updated>";
    out += A::isoBytes(d.updated);
    out += "</updated><app:edited>";
    out += A::isoBytes(d.edited);
    out += "</app:edited>";
    category(out, "http://schemas.google.com/g/2005#kind",
             QStringLiteral("http://schemas.google.com/docs/2007#") + d.kind, labelForKind(d));
    // The stored labels are merged with ones derived from ownership, last modifier and sharing.
    // "shared" means at least one rule besides the owner's. They are sorted so the same state
    // always gives the same output.
    QStringList labels(d.labels.begin(), d.labels.end());
    if (d.ownerEmail.compare(ownerEmail, Qt::CaseInsensitive) == 0)
        labels << QStringLiteral("mine");
    else
        labels << QStringLiteral("shared-with-me");
    if (d.modifiedByEmail.compare(ownerEmail, Qt::CaseInsensitive) == 0)
        labels << QStringLiteral("modified-by-me");
    if (d.acl.size() > 1)
        labels << QStringLiteral("shared");
    labels.sort();
    for (const QString& l : labels)
        category(out, kLabels, QString::fromLatin1(kLabels) + QLatin1Char('#') + l, l);
    out += "<title>";
    out += A::escape(d.title);
    out += "</title>";
    out += "<content type='";
    out += folder ? QByteArray("application/atom+xml;type=feed")
                  : (isNative(d.kind) ? QByteArray("text/html") : A::escape(d.mime));
    out += "' src='";
    out += A::escape(contentUrl(d));
    out += "'/>";
    // A parent that is no longer stored still gets its link, with an empty title.
    for (const QString& p : d.parents) {
        auto it = docSeq.constFind(p);
        QString title;
        if (it != docSeq.constEnd()) {
            auto f = docs.find(*it);
            if (f != docs.end())
                title = f->second.title;
        }
        link(out, "http://schemas.google.com/docs/2007#parent", "application/atom+xml", docUrl(p),
             " title='" + A::escape(title) + '\'');
    }
    const QByteArray b = base.toUtf8();
    const QByteArray l = A::percent(d.local);
    QByteArray alternate;
    if (d.kind == QLatin1String("document"))
        alternate = b + "/document/d/" + l + "/edit?usp=docslist_api";
    else if (d.kind == QLatin1String("spreadsheet"))
        alternate = b + "/spreadsheet/ccc?key=" + l + "&usp=docslist_api";
    else if (d.kind == QLatin1String("presentation"))
        alternate = b + "/presentation/d/" + l + "/edit?usp=docslist_api";
    else if (d.kind == QLatin1String("drawing"))
        alternate = b + "/drawings/d/" + l + "/edit?usp=docslist_api";
    else if (d.kind == QLatin1String("form"))
        alternate = b + "/forms/d/" + l + "/edit?usp=docslist_api";
    else if (folder)
        alternate = b + "/folderview?id=" + l + "&usp=docslist_api";
    else
        alternate = b + "/file/d/" + l + "/edit?usp=docslist_api";
    link(out, "alternate", "text/html", alternate);
    // Folders accept uploads into themselves, while other documents get an upload link for
    // replacing their own content and a thumbnail link. The thumbnail link carries `version`, so
    // it changes on every touch.
    if (folder) {
        link(out, "http://schemas.google.com/g/2005#resumable-create-media", "application/atom+xml",
             b + "/feeds/upload/create-session/default/private/full/" + A::percent(d.rid) + "/contents");
    } else {
        link(out, "http://schemas.google.com/g/2005#resumable-edit-media", "application/atom+xml",
             b + "/feeds/upload/create-session/default/private/full/" + A::percent(d.rid));
        link(out, "http://schemas.google.com/docs/2007/thumbnail", "image/png",
             b + "/feeds/vt?gd=true&id=" + l + "&v=" + QByteArray::number(d.version) + "&sz=s220");
    }
    link(out, "self", "application/atom+xml", self);
    link(out, "edit", "application/atom+xml", self);
    if (!folder) {
        // The type is the uploader's (quotes may stand in its parameters).
        link(out, "edit-media", isNative(d.kind) ? "text/html" : A::escape(d.mime).constData(),
             b + "/feeds/default/media/" + A::percent(d.rid));
    }
    person(out, "author", d.ownerEmail, d.ownerName);
    out += "<gd:resourceId>";
    out += A::escape(d.rid);
    out += "</gd:resourceId>";
    if (trashed)
        out += "<gd:deleted/>";
    out += "<docs:isShareable value='true'/>";
    person(out, "gd:lastModifiedBy", d.modifiedByEmail, d.modifiedByName);
    if (d.lastViewed.isValid()) {
        out += "<gd:lastViewed>";
        out += A::isoBytes(d.lastViewed);
        out += "</gd:lastViewed>";
    }
    out += "<gd:quotaBytesUsed>";
    // Native documents and folders use no quota. Other kinds count their stored bytes.
    out += QByteArray::number(isNative(d.kind) || folder ? 0 : d.content.size());
    out += "</gd:quotaBytesUsed>";
    out += "<docs:writersCanInvite value='";
    out += d.writersCanInvite ? "true" : "false";
    out += "'/>";
    if (trashed)
        out += "<docs:isExplicitlyTrashed value='true'/>";
    if (!folder && !isNative(d.kind)) {
        out += "<docs:md5Checksum>";
        out += QCryptographicHash::hash(d.content, QCryptographicHash::Md5).toHex();
        out += "</docs:md5Checksum><docs:filename>";
        out += A::escape(d.filename.isEmpty() ? d.title : d.filename);
        out += "</docs:filename><docs:suggestedFilename>";
        out += A::escape(d.filename.isEmpty() ? d.title : d.filename);
        out += "</docs:suggestedFilename><docs:size>";
        out += QByteArray::number(d.content.size());
        out += "</docs:size>";
    }
    // The extra XML fragments are appended as stored, without escaping.
    for (const QByteArray& x : d.extras)
        out += x;
    out += "<gd:feedLink rel='http://schemas.google.com/acl/2007#accessControlList' href='";
    out += self;
    out += "/acl'";
    if (expandAcl) {
        out += '>';
        out += aclFeedBody(d);
        out += "</gd:feedLink>";
    } else {
        out += "/>";
    }
    out += "<gd:feedLink rel='http://schemas.google.com/docs/2007/revisions' href='";
    out += self;
    out += "/revisions'/>";
    out += "</entry>";
    return out;
}

// Renders one ACL rule. Both its id and its URL end in the percent-encoded `Acl::id()`, and
// `updated` doubles as `app:edited`.
QByteArray LocalServiceState::aclEntry(const Doc& d, const Acl& a) const
{
    QByteArray out;
    const QByteArray url = docUrl(d.rid) + "/acl/" + A::percent(a.id());
    out += "<entry gd:etag='";
    out += A::escape(aclEtag(d, a));
    out += "'><id>";
    out += docIdUrl(d.rid) + "/acl/" + A::percent(a.id());
    out += "</id><updated>";
    out += A::isoBytes(a.updated);
    out += "</updated><app:edited>";
    out += A::isoBytes(a.updated);
    out += "</app:edited>";
    category(out, "http://schemas.google.com/g/2005#kind",
             QStringLiteral("http://schemas.google.com/acl/2007#accessRule"), QString());
    out += "<title>Document Permission - ";
    out += A::escape(a.scopeValue.isEmpty() ? a.scopeType : a.scopeValue);
    out += "</title>";
    link(out, "self", "application/atom+xml", url);
    link(out, "edit", "application/atom+xml", url);
    auto roles = [&](QByteArray& o) {
        o += "<gAcl:role value='";
        o += A::escape(a.role);
        o += "'/>";
        for (const QString& r : a.additionalRoles) {
            o += "<gAcl:additionalRole value='";
            o += A::escape(r);
            o += "'/>";
        }
    };
    // A rule with a key wraps its roles in `withKey`. Otherwise the roles stand directly in the
    // entry.
    if (!a.key.isEmpty()) {
        out += "<gAcl:withKey key='";
        out += A::escape(a.key);
        out += "'>";
        roles(out);
        out += "</gAcl:withKey>";
    } else {
        roles(out);
    }
    out += "<gAcl:scope type='";
    out += A::escape(a.scopeType);
    out += '\'';
    // Default rules have no scope value, so the attribute is left out.
    if (a.scopeType != QLatin1String("default")) {
        out += " value='";
        out += A::escape(a.scopeValue);
        out += '\'';
    }
    out += "/></entry>";
    return out;
}

// Lists every rule on a single page, starting at index 1.
QByteArray LocalServiceState::aclFeedBody(const Doc& d) const
{
    return aclFeedBody(d, 1, int(d.acl.size()), {});
}

// `start` is 1-based, and `totalResults` always gives the full count. For example, with 5 rules,
// start 3 and count 2, the rules at positions 2 and 3 are written. A start of 0 or below behaves
// like 1, and a negative count writes no rules.
QByteArray LocalServiceState::aclFeedBody(const Doc& d, int start, int count, const QByteArray& next) const
{
    QByteArray out;
    const QByteArray url = docUrl(d.rid) + "/acl";
    out += "<feed gd:etag='";
    out += A::escape(etag(d.rid + QStringLiteral("/acl"), d.version, true));
    out += "'><id>";
    out += docIdUrl(d.rid) + "/acl";
    out += "</id><updated>";
    out += A::isoBytes(d.edited);
    out += "</updated>";
    category(out, "http://schemas.google.com/g/2005#kind",
             QStringLiteral("http://schemas.google.com/acl/2007#accessRule"), QString());
    out += "<title>Document Permissions</title>";
    link(out, "http://schemas.google.com/g/2005#feed", "application/atom+xml", url);
    link(out, "http://schemas.google.com/g/2005#post", "application/atom+xml", url);
    link(out, "http://schemas.google.com/g/2005#batch", "application/atom+xml", url + "/batch");
    link(out, "self", "application/atom+xml", url);
    if (!next.isEmpty())
        link(out, "next", "application/atom+xml", next);
    out += "<openSearch:totalResults>";
    out += QByteArray::number(d.acl.size());
    out += "</openSearch:totalResults><openSearch:startIndex>";
    out += QByteArray::number(start);
    out += "</openSearch:startIndex>";
    const int first = std::max(0, start - 1);
    const int end = int(std::min<qint64>(d.acl.size(), qint64(first) + std::max(0, count)));
    for (int i = first; i < end; ++i)
        out += aclEntry(d, d.acl.at(i));
    out += "</feed>";
    return out;
}

// Builds the entry once and keeps it in the contact's `cache`; an empty cache means it has not
// been built. The returned reference stays good until `touch` clears the cache or the contact is
// destroyed.
const QByteArray& LocalServiceState::contactEntry(const Contact& c) const
{
    QByteArray& out = c.cache;
    if (!out.isEmpty())
        return out;
    out += "<entry gd:etag='";
    out += A::escape(contactEtag(c));
    out += "'><id>";
    out += base.toUtf8() + "/m8/feeds/contacts/" + A::percent(ownerEmail) + "/base/" + c.id.toUtf8();
    out += "</id><updated>";
    out += A::isoBytes(c.updated);
    out += "</updated><app:edited>";
    out += A::isoBytes(c.updated);
    out += "</app:edited>";
    category(out, "http://schemas.google.com/g/2005#kind",
             QStringLiteral("http://schemas.google.com/contact/2008#contact"), QString());
    out += "<title>";
    out += A::escape(c.title.isEmpty() ? c.fullName : c.title);
    out += "</title>";
    if (!c.notes.isEmpty()) {
        out += "<content>";
        out += A::escape(c.notes);
        out += "</content>";
    }
    // The photo link always appears, but it carries an ETag only when there is a photo.
    link(out, "http://schemas.google.com/contacts/2008/rel#photo", "image/*", photoUrl(c),
         c.photo.isEmpty() ? QByteArray() : " gd:etag='" + A::escape(photoEtag(c)) + '\'');
    link(out, "self", "application/atom+xml", contactUrl(c));
    link(out, "edit", "application/atom+xml", contactUrl(c));
    // A deleted contact keeps its id, links and times but writes only a deletion marker in place
    // of its details.
    if (c.deleted) {
        out += "<gd:deleted/>";
    } else {
        if (!c.fullName.isEmpty() || !c.givenName.isEmpty() || !c.familyName.isEmpty()) {
            out += "<gd:name>";
            if (!c.fullName.isEmpty())
                out += "<gd:fullName>" + A::escape(c.fullName) + "</gd:fullName>";
            if (!c.givenName.isEmpty())
                out += "<gd:givenName>" + A::escape(c.givenName) + "</gd:givenName>";
            if (!c.familyName.isEmpty())
                out += "<gd:familyName>" + A::escape(c.familyName) + "</gd:familyName>";
            out += "</gd:name>";
        }
        for (const Email& e : c.emails) {
            out += "<gd:email";
            if (!e.rel.isEmpty())
                out += " rel='" + A::escape(e.rel) + '\'';
            if (!e.label.isEmpty())
                out += " label='" + A::escape(e.label) + '\'';
            out += " address='" + A::escape(e.address) + '\'';
            if (e.primary)
                out += " primary='true'";
            out += "/>";
        }
        for (const QByteArray& x : c.extras)
            out += x;
    }
    out += "</entry>";
    return out;
}

QByteArray LocalServiceState::photoEntry(const Contact& c) const
{
    QByteArray out;
    out += "<entry gd:etag='";
    out += A::escape(photoEtag(c));
    out += "'><id>";
    out += photoUrl(c);
    out += "</id><updated>";
    out += A::isoBytes(c.updated);
    out += "</updated><app:edited>";
    out += A::isoBytes(c.updated);
    out += "</app:edited>";
    link(out, "self", "application/atom+xml", photoUrl(c));
    link(out, "edit", "application/atom+xml", photoUrl(c));
    out += "</entry>";
    return out;
}

// Adds up the stored bytes of uploaded documents the account owns. Native documents, folders and
// shared documents do not count. With `trashOnly`, only documents labelled "trashed" are counted.
qint64 LocalServiceState::quotaUsed(bool trashOnly) const
{
    qint64 total = 0;
    for (const auto& [seq, d] : docs) {
        if (trashOnly && !d.labels.contains(QStringLiteral("trashed")))
            continue;
        if (!isNative(d.kind) && d.kind != QLatin1String("folder") &&
            d.ownerEmail.compare(ownerEmail, Qt::CaseInsensitive) == 0)
            total += d.content.size();
    }
    return total;
}

// The tag is derived from `changestamp`, so it changes with every document or contact change.
// `updated` is the last time `now` gave out, or the current time if `now` has not been called yet.
QByteArray LocalServiceState::metadataEntry() const
{
    QByteArray out;
    const QByteArray url = base.toUtf8() + "/feeds/metadata/default";
    out += "<entry gd:etag='";
    out += A::escape(etag(QStringLiteral("metadata"), quint64(changestamp), true));
    out += "'><id>";
    out += base.toUtf8() + "/feeds/metadata/" + A::percent(ownerEmail);
    out += "</id><updated>";
    out += A::isoBytes(lastNow.isValid() ? lastNow : QDateTime::currentDateTimeUtc());
    out += "</updated>";
    category(out, "http://schemas.google.com/g/2005#kind",
             QStringLiteral("http://schemas.google.com/docs/2007#metadata"), QString());
    out += "<title>Document List User Metadata</title>";
    link(out, "self", "application/atom+xml", url);
    person(out, "author", ownerEmail, ownerName);
    out += "<gd:quotaBytesTotal>16106127360</gd:quotaBytesTotal><gd:quotaBytesUsed>";
    out += QByteArray::number(quotaUsed(false));
    out += "</gd:quotaBytesUsed><docs:quotaBytesUsedInTrash>";
    out += QByteArray::number(quotaUsed(true));
    out += "</docs:quotaBytesUsedInTrash><docs:largestChangestamp value='";
    out += QByteArray::number(changestamp);
    out += "'/><docs:remainingChangestamps value='0'/>";
    for (const char* kind : {"document", "spreadsheet", "presentation", "drawing", "file", "pdf"}) {
        out += "<docs:maxUploadSize kind='";
        out += kind;
        out += "'>10737418240</docs:maxUploadSize>";
    }
    out += "</entry>";
    return out;
}

// Expects `entry` to begin with "<entry". Those six characters are replaced by an XML declaration
// and a root element that declares the namespaces, so the entry can be sent as a document of its
// own.
QByteArray LocalServiceState::entryDocument(const QByteArray& entry)
{
    QByteArray out = "<?xml version='1.0' encoding='UTF-8'?><entry" + AtomText::namespaces();
    out += entry.mid(6); // after "<entry"
    return out;
}

// Expects `entry` to end with the 8 characters "</entry>". `tail` is inserted just before that
// closing tag.
QByteArray LocalServiceState::withTail(const QByteArray& entry, const QByteArray& tail)
{
    return entry.left(entry.size() - 8) + tail + "</entry>";
}

} // namespace tavrel::localservice

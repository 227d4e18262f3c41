/*
 * Serves one document's access list: the list as a feed, a new rule, one rule read, replaced or
 * removed, and a batch of such operations. Each write parses an Atom entry with readAclEntry and
 * checks it with checkAcl. It then asks AccessRoles whether the account may write rules of both
 * the old and the new role, applies the rule with applyAcl, and lets settleOwnership demote any
 * earlier owner. Requests for one rule find it through target, which for writes also weighs the
 * If-Match tag. A change ends with touch on the shared state, or with leaveDoc when the state's
 * account removed its own rule on a document someone else owns.
 */
#include "AccessListResource.h"

#include "AccessRoles.h"
#include "AtomText.h"
#include "BatchFeed.h"
#include "FeedPaging.h"
#include "Precondition.h"

#include <QStringList>
#include <algorithm>
#include <atomic>
#include <pugixml.hpp>

namespace tavrel::localservice {

namespace {
using A = AtomText;
using State = LocalServiceState;

// One submitted rule as read from its entry; an absent element or attribute leaves its field an
// empty string.
struct AclInput
{
    QString scopeType, scopeValue, role, key, etag, id;
    bool withKey = false; // a gAcl:withKey element, with or without a key
    QStringList additionalRoles;
    bool valid() const { return !scopeType.isEmpty() && !role.isEmpty(); }
};

// The id keeps only what A::lastSegment returns of the trimmed Atom id, which the batch compares
// with rule ids.
AclInput readAclEntry(const pugi::xml_node& entry)
{
    AclInput in;
    in.etag = A::attribute(entry, "etag");
    in.id = A::lastSegment(A::text(entry, A::kAtom, "id").trimmed());
    // A later role element replaces an earlier one, while every additionalRole is appended.
    auto roles = [&](const pugi::xml_node& parent) {
        for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) {
            if (A::is(c, A::kAcl, "role"))
                in.role = QString::fromUtf8(c.attribute("value").value());
            else if (A::is(c, A::kAcl, "additionalRole"))
                in.additionalRoles << QString::fromUtf8(c.attribute("value").value());
        }
    };
    // Roles beside gAcl:withKey are read first and those inside it second, so a role inside
    // withKey wins and additional roles from both places add up.
    roles(entry);
    // withKey is set by the element's presence alone; with no key attribute applyAcl makes a key
    // up.
    if (pugi::xml_node k = A::child(entry, A::kAcl, "withKey")) {
        in.withKey = true;
        in.key = QString::fromUtf8(k.attribute("key").value());
        roles(k);
    }
    // Without a scope element both scope fields stay empty; putRule and the batch update then take
    // the scope of the rule they change.
    if (pugi::xml_node s = A::child(entry, A::kAcl, "scope")) {
        in.scopeType = QString::fromUtf8(s.attribute("type").value());
        in.scopeValue = QString::fromUtf8(s.attribute("value").value());
    }
    return in;
}

// Whether a person's or a group's scope is a mail address, as the service takes it: a local part
// (quoted when it holds blanks or "@"), "@", and a domain of two labels or more of letters, digits and
// inner hyphens in any script, the last of two letters or more. "ann@tavrel" is nobody's.
bool isMailAddress(const QString& value)
{
    // The last "@" splits the local part from the domain, so in "\"a@b\"@x.org" the local part is
    // the quoted "\"a@b\"". at <= 0 refuses both a missing "@" and an empty local part.
    const qsizetype at = value.lastIndexOf(QLatin1Char('@'));
    if (at <= 0)
        return false;
    const QString local = value.left(at);
    const bool quoted =
        local.size() >= 2 && local.startsWith(QLatin1Char('"')) && local.endsWith(QLatin1Char('"'));
    // Control characters are refused even inside quotes; blanks, "@", "<" and ">" only outside
    // them.
    for (const QChar c : local)
        if (c.category() == QChar::Other_Control ||
            (!quoted &&
             (c.isSpace() || c == QLatin1Char('@') || c == QLatin1Char('<') || c == QLatin1Char('>'))))
            return false;
    // "ann@tavrel" gives a single label and fails here; "ann@x..org" fails below on its empty
    // label.
    const QStringList labels = value.mid(at + 1).split(QLatin1Char('.'));
    if (labels.size() < 2)
        return false;
    for (const QString& label : labels) {
        if (label.isEmpty() || label.startsWith(QLatin1Char('-')) || label.endsWith(QLatin1Char('-')))
            return false;
        for (const QChar c : label)
            if (!c.isLetterOrNumber() && c != QLatin1Char('-'))
                return false;
    }
    const QString& last = labels.constLast();
    return last.size() >= 2 && std::all_of(last.cbegin(), last.cend(), [](QChar c) { return c.isLetter(); });
}

// What is wrong with a rule as written, or nothing. A rule that keeps the scope of the one it changes
// (`existing`) keeps whatever value the list already held.
QString checkAcl(const AclInput& in, const State::Acl* existing = nullptr)
{
    static const QStringList types = {QStringLiteral("user"), QStringLiteral("group"),
                                      QStringLiteral("domain"), QStringLiteral("default")};
    static const QStringList roles = {QStringLiteral("owner"), QStringLiteral("writer"),
                                      QStringLiteral("reader"), QStringLiteral("commenter"),
                                      QStringLiteral("none")};
    // Checks run in this order and only the first failure is reported.
    if (!types.contains(in.scopeType))
        return QStringLiteral("Invalid scope type: ") + in.scopeType;
    if (in.scopeType != QLatin1String("default") && in.scopeValue.isEmpty())
        return QStringLiteral("Missing scope value");
    // sameScope lets a rule keep a stored value that is not a mail address, as long as the scope
    // sent matches it ignoring case; "user:ann@tavrel" may still have its role changed.
    const bool sameScope = existing && existing->scopeType == in.scopeType &&
                           existing->scopeValue.compare(in.scopeValue, Qt::CaseInsensitive) == 0;
    // Domain values are checked only for presence, not for shape.
    if ((in.scopeType == QLatin1String("user") || in.scopeType == QLatin1String("group")) && !sameScope &&
        !isMailAddress(in.scopeValue))
        return QStringLiteral("Invalid scope value: %1 is not a mail address").arg(in.scopeValue);
    if (!roles.contains(in.role))
        return QStringLiteral("Invalid role: ") + in.role;
    return {};
}

// Every field is overwritten from the input, so anything the request leaves out, additional roles
// or key included, is cleared rather than kept.
void applyAcl(State::Acl& a, const AclInput& in, const QDateTime& now)
{
    a.scopeType = in.scopeType;
    // A default scope never keeps a value, whatever the request sent.
    a.scopeValue = in.scopeType == QLatin1String("default") ? QString() : in.scopeValue;
    a.role = in.role;
    a.additionalRoles = in.additionalRoles;
    a.key = in.key;
    // Asking for link access without a key: the service makes one up, as the real one does.
    if (in.withKey && a.key.isEmpty()) {
        // The counter is shared by every call and thread, so two keys made in the same millisecond
        // still start from different n.
        static std::atomic<quint64> counter{0};
        const quint64 n = ++counter ^ quint64(now.toMSecsSinceEpoch());
        // The key is "k" followed by the mixed number written in base 36.
        a.key = QStringLiteral("k") + QString::number(n * 0x9e3779b97f4a7c15ULL % 0xffffffffffULL, 36);
    }
    // The version rises on every apply; target and the batch hand it to Precondition along with
    // the rule's tag.
    ++a.version;
    a.updated = now;
}
// A rule of the account itself: anyone may leave a document shared with them.
bool isOwnRule(const State::Acl& a, const QString& account)
{
    return a.scopeType == QLatin1String("user") && a.scopeValue.compare(account, Qt::CaseInsensitive) == 0;
}

// A document always has an owner: the owner's rule gives way only to another owner's (a hand-over).
bool leavesWithoutOwner(const State::Acl& rule, const AclInput& in)
{
    // Owner to writer is refused; writer to owner passes, and settleOwnership then demotes the
    // former owner.
    return rule.role == QLatin1String("owner") && in.role != QLatin1String("owner");
}

// Returned when putRule or deleteRule would leave the document without its owner's rule.
const QByteArray kOwnerStays = "The owner's access cannot be changed; make someone else the owner first.";

// Rules name people by address, whatever its letter case.
bool sameRule(const State::Acl& a, const State::Acl& b)
{
    return a.id().compare(b.id(), Qt::CaseInsensitive) == 0;
}

// A person made owner takes the document over; the owner before stays a writer.
void settleOwnership(State::Doc& d, int newOwner)
{
    // Only a user rule with the owner role hands the document over; an owner rule for a group or
    // domain changes nothing here.
    const State::Acl& rule = d.acl.at(newOwner);
    if (rule.role != QLatin1String("owner") || rule.scopeType != QLatin1String("user"))
        return;
    // Every other owner rule becomes writer, and its version rises so that tags sent for it go
    // stale.
    for (int i = 0; i < d.acl.size(); ++i)
        if (i != newOwner && d.acl.at(i).role == QLatin1String("owner")) {
            d.acl[i].role = QStringLiteral("writer");
            ++d.acl[i].version;
        }
    // ownerEmail takes the address as written in the rule; ownerName is cleared rather than
    // carried over from the owner before.
    d.ownerEmail = rule.scopeValue;
    d.ownerName.clear();
}
} // namespace

AccessListResource::AccessListResource(LocalServiceState& state) : m_state(state) {}

Response AccessListResource::feed(const Request& r, const QString& rid)
{
    // An unknown document gives 404 before any paging parameter is read.
    const State::Doc* d = m_state.doc(rid);
    if (!d)
        return Response::text(404, "Not Found");
    // Whole unless asked for in pages, as the list inline in an entry is.
    QByteArray body;
    // Paging applies when either parameter is present, even when the other is absent.
    if (r.query.contains(QStringLiteral("max-results")) || r.query.contains(QStringLiteral("start-index"))) {
        const int size = FeedPaging::pageSize(r);
        // start-index counts from 1; a missing or non-numeric value reads as 0 and is raised to 1.
        const int start = std::max(1, r.param("start-index").toInt());
        QByteArray next;
        // A next link is given only when rules remain past this page. With 5 rules and a page size
        // of 2, start 1 gives 0+2 < 5 and a next start of 3, while start 5 gives 4+2 >= 5 and no
        // link. The sum is taken in qint64 so a huge start cannot overflow int.
        if (qint64(start) - 1 + size < d->acl.size())
            next = FeedPaging::pageUrl(m_state.base, r, QStringLiteral("start-index"), QString(),
                                       QStringLiteral("start-index"), QString::number(start + size));
        body = m_state.aclFeedBody(*d, start, size, next);
    } else {
        body = m_state.aclFeedBody(*d);
    }
    QByteArray out = Response::kXmlHeader;
    // The body begins with the five bytes "<feed", which are replaced by "<feed" followed by the
    // namespace declarations.
    out += "<feed" + AtomText::namespaces() + body.mid(5);
    return Response::xml(200, Response::kAtomFeed, out);
}

Response AccessListResource::create(const Request& r, const QString& rid)
{
    State::Doc* d = m_state.doc(rid);
    if (!d)
        return Response::text(404, "Not Found");
    pugi::xml_document doc;
    // A body that does not parse, or whose root is not an Atom entry, is a 400 before any rule
    // check.
    if (!doc.load_buffer(r.body.constData(), size_t(r.body.size())) ||
        !A::is(doc.document_element(), A::kAtom, "entry"))
        return Response::text(400, "Invalid access rule entry");
    const AclInput in = readAclEntry(doc.document_element());
    if (const QString error = checkAcl(in); !error.isEmpty())
        return Response::text(400, error.toUtf8());
    // Permission is weighed against the role asked for, so only the owner may add an owner rule.
    if (!AccessRoles::canWriteRule(*d, r.account, in.role))
        return AccessRoles::forbidden(AccessRoles::kNotPermitted);
    // The rule is applied before the duplicate check because sameRule compares the ids the applied
    // scope gives.
    State::Acl a = m_state.newAcl();
    applyAcl(a, in, m_state.now());
    for (const State::Acl& other : d->acl) {
        if (sameRule(other, a))
            return AccessRoles::conflict("A rule with this scope exists");
    }
    d->acl.append(a);
    // An owner rule for a user added here hands the document over at once.
    settleOwnership(*d, int(d->acl.size()) - 1);
    m_state.touch(*d, false);
    // The rule id is percent-encoded into the URL, since it holds characters such as ":" and "@".
    const QByteArray location = m_state.docUrl(rid) + "/acl/" + A::percent(a.id());
    Response out =
        Response::xml(201, Response::kAtomEntry, State::entryDocument(m_state.aclEntry(*d, d->acl.last())));
    out.header("ETag", m_state.aclEtag(*d, d->acl.last()).toUtf8());
    out.header("Location", location);
    out.header("Content-Location", location);
    return out;
}

Response AccessListResource::getRule(const Request& r, const QString& rid, const QString& aclId)
{
    // A read does not weigh If-Match; only a missing document or rule refuses it.
    const RuleTarget t = target(r, rid, aclId, false);
    if (t.refused)
        return *t.refused;
    const State::Doc& d = *t.doc;
    Response out = Response::xml(200, Response::kAtomEntry,
                                 State::entryDocument(m_state.aclEntry(d, d.acl.at(t.index))));
    out.header("ETag", m_state.aclEtag(d, d.acl.at(t.index)).toUtf8());
    return out;
}

Response AccessListResource::putRule(const Request& r, const QString& rid, const QString& aclId)
{
    const RuleTarget t = target(r, rid, aclId, true);
    if (t.refused)
        return *t.refused;
    State::Doc* d = t.doc;
    const int index = t.index;
    pugi::xml_document doc;
    if (!doc.load_buffer(r.body.constData(), size_t(r.body.size())) ||
        !A::is(doc.document_element(), A::kAtom, "entry"))
        return Response::text(400, "Invalid access rule entry");
    AclInput in = readAclEntry(doc.document_element());
    // An entry without a scope keeps the rule's scope, so a role change needs no scope element.
    if (in.scopeType.isEmpty()) {
        in.scopeType = d->acl.at(index).scopeType;
        in.scopeValue = d->acl.at(index).scopeValue;
    }
    // The current rule is passed so that a scope that is not a mail address but matches the stored
    // one is accepted.
    if (const QString error = checkAcl(in, &d->acl.at(index)); !error.isEmpty())
        return Response::text(400, error.toUtf8());
    // Both the new role and the current one must be writable by the account: a sharer can neither
    // make anyone owner nor change an owner rule.
    if (!AccessRoles::canWriteRule(*d, r.account, in.role) ||
        !AccessRoles::canWriteRule(*d, r.account, d->acl.at(index).role))
        return AccessRoles::forbidden(AccessRoles::kNotPermitted);
    // Even the owner gets kOwnerStays when demoting its own rule; ownership moves only by making
    // someone else owner.
    if (leavesWithoutOwner(d->acl.at(index), in))
        return AccessRoles::forbidden(kOwnerStays);
    // applyAcl replaces every field, so additional roles or a key not sent again are dropped.
    applyAcl(d->acl[index], in, m_state.now());
    settleOwnership(*d, index);
    m_state.touch(*d, false);
    Response out = Response::xml(200, Response::kAtomEntry,
                                 State::entryDocument(m_state.aclEntry(*d, d->acl.at(index))));
    out.header("ETag", m_state.aclEtag(*d, d->acl.at(index)).toUtf8());
    return out;
}

Response AccessListResource::deleteRule(const Request& r, const QString& rid, const QString& aclId)
{
    const RuleTarget t = target(r, rid, aclId, true);
    if (t.refused)
        return *t.refused;
    State::Doc* d = t.doc;
    // An owner rule is refused before permissions are weighed, even when the owner asks.
    if (d->acl.at(t.index).role == QLatin1String("owner"))
        return AccessRoles::forbidden(kOwnerStays);
    const State::Acl& rule = d->acl.at(t.index);
    // A person may always remove their own rule, whatever their rank; anyone else's rule needs the
    // right to write its role.
    if (!isOwnRule(rule, r.account) && !AccessRoles::canWriteRule(*d, r.account, rule.role))
        return AccessRoles::forbidden(AccessRoles::kNotPermitted);
    // The reference rule is not used after removeAt, which would invalidate it.
    d->acl.removeAt(t.index);
    // The state's own account leaving a document someone else owns loses the document entirely
    // through leaveDoc, instead of a touch.
    const bool lostAccess =
        d->ownerEmail.compare(m_state.ownerEmail, Qt::CaseInsensitive) != 0 &&
        aclId.compare(QStringLiteral("user:") + m_state.ownerEmail, Qt::CaseInsensitive) == 0;
    if (lostAccess)
        m_state.leaveDoc(*d, m_state.ownerEmail);
    else
        m_state.touch(*d, false);
    return Response::html(200, {});
}

Response AccessListResource::ruleOtherMethod(const Request& r, const QString& rid, const QString& aclId)
{
    // The lookup and the If-Match check come first, so a missing rule answers 404 and a stale tag
    // its precondition answer before any 405.
    const RuleTarget t = target(r, rid, aclId, true);
    if (t.refused)
        return *t.refused;
    return Response::text(405, "Method not allowed");
}

AccessListResource::RuleTarget AccessListResource::target(const Request& r, const QString& rid,
                                                          const QString& aclId, bool write) const
{
    RuleTarget t;
    t.doc = m_state.doc(rid);
    if (t.doc) {
        // The last exact match is kept; unlike sameRule, letter case counts here.
        for (int i = 0; i < t.doc->acl.size(); ++i) {
            if (t.doc->acl.at(i).id() == aclId)
                t.index = i;
        }
    }
    // A missing document also leaves the index at -1, so it gives the same 404 as a missing rule.
    if (t.index < 0) {
        t.refused = Response::text(404, "Not Found");
        return t;
    }
    if (write) {
        const State::Acl& rule = t.doc->acl.at(t.index);
        // An empty optional from Precondition::refused lets the caller go on with the write.
        t.refused =
            Precondition::refused(r.header("if-match"), m_state.aclEtag(*t.doc, rule), rule.version, false);
    }
    return t;
}

Response AccessListResource::batch(const Request& r, const QString& rid)
{
    State::Doc* d = m_state.doc(rid);
    if (!d)
        return Response::text(404, "Not Found");
    pugi::xml_document doc;
    QList<BatchFeed::Item> items;
    if (!BatchFeed::read(r.body, doc, items))
        return Response::text(400, "Invalid batch feed");
    // The batch feed's id ends with the current time in milliseconds.
    QByteArray out = BatchFeed::head(m_state.docIdUrl(rid) + "/acl/batch/" +
                                     QByteArray::number(QDateTime::currentMSecsSinceEpoch()));
    // The counters are passed to BatchFeed::interrupted, which reports how far the batch got.
    int success = 0, failures = 0, parsed = 0;
    bool changed = false;
    bool removed = false;
    for (const BatchFeed::Item& item : items) {
        ++parsed;
        // An unknown operation stops the batch: earlier items stay applied and later ones are not
        // run.
        if (!BatchFeed::isOperation(item.operation)) {
            out += BatchFeed::interrupted(QStringLiteral("Unknown batch operation: ") + item.operation,
                                          success, failures, parsed);
            break;
        }
        AclInput in = readAclEntry(item.entry);
        // A failure is reported under the entry's id, or under the batch id when the entry has
        // none, and the batch goes on.
        auto fail = [&](int code, const QString& reason) {
            ++failures;
            out += BatchFeed::error(in.id.isEmpty() ? item.batchId : in.id, QStringLiteral("Error"), code,
                                    reason, reason, item.batchId, item.operation);
        };
        int index = -1;
        const QString wanted = in.id.isEmpty() ? QString() : in.id;
        // The index is looked up afresh for each item, since earlier items may have added or
        // removed rules; the last exact match wins.
        for (int i = 0; i < d->acl.size(); ++i) {
            if (!wanted.isEmpty() && d->acl.at(i).id() == wanted)
                index = i;
        }
        // Insert follows create, but a duplicate answers 409 "Conflict" for that item only.
        if (item.operation == QLatin1String("insert")) {
            if (const QString error = checkAcl(in); !error.isEmpty()) {
                fail(400, error);
                continue;
            }
            if (!AccessRoles::canWriteRule(*d, r.account, in.role)) {
                fail(403, QString::fromUtf8(AccessRoles::kNotPermitted));
                continue;
            }
            State::Acl a = m_state.newAcl();
            applyAcl(a, in, m_state.now());
            bool duplicate = false;
            for (const State::Acl& other : d->acl)
                duplicate = duplicate || sameRule(other, a);
            if (duplicate) {
                fail(409, QStringLiteral("Conflict"));
                continue;
            }
            d->acl.append(a);
            settleOwnership(*d, int(d->acl.size()) - 1);
            changed = true;
            out += State::withTail(
                m_state.aclEntry(*d, d->acl.last()),
                BatchFeed::tail(item.batchId, 201, BatchFeed::reasonFor(201), item.operation));
            ++success;
            continue;
        }
        // Every operation but insert needs an entry id naming an existing rule.
        if (wanted.isEmpty()) {
            fail(400, QStringLiteral("Missing entry id"));
            continue;
        }
        if (index < 0) {
            fail(404, BatchFeed::reasonFor(404));
            continue;
        }
        // An entry without an etag skips the check; one that does not match answers 412 with the
        // rule's version.
        if (!in.etag.isEmpty() && !Precondition::matches(in.etag, m_state.aclEtag(*d, d->acl.at(index)))) {
            fail(412, Precondition::mismatchText(in.etag, d->acl.at(index).version));
            continue;
        }
        if (item.operation == QLatin1String("query")) {
            out += State::withTail(
                m_state.aclEntry(*d, d->acl.at(index)),
                BatchFeed::tail(item.batchId, 200, BatchFeed::reasonFor(200), item.operation));
        } else if (item.operation == QLatin1String("update")) {
            // Update follows putRule step by step, with each refusal reported per item instead of
            // ending the request.
            if (in.scopeType.isEmpty()) {
                in.scopeType = d->acl.at(index).scopeType;
                in.scopeValue = d->acl.at(index).scopeValue;
            }
            if (const QString error = checkAcl(in, &d->acl.at(index)); !error.isEmpty()) {
                fail(400, error);
                continue;
            }
            if (!AccessRoles::canWriteRule(*d, r.account, in.role) ||
                !AccessRoles::canWriteRule(*d, r.account, d->acl.at(index).role)) {
                fail(403, QString::fromUtf8(AccessRoles::kNotPermitted));
                continue;
            }
            if (leavesWithoutOwner(d->acl.at(index), in)) {
                fail(403, QString::fromUtf8(kOwnerStays));
                continue;
            }
            applyAcl(d->acl[index], in, m_state.now());
            settleOwnership(*d, index);
            changed = true;
            out += State::withTail(
                m_state.aclEntry(*d, d->acl.at(index)),
                BatchFeed::tail(item.batchId, 200, BatchFeed::reasonFor(200), item.operation));
        } else {
            // Any other known operation is a delete, with the same owner and permission rules as
            // deleteRule.
            if (d->acl.at(index).role == QLatin1String("owner")) {
                fail(403, QStringLiteral("The owner cannot be removed"));
                continue;
            }
            const State::Acl& rule = d->acl.at(index);
            if (!isOwnRule(rule, r.account) && !AccessRoles::canWriteRule(*d, r.account, rule.role)) {
                fail(403, QString::fromUtf8(AccessRoles::kNotPermitted));
                continue;
            }
            // The id is copied before removeAt, because the rule it comes from goes away.
            const QString id = d->acl.at(index).id();
            d->acl.removeAt(index);
            changed = true;
            // As in deleteRule, the state's own account leaving a document someone else owns is
            // remembered for after the loop.
            if (d->ownerEmail.compare(m_state.ownerEmail, Qt::CaseInsensitive) != 0 &&
                id.compare(QStringLiteral("user:") + m_state.ownerEmail, Qt::CaseInsensitive) == 0)
                removed = true;
            // The rule no longer exists for aclEntry to render, so a bare entry is written from
            // its id.
            out += "<entry><id>" + m_state.docIdUrl(rid) + "/acl/" + A::percent(id) + "</id><updated>" +
                   A::isoBytes(QDateTime::currentDateTimeUtc()) + "</updated><title>" + A::escape(id) +
                   "</title><content>Deleted</content>" +
                   BatchFeed::tail(item.batchId, 200, BatchFeed::reasonFor(200), item.operation) + "</entry>";
        }
        // Query, update and delete count here; a successful insert counted itself and skipped this
        // line.
        ++success;
    }
    out += "</feed>";
    // The state is told once, after every item: leaveDoc if the account left, otherwise touch if
    // anything changed. A batch of queries or failures changes nothing.
    if (removed)
        m_state.leaveDoc(*d, m_state.ownerEmail);
    else if (changed)
        m_state.touch(*d, false);
    return Response::xml(200, Response::kAtomFeed, out);
}

} // namespace tavrel::localservice

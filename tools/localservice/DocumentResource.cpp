/*
 * Handles requests on single documents and on batch feeds over LocalServiceState: read, update,
 * trash or delete, create, copy, and adding to or removing from collections. Each change runs in a
 * fixed order: find the document, parse the Atom entry into a DocInput, check the account's rights
 * with changeRefusal or removalRefusal, check the entity tag with Precondition, and only then
 * mutate. The mutation goes through update, applyInput, trash or the state's own remove and leave
 * calls, followed by touch. sameElement lets unmodelled extension elements compare by meaning, so
 * a non-writer who sends back an unchanged description with other prefixes is not refused.
 * Responses go through entryResponse, which sets the document's ETag.
 */
#include "DocumentResource.h"

#include "AccessRoles.h"
#include "AtomText.h"
#include "BatchFeed.h"
#include "Precondition.h"

#include <algorithm>

namespace tavrel::localservice {

namespace {
using A = AtomText;
using State = LocalServiceState;

// These are the only labels an entry may set or clear; applyInput leaves every other label as it
// is.
const QStringList kSettableLabels = {QStringLiteral("starred"), QStringLiteral("trashed"),
                                     QStringLiteral("viewed"), QStringLiteral("hidden")};

// Whether two elements say the same, whatever prefixes and declarations each was written with: names
// by namespace, attributes as a set, text without the whitespace between elements.
bool sameElement(const pugi::xml_node& a, const pugi::xml_node& b);

// Keys each attribute as "namespace localName" and skips xmlns declarations. Sorting makes
// attribute order irrelevant, so x:a="1" with x bound to urn:n compares equal to y:a="1" with y
// bound to urn:n. An unprefixed attribute gets an empty namespace.
QList<std::pair<QString, QString>> attributesOf(const pugi::xml_node& node)
{
    QList<std::pair<QString, QString>> out;
    for (pugi::xml_attribute at = node.first_attribute(); at; at = at.next_attribute()) {
        const QByteArray name(at.name());
        if (name == "xmlns" || name.startsWith("xmlns:"))
            continue;
        const qsizetype colon = name.indexOf(':');
        const QString ns =
            colon < 0 ? QString() : A::namespaceOfPrefix(node, QString::fromUtf8(name.left(colon)));
        out.append({ns + QLatin1Char(' ') + A::localName(at.name()), QString::fromUtf8(at.value())});
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Keeps child elements and text or CDATA that is not blank. Comments, processing instructions and
// whitespace between elements are ignored in comparisons.
QList<pugi::xml_node> contentOf(const pugi::xml_node& node)
{
    QList<pugi::xml_node> out;
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_element ||
            ((c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) &&
             !QByteArray(c.value()).trimmed().isEmpty()))
            out.append(c);
    }
    return out;
}

bool sameElement(const pugi::xml_node& a, const pugi::xml_node& b)
{
    // Two non-elements compare by their raw value; an element never equals a text node.
    if (a.type() != pugi::node_element || b.type() != pugi::node_element)
        return a.type() != pugi::node_element && b.type() != pugi::node_element &&
               QByteArray(a.value()) == QByteArray(b.value());
    // Elements match by namespace, local name and attribute set, then child by child in order,
    // recursively.
    if (A::namespaceOf(a) != A::namespaceOf(b) || A::localName(a.name()) != A::localName(b.name()) ||
        attributesOf(a) != attributesOf(b))
        return false;
    const QList<pugi::xml_node> first = contentOf(a), second = contentOf(b);
    if (first.size() != second.size())
        return false;
    for (qsizetype i = 0; i < first.size(); ++i)
        if (!sameElement(first.at(i), second.at(i)))
            return false;
    return true;
}

// Whether the entry's elements the service does not model differ from those the document holds.
bool changesExtras(const State::Doc& d, const DocInput& in)
{
    // Extras are compared pairwise by position, so the same elements in another order count as a
    // change.
    if (d.extras.size() != in.extras.size())
        return true;
    for (qsizetype i = 0; i < d.extras.size(); ++i) {
        // Byte-identical pairs are taken as equal without parsing.
        if (d.extras.at(i) == in.extras.at(i))
            continue;
        pugi::xml_document held, sent;
        // An extra that fails to parse on either side counts as a change.
        if (!held.load_buffer(d.extras.at(i).constData(), size_t(d.extras.at(i).size())) ||
            !sent.load_buffer(in.extras.at(i).constData(), size_t(in.extras.at(i).size())) ||
            !sameElement(held.document_element(), sent.document_element()))
            return true;
    }
    return false;
}

// Why the account may not make the change the entry asks for; empty when it may. Marks of one's own
// (starred, viewed, hidden) are anyone's; the title, the trash and every element the service keeps
// without modelling it (a description, ...) are the writers'; whether writers may share is the owner's.
QByteArray changeRefusal(const State::Doc& d, const DocInput& in, const QString& account)
{
    // A blank title in the entry is no retitle, because applyInput ignores it; putting trashed on
    // or taking it off both count.
    const bool retitles = in.hasTitle && !in.title.trimmed().isEmpty() && in.title != d.title;
    const bool trashes =
        in.labels.contains(QStringLiteral("trashed")) != d.labels.contains(QStringLiteral("trashed"));
    const bool invites = in.hasWritersCanInvite && in.writersCanInvite != d.writersCanInvite;
    // Non-editors may still change starred, viewed and hidden, which are not checked here.
    if ((retitles || trashes) && !AccessRoles::canEdit(d, account))
        return AccessRoles::kNotPermitted;
    if (!AccessRoles::canEdit(d, account) && changesExtras(d, in))
        return AccessRoles::kNotPermitted;
    // Even an editor needs to be the owner to flip writersCanInvite.
    if (invites && !AccessRoles::isOwner(d, account))
        return AccessRoles::kNotPermitted;
    return {};
}

// Trashing is the writers'. Deleting for good is the owner's; anyone else with access who asks for
// it leaves the document instead (leaves()), which stays for everyone else.
QByteArray removalRefusal(const State::Doc& d, bool permanent, const QString& account)
{
    // Permanent deletion needs only some access, because a non-owner's deletion becomes leaving;
    // trashing needs edit rights.
    if (permanent ? AccessRoles::rankOf(d, account) == AccessRoles::None : !AccessRoles::canEdit(d, account))
        return AccessRoles::kNotPermitted;
    return {};
}

// A permanent deletion asked for by anyone but the owner means leaving the document.
bool leaves(const State::Doc& d, bool permanent, const QString& account)
{
    return permanent && !AccessRoles::isOwner(d, account);
}
} // namespace

DocumentResource::DocumentResource(LocalServiceState& state) : m_state(state) {}

// Answers 304 only when If-None-Match equals the document's current tag exactly; otherwise it
// returns the full entry.
Response DocumentResource::get(const Request& r, const QString& rid, bool expand)
{
    const State::Doc* d = m_state.doc(rid);
    if (!d)
        return Response::text(404, "Not Found");
    if (r.header("if-none-match") == m_state.docEtag(*d)) {
        Response out = Response::text(304, {});
        out.header("ETag", m_state.docEtag(*d).toUtf8());
        return out;
    }
    return entryResponse(200, *d, expand);
}

// Checks run in this order: 404 for an unknown document, 400 for a body that is not an Atom entry,
// 403 for a refused change, then the precondition. Nothing is mutated before all of them pass.
Response DocumentResource::put(const Request& r, const QString& rid, bool expand)
{
    State::Doc* d = m_state.doc(rid);
    if (!d)
        return Response::text(404, "Not Found");
    pugi::xml_document doc;
    if (!doc.load_buffer(r.body.constData(), size_t(r.body.size())) ||
        !A::is(doc.document_element(), A::kAtom, "entry"))
        return Response::text(400, "Invalid request URI or entry: the body is not an Atom entry");
    const DocInput in = DocInput::read(doc.document_element());
    if (const QByteArray refusal = changeRefusal(*d, in, r.account); !refusal.isEmpty())
        return AccessRoles::forbidden(refusal);
    // An If-Match header takes precedence; without one, the entry's own etag is the precondition.
    QString sent = r.header("if-match");
    if (sent.isEmpty())
        sent = in.etag;
    if (auto refused = Precondition::refused(sent, m_state.docEtag(*d), d->version, true))
        return *refused;
    // Newly marking a document viewed stamps lastViewed with the current time. A document that was
    // already viewed keeps its date.
    const bool wasViewed = d->labels.contains(QStringLiteral("viewed"));
    update(*d, in);
    if (!wasViewed && d->labels.contains(QStringLiteral("viewed")))
        d->lastViewed = m_state.now();
    return entryResponse(200, *d, expand);
}

Response DocumentResource::remove(const Request& r, const QString& rid)
{
    State::Doc* d = m_state.doc(rid);
    if (!d)
        return Response::text(404, "Not Found");
    // The delete flag chooses between permanent deletion and trashing, for both the rights check
    // and the action.
    if (const QByteArray refusal = removalRefusal(*d, r.flag("delete"), r.account); !refusal.isEmpty())
        return AccessRoles::forbidden(refusal);
    const QString sent = r.header("if-match");
    if (auto refused = Precondition::refused(sent, m_state.docEtag(*d), d->version, true))
        return *refused;
    // Leaving drops the document only for this account; an owner's permanent deletion removes it
    // from the state.
    if (leaves(*d, r.flag("delete"), r.account))
        m_state.leaveDoc(*d, r.account);
    else if (r.flag("delete"))
        m_state.removeDoc(rid);
    else {
        // As the real service: trashing dates only the entry's edit, not the document.
        trash(*d, true);
        m_state.touch(*d, false);
    }
    return Response::html(200, {});
}

// One POST covers three cases. An entry naming an existing document and posted to a folder adds it
// to that folder. An entry naming a document with no kind, posted to the list, copies it. Anything
// else creates a new document, which needs a kind.
Response DocumentResource::create(const Request& r, const QString& folder, bool expand)
{
    pugi::xml_document doc;
    if (!doc.load_buffer(r.body.constData(), size_t(r.body.size())) ||
        !A::is(doc.document_element(), A::kAtom, "entry"))
        return Response::text(400, "Invalid request URI or entry: the body is not an Atom entry");
    const DocInput in = DocInput::read(doc.document_element());
    // What goes into a collection changes it: the collection's writers' and its owner's.
    if (const State::Doc* f = folder.isEmpty() ? nullptr : m_state.doc(folder);
        f && !AccessRoles::canEdit(*f, r.account))
        return AccessRoles::forbidden(AccessRoles::kNotPermitted);
    // An entry naming an existing document, posted to a folder's contents, puts it into the folder.
    if (!folder.isEmpty() && !in.id.isEmpty() && m_state.doc(in.id)) {
        State::Doc* d = m_state.doc(in.id);
        // Only what the account can open goes into its collections.
        if (AccessRoles::rankOf(*d, r.account) == AccessRoles::None)
            return AccessRoles::forbidden(AccessRoles::kNotPermitted);
        // As the real service: no collection inside itself, however many collections lie between.
        if (d->kind == QLatin1String("folder") && m_state.isWithin(folder, d->rid))
            return Response::text(400, "Invalid request: a collection cannot be put inside itself");
        // Adding a document that is already in the folder changes nothing, but it still answers
        // 201 with the entry.
        if (!d->parents.contains(folder)) {
            d->parents.append(folder);
            m_state.touch(*d, false);
        }
        const QByteArray location = m_state.docUrl(folder) + "/contents/" + A::percent(d->rid);
        return entryResponse(201, *d, expand, location);
    }
    // A folder post naming a document that does not exist is 404, not a creation.
    if (!folder.isEmpty() && !in.id.isEmpty())
        return Response::text(404, "Not Found: " + in.id.toUtf8());
    // An entry naming a document and no kind, posted to the list, asks for a copy of it.
    if (folder.isEmpty() && !in.id.isEmpty() && in.kind.isEmpty())
        return copy(r, in, expand);
    if (in.kind.isEmpty())
        return Response::text(400, "Invalid request: the entry has no kind category");
    State::Doc& d = createDoc(in, in.kind, folder);
    return entryResponse(201, d, expand, m_state.docUrl(d.rid));
}

Response DocumentResource::copy(const Request& r, const DocInput& in, bool expand)
{
    // Copying needs any access to the source; collections cannot be copied.
    const State::Doc* source = m_state.doc(in.id);
    if (!source)
        return Response::text(404, "Not Found: " + in.id.toUtf8());
    if (AccessRoles::rankOf(*source, r.account) == AccessRoles::None)
        return AccessRoles::forbidden(AccessRoles::kNotPermitted);
    if (source->kind == QLatin1String("folder"))
        return Response::text(400, "Invalid request: a collection cannot be copied");
    DocInput copied = in;
    // Without a usable title the copy is called "Copy of " plus the source's title.
    if (!copied.hasTitle || copied.title.trimmed().isEmpty())
        copied.title = QStringLiteral("Copy of ") + source->title;
    copied.hasTitle = true;
    // The copy takes the source's extras, replacing any the posted entry carried.
    copied.extras = source->extras;
    const State::Doc original = *source; // createDoc may move the documents around
    // The copy is created in the root, whatever collections hold the source; content, MIME type
    // and filename are set after creation from the saved source.
    State::Doc& d = createDoc(copied, original.kind, {});
    d.content = original.content;
    d.mime = original.mime;
    d.filename = original.filename;
    return entryResponse(201, d, expand, m_state.docUrl(d.rid));
}

Response DocumentResource::removeFromFolder(const Request& r, const QString& folder, const QString& rid)
{
    State::Doc* d = m_state.doc(rid);
    // 404 covers both an unknown document and a document that is not in this folder.
    if (!d || !d->parents.contains(folder))
        return Response::text(404, "Not Found");
    // Taking a document out changes the collection, so the folder's edit rights are checked, not
    // the document's.
    if (const State::Doc* f = m_state.doc(folder); f && !AccessRoles::canEdit(*f, r.account))
        return AccessRoles::forbidden(AccessRoles::kNotPermitted);
    const QString sent = r.header("if-match");
    if (auto refused = Precondition::refused(sent, m_state.docEtag(*d), d->version, false))
        return *refused;
    d->parents.removeAll(folder);
    m_state.touch(*d, false);
    return Response::html(200, {});
}

// Handles each batch item in turn, writing one result entry per item into a single feed that
// always answers 200. The delete flag applies to every removal in the batch.
Response DocumentResource::batch(const Request& r, bool expand)
{
    pugi::xml_document doc;
    QList<BatchFeed::Item> items;
    if (!BatchFeed::read(r.body, doc, items))
        return Response::text(400, "Invalid batch feed");
    const bool permanent = r.flag("delete");
    QByteArray out = BatchFeed::head(m_state.base.toUtf8() + "/feeds/id/batch/" +
                                     QByteArray::number(QDateTime::currentMSecsSinceEpoch()));
    // parsed counts items seen, including the one that stops the batch. An unknown operation ends
    // processing, and later items get no result.
    int success = 0, failures = 0, parsed = 0;
    for (const BatchFeed::Item& item : items) {
        ++parsed;
        if (!BatchFeed::isOperation(item.operation)) {
            out += BatchFeed::interrupted(QStringLiteral("Unknown batch operation: ") + item.operation,
                                          success, failures, parsed);
            break;
        }
        const DocInput in = DocInput::read(item.entry);
        const QString entryIdText = A::text(item.entry, A::kAtom, "id").trimmed();
        // A failure is reported under the entry's atom id, or under the batch id when the entry
        // has none. 400 and 412 are labelled "Error"; other codes get their standard reason.
        auto fail = [&](int code, const QString& reason) {
            ++failures;
            out += BatchFeed::error(entryIdText.isEmpty() ? item.batchId : entryIdText,
                                    code == 412 || code == 400 ? QStringLiteral("Error")
                                                               : BatchFeed::reasonFor(code),
                                    code, reason, reason, item.batchId, item.operation);
        };
        // An insert needs only a kind. It is created in the root, with no rights check here.
        if (item.operation == QLatin1String("insert")) {
            if (in.kind.isEmpty()) {
                fail(400, QStringLiteral("Missing kind category"));
                continue;
            }
            State::Doc& d = createDoc(in, in.kind, {});
            out += State::withTail(
                m_state.docEntry(d, expand),
                BatchFeed::tail(item.batchId, 201, BatchFeed::reasonFor(201), item.operation));
            ++success;
            continue;
        }
        if (in.id.isEmpty()) {
            fail(400, QStringLiteral("Missing entry id"));
            continue;
        }
        State::Doc* d = m_state.doc(in.id);
        // A hidden document answers 404, the same as an unknown one.
        if (!d || m_state.hiddenFrom(*d, r.account)) {
            fail(404, BatchFeed::reasonFor(404));
            continue;
        }
        if (item.operation == QLatin1String("query")) {
            // A query names the entry by its address, not by its atom id.
            if (entryIdText.contains(QLatin1String("/feeds/id/"))) {
                fail(404, BatchFeed::reasonFor(404));
                continue;
            }
            out += State::withTail(
                m_state.docEntry(*d, expand),
                BatchFeed::tail(item.batchId, 200, BatchFeed::reasonFor(200), item.operation));
            ++success;
            continue;
        }
        // Inside a batch an entity tag is compared as it stands: "*" forces nothing there.
        if (!in.etag.isEmpty() && (in.etag.trimmed() == QLatin1String("*") ||
                                   !Precondition::matches(in.etag, m_state.docEtag(*d)))) {
            fail(412, Precondition::mismatchText(in.etag, d->version));
            continue;
        }
        // An update replaces the entry: one without its kind is no entry of the list.
        if (item.operation == QLatin1String("update") && in.kind.isEmpty()) {
            fail(400, QStringLiteral("Missing kind category"));
            continue;
        }
        // Every operation here other than update is handled as a removal, with the same rights
        // rules as a single DELETE.
        const QByteArray refusal = item.operation == QLatin1String("update")
                                       ? changeRefusal(*d, in, r.account)
                                       : removalRefusal(*d, permanent, r.account);
        if (!refusal.isEmpty()) {
            fail(403, QString::fromUtf8(refusal));
            continue;
        }
        if (item.operation == QLatin1String("update")) {
            update(*d, in);
            out += State::withTail(
                m_state.docEntry(*d, expand),
                BatchFeed::tail(item.batchId, 200, BatchFeed::reasonFor(200), item.operation));
        } else {
            // The title and id are saved first because removeDoc may drop the document before the
            // result entry is written.
            const QString title = d->title;
            const QByteArray idUrl = m_state.docIdUrl(d->rid);
            if (leaves(*d, permanent, r.account)) {
                m_state.leaveDoc(*d, r.account);
            } else if (permanent) {
                m_state.removeDoc(d->rid);
            } else {
                trash(*d, true);
                m_state.touch(*d, false);
            }
            out += "<entry><id>" + idUrl + "</id><updated>" + A::isoBytes(QDateTime::currentDateTimeUtc()) +
                   "</updated><title>" + A::escape(title) + "</title><content>Deleted</content>" +
                   BatchFeed::tail(item.batchId, 200, BatchFeed::reasonFor(200), item.operation) + "</entry>";
        }
        ++success;
    }
    out += "</feed>";
    return Response::xml(200, Response::kAtomFeed, out);
}

// When a location is given it is sent as both Location and Content-Location; the ETag is always
// the document's current tag.
Response DocumentResource::entryResponse(int status, const State::Doc& d, bool expand,
                                         const QByteArray& location) const
{
    Response out =
        Response::xml(status, Response::kAtomEntry, State::entryDocument(m_state.docEntry(d, expand)));
    out.header("ETag", m_state.docEtag(d).toUtf8());
    if (!location.isEmpty()) {
        out.header("Location", location);
        out.header("Content-Location", location);
    }
    return out;
}

void DocumentResource::update(State::Doc& d, const DocInput& in)
{
    // Marking a document (the trash, the star, viewed, hidden) is no edit of it: the real service keeps
    // its updated date and its last modifier, and dates only the entry's edit.
    const bool retitles = in.hasTitle && !in.title.trimmed().isEmpty() && in.title != d.title;
    const bool invites = in.hasWritersCanInvite && in.writersCanInvite != d.writersCanInvite;
    bool marks = false;
    for (const QString& label : kSettableLabels)
        marks = marks || in.labels.contains(label) != d.labels.contains(label);
    // An entry that changes none of the settable labels counts as an edit even when nothing else
    // differs. Starring alone counts as a mark and keeps the modifier. If a label flips together
    // with an extras change, the extras change is not counted as an edit.
    const bool modifies = retitles || invites || !marks;
    applyInput(d, in, true);
    if (modifies) {
        // The modifier is recorded as the account owner, not as the requesting account.
        d.modifiedByEmail = m_state.ownerEmail;
        d.modifiedByName = m_state.ownerName;
    }
    m_state.touch(d, modifies);
}

// True when the title, writersCanInvite or the extras would change. Labels are not considered
// here.
bool DocumentResource::describesAnew(const State::Doc& d, const DocInput& in)
{
    const bool retitles = in.hasTitle && !in.title.trimmed().isEmpty() && in.title != d.title;
    const bool invites = in.hasWritersCanInvite && in.writersCanInvite != d.writersCanInvite;
    return retitles || invites || changesExtras(d, in);
}

// A blank title leaves the current title. With replaceLabels, the settable labels become exactly
// those in the entry.
void DocumentResource::applyInput(State::Doc& d, const DocInput& in, bool replaceLabels)
{
    if (in.hasTitle && !in.title.trimmed().isEmpty())
        d.title = in.title;
    if (replaceLabels) {
        for (const QString& l : kSettableLabels) {
            if (in.labels.contains(l))
                d.labels.insert(l);
            else
                d.labels.remove(l);
        }
    }
    // A viewed document gets a lastViewed date only if it has none yet.
    if (d.labels.contains(QStringLiteral("viewed")) && !d.lastViewed.isValid())
        d.lastViewed = m_state.now();
    if (in.hasWritersCanInvite)
        d.writersCanInvite = in.writersCanInvite;
    // Extras are always replaced, so an entry with no extras clears those the document held.
    d.extras = in.extras;
}

// A new document gets "Untitled" for a blank title and the PDF MIME type for the pdf kind. It is
// always marked viewed, with published and lastViewed both set to the current time.
State::Doc& DocumentResource::createDoc(const DocInput& in, const QString& kind, const QString& folder)
{
    State::Doc d;
    d.kind = kind;
    d.title = in.title.trimmed().isEmpty() ? QStringLiteral("Untitled") : in.title;
    if (kind == QLatin1String("pdf"))
        d.mime = QStringLiteral("application/pdf");
    if (!folder.isEmpty())
        d.parents << folder;
    applyInput(d, in, true);
    d.labels.insert(QStringLiteral("viewed"));
    d.lastViewed = m_state.now();
    d.published = d.lastViewed;
    // The returned reference points into the state; insertDoc may move the stored documents, so
    // earlier references into the state should not be used afterwards.
    return m_state.insertDoc(std::move(d));
}

void DocumentResource::trash(State::Doc& d, bool on)
{
    if (on)
        d.labels.insert(QStringLiteral("trashed"));
    else
        d.labels.remove(QStringLiteral("trashed"));
}

} // namespace tavrel::localservice

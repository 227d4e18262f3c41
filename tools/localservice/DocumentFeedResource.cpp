/*
 * Serves the account's Atom feeds from the shared LocalServiceState: the document list with
 * category, title and folder filters, the change feed, and a document's revisions. list and
 * changes both walk an ordered map from a start point, take one page of matching items, and read
 * one item past the page only to find the key for the next link. Both build the same feed header
 * through feedHead, then append paging elements, entries and the closing tag. Their ETags come
 * from the raw request target and the current changestamp. revisions and revision share
 * revisionEntry and revisionEtag, so a revision looks the same alone and in its feed.
 */
#include "DocumentFeedResource.h"

#include "AtomText.h"
#include "FeedPaging.h"

#include <QUrl>
#include <algorithm>
#include <vector>

namespace tavrel::localservice {

namespace {
using A = AtomText;
using State = LocalServiceState;
} // namespace

// Keeps a reference to the state, which must outlive this resource; every feed reads it directly.
DocumentFeedResource::DocumentFeedResource(LocalServiceState& state) : m_state(state) {}

Response DocumentFeedResource::list(const Request& r, const QString& projection,
                                    const QStringList& categories, const QString& folder)
{
    // The ACL is expanded either by the expandAcl projection in the path or by the expand-acl
    // query flag.
    const bool expand = projection == QLatin1String("expandAcl") || r.flag("expand-acl");
    // Listing a folder's contents always includes its subcollections, whatever showfolders says.
    bool showFolders = r.flag("showfolders") || !folder.isEmpty();
    bool showDeleted = r.flag("showdeleted");
    // Category path: AND of terms, "|" for OR inside a term, "-" to negate.
    QList<QStringList> terms;
    // Each category segment is one AND term, and its "|" parts are alternatives. For example
    // {"document|pdf", "-starred"} keeps only documents or PDFs that are not starred.
    for (const QString& c : categories) {
        QStringList alternatives = c.split(QLatin1Char('|'), Qt::SkipEmptyParts);
        for (QString& a : alternatives) {
            a = QUrl::fromPercentEncoding(a.toUtf8());
            a = a.section(QLatin1Char('#'), -1);
            a = a.section(QLatin1Char('}'), -1);
            // Only a positive "folder" or "trashed" term widens the listing; "-folder" differs
            // from "folder" here and leaves the defaults.
            if (a == QLatin1String("folder"))
                showFolders = true;
            if (a == QLatin1String("trashed"))
                showDeleted = true;
        }
        terms.append(alternatives);
    }
    // q is matched as a case-insensitive substring of the title only.
    const QString q = r.param("q").trimmed();
    const QString title = r.param("title");
    const bool titleExact = r.flag("title-exact");
    // Cheap visibility checks come first, then the text filters, then the category terms; a
    // document must pass every check.
    auto matches = [&](const State::Doc& d) {
        if (m_state.hiddenFrom(d, r.account))
            return false;
        const bool isFolder = d.kind == QLatin1String("folder");
        if (isFolder && !showFolders)
            return false;
        if (d.labels.contains(QStringLiteral("trashed")) && !showDeleted)
            return false;
        // Only direct membership counts: a document in a subcollection of the folder is not
        // listed.
        if (!folder.isEmpty() && !d.parents.contains(folder))
            return false;
        if (!q.isEmpty() && !d.title.contains(q, Qt::CaseInsensitive))
            return false;
        if (!title.isEmpty()) {
            if (titleExact ? d.title.compare(title, Qt::CaseInsensitive) != 0
                           : !d.title.contains(title, Qt::CaseInsensitive))
                return false;
        }
        // A term holds when any one of its alternatives holds; a document failing any term is
        // dropped.
        for (const QStringList& alternatives : terms) {
            bool any = false;
            for (const QString& a : alternatives) {
                const bool negate = a.startsWith(QLatin1Char('-'));
                const QString t = negate ? a.mid(1) : a;
                // A term names either the document's kind or one of its labels. "mine" is special
                // and compares the owner email case-insensitively with the account owner's.
                bool has = d.kind == t || d.labels.contains(t);
                if (t == QLatin1String("mine"))
                    has = d.ownerEmail.compare(m_state.ownerEmail, Qt::CaseInsensitive) == 0;
                // A negated alternative holds when the document lacks the term. For "-starred" on
                // an unstarred document, has is false and negate is true, so the term holds.
                if (has != negate)
                    any = true;
            }
            if (!any)
                return false;
        }
        return true;
    };

    const int size = FeedPaging::pageSize(r);
    auto it = m_state.docs.begin();
    int startIndex = 1;
    // start-key comes from this feed's own next link as "k" followed by the map key, and mid(1)
    // drops the "k". lower_bound resumes at the first document whose key is at least that value. A
    // key that does not parse becomes 0 and the list starts from the beginning.
    if (r.query.contains(QStringLiteral("start-key"))) {
        const qint64 key = r.param("start-key").mid(1).toLongLong();
        it = m_state.docs.lower_bound(key);
    } else if (r.query.contains(QStringLiteral("start-index"))) {
        // start-index counts matching documents, not map positions. start-index=3 skips the first
        // two matches, and values below 1 clamp to 1.
        startIndex = std::max(1, r.param("start-index").toInt());
        int skip = startIndex - 1;
        while (it != m_state.docs.end() && skip > 0) {
            if (matches(it->second))
                --skip;
            ++it;
        }
    }
    const bool showRoot = r.flag("showroot");
    std::vector<QByteArray> page;
    qint64 pageBytes = 0;
    int count = 0;
    qint64 nextKey = -1;
    // Collects up to size matches. When one more match turns up, its key becomes nextKey and the
    // loop stops, so a next link appears only when another page really exists.
    for (; it != m_state.docs.end(); ++it) {
        if (!matches(it->second))
            continue;
        if (count == size) {
            nextKey = it->first;
            break;
        }
        page.push_back(m_state.docEntry(it->second, expand));
        // With showroot, entries for documents in the root get a root parent added by
        // withRootParent.
        if (showRoot && m_state.inRoot(it->second))
            page.back() = m_state.withRootParent(page.back());
        // The summed entry sizes let the final buffer be reserved once before the entries are
        // appended.
        pageBytes += page.back().size();
        ++count;
    }
    const QByteArray selfUrl = m_state.base.toUtf8() + r.rawTarget.toUtf8();
    // New entries are posted to the projection's list, or to the folder's contents when a folder
    // is listed.
    QByteArray postUrl = folder.isEmpty()
                             ? m_state.base.toUtf8() + "/feeds/default/private/" + projection.toUtf8()
                             : m_state.docUrl(folder) + "/contents";
    // The tag depends on the exact request target and the changestamp, so different filters or
    // pages get different tags.
    const QByteArray etag = m_state.etag(r.rawTarget, quint64(m_state.changestamp), true).toUtf8();
    // The If-None-Match value must equal the tag exactly; there is no list or wildcard handling
    // here.
    if (r.header("if-none-match") == QString::fromUtf8(etag)) {
        Response out = Response::text(304, {});
        out.header("ETag", etag);
        return out;
    }
    QString feedTitle = QStringLiteral("Available Documents - ") + m_state.ownerEmail;
    if (!folder.isEmpty())
        feedTitle = m_state.doc(folder)->title;
    QByteArray out = feedHead(m_state.base.toUtf8() + "/feeds/default/private/" + projection.toUtf8() +
                                  (folder.isEmpty() ? QByteArray() : '/' + A::percent(folder) + "/contents"),
                              feedTitle, selfUrl, postUrl, etag, projection);
    // The next link replaces any start-index or start-key in the request with a "k"-prefixed
    // start-key, the form parsed above.
    if (nextKey >= 0) {
        out += "<link rel='next' type='application/atom+xml' href='" +
               A::escape(FeedPaging::pageUrl(m_state.base, r, QStringLiteral("start-index"),
                                             QStringLiteral("start-key"), QStringLiteral("start-key"),
                                             QLatin1Char('k') + QString::number(nextKey))) +
               "'/>";
    }
    out += "<author><name>" + A::escape(m_state.ownerName) + "</name><email>" +
           A::escape(m_state.ownerEmail) + "</email></author>";
    // With start-key paging this echoes 1, because startIndex only changes for start-index
    // requests.
    out += "<openSearch:startIndex>" + QByteArray::number(startIndex) + "</openSearch:startIndex>";
    out += "<openSearch:itemsPerPage>" + QByteArray::number(size) + "</openSearch:itemsPerPage>";
    out.reserve(out.size() + pageBytes + 16);
    for (const QByteArray& entry : page)
        out += entry;
    out += "</feed>";
    Response resp = Response::xml(200, Response::kAtomFeed, out);
    resp.header("ETag", etag);
    return resp;
}

Response DocumentFeedResource::changes(const Request& r)
{
    const bool expand = r.flag("expand-acl");
    const int size = FeedPaging::pageSize(r);
    // Changes are keyed by changestamp, and start-index here is a changestamp, not a position;
    // values below 1 clamp to 1.
    const qint64 start = std::max<qint64>(1, r.param("start-index").toLongLong());
    QByteArray entries;
    entries.reserve(size * 4096);
    int count = 0;
    qint64 next = -1;
    // Takes up to size change records in stamp order, and the stamp of the first record past the
    // page becomes the next start.
    for (auto it = m_state.changes.lower_bound(start); it != m_state.changes.end(); ++it) {
        if (count == size) {
            next = it->first;
            break;
        }
        const State::ChangeRecord& c = it->second;
        const QByteArray stamp = "<docs:changestamp value='" + QByteArray::number(it->first) + "'/>";
        // A removed document is written from the change record's own rid, kind, title and date,
        // since the document itself may no longer exist.
        if (c.removed) {
            entries += "<entry><id>" + m_state.docIdUrl(c.rid) + "</id><updated>" + A::isoBytes(c.when) +
                       "</updated><category scheme='http://schemas.google.com/g/2005#kind' "
                       "term='http://schemas.google.com/docs/2007#" +
                       A::escape(c.kind) + "' label='" + A::escape(c.kind) + "'/><title>" +
                       A::escape(c.title) + "</title><gd:resourceId>" + A::escape(c.rid) +
                       "</gd:resourceId>" + stamp + "<docs:removed/></entry>";
        } else if (const State::Doc* d = m_state.doc(c.rid)) {
            // A live document's current entry gets its changestamp element appended inside the
            // entry by withTail.
            entries += State::withTail(m_state.docEntry(*d, expand), stamp);
        }
        ++count;
    }
    const QByteArray selfUrl = m_state.base.toUtf8() + r.rawTarget.toUtf8();
    const QByteArray etag = m_state.etag(r.rawTarget, quint64(m_state.changestamp), true).toUtf8();
    QByteArray out = feedHead(m_state.base.toUtf8() + "/feeds/default/private/changes",
                              QStringLiteral("Available Changes - ") + m_state.ownerEmail, selfUrl,
                              m_state.base.toUtf8() + "/feeds/default/private/full", etag);
    if (next >= 0) {
        out += "<link rel='next' type='application/atom+xml' href='" +
               A::escape(FeedPaging::pageUrl(m_state.base, r, QStringLiteral("start-index"), QString(),
                                             QStringLiteral("start-index"), QString::number(next))) +
               "'/>";
    }
    out += "<author><name>" + A::escape(m_state.ownerName) + "</name><email>" +
           A::escape(m_state.ownerEmail) + "</email></author>";
    // The change feed always reports startIndex 1, because its paging runs by changestamp.
    out += "<openSearch:startIndex>1</openSearch:startIndex><openSearch:itemsPerPage>" +
           QByteArray::number(size) + "</openSearch:itemsPerPage>";
    // Clients read the largest changestamp to know where the next change feed request should
    // begin.
    out += "<docs:largestChangestamp value='" + QByteArray::number(m_state.changestamp) + "'/>";
    out += entries;
    out += "</feed>";
    Response resp = Response::xml(200, Response::kAtomFeed, out);
    resp.header("ETag", etag);
    return resp;
}

// With three revisions, revision 3 takes the document's version and revisions 1 and 2 are always
// tagged with version 1.
QString DocumentFeedResource::revisionEtag(const State::Doc& d, int number) const
{
    // Only the latest revision changes (with the document); earlier ones stay as they were.
    return m_state.etag(d.rid + QStringLiteral("/revisions/") + QString::number(number),
                        number == d.revisions ? d.version : 1);
}

// Builds one revision entry. Its content link is the document's content URL plus a revision
// parameter, joined with "&" or "?" depending on whether the URL already has a query.
QByteArray DocumentFeedResource::revisionEntry(const State::Doc& d, int number) const
{
    const QByteArray n = QByteArray::number(number);
    const QByteArray self = m_state.docUrl(d.rid) + "/revisions/" + n;
    QByteArray content = m_state.contentUrl(d);
    content += (content.contains('?') ? "&revision=" : "?revision=") + n;
    // Native kinds are served as text/html; other kinds report their own stored MIME type.
    QByteArray out = "<entry gd:etag='" + A::escape(revisionEtag(d, number)) + "'><id>" +
                     m_state.docIdUrl(d.rid) + "/revisions/" + n + "</id><updated>" + A::isoBytes(d.updated) +
                     "</updated><title>Revision " + n + "</title><content type='" +
                     (State::isNative(d.kind) ? QByteArray("text/html") : A::escape(d.mime)) + "' src='" +
                     A::escape(content) + "'/><link rel='self' type='application/atom+xml' href='" +
                     A::escape(self) + "'/><author><name>" + A::escape(d.modifiedByName) + "</name><email>" +
                     A::escape(d.modifiedByEmail) + "</email></author></entry>";
    return out;
}

// Folders have no revisions and get 404. A document with zero revisions gets a feed with no
// entries.
Response DocumentFeedResource::revisions(const QString& rid)
{
    const State::Doc* d = m_state.doc(rid);
    if (!d || d->kind == QLatin1String("folder"))
        return Response::text(404, "Not Found");
    const QByteArray url = m_state.docUrl(rid) + "/revisions";
    QByteArray out = Response::kXmlHeader;
    out += "<feed" + AtomText::namespaces() + "><id>" + url + "</id><updated>" + A::isoBytes(d->updated) +
           "</updated><title>Revisions</title><link rel='self' type='application/atom+xml' href='" +
           A::escape(url) + "'/>";
    // Revisions are numbered 1 through d->revisions and listed oldest first.
    for (int i = 1; i <= d->revisions; ++i)
        out += revisionEntry(*d, i);
    out += "</feed>";
    return Response::xml(200, Response::kAtomFeed, out);
}

Response DocumentFeedResource::revision(const QString& rid, const QString& number)
{
    const State::Doc* d = m_state.doc(rid);
    bool ok = false;
    const int n = number.toInt(&ok);
    // The number must parse as an integer in 1..revisions; anything else, like "0" or "abc", is
    // 404.
    if (!d || d->kind == QLatin1String("folder") || !ok || n < 1 || n > d->revisions)
        return Response::text(404, "Not Found");
    const QByteArray entry = revisionEntry(*d, n);
    Response out = Response::xml(200, Response::kAtomEntry, State::entryDocument(entry));
    out.header("ETag", revisionEtag(*d, n).toUtf8());
    return out;
}

Response DocumentFeedResource::metadata() const
{
    return Response::xml(200, Response::kAtomEntry, State::entryDocument(m_state.metadataEntry()));
}

// Returns an unterminated feed element holding only the shared header links. Callers append paging
// links, author, entries and "</feed>".
QByteArray DocumentFeedResource::feedHead(const QByteArray& id, const QString& title,
                                          const QByteArray& selfUrl, const QByteArray& postUrl,
                                          const QByteArray& etag, const QString& projection) const
{
    QByteArray out;
    out += Response::kXmlHeader;
    out += "<feed";
    out += AtomText::namespaces();
    out += " gd:etag='" + A::escape(etag) + "'><id>";
    out += A::escape(id);
    out += "</id><updated>";
    // The feed's updated date is the time of the request, not that of any document.
    out += A::isoBytes(QDateTime::currentDateTimeUtc());
    out += "</updated><category scheme='http://schemas.google.com/g/2005#kind' "
           "term='http://schemas.google.com/docs/2007#item' label='item'/><title>";
    out += A::escape(title);
    out += "</title>";
    const QByteArray b = m_state.base.toUtf8();
    out += "<link rel='alternate' type='text/html' href='" + A::escape(b) + "'/>";
    out += "<link rel='http://schemas.google.com/g/2005#resumable-create-media' type='application/atom+xml' "
           "href='" +
           A::escape(b + "/feeds/upload/create-session/default/private/full") + "'/>";
    out += "<link rel='http://schemas.google.com/g/2005#feed' type='application/atom+xml' href='" +
           A::escape(postUrl) + "'/>";
    out += "<link rel='http://schemas.google.com/g/2005#post' type='application/atom+xml' href='" +
           A::escape(postUrl) + "'/>";
    out += "<link rel='http://schemas.google.com/g/2005#batch' type='application/atom+xml' href='" +
           A::escape(b + "/feeds/default/private/" + projection.toUtf8() + "/batch") + "'/>";
    out += "<link rel='self' type='application/atom+xml' href='" + A::escape(selfUrl) + "'/>";
    return out;
}

} // namespace tavrel::localservice

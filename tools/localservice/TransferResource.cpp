/*
 * Serves document content: resumable upload sessions, one-request media uploads, content
 * replacement, downloads and thumbnails. `startUpload` checks the target and the caller's role,
 * then opens a session under a random id and answers with a Location that carries that id.
 * `putChunk` stores bytes according to Content-Range and answers 308 until the total is reached.
 * `complete` then creates the document through `makeDocument` or updates it through
 * `replaceContent`, and records the answer in m_ended so that a later status query still gets it.
 * Sessions idle for m_sessionLifetimeMs are dropped, and each account's stored bytes are capped by
 * dropping its least recently used other sessions.
 */
#include "TransferResource.h"

#include "AccessRoles.h"
#include "AtomText.h"
#include "MediaBody.h"
#include "Precondition.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>
#include <pugixml.hpp>

namespace tavrel::localservice {

namespace {
using A = AtomText;
using State = LocalServiceState;
// The format is lowercased before lookup, so "PDF" gives application/pdf. An unknown format gives
// application/octet-stream.
QByteArray mimeForExport(const QString& format)
{
    static const QMap<QString, QByteArray> types = {
        {QStringLiteral("odt"), "application/vnd.oasis.opendocument.text"},
        {QStringLiteral("doc"), "application/msword"},
        {QStringLiteral("docx"), "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {QStringLiteral("rtf"), "application/rtf"},
        {QStringLiteral("txt"), "text/plain"},
        {QStringLiteral("html"), "text/html"},
        {QStringLiteral("pdf"), "application/pdf"},
        {QStringLiteral("xls"), "application/vnd.ms-excel"},
        {QStringLiteral("xlsx"), "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {QStringLiteral("ods"), "application/x-vnd.oasis.opendocument.spreadsheet"},
        {QStringLiteral("csv"), "text/csv"},
        {QStringLiteral("tsv"), "text/tab-separated-values"},
        {QStringLiteral("ppt"), "application/vnd.ms-powerpoint"},
        {QStringLiteral("pptx"), "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
        {QStringLiteral("odp"), "application/vnd.oasis.opendocument.presentation"},
        {QStringLiteral("png"), "image/png"},
        {QStringLiteral("jpeg"), "image/jpeg"},
        {QStringLiteral("svg"), "image/svg+xml"},
    };
    return types.value(format.toLower(), "application/octet-stream");
}

QString nativeKindForUpload(const QString& mime)
{
    static const QStringList documents = {
        QStringLiteral("text/plain"),
        QStringLiteral("text/html"),
        QStringLiteral("application/rtf"),
        QStringLiteral("application/msword"),
        QStringLiteral("application/vnd.oasis.opendocument.text"),
        QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document")};
    static const QStringList spreadsheets = {
        QStringLiteral("text/csv"),
        QStringLiteral("text/tab-separated-values"),
        QStringLiteral("application/vnd.ms-excel"),
        QStringLiteral("application/vnd.oasis.opendocument.spreadsheet"),
        QStringLiteral("application/x-vnd.oasis.opendocument.spreadsheet"),
        QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet")};
    static const QStringList presentations = {
        QStringLiteral("application/vnd.ms-powerpoint"),
        QStringLiteral("application/vnd.oasis.opendocument.presentation"),
        QStringLiteral("application/vnd.openxmlformats-officedocument.presentationml.presentation")};
    // Only the media type before ';' is compared, trimmed and lowercased. For example, "Text/CSV;
    // charset=utf-8" becomes "text/csv", which is a spreadsheet. An empty result lets the caller
    // fall back to "pdf" or "file".
    const QString m = mime.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    if (documents.contains(m))
        return QStringLiteral("document");
    if (spreadsheets.contains(m))
        return QStringLiteral("spreadsheet");
    if (presentations.contains(m))
        return QStringLiteral("presentation");
    return {};
}

// "Where to go on?": a Content-Range of no bytes, with the upload's length or none.
const QRegularExpression& statusQuery()
{
    static const QRegularExpression pattern(QStringLiteral("^bytes \\*/(\\d+|\\*)$"));
    return pattern;
}

// A byte count as a header states it: decimal digits that fit.
bool parseCount(const QString& text, qint64* count)
{
    bool ok = false;
    *count = text.toLongLong(&ok);
    // toLongLong alone would accept a sign; this check rejects one. For example, "-0" parses to 0
    // and "+5" to 5, and both are refused here.
    return ok && *count >= 0 && !text.startsWith(QLatin1Char('+')) && !text.startsWith(QLatin1Char('-'));
}

// Addresses name people whatever their letter case.
bool sameAccount(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

Response noSuchSession()
{
    return Response::text(404, "No such upload session");
}

// A small picture of a page (60 by 80, PNG), the thumbnail of every document: a thumbnail shows what it
// stands for, never a flat square.
const QByteArray& pagePng()
{
    // Decoded once, on first use, and shared by every thumbnail answer.
    static const QByteArray png = QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAADwAAABQCAIAAADKqIEEAAAAgUlEQVR42u3XQQ0AIQwEQHyhDSOoQA5uAA0ESEqm4f7z2Nu0"
        "qQWctL4RaqChoaHPo3Pptx80NPSXaD0NDQ29h643B1qmobXH+//1O7RMQ2sP7aE9oKFdLi4XaGi7h91DpqG1h/aQaWjt4XKR"
        "aWjtYfewe0BDaw/tAQ0NDQ0dER1uJs1fo8dA/oPaAAAAAElFTkSuQmCC");
    return png;
}
} // namespace

TransferResource::TransferResource(LocalServiceState& state, DocumentResource& documents)
    : m_state(state), m_documents(documents)
{
    // m_clock measures how long sessions have been idle; elapsed times count from construction.
    m_clock.start();
}

void TransferResource::dropExpiredSessions()
{
    // One timestamp is used for the whole sweep. Open sessions and remembered ended answers both
    // go once they have been idle for at least the lifetime.
    const qint64 now = m_clock.elapsed();
    for (auto it = m_uploads.begin(); it != m_uploads.end();) {
        if (now - it->lastUsedMs >= m_sessionLifetimeMs)
            it = m_uploads.erase(it);
        else
            ++it;
    }
    for (auto it = m_ended.begin(); it != m_ended.end();) {
        if (now - it->lastUsedMs >= m_sessionLifetimeMs)
            it = m_ended.erase(it);
        else
            ++it;
    }
}

int TransferResource::openSessions()
{
    dropExpiredSessions();
    return int(m_uploads.size());
}

qint64 TransferResource::heldBytes()
{
    dropExpiredSessions();
    qint64 held = 0;
    // Only open sessions are counted; ended records hold no bytes.
    for (const Upload& up : std::as_const(m_uploads))
        held += up.bytes ? up.bytes->size() : 0;
    return held;
}

void TransferResource::dropOldestBeyondCap(const QString& account, const QString& writing)
{
    // Each pass sums the account's stored bytes and finds its least recently used session other
    // than `writing`, then erases that session. The session being written is never dropped, so the
    // loop stops when it alone exceeds the cap. For example, with a 10 MB cap, A (6 MB, older) and
    // B (5 MB, being written) total 11 MB, so A is dropped and 5 MB remains.
    for (;;) {
        qint64 held = 0;
        auto oldest = m_uploads.end();
        for (auto it = m_uploads.begin(); it != m_uploads.end(); ++it) {
            if (it->account != account)
                continue;
            held += it->bytes ? it->bytes->size() : 0;
            if (it.key() != writing && (oldest == m_uploads.end() || it->lastUse < oldest->lastUse))
                oldest = it;
        }
        if (held <= m_bytesPerAccount || oldest == m_uploads.end())
            return;
        m_uploads.erase(oldest);
    }
}

QByteArray TransferResource::writeRefusal(const Upload& up, const QString& account)
{
    // An update is checked against the document itself, and a new upload against its parent
    // folder. When no document is found, nothing is refused.
    const State::Doc* target = m_state.doc(up.update ? up.rid : up.parent);
    if (target && !AccessRoles::canEdit(*target, account))
        return AccessRoles::kNotPermitted;
    return {};
}

Response TransferResource::startUpload(const Request& r, const QString& rest, const QString& projection)
{
    dropExpiredSessions();
    Upload up;
    up.account = r.account;
    up.projection = projection;
    up.mime = r.header("x-upload-content-type");
    // `typed` records whether the client named a content type; `namesItsKind` depends on it.
    up.typed = !up.mime.isEmpty();
    if (up.mime.isEmpty())
        up.mime = QStringLiteral("application/octet-stream");
    const QString length = r.header("x-upload-content-length");
    // Without a stated length, the total stays -1 until a chunk or a status query gives one.
    if (length.isEmpty())
        up.total = -1;
    else if (!parseCount(length, &up.total))
        return Response::text(400, "Invalid X-Upload-Content-Length: " + length.left(40).toUtf8());
    // The percent-decoded Slug becomes the file name and the default title.
    up.filename = QUrl::fromPercentEncoding(r.header("slug").toUtf8());
    up.title = up.filename;
    // Conversion is on when the query omits "convert"; otherwise it follows the flag.
    up.convert = !r.query.contains(QStringLiteral("convert")) || r.flag("convert");
    up.newRevision = r.flag("new-revision");
    // A non-blank body must be an Atom entry. Its non-blank title replaces the Slug as the title.
    if (!r.body.trimmed().isEmpty()) {
        pugi::xml_document doc;
        if (!doc.load_buffer(r.body.constData(), size_t(r.body.size())) ||
            !A::is(doc.document_element(), A::kAtom, "entry"))
            return Response::text(400, "Invalid metadata entry");
        up.meta = DocInput::read(doc.document_element());
        up.hasMeta = true;
        if (up.meta.hasTitle && !up.meta.title.trimmed().isEmpty())
            up.title = up.meta.title;
    }
    // "FOLDER/contents" creates the upload in that folder. "ID" updates that document after the
    // If-Match check. An empty path creates at the root and is allowed only for POST. Any other
    // path answers 404.
    const QStringList parts = rest.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.size() == 2 && parts.at(1) == QLatin1String("contents")) {
        const State::Doc* f = m_state.doc(parts.at(0));
        if (!f || f->kind != QLatin1String("folder"))
            return Response::text(404, "Not Found");
        up.parent = f->rid;
    } else if (parts.size() == 1) {
        const State::Doc* d = m_state.doc(parts.at(0));
        if (!d)
            return Response::text(404, "Not Found");
        const QString sent = r.header("if-match");
        if (auto refused = Precondition::refused(sent, m_state.docEtag(*d), d->version, false))
            return *refused;
        up.update = true;
        up.rid = d->rid;
    } else if (!parts.isEmpty()) {
        return Response::text(404, "Not Found");
    } else if (r.method != QLatin1String("POST")) {
        Response refused = Response::text(405, "Method not allowed");
        refused.header("Allow", "POST");
        return refused;
    }
    if (const QByteArray refusal = writeRefusal(up, r.account); !refusal.isEmpty())
        return AccessRoles::forbidden(refusal);
    // Nothing is to follow an empty file: the service makes the document at once, without a session.
    if (!up.update && up.total == 0)
        return complete(std::move(up));
    // The bytes go into a file from m_files. When no file can be made, the answer is 503 and no
    // session is opened.
    up.bytes = m_files.create();
    if (!up.bytes)
        return Response::text(503, "The upload cannot be kept now");
    up.lastUsedMs = m_clock.elapsed();
    // lastUse is a counter that always increases, so sessions keep a strict order for the cap even
    // when their millisecond timestamps are equal.
    up.lastUse = ++m_useCounter;
    const QString id = newSessionId();
    m_uploads.insert(id, up);
    // The client's query is repeated with upload_id added. For example, "?convert=false" becomes
    // "?convert=false&upload_id=ID".
    QUrlQuery q;
    for (auto it = r.query.constBegin(); it != r.query.constEnd(); ++it)
        q.addQueryItem(it.key(), it.value());
    q.addQueryItem(QStringLiteral("upload_id"), id);
    QUrl location(m_state.base + r.path);
    location.setQuery(q);
    // The body is empty; the client needs only the Location header.
    Response out = Response::html(200, {});
    out.header("Location", location.toEncoded());
    return out;
}

QString TransferResource::newSessionId() const
{
    // Twelve words are 48 random bytes, which become 64 URL-safe base64 characters after the fixed
    // prefix. The loop repeats only when the id is already used by an open or an ended session.
    for (;;) {
        quint32 words[12];
        QRandomGenerator::system()->fillRange(words);
        const QString id = QStringLiteral("AEnB2U") +
                           QString::fromLatin1(
                               QByteArray(reinterpret_cast<const char*>(words), sizeof words)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
        if (!m_uploads.contains(id) && !m_ended.contains(id))
            return id;
    }
}

Response TransferResource::putChunk(const Request& r, const QString& uploadId)
{
    dropExpiredSessions();
    auto it = m_uploads.find(uploadId);
    // For an unknown id, only the same account's ended session is answered, and only to a status
    // query. Everything else gets 404.
    if (it == m_uploads.end()) {
        if (auto ended = m_ended.find(uploadId);
            ended != m_ended.end() && sameAccount(ended->account, r.account))
            return answerEnded(r, *ended);
        return noSuchSession();
    }
    Upload& up = *it;
    // Someone else's session is not theirs to write or ask about, nor to learn that it exists.
    if (!sameAccount(up.account, r.account))
        return noSuchSession();
    // The role may have gone since the session opened; a refused chunk is not kept.
    if (const QByteArray refusal = writeRefusal(up, r.account); !refusal.isEmpty())
        return AccessRoles::forbidden(refusal);
    const auto unkept = [] { return Response::text(503, "The bytes cannot be kept now"); };
    // A body the service could not put aside (a full disk) is none of the session's.
    if (r.spooled && r.spooled->failed())
        return unkept();
    // Only a chunk that passes the account, role and spool checks makes the session count as
    // recently used.
    up.lastUsedMs = m_clock.elapsed();
    up.lastUse = ++m_useCounter;
    // The session stays open: what the account's sessions hold is capped (which may move the sessions,
    // so `up` is not read after it).
    auto incomplete = [&]() {
        // The Range header states the bytes held. For example, 1000 bytes held gives
        // "bytes=0-999"; with nothing held, no Range is sent.
        Response out = Response::text(308, {});
        if (up.bytes->size() > 0)
            out.header("Range", "bytes=0-" + QByteArray::number(up.bytes->size() - 1));
        // The account is copied first because the cap may erase sessions, which moves entries in
        // the hash.
        const QString account = up.account;
        dropOldestBeyondCap(account, uploadId);
        return out;
    };
    // A range is refused when a number does not fit, or when it contradicts the total the session knows
    // (from its start or an earlier chunk): nothing is stored from it.
    const QString range = r.header("content-range");
    static const QRegularExpression full(QStringLiteral("^bytes (\\d+)-(\\d+)/(\\d+|\\*)$"));
    const auto totalOf = [&](const QString& text, qint64* total) {
        *total = up.total;
        if (text == QLatin1String("*"))
            return true;
        qint64 stated = 0;
        if (!parseCount(text, &stated) || (up.total >= 0 && stated != up.total))
            return false;
        *total = stated;
        return true;
    };
    qint64 total = -1;
    if (auto m = statusQuery().match(range); m.hasMatch()) {
        if (!totalOf(m.captured(1), &total) || (total >= 0 && up.bytes->size() > total))
            return Response::text(400, "Content-Range contradicts the upload's length");
        up.total = total;
        if (!(up.total == 0 && up.bytes->size() == 0)) // an empty file finishes below
            return incomplete();
    } else if (auto m = full.match(range); m.hasMatch()) {
        qint64 first = 0, last = 0;
        // The last byte must lie below the total. "bytes 0-999/1000" passes; "bytes 0-1000/1000"
        // is refused.
        if (!parseCount(m.captured(1), &first) || !parseCount(m.captured(2), &last) ||
            !totalOf(m.captured(3), &total) || (total >= 0 && last >= total))
            return Response::text(400, "Content-Range contradicts the upload's length");
        // The body's size must equal last - first + 1, unless r.truncated is set.
        if (last < first || (!r.truncated && r.bodySize() != last - first + 1))
            return Response::text(400, "Content-Range does not match the body");
        up.total = total;
        // When first lies beyond the bytes held, nothing is stored and the 308 states what is
        // held.
        if (first > up.bytes->size())
            return incomplete(); // a gap: the client asks where to go on
        // Bytes already held are skipped. For example, with 1000 held and a chunk of 900-1499,
        // skip is 100 and bytes 1000-1499 are appended. A chunk lying entirely within the held
        // bytes writes nothing.
        const qint64 skip = up.bytes->size() - first;
        if (skip < r.bodySize() && !keepBody(*up.bytes, r, skip, false))
            return unkept();
        // The answer stays 308 until the total is known and reached.
        if (r.truncated || up.total < 0 || up.bytes->size() < up.total)
            return incomplete();
    } else if (range.isEmpty() && up.total < 0) {
        // With no Content-Range and no known total, the body replaces whatever is held and its
        // size becomes the total, so one request finishes the upload.
        if (!keepBody(*up.bytes, r, 0, true))
            return unkept();
        up.total = up.bytes->size();
    } else if (range.isEmpty()) {
        // With no Content-Range but a known total, the body replaces what is held and may be
        // shorter than the total, in which case the answer is 308.
        if (r.bodySize() > up.total)
            return Response::text(400, "The body is longer than the upload's length");
        if (!keepBody(*up.bytes, r, 0, true))
            return unkept();
        if (r.truncated || up.bytes->size() < up.total)
            return incomplete();
    } else {
        return Response::text(400, "Invalid Content-Range");
    }

    // The session is moved out before it is erased. The Ended record keeps what a later status
    // query needs to repeat the answer.
    Upload done = std::move(up);
    m_uploads.erase(it);
    Ended ended;
    ended.account = done.account;
    ended.expand = done.projection == QLatin1String("expandAcl");
    ended.total = done.total;
    Response out = complete(std::move(done), &ended.rid);
    // Only a 200 or 201 is remembered. After a failed completion, later queries to this id get
    // 404.
    if (out.status == 200 || out.status == 201) {
        ended.status = out.status;
        for (const auto& [name, value] : std::as_const(out.headers))
            if (name == "Location")
                ended.location = value;
        ended.lastUsedMs = m_clock.elapsed();
        m_ended.insert(uploadId, ended);
    }
    return out;
}

bool TransferResource::keepBody(UploadFiles::File& file, const Request& r, qint64 skip, bool replace)
{
    // An unspooled body is sliced from `skip`. A spooled one is read from its file for size - skip
    // bytes. A failed spool gives no device and returns false.
    if (!r.spooled) {
        const QByteArrayView bytes = QByteArrayView(r.body).sliced(skip);
        return replace ? file.replace(bytes) : file.append(bytes);
    }
    QIODevice* body = r.spooled->readFrom(skip);
    const qint64 length = r.spooled->size() - skip;
    return body && (replace ? file.replace(*body, length) : file.append(*body, length));
}

Response TransferResource::answerEnded(const Request& r, const Ended& ended)
{
    // Only the question where to go on: an ended session takes no more bytes.
    const QRegularExpressionMatch m = statusQuery().match(r.header("content-range"));
    // The stated length must be "*" or the final total. The entry is built from the document as it
    // is now, with the first answer's status and Location, so a document deleted since then
    // answers 404.
    if (!m.hasMatch())
        return Response::text(404, "No such upload session");
    qint64 stated = 0;
    if (m.captured(1) != QLatin1String("*") && (!parseCount(m.captured(1), &stated) || stated != ended.total))
        return Response::text(400, "Content-Range contradicts the upload's length");
    const State::Doc* d = m_state.doc(ended.rid);
    if (!d)
        return Response::text(404, "Not Found");
    return m_documents.entryResponse(ended.status, *d, ended.expand, ended.location);
}

Response TransferResource::complete(Upload done, QString* rid)
{
    const bool expand = done.projection == QLatin1String("expandAcl");
    QByteArray content;
    // All the bytes are read into memory. A failed read answers 500 before anything is changed.
    if (done.bytes && !done.bytes->readAll(&content))
        return Response::text(500, "The upload's bytes were lost");
    done.bytes.reset(); // the file goes now, not with the last copy of the session
    if (done.update) {
        State::Doc* d = m_state.doc(done.rid);
        if (!d)
            return Response::text(404, "Not Found");
        // The copy is taken before the change, so the answer can show the entry as it stood.
        State::Doc before = *d;
        before.content.clear(); // the old content goes with the new one's arrival, not with the answer
        // This is decided before `replaceContent` applies the entry, because afterwards the
        // comparison would find nothing new.
        const bool described = done.hasMeta && DocumentResource::describesAnew(*d, done.meta);
        replaceContent(*d, std::move(content), done.mime, done.hasMeta ? &done.meta : nullptr,
                       done.newRevision);
        if (rid)
            *rid = d->rid;
        // A session whose entry changed what the document says is answered with the entry as it stands
        // now, its new ETag included. New content alone is answered with the entry as it stood before,
        // its ETag and dates included (only a later read shows the ETag the change gave it), but with
        // the content just sent: its checksum and size.
        if (described)
            return m_documents.entryResponse(200, *d, expand);
        before.content = d->content;
        before.mime = d->mime;
        return m_documents.entryResponse(200, before, expand);
    }
    return makeDocument(std::move(done), std::move(content), rid);
}

bool TransferResource::namesItsKind(const Upload& up, qint64 size)
{
    // Nothing sent but an entry naming what to make (a collection, an empty document): that is made.
    return size == 0 && !up.typed && up.hasMeta && !up.meta.kind.isEmpty();
}

QString TransferResource::kindOf(const Upload& up, qint64 size)
{
    if (namesItsKind(up, size))
        return up.meta.kind;
    // Without a named kind, conversion picks a native kind. Otherwise "application/pdf..." gives
    // "pdf" and anything else gives "file". For example, "text/csv" with convert on gives
    // "spreadsheet"; with convert=false it gives "file".
    QString kind = up.convert ? nativeKindForUpload(up.mime) : QString();
    if (kind.isEmpty())
        kind = up.mime.startsWith(QLatin1String("application/pdf")) ? QStringLiteral("pdf")
                                                                    : QStringLiteral("file");
    return kind;
}

Response TransferResource::makeDocument(Upload done, QByteArray content, QString* rid)
{
    const bool expand = done.projection == QLatin1String("expandAcl");
    const bool named = namesItsKind(done, content.size());
    const QString kind = kindOf(done, content.size());
    DocInput in = done.meta;
    // An empty title becomes "Untitled".
    in.title = done.title.isEmpty() ? QStringLiteral("Untitled") : done.title;
    in.hasTitle = true;
    State::Doc& d = m_documents.createDoc(in, kind, done.parent);
    d.content = std::move(content);
    // What an entry alone made (a collection, an empty document) has neither a file's type nor its name.
    if (!named || kind == QLatin1String("file"))
        d.mime = done.mime;
    if (!named || !(kind == QLatin1String("folder") || State::isNative(kind)))
        d.filename = done.filename;
    if (rid)
        *rid = d.rid;
    // At the root the Location is the document's URL; in a folder it is the folder's URL plus
    // "/contents/" and the percent-encoded rid.
    const QByteArray location = done.parent.isEmpty()
                                    ? m_state.docUrl(d.rid)
                                    : m_state.docUrl(done.parent) + "/contents/" + A::percent(d.rid);
    return m_documents.entryResponse(201, d, expand, location);
}

void TransferResource::replaceContent(State::Doc& d, QByteArray content, const QString& mime,
                                      const DocInput* meta, bool newRevision)
{
    d.content = std::move(content);
    // Native kinds keep their own type; others take the upload's type.
    if (!State::isNative(d.kind))
        d.mime = mime;
    if (meta)
        m_documents.applyInput(d, *meta, false);
    // The revision count grows only when the request asks for a new revision.
    if (newRevision)
        ++d.revisions;
    // The modifier recorded is always the service's owner, whichever account sent the bytes.
    d.modifiedByEmail = m_state.ownerEmail;
    d.modifiedByName = m_state.ownerName;
    m_state.touch(d);
}

bool TransferResource::isUpload(const Request& r)
{
    // Any content type other than empty or the XML and Atom types counts as media; those are
    // requests that carry metadata only.
    const QString type = r.header("content-type").section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    return !type.isEmpty() && type != QLatin1String("application/atom+xml") &&
           type != QLatin1String("application/xml") && type != QLatin1String("text/xml");
}

Response TransferResource::upload(const Request& r, const QString& folder)
{
    MediaBody media;
    // A body that MediaBody cannot read answers 400 with its refusal text.
    if (const QByteArray refusal = MediaBody::read(r.header("content-type"), r.body, &media);
        !refusal.isEmpty())
        return Response::text(400, refusal);
    Upload up;
    up.account = r.account;
    // The expand-acl flag takes precedence over the projection argument.
    up.projection = r.flag("expand-acl") ? QStringLiteral("expandAcl") : r.arg("projection");
    up.parent = folder;
    up.mime = media.mime;
    // `typed` is always true here, so `namesItsKind` never holds: the kind follows the media type
    // and conversion.
    up.typed = true;
    up.filename = QUrl::fromPercentEncoding(r.header("slug").toUtf8());
    up.convert = !r.query.contains(QStringLiteral("convert")) || r.flag("convert");
    up.meta = media.entry;
    up.hasMeta = media.hasEntry;
    // The entry's title is used first. A native kind otherwise takes the file name without its
    // last suffix, so "notes.v2.docx" gives "notes.v2". Every other upload takes the file name as
    // it is.
    if (up.hasMeta && up.meta.hasTitle && !up.meta.title.trimmed().isEmpty())
        up.title = up.meta.title;
    else if (State::isNative(kindOf(up, media.content.size())))
        up.title = QFileInfo(up.filename).completeBaseName(); // as recorded: "test.odt" makes "test"
    else
        up.title = up.filename;
    if (const QByteArray refusal = writeRefusal(up, r.account); !refusal.isEmpty())
        return AccessRoles::forbidden(refusal);
    return makeDocument(std::move(up), std::move(media.content));
}

Response TransferResource::putMedia(const Request& r, const QString& rid)
{
    State::Doc* d = m_state.doc(rid);
    // Folders have no content to replace.
    if (!d || d->kind == QLatin1String("folder"))
        return Response::text(404, "Not Found");
    MediaBody media;
    if (const QByteArray refusal = MediaBody::read(r.header("content-type"), r.body, &media);
        !refusal.isEmpty())
        return Response::text(400, refusal);
    if (!AccessRoles::canEdit(*d, r.account))
        return AccessRoles::forbidden(AccessRoles::kNotPermitted);
    // The If-Match header wins; when it is absent, the ETag from the sent entry is used.
    QString sent = r.header("if-match");
    if (sent.isEmpty())
        sent = media.entry.etag;
    if (auto refused = Precondition::refused(sent, m_state.docEtag(*d), d->version, true))
        return *refused;
    State::Doc before = *d;
    before.content.clear(); // the old content goes with the new one's arrival, not with the answer
    const bool described = media.hasEntry && DocumentResource::describesAnew(*d, media.entry);
    replaceContent(*d, std::move(media.content), media.mime, media.hasEntry ? &media.entry : nullptr,
                   r.flag("new-revision"));
    // As for an update session: an entry that changed what the document says is answered as it stands
    // now, its new ETag included; new content alone with the entry as it stood before, its ETag and dates
    // included, but with the content just sent.
    if (described)
        return m_documents.entryResponse(200, *d, r.flag("expand-acl"));
    before.content = d->content;
    before.mime = d->mime;
    return m_documents.entryResponse(200, before, r.flag("expand-acl"));
}

Response TransferResource::download(const Request& r)
{
    const State::Doc* d = nullptr;
    // exportFormat takes precedence over format.
    QString format = r.param("exportFormat");
    if (format.isEmpty())
        format = r.param("format");
    // A media path looks the document up by rid. A download path, or the id or key query
    // parameter, looks it up by its local id.
    if (r.path.startsWith(QLatin1String("/feeds/default/media/"))) {
        d = m_state.doc(r.path.mid(QStringLiteral("/feeds/default/media/").size()));
    } else if (r.path.startsWith(QLatin1String("/feeds/download/files/"))) {
        d = m_state.docByLocal(r.path.mid(QStringLiteral("/feeds/download/files/").size()));
    } else {
        const QString id = r.query.contains(QStringLiteral("id")) ? r.param("id") : r.param("key");
        d = m_state.docByLocal(id);
    }
    if (!d || d->kind == QLatin1String("folder"))
        return Response::text(404, "Not Found");
    Response out;
    out.status = 200;
    out.body = d->content;
    QString ext;
    if (State::isNative(d->kind)) {
        // A native document asked for without a format is sent as xls if it is a spreadsheet, and
        // as pdf otherwise.
        if (format.isEmpty())
            format = d->kind == QLatin1String("spreadsheet") ? QStringLiteral("xls") : QStringLiteral("pdf");
        // Asked for the old presentation format, the service sends the newer one, and says so.
        if (d->kind == QLatin1String("presentation") &&
            format.compare(QLatin1String("ppt"), Qt::CaseInsensitive) == 0)
            format = QStringLiteral("pptx");
        out.contentType = mimeForExport(format);
        ext = QLatin1Char('.') + format;
        // A native document with no content answers with its title and a newline.
        if (out.body.isEmpty())
            out.body = d->title.toUtf8() + '\n';
    } else {
        out.contentType = d->mime.toUtf8();
    }
    // Native kinds, and files without a file name, use the title plus the extension. For example,
    // spreadsheet "Budget" gives "Budget.xls".
    const QString name = (d->filename.isEmpty() || State::isNative(d->kind) ? d->title : d->filename) + ext;
    if (d->kind == QLatin1String("presentation")) {
        // As the service names presentations: a plain ASCII name without spaces, and the real one in
        // the extended parameter.
        QByteArray plain;
        // The plain name keeps printable ASCII except quotes and backslashes. For example, "Q1
        // plan ü.pptx" gives "Q1plan.pptx", while filename* carries the full name as
        // percent-encoded UTF-8.
        for (const QChar c : name)
            if (c.unicode() > 0x20 && c.unicode() < 0x7f && c != QLatin1Char('"') && c != QLatin1Char('\\'))
                plain += char(c.unicode());
        out.header("Content-Disposition", "attachment; filename=\"" + plain + "\"; filename*=UTF-8''" +
                                              QUrl::toPercentEncoding(name));
    } else {
        // Other kinds get the percent-encoded name in a quoted filename, with no space after the
        // semicolon.
        out.header("Content-Disposition", "attachment;filename=\"" + QUrl::toPercentEncoding(name) + '"');
    }
    return out;
}

Response TransferResource::thumbnail() const
{
    // Every document gets the same PNG, with image/png as its type.
    return Response::xml(200, "image/png", pagePng());
}

void TransferResource::clear()
{
    // Open and ended sessions both go; m_useCounter and m_clock keep running.
    m_uploads.clear();
    m_ended.clear();
}

} // namespace tavrel::localservice

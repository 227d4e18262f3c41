#pragma once

#include "DocInput.h"
#include "DocumentResource.h"
#include "LocalServiceState.h"
#include "Request.h"
#include "Response.h"
#include "UploadFiles.h"

#include <QElapsedTimer>
#include <QHash>

namespace tavrel::localservice {

// Content going in and out: resumable upload sessions (create and update), exports and file downloads,
// thumbnails.
class TransferResource
{
public:
    TransferResource(LocalServiceState& state, DocumentResource& documents);

    // A new session for the path below "create-session/default/private/{projection}/": nothing (create),
    // "{folderId}/contents" (create inside) or "{resourceId}" (new content).
    Response startUpload(const Request& r, const QString& rest, const QString& projection);
    // A chunk (or a "where to go on" question) of session `uploadId`; the last one makes the document.
    // A session answers only the account that opened it: to anyone else it is not there (404).
    // Asked where to go on once it ended, a session answers as its last chunk was answered, with the
    // entry as it is now: a client whose link lost that answer learns that the upload is done.
    Response putChunk(const Request& r, const QString& uploadId);
    // Whether a POST to the document list or to a collection's content uploads a document in one
    // request (the content alone, its name in Slug, or multipart/related of an Atom entry and the
    // content) rather than sending an entry.
    static bool isUpload(const Request& r);
    // The document such a POST makes, in `folder` when given, holding the bytes as sent.
    Response upload(const Request& r, const QString& folder);
    Response download(const Request& r);
    // A document's content replaced at its edit-media link in one request (with its entry, when the body
    // is multipart/related).
    Response putMedia(const Request& r, const QString& rid);
    Response thumbnail() const;
    void clear(); // forgets every open session, with its bytes

    // How long a session stays open after its last request; an abandoned one is dropped with its bytes
    // then, as the service forgets it. A week by default.
    void setSessionLifetime(qint64 milliseconds) { m_sessionLifetimeMs = milliseconds; }
    static constexpr qint64 kDefaultSessionLifetimeMs = qint64(7) * 24 * 60 * 60 * 1000;
    int openSessions(); // after dropping the expired ones (an ended session is not open)
    // What the open sessions of one account may hold in all (the bytes they received, kept on disk):
    // past it the sessions used longest ago are dropped, the one being written never. 4 GiB by default.
    void setBytesPerAccount(qint64 bytes) { m_bytesPerAccount = bytes; }
    static constexpr qint64 kDefaultBytesPerAccount = qint64(4) << 30;
    qint64 heldBytes(); // by every open session, after dropping the expired ones
    QString storageFolder() const { return m_files.folder(); }

private:
    struct Upload
    {
        bool update = false;
        QString rid;    // update: the document
        QString parent; // create: the folder, if any
        QString title, filename, mime;
        bool typed = false; // the client said what type the content is
        qint64 total = -1;
        UploadFiles::FilePtr bytes; // what came so far
        bool convert = true;
        bool newRevision = false;
        DocInput meta;
        bool hasMeta = false;
        QString projection;
        QString account; // who opened the session
        qint64 lastUsedMs = 0;
        quint64 lastUse = 0; // orders the sessions by their last request
    };
    // A session that made or changed its document: what its last chunk was answered, kept for a
    // session's lifetime from then, without its bytes.
    struct Ended
    {
        QString account;
        QString rid;
        int status = 0;
        QByteArray location;
        bool expand = false;
        qint64 total = 0;
        qint64 lastUsedMs = 0;
    };

    void dropExpiredSessions();
    // Drops the account's sessions used longest ago, but `writing`, while they hold more than allowed.
    void dropOldestBeyondCap(const QString& account, const QString& writing);
    // The document made or changed by a session that has all its bytes; its resource id in `rid`.
    Response complete(Upload done, QString* rid = nullptr);
    // The kind a create of `size` bytes makes: the one its entry names when nothing else came (no bytes,
    // no type); else a native document when converted from a type the service converts, a PDF or a file.
    static QString kindOf(const Upload& up, qint64 size);
    static bool namesItsKind(const Upload& up, qint64 size);
    // The document a create makes of `content`, answered 201.
    Response makeDocument(Upload done, QByteArray content, QString* rid = nullptr);
    // New content of a document, with what its entry says when one came, written by the account's owner.
    void replaceContent(LocalServiceState::Doc& d, QByteArray content, const QString& mime,
                        const DocInput* meta, bool newRevision);
    Response answerEnded(const Request& r, const Ended& ended);
    // Puts the request's body, from byte `skip` on, after the session's bytes or in their place; false
    // when the disk refused it, with the session's bytes as they were.
    static bool keepBody(UploadFiles::File& file, const Request& r, qint64 skip, bool replace);
    // Why the account may not write what the session writes (the document, or into the collection);
    // empty when it may.
    QByteArray writeRefusal(const Upload& up, const QString& account);

    // An id no one can guess or count on to reach someone else's session.
    QString newSessionId() const;

    LocalServiceState& m_state;
    DocumentResource& m_documents;
    UploadFiles m_files; // before the sessions, which hold its files
    QHash<QString, Upload> m_uploads;
    QHash<QString, Ended> m_ended;
    quint64 m_useCounter = 0;
    qint64 m_sessionLifetimeMs = kDefaultSessionLifetimeMs;
    qint64 m_bytesPerAccount = kDefaultBytesPerAccount;
    QElapsedTimer m_clock;
};

} // namespace tavrel::localservice

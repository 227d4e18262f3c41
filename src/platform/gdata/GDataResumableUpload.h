#pragma once

#include "platform/gdata/GTMHTTPFetcher.h"
#include "platform/runtime/Timing.h"

#include <QElapsedTimer>
#include <QIODevice>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace tavrel {

// The resumable upload protocol: the metadata entry goes to the create-session (POST) or resumable-edit
// (PUT) address with X-Upload-Content-Type and -Length, the service answers the session address in
// Location, and the bytes follow in PUT chunks carrying Content-Range. 308 with Range says how much the
// service holds; after a dropped connection or a 5xx answer the client asks with "Content-Range: bytes */N"
// and resumes from the service's Range; the upload stops only when several tries in a row left the service
// holding no more, as a link that cuts every connection midway still gets the file through. The final 200
// or 201 carries the entry. Progress never goes back. An upload that stops says why (kStop...).
// A session request answered 404 (the address it went to is gone) ends with the service's error as it
// came, status and all. An empty file has no bytes to send: the service answers the session request itself
// with 201 and the entry, which ends the upload. Once every byte went out, the service may have made the
// document even when no answer came: the session is asked again, with growing pauses, for a while (the
// service keeps a session for days), and an upload that stops then says the document may already be there. A
// session given in the settings (an earlier try's) is asked first, and only what it lacks is sent.
class GDataResumableUpload : public std::enable_shared_from_this<GDataResumableUpload>
{
public:
    struct Settings
    {
        QUrl sessionURL;            // create-session or resumable-edit address, with query
        QByteArray method = "POST"; // POST to create, PUT to update
        QByteArray metadata;        // the entry as XML
        QString ETag;               // If-Match of the session request (updates)
        QString MIMEType;
        QString slug;
        QByteArray data;                   // the bytes, unless `device` is given
        std::shared_ptr<QIODevice> device; // a readable, seekable source
        qint64 chunkSize = 1024 * 1024;
        std::shared_ptr<GDataAuthorizer> authorizer;
        bool retryEnabled = true;
        int maxRetryCount = 5;
        double retryBaseInterval = 1.0;
        double maxRetryInterval = 60.0;
        QList<QPair<QByteArray, QByteArray>> extraHeaders; // GData-Version ...
        // An earlier try's session, asked first, and whether all of the bytes went out to it then.
        QUrl openSession;
        bool openSessionAllSent = false;
    };
    // status and body of the final answer, or the error.
    using Completion = std::function<void(int status, const QByteArray& body, const Error& error)>;
    using Progress = std::function<void(qint64 sent, qint64 total)>;

    explicit GDataResumableUpload(Settings settings);
    ~GDataResumableUpload();

    // Starts on the calling thread; false when the source is unusable (no size, not readable).
    bool start(Completion completion, Progress progress, Error* error);
    void cancel(); // from any thread; no completion follows
    qint64 total() const { return m_total; }

    // How many bytes the service holds by the Range of a 308 answer ("bytes=0-N"; none without one), or
    // nothing when the Range cannot be read or says as much as the whole upload or more.
    static std::optional<qint64> bytesHeldFromRange(const QByteArray& range, qint64 total);
    // Why an upload stopped, in the user info of its kGDataServiceErrorUpload error: the reason (one of
    // the names below) and what its text names (a number of tries, a host), so that the caller can say it
    // in the user's words. The error's underlying error is the last failure, when there was one.
    static inline const QString kStopReasonKey = QStringLiteral("uploadStopReason");
    static inline const QString kStopArgumentKey = QStringLiteral("uploadStopArgument");
    static inline const QString kStopNoProgress = QStringLiteral("NoProgress"); // 308s that kept nothing more
    static inline const QString kStopFailedTries =
        QStringLiteral("FailedTries");                                      // cuts, 5xx without progress
    static inline const QString kStopBadRange = QStringLiteral("BadRange"); // a Range it cannot hold
    static inline const QString kStopElsewhere =
        QStringLiteral("Elsewhere"); // a session on another host failed
    static inline const QString kStopNoSession = QStringLiteral("NoSession");   // no session address answered
    static inline const QString kStopEarlyEntry = QStringLiteral("EarlyEntry"); // a document before its bytes
    // Asked where to go on after all the bytes went out, the service knew the session no more (404): the
    // answer that ended the upload may have been lost, so the document may be there.
    static inline const QString kStopForgotten = QStringLiteral("Forgotten");
    // After all the bytes went out, no answer said whether the service made the document, however long
    // it was asked (or it refused to say): it may be there.
    static inline const QString kStopUnconfirmed = QStringLiteral("Unconfirmed");
    // The service no longer knew the session before it had all of the bytes: nothing of it was kept.
    static inline const QString kStopSessionLost = QStringLiteral("SessionLost");
    // The service refused the upload with an answer of its own (a full disk's 503 or 507, a 400 ...), as
    // many times in a row as the argument says, keeping no more of it; the status and the answer's text
    // (kStopStatusKey, kStopMessageKey; the text is empty when the answer had none that can be shown).
    // Not for a 401 or 403, which say who may upload, nor for a lost connection (kStopFailedTries).
    static inline const QString kStopAnswered = QStringLiteral("Answered");
    static inline const QString kStopStatusKey = QStringLiteral("uploadStopStatus");
    static inline const QString kStopMessageKey = QStringLiteral("uploadStopMessage");
    // The text of an answer's body that can be shown as the service's words: one line of plain text, not
    // too long, without control characters; empty otherwise (markup, nothing).
    static QString answerText(const QByteArray& body);
    // In the user info of every error of an upload whose session the service may still hold: its
    // address, and whether all of the bytes went out to it; a later try gives them back in the settings.
    static inline const QString kSessionKey = QStringLiteral("uploadSession");
    static inline const QString kAllSentKey = QStringLiteral("uploadAllSent");

    // Once every byte went out: the first pause before the session is asked again, the longest, and how
    // long it is asked before the upload stops (within the five minutes a revision's request waits).
    static inline const Timing kFinalAnswerFirstPause{"uploadFinalAnswerFirstPause", 1000};
    static inline const Timing kFinalAnswerLongestPause{"uploadFinalAnswerLongestPause", 30000};
    static inline const Timing kFinalAnswerPatience{"uploadFinalAnswerPatience", 240000};

    // How many 308 answers to chunks in a row may leave the service holding no more than before.
    static constexpr int kMaximumRoundsWithoutProgress = 3;
    // After a chunk's connection was cut the next chunks are halved, down to this; each chunk that gets
    // through whole doubles them again, up to the chunk size set.
    static constexpr qint64 kSmallestChunkAfterCut = 256 * 1024;

private:
    GTMHTTPFetcherPtr makeFetcher(const QUrl& url, const QByteArray& method);
    void startSession();
    void sendChunk(qint64 offset);
    void queryStatus();
    void retryLater();
    // After every byte went out: the session is asked again after a pause that grows with each try.
    void askAgainLater(const Error& error);
    bool allSent() const { return m_total > 0 && m_mostSent >= m_total; }
    bool handleIncomplete(const GTMHTTPFetcherPtr& fetcher, bool answeredChunk);
    // A chunk or a status query that failed: tried again after a while while tries in a row without
    // progress are left, else the end of the upload with its reason.
    void tryFailed(int status, const QByteArray& data, const Error& error, bool chunkCut);
    bool sessionElsewhere() const;
    // Notes what the service answered a try that failed (nothing, for a failure below HTTP), and forgets
    // it when the service kept more.
    void noteFailure(int status, const QByteArray& data, bool network);
    void forgetAnswers();
    // The end after tries in a row that kept no more: said by the service's last answer when it
    // answered, else as failed tries.
    Error failedTriesError(int tries, const QString& failureReason, const Error& underlying) const;
    // The error of an answer that ends the upload: the service's own refusal, in its words, unless it
    // says who may upload (401, 403) or is no answer.
    Error answeredError(int status, const QByteArray& data, const Error& error) const;
    Error stopError(const QString& reason, const QVariant& argument, const QString& description,
                    const QString& failureReason, const Error& underlying = Error()) const;
    void finish(int status, const QByteArray& body, const Error& error);
    QByteArray readChunk(qint64 offset, qint64 length, Error* error);
    void readAhead(qint64 offset);
    void reportProgress(qint64 sent);

    Settings m_settings;
    Completion m_completion;
    Progress m_progress;
    qint64 m_total = 0;
    qint64 m_reported = 0;
    int m_failures = 0;     // failed tries since the service last kept more
    int m_answerStatus = 0; // the status the service answered the last failed try with; 0: no answer
    QString m_answerText;
    int m_answersInARow = 0; // failed tries in a row it answered so
    qint64 m_chunkSize = 0;  // of the next chunk
    QByteArray m_ahead;      // the bytes from m_aheadOffset on, read while a chunk was on its way
    qint64 m_aheadOffset = -1;
    qint64 m_mostHeld = 0; // the most the service said it holds
    qint64 m_mostSent = 0; // the furthest byte that went out, in any chunk
    int m_roundsWithoutProgress = 0;
    int m_finalAsks = 0;        // status queries after every byte went out that got no answer
    QElapsedTimer m_finalSince; // since the first of them
    QUrl m_location;
    bool m_sessionGone = false; // the service said it knows the session no more
    bool m_resumed = false;     // asking an earlier try's session, which has not answered yet
    bool m_lastLook = false;    // the tries are over: the status asked now ends the upload unless it moved
    bool m_running = false;
    std::atomic<bool> m_cancelled{false};
    std::mutex m_mutex;
    GTMHTTPFetcherPtr m_fetcher;
    QPointer<QObject> m_context; // the starting thread's network access manager

    std::shared_ptr<GDataResumableUpload> m_self;
};

} // namespace tavrel

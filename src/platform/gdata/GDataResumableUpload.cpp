#include "platform/gdata/GDataResumableUpload.h"

#include "platform/gdata/GDataConstants.h"
#include "platform/gdata/OAuth2Authentication.h"
#include "platform/system/TQLog.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <cmath>
#include <limits>
#include <utility>

namespace tavrel {

GDataResumableUpload::GDataResumableUpload(Settings settings) : m_settings(std::move(settings)) {}

GDataResumableUpload::~GDataResumableUpload() = default;

// Returns false only when the device cannot be opened or is sequential. Otherwise the work goes on
// asynchronously, and its result comes only through the completion.
bool GDataResumableUpload::start(Completion completion, Progress progress, Error* error)
{
    if (m_settings.device) {
        if (!m_settings.device->isOpen() && !m_settings.device->open(QIODevice::ReadOnly)) {
            if (error)
                *error = Error(
                    kGDataServiceErrorDomain, kGDataServiceErrorInvalidInput,
                    {{Error::kLocalizedDescriptionKey, QStringLiteral("The upload data cannot be read.")}});
            return false;
        }
        // A sequential device is refused because readChunk() seeks to an offset, and resending
        // from the offset the service holds needs that random access.
        if (m_settings.device->isSequential()) {
            if (error)
                *error = Error(kGDataServiceErrorDomain, kGDataServiceErrorInvalidInput,
                               {{Error::kLocalizedDescriptionKey,
                                 QStringLiteral("The upload data must come from a file or memory.")}});
            return false;
        }
        // m_total stays fixed for the whole upload: it goes into X-Upload-Content-Length, each
        // Content-Range and each status query.
        m_total = m_settings.device->size();
    } else {
        m_total = m_settings.data.size();
    }
    // A size of zero or less becomes 1 MiB. m_chunkSize is the current size: it halves after cuts
    // and doubles after 308 answers, and it never goes above the setting.
    if (m_settings.chunkSize <= 0)
        m_settings.chunkSize = 1024 * 1024;
    m_chunkSize = m_settings.chunkSize;
    m_completion = std::move(completion);
    m_progress = std::move(progress);
    m_running = true;
    // Callbacks hold only weak pointers, so this self-reference is what keeps the upload alive
    // between requests. finish() moves it out, and cancel() drops it on a later turn of the event
    // loop.
    m_self = shared_from_this();
    // The thread's network access manager is the context for every timer and queued call, so all
    // later steps run on its thread.
    m_context = GTMHTTPFetcher::threadNetworkAccessManager();
    std::weak_ptr<GDataResumableUpload> weak = weak_from_this();
    // An earlier try's session may hold the bytes, or the document: it is asked before anything is sent.
    const bool resume = m_settings.openSession.isValid() && m_total > 0;
    // When openSessionAllSent is set, every byte counts as sent from the start, so the failure
    // rules for a fully sent upload apply to the first status query.
    if (resume) {
        m_resumed = true;
        m_location = m_settings.openSession;
        if (m_settings.openSessionAllSent)
            m_mostSent = m_total;
    }
    // A zero timer lets start() return before any request goes out, and the lambda holds no strong
    // reference.
    QTimer::singleShot(0, m_context.data(), [weak, resume] {
        if (auto self = weak.lock()) {
            if (resume)
                self->queryStatus();
            else
                self->startSession();
        }
    });
    return true;
}

void GDataResumableUpload::cancel()
{
    m_cancelled = true;
    // m_fetcher is copied under the mutex because makeFetcher() and finish() replace it.
    // stopFetching() is called outside the lock.
    GTMHTTPFetcherPtr fetcher;
    {
        std::lock_guard lock(m_mutex);
        fetcher = m_fetcher;
    }
    if (fetcher)
        fetcher->stopFetching();
    // On the context's thread, a running upload drops its completion and progress without calling
    // them, so a cancelled upload reports nothing. Otherwise the cancel is posted to the context's
    // thread and run again there.
    if (m_context && m_context->thread() == QThread::currentThread() && m_running) {
        m_running = false;
        m_completion = nullptr;
        m_progress = nullptr;
        // m_self is moved into an empty lambda, so the last reference may be released on a later
        // turn of the event loop rather than inside this call.
        QTimer::singleShot(0, m_context.data(), [keep = std::move(m_self)] {});
    } else if (m_context) {
        std::weak_ptr<GDataResumableUpload> weak = weak_from_this();
        QMetaObject::invokeMethod(
            m_context.data(),
            [weak] {
                if (auto self = weak.lock())
                    self->cancel();
            },
            Qt::QueuedConnection);
    }
}

// Every request gets the extra headers, the authorizer and the retry timing from the settings. The
// new fetcher becomes m_fetcher so that cancel() can stop whichever request is in flight.
GTMHTTPFetcherPtr GDataResumableUpload::makeFetcher(const QUrl& url, const QByteArray& method)
{
    QNetworkRequest request(url);
    for (const auto& header : m_settings.extraHeaders)
        request.setRawHeader(header.first, header.second);
    GTMHTTPFetcherPtr fetcher = GTMHTTPFetcher::fetcherWithRequest(request);
    fetcher->setHTTPMethod(method);
    fetcher->setAuthorizer(m_settings.authorizer);
    fetcher->setRetryBaseInterval(m_settings.retryBaseInterval);
    fetcher->setMaxRetryInterval(m_settings.maxRetryInterval);
    fetcher->setMaxRetryCount(m_settings.maxRetryCount);
    {
        std::lock_guard lock(m_mutex);
        m_fetcher = fetcher;
    }
    return fetcher;
}

void GDataResumableUpload::startSession()
{
    if (m_cancelled)
        return;
    // The session request carries the metadata as its body and announces the data's type and
    // length in the X-Upload headers.
    GTMHTTPFetcherPtr fetcher = makeFetcher(m_settings.sessionURL, m_settings.method);
    QNetworkRequest& request = fetcher->mutableRequest();
    request.setRawHeader("Content-Type", "application/atom+xml; charset=UTF-8");
    request.setRawHeader("X-Upload-Content-Type", m_settings.MIMEType.toUtf8());
    request.setRawHeader("X-Upload-Content-Length", QByteArray::number(m_total));
    if (!m_settings.slug.isEmpty())
        request.setRawHeader("Slug", QUrl::toPercentEncoding(m_settings.slug, " !$&'()*+,;=@[]"));
    if (!m_settings.ETag.isEmpty())
        request.setRawHeader("If-Match", m_settings.ETag.toUtf8());
    fetcher->setPostData(m_settings.metadata);
    // Only the session request follows retryEnabled. Chunk requests and status queries turn the
    // fetcher's retries off.
    fetcher->setRetryEnabled(m_settings.retryEnabled);
    std::weak_ptr<GDataResumableUpload> weak = weak_from_this();
    fetcher->beginFetchWithCompletionHandler([weak](const GTMHTTPFetcherPtr& f, const QByteArray& data,
                                                    const Error& error) {
        auto self = weak.lock();
        if (!self || self->m_cancelled)
            return;
        if (error) {
            // The address the session was asked of is gone (a collection deleted elsewhere): the
            // service's own 404, said as that, never as a stopped upload to try again.
            self->finish(f->statusCode(), data,
                         f->statusCode() == 404 ? error : self->answeredError(f->statusCode(), data, error));
            return;
        }
        // Nothing is to follow an empty file: the service makes the document at once and answers
        // with its entry (its Location is the entry's, no session).
        if (f->statusCode() == 201 || f->responseHeader("Content-Type").contains("application/atom+xml")) {
            // With data still to send, an entry means the service made the document without it.
            // That ends the upload with kStopEarlyEntry and no body.
            if (self->m_total == 0)
                self->finish(f->statusCode(), data, Error());
            else
                self->finish(
                    f->statusCode(), {},
                    self->stopError(kStopEarlyEntry, {},
                                    QStringLiteral("The service made the document before it had the data."),
                                    QStringLiteral("Answer %1 to the session request").arg(f->statusCode())));
            return;
        }
        const QByteArray location = f->responseHeader("Location");
        if (location.isEmpty()) {
            self->finish(f->statusCode(), data,
                         self->stopError(kStopNoSession, {},
                                         QStringLiteral("The service did not open an upload session."),
                                         QStringLiteral("No Location in answer %1").arg(f->statusCode())));
            return;
        }
        // The Location may be relative, so it is resolved against the session request's URL.
        self->m_location = f->request().url().resolved(QUrl::fromEncoded(location));
        self->sendChunk(0);
    });
}

// From memory, mid() may return fewer bytes, and no error is set. From a device, a failed seek or
// a short read sets the error, so callers must pass an Error when a device is used.
QByteArray GDataResumableUpload::readChunk(qint64 offset, qint64 length, Error* error)
{
    if (!m_settings.device)
        return m_settings.data.mid(offset, length);
    QByteArray chunk;
    if (m_settings.device->seek(offset))
        chunk = m_settings.device->read(length);
    if (chunk.size() != length) {
        *error =
            Error(kGDataServiceErrorDomain, kGDataServiceErrorInvalidInput,
                  {{Error::kLocalizedDescriptionKey, QStringLiteral("The upload data could not be read.")}});
    }
    return chunk;
}

// Runs from a zero timer once a chunk has fully gone out. It fills m_ahead with the next chunk so
// that sendChunk() need not read. m_aheadOffset is the offset claimed for that read, and -1 means
// none is.
void GDataResumableUpload::readAhead(qint64 offset)
{
    // The read uses the largest chunk size from the settings, and sendChunk() truncates it to the
    // current one. With a 1 MiB setting and a current size of 256 KiB, the first 256 KiB of the
    // buffer are sent.
    const qint64 length = std::min(m_settings.chunkSize, m_total - offset);
    // Already taken by sendChunk, or a chunk elsewhere is wanted now.
    if (m_cancelled || !m_running || m_aheadOffset != offset || length <= 0 || !m_ahead.isEmpty())
        return;
    Error error;
    QByteArray chunk = readChunk(offset, length, &error);
    if (error) {
        // Read again when it is wanted, and fail then.
        m_aheadOffset = -1;
        return;
    }
    m_ahead = std::move(chunk);
}

// Progress is clamped to the total and only ever grows. If 3 MiB were reported and the service
// holds 2 MiB, the resend from 2 MiB reports nothing until it passes 3 MiB.
void GDataResumableUpload::reportProgress(qint64 sent)
{
    sent = std::min(sent, m_total);
    if (sent <= m_reported)
        return;
    m_reported = sent;
    if (m_progress)
        m_progress(sent, m_total);
}

void GDataResumableUpload::sendChunk(qint64 offset)
{
    if (m_cancelled)
        return;
    const qint64 length = std::min(m_chunkSize, m_total - offset);
    Error readError;
    QByteArray chunk;
    // The read-ahead buffer is taken only if it was read for this same offset and holds at least
    // the bytes needed.
    if (m_aheadOffset == offset && length >= 0 && m_ahead.size() >= length) {
        chunk = std::exchange(m_ahead, {});
        chunk.truncate(length);
    } else {
        chunk = readChunk(offset, std::max<qint64>(0, length), &readError);
    }
    // Either way the buffer and its offset are reset, so that a stale read can never be sent at
    // another offset.
    m_ahead.clear();
    m_aheadOffset = -1;
    if (readError) {
        finish(0, {}, readError);
        return;
    }
    GTMHTTPFetcherPtr fetcher = makeFetcher(m_location, "PUT");
    QNetworkRequest& request = fetcher->mutableRequest();
    request.setRawHeader("Content-Type", m_settings.MIMEType.toUtf8());
    if (m_total == 0)
        request.setRawHeader("Content-Range", "bytes */0");
    else
        request.setRawHeader("Content-Range", "bytes " + QByteArray::number(offset) + '-' +
                                                  QByteArray::number(offset + chunk.size() - 1) + '/' +
                                                  QByteArray::number(m_total));
    fetcher->setPostData(chunk);
    // A failed chunk is not sent again blindly, by the fetcher or by Qt beneath it: the status query
    // tells what the service kept.
    fetcher->setRetryEnabled(false);
    fetcher->setSendsBodyOnce(true);
    std::weak_ptr<GDataResumableUpload> weak = weak_from_this();
    fetcher->setSentDataHandler(
        [weak, offset, size = qint64(chunk.size())](const GTMHTTPFetcherPtr&, qint64 sent, qint64) {
            auto self = weak.lock();
            if (!self)
                return;
            self->reportProgress(offset + sent);
            self->m_mostSent = std::max(self->m_mostSent, offset + std::min(sent, size));
            if (self->m_cancelled)
                return;
            // The whole chunk is on its way: the next one is read while the service takes it and answers,
            // rather than after.
            if (sent >= size && self->m_aheadOffset != offset + size) {
                self->m_aheadOffset = offset + size;
                QTimer::singleShot(0, self->m_context.data(), [weak, next = offset + size] {
                    if (auto ahead = weak.lock())
                        ahead->readAhead(next);
                });
            }
        });
    fetcher->beginFetchWithCompletionHandler(
        [weak, offset, size = qint64(chunk.size())](const GTMHTTPFetcherPtr& f, const QByteArray& data,
                                                    const Error& error) {
            auto self = weak.lock();
            if (!self || self->m_cancelled)
                return;
            // An answer without error means the service made the document, so progress is
            // completed to the total before finishing.
            if (!error) {
                self->reportProgress(self->m_total);
                self->finish(f->statusCode(), data, Error());
                return;
            }
            // 308 means the service wants more. Failures and remembered answers are cleared, and
            // the chunk size doubles back toward the setting after earlier halving.
            // handleIncomplete() reads the Range to decide where to go on.
            if (f->statusCode() == 308) {
                self->m_failures = 0;
                self->forgetAnswers();
                self->m_chunkSize = std::min(self->m_settings.chunkSize, self->m_chunkSize * 2);
                if (!self->handleIncomplete(f, true))
                    self->sendChunk(offset + size);
                return;
            }
            self->tryFailed(f->statusCode(), data, error, true);
        });
}

// Only ranges that start at 0 are accepted. "bytes=0-524287" with a total of 1048576 gives 524288.
// "bytes=0-1048575" with the same total gives nullopt, as does an empty Range when the total is 0.
std::optional<qint64> GDataResumableUpload::bytesHeldFromRange(const QByteArray& range, qint64 total)
{
    // "Range: bytes=0-N": the service holds N+1 bytes. Without a Range it holds none.
    if (range.trimmed().isEmpty())
        return total > 0 ? std::optional<qint64>(0) : std::nullopt;
    static const QRegularExpression pattern(QStringLiteral("^\\s*bytes\\s*=\\s*0\\s*-\\s*(\\d+)\\s*$"));
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(range));
    bool ok = false;
    const qint64 last = match.hasMatch() ? match.captured(1).toLongLong(&ok) : -1;
    // An unfinished upload holds fewer bytes than it has.
    if (!ok || last + 1 >= total)
        return std::nullopt;
    return last + 1;
}

bool GDataResumableUpload::handleIncomplete(const GTMHTTPFetcherPtr& fetcher, bool answeredChunk)
{
    const QByteArray range = fetcher->responseHeader("Range");
    const std::optional<qint64> held = bytesHeldFromRange(range, m_total);
    // The service answered, and has not made the document: what it lacks went out for nothing.
    m_resumed = false;
    if (held)
        m_mostSent = *held;
    // m_lastLook is armed in tryFailed() once the tries for a cut last chunk are used up. This
    // single look ends the upload if the service still holds no more than it did before.
    if (std::exchange(m_lastLook, false) && held && *held <= m_mostHeld) {
        finish(fetcher->statusCode(), {},
               failedTriesError(
                   m_failures,
                   QStringLiteral("Range \"%1\" for %2 bytes").arg(QString::fromLatin1(range)).arg(m_total),
                   Error()));
        return true;
    }
    if (held && *held > m_mostHeld) {
        // A try that moved the service forward, however it ended, starts the count of failed tries anew.
        m_mostHeld = *held;
        m_roundsWithoutProgress = 0;
        m_failures = 0;
        forgetAnswers();
    } else if (held && answeredChunk && ++m_roundsWithoutProgress >= kMaximumRoundsWithoutProgress) {
        // A service that keeps taking chunks without keeping them would be sent the file forever.
        finish(fetcher->statusCode(), {},
               stopError(
                   kStopNoProgress, kMaximumRoundsWithoutProgress,
                   QStringLiteral("The service kept no more of the upload after %1 tries.")
                       .arg(kMaximumRoundsWithoutProgress),
                   QStringLiteral("Range \"%1\" for %2 bytes").arg(QString::fromLatin1(range)).arg(m_total)));
        return true;
    }
    if (!held) {
        finish(fetcher->statusCode(), {},
               stopError(
                   kStopBadRange, {},
                   QStringLiteral("The service answered an upload with a range it cannot hold."),
                   QStringLiteral("Range \"%1\" for %2 bytes").arg(QString::fromLatin1(range)).arg(m_total)));
        return true;
    }
    // Sending resumes at the first byte the service lacks, even if more had gone out.
    reportProgress(*held);
    sendChunk(*held);
    return true;
}

void GDataResumableUpload::retryLater()
{
    // The delay is min(max, base × 2^failures), scaled by a random factor from 0.5 to 1. With a
    // base of 1 s, 3 failures and a maximum of 60 s, that is 8 s scaled to 4–8 s.
    const double delay =
        std::min(m_settings.maxRetryInterval, m_settings.retryBaseInterval * std::pow(2.0, m_failures)) *
        (0.5 + 0.5 * QRandomGenerator::global()->generateDouble());
    ++m_failures;
    std::weak_ptr<GDataResumableUpload> weak = weak_from_this();
    // After the pause, the session is queried rather than the chunk being sent again, so that the
    // next send starts where the service says it should.
    QTimer::singleShot(int(delay * 1000), m_context.data(), [weak] {
        if (auto self = weak.lock())
            self->queryStatus();
    });
}

void GDataResumableUpload::askAgainLater(const Error& error)
{
    const qint64 longest = std::max<qint64>(0, kFinalAnswerLongestPause.milliseconds());
    qint64 pause = std::max<qint64>(0, kFinalAnswerFirstPause.milliseconds());
    // The pause doubles once for each earlier ask and stops at the longest. With a 1 s first pause
    // and an 8 s longest, asks wait 1, 2, 4, 8, 8… s. The loop stops early so the doubling cannot
    // overflow.
    for (int i = 0; i < m_finalAsks && pause < longest; ++i)
        pause *= 2;
    pause = std::min(pause, longest);
    ++m_finalAsks;
    TQLog("GDataResumableUpload: all %@ bytes of the upload to %@ went out without an answer that says "
          "whether the service made the document (%@): asking the session again in %@ ms",
          m_total, m_settings.sessionURL.path(), error.localizedDescription(), pause);
    std::weak_ptr<GDataResumableUpload> weak = weak_from_this();
    // QTimer takes int milliseconds, so the pause is clamped to the int range.
    QTimer::singleShot(int(std::min<qint64>(pause, std::numeric_limits<int>::max())), m_context.data(),
                       [weak] {
                           if (auto self = weak.lock())
                               self->queryStatus();
                       });
}

void GDataResumableUpload::queryStatus()
{
    if (m_cancelled)
        return;
    GTMHTTPFetcherPtr fetcher = makeFetcher(m_location, "PUT");
    fetcher->mutableRequest().setRawHeader("Content-Range", "bytes */" + QByteArray::number(m_total));
    fetcher->setRetryEnabled(false);
    std::weak_ptr<GDataResumableUpload> weak = weak_from_this();
    fetcher->beginFetchWithCompletionHandler(
        [weak](const GTMHTTPFetcherPtr& f, const QByteArray& data, const Error& error) {
            auto self = weak.lock();
            if (!self || self->m_cancelled)
                return;
            if (!error) {
                self->reportProgress(self->m_total);
                self->finish(f->statusCode(), data, Error());
                return;
            }
            if (f->statusCode() == 308) {
                self->handleIncomplete(f, false);
                return;
            }
            self->tryFailed(f->statusCode(), data, error, false);
        });
}

void GDataResumableUpload::tryFailed(int status, const QByteArray& data, const Error& error, bool chunkCut)
{
    // Held back before it went: asking again sends nothing until the user signs in again, and the
    // session is kept for that try.
    if (OAuth2Authentication::isRefusal(error)) {
        finish(status, data, error);
        return;
    }
    // Errors from the fetcher's own domain are network failures with no HTTP answer. Everything
    // else carries a status from the service.
    const bool network = error.domain() == kGTMHTTPFetcherErrorDomain;
    // Each HTTP refusal is recorded, so that the final error can say how many times in a row the
    // service gave the same answer.
    noteFailure(status, data, network);
    const bool transient =
        network ? GTMHTTPFetcher::isRetryableNetworkError(QNetworkReply::NetworkError(error.code()))
                : status >= 500;
    // Every byte went out and no answer said what became of them: the service may have made the
    // document. Whatever kept the answer away (a lost answer, a refused connection, a busy service), the
    // session is asked again for a while rather than the upload failing, or being sent again.
    const bool unanswered = network || status == 0 || status >= 500 || status == 429;
    // A chunk the service answered with a refusal made no document.
    if (chunkCut && !unanswered)
        m_mostSent = std::min(m_mostSent, m_mostHeld);
    // The last chunk was cut with no clear answer, so the session is queried after a backoff. Once
    // maxRetryCount is reached, m_lastLook makes the next 308 decide the end.
    if (allSent() && unanswered && m_settings.retryEnabled && chunkCut) {
        // What became of the last chunk is asked of the session. A link that cuts it every time still
        // ends after its tries, but only once the service said it lacks the end.
        if (m_failures >= m_settings.maxRetryCount)
            m_lastLook = true;
        retryLater();
        return;
    }
    // A status query after every byte went out keeps being repeated for kFinalAnswerPatience,
    // measured from the first such failure. After that the upload ends as kStopUnconfirmed,
    // counting every ask.
    if (allSent() && unanswered && m_settings.retryEnabled) {
        if (!m_finalSince.isValid())
            m_finalSince.start();
        if (m_finalSince.elapsed() < kFinalAnswerPatience.milliseconds()) {
            askAgainLater(error);
            return;
        }
        const int tries = m_finalAsks + 1;
        finish(
            status, data,
            stopError(kStopUnconfirmed, tries,
                      QStringLiteral("All of the upload went out, and %1 tries over %2 s got no answer that "
                                     "says whether the service made the document.")
                          .arg(tries)
                          .arg(m_finalSince.elapsed() / 1000),
                      error.localizedDescription(), error));
        return;
    }
    // Before all data is out, transient failures back off up to maxRetryCount times. The error
    // reports m_failures + 1 tries, counting the one that just failed.
    if (transient && m_settings.retryEnabled && !allSent()) {
        if (m_failures < m_settings.maxRetryCount) {
            // A link that cuts long transfers gets shorter ones; what came of the cut one is kept anyway.
            if (chunkCut && network)
                m_chunkSize =
                    std::max(std::min(kSmallestChunkAfterCut, m_settings.chunkSize), m_chunkSize / 2);
            retryLater();
            return;
        }
        finish(status, data, failedTriesError(m_failures + 1, error.localizedDescription(), error));
        return;
    }
    if (!chunkCut && status == 404 && allSent()) {
        // The last chunk's answer was lost, and the session with it: the upload may well have ended.
        m_sessionGone = true;
        finish(status, data,
               stopError(kStopForgotten, {},
                         QStringLiteral("The service no longer knows the upload, after all of it went out."),
                         error.localizedDescription(), error));
        return;
    }
    // Checked before the 404 cases, so a Location on another host is never taken for the service's
    // own answer.
    if (sessionElsewhere()) {
        // Not the service's own refusal: a 401 there says nothing of the user's sign-in.
        const QString host = m_location.port() < 0
                                 ? m_location.host()
                                 : m_location.host() + QLatin1Char(':') + QString::number(m_location.port());
        finish(status, data,
               stopError(kStopElsewhere, host,
                         QStringLiteral("The upload session at %1, another host, failed.").arg(host),
                         error.localizedDescription(), error));
        return;
    }
    // A 404 on a resumed session resets every counter and opens a new session, sending from byte
    // 0.
    if (status == 404 && m_resumed) {
        // The earlier try's session is gone, and the document was never made: the upload starts anew.
        TQLog("GDataResumableUpload: the earlier session of the upload to %@ is gone: opening a new one",
              m_settings.sessionURL.path());
        m_resumed = false;
        m_location = QUrl();
        m_mostHeld = 0;
        m_mostSent = 0;
        m_failures = 0;
        startSession();
        return;
    }
    if (status == 404) {
        // Dropped by the service before all of it arrived: nothing of it is there.
        m_sessionGone = true;
        finish(status, data,
               stopError(kStopSessionLost, {},
                         QStringLiteral("The service dropped the upload session before it had all of it."),
                         error.localizedDescription(), error));
        return;
    }
    // A status query refused after every byte went out says nothing of what the service made of them.
    if (!chunkCut && allSent() && status != 401) {
        finish(
            status, data,
            stopError(kStopUnconfirmed, m_finalAsks + 1,
                      QStringLiteral("All of the upload went out, and the service refused to say whether it "
                                     "made the document."),
                      error.localizedDescription(), error));
        return;
    }
    finish(status, data, answeredError(status, data, error));
}

// Network failures and statuses below 300 clear the record. The same status again adds to the
// count, and a new one restarts it: 503, 503, 500 leaves 500 counted once.
void GDataResumableUpload::noteFailure(int status, const QByteArray& data, bool network)
{
    if (network || status < 300) {
        forgetAnswers();
        return;
    }
    if (status != m_answerStatus)
        m_answersInARow = 0;
    m_answerStatus = status;
    m_answerText = answerText(data);
    ++m_answersInARow;
}

void GDataResumableUpload::forgetAnswers()
{
    m_answerStatus = 0;
    m_answerText.clear();
    m_answersInARow = 0;
}

// With no recorded answer, the error says how many tries failed. Otherwise it names the repeated
// status and its count, and stores the status and the body text under the stop keys.
Error GDataResumableUpload::failedTriesError(int tries, const QString& failureReason,
                                             const Error& underlying) const
{
    if (m_answerStatus == 0)
        return stopError(
            kStopFailedTries, tries,
            QStringLiteral("The service kept no more of the upload after %1 tries that failed.").arg(tries),
            failureReason, underlying);
    Error error = stopError(kStopAnswered, m_answersInARow,
                            QStringLiteral("The service answered %1 to %2 tries in a row and kept no more of "
                                           "the upload.")
                                .arg(m_answerStatus)
                                .arg(m_answersInARow),
                            m_answerText.isEmpty() ? failureReason : m_answerText, underlying);
    error.setUserInfoValue(kStopStatusKey, m_answerStatus);
    error.setUserInfoValue(kStopMessageKey, m_answerText);
    return error;
}

// No error, network errors, statuses below 300, 401 and 403 pass through unchanged. Other refusals
// become kStopAnswered, counting repeats only when the status matches the recorded one.
Error GDataResumableUpload::answeredError(int status, const QByteArray& data, const Error& error) const
{
    if (!error || error.domain() == kGTMHTTPFetcherErrorDomain || status < 300 || status == 401 ||
        status == 403)
        return error;
    const int times = status == m_answerStatus ? std::max(1, m_answersInARow) : 1;
    const QString text = answerText(data);
    Error answered =
        stopError(kStopAnswered, times, QStringLiteral("The service refused the upload with %1.").arg(status),
                  text.isEmpty() ? error.localizedDescription() : text, error);
    answered.setUserInfoValue(kStopStatusKey, status);
    answered.setUserInfoValue(kStopMessageKey, text);
    return answered;
}

// Bodies that start with '<' give no text. Control and format characters are removed, and text
// over 200 characters is cut, one earlier if the cut would split a surrogate pair, and ends with
// an ellipsis.
QString GDataResumableUpload::answerText(const QByteArray& body)
{
    static constexpr qsizetype kLongest = 200;
    QString text = QString::fromUtf8(body).simplified();
    if (text.startsWith(QLatin1Char('<')))
        return {};
    text.removeIf(
        [](QChar c) { return c.category() == QChar::Other_Control || c.category() == QChar::Other_Format; });
    if (text.size() > kLongest) {
        qsizetype cut = kLongest;
        if (text.at(cut - 1).isHighSurrogate())
            --cut;
        text = text.left(cut).trimmed() + QChar(0x2026);
    }
    return text;
}

bool GDataResumableUpload::sessionElsewhere() const
{
    const QUrl& start = m_settings.sessionURL;
    return m_location.isValid() &&
           (m_location.scheme() != start.scheme() ||
            m_location.host().compare(start.host(), Qt::CaseInsensitive) != 0 ||
            m_location.port(m_location.scheme() == QLatin1String("https") ? 443 : 80) !=
                start.port(start.scheme() == QLatin1String("https") ? 443 : 80));
}

// Every stop error uses the upload code. The reason names which stop happened, and the argument
// and underlying error are added only when given.
Error GDataResumableUpload::stopError(const QString& reason, const QVariant& argument,
                                      const QString& description, const QString& failureReason,
                                      const Error& underlying) const
{
    QVariantMap info{{Error::kLocalizedDescriptionKey, description},
                     {Error::kLocalizedFailureReasonKey, failureReason},
                     {kStopReasonKey, reason}};
    if (argument.isValid())
        info.insert(kStopArgumentKey, argument);
    if (!underlying.isNull())
        info.insert(Error::kUnderlyingErrorKey, QVariant::fromValue(underlying));
    return Error(kGDataServiceErrorDomain, kGDataServiceErrorUpload, info);
}

void GDataResumableUpload::finish(int status, const QByteArray& body, const Error& error)
{
    // m_running makes finish() run once: later answers, timers and cancels find it false and
    // return.
    if (!m_running)
        return;
    m_running = false;
    {
        std::lock_guard lock(m_mutex);
        m_fetcher.reset();
    }
    // The callbacks are moved out before the call, so a re-entrant cancel() or finish() finds
    // none. The local self keeps the object alive until this function returns, even if the
    // completion drops the last outside reference.
    Completion completion = std::move(m_completion);
    m_completion = nullptr;
    m_progress = nullptr;
    auto self = std::move(m_self);
    // A session the service may still hold is handed on, so that a later try asks it first.
    Error failure = error;
    // The session is handed on only for a failure, and only if it was not lost and is on the
    // session's own host. kAllSentKey lets the next try set openSessionAllSent.
    if (failure && m_location.isValid() && !m_sessionGone && !sessionElsewhere()) {
        failure.setUserInfoValue(kSessionKey, m_location.toString(QUrl::FullyEncoded));
        failure.setUserInfoValue(kAllSentKey, allSent());
    }
    // What went out and what the service last said it held: a chunk whose answer was lost may have been
    // kept whole without the service saying so.
    if (error && !m_cancelled)
        TQLog("E: GDataResumableUpload: the upload of %@ bytes to %@ stopped with %@ of them sent and %@ "
              "held as the service last said: %@ (%@)",
              m_total, m_settings.sessionURL.path(), m_mostSent, m_mostHeld, error.localizedDescription(),
              error.localizedFailureReason());
    // A cancelled upload never calls its completion, even when an answer arrived first.
    if (completion && !m_cancelled)
        completion(status, body, failure);
}

} // namespace tavrel

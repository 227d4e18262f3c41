/*
 * Runs one step per document through a queue of kLanes lanes and gathers every answer into
 * index-keyed state that later builds the caller's result and error. setup() fixes the step list,
 * either given whole as "eachDocumentSteps" or made from the documents. performOperation() lets
 * the subclass prepare the steps, then keeps the lanes full while it pumps this thread's event
 * loop in slices. stepAnswered() hands each answer to the subclass with m_answering set, so that
 * collectResult() knows which step it belongs to. errorForCaller() then turns failed, ended and
 * unanswered steps into a remainder that holds only the steps not done.
 */
#include "actions/TQEachDocumentOperation.h"

#include "actions/DeferredStoreWrites.h"
#include "actions/DocumentActionSupport.h"
#include "actions/TransferKeys.h"
#include "model/TQLocalizedStrings.h"
#include "model/TQMOCManager.h"
#include "model/TQMOCMaster.h"
#include "pipeline/RecordSet.h"
#include "pipeline/RequestRemainder.h"
#include "pipeline/ServiceRefusal.h"
#include "pipeline/TQSessionProtocol.h"
#include "pipeline/VUvodozuManager.h"
#include "platform/runtime/OperationQueue.h"
#include "progress/IProgressConsumer.h"

#include <QPointer>
#include <QThread>
#include <algorithm>

namespace tavrel {

// Indices are walked in step order, so records come back in document order. A step that failed,
// was dropped or delivered no document adds nothing, so the list can be shorter than m_steps.
QVariantList TQEachDocumentOperation::results() const
{
    std::lock_guard lock(m_stateMutex);
    QVariantList records;
    for (qsizetype i = 0; i < m_steps.size(); ++i)
        if (const auto found = m_results.constFind(i); found != m_results.cend())
            records.append(found.value());
    return records;
}

// An explicit step list takes precedence over the documents. With neither, the default
// stepArgumentsList() yields no steps.
void TQEachDocumentOperation::setup()
{
    const QVariantMap all = arguments();
    QList<QVariantMap> planned;
    if (all.contains(kStepsKey))
        for (const QVariant& step : all.value(kStepsKey).toList())
            planned.append(step.toMap());
    else
        planned = stepArgumentsList(all);
    std::lock_guard lock(m_stateMutex);
    m_steps = planned;
}

// There is nothing to learn by default: a null error lets performOperation() go on to the steps
// unchanged.
Error TQEachDocumentOperation::prepareSteps(QList<QVariantMap>& steps)
{
    Q_UNUSED(steps);
    return {};
}

// The answer holds a QPointer, not this, so an answer that arrives after the operation is gone is
// dropped. The first two invocation arguments are passed on as result and error.
InvocationPtr TQEachDocumentOperation::answerOfStep(qsizetype index)
{
    const QPointer<TQEachDocumentOperation> self(this);
    return Invocation::invocationWithFunction(
        QStringLiteral("stepAnswered"), [self, index](Invocation& call) {
            if (self)
                self->stepAnswered(index, call.argument(Invocation::kFirstArgument),
                                   call.argument(Invocation::kFirstArgument + 1));
            return QVariant();
        });
}

// Read under the lock because collectResult() sets m_stopped while the feeding loop polls it.
bool TQEachDocumentOperation::stopped() const
{
    std::lock_guard lock(m_stateMutex);
    return m_stopped;
}

// A refusal flagged under kRefusedKey, or a stale-version refusal, concerns only its own document.
bool TQEachDocumentOperation::failsItsDocumentAlone(const Error& error)
{
    return error.userInfo().value(ServiceRefusal::kRefusedKey).toBool() || ServiceRefusal::isStale(error);
}

// A failing prepareSteps() starts no step: m_prepareFailure is recorded and the operation finishes
// at once, and errorForCaller() then leaves the whole request to send again.
void TQEachDocumentOperation::performOperation()
{
    QList<QVariantMap> steps;
    {
        std::lock_guard lock(m_stateMutex);
        steps = m_steps;
    }
    if (const Error failure = prepareSteps(steps); !failure.isNull()) {
        {
            std::lock_guard lock(m_stateMutex);
            m_prepareFailure = failure;
        }
        allSuboperationsDidFinish();
        return;
    }
    {
        // The prepared steps replace m_steps because collectResult() and errorForCaller() index
        // into m_steps.
        std::lock_guard lock(m_stateMutex);
        m_steps = steps;
    }
    const qsizetype total = steps.size();
    // Progress is throttled to about one percent: 250 steps give reportEvery 2, while 50 steps
    // give 1, so every step is reported.
    const qsizetype reportEvery = std::max<qsizetype>(1, total / 100);
    qsizetype reported = 0;
    const auto report = [&] {
        qsizetype processed = 0;
        {
            std::lock_guard lock(m_stateMutex);
            processed = m_answered.size() + m_dropped.size();
        }
        processed = std::min(processed, total);
        // With reportEvery 2 and 10 already reported, 11 processed is skipped and 12 is sent.
        // Reaching the total is always sent, unless it was already reported.
        if (processed == reported || (processed - reported < reportEvery && processed < total))
            return;
        reported = processed;
        IProgressConsumer::sendActionDidProgress(progressConsumer(), name(), arguments(), quint64(processed),
                                                 quint64(total));
    };
    if (total > 1)
        IProgressConsumer::sendActionDidProgress(progressConsumer(), name(), arguments(), 0, quint64(total));

    // The steps' answered entries reach the store a part at a time, not one write per document.
    const auto writes = std::make_shared<DeferredStoreWrites>();
    // Writes go out only once at least atLeast are pending. Without a session, store or master,
    // write() is given a null updater.
    const auto write = [&](qsizetype atLeast) {
        if (writes->pending() < atLeast)
            return;
        TQMOCManager* store = session() ? session()->mocManager() : nullptr;
        TQMOCMaster* master = store ? store->masterMOC() : nullptr;
        writes->write(master ? master->updater() : nullptr);
    };
    OperationQueue lanes;
    lanes.setMaxConcurrentOperationCount(kLanes);
    QThread* here = QThread::currentThread();
    qsizetype fed = 0;
    QSet<qsizetype> finishedUnanswered;
    for (;;) {
        // Feeding stops on cancel, on a stopping failure, when all lanes are busy, or when all
        // steps are fed. fed advances even for a dropped index, so a dropped step never takes a
        // lane.
        while (!isCancelled() && !stopped() && m_inFlight.size() < kLanes && fed < total) {
            const qsizetype index = fed++;
            {
                std::lock_guard lock(m_stateMutex);
                if (m_dropped.contains(index))
                    continue;
            }
            QVariantMap arguments = steps.at(index);
            arguments.insert(DeferredStoreWrites::kKey, QVariant::fromValue(writes));
            // A step that cannot be made is passed over.
            const TQOperationPtr step = makeStep(stepAction(), answerOfStep(index), arguments);
            // An index whose step could not be made is never answered, so errorForCaller() counts
            // it as unanswered and keeps it in the remainder.
            if (!step)
                continue;
            step->setOriginThread(here);
            m_inFlight.insert(index, step);
            lanes.addOperation(step);
        }
        // The loop ends when nothing is running: either every fed step answered, or a stop left
        // nothing in flight.
        if (m_inFlight.isEmpty() || isCancelled())
            break;
        runEventLoopSlice(50);
        // A step that ended without answering (it was cancelled) is not waited for: its answer would
        // have come in the slice after it ended.
        QSet<qsizetype> ended;
        // This is a two-slice rule: a finished step leaves m_inFlight only if it was also finished
        // after the previous slice. Answered steps are already removed by stepAnswered(), so they
        // never appear here.
        for (auto it = m_inFlight.cbegin(); it != m_inFlight.cend(); ++it)
            if (it.value()->isFinished())
                ended.insert(it.key());
        for (const qsizetype index : std::as_const(ended))
            if (finishedUnanswered.contains(index))
                m_inFlight.remove(index);
        finishedUnanswered = ended;
        // Entries are flushed once a whole part's worth is pending, so the store is not written
        // per document.
        write(BatchParts::partSize());
        report();
    }
    // Returning without allSuboperationsDidFinish() is consistent with that method ignoring a
    // cancelled operation anyway.
    if (isCancelled()) {
        // What the service did is read by the next synchronisation: a program that quits waits for no
        // store write of it.
        lanes.cancelAllOperations();
        return;
    }
    // Whatever writes are still pending, even one, go out before the final report and the finish.
    write(1);
    report();
    allSuboperationsDidFinish();
}

void TQEachDocumentOperation::stepAnswered(qsizetype index, const QVariant& result, const QVariant& error)
{
    // Removing the step from m_inFlight frees its lane for the next pass of the feeding loop.
    m_inFlight.remove(index);
    {
        std::lock_guard lock(m_stateMutex);
        m_answered.insert(index);
    }
    // m_answering tells collectResult() whose answer this is. It is reset to -1 afterwards so that
    // a call outside a step's answer is ignored.
    m_answering = index;
    const InvocationPtr answer = stepAnswer();
    answer->setArgument(Invocation::kFirstArgument, result);
    answer->setArgument(Invocation::kFirstArgument + 1, error);
    answer->invoke();
    m_answering = -1;
    wakeUp();
}

// Each step copies the extra arguments and then sets kDocumentEntity, so a record overrides an
// extra key of that name. A missing document list yields no steps.
QList<QVariantMap> TQEachDocumentOperation::stepArgumentsList(const QVariantMap& arguments) const
{
    QList<QVariantMap> list;
    const QVariantMap extra = extraArguments(arguments);
    const QVariantList documents = arguments.value(TransferKeys::kDocumentEntities).toList();
    list.reserve(documents.size());
    for (const QVariant& record : documents) {
        QVariantMap step = extra;
        step.insert(TransferKeys::kDocumentEntity, record);
        list.append(step);
    }
    return list;
}

QVariantMap TQEachDocumentOperation::extraArguments(const QVariantMap& arguments) const
{
    Q_UNUSED(arguments);
    return {};
}

// A gone document, or an error whose remainder is empty, leaves nothing of the step to send again.
bool TQEachDocumentOperation::endsItsStep(const Error& error)
{
    return ServiceRefusal::isGone(error) ||
           (RequestRemainder::carriesRemainder(error) && RequestRemainder::remainderOf(error).isEmpty());
}

void TQEachDocumentOperation::collectResult(const QVariant& result, const QVariant& error)
{
    // A call that does not come from a step's answer has index -1 and is ignored.
    const qsizetype index = m_answering;
    if (index < 0)
        return;
    const Error failure = DocumentActionSupport::errorFrom(error);
    if (failure.isNull()) {
        QVariant record = result;
        // A dictionary answer is unwrapped to its "documentEntity". The record is kept only when
        // it reads as a document.
        if (result.metaType() == QMetaType::fromType<QVariantMap>())
            record = result.toMap().value(TransferKeys::kDocumentEntity);
        if (DocumentActionSupport::documentFrom(record)) {
            std::lock_guard lock(m_stateMutex);
            m_results.insert(index, record);
        }
        return;
    }
    std::lock_guard lock(m_stateMutex);
    if (!endsItsStep(failure)) {
        m_failures.insert(index, failure);
        // What the service refused of one document (or found changed elsewhere) is its alone: the others
        // go on. Any other failure stops the documents not started, and is the one said.
        const bool alone = failsItsDocumentAlone(failure);
        // If step 2 is refused alone and then step 5 fails otherwise, 5 becomes the failure that
        // is reported. A later stopping failure at step 7 leaves it at 5, because m_stopped is
        // already set.
        if (m_firstFailure < 0 || (!alone && !m_stopped))
            m_firstFailure = index;
        m_stopped = m_stopped || !alone;
        return;
    }
    // Failed for its document alone: the others go on, but those that name what is gone (the
    // collection they were to go into), which are not started.
    m_ended.append({index, failure});
    const QVariant collection = m_steps.at(index).value(TransferKeys::kCollectionEntity);
    if (!collection.isValid() || DocumentActionSupport::recordsGone({collection}, failure).isEmpty())
        return;
    const RecordSet gone({collection});
    for (qsizetype i = 0; i < m_steps.size(); ++i) {
        if (i == index || m_answered.contains(i) || m_dropped.contains(i) || m_inFlight.contains(i))
            continue;
        if (!gone.contains(m_steps.at(i).value(TransferKeys::kCollectionEntity)))
            continue;
        m_ended.append({i, failure});
        m_dropped.insert(i);
    }
}

// An ended error that is not "gone" contributes its description once. Gone ones contribute their
// document's title (empty when there is no record), each once, gathered into one sentence that is
// placed first.
QString TQEachDocumentOperation::endedWords(const QList<std::pair<qsizetype, Error>>& ended) const
{
    QStringList gone;
    QStringList words;
    for (const auto& [index, error] : ended) {
        if (!ServiceRefusal::isGone(error)) {
            if (!words.contains(error.localizedDescription()))
                words.append(error.localizedDescription());
            continue;
        }
        const auto record =
            DocumentActionSupport::documentFrom(m_steps.at(index).value(TransferKeys::kDocumentEntity));
        const QString name = TQLocalizedStrings::localizedStringForKey(QStringLiteral("UploadItemName"))
                                 .arg(record ? record->title() : QString());
        if (!gone.contains(name))
            gone.append(name);
    }
    if (!gone.isEmpty())
        words.prepend(TQLocalizedStrings::localizedStringForKey(QStringLiteral("DocumentsGoneElsewhere"))
                          .arg(gone.join(QStringLiteral(", "))));
    return words.join(QLatin1Char(' '));
}

Error TQEachDocumentOperation::errorForCaller() const
{
    Error failure;
    QList<std::pair<qsizetype, Error>> ended;
    QHash<qsizetype, Error> failures;
    QSet<qsizetype> answered;
    QSet<qsizetype> dropped;
    QList<QVariantMap> steps;
    Error prepared;
    {
        // A snapshot is taken under the lock so the rest runs without it.
        std::lock_guard lock(m_stateMutex);
        if (m_firstFailure >= 0)
            failure = m_failures.value(m_firstFailure);
        ended = m_ended;
        failures = m_failures;
        answered = m_answered;
        dropped = m_dropped;
        steps = m_steps;
        prepared = m_prepareFailure;
    }
    // Nothing was sent when preparation failed, so the remainder is the whole request as it was
    // asked, unless the failure says its subject is gone.
    if (!prepared.isNull()) {
        // Nothing was sent: the request remains whole, unless what it names is gone.
        RequestRemainder rest;
        if (!ServiceRefusal::isGone(prepared))
            rest = RequestRemainder::ofArguments(name(), arguments());
        return RequestRemainder::withRemainder(prepared, rest, {});
    }
    // Sorted by index because dropped steps were appended after the step that found the collection
    // gone.
    std::sort(ended.begin(), ended.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QSet<qsizetype> endedSteps;
    for (const auto& step : std::as_const(ended))
        endedSteps.insert(step.first);
    const auto done = [&](qsizetype i) { return answered.contains(i) && !failures.contains(i); };
    bool unanswered = false;
    // A step that is neither answered nor dropped was cancelled, never fed after a stop, or could
    // not be made.
    for (qsizetype i = 0; i < steps.size() && !unanswered; ++i)
        unanswered = !answered.contains(i) && !dropped.contains(i);
    if (failure.isNull() && !ended.isEmpty() && !unanswered) {
        // Only steps that ended with nothing to send failed: said in the words of the first, and
        // nothing is left to send again.
        return RequestRemainder::withRemainder(ended.constFirst().second, {}, results());
    }
    // Every step was answered or dropped and none failed: no error.
    if (failure.isNull() && !unanswered)
        return failure;
    // Steps left unanswered without any failure still need an error to carry their remainder.
    if (failure.isNull())
        failure =
            VUvodozuManager::unexpectedErrorWithReason(QStringLiteral("A step ended without an answer"));
    if (const QString words = endedWords(ended); !words.isEmpty()) {
        // The ended steps' words are appended to the description and also stored under the
        // other-parts key.
        failure = Error::errorWithError(failure, failure.localizedDescription() + QLatin1Char(' ') + words);
        failure.setUserInfoValue(RequestRemainder::kOtherPartsKey, words);
    }
    // The steps not done (but those that ended), each as what remains of it.
    QList<QVariantMap> remaining;
    // A failed step whose own remainder is empty is skipped. A remainder for this same action
    // merges its parameters over the step's own.
    for (qsizetype i = 0; i < steps.size(); ++i) {
        if (done(i) || endedSteps.contains(i))
            continue;
        QVariantMap step = steps.at(i);
        if (const auto found = failures.constFind(i);
            found != failures.cend() && RequestRemainder::carriesRemainder(found.value())) {
            const RequestRemainder ofStep = RequestRemainder::remainderOf(found.value());
            if (ofStep.isEmpty())
                continue;
            if (ofStep.action == stepAction())
                step.insert(ofStep.parameters);
        }
        // What this run learnt or gathered for its steps, a later run makes anew.
        step.remove(DeferredStoreWrites::kKey);
        for (const QString& key : preparedKeys())
            step.remove(key);
        remaining.append(step);
    }
    QVariantList doneRecords = results();
    RequestRemainder rest;
    // The remainder repeats this action with the steps not done and their documents, without
    // repeats. The change-made list is rebuilt from those steps alone, and those changed records
    // also count as done.
    if (!remaining.isEmpty()) {
        rest = RequestRemainder::ofArguments(name(), arguments());
        QVariantList stepValues;
        QVariantList documents;
        QVariantList changed;
        for (const QVariantMap& step : std::as_const(remaining)) {
            stepValues.append(step);
            documents.append(step.value(TransferKeys::kDocumentEntity));
            changed += RequestRemainder::changeMade(step);
        }
        documents = RecordSet::withoutRepeats(documents);
        changed = RecordSet::withoutRepeats(changed);
        rest.parameters.insert(kStepsKey, stepValues);
        rest.parameters.insert(TransferKeys::kDocumentEntities, documents);
        rest.parameters.remove(RequestRemainder::kChangeMadeKey);
        if (!changed.isEmpty())
            rest.parameters.insert(RequestRemainder::kChangeMadeKey, changed);
        doneRecords += changed;
    }
    return RequestRemainder::withRemainder(failure, rest, doneRecords);
}

} // namespace tavrel

/*
 * Tests how single pipeline operations behave. It covers how action IDs, names and key arguments
 * are derived from an operation's arguments, and how light and heavy operations handle time-outs
 * and cancellation. It also covers how exceptions and aggregate steps turn into a single requester
 * answer, and where progress reports go. FullConsumer records each progress call and its actionID
 * under a mutex, since workers call it while the test thread reads it. The last test queues a
 * chain and a handler that waits for the main thread on one worker, to check on which thread and
 * when the chain's steps are destroyed.
 */
#include "PipelineFixture.h"
#include "pipeline/TQBackgroundHandlerOperation.h"
#include "progress/IProgressConsumer.h"

#include <QDeadlineTimer>
#include <QSet>
#include <QThread>
#include <gtest/gtest.h>

namespace tavrel::test {

namespace {

// Same store domain as the dispatch tests, compared only as an opaque string.
const QString kStoreDomain = QStringLiteral("dor.izivozezu.RArizuzoVizadEvevaz");

// Parameters for the test handlers: service selects the fake service's behaviour and answer is its
// success value.
QVariantMap echo(const QString& service)
{
    return {{QStringLiteral("name"), QStringLiteral("x")},
            {QStringLiteral("service"), service},
            {QStringLiteral("answer"), QStringLiteral("answer")}};
}

} // namespace

// Implements every progress method.
class FullConsumer : public QObject, public IProgressConsumer
{
    Q_OBJECT
public:
    void actionWillStart(const QString& action, const QVariantMap& arguments) override
    {
        record(QStringLiteral("start:") + action, arguments);
    }
    void actionDidProgress(const QString& progressID, const QVariantMap& arguments, quint64 part,
                           quint64 total) override
    {
        // Encodes progress as progress:ID:part/total; for example upload_1 at 5 of 10 gives
        // progress:upload_1:5/10.
        record(QStringLiteral("progress:%1:%2/%3").arg(progressID).arg(part).arg(total), arguments);
    }
    void actionDidFinish(const QString& action, const QVariantMap& arguments) override
    {
        record(QStringLiteral("finish:") + action, arguments);
    }
    // Copies are taken under the lock, so the test thread reads a consistent list while workers
    // may still append.
    QStringList calls() const
    {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    QStringList actionIDs() const
    {
        std::lock_guard lock(m_mutex);
        return m_actionIDs;
    }

private:
    // Appends the call and its actionID under one lock, so both lists stay aligned by index and
    // entry i of actionIDs belongs to call i.
    void record(const QString& call, const QVariantMap& arguments)
    {
        std::lock_guard lock(m_mutex);
        m_calls.append(call);
        m_actionIDs.append(arguments.value(QStringLiteral("actionID")).toString());
    }
    // Mutable so the const readers can lock it.
    mutable std::mutex m_mutex;
    QStringList m_calls;
    QStringList m_actionIDs;
};

using OperationBehaviour = PipelineTest;

TEST_F(OperationBehaviour, ActionIDsAreUniqueAcrossManyOperations)
{
    // Collects every id seen; a repeat fails at once and prints the clashing id.
    QSet<QString> seen;
    for (int i = 0; i < 5000; ++i) {
        // Each one released at once, so addresses are used again and again.
        auto operation = std::make_shared<TQOperation>();
        // Setting arguments assigns the actionID, which starts with id__.
        operation->setArguments({{QStringLiteral("statusID"), i}});
        const QString id = operation->arguments().value(QStringLiteral("actionID")).toString();
        ASSERT_TRUE(id.startsWith(QStringLiteral("id__")));
        ASSERT_FALSE(seen.contains(id)) << id.toStdString();
        seen.insert(id);
        // Replacing the arguments with an empty map keeps the id already assigned, so an
        // operation's actionID is fixed once it is given.
        operation->setArguments({});
        ASSERT_EQ(operation->arguments().value(QStringLiteral("actionID")).toString(), id);
    }
}

TEST_F(OperationBehaviour, NameDefaultsToTheClassName)
{
    // name() falls back to the class name until setName replaces it, for the base class and
    // subclasses alike.
    EXPECT_EQ(TQOperation().name(), QStringLiteral("TQOperation"));
    EXPECT_EQ(TQthmChainOperation().name(), QStringLiteral("TQthmChainOperation"));
    TQthmChainOperation named;
    named.setName(QStringLiteral("Chain"));
    EXPECT_EQ(named.name(), QStringLiteral("Chain"));
}

TEST_F(OperationBehaviour, KeyArgumentsAreTheValuesThatAreNeitherStringsNorNumbers)
{
    QObject consumer;
    auto operation = std::make_shared<TQOperation>();
    const FakeRecordPtr record = m_session->record(masterContext(), 1);
    operation->setArguments({{QStringLiteral("documentEntity"), QVariant::fromValue(record)},
                             {QStringLiteral("statusID"), QStringLiteral("rename_1")},
                             {QStringLiteral("queuePriority"), 4}});
    // Only the record counts as a key argument: the string statusID and the integer queuePriority
    // don't, and neither does the generated actionID, which is a string.
    EXPECT_EQ(operation->keyArguments(), QStringList{QStringLiteral("documentEntity")});
    QVariantMap more = operation->arguments();
    more.insert(QStringLiteral("progressConsumer"), QVariant::fromValue(&consumer));
    // An invalid QVariant is neither a string nor a number, so it also counts as a key argument,
    // as does the consumer pointer.
    more.insert(QStringLiteral("managedObjectContext"), QVariant());
    operation->setArguments(more);
    // Listed in key order, since QVariantMap keeps its keys sorted.
    EXPECT_EQ(operation->keyArguments(),
              (QStringList{QStringLiteral("documentEntity"), QStringLiteral("managedObjectContext"),
                           QStringLiteral("progressConsumer")}));
}

TEST_F(OperationBehaviour, LightOperationWithoutAnswerEndsWithPOSIXError60)
{
    // Lowers the light-operation time-out to 200 ms for this test only; the override ends with the
    // scope.
    Timing::Override shortTimeout(QStringLiteral("operationTimeout"), 200);
    Recorder recorder;
    QElapsedTimer clock;
    clock.start();
    // The hang service never answers, so only the time-out can end the operation.
    m_manager->executeAction(QStringLiteral("Echo"), callbackFor(recorder), echo(QStringLiteral("hang")));
    ASSERT_TRUE(waitUntil([&] { return recorder.count() == 1; }));
    // The error can't arrive before the 200 ms time-out has passed.
    EXPECT_GE(clock.elapsed(), 200);
    // A time-out is reported in the POSIX domain with code 60 and no result, and is logged with
    // the action name.
    EXPECT_EQ(recorder.error().domain(), Error::kPOSIXErrorDomain);
    EXPECT_EQ(recorder.error().code(), 60);
    EXPECT_FALSE(recorder.result().isValid());
    EXPECT_TRUE(logText().contains(QStringLiteral("E: Got timeout for operation: Echo => ")));
}

TEST_F(OperationBehaviour, HeavyOperationWaitsUntilCancelled)
{
    // Both time-outs are set to 10 ms, so the 300 ms wait below covers them many times over.
    Timing::Override shortTimeout(QStringLiteral("operationTimeout"), 10);
    Timing::Override shortBackgroundTimeout(QStringLiteral("backgroundOperationTimeout"), 10);
    Recorder recorder;
    FullConsumer consumer;
    QVariantMap parameters = echo(QStringLiteral("hang"));
    parameters.insert(QStringLiteral("progressConsumer"), QVariant::fromValue(&consumer));
    const TQOperationPtr operation =
        m_manager->operationByActionName(QStringLiteral("HeavyEcho"), callbackFor(recorder), parameters);
    ASSERT_TRUE(operation->isHeavy());
    QList<bool> availability;
    // Records every change of background availability, to check that it drops once and comes back
    // once.
    QObject::connect(queues(), &TQQueueManager::availableForBackgroundOperationsChanged,
                     [&](bool available) { availability.append(available); });
    queues()->scheduleOperation(operation);
    // Availability drops as soon as the heavy operation is scheduled.
    EXPECT_FALSE(queues()->availableForBackgroundOperations());
    // The start call shows that the operation has begun running.
    ASSERT_TRUE(waitUntil([&] { return consumer.calls().size() == 1; }));

    // Many times its time-out, and still waiting.
    EXPECT_FALSE(waitUntil([&] { return operation->isFinished(); }, 300));
    // Only cancelling can end the heavy operation.
    queues()->cancelOperation(operation);
    ASSERT_TRUE(waitUntil([&] { return operation->isFinished() && queuesEmpty(); }));
    EXPECT_TRUE(waitUntil([&] { return availability == QList<bool>{false, true}; }));
    // Cancelling still reports finish to the consumer, but never calls the requester, and no
    // time-out is logged.
    EXPECT_EQ(consumer.calls(),
              (QStringList{QStringLiteral("start:HeavyEcho"), QStringLiteral("finish:HeavyEcho")}));
    EXPECT_EQ(recorder.count(), 0);
    EXPECT_FALSE(logText().contains(QStringLiteral("E: Got timeout")));
}

TEST_F(OperationBehaviour, ExceptionInAnOperationReachesTheRequesterAsAnError)
{
    struct Row
    {
        QString action;
        QString logLine;
    };
    // Four ways to fail: the operation throws, the handler doesn't override the required method,
    // setup throws, or a handler lacks a service side; each one logs its own line.
    const Row rows[] = {
        {QStringLiteral("Throws"), QStringLiteral("TestException: boom")},
        {QStringLiteral("Abstract"),
         QStringLiteral(
             "E: Must override executeActionAndCall:invoke:parameters method for a VUvodozuHandler")},
        {QStringLiteral("Broken"), QStringLiteral("TestException: broken setup")},
        {QStringLiteral("NoServiceSide"),
         QStringLiteral("E: A GDManager Handler must conforms to GDManagerHandlerProtocol")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.action.toStdString());
        Recorder recorder;
        m_manager->executeAction(row.action, callbackFor(recorder), echo(QStringLiteral("ok")));
        // Also waits for the queues, so the failing operation has fully left them before the next
        // row starts.
        ASSERT_TRUE(waitUntil([&] { return recorder.count() == 1 && queuesEmpty(); }));
        // Each failure reaches the requester as the same store-domain 703 with no result.
        EXPECT_EQ(recorder.error().domain(), kStoreDomain);
        EXPECT_EQ(recorder.error().code(), 703);
        EXPECT_FALSE(recorder.result().isValid());
        EXPECT_TRUE(logText().contains(QStringLiteral("E: Exception did happen for action ") + row.action));
        EXPECT_TRUE(logText().contains(row.logLine));
    }
}

TEST_F(OperationBehaviour, ProgressReachesConsumersOnly)
{
    FullConsumer full;
    QObject silent; // no consumer: hears nothing, and the action runs as well
    QObject* consumers[] = {&full, &silent};
    for (QObject* consumer : consumers) {
        Recorder recorder;
        QVariantMap parameters = echo(QStringLiteral("ok"));
        parameters.insert(QStringLiteral("progressConsumer"), QVariant::fromValue(consumer));
        m_manager->executeAction(QStringLiteral("Echo"), callbackFor(recorder), parameters);
        ASSERT_TRUE(waitUntil([&] { return recorder.count() == 1 && queuesEmpty(); }));
    }
    EXPECT_EQ(full.calls(), (QStringList{QStringLiteral("start:Echo"), QStringLiteral("finish:Echo")}));
    // Start and finish carry the same actionID, so a consumer can pair them.
    EXPECT_EQ(full.actionIDs().value(0), full.actionIDs().value(1));
    EXPECT_TRUE(full.actionIDs().value(0).startsWith(QStringLiteral("id__")));

    // The send helpers return true when the object is a consumer and was called, and false for a
    // plain QObject or for null.
    EXPECT_TRUE(IProgressConsumer::sendActionDidProgress(&full, QStringLiteral("upload_1"), {}, 5, 10));
    EXPECT_EQ(full.calls().last(), QStringLiteral("progress:upload_1:5/10"));
    EXPECT_FALSE(IProgressConsumer::sendActionDidProgress(&silent, QStringLiteral("upload_1"), {}, 5, 10));
    EXPECT_FALSE(IProgressConsumer::sendActionWillStart(nullptr, QStringLiteral("Echo"), {}));
}

TEST_F(OperationBehaviour, AvatarRequestsLeaveNoLogLines)
{
    // GetAvatar and Echo run the same way, but only Echo may appear in the scheduling, start and
    // finish log lines.
    for (const QString& action : {QStringLiteral("GetAvatar"), QStringLiteral("Echo")}) {
        Recorder recorder;
        m_manager->executeAction(action, callbackFor(recorder), echo(QStringLiteral("ok")));
        ASSERT_TRUE(waitUntil([&] { return recorder.count() == 1 && queuesEmpty(); }));
    }
    const QString log = logText();
    for (const char* line :
         {"Scheduled operation: ", "Started handler operation: ", "Finished handler operation: "}) {
        EXPECT_TRUE(log.contains(QLatin1String(line) + QStringLiteral("Echo"))) << line;
        EXPECT_FALSE(log.contains(QLatin1String(line) + QStringLiteral("GetAvatar"))) << line;
    }
}

TEST_F(OperationBehaviour, AggregateStopsAtTheFirstErrorAndCallsBackOnce)
{
    struct Row
    {
        int failAt;
        QList<int> stepsRun;
        qint64 errorCode;
        QVariant result;
    };
    // failAt -1 never fails, so steps 0, 1 and 2 run and the result is 2; failAt 1 stops after
    // step 1 and failAt 0 after step 0, both with 701 and no result.
    const Row rows[] = {
        {-1, {0, 1, 2}, 0, 2},
        {1, {0, 1}, 701, QVariant()},
        {0, {0}, 701, QVariant()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.failAt);
        // Cleared per row, so stepsRun lists only this row's steps.
        HandlerLog::shared().clear();
        Recorder recorder;
        FullConsumer consumer;
        const TQOperationPtr operation = m_manager->operationByActionName(
            QStringLiteral("Chain"), callbackFor(recorder),
            {{QStringLiteral("failAt"), row.failAt},
             {QStringLiteral("progressConsumer"), QVariant::fromValue(&consumer)}});
        // Chain resolves to the chain operation class itself.
        ASSERT_TRUE(std::dynamic_pointer_cast<TQthmChainOperation>(operation));
        queues()->scheduleOperation(operation);
        ASSERT_TRUE(
            waitUntil([&] { return operation->isFinished() && queuesEmpty() && recorder.count() >= 1; }));
        // A second callback would have been queued before the operation finished.
        QCoreApplication::processEvents();

        // Exactly one answer per aggregate, whichever step failed.
        EXPECT_EQ(recorder.count(), 1);
        EXPECT_EQ(HandlerLog::shared().stepsRun, row.stepsRun);
        EXPECT_EQ(recorder.error().code(), row.errorCode);
        EXPECT_EQ(recorder.result(), row.result);
        // One action for the progress model, not one per step.
        EXPECT_EQ(consumer.calls(),
                  (QStringList{QStringLiteral("start:Chain"), QStringLiteral("finish:Chain")}));
    }
}

TEST_F(OperationBehaviour, CancelledAggregateRunsNoFurtherStepAndCallsNobody)
{
    Recorder recorder;
    // Built by hand rather than by action name, so manager, session and callback are set directly
    // before it is scheduled.
    auto aggregate = std::make_shared<TQAggregateOperation>();
    aggregate->setManager(m_manager.get());
    aggregate->setSession(m_session.get());
    aggregate->setCallback(callbackFor(recorder));
    // The first step cancels the aggregate while it runs.
    auto first = std::make_shared<TQthmLookupOperation>();
    auto second =
        m_manager->operationByActionName(QStringLiteral("Step"), nullptr, {{QStringLiteral("index"), 1}});
    // DirectConnection runs the cancel at once on the thread that finishes the first step.
    QObject::connect(
        first.get(), &Operation::isFinishedChanged, first.get(), [aggregate] { aggregate->cancel(); },
        Qt::DirectConnection);
    aggregate->setOperations({first, second});
    queues()->scheduleOperation(aggregate);
    ASSERT_TRUE(waitUntil([&] { return aggregate->isFinished() && queuesEmpty(); }));
    // The second step is cancelled without running, as the empty stepsRun shows, and the aggregate
    // has dropped its steps.
    EXPECT_TRUE(second->isCancelled());
    EXPECT_TRUE(HandlerLog::shared().stepsRun.isEmpty());
    EXPECT_TRUE(aggregate->operations().isEmpty());
    // Flushes queued callbacks, so a late answer would be counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(recorder.count(), 0);
}

// The requester's answer of an operation holds it until it has run on the main thread, which may then
// let go of it last while its worker is inside another handler, waiting for the main thread. What the
// operation holds (its steps, their handlers, made on the worker) dies there, once that call is over,
// and the two threads never wait on each other.
TEST_F(OperationBehaviour, WhatTheMainThreadLetsGoOfLastDiesOnItsWorkerOnceTheWorkThereReturns)
{
    // One worker: the chain, then the handler that waits for the main thread.
    queues()->setMaxNumberOfLightOperations(1);
    Recorder chainAnswer;
    Recorder waitAnswer;
    TQOperationPtr chain =
        m_manager->operationByActionName(QStringLiteral("KeepsSteps"), callbackFor(chainAnswer), {});
    TQOperationPtr waits =
        m_manager->operationByActionName(QStringLiteral("WaitsForMain"), callbackFor(waitAnswer), {});
    ASSERT_TRUE(chain && waits);
    // Both queued before the worker starts, so that it takes the second when the first ends.
    queues()->lightQueue()->setSuspended(true);
    queues()->scheduleOperation(chain);
    queues()->scheduleOperation(waits);
    queues()->lightQueue()->setSuspended(false);
    // Dropping the test's own references leaves the queue and the queued answers as the only
    // holders.
    chain.reset();
    waits.reset();

    // The main thread keeps out of its loop until the worker waits for it inside the second handler:
    // the chain's answer, queued before, is then the first thing it runs, and its last holder.
    const auto noted = [](const QString& event) {
        HandlerLog& log = HandlerLog::shared();
        std::lock_guard lock(log.mutex);
        return log.events.contains(event);
    };
    const QDeadlineTimer deadline(5000);
    // Yields without running the event loop, so the chain's answer stays queued until the worker
    // is inside the waiting handler.
    while (!noted(QStringLiteral("inside")) && !deadline.hasExpired())
        QThread::yieldCurrentThread();
    ASSERT_TRUE(noted(QStringLiteral("inside")));
    // waitUntil now runs the loop: the chain's answer runs first and drops the last reference, and
    // the waiting handler gets the main thread it needs to finish.
    ASSERT_TRUE(waitUntil([&] {
        return chainAnswer.count() == 1 && waitAnswer.count() == 1 && queuesEmpty() &&
               noted(QStringLiteral("steps kept gone"));
    }));
    // Both steps of the chain must be destroyed.
    ASSERT_TRUE(waitUntil([&] {
        HandlerLog& log = HandlerLog::shared();
        std::lock_guard lock(log.mutex);
        return log.events.count(QStringLiteral("step gone")) == 2;
    }));

    HandlerLog& log = HandlerLog::shared();
    std::lock_guard lock(log.mutex);
    // Indexes into events, which is parallel to eventThreads, mark when the worker entered and
    // left the waiting handler.
    const qsizetype inside = log.events.indexOf(QStringLiteral("inside"));
    const qsizetype returned = log.events.indexOf(QStringLiteral("returned"));
    ASSERT_GE(returned, 0);
    QThread* worker = log.eventThreads.at(inside);
    EXPECT_NE(worker, QThread::currentThread());
    // Every destruction event ends in gone; each must be on the worker and come after returned,
    // that is after the waiting handler's call is over.
    for (qsizetype i = 0; i < log.events.size(); ++i) {
        const QString& event = log.events.at(i);
        if (!event.endsWith(QLatin1String("gone")))
            continue;
        SCOPED_TRACE(event.toStdString());
        EXPECT_EQ(log.eventThreads.at(i), worker);
        EXPECT_GT(i, returned);
    }
}

} // namespace tavrel::test

#include "OperationTest.moc"

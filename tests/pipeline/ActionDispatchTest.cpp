/*
 * Tests how the pipeline manager turns an action name and a parameter map into an operation, runs
 * it and answers the requester. An action first resolves to an operation class of its own, and
 * otherwise to a handler pair. The handler's work runs on a worker thread, while the requester's
 * callback is queued back to the requester's thread, with records translated into that thread's
 * context. Answers pass through a service side and then a store side, where service errors and
 * batch failures are mapped to store-domain codes. The fixture's queues, session, handler log and
 * recorder are shared across these steps.
 */
#include "PipelineFixture.h"
#include "model/TQLocalizedStrings.h"
#include "pipeline/TQActionRequester.h"
#include "pipeline/TQBackgroundHandlerOperation.h"
#include "platform/runtime/BlockOperation.h"

#include <gtest/gtest.h>

namespace tavrel::test {

namespace {

// Error domain the requester sees for mapped failures, compared only as an opaque string.
const QString kStoreDomain = QStringLiteral("dor.izivozezu.RArizuzoVizadEvevaz");
// Error domain of errors raised on the service side before they are mapped, as checked in the
// batch test.
const QString kServiceDomain = QStringLiteral("rez.uzorevuza.GDManagerErrorDomain");

// Minimal parameters for the test handlers. The service value picks how the fake service answers
// (ok, a status, a network failure, a batch), and answer is what it returns on success. The name
// entry must be present and must be a string, or the request fails with 701.
QVariantMap echo(const QString& service, const QVariant& answer = QStringLiteral("answer"))
{
    return {{QStringLiteral("name"), QStringLiteral("x")},
            {QStringLiteral("service"), service},
            {QStringLiteral("answer"), answer}};
}

} // namespace

using ActionDispatch = PipelineTest;

TEST_F(ActionDispatch, ResolvesOperationClassFirstThenHandlerPair)
{
    // One expected resolution per action name.
    struct Row
    {
        QString action;
        const char* operationClass; // nullptr: no operation at all
        bool heavy;
    };
    // Lookup shows an operation class winning over a handler pair of a similar name; HeavyEcho
    // shows a heavy handler pair getting the background operation class.
    const Row rows[] = {
        {QStringLiteral("Lookup"), "tavrel::test::TQthmLookupOperation", false}, // thmLookup exists too
        {QStringLiteral("Echo"), "tavrel::TQHandlerOperation", false},
        {QStringLiteral("HeavyEcho"), "tavrel::TQBackgroundHandlerOperation", true},
        {QStringLiteral("Nothing"), nullptr, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.action.toStdString());
        // Resolved with a null requester callback and never scheduled, so only what construction
        // sets up is checked here.
        const TQOperationPtr operation =
            m_manager->operationByActionName(row.action, nullptr, echo(QStringLiteral("ok")));
        if (!row.operationClass) {
            EXPECT_FALSE(operation);
            continue;
        }
        ASSERT_TRUE(operation);
        // className includes the namespace, which tells the test-defined lookup operation apart
        // from the pipeline's own classes.
        EXPECT_STREQ(operation->metaObject()->className(), row.operationClass);
        EXPECT_EQ(operation->name(), row.action);
        EXPECT_EQ(operation->isHeavy(), row.heavy);
        EXPECT_TRUE(operation->callback()) << "a bridging callback even without a requester";
        EXPECT_TRUE(operation->arguments().value(QStringLiteral("actionID")).toString().startsWith("id__"));
    }
    // By the time the lookups are done, the error-level line about a handler lacking the protocol
    // must have been logged.
    EXPECT_TRUE(
        logText().contains(QStringLiteral("E: A VUvodozu Handler must conforms to VUvodozuHandlerProtocol")));

    // An unknown action schedules nothing, and its requester hears of it as of any failure.
    Recorder recorder;
    // Resolution fails synchronously, so nothing reaches a queue, but the failure is still
    // delivered later through the callback.
    m_manager->executeAction(QStringLiteral("Nothing"), callbackFor(recorder), echo(QStringLiteral("ok")));
    EXPECT_TRUE(queuesEmpty());
    ASSERT_TRUE(waitUntil([&] { return recorder.count() == 1; }));
    // Reported with the manager's own domain and unexpected-error code rather than a store-domain
    // code.
    EXPECT_EQ(recorder.error().domain(), VUvodozuManager::kErrorDomain);
    EXPECT_EQ(recorder.error().code(), VUvodozuManager::kUnexpectedErrorCode);
    // Delivered on the thread that called executeAction, which here is the main thread.
    EXPECT_EQ(recorder.thread(), QThread::currentThread());

    // The operation class answers by itself, the handler is never made.
    m_manager->executeAction(QStringLiteral("Lookup"), callbackFor(recorder), echo(QStringLiteral("ok")));
    // The recorder is reused, so a count of 2 means this second answer has arrived.
    ASSERT_TRUE(waitUntil([&] { return recorder.count() == 2; }));
    EXPECT_EQ(recorder.result().toString(), QStringLiteral("operation"));
    EXPECT_EQ(HandlerLog::shared().serviceCallsStarted, 0);
}

TEST_F(ActionDispatch, ParametersSetPriorityAndProgressConsumer)
{
    QObject consumer;
    QVariantMap parameters = echo(QStringLiteral("ok"));
    // Without a queuePriority parameter an operation gets priority 0.
    EXPECT_EQ(m_manager->operationByActionName(QStringLiteral("Echo"), nullptr, parameters)->queuePriority(),
              0);
    // Both values are read from the parameter map when the operation is built: priority 4 and the
    // consumer pointer.
    parameters.insert(QStringLiteral("queuePriority"), 4);
    parameters.insert(QStringLiteral("progressConsumer"), QVariant::fromValue(&consumer));
    const TQOperationPtr operation =
        m_manager->operationByActionName(QStringLiteral("Echo"), nullptr, parameters);
    EXPECT_EQ(operation->queuePriority(), 4);
    EXPECT_EQ(operation->progressConsumer(), &consumer);
}

TEST_F(ActionDispatch, AConsumerClosedBeforeItsActionRunsIsNeverReachedThroughTheArguments)
{
    // Heap-allocated so it can be deleted while the operation still holds its arguments.
    auto* consumer = new QObject;
    QVariantMap parameters = echo(QStringLiteral("ok"));
    parameters.insert(QStringLiteral("progressConsumer"), QVariant::fromValue(consumer));
    const TQOperationPtr operation =
        m_manager->operationByActionName(QStringLiteral("Echo"), nullptr, parameters);
    // A copy of the stored variant, read the way a worker would read it.
    const QVariant kept = operation->arguments().value(QStringLiteral("progressConsumer"));
    EXPECT_EQ(TQOperation::progressConsumerOf(kept), consumer);
    delete consumer;
    // Workers read the consumer from the arguments long after the request: they must see it gone.
    EXPECT_EQ(TQOperation::progressConsumerOf(kept), nullptr);
    // The operation's own accessor must also report the consumer gone, so both routes follow the
    // object's destruction rather than keeping a raw pointer.
    EXPECT_EQ(operation->progressConsumer(), nullptr);
}

TEST_F(ActionDispatch, CallbackRunsOnMainThreadWithRecordOfTheRequestersContext)
{
    // Record 7 is created in the main thread's master context and passed both as echo's answer and
    // as the record parameter.
    FakeContext* master = masterContext();
    const FakeRecordPtr record = m_session->record(master, 7);
    QVariantMap parameters = echo(QStringLiteral("ok"), QVariant::fromValue(record));
    parameters.insert(QStringLiteral("record"), QVariant::fromValue(record));
    Recorder recorder;
    m_manager->executeAction(QStringLiteral("Echo"), callbackFor(recorder), parameters);
    ASSERT_TRUE(waitUntil([&] { return recorder.count() == 1; }));

    EXPECT_EQ(recorder.thread(), QThread::currentThread());
    EXPECT_TRUE(recorder.error().isNull());
    const FakeRecordPtr result = recorder.result().value<FakeRecordPtr>();
    ASSERT_TRUE(result);
    // The answer comes back as a record with the same id but in the master context, so the record
    // the handler returned was translated back into the requester's context.
    EXPECT_EQ(result->id, 7);
    EXPECT_EQ(result->context, master);

    // The handler ran on a worker and saw the record of the worker's context.
    HandlerLog& log = HandlerLog::shared();
    // The handler ran off the main thread, its QObject affinity matched that thread, and the
    // record it received belonged to a context owned by that thread: parameters are translated
    // into the worker's context on the way in.
    EXPECT_NE(log.handlerThread, QThread::currentThread());
    EXPECT_EQ(log.handlerAffinity, log.handlerThread) << "the handler lives on its worker";
    const FakeRecordPtr seen = log.parameterSeenByHandler.value<FakeRecordPtr>();
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->context->owner(), log.handlerThread);
}

TEST_F(ActionDispatch, CallbackRunsOnARequestingWorkerThreadInItsOwnContext)
{
    Recorder recorder;
    FakeContext* requesterContext = nullptr;
    QThread* requesterThread = nullptr;
    bool answered = false;
    // A separate queue, so the requesting code itself runs on a worker thread rather than the main
    // thread.
    OperationQueue requesters;
    // Set after the block is created but before it is queued, so the block can reach its own
    // operation when it runs.
    Operation* self = nullptr;
    auto requester = std::make_shared<BlockOperation>([&] {
        requesterThread = QThread::currentThread();
        // The session's context for this worker, which the answer must come back in.
        requesterContext = m_session->contextForThread(requesterThread);
        const FakeRecordPtr record = m_session->record(requesterContext, 3);
        // Record 3 is wrapped in a list to check that translation also reaches values nested
        // inside lists.
        QVariantMap parameters =
            echo(QStringLiteral("ok"), QVariant::fromValue(QVariantList{QVariant::fromValue(record)}));
        m_manager->executeAction(QStringLiteral("Echo"), callbackFor(recorder), parameters);
        // The callback is queued to this thread: it arrives while the thread spins its loop.
        answered = self->waitUntil([&] { return recorder.count() == 1; }, 5000, 10);
    });
    self = requester.get();
    requesters.addOperation(requester);
    // The main thread waits only for the block to finish, then checks the values the block
    // captured.
    ASSERT_TRUE(waitUntil([&] { return requester->isFinished(); }));

    ASSERT_TRUE(answered);
    EXPECT_EQ(recorder.thread(), requesterThread);
    const QVariantList result = recorder.result().toList();
    ASSERT_EQ(result.size(), 1);
    const FakeRecordPtr record = result.first().value<FakeRecordPtr>();
    ASSERT_TRUE(record);
    // The record inside the returned list is in the requester's context, not the handler's.
    EXPECT_EQ(record->context, requesterContext);
    // The handler still ran on a worker other than the requester's.
    EXPECT_NE(HandlerLog::shared().handlerThread, requesterThread);
}

TEST_F(ActionDispatch, MissingOrWrongClassParameterGives701AndStartsNothing)
{
    // The first row lacks name entirely; the second gives name as an integer instead of a string.
    const QVariantMap rows[] = {
        {{QStringLiteral("service"), QStringLiteral("ok")}},
        {{QStringLiteral("service"), QStringLiteral("ok")}, {QStringLiteral("name"), 42}},
    };
    for (const QVariantMap& parameters : rows) {
        Recorder recorder;
        m_manager->executeAction(QStringLiteral("Echo"), callbackFor(recorder), parameters);
        ASSERT_TRUE(waitUntil([&] { return recorder.count() == 1; }));
        // Each row is rejected with store-domain code 701 and no result.
        EXPECT_EQ(recorder.error().domain(), kStoreDomain);
        EXPECT_EQ(recorder.error().code(), 701);
        EXPECT_FALSE(recorder.result().isValid());
    }
    // The rejection happens before any service call is made.
    EXPECT_EQ(HandlerLog::shared().serviceCallsStarted, 0);
    // The store side still saw the answer, as every answer goes through it.
    EXPECT_EQ(HandlerLog::shared().storeSideResults.size(), 2);
}

TEST_F(ActionDispatch, ServiceAnswersAreMappedOnTheWayToTheRequester)
{
    struct Row
    {
        QString service;
        QString domain; // empty: no error
        qint64 code;
        QString description;
    };
    // Fetched first so the row table can hold the translated text.
    const QString unexpected = TQLocalizedStrings::localizedStringForKey(QStringLiteral("UnexpectedError"));
    // 401 maps to 702 with its own text; 500 and a missing ticket both become 703 with the generic
    // unexpected-error text; a network failure keeps its foreign domain and code 99 unchanged.
    const Row rows[] = {
        {QStringLiteral("ok"), QString(), 0, QString()},
        {QStringLiteral("401"), kStoreDomain, 702, QStringLiteral("Token expired")},
        {QStringLiteral("500"), kStoreDomain, 703, unexpected},
        {QStringLiteral("noTicket"), kStoreDomain, 703, unexpected},
        {QStringLiteral("network"), QStringLiteral("GTMHTTPFetcherErrorDomain"), 99, QString()},
    };
    // The translation must differ from the key itself, so the description checks compare real
    // translated text.
    ASSERT_NE(unexpected, QStringLiteral("UnexpectedError"));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.service.toStdString());
        // Cleared per row, so each row sees exactly one store-side and at most one service-side
        // result.
        HandlerLog::shared().clear();
        Recorder recorder;
        m_manager->executeAction(QStringLiteral("Echo"), callbackFor(recorder), echo(row.service));
        ASSERT_TRUE(waitUntil([&] { return recorder.count() == 1; }));
        EXPECT_EQ(recorder.error().domain(), row.domain);
        EXPECT_EQ(recorder.error().code(), row.code);
        // Only rows with an expected text check it; the network row keeps whatever description its
        // own error carries.
        if (!row.description.isEmpty()) {
            EXPECT_EQ(recorder.error().localizedDescription(), row.description);
        }
        // A result is delivered exactly when there is no error.
        EXPECT_EQ(recorder.result().isValid(), row.domain.isEmpty());
        if (row.domain.isEmpty()) {
            EXPECT_EQ(recorder.result().toString(), QStringLiteral("answer"));
        }

        HandlerLog& log = HandlerLog::shared();
        // Every answer passes the store side once, with error and feed entries, whatever the
        // service did.
        ASSERT_EQ(log.storeSideResults.size(), 1);
        const QVariantMap storeSide = log.storeSideResults.first();
        EXPECT_TRUE(storeSide.contains(QStringLiteral("error")));
        EXPECT_TRUE(storeSide.contains(QStringLiteral("feed")));
        // Apart from the missing-ticket row, the service side reports a ticket, while the store
        // side gets the parameter but none of ticket, fetcher or invocation.
        if (row.service != QLatin1String("noTicket")) {
            ASSERT_EQ(log.serviceSideResults.size(), 1);
            EXPECT_TRUE(log.serviceSideResults.first().contains(QStringLiteral("ticket")));
            EXPECT_FALSE(storeSide.contains(QStringLiteral("ticket")));
            EXPECT_FALSE(storeSide.contains(QStringLiteral("fetcher")));
            EXPECT_FALSE(storeSide.contains(QStringLiteral("invocation")));
            EXPECT_TRUE(storeSide.contains(QStringLiteral("parameter")));
        }
    }
}

TEST_F(ActionDispatch, FailedBatchEntriesReachTheRequesterAs704WithTheSuccesses)
{
    // Three entries: ids 1 and 3 succeed with status 200, while id 2 fails with 409 and reason
    // Conflict.
    QVariantMap parameters = echo(QStringLiteral("batch"));
    parameters.insert(QStringLiteral("batchEntries"),
                      QVariantList{QVariantMap{{"id", "1"}, {"status", 200}},
                                   QVariantMap{{"id", "2"}, {"status", 409}, {"reason", "Conflict"}},
                                   QVariantMap{{"id", "3"}, {"status", 200}}});
    Recorder recorder;
    m_manager->executeAction(QStringLiteral("Echo"), callbackFor(recorder), parameters);
    ASSERT_TRUE(waitUntil([&] { return recorder.count() == 1; }));

    // Service side: a single 603 error in the service domain whose userInfo maps each failed id to
    // its reason, here 2 to Conflict, next to a feed of the succeeded ids 1 and 3.
    const QVariantMap serviceSide = HandlerLog::shared().serviceSideResults.value(0);
    const Error batchError = serviceSide.value(QStringLiteral("error")).value<Error>();
    EXPECT_EQ(batchError.domain(), kServiceDomain);
    EXPECT_EQ(batchError.code(), 603);
    EXPECT_EQ(batchError.userInfo(), (QVariantMap{{"2", "Conflict"}}));
    EXPECT_EQ(serviceSide.value(QStringLiteral("feed")).toList(), (QVariantList{"1", "3"}));

    // The requester instead gets a store-domain 704 with the generic fetch-error text and no
    // per-id detail, and still receives the succeeded ids as its result.
    EXPECT_EQ(recorder.error().domain(), kStoreDomain);
    EXPECT_EQ(recorder.error().code(), 704);
    EXPECT_EQ(recorder.error().localizedDescription(),
              TQLocalizedStrings::localizedStringForKey(QStringLiteral("SomeFetchError")));
    EXPECT_FALSE(recorder.error().userInfo().contains(QStringLiteral("2")));
    EXPECT_EQ(recorder.result().toList(), (QVariantList{"1", "3"}));
}

TEST_F(ActionDispatch, DefaultRequesterLogsAndHandsErrorsOn)
{
    // The error handler is a process-wide hook capturing these locals, so it is reset to nullptr
    // before they go out of scope.
    QList<Error> forwarded;
    QObject* sender = nullptr;
    TQActionRequester::setErrorHandler([&](const Error& error, QObject* from) {
        forwarded.append(error);
        sender = from;
    });
    TQActionRequester requester;
    // Makes a fresh invocation per request, bound to the default requester's finish method.
    const auto callback = [&] {
        return Invocation::invocationForMethod(&requester, &TQActionRequester::operationDidFinishWithResult);
    };
    m_manager->executeAction(QStringLiteral("Echo"), callback(), echo(QStringLiteral("ok")));
    m_manager->executeAction(QStringLiteral("Echo"), callback(), echo(QStringLiteral("500")));
    // Only the 500 request reaches the hook; the ok one must not be forwarded.
    ASSERT_TRUE(waitUntil([&] { return forwarded.size() == 1 && queuesEmpty(); }));
    // Both answers are logged as received, whether they succeeded or failed.
    ASSERT_TRUE(waitUntil([&] { return logText().count(QStringLiteral("Received action callback")) == 2; }));
    TQActionRequester::setErrorHandler(nullptr);

    // 500 maps to 703, and the hook also learns which requester got the error.
    EXPECT_EQ(forwarded.first().code(), 703);
    EXPECT_EQ(sender, &requester);
    EXPECT_TRUE(logText().contains(QStringLiteral("E: Got error on requested operation: ")));
}

} // namespace tavrel::test

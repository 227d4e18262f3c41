/*
 * Provides the fake store session, test handlers, operations and callback recorder for the
 * pipeline tests. FakeSession creates one FakeContext per thread and one shared FakeRecord per
 * context and id, and fetchEntitiesFromObject rebuilds records, including those nested in lists
 * and maps, for a target context. The store-side thm handlers write what they saw into the shared
 * HandlerLog under its mutex and pass actions on to the service-side gdthmEcho, which answers
 * later through a zero-delay timer on the calling thread. The aggregate operations add "Step"
 * sub-operations, and Recorder keeps the last callback's result, error and thread for the tests to
 * check.
 */
#include "PipelineFakes.h"

#include "pipeline/TQBackgroundHandlerOperation.h"
#include "platform/runtime/ClassRegistry.h"
#include "platform/runtime/Exception.h"
#include "platform/runtime/ThreadDispatch.h"

#include <QTimer>

namespace tavrel::test {

// Registers each fake handler and operation class through the class registry included above, so
// the pipeline can find them by name.
TAVREL_REGISTER_CLASS(thmEcho)
TAVREL_REGISTER_CLASS(thmHeavyEcho)
TAVREL_REGISTER_CLASS(thmLookup)
TAVREL_REGISTER_CLASS(thmGetAvatar)
TAVREL_REGISTER_CLASS(thmThrows)
TAVREL_REGISTER_CLASS(thmAbstract)
TAVREL_REGISTER_CLASS(thmNoServiceSide)
TAVREL_REGISTER_CLASS(thmStep)
TAVREL_REGISTER_CLASS(thmWaitsForMain)
TAVREL_REGISTER_CLASS(TQthmKeepsStepsOperation)
TAVREL_REGISTER_CLASS(gdthmEcho)
TAVREL_REGISTER_CLASS(TQthmLookupOperation)
TAVREL_REGISTER_CLASS(TQthmChainOperation)
TAVREL_REGISTER_CLASS(TQthmBrokenOperation)

FakeSession::FakeSession() : m_queueManager(std::make_unique<TQQueueManager>(this)) {}

FakeSession::~FakeSession()
{
    // Destroys the queue manager, which was given this session, before deleting the contexts, so
    // it cannot reach a context that has already been freed while it shuts down.
    m_queueManager.reset();
    qDeleteAll(m_contexts);
}

FakeContext* FakeSession::contextForThread(QThread* thread)
{
    std::lock_guard lock(m_mutex);
    // The reference inserts a null entry the first time a thread is seen, and that entry is then
    // filled; the lock makes sure each thread gets exactly one context. Contexts are only deleted
    // in the destructor.
    FakeContext*& context = m_contexts[thread];
    if (!context)
        context = new FakeContext(thread);
    return context;
}

FakeRecordPtr FakeSession::record(FakeContext* context, int id)
{
    std::lock_guard lock(m_mutex);
    // Keyed by context and id: two calls to record(a, 7) return the same pointer, while record(b,
    // 7) returns a different record.
    FakeRecordPtr& record = m_records[qMakePair(context, id)];
    if (!record)
        record = std::make_shared<FakeRecord>(FakeRecord{id, context});
    return record;
}

QVariant FakeSession::managedObjectContextForCurrentThread()
{
    return QVariant::fromValue(contextForThread(QThread::currentThread()));
}

QVariant FakeSession::masterManagedObjectContext()
{
    return QVariant::fromValue(contextForThread(ThreadDispatch::mainThread()));
}

bool FakeSession::isManagedObjectContext(const QVariant& value) const
{
    // Only variants that hold a QObject pointer are inspected; a null pointer or a QObject that is
    // not a FakeContext gives false.
    return (value.metaType().flags() & QMetaType::PointerToQObject) &&
           qobject_cast<FakeContext*>(value.value<QObject*>());
}

QVariant FakeSession::fetchEntitiesFromObject(const QVariant& context, const QVariant& object,
                                              QVariant* detectedSource)
{
    // Null when the context is not a FakeContext; records are then returned unchanged, but
    // detectedSource is still set.
    auto* target = qobject_cast<FakeContext*>(context.value<QObject*>());
    if (object.metaType() == QMetaType::fromType<FakeRecordPtr>()) {
        const FakeRecordPtr source = object.value<FakeRecordPtr>();
        if (!source)
            return object;
        if (detectedSource)
            *detectedSource = QVariant::fromValue(source->context);
        return target ? QVariant::fromValue(record(target, source->id)) : object;
    }
    if (object.metaType() == QMetaType::fromType<QVariantList>()) {
        QVariantList list;
        // Nested lists and maps are rebuilt element by element; any other type is returned as it
        // is.
        for (const QVariant& element : object.toList())
            list.append(fetchEntitiesFromObject(context, element, detectedSource));
        return list;
    }
    if (object.metaType() == QMetaType::fromType<QVariantMap>()) {
        QVariantMap map;
        const QVariantMap source = object.toMap();
        for (auto it = source.cbegin(); it != source.cend(); ++it)
            map.insert(it.key(), fetchEntitiesFromObject(context, it.value(), detectedSource));
        return map;
    }
    return object;
}

HandlerLog& HandlerLog::shared()
{
    // A single static instance shared by every test, so tests must call clear() between runs.
    static HandlerLog log;
    return log;
}

void HandlerLog::clear()
{
    std::lock_guard lock(mutex);
    serviceCallsStarted = 0;
    serviceSideResults.clear();
    storeSideResults.clear();
    stepsRun.clear();
    parameterSeenByHandler = QVariant();
    handlerThread = nullptr;
    handlerAffinity = nullptr;
    events.clear();
    eventThreads.clear();
}

void HandlerLog::note(const QString& event)
{
    std::lock_guard lock(mutex);
    events.append(event);
    eventThreads.append(QThread::currentThread());
}

void thmEcho::executeActionAndCall(const InvocationPtr& invocation, const QVariantMap& parameters)
{
    {
        HandlerLog& log = HandlerLog::shared();
        std::lock_guard lock(log.mutex);
        log.handlerThread = QThread::currentThread();
        // handlerThread is the thread running the call, and handlerAffinity is the thread the
        // handler object belongs to, so tests can compare the two.
        log.handlerAffinity = thread();
        log.parameterSeenByHandler = parameters.value(QStringLiteral("record"));
    }
    // "name" must hold exactly a QString; if it is missing or has another type, the handler fails
    // with missingParameterError and does not pass the action on.
    if (parameters.value(QStringLiteral("name")).metaType() != QMetaType::fromType<QString>()) {
        callExternalInvocation(invocation, QVariant(), missingParameterError());
        return;
    }
    gdataManager()->executeAction(QStringLiteral("Echo"), invocation, parameters);
}

QVariantMap thmEcho::defaultCallbackForParams(const QVariantMap& result)
{
    HandlerLog& log = HandlerLog::shared();
    std::lock_guard lock(log.mutex);
    log.storeSideResults.append(result);
    return result;
}

QString thmHeavyEcho::handlerOperationClass() const
{
    return TQBackgroundHandlerOperation::kClassName;
}

void thmThrows::executeActionAndCall(const InvocationPtr&, const QVariantMap&)
{
    throw Exception(QStringLiteral("TestException"), QStringLiteral("boom"));
}

void thmNoServiceSide::executeActionAndCall(const InvocationPtr& invocation, const QVariantMap& parameters)
{
    gdataManager()->executeAction(QStringLiteral("Missing"), invocation, parameters);
}

void thmStep::executeActionAndCall(const InvocationPtr& invocation, const QVariantMap& parameters)
{
    const int index = parameters.value(QStringLiteral("index")).toInt();
    {
        HandlerLog& log = HandlerLog::shared();
        std::lock_guard lock(log.mutex);
        log.stepsRun.append(index);
    }
    // failAt defaults to -1, so no step matches when it is absent; with failAt 1, step 1 fails and
    // steps 0 and 2 answer with their index.
    if (index == parameters.value(QStringLiteral("failAt"), -1).toInt())
        callExternalInvocation(invocation, QVariant(), missingParameterError());
    else
        callExternalInvocation(invocation, index, Error());
}

thmStep::~thmStep()
{
    // Logs the destruction so tests can see when, and on which thread, step handlers go away.
    HandlerLog::shared().note(QStringLiteral("step gone"));
}

void thmWaitsForMain::executeActionAndCall(const InvocationPtr& invocation, const QVariantMap&)
{
    HandlerLog::shared().note(QStringLiteral("inside"));
    // Blocks until the main thread has run the empty function, so "returned" is logged only after
    // the main thread has processed it.
    ThreadDispatch::performOnMainThread([] {}, true);
    HandlerLog::shared().note(QStringLiteral("returned"));
    callExternalInvocation(invocation, 1, Error());
}

QVariant FakeTicket::propertyForKey(const QString& key) const
{
    std::lock_guard lock(m_mutex);
    return m_properties.value(key);
}

void FakeTicket::setProperty(const QString& key, const QVariant& value)
{
    std::lock_guard lock(m_mutex);
    // An invalid QVariant removes the key instead of storing an empty value.
    if (value.isValid())
        m_properties.insert(key, value);
    else
        m_properties.remove(key);
}

QVariantMap FakeTicket::properties() const
{
    std::lock_guard lock(m_mutex);
    return m_properties;
}

void gdthmEcho::executeActionAndCall(const InvocationPtr& invocation, const QVariantMap& parameters)
{
    {
        HandlerLog& log = HandlerLog::shared();
        std::lock_guard lock(log.mutex);
        ++log.serviceCallsStarted;
    }
    const QString mode = parameters.value(QStringLiteral("service")).toString();
    // "noTicket" answers at once with noTicketError, and "hang" returns without ever answering, so
    // the invocation stays open.
    if (mode == QLatin1String("noTicket")) {
        callHighLevelInvocation(invocation, parameters, QVariant(), noTicketError());
        return;
    }
    if (mode == QLatin1String("hang"))
        return;
    auto ticket = std::make_shared<FakeTicket>();
    ticket->setProperty(kInvocationKey, QVariant::fromValue(invocation));
    ticket->setProperty(kParameterKey, parameters);
    ticket->setProperty(kFetcherKey, QStringLiteral("fetcher"));
    // The ticket holds the chain, and through it this handler, until the answer.
    QTimer::singleShot(0, ThreadDispatch::contextForCurrentThread(), [this, ticket, mode, parameters] {
        if (mode == QLatin1String("batch")) {
            // In batch mode, the "batchEntries" parameter is delivered as the feed, with no error.
            _defaultCallbackForBatchFeed(*ticket, parameters.value(QStringLiteral("batchEntries")), Error());
            return;
        }
        Error error;
        if (mode == QLatin1String("401"))
            error = Error(kServiceErrorDomain, 401,
                          {{Error::kLocalizedDescriptionKey, QStringLiteral("Token expired")}});
        else if (mode == QLatin1String("500"))
            error = Error(kServiceErrorDomain, 500,
                          {{Error::kLocalizedDescriptionKey, QStringLiteral("Server broke")}});
        else if (mode == QLatin1String("network"))
            error = Error(QStringLiteral("GTMHTTPFetcherErrorDomain"), 99);
        // 401 and 500 carry the service error domain; "network" uses another domain with code 99.
        // Any other mode, such as "ok", has a null error and delivers "answer" as the feed.
        _defaultCallbackForFeed(
            *ticket, error.isNull() ? parameters.value(QStringLiteral("answer")) : QVariant(), error);
    });
}

QVariantMap gdthmEcho::defaultCallbackForParams(const QVariantMap& result)
{
    HandlerLog& log = HandlerLog::shared();
    std::lock_guard lock(log.mutex);
    log.serviceSideResults.append(result);
    return result;
}

QList<GDManagerHandler::BatchEntry> gdthmEcho::batchEntriesOfFeed(const QVariant& feed) const
{
    QList<BatchEntry> entries;
    // Each row becomes one entry: "id" serves as both the entry and the batch identifier, and a
    // missing status reads as 0.
    for (const QVariant& value : feed.toList()) {
        const QVariantMap row = value.toMap();
        BatchEntry entry;
        entry.entry = row.value(QStringLiteral("id"));
        entry.batchIdentifier = row.value(QStringLiteral("id")).toString();
        entry.statusCode = row.value(QStringLiteral("status")).toInt();
        entry.reason = row.value(QStringLiteral("reason")).toString();
        entry.interrupted = row.value(QStringLiteral("interrupted")).toBool();
        entries.append(entry);
    }
    return entries;
}

void TQthmLookupOperation::performOperation()
{
    // Answers with "operation" and marks the operation finished straight away, without running any
    // handler.
    performCallbackWithResult(QStringLiteral("operation"), QVariant());
    setFinished(true);
}

void TQthmChainOperation::setup()
{
    // The same failAt, -1 when absent, is passed to each of the three steps.
    const QVariant failAt = arguments().value(QStringLiteral("failAt"), -1);
    for (int index = 0; index < 3; ++index)
        addStep(QStringLiteral("Step"),
                {{QStringLiteral("index"), index}, {QStringLiteral("failAt"), failAt}});
}

TQthmKeepsStepsOperation::~TQthmKeepsStepsOperation()
{
    HandlerLog::shared().note(QStringLiteral("steps kept gone"));
}

void TQthmKeepsStepsOperation::setup()
{
    // Keeps the pointers returned by addStep in m_kept for as long as this operation lives.
    for (int index = 0; index < 2; ++index)
        m_kept.append(addStep(QStringLiteral("Step"), {{QStringLiteral("index"), index}}));
}

void TQthmBrokenOperation::setup()
{
    // Throws from setup, so the set-up failure path can be tested.
    throw Exception(QStringLiteral("TestException"), QStringLiteral("broken setup"));
}

void Recorder::didFinishWithResult(const QVariant& result, const QVariant& error)
{
    std::lock_guard lock(m_mutex);
    m_result = result;
    // Any error value that does not hold an Error is recorded as a null Error.
    m_error = error.metaType() == QMetaType::fromType<Error>() ? error.value<Error>() : Error();
    m_thread = QThread::currentThread();
    // The count goes up last, inside the lock, so a test that sees it rise and then calls result()
    // or error() gets this call's values.
    ++m_count;
}

QVariant Recorder::result() const
{
    std::lock_guard lock(m_mutex);
    return m_result;
}

Error Recorder::error() const
{
    std::lock_guard lock(m_mutex);
    return m_error;
}

QThread* Recorder::thread() const
{
    std::lock_guard lock(m_mutex);
    return m_thread;
}

} // namespace tavrel::test

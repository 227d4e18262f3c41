/*
 * Carries one action from its queue through its worker thread. Each accessor reads or writes its
 * field under the operation's mutex. main() drives the run: setup(), a cancel or redundancy check,
 * the progress start, a re-fetch of the argument records into the worker's context, and then
 * performOperation()'s wait. The run ends when setFinished() is called, by the answer path, a
 * time-out, a failure or the records-gone check. The callback is performed at most once, on the
 * scheduling thread when one is set. A progress end follows each start that sendActionWillStart()
 * reported, falling back to the progress manager.
 */
#include "pipeline/TQOperation.h"

#include "model/ContextFetch.h"
#include "pipeline/TQQueueManager.h"
#include "pipeline/TQSessionProtocol.h"
#include "pipeline/VUvodozuManager.h"
#include "platform/gdata/GDataAuthorizer.h"
#include "platform/runtime/Exception.h"
#include "platform/system/TQLog.h"
#include "progress/IProgressConsumer.h"
#include "progress/TQProgressManager.h"

#include <atomic>
#include <mutex>

namespace tavrel {

namespace {

// Process-wide counters. Each operation takes the next action number when it is built, and each
// valid scheduling takes the next sequence number. Both start at 1, so a sequence of 0 can stand
// for "never scheduled".
std::atomic<quint64> g_nextActionNumber{1};
std::atomic<quint64> g_nextScheduleSequence{1};

// The types counted as plain values by keyArguments(), bool and characters included. Every other
// type, an invalid QVariant too, makes its key a key argument.
bool isStringOrNumber(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::QString:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

} // namespace

// The action ID goes into the arguments at once, so an operation whose arguments are never set
// still has one. For example, the fifth operation made in the process gets "id__5".
TQOperation::TQOperation() : m_actionNumber(g_nextActionNumber.fetch_add(1))
{
    m_arguments.insert(kActionIDKey, actionID());
}

TQOperation::~TQOperation() = default;

QString TQOperation::name() const
{
    {
        std::lock_guard lock(mutex());
        // Only a null name counts as unset; an empty name set through setName() is returned as it
        // is.
        if (!m_name.isNull())
            return m_name;
    }
    // The class of the whole object, known only once it is made.
    return QString::fromLatin1(metaObject()->className()).section(QStringLiteral("::"), -1);
}

void TQOperation::setName(const QString& name)
{
    std::lock_guard lock(mutex());
    m_name = name;
}

QDateTime TQOperation::scheduleDate() const
{
    std::lock_guard lock(mutex());
    return m_scheduleDate;
}

void TQOperation::setScheduleDate(const QDateTime& date)
{
    std::lock_guard lock(mutex());
    m_scheduleDate = date;
    // An invalid date resets the sequence to 0. Each valid date takes a fresh number, even when
    // the same date is set again.
    m_scheduleSequence = date.isValid() ? g_nextScheduleSequence.fetch_add(1) : 0;
}

quint64 TQOperation::scheduleSequence() const
{
    std::lock_guard lock(mutex());
    return m_scheduleSequence;
}

QVariantMap TQOperation::arguments() const
{
    std::lock_guard lock(mutex());
    return m_arguments;
}

void TQOperation::setArguments(const QVariantMap& arguments)
{
    // The ID is re-inserted before locking, so a caller's own "actionID" is always overwritten and
    // the lock is held only for the swap.
    QVariantMap stored = arguments;
    stored.insert(kActionIDKey, actionID());
    std::lock_guard lock(mutex());
    m_arguments = std::move(stored);
}

QString TQOperation::actionID() const
{
    // Built from the constant action number, so it needs no lock.
    return QStringLiteral("id__%1").arg(m_actionNumber);
}

bool TQOperation::isHeavy() const
{
    std::lock_guard lock(mutex());
    return m_heavy;
}

void TQOperation::setIsHeavy(bool heavy)
{
    std::lock_guard lock(mutex());
    m_heavy = heavy;
}

double TQOperation::timeout() const
{
    {
        std::lock_guard lock(mutex());
        // Any negative value, including the initial -1, means unset and falls back to the default;
        // 0 is kept as a real time-out.
        if (m_timeout >= 0)
            return m_timeout;
    }
    return defaultTimeout();
}

void TQOperation::setTimeout(double seconds)
{
    std::lock_guard lock(mutex());
    m_timeout = seconds;
}

double TQOperation::defaultTimeout() const
{
    return kOperationTimeout.seconds();
}

QThread* TQOperation::originThread() const
{
    std::lock_guard lock(mutex());
    return m_originThread;
}

void TQOperation::setOriginThread(QThread* thread)
{
    std::lock_guard lock(mutex());
    m_originThread = thread;
}

InvocationPtr TQOperation::callback() const
{
    std::lock_guard lock(mutex());
    return m_callback;
}

void TQOperation::setCallback(const InvocationPtr& callback)
{
    // old is declared before the guard, so it is destroyed after the guard unlocks: the previous
    // callback is released with the mutex free. Setting the same callback again does nothing.
    InvocationPtr old;
    std::lock_guard lock(mutex());
    if (m_callback == callback)
        return;
    // The old one may hold the last reference to this operation's requester: release it after.
    old = std::move(m_callback);
    m_callback = callback;
}

QObject* TQOperation::progressConsumerOf(const QVariant& value)
{
    // The guarded form yields nullptr once its object is destroyed. A raw QObject-derived pointer
    // is returned as given, and any other value gives nullptr.
    if (value.metaType() == QMetaType::fromType<QPointer<QObject>>())
        return value.value<QPointer<QObject>>().data();
    if (value.metaType().flags() & QMetaType::PointerToQObject)
        return value.value<QObject*>();
    return nullptr;
}

QObject* TQOperation::progressConsumer() const
{
    std::lock_guard lock(mutex());
    return m_progressConsumer.data();
}

void TQOperation::setProgressConsumer(QObject* consumer)
{
    std::lock_guard lock(mutex());
    m_progressConsumer = consumer;
}

TQOperation::DependencyChecker TQOperation::dependencyChecker() const
{
    std::lock_guard lock(mutex());
    return m_dependencyChecker;
}

void TQOperation::setDependencyChecker(DependencyChecker checker)
{
    std::lock_guard lock(mutex());
    m_dependencyChecker = std::move(checker);
}

bool TQOperation::isExclusive() const
{
    std::lock_guard lock(mutex());
    return m_exclusive;
}

void TQOperation::setIsExclusive(bool exclusive)
{
    std::lock_guard lock(mutex());
    m_exclusive = exclusive;
}

OperationQueue* TQOperation::queue() const
{
    std::lock_guard lock(mutex());
    return m_queue;
}

void TQOperation::setQueue(OperationQueue* queue)
{
    std::lock_guard lock(mutex());
    m_queue = queue;
}

TQSessionProtocol* TQOperation::session() const
{
    std::lock_guard lock(mutex());
    return m_session;
}

void TQOperation::setSession(TQSessionProtocol* session)
{
    std::lock_guard lock(mutex());
    m_session = session;
}

TQQueueManager* TQOperation::queueManager() const
{
    // The session is read under the lock and then asked outside it; without a session, the answer
    // is nullptr.
    TQSessionProtocol* owner = session();
    return owner ? owner->queueManager() : nullptr;
}

std::shared_ptr<GDataAuthorizer> TQOperation::authentication() const
{
    TQSessionProtocol* owner = session();
    return owner ? owner->authentication() : nullptr;
}

VUvodozuManager* TQOperation::manager() const
{
    std::lock_guard lock(mutex());
    return m_manager.data();
}

void TQOperation::setManager(VUvodozuManager* manager)
{
    std::lock_guard lock(mutex());
    m_manager = manager;
}

QStringList TQOperation::keyArguments() const
{
    QStringList keys;
    const QVariantMap all = arguments();
    // QVariantMap iterates in key order, so the list comes out sorted by key.
    for (auto it = all.cbegin(); it != all.cend(); ++it)
        if (!isStringOrNumber(it.value()))
            keys.append(it.key());
    return keys;
}

void TQOperation::setup() {}

QStringList TQOperation::dependentOperationNames() const
{
    return {};
}

void TQOperation::handleOperationTimeout() {}

void TQOperation::performOperation()
{
    const bool heavy = isHeavy();
    // The time-out is cut into fifths, at least 1 ms each. For example, the default 300 s gives
    // 300000 ms in slices of 60000 ms, and a time-out of 0 gives 1 ms slices. A heavy operation
    // passes -1 in place of the limit.
    const qint64 timeoutMs = qint64(timeout() * 1000.0);
    const int sliceMs = int(std::max<qint64>(1, timeoutMs / 5));
    waitUntil([this] { return isFinished(); }, heavy ? -1 : timeoutMs, sliceMs);
    if (isFinished())
        return;
    // A cancelled operation that got no answer is only marked finished; just a real time-out is
    // logged and handed to handleOperationTimeout().
    if (!isCancelled()) {
        TQLog("E: Got timeout for operation: %@ => \n%@", name(), describeArguments(arguments()));
        handleOperationTimeout();
    }
    setFinished(true);
}

void TQOperation::fetchManagedObjectInCurrentContext()
{
    const QVariantMap requested = arguments();
    QVariantMap fetched = requested;
    // The null object until a record shows where the arguments came from.
    QVariant source;
    // Without a session, the arguments are stored back unchanged, with the context key holding the
    // still invalid source.
    if (TQSessionProtocol* owner = session()) {
        const QVariant context = owner->managedObjectContextForCurrentThread();
        fetched = owner->fetchEntitiesFromObject(context, fetched, &source).toMap();
    }
    if (m_endsWhenRecordsGone) {
        QSet<ManagedObjectID> found;
        for (const ManagedObjectPtr& record : ContextFetch::recordsInObject(fetched))
            found.insert(record->objectID());
        m_recordsGone.clear();
        // Gone records are those the request named with a non-null, non-temporary ID that the
        // fetched arguments no longer hold. For example, a request naming A, B and a temporary C,
        // with a fetch that finds only A, gives B.
        for (const ManagedObjectPtr& record : ContextFetch::recordsInObject(requested)) {
            const ManagedObjectID id = record->objectID();
            if (!id.isNull() && !id.isTemporaryID() && !found.contains(id))
                m_recordsGone.append(QVariant::fromValue(id));
        }
        // Only the fetch before the work decides: a later one finds what the work itself changed.
        m_endsWhenRecordsGone = false;
    }
    // A context the requester or the fetch already placed under this key is kept.
    if (!fetched.contains(kManagedObjectContextKey))
        fetched.insert(kManagedObjectContextKey, source);
    setArguments(fetched);
}

void TQOperation::setEndsWhenRecordsGone(bool ends)
{
    m_endsWhenRecordsGone = ends;
}

bool TQOperation::endedForRecordsGone()
{
    // With the list empty, the operation keeps running. Otherwise the gone IDs are sent under
    // kRecordsGoneKey in the manager's missing-parameter error, and the operation is finished.
    if (m_recordsGone.isEmpty())
        return false;
    TQLog("E: %@ names %@ records no longer in the store", name(), QString::number(m_recordsGone.size()));
    performCallbackWithResult(
        QVariant(),
        QVariant::fromValue(Error(VUvodozuManager::kErrorDomain, VUvodozuManager::kMissingParameterErrorCode,
                                  {{kRecordsGoneKey, m_recordsGone}})));
    setFinished(true);
    return true;
}

void TQOperation::cancel()
{
    Operation::cancel();
}

void TQOperation::main()
{
    // started keeps what sendActionWillStart() answered; the progress end below is sent only when
    // it is true.
    bool started = false;
    try {
        setup();
        TQQueueManager* queues = queueManager();
        // A cancelled or redundant operation is finished without a progress start, a fetch or a
        // callback.
        if (isCancelled() || (queues && queues->isRedundant(this))) {
            setFinished(true);
            return;
        }
        started = IProgressConsumer::sendActionWillStart(progressConsumer(), name(), arguments());
        fetchManagedObjectInCurrentContext();
        if (!endedForRecordsGone())
            performOperation();
    } catch (const std::exception& exception) {
        failWithException(exception);
    }
    // The requester's view may have gone while the request ran (a dialog closed while the service held
    // its answer): the start it passed on to the progress model is ended there all the same, or its
    // line would stay in the status bar for good.
    if (started && !IProgressConsumer::sendActionDidFinish(progressConsumer(), name(), arguments()))
        TQProgressManager::progressManager()->actionDidFinish(name(), arguments());
}

QString TQOperation::exceptionDescription(const std::exception& exception)
{
    // A named Exception is shown as "name: reason"; any other standard exception is shown by its
    // what() text, read as UTF-8.
    if (const auto* named = dynamic_cast<const Exception*>(&exception))
        return QStringLiteral("%1: %2").arg(named->name(), named->reason());
    return QString::fromUtf8(exception.what());
}

void TQOperation::failWithException(const std::exception& exception)
{
    const QString description = exceptionDescription(exception);
    TQLog("E: Exception did happen for action %@\n%@ trace: %@", name(), description,
          QStringLiteral("(not available)"));
    // A failure must reach the requester as one, never as silence or an empty success.
    performCallbackWithResult(QVariant(),
                              QVariant::fromValue(VUvodozuManager::unexpectedErrorWithReason(description)));
    // Marked finished even when the callback was not performed (already called, or cancelled),
    // which ends the wait in performOperation().
    setFinished(true);
}

bool TQOperation::performCallbackWithResult(const QVariant& result, const QVariant& error)
{
    InvocationPtr callback;
    QThread* thread = nullptr;
    {
        std::lock_guard lock(mutex());
        // The checks and the taking happen under one lock, so of two racing answers only the
        // first, which sets m_calledBack, performs the callback.
        if (m_calledBack || !m_callback || isCancelled() || isFinished())
            return false;
        m_calledBack = true;
        // Taken out: from here the callback holds this operation, not the other way round.
        callback = std::move(m_callback);
        thread = m_originThread;
    }
    callback->setArgument(2, result);
    callback->setArgument(3, error);
    // A callback that reaches back to this operation keeps it until it has run.
    const QVariant self = callback->argument(5);
    // Only a weak pointer to this very operation is made strong; any other value in argument 5 is
    // left as it is.
    if (self.metaType() == QMetaType::fromType<TQOperationWeakPtr>() &&
        self.value<TQOperationWeakPtr>().lock().get() == this)
        callback->setArgument(5, QVariant::fromValue(self.value<TQOperationWeakPtr>().lock()));
    // With no thread of origin, the callback runs here at once and its own answer is returned.
    if (!thread)
        return callback->invoke();
    // Does not wait for the other thread, so true here means only that the callback was handed to
    // that thread.
    if (callback->performOnThread(thread, false))
        return true;
    TQLog("E: Operation %@ could not reach the thread that scheduled it", name());
    return false;
}

QString TQOperation::describeArguments(const QVariantMap& arguments)
{
    QStringList lines;
    for (auto it = arguments.cbegin(); it != arguments.cend(); ++it) {
        const QVariant& value = it.value();
        QString text;
        // An empty string shows as its type name, so an empty QString value prints as "<QString>"
        // instead of nothing.
        if (!value.isValid())
            text = QStringLiteral("<null>");
        else if (value.canConvert<QString>() && !value.toString().isEmpty())
            text = value.toString();
        else
            text = QStringLiteral("<%1>").arg(QString::fromLatin1(value.typeName()));
        lines.append(QStringLiteral("    %1 = %2;").arg(it.key(), text));
    }
    // For example, the single pair actionID = "id__5" gives "{", then "    actionID = id__5;",
    // then "}" on three lines.
    return QStringLiteral("{\n%1\n}").arg(lines.join(QLatin1Char('\n')));
}

} // namespace tavrel

/*
 * Runs one operation's lifecycle: priority, cancellation, dependencies, a wakeable event loop, and
 * a single start() that calls main() and then marks the operation finished. m_mutex guards the
 * priority, dependencies, queue link, start flag and finish hooks, while m_wakeMutex guards only
 * the loop pointer and the pending-wake flag. Finishing emits the signals first and then runs
 * hooks, such as the ones a queue adds to dispatch dependents.
 */
#include "platform/runtime/Operation.h"

#include "platform/runtime/OperationQueueCore.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <exception>

namespace tavrel {

Operation::Operation(QObject* parent) : QObject(parent) {}

Operation::~Operation() = default;

int Operation::queuePriority() const
{
    std::lock_guard lock(m_mutex);
    return m_queuePriority;
}

void Operation::setQueuePriority(int priority)
{
    std::lock_guard lock(m_mutex);
    m_queuePriority = priority;
}

bool Operation::isCancelled() const
{
    return m_cancelled.load();
}

void Operation::cancel()
{
    // Only the first call goes on, so a second cancel neither wakes the loop nor notifies the
    // queue again.
    if (m_cancelled.exchange(true))
        return;
    wakeUp();
    std::shared_ptr<OperationQueueCore> queue;
    {
        std::lock_guard lock(m_mutex);
        // The queue is called only after this lock is released, so the lock order stays queue
        // first, then operation, as in OperationQueueCore::add.
        queue = m_queue.lock();
    }
    if (queue)
        queue->operationWasCancelled(this);
}

bool Operation::isExecuting() const
{
    return m_executing.load();
}

bool Operation::isFinished() const
{
    return m_finished.load();
}

void Operation::setFinished(bool finished)
{
    const bool was = m_finished.exchange(finished);
    // This wakes even when the value is unchanged, so a waiting loop re-checks its condition.
    wakeUp();
    // Signals and hooks fire only on a real change, so setting true twice emits once.
    if (was == finished)
        return;
    emit isFinishedChanged(finished);
    if (finished) {
        emit this->finished();
        runFinishHooks();
    }
}

void Operation::runFinishHooks()
{
    QList<std::function<void()>> hooks;
    {
        std::lock_guard lock(m_mutex);
        // Swapping empties the list under the lock, so each hook runs once and outside it.
        hooks.swap(m_finishHooks);
    }
    for (const auto& hook : hooks)
        hook();
}

void Operation::addDependency(const std::shared_ptr<Operation>& operation)
{
    // A null or self dependency is ignored, and the contains check below keeps duplicates out.
    if (!operation || operation.get() == this)
        return;
    std::lock_guard lock(m_mutex);
    if (!m_dependencies.contains(operation))
        m_dependencies.append(operation);
}

void Operation::removeDependency(const std::shared_ptr<Operation>& operation)
{
    std::lock_guard lock(m_mutex);
    m_dependencies.removeAll(operation);
}

QList<std::shared_ptr<Operation>> Operation::dependencies() const
{
    std::lock_guard lock(m_mutex);
    return m_dependencies;
}

bool Operation::isReady() const
{
    if (isFinished() || isExecuting())
        return false;
    for (const auto& dependency : dependencies())
        if (!dependency->isFinished())
            return false;
    return true;
}

QThread* Operation::workerThread() const
{
    std::lock_guard lock(m_mutex);
    return m_workerThread;
}

bool Operation::runEventLoopSlice(int milliseconds)
{
    QEventLoop loop;
    {
        std::lock_guard lock(m_wakeMutex);
        // A wake that arrived while no loop was running is consumed here and returns at once.
        if (m_wakePending) {
            m_wakePending = false;
            return true;
        }
        m_loop = &loop;
    }
    // The timer exits with 0 and wakeUp exits with 1. For example, with a 50 ms slice and a wake
    // at 10 ms, exec returns 1.
    QTimer::singleShot(std::max(0, milliseconds), &loop, [&loop] { loop.exit(0); });
    const bool woken = loop.exec() == 1;
    std::lock_guard lock(m_wakeMutex);
    m_loop = nullptr;
    const bool wasWoken = woken || m_wakePending;
    m_wakePending = false;
    return wasWoken;
}

void Operation::wakeUp()
{
    std::lock_guard lock(m_wakeMutex);
    // With no loop running, the wake is remembered for the next slice.
    if (m_loop)
        QMetaObject::invokeMethod(
            m_loop, [loop = m_loop] { loop->exit(1); }, Qt::QueuedConnection);
    else
        m_wakePending = true;
}

bool Operation::waitUntil(const std::function<bool()>& done, qint64 timeoutMs, int sliceMs)
{
    QDeadlineTimer deadline =
        timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(timeoutMs);
    while (!done() && !isCancelled() && !isFinished()) {
        runEventLoopSlice(sliceMs);
        // The deadline is checked only after a slice, so a 100 ms time-out with 30 ms slices can
        // last about 120 ms.
        if (deadline.hasExpired())
            break;
    }
    // done() is evaluated again, so a cancel or time-out still answers true if the condition was
    // met meanwhile.
    return done();
}

void Operation::start()
{
    // Alive until its work has ended, whoever else lets go of it meanwhile.
    const std::shared_ptr<Operation> self = weak_from_this().lock();
    {
        std::lock_guard lock(m_mutex);
        // A second start returns, and so does one after finishWithoutRunning.
        if (m_started)
            return;
        m_started = true;
        m_workerThread = QThread::currentThread();
    }
    // The operation lives on the thread that runs it (its queue let go of it for that), where the
    // objects and records it makes live, and where it dies.
    if (!thread())
        moveToThread(QThread::currentThread());
    // A cancelled operation skips main() but still becomes finished below.
    if (!isCancelled() && !isFinished()) {
        m_executing = true;
        try {
            main();
        } catch (const std::exception& exception) {
            // Never let an exception leave the worker thread.
            qWarning("E: Exception did happen in operation %s: %s", metaObject()->className(),
                     exception.what());
        }
        // This is reached after a std::exception too, so the executing flag is always cleared.
        m_executing = false;
    }
    setFinished(true);
}

void Operation::finishWithoutRunning()
{
    {
        std::lock_guard lock(m_mutex);
        // Marking it started keeps a later start() or queue add from running it.
        m_started = true;
    }
    setFinished(true);
}

// The default does nothing, so a plain Operation finishes at once.
void Operation::main() {}

} // namespace tavrel

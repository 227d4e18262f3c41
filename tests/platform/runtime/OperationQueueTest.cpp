/*
 * Tests OperationQueue: priority and arrival order, the concurrency limit, cancellation, worker
 * event loops for queued calls and network replies, wait deadlines, dependencies, thread affinity
 * of objects a worker takes in, and queue destruction. GatedOperation holds a worker busy until it
 * is released or cancelled. It can also count how many of its kind run at once, through counters
 * shared by all of them. Most tests use it to keep an operation running or waiting at a chosen
 * moment.
 */
#include "platform/runtime/OperationQueue.h"

#include "platform/runtime/BlockOperation.h"
#include "platform/runtime/ThreadDispatch.h"
#include "support/WaitUntil.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <atomic>
#include <gtest/gtest.h>
#include <mutex>

namespace tavrel::test {

namespace {

// An operation that waits in its event loop until released (or cancelled), as an operation waiting
// for a service callback does.
class GatedOperation : public Operation
{
public:
    // The counters are optional, but main dereferences maxSeen whenever running is given, so pass
    // both or neither.
    explicit GatedOperation(std::atomic<int>* running = nullptr, std::atomic<int>* maxSeen = nullptr)
        : m_running(running), m_maxSeen(maxSeen)
    {}
    // Sets the flag, then wakes the operation so its wait checks the flag again.
    void release()
    {
        m_released = true;
        wakeUp();
    }
    std::atomic<bool> started{false};
    std::atomic<bool> sawCancel{false};

protected:
    void main() override
    {
        if (m_running) {
            // Raises maxSeen to now if now is larger: a failed compare_exchange_weak reloads seen,
            // and the loop ends once maxSeen is at least now. For example, now 3 and seen 2 stores
            // 3.
            const int now = ++*m_running;
            int seen = m_maxSeen->load();
            while (now > seen && !m_maxSeen->compare_exchange_weak(seen, now)) {
            }
        }
        started = true;
        // Waits in slices of 1000 until released; cancellation also ends the wait, and sawCancel
        // then records it.
        waitUntil([this] { return m_released.load(); }, -1, 1000);
        sawCancel = isCancelled();
        if (m_running)
            --*m_running;
    }

private:
    std::atomic<int>* m_running;
    std::atomic<int>* m_maxSeen;
    std::atomic<bool> m_released{false};
};

} // namespace

// The queue is suspended so all six operations wait together. Higher priority runs first, and
// equal priority runs in arrival order: d8, then b4 before f4, a0 before c0, and e-4 last.
TEST(OperationQueue, RunsByPriorityThenInOrderOfArrival)
{
    OperationQueue queue;
    // With one slot, the run order must equal the planned order from operations().
    queue.setMaxConcurrentOperationCount(1);
    queue.setSuspended(true);
    std::mutex mutex;
    QStringList order;
    const struct
    {
        const char* name;
        int priority;
    } rows[] = {{"a0", 0}, {"b4", 4}, {"c0", 0}, {"d8", 8}, {"e-4", -4}, {"f4", 4}};
    QList<OperationPtr> operations;
    for (const auto& row : rows) {
        auto operation = std::make_shared<BlockOperation>([&, name = QString::fromLatin1(row.name)] {
            std::lock_guard lock(mutex);
            order << name;
        });
        operation->setQueuePriority(row.priority);
        operations << operation;
        queue.addOperation(operation);
    }
    const QStringList expected{"d8", "b4", "f4", "a0", "c0", "e-4"};
    QStringList planned;
    // Maps each queued operation back to its row through its index in the list of added
    // operations.
    for (const auto& operation : queue.operations())
        planned << QString::fromLatin1(rows[operations.indexOf(operation)].name);
    EXPECT_EQ(planned, expected);

    queue.setSuspended(false);
    ASSERT_TRUE(waitUntil([&] { return queue.operationCount() == 0; }));
    std::lock_guard lock(mutex);
    EXPECT_EQ(order, expected);
}

// Ten operations with a limit of 3: running must reach 3 and maxSeen must never pass it.
TEST(OperationQueue, NeverRunsMoreThanItsMaximumAtOnce)
{
    OperationQueue queue;
    queue.setMaxConcurrentOperationCount(3);
    std::atomic<int> running{0};
    std::atomic<int> maxSeen{0};
    QList<std::shared_ptr<GatedOperation>> operations;
    for (int i = 0; i < 10; ++i) {
        operations << std::make_shared<GatedOperation>(&running, &maxSeen);
        queue.addOperation(operations.last());
    }
    ASSERT_TRUE(waitUntil([&] { return running.load() == 3; }));
    // The count includes waiting operations as well as running ones.
    EXPECT_EQ(queue.operationCount(), 10);
    // Release one at a time, so that each freed slot is taken by one waiting operation.
    for (const auto& operation : operations) {
        ASSERT_TRUE(waitUntil([&] { return operation->started.load(); }));
        operation->release();
    }
    ASSERT_TRUE(waitUntil([&] { return queue.operationCount() == 0; }));
    EXPECT_EQ(maxSeen.load(), 3);
    for (const auto& operation : operations)
        EXPECT_TRUE(operation->isFinished());
}

TEST(OperationQueue, CancellingEndsWaitingAndRunningOperations)
{
    OperationQueue queue;
    queue.setMaxConcurrentOperationCount(1);
    QList<int> counts;
    // Records every count the queue reports, so the last one can be checked as 0 once all
    // operations are gone.
    QObject::connect(&queue, &OperationQueue::operationCountChanged, [&](int count) { counts << count; });
    auto running = std::make_shared<GatedOperation>();
    auto waiting = std::make_shared<GatedOperation>();
    auto other = std::make_shared<GatedOperation>();
    int finished = 0;
    QObject::connect(waiting.get(), &Operation::finished, [&] { ++finished; });
    queue.addOperation(running);
    queue.addOperation(waiting);
    queue.addOperation(other);
    ASSERT_TRUE(waitUntil([&] { return running->started.load(); }));

    // A waiting operation leaves at once, finished, without running.
    waiting->cancel();
    EXPECT_TRUE(waiting->isFinished());
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(queue.operationCount(), 2);
    EXPECT_FALSE(queue.operations().contains(waiting));

    // A running one is woken from its wait.
    queue.cancelAllOperations();
    ASSERT_TRUE(waitUntil([&] { return queue.operationCount() == 0; }));
    EXPECT_TRUE(running->sawCancel.load());
    EXPECT_FALSE(waiting->started.load());
    EXPECT_FALSE(other->started.load());
    // other never started, yet it is finished after cancelAllOperations.
    EXPECT_TRUE(other->isFinished());
    ASSERT_TRUE(waitUntil([&] { return !counts.isEmpty() && counts.last() == 0; }));
}

TEST(OperationQueue, WorkerThreadsHaveAnEventLoopForQueuedCalls)
{
    OperationQueue queue;
    std::atomic<bool> received{false};
    std::atomic<QThread*> receivedOn{nullptr};
    auto operation = std::make_shared<GatedOperation>();
    queue.addOperation(operation);
    ASSERT_TRUE(waitUntil([&] { return operation->started.load(); }));
    QThread* worker = operation->workerThread();
    ASSERT_NE(worker, nullptr);
    EXPECT_NE(worker, QThread::currentThread());
    // The call is queued from the main thread and reaches the worker while the operation waits in
    // its loop; it releases the operation from there.
    ASSERT_TRUE(ThreadDispatch::performOnThread(
        worker,
        [&] {
            receivedOn = QThread::currentThread();
            received = true;
            operation->release();
        },
        true))
        << "from the main thread the call is queued, not waited for";
    // The call queued to the worker reached it while the operation waited in its loop.
    ASSERT_TRUE(waitUntil([&] { return operation->isFinished(); }));
    EXPECT_TRUE(received.load());
    EXPECT_EQ(receivedOn.load(), worker);
}

TEST(OperationQueue, ANetworkReplyReachesTheOperationWaitingOnItsWorker)
{
    // A minimal HTTP responder on the main thread.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        QTcpSocket* socket = server.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
            // Replies once a read chunk holds the blank line that ends the request headers.
            // Content-Length 5 matches "hello", and the socket closes after writing.
            if (!socket->readAll().contains("\r\n\r\n"))
                return;
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello");
            socket->disconnectFromHost();
        });
    });
    class Fetch : public Operation
    {
    public:
        QUrl url;
        QByteArray body;
        QThread* finishedOn = nullptr;

    protected:
        void main() override
        {
            QNetworkAccessManager manager; // made here, so its replies come to this thread
            manager.setProxy(QNetworkProxy::NoProxy);
            // The reply is made on the worker, so its finished signal must be delivered there
            // while the operation waits.
            QNetworkReply* reply = manager.get(QNetworkRequest(url));
            bool done = false;
            QObject::connect(reply, &QNetworkReply::finished, [&] {
                body = reply->readAll();
                finishedOn = QThread::currentThread();
                done = true;
            });
            // Waits up to 10000 in slices of 50; the test's own wait of 15000 gives this one room
            // to end first.
            waitUntil([&] { return done; }, 10000, 50);
            delete reply;
        }
    };
    OperationQueue queue;
    auto fetch = std::make_shared<Fetch>();
    fetch->url = QUrl(QStringLiteral("http://127.0.0.1:%1/feed").arg(server.serverPort()));
    queue.addOperation(fetch);
    ASSERT_TRUE(waitUntil([&] { return fetch->isFinished(); }, 15000));
    EXPECT_EQ(fetch->body, QByteArray("hello"));
    // The reply finished on the operation's own worker thread, not on the main thread.
    EXPECT_EQ(fetch->finishedOn, fetch->workerThread());
}

TEST(OperationQueue, WaitingGivesUpAtItsDeadline)
{
    class NeverAnswered : public Operation
    {
    public:
        std::atomic<int> result{-1};

    protected:
        // Never done: the wait ends at the deadline, checked between slices.
        void main() override
        {
            // The predicate is never true, so the wait ends at its deadline of 30 and returns
            // false, storing 0. The initial -1 marks that main has not run yet.
            result = waitUntil([] { return false; }, 30, 10) ? 1 : 0;
        }
    };
    OperationQueue queue;
    auto waiter = std::make_shared<NeverAnswered>();
    auto& result = waiter->result;
    queue.addOperation(waiter);
    ASSERT_TRUE(waitUntil([&] { return result.load() >= 0; }));
    EXPECT_EQ(result.load(), 0);
}

TEST(OperationQueue, DependentOperationStartsAfterItsDependency)
{
    OperationQueue queue;
    auto first = std::make_shared<GatedOperation>();
    std::atomic<bool> firstDoneWhenSecondRan{false};
    auto second = std::make_shared<BlockOperation>([&] { firstDoneWhenSecondRan = first->isFinished(); });
    // second is added first but must wait for first, which then holds its worker until released.
    second->addDependency(first);
    queue.addOperation(second);
    queue.addOperation(first);
    ASSERT_TRUE(waitUntil([&] { return first->started.load(); }));
    EXPECT_FALSE(second->isFinished());
    first->release();
    ASSERT_TRUE(waitUntil([&] { return second->isFinished(); }));
    EXPECT_TRUE(firstDoneWhenSecondRan.load());
}

// An operation and the handler it takes in live on a worker that is later deleted while another thread
// deletes them. Qt's destructor of an object without a binding status reads its thread's private list
// of pending objects, which that deletion frees: so what a worker takes in must get one there.
TEST(OperationQueue, WhatAWorkerTakesInNeverNeedsItsThreadToBeDestroyed)
{
    auto handler = std::make_unique<QObject>();
    // Leaves the handler with no thread, so the worker can pull it into its own thread.
    handler->moveToThread(nullptr);
    QObject* pulled = handler.get();
    std::atomic<bool> operationHasStatus{false}, handlerTaken{false}, handlerHasStatus{false};
    Operation* running = nullptr;
    auto operation = std::make_shared<BlockOperation>([&] {
        // Checks that the operation has a binding status on its worker.
        operationHasStatus = running->bindingStorage()->isValid();
        pulled->moveToThread(QThread::currentThread());
        handlerTaken = pulled->thread() == QThread::currentThread();
        handlerHasStatus = pulled->bindingStorage()->isValid();
    });
    running = operation.get();
    {
        // The queue's destruction joins and deletes the worker both objects lived on.
        OperationQueue queue;
        queue.addOperation(operation);
        ASSERT_TRUE(waitUntil([&] { return operation->isFinished(); }));
    }
    ASSERT_TRUE(handlerTaken.load());
    EXPECT_TRUE(operationHasStatus.load()) << "the operation";
    EXPECT_TRUE(handlerHasStatus.load()) << "the object it took in";
    // Deleted here, after the queue joined and deleted the worker they lived on.
    handler.reset();
    operation.reset();
}

TEST(OperationQueue, DestroyingTheQueueCancelsAndJoinsItsWorkers)
{
    auto operation = std::make_shared<GatedOperation>();
    {
        // Destroying the queue while the operation waits cancels it, which ends its wait, and
        // joins the worker before the scope ends.
        OperationQueue queue;
        queue.addOperation(operation);
        ASSERT_TRUE(waitUntil([&] { return operation->started.load(); }));
    }
    EXPECT_TRUE(operation->isFinished());
    EXPECT_TRUE(operation->sawCancel.load());
}

} // namespace tavrel::test

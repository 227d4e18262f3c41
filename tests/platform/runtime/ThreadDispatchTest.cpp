/*
 * Tests ThreadDispatch's hand-offs between threads: main-thread calls with or without waiting, a
 * worker getting a main-thread result back, posting to a worker that waits for nothing, background
 * threads that report to a receiver and delete themselves, waiting for every background thread,
 * and makeShared objects deleted on their own thread. The tests rely on waitUntil letting queued
 * main-thread work run while it polls.
 */
#include "platform/runtime/ThreadDispatch.h"

#include "support/WaitUntil.h"

#include <QPointer>
#include <QThread>
#include <atomic>
#include <future>
#include <gtest/gtest.h>

namespace tavrel::test {

TEST(ThreadDispatch, WaitingOnTheMainThreadIsADirectCallThere)
{
    bool ran = false;
    // On the main thread, waiting runs the function at once, before the call returns.
    ThreadDispatch::performOnMainThread([&] { ran = true; }, true);
    EXPECT_TRUE(ran);
    // Without waiting it runs after the current event.
    bool later = false;
    ThreadDispatch::performOnMainThread([&] { later = true; }, false);
    EXPECT_FALSE(later);
    EXPECT_TRUE(waitUntil([&] { return later; }));
}

TEST(ThreadDispatch, AWorkerGetsTheMainThreadsAnswer)
{
    // callOnMainThread blocks this worker until the main thread runs the function, which happens
    // while waitUntil below polls.
    std::future<std::pair<int, bool>> answer = std::async(std::launch::async, [] {
        return ThreadDispatch::callOnMainThread(
            [] { return std::make_pair(42, ThreadDispatch::isMainThread()); });
    });
    ASSERT_TRUE(
        waitUntil([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    const auto [value, onMain] = answer.get();
    EXPECT_EQ(value, 42);
    EXPECT_TRUE(onMain);
}

TEST(ThreadDispatch, TheMainThreadNeverBlocksOnAWorker)
{
    // The worker only starts its loop after the main thread has come back from the call: waiting
    // there would deadlock.
    std::promise<void> go;
    std::shared_future<void> goSignal = go.get_future().share();
    QThread worker;
    std::atomic<bool> ready{false};
    // A functor connected without a context runs on the emitting thread, here the worker, which
    // registers its context there and then blocks before its event loop starts.
    QObject::connect(&worker, &QThread::started, [&] {
        ThreadDispatch::contextForCurrentThread();
        ready = true;
        goSignal.wait();
    });
    worker.start();
    ASSERT_TRUE(waitUntil([&] { return ready.load(); }));
    std::atomic<bool> ran{false};
    // With wait true the call must still return, and true, while the worker is blocked; the
    // function runs only after go.
    EXPECT_TRUE(ThreadDispatch::performOnThread(
        &worker, [&] { ran = true; }, true));
    go.set_value();
    EXPECT_TRUE(waitUntil([&] { return ran.load(); }));
    worker.quit();
    worker.wait();
}

TEST(ThreadDispatch, BackgroundWorkAnswersOnTheReceiversThreadAndItsThreadGoes)
{
    QObject receiver;
    std::atomic<bool> workedOffMain{false};
    bool doneOnMain = false;
    // The QPointer turns null once the finished thread has deleted itself; done must run on the
    // receiver's thread, the main one.
    const QPointer<QThread> thread = ThreadDispatch::runInBackground(
        [&] { workedOffMain = !ThreadDispatch::isMainThread(); }, &receiver,
        [&] { doneOnMain = ThreadDispatch::isMainThread() && workedOffMain; });
    EXPECT_TRUE(waitUntil([&] { return doneOnMain && !thread; }));

    // A receiver gone before the work ends hears nothing.
    std::atomic<bool> release{false};
    bool heard = false;
    auto* gone = new QObject;
    const QPointer<QThread> second = ThreadDispatch::runInBackground(
        [&] {
            while (!release)
                QThread::yieldCurrentThread();
        },
        gone, [&] { heard = true; });
    // The receiver goes while the work still spins, so done must never run.
    delete gone;
    release = true;
    EXPECT_TRUE(waitUntil([&] { return !second; }));
    EXPECT_FALSE(heard);
}

TEST(ThreadDispatch, WaitingForBackgroundThreadsDeletesTheEndedAndWaitsForTheRunning)
{
    // An ended thread whose deletion no event loop handled yet, as at the program's end.
    const QPointer<QThread> ended = ThreadDispatch::runInBackground([] {});
    ASSERT_TRUE(ended);
    ended->wait();

    std::atomic<bool> started{false};
    std::atomic<bool> release{false};
    std::atomic<bool> finished{false};
    const QPointer<QThread> running = ThreadDispatch::runInBackground([&] {
        started = true;
        while (!release)
            QThread::yieldCurrentThread();
        finished = true;
    });
    ASSERT_TRUE(waitUntil([&] { return started.load(); }));
    // Released from elsewhere, most likely while the main thread already waits.
    std::future<void> releaser = std::async(std::launch::async, [&] { release = true; });
    ThreadDispatch::waitForBackgroundThreads();
    EXPECT_TRUE(finished);
    // Both pointers turn null: the ended thread is deleted by the wait itself, not by an event
    // loop.
    EXPECT_FALSE(ended);
    EXPECT_FALSE(running);
    releaser.wait();
}

// Writes down the thread it died on.
class DyingProbe : public QObject
{
public:
    explicit DyingProbe(std::atomic<QThread*>* diedOn) : m_diedOn(diedOn) {}
    // Atomic target, because the destructor may run on the worker while the test thread reads it.
    ~DyingProbe() override { *m_diedOn = QThread::currentThread(); }

private:
    std::atomic<QThread*>* m_diedOn;
};

TEST(ThreadDispatch, ASharedObjectDiesOnItsOwnThreadWhoeverLetsGoOfItLast)
{
    // ThisThread dies at once on this thread; RunningThread waits for its busy worker; EndedThread
    // has no loop left, so it dies at once here; ThreadEndingFirst is told to quit before it
    // handles the deletion, yet still dies on the worker.
    enum class Its { ThisThread, RunningThread, EndedThread, ThreadEndingFirst };
    struct Row
    {
        const char* name;
        Its thread;
        bool diesAtOnce;
        bool diesOnItsThread;
    };
    const Row rows[]{
        {"this thread's", Its::ThisThread, true, false},
        {"of a thread that runs", Its::RunningThread, false, true},
        {"of a thread that has ended", Its::EndedThread, true, false},
        {"of a thread that ends before it handles the deletion", Its::ThreadEndingFirst, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QThread worker;
        QObject::connect(&worker, &QThread::started, [] { ThreadDispatch::contextForCurrentThread(); });
        std::atomic<QThread*> diedOn{nullptr};
        auto probe = ThreadDispatch::makeShared<DyingProbe>(&diedOn);
        std::promise<void> unblock;
        std::atomic<bool> blocked{false};
        if (row.thread != Its::ThisThread) {
            worker.start();
            // The context must exist before the probe moves, so its later deletion can be sent to
            // the worker.
            ASSERT_TRUE(waitUntil([&] { return ThreadDispatch::contextForThread(&worker) != nullptr; }));
            probe->moveToThread(&worker);
        }
        if (row.thread == Its::EndedThread) {
            worker.quit();
            worker.wait();
        }
        if (row.thread == Its::RunningThread || row.thread == Its::ThreadEndingFirst) {
            // The worker is busy until it is let go (and, for the last row, told to end first).
            std::shared_future<void> released = unblock.get_future().share();
            ThreadDispatch::performOnThread(
                &worker,
                [&blocked, released] {
                    blocked = true;
                    released.wait();
                },
                false);
            ASSERT_TRUE(waitUntil([&] { return blocked.load(); }));
        }
        // Drops the only reference, which deletes the probe or hands its deletion to its thread.
        probe.reset();
        EXPECT_EQ(diedOn.load() != nullptr, row.diesAtOnce);
        // The quit arrives while the worker is still blocked, so the deletion must run before the
        // loop ends.
        if (row.thread == Its::ThreadEndingFirst)
            worker.quit();
        if (blocked)
            unblock.set_value();
        ASSERT_TRUE(waitUntil([&] { return diedOn.load() != nullptr; }));
        EXPECT_EQ(diedOn.load() == &worker, row.diesOnItsThread);
        worker.quit();
        worker.wait();
    }
}

} // namespace tavrel::test

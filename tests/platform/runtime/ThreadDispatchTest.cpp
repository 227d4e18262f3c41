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
    QObject::connect(&worker, &QThread::started, [&] {
        ThreadDispatch::contextForCurrentThread();
        ready = true;
        goSignal.wait();
    });
    worker.start();
    ASSERT_TRUE(waitUntil([&] { return ready.load(); }));
    std::atomic<bool> ran{false};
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
    EXPECT_FALSE(ended);
    EXPECT_FALSE(running);
    releaser.wait();
}

} // namespace tavrel::test

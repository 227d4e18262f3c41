#include "platform/runtime/FreedMemory.h"

#include "platform/runtime/ThreadDispatch.h"
#include "platform/runtime/Timing.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace tavrel::test {

TEST(FreedMemory, TheAsksOfAPhaseComeToOneReleaseOffTheMainThreadThatRunsEveryReleaser)
{
    Timing::Override quick(QStringLiteral("freedMemoryReleaseDelay"), 20);
    std::atomic<int> called{0};
    std::atomic<bool> onMain{false};
    const int kept = FreedMemory::addReleaser([&] {
        ++called;
        onMain = ThreadDispatch::isMainThread();
    });
    const int removed = FreedMemory::addReleaser([] { ADD_FAILURE() << "a removed releaser was called"; });
    FreedMemory::removeReleaser(removed);

    const int before = FreedMemory::releases();
    // A phase of many steps, on the main thread and on a worker, asks again with each.
    for (int step = 0; step < 100; ++step)
        FreedMemory::releaseSoon();
    std::thread worker([] {
        for (int step = 0; step < 100; ++step)
            FreedMemory::releaseSoon();
    });
    worker.join();
    // The worker's asks reach the main thread as events: they are handled before the loop waits.
    QCoreApplication::sendPostedEvents();
    ASSERT_TRUE(waitUntil([&] { return FreedMemory::releases() > before; }));
    EXPECT_EQ(FreedMemory::releases(), before + 1);
    EXPECT_EQ(called.load(), 1);
    EXPECT_FALSE(onMain.load());
    FreedMemory::removeReleaser(kept);
}

} // namespace tavrel::test
